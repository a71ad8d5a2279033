#!/usr/bin/env bash
# Crawls made by a real writer: wget fetches the pages of crawl_routes.py
# from crawl_server.py on the loopback address into WARC files (gzip and
# plain), which pelto converts to JSON Lines and WET; check_crawl.py reads
# every output back and holds each page against pelto's conversion of its
# file. Then broken files: bytes between records, a record cut short, a
# broken gzip member.
#   crawl_test.sh PELTO SOURCE_DIR
set -euo pipefail
pelto=$1
src=$2
here=$src/tests/crawl
command -v wget >/dev/null || { echo "SKIP: wget is not installed"; exit 77; }
command -v python3 >/dev/null || { echo "SKIP: python3 is not installed"; exit 77; }

work=$(mktemp -d)
server=
cleanup() {
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The pages, in the encodings the routes serve them in.
pages=$work/pages
mkdir -p "$pages"
printf '<html lang="ja"><head><title>日本語のページ</title></head><body><h1>見出し</h1>\n<p>本文の\n段落。<ul><li>一<li>二</ul><table><tr><td>a<td>b</table></body></html>\n' >"$pages/utf8.html"
printf '<html><head><title>\x93\xfa\x96\x7b</title></head><body><p>\x93\xfa\x96\x7b\x8c\xea\x82\xcc\n\x95\xb6\x8f\xcd</body></html>\n' >"$pages/sjis.html"
printf '<html><head><meta http-equiv="Content-Type" content="text/html; charset=EUC-JP"><title>\xc6\xfc\xcb\xdc</title></head><body><p>\xa4\xa2\xa4\xa4\xa4\xa6</body></html>\n' >"$pages/eucjp-meta.html"
printf '<html><head><meta charset="shift_jis"><title>\xc6\xfc\xcb\xdc</title></head><body><p>\xa4\xa2\xa4\xa4\xa4\xa6 &amp; more</body></html>\n' >"$pages/eucjp-wrong-meta.html"
printf '<!DOCTYPE html>\n<html><head><title>Five &amp; six</title></head><body><h2>Head</h2><p>caf&eacute; &#x2014; text<br>line\x01two\ttab</p></body></html>\n' >"$pages/html5.html"
printf '<html><body><p>caf\xe9 na\xefve</p></body></html>\n' >"$pages/latin1.html"
cp "$src/examples/sample.html" "$pages/sample.html"

python3 "$here/crawl_server.py" "$pages" "$work/port" &
server=$!
for _ in $(seq 1 300); do
  [ -s "$work/port" ] && break
  kill -0 "$server" 2>/dev/null || { echo "FAIL: the HTTP server did not start"; exit 1; }
  sleep 0.1
done
[ -s "$work/port" ] || { echo "FAIL: the HTTP server gave no port"; exit 1; }
port=$(cat "$work/port")
urls=$(python3 -c "
import sys; sys.path.insert(0, '$here')
from crawl_routes import ROUTES
print(' '.join('http://127.0.0.1:$port' + path for path in ROUTES))")

cd "$work"
# wget exits with 8 for the 404 among the pages; the WARC files are checked.
# shellcheck disable=SC2086
wget -q --no-proxy -e robots=off --warc-file=crawl -O /dev/null $urls || true
# shellcheck disable=SC2086
wget -q --no-proxy -e robots=off --no-warc-compression --warc-file=plain -O /dev/null $urls || true
if ! { [ -s crawl.warc.gz ] && [ -s plain.warc ]; }; then
  echo "FAIL: wget wrote no WARC file"
  exit 1
fi

fails=0
check() {
  if ! python3 "$here/check_crawl.py" "$pelto" "$pages" "$port" "$@"; then
    echo "FAIL: check_crawl.py $*"
    fails=$((fails + 1))
  fi
}
run() {
  # pelto with the arguments; its status goes to $status, stderr to err.
  status=0
  "$pelto" --console --overwrite "$@" 2>err || status=$?
}

run --format jsonl --summary crawl.warc.gz
[ "$status" = 0 ] || { echo "FAIL: jsonl of crawl.warc.gz exited with $status"; cat err; fails=$((fails + 1)); }
check crawl.jsonl
grep -q '^records: [0-9]* read, 13 converted, [0-9]* skipped (.*status 1, type [0-9]*), 0 failed; ' err ||
  { echo "FAIL: no records summary"; cat err; fails=$((fails + 1)); }
run --format wet crawl.warc.gz
[ "$status" = 0 ] || { echo "FAIL: wet of crawl.warc.gz exited with $status"; fails=$((fails + 1)); }
check crawl.jsonl crawl.warc.wet.gz
# Each WET record is a gzip member of its own.
members=$(python3 -c "
import zlib
data = open('crawl.warc.wet.gz', 'rb').read(); n = 0
while data:
    d = zlib.decompressobj(31); d.decompress(data); data = d.unused_data; n += 1
print(n)")
[ "$members" = 14 ] || { echo "FAIL: $members gzip members in the WET file, not 14"; fails=$((fails + 1)); }

# The text format: the pages' texts in one file, UTF-8.
run --format text crawl.warc.gz
check --text crawl.warc.txt

# One worker or several: the same pages in the same order.
mkdir one seven && cp crawl.warc.gz one/ && cp crawl.warc.gz seven/
run --format jsonl --jobs 1 one/crawl.warc.gz
run --format jsonl --jobs 7 seven/crawl.warc.gz
if ! cmp -s one/crawl.jsonl crawl.jsonl || ! cmp -s seven/crawl.jsonl crawl.jsonl; then
  echo "FAIL: --jobs 1 and --jobs 7 wrote other pages"
  fails=$((fails + 1))
fi

# The plain WARC file gives the same pages; its WET file is plain.
run --format jsonl plain.warc
check plain.jsonl
run --format wet plain.warc
check plain.jsonl plain.warc.wet
# Known by its bytes whatever its name, and on standard input.
mkdir other && cp crawl.warc.gz other/pages.bin
run --format jsonl other/pages.bin
check other/pages.jsonl
"$pelto" --format jsonl - <crawl.warc.gz >stdin.jsonl
check stdin.jsonl
cmp -s stdin.jsonl crawl.jsonl || { echo "FAIL: the filter form wrote other pages"; fails=$((fails + 1)); }

# Broken files: each fault reported with the file and its offset, counted
# as failed (exit 1), and every whole record still converted.
python3 - <<'PY'
data = open("plain.warc", "rb").read()
starts = [i for i in range(len(data)) if data.startswith(b"WARC/1.0\r\n", i) and (i == 0 or data[i - 4:i] == b"\r\n\r\n")]
# Junk between the first two records, and the file cut inside its last record.
cut = data[:starts[1]] + b"junk between records\r\n" + data[starts[1]:starts[-1] + 40]
open("broken.warc", "wb").write(cut)
open("broken.offsets", "w").write("%d %d\n" % (starts[1], starts[-1] + 22))
# A gzip member of a response broken in its middle.
gz = open("crawl.warc.gz", "rb").read()
import zlib
members, at = [], 0
while at < len(gz):
    d = zlib.decompressobj(31)
    text = d.decompress(gz[at:])
    size = len(gz) - at - len(d.unused_data)
    members.append((at, size, text))
    at += size
target = next(m for m in members if b"WARC-Type: response" in m[2] and b"/utf8-charset.html" in m[2])
at, size, _ = target
broken = bytearray(gz)
for i in range(at + 20, at + size - 20):
    broken[i] ^= 0x55
open("broken.warc.gz", "wb").write(bytes(broken))
open("broken-gz.offset", "w").write("%d\n" % at)
PY
read -r junk cut <broken.offsets
run --format jsonl broken.warc
[ "$status" = 1 ] || { echo "FAIL: broken.warc exited with $status"; fails=$((fails + 1)); }
if ! { grep -q "^broken.warc: the record at byte $junk cannot be converted: " err &&
  grep -q "^broken.warc: the record at byte $cut cannot be converted: " err; }; then
  echo "FAIL: broken.warc's faults not reported at $junk and $cut"
  cat err
  fails=$((fails + 1))
fi
[ "$(wc -l <broken.jsonl)" = 13 ] || { echo "FAIL: broken.warc gave $(wc -l <broken.jsonl) pages"; fails=$((fails + 1)); }
read -r member <broken-gz.offset
run --format jsonl broken.warc.gz
[ "$status" = 1 ] || { echo "FAIL: broken.warc.gz exited with $status"; fails=$((fails + 1)); }
grep -q "^broken.warc.gz: the record at byte $member cannot be converted: " err ||
  { echo "FAIL: the broken member at $member not reported"; cat err; fails=$((fails + 1)); }
if ! { [ "$(wc -l <broken.jsonl)" = 12 ] && ! grep -q utf8-charset broken.jsonl; }; then
  echo "FAIL: broken.warc.gz gave the wrong pages"
  fails=$((fails + 1))
fi

# Memory: records of 8 MB each, converted by several workers while the file
# is read, take a bounded number of records' room at once, not the file's.
if [ -x /usr/bin/time ]; then
  python3 - <<'PY'
import gzip
page = b"<html><body>" + b"<p>words and more words " * 340000 + b"</body></html>"
with open("big.warc.gz", "wb") as out:
    for i in range(48):
        block = b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n" + page
        record = b"WARC/1.0\r\nWARC-Type: response\r\nWARC-Target-URI: http://big/%d\r\nContent-Length: %d\r\n\r\n" % (
            i, len(block)) + block + b"\r\n\r\n"
        out.write(gzip.compress(record, 1))
PY
  # (Under the address sanitizer its quarantine of freed memory is turned
  # off for this run, which would otherwise count in the peak.)
  ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0 \
    /usr/bin/time -f %M -o peak "$pelto" --console --overwrite --jobs 12 --format jsonl big.warc.gz 2>/dev/null
  peak=$(tail -n 1 peak)
  pages=$(wc -l <big.jsonl)
  if [ "$pages" != 48 ] || [ "$peak" -gt $((200 * 1024)) ]; then
    echo "FAIL: 48 records of 8 MB: $pages pages, peak memory $((peak / 1024)) MiB (at most 200)"
    fails=$((fails + 1))
  fi
fi

[ "$fails" = 0 ] || exit 1
echo "crawl tests passed"
