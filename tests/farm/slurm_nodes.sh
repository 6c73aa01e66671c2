#!/usr/bin/env bash
# A Slurm cluster of several nodes on this machine, in a scratch folder: each
# slurmd in a network namespace of its own (own address on a bridge made for it)
# and a UTS namespace (own host name), one slurmctld and munged on the bridge's
# address. The nodes share this machine's file system, as a shared folder would be.
#   slurm_nodes.sh start DIR NODES RUNNING [CPUS]   NODES in slurm.conf, the first
#                                                   RUNNING started; CPUS per node (2)
#   slurm_nodes.sh start-node DIR K     starts node K (a node joining late, or again)
#   slurm_nodes.sh kill-node DIR K      kills every process of node K (its slurmd,
#                                       steps and tasks) at once: the node dies
#   slurm_nodes.sh stop DIR             stops and removes everything `start` made
# Names and the subnet carry a random suffix, so parallel runs never meet.
# Needs root, ip (iproute2), unshare, slurm-wlm and munge.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

command=${1:-}
dir=${2:-}
[ -n "$command" ] && [ -n "$dir" ] || { echo "usage: $0 start|start-node|kill-node|stop DIR ..." >&2; exit 2; }

node_name() { echo "node$1"; }

# shellcheck source=tests/farm/slurm_common.sh
. "$here/slurm_common.sh"

# Every process in node K's network namespace: its slurmd, steps and tasks.
kill_node() {
  local ns=$1 pids
  ip netns list | grep -qw "$ns" || return 0
  for _ in 1 2 3; do
    pids=$(ip netns pids "$ns" 2>/dev/null || true)
    [ -n "$pids" ] || return 0
    # shellcheck disable=SC2086
    kill -9 $pids 2>/dev/null || true
    sleep 0.2
  done
}

start_node() {
  local k=$1 name ns
  name=$(node_name "$k")
  ns="$prefix-$k"
  mkdir -p "$dir/spool/$name"
  # nsenter, not `ip netns exec`: that one mounts a /sys of its own, without the
  # cgroup file system slurmd looks at.
  nsenter --net="/run/netns/$ns" unshare --uts sh -c 'hostname "$1" && exec slurmd -D -N "$1" -f "$2"' sh "$name" \
    "$dir/slurm.conf" >>"$dir/log/slurmd-$name.out" 2>&1 </dev/null &
  echo $! >"$dir/run/slurmd-$name.pid"
}

wait_idle() {
  local want=$1
  for _ in $(seq 150); do
    [ "$(SLURM_CONF=$dir/slurm.conf sinfo -h -N -o '%N %T' 2>/dev/null | grep -cE "^($want) idle$")" -ge \
      "$(echo "$want" | tr '|' '\n' | wc -l)" ] && return 0
    sleep 0.2
  done
  echo "$0: nodes $want did not come up; logs in $dir/log" >&2
  SLURM_CONF=$dir/slurm.conf sinfo -N >&2 || true
  return 1
}

if [ "$command" != start ]; then
  # shellcheck disable=SC1091
  . "$dir/cluster.env"
fi

case "$command" in
  start-node)
    start_node "$3"
    wait_idle "$(node_name "$3")"
    exit 0 ;;
  kill-node)
    kill_node "$prefix-$3"
    rm -f "$dir/run/slurmd-$(node_name "$3").pid"
    exit 0 ;;
  stop)
    for k in $(seq "$nodes"); do
      kill_node "$prefix-$k"
      ip netns del "$prefix-$k" 2>/dev/null || true
    done
    ip link del "$bridge" 2>/dev/null || true
    stop_pid_file "$dir/run/slurmctld.pid"
    stop_pid_file "$dir/run/munged.pid"
    exit 0 ;;
  start) ;;
  *) echo "$0: unknown command $command" >&2; exit 2 ;;
esac

nodes=${3:?how many nodes}
running=${4:?how many started}
cpus=${5:-2}
[ "$(id -u)" -eq 0 ] || { echo "$0: needs root" >&2; exit 2; }
make_cluster_folders "$dir"

suffix=$(od -An -N3 -tx1 /dev/urandom | tr -d ' \n')
prefix="vx$suffix"
bridge="vxb$suffix"
# A /24 of 10/8 that no address or route of this machine is in.
while :; do
  net="10.$(( 100 + RANDOM % 150 )).$(( 1 + RANDOM % 250 ))"
  ip -4 addr | grep -q " $net\." || ip -4 route | grep -q "^$net\." || break
done
cat >"$dir/cluster.env" <<ENV
prefix=$prefix
bridge=$bridge
net=$net
nodes=$nodes
ENV

ip link add "$bridge" type bridge
ip addr add "$net.1/24" dev "$bridge"
ip link set "$bridge" up
for k in $(seq "$nodes"); do
  ns="$prefix-$k"
  ip netns add "$ns"
  ip link add "vxh$suffix$k" type veth peer name "vxc$suffix$k"
  ip link set "vxh$suffix$k" master "$bridge" up
  ip link set "vxc$suffix$k" netns "$ns"
  ip -n "$ns" addr add "$net.$(( 10 + k ))/24" dev "vxc$suffix$k"
  ip -n "$ns" link set "vxc$suffix$k" up
  ip -n "$ns" link set lo up
done

# Our own munged; its socket is a file, which every namespace reaches.
start_munge "$dir"
# Ports nothing listens on here; the nodes' addresses are their own.
pick_ports

node_lines=""
names=""
for k in $(seq "$nodes"); do
  node_lines+="NodeName=$(node_name "$k") NodeAddr=$net.$(( 10 + k )) CPUs=$cpus RealMemory=2000 State=UNKNOWN"$'\n'
  names+="${names:+,}$(node_name "$k")"
done
{
  cat <<CONF
ClusterName=voxtera-nodes
SlurmctldHost=$(hostname -s)($net.1)
SlurmdSpoolDir=$dir/spool/%n
SlurmdPidFile=$dir/run/slurmd-%n.pidfile
SlurmdLogFile=$dir/log/slurmd-%n.log
SlurmdTimeout=6
MessageTimeout=3
KillWait=2
CONF
  common_slurm_conf
  printf '%s' "$node_lines"
  echo "PartitionName=test Nodes=$names Default=YES MaxTime=INFINITE State=UP"
} >"$dir/slurm.conf"

export SLURM_CONF="$dir/slurm.conf"
slurmctld -f "$SLURM_CONF"
want=""
for k in $(seq "$running"); do
  start_node "$k"
  want+="${want:+|}$(node_name "$k")"
done
wait_idle "$want"
echo "SLURM_CONF=$SLURM_CONF"
