#!/usr/bin/env bash
# A crawl against zcat:
#   bench/warc_bench.sh [BUILD_DIR]      (default: build)
# Makes a WARC.gz of PELTO_BENCH_WARC_MB MB of records (default 1024, as
# uncompressed bytes) with wget, which fetches pages made from the test
# pages (UTF-8, Shift_JIS and EUC-JP ones, of 20 to 200 KB) from a Python
# HTTP server on the loopback address, each page many times under its own
# query; then times, best of PELTO_BENCH_RUNS (default 3):
#   zcat FILE > /dev/null                    zlib's gzip reader
#   igzip -dc FILE > /dev/null               ISA-L's (where isal is installed)
#   pelto --format jsonl FILE                automatic --jobs
#   pelto --format jsonl --jobs 1 FILE
# in MB/s of uncompressed records, each against zcat in the same run, and the
# peak memory of the pelto runs. PELTO_BENCH_WARC=FILE times FILE instead of
# making one; PELTO_BENCH_KEEP=FILE keeps the one made there.
set -euo pipefail

bench=warc_bench.sh
export PELTO_BENCH_RUNS=${PELTO_BENCH_RUNS:-3}
# shellcheck source=bench/bench_common.sh
source "$(dirname "$0")/bench_common.sh"
for tool in wget python3 zcat; do
  command -v "$tool" >/dev/null || { echo "$bench: $tool is missing" >&2; exit 2; }
done
mb=${PELTO_BENCH_WARC_MB:-1024}
[[ $mb =~ ^[1-9][0-9]*$ ]] || { echo "$bench: PELTO_BENCH_WARC_MB must be a positive number" >&2; exit 2; }

if [ -n "${PELTO_BENCH_WARC:-}" ]; then
  warc=$PELTO_BENCH_WARC
else
# The pages: the sample page and pages of the crawl test's kinds, grown to
# sizes from 20 to 200 KB by repeating their bodies.
mkdir -p "$work/site"
python3 - "$root" "$work/site" <<'PY'
import os, sys
root, site = sys.argv[1], sys.argv[2]
sample = open(os.path.join(root, "examples/sample.html"), "rb").read()
bodies = [
    ("utf8", "text/html; charset=utf-8", "utf-8",
     "<h2>見出し %d</h2><p>日本語の本文、段落 %d。<a href=x>リンク</a> &amp; more text.<ul><li>一<li>二</ul>\n"),
    ("sjis", "text/html", "shift_jis",
     "<p>Shift_JIS の段落 %d です。<br>改行の後 %d<table><tr><td>a<td>b</table>\n"),
    ("eucjp", "text/html; charset=EUC-JP", "euc-jp",
     "<p>EUC-JP の段落 %d と %d。</p>\n"),
]
types = {}
n = 0
for size_kb in (20, 50, 100, 200):
    for name, ctype, enc, body in bodies:
        html = "<!DOCTYPE html>\n<html lang=ja><head><title>%s %d</title></head><body>\n" % (name, size_kb)
        i = 0
        while len(html.encode(enc)) < size_kb * 1000:
            html += body % (i, i)
            i += 1
        html += "</body></html>\n"
        open(os.path.join(site, "%s-%d.html" % (name, size_kb)), "wb").write(html.encode(enc))
        n += 1
    open(os.path.join(site, "sample-%d.html" % size_kb), "wb").write(sample * max(1, size_kb * 1000 // len(sample)))
PY
cat >"$work/server.py" <<'PY'
import http.server, os, sys
os.chdir(sys.argv[1])
class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args): pass
    def guess_type(self, path):
        if "utf8" in path: return "text/html; charset=utf-8"
        if "eucjp" in path: return "text/html; charset=EUC-JP"
        return "text/html"
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
open(sys.argv[2] + ".tmp", "w").write(str(server.server_address[1]))
os.rename(sys.argv[2] + ".tmp", sys.argv[2])
server.serve_forever()
PY
python3 "$work/server.py" "$work/site" "$work/port" &
server=$!
trap 'kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 1 300); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(cat "$work/port")

# The address list: the pages in turn, each under a query of its own, until
# the records reach the size asked for.
python3 - "$work/site" "$port" "$mb" >"$work/urls" <<'PY'
import os, sys
site, port, mb = sys.argv[1], sys.argv[2], int(sys.argv[3])
pages = sorted((os.path.getsize(os.path.join(site, p)), p) for p in os.listdir(site))
total, i = 0, 0
while total < mb * 10**6:
    size, page = pages[i % len(pages)]
    print("http://127.0.0.1:%s/%s?n=%d" % (port, page, i))
    total += size + 600
    i += 1
PY
echo "wget: fetching $(wc -l <"$work/urls") pages into a WARC.gz ..."
(cd "$work" && wget -q --no-proxy -e robots=off --warc-file=crawl -O /dev/null -i urls) || true
kill "$server" 2>/dev/null || true
warc=$work/crawl.warc.gz
[ -z "${PELTO_BENCH_KEEP:-}" ] || cp -- "$warc" "$PELTO_BENCH_KEEP"
fi
uncompressed=$(zcat "$warc" | wc -c)
echo "$(basename "$warc"): $(stat -c %s "$warc") bytes, $uncompressed bytes of records"
printf '%-36s %10s %10s %10s\n' "" "MB/s" "of zcat" "peak MiB"

zcat_ns=$(best_of "zcat '$warc' > /dev/null")
printf '%-36s %10s %10s\n' "zcat FILE > /dev/null" "$(rate "$uncompressed" "$zcat_ns")" "1.00"
if command -v igzip >/dev/null; then
  igzip_ns=$(best_of "igzip -dc '$warc' > /dev/null")
  printf '%-36s %10s %10s\n' "igzip -dc FILE > /dev/null" "$(rate "$uncompressed" "$igzip_ns")" \
    "$(awk -v a="$zcat_ns" -v b="$igzip_ns" 'BEGIN { printf "%.2f", a / b }')"
fi
mkdir -p "$work/out"
for jobs in 0 1; do
  command="'$pelto' --console --overwrite --jobs $jobs --format jsonl --output-dir '$work/out' '$warc' 2>/dev/null"
  ns=$(best_of "$command")
  kib=$(peak_kib "$command")
  label="pelto --format jsonl --jobs $jobs"
  [ "$jobs" -ne 0 ] || label="pelto --format jsonl (automatic jobs)"
  printf '%-36s %10s %10s %10s\n' "$label" "$(rate "$uncompressed" "$ns")" \
    "$(awk -v a="$zcat_ns" -v b="$ns" 'BEGIN { printf "%.2f", a / b }')" "$((kib / 1024))"
done
echo "pages written: $(cat "$work"/out/*.jsonl | wc -l)"
