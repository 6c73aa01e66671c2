#!/usr/bin/env bash
# Frames a second of a 1080p 48-frame shot through Voxtera.ofx.bundle in the
# OpenFX test host, against `voxtera render COMP.json --jobs 1` of the same shot
# (a still 1080p layer, Y Rotation keyed -35 to 35). The command also writes its
# frames (PNG, compression 0); the host keeps them in memory. The test host runs
# twice: with the C library's heap as it comes, and keeping its heap between
# frames as the command's process does (vhost::keepHeapBetweenFrames), which a
# real host decides for itself. The runs alternate ROUNDS times (default 3);
# the figures are medians.
#   bash bench/openfx_fps.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$here/build}")
rounds=${ROUNDS:-3}
frames=${FRAMES:-48}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
unset VOXTERA_PLUGIN

ffmpeg -v error -f lavfi -i "testsrc2=s=1920x1080" -frames:v 1 still.png
last=$((frames - 1))
cat >comp.json <<JSON
{"composition": {"width": 1920, "height": 1080, "frameRate": 24, "duration": $frames},
 "layers": [{"name": "Still", "type": "footage", "source": "still.png",
             "effect": {"rotationY": {"keys": [[0, -35], [$last, 35]]}}}]}
JSON
now() { date +%s.%N; }
seconds() {
  local t0
  t0=$(now)
  "$@" >/dev/null 2>&1
  echo "$(now) - $t0" | bc -l
}
median() { sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }

: >ofx.times
: >ofxkeep.times
: >voxtera.times
for ((r = 0; r < rounds; r++)); do
  seconds "$build/bin/bench_openfx" "$build/bin/OFX" still.png "$frames" >>ofx.times
  seconds env KEEP_HEAP=1 "$build/bin/bench_openfx" "$build/bin/OFX" still.png "$frames" >>ofxkeep.times
  rm -rf out && mkdir out
  seconds "$build/bin/voxtera" render comp.json -o out/f_####.png --jobs 1 --png-compression 0 >>voxtera.times
done
ofx=$(median <ofx.times)
keep=$(median <ofxkeep.times)
vx=$(median <voxtera.times)
printf 'OpenFX test host             %6.2f s  %6.2f frames/s  %6.3f of the command\n' "$ofx" \
  "$(echo "$frames / $ofx" | bc -l)" "$(echo "$vx / $ofx" | bc -l)"
printf 'OpenFX test host, heap kept  %6.2f s  %6.2f frames/s  %6.3f of the command\n' "$keep" \
  "$(echo "$frames / $keep" | bc -l)" "$(echo "$vx / $keep" | bc -l)"
printf 'voxtera --jobs 1             %6.2f s  %6.2f frames/s\n' "$vx" "$(echo "$frames / $vx" | bc -l)"
