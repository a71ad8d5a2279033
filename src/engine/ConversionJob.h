#pragma once
// CConversionJob: the engine's state for one worker's conversions, file
// after file: the conversion options, the chunk reader, the scanner and the
// tag actions, from an open input to an open output. It is built on the line
// writer (CLineWriter, LineWriter.h), which it drives. The batch
// (CBatchWorker, src/batch) owns one per worker, opens its files and sets
// its options; no engine file calls the batch. Nothing in it is shared.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "encoding/EncodingDetect.h"
#include "encoding/ShiftJis.h"
#include "engine/BlockCollector.h"
#include "engine/LineWriter.h"
#include "fileio/TextFile.h"

// Layouts, the value of m_nLayout: the classic rules, the HTML5 layout for
// pages written for today's browsers, or the choice made per file by the
// page's doctype.
constexpr int LAYOUT_AUTO = 0;
constexpr int LAYOUT_CLASSIC = 1;
constexpr int LAYOUT_HTML5 = 2;

// Ruby annotations in the HTML5 layout, the value of m_nRuby: dropped
// (the base text only), or written in full-width parentheses after the base.
constexpr int RUBY_BASE = 0;
constexpr int RUBY_PAREN = 1;

// Links in the HTML5 layout, the value of m_nLinks: written as their text
// alone, with their target behind the text (" <URL>"), or with a number
// behind the text ("[1]") and the list of the numbered targets at the end
// of the page.
constexpr int LINKS_NONE = 0;
constexpr int LINKS_INLINE = 1;
constexpr int LINKS_REFS = 2;

// Images in the HTML5 layout, the value of m_nImages: left out, or their
// alt text written in their place ("[alt text]").
constexpr int IMAGES_NONE = 0;
constexpr int IMAGES_ALT = 1;

// What a page's text is written of, the value of m_nContent: all of it,
// or its main text alone (the HTML5 layout's rules, whatever m_nLayout
// says), chosen over its blocks once the page is read.
constexpr int CONTENT_ALL = 0;
constexpr int CONTENT_MAIN = 1;

// The longest base URL (a page's base href, its references decoded) that
// the links' targets are resolved against: each target carries it, so a
// longer one would make the output grow with the square of the page; a page
// that names a longer one keeps its targets as it writes them.
constexpr size_t URL_BASE_MAX = 2048;

// Room accounting of ReadChunk: how many bytes of lines a chunk joins at
// most while a tag stays open.
constexpr uint64_t CHUNK_ROOM = 4096;

// Size of the tag-name buffer of ScanChunk (63 bytes and a terminator).
constexpr int TAG_NAME_SIZE = 64;

// Longest tag name with an action; a longer name has none.
constexpr int TAG_NAME_MAX = 7;

// The HTML5 layout's tag names: packed into two integers (the first eight
// bytes, then the next eight); a name longer than TAG5_NAME_MAX has no
// action. The slot of a name is the top TAG5_HASH_BITS bits of its first
// eight bytes times a multiplier under which no two names of the HTML5 table
// share a slot (Html5TagActions.cpp checks it at compile time; no two of
// them begin with the same eight bytes).
constexpr int TAG5_NAME_MAX = 15;
constexpr int TAG5_HASH_BITS = 9;
constexpr size_t TAG5_HASH_SLOTS = size_t(1) << TAG5_HASH_BITS;
constexpr uint64_t TAG5_HASH_MULTIPLIER = 0x72B5327944CAB61Bull;
constexpr size_t Tag5Slot(uint64_t low)
{
    return size_t((low * TAG5_HASH_MULTIPLIER) >> (64 - TAG5_HASH_BITS));
}
struct STag5Key {
    uint64_t m_nLow;   // bytes 0 to 7 of the name, first lowest
    uint64_t m_nHigh;  // bytes 8 to 15
    bool operator==(const STag5Key&) const = default;
};
// The key of an empty slot, which no name packs to (a name's bytes are
// below 0x80).
constexpr STag5Key TAG5_KEY_NONE{~uint64_t(0), ~uint64_t(0)};
// The key of a name longer than TAG5_NAME_MAX: the empty name's, which no
// tag has (a start tag's name begins with a letter, an end tag's with '/')
// and no slot holds.
constexpr STag5Key TAG5_KEY_LONG{0, 0};
// The name of each slot of the HTML5 table (TAG5_KEY_NONE where there is
// none), for the look the scanner makes inline.
struct STag5SlotKeys {
    STag5Key m_keys[TAG5_HASH_SLOTS];
};
extern const STag5SlotKeys TAG5_SLOT_KEYS;

// The longest name a hidden part opened by attributes is counted by: its
// end tag, one byte longer, is still read whole (TAG_NAME_SIZE - 1 bytes).
constexpr size_t HIDDEN_NAME_MAX = TAG_NAME_SIZE - 3;

// The part of the page that the HTML5 layout does not show, the value of
// m_nHidden: none, an element counted by its name (template, svg, ...), or
// a ruby annotation (rt, rp) that the next annotation or ruby end closes.
constexpr int HIDDEN_NONE = 0;
constexpr int HIDDEN_ELEMENT = 1;
constexpr int HIDDEN_RUBY = 2;

// The bytes that a character reference stands for, in the order PutChar is
// to receive them: one or two characters of up to four bytes each, or the
// hard space marker. They are packed into one integer, first byte lowest,
// which the line takes in one store.
constexpr size_t REFERENCE_BYTES_MAX = 8;
struct SReferenceBytes {
    uint64_t m_nBytes = 0;  // the bytes, first lowest; zero behind the last
    size_t m_nLength = 0;   // how many
    unsigned char At(size_t i) const { return static_cast<unsigned char>(m_nBytes >> (8 * i)); }
};
static_assert(REFERENCE_BYTES_MAX == sizeof(uint64_t), "a reference's bytes fill one integer at most");

// The tag actions' table (TagActions.cpp) is looked up through a hash of
// the packed name: the slot is the top TAG_HASH_BITS bits of the name times
// a multiplier under which no two names with an action share a slot
// (TagActions.cpp checks it at compile time). TAG_SLOT_KEYS holds the name
// of each slot, or a key no name packs to, so that the common name without
// an action costs one look where the scanner reads it.
constexpr int TAG_HASH_BITS = 7;
constexpr size_t TAG_HASH_SLOTS = size_t(1) << TAG_HASH_BITS;
constexpr uint64_t TAG_HASH_MULTIPLIER = 0xB9190F51308BF4B3ull;
constexpr size_t TagSlot(uint64_t key)
{
    return size_t((key * TAG_HASH_MULTIPLIER) >> (64 - TAG_HASH_BITS));
}
struct STagSlotKeys {
    uint64_t m_keys[TAG_HASH_SLOTS];
};
extern const STagSlotKeys TAG_SLOT_KEYS;

// Copies a tag name from source (just behind the '<') into name: at most
// size - 1 bytes, stopping at the terminator, '>' and any byte that as a
// signed char is not above 0x20; then lower-cases it. Returns the position of
// the first byte not copied.
const unsigned char* ReadTagName(const unsigned char* source, char* name, int size);

class CConversionJob : public CLineWriter {
public:
    CConversionJob();
    ~CConversionJob();
    CConversionJob(const CConversionJob&) = delete;
    CConversionJob& operator=(const CConversionJob&) = delete;

    // --- conversion loop ---
    // Clears the converter state for a new file: mode, line, history, lists.
    void Reset();
    // Runs the conversion loop from m_input to m_output, both open, and ends
    // the last line (also inside an unclosed script or comment, so that text
    // buffered before it is kept). Does not close either file.
    void ConvertOpenFiles();
    // Reads one source line into chunk (replacing its contents), and more
    // lines joined to it while a tag stays open, until room is used up: the
    // classic layout's chunks (the HTML5 layout's scanner joins lines itself,
    // JoinNextLine). Returns a count that is 1 or less for an empty line or
    // the end.
    uint64_t ReadChunk(std::string& chunk, uint64_t room);
    // ReadChunk behind its first line: joins lines onto chunk while a tag
    // stays open (open: the state so far), until left bytes of room are
    // used up. Returns the sum of ReadWholeLine's counts.
    uint64_t JoinLines(std::string& chunk, int64_t left, bool open);
    // Whether the line ReadLineInPlace gave is a chunk of its own that is
    // scanned where it lies (a line that is not empty and does not end
    // inside a tag, or leaves no room to join another); bVector as for
    // ScanChunkIn.
    template <bool bVector>
    bool IsChunkInPlace(const unsigned char* line, uint64_t length) const;
    // At the end of a line scanned in place (m_bLinesInPlace): reads the
    // next line and, where it is a chunk in place too, gives it as
    // [line, end). False at a stop request (m_bStopped), and where the
    // next line is another chunk, which is then held for ScanChunks
    // (m_bLineHeld).
    template <bool bVector>
    bool NextLineInPlace(const unsigned char*& line, const unsigned char*& end);
    // The first line of the chunk loop's next chunk: the line held at the
    // end of the lines in place, else the next line, as ReadLineInPlace
    // gives it.
    const unsigned char* TakeNextLine(uint64_t& length)
    {
        if (!m_bLineHeld)
            return m_input.ReadLineInPlace(length);
        m_bLineHeld = false;
        length = m_nHeldLength;
        return m_pHeldLine;
    }
    // Holds a line read behind the lines in place for the chunk loop.
    void HoldLine(const unsigned char* line, uint64_t length)
    {
        m_bLineHeld = true;
        m_pHeldLine = line;
        m_nHeldLength = length;
    }
    // Walks one zero-terminated chunk: tags, references, text, line end.
    void ScanChunk(const unsigned char* chunk);
    // The same for a chunk whose length (up to its terminator) is known.
    void ScanChunk(const unsigned char* chunk, size_t length);
    // Decodes a character reference; text points just behind the '&'.
    // Returns where scanning goes on.
    const unsigned char* DecodeReference(const unsigned char* text);
    // The bytes DecodeReference gives PutChar for the reference at text (just
    // behind the '&'); returns where scanning goes on behind the reference,
    // or null when text starts none (the '&' is then text).
    const unsigned char* ReadReference(const unsigned char* text, SReferenceBytes& bytes);

    // --- the HTML5 layout ---
    // The tag actions of the HTML5 layout for a lower-cased name as the
    // scanner read it (the '/' of an end tag first), in a hidden part
    // only the counting that ends it. bSelfClosing: a '/' stood right before
    // the tag's '>'. Returns whether the tag was a "pre" that set MODE_PRE.
    bool HandleHtml5Tag(const char* name, bool bSelfClosing);
    // The same for a name packed as STag5Key (TAG5_KEY_LONG for a name
    // longer than TAG5_NAME_MAX), whose slot is Tag5Slot(key.m_nLow).
    // longName: the whole name, lower-cased, where it is TAG5_NAME_MAX
    // bytes or longer (a hidden part opened on such a name counts it by
    // m_strHiddenName); may be empty where no such part is open.
    bool HandleHtml5TagKey(const STag5Key& key, size_t slot, bool bSelfClosing, std::string_view longName = {});
    // A start tag whose attributes hide its element (HidesByAttributes,
    // outside a hidden part): a hidden part opened, counted by the tag's
    // name, unless the element is void (then it alone is left out). True
    // where the tag is left out and has no action; false where the element
    // is shown after all (html, head, body; a name of more than
    // HIDDEN_NAME_MAX bytes; raw text and the elements that are never
    // shown, whose actions run as they always do). longName as for
    // HandleHtml5TagKey, never empty for such a name.
    bool HideHtml5Element(const char* name, bool bSelfClosing);
    bool HideHtml5ElementKey(const STag5Key& key, size_t slot, bool bSelfClosing, std::string_view longName);
    // HandleHtml5TagKey for the name its slot holds (TAG5_SLOT_KEYS), outside
    // a hidden part: the tag's action.
    bool RunHtml5TagAction(const STag5Key& key, size_t slot, bool bSelfClosing);
    // Joins the next source line onto a chunk whose end lies inside a tag,
    // a quoted value or a declaration: the chunk [base, end) is copied into
    // m_strChunk (unless it is there), a line break and the next line are
    // appended, and base and end are moved there. False, with nothing joined,
    // when the room of m_nJoinRoom is used up, at an empty line (which is
    // consumed) and at the end of the input.
    bool JoinNextLine(const unsigned char*& base, const unsigned char*& end);
    // The end of a file in the HTML5 layout: an annotation written in
    // parentheses that is still open is closed, and a link still open
    // (after any hidden part, raw text or comment open around them); then
    // the list of the numbered links is written (LINKS_REFS).
    void EndHtml5File();

    // --- links and images (LinkMarks.cpp) ---
    // Whether a tag name packed as the HTML5 scanner packs it is one that
    // HandleLinkTag reads: a, /a, img, area, base.
    static constexpr uint64_t PackShortName(const char* name)
    {
        uint64_t key = 0;
        for (int i = 0; i < 8 && name[i]; ++i)
            key |= uint64_t(static_cast<unsigned char>(name[i])) << (8 * i);
        return key;
    }
    static constexpr bool IsLinkTagKey(uint64_t low, uint64_t high)
    {
        return high == 0 && (low == PackShortName("a") || low == PackShortName("/a") ||
                             low == PackShortName("img") || low == PackShortName("area") ||
                             low == PackShortName("base"));
    }
    // A tag IsLinkTagKey names, read in shown text while m_bLinkTags: a
    // link opened or closed, an image's alt text written, the base URL
    // taken. attributes: the bytes behind the name up to the tag's '>'.
    void HandleLinkTag(const STag5Key& key, const unsigned char* attributes, size_t length);
    // The same for a lower-cased name; names IsLinkTagKey does not name do
    // nothing.
    void HandleLinkTag(const char* name, const unsigned char* attributes, size_t length);

    // --- tag actions ---
    // Gives a lower-cased tag name its effect (28 names; others do nothing).
    void HandleTag(const char* name);
    // HandleTag for a name of at most TAG_NAME_MAX bytes packed into an
    // integer, first byte lowest (the scanner packs names as it reads them).
    // Inline: a name without an action ends at the look into its slot.
    void HandleTagKey(uint64_t key)
    {
        const size_t slot = TagSlot(key);
        if (TAG_SLOT_KEYS.m_keys[slot] == key)
            RunTagAction(slot);
    }

    // The converter's state, in this order.
    std::string m_strEncoding;     // input encoding: "auto" (or empty) detects it per file, else a label
    std::string m_strOutputEncoding;  // output encoding: "auto" (or empty) writes the mode's own, else a label
    bool m_bLfLineEnds;            // output lines end in LF alone instead of CR LF
    int m_nLayout;                 // LAYOUT_AUTO, LAYOUT_CLASSIC or LAYOUT_HTML5, as the user chose
    int m_nRuby;                   // RUBY_BASE or RUBY_PAREN, as the user chose (HTML5 layout only)
    std::string m_strTransportEncoding;  // the charset the page's transport named (HTTP), or empty; set per
                                   // page by its caller, read after a byte-order mark, before the page's own
    bool m_bKeepHidden;            // the parts a page hides by its attributes are written (HTML5 layout only)
    int m_nLinks;                  // LINKS_NONE, LINKS_INLINE or LINKS_REFS, as the user chose (HTML5 layout only)
    int m_nImages;                 // IMAGES_NONE or IMAGES_ALT, as the user chose (HTML5 layout only)
    int m_nContent;                // CONTENT_ALL or CONTENT_MAIN, as the user chose
    CTextFile m_input;             // the HTML input, opened and closed per file
    // What PrepareFile decided for the last file, for reports: the step, the
    // encoding read, the U+FFFD its decoding put in.
    EDetectStep m_nDetectStep = DETECT_STEP_FALLBACK;
    SEncoding m_readEncoding;
    uint64_t m_nReplaced = 0;
    bool m_bStopped = false;       // the last ConvertOpenFiles ended early on a stop request; set by it
    // The HTML5 layout's state; cleared by Reset, changed by its scanner and tag actions.
    const char* m_pszRawText;      // the raw-text element ("script", ...) whose end tag the scanner looks for; null: none
    int m_nHidden;                 // HIDDEN_NONE, HIDDEN_ELEMENT or HIDDEN_RUBY: the part not shown
    STag5Key m_hiddenKey;          // HIDDEN_ELEMENT: the name that opened it
    int m_nHiddenDepth;            // HIDDEN_ELEMENT: its start tags open inside it, itself included (for an
                                   // element whose end tag may be left out: its nested containers, plus one)
    std::string m_strHiddenName;   // HIDDEN_ELEMENT opened by attributes on a name of TAG5_NAME_MAX bytes or
                                   // more: the name, lower-cased, which counts it instead of m_hiddenKey
    int m_nHiddenImplied;          // HIDDEN_ELEMENT opened by attributes on such an element: its row of the
                                   // table of implied ends; -1: none
    bool m_bHiddenSibling;         // the tag just read ended that hidden part without being its end tag, and
                                   // is to be read again as a tag in shown text
    bool m_bRubyText;              // inside an annotation written in parentheses (RUBY_PAREN)
    bool m_bInCell;                // inside a table cell: blocks and breaks write a blank
    bool m_bInTitle;               // between title and /title: no link marks, no alt text
    bool m_bLinkTags;              // the file is in the HTML5 layout and links or images are written: the
                                   // scanner hands their tags to HandleLinkTag; set by PrepareFile
    bool m_bLinkOpen;              // a link (an a with an href) is open
    bool m_bLinkMarked;            // the open link gets a mark at its end (not javascript:, "#" or empty)
    std::string m_strLinkHref;     // the open link's href as the page writes it, references decoded, trimmed
    std::string m_strLinkUrl;      // and resolved against the base URL
    uint64_t m_nLinkLine;          // m_nLinesEmptied when the link opened
    size_t m_nLinkTextAt;          // the offset in the line where its text began
    bool m_bBaseUrl;               // the page named a base URL (its first base with an href)
    std::string m_strBaseUrl;      // that URL, references decoded, trimmed; empty for none or one longer
                                   // than URL_BASE_MAX
    std::vector<std::string> m_linkTargets;  // LINKS_REFS: the numbered targets, the first number first
    std::unordered_map<std::string, size_t> m_linkNumbers;  // and the number of each
    bool m_bFirstCell;             // the next cell is the first of its row
    int64_t m_nJoinRoom;           // bytes of source lines the scanner may still join to the chunk
    bool m_bLinesInPlace = false;  // the chunk scanned is a line in place, which the classic scanner's
                                   // terminator follows into the next (NextLineInPlace)
    bool m_bLineHeld = false;      // NextLineInPlace read a line that is no chunk in place: m_pHeldLine
    const unsigned char* m_pHeldLine = nullptr;  // that line, as ReadLineInPlace gave it
    uint64_t m_nHeldLength = 0;    // and its length
    // Where StoreKeptRun last looked for a script string's double quote in
    // the chunk scanned: from m_pQuoteFrom up to m_pQuoteEnd (the chunk's
    // end; null: no look in this chunk yet), the first quote being at
    // m_pQuoteFound (m_pQuoteEnd when there is none). Runs behind it in the
    // same chunk take the answer instead of looking again to the end.
    const unsigned char* m_pQuoteFrom = nullptr;
    const unsigned char* m_pQuoteEnd = nullptr;
    const unsigned char* m_pQuoteFound = nullptr;

    // The main-text form (CONTENT_MAIN): the page's text is kept in memory
    // while its blocks are gathered, and the chosen parts written at its end.
    bool m_bMainText = false;      // the file is converted so; set per file by PrepareFile
    CBlockCollector m_blocks;      // the page's blocks
    std::string m_strCaptured;     // the page's text as written so far (CR LF, the mode's encoding)
    bool m_bBlockLink = false;     // an a is open, whose text counts as link text
    uint64_t m_nBlockLinkLine = 0; // m_nLinesEmptied when it opened
    size_t m_nBlockLinkAt = 0;     // the offset in the line where its text began

    // Engine internals.
    std::string m_strChunk;        // the chunk buffer of the loop, reused from file to file
    CShiftJisEncoder m_encoder;     // encodes numeric character references; opened once per job
    bool m_bVectorScan;            // the scanner runs its vector form (the process's kernel set); set once

    // Decides the mode of the file open in m_input (the encoding the user
    // named, or detection), makes its loaded text ready for that mode, and
    // sets up the output encoding. Called by ConvertOpenFiles.
    void PrepareFile();

    // The main-text form: a tag read in shown text (its action run), its
    // name packed as the HTML5 scanner packs it and its attributes, told to
    // the block collector with where the text stands.
    void NoteBlockTag(uint64_t low, uint64_t high, const unsigned char* attributes, size_t length);
    // Where the text written so far ends: the finished lines handed on.
    uint64_t CapturedOffset()
    {
        FlushOutput();
        return m_strCaptured.size();
    }
    // At the end of a page in the main-text form: the title line and the
    // chosen parts of the captured text written to the output, as the
    // output's encoding and line ends ask.
    void WriteMainText();

private:
    // The effect of the tag whose name is in the table's slot.
    void RunTagAction(size_t slot);
    // ScanChunks for every chunk but a line scanned where it lies: line
    // and length are what ReadLineInPlace gave (null: the input cannot be
    // read in place).
    bool ScanOtherChunk(const unsigned char* line, uint64_t length);
    // The loop of ConvertOpenFiles: every chunk up to the end of the input
    // or a stop request (m_bStopped), in the scanner's form bVector, which
    // is chosen once per file.
    template <bool bVector>
    void ScanChunks();
    // The scanner and its text runs for one mode: bPairs is the Shift_JIS
    // mode, where a lead byte takes the byte after it; bVector its vector
    // form (ScanKernels.h), which m_bVectorScan chooses.
    template <bool bPairs, bool bVector>
    void ScanChunkIn(const unsigned char* chunk, size_t length);
    // ScanChunk in the classic layout.
    void ScanChunkClassic(const unsigned char* chunk, size_t length);
    // The scanner of the HTML5 layout, for one mode and one form.
    template <bool bPairs, bool bVector>
    void ScanChunkHtml5(const unsigned char* chunk, size_t length);
    // The chunk loop of the HTML5 layout, where the scanner joins lines
    // itself, for one mode and one form; inline in the loop of
    // ScanChunksHtml5, which calls it for every line.
    template <bool bPairs, bool bVector>
    bool ScanNextChunkHtml5();
    // ScanNextChunkHtml5 for every chunk but a line scanned where it lies:
    // line is what ReadLineInPlace gave (null: the input cannot be read in
    // place; else the line is empty).
    bool ScanOtherChunkHtml5(const unsigned char* line);
    // The loop of ScanChunks in the HTML5 layout.
    template <bool bPairs, bool bVector>
    void ScanChunksHtml5();
    // NextLineInPlace for the HTML5 scanner: a line that is not empty is
    // a chunk in place, given as [base, end) with its room to join.
    bool NextLineInPlaceHtml5(const unsigned char*& base, const unsigned char*& end);
    // The markup at p (a '<' that an ASCII letter, '/', '!' or '?' follows)
    // in the HTML5 layout: a tag (its action run), a comment begun, a
    // declaration or processing instruction skipped; kind is MarkupKind of
    // the byte behind the '<' (ConversionJob.cpp). base and end are the
    // chunk's, moved where a line is joined; bPreAtEnd is set when a "pre"
    // tag's skip ends at the chunk's end, bState where the markup may have
    // begun or ended a part that is not shown (a comment, raw text, a
    // hidden part). bShown: read in shown text (no hidden
    // part open). Returns where scanning goes on.
    template <bool bShown, bool bVector>
    const unsigned char* ReadMarkup(const unsigned char* p, unsigned char kind, const unsigned char*& base,
                                    const unsigned char*& end, bool& bPreAtEnd, bool& bState);
    // A declaration or processing instruction from p (behind its "<!" or
    // "<?") up to and including the next '>', joining lines as a tag does;
    // returns where scanning goes on.
    const unsigned char* SkipDeclaration(const unsigned char* p, const unsigned char*& base,
                                         const unsigned char*& end);
    // Inside a comment from p: its bytes written (comments option, not in a
    // hidden part) or passed over up to and including "-->", looked for from
    // from on; MODE_COMMENT cleared there. Returns where scanning goes on (end
    // when the comment goes on into the next chunk).
    const unsigned char* PassComment(const unsigned char* p, const unsigned char* from, const unsigned char* end);
    // The '<' that ends the raw text at p (the end tag of m_pszRawText), or end.
    const unsigned char* FindRawTextEnd(const unsigned char* p, const unsigned char* end) const;
    // The next '<' in hidden text at p that starts a character, or end.
    template <bool bPairs>
    const unsigned char* SkipHiddenText(const unsigned char* p, const unsigned char* end) const;
    // The line starts and blank lines of the HTML5 layout's blocks: nothing
    // under MODE_NOSPACE, one blank inside a cell, else the line writer's
    // (a blank line where bBlankLine). Used by the tag actions alone.
    void Html5BlockBreak(bool bBlankLine);
    void Html5LineStart() { Html5BlockBreak(false); }
    void Html5BlankLine() { Html5BlockBreak(true); }
    // The value of an attribute as text: references decoded, whitespace as
    // blanks (bCollapse: runs of it as one blank, none at either end; else
    // TAB, LF and CR removed and none at either end), other control bytes
    // dropped, lead bytes paired in the Shift_JIS mode.
    std::string AttributeText(std::string_view value, bool bCollapse);
    // Writes text bytes (AttributeText's) through PutChar, pairs as pairs.
    void PutTextBytes(const std::string& text);
    // The open link ends: its mark written where it gets one.
    void CloseLink();
    // Whether the open link's text, in the line since it opened, is its
    // href or its resolved URL (blanks and markers at either end aside).
    bool LinkTextIsUrl() const;
    // The list of the numbered links at the end of the page.
    void WriteLinkList();
    // Ends a table cell, if one is open, clearing MODE_NOSPACE.
    void EndCell();
    // TrimLineEnd outside MODE_PRE.
    void TrimOutsidePre();
    // An annotation in parentheses: opened with its left parenthesis, closed
    // with its right one.
    void OpenRubyText();
    void CloseRubyText();
    // The lead byte at p and its partner through PutChar (TextRuns.h);
    // returns where scanning goes on.
    inline const unsigned char* PutPair(const unsigned char* p);
    // ReadReference, inline for DecodeReference.
    inline const unsigned char* ReadReferenceIn(const unsigned char* text, SReferenceBytes& bytes);
    // DecodeReference where the bytes cannot go into the line at once: the '&'
    // as text when next is null, else the bytes through PutChar. Returns
    // where scanning goes on.
    const unsigned char* DecodeReferenceAside(const unsigned char* text, const unsigned char* next,
                                           const SReferenceBytes& bytes);
    // Stores the run of text bytes at p as PutChar would while no mode
    // filter applies and the line is not empty; returns the first byte not
    // stored.
    template <bool bPairs, bool bVector>
    const unsigned char* StoreTextRun(const unsigned char* p, const unsigned char* end);
    // StoreTextRun where a filter passes the text (a script's string, a
    // comment that is written) on a line that has begun, outside
    // MODE_NOSPACE: in a script only up to the next double quote, which
    // opens or closes the string.
    template <bool bPairs, bool bVector>
    const unsigned char* StoreKeptRun(const unsigned char* p, const unsigned char* end);
    // Whether PutChar drops every byte in the present mode (a double quote
    // aside, which may open a script string).
    bool DropsText() const
    {
        if (m_nMode & MODE_SCRIPT)
            return !m_bScriptString || !(m_nMode & MODE_QUOTE);
        return (m_nMode & MODE_COMMENT) && !m_bComment;
    }
    // Passes over the bytes at p that PutChar would drop, up to the next one
    // that matters to the scanner (or, in a script, may open a string);
    // returns it.
    template <bool bPairs, bool bVector>
    const unsigned char* SkipDroppedText(const unsigned char* p, const unsigned char* end);
};
