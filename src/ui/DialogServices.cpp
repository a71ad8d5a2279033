#include "ui/DialogServices.h"

#include <QFile>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>

#include <future>

#include "platform/StopRequest.h"
#include "batch/StringTable.h"
#include "ui/MainDialog.h"

QString ApplicationTitle()
{
    return QStringLiteral("Pelto");
}

CDialogServices::CDialogServices(CMainDialog* dialog) : m_pWindow(dialog) {}

template <class Call>
void CDialogServices::RunAndWait(Call call)
{
    if (QThread::currentThread() == thread())
        call();
    else
        QMetaObject::invokeMethod(this, call, Qt::BlockingQueuedConnection);
}

std::string CDialogServices::LoadString(unsigned id)
{
    return LoadResString(id, m_pWindow->Language());
}

EAnswer CDialogServices::MessageBox(const std::string& text, EMessageKind kind)
{
    QString message = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (StopRequested())
        return EAnswer::Cancel;
    if (QThread::currentThread() == thread()) {
        // Asked on the user-interface thread itself (a batch that could not
        // start): an ordinary modal box.
        return m_pWindow->AskModal(message, kind);
    }

    // From a worker: the box is opened on the user-interface thread, which
    // goes on serving the dialog and other workers; this worker alone waits.
    std::promise<EAnswer> answer;
    std::future<EAnswer> result = answer.get_future();
    QMetaObject::invokeMethod(
        this,
        [this, &answer, message, kind] {
            m_pWindow->OpenWorkerMessage(message, kind, [&answer](EAnswer button) { answer.set_value(button); });
        },
        Qt::QueuedConnection);
    return result.get();
}

void CDialogServices::BringToFront()
{
    RunAndWait([this] {
        m_pWindow->raise();
        m_pWindow->activateWindow();
    });
}

void CDialogServices::SetStatusText(EStatusLine line, const std::string& text)
{
    // A file path is shown as the file system spells it; status words are ASCII.
    QString shown = QFile::decodeName(QByteArray::fromStdString(text));
    RunAndWait([this, line, shown] { m_pWindow->SetStatusText(line, shown); });
}

void CDialogServices::PostConvertDone()
{
    CMainDialog* dialog = m_pWindow;
    QMetaObject::invokeMethod(dialog, [dialog] { dialog->OnConvertDone(); }, Qt::QueuedConnection);
}

void CDialogServices::BeginFiles(size_t count)
{
    CMainDialog* dialog = m_pWindow;
    QMetaObject::invokeMethod(dialog, [dialog, count] { dialog->OnBatchBegun(count); }, Qt::QueuedConnection);
}

void CDialogServices::FileFinished(EFileResult result, uint64_t)
{
    CMainDialog* dialog = m_pWindow;
    QMetaObject::invokeMethod(dialog, [dialog, result] { dialog->OnFileFinished(result); }, Qt::QueuedConnection);
}
