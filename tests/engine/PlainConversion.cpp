/*
 * Converts a page by walking its bytes one at a time on top of a CConversionJob, or hands the same
 * page to the job's own ConvertOpenFiles, so that the two results can be compared. ConvertInMemory
 * puts the page into a memory file, attaches input and output to the job, runs one of the two ways
 * and reads the text back. The plain way prepares the file, feeds it chunk by chunk to the HTML5
 * walk or the classic one, and then flushes the last line and the encoder. What must last from one
 * chunk to the next, such as an open comment, raw text or a hidden part, is kept in the job and
 * not in the walk.
 */
#include "PlainConversion.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>

#include "encoding/ShiftJis.h"
#include "engine/HiddenAttributes.h"

namespace {

// Whether p begins "</script" in any case.
bool IsScriptEnd(const unsigned char* p)
{
    if (p[0] != '<' || p[1] != '/')
        return false;
    // Stops at the first difference, so the zero byte at the end of the text is never passed: for
    // "</scr" the fourth round compares 0 with 'i' and gives false.
    for (int i = 0; i < 6; ++i) {
        if (std::tolower(p[2 + i]) != "script"[i])
            return false;
    }
    return true;
}

// Unlike std::isspace, this leaves out the vertical tab.
bool IsHtmlSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// The HTML5 layout's walk of one chunk, byte by byte, joining the next
// source lines onto it while a tag is open at its end (room: the bytes of
// lines that may still be joined).
class CHtml5PlainScan {
public:
    // The chunk is the caller's string and grows while tags are joined. A first line longer than
    // the room makes the room negative, which Join takes as none left.
    CHtml5PlainScan(CConversionJob& job, std::string& chunk, int64_t room)
        : m_job(job), m_chunk(chunk), m_nRoom(room), m_bPairs(!job.m_bUnicode)
    {
    }

    // Each round takes the first state that holds: raw text, an open comment, a hidden part, then
    // plain text. The order matters, as a '<' in raw text or in a comment must not be read as a
    // tag.
    void Run()
    {
        CConversionJob& job = m_job;
        // The source line break before this chunk goes out as a soft-break marker instead of a
        // blank. At the start of an output line there is nothing to join, so none is written.
        if (!(job.m_nMode & (MODE_PRE | MODE_NOSPACE)) && !job.m_pszRawText && job.m_nHidden == HIDDEN_NONE &&
            job.m_pCursor[-1] != '\n') {
            job.PutChar(MARK_LEAD);
            job.PutChar(MARK_SOFTBREAK);
        }
        size_t i = 0;
        size_t commentFrom = 0;  // where the "-->" of a comment is looked for
        for (;;) {
            if (job.m_pszRawText) {
                while (i < m_chunk.size() && !IsRawTextEnd(i))
                    ++i;
                if (i >= m_chunk.size())
                    break;
                // Cleared before the call, so that the walk doesn't stay in raw text once the end
                // tag has been read.
                job.m_pszRawText = nullptr;
                i = Markup(i, commentFrom);
            } else if (job.m_nMode & MODE_COMMENT) {
                // A comment that isn't written is still walked, since its end has to be found.
                const bool bWritten = job.m_bComment && job.m_nHidden == HIDDEN_NONE;
                bool bClosed = false;
                for (; i < m_chunk.size(); ++i) {
                    const unsigned char c = At(i);
                    if (bWritten && m_bPairs && IsLeadByte(c)) {
                        // As in text: the byte after it is its partner, a
                        // blank at the chunk's end. A '>' that ends the
                        // comment follows a '-', which is no lead byte, so
                        // it is never a partner.
                        job.PutChar(c);
                        if (i + 1 < m_chunk.size())
                            job.PutChar(At(++i));
                        else
                            job.PutChar(' ');
                        continue;
                    }
                    if (bWritten && c >= 0x20)
                        job.PutChar(c);
                    else if (bWritten && c == '\t')
                        job.PutChar((job.m_nMode & MODE_PRE) ? '\t' : ' ');
                    // The two dashes must not lie before commentFrom, which is the first dash of
                    // "<!--". In "<!-->" at 0 that is 2, so the '>' at 4 already closes the
                    // comment. In a chunk that begins inside a comment, both dashes must be in
                    // that chunk.
                    if (c == '>' && i >= commentFrom + 2 && At(i - 1) == '-' && At(i - 2) == '-') {
                        bClosed = true;
                        ++i;
                        break;
                    }
                }
                commentFrom = 0;
                if (!bClosed)
                    break;
                job.m_nMode &= ~MODE_COMMENT;
            } else if (job.m_nHidden != HIDDEN_NONE) {
                if (i >= m_chunk.size())
                    break;
                const unsigned char c = At(i);
                // A lead byte at the chunk's end takes i one past it, which is why the end is
                // tested with >= and At gives 0 there.
                if (m_bPairs && IsLeadByte(c))
                    i += 2;
                else if (c == '<' && IsMarkup(At(i + 1)))
                    i = Markup(i, commentFrom);
                else
                    ++i;
            } else {
                if (i >= m_chunk.size())
                    break;
                const unsigned char c = At(i);
                if (c < 0x20) {
                    if (c == '\t')
                        job.PutChar((job.m_nMode & MODE_PRE) ? '\t' : ' ');
                    ++i;
                } else if (c == '<') {
                    // In "a < b" a blank follows the '<', so it is written as text.
                    if (IsMarkup(At(i + 1))) {
                        i = Markup(i, commentFrom);
                    } else {
                        job.PutChar('<');
                        ++i;
                    }
                } else if (c == '&') {
                    SReferenceBytes bytes;
                    const unsigned char* text = reinterpret_cast<const unsigned char*>(m_chunk.c_str()) + i + 1;
                    // A null return means that no reference was read, and then only the '&' is
                    // used up; what follows it is walked as usual text.
                    if (const unsigned char* next = job.ReadReference(text, bytes)) {
                        for (size_t k = 0; k < bytes.m_nLength; ++k)
                            job.PutChar(bytes.At(k));
                        i = size_t(next - reinterpret_cast<const unsigned char*>(m_chunk.c_str()));
                    } else {
                        job.PutChar('&');
                        ++i;
                    }
                } else if (m_bPairs && IsLeadByte(c)) {
                    job.PutChar(c);
                    if (i + 1 >= m_chunk.size()) {
                        job.PutChar(' ');
                        break;
                    }
                    job.PutChar(At(i + 1));
                    i += 2;
                } else {
                    job.PutChar(c);
                    ++i;
                }
            }
        }
        // A chunk ends where a source line ends, which is a line break in preformatted text. It is
        // left out when the tag that set m_bPreAtEnd was the last thing in the chunk, so no empty
        // line comes first.
        if ((job.m_nMode & MODE_PRE) && !m_bPreAtEnd && !job.m_pszRawText && job.m_nHidden == HIDDEN_NONE)
            job.PutChar('\n');
    }

private:
    // Gives 0 behind the end, so the walk can look ahead without a test of its own. The cast keeps
    // bytes from 0x80 up from turning negative.
    unsigned char At(size_t i) const { return i < m_chunk.size() ? static_cast<unsigned char>(m_chunk[i]) : 0; }

    static bool IsMarkup(unsigned char c)
    {
        return std::isalpha(c) || c == '/' || c == '!' || c == '?';
    }

    // Call this only while m_pszRawText is set, as a string is made from it. Only the page's bytes
    // are lowered, so the name has to be in lower case. The byte behind the name counts too:
    // "</scripts>" does not end "script".
    bool IsRawTextEnd(size_t i) const
    {
        const std::string name = m_job.m_pszRawText;
        if (At(i) != '<' || At(i + 1) != '/')
            return false;
        for (size_t k = 0; k < name.size(); ++k) {
            if (std::tolower(At(i + 2 + k)) != name[k])
                return false;
        }
        const size_t behind = i + 2 + name.size();
        const unsigned char c = At(behind);
        return behind == m_chunk.size() || IsHtmlSpace(c) || c == '/' || c == '>';
    }

    // The next source line behind a line break, while there is room.
    bool Join()
    {
        if (m_nRoom <= 0)
            return false;
        // Growing the chunk can move its bytes, so the walk keeps indexes across a join and takes
        // pointers only afterwards.
        m_chunk += '\n';
        const uint64_t n = m_job.m_input.ReadWholeLine(m_chunk);
        if (n <= 1) {
            m_chunk.pop_back();
            // With no room left, later calls return at once and don't try the input again.
            m_nRoom = 0;
            return false;
        }
        m_nRoom -= int64_t(n);
        return true;
    }

    // Whether byte k is in the chunk, joining lines as long as it is not.
    bool Reach(size_t k)
    {
        while (k >= m_chunk.size()) {
            if (!Join())
                return false;
        }
        return true;
    }

    // The markup at i; returns where the walk goes on.
    size_t Markup(size_t i, size_t& commentFrom)
    {
        if (At(i + 1) == '!' && At(i + 2) == '-' && At(i + 3) == '-') {
            m_job.m_nMode |= MODE_COMMENT;
            commentFrom = i + 2;
            // Returns the same place, so the comment branch in Run walks the "<!--" itself and
            // writes it when comments are written.
            return i;
        }
        if (At(i + 1) == '!' || At(i + 1) == '?') {
            size_t k = i + 2;
            while (Reach(k) && At(k) != '>')
                ++k;
            return k < m_chunk.size() ? k + 1 : m_chunk.size();
        }
        size_t k = i + 1;
        std::string name;
        if (At(k) == '/') {
            name += '/';
            ++k;
        }
        // An end tag keeps its slash, so "</P>" gives "/p", while "<br/>" gives "br" and leaves
        // the slash to the self-closing test. The name is never empty here, so name[0] can be read
        // below.
        while (name.size() < TAG_NAME_SIZE - 1 && At(k) > 0x20 && At(k) < 0x80 && At(k) != '>' && At(k) != '/') {
            name += char(std::tolower(At(k)));
            ++k;
        }
        const size_t attributesStart = k;
        size_t attributes = k;
        bool bCut = false;
        for (;;) {
            if (!Reach(k)) {
                bCut = true;
                break;
            }
            const unsigned char c = At(k);
            if (c == '>')
                break;
            if (c == '"' || c == '\'') {
                size_t j = k;
                while (j > attributes && IsHtmlSpace(At(j - 1)))
                    --j;
                // A quote opens a value only behind a '=', with blanks allowed between them. In <a
                // b="x>y"> the quote at 5 follows the '=' at 4, so the '>' at 7 is skipped and the
                // tag ends at 10. In <a b=c"d> the quote is a plain character. The search back
                // stops at the end of the last quoted value.
                if (j > attributes && At(j - 1) == '=') {
                    ++k;
                    for (;;) {
                        if (!Reach(k)) {
                            bCut = true;
                            break;
                        }
                        if (At(k) == c)
                            break;
                        ++k;
                    }
                    if (bCut)
                        break;
                    attributes = k + 1;
                }
            }
            ++k;
        }
        const bool bSelfClosing = !bCut && At(k - 1) == '/';
        // A tag that never closes uses up the rest of the chunk but is still handled by its name.
        const size_t next = bCut ? m_chunk.size() : k + 1;
        // A start tag whose attributes hide its element, outside a hidden
        // part, or where it ends the hidden part around it without being
        // its end tag.
        const size_t attributesEnd = bCut ? m_chunk.size() : k;
        const auto hides = [&] {
            return name[0] != '/' && !m_job.m_bKeepHidden && attributesEnd > attributesStart &&
                   HidesByAttributes(reinterpret_cast<const unsigned char*>(m_chunk.data()) + attributesStart,
                                     attributesEnd - attributesStart) &&
                   m_job.HideHtml5Element(name.c_str(), bSelfClosing);
        };
        if (m_job.m_nHidden == HIDDEN_NONE && hides())
            return next;
        if (m_job.m_nHidden == HIDDEN_NONE && m_job.m_bLinkTags) {
            m_job.HandleLinkTag(name.c_str(), reinterpret_cast<const unsigned char*>(m_chunk.data()) + attributesStart,
                                attributesEnd - attributesStart);
        }
        // Called in a hidden part as well, because the job has to see the tags there to know where
        // the part ends.
        bool bPre = m_job.HandleHtml5Tag(name.c_str(), bSelfClosing);
        // The tag has just ended the hidden part around it, so it is now taken as one outside: it
        // may hide its own element, or else goes to the handler a second time. The flag is cleared
        // first so that it can't act on a later tag.
        if (m_job.m_bHiddenSibling) {
            m_job.m_bHiddenSibling = false;
            if (!hides())
                bPre = m_job.HandleHtml5Tag(name.c_str(), bSelfClosing);
        }
        if (bPre && next == m_chunk.size())
            m_bPreAtEnd = true;
        return next;
    }

    CConversionJob& m_job;
    std::string& m_chunk;
    int64_t m_nRoom;
    bool m_bPairs;
    // Lasts for one chunk, as each chunk gets a scan of its own.
    bool m_bPreAtEnd = false;
};

}  // namespace

// The chunk must end in a zero byte, which stops the walk.
void ScanChunkPlain(CConversionJob& job, const unsigned char* chunk)
{
    // Lead bytes take the byte after them in the Shift_JIS mode only.
    const bool bPairs = !job.m_bUnicode;
    if (!(job.m_nMode & MODE_PRE) && job.m_pCursor[-1] != '\n') {
        job.PutChar(MARK_LEAD);
        job.PutChar(MARK_SOFTBREAK);
    }
    const unsigned char* p = chunk;
    char name[TAG_NAME_SIZE];
    while (unsigned char c = *p) {
        if (c < 0x20) {
            if (c == '\t')
                job.PutChar((job.m_nMode & MODE_PRE) ? '\t' : ' ');
            ++p;
        } else if (c == '<') {
            if (p[1] == '!' && p[2] == '-' && p[3] == '-') {
                job.m_nMode |= MODE_COMMENT;
                job.PutChar('<');
                ++p;
                continue;
            }
            const unsigned char* const tag = p;
            p = ReadTagName(p + 1, name, TAG_NAME_SIZE);
            job.HandleTag(name);
            // Up to and including the '>', double-byte characters as pairs.
            // With a comment or a script open the walk covers the name too:
            // with a comment open, a '>' whose two bytes before it in the
            // tag are "--" stops the skip and is read as text; with a script
            // open, the skip stops before "</script" (any case).
            const uint32_t mode = job.m_nMode;
            if (mode & (MODE_COMMENT | MODE_SCRIPT))
                p = tag + 1;  // the name is walked too
            bool bEndsComment = false;
            while (*p && *p != '>') {
                if ((mode & MODE_SCRIPT) && IsScriptEnd(p))
                    break;
                p += (bPairs && IsLeadByte(*p) && p[1]) ? 2 : 1;
            }
            // For "<b-->" in a comment the '>' is 4 bytes behind the '<' and follows two dashes,
            // so p stays on it and the next round ends the comment. At least 3 bytes are needed
            // for both dashes to lie behind the '<'.
            if (*p == '>')
                bEndsComment = (mode & MODE_COMMENT) && p - tag >= 3 && p[-1] == '-' && p[-2] == '-';
            if (*p == '>' && !bEndsComment)
                ++p;
        } else if (c == '>') {
            // Written before the mode changes, so it still goes out under the comment's mode. The
            // whole mode is then set to 0, not just the comment bit.
            job.PutChar('>');
            if (p - chunk >= 2 && p[-1] == '-' && p[-2] == '-')
                job.m_nMode = 0;
            ++p;
        } else if (c == '&') {
            // The bytes of the reference one by one, or the '&' as text.
            SReferenceBytes bytes;
            if (const unsigned char* next = job.ReadReference(p + 1, bytes)) {
                for (size_t i = 0; i < bytes.m_nLength; ++i)
                    job.PutChar(bytes.At(i));
                p = next;
            } else {
                job.PutChar('&');
                ++p;
            }
        } else if (bPairs && IsLeadByte(c)) {
            job.PutChar(c);
            if (!p[1]) {
                job.PutChar(' ');
                break;
            }
            job.PutChar(p[1]);
            p += 2;
        } else {
            job.PutChar(c);
            ++p;
        }
    }
    if (job.m_nMode & MODE_PRE)
        job.PutChar('\n');
}

void ConvertOpenFilesPlain(CConversionJob& job)
{
    job.PrepareFile();
    std::string chunk;
    while (job.m_bHtml5) {
        // One line a chunk; the walk joins more while a tag stays open.
        chunk.clear();
        const uint64_t n = job.m_input.ReadWholeLine(chunk);
        if (n > 1 || (n == 1 && !job.m_input.IsEOF())) {
            CHtml5PlainScan(job, chunk, int64_t(CHUNK_ROOM) - int64_t(n)).Run();
            continue;
        }
        job.EndHtml5File();
        break;
    }
    for (;;) {
        if (job.m_bHtml5)
            break;
        const uint64_t n = job.ReadChunk(chunk, CHUNK_ROOM);
        if (n > 1 || (n == 1 && !job.m_input.IsEOF())) {
            ScanChunkPlain(job, reinterpret_cast<const unsigned char*>(chunk.c_str()));
            continue;
        }
        break;
    }
    // The last line ends whatever the mode.
    if (job.m_pCursor[-1] != '\n') {
        // Blanks at the end of a preformatted line belong to the text, so they are not trimmed.
        if (job.m_bHtml5 && !(job.m_nMode & MODE_PRE))
            job.TrimLineEnd();
        job.FlushLine();
        job.NewLine();
    }
    job.FlushOutput();
    if (!job.m_bPlainOutput) {
        std::string rest;
        // Comes after FlushOutput, since what the encoder still holds belongs behind all the other
        // text.
        job.m_outputEncoder.Finish(rest);
        if (!rest.empty())
            job.m_output.WriteBytes(rest.data(), rest.size());
    }
}

// A failure gives the text "<failed>", so a comparison with an expected page shows it.
std::string ConvertInMemory(CConversionJob& job, const std::string& html, bool bPlain)
{
    const int in = memfd_create("pelto-test-in", MFD_CLOEXEC);
    const int out = memfd_create("pelto-test-out", MFD_CLOEXEC);
    if (in < 0 || out < 0)
        return "<failed>";
    // Writing leaves the file position at the end, so it is set back for the reader.
    const bool written = write(in, html.data(), html.size()) == ssize_t(html.size()) && lseek(in, 0, SEEK_SET) == 0;
    // The job closes its own descriptor; this second one keeps the file alive for reading the
    // result.
    const int outDup = dup(out);
    job.Reset();
    if (!written || outDup < 0 || !job.m_input.Attach(in, TF_OPEN_INPUT, "page") ||
        !job.m_output.Attach(outDup, TF_WRITE | TF_TEXT, "text")) {
        job.m_input.Close();
        close(out);
        return "<failed>";
    }
    if (bPlain)
        ConvertOpenFilesPlain(job);
    else
        job.ConvertOpenFiles();
    // Closed before the result is read and before WriteFailed is asked, so that the last writes
    // are covered too.
    job.m_output.Close();
    job.m_input.Close();
    std::string text;
    struct stat st;
    if (!job.m_output.WriteFailed() && fstat(out, &st) == 0) {
        text.resize(size_t(st.st_size));
        // Reads from offset 0 whatever the position, which the two descriptors share and which the
        // writing has moved.
        if (pread(out, text.data(), text.size(), 0) != ssize_t(text.size()))
            text = "<failed>";
    } else {
        text = "<failed>";
    }
    close(out);
    return text;
}
