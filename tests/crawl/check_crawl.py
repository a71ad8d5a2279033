#!/usr/bin/env python3
"""Reads the outputs of a crawl's conversion back and holds them against
the pages converted one by one as files.

    check_crawl.py PELTO PAGES_DIR PORT JSONL [WET]

Every line of JSONL must be a JSON object with the fields of a page record;
the pages must be exactly the routes that are pages, in the crawl's order;
each text must be what PELTO writes for the page's file with --encoding set
to the header's charset (or detected, where it names none), LF line ends and
UTF-8, without the title line. WET, when given, is read record by record:
a warcinfo record, then one conversion record per page with the page's
address, a digest that matches its block, and the id of its response.
"""
import base64
import gzip
import hashlib
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from crawl_routes import ROUTES, header_charset, is_page  # noqa: E402

PELTO, PAGES, PORT, JSONL = sys.argv[1:5]
WET = sys.argv[5] if len(sys.argv) > 5 else None
# check_crawl.py PELTO PAGES_DIR PORT --text TEXT: the text format's output
# of the crawl is each page's text as a text output has it (UTF-8, CR LF,
# the title line kept), one after another in the crawl's order.
TEXT = WET if JSONL == "--text" else None

STEPS = {
    "/utf8-charset.html": "http", "/sjis-charset.html": "http", "/eucjp-meta.html": "declaration",
    "/eucjp-over-meta.html": "http", "/chunked.html": "http", "/gzip.html": "http", "/latin1.html": "http",
    "/unknown-charset.html": "utf-8", "/deflate.html": "utf-8", "/gzip-chunked.html": "html5-ascii",
    "/no-type.html": "html5-ascii",
}
FIELDS = ["url", "warc_date", "warc_record_id", "title", "lang", "encoding", "encoding_step", "replaced",
          "layout", "text"]

failures = []


def fail(text):
    failures.append(text)
    print("FAIL: " + text, file=sys.stderr)


def expected_text(path):
    name, content_type = ROUTES[path][0], ROUTES[path][1]
    charset = header_charset(content_type)
    args = [PELTO, "--line-ends", "lf", "--output-encoding", "utf-8"]
    if charset:
        args += ["--encoding", charset]
    with open(os.path.join(PAGES, name), "rb") as page:
        text = subprocess.run(args + ["-"], stdin=page, stdout=subprocess.PIPE, check=True).stdout
    text = text.decode("utf-8")
    # The title line leaves the text for the title field.
    title = ""
    lines = text.split("\n")
    for i, line in enumerate(lines):
        if line.startswith("<title:") and line.endswith(">"):
            title = line[7:-1]
            del lines[i]
            break
    return "\n".join(lines), title


base = "http://127.0.0.1:%s" % PORT
pages = [path for path in ROUTES if is_page(ROUTES[path])]

if TEXT:
    expected = b""
    for path in pages:
        name, content_type = ROUTES[path][0], ROUTES[path][1]
        charset = header_charset(content_type)
        args = [PELTO, "--output-encoding", "utf-8"] + (["--encoding", charset] if charset else []) + ["-"]
        with open(os.path.join(PAGES, name), "rb") as page:
            expected += subprocess.run(args, stdin=page, stdout=subprocess.PIPE, check=True).stdout
    with open(TEXT, "rb") as f:
        written = f.read()
    if written != expected:
        print("FAIL: the text output is not the pages' texts (%d bytes, expected %d)" % (len(written), len(expected)),
              file=sys.stderr)
        sys.exit(1)
    print("%d pages' texts checked" % len(pages))
    sys.exit(0)
records = []
with open(JSONL, "rb") as f:
    for number, raw in enumerate(f, 1):
        if not raw.endswith(b"\n") or b"\n" in raw[:-1]:
            fail("line %d is not one line" % number)
        try:
            record = json.loads(raw.decode("utf-8"))
        except ValueError as error:
            fail("line %d is no JSON: %s" % (number, error))
            continue
        if list(record) != FIELDS:
            fail("line %d has the fields %s" % (number, list(record)))
        records.append(record)

urls = [record.get("url") for record in records]
if urls != [base + path for path in pages]:
    fail("pages %s, expected %s" % (urls, [base + path for path in pages]))

for record in records:
    path = record["url"][len(base):]
    if path not in ROUTES:
        continue
    text, title = expected_text(path)
    if record["text"] != text:
        fail("%s: text %r, expected %r" % (path, record["text"], text))
    if record["title"] != title:
        fail("%s: title %r, expected %r" % (path, record["title"], title))
    if path in STEPS and record["encoding_step"] != STEPS[path]:
        fail("%s: encoding step %s, expected %s" % (path, record["encoding_step"], STEPS[path]))
    if not record["warc_record_id"].startswith("<urn:uuid:") or not record["warc_date"].endswith("Z"):
        fail("%s: record id %r, date %r" % (path, record["warc_record_id"], record["warc_date"]))
    if record["layout"] not in ("classic", "html5") or not isinstance(record["replaced"], int):
        fail("%s: layout %r, replaced %r" % (path, record["layout"], record["replaced"]))

encodings = {record["url"][len(base):]: record["encoding"] for record in records}
for path, name in (("/sjis-charset.html", "Shift_JIS"), ("/eucjp-over-meta.html", "EUC-JP"),
                   ("/latin1.html", "windows-1252"), ("/utf8-charset.html", "UTF-8")):
    if encodings.get(path) != name:
        fail("%s: encoding %r, expected %s" % (path, encodings.get(path), name))
langs = {record["url"][len(base):]: record["lang"] for record in records}
if langs.get("/utf8-charset.html") != "ja":
    fail("lang %r" % langs.get("/utf8-charset.html"))


def wet_records(data):
    """The records of a WARC file: (header fields, block)."""
    at = 0
    while at < len(data):
        end = data.index(b"\r\n\r\n", at)
        lines = data[at:end].split(b"\r\n")
        if lines[0] != b"WARC/1.0":
            raise ValueError("no WARC/1.0 at %d" % at)
        fields = {}
        for line in lines[1:]:
            name, _, value = line.partition(b": ")
            fields[name.decode()] = value.decode("utf-8")
        length = int(fields["Content-Length"])
        block = data[end + 4:end + 4 + length]
        if data[end + 4 + length:end + 8 + length] != b"\r\n\r\n":
            raise ValueError("record at %d does not end where its Content-Length says" % at)
        yield fields, block
        at = end + 8 + length


if WET:
    with open(WET, "rb") as f:
        data = f.read()
    if WET.endswith(".gz"):
        data = gzip.decompress(data)
    try:
        wet = list(wet_records(data))
    except (ValueError, KeyError) as error:
        fail("WET: %s" % error)
        wet = []
    if not wet or wet[0][0].get("WARC-Type") != "warcinfo":
        fail("WET: no warcinfo record first")
    conversions = wet[1:]
    if len(conversions) != len(records):
        fail("WET: %d conversion records for %d pages" % (len(conversions), len(records)))
    ids = set()
    for (fields, block), record in zip(conversions, records):
        if fields.get("WARC-Type") != "conversion" or fields.get("Content-Type") != "text/plain":
            fail("WET: record %s" % fields)
        if fields.get("WARC-Target-URI") != record["url"] or fields.get("WARC-Refers-To") != record["warc_record_id"]:
            fail("WET: %s refers to %s" % (fields.get("WARC-Target-URI"), fields.get("WARC-Refers-To")))
        digest = "sha1:" + base64.b32encode(hashlib.sha1(block).digest()).decode()
        if fields.get("WARC-Block-Digest") != digest:
            fail("WET: digest %s, the block's is %s" % (fields.get("WARC-Block-Digest"), digest))
        expected = (record["title"] + "\n" if record["title"] else "") + record["text"]
        if block.decode("utf-8") != expected:
            fail("WET: block %r, expected %r" % (block, expected))
        ids.add(fields.get("WARC-Record-ID"))
        if fields.get("WARC-Date") != record["warc_date"]:
            fail("WET: date %s" % fields.get("WARC-Date"))
    if len(ids) != len(conversions):
        fail("WET: record ids are not all new")

if failures:
    sys.exit(1)
print("%d pages checked" % len(records))
