#!/usr/bin/env bash
# A one-node Slurm cluster for the farm tests, in a scratch folder:
#   slurm_cluster.sh start DIR   munge (key made if missing), slurmctld and slurmd on
#                                free loopback ports; prints SLURM_CONF=DIR/slurm.conf
#   slurm_cluster.sh stop DIR    stops the daemons started by `start DIR`, by their PIDs
# Needs root (the daemons run as root, munged as munge) and slurm-wlm and munge.
set -euo pipefail

command=${1:-}
dir=${2:-}
if [ -z "$command" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop DIR" >&2
  exit 2
fi

# shellcheck source=tests/farm/slurm_common.sh
. "$(dirname "$0")/slurm_common.sh"

if [ "$command" = stop ]; then
  # The job steps a daemon left behind end with slurmd.
  stop_pid_file "$dir/run/slurmd.pid"
  stop_pid_file "$dir/run/slurmctld.pid"
  stop_pid_file "$dir/run/munged.pid"
  exit 0
fi
[ "$command" = start ] || { echo "$0: unknown command $command (start or stop)" >&2; exit 2; }

[ "$(id -u)" -eq 0 ] || { echo "$0: needs root" >&2; exit 2; }
for tool in slurmctld slurmd munged; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is not installed (slurm-wlm, munge)" >&2; exit 2; }
done

make_cluster_folders "$dir"
start_munge "$dir"
pick_ports

host=$(hostname -s)
cpus=$(nproc)
memory=$(( $(awk '/MemTotal/ {print $2}' /proc/meminfo) / 1024 / 2 ))
{
  cat <<CONF
ClusterName=voxtera-test
SlurmctldHost=$host(127.0.0.1)
SlurmdSpoolDir=$dir/spool
SlurmdPidFile=$dir/run/slurmd.pid
SlurmdLogFile=$dir/log/slurmd.log
KillWait=5
CONF
  common_slurm_conf
  cat <<CONF
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=$memory State=UNKNOWN
PartitionName=test Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
} >"$dir/slurm.conf"

export SLURM_CONF="$dir/slurm.conf"
slurmctld -f "$SLURM_CONF"
slurmd -f "$SLURM_CONF"
for _ in $(seq 100); do
  if sinfo -h -o %T 2>/dev/null | grep -qx idle; then
    echo "SLURM_CONF=$SLURM_CONF"
    exit 0
  fi
  sleep 0.2
done
echo "$0: the node did not come up; logs in $dir/log" >&2
sinfo >&2 || true
exit 1
