#!/usr/bin/env bash
# Times the whole command on the benchmark page:
#   bench/command_bench.sh [BUILD_DIR]      (default: build)
# Writes the page of EngineBench (about 64 MiB; PELTO_BENCH_MIB changes it) to
# a scratch file, then times, best of five (PELTO_BENCH_RUNS) and in the same run,
#   pelto - < FILE > /dev/null      and      cat FILE > /dev/null
# and once `w3m -dump -T text/html FILE > /dev/null` where w3m is installed,
# and measures the peak memory of pelto against the input's size + 32 MiB.
# PELTO_BENCH_W3M=0 skips w3m (it takes about half a minute on 64 MiB).
set -euo pipefail

bench=command_bench.sh
# shellcheck source=bench/bench_common.sh
source "$(dirname "$0")/bench_common.sh"

page=$work/page.html
"$generator" --size "${PELTO_BENCH_MIB:-64}" --write "$page"
bytes=$(stat -c %s "$page")
cat "$page" >/dev/null  # into the page cache before anything is timed

printf 'page: %d bytes (%.1f MiB)\n' "$bytes" "$(awk -v b="$bytes" 'BEGIN { print b / 1048576 }')"

if ! "$pelto" - <"$page" >/dev/null; then
  echo "command_bench.sh: pelto failed on the page" >&2
  exit 1
fi
t_pelto=$(best_of "'$pelto' - < '$page' > /dev/null")
t_cat=$(best_of "cat '$page' > /dev/null")
printf 'pelto - < FILE > /dev/null : %6s MB/s (%.3f s, best of %d; target 250 MB/s)\n' \
  "$(rate "$bytes" "$t_pelto")" "$(awk -v ns="$t_pelto" 'BEGIN { print ns / 1e9 }')" "$runs"
printf 'cat FILE > /dev/null       : %6s MB/s (%.3f s, best of %d)\n' \
  "$(rate "$bytes" "$t_cat")" "$(awk -v ns="$t_cat" 'BEGIN { print ns / 1e9 }')" "$runs"

if [ "${PELTO_BENCH_W3M:-1}" = 0 ]; then
  echo "w3m: skipped (PELTO_BENCH_W3M=0)"
elif command -v w3m >/dev/null 2>&1; then
  t0=$(now)
  if w3m -dump -T text/html "$page" >/dev/null 2>&1; then
    t1=$(now)
    printf 'w3m -dump -T text/html FILE: %6s MB/s (%.3f s, one run)\n' \
      "$(rate "$bytes" $((t1 - t0)))" "$(awk -v ns=$((t1 - t0)) 'BEGIN { print ns / 1e9 }')"
  else
    echo "w3m -dump -T text/html FILE: failed"
  fi
else
  echo "w3m: not installed, skipped"
fi

# Peak resident memory of pelto, in KiB.
target_kib=$(((bytes + 32 * 1048576) / 1024))
peak_kib=$(peak_kib "'$pelto' - < '$page' > /dev/null")
verdict=within
[ "${peak_kib:-0}" -gt "$target_kib" ] && verdict=OVER
printf 'pelto peak memory: %s KiB (%.1f MiB) against a target of %d KiB (input + 32 MiB): %s\n' \
  "${peak_kib:-?}" "$(awk -v k="${peak_kib:-0}" 'BEGIN { print k / 1024 }')" "$target_kib" "$verdict"
