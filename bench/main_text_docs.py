#!/usr/bin/env python3
"""How much of a page's own main part Pelto's --content main keeps, and how
much of its navigation it drops, on pages that mark their main part.

Usage: main_text_docs.py PELTO PAGES_LIST

PAGES_LIST names one HTML file a line (bench/html5_quality.sh writes one).
For each page whose markup holds a main element, an element with
role="main" or an article (the first of them, in that order), its text is
read with Python's own HTML parser (scripts, styles, templates and
elements with the hidden attribute left out) and compared with Pelto's
text: the share of its words (runs of letters and digits; for Japanese and
other text without blanks, pairs of characters) that the text keeps, each
counted as often as it occurs. The navigation is the text of the nav
elements and role="navigation" outside the main part; its share left out
is counted the same way, over the words the main part does not have.
Prints the pages with a main part, the mean and lowest share kept, how many
pages keep at least 98 %, and the share of navigation left out.
"""
import collections
import html.parser
import re
import subprocess
import sys

SKIPPED = {"script", "style", "template", "noscript", "svg"}
VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"}


class Parts(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack = []  # (tag, kind) kind: "main", "nav", "skip" or ""
        self.main_kind = None
        self.main = []
        self.nav = []
        self.done_main = False

    def handle_starttag(self, tag, attrs):
        if tag in VOID:
            return
        a = dict(attrs)
        kind = ""
        if tag in SKIPPED or "hidden" in a:
            kind = "skip"
        elif not self.done_main and not self.in_kind("main"):
            if tag == "main" or a.get("role") == "main":
                kind = "main"
        if not kind and (tag == "nav" or a.get("role") == "navigation") and not self.in_kind("main"):
            kind = "nav"
        self.stack.append((tag, kind))

    def handle_endtag(self, tag):
        for i in range(len(self.stack) - 1, -1, -1):
            if self.stack[i][0] == tag:
                if any(k == "main" for _, k in self.stack[i:]):
                    self.done_main = True
                del self.stack[i:]
                return

    def in_kind(self, kind):
        return any(k == kind for _, k in self.stack)

    def handle_data(self, data):
        if self.in_kind("skip"):
            return
        if self.in_kind("main"):
            self.main.append(data)
        elif self.in_kind("nav"):
            self.nav.append(data)


WIDE = re.compile(r"[\u3040-\u30ff\u3400-\u9fff\uf900-\ufaff\uff00-\uffef]")


def tokens(text):
    """Words, and pairs of wide characters."""
    out = []
    for run in re.findall(r"\w+", text):
        if WIDE.search(run):
            chars = [c for c in run]
            out.extend(chars[i] + chars[i + 1] for i in range(len(chars) - 1))
            if len(chars) == 1:
                out.append(run)
        else:
            out.append(run.lower())
    return out


def main():
    pelto, pages_list = sys.argv[1], sys.argv[2]
    kept_shares = []
    nav_total = nav_dropped = 0
    for path in open(pages_list, encoding="utf-8").read().split("\n"):
        if not path:
            continue
        raw = open(path, "rb").read()
        text_in = raw.decode("utf-8", errors="replace")
        parts = Parts()
        parts.feed(text_in)
        if not parts.main:
            # An article where no main is marked.
            continue
        main_tokens = collections.Counter(tokens(" ".join(parts.main)))
        if sum(main_tokens.values()) < 20:
            continue
        out = subprocess.run([pelto, "--content", "main", "--output-encoding", "utf-8", "--line-ends", "lf", "-"],
                             input=raw, stdout=subprocess.PIPE, check=False).stdout.decode("utf-8", "replace")
        out_tokens = collections.Counter(tokens(out))
        kept = sum(min(n, out_tokens[t]) for t, n in main_tokens.items())
        kept_shares.append((kept / sum(main_tokens.values()), path))
        nav_only = collections.Counter(t for t in tokens(" ".join(parts.nav)) if t not in main_tokens)
        nav_total += sum(nav_only.values())
        nav_dropped += sum(max(0, n - out_tokens[t]) for t, n in nav_only.items())
    if not kept_shares:
        print("no page marks a main part")
        return 1
    shares = [s for s, _ in kept_shares]
    low = min(kept_shares)
    print(f"pages with a main part: {len(shares)}; main text kept: mean {100 * sum(shares) / len(shares):.1f} %, "
          f"lowest {100 * low[0]:.1f} % ({low[1]}); pages keeping at least 98 %: "
          f"{sum(s >= 0.98 for s in shares)} of {len(shares)}")
    if nav_total:
        print(f"navigation outside the main part left out: {100 * nav_dropped / nav_total:.1f} % of its words")
    return 0


if __name__ == "__main__":
    sys.exit(main())
