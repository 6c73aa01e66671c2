#!/usr/bin/env bash
# Renders a fixed set of scenes through build/bin/voxtera and prints the sha256 of
# each output's pixels, one "name hash" line per frame. Compare two runs with diff to check
# that a change leaves every pixel alone. FULL=1 adds the four 1080p object types.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${VOXTERA:-build/bin/voxtera}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
photo=examples/photo.png

# Of the pixels, not the file's bytes, so that a change of PNG encoder or level
# leaves them alone.
pixels() { ffmpeg -v error -i "$1" -f rawvideo -pix_fmt rgba - | sha256sum | cut -d' ' -f1; }

still() {  # name, then voxtera render arguments after the input
    local name=$1; shift
    local form=--premultiplied
    if [[ $1 == --straight ]]; then form=; shift; fi
    "$bin" render "$photo" -o "$out/$name.png" $form "$@" >/dev/null
    echo "$name $(pixels "$out/$name.png")"
}

for type in Point Sphere Surface Grid "Vertical Lines" "Horizontal Lines"; do
    tag=${type// /_}
    still "type_$tag" --downsample 4 --set "objectType=$type"
    still "normal_$tag" --downsample 4 --set "objectType=$type" --set blendingMode=Normal
done
still fog --downsample 4 --set objectType=Surface --set enableFog=on --set fogColor=#ff8000 \
    --set fogEndingDepth=900
still dof --downsample 4 --set objectType=Sphere --set depthOfField=on --set focalDistance=200 \
    --set aperture=8 --set useCompositionCamera=off
still twist_wrap --downsample 4 --set objectType=Surface --set twistY=90 --set wrapX=45
still driver --downsample 4 --set objectType=Grid --set enableLayerDriver=on --driver-layer "$photo" \
    --set applyDriverToZ=-300
still driver_red --downsample 4 --set objectType=Point --set enableLayerDriver=on --driver-layer "$photo" \
    --set layerChannelToUse=Red
still copies --downsample 4 --set objectType=Sphere --set enableDuplicate=on --set duplicateEnd=4 \
    --set blendingMode=Normal
still spread --downsample 4 --set spreadX=200 --set spreadPhase=3
still own_lights --downsample 4 --set objectType=Surface --set useCompositionLighting=off --set numberOfLights=1
still straight --straight --downsample 4 --set objectType=Surface
still background --straight --downsample 4 --background "#203040"
"$bin" render examples/dolly.json -o "$out/dolly_####.png" --frames 0-2 --downsample 2 >/dev/null
for f in "$out"/dolly_*.png; do echo "$(basename "$f" .png) $(pixels "$f")"; done

if [[ ${FULL:-0} == 1 ]]; then
    big=$out/hd.png
    python3 - "$big" <<'PY'
import struct, sys, zlib
w, h = 1920, 1080
raw = bytearray()
for y in range(h):
    raw.append(0)
    raw += bytes(((x * 255 // w), (y * 255 // h), ((x // 8) ^ (y // 8)) & 255, 255)[c]
                 for x in range(w) for c in range(4))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(bytes(raw), 6)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
PY
    for type in Point Sphere Surface Grid; do
        "$bin" render "$big" -o "$out/hd_$type.png" --premultiplied --set "objectType=$type" >/dev/null
        echo "hd_$type $(pixels "$out/hd_$type.png")"
    done
fi
