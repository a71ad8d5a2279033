// The dialog from the keyboard: the first control of the layout has the
// focus at the start, Tab follows the layout, every control shows when it
// has the focus, the menu's close item does what Close does, and the
// page-width box holds its largest number and names its range when refused.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "batch/StringTable.h"
#include "ui/MainDialog.h"
#include "ui/Settings.h"

using namespace uitest;

namespace {

class KeyboardTest : public ::testing::Test {
protected:
    std::unique_ptr<CMainDialog> Open()
    {
        auto dialog = OpenMainDialog();
        dialog->activateWindow();
        WaitFor([&] { return QApplication::activeWindow() == dialog.get(); }, 2000);
        return dialog;
    }
    static void PressTab(bool bBack = false)
    {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QKeyEvent press(QEvent::KeyPress, bBack ? Qt::Key_Backtab : Qt::Key_Tab,
                        bBack ? Qt::ShiftModifier : Qt::NoModifier);
        QApplication::sendEvent(focus, &press);
    }
    // The control that has the focus, or the control whose part has it.
    static QWidget* Focused(CMainDialog& dialog)
    {
        for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
            for (int id : {IDOK, IDC_PAGEWIDTH, IDC_SCRIPT, IDC_COMMENT, IDC_SAMEFOLDER, IDC_SAVEFOLDER, IDC_BROWSE,
                           IDC_RENAMESAVE, IDC_LAYOUT, IDC_RUBY, IDC_ENCODING, IDC_OUTPUTENCODING, IDC_LINEENDS,
                           IDC_JOBS, IDC_HIDDEN, IDC_IMAGES, IDC_LINKS, IDC_MAINTEXT, IDC_STOP}) {
                if (dialog.Control(id) == widget)
                    return widget;
            }
        }
        return nullptr;
    }

    CConfigFolder m_config;
};

TEST_F(KeyboardTest, TabFollowsTheLayoutFromTheFirstControl)
{
    auto dialog = Open();
    // Folder controls enabled, so that every stop takes part.
    qobject_cast<QCheckBox*>(dialog->Control(IDC_SAMEFOLDER))->click();
    dialog->Control(IDC_COMMENT)->setFocus();
    ASSERT_TRUE(WaitFor([&] { return Focused(*dialog) == dialog->Control(IDC_COMMENT); }, 2000));

    // Row by row from the top, left to right in a row, then the group.
    const std::vector<int> expected = {IDC_COMMENT,  IDOK,      IDC_SCRIPT,   IDC_SAMEFOLDER,
                                       IDC_PAGEWIDTH, IDC_BROWSE, IDC_SAVEFOLDER, IDC_RENAMESAVE,
                                       IDC_LAYOUT,   IDC_RUBY,  IDC_ENCODING, IDC_OUTPUTENCODING,
                                       IDC_LINEENDS, IDC_JOBS,  IDC_HIDDEN,   IDC_IMAGES,
                                       IDC_LINKS,    IDC_MAINTEXT, IDC_COMMENT};
    std::vector<QWidget*> seen{Focused(*dialog)};
    for (size_t i = 1; i < expected.size(); ++i) {
        PressTab();
        seen.push_back(Focused(*dialog));
    }
    std::vector<QWidget*> wanted;
    for (int id : expected)
        wanted.push_back(dialog->Control(id));
    EXPECT_EQ(seen, wanted);
    // And back.
    PressTab(true);
    EXPECT_EQ(Focused(*dialog), dialog->Control(IDC_MAINTEXT));
}

TEST_F(KeyboardTest, TheFirstControlHasTheFocusAtTheStart)
{
    auto dialog = Open();
    EXPECT_EQ(dialog->focusWidget(), dialog->Control(IDC_COMMENT));
}

TEST_F(KeyboardTest, EveryControlLooksDifferentWithTheFocus)
{
    auto dialog = Open();
    qobject_cast<QCheckBox*>(dialog->Control(IDC_SAMEFOLDER))->click();
    for (int id : {IDOK, IDC_COMMENT, IDC_SCRIPT, IDC_SAMEFOLDER, IDC_RENAMESAVE, IDC_BROWSE, IDC_PAGEWIDTH,
                   IDC_SAVEFOLDER, IDC_LAYOUT, IDC_ENCODING, IDC_JOBS}) {
        QWidget* control = dialog->Control(id);
        // Another control has the focus; then this one.
        dialog->Control(id == IDC_COMMENT ? IDC_SCRIPT : IDC_COMMENT)->setFocus();
        ASSERT_TRUE(WaitFor([&] { return !control->hasFocus(); }, 2000)) << id;
        const QImage without = control->grab().toImage();
        control->setFocus();
        ASSERT_TRUE(WaitFor([&] { return control->hasFocus(); }, 2000)) << id;
        const QImage with = control->grab().toImage();
        EXPECT_NE(with, without) << "control " << id << " looks the same with and without the focus";
    }
}

TEST_F(KeyboardTest, TheMenusCloseItemExchangesAsCloseDoes)
{
    auto dialog = Open();
    qobject_cast<QLineEdit*>(dialog->Control(IDC_PAGEWIDTH))->setText("60");
    QMenu menu;
    dialog->FillContextMenu(menu, "");
    ASSERT_FALSE(menu.actions().isEmpty());
    EXPECT_EQ(menu.actions()[0]->text(), QString::fromUtf8("閉じる(&C)"));
    menu.actions()[0]->trigger();
    ASSERT_TRUE(WaitFor([&] { return !dialog->isVisible(); }));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(LoadOptions().m_nPageWidth, 60u);
}

TEST_F(KeyboardTest, ThePageWidthBoxHoldsItsLargestNumberAndNamesItsRange)
{
    auto dialog = Open();
    auto* edit = qobject_cast<QLineEdit*>(dialog->Control(IDC_PAGEWIDTH));
    // The largest number fits the box's text area whole.
    edit->setText(QString::number(PAGE_WIDTH_MAX));
    const QRect area = edit->contentsRect().marginsRemoved(edit->textMargins());
    EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()) + 4, area.width());

    // A number out of range is refused with a message naming the box and its range.
    edit->setText("12345678901");
    CBoxAnswerer answerer(QMessageBox::Ok);
    EXPECT_FALSE(dialog->UpdateData(true));
    ASSERT_EQ(answerer.Texts().size(), 1u);
    const QString message = QString::fromStdString(answerer.Texts()[0]);
    EXPECT_TRUE(message.contains(QString::fromUtf8("ページ幅"))) << answerer.Texts()[0];
    EXPECT_TRUE(message.contains("0") && message.contains("10000")) << answerer.Texts()[0];
    EXPECT_EQ(dialog->m_nPageWidth, 78u);
    edit->setText("10000");
    EXPECT_TRUE(dialog->UpdateData(true));
    EXPECT_EQ(dialog->m_nPageWidth, 10000u);
}

}  // namespace
