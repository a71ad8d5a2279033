#!/usr/bin/env bash
# scripts/cluster/ssh-convert.sh with GNU parallel over ssh to two sshd
# started here on loopback ports, with host and login keys made for this
# test in its own folder: 2,000 generated pages come out as the same bytes
# under the same names as from one local run; then again with one run killed
# half-way through its share, which GNU parallel runs again. Needs root for
# the sshd (exit status 77 when it cannot run).
#   ssh_test.sh PELTO SOURCE_DIR
set -euo pipefail
pelto=$(realpath "$1")
source_dir=$(realpath "$2")
here=$source_dir/tests/cluster
. "$here/make_pages.sh"

skip() { echo "SKIP: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "not root: sshd must run as root to log in"
for tool in /usr/sbin/sshd ssh ssh-keygen parallel ss; do
  command -v "$tool" >/dev/null || skip "$tool is missing (scripts/setup.sh installs openssh-server, openssh-client, parallel and iproute2)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/pelto-ssh-test.XXXXXX")
sshd_pids=()
cleanup() {
  local pid
  for pid in "${sshd_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf -- "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# sshd wants its privilege separation folder.
mkdir -p /run/sshd
chmod 700 "$work"
mkdir "$work/ssh"
ssh-keygen -q -t ed25519 -N '' -C pelto-test-host -f "$work/ssh/host_key"
ssh-keygen -q -t ed25519 -N '' -C pelto-test-login -f "$work/ssh/login_key"
cp "$work/ssh/login_key.pub" "$work/ssh/authorized_keys"
: >"$work/ssh/known_hosts"
: >"$work/ssh/config"
for name in pelto-a pelto-b; do
  port=
  for ((i = 0; i < 50; i++)); do
    candidate=$((20000 + (RANDOM * 32768 + RANDOM) % 40000))
    [ "$candidate" != "${last_port:-}" ] || continue
    if [ -z "$(ss -Htan "sport = :$candidate")" ]; then port=$candidate; break; fi
  done
  [ -n "$port" ] || { echo "no free port"; exit 1; }
  last_port=$port
  cat >"$work/ssh/sshd.$name" <<CONF
Port $port
ListenAddress 127.0.0.1
HostKey $work/ssh/host_key
PidFile $work/ssh/sshd.$name.pid
AuthorizedKeysFile $work/ssh/authorized_keys
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
PrintMotd no
CONF
  /usr/sbin/sshd -D -e -f "$work/ssh/sshd.$name" 2>"$work/ssh/sshd.$name.log" &
  sshd_pids+=($!)
  echo "[127.0.0.1]:$port $(cat "$work/ssh/host_key.pub")" >>"$work/ssh/known_hosts"
  cat >>"$work/ssh/config" <<CONF
Host $name
  HostName 127.0.0.1
  Port $port
  User root
  IdentityFile $work/ssh/login_key
  IdentitiesOnly yes
  UserKnownHostsFile $work/ssh/known_hosts
  StrictHostKeyChecking yes
  BatchMode yes
  ConnectTimeout 10
CONF
done
export PARALLEL_SSH="ssh -F $work/ssh/config"
# Each login up, at most 10 s.
for name in pelto-a pelto-b; do
  for ((i = 0; i < 100; i++)); do
    ! timeout 5 $PARALLEL_SSH "$name" true 2>/dev/null || break
    sleep 0.1
  done
  timeout 5 $PARALLEL_SSH "$name" true || { echo "no login to $name:"; cat "$work/ssh/sshd.$name.log"; exit 1; }
done

make_pages "$work" 2000
cd "$work"
export XDG_CONFIG_HOME=$work/config
export PARALLEL="--env XDG_CONFIG_HOME --env PELTO_REAL --env PELTO_FAIL_MARK"
options=(--rename --line-ends lf --output-encoding utf-8)
files() { find "$1" -type f -print0 | tr -cd '\0' | wc -c; }

mkdir single
"$pelto" --console "${options[@]}" --mirror-root pages --output-dir single --files-from list --null 2>single.log ||
  { echo "the local run failed"; tail single.log; exit 1; }
[ "$(files single)" -eq 2000 ] || { echo "the local run made $(files single) files"; exit 1; }

# Four runs at a time on each machine, below sshd's limit of logins being
# set up at once (MaxStartups). Shares of 50: the pages of one folder (and the names that compete for one
# output in it) stay in one share, as the generated list keeps them together.
start=$(date +%s%N)
bash "$source_dir/scripts/cluster/ssh-convert.sh" --null --share 50 --pelto "$pelto" "${options[@]}" \
  list spread 4/pelto-a 4/pelto-b 2>convert.log || { echo "ssh-convert failed:"; tail convert.log; exit 1; }
echo "$(( ($(date +%s%N) - start) / 1000000 )) ms over two ssh logins"
same_tree single spread
# Both machines had shares.
for name in pelto-a pelto-b; do
  grep -q 'Accepted publickey' "$work/ssh/sshd.$name.log" || { echo "$name converted nothing"; exit 1; }
done
if ls -A | grep -q '^\.pelto-ssh'; then echo "the runs' folder was left"; exit 1; fi

echo "== one run killed half-way through its share, then run again"
export PELTO_REAL=$pelto PELTO_FAIL_MARK=$work/failed
bash "$source_dir/scripts/cluster/ssh-convert.sh" --null --share 50 --pelto "$here/failing_pelto.sh" "${options[@]}" \
  list retried 4/pelto-a 4/pelto-b 2>convert.log || { echo "ssh-convert failed:"; tail convert.log; exit 1; }
[ -s failed/names.half ] || { echo "no run was killed"; exit 1; }
same_tree single retried
leftover=$(find retried -name '.*' | head -n 5)
[ -z "$leftover" ] || { echo "temporary files left: $leftover"; exit 1; }
if ls -A | grep -q '^\.pelto-ssh'; then echo "the runs' folder was left"; exit 1; fi
echo ok
