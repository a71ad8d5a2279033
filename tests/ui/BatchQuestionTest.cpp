// Batches of many files in the dialog: the overwrite question answered for
// the rest of the batch, questions in the order of the files, the stop
// button, the result line and the save folder checked before a batch.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "batch/BatchRunner.h"
#include "batch/StringTable.h"
#include "platform/StopRequest.h"
#include "ui/DialogApp.h"
#include "ui/MainDialog.h"

using namespace uitest;

namespace {

// Drops batches of many files on a dialog with a chosen number of workers and checks which
// questions come, in which order, and what each answer does to the outputs and the status line. A
// test writes numbered pages, drops them in one call, takes the boxes through NextBox() and waits
// until RunningBatches() is 0 before it reads the outputs. The status line gets a wait of its own,
// as it may change after the count has reached 0. SaveFolderTest builds on the same fixture for
// the checks that come before a batch starts; their boxes open and close inside OnDropFiles().
class BatchQuestionTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Never leave a worker waiting for an answer.
        CBoxAnswerer answerer(QMessageBox::Cancel);
        // The answerer clicks only while the event loop runs, which this wait provides. The
        // temporary folders go away after it, so every batch has to be over by then.
        EXPECT_TRUE(WaitFor([] { return RunningBatches() == 0; }));
    }

    static std::string Name(int i)
    {
        char name[16];
        // Padding to four digits keeps names in number order when sorted as text: 7 gives "n0007",
        // 12 gives "n0012". The buffer has room for any int.
        std::snprintf(name, sizeof name, "n%04d", i);
        return name;
    }
    // `count` pages whose outputs exist, each with an old text of its own.
    std::vector<std::string> TakenPages(int count)
    {
        std::vector<std::string> files;
        for (int i = 0; i < count; ++i) {
            WriteFile(m_files.File(Name(i) + ".html"), "<p>" + Name(i) + "</p>");
            // With a text per file, page 7 has "old n0007" before and "n0007\r\n" after a
            // conversion, so an output written under another page's name would be noticed.
            WriteFile(m_files.File(Name(i) + ".txt"), "old " + Name(i));
            files.push_back(m_files.File(Name(i) + ".html"));
        }
        return files;
    }
    // The text expected for page i names its output, not the page.
    std::string Question(int i) const
    {
        return FormatText(LoadResString(IDS_OVERWRITE).c_str(), m_files.File(Name(i) + ".txt").c_str());
    }
    // The one open message box, once there is one; null when none comes.
    static QMessageBox* NextBox()
    {
        QMessageBox* found = nullptr;
        // The result of the wait can be ignored: on a timeout the last poll has left `found` null.
        // A box that is still open is returned again, so callers wait for it to go before they ask
        // for the next.
        WaitFor([&] {
            std::vector<QMessageBox*> boxes = OpenMessageBoxes();
            found = boxes.empty() ? nullptr : boxes.front();
            return found != nullptr;
        });
        return found;
    }
    static std::unique_ptr<CMainDialog> OpenWithJobs(unsigned jobs)
    {
        COptionOverrides overrides;
        // Fixes the number of workers, on which the order of work in these tests depends.
        overrides.m_nJobs = jobs;
        return OpenMainDialog(overrides);
    }
    static QString Status(CMainDialog& dialog) { return qobject_cast<QLabel*>(dialog.Control(IDC_STATUS))->text(); }

    CConfigFolder m_config;
    CTempFolder m_files;
};

TEST_F(BatchQuestionTest, SkipAllAnswersEveryQuestionOfTheBatch)
{
    std::vector<std::string> files = TakenPages(200);
    auto dialog = OpenWithJobs(4);
    dialog->OnDropFiles(files);

    QMessageBox* box = NextBox();
    ASSERT_NE(box, nullptr);
    // Several workers can reach a taken output at about the same time, yet the first question must
    // be about the first file dropped.
    EXPECT_EQ(box->text().toStdString(), Question(0));
    ASSERT_NE(box->button(QMessageBox::NoToAll), nullptr);
    EXPECT_EQ(box->button(QMessageBox::NoToAll)->text(), QString::fromUtf8("すべてスキップ"));
    EXPECT_EQ(box->button(QMessageBox::YesToAll)->text(), QString::fromUtf8("すべて上書き"));
    ASSERT_TRUE(Answer(box, QMessageBox::NoToAll));

    // No other question comes; every old output stays as it was.
    int nMoreBoxes = 0;
    ASSERT_TRUE(WaitFor([&] {
        // Adds up the open boxes at each poll, so one box seen in three polls counts 3. Only a sum
        // of 0 has a clear meaning: no further question was seen.
        nMoreBoxes += static_cast<int>(OpenMessageBoxes().size());
        return RunningBatches() == 0;
    }));
    EXPECT_EQ(nMoreBoxes, 0);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(ReadFile(m_files.File(Name(i) + ".txt")), "old " + Name(i)) << i;
    // The converted count is shown even when it is 0.
    ASSERT_TRUE(WaitFor([&] { return Status(*dialog) == QString::fromUtf8("完了: 0 件を変換、200 件をスキップ"); }));
}

TEST_F(BatchQuestionTest, OverwriteAllAfterOneOkReplacesTheRest)
{
    std::vector<std::string> files = TakenPages(200);
    auto dialog = OpenWithJobs(4);
    dialog->OnDropFiles(files);

    std::vector<std::string> asked;
    // Ok settles page 0 alone, so a second question must follow; YesToAll there covers page 1 and
    // the 198 pages after it.
    for (QMessageBox::StandardButton button : {QMessageBox::Ok, QMessageBox::YesToAll}) {
        QMessageBox* box = NextBox();
        ASSERT_NE(box, nullptr);
        asked.push_back(box->text().toStdString());
        ASSERT_TRUE(Answer(box, button));
        // Without this wait NextBox() could return the box just answered, and its text would be
        // noted twice.
        ASSERT_TRUE(WaitFor([&] { return OpenMessageBoxes().empty() || OpenMessageBoxes().front() != box; }));
    }
    int nMoreBoxes = 0;
    ASSERT_TRUE(WaitFor([&] {
        nMoreBoxes += static_cast<int>(OpenMessageBoxes().size());
        return RunningBatches() == 0;
    }));
    EXPECT_EQ(nMoreBoxes, 0);
    EXPECT_EQ(asked, (std::vector<std::string>{Question(0), Question(1)}));
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(ReadFile(m_files.File(Name(i) + ".txt")), Name(i) + "\r\n") << i;
    // Nothing was skipped, and the line then has no part for skipped files.
    ASSERT_TRUE(WaitFor([&] { return Status(*dialog) == QString::fromUtf8("完了: 200 件を変換"); }));
}

TEST_F(BatchQuestionTest, QuestionsComeInTheOrderOfTheFilesWithEightWorkers)
{
    // Every other page is free, so that the workers get ahead of each other.
    std::vector<std::string> files;
    for (int i = 0; i < 40; ++i) {
        WriteFile(m_files.File(Name(i) + ".html"), "<p>" + Name(i) + "</p>");
        // Even numbers get an old output and so a question, 20 in all; the odd ones can be
        // converted without asking.
        if (i % 2 == 0)
            WriteFile(m_files.File(Name(i) + ".txt"), "old");
        files.push_back(m_files.File(Name(i) + ".html"));
    }
    auto dialog = OpenWithJobs(8);
    dialog->OnDropFiles(files);

    std::vector<std::string> asked;
    std::vector<std::string> expected;
    for (int i = 0; i < 40; i += 2) {
        expected.push_back(Question(i));
        QMessageBox* box = NextBox();
        ASSERT_NE(box, nullptr);
        // One question at a time.
        Pause(5);
        // The pause before this lets a second worker's box appear, if one were to be opened
        // alongside.
        EXPECT_EQ(OpenMessageBoxes().size(), 1u);
        asked.push_back(box->text().toStdString());
        // Ok goes to 0, 4, ... 36 and Cancel to 2, 6, ... 38, ten each. With the 20 free pages
        // that makes 30 converted and 10 skipped, as the status line must say.
        ASSERT_TRUE(Answer(box, i % 4 == 0 ? QMessageBox::Ok : QMessageBox::Cancel));
        ASSERT_TRUE(WaitFor([&] { return OpenMessageBoxes().empty() || OpenMessageBoxes().front() != box; }));
    }
    ASSERT_TRUE(WaitFor([] { return RunningBatches() == 0; }));
    EXPECT_EQ(asked, expected);
    ASSERT_TRUE(WaitFor(
        [&] { return Status(*dialog) == QString::fromUtf8("完了: 30 件を変換、10 件をスキップ"); }));
}

TEST_F(BatchQuestionTest, AQuestionWaitsForAnEarlierFileOfAnotherWorker)
{
    // a.html and a.htm share their output's name and so one worker, which
    // asks about a.txt only once the large a.html is converted; the other
    // worker's question about b.txt, a later file, comes after it.
    {
        // The stream lives in a block of its own, so the file is flushed and closed before the
        // dialog reads it.
        std::ofstream out(m_files.File("a.html"), std::ios::binary);
        for (int i = 0; i < 400000; ++i)
            out << "<p>line " << i << "</p>\n";
    }
    WriteFile(m_files.File("a.htm"), "<p>a</p>");
    WriteFile(m_files.File("b.html"), "<p>b</p>");
    WriteFile(m_files.File("b.txt"), "old");
    auto dialog = OpenWithJobs(2);
    // No a.txt exists yet: a.html creates it, and a.htm then finds it taken. In the order of the
    // drop a.htm is second and b.html third, so the question about a.txt has to come first
    // although b's worker can get to its own much sooner.
    dialog->OnDropFiles({m_files.File("a.html"), m_files.File("a.htm"), m_files.File("b.html")});

    std::vector<std::string> asked;
    for (int n = 0; n < 2; ++n) {
        QMessageBox* box = NextBox();
        ASSERT_NE(box, nullptr);
        asked.push_back(box->text().toStdString());
        ASSERT_TRUE(Answer(box, QMessageBox::Ok));
        ASSERT_TRUE(WaitFor([&] { return OpenMessageBoxes().empty() || OpenMessageBoxes().front() != box; }));
    }
    ASSERT_TRUE(WaitFor([] { return RunningBatches() == 0; }));
    const std::string question = LoadResString(IDS_OVERWRITE);
    EXPECT_EQ(asked, (std::vector<std::string>{FormatText(question.c_str(), m_files.File("a.txt").c_str()),
                                               FormatText(question.c_str(), m_files.File("b.txt").c_str())}));
    // The one-line text of a.htm has replaced the long output of a.html.
    EXPECT_EQ(ReadFile(m_files.File("a.txt")), "a\r\n");
    EXPECT_EQ(ReadFile(m_files.File("b.txt")), "b\r\n");
}

TEST_F(BatchQuestionTest, TheStopButtonEndsTheBatchWithoutAPartialOutput)
{
    WriteFile(m_files.File("a.html"), "<p>a</p>");
    WriteFile(m_files.File("c.html"), "<p>c</p>");
    // The second input is large: its conversion lasts many times longer
    // than the wait for its name to show on the file line.
    const std::string big = m_files.File("b.html");
    {
        std::string lines;
        for (int i = 0; i < 4096; ++i)
            lines += "<p>line " + std::to_string(i) + "</p>\n";
        std::ofstream out(big, std::ios::binary);
        // Whole blocks of 4096 paragraphs are written until the size reaches 48 MiB, so the file
        // ends up at most one block larger.
        while (out.tellp() < 48 * 1024 * 1024)
            out << lines;
    }

    // One worker takes the files in order, so at the stop a.html is done, b.html is under way and
    // c.html has not begun.
    auto dialog = OpenWithJobs(1);
    auto* stop = qobject_cast<QPushButton*>(dialog->Control(IDC_STOP));
    ASSERT_NE(stop, nullptr);
    EXPECT_FALSE(stop->isVisible());
    dialog->OnDropFiles({m_files.File("a.html"), big, m_files.File("c.html")});
    auto* fileLine = qobject_cast<QLabel*>(dialog->Control(IDC_FILENAME));
    // Once the file line shows the big file, a.html is finished and the click falls into the
    // conversion of b.html. The timeout is twice the default.
    ASSERT_TRUE(WaitFor([&] { return stop->isVisible() && fileLine->text().toStdString() == big; }, 30000));
    EXPECT_EQ(stop->text(), QString::fromUtf8("中止"));
    stop->click();
    ASSERT_TRUE(WaitFor([] { return RunningBatches() == 0; }));

    EXPECT_EQ(ReadFile(m_files.File("a.txt")), "a\r\n");
    // Nothing of the stopped file is left, under its name or aside, and
    // nothing of the file after it.
    std::set<std::string> names;
    // Listing the whole folder catches a leftover under whatever name, which a check for b.txt
    // alone would miss.
    for (const auto& entry : std::filesystem::directory_iterator(m_files.Path()))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"a.html", "a.txt", "b.html", "c.html"}));
    // The file broken off and the one never begun both count as not converted: b.html and c.html
    // make 2.
    ASSERT_TRUE(WaitFor([&] { return Status(*dialog) == QString::fromUtf8("中止しました: 1 件を変換、2 件は未変換"); }));
    EXPECT_FALSE(stop->isVisible());
    EXPECT_TRUE(dialog->isVisible());  // the window stays

    // Later batches run again.
    ASSERT_TRUE(WaitFor([] { return !StopRequested(); }));
    dialog->OnDropFiles({m_files.File("c.html")});
    ASSERT_TRUE(WaitFor([&] { return RunningBatches() == 0 && Exists(m_files.File("c.txt")); }));
    EXPECT_EQ(ReadFile(m_files.File("c.txt")), "c\r\n");
}

TEST_F(BatchQuestionTest, TheStopButtonAnswersTheOpenQuestion)
{
    std::vector<std::string> files = TakenPages(3);
    auto dialog = OpenWithJobs(1);
    dialog->OnDropFiles(files);
    // From here the only worker is held by the question about page 0, and pages 1 and 2 have not
    // been begun.
    ASSERT_NE(NextBox(), nullptr);
    qobject_cast<QPushButton*>(dialog->Control(IDC_STOP))->click();
    ASSERT_TRUE(WaitFor([] { return RunningBatches() == 0 && OpenMessageBoxes().empty(); }));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ReadFile(m_files.File(Name(i) + ".txt")), "old " + Name(i)) << i;
    // The page whose question the stop answered counts as skipped, the two behind it as not
    // converted: 0 + 1 + 2 = 3.
    ASSERT_TRUE(WaitFor([&] {
        return Status(*dialog) == QString::fromUtf8("中止しました: 0 件を変換、1 件をスキップ、2 件は未変換");
    }));
}

TEST_F(BatchQuestionTest, TheResultLineCountsAndTheFirstFailureStaysReadable)
{
    std::vector<std::string> files;
    for (int i = 0; i < 5; ++i) {
        WriteFile(m_files.File(Name(i) + ".html"), "<p>x</p>");
        files.push_back(m_files.File(Name(i) + ".html"));
    }
    // The batch becomes n0000, missing1, n0001 to n0004, missing2, taken: a failure early on, with
    // good files after it.
    files.insert(files.begin() + 1, m_files.File("missing1.html"));
    files.push_back(m_files.File("missing2.html"));
    WriteFile(m_files.File("taken.html"), "<p>t</p>");
    WriteFile(m_files.File("taken.txt"), "old");
    files.push_back(m_files.File("taken.html"));

    auto dialog = OpenWithJobs(1);
    std::vector<std::string> texts;
    dialog->OnDropFiles(files);
    // Boxes are answered from within the condition, since the batch cannot end while one is open.
    // A box is noted at each poll that sees it, so exactly three texts also means that each click
    // closed its box at once.
    ASSERT_TRUE(WaitFor([&] {
        for (QMessageBox* box : OpenMessageBoxes()) {
            texts.push_back(box->text().toStdString());
            Answer(box, QMessageBox::Cancel);
        }
        return RunningBatches() == 0;
    }));
    ASSERT_EQ(texts.size(), 3u);
    // Cancel on an error message does not end the batch: the five good pages are all converted,
    // and only the taken one is skipped.
    ASSERT_TRUE(WaitFor(
        [&] { return Status(*dialog) == QString::fromUtf8("完了: 5 件を変換、1 件をスキップ、2 件が失敗"); }));
    // The file line names the first failure and how many more messages came.
    const std::string first =
        FormatText(LoadResString(IDS_CANNOT_OPEN).c_str(), m_files.File("missing1.html").c_str());
    // The "1" stands for the message about missing2.html; the overwrite question about taken.txt
    // is not counted.
    const std::string line = FormatText(LoadResString(IDS_FIRST_MESSAGE_MORE).c_str(), first.c_str(), "1");
    auto* fileLine = qobject_cast<QLabel*>(dialog->Control(IDC_FILENAME));
    EXPECT_EQ(fileLine->toolTip().toStdString(), line);
    EXPECT_EQ(texts[0], first);
}

TEST_F(BatchQuestionTest, GroupedNumbers)
{
    // The rows sit around the first separator, 999 and 1000, and include a number that needs two.
    const struct {
        uint64_t n;
        const char* text;
    } rows[] = {{0, "0"}, {12, "12"}, {999, "999"}, {1000, "1,000"}, {1998, "1,998"}, {123456789, "123,456,789"}};
    for (const auto& row : rows)
        EXPECT_EQ(GroupedNumber(row.n), row.text) << row.n;
}

// --- the save folder -------------------------------------------------------

class SaveFolderTest : public BatchQuestionTest {
protected:
    std::unique_ptr<CMainDialog> OpenWithFolder(const std::string& folder)
    {
        COptionOverrides overrides;
        // Sends the outputs to the given folder instead of leaving them beside their pages.
        overrides.m_bSameFolder = false;
        overrides.m_strSaveFolder = folder;
        return OpenMainDialog(overrides);
    }
};

TEST_F(SaveFolderTest, AMissingFolderIsAskedAboutOnceAndMadeOnRequest)
{
    std::vector<std::string> files = {m_files.File("a.html"), m_files.File("b.html"), m_files.File("c.html")};
    for (const std::string& file : files)
        WriteFile(file, "<p>x</p>");
    // Neither `out` nor `deeper` exists, so creating the folder means making two levels.
    const std::string folder = m_files.File("out/deeper");
    auto dialog = OpenWithFolder(folder);

    // Cancel: nothing is made and nothing converted, and the one box was the only one.
    std::vector<std::string> texts;
    // Queued before the drop because OnDropFiles() returns only after the box is answered; the
    // timer fires in the loop that runs meanwhile.
    QTimer::singleShot(0, [&] {
        QMessageBox* box = NextBox();
        if (!box)
            return;
        texts.push_back(box->text().toStdString());
        box->reject();
    });
    dialog->OnDropFiles(files);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], FormatText(LoadResString(IDS_CREATE_FOLDER).c_str(), folder.c_str()));
    EXPECT_EQ(RunningBatches(), 0);
    // Looks at the upper level, so that a half-made path would be found too.
    EXPECT_FALSE(Exists(m_files.File("out")));

    // Create: the folder is made and every file converted, without another box.
    int nBoxes = 0;
    QTimer::singleShot(0, [&] {
        QMessageBox* box = NextBox();
        if (!box)
            return;
        ++nBoxes;
        // The create button is picked by its label, the text a user sees, rather than by a
        // standard button code.
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == QString::fromUtf8("作成"))
                button->click();
        }
    });
    dialog->OnDropFiles(files);
    EXPECT_EQ(nBoxes, 1);
    // Boxes that open while the batch runs are added to the one already counted, so the total
    // stays 1 only if none was seen. The output of the last file shows that the batch got to its
    // end.
    ASSERT_TRUE(WaitFor([&] {
        nBoxes += static_cast<int>(OpenMessageBoxes().size());
        return RunningBatches() == 0 && Exists(folder + "/c.txt");
    }));
    EXPECT_EQ(nBoxes, 1);
    EXPECT_EQ(ReadFile(folder + "/a.txt"), "x\r\n");
    EXPECT_EQ(ReadFile(folder + "/b.txt"), "x\r\n");
}

TEST_F(SaveFolderTest, AnEmptyFolderFieldOrAFolderThatCannotBeWrittenIsRefused)
{
    WriteFile(m_files.File("a.html"), "<p>x</p>");
    // A plain file in the folder's place fails for every user, whereas missing write permission
    // would not stop root.
    WriteFile(m_files.File("file"), "not a folder");
    const struct {
        std::string folder;
        std::string message;
    } rows[] = {
        {"", LoadResString(IDS_NO_SAVE_FOLDER)},
        {m_files.File("file"), FormatText(LoadResString(IDS_FOLDER_NOT_WRITABLE).c_str(), m_files.File("file").c_str())},
    };
    for (const auto& row : rows) {
        auto dialog = OpenWithFolder(row.folder);
        CBoxAnswerer answerer(QMessageBox::Ok);
        dialog->OnDropFiles({m_files.File("a.html")});
        // Stops here when no box came, since the next line reads the first text.
        ASSERT_EQ(answerer.Texts().size(), 1u) << row.folder;
        EXPECT_EQ(answerer.Texts()[0], row.message);
        EXPECT_EQ(RunningBatches(), 0);
        // A refused folder must not lead to the output being written beside the page instead.
        EXPECT_FALSE(Exists(m_files.File("a.txt")));
        if (row.folder.empty()) {
            // Only the empty field draws the focus to itself. focusWidget() tells which child
            // would get the focus, so it works even if the window is not the active one.
            EXPECT_EQ(dialog->focusWidget(), dialog->Control(IDC_SAVEFOLDER));
        }
    }
}

TEST_F(SaveFolderTest, AnUnattendedRunWhoseFolderIsNotMadeEndsWithStatusOne)
{
    WriteFile(m_files.File("a.html"), "<p>x</p>");
    COptionOverrides overrides;
    overrides.m_bSameFolder = false;
    overrides.m_strSaveFolder = m_files.File("missing");
    // Cancel declines the offer to create the folder; the answerer must be running before
    // RunMainDialog() blocks.
    CBoxAnswerer answerer(QMessageBox::Cancel);
    const int status = RunMainDialog(0, nullptr, {m_files.File("a.html")}, overrides);
    // The page itself is fine and was never tried: a batch that could not begin is enough for
    // status 1, and the run still ends by itself.
    EXPECT_EQ(status, 1);
    EXPECT_EQ(answerer.Texts().size(), 1u);
    EXPECT_FALSE(Exists(m_files.File("missing")));
    EXPECT_FALSE(Exists(m_files.File("a.txt")));
}

}  // namespace
