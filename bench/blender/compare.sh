#!/usr/bin/env bash
# voxtera beside Blender (Workbench, on the same Mesa) on the same work, as
# whole processes: 1080p pictures of points, lit spheres, a lit surface and a
# grid driven by the picture, and a 48-frame 1280 x 720 point shot: on one Mesa
# thread each (LP_NUM_THREADS=1 on both sides: Blender's -t 1 does not limit
# llvmpipe), and on all cores, voxtera --jobs cores against as many Blender
# processes, each a share of the frames, as the memory holds (BLENDER_MB a
# process, default 1300, of MemAvailable less RESERVE_MB, default 4096, for the
# rest of the machine; at most cores). Each case's commands run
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
blenderMb=${BLENDER_MB:-1300}
reserveMb=${RESERVE_MB:-4096}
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
mkdir -p "$work/out" "$work/vox1" "$work/voxn" "$work/voxd" "$work/bl1" "$work/bln" "$work/bld"
frames=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["composition"]["duration"])' "$work/sequence.json")

# Blender's processes for the all-cores case: as many as the memory available
# now holds, no more than the cores or the frames; each gets cores / processes
# threads, rounded up so that every core has work, as voxtera's workers get
# cores / jobs.
availableMb=$(awk '/^MemAvailable:/ {print int($2 / 1024)}' /proc/meminfo)
processes=$(((availableMb - reserveMb) / blenderMb))
((processes > cores)) && processes=$cores
((processes > frames)) && processes=$frames
((processes < 1)) && processes=1
threads=$(((cores + processes - 1) / processes))
((threads < 1)) && threads=1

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

echo "Measuring in $work: $runs rounds a case; $cores cores; Blender in $processes processes of $threads threads" \
     "($availableMb MB available, $blenderMb MB a process); $(uptime | sed 's/.*load/load/')" >&2
p1080=$work/photo_1920x1080.png
measure points \
    "voxtera=$voxtera render $p1080 -o $work/out/v_points.png" \
    "blender=$bl $scenes points $p1080 $work/out/b_points.png"
measure spheres \
    "voxtera=$voxtera render $p1080 -o $work/out/v_spheres.png --set objectType=Sphere" \
    "blender=$bl $scenes spheres $p1080 $work/out/b_spheres.png"
measure surface \
    "voxtera=$voxtera render $p1080 -o $work/out/v_surface.png --set objectType=Surface" \
    "blender=$bl $scenes surface $p1080 $work/out/b_surface.png"
measure grid \
    "voxtera=$voxtera render $p1080 -o $work/out/v_grid.png --set objectType=Grid --set enableLayerDriver=on --driver-layer $p1080 --set applyDriverToZ=-300" \
    "blender=$bl $scenes grid $p1080 $work/out/b_grid.png -300"
measure sequence \
    "voxtera one thread=env LP_NUM_THREADS=1 $voxtera render $work/sequence.json -o $work/vox1/f_####.png --jobs 1" \
    "blender one thread=env LP_NUM_THREADS=1 $bl -t 1 $scenes sequence $work/sequence.json $work/bl1/f_####.png" \
    "voxtera all cores=$voxtera render $work/sequence.json -o $work/voxn/f_####.png --jobs $cores" \
    "blender all cores=bash $here/parallel.sh $processes $threads $work/sequence.json $work/bln/f_####.png" \
    "voxtera one process=$voxtera render $work/sequence.json -o $work/voxd/f_####.png --jobs 1" \
    "blender one process=$bl $scenes sequence $work/sequence.json $work/bld/f_####.png"
echo "Done; $(uptime | sed 's/.*load/load/')" >&2

python3 - "$work" "$runs" "$cores" "$processes" "$threads" <<'EOF'
import json, statistics, sys
work, runs, cores, processes, threads = sys.argv[1], int(sys.argv[2]), *sys.argv[3:]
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
for case, label in (("points", "1920 x 1080 points"), ("spheres", "1920 x 1080 lit spheres"),
                    ("surface", "1920 x 1080 lit surface"), ("grid", "1920 x 1080 grid, driven in Z")):
    row(label, times(case), "voxtera", "blender")
q = times("sequence")
row("48 frames 1280 x 720 points, one Mesa thread each: voxtera --jobs 1 : blender -t 1", q,
    "voxtera one thread", "blender one thread")
row(f"48 frames, all cores: voxtera --jobs {cores} : {processes} blender processes of {threads} threads", q,
    "voxtera all cores", "blender all cores")
row("48 frames, one process each, default threads: voxtera --jobs 1 : blender", q,
    "voxtera one process", "blender one process")
EOF
