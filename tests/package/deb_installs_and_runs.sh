#!/usr/bin/env bash
# Packs the build as the Debian package, unpacks it into an empty root and
# renders the example picture with the voxtera inside it, which must find the
# plug-in and the video module it was installed with (not the build tree's). Every look must render
# without a setting that does nothing (--strict).
set -euo pipefail
build=$1
source=$2
# "sanitized": FFmpeg is not built with the sanitizers and cannot load the modules
flavour=${3:-plain}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

(cd "$build" && cpack -G DEB -B "$root/pack" >/dev/null)
deb=$(ls "$root"/pack/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libosmesa6 libglu1 libstdc++6 libavcodec; do
  grep -q "$needed" <<<"$depends" || { echo "Depends lacks $needed: $depends" >&2; exit 1; }
done
dpkg -x "$deb" "$root/tree"
# The frei0r plug-ins are in the package when the build made them (frei0r.h was there).
frei0r=()
[[ -f $build/bin/frei0r-1/voxtera.so ]] && frei0r=(usr/lib/frei0r-1/voxtera.so usr/lib/frei0r-1/voxtera-driven.so)
# So is the OpenFX bundle, where hosts look, whole: the effect's plug-in inside it.
openfx=()
bundle=usr/OFX/Plugins/Voxtera.ofx.bundle/Contents/Linux-x86-64
[[ -f $build/bin/OFX/Voxtera.ofx.bundle/Contents/Linux-x86-64/Voxtera.ofx ]] && openfx=("$bundle/Voxtera.ofx" "$bundle/Voxtera.so")
for path in usr/bin/voxtera usr/lib/voxtera/Voxtera.so usr/lib/voxtera/libvoxtera_video.so usr/share/doc/voxtera/README.md \
            "${frei0r[@]}" "${openfx[@]}"; do
  test -f "$root/tree/$path" || { echo "the package has no /$path" >&2; exit 1; }
done
ls "$root"/tree/usr/share/voxtera/presets/*.json >/dev/null
# The installed bundle, found in its folder by the OpenFX test host, renders the command's frames.
if [[ ${#openfx[@]} -gt 0 && -x $build/bin/openfx_tests ]]; then
  VOXTERA_OFX_FOLDER="$root/tree/usr/OFX/Plugins" "$build/bin/openfx_tests" \
    --gtest_filter='OpenFx.BundleIsListedInBothContexts:OpenFx.FramesEqualTheCommandsFrames' >/dev/null \
    || { echo "the installed Voxtera.ofx.bundle did not render in the OpenFX test host" >&2; exit 1; }
fi

unset VOXTERA_PLUGIN
version=$("$root/tree/usr/bin/voxtera" --version)
grep -q "^plug-in $root/tree/usr/bin/../lib/voxtera/Voxtera.so$" <<<"$version" \
  || { echo "the installed voxtera did not pick its own plug-in:" >&2; echo "$version" >&2; exit 1; }
for look in "$root"/tree/usr/share/voxtera/presets/*.json; do
  "$root/tree/usr/bin/voxtera" render "$source/examples/photo.png" -o "$root/out.png" --settings "$look" --strict \
    --downsample 4 >/dev/null
  test -s "$root/out.png"
  rm "$root/out.png"
done
# Video goes through the module installed beside the plug-in, loaded on first use.
"$root/tree/usr/bin/voxtera" render "$source/examples/photo.png" -o "$root/out.mp4" --downsample 4 >/dev/null
frames=$(ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=codec_name,nb_read_frames -of csv=p=0 \
  "$root/out.mp4")
[[ $frames == h264,1 ]] || { echo "the installed voxtera wrote no one-frame H.264 video: $frames" >&2; exit 1; }
# FFmpeg's frei0r filter loads the installed module, which finds the installed
# plug-in relative to itself and renders what the installed command renders.
if [[ ${#frei0r[@]} -gt 0 && $flavour != sanitized ]] && command -v ffmpeg >/dev/null; then
  rgba() { ffmpeg -v error -i "$1" -f rawvideo -pix_fmt rgba - | md5sum; }
  FREI0R_PATH=$root/tree/usr/lib/frei0r-1 ffmpeg -v error -y -i "$source/examples/photo.png" -vf frei0r=voxtera \
    "$root/filter.png" 2>"$root/filter.err"
  [[ ! -s $root/filter.err ]] || { cat "$root/filter.err" >&2; exit 1; }
  "$root/tree/usr/bin/voxtera" render "$source/examples/photo.png" -o "$root/out.png" >/dev/null
  [[ $(rgba "$root/filter.png") == $(rgba "$root/out.png") ]] ||
    { echo "the installed frei0r filter in FFmpeg renders other pixels than the installed voxtera" >&2; exit 1; }
fi
echo "package $(basename "$deb") installs and renders"
