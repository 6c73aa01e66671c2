#!/usr/bin/env bash
# One case of the frei0r plug-ins inside a real host, checked by the pictures the
# host writes against `voxtera render` of the same picture and values:
#   frei0r_hosts.sh CASE FREI0R_DIR VOXTERA PLUGIN PIXELS_MATCH SOURCE_DIR
# Exits 77 (skipped) when the case's host is not installed.
set -euo pipefail
case_name=$1 frei0r_dir=$2 voxtera=$3 plugin=$4 match=$5 source=$6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# The modules find the plug-in themselves, one folder up in the build tree.
unset VOXTERA_PLUGIN
export FREI0R_PATH=$frei0r_dir
test -f "$plugin"

fail() { echo "FAIL: $*" >&2; exit 1; }
need() {
  command -v "$1" >/dev/null || { echo "skipped: $1 is not installed (Debian package $2)"; exit 77; }
}
need_gst() {
  need gst-launch-1.0 gstreamer1.0-tools
  gst-inspect-1.0 "$1" >/dev/null 2>&1 ||
    { echo "skipped: GStreamer has no $1 (Debian package gstreamer1.0-plugins-bad)"; exit 77; }
}
render() {  # OUT [voxtera render options...]
  local out=$1
  shift
  "$voxtera" render photo.png -o "$out" "$@" >/dev/null 2>render.err || { cat render.err >&2; fail "voxtera render $*"; }
}
# Straight alpha both sides; a host's own conversions may round by one level.
same() { "$match" "$1" "$2" 1 || fail "$3"; }
# Lines the plug-ins wrote on a host's stderr.
told() { grep -c '^voxtera (frei0r): ' "$1" || true; }

cp "$source/examples/photo.png" photo.png
printf '{\n  "objectType": "Sphere",\n  "sphereXDownsample": 12,\n  "sphereYDownsample": 12\n}\n' >spheres.json
printf '{\n  "objectType": "Grid",\n  "enableLayerDriver": true,\n  "applyDriverToZ": 400\n}\n' >grid.json

# MLT's frames at the photo's own size and square pixels, so nothing is scaled.
square_profile() {
  printf 'description=720x480 square pixels\nframe_rate_num=25\nframe_rate_den=1\nwidth=720\nheight=480\nprogressive=1\nsample_aspect_num=1\nsample_aspect_den=1\ndisplay_aspect_num=3\ndisplay_aspect_den=2\ncolorspace=709\n' >square.profile
}
gst_photos() {  # FRAMES: the photo as a stream of RGBA frames
  echo "multifilesrc location=photo.png caps=image/png,framerate=25/1 num-buffers=$1 ! pngdec ! videoconvert ! video/x-raw,format=RGBA"
}
gst_pngs() {  # PATTERN
  echo "videoconvert ! video/x-raw,format=RGBA ! pngenc ! multifilesink location=$1"
}

case $case_name in
FfmpegFilterEqualsRender)
  need ffmpeg ffmpeg
  # Defaults, a look of spheres, and a parameter overriding the look's object type.
  ffmpeg -v error -y -i photo.png -vf frei0r=voxtera defaults.png
  render want.png
  same defaults.png want.png "the filter with its defaults differs from voxtera render"
  ffmpeg -v error -y -i photo.png -vf "frei0r=voxtera:spheres.json" spheres.png
  render want.png --settings spheres.json
  same spheres.png want.png "the filter with spheres.json differs from voxtera render --settings spheres.json"
  ffmpeg -v error -y -i photo.png -vf "frei0r=voxtera:spheres.json|0.6" grid.png
  render want.png --settings spheres.json --set objectType=Grid
  same grid.png want.png "objectType 0.6 did not override the look's spheres with a grid"
  # A look that frames the layer itself, and values the host changes while it runs (sendcmd).
  printf '{\n  "fit": true,\n  "objectType": "Sphere",\n  "rotationY": 30\n}\n' >fitted.json
  ffmpeg -v error -y -loop 1 -i photo.png -frames:v 4 -r 25 \
    -vf "sendcmd=c='0.1 frei0r filter_params fitted.json|0.6',frei0r=voxtera:fitted.json" "changed_%d.png"
  render want.png --settings fitted.json
  same changed_1.png want.png "the first frame differs from voxtera render --settings fitted.json"
  render want.png --settings fitted.json --set objectType=Grid
  same changed_4.png want.png "the value sendcmd set did not reach the frames after it"
  ;;
MeltKeyframesEqualRender)
  need melt melt
  need ffmpeg ffmpeg
  square_profile
  ffmpeg -v error -y -loop 1 -i photo.png -frames:v 10 -r 25 -c:v ffv1 -pix_fmt bgra clip.mkv
  # sphereSize keyed from 0 (size 1) at frame 0 to 1 (size 20) at frame 9.
  melt -quiet -profile square.profile avformat:clip.mkv -filter frei0r.voxtera objectType=0.2 "sphereSize=0=0;9=1" \
    -consumer avformat:frame_%02d.png vcodec=png pix_fmt=rgba mlt_image_format=rgba >melt.out 2>&1 ||
    { cat melt.out >&2; fail "melt failed"; }
  test -f frame_01.png -a -f frame_10.png || { ls >&2; fail "melt wrote no frames 1 and 10"; }
  render key1.png --set objectType=Sphere --set sphereSize=1
  render key2.png --set objectType=Sphere --set sphereSize=20
  same frame_01.png key1.png "melt's frame at the first key differs from voxtera render --set sphereSize=1"
  same frame_10.png key2.png "melt's frame at the second key differs from voxtera render --set sphereSize=20"
  ! "$match" frame_05.png key1.png 1 2>/dev/null || fail "the keyed size did not change between the keys"
  ;;
GstreamerFilterEqualsRender)
  need_gst frei0r-filter-voxtera
  gst-launch-1.0 -q $(gst_photos 3) ! frei0r-filter-voxtera look=spheres.json ! $(gst_pngs out_%d.png)
  render want.png --settings spheres.json
  for frame in 0 1 2; do
    same out_$frame.png want.png "GStreamer's frame $frame differs from voxtera render --settings spheres.json"
  done
  ;;
GstreamerDrivenGridEqualsRender)
  need_gst frei0r-mixer-voxtera-driven
  need ffmpeg ffmpeg
  ffmpeg -v error -y -f lavfi -i testsrc2=s=720x480 -frames:v 1 -pix_fmt rgba driver.png
  gst-launch-1.0 -q frei0r-mixer-voxtera-driven name=mix look=grid.json ! $(gst_pngs out_%d.png) \
    $(gst_photos 2) ! mix.sink_0 \
    multifilesrc location=driver.png caps=image/png,framerate=25/1 num-buffers=2 ! pngdec ! videoconvert ! \
    video/x-raw,format=RGBA ! mix.sink_1 2>gst.err || { cat gst.err >&2; fail "gst-launch-1.0 failed"; }
  render want.png --settings grid.json --driver-layer driver.png
  same out_0.png want.png "the driven grid differs from voxtera render --driver-layer driver.png"
  render undriven.png --settings grid.json
  ! "$match" out_0.png undriven.png 1 2>/dev/null || fail "the second input did not drive the grid"
  ;;
MeltDrivenGridEqualsRender)
  need melt melt
  need ffmpeg ffmpeg
  square_profile
  ffmpeg -v error -y -f lavfi -i testsrc2=s=720x480 -frames:v 1 -pix_fmt rgba driver.png
  ffmpeg -v error -y -loop 1 -i photo.png -frames:v 3 -r 25 -c:v ffv1 -pix_fmt bgra clip.mkv
  ffmpeg -v error -y -loop 1 -i driver.png -frames:v 3 -r 25 -c:v ffv1 -pix_fmt bgra driver.mkv
  # MLT's frei0r mixers are transitions: track 0 is the layer, track 1 the driver.
  melt -quiet -profile square.profile avformat:clip.mkv -track avformat:driver.mkv \
    -transition frei0r.voxtera-driven a_track=0 b_track=1 look=grid.json \
    -consumer avformat:frame_%02d.png vcodec=png pix_fmt=rgba mlt_image_format=rgba >melt.out 2>&1 ||
    { cat melt.out >&2; fail "melt failed"; }
  render want.png --settings grid.json --driver-layer driver.png
  same frame_01.png want.png "melt's driven grid differs from voxtera render --driver-layer driver.png"
  ;;
ParallelInstances)
  need_gst frei0r-filter-voxtera
  # Two instances with different looks, each on its own streaming thread.
  gst-launch-1.0 -q $(gst_photos 4) ! tee name=split \
    split. ! queue ! frei0r-filter-voxtera look=spheres.json ! $(gst_pngs spheres_%d.png) \
    split. ! queue ! frei0r-filter-voxtera look=grid.json ! $(gst_pngs grid_%d.png)
  render spheres.png --settings spheres.json
  render grid.png --settings grid.json
  for frame in 0 1 2 3; do
    same spheres_$frame.png spheres.png "frame $frame of the spheres instance differs from its look's render"
    same grid_$frame.png grid.png "frame $frame of the grid instance differs from its look's render"
  done
  ;;
BadLookPassesThrough)
  need ffmpeg ffmpeg
  printf '{"objectType": "Sphere",' >broken.json
  printf '%s' '{"objectType": "Sphere", "object\u0054ype": "Grid"}' >twice.json  # one key, two spellings
  for look in missing.json broken.json twice.json; do
    ffmpeg -v error -y -loop 1 -i photo.png -frames:v 3 -vf "frei0r=voxtera:$look" "out_%d.png" 2>host.err ||
      { cat host.err >&2; fail "ffmpeg failed with $look"; }
    for frame in 1 2 3; do
      "$match" out_$frame.png photo.png 0 || fail "frame $frame did not pass through unchanged with $look"
    done
    [[ $(told host.err) == 1 ]] || { cat host.err >&2; fail "not one line on stderr for $look"; }
    grep -q "^voxtera (frei0r): $look.*; the frame passes through unchanged$" host.err ||
      { cat host.err >&2; fail "the line does not name $look"; }
  done
  ;;
OutOfRangeIsClamped)
  need ffmpeg ffmpeg
  ffmpeg -v error -y -loop 1 -i photo.png -frames:v 3 -vf "frei0r=voxtera:|1.5" "out_%d.png" 2>host.err
  [[ $(told host.err) == 1 ]] || { cat host.err >&2; fail "not one warning for three frames"; }
  grep -q "objectType) = 1.5 is outside 0 to 1; clamped to 1 (Object Type Horizontal Lines)" host.err ||
    { cat host.err >&2; fail "the warning does not say what was clamped to what"; }
  render want.png --set "objectType=Horizontal Lines"
  same out_3.png want.png "objectType 1.5 was not clamped to 1 (Horizontal Lines)"
  ;;
*) fail "no case $case_name" ;;
esac
echo "$case_name: ok"
