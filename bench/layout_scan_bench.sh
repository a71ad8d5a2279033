#!/usr/bin/env bash
# The cost of the automatic layout's scan for modern markup:
#   bench/layout_scan_bench.sh [BUILD_DIR]      (default: build)
# On the first 5 MB of each page of the speed bench (50 MiB; PELTO_BENCH_MIB
# changes the size): the page of ordinary Shift_JIS text, and the tag-dense
# pages in Shift_JIS and UTF-8. Prints, under callgrind, the instructions
# per input byte of the scan itself (HoldsModernMarkup with everything it
# calls) on the page as it is made (its doctype decides, the scan is not
# run), without its doctype (its <meta charset> stops the scan), and with no
# modern markup at all (the doctype taken away and the <meta charset> written
# in the old http-equiv form: the scan reads every byte, the worst case);
# for that last page also the whole process with --layout auto against
# --layout classic (the same conversion, but for the choice).
set -euo pipefail

bench=layout_scan_bench.sh
# shellcheck source=bench/bench_common.sh
source "$(dirname "$0")/bench_common.sh"

if ! command -v valgrind >/dev/null 2>&1; then
  echo "$bench: valgrind is not installed, skipped"
  exit 0
fi

collected() {  # encoding, layout, file, [callgrind options...]
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "${@:4}" "$pelto" --encoding "$1" --layout "$2" - <"$3" \
    2>&1 >/dev/null | sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
# The scan alone: only what HoldsModernMarkup and its callees run is counted.
toggle=(--collect-atstart=no "--toggle-collect=HoldsModernMarkup*")

mib=${PELTO_BENCH_MIB:-50}
printf '%-12s %-9s %10s %10s %10s %10s %12s\n' page encoding "as made" "no doctype" "no marker" "auto/byte" "classic/byte"
for kind in mixed dense dense-utf8; do
  page=$work/$kind.html
  "$generator" --size "$mib" --page "$kind" --write "$page"
  case $kind in *utf8) enc=utf-8 ;; *) enc=shift_jis ;; esac
  head -c 5000000 "$page" >"$work/made5"
  made=$(collected "$enc" auto "$work/made5" "${toggle[@]}")
  sed -e '1,20s/<!DOCTYPE[^>]*>//I' "$work/made5" >"$work/nodoctype5"
  nodoctype=$(collected "$enc" auto "$work/nodoctype5" "${toggle[@]}")
  # The first 5 MB, without a doctype or a modern meta tag.
  head -c 5000000 "$page" |
    sed -e '1,20s/<!DOCTYPE[^>]*>//I' \
      -e '1,20s|<meta charset=\([^>]*\)>|<meta http-equiv="Content-Type" content="text/html; charset=\1">|I' \
      >"$work/first5"
  if ! cmp -s <("$pelto" --encoding "$enc" --layout auto - <"$work/first5") \
    <("$pelto" --encoding "$enc" --layout classic - <"$work/first5"); then
    echo "$kind: holds modern markup (auto takes the HTML5 layout), not measured"
    continue
  fi
  bytes=$(stat -c %s "$work/first5")
  scan=$(collected "$enc" auto "$work/first5" "${toggle[@]}")
  auto=$(collected "$enc" auto "$work/first5")
  classic=$(collected "$enc" classic "$work/first5")
  awk -v k="$kind" -v e="$enc" -v m="${made:-0}" -v n="${nodoctype:-0}" -v s="$scan" -v a="$auto" -v c="$classic" \
    -v b="$bytes" 'BEGIN { printf "%-12s %-9s %10.3f %10.3f %10.3f %10.3f %12.3f   (auto - classic: %.3f)\n",
      k, e, m / b, n / b, s / b, a / b, c / b, (a - c) / b }'
done
echo "(instructions per input byte: the scan alone in the first three columns, the whole process in the last two)"
