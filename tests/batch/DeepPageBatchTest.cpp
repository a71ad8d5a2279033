// A page nested far deeper than its lists indent, in a batch with others:
// the batch converts every file, says it is done and leaves no temporary
// file behind.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/BatchTestSupport.h"
#include "batch/ChildProcess.h"

namespace {

class DeepPageBatch : public CChildFolderTest {};

std::string Repeated(const std::string& text, size_t count)
{
    std::string result;
    for (size_t i = 0; i < count; ++i)
        result += text;
    return result;
}

}  // namespace

TEST_F(DeepPageBatch, EveryFileIsConvertedAndNothingIsLeftBehind)
{
    const size_t levels = 20000;
    WriteFileBytes(Work("ok.html"), "<p>ok");
    WriteFileBytes(Work("nest.html"), Repeated("<ul><li>x", levels));
    WriteFileBytes(Work("later.html"), "<p>later");
    CChildProcess child(Setup({"--console", "--overwrite", "--jobs", "1", "ok.html", "nest.html", "later.html"}));
    EXPECT_EQ(child.Wait(), 0);
    const std::string err = child.Err();
    EXPECT_NE(err.find("Done."), std::string::npos) << err;
    EXPECT_EQ(ListFolder(m_strWork), (std::vector<std::string>{"later.html", "later.txt", "nest.html", "nest.txt",
                                                                "ok.html", "ok.txt"}));
    EXPECT_EQ(ReadFileBytes(Work("ok.txt")), "ok\r\n");
    EXPECT_EQ(ReadFileBytes(Work("later.txt")), "later\r\n");
    // One line per level: its indentation (98 columns at most), the bullet,
    // the text and the line end.
    const std::string nest = ReadFileBytes(Work("nest.txt"));
    EXPECT_LE(nest.size(), 103 * levels);
    EXPECT_EQ(nest.substr(nest.size() - 103), std::string(98, ' ') + "\x81\x45x\r\n");
}
