#!/usr/bin/env bash
# Batch benchmark, in one run:
# - 10,000 small generated Shift_JIS pages (about 2.5 KB each) into one
#   folder, against `cp` copying the same pages into a folder in the same run;
# - 200 large pages (100 KB to 1 MB, about 110 MB in all) into one folder;
# each with 1, 2, 4, 8 and all workers and the automatic count (--jobs 0),
# best of RUNS runs; the small pages with the automatic count and --sync
# beside them;
# - a set of 1,000 large Shift_JIS pages (200 pages of 100 KB to 374 KB, five
#   copies of each, about 238 MB) against eight `cp` processes copying an
#   eighth of them each, side by side, in the same run.
# With valgrind installed, the instructions of one worker on 500 small pages
# are counted too (callgrind).
#   bench/batch_bench.sh [PELTO_BINARY] [FILES] [RUNS]
set -euo pipefail

pelto=$(realpath "${1:-build/pelto}")
count=${2:-10000}
runs=${3:-3}
[ -x "$pelto" ] || { echo "no program at $pelto (build it first)" >&2; exit 1; }
cpus=$(nproc)

work=$(mktemp -d "${TMPDIR:-/tmp}/pelto-batch-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/small" "$work/large" "$work/config"

# One page body of about 2.5 KiB (bench/page_body.sh).
. "$(dirname "$0")/page_body.sh"

cd "$work/small"
for ((i = 0; i < count; i++)); do
    printf -v name 'p%05d.html' "$i"
    printf '<html><head><title>%s %d</title></head><body>\n%s\n</body></html>\n' \
        "$sj_text" "$i" "$body" > "$name"
done
small=(p*.html)
small_bytes=$(cat "${small[@]}" | wc -c)

# Large pages: the body repeated to a size between 100 KB and 1 MB, the
# sizes spread evenly by a fixed sequence so every run sees the same pages.
cd "$work/large"
printf '%s\n' "$body" > ../unit
for ((i = 0; i < 200; ++i)); do
    reps=$(( (100000 + (i * 7919 % 200) * 4500) / $(wc -c < ../unit) + 1 ))
    printf -v name 'L%03d.html' "$i"
    { printf '<html><head><title>%d</title></head><body>\n' "$i"
      for ((r = 0; r < reps; ++r)); do cat ../unit; done
      printf '</body></html>\n'; } > "$name"
done
large=(L*.html)
large_bytes=$(cat "${large[@]}" | wc -c)

# The large set: 200 pages of 100 KB to 374 KB (the body repeated), five
# copies of each.
mkdir "$work/set"
cd "$work/set"
for ((i = 0; i < 200; ++i)); do
    reps=$(( (100000 + (i * 7919 % 200) * 1375) / $(wc -c < ../unit) + 1 ))
    printf -v name 'S%03d_0.html' "$i"
    { printf '<html><head><title>%d</title></head><body>\n' "$i"
      for ((r = 0; r < reps; ++r)); do cat ../unit; done
      printf '</body></html>\n'; } > "$name"
    for c in 1 2 3 4; do cp "$name" "${name%_0.html}_$c.html"; done
done
set_pages=(S*.html)
set_bytes=$(cat "${set_pages[@]}" | wc -c)

# seconds COMMAND...: the wall time of the command, in seconds.
seconds() {
    local start end
    start=$(date +%s.%N)
    "$@"
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.6f", e - s }'
}
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a < b) ? a : b }'; }

run_pelto() {  # FOLDER JOBS NAMES...
    local folder=$1 jobs=$2
    shift 2
    env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$work/config" \
        "$pelto" --console --jobs "$jobs" --output-dir "$work/out" "$@" 2>/dev/null
}

best_cp() {  # NAMES...
    local best="" t
    for ((r = 1; r <= runs; r++)); do
        rm -rf "$work/out" && mkdir "$work/out" && sync
        t=$(seconds cp "$@" "$work/out/")
        best=$(min "$t" "$best")
    done
    echo "$best"
}

# Eight cp processes side by side, each copying the names of one of the
# lists $work/eighth.0 ... eighth.7 (made once, so that the time is cp's).
cp_eight() {
    local k
    for ((k = 0; k < 8; k++)); do
        xargs -0 -a "$work/eighth.$k" cp -t "$work/out" &
    done
    wait
}

best_cp_eight() {  # NAMES...
    local best="" t i
    rm -f "$work"/eighth.*
    for ((i = 1; i <= $#; i++)); do printf '%s\0' "${!i}" >> "$work/eighth.$((i % 8))"; done
    for ((r = 1; r <= runs; r++)); do
        rm -rf "$work/out" && mkdir "$work/out" && sync
        t=$(seconds cp_eight)
        best=$(min "$t" "$best")
    done
    echo "$best"
}

best_pelto() {  # JOBS [--sync] NAMES...
    local jobs=$1 best="" t made sync=()
    shift
    if [ "$1" = --sync ]; then sync=(--sync); shift; fi
    for ((r = 1; r <= runs; r++)); do
        rm -rf "$work/out" && mkdir "$work/out" && sync
        t=$(seconds run_pelto "$work/out" "$jobs" "${sync[@]}" "$@")
        made=$(find "$work/out" -name '*.txt' | wc -l)
        [ "$made" -eq "$#" ] || { echo "jobs $jobs: $made outputs of $#" >&2; exit 1; }
        best=$(min "$t" "$best")
    done
    echo "$best"
}

curve() {  # LABEL BYTES BASE_SECONDS NAMES...
    local label=$1 bytes=$2 base=$3 one="" t
    shift 3
    for jobs in 1 2 4 8 "$cpus" 0; do
        t=$(best_pelto "$jobs" "$@")
        [ -n "$one" ] || one=$t
        awk -v l="$label" -v j="$jobs" -v t="$t" -v n="$#" -v b="$bytes" -v c="$base" -v o="$one" 'BEGIN {
            printf "%s jobs %4s: %7.3f s %8.0f files/s %7.1f MB/s  x%.2f of one worker", l, j == 0 ? "auto" : j, t, n / t, b / t / 1e6, o / t
            if (c != "") printf "  %.2f of cp", c / t
            printf "\n" }'
    done
}

cd "$work/small"
echo "small pages: ${#small[@]} in one folder, $small_bytes bytes ($((small_bytes / ${#small[@]})) bytes each), $cpus CPUs"
cp_small=$(best_cp "${small[@]}")
awk -v t="$cp_small" -v n="${#small[@]}" -v b="$small_bytes" 'BEGIN {
    printf "small cp       : %7.3f s %8.0f files/s %7.1f MB/s\n", t, n / t, b / t / 1e6 }'
curve "small" "$small_bytes" "$cp_small" "${small[@]}"
t=$(best_pelto 0 --sync "${small[@]}")
awk -v t="$t" -v n="${#small[@]}" -v b="$small_bytes" -v c="$cp_small" 'BEGIN {
    printf "small jobs auto --sync: %7.3f s %8.0f files/s %7.1f MB/s  %.2f of cp\n", t, n / t, b / t / 1e6, c / t }'

cd "$work/large"
echo "large pages: ${#large[@]} in one folder, $large_bytes bytes"
cp_large=$(best_cp "${large[@]}")
awk -v t="$cp_large" -v n="${#large[@]}" -v b="$large_bytes" 'BEGIN {
    printf "large cp       : %7.3f s %8.0f files/s %7.1f MB/s\n", t, n / t, b / t / 1e6 }'
curve "large" "$large_bytes" "" "${large[@]}"

cd "$work/set"
echo "large set: ${#set_pages[@]} Shift_JIS pages (200 of 100-374 KB, five copies each), $set_bytes bytes"
cp_set=$(best_cp_eight "${set_pages[@]}")
awk -v t="$cp_set" -v n="${#set_pages[@]}" -v b="$set_bytes" 'BEGIN {
    printf "set 8 cp side by side: %7.3f s %8.0f files/s %7.1f MB/s\n", t, n / t, b / t / 1e6 }'
for jobs in 1 8 "$cpus" 0; do
    t=$(best_pelto "$jobs" "${set_pages[@]}")
    awk -v j="$jobs" -v t="$t" -v n="${#set_pages[@]}" -v b="$set_bytes" -v c="$cp_set" 'BEGIN {
        printf "set jobs %4s: %7.3f s %8.0f files/s %7.1f MB/s  %.2f of 8 cp\n", j == 0 ? "auto" : j, t, n / t, b / t / 1e6, c / t }'
done

if command -v valgrind >/dev/null; then
    cd "$work/small"
    rm -rf "$work/out" && mkdir "$work/out"
    instructions=$(env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$work/config" \
        valgrind --tool=callgrind --trace-children=yes --callgrind-out-file=/dev/null \
        "$pelto" --console --jobs 1 --output-dir "$work/out" "${small[@]:0:500}" 2>&1 >/dev/null |
        awk '/Collected :/ { n = $NF } END { print n }')
    echo "callgrind: one worker, 500 small pages: $instructions instructions ($((instructions / 500)) a page)"
fi
