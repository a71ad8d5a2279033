// One language in the whole window: under a Japanese locale every text of
// the dialog, its menu, its about box and its questions is Japanese, in
// full-width kana; under any other locale every text is English.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>

#include <set>
#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "batch/BatchRunner.h"
#include "batch/StringTable.h"
#include "batch/Version.h"
#include "ui/AboutDialog.h"
#include "ui/MainDialog.h"

using namespace uitest;

namespace {

// Every text a widget and the widgets in it show.
std::vector<QString> TextsOf(QWidget& top)
{
    // Only the top widget's window title is taken. Titles of the widgets inside it are not read.
    std::vector<QString> texts{top.windowTitle()};
    QList<QWidget*> widgets = top.findChildren<QWidget*>();
    // findChildren returns the descendants without the widget itself, so the top is added by hand
    // to go through the same casts.
    widgets.prepend(&top);
    for (QWidget* widget : widgets) {
        if (auto* label = qobject_cast<QLabel*>(widget))
            texts.push_back(label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            texts.push_back(button->text());
        if (auto* group = qobject_cast<QGroupBox*>(widget))
            texts.push_back(group->title());
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            // Each entry is read, not just the current one, so a text in the wrong language deep
            // in a closed list is found too.
            for (int i = 0; i < combo->count(); ++i)
                texts.push_back(combo->itemText(i));
        }
        // The special value text stands in for the number at the box's minimum. Plain numbers are
        // not collected here.
        if (auto* spin = qobject_cast<QSpinBox*>(widget))
            texts.push_back(spin->specialValueText());
    }
    // remove_if moves the kept texts to the front and erase cuts off the rest. A label that shows
    // a picture has an empty text, for example.
    texts.erase(std::remove_if(texts.begin(), texts.end(), [](const QString& text) { return text.isEmpty(); }),
                texts.end());
    return texts;
}

bool IsAscii(const QString& text)
{
    // Checking UTF-16 units is enough: both halves of a surrogate pair lie above 0x80, so a
    // character outside the BMP is refused as well. An empty text counts as ASCII.
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

bool HasHalfWidthKana(const QString& text)
{
    for (QChar c : text) {
        // U+FF61 to U+FF9F holds the half-width katakana and their punctuation: U+FF71 is found,
        // while the full-width U+30A2 is not.
        if (c.unicode() >= 0xFF61 && c.unicode() <= 0xFF9F)
            return true;
    }
    return false;
}

// The texts that are names, the same in both languages.
const std::set<QString>& Names()
{
    // These are compared as whole texts. Without its entry "LF" would fail the Japanese run, which
    // wants a character outside ASCII in each text. A new control with a language-neutral text
    // needs an entry here.
    static const std::set<QString> names = {
        "Pelto", "OK", "HTML5", "CR LF", "LF", "shift_jis", "utf-8", "euc-jp", "iso-2022-jp", "utf-16le",
        "utf-16be", "windows-1252", "ascii", "78", QString::fromUtf8(VERSION_TEXT)};
    return names;
}

class LanguageTest : public ::testing::TestWithParam<ELanguage> {
protected:
    void TearDown() override
    {
        // If a test stopped with a question still open, its batch would wait for an answer and
        // never end. TearDown runs before the fixture's members are destroyed, so no batch
        // outlives m_files.
        CBoxAnswerer answerer(QMessageBox::Cancel);
        EXPECT_TRUE(WaitFor([] { return RunningBatches() == 0; }));
    }
    // Every text seen: the window, its menu, its about box, a question.
    std::vector<QString> AllTexts(CMainDialog& dialog)
    {
        // The window is read before the drop, so these texts include the status line at rest. The
        // one shown during a batch is read further down.
        std::vector<QString> texts = TextsOf(dialog);
        QMenu menu;
        dialog.FillContextMenu(menu, LoadResString(IDS_ABOUTBOX, GetParam()));
        for (QAction* action : menu.actions())
            texts.push_back(action->text());
        CAboutDialog about(&dialog, GetParam());
        for (const QString& text : TextsOf(about))
            texts.push_back(text);

        WriteFile(m_files.File("x.html"), "<p>x</p>");
        // The output file is there already, which makes the batch stop and ask.
        WriteFile(m_files.File("x.txt"), "old");
        dialog.OnDropFiles({m_files.File("x.html")});
        EXPECT_TRUE(WaitFor([] { return !OpenMessageBoxes().empty(); }));
        // An ASSERT cannot be used in a function that returns a value, so the missing box is
        // reported above and skipped here.
        if (!OpenMessageBoxes().empty()) {
            QMessageBox* box = OpenMessageBoxes().front();
            for (QAbstractButton* button : box->buttons())
                texts.push_back(button->text());
            // While the question waits, the batch is converting.
            texts.push_back(qobject_cast<QLabel*>(dialog.Control(IDC_STATUS))->text());
            // Kept now because the status changes once the question is answered. It must stay
            // directly behind the push of the status text, since it takes the last element.
            m_strConverting = texts.back();
            texts.push_back(qobject_cast<QPushButton*>(dialog.Control(IDC_STOP))->text());
            Answer(box, QMessageBox::Ok);
        }
        // The caller checks the result in the status line, so the batch must have ended before the
        // texts are returned.
        EXPECT_TRUE(WaitFor([&] { return RunningBatches() == 0; }));
        return texts;
    }

    CConfigFolder m_config;
    CTempFolder m_files;
    QString m_strConverting;
};

TEST_P(LanguageTest, EveryTextIsInTheWindowsLanguage)
{
    // The language is passed in, so this test does not depend on the locale of the run.
    CMainDialog dialog(nullptr, GetParam());
    dialog.show();
    ASSERT_TRUE(WaitFor([&] { return dialog.isVisible(); }));
    EXPECT_EQ(dialog.Language(), GetParam());
    const std::vector<QString> texts = AllTexts(dialog);
    // Guards the loop below, which would pass without checking anything if the list came back
    // empty.
    ASSERT_GT(texts.size(), 30u);
    for (const QString& text : texts) {
        if (text.isEmpty() || Names().count(text))
            continue;  // a separator of the menu, or a name
        if (GetParam() == ELanguage::English) {
            EXPECT_TRUE(IsAscii(text)) << text.toStdString();
        } else {
            // One character outside ASCII is enough, so a Japanese text may contain Latin words
            // such as HTML.
            EXPECT_FALSE(IsAscii(text)) << text.toStdString();
            EXPECT_FALSE(HasHalfWidthKana(text)) << text.toStdString();
        }
    }
    const bool bJapanese = GetParam() == ELanguage::Japanese;
    auto has = [&](const char* text) {
        return std::find(texts.begin(), texts.end(), QString::fromUtf8(text)) != texts.end();
    };
    // Comparing with bJapanese checks both ways: the text is present in its own language and
    // absent in the other.
    EXPECT_EQ(has("閉じる"), bJapanese);
    EXPECT_EQ(has("Close"), !bJapanese);
    EXPECT_EQ(has("Drag & drop HTML file here."), !bJapanese);
    // In the English run one missing text already makes this false. The loop above is what refuses
    // each single Japanese text.
    EXPECT_EQ(has("すべて上書き") && has("すべてスキップ") && has("中止"), bJapanese);
    EXPECT_EQ(has("Overwrite all") && has("Skip all") && has("Stop"), !bJapanese);
    EXPECT_EQ(has("バージョン情報(Pelto) (&A)..."), bJapanese);
    // The status words: the English ones as they always were.
    EXPECT_EQ(m_strConverting, bJapanese ? QString::fromUtf8("変換中...") : QStringLiteral("Converting..."));
    const QString result = bJapanese ? QString::fromUtf8("完了: 1 件を変換") : QStringLiteral("Done. 1 converted");
    // Waited for, because a count of zero running batches does not by itself say that the label
    // has been updated.
    EXPECT_TRUE(WaitFor([&] { return qobject_cast<QLabel*>(dialog.Control(IDC_STATUS))->text() == result; }));
    // The automatic choice reads the same in the workers' and the encodings' boxes.
    const QString automatic = qobject_cast<QSpinBox*>(dialog.Control(IDC_JOBS))->specialValueText();
    EXPECT_EQ(automatic, bJapanese ? QString::fromUtf8("自動") : QStringLiteral("auto"));
    EXPECT_EQ(qobject_cast<QComboBox*>(dialog.Control(IDC_ENCODING))->currentText(), automatic);
    EXPECT_EQ(qobject_cast<QComboBox*>(dialog.Control(IDC_OUTPUTENCODING))->currentText(), automatic);
    // ... and is read back as the automatic encoding.
    ASSERT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(dialog.m_strEncoding, "auto");
    EXPECT_EQ(dialog.m_strOutputEncoding, "auto");
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, LanguageTest, ::testing::Values(ELanguage::Japanese, ELanguage::English),
                         [](const ::testing::TestParamInfo<ELanguage>& info) {
                             // The name becomes the end of the test's name, as in
                             // EveryTextIsInTheWindowsLanguage/Japanese. Google Test wants it
                             // unique and without spaces.
                             return info.param == ELanguage::Japanese ? "Japanese" : "English";
                         });

TEST(DialogLanguage, FollowsTheLocale)
{
    const char* lang = std::getenv("LANG");
    // Copied into a string, because setenv may invalidate the pointer that getenv returned.
    const std::string saved = lang ? lang : "";
    for (const char* locale : {"ja_JP.UTF-8", "C.UTF-8", "en_US.UTF-8"}) {
        setenv("LANG", locale, 1);
        // Built anew after each setenv, so that the language is chosen under the locale just set.
        CMainDialog dialog;
        // EXPECT rather than ASSERT, so that a failure still reaches the line that restores LANG
        // for the tests after this one.
        EXPECT_EQ(dialog.Language(), std::string(locale) == "ja_JP.UTF-8" ? ELanguage::Japanese : ELanguage::English)
            << locale;
        EXPECT_EQ(qobject_cast<QPushButton*>(dialog.Control(IDOK))->text(),
                  QString::fromStdString(LoadResString(IDS_CLOSE, dialog.Language())));
    }
    setenv("LANG", saved.c_str(), 1);
}

}  // namespace
