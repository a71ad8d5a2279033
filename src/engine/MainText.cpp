// The main-text form of the job: the tags the block collector reads, the
// link text it counts, and the chosen parts of the captured text written
// out at the end of the page.

#include <string>
#include <string_view>

#include "encoding/AsciiText.h"
#include "encoding/EncodingDetect.h"
#include "engine/ContentChoice.h"
#include "engine/ConversionJob.h"

void CConversionJob::NoteBlockTag(uint64_t low, uint64_t high, const unsigned char* attributes, size_t length)
{
    if (low == PackShortName("a") && high == 0) {
        m_bBlockLink = true;
        m_nBlockLinkLine = m_nLinesEmptied;
        m_nBlockLinkAt = size_t(m_pCursor - m_pLineStart);
        return;
    }
    if (low == PackShortName("/a") && high == 0) {
        if (!m_bBlockLink)
            return;
        m_bBlockLink = false;
        // The link's text on the line where it ends (from its start where
        // that is the same line).
        const size_t lineLength = size_t(m_pCursor - m_pLineStart);
        const size_t from = m_nBlockLinkLine == m_nLinesEmptied && m_nBlockLinkAt <= lineLength ? m_nBlockLinkAt : 0;
        STextWeight weight;
        WeighText(m_pLineStart + from, lineLength - from, m_bUnicode, weight);
        m_blocks.AddLinkWeight(weight.m_nWeight);
        return;
    }
    if (low == PackShortName("title") && high == 0) {
        m_blocks.TitleAt(CapturedOffset());
        return;
    }
    EBlockKind kind;
    bool bEnd = false;
    if (CBlockCollector::FindBlock(low, high, kind, bEnd))
        m_blocks.Tag(kind, bEnd, attributes, length, CapturedOffset());
}

namespace {

// Appends the lines of [text, text + length) to out, a blank line between
// two lines with text at most, none ahead of the first; bBlank: the last
// line out holds is blank (or out holds none).
void AppendLines(const char* text, size_t length, std::string& out, bool& bBlank, bool& bAny)
{
    size_t i = 0;
    while (i < length) {
        size_t end = i;
        while (end < length && text[end] != '\n')
            ++end;
        size_t stop = end;
        if (stop > i && text[stop - 1] == '\r')
            --stop;
        bool bEmpty = true;
        for (size_t k = i; k < stop && bEmpty; ++k)
            bEmpty = text[k] == ' ';
        if (bEmpty) {
            if (bAny && !bBlank) {
                out += "\r\n";
                bBlank = true;
            }
        } else {
            out.append(text + i, stop - i);
            out += "\r\n";
            bBlank = false;
            bAny = true;
        }
        i = end + 1;
    }
}

}  // namespace

void CConversionJob::WriteMainText()
{
    m_pCapture = nullptr;
    // The output's own encoding and line ends again.
    SEncoding target;
    const bool bTarget = !m_strOutputEncoding.empty() && StrICmp(m_strOutputEncoding.c_str(), "auto") != 0 &&
                         LookUpOutputLabel(m_strOutputEncoding, target);
    m_outputEncoder.Begin(m_bUnicode, bTarget ? &target : nullptr, m_bLfLineEnds);
    m_bPlainOutput = m_outputEncoder.IsPlain();

    const std::string& text = m_strCaptured;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::vector<CTextRange> ranges = ChooseMainText(m_blocks, bytes, text.size(), m_bUnicode);
    std::string out;
    if (ranges.size() == 1 && ranges[0].first == 0 && ranges[0].second == text.size()) {
        // No clear main part: the whole text, as the HTML5 layout writes it.
        out = text;
    } else {
        // The title line first, then the chosen parts.
        size_t titleEnd = 0;
        bool bBlank = true;
        bool bAny = false;
        if (m_blocks.HasTitle() && m_blocks.TitleOffset() < text.size()) {
            const size_t from = size_t(m_blocks.TitleOffset());
            const size_t lf = text.find('\n', from);
            titleEnd = lf == std::string::npos ? text.size() : lf + 1;
            AppendLines(text.data() + from, titleEnd - from, out, bBlank, bAny);
            if (bAny) {
                out += "\r\n";
                bBlank = true;
            }
        }
        for (const CTextRange& range : ranges) {
            const size_t from = std::max(size_t(range.first), titleEnd);
            const size_t to = size_t(range.second);
            if (from < to)
                AppendLines(text.data() + from, to - from, out, bBlank, bAny);
        }
        // No blank line at the end.
        if (bBlank && out.size() >= 4 && out.compare(out.size() - 4, 4, "\r\n\r\n") == 0)
            out.resize(out.size() - 2);
    }
    if (m_bPlainOutput) {
        m_output.WriteBytes(out.data(), out.size());
        return;
    }
    std::string lines;
    lines.reserve(out.size());
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n')
            continue;
        lines += out[i];
    }
    WriteEncoded(lines.data(), lines.size());
}
