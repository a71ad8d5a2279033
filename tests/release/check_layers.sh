#!/usr/bin/env bash
# Checks that each folder of src includes only from the layers below it:
# app over ui over batch over engine over encoding over fileio over platform,
# and no toolkit header below ui. The build enforces the same through each
# stage's include folder; this check names the offending line. Prints each include that breaks this and fails; silent otherwise.
set -euo pipefail
src=${1:-"$(dirname "$0")/../src"}

declare -A allowed=(
  [platform]="platform"
  [fileio]="fileio platform"
  [encoding]="encoding fileio platform"
  [engine]="engine encoding fileio platform"
  [batch]="batch engine encoding fileio platform"
  [ui]="ui batch engine encoding fileio platform"
  [app]="app ui batch engine encoding fileio platform"
)

status=0
for layer in "${!allowed[@]}"; do
  [ -d "$src/$layer" ] || continue
  while IFS=: read -r file line text; do
    target=$(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^/"]*\)\/.*/\1/p' <<<"$text")
    if [ -n "$target" ] && [[ " ${allowed[$layer]} " != *" $target "* ]]; then
      echo "$file:$line: $layer includes from $target: $text"
      status=1
    fi
    if [ "$layer" != ui ] && [ "$layer" != app ] && grep -q '#[[:space:]]*include[[:space:]]*<Q' <<<"$text"; then
      echo "$file:$line: $layer includes a toolkit header: $text"
      status=1
    fi
  done < <(find "$src/$layer" \( -name '*.h' -o -name '*.cpp' \) -print0 |
           xargs -0 grep -Hn '^[[:space:]]*#[[:space:]]*include' 2>/dev/null || true)
done
exit $status
