#!/usr/bin/env bash
# Renders a fixed set of scenes through build/bin/voxtera and prints the sha256 of
# each output's pixels, one "name hash" line per frame. Compare two runs with diff to check
# that a change leaves every pixel alone. FULL=1 adds the four 1080p object types.
set -euo pipefail
if [[ ${1:-} == -h || ${1:-} == --help ]]; then
  cat <<'HELP'
usage: [FULL=1] [VOXTERA=PATH] bash scripts/frame_hashes.sh

Renders a fixed set of scenes through the voxtera command and prints the sha256 of
each output's pixels, one "name hash" line per frame: compare two runs with diff to
check that a change leaves every pixel alone.

Environment:
  FULL=1         also the four 1080p object types
  VOXTERA=PATH   the command to run (default build/bin/voxtera)
HELP
  exit 0
fi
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

# A layer stack: the effect layer over the plate, a keyed opacity with eased
# keys and a blending mode on the layer above, and an eased effect value.
cp examples/photo.png examples/plate.png "$out/"
cat >"$out/stack.json" <<'JSON'
{"composition": {"width": 720, "height": 480, "frameRate": 24, "duration": 3},
 "layers": [
  {"name": "Top", "type": "footage", "source": "photo.png", "blendingMode": "screen",
   "opacity": {"keys": [[0, 90, "ease"], [2, 20, "easeIn"]]}},
  {"name": "Photo", "type": "footage", "source": "photo.png",
   "effect": {"objectType": "Surface",
              "twistY": {"keys": [[0, 0, "ease"], [2, 120, "easeOut"]]}}},
  {"name": "Plate", "type": "footage", "source": "plate.png"}
 ]}
JSON
"$bin" render "$out/stack.json" -o "$out/stack_####.png" --downsample 2 >/dev/null
for f in "$out"/stack_*.png; do echo "$(basename "$f" .png) $(pixels "$f")"; done

if "$bin" info 2>/dev/null | grep -q '\.mp4'; then
    # A clip through the effect: footage decoded, every frame its own layer.
    ffmpeg -v error -f lavfi -i testsrc2=size=320x240:rate=24:duration=0.25 -pix_fmt yuv420p "$out/clip.mp4"
    "$bin" render "$out/clip.mp4" -o "$out/clip_####.png" --frames 0-1 --premultiplied --set objectType=Grid \
        >/dev/null
    for f in "$out"/clip_*.png; do echo "$(basename "$f" .png) $(pixels "$f")"; done
fi

# The studio's preview at Half of the bundled example, as the page fetches it.
studio_frame() {  # composition or picture, output PNG
    local log=$out/studio.log
    "$bin" studio "$1" >"$log" 2>&1 &
    local pid=$!
    local url=
    for _ in $(seq 100); do
        url=$(grep -o 'http://127.0.0.1:[0-9]*/?token=[0-9a-f]*' "$log" || true)
        [[ -n $url ]] && break
        sleep 0.1
    done
    local base=${url%%/?token=*} token=${url##*token=}
    local host=${base#http://}
    local -a auth=(-sf -H "Host: $host" -H "Origin: $base" -b "voxtera_studio=$token")
    local request
    request=$(curl "${auth[@]}" -X POST -H 'Content-Type: application/json' -d '{"resolution": "half"}' \
        "$base/api/view" | python3 -c 'import json, sys; print(json.load(sys.stdin)["request"])')
    local generation=0
    for _ in $(seq 300); do
        generation=$(curl "${auth[@]}" "$base/api/state" | python3 -c '
import json, sys
f = json.load(sys.stdin)["lastFrame"]
print(f["generation"] if f and f["request"] >= int(sys.argv[1]) else 0)' "$request")
        [[ $generation != 0 ]] && break
        sleep 0.1
    done
    [[ $generation != 0 ]] || { echo "frame_hashes: the studio showed no frame at half" >&2; kill "$pid"; exit 1; }
    curl "${auth[@]}" -o "$2" "$base/api/frame?generation=$generation"
    kill "$pid"
    wait "$pid" || true
}
studio_frame "$photo" "$out/studio_half.png"
echo "studio_half $(pixels "$out/studio_half.png")"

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
