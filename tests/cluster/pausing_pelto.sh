#!/usr/bin/env bash
# pelto as the retry test runs it: the first time it is started for the array
# task $PELTO_PAUSE_SHARD, it converts the first half of the shard's names,
# creates $PELTO_PAUSE_MARK and waits (at most 120 s) to be cancelled there;
# every other time it is $PELTO_REAL itself.
set -uo pipefail
if [ "${SLURM_ARRAY_TASK_ID:-}" != "$PELTO_PAUSE_SHARD" ] || [ -e "$PELTO_PAUSE_MARK" ]; then
  exec "$PELTO_REAL" "$@"
fi
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  if [ "${args[i]}" = --files-from ]; then
    list=${args[i + 1]}
    half=$list.half
    total=$(tr -cd '\0' <"$list" | wc -c)
    LC_ALL=C awk -v n=$((total / 2)) 'BEGIN { RS = "\0"; ORS = "\0" } NR <= n' "$list" >"$half"
    args[i + 1]=$half
  fi
done
"$PELTO_REAL" "${args[@]}"
touch "$PELTO_PAUSE_MARK"
sleep 120
exit 1
