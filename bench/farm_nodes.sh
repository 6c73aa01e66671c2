#!/usr/bin/env bash
# The bundled dolly, 48 frames (its last key held over the second half), on
# 1, 2 and 3 Slurm nodes of this machine (tests/farm/slurm_nodes.sh; 2 CPUs a
# node, one task of 2 worker processes a node at a time): wall time from submit
# to the finishing job's end, speed-up over one node, and the scheduler's cost
# per chunk: slot time beyond the same frames rendered here without Slurm.
#   bash bench/farm_nodes.sh [BUILD_DIR]      (root; about 3 minutes)
# The nodes share this machine's cores with whatever else runs on it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
voxtera="$build/bin/voxtera"
nodes_script="$root/tests/farm/slurm_nodes.sh"
chunk=4
cpus=2
[ "$(id -u)" -eq 0 ] || { echo "$0: needs root (network namespaces, slurmd)" >&2; exit 2; }

work=$(mktemp -d /tmp/voxtera-farm-bench-XXXXXX)
chmod 755 "$work"  # munged, as munge, reaches its folder inside
cluster=""
cleanup() {
  [ -z "$cluster" ] || bash "$nodes_script" stop "$cluster"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# dolly.json with 48 frames, beside copies of its footage.
mkdir -p "$work/shot"
cp "$root/examples/photo.png" "$root/examples/plate.png" "$work/shot/"
sed 's/"duration": 24/"duration": 48/' "$root/examples/dolly.json" >"$work/shot/dolly48.json"
shot="$work/shot/dolly48.json"
grep -q '"duration": 48' "$shot" || { echo "$0: could not make the 48-frame dolly" >&2; exit 1; }

now() { date +%s.%N; }
start=$(now)
"$voxtera" render "$shot" -o "$work/local/f_####.png" --jobs "$cpus" >/dev/null
local_seconds=$(echo "$(now) - $start" | bc)
frames=$(find "$work/local" -name 'f_*.png' | wc -l)
chunks=$(( (frames + chunk - 1) / chunk ))
printf 'dolly, %d frames, 720x480, chunks of %d, %d CPUs a node\n' "$frames" "$chunk" "$cpus"
printf 'here without Slurm (render --jobs %d): %.1f s\n' "$cpus" "$local_seconds"
printf '| nodes | wall time | speed-up | scheduler cost per chunk |\n|---|---|---|---|\n'

one=""
for n in 1 2 3; do
  cluster="$work/cluster-$n"
  bash "$nodes_script" start "$cluster" "$n" "$n" "$cpus" >/dev/null
  export SLURM_CONF="$cluster/slurm.conf"
  out="$work/out-$n"
  start=$(now)
  submitted=$("$voxtera" farm submit "$shot" -o "$out/f_####.png" --chunk "$chunk" --cpus-per-task "$cpus")
  ids=$(echo "$submitted" | sed -n 's/^submitted job \([0-9]*\):.* the finishing job \([0-9]*\)$/\1,\2/p')
  while [ -n "$(squeue -h -j "$ids" -o %i 2>/dev/null)" ]; do sleep 0.1; done
  wall=$(echo "$(now) - $start" | bc)
  grep -q complete "$out"/.voxtera-farm/*/report.txt || { echo "$0: the shot on $n nodes is incomplete" >&2; exit 1; }
  for f in "$work"/local/f_*.png; do cmp -s "$f" "$out/$(basename "$f")" || { echo "$0: $f differs on $n nodes" >&2; exit 1; }; done
  [ -n "$one" ] || one=$wall
  # Slot time (wall x nodes) beyond the render itself, shared out over the chunks.
  printf '| %d | %.1f s | %.2f | %.2f s |\n' "$n" "$wall" "$(echo "$one / $wall" | bc -l)" \
    "$(echo "($wall * $n - $local_seconds) / $chunks" | bc -l)"
  bash "$nodes_script" stop "$cluster"
  cluster=""
done
