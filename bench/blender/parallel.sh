#!/usr/bin/env bash
# Blender rendering one composition in PROCESSES processes at once, each a
# contiguous share of the frames, each with THREADS Mesa and Blender threads (as
# each voxtera worker gets cores / jobs); fails when any process fails.
#
#   bash bench/blender/parallel.sh PROCESSES THREADS COMP.json OUT_####.png
set -euo pipefail
[[ $# -eq 4 ]] || { echo "usage: parallel.sh PROCESSES THREADS COMP.json OUT_####.png" >&2; exit 2; }
processes=$1 threads=$2 comp=$3 out=$4
here=$(cd "$(dirname "$0")" && pwd)
blender=${BLENDER:-blender}
frames=$(python3 -c 'import json, sys; print(int(json.load(open(sys.argv[1]))["composition"]["duration"]))' "$comp")
((processes >= 1 && processes <= frames)) || { echo "parallel.sh: PROCESSES $processes not in 1 to $frames" >&2; exit 2; }
((threads >= 1)) || { echo "parallel.sh: THREADS $threads is not 1 or more" >&2; exit 2; }

pids=()
for ((p = 0; p < processes; ++p)); do
    first=$((frames * p / processes)) last=$((frames * (p + 1) / processes - 1))
    LP_NUM_THREADS=$threads "$blender" -b -noaudio --factory-startup --python-exit-code 1 -t "$threads" \
        -P "$here/scenes.py" -- sequence "$comp" "$out" "$first" "$last" >/dev/null 2>&1 &
    pids+=("$!")
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
exit "$failed"
