#!/usr/bin/env bash
# Checks the commands the README shows: it opens with the two commands that
# set up, build and run or test, and every command line that goes through
# sudo has the same command without sudo on the line beside it, for a root
# shell on a machine without sudo (a minimal Debian has none).
# Usage: check_readme.sh README
set -euo pipefail
readme=$1

first=$(awk '/^    / { print; found = 1; next } found { exit }' "$readme" | sed 's/ *#.*//')
expected=$'    bash scripts/run.sh\n    bash scripts/test.sh'
if [ "$first" != "$expected" ]; then
  echo "$readme: does not open with the two commands:"
  echo "$first"
  exit 1
fi

# The code lines (four blanks in), their comments dropped, with the number
# of the line in the file.
status=0
mapfile -t lines < <(awk '/^    [^ ]/ { line = $0; sub(/ +#.*/, "", line); sub(/^ +/, "", line); print NR "\t" line }' "$readme")
for ((i = 0; i < ${#lines[@]}; i++)); do
  number=${lines[i]%%$'\t'*}
  line=${lines[i]#*$'\t'}
  [[ $line =~ (^|[ \&\|\;])sudo\  ]] || continue
  plain=${line//sudo /}
  found=0
  for j in $((i - 1)) $((i + 1)); do
    [ "$j" -ge 0 ] && [ "$j" -lt ${#lines[@]} ] || continue
    other=${lines[j]#*$'\t'}
    other_number=${lines[j]%%$'\t'*}
    # Beside it: the next or the previous line of the file.
    [ $((other_number - number)) -eq 1 ] || [ $((number - other_number)) -eq 1 ] || continue
    [ "$other" != "$plain" ] || found=1
  done
  if [ "$found" -eq 0 ]; then
    echo "$readme:$number: a command through sudo without its root form beside it: $line"
    status=1
  fi
done
exit $status
