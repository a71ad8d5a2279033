// The dialog's options and position, saved when it closes and shown when it
// next opens; command-line options that are used for one run only.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <memory>

#include "DialogTestSupport.h"
#include "ui/MainDialog.h"
#include "ui/Settings.h"

using namespace uitest;

namespace {

class SettingsDialogTest : public ::testing::Test {
protected:
    std::unique_ptr<CMainDialog> Open(const COptionOverrides& overrides = COptionOverrides())
    {
        return OpenMainDialog(overrides);
    }
    static QLineEdit* Edit(CMainDialog& dialog, int id) { return qobject_cast<QLineEdit*>(dialog.Control(id)); }
    static QCheckBox* Check(CMainDialog& dialog, int id) { return qobject_cast<QCheckBox*>(dialog.Control(id)); }
    static void ClickClose(CMainDialog& dialog) { qobject_cast<QPushButton*>(dialog.Control(IDOK))->click(); }

    CConfigFolder m_config;
};

TEST_F(SettingsDialogTest, WithoutAStoredPositionTheDialogOpensCentred)
{
    auto dialog = Open();
    QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QPoint centre = dialog->frameGeometry().center();
    EXPECT_LE(std::abs(centre.x() - area.center().x()), 2);
    EXPECT_LE(std::abs(centre.y() - area.center().y()), 2);
}

TEST_F(SettingsDialogTest, WhatOneRunSavesTheNextShows)
{
    {
        auto dialog = Open();
        Edit(*dialog, IDC_PAGEWIDTH)->setText("60");
        Check(*dialog, IDC_SCRIPT)->setChecked(false);
        Check(*dialog, IDC_COMMENT)->setChecked(true);
        Check(*dialog, IDC_SAMEFOLDER)->click();
        Edit(*dialog, IDC_SAVEFOLDER)->setText(QString::fromUtf8("/tmp/出力"));
        Check(*dialog, IDC_RENAMESAVE)->setChecked(true);
        dialog->move(120, 90);
        ClickClose(*dialog);
        ASSERT_FALSE(dialog->isVisible());
    }
    EXPECT_EQ(LoadWindowPosText(), "120,90");

    auto dialog = Open();
    EXPECT_EQ(dialog->pos(), QPoint(120, 90));
    EXPECT_EQ(Edit(*dialog, IDC_PAGEWIDTH)->text(), "60");
    EXPECT_FALSE(Check(*dialog, IDC_SCRIPT)->isChecked());
    EXPECT_TRUE(Check(*dialog, IDC_COMMENT)->isChecked());
    EXPECT_FALSE(Check(*dialog, IDC_SAMEFOLDER)->isChecked());
    EXPECT_TRUE(dialog->Control(IDC_SAVEFOLDER)->isEnabled());
    EXPECT_TRUE(dialog->Control(IDC_BROWSE)->isEnabled());
    EXPECT_EQ(Edit(*dialog, IDC_SAVEFOLDER)->text(), QString::fromUtf8("/tmp/出力"));
    EXPECT_TRUE(Check(*dialog, IDC_RENAMESAVE)->isChecked());
}

TEST_F(SettingsDialogTest, AStoredPositionOffTheScreenIsPulledBack)
{
    ASSERT_TRUE(SaveWindowPos(100000, -40));
    auto dialog = Open();
    QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const int right = area.right() + 1;
    EXPECT_TRUE(WaitFor([&] { return dialog->pos().x() + dialog->frameGeometry().width() == right; }, 2000))
        << "left " << dialog->pos().x() << ", width " << dialog->frameGeometry().width() << ", screen " << right;
    EXPECT_EQ(dialog->pos().y(), area.top());
}

TEST_F(SettingsDialogTest, TheCloseBoxAndEscSaveWhatWasLastExchanged)
{
    {
        auto dialog = Open();
        Edit(*dialog, IDC_PAGEWIDTH)->setText("55");
        Check(*dialog, IDC_COMMENT)->setChecked(true);
        dialog->close();  // the close box
        ASSERT_FALSE(dialog->isVisible());
    }
    COptions stored = LoadOptions();
    EXPECT_EQ(stored.m_nPageWidth, 78u);
    EXPECT_FALSE(stored.m_bComment);

    {
        auto dialog = Open();
        Check(*dialog, IDC_SAMEFOLDER)->click();  // exchanges: 40 is not yet typed
        Edit(*dialog, IDC_PAGEWIDTH)->setText("40");
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(dialog.get(), &escape);
        ASSERT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
    }
    stored = LoadOptions();
    EXPECT_EQ(stored.m_nPageWidth, 78u);
    EXPECT_FALSE(stored.m_bSameFolder);
}

TEST_F(SettingsDialogTest, EnterInThePageWidthBoxClosesAfterTheExchange)
{
    auto dialog = Open();
    Edit(*dialog, IDC_PAGEWIDTH)->setText("45");
    Edit(*dialog, IDC_PAGEWIDTH)->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(dialog->Control(IDC_PAGEWIDTH), &enter);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(LoadOptions().m_nPageWidth, 45u);
}

TEST_F(SettingsDialogTest, CommandLineOptionsAreUsedButNotSaved)
{
    COptions stored;
    stored.m_nPageWidth = 60;
    stored.m_strSaveFolder = "/tmp/kept";
    ASSERT_TRUE(SaveOptions(stored));

    COptionOverrides overrides;
    overrides.m_nPageWidth = 40;
    overrides.m_bComment = true;
    overrides.m_bSameFolder = false;
    overrides.m_strSaveFolder = "/tmp/given";
    {
        auto dialog = Open(overrides);
        EXPECT_EQ(Edit(*dialog, IDC_PAGEWIDTH)->text(), "40");
        EXPECT_TRUE(Check(*dialog, IDC_COMMENT)->isChecked());
        EXPECT_FALSE(Check(*dialog, IDC_SAMEFOLDER)->isChecked());
        EXPECT_EQ(Edit(*dialog, IDC_SAVEFOLDER)->text(), "/tmp/given");
        EXPECT_EQ(dialog->CurrentOptions().m_nPageWidth, 40u);
        Check(*dialog, IDC_SCRIPT)->setChecked(false);  // not overridden: saved
        ClickClose(*dialog);
    }
    COptions saved = LoadOptions();
    EXPECT_EQ(saved.m_nPageWidth, 60u);
    EXPECT_FALSE(saved.m_bComment);
    EXPECT_TRUE(saved.m_bSameFolder);
    EXPECT_EQ(saved.m_strSaveFolder, "/tmp/kept");
    EXPECT_FALSE(saved.m_bScriptString);

    // An overridden option that the user changes is saved as changed.
    {
        auto dialog = Open(overrides);
        Edit(*dialog, IDC_PAGEWIDTH)->setText("50");
        ClickClose(*dialog);
    }
    saved = LoadOptions();
    EXPECT_EQ(saved.m_nPageWidth, 50u);
    EXPECT_FALSE(saved.m_bComment);
}

TEST_F(SettingsDialogTest, TheEncodingsAndLineEndsAreUsedAndSavedAsStored)
{
    // Batches take the stored values with the command line's, and closing
    // saves the stored ones whatever was given, unless changed in the dialog.
    COptions stored;
    stored.m_strEncoding = "euc-jp";
    stored.m_bLfLineEnds = true;
    ASSERT_TRUE(SaveOptions(stored));

    COptionOverrides overrides;
    overrides.m_strOutputEncoding = "utf-8";
    overrides.m_bLfLineEnds = false;
    {
        auto dialog = Open(overrides);
        COptions used = dialog->CurrentOptions();
        EXPECT_EQ(used.m_strEncoding, "euc-jp");
        EXPECT_EQ(used.m_strOutputEncoding, "utf-8");
        EXPECT_FALSE(used.m_bLfLineEnds);
        Edit(*dialog, IDC_PAGEWIDTH)->setText("50");
        ClickClose(*dialog);
    }
    COptions saved = LoadOptions();
    EXPECT_EQ(saved.m_nPageWidth, 50u);
    EXPECT_EQ(saved.m_strEncoding, "euc-jp");
    EXPECT_EQ(saved.m_strOutputEncoding, "auto");
    EXPECT_TRUE(saved.m_bLfLineEnds);
}

}  // namespace
