#!/usr/bin/env bash
# Batch benchmark: converts 10,000 small generated Shift_JIS pages with one
# console run and prints files per second and MB/s of input.
#   bench/batch_bench.sh [PELTO_BINARY] [FILES] [RUNS]
set -euo pipefail

pelto=$(realpath "${1:-build/pelto}")
count=${2:-10000}
runs=${3:-3}
[ -x "$pelto" ] || { echo "no program at $pelto (build it first)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/pelto-batch-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/pages" "$work/config"

# One page body of about 2.5 KiB: a title, headings, paragraphs of Shift_JIS
# text with line breaks inside, a list, a table, a rule and a comment.
sj_text=$'\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x65\x83\x4c\x83\x58\x83\x67\x82\xc5\x82\xb7\x81\x42'  # 日本語のテキストです。
para="<p>${sj_text}${sj_text}
${sj_text} &amp; text &lt;b&gt; ${sj_text}
${sj_text}${sj_text}${sj_text}</p>"
body="<h2>${sj_text}</h2>
${para}
${para}
<ul><li>${sj_text}<li>item two<li>${sj_text}</ul>
<table><tr><td>${sj_text}<td>cell</tr><tr><td>x<td>${sj_text}</tr></table>
<!-- a comment that is dropped -->
<hr>
${para}
${para}
<ol><li>one<li>two<li>${sj_text}</ol>
${para}
${para}
<pre>  preformatted ${sj_text}
    line two</pre>
${para}
${para}
<center>${sj_text}</center>
${para}
${para}
${para}"

cd "$work/pages"
for ((i = 0; i < count; i++)); do
    printf -v name 'p%05d.html' "$i"
    printf '<html><head><title>%s %d</title></head><body>\n%s\n</body></html>\n' \
        "$sj_text" "$i" "$body" > "$name"
done
names=(p*.html)
bytes=$(cat "${names[@]}" | wc -c)
echo "pages: ${#names[@]} in one folder, $bytes bytes ($((bytes / ${#names[@]})) bytes each)"

best=""
for ((r = 1; r <= runs; r++)); do
    rm -rf "$work/out" && mkdir "$work/out"
    sync
    start=$(date +%s.%N)
    status=0
    env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$work/config" \
        "$pelto" --console --output-dir ../out "${names[@]}" 2>/dev/null || status=$?
    end=$(date +%s.%N)
    made=$(find "$work/out" -name '*.txt' | wc -l)
    [ "$status" -eq 0 ] && [ "$made" -eq "${#names[@]}" ] || {
        echo "run $r: exit status $status, $made outputs of ${#names[@]}" >&2; exit 1; }
    awk -v s="$start" -v e="$end" -v n="$made" -v b="$bytes" -v r="$r" 'BEGIN {
        t = e - s; printf "run %d: %.3f s, %.0f files/s, %.1f MB/s\n", r, t, n / t, b / t / 1e6 }'
    secs=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.6f", e - s }')
    if [ -z "$best" ] || awk -v a="$secs" -v b="$best" 'BEGIN { exit !(a < b) }'; then
        best=$secs
    fi
done
awk -v t="$best" -v n="${#names[@]}" -v b="$bytes" 'BEGIN {
    printf "best: %.0f files/s, %.1f MB/s (target 5000 files/s)\n", n / t, b / t / 1e6 }'
