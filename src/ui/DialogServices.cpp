#include "ui/DialogServices.h"

#include <QFile>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>

#include <future>

#include "platform/StringTable.h"
#include "ui/MainDialog.h"

namespace {

QMessageBox::Icon IconOf(unsigned type)
{
    if ((type & 0xF0) == MB_ICONERROR)
        return QMessageBox::Critical;
    if ((type & 0xF0) == MB_ICONWARNING)
        return QMessageBox::Warning;
    return QMessageBox::NoIcon;
}

int AnswerOf(int button)
{
    return button == QMessageBox::Ok ? IDOK : IDCANCEL;
}

}  // namespace

QString ApplicationTitle()
{
    return QStringLiteral("Pelto");
}

CDialogServices::CDialogServices(CMainDialog* dialog) : m_pDialog(dialog) {}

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
    return LoadResString(id);
}

int CDialogServices::MessageBox(const std::string& text, unsigned type)
{
    QString message = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QMessageBox::StandardButtons buttons =
        (type & 0x0F) == MB_OKCANCEL ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok;
    QMessageBox::Icon icon = IconOf(type);

    if (QThread::currentThread() == thread()) {
        // Asked on the user-interface thread itself (a batch that could not
        // start): an ordinary modal box.
        return AnswerOf(m_pDialog->ShowModalMessage(message, icon, buttons));
    }

    // From a worker: the box is opened on the user-interface thread, which
    // goes on serving the dialog and other workers; this worker alone waits.
    std::promise<int> answer;
    std::future<int> result = answer.get_future();
    QMetaObject::invokeMethod(
        this,
        [this, &answer, message, icon, buttons] {
            m_pDialog->OpenWorkerMessage(message, icon, buttons,
                                         [&answer](int button) { answer.set_value(AnswerOf(button)); });
        },
        Qt::QueuedConnection);
    return result.get();
}

void CDialogServices::BringToFront()
{
    RunAndWait([this] {
        m_pDialog->raise();
        m_pDialog->activateWindow();
    });
}

void CDialogServices::SetStatusText(int id, const std::string& text)
{
    // A file path is shown as the file system spells it; status words are ASCII.
    QString shown = QFile::decodeName(QByteArray::fromStdString(text));
    RunAndWait([this, id, shown] { m_pDialog->SetStatusText(id, shown); });
}

void CDialogServices::PostConvertDone()
{
    CMainDialog* dialog = m_pDialog;
    QMetaObject::invokeMethod(dialog, [dialog] { dialog->OnConvertDone(); }, Qt::QueuedConnection);
}
