#!/usr/bin/env python3
"""Measures text outputs of HTML pages against each page's own structure.

Usage: html5_quality.py LIST OUTDIR NAME...

LIST holds one page path a line. For each NAME, OUTDIR/NAME/<n>.txt is the
UTF-8 text that converter made of page n (the line number in LIST, from 0);
a missing file counts as a converter that gave nothing. Prints one row per
NAME with the figures:

  hidden   pages whose output holds text of style, script, template, svg or
           select, or of an element its attributes hide (hidden,
           aria-hidden="true", an inline display: none or visibility:
           hidden): a piece of it that the visible text does not hold
  blocks   blocks outside tables whose first text does not start a line (a
           list marker before it counts as a line start)
  heads    headings on a line of their own
  pre      lines of pre found as lines of their own
  rows     table rows of two or more cells whose cells are on one line
  blank    output lines that end in a blank
  latin    Latin words of the visible text kept (counted with repeats)
  bigram   Japanese bigrams of the visible text kept (counted with repeats)

Each page's structure comes from Python's html.parser with the few implied
end tags that matter here (p, li, dt, dd, td, th, tr, option).
"""

import collections
import html.parser
import os
import re
import sys

BLOCK_TAGS = set(
    "address article aside blockquote caption details dialog div dl dt dd fieldset figcaption figure footer form "
    "h1 h2 h3 h4 h5 h6 header hgroup legend li main nav ol p pre search section summary table ul".split())
HEADING_TAGS = {"h1", "h2", "h3", "h4", "h5", "h6"}
# Content no reader sees: its text must not reach the output.
HIDDEN_TAGS = {"style", "script", "template", "svg", "select"}
# Not visible either, but not counted as leaked text: annotations and media.
UNSEEN_TAGS = HIDDEN_TAGS | {"datalist", "audio", "video", "canvas", "rt", "rp", "head", "title", "iframe",
                             "noembed", "noframes", "object"}
VOID_TAGS = set("area base br col embed hr img input link meta param source track wbr".split())
# A start tag of the key closes an open element of these names first.
IMPLIED_ENDS = {
    "li": {"li"}, "dt": {"dt", "dd"}, "dd": {"dt", "dd"}, "tr": {"tr", "td", "th"}, "td": {"td", "th"},
    "th": {"td", "th"}, "option": {"option"}, "tbody": {"tr", "td", "th"}, "thead": {"tr", "td", "th"},
}
P_CLOSERS = BLOCK_TAGS | {"hr", "table"}

CJK = "\u3040-\u30ff\u3400-\u4dbf\u4e00-\u9fff\uf900-\ufaff\uff66-\uff9f"
CJK_RUN = re.compile("[" + CJK + "]+")
LATIN_WORD = re.compile(r"[A-Za-z]{2,}")
BLANKS = re.compile(r"[ \t\r\n\f\u00a0\u3000]+")
CJK_GAP = re.compile("(?<=[" + CJK + "]) (?=[" + CJK + "])")
# What may stand before a block's text on its line: a list marker, a
# number, the decoration of a heading, and a peer's labels of form controls
# and images ("(BUTTON)", "[IMG]").
LINE_LEAD = re.compile(r"^(?:[-*+#>|^@•◦▪·・○●■□◆◇※☆★◎]+|o|\d+[.)]|[a-zA-Z][.)]|[ivxIVX]+[.)])?"
                       r"(?:\s*(?:\[[^\]]*\]|\([A-Z ]+\)))*$")
DECORATION = " \t*#=_-•・|"


def normalize(text):
    """Blanks of any kind as one space, none between two Japanese characters."""
    return CJK_GAP.sub("", BLANKS.sub(" ", text)).strip()


def hides_by_attributes(attrs):
    """Whether a start tag's attributes hide its element."""
    for name, value in attrs:
        value = value or ""
        if name == "hidden":
            return True
        if name == "aria-hidden" and value.strip().lower() == "true":
            return True
        if name == "style":
            shown = {"display": (False, False), "visibility": (False, False)}
            for declaration in value.split(";"):
                prop, colon, val = declaration.partition(":")
                prop, val = prop.strip().lower(), val.strip().lower()
                important = re.search(r"!\s*important$", val) is not None
                val = re.sub(r"!\s*important$", "", val).strip()
                if colon and prop in shown and (important or not shown[prop][1]):
                    shown[prop] = ((prop, val) in (("display", "none"), ("visibility", "hidden")), important)
            if shown["display"][0] or shown["visibility"][0]:
                return True
    return False


class SElement:
    def __init__(self, tag, in_table, hidden, attr_hidden=False):
        self.tag = tag
        self.in_table = in_table
        self.hidden = hidden
        self.attr_hidden = attr_hidden  # hidden by its attributes
        self.text = []          # all text inside, for headings and cells
        self.lead = []          # text before the first block inside
        self.lead_open = True


class CStructure(html.parser.HTMLParser):
    """A page's blocks, headings, pre lines, rows, hidden pieces and visible text."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack = []
        self.blocks = []        # first texts of blocks outside tables
        self.headings = []
        self.pre_lines = []
        self.rows = []          # per row, the first text of each non-empty cell
        self.hidden = []        # pieces of hidden text
        self.visible = []
        self.row_cells = []     # open rows: their cells' texts so far

    def _hidden(self):
        return any(e.tag in UNSEEN_TAGS or e.attr_hidden for e in self.stack)

    def _close(self, index):
        while len(self.stack) > index:
            self._finish(self.stack.pop())

    def _finish(self, element):
        if element.hidden:
            return
        if element.tag in BLOCK_TAGS and not element.in_table and element.tag != "table":
            # Text long enough not to be found inside other words.
            lead = normalize("".join(element.lead))
            letters = len(re.sub(r"\W", "", lead))
            if letters >= 8 or (letters >= 4 and CJK_RUN.search(lead)):
                self.blocks.append(lead[:24])
        if element.tag in HEADING_TAGS:
            heading = normalize("".join(element.text))
            if heading:
                self.headings.append(heading)
        if element.tag == "pre":
            text = "".join(element.text)
            if text.startswith("\n"):
                text = text[1:]
            for line in text.split("\n"):
                line = normalize(line)
                if len(line) >= 3:
                    self.pre_lines.append(line)
        if element.tag in ("td", "th") and self.row_cells:
            cell = normalize("".join(element.text))
            if cell:
                self.row_cells[-1].append(cell[:20])
        if element.tag == "tr" and self.row_cells:
            cells = self.row_cells.pop()
            if len(cells) >= 2:
                self.rows.append(cells)

    def _find(self, tag):
        for i in range(len(self.stack) - 1, -1, -1):
            if self.stack[i].tag == tag:
                return i
        return -1

    def handle_starttag(self, tag, attrs):
        if tag in IMPLIED_ENDS:
            for i in range(len(self.stack) - 1, -1, -1):
                if self.stack[i].tag in ("table", "ul", "ol", "dl", "select"):
                    break
                if self.stack[i].tag in IMPLIED_ENDS[tag]:
                    self._close(i)
                    break
        if tag in P_CLOSERS:
            i = self._find("p")
            if i >= 0 and not any(e.tag in ("table", "td", "th", "li") for e in self.stack[i + 1:]):
                self._close(i)
        if tag in BLOCK_TAGS or tag == "br":
            for element in self.stack:
                element.lead_open = False
        if tag in VOID_TAGS:
            if tag == "br":
                self._text("\n")
            return
        in_table = any(e.tag == "table" for e in self.stack)
        attr_hidden = tag not in ("html", "head", "body") and hides_by_attributes(attrs)
        element = SElement(tag, in_table or tag == "table", self._hidden() or tag in UNSEEN_TAGS or attr_hidden,
                           attr_hidden)
        self.stack.append(element)
        if tag == "tr":
            self.row_cells.append([])

    def handle_startendtag(self, tag, attrs):
        # <svg/> and the like: nothing inside.
        if tag in VOID_TAGS:
            self.handle_starttag(tag, attrs)

    def handle_endtag(self, tag):
        i = self._find(tag)
        if i >= 0:
            self._close(i)
        if tag in BLOCK_TAGS:
            for element in self.stack:
                element.lead_open = False

    def _text(self, data):
        for element in self.stack:
            element.text.append(data)
            if element.lead_open:
                element.lead.append(data)

    def handle_data(self, data):
        if any(e.tag in HIDDEN_TAGS or e.attr_hidden for e in self.stack):
            for piece in re.split(r"[\n;{}]", data):
                piece = normalize(piece)
                if len(piece) >= 12:
                    self.hidden.append(piece)
            return
        if self._hidden():
            return
        self._text(data)
        self.visible.append(data)

    def close(self):
        super().close()
        self._close(0)


def words(text):
    latin = collections.Counter(w.lower() for w in LATIN_WORD.findall(text))
    bigrams = collections.Counter()
    for run in CJK_RUN.findall(CJK_GAP.sub("", BLANKS.sub(" ", text))):
        for i in range(len(run) - 1):
            bigrams[run[i:i + 2]] += 1
    return latin, bigrams


class CFigures:
    def __init__(self):
        self.count = collections.Counter()

    def add(self, name, good, total=1):
        self.count[name + ".good"] += good
        self.count[name + ".all"] += total

    def percent(self, name):
        total = self.count[name + ".all"]
        return 100.0 * self.count[name + ".good"] / total if total else float("nan")


def line_of(text, pos):
    """The start and end of the line of text that holds pos."""
    start = text.rfind("\n", 0, pos) + 1
    end = text.find("\n", pos)
    return start, len(text) if end < 0 else end


def occurrences(text, key, start, most=3):
    """The first few positions of key in text from start on, where it does
    not begin inside a word."""
    found = []
    pos = text.find(key, start)
    while pos >= 0 and len(found) < most:
        if pos == 0 or not (text[pos - 1].isalnum() and key[0].isalnum()):
            found.append(pos)
        pos = text.find(key, pos + 1)
    return found


def measure(structure, output, figures):
    norm_lines = [normalize(line) for line in output.split("\n")]
    folded = "\n".join(norm_lines).casefold()
    visible = normalize("".join(structure.visible)).casefold()

    # Hidden text that reached the output.
    leaked = any(piece.casefold() in folded for piece in structure.hidden if piece.casefold() not in visible)
    figures.add("hidden", 1 if leaked else 0)

    # Blocks: their first text starts a line. Only a text that stands once in
    # the page's visible text and once in the output is looked at, so that
    # where it stands is never in doubt.
    text = "\n".join(norm_lines)
    visible_text = normalize("".join(structure.visible))
    for lead in structure.blocks:
        if len(occurrences(visible_text, lead, 0, 2)) != 1:
            continue
        found = occurrences(text, lead, 0, 2)
        if len(found) != 1:
            continue
        start = line_of(text, found[0])[0]
        figures.add("blocks", 0 if LINE_LEAD.match(text[start:found[0]].strip()) else 1)

    # Headings alone on their lines.
    for heading in structure.headings:
        key = heading.casefold()
        pos = folded.find(key)
        if pos < 0:
            figures.add("heads", 0)
            continue
        alone = False
        while pos >= 0 and not alone:
            start, end = line_of(folded, pos)
            alone = folded[start:end].strip(DECORATION) == key.strip(DECORATION)
            pos = folded.find(key, pos + 1)
        figures.add("heads", 1 if alone else 0)

    # Lines of pre kept as lines.
    line_set = collections.Counter(line.casefold() for line in norm_lines)
    for line in structure.pre_lines:
        figures.add("pre", 1 if line_set[line.casefold()] > 0 else 0)

    # Table rows on one line: some line holds every cell's first text in order.
    for cells in structure.rows:
        keys = [c.casefold() for c in cells]
        ok = False
        for line in norm_lines:
            line = line.casefold()
            if keys[0] not in line:
                continue
            pos = 0
            for key in keys:
                pos = line.find(key, pos)
                if pos < 0:
                    break
                pos += len(key)
            if pos >= 0:
                ok = True
                break
        figures.add("rows", 1 if ok else 0)

    # Lines that end in a blank.
    content = [line for line in output.split("\n") if line.strip()]
    figures.add("blank", sum(1 for line in content if line.endswith((" ", "\u00a0", "\u3000"))), len(content))

    # Words kept.
    in_latin, in_bigrams = words("".join(structure.visible))
    out_latin, out_bigrams = words(output)
    figures.add("latin", sum(min(n, out_latin[w]) for w, n in in_latin.items()), sum(in_latin.values()))
    figures.add("bigram", sum(min(n, out_bigrams[w]) for w, n in in_bigrams.items()), sum(in_bigrams.values()))


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    pages = [line.rstrip("\n") for line in open(sys.argv[1], encoding="utf-8") if line.strip()]
    outdir = sys.argv[2]
    names = sys.argv[3:]
    structures = []
    for path in pages:
        with open(path, "rb") as f:
            data = f.read()
        parser = CStructure()
        parser.feed(data.decode("utf-8", errors="replace"))
        parser.close()
        structures.append(parser)
    totals = {k: sum(len(getattr(s, k)) for s in structures) for k in ("blocks", "headings", "pre_lines", "rows")}
    print(f"{len(pages)} pages; {totals['blocks']} blocks outside tables, {totals['headings']} headings, "
          f"{totals['pre_lines']} lines of pre, {totals['rows']} table rows")
    header = ("converter", "hidden%", "blocks-not-at-line-start%", "headings-alone%", "pre-lines%",
              "rows-on-one-line%", "lines-ending-in-blank%", "latin-words%", "ja-bigrams%")
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    for name in names:
        folder = os.path.join(outdir, name)
        if not os.path.isdir(folder):
            continue
        figures = CFigures()
        for index, structure in enumerate(structures):
            path = os.path.join(folder, f"{index}.txt")
            try:
                with open(path, "rb") as f:
                    output = f.read().decode("utf-8", errors="replace").replace("\r\n", "\n")
            except OSError:
                output = ""
            measure(structure, output, figures)
        row = [name] + [f"{v:.1f}" for v in (
            figures.percent("hidden"), figures.percent("blocks"), figures.percent("heads"), figures.percent("pre"),
            figures.percent("rows"), figures.percent("blank"), figures.percent("latin"),
            figures.percent("bigram"))]
        print("| " + " | ".join(row) + " |")


if __name__ == "__main__":
    main()
