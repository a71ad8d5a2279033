#include "ui/DialogApp.h"

#include <QApplication>
#include <QByteArray>
#include <QLibraryInfo>
#include <QThread>
#include <QTranslator>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "batch/BatchRunner.h"
#include "platform/StopRequest.h"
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

// Holds back what is written to standard error while the toolkit tries the
// window systems in turn: the warnings of a failed attempt, the toolkit's
// own and those the window system's libraries print. They are written out
// as they were when a window opens after all, and dropped when none could
// be reached (the caller then says so in one line). A fatal message is
// never held back.
class CHeldStandardError {
public:
    CHeldStandardError()
    {
        std::fflush(stderr);
        m_pHeld = std::tmpfile();
        m_nSaved = m_pHeld ? ::dup(STDERR_FILENO) : -1;
        if (m_nSaved < 0 || ::dup2(::fileno(m_pHeld), STDERR_FILENO) < 0) {
            Close();
            return;
        }
        s_pActive = this;
        m_previousHandler = qInstallMessageHandler(PassFatal);
    }
    ~CHeldStandardError() { Release(true); }

    // Gives standard error back; `bShow` writes out what was held.
    void Release(bool bShow)
    {
        if (m_nSaved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_nSaved, STDERR_FILENO);
        if (s_pActive == this) {
            qInstallMessageHandler(m_previousHandler);
            s_pActive = nullptr;
        }
        if (bShow && std::fseek(m_pHeld, 0, SEEK_SET) == 0) {
            char buffer[4096];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, m_pHeld)) > 0)
                std::fwrite(buffer, 1, n, stderr);
        }
        Close();
    }

private:
    void Close()
    {
        if (m_nSaved >= 0)
            ::close(m_nSaved);
        m_nSaved = -1;
        if (m_pHeld)
            std::fclose(m_pHeld);
        m_pHeld = nullptr;
    }

    static void PassFatal(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        CHeldStandardError* held = s_pActive;
        QtMessageHandler previous = held ? held->m_previousHandler : nullptr;
        if (type == QtFatalMsg && held)
            held->Release(true);
        if (previous)
            previous(type, context, text);
        else
            std::fprintf(stderr, "%s\n", qPrintable(text));
    }

    static inline CHeldStandardError* s_pActive = nullptr;
    FILE* m_pHeld = nullptr;   // the held text
    int m_nSaved = -1;         // the real standard error while it is held
    QtMessageHandler m_previousHandler = nullptr;
};

}  // namespace

bool LoadToolkitTranslation(QTranslator& translator, const QString& folder)
{
    if (!translator.load(QStringLiteral("qtbase_ja"), folder))
        return false;
    return QCoreApplication::installTranslator(&translator);
}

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
        {
            std::unique_ptr<CHeldStandardError> held;
            if (!bChosen)
                held = std::make_unique<CHeldStandardError>();
            app = std::make_unique<QApplication>(s_nArgc, argv);
            if (!bChosen) {
                qunsetenv("QT_QPA_PLATFORM");
                if (IsWindowless(QGuiApplication::platformName())) {
                    held->Release(false);
                    return -1;  // no window system reachable: the console form serves
                }
            }
        }
        QApplication::setFont(DialogFont());
        QGuiApplication::setDesktopFileName(QStringLiteral("pelto"));
        QApplication::setWindowIcon(ApplicationIcon());
        // Under a Japanese locale the whole window speaks Japanese, so the
        // toolkit's own texts (the folder chooser, context menus) do too;
        // without the translation they stay English, as under any other
        // locale.
        static QTranslator s_translator;
        if (UserLanguage() == ELanguage::Japanese)
            LoadToolkitTranslation(s_translator, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    } else if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return -1;
    }

    const int nFailedBefore = FailedFileCount();
    bool bRefused = false;
    {
        CMainDialog dialog;
        dialog.m_files = files;
        dialog.SetOverrides(overrides);
        SetActiveDialog(&dialog);
        if (StopRequested())
            StopMainDialog();
        dialog.exec();
        bRefused = dialog.BatchRefused();
        SetActiveDialog(nullptr);
        // The dialog ends only when no batch runs; keep serving any that a
        // last handler started until it has ended too.
        while (RunningBatches() > 0) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(2);
        }
    }
    WaitForAllBatches();
    // As in the console form: 1 when any file was skipped or failed, or a
    // batch was not started.
    return FailedFileCount() > nFailedBefore || bRefused ? 1 : 0;
}

void StopMainDialog()
{
    std::lock_guard<std::mutex> hold(g_activeLock);
    if (CMainDialog* dialog = g_pActiveDialog)
        QMetaObject::invokeMethod(dialog, [dialog] { dialog->OnStopSignal(); }, Qt::QueuedConnection);
}
