/*
 * Holds the command-line options as constant data, with one row for each option name, and looks a
 * row up by that name. A row carries what is needed to accept an option and to describe it: the
 * placeholder of its value, a settings key, the default, a short help text, a longer text in roff
 * markup, the words offered as values and the entries for a readme. Keeping these side by side
 * means an option is added or changed in one place. The two encoding options share one word list.
 * Nothing here is changed at run time, so lookups need no locking and no set-up call.
 */
#include "batch/OptionTable.h"

namespace {

// The encoding names the completion offers: auto and the usual labels.
constexpr char ENCODING_WORDS[] =
    "auto shift_jis sjis cp932 windows-31j utf-8 euc-jp utf-16 utf-16le utf-16be windows-1252 "
    "iso-8859-1 latin1 ascii iso-2022-jp gbk big5 euc-kr";

}  // namespace

// Columns are matched by position, and many neighbours are plain strings, so two swapped texts can
// compile without a complaint. The name in the first column must be unique, but the key need not
// be: --comments and --no-comments both use KEY_COMMENT, and the default in both rows is that of
// the shared setting, "off", not of the switch. Options without a stored setting, such as
// --overwrite or --help, have an empty key. A fixed set of values is written twice, as "crlf|lf"
// for the reader and as "crlf lf" for the word list, so a new value goes into both and into the
// two help texts.
const COptionRow OPTION_TABLE[] = {
    {"--page-width", "N", KEY_PAGE_WIDTH, "78",
     "page width in columns for rules and centring",
     R"ROFF(The page width in columns, for horizontal rules and centred text:
0 to 10000 (default 78).
)ROFF",
     EOptionValues::NOTHING, "", EReadmeRow::ROW, " (0 to 10000)", "ページ幅"},
    {"--comments", "", KEY_COMMENT, "off",
     "write the text of comments",
     "Write the text of comments.\n",
     EOptionValues::NONE, "", EReadmeRow::ROW, "", "コメントを残す"},
    {"--no-comments", "", KEY_COMMENT, "off",
     "drop comments",
     "Drop comments (the default).\n",
     EOptionValues::NONE, "", EReadmeRow::ROW, "", ""},
    {"--script-strings", "", KEY_SCRIPT_STRING, "on",
     "write the quoted strings inside SCRIPT",
     "Write the quoted strings inside SCRIPT (the default).\n",
     EOptionValues::NONE, "", EReadmeRow::ROW, "", "SCRIPTタグ内の文字列を取り出す"},
    {"--no-script-strings", "", KEY_SCRIPT_STRING, "on",
     "drop everything inside SCRIPT",
     "Drop everything inside SCRIPT.\n",
     EOptionValues::NONE, "", EReadmeRow::ROW, "", ""},
    {"--output-dir", "DIR", KEY_SAVE_FOLDER, "empty",
     "write the outputs into DIR",
     R"ROFF(Write the outputs into
.IR DIR ;
this turns the same-folder option off.
)ROFF",
     EOptionValues::FOLDERS, "", EReadmeRow::ROW, " (turns the same-folder option off)", "ファイル保存フォルダ"},
    {"--mirror-root", "DIR", "", "",
     "below the output folder, make the folders of each\n"
     "input below DIR (with --output-dir)",
     R"ROFF(With
.BR \-\-output\-dir ,
write each output into the folder below the output folder that mirrors the
input's folder below
.IR DIR ,
making the folders as needed:
.I DIR/a/b/page.html
becomes
.IR OUTDIR/a/b/page.txt .
Folders count where the file system resolves them (symbolic links and
.B ..
followed); an input that lies outside
.I DIR
is not converted and counts as failed.
)ROFF",
     EOptionValues::FOLDERS, "", EReadmeRow::ROW, " (with `--output-dir`)", ""},
    {"--same-folder", "", KEY_SAME_FOLDER, "on",
     "write each output next to its input",
     "Write each output next to its input (the default).\n",
     EOptionValues::NONE, "", EReadmeRow::ROW, "", "HTMLと同じフォルダにファイルを保存"},
    {"--rename", "", KEY_RENAME_SAVE, "off",
     "number an output whose name is taken",
     "Number an output whose name is taken.\n",
     EOptionValues::NONE, "", EReadmeRow::ROW, "", "同名ファイル存在時には名前を変えて保存"},
    {"--no-rename", "", KEY_RENAME_SAVE, "off",
     "ask before replacing a taken output name",
     "Ask before replacing a taken output name (the default).\n",
     EOptionValues::NONE, "", EReadmeRow::ROW, "", ""},
    {"--overwrite", "", "", "off",
     "replace a taken output name without asking\n"
     "(for scripts; never stored)",
     R"ROFF(Replace a taken output name without asking, as the answer OK (or
.BR y )
would replace it; never stored.
.BR \-\-overwrite ,
.B \-\-rename
and
.B \-\-no\-rename
are one choice: the last one given wins.
In a script, use
.B \-\-overwrite
to convert a folder again and
.B \-\-rename
to keep the old outputs beside the new ones; without either, a run whose
standard input is not a terminal skips every taken name and exits with 1.
)ROFF",
     EOptionValues::NONE, "", EReadmeRow::ROW,
     " (one choice with `--rename` and `--no-rename`: the last one given wins)", ""},
    {"--encoding", "NAME", KEY_ENCODING, "`auto` (detected per page)",
     "read the pages in encoding NAME; auto (the default)\n"
     "detects it for each page",
     R"ROFF(Read every page in the encoding
.I NAME
instead of detecting it; a byte-order mark of that same encoding is still
dropped.
.B auto
(the default) detects the encoding of each page.
Names are the usual labels, without regard to case:
.B shift_jis
(also
.BR sjis ,
.BR cp932 ,
.BR windows\-31j ;
always code page 932),
.BR utf\-8 ,
.BR euc\-jp ,
.BR utf\-16le ,
.BR utf\-16be ,
.BR utf\-16 ,
.B windows\-1252
(also
.BR iso\-8859\-1 ,
.BR latin1 ,
.BR ascii ),
and any other name that the system's iconv knows.
)ROFF",
     EOptionValues::WORDS, ENCODING_WORDS, EReadmeRow::ROW, "", "入力の文字コード"},
    {"--output-encoding", "NAME", KEY_OUTPUT_ENCODING, "`auto` (the mode's own: Shift_JIS or UTF-8)",
     "write the text in encoding NAME; auto (the default)\n"
     "writes Shift_JIS for Shift_JIS pages, else UTF-8",
     R"ROFF(Write the text in the encoding
.IR NAME .
.B auto
(the default) writes Shift_JIS for Shift_JIS pages and UTF-8 for all
others.
A character that
.I NAME
lacks is written as a numeric reference
.RI ( &#N; ),
so nothing is lost;
.B utf\-16le
and
.B utf\-16be
write no byte-order mark.
)ROFF",
     EOptionValues::WORDS, ENCODING_WORDS, EReadmeRow::ROW, "", "出力の文字コード"},
    {"--line-ends", "crlf|lf", KEY_LINE_ENDS, "`crlf`",
     "end the output lines in CR LF (the default) or LF",
     "End the output lines in CR LF (the default) or in LF alone.\n",
     EOptionValues::WORDS, "crlf lf", EReadmeRow::ROW, "", "改行"},
    {"--layout", "auto|classic|html5", KEY_LAYOUT, "`auto` (by each page's doctype and markup)",
     "lay the text out by the rules of old pages (classic),\n"
     "of today's pages (html5), or by each page (auto, the\n"
     "default: html5 under <!DOCTYPE html> or where the page\n"
     "holds modern markup such as <nav> or <meta charset>)",
     R"ROFF(How the text is laid out.
.B classic
keeps the rules made for the pages of the late 1990s, byte for byte;
.B html5
lays out pages written for today's browsers: headings, sections and other
blocks on lines of their own, table rows on one line with their cells
separated by TABs, no text of styles, scripts, templates, inline SVG or the
parts the page hides, and no blanks at the ends of lines.
.B auto
(the default) takes
.B html5
for a page that begins with the HTML5 doctype
.RB ( "<!DOCTYPE html>" ,
after any whitespace, comments and processing instructions, within the
first 1024 bytes), and for a page that holds anywhere (inside a comment
too) modern markup: a start tag, in any case, of
.BR article ,
.BR aside ,
.BR audio ,
.BR canvas ,
.BR details ,
.BR dialog ,
.BR figcaption ,
.BR figure ,
.BR footer ,
.BR header ,
.BR main ,
.BR mark ,
.BR nav ,
.BR picture ,
.BR section ,
.BR source ,
.BR summary ,
.BR svg ,
.BR template ,
.B time
or
.B video
(the name followed by a blank,
.B /
or
.BR > ),
or a
.B meta
tag with a
.B charset
attribute or with
.BR name="viewport" ;
the
.B charset
inside the
.B content
of the old
.B http\-equiv
form does not count.
.B classic
is taken for every other page.
)ROFF",
     EOptionValues::WORDS, "auto classic html5", EReadmeRow::ROW, "", "レイアウト"},
    {"--ruby", "base|paren", KEY_RUBY, "`base` (annotations dropped)",
     "in the html5 layout, drop ruby annotations (base, the\n"
     "default) or write them in parentheses after the base",
     R"ROFF(In the HTML5 layout, drop the annotations of ruby (furigana) and keep the
base text
.RB ( base ,
the default), or write each annotation in full-width parentheses right
after its base
.RB ( paren ).
The classic layout ignores it.
)ROFF",
     EOptionValues::WORDS, "base paren", EReadmeRow::ROW, "", "ルビ"},
    {"--hidden", "keep|drop", KEY_HIDDEN, "`drop` (hidden parts left out)",
     "in the html5 layout, leave out the parts a page hides\n"
     "(drop, the default) or write them as any other text",
     R"ROFF(In the HTML5 layout, leave out the parts a page hides, each element with
all it holds
.RB ( drop ,
the default), or write them as any other text
.RB ( keep ).
An element is hidden by a
.B hidden
attribute, by
.BR aria\-hidden="true" ,
or by a
.B style
attribute whose declarations set
.B display: none
or
.B visibility: hidden
(in any case, with any blanks,
.B !important
allowed); its end is its end tag, counted by its name, or for an element
whose end tag may be left out (such as
.BR li ,
.B p
or
.BR td )
where the next one begins or the element around it ends. A void element
such as
.B img
or
.B br
is left out alone;
.BR html ,
.B head
and
.B body
are never left out. A hidden part that never ends leaves out the rest of
its page. The classic layout ignores it.
)ROFF",
     EOptionValues::WORDS, "keep drop", EReadmeRow::ROW, "", "隠し要素"},
    {"--images", "none|alt", KEY_IMAGES, "`none` (images left out)",
     "in the html5 layout, leave images out (none, the\n"
     "default) or write their alt text as [alt text]",
     R"ROFF(In the HTML5 layout, leave images out
.RB ( none ,
the default), or write the
.B alt
text of each
.B img
and
.B area
in its place, in brackets:
.BR "[alt text]" ,
its blanks and line breaks as one blank; an image without alt text, or
with an empty one, still writes nothing. The classic layout ignores it.
)ROFF",
     EOptionValues::WORDS, "none alt", EReadmeRow::ROW, "", "画像"},
    {"--links", "none|inline|refs", KEY_LINKS, "`none` (the link text alone)",
     "in the html5 layout, write a link's text alone (none,\n"
     "the default), its target behind it as <URL> (inline),\n"
     "or a number [N] behind it and the numbered targets\n"
     "at the end of the page (refs)",
     R"ROFF(In the HTML5 layout, write each link
.RB ( a
with an
.BR href )
as its text alone
.RB ( none ,
the default);
.B inline
writes its target behind the text, as
.BR "text <URL>" ;
.B refs
writes a number behind the text,
.BR text[1] ,
.BR [2] ,
and so on, and at the end of the page a blank line and one line per
number,
.BR "[1] URL" ;
a target that comes again keeps its first number. A link whose text is
its URL, and a
.BR javascript: ,
a bare
.B #
or an empty target, get neither. The URL is the one the page writes, its
character references decoded, resolved against the page's
.B <base href>
where it has one (of up to 2048 bytes; a longer one is not used). Nothing
inside a title is marked. The classic layout
ignores it.
)ROFF",
     EOptionValues::WORDS, "none inline refs", EReadmeRow::ROW, "", "リンク"},
    {"--format", "text|jsonl|wet", KEY_FORMAT, "`text`",
     "write each page's text (text, the default), one JSON\n"
     "object a page (jsonl), or WARC conversion records (wet)",
     R"ROFF(The form of the outputs.
.B text
(the default) writes the text of each input.
.B jsonl
writes one JSON object a page on a line of its own
.RI ( NAME.jsonl ):
.BR url ,
.BR warc_date ,
.B warc_record_id
(WARC input only),
.BR title ,
.BR lang ,
.BR encoding ,
.B encoding_step
.RB ( bom ,
.BR http ,
.BR declaration ,
.BR html5\-ascii ,
.BR utf\-8 ,
.BR euc\-jp ,
.BR shift_jis\-default ,
.BR forced ),
.B replaced
(the U+FFFD decoding put in),
.B layout
and
.B text
(UTF-8, LF line ends, without the title line).
.B wet
writes a WARC file of conversion records as crawls' WET files are
.RI ( NAME.warc.wet ,
gzip per record as
.I NAME.warc.wet.gz
for a gzip input).
A WARC input (plain or gzip, known by its first bytes) gives one page for
each HTML response of status 200 to 299 and each HTML resource; the charset
of the HTTP Content-Type is used after a byte-order mark and before the
page's own declaration.
)ROFF",
     EOptionValues::WORDS, "text jsonl wet", EReadmeRow::ROW, "", ""},
    {"--content", "all|main", KEY_CONTENT, "`all` (the whole text)",
     "write the page's whole text (all, the default) or\n"
     "only its main text (main), without its menus,\n"
     "footers and asides, by the html5 layout's rules",
     R"ROFF(Write the whole text of each page
.RB ( all ,
the default), or only its main text
.RB ( main ):
the title line, then the blocks of the article without the page's menus,
breadcrumbs, share buttons, related links, cookie notices, asides and
footers. The choice is made over the page's blocks by their elements
.RB ( main ,
.BR article ,
.BR nav ,
.BR aside ,
.BR footer ,
\&...), their ARIA roles, the words of their ids and classes, their share
of link text and the weight of their text, measured in characters (a wide
character counting as much as a short word). A page without a clear main
part keeps all of its text. The text is laid out by the HTML5 layout's
rules whatever
.B \-\-layout
says.
)ROFF",
     EOptionValues::WORDS, "all main", EReadmeRow::ROW, "", "本文のみ"},
    {"--jobs", "N", KEY_JOBS, "0 (as many workers as CPUs)",
     "convert with N workers at a time; 0 (the default)\n"
     "takes as many as there are CPUs to use",
     R"ROFF(Convert a batch of several files with up to
.I N
worker threads;
.B 0
(the default) uses as many as the process has CPUs, and
.B 1
a single worker.
The outputs are the same in every case.
)ROFF",
     EOptionValues::NOTHING, "", EReadmeRow::ROW, " (0 to 1024)", "同時変換数"},
    {"--sync", "", KEY_SYNC, "off",
     "flush each output to the disk before and after it\n"
     "is put in place (it survives a power cut)",
     R"ROFF(Flush each output to the disk (the file before it is put in place,
then its folder), so that it survives a power cut; this costs a disk round
trip per file.
)ROFF",
     EOptionValues::NONE, "", EReadmeRow::ROW, "", ""},
    {"--no-sync", "", KEY_SYNC, "off",
     "leave the flushing to the system (the default)",
     "Leave the flushing to the system (the default).\n",
     EOptionValues::NONE, "", EReadmeRow::ROW, "", ""},
    {"--files-from", "FILE", "", "",
     "convert the names in FILE too, one a line\n"
     "(- reads them from the standard input)",
     R"ROFF(Read more names from
.IR FILE ,
one per line
.RB ( \-
for standard input); they join the names of the command line in one batch.
)ROFF",
     EOptionValues::FILES, "", EReadmeRow::ROW, "", ""},
    {"--null", "", "", "",
     "the names in FILE end in a NUL byte (find -print0)",
     R"ROFF(With
.BR \-\-files\-from ,
the names are separated by NUL bytes instead of line ends, as
.B find \-print0
writes them.
)ROFF",
     EOptionValues::NONE, "", EReadmeRow::JOIN, "", ""},
    {"--console", "", "", "",
     "convert on the terminal, without the window",
     "Convert on the terminal, without the window.\n",
     EOptionValues::NONE, "", EReadmeRow::NONE, "", ""},
    {"--summary", "", "", "",
     "end with the counts (converted, skipped, failed, time)\n"
     "even when standard error is not a terminal",
     R"ROFF(End a run on the terminal with the summary line (converted, skipped,
failed, time) even when standard error is not a terminal.
)ROFF",
     EOptionValues::NONE, "", EReadmeRow::NONE, "", ""},
    {"--help", "", "", "",
     "show this text",
     "Show the options and exit.\n",
     EOptionValues::NONE, "", EReadmeRow::NONE, "", ""},
    {"--version", "", "", "",
     "show the version",
     "Show the version and exit.\n",
     EOptionValues::NONE, "", EReadmeRow::NONE, "", ""},
    {"--", "", "", "",
     "end of the options",
     "End of the options: every argument after it is a file name.\n",
     EOptionValues::NONE, "", EReadmeRow::NONE, "", ""},
};

// Taken from the array itself, so a new row is counted without any number being edited. It has to
// stand behind the table, because sizeof needs the full array type, which the initializer settles.
// The division gives 31 for the rows above, and valid indices run from 0 to OPTION_COUNT - 1. The
// value is a compile-time constant, so it is already set when other static objects are being
// constructed.
const size_t OPTION_COUNT = sizeof OPTION_TABLE / sizeof OPTION_TABLE[0];

// Finds the row whose name is exactly the given text, dashes included. Case counts and
// abbreviations are not accepted: "--comments" is found, but "--Comments" and "--comment" are not.
// A value joined to the name spoils the match as well, so for "--jobs=4" the caller has to pass
// "--jobs" alone. The bare "--" has a row of its own and is found like any other name, so a caller
// that treats it as the end of the options must tell it apart. The result points into the constant
// table: it stays valid for the whole run and must not be freed.
const COptionRow* FindOption(const std::string& name)
{
    // A plain scan from the first row: "--page-width" matches at index 0 and "--jobs" at index 21.
    // With so few rows no index is needed, and the table can stay in the order that suits its
    // texts instead of being sorted by name. If a name were entered twice, the earlier row would
    // win and the later one would never be returned.
    for (size_t i = 0; i < OPTION_COUNT; ++i) {
        // The left side is a std::string, so this compares the characters and the length, not
        // addresses; a name that only begins like a row's name does not match.
        if (name == OPTION_TABLE[i].m_pszName)
            return &OPTION_TABLE[i];
    }
    // Reached for an unknown option, for an ordinary file name, and for an empty name, since no
    // row has an empty one. The caller must test for null before it reads a column.
    return nullptr;
}
