#!/usr/bin/env bash
# Runs a command against a one-node Slurm cluster of its own (SLURM_CONF set),
# stopped again however the command ends. Exit status 77 (skipped) without root
# or without Slurm; in CI both are there.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ "$(id -u)" -ne 0 ] || ! command -v slurmctld >/dev/null || ! command -v munged >/dev/null; then
  echo "skipped: the farm tests need root and slurm-wlm, munge (scripts/packages/farm.list)" >&2
  exit 77
fi
dir=$(mktemp -d /tmp/voxtera-slurm-XXXXXX)
trap 'bash "$here/slurm_cluster.sh" stop "$dir"; rm -rf "$dir"' EXIT
trap 'exit 130' INT TERM
bash "$here/slurm_cluster.sh" start "$dir" >/dev/null || { cat "$dir"/log/*.log >&2; exit 1; }
export SLURM_CONF="$dir/slurm.conf"
"$@"
