#!/usr/bin/env bash
# pelto as the ssh retry test runs it: the first run of all (the one that
# makes the folder $PELTO_FAIL_MARK) converts the first half of the names on
# its standard input and is then killed, as a run whose machine is lost;
# every other run is $PELTO_REAL itself.
set -uo pipefail
mkdir "$PELTO_FAIL_MARK" 2>/dev/null || exec "$PELTO_REAL" "$@"
names=$PELTO_FAIL_MARK/names
cat >"$names"
total=$(tr -cd '\0' <"$names" | wc -c)
LC_ALL=C awk -v n=$((total / 2)) 'BEGIN { RS = "\0"; ORS = "\0" } NR <= n' "$names" >"$names.half"
"$PELTO_REAL" "$@" <"$names.half"
kill -KILL $$
