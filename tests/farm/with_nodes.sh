#!/usr/bin/env bash
# Runs a command against a Slurm cluster of NODES nodes (RUNNING of them started)
# on this machine, each node in network and UTS namespaces of its own
# (slurm_nodes.sh), removed again however the command ends. The command gets
# SLURM_CONF, VOXTERA_NODES_DIR and VOXTERA_NODES_SCRIPT (to kill or start a node).
# Exit status 77 (skipped) without root, Slurm or network namespaces.
#   with_nodes.sh NODES RUNNING COMMAND...
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
nodes=$1 running=$2
shift 2
skip() { echo "skipped: $*" >&2; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "the multi-node farm tests need root (network namespaces, slurmd)"
for tool in slurmctld slurmd munged ip nsenter unshare; do
  command -v "$tool" >/dev/null || skip "the multi-node farm tests need $tool (scripts/packages/farm.list)"
done
probe="vxprobe$$"
ip netns add "$probe" 2>/dev/null || skip "network namespaces cannot be made here (ip netns add failed)"
ip netns del "$probe"
unshare --uts true 2>/dev/null || skip "UTS namespaces cannot be made here (unshare --uts failed)"

dir=$(mktemp -d /tmp/voxtera-nodes-XXXXXX)
trap 'bash "$here/slurm_nodes.sh" stop "$dir"; rm -rf "$dir"' EXIT
trap 'exit 130' INT TERM HUP
bash "$here/slurm_nodes.sh" start "$dir" "$nodes" "$running" 2 >/dev/null || { tail -n 20 "$dir"/log/* >&2; exit 1; }
export SLURM_CONF="$dir/slurm.conf" VOXTERA_NODES_DIR="$dir" VOXTERA_NODES_SCRIPT="$here/slurm_nodes.sh"
"$@"
