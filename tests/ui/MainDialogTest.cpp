// The main dialog's controls and handlers on the offscreen platform: the
// template, the exchange and its failures, folder controls, drops, the
// folder chooser, the arrows and the about box.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>

#include <memory>

#include "DialogTestSupport.h"
#include "batch/BatchRunner.h"
#include "batch/StringTable.h"
#include "ui/AboutDialog.h"
#include "ui/MainDialog.h"

using namespace uitest;

namespace {

// The paragraph becomes a line of text and the hr a line of dashes as long as the page width, so
// the output shows which width a batch used.
const char* const PAGE = "<html><body><p>hello</p><hr></body></html>";

class MainDialogTest : public ::testing::Test {
protected:
    std::unique_ptr<CMainDialog> Open()
    {
        auto dialog = std::make_unique<CMainDialog>();
        dialog->show();
        EXPECT_TRUE(WaitFor([&] { return dialog->isVisible(); }));
        return dialog;
    }
    static QLineEdit* Edit(CMainDialog& dialog, int id) { return qobject_cast<QLineEdit*>(dialog.Control(id)); }
    static QCheckBox* Check(CMainDialog& dialog, int id) { return qobject_cast<QCheckBox*>(dialog.Control(id)); }
    static QString Text(CMainDialog& dialog, int id)
    {
        QWidget* control = dialog.Control(id);
        // The cast picks the reader by the control's real type. An id whose control is of no
        // listed type gives an empty text, which a comparison with "" cannot tell from an empty
        // control.
        if (auto* label = qobject_cast<QLabel*>(control))
            return label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            return button->text();
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            return edit->text();
        return QString();
    }
    // The line an hr is expected to give, with its line end: Dashes(3) is "---" and CR LF.
    static std::string Dashes(unsigned count) { return std::string(count, '-') + "\r\n"; }

    CConfigFolder m_config;
    CTempFolder m_files;
};

TEST_F(MainDialogTest, FollowsTheTemplateAndShowsTheFirstRunDefaults)
{
    auto dialog = Open();
    EXPECT_EQ(dialog->windowTitle(), "Pelto");
    // QIcon has no comparison operator, so the sizes stand in for the icon.
    EXPECT_EQ(dialog->windowIcon().availableSizes(), ApplicationIcon().availableSizes());
    EXPECT_EQ(dialog->windowIcon().availableSizes().size(), 7);
    Qt::WindowFlags flags = dialog->windowFlags();
    // Qt::Dialog contains the bit of Qt::Window, so testing that bit alone would pass for a plain
    // dialog too. Masking out the whole type and comparing tells them apart.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window);  // its own taskbar entry
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    // Either family is accepted, so the test passes with whichever of the two the dialog settles
    // on.
    EXPECT_TRUE(dialog->font().family() == QString::fromUtf8("ＭＳ Ｐゴシック")
                || dialog->font().family() == "IPAPGothic");
    EXPECT_EQ(dialog->font().pointSize(), 9);

    // The test run's locale is Japanese: so is every text.
    EXPECT_EQ(Text(*dialog, IDOK), QString::fromUtf8("閉じる"));
    // The default button is the one that Enter presses in a dialog.
    EXPECT_TRUE(qobject_cast<QPushButton*>(dialog->Control(IDOK))->isDefault());
    EXPECT_EQ(Text(*dialog, IDC_FILENAME), QString::fromUtf8("ここにHTMLファイルをドロップ"));
    EXPECT_EQ(Text(*dialog, IDC_STATUS), QString::fromUtf8("準備完了"));
    EXPECT_EQ(Text(*dialog, IDC_SCRIPT), QString::fromUtf8("SCRIPTタグ内の文字列を取り出す"));
    EXPECT_EQ(Text(*dialog, IDC_COMMENT), QString::fromUtf8("コメントを残す"));
    EXPECT_EQ(Text(*dialog, IDC_SAMEFOLDER), QString::fromUtf8("HTMLと同じフォルダにファイルを保存"));
    EXPECT_EQ(Text(*dialog, IDC_BROWSE), QString::fromUtf8("参照..."));
    EXPECT_EQ(Text(*dialog, IDC_RENAMESAVE), QString::fromUtf8("同名ファイル存在時には名前を変えて保存"));

    // The focus starts on the first control of the layout, top left.
    EXPECT_EQ(dialog->focusWidget(), dialog->Control(IDC_COMMENT));

    EXPECT_EQ(Text(*dialog, IDC_PAGEWIDTH), "78");
    EXPECT_TRUE(Check(*dialog, IDC_SCRIPT)->isChecked());
    EXPECT_FALSE(Check(*dialog, IDC_COMMENT)->isChecked());
    EXPECT_TRUE(Check(*dialog, IDC_SAMEFOLDER)->isChecked());
    // Follows from the checked box above: while files go to the folder of the HTML, the folder's
    // edit and its browse button are disabled.
    EXPECT_FALSE(dialog->Control(IDC_SAVEFOLDER)->isEnabled());
    EXPECT_FALSE(dialog->Control(IDC_BROWSE)->isEnabled());
    EXPECT_EQ(Text(*dialog, IDC_SAVEFOLDER), "");
    EXPECT_FALSE(Check(*dialog, IDC_RENAMESAVE)->isChecked());
}

TEST_F(MainDialogTest, TheSameFolderBoxEnablesAndDisablesTheFolderControls)
{
    auto dialog = Open();
    // click() sends the clicked signal as a user's click does. setChecked() would toggle the box
    // without it.
    Check(*dialog, IDC_SAMEFOLDER)->click();
    // The member has changed without a call to UpdateData here, so the click itself makes the
    // exchange.
    EXPECT_FALSE(dialog->m_bSameFolder);
    EXPECT_TRUE(dialog->Control(IDC_SAVEFOLDER)->isEnabled());
    EXPECT_TRUE(dialog->Control(IDC_BROWSE)->isEnabled());
    Check(*dialog, IDC_SAMEFOLDER)->click();
    EXPECT_TRUE(dialog->m_bSameFolder);
    EXPECT_FALSE(dialog->Control(IDC_SAVEFOLDER)->isEnabled());
    EXPECT_FALSE(dialog->Control(IDC_BROWSE)->isEnabled());
}

TEST_F(MainDialogTest, AFailedExchangeOnTheSameFolderBoxLeavesTheFolderControls)
{
    auto dialog = Open();
    Edit(*dialog, IDC_SAVEFOLDER)->setText("/somewhere");
    // A space between digits makes this no number. Spaces around a number are accepted, as the
    // test of Close shows with " 60 ".
    Edit(*dialog, IDC_PAGEWIDTH)->setText("1 2");
    // The answerer must exist before the click, because the message opens and is answered before
    // click() returns.
    CBoxAnswerer answerer(QMessageBox::Ok);
    Check(*dialog, IDC_SAMEFOLDER)->click();

    ASSERT_EQ(answerer.Texts().size(), 1u);
    EXPECT_EQ(answerer.Texts()[0], FormatText(LoadResString(IDS_PAGE_WIDTH_RANGE).c_str(), 0u, 10000u));
    EXPECT_EQ(answerer.Titles()[0], "Pelto");
    EXPECT_FALSE(Check(*dialog, IDC_SAMEFOLDER)->isChecked());  // the box itself toggled
    EXPECT_TRUE(dialog->m_bSameFolder);                          // no member changed
    // The folder typed above is valid, yet it is not taken over: one refused field keeps the whole
    // exchange from changing the members.
    EXPECT_EQ(dialog->m_strSaveFolder, "");
    EXPECT_EQ(dialog->m_nPageWidth, 78u);
    // The folder controls follow the member, which is still true, and not the box, which now shows
    // unchecked.
    EXPECT_FALSE(dialog->Control(IDC_SAVEFOLDER)->isEnabled());
    EXPECT_FALSE(dialog->Control(IDC_BROWSE)->isEnabled());
    // The refused field gets the focus with its text selected, so typing replaces it.
    EXPECT_EQ(dialog->focusWidget(), dialog->Control(IDC_PAGEWIDTH));
    EXPECT_EQ(Edit(*dialog, IDC_PAGEWIDTH)->selectedText(), "1 2");
}

TEST_F(MainDialogTest, CloseStaysOpenWhileThePageWidthIsNoNumber)
{
    auto dialog = Open();
    Edit(*dialog, IDC_PAGEWIDTH)->setText("");
    {
        // The answerer lives only for the refused close. The second close below is expected to ask
        // nothing.
        CBoxAnswerer answerer(QMessageBox::Ok);
        qobject_cast<QPushButton*>(dialog->Control(IDOK))->click();
        EXPECT_EQ(answerer.Texts().size(), 1u);
    }
    EXPECT_TRUE(dialog->isVisible());
    // A refused close must not be remembered, or the dialog could close later without another
    // request.
    EXPECT_FALSE(dialog->IsClosePending());

    Edit(*dialog, IDC_PAGEWIDTH)->setText(" 60 ");
    qobject_cast<QPushButton*>(dialog->Control(IDOK))->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // Read back through LoadOptions and not from the dialog, so this shows that closing saved the
    // width.
    EXPECT_EQ(LoadOptions().m_nPageWidth, 60u);
}

TEST_F(MainDialogTest, ADropOfTwoFilesConvertsBoth)
{
    WriteFile(m_files.File("a.html"), PAGE);
    WriteFile(m_files.File("b.html"), "<p>second</p>");
    auto dialog = Open();

    // The events hold only a pointer to the data, so it must outlive both of them.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(m_files.File("a.html"))),
                  QUrl::fromLocalFile(QString::fromStdString(m_files.File("b.html")))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &enter);
    // In a real drag only a widget that accepted the enter is sent the drop, so both events have
    // to be accepted.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &drop);
    EXPECT_TRUE(drop.isAccepted());

    // The count is zero before a batch starts as well as after it. The status text with its 2
    // files is what shows that this batch is done.
    ASSERT_TRUE(WaitFor([&] {
        return RunningBatches() == 0 && Text(*dialog, IDC_STATUS) == QString::fromUtf8("完了: 2 件を変換");
    }));
    EXPECT_EQ(ReadFile(m_files.File("a.txt")), "hello\r\n" + Dashes(78));
    EXPECT_EQ(ReadFile(m_files.File("b.txt")), "second\r\n");
    // The file line is left on the last file dropped. Comparing it with the full path needs a path
    // short enough not to be elided.
    EXPECT_EQ(Text(*dialog, IDC_FILENAME).toStdString(), m_files.File("b.html"));
}

TEST_F(MainDialogTest, ADropAfterAFailedExchangeStartsWithTheOptionsLastExchanged)
{
    WriteFile(m_files.File("a.html"), "<hr>");
    WriteFile(m_files.File("c.html"), "<hr>");
    auto dialog = Open();
    // An empty width fails the exchange, so the drop below shows one message and still starts its
    // batch.
    Edit(*dialog, IDC_PAGEWIDTH)->setText("");
    {
        CBoxAnswerer answerer(QMessageBox::Ok);
        dialog->OnDropFiles({m_files.File("a.html")});
        EXPECT_EQ(answerer.Texts().size(), 1u);
    }
    ASSERT_TRUE(WaitFor([&] { return RunningBatches() == 0 && Exists(m_files.File("a.txt")); }));
    // 78 dashes: the batch ran with the member's value and not with the empty box.
    EXPECT_EQ(ReadFile(m_files.File("a.txt")), Dashes(78));
    EXPECT_EQ(dialog->m_nPageWidth, 78u);

    // A valid width is exchanged by the drop itself, so this second file gets 20 dashes without a
    // call to UpdateData.
    Edit(*dialog, IDC_PAGEWIDTH)->setText("20");
    dialog->OnDropFiles({m_files.File("c.html")});
    ASSERT_TRUE(WaitFor([&] { return RunningBatches() == 0 && Exists(m_files.File("c.txt")); }));
    EXPECT_EQ(ReadFile(m_files.File("c.txt")), Dashes(20));
}

// Runs `act` on the folder chooser once it is open, from a timer.
void OnChooser(const std::function<void(QFileDialog*)>& act, bool& bSeen)
{
    // The chooser runs its own event loop inside the click that opens it, so the test's next line
    // is not reached until it closes. A timer still fires in that loop and can act on the chooser.
    auto* timer = new QTimer;
    timer->setInterval(10);
    // The timer and act are captured by value because OnChooser has returned when the timer fires.
    // bSeen is a reference, so the caller's variable must still exist then.
    QObject::connect(timer, &QTimer::timeout, [timer, act, &bSeen] {
        // Another modal window, such as the message of a failed exchange, gives null here, and the
        // timer tries again 10 ms later.
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!chooser || !chooser->isVisible())
            return;
        bSeen = true;
        // Stopped before act runs, so that a further tick cannot call it twice. deleteLater is
        // needed because the timer is still sending its signal: deleting it at once would destroy
        // this lambda and its copy of act while they run.
        timer->stop();
        timer->deleteLater();
        act(chooser);
    });
    timer->start();
}

TEST_F(MainDialogTest, BrowseOpensOnTheFolderAndCancelChangesNothing)
{
    auto dialog = Open();
    Check(*dialog, IDC_SAMEFOLDER)->click();
    Edit(*dialog, IDC_SAVEFOLDER)->setText(QString::fromStdString(m_files.Path()));

    bool bSeen = false;
    QString title;
    QString start;
    // Set up before the click, which returns only after the chooser has closed.
    OnChooser(
        [&](QFileDialog* chooser) {
            title = chooser->windowTitle();
            start = chooser->directory().absolutePath();
            chooser->reject();
        },
        bSeen);
    qobject_cast<QPushButton*>(dialog->Control(IDC_BROWSE))->click();
    ASSERT_TRUE(bSeen);
    EXPECT_EQ(title.toStdString(), LoadResString(IDS_SELECT_FOLDER));
    EXPECT_EQ(start.toStdString(), m_files.Path());
    // The folder typed in the box has reached the member although the chooser was cancelled: the
    // click exchanges the controls first and then opens the chooser there.
    EXPECT_EQ(dialog->m_strSaveFolder, m_files.Path());
    EXPECT_EQ(Text(*dialog, IDC_SAVEFOLDER).toStdString(), m_files.Path());
}

TEST_F(MainDialogTest, BrowseAfterAFailedExchangeChoosesAndShowsEveryMember)
{
    // The folder must exist before the chooser can be pointed at it.
    std::filesystem::create_directory(m_files.File("out"));
    auto dialog = Open();
    Check(*dialog, IDC_SAMEFOLDER)->click();
    Edit(*dialog, IDC_PAGEWIDTH)->setText("");

    CBoxAnswerer answerer(QMessageBox::Ok);
    bool bSeen = false;
    const QString chosen = QString::fromStdString(m_files.File("out"));
    OnChooser(
        [&](QFileDialog* chooser) {
            chooser->setDirectory(chosen);
            // accept() is protected in QFileDialog but public in QDialog. The cast makes the call
            // possible, and as the function is virtual, the chooser's own version still runs.
            static_cast<QDialog*>(chooser)->accept();
        },
        bSeen);
    qobject_cast<QPushButton*>(dialog->Control(IDC_BROWSE))->click();
    ASSERT_TRUE(bSeen);
    // Exactly one message for the empty width, and the chooser opened all the same.
    EXPECT_EQ(answerer.Texts().size(), 1u);
    EXPECT_EQ(dialog->m_strSaveFolder, m_files.File("out"));
    EXPECT_EQ(Text(*dialog, IDC_SAVEFOLDER), chosen);
    EXPECT_EQ(Text(*dialog, IDC_PAGEWIDTH), "78");  // shown again from the member
}

TEST_F(MainDialogTest, TheUpArrowRaisesAndTheDownArrowLowers)
{
    auto dialog = Open();
    QToolButton* up = nullptr;
    QToolButton* down = nullptr;
    // The two buttons are told apart by the arrow they show, so their order within the control
    // does not matter.
    for (QToolButton* arrow : dialog->Control(IDC_SPIN)->findChildren<QToolButton*>()) {
        if (arrow->arrowType() == Qt::UpArrow)
            up = arrow;
        else if (arrow->arrowType() == Qt::DownArrow)
            down = arrow;
    }
    ASSERT_TRUE(up && down);
    up->click();
    EXPECT_EQ(Text(*dialog, IDC_PAGEWIDTH), "79");
    // From 79 two clicks down give 77, one below the 78 at the start, so the down arrow is shown
    // to pass the starting value.
    down->click();
    down->click();
    EXPECT_EQ(Text(*dialog, IDC_PAGEWIDTH), "77");

    // Sent straight to the edit, so the test does not depend on which control has the focus. The
    // keys step by one as the arrows do, from 77 to 78 and back.
    QKeyEvent keyUp(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(dialog->Control(IDC_PAGEWIDTH), &keyUp);
    EXPECT_EQ(Text(*dialog, IDC_PAGEWIDTH), "78");
    QKeyEvent keyDown(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(dialog->Control(IDC_PAGEWIDTH), &keyDown);
    EXPECT_EQ(Text(*dialog, IDC_PAGEWIDTH), "77");

    // Typed numbers above the arrows' range are kept.
    Edit(*dialog, IDC_PAGEWIDTH)->setText("250");
    EXPECT_TRUE(dialog->UpdateData(true));
    EXPECT_EQ(dialog->m_nPageWidth, 250u);
    // Above the arrows' range a click up leaves the number alone. It must not pull 250 down to the
    // arrows' own maximum.
    up->click();
    EXPECT_EQ(Text(*dialog, IDC_PAGEWIDTH), "250");
}

TEST_F(MainDialogTest, TheContextMenuEndsWithTheAboutItemBehindASeparator)
{
    auto dialog = Open();
    QMenu menu;
    dialog->FillContextMenu(menu, LoadResString(IDS_ABOUTBOX));
    QList<QAction*> actions = menu.actions();
    // The three are the close item, the separator and the about item. With an empty about text, as
    // below, the separator goes too and the close item is left alone.
    ASSERT_EQ(actions.size(), 3);
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), QString::fromUtf8("バージョン情報(Pelto) (&A)..."));

    QMenu without;
    dialog->FillContextMenu(without, "");
    ASSERT_EQ(without.actions().size(), 1);
    EXPECT_FALSE(without.actions()[0]->isSeparator());
}

TEST_F(MainDialogTest, TheAboutBoxShowsTheVersionAsItIs)
{
    CAboutDialog about;
    EXPECT_EQ(about.windowTitle(), QString::fromUtf8("バージョン情報 Pelto"));
    auto* version = about.findChild<QLabel*>("version");
    ASSERT_TRUE(version);
    EXPECT_EQ(version->text(), "Pelto Version 1.23");
    // As plain text the version is shown character for character, with no markup read into it.
    EXPECT_EQ(version->textFormat(), Qt::PlainText);
    auto* notice = about.findChild<QLabel*>("notice");
    ASSERT_TRUE(notice);
    EXPECT_FALSE(notice->text().isEmpty());
    auto* icon = about.findChild<QLabel*>("icon");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->pixmap().size(), QSize(32, 32));
    auto* ok = about.findChild<QPushButton*>("ok");
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ok->isDefault());
    EXPECT_FALSE(about.windowFlags() & Qt::WindowMinimizeButtonHint);

    const QList<QSize> sizes = ApplicationIcon().availableSizes();
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        // An icon never scales a pixmap up beyond its largest image, so the list of sizes and the
        // size of the pixmap together show that each image is really there.
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
        EXPECT_EQ(ApplicationIcon().pixmap(size, size).size(), QSize(size, size)) << size;
    }
}

}  // namespace
