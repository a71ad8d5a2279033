// The toolkit's own texts in the dialog's language: the standard buttons of
// a message box and the folder chooser, from the toolkit's Japanese
// translation; English when there is none.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTranslator>

#include "ui/DialogApp.h"

namespace {

QString CancelText()
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Pelto"), QStringLiteral("?"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    return box.button(QMessageBox::Cancel)->text();
}

TEST(ToolkitTranslation, StandardTextsSpeakJapanese)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QFile::exists(QDir(folder).filePath(QStringLiteral("qtbase_ja.qm"))))
        GTEST_SKIP() << "qtbase_ja.qm is not installed in " << folder.toStdString();
    const QString english = CancelText();
    {
        QTranslator translator;
        ASSERT_TRUE(LoadToolkitTranslation(translator, folder));
        EXPECT_EQ(CancelText(), QString::fromUtf8("キャンセル"));
        // The folder chooser's labels are translated too.
        EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
    }
    // Gone with the translator.
    EXPECT_EQ(CancelText(), english);
}

TEST(ToolkitTranslation, WithoutTheFileTheTextsStayEnglish)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    const QString before = CancelText();
    QTranslator translator;
    EXPECT_FALSE(LoadToolkitTranslation(translator, empty.path()));
    EXPECT_EQ(CancelText(), before);
    EXPECT_EQ(before, QStringLiteral("Cancel"));
}

}  // namespace
