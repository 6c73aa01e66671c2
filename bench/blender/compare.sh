#!/usr/bin/env bash
# voxtera beside Blender (Workbench, on the same Mesa) on the same work, as
# whole processes: a 1080p point picture, 1080p lit spheres, and a 48-frame
# 1280 x 720 point shot in one process and in many. Each case's commands run
# alternately, one run of each a round (the order flipped every round), so a
# busy machine weighs on both alike; the table gives medians and the ratio of
# the medians (Blender's time over voxtera's: above 1, voxtera is faster).
#
#   bash bench/blender/compare.sh            # RUNS=3 rounds; WORK=dir keeps the outputs
#
# Needs hyperfine, blender and python3-numpy (Debian packages), and a built voxtera.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
voxtera=${VOXTERA:-$root/build/bin/voxtera}
blender=${BLENDER:-blender}
runs=${RUNS:-3}
cores=${CORES:-$(nproc)}
work=${WORK:-$(mktemp -d /tmp/voxtera-blender.XXXXXX)}

for tool in hyperfine "$blender" python3; do
    command -v "$tool" >/dev/null || { echo "compare.sh: $tool not found (apt-get install hyperfine blender python3-numpy)" >&2; exit 2; }
done
[[ -x $voxtera ]] || { echo "compare.sh: $voxtera not built (cmake --build build)" >&2; exit 2; }
mkdir -p "$work"

bl="$blender -b -noaudio --factory-startup --python-exit-code 1"
scenes="-P $here/scenes.py --"

# The inputs: examples/photo.png resized to each case's frame size.
$bl $scenes scale "$root/examples/photo.png" 1920 1080 "$work/photo_1920x1080.png" >/dev/null 2>&1
$bl $scenes scale "$root/examples/photo.png" 1280 720 "$work/photo_1280x720.png" >/dev/null 2>&1
cp "$here/sequence.json" "$work/sequence.json"
mkdir -p "$work/out" "$work/vox1" "$work/voxn" "$work/bl1" "$work/bln"

# One case: NAME then "label=command" pairs, run RUNS rounds, alternating.
measure() {
    local name=$1
    shift
    local round
    for ((round = 1; round <= runs; round++)); do
        local order=("$@")
        if ((round % 2 == 0)); then
            local reversed=()
            for ((k = ${#order[@]} - 1; k >= 0; k--)); do reversed+=("${order[k]}"); done
            order=("${reversed[@]}")
        fi
        local args=()
        for pair in "${order[@]}"; do args+=(-n "${pair%%=*}" "${pair#*=}"); done
        hyperfine --runs 1 --style none --export-json "$work/$name.$round.json" "${args[@]}" >/dev/null
    done
}

echo "Measuring in $work: $runs rounds a case; $cores cores; $(uptime | sed 's/.*load/load/')" >&2
p1080=$work/photo_1920x1080.png
measure points \
    "voxtera=$voxtera render $p1080 -o $work/out/v_points.png" \
    "blender=$bl $scenes points $p1080 $work/out/b_points.png"
measure spheres \
    "voxtera=$voxtera render $p1080 -o $work/out/v_spheres.png --set objectType=Sphere" \
    "blender=$bl $scenes spheres $p1080 $work/out/b_spheres.png"
measure sequence \
    "voxtera --jobs 1=$voxtera render $work/sequence.json -o $work/vox1/f_####.png --jobs 1" \
    "voxtera --jobs $cores=$voxtera render $work/sequence.json -o $work/voxn/f_####.png --jobs $cores" \
    "blender -t 1=$bl -t 1 $scenes sequence $work/sequence.json $work/bl1/f_####.png" \
    "blender=$bl $scenes sequence $work/sequence.json $work/bln/f_####.png"
echo "Done; $(uptime | sed 's/.*load/load/')" >&2

python3 - "$work" "$runs" "$cores" <<'EOF'
import json, statistics, sys
work, runs, cores = sys.argv[1], int(sys.argv[2]), sys.argv[3]
def times(case):
    out = {}
    for r in range(1, runs + 1):
        for result in json.load(open(f"{work}/{case}.{r}.json"))["results"]:
            out.setdefault(result["command"], []).append(result["times"][0])
    return out
def row(label, t, fast, slow):
    a, b = statistics.median(t[fast]), statistics.median(t[slow])
    spread = [s / f for f, s in zip(t[fast], t[slow])]
    print(f"| {label} | {a:.2f} s | {b:.2f} s | {b / a:.2f} ({min(spread):.2f} to {max(spread):.2f}) |")
print("| Case | voxtera | Blender | Blender / voxtera (per round) |")
print("|---|---|---|---|")
p, s, q = times("points"), times("spheres"), times("sequence")
row("1920 x 1080 points", p, "voxtera", "blender")
row("1920 x 1080 lit spheres", s, "voxtera", "blender")
row("48 frames 1280 x 720 points, voxtera --jobs 1 : blender -t 1", q, "voxtera --jobs 1", "blender -t 1")
row("48 frames, voxtera --jobs 1 : blender (default threads)", q, "voxtera --jobs 1", "blender")
row(f"48 frames, voxtera --jobs {cores} : blender -t 1", q, f"voxtera --jobs {cores}", "blender -t 1")
row(f"48 frames, voxtera --jobs {cores} : blender (default threads)", q, f"voxtera --jobs {cores}", "blender")
EOF
