#include "PlainConversion.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "encoding/ShiftJis.h"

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
            p = ReadTagName(p + 1, name, TAG_NAME_SIZE);
            job.HandleTag(name);
            // Up to and including the '>', double-byte characters as pairs.
            while (*p && *p != '>')
                p += (bPairs && IsLeadByte(*p) && p[1]) ? 2 : 1;
            if (*p == '>')
                ++p;
        } else if (c == '>') {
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
    for (;;) {
        const uint64_t n = job.ReadChunk(chunk, CHUNK_ROOM);
        if (n > 1 || (n == 1 && !job.m_input.IsEOF())) {
            ScanChunkPlain(job, reinterpret_cast<const unsigned char*>(chunk.c_str()));
            continue;
        }
        break;
    }
    // The last line ends whatever the mode.
    if (job.m_pCursor[-1] != '\n') {
        job.FlushLine();
        job.NewLine();
    }
    if (!job.m_bPlainOutput) {
        std::string rest;
        job.m_outputEncoder.Finish(rest);
        if (!rest.empty())
            job.m_output.WriteBytes(rest.data(), rest.size());
    }
}

std::string ConvertInMemory(CConversionJob& job, const std::string& html, bool bPlain)
{
    const int in = memfd_create("pelto-test-in", MFD_CLOEXEC);
    const int out = memfd_create("pelto-test-out", MFD_CLOEXEC);
    if (in < 0 || out < 0)
        return "<failed>";
    const bool written = write(in, html.data(), html.size()) == ssize_t(html.size()) && lseek(in, 0, SEEK_SET) == 0;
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
    job.m_output.Close();
    job.m_input.Close();
    std::string text;
    struct stat st;
    if (!job.m_output.WriteFailed() && fstat(out, &st) == 0) {
        text.resize(size_t(st.st_size));
        if (pread(out, text.data(), text.size(), 0) != ssize_t(text.size()))
            text = "<failed>";
    } else {
        text = "<failed>";
    }
    close(out);
    return text;
}
