#!/usr/bin/env bash
# What a farm task costs before its first frame, against a one-node test cluster:
#   bash bench/farm_startup.sh [build/bin/voxtera]      (as root, Slurm installed)
# Prints the command's own start-up (plug-in version check, shot checks, plug-in
# set-up) and the scheduler's cost per task (an array of tasks with nothing to do).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
voxtera=$(realpath "${1:-$here/build/bin/voxtera}")
work=$(mktemp -d /tmp/voxtera-farm-bench-XXXXXX)
chmod 755 "$work"  # munged (user munge) must reach the cluster folder
cluster="$work/cluster"
trap 'bash "$here/tests/farm/slurm_cluster.sh" stop "$cluster"; rm -rf "$work"' EXIT
bash "$here/tests/farm/slurm_cluster.sh" start "$cluster" >/dev/null
export SLURM_CONF="$cluster/slurm.conf"
shot="$here/examples/dolly.json"
now() { date +%s.%N; }
ms() { awk -v a="$1" -v b="$2" -v n="$3" 'BEGIN { printf "%d", (b - a) * 1000 / n + 0.5 }'; }
runs=10

t0=$(now); for _ in $(seq $runs); do "$voxtera" farm check-plugin --expect 0 >/dev/null 2>&1 || true; done; t1=$(now)
echo "plug-in version check:             $(ms "$t0" "$t1" $runs) ms"

"$voxtera" render "$shot" -o "$work/out/f_####.png" --frames 0-9 --downsample 2 >/dev/null
t0=$(now); for _ in $(seq $runs); do "$voxtera" render "$shot" -o "$work/out/f_####.png" --frames 0-9 --downsample 2 --skip-existing >/dev/null 2>&1; done; t1=$(now)
echo "render, all frames there (checks): $(ms "$t0" "$t1" $runs) ms"

t0=$(now); for _ in $(seq $runs); do "$voxtera" render "$shot" -o "$work/one/f_####.png" --frames 0 --downsample 2 >/dev/null; done; t1=$(now)
t2=$(now); "$voxtera" render "$shot" -o "$work/ten/f_####.png" --frames 0-9 --downsample 2 >/dev/null; t3=$(now)
one=$(ms "$t0" "$t1" $runs); ten=$(ms "$t2" "$t3" 1)
echo "render of 1 frame / of 10 frames:  $one ms / $ten ms (start-up about $(( one - (ten - one) / 9 )) ms)"

# Tasks that find every frame written: what is left is the scheduler and the command.
tasks=30
mkdir -p "$work/jobs"
t0=$(now)
job=$(sbatch --parsable --array=0-$((tasks - 1))%1 --chdir="$work/jobs" -o /dev/null \
  --wrap "'$voxtera' farm check-plugin --expect 0 >/dev/null 2>&1; '$voxtera' render '$shot' -o '$work/out/f_####.png' --frames 0-9 --downsample 2 --skip-existing >/dev/null 2>&1")
while [ -n "$(squeue -h -j "$job" -o %i)" ]; do sleep 0.05; done
t1=$(now)
echo "Slurm task one after another (%1), nothing to render: $(ms "$t0" "$t1" $tasks) ms a task over $tasks tasks"

t0=$(now)
job=$(sbatch --parsable --array=0 --chdir="$work/jobs" -o /dev/null --wrap "'$voxtera' farm check-plugin --expect 0 >/dev/null 2>&1; true")
while [ -n "$(squeue -h -j "$job" -o %i)" ]; do sleep 0.05; done
t1=$(now)
echo "one task, submitted to ended, idle node: $(ms "$t0" "$t1" 1) ms"
