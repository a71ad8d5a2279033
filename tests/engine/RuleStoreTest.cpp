// PutRule, which stores a rule behind its first byte as a block, against
// PutChar one byte at a time: in every state of the mode filters, at a line
// start and behind text, with and without list indentation.

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "EngineTestUtil.h"
#include "engine/ConversionJob.h"

namespace {

struct SWriterState {
    uint32_t m_nMode;
    bool m_bScriptString;
    bool m_bComment;
    const char* m_pszBefore;  // put through PutChar first
    bool m_bList;             // one list open: a new line is indented
};

std::string Describe(const SWriterState& state)
{
    return "mode " + std::to_string(state.m_nMode) + (state.m_bScriptString ? " strings" : "") +
           (state.m_bComment ? " comments" : "") + " before \"" + Escape(state.m_pszBefore) + '"' +
           (state.m_bList ? " in a list" : "");
}

// What a fresh job writes for `write` in the state, the line ended behind it.
std::string Written(const SWriterState& state, const std::function<void(CConversionJob&)>& write)
{
    const int fd = memfd_create("pelto-test-writer", MFD_CLOEXEC);
    const int outDup = fd < 0 ? -1 : dup(fd);
    CConversionJob job;
    job.Reset();
    if (outDup < 0 || !job.m_output.Attach(outDup, TF_WRITE | TF_TEXT, "text")) {
        if (fd >= 0)
            close(fd);
        return "<failed>";
    }
    job.m_bScriptString = state.m_bScriptString;
    job.m_bComment = state.m_bComment;
    if (state.m_bList)
        job.m_lists.Push(LIST_UL);
    for (const char* p = state.m_pszBefore; *p; ++p)
        job.PutChar(static_cast<unsigned char>(*p));
    job.m_nMode = state.m_nMode;
    write(job);
    if (job.m_pCursor[-1] != '\n') {
        job.FlushLine();
        job.NewLine();
    }
    job.FlushOutput();
    job.m_output.Close();
    std::string text;
    struct stat st;
    if (fstat(fd, &st) == 0) {
        text.resize(size_t(st.st_size));
        if (pread(fd, text.data(), text.size(), 0) != ssize_t(text.size()))
            text = "<failed>";
    }
    close(fd);
    return text + "|mode " + std::to_string(job.m_nMode);
}

std::vector<SWriterState> AllStates()
{
    const uint32_t modes[] = {0,           MODE_NOSPACE, MODE_PRE,     MODE_CENTER | MODE_NOSPACE,
                              MODE_SCRIPT, MODE_SCRIPT | MODE_QUOTE,   MODE_COMMENT};
    const char* const befores[] = {"", "ab", "a "};
    std::vector<SWriterState> states;
    for (uint32_t mode : modes)
        for (bool bScriptString : {false, true})
            for (bool bComment : {false, true})
                for (const char* before : befores)
                    for (bool bList : {false, true})
                        states.push_back({mode, bScriptString, bComment, before, bList});
    return states;
}

}  // namespace

TEST(RuleStore, AsPutCharForEachByte)
{
    for (const SWriterState& state : AllStates()) {
        for (int64_t count : {-1, 0, 1, 2, 78, 5000}) {
            const std::string expected = Written(state, [&](CConversionJob& job) {
                for (int64_t i = 0; i < count; ++i)
                    job.PutChar('=');
                job.PutChar('\n');
            });
            const std::string rule = Written(state, [&](CConversionJob& job) { job.PutRule('=', count); });
            ASSERT_EQ(rule, expected) << Describe(state) << " count " << count;
        }
    }
}
