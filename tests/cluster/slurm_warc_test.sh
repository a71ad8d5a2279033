#!/usr/bin/env bash
# scripts/cluster/slurm-convert.sh over a list of WARC files on a Slurm
# cluster of one node started here: 12 files (gzip and plain, in two
# folders, one with a broken record) in 4 shards give the same JSON Lines
# and WET outputs under the same names as one local run. Needs root (exit
# status 77 when it cannot run).
#   slurm_warc_test.sh PELTO SOURCE_DIR
set -euo pipefail
pelto=$(realpath "$1")
source_dir=$(realpath "$2")
here=$source_dir/tests/cluster
. "$here/slurm_cluster.sh"
. "$here/make_pages.sh"

missing=$(slurm_cluster_missing)
if [ -n "$missing" ]; then
  echo "SKIP: $missing"
  exit 77
fi
command -v python3 >/dev/null || { echo "SKIP: python3 is not installed"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/pelto-slurm-warc.XXXXXX")
chmod 711 "$work"
cleanup() {
  stop_slurm_cluster
  rm -rf -- "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
start_slurm_cluster "$work/slurm"
cd "$work"
export XDG_CONFIG_HOME=$work/config

# The WARC files: a warcinfo record, then a request and a response for each
# of five pages (UTF-8 with a charset, Shift_JIS without), one gzip member a
# record in the .warc.gz files. The last file has a record cut short.
python3 - <<'PY'
import gzip, os
def record(kind, uri, block):
    head = "WARC/1.0\r\nWARC-Type: %s\r\nWARC-Target-URI: %s\r\nWARC-Date: 2026-12-01T00:00:00Z\r\n" \
           "WARC-Record-ID: <urn:uuid:%08d-0000-4000-8000-000000000000>\r\nContent-Length: %d\r\n\r\n" % (
               kind, uri, abs(hash((kind, uri))) % 10**8, len(block))
    return head.encode() + block + b"\r\n\r\n"
for f in range(12):
    folder = "crawls/%s" % ("a" if f % 2 else "b/c")
    os.makedirs(folder, exist_ok=True)
    records = [record("warcinfo", "", b"software: test\r\n")]
    for p in range(5):
        uri = "http://example.org/%d/%d.html" % (f, p)
        records.append(record("request", uri, b"GET / HTTP/1.1\r\n\r\n"))
        if p % 2:
            body = ("<html lang=ja><title>%d</title><p>日本語 %d の\n段落</html>" % (p, f)).encode("shift_jis")
            ctype = b"text/html"
        else:
            body = ("<!DOCTYPE html><html><title>%d</title><h1>見出し</h1><p>%d</html>" % (p, f)).encode()
            ctype = b"text/html; charset=utf-8"
        records.append(record("response", uri, b"HTTP/1.1 200 OK\r\nContent-Type: " + ctype + b"\r\n\r\n" + body))
    if f == 11:
        records[-1] = records[-1][:60]
    name = "%s/crawl-%02d.warc" % (folder, f)
    if f % 3:
        with open(name + ".gz", "wb") as out:
            for r in records:
                out.write(gzip.compress(r, mtime=0))
        name += ".gz"
    else:
        with open(name, "wb") as out:
            out.write(b"".join(records))
    with open("list", "a") as out:
        out.write(name + "\n")
PY

status=0
for format in jsonl wet; do
  echo "== $format"
  mkdir "single-$format"
  code=0
  "$pelto" --console --format "$format" --mirror-root crawls --output-dir "single-$format" --files-from list \
    2>"single-$format.log" || code=$?
  [ "$code" -eq 1 ] || { echo "the local run ended with $code, not 1"; tail "single-$format.log"; exit 1; }
  code=0
  bash "$source_dir/scripts/cluster/slurm-convert.sh" --pelto "$pelto" --format "$format" \
    list "spread-$format" 4 >summary 2>convert.log || code=$?
  cat summary
  # The file with the broken record is converted, and its run fails.
  [ "$code" -eq 1 ] || { echo "slurm-convert ended with $code, not 1:"; cat convert.log; exit 1; }
  grep -q '^12 converted, 0 skipped, 0 failed in .* (4 shards, 0 run again' summary ||
    { echo "unexpected summary: $(cat summary)"; cat convert.log; exit 1; }
  # WET records have ids and dates of their own: they are compared without.
  if [ "$format" = wet ]; then
    for tree in "single-$format" "spread-$format"; do
      find "$tree" -type f -print0 | while IFS= read -r -d '' f; do
        { case $f in *.gz) zcat -- "$f" ;; *) cat -- "$f" ;; esac; } |
          sed -E 's/^(WARC-Record-ID|WARC-Date|Extracted-Date|Content-Length): .*/\1/' >"$f.plain"
        rm -- "$f"
      done
    done
  fi
  same_tree "single-$format" "spread-$format" || status=1
  [ "$(find "spread-$format" -type f | wc -l)" -eq 12 ] || { echo "not 12 outputs"; status=1; }
done
if ! { [ -e spread-jsonl/a/crawl-01.jsonl ] && [ -e spread-wet/b/c/crawl-00.warc.wet.plain ] &&
  [ -e spread-wet/a/crawl-01.warc.wet.gz.plain ]; }; then
  echo "outputs not under their names"
  status=1
fi
[ "$status" -ne 0 ] || echo ok
exit $status
