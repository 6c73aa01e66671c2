#!/usr/bin/env bash
# Packs the build as the Debian package, unpacks it into an empty root and
# renders the example picture with the voxtera inside it, which must find the
# plug-in and the video module it was installed with (not the build tree's). Every look must render
# without a setting that does nothing (--strict).
set -euo pipefail
build=$1
source=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

(cd "$build" && cpack -G DEB -B "$root/pack" >/dev/null)
deb=$(ls "$root"/pack/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libosmesa6 libglu1 libstdc++6 libavcodec; do
  grep -q "$needed" <<<"$depends" || { echo "Depends lacks $needed: $depends" >&2; exit 1; }
done
dpkg -x "$deb" "$root/tree"
for path in usr/bin/voxtera usr/lib/voxtera/Voxtera.so usr/lib/voxtera/libvoxtera_video.so usr/share/doc/voxtera/README.md; do
  test -f "$root/tree/$path" || { echo "the package has no /$path" >&2; exit 1; }
done
ls "$root"/tree/usr/share/voxtera/presets/*.json >/dev/null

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
echo "package $(basename "$deb") installs and renders"
