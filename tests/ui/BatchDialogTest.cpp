// Batches started by the dialog: unattended runs, questions asked from
// workers while other workers run, and closing only after the last batch.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <memory>

#include "DialogTestSupport.h"
#include "batch/BatchRunner.h"
#include "platform/StopRequest.h"
#include "batch/StringTable.h"
#include "ui/AboutDialog.h"
#include "ui/DialogApp.h"
#include "ui/MainDialog.h"

using namespace uitest;

namespace {

// Drives a CMainDialog through the event loop and checks the message boxes, output files and
// RunningBatches() that result. The usual lever is a page whose output already exists: its batch
// stays alive on the overwrite question until the test answers the box, so other batches, a close
// or a stop can be tried meanwhile. Waits go through WaitFor() or Pause(), because boxes and the
// dialog's updates need the event loop that the test itself occupies. Outputs are read only after
// the batch writing them is known to have ended or passed that file.
class BatchDialogTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Never leave a worker waiting for an answer.
        CBoxAnswerer answerer(QMessageBox::Cancel);
        // The fixture's folders are deleted after this, so no batch may outlive it. WaitFor() also
        // runs the loop in which the answerer's timer clicks Cancel.
        EXPECT_TRUE(WaitFor([] { return RunningBatches() == 0; }));
    }

    // A page whose output already exists, so that its batch asks whether to
    // overwrite it and waits for the answer.
    std::string TakenPage(const std::string& name)
    {
        // The page's text is its own name, which makes the outcome readable from the output: for
        // "x", x.txt holds "x\r\n" after a conversion and still "old" when it was left alone.
        WriteFile(m_files.File(name + ".html"), "<p>" + name + "</p>");
        WriteFile(m_files.File(name + ".txt"), "old");
        return m_files.File(name + ".html");
    }
    std::string Question(const std::string& name)
    {
        // Built from the same string resource as the dialog's text and from the output's path, not
        // the page's, so that a box can be matched by its whole text.
        std::string format = LoadResString(IDS_OVERWRITE);
        return FormatText(format.c_str(), m_files.File(name + ".txt").c_str());
    }
    // The open message box asking about `name`, or null.
    QMessageBox* BoxAbout(const std::string& name)
    {
        // Two batches can have a question open at once, so the first box found may belong to the
        // other one. Only visible boxes are listed, hence an answered one gives null.
        for (QMessageBox* box : OpenMessageBoxes()) {
            if (box->text().toStdString() == Question(name))
                return box;
        }
        return nullptr;
    }

    // Constructed with the fixture, so the config folder is in place before a test body creates
    // its dialog.
    CConfigFolder m_config;
    CTempFolder m_files;
};

TEST_F(BatchDialogTest, AnUnattendedRunConvertsItsFilesAndEndsByItself)
{
    WriteFile(m_files.File("a.html"), "<p>first</p>");
    WriteFile(m_files.File("b.html"), "<p>second</p>");
    // A hung run fails the test instead of blocking it.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // Fires inside the loop that RunMainDialog() runs. The dialog is made in there and the test
    // holds no pointer to it, so it is looked up among the top-level widgets.
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        ADD_FAILURE() << "the unattended run did not end";
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<CMainDialog*>(widget))
                dialog->reject();
        }
    });
    watchdog.start(20000);

    // Blocks until the dialog has closed, which is why the results below are checked without a
    // wait.
    int status = RunMainDialog(0, nullptr, {m_files.File("a.html"), m_files.File("b.html")}, COptionOverrides());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFile(m_files.File("a.txt")), "first\r\n");
    EXPECT_EQ(ReadFile(m_files.File("b.txt")), "second\r\n");
    EXPECT_EQ(RunningBatches(), 0);
    EXPECT_FALSE(LoadWindowPosText().empty());  // saved as on any close
}

TEST_F(BatchDialogTest, AnUnattendedRunWithAMissingFileEndsWithStatusOne)
{
    WriteFile(m_files.File("a.html"), "<p>first</p>");
    // Has to exist before RunMainDialog() blocks: its timer then answers the error box from within
    // that call.
    CBoxAnswerer answerer(QMessageBox::Ok);
    int status = RunMainDialog(0, nullptr, {m_files.File("missing.html"), m_files.File("a.html")}, COptionOverrides());
    EXPECT_EQ(status, 1);
    ASSERT_EQ(answerer.Texts().size(), 1u);
    std::string format = LoadResString(IDS_CANNOT_OPEN);
    EXPECT_EQ(answerer.Texts()[0], FormatText(format.c_str(), m_files.File("missing.html").c_str()));
    EXPECT_EQ(answerer.Titles()[0], "Pelto");
    // The missing file came first in the list, so this output shows that a failure does not end
    // the batch.
    EXPECT_EQ(ReadFile(m_files.File("a.txt")), "first\r\n");
}

TEST_F(BatchDialogTest, AnUnattendedRunClosesOnlyAfterABatchDroppedDuringIt)
{
    CMainDialog dialog;
    // With files set before show(), the batch starts without a drop; the wait below sees its
    // question appear.
    dialog.m_files = {TakenPage("x")};
    dialog.show();
    ASSERT_TRUE(WaitFor([&] { return BoxAbout("x") != nullptr; }));

    dialog.OnDropFiles({TakenPage("y")});
    ASSERT_TRUE(WaitFor([&] { return BoxAbout("y") != nullptr; }));
    EXPECT_EQ(RunningBatches(), 2);

    // The unattended batch ends: its done notice asks to close, which waits.
    ASSERT_TRUE(Answer(BoxAbout("x"), QMessageBox::Ok));
    // Two batches were running, so a count of 1 means that x has ended while y still waits on its
    // question.
    ASSERT_TRUE(WaitFor([&] { return dialog.IsClosePending() && RunningBatches() == 1; }));
    // Gives a close that came too early the time to show itself before visibility is checked.
    Pause(200);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(ReadFile(m_files.File("x.txt")), "x\r\n");

    // An about box open when the last batch ends closes with the dialog.
    bool bAboutSeen = false;
    // Created only once the about box has been looked for. An answerer started earlier would click
    // Ok on the question about y within about 10 ms and could end the last batch too soon.
    std::unique_ptr<CBoxAnswerer> answerer;
    // The inner timer is queued before OnAbout() is called, so it can still fire if that call
    // blocks in a loop of its own.
    QTimer::singleShot(0, &dialog, [&] {
        QTimer::singleShot(0, &dialog, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                bAboutSeen = bAboutSeen || (qobject_cast<CAboutDialog*>(widget) && widget->isVisible());
            answerer = std::make_unique<CBoxAnswerer>(QMessageBox::Ok);
        });
        dialog.OnAbout();
    });
    // A non-null answerer proves that the inner timer ran, so bAboutSeen has its final value.
    ASSERT_TRUE(WaitFor([&] { return !dialog.isVisible() && answerer != nullptr; }));
    EXPECT_TRUE(bAboutSeen);
    EXPECT_EQ(ReadFile(m_files.File("y.txt")), "y\r\n");
    EXPECT_EQ(RunningBatches(), 0);
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<CAboutDialog*>(widget) && widget->isVisible());
}

TEST_F(BatchDialogTest, AQuestionFromAWorkerWaitsWhileAnotherWorkerRuns)
{
    WriteFile(m_files.File("p.html"), "<p>p</p>");
    WriteFile(m_files.File("q.html"), "<p>q</p>");
    CMainDialog dialog;
    dialog.show();
    dialog.OnDropFiles({TakenPage("x")});
    ASSERT_TRUE(WaitFor([&] { return BoxAbout("x") != nullptr; }));
    // Kept to compare later: the same box must still be open after the second batch, not a new one
    // with the same text.
    QMessageBox* box = BoxAbout("x");
    EXPECT_EQ(box->windowTitle(), "Pelto");
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(box->standardButtons(),
              QMessageBox::Ok | QMessageBox::YesToAll | QMessageBox::NoToAll | QMessageBox::Cancel);

    // A second batch runs to its end while the first waits for its answer.
    dialog.OnDropFiles({m_files.File("p.html"), m_files.File("q.html")});
    // The count was already 1 before this drop, so it proves nothing alone; q.txt, the last file's
    // output, shows that the second batch ran.
    ASSERT_TRUE(WaitFor([&] { return RunningBatches() == 1 && Exists(m_files.File("q.txt")); }));
    EXPECT_EQ(ReadFile(m_files.File("p.txt")), "p\r\n");
    EXPECT_EQ(ReadFile(m_files.File("q.txt")), "q\r\n");
    EXPECT_EQ(BoxAbout("x"), box);

    ASSERT_TRUE(Answer(box, QMessageBox::Cancel));
    ASSERT_TRUE(WaitFor([] { return RunningBatches() == 0; }));
    EXPECT_EQ(ReadFile(m_files.File("x.txt")), "old");  // not overwritten
}

TEST_F(BatchDialogTest, CloseWaitsForTheRunningBatch)
{
    CMainDialog dialog;
    dialog.show();
    dialog.OnDropFiles({TakenPage("x")});
    ASSERT_TRUE(WaitFor([&] { return BoxAbout("x") != nullptr; }));

    qobject_cast<QPushButton*>(dialog.Control(IDOK))->click();
    EXPECT_TRUE(dialog.IsClosePending());
    Pause(100);
    EXPECT_TRUE(dialog.isVisible());

    ASSERT_TRUE(Answer(BoxAbout("x"), QMessageBox::Ok));
    ASSERT_TRUE(WaitFor([&] { return !dialog.isVisible(); }));
    EXPECT_EQ(RunningBatches(), 0);
    // The result of the OK button survives the wait for the batch.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(ReadFile(m_files.File("x.txt")), "x\r\n");
}

TEST_F(BatchDialogTest, TheProgressBarShowsFilesDoneWhileBatchesRun)
{
    WriteFile(m_files.File("p.html"), "<p>p</p>");
    WriteFile(m_files.File("q.html"), "<p>q</p>");
    CMainDialog dialog;
    dialog.show();
    auto* bar = dialog.findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible());  // at rest the dialog looks as it always has

    // Two batches: one waits on its question, the other's files end.
    dialog.OnDropFiles({TakenPage("x"), m_files.File("p.html")});
    ASSERT_TRUE(WaitFor([&] { return BoxAbout("x") != nullptr; }));
    dialog.OnDropFiles({m_files.File("q.html")});
    // The totals of both batches add up: x, p and q make a maximum of 3, and with x still waiting
    // the value stops at 2.
    ASSERT_TRUE(WaitFor([&] { return bar->value() == 2 && RunningBatches() == 1; }));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), 3);
    EXPECT_GE(bar->geometry().top(), dialog.Control(IDC_STATUS)->geometry().bottom());

    ASSERT_TRUE(Answer(BoxAbout("x"), QMessageBox::Cancel));
    ASSERT_TRUE(WaitFor([&] { return RunningBatches() == 0 && !bar->isVisible(); }));

    // The next batch counts from nothing again.
    WriteFile(m_files.File("r.html"), "<p>r</p>");
    dialog.OnDropFiles({m_files.File("r.html")});
    ASSERT_TRUE(WaitFor([&] { return RunningBatches() == 0; }));
    Pause(50);
    EXPECT_FALSE(bar->isVisible());
    // Had the earlier three files been kept, the maximum would be 4.
    EXPECT_EQ(bar->maximum(), 1);
}

TEST_F(BatchDialogTest, AStopAnswersTheQuestionsSavesAndCloses)
{
    CMainDialog dialog;
    dialog.show();
    dialog.OnDropFiles({TakenPage("x")});
    ASSERT_TRUE(WaitFor([&] { return BoxAbout("x") != nullptr; }));
    // The request is set before the dialog is told of it, so that it is already visible when
    // OnStopSignal() runs.
    RequestStop(15);
    dialog.OnStopSignal();
    // Stored instead of asserted at once: a failing ASSERT returns from the test, and the stop
    // request would stay set for the tests after it.
    bool bClosed = WaitFor([&] { return !dialog.isVisible(); });
    ClearStopRequestForTest();
    ASSERT_TRUE(bClosed);
    EXPECT_EQ(BoxAbout("x"), nullptr);
    EXPECT_EQ(RunningBatches(), 0);
    EXPECT_EQ(ReadFile(m_files.File("x.txt")), "old");
    EXPECT_FALSE(LoadWindowPosText().empty());  // saved as on any close
}

TEST_F(BatchDialogTest, AStopWhileTheCloseWaitsForABatch)
{
    CMainDialog dialog;
    dialog.show();
    dialog.OnDropFiles({TakenPage("x")});
    ASSERT_TRUE(WaitFor([&] { return BoxAbout("x") != nullptr; }));
    // This close waits for an answer that the test never gives; only the stop below can end the
    // batch.
    qobject_cast<QPushButton*>(dialog.Control(IDOK))->click();
    ASSERT_TRUE(dialog.IsClosePending());
    RequestStop(1);
    dialog.OnStopSignal();
    bool bClosed = WaitFor([&] { return !dialog.isVisible(); });
    ClearStopRequestForTest();
    ASSERT_TRUE(bClosed);
    EXPECT_EQ(RunningBatches(), 0);
    EXPECT_EQ(ReadFile(m_files.File("x.txt")), "old");
}

TEST_F(BatchDialogTest, ABatchThatCannotStartIsReported)
{
    WriteFile(m_files.File("a.html"), "<p>a</p>");
    CMainDialog dialog;
    dialog.show();
    // Set around this one drop and reset before the checks, so that a failed check cannot leave it
    // on.
    SetThreadStartFailsForTest(true);
    CBoxAnswerer answerer(QMessageBox::Ok);
    dialog.OnDropFiles({m_files.File("a.html")});
    SetThreadStartFailsForTest(false);
    // Checked with no wait after the drop, so the box must have opened and been answered inside
    // OnDropFiles().
    EXPECT_EQ(answerer.Texts().size(), 1u);
    EXPECT_EQ(RunningBatches(), 0);
    EXPECT_FALSE(Exists(m_files.File("a.txt")));
}

}  // namespace
