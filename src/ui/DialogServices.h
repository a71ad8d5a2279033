#pragma once
// The main dialog's side of the window services: workers call these from
// their own threads, and each call is carried out on the user-interface
// thread. Status texts and bringing to the front wait until they are done;
// a message box is shown without blocking the user-interface thread and the
// calling worker alone waits for its answer; the done notice is queued.

#include <QObject>
#include <QString>

#include <string>

#include "batch/WindowServices.h"

class CMainDialog;

class CDialogServices : public QObject, public CWindowServices {
    Q_OBJECT
public:
    // `dialog` must outlive every batch started with these services.
    explicit CDialogServices(CMainDialog* dialog);

    std::string LoadString(unsigned id) override;
    EAnswer MessageBox(const std::string& text, EMessageKind kind) override;
    void BringToFront() override;
    void SetStatusText(EStatusLine line, const std::string& text) override;
    void PostConvertDone() override;
    // The progress bar; queued like the done notice, and in order with it.
    void BeginFiles(size_t count) override;
    void FileFinished(EFileResult result, uint64_t inputBytes) override;

private:
    // Runs `call` on the user-interface thread and returns when it is done.
    template <class Call>
    void RunAndWait(Call call);

    CMainDialog* m_pWindow;  // the window every service addresses; not owned
};

// The title of every message box: the application's name.
QString ApplicationTitle();
