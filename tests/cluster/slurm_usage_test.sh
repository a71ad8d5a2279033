#!/usr/bin/env bash
# scripts/cluster/slurm-convert.sh where it cannot start: OUTDIR a file, a
# Slurm configuration that cannot be used, a controller that does not answer. Each is said in
# one line, with exit status 2, and nothing is made: no OUTDIR, no state
# folder, the file given as OUTDIR as it was. Needs Slurm's client commands
# (exit status 77 without them), no cluster.
#   slurm_usage_test.sh PELTO SOURCE_DIR
set -euo pipefail
pelto=$(realpath "$1")
source_dir=$(realpath "$2")
for tool in sbatch squeue sinfo; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (scripts/setup.sh installs slurm-wlm)"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/pelto-slurm-usage.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
cd "$work"
mkdir pages
printf '<p>page\n' >pages/a.html
printf '%s\n' pages/a.html >list
echo notes >a-file
# A configuration that sinfo cannot use (a missing one it waits for a minute).
: >empty.conf

# A controller on a loopback port that nothing listens on (the connection is
# refused at once).
cat >unreachable.conf <<CONF
ClusterName=pelto-nowhere
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=9
AuthType=auth/munge
AuthInfo=socket=$work/no-munge-socket
NodeName=nowhere NodeAddr=127.0.0.1 CPUs=1
PartitionName=nowhere Nodes=nowhere Default=YES
CONF

# Each case: its name, SLURM_CONF, OUTDIR, and a word its message holds.
status=0
while IFS='|' read -r name conf outdir word; do
  code=0
  SLURM_CONF=$conf bash "$source_dir/scripts/cluster/slurm-convert.sh" --pelto "$pelto" list "$outdir" \
    >out.log 2>err.log || code=$?
  problem=
  [ "$code" -eq 2 ] || problem="exit status $code, not 2"
  [ -z "$problem" ] && [ "$(wc -l <err.log)" -ne 1 ] && problem="not one line of messages"
  [ -z "$problem" ] && ! grep -q "^slurm-convert: .*$word" err.log && problem="the message does not say \"$word\""
  [ -z "$problem" ] && [ -s out.log ] && problem="a summary was printed"
  [ -z "$problem" ] && [ "$outdir" != a-file ] && [ -e "$outdir" ] && problem="$outdir was made"
  [ -z "$problem" ] && [ "$(cat a-file)" != notes ] && problem="the file a-file was changed"
  [ -z "$problem" ] && ls -A | grep -q '^\.pelto-slurm' && problem="a state folder was made"
  if [ -n "$problem" ]; then
    echo "$name: $problem; messages:"
    cat err.log
    status=1
  fi
done <<CASES
OUTDIR a file|$work/unreachable.conf|a-file|not a folder
no usable configuration|$work/empty.conf|out-missing|no answer from the Slurm cluster
no controller|$work/unreachable.conf|out-unreachable|no answer from the Slurm cluster
CASES
[ "$status" -ne 0 ] || echo ok
exit $status
