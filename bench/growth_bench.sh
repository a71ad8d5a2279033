#!/usr/bin/env bash
# Pages whose cost could grow faster than their size, each at two sizes:
#   bench/growth_bench.sh [BUILD_DIR]      (default: build)
# For every kind of page (deep lists in both layouts, the table form of the
# HTML5 layout, lead-byte pairs across source line breaks, rules, centred
# lines, preformatted lines inside deep lists) it writes a page of N and of
# 4N units (PELTO_BENCH_UNITS, default 100000), converts each, best of five
# (PELTO_BENCH_RUNS), and prints the input size, the output size, their
# ratio, and how much longer the larger page took: about 4 where the work
# is linear in the page, 16 where it grows with its square.
set -euo pipefail

bench=growth_bench.sh
# shellcheck source=bench/bench_common.sh
source "$(dirname "$0")/bench_common.sh"

units=${PELTO_BENCH_UNITS:-100000}
[[ $units =~ ^[1-9][0-9]*$ ]] || { echo "$bench: PELTO_BENCH_UNITS must be a positive number" >&2; exit 2; }

# name|prefix|unit repeated|options
cases=(
  "nested ul/li||<ul><li>x|"
  "nested ol/li, HTML5 layout|<!DOCTYPE html>|<ol><li>|"
  "lists in table cells, HTML5 layout|<!DOCTYPE html>|<ul><li><div><table><tr><td>|"
  "lead-byte pairs across line breaks||\x88\x9f\n|--encoding shift_jis"
  "rules at the widest page||<hr>|--page-width 10000"
  "centred lines at the widest page|<center>|x<br>|--page-width 10000"
  "preformatted lines in deep lists|<ul><ul><ul><ul><ul><ul><ul><ul><ul><ul><ul><ul><ul><ul><ul><ul><ul><ul><ul><ul><ul><ul><pre>|x\n|"
)

make_page() {  # prefix unit count file (prefix and unit with printf's escapes)
  local n=$3
  printf '%b' "$1" >"$4"
  printf '%b' "$2" >"$work/chunk"
  while [ "$n" -gt 0 ]; do
    if [ $((n & 1)) -eq 1 ]; then cat "$work/chunk" >>"$4"; fi
    cat "$work/chunk" "$work/chunk" >"$work/twice" && mv "$work/twice" "$work/chunk"
    n=$((n >> 1))
  done
}

printf '%-40s %12s %12s %7s %7s\n' "page" "input" "output" "ratio" "4x time"
for row in "${cases[@]}"; do
  IFS='|' read -r name prefix unit options <<<"$row"
  make_page "$prefix" "$unit" "$units" "$work/small.html"
  make_page "$prefix" "$unit" $((4 * units)) "$work/large.html"
  # shellcheck disable=SC2086
  out=$("$pelto" $options - <"$work/large.html" | wc -c)
  in=$(wc -c <"$work/large.html")
  small=$(best_of "'$pelto' $options - < '$work/small.html' > /dev/null")
  large=$(best_of "'$pelto' $options - < '$work/large.html' > /dev/null")
  printf '%-40s %12d %12d %7.1f %7.1f\n' "$name" "$in" "$out" \
    "$(awk -v o="$out" -v i="$in" 'BEGIN { print o / i }')" \
    "$(awk -v l="$large" -v s="$small" 'BEGIN { print l / s }')"
done
