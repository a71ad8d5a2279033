// The dialog's group of conversion options below the controls of old: the
// layout, the ruby choice, the encodings, the line ends and the workers,
// shown, exchanged, refused when an encoding is unknown, and saved.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <memory>

#include "DialogTestSupport.h"
#include "batch/BatchRunner.h"
#include "batch/StringTable.h"
#include "batch/WindowServices.h"
#include "ui/MainDialog.h"
#include "ui/Settings.h"

using namespace uitest;

namespace {

class OptionGroupTest : public ::testing::Test {
protected:
    std::unique_ptr<CMainDialog> Open(const COptionOverrides& overrides = COptionOverrides())
    {
        return OpenMainDialog(overrides);
    }
    static QComboBox* Combo(CMainDialog& dialog, int id) { return qobject_cast<QComboBox*>(dialog.Control(id)); }
    static QSpinBox* Jobs(CMainDialog& dialog) { return qobject_cast<QSpinBox*>(dialog.Control(IDC_JOBS)); }
    static void ClickClose(CMainDialog& dialog) { qobject_cast<QPushButton*>(dialog.Control(IDOK))->click(); }
    // Chooses the item of a fixed choice whose value is `value`.
    static void Choose(CMainDialog& dialog, int id, const QVariant& value)
    {
        QComboBox* box = Combo(dialog, id);
        const int index = box->findData(value);
        ASSERT_GE(index, 0) << id;
        box->setCurrentIndex(index);
    }
    static QVariant Chosen(CMainDialog& dialog, int id) { return Combo(dialog, id)->currentData(); }

    CConfigFolder m_config;
    CTempFolder m_files;
};

TEST_F(OptionGroupTest, TheGroupSitsBelowAndShowsTheDefaults)
{
    auto dialog = Open();
    auto* group = qobject_cast<QGroupBox*>(dialog->Control(IDC_OPTIONGROUP));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), QString::fromUtf8("変換の設定"));
    // Below every control of old, inside the window.
    for (int id : {IDC_STATUS, IDC_RENAMESAVE, IDC_SAVEFOLDER})
        EXPECT_GE(group->geometry().top(), dialog->Control(id)->geometry().bottom()) << id;
    EXPECT_TRUE(dialog->rect().contains(group->geometry()));

    // Each control with its Japanese label, in the group.
    QStringList labels;
    for (QLabel* label : group->findChildren<QLabel*>())
        labels << label->text();
    for (const char* text : {"レイアウト", "ルビ", "入力の文字コード", "出力の文字コード", "改行", "同時変換数", "隠し要素", "画像", "リンク"})
        EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
    for (int id : {IDC_LAYOUT, IDC_RUBY, IDC_ENCODING, IDC_OUTPUTENCODING, IDC_LINEENDS, IDC_JOBS, IDC_HIDDEN, IDC_IMAGES, IDC_LINKS, IDC_MAINTEXT}) {
        ASSERT_NE(dialog->Control(id), nullptr) << id;
        EXPECT_EQ(dialog->Control(id)->parentWidget(), group) << id;
        EXPECT_TRUE(group->rect().contains(dialog->Control(id)->geometry())) << id;
        EXPECT_TRUE(dialog->Control(id)->isEnabled()) << id;
    }

    // The three layouts and two ruby choices, the defaults chosen.
    QComboBox* layout = Combo(*dialog, IDC_LAYOUT);
    ASSERT_EQ(layout->count(), 3);
    EXPECT_EQ(layout->itemData(0).toInt(), LAYOUT_AUTO);
    EXPECT_EQ(layout->itemData(1).toInt(), LAYOUT_CLASSIC);
    EXPECT_EQ(layout->itemData(2).toInt(), LAYOUT_HTML5);
    EXPECT_EQ(layout->itemText(0), QString::fromUtf8("自動 (ページで判定)"));
    // Its tooltip tells the automatic rule.
    for (const char* word : {"<!DOCTYPE html>", "nav", "video", "<meta charset>", "viewport"})
        EXPECT_TRUE(layout->toolTip().contains(QString::fromUtf8(word))) << word;
    EXPECT_EQ(layout->itemText(1), QString::fromUtf8("従来"));
    EXPECT_EQ(Chosen(*dialog, IDC_LAYOUT).toInt(), LAYOUT_AUTO);
    ASSERT_EQ(Combo(*dialog, IDC_RUBY)->count(), 2);
    EXPECT_EQ(Combo(*dialog, IDC_RUBY)->itemText(0), QString::fromUtf8("親文字のみ"));
    EXPECT_EQ(Combo(*dialog, IDC_RUBY)->itemText(1), QString::fromUtf8("括弧で併記"));
    EXPECT_EQ(Chosen(*dialog, IDC_RUBY).toInt(), RUBY_BASE);
    EXPECT_TRUE(Combo(*dialog, IDC_ENCODING)->isEditable());
    EXPECT_TRUE(Combo(*dialog, IDC_OUTPUTENCODING)->isEditable());
    // The automatic choice in the window's language, as the workers box has it.
    EXPECT_EQ(Combo(*dialog, IDC_ENCODING)->currentText(), QString::fromUtf8("自動"));
    EXPECT_EQ(Combo(*dialog, IDC_OUTPUTENCODING)->currentText(), QString::fromUtf8("自動"));
    EXPECT_EQ(Combo(*dialog, IDC_LINEENDS)->currentText(), "CR LF");
    EXPECT_EQ(Jobs(*dialog)->value(), 0);
    EXPECT_EQ(Jobs(*dialog)->text(), QString::fromUtf8("自動"));
    EXPECT_EQ(Jobs(*dialog)->maximum(), int(JOBS_LIMIT));

    const COptions options = dialog->CurrentOptions();
    EXPECT_EQ(options.m_nLayout, LAYOUT_AUTO);
    EXPECT_EQ(options.m_nRuby, RUBY_BASE);
    ASSERT_EQ(Combo(*dialog, IDC_HIDDEN)->count(), 2);
    EXPECT_EQ(Combo(*dialog, IDC_HIDDEN)->itemText(0), QString::fromUtf8("書かない"));
    EXPECT_EQ(Combo(*dialog, IDC_HIDDEN)->itemText(1), QString::fromUtf8("書く"));
    EXPECT_FALSE(options.m_bKeepHidden);
    ASSERT_EQ(Combo(*dialog, IDC_IMAGES)->count(), 2);
    EXPECT_EQ(Chosen(*dialog, IDC_IMAGES).toInt(), IMAGES_NONE);
    EXPECT_EQ(Combo(*dialog, IDC_IMAGES)->itemData(1).toInt(), IMAGES_ALT);
    ASSERT_EQ(Combo(*dialog, IDC_LINKS)->count(), 3);
    EXPECT_EQ(Chosen(*dialog, IDC_LINKS).toInt(), LINKS_NONE);
    EXPECT_EQ(Combo(*dialog, IDC_LINKS)->itemData(1).toInt(), LINKS_INLINE);
    EXPECT_EQ(Combo(*dialog, IDC_LINKS)->itemData(2).toInt(), LINKS_REFS);
    EXPECT_EQ(options.m_nImages, IMAGES_NONE);
    EXPECT_EQ(options.m_nLinks, LINKS_NONE);
    auto* mainText = qobject_cast<QCheckBox*>(dialog->Control(IDC_MAINTEXT));
    ASSERT_NE(mainText, nullptr);
    EXPECT_EQ(mainText->text(), QString::fromUtf8("本文のみ"));
    EXPECT_FALSE(mainText->isChecked());
    EXPECT_EQ(options.m_nContent, CONTENT_ALL);
}

TEST_F(OptionGroupTest, WhatOneRunChoosesIsSavedAndShownNextTime)
{
    {
        auto dialog = Open();
        Choose(*dialog, IDC_LAYOUT, LAYOUT_HTML5);
        Choose(*dialog, IDC_RUBY, RUBY_PAREN);
        Combo(*dialog, IDC_ENCODING)->setCurrentText(" Shift_JIS ");
        Combo(*dialog, IDC_OUTPUTENCODING)->setCurrentText("utf-16le");
        Choose(*dialog, IDC_LINEENDS, true);
        Jobs(*dialog)->setValue(3);
        Choose(*dialog, IDC_HIDDEN, true);
        Choose(*dialog, IDC_IMAGES, IMAGES_ALT);
        Choose(*dialog, IDC_LINKS, LINKS_REFS);
        qobject_cast<QCheckBox*>(dialog->Control(IDC_MAINTEXT))->click();
        ClickClose(*dialog);
        ASSERT_FALSE(dialog->isVisible());
    }
    const COptions saved = LoadOptions();
    EXPECT_EQ(saved.m_nLayout, LAYOUT_HTML5);
    EXPECT_EQ(saved.m_nRuby, RUBY_PAREN);
    EXPECT_EQ(saved.m_strEncoding, "Shift_JIS");  // trimmed, as on the command line
    EXPECT_EQ(saved.m_strOutputEncoding, "utf-16le");
    EXPECT_TRUE(saved.m_bLfLineEnds);
    EXPECT_EQ(saved.m_nJobs, 3u);
    EXPECT_TRUE(saved.m_bKeepHidden);
    EXPECT_EQ(saved.m_nImages, IMAGES_ALT);
    EXPECT_EQ(saved.m_nLinks, LINKS_REFS);
    EXPECT_EQ(saved.m_nContent, CONTENT_MAIN);

    auto dialog = Open();
    EXPECT_EQ(Chosen(*dialog, IDC_LAYOUT).toInt(), LAYOUT_HTML5);
    EXPECT_EQ(Chosen(*dialog, IDC_RUBY).toInt(), RUBY_PAREN);
    EXPECT_EQ(Combo(*dialog, IDC_ENCODING)->currentText(), "Shift_JIS");
    EXPECT_EQ(Combo(*dialog, IDC_OUTPUTENCODING)->currentText(), "utf-16le");
    EXPECT_EQ(Combo(*dialog, IDC_LINEENDS)->currentText(), "LF");
    EXPECT_EQ(Jobs(*dialog)->value(), 3);
    EXPECT_EQ(Chosen(*dialog, IDC_HIDDEN).toBool(), true);
    EXPECT_EQ(Chosen(*dialog, IDC_IMAGES).toInt(), IMAGES_ALT);
    EXPECT_EQ(Chosen(*dialog, IDC_LINKS).toInt(), LINKS_REFS);
    EXPECT_TRUE(qobject_cast<QCheckBox*>(dialog->Control(IDC_MAINTEXT))->isChecked());

    // Esc takes nothing: what was stored is saved again.
    Choose(*dialog, IDC_LAYOUT, LAYOUT_CLASSIC);
    dialog->reject();
    ASSERT_TRUE(WaitFor([&] { return !dialog->isVisible(); }));
    EXPECT_EQ(LoadOptions().m_nLayout, LAYOUT_HTML5);
}

TEST_F(OptionGroupTest, AnUnknownEncodingIsRefusedWithAMessage)
{
    struct SRow {
        int m_nBox;
        unsigned m_nMessage;
    };
    for (const SRow& row : {SRow{IDC_ENCODING, IDS_UNKNOWN_INPUT_ENCODING},
                            SRow{IDC_OUTPUTENCODING, IDS_UNKNOWN_OUTPUT_ENCODING}}) {
        auto dialog = Open();
        qobject_cast<QLineEdit*>(dialog->Control(IDC_PAGEWIDTH))->setText("50");
        Choose(*dialog, IDC_LAYOUT, LAYOUT_CLASSIC);
        Combo(*dialog, row.m_nBox)->setCurrentText("klingon");
        {
            CBoxAnswerer answerer(QMessageBox::Ok);
            ClickClose(*dialog);
            ASSERT_EQ(answerer.Texts().size(), 1u) << row.m_nBox;
            EXPECT_EQ(answerer.Texts()[0], FormatText(LoadResString(row.m_nMessage).c_str(), "klingon"));
        }
        // The dialog stays open, the focus on the box, and no member changed.
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(dialog->IsClosePending());
        EXPECT_EQ(dialog->focusWidget(), Combo(*dialog, row.m_nBox));
        EXPECT_EQ(Combo(*dialog, row.m_nBox)->lineEdit()->selectedText(), "klingon");
        EXPECT_EQ(dialog->m_nPageWidth, 78u);
        EXPECT_EQ(dialog->m_nLayout, LAYOUT_AUTO);
        EXPECT_EQ(dialog->m_strEncoding, "auto");
        EXPECT_EQ(dialog->m_strOutputEncoding, "auto");

        // A label the table knows, in any case, or auto is taken.
        Combo(*dialog, row.m_nBox)->setCurrentText("EUC-JP");
        ClickClose(*dialog);
        EXPECT_FALSE(dialog->isVisible());
        const COptions saved = LoadOptions();
        EXPECT_EQ(saved.m_nPageWidth, 50u);
        EXPECT_EQ(saved.m_nLayout, LAYOUT_CLASSIC);
        EXPECT_EQ(row.m_nBox == IDC_ENCODING ? saved.m_strEncoding : saved.m_strOutputEncoding, "EUC-JP");
        ASSERT_TRUE(SaveOptions(COptions()));
    }
}

TEST_F(OptionGroupTest, ADropConvertsWithTheGroupsValues)
{
    // A Shift_JIS page written as UTF-8 with LF line ends.
    WriteFile(m_files.File("a.html"), "<p>\x82\xa0<br>\x82\xa2");
    auto dialog = Open();
    Combo(*dialog, IDC_OUTPUTENCODING)->setCurrentText("utf-8");
    Choose(*dialog, IDC_LINEENDS, true);
    Choose(*dialog, IDC_LAYOUT, LAYOUT_HTML5);
    Choose(*dialog, IDC_RUBY, RUBY_PAREN);
    Jobs(*dialog)->setValue(1);
    dialog->OnDropFiles({m_files.File("a.html")});
    ASSERT_TRUE(WaitFor([&] { return RunningBatches() == 0 && Exists(m_files.File("a.txt")); }));
    EXPECT_EQ(ReadFile(m_files.File("a.txt")), "\xe3\x81\x82\n\xe3\x81\x84\n");
    const COptions used = dialog->CurrentOptions();
    EXPECT_EQ(used.m_nLayout, LAYOUT_HTML5);
    EXPECT_EQ(used.m_nRuby, RUBY_PAREN);
    EXPECT_EQ(used.m_nJobs, 1u);
    EXPECT_EQ(used.m_strOutputEncoding, "utf-8");
}

TEST_F(OptionGroupTest, CommandLineChoicesAreShownAndNotSavedUnlessChanged)
{
    COptions stored;
    stored.m_nLayout = LAYOUT_CLASSIC;
    ASSERT_TRUE(SaveOptions(stored));
    COptionOverrides overrides;
    overrides.m_nLayout = LAYOUT_HTML5;
    overrides.m_nRuby = RUBY_PAREN;
    overrides.m_nJobs = 2;
    {
        auto dialog = Open(overrides);
        EXPECT_EQ(Chosen(*dialog, IDC_LAYOUT).toInt(), LAYOUT_HTML5);
        EXPECT_EQ(Chosen(*dialog, IDC_RUBY).toInt(), RUBY_PAREN);
        EXPECT_EQ(Jobs(*dialog)->value(), 2);
        EXPECT_EQ(dialog->CurrentOptions().m_nLayout, LAYOUT_HTML5);
        ClickClose(*dialog);
    }
    COptions saved = LoadOptions();
    EXPECT_EQ(saved.m_nLayout, LAYOUT_CLASSIC);
    EXPECT_EQ(saved.m_nRuby, RUBY_BASE);
    EXPECT_EQ(saved.m_nJobs, 0u);

    // A choice the user changes is saved as changed.
    {
        auto dialog = Open(overrides);
        Choose(*dialog, IDC_RUBY, RUBY_BASE);
        Choose(*dialog, IDC_LAYOUT, LAYOUT_AUTO);
        ClickClose(*dialog);
    }
    saved = LoadOptions();
    EXPECT_EQ(saved.m_nLayout, LAYOUT_AUTO);
    EXPECT_EQ(saved.m_nRuby, RUBY_BASE);
}

}  // namespace
