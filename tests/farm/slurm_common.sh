# What the test clusters (slurm_cluster.sh: one node on loopback; slurm_nodes.sh:
# several nodes in namespaces) set up alike, sourced by both: stopping a daemon
# by its PID file, a munged of their own, free ports, and slurm.conf's shared lines.

# Stops the process a PID file names (TERM, then KILL after five seconds).
stop_pid_file() {
  local file=$1 pid
  [ -s "$file" ] || return 0
  pid=$(cat "$file")
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  rm -f "$file"
}

# Our own munged with its own socket in DIR/munge, so a system one (or another
# test's) is left alone; the key is made if the machine has none. Sets `socket`.
start_munge() {
  local dir=$1
  if [ ! -s /etc/munge/munge.key ]; then
    install -d -o munge -g munge -m 700 /etc/munge
    ( umask 077; dd if=/dev/urandom of=/etc/munge/munge.key bs=1024 count=1 status=none )
    chown munge:munge /etc/munge/munge.key
    chmod 400 /etc/munge/munge.key
  fi
  chown munge:munge "$dir/munge"
  chmod 755 "$dir/munge"  # munged runs as munge and must reach its folder
  socket="$dir/munge/munge.socket"
  runuser -u munge -- munged --socket="$socket" --pid-file="$dir/munge/munged.pid" \
    --log-file="$dir/munge/munged.log" --seed-file="$dir/munge/munged.seed" --force
  for _ in $(seq 50); do [ -s "$dir/munge/munged.pid" ] && break; sleep 0.1; done
  cp "$dir/munge/munged.pid" "$dir/run/munged.pid"
}

# A loopback port nothing listens on (a connection to it is refused).
free_port() {
  local port
  while :; do
    port=$(( 20000 + RANDOM % 40000 ))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then echo "$port"; return; fi
  done
}

# Sets `ctld_port` and `slurmd_port`, two free ports apart.
pick_ports() {
  ctld_port=$(free_port)
  slurmd_port=$(free_port)
  while [ "$slurmd_port" = "$ctld_port" ]; do slurmd_port=$(free_port); done
}

# The slurm.conf lines every test cluster has, from `dir`, `socket`, `ctld_port`
# and `slurmd_port`: root daemons, munge, state and logs under DIR, no
# accounting, cores as the unit.
common_slurm_conf() {
  cat <<CONF
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$socket
CredType=cred/munge
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
StateSaveLocation=$dir/state
SlurmctldPidFile=$dir/run/slurmctld.pid
SlurmctldLogFile=$dir/log/slurmctld.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/filetxt
JobCompLoc=$dir/log/jobcomp.txt
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
MinJobAge=3600
SchedulerType=sched/backfill
CONF
}

# Makes DIR (absolute from here on, in `dir`) and the folders the daemons use.
make_cluster_folders() {
  mkdir -p "$1"
  dir=$(cd "$1" && pwd)
  chmod 755 "$dir"
  mkdir -p "$dir/run" "$dir/state" "$dir/spool" "$dir/log" "$dir/munge"
}
