// CBatchWorker: every worker holds its batch's state itself, so two workers
// of one process that convert the same inputs by turns keep their own
// options, mirrored folders, window and counts.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "batch/BatchTestSupport.h"
#include "batch/BatchWorker.h"
#include "batch/MirrorPath.h"

TEST(BatchWorker, TwoWorkersByTurnsKeepTheirOwnState)
{
    CTempFolder root;
    for (const char* folder : {"site", "site/a", "out1", "out2"})
        ASSERT_EQ(mkdir((root / folder).c_str(), 0777), 0) << folder;
    WriteFileBytes(root / "site/a/p.html", "<p>p");
    WriteFileBytes(root / "site/a/q.html", "<hr>");
    std::string site;
    std::string siteA;
    std::string error;
    ASSERT_TRUE(ResolveMirrorRoot(root / "site", site, error)) << error;
    ASSERT_TRUE(ResolveMirrorRoot(root / "site/a", siteA, error)) << error;

    // The same input folder lies one folder below the first worker's root
    // and is the second worker's root itself.
    CRecordingWindow firstWindow;
    CRecordingWindow secondWindow;
    CBatchWorker first;
    first.m_pWindow = &firstWindow;
    first.m_strSaveFolder = root / "out1";
    first.m_strMirrorRoot = site;
    CBatchWorker second;
    second.m_pWindow = &secondWindow;
    second.m_strSaveFolder = root / "out2";
    second.m_strMirrorRoot = siteA;
    second.m_job.m_nPageWidth = 20;
    const std::vector<std::string> inputs = {root / "site/a/p.html", root / "site/a/q.html"};
    for (const std::string& input : inputs) {
        first.ConvertListed(input);
        second.ConvertListed(input);
    }

    EXPECT_EQ(ReadFileBytes(root / "out1/a/p.txt"), "p\r\n");
    EXPECT_EQ(ReadFileBytes(root / "out1/a/q.txt"), std::string(78, '-') + "\r\n");
    EXPECT_EQ(ListFolder(root / "out1"), (std::vector<std::string>{"a"}));
    EXPECT_EQ(ReadFileBytes(root / "out2/p.txt"), "p\r\n");
    EXPECT_EQ(ReadFileBytes(root / "out2/q.txt"), std::string(20, '-') + "\r\n");
    EXPECT_EQ(ListFolder(root / "out2"), (std::vector<std::string>{"p.txt", "q.txt"}));
    for (const CBatchWorker* worker : {&first, &second}) {
        EXPECT_EQ(worker->m_nConvertedFiles, 2);
        EXPECT_EQ(worker->m_nFailedFiles, 0);
    }
    const std::vector<std::string> shown = {"file:" + inputs[0], "file:" + inputs[1]};
    EXPECT_EQ(firstWindow.Calls(), shown);
    EXPECT_EQ(secondWindow.Calls(), shown);
}
