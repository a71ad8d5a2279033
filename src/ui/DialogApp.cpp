#include "ui/DialogApp.h"

#include <QApplication>
#include <QByteArray>
#include <QThread>

#include <cstring>
#include <memory>
#include <mutex>

#include "convert/BatchRunner.h"
#include "convert/StopRequest.h"
#include "ui/DialogUnits.h"
#include "ui/MainDialog.h"

namespace {

bool HasPlatformArgument(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    }
    return false;
}

// The window systems to try, in order, ending with one that always starts,
// so that a display that cannot be reached is noticed instead of ending the
// program.
QByteArray PlatformsToTry()
{
    QByteArray platforms;
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") && qgetenv("XDG_SESSION_TYPE") == "wayland")
        platforms += "wayland;";
    if (qEnvironmentVariableIsSet("DISPLAY"))
        platforms += "xcb;";
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") && !platforms.contains("wayland"))
        platforms += "wayland;";
    return platforms + "offscreen;minimal";
}

std::mutex g_activeLock;               // guards g_pActiveDialog
CMainDialog* g_pActiveDialog = nullptr;  // the dialog of RunMainDialog while it exists

// Makes `dialog` the one StopMainDialog addresses (null: none).
void SetActiveDialog(CMainDialog* dialog)
{
    std::lock_guard<std::mutex> hold(g_activeLock);
    g_pActiveDialog = dialog;
}

bool IsWindowless(const QString& platform)
{
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

}  // namespace

int RunMainDialog(int argc, char** argv, const std::vector<std::string>& files, const COptionOverrides& overrides)
{
    // QApplication keeps a reference to the count for its whole life.
    static int s_nArgc = 0;
    std::unique_ptr<QApplication> app;
    if (QCoreApplication::instance() == nullptr) {
        const bool bChosen = qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || HasPlatformArgument(argc, argv);
        if (!bChosen)
            qputenv("QT_QPA_PLATFORM", PlatformsToTry());
        s_nArgc = argc;
        app = std::make_unique<QApplication>(s_nArgc, argv);
        if (!bChosen) {
            qunsetenv("QT_QPA_PLATFORM");
            if (IsWindowless(QGuiApplication::platformName()))
                return -1;  // no window system reachable: the console form serves
        }
        QApplication::setFont(DialogFont());
    } else if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return -1;
    }

    const int nFailedBefore = FailedFileCount();
    {
        CMainDialog dialog;
        dialog.m_files = files;
        dialog.SetOverrides(overrides);
        SetActiveDialog(&dialog);
        if (StopRequested())
            StopMainDialog();
        dialog.exec();
        SetActiveDialog(nullptr);
        // The dialog ends only when no batch runs; keep serving any that a
        // last handler started until it has ended too.
        while (RunningBatches() > 0) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(2);
        }
    }
    WaitForAllBatches();
    // As in the console form: 1 when any file was skipped or failed.
    return FailedFileCount() > nFailedBefore ? 1 : 0;
}

void StopMainDialog()
{
    std::lock_guard<std::mutex> hold(g_activeLock);
    if (CMainDialog* dialog = g_pActiveDialog)
        QMetaObject::invokeMethod(dialog, [dialog] { dialog->OnStopSignal(); }, Qt::QueuedConnection);
}
