// The file line of the dialog: a path too long for it loses its middle, never
// a character, so that the file's name stays in view.
#include <gtest/gtest.h>

#include <QLabel>

#include <string>

#include "DialogTestSupport.h"
#include "ui/MainDialog.h"

using namespace uitest;

namespace {

class FileLineTest : public ::testing::Test {
protected:
    CConfigFolder m_config;
};

TEST_F(FileLineTest, ALongPathIsElidedInTheMiddleBetweenCharacters)
{
    auto dialog = OpenMainDialog();
    auto* line = qobject_cast<QLabel*>(dialog->Control(IDC_FILENAME));
    ASSERT_NE(line, nullptr);
    // Folders of kanji, a character outside the BMP (two UTF-16 units) and
    // a kana with a combining mark (two characters, one to the eye).
    QString folder = QString::fromUtf8("/home/利用者/文書");
    for (int i = 0; i < 12; ++i)
        folder += QString::fromUtf8("/𠮷野家のか゚フォルダ") + QString::number(i);
    const QString name = QString::fromUtf8("最後のファイル名.html");
    const QString path = folder + "/" + name;
    const struct {
        const char* m_pszWhat;
        QString m_strPath;
    } rows[] = {{"long", path}, {"short", QString::fromUtf8("/tmp/短い.html")}};
    for (const auto& row : rows) {
        dialog->SetStatusText(EStatusLine::FileName, row.m_strPath);
        const QString shown = line->text();
        SCOPED_TRACE(row.m_pszWhat);
        EXPECT_LE(line->fontMetrics().horizontalAdvance(shown), line->contentsRect().width());
        if (row.m_strPath.size() < 20) {
            EXPECT_EQ(shown, row.m_strPath);  // what fits is shown whole
            continue;
        }
        const qsizetype dots = shown.indexOf(QChar(0x2026));
        ASSERT_GT(dots, 0) << shown.toStdString();
        const QString head = shown.left(dots);
        const QString tail = shown.mid(dots + 1);
        // The name stays in view, and the start of the path.
        EXPECT_TRUE(tail.endsWith(name)) << shown.toStdString();
        EXPECT_TRUE(row.m_strPath.startsWith(head)) << shown.toStdString();
        EXPECT_TRUE(row.m_strPath.endsWith(tail)) << shown.toStdString();
        // No character cut: no half of a surrogate pair at the cut, no mark
        // without its kana.
        EXPECT_FALSE(head.back().isHighSurrogate()) << shown.toStdString();
        EXPECT_FALSE(tail.front().isLowSurrogate()) << shown.toStdString();
        EXPECT_NE(tail.front().unicode(), 0x309A) << shown.toStdString();
    }
    // Its whole text is kept: the line shows it again elided as it was.
    dialog->SetStatusText(EStatusLine::FileName, path);
    EXPECT_TRUE(line->text().endsWith(name));
}

}  // namespace
