// The keyboard focus under a real window manager: every question of a batch
// is the active window when it appears and takes the keys, so that one key
// a question answers them all, at a key a second or as fast as they come; after the
// last one the main window has the keys again. Run by
// tests/ui/under_window_manager.sh (Xvfb, openbox, and xdotool pressing the
// keys as another X client); elsewhere these tests are skipped.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QWindow>

#include <cstdlib>
#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "batch/BatchRunner.h"
#include "batch/StringTable.h"
#include "ui/MainDialog.h"

using namespace uitest;

namespace {

class FocusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != "xcb" || !std::getenv("PELTO_WINDOW_MANAGER"))
            GTEST_SKIP() << "needs an X server with a window manager (tests/ui/under_window_manager.sh)";
    }
    void TearDown() override
    {
        CBoxAnswerer answerer(QMessageBox::Cancel);
        EXPECT_TRUE(WaitFor([] { return RunningBatches() == 0; }));
    }
    // Presses `key` as the user would: the X server sends it to the window
    // that has its focus.
    static bool Press(const char* key)
    {
        const std::string command = std::string("xdotool key ") + key;
        return std::system(command.c_str()) == 0;
    }
    // Whether the X server's focus is on `widget`'s window.
    static bool HasFocus(QWidget* widget)
    {
        return widget->windowHandle() && QGuiApplication::focusWindow() == widget->windowHandle();
    }

    CConfigFolder m_config;
    CTempFolder m_files;
};

TEST_F(FocusTest, EveryQuestionTakesTheKeysAndGivesThemBack)
{
    std::vector<std::string> files;
    for (int i = 0; i < 20; ++i) {
        const std::string name = m_files.File("p" + std::to_string(100 + i));
        WriteFile(name + ".html", "<p>new</p>");
        WriteFile(name + ".txt", "old");
        files.push_back(name + ".html");
    }
    COptionOverrides overrides;
    overrides.m_nJobs = 4;
    auto dialog = OpenMainDialog(overrides);
    ASSERT_TRUE(WaitFor([&] { return HasFocus(dialog.get()); }));

    dialog->OnDropFiles(files);
    int nAnswered = 0;
    for (int i = 0; i < 20; ++i) {
        QMessageBox* box = nullptr;
        ASSERT_TRUE(WaitFor([&] {
            std::vector<QMessageBox*> boxes = OpenMessageBoxes();
            box = boxes.empty() ? nullptr : boxes.front();
            return box != nullptr;
        })) << i;
        // The question is the active window and its OK button has the focus
        // as soon as it is up.
        EXPECT_TRUE(WaitFor([&] { return HasFocus(box) && box->focusWidget() == box->button(QMessageBox::Ok); },
                            5000))
            << "question " << i << " without the focus";
        // One key: for the first questions about a second after the question
        // came (when the window manager has long done with it), then at once.
        if (i < 8)
            Pause(800);
        ASSERT_TRUE(Press("Return"));
        QPointer<QMessageBox> guard(box);
        if (WaitFor([&] { return guard.isNull() || !guard->isVisible(); }, 5000))
            ++nAnswered;
        else
            break;
    }
    EXPECT_EQ(nAnswered, 20);
    ASSERT_TRUE(WaitFor([] { return RunningBatches() == 0; }));
    for (const std::string& file : files)
        EXPECT_EQ(ReadFile(file.substr(0, file.size() - 5) + ".txt"), "new\r\n") << file;
    // The keys are the main window's again.
    EXPECT_TRUE(WaitFor([&] { return HasFocus(dialog.get()); }, 5000));
}

}  // namespace
