#!/usr/bin/env bash
# The Slurm tests on a machine that cannot run the cluster and with scripts
# at fault: slurm_share_test.sh in a mount namespace of its own where
# /sys/fs/cgroup is unmounted (slurmd cannot start there) is skipped, with
# the reason in one line; with the cluster up and slurm-convert.sh broken
# (it fails, or it converts nothing and says nothing) it fails. Needs root,
# Slurm and unshare(1) with mount namespaces (exit status 77 without them).
#   slurm_machine_test.sh PELTO SOURCE_DIR
set -euo pipefail
pelto=$(realpath "$1")
source_dir=$(realpath "$2")
here=$source_dir/tests/cluster
. "$here/slurm_cluster.sh"
missing=$(slurm_cluster_missing)
[ -z "$missing" ] || { echo "SKIP: $missing"; exit 77; }
mountpoint -q /sys/fs/cgroup || { echo "SKIP: no file system mounted on /sys/fs/cgroup"; exit 77; }
unshare -m --propagation private umount -l /sys/fs/cgroup 2>/dev/null ||
  { echo "SKIP: no mount namespace of its own for a test here (unshare -m)"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/pelto-slurm-machine.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
chmod 711 "$work"
status=0

echo "== no cgroup file system: skipped"
code=0
unshare -m --propagation private bash -c 'umount -l /sys/fs/cgroup && exec bash "$@"' bash \
  "$here/slurm_share_test.sh" "$pelto" "$source_dir" >"$work/out" 2>"$work/err" || code=$?
if [ "$code" -eq 77 ]; then
  if [ "$(wc -l <"$work/out")" -ne 1 ] || ! grep -q '^SKIP: slurmd .*/sys/fs/cgroup' "$work/out"; then
    echo "skipped, but not with the reason in one line:"
    cat "$work/out"
    status=1
  fi
elif [ "$code" -ne 0 ]; then
  # (Where slurmd runs without cgroups the test simply passes.)
  echo "exit status $code, neither skipped nor passed:"
  tail -n 5 "$work/out" "$work/err"
  status=1
fi

# A source folder whose tests are these and whose slurm-convert.sh is the
# broken one.
mkdir -p "$work/source/scripts/cluster"
ln -s "$source_dir/tests" "$work/source/tests"
cp "$source_dir/scripts/cluster/slurm-task.sh" "$work/source/scripts/cluster/"
while IFS='|' read -r fault body; do
  echo "== slurm-convert.sh that $fault: failed"
  printf '#!/usr/bin/env bash\n%s\n' "$body" >"$work/source/scripts/cluster/slurm-convert.sh"
  code=0
  bash "$here/slurm_share_test.sh" "$pelto" "$work/source" >"$work/out" 2>"$work/err" || code=$?
  if [ "$code" -ne 1 ]; then
    echo "exit status $code, not 1:"
    tail -n 5 "$work/out" "$work/err"
    status=1
  fi
done <<'CASES'
fails|echo "slurm-convert: broken" >&2; exit 1
converts nothing|exit 0
CASES
[ "$status" -ne 0 ] || echo ok
exit $status
