// Makes the README's pictures of the dialog: the window as it opens
// (docs/dialog.png) and the overwrite question of a batch
// (docs/question.png), in Japanese, each as the toolkit draws it.
// scripts/dialog_shots.sh runs it on a virtual X display.
//   pelto_dialog_shots FOLDER
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPixmap>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "batch/StringTable.h"
#include "batch/WindowServices.h"
#include "ui/DialogUnits.h"
#include "ui/MainDialog.h"

namespace {

// Runs the event loop for a moment, so that what was shown is drawn.
void Settle()
{
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // Stored options of its own: the first-run defaults.
    QTemporaryDir config;
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    QApplication::setFont(DialogFont());
    const QDir folder(QString::fromLocal8Bit(argv[1]));

    CMainDialog dialog(nullptr, ELanguage::Japanese);
    dialog.show();
    Settle();
    if (!dialog.grab().save(folder.filePath(QStringLiteral("dialog.png"))))
        return 1;

    const std::string question =
        FormatText(LoadResString(IDS_OVERWRITE, ELanguage::Japanese).c_str(), "/home/user/文書/page0002.txt");
    dialog.OpenWorkerMessage(QString::fromStdString(question), EMessageKind::Question, [](EAnswer) {});
    Settle();
    QMessageBox* box = dialog.findChild<QMessageBox*>();
    if (!box || !box->grab().save(folder.filePath(QStringLiteral("question.png"))))
        return 1;
    box->reject();
    Settle();
    return 0;
}
