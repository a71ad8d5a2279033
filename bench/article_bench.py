#!/usr/bin/env python3
"""Scores Pelto's text on the article-extraction benchmark of scrapinghub
(181 news and blog pages saved from a browser, each with its article text as
ground truth) with the benchmark's own scoring: precision, recall and F1 over
shingles of four words, the mean over pages.

Usage: article_bench.py PELTO BENCHMARK_CHECKOUT [LABEL=OPTIONS ...]

Each LABEL=OPTIONS pair is one run of Pelto over every page, with the options
given (split at blanks); without pairs it runs the default options, the
classic and the HTML5 layout, the default options with images' alt text and
with numbered links, and the main text alone (--content main). The checkout is a clone of the benchmark's
repository (html/*.html.gz, ground-truth.json, evaluate.py); nothing is
fetched here.
"""
import concurrent.futures
import gzip
import os
import subprocess
import sys
import time
from pathlib import Path

DEFAULT_RUNS = [
    ("default", ""),
    ("classic", "--layout classic"),
    ("html5", "--layout html5"),
    ("images-alt", "--images alt"),
    ("links-refs", "--links refs"),
    ("main", "--content main"),
]


def convert(pelto, options, html):
    result = subprocess.run([pelto, *options, "--output-encoding", "utf-8", "--line-ends", "lf", "-"],
                            input=html, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    if result.returncode != 0:
        raise RuntimeError(f"pelto failed ({result.returncode}): {result.stderr.decode(errors='replace')}")
    return result.stdout.decode("utf-8", errors="replace")


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    pelto = os.path.abspath(sys.argv[1])
    checkout = Path(sys.argv[2]).resolve()
    runs = DEFAULT_RUNS
    if len(sys.argv) > 3:
        runs = [tuple(arg.split("=", 1)) if "=" in arg else (arg, arg) for arg in sys.argv[3:]]
    sys.path.insert(0, str(checkout))
    import evaluate  # the benchmark's own scoring

    truth = evaluate.load_json(checkout / "ground-truth.json")
    pages = {}
    for path in sorted((checkout / "html").glob("*.html.gz")):
        with gzip.open(path, "rb") as f:
            pages[path.name.split(".")[0]] = f.read()
    missing = set(truth) - set(pages)
    if missing:
        print(f"{len(missing)} pages of the ground truth are missing from html/", file=sys.stderr)
        return 1
    print(f"{len(pages)} pages, {sum(map(len, pages.values())) / 1e6:.1f} MB of HTML")
    print(f"{'run':<14} {'F1':>6} {'prec.':>6} {'recall':>6}  {'ms/page':>8}  options")
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for label, options in runs:
            args = options.split()
            start = time.monotonic()
            texts = dict(zip(pages, pool.map(lambda html: convert(pelto, args, html), pages.values())))
            elapsed = time.monotonic() - start
            prediction = {key: {"articleBody": texts[key]} for key in truth}
            metrics = evaluate.evaluate(truth, prediction, n_bootstrap=0)
            print(f"{label:<14} {metrics['f1']:6.3f} {metrics['precision']:6.3f} {metrics['recall']:6.3f}"
                  f"  {1000 * elapsed / len(pages) * (os.cpu_count() or 1):8.1f}  {options}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
