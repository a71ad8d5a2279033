# A Slurm cluster of one node on this machine, for the tests and the
# benchmark; sourced. start_slurm_cluster DIR makes a munge key, a
# slurm.conf on free loopback ports and the state folders in DIR, starts
# munged, slurmctld and slurmd as root, exports SLURM_CONF and waits until the
# node is idle; where a daemon cannot run on this machine it prints the
# reason after "SKIP: " and returns 77 (which ends a test with set -e as
# skipped). stop_slurm_cluster cancels what still runs and stops the
# three daemons (call it from a trap). DIR and the folders above it must be
# searchable by all (munged refuses a socket that others cannot reach). Needs
# root and Debian's slurm-wlm and munge.

slurm_pids=()
slurm_dir=

# Why this machine cannot run the cluster, or nothing.
slurm_cluster_missing() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "not root: the Slurm daemons must run as root"
    return
  fi
  local tool
  for tool in munged mungekey slurmctld slurmd sbatch squeue sinfo scancel ss; do
    if ! command -v "$tool" >/dev/null; then
      echo "$tool is missing (scripts/setup.sh installs slurm-wlm, munge and iproute2)"
      return
    fi
  done
}

# A TCP port that nothing listens on, from a random start (50 tries).
free_port() {
  local port i
  for ((i = 0; i < 50; i++)); do
    port=$((20000 + (RANDOM * 32768 + RANDOM) % 40000))
    if [ -z "$(ss -Htan "sport = :$port")" ]; then
      echo "$port"
      return 0
    fi
  done
  return 1
}

start_slurm_cluster() {
  slurm_dir=$1
  local host cpus ctld_port node_port i pid
  mkdir -p "$slurm_dir/munge" "$slurm_dir/state" "$slurm_dir/spool"
  chmod 711 "$slurm_dir" "$slurm_dir/munge"
  mungekey -c -b 1024 -k "$slurm_dir/munge/key"
  munged -F --socket="$slurm_dir/munge/socket" --key-file="$slurm_dir/munge/key" \
    --log-file="$slurm_dir/munge/log" --pid-file="$slurm_dir/munge/pid" \
    --seed-file="$slurm_dir/munge/seed" 2>/dev/null &
  slurm_pids+=($!)
  for ((i = 0; i < 100; i++)); do
    [ ! -S "$slurm_dir/munge/socket" ] || break
    sleep 0.1
  done
  [ -S "$slurm_dir/munge/socket" ] || { echo "munged did not start:" >&2; tail -n 5 "$slurm_dir/munge/log" >&2; return 1; }

  host=$(hostname -s)
  cpus=$(nproc)
  ctld_port=$(free_port) || { echo "no free port" >&2; return 1; }
  for ((i = 0; i < 10; i++)); do
    node_port=$(free_port) || { echo "no free port" >&2; return 1; }
    [ "$node_port" -eq "$ctld_port" ] || break
  done
  cat >"$slurm_dir/slurm.conf" <<EOF
ClusterName=pelto-test
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$node_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$slurm_dir/munge/socket
CredType=cred/munge
StateSaveLocation=$slurm_dir/state
SlurmdSpoolDir=$slurm_dir/spool
SlurmctldPidFile=$slurm_dir/slurmctld.pid
SlurmdPidFile=$slurm_dir/slurmd.pid
SlurmctldLogFile=$slurm_dir/slurmctld.log
SlurmdLogFile=$slurm_dir/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
ReturnToService=2
MinJobAge=60
KillWait=5
NodeName=pelto-node NodeHostname=$host NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=pelto Nodes=pelto-node Default=YES MaxTime=INFINITE State=UP
EOF
  export SLURM_CONF=$slurm_dir/slurm.conf
  slurmctld -D -i -f "$SLURM_CONF" >"$slurm_dir/slurmctld.out" 2>&1 &
  slurm_pids+=($!)
  local ctld_pid=$!
  slurmd -D -N pelto-node -f "$SLURM_CONF" >"$slurm_dir/slurmd.out" 2>&1 &
  slurm_pids+=($!)
  local node_pid=$!
  local deadline=$((SECONDS + 30)) daemon
  while [ "$SECONDS" -lt "$deadline" ]; do
    if [ "$(timeout 5 sinfo -h -N -o %t 2>/dev/null)" = idle ]; then
      return 0
    fi
    for daemon in slurmctld slurmd; do
      if [ "$daemon" = slurmctld ]; then pid=$ctld_pid; else pid=$node_pid; fi
      kill -0 "$pid" 2>/dev/null || { slurm_daemon_ended "$daemon"; return $?; }
    done
    sleep 0.1
  done
  echo "the node did not come up in 30 s:" >&2
  tail -n 20 "$slurm_dir/slurmctld.log" "$slurm_dir/slurmd.log" >&2 2>/dev/null
  return 1
}

# slurm_daemon_ended NAME: the daemon NAME (slurmctld or slurmd) ended
# while the cluster was starting. Where its log gives a reason of the
# machine (no cgroup file system, a permission the container withholds, its
# port taken by another program), prints "SKIP: " and that reason in one
# line and returns 77; otherwise prints the log and returns 1.
slurm_daemon_ended() {
  local name=$1 reason
  reason=$(cat "$slurm_dir/$name.log" "$slurm_dir/$name.out" 2>/dev/null |
           grep -m 1 -E '(error|fatal): .*(cgroup|Operation not permitted|Address already in use)' |
           sed -E 's/^.*(error|fatal): //') || true
  if [ -n "$reason" ]; then
    echo "SKIP: $name cannot run on this machine: $reason"
    return 77
  fi
  echo "$name ended while the cluster was starting:" >&2
  tail -n 20 "$slurm_dir/$name.log" "$slurm_dir/$name.out" >&2 2>/dev/null
  return 1
}

stop_slurm_cluster() {
  local pid i w
  if [ -n "$slurm_dir" ] && [ -n "${SLURM_CONF:-}" ]; then
    timeout 5 scancel --quiet --full --user=root 2>/dev/null || true
    for ((i = 0; i < 50; i++)); do
      [ -n "$(timeout 5 squeue -h -o %i 2>/dev/null)" ] || break
      sleep 0.1
    done
  fi
  # slurmd first, then the controller, then munge.
  for ((i = ${#slurm_pids[@]} - 1; i >= 0; i--)); do
    pid=${slurm_pids[i]}
    kill "$pid" 2>/dev/null || continue
    for ((w = 0; w < 100; w++)); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  slurm_pids=()
}
