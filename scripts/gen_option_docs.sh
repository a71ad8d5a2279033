#!/usr/bin/env bash
# Rewrites the option texts made from the option table (src/batch/OptionTable.cpp):
# the manual page's OPTIONS entries, the bash completion's option and value
# lists, and the README's options table, each between its "BEGIN OPTIONS"
# and "END OPTIONS" lines. Run it after changing the table, and commit what
# it rewrote.
#   scripts/gen_option_docs.sh                 builds the maker in ./build, rewrites the files
#   scripts/gen_option_docs.sh --check TOOL    only compares, with the maker TOOL; fails when a file is stale
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
check=0
if [ "${1:-}" = --check ]; then
  check=1
  tool=$2
else
  tool=${1:-}
  if [ -z "$tool" ]; then
    cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
    cmake --build "$root/build" --target pelto_option_docs >/dev/null
    tool=$root/build/pelto_option_docs
  fi
fi

stale=0
for pair in manual:data/pelto.1.in completion:data/pelto.bash-completion readme:README.md; do
  kind=${pair%%:*}
  file=$root/${pair#*:}
  made=$(mktemp)
  "$tool" "$kind" "$file" > "$made" || { rm -f "$made"; exit 1; }
  if cmp -s "$made" "$file"; then
    rm -f "$made"
  elif [ $check -eq 1 ]; then
    echo "${pair#*:} is not what the option table makes:"
    diff "$file" "$made" || true
    rm -f "$made"
    stale=1
  else
    cat "$made" > "$file"
    rm -f "$made"
    echo "rewrote ${pair#*:}"
  fi
done
if [ $stale -eq 1 ]; then
  echo "Run: bash scripts/gen_option_docs.sh   (and commit the files it rewrites)"
  exit 1
fi
