#pragma once
// CMainDialog: the program's window. Files dropped on it are converted as a
// batch of their own on a worker; it holds the options and shows them in
// controls, shows the workers' progress, and remembers its options and
// position between runs.

#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "batch/Options.h"
#include "batch/StringTable.h"
#include "batch/UserTexts.h"
#include "batch/WindowServices.h"
#include "ui/DialogServices.h"
#include "ui/Settings.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QToolButton;

// Controls of the main dialog, as Control() finds them.
constexpr int IDOK = 1;             // the Close button
constexpr int IDC_FILENAME = 1001;  // status line: the file being converted
constexpr int IDC_PAGEWIDTH = 1002;
constexpr int IDC_SPIN = 1004;
constexpr int IDC_SCRIPT = 1005;
constexpr int IDC_STATUS = 1006;    // status line: "Converting..." / "Done."
constexpr int IDC_COMMENT = 1007;
constexpr int IDC_SAMEFOLDER = 1008;
constexpr int IDC_SAVEFOLDER = 1009;
constexpr int IDC_BROWSE = 1010;
constexpr int IDC_RENAMESAVE = 1011;
// The group below them: the layout and the conversion's other options.
constexpr int IDC_OPTIONGROUP = 1012;
constexpr int IDC_LAYOUT = 1013;          // auto, classic, html5
constexpr int IDC_RUBY = 1014;            // base, paren
constexpr int IDC_ENCODING = 1015;        // input encoding: auto or a label (editable)
constexpr int IDC_OUTPUTENCODING = 1016;  // output encoding: auto or a label (editable)
constexpr int IDC_LINEENDS = 1017;        // CR LF, LF
constexpr int IDC_JOBS = 1018;            // workers: 0 (automatic) to JOBS_LIMIT
constexpr int IDC_HIDDEN = 1019;          // the parts a page hides: drop, keep
constexpr int IDC_STOP = 1020;            // stops the running batches; shown while they run
constexpr int IDC_IMAGES = 1021;          // images: none, alt text
constexpr int IDC_LINKS = 1022;           // links: text alone, target inline, numbered
constexpr int IDC_MAINTEXT = 1023;        // the main text alone (checked) or the whole page

// Reads the page-width box: a decimal number from 0 to PAGE_WIDTH_MAX (Options.h),
// blanks before and after it allowed, nothing else. False for anything else.
bool ParsePageWidth(const std::string& text, unsigned& value);

// A count as the result line shows it: digits in groups of three, "1,998".
std::string GroupedNumber(uint64_t n);

// One step of the up-down arrows: up raises, down lowers, each by one within
// 0 to 100. A number above 100 (typed) is not raised further; down brings it
// back to 100.
unsigned StepPageWidth(unsigned value, bool bUp);

// The page-width box: the up and down arrow keys step the number.
class CPageWidthEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CPageWidthEdit(QWidget* parent);
signals:
    void Step(bool bUp);
protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class CMainDialog : public QDialog {
    Q_OBJECT
public:
    // Every text of the window, its menu, its about box and its questions
    // is in `language`.
    explicit CMainDialog(QWidget* parent = nullptr, ELanguage language = UserLanguage());
    ~CMainDialog() override;

    ELanguage Language() const { return m_eLanguage; }
    // The text of string `id` in the window's language.
    QString Text(unsigned id) const;

    // The names of an unattended run; empty in an interactive start. Set
    // before the dialog is shown.
    std::vector<std::string> m_files;
    // The options, exchanged with the controls.
    unsigned m_nPageWidth = 78;
    bool m_bScriptString = true;
    bool m_bComment = false;
    bool m_bSameFolder = false;
    std::string m_strSaveFolder;
    bool m_bRenameSave = false;
    int m_nLayout = LAYOUT_AUTO;
    int m_nRuby = RUBY_BASE;
    std::string m_strEncoding = "auto";
    std::string m_strOutputEncoding = "auto";
    bool m_bLfLineEnds = false;
    unsigned m_nJobs = 0;
    bool m_bKeepHidden = false;
    int m_nImages = IMAGES_NONE;
    int m_nLinks = LINKS_NONE;
    int m_nContent = CONTENT_ALL;

    // Options from the command line: shown and used for this run, never saved
    // unless the user changes them in the dialog.
    void SetOverrides(const COptionOverrides& overrides) { m_overrides = overrides; }

    // The exchange. From the controls (`bSaveAndValidate` true): false, with
    // a message shown and every member unchanged, when the page-width box
    // holds no number or an encoding box no label the encoding table takes.
    // To the controls: always true.
    bool UpdateData(bool bSaveAndValidate);
    // The options as the members hold them.
    COptions CurrentOptions() const;

    // Handlers; the widgets' signals and events call them.
    void OnInitDialog();
    void OnDropFiles(const std::vector<std::string>& paths);
    void OnSameFolder();
    void OnBrowse();
    void OnOK();
    void OnStartConvert();
    void OnConvertDone();
    void OnAbout();
    // A stop signal: every open box is answered Cancel, the batches stop at
    // their next chunk, and the dialog closes as soon as they have ended
    // (saving its settings as on any close).
    void OnStopSignal();
    // Progress of the running batches: a batch of `count` files has begun,
    // one file has ended. The bar shows files done of all while any batch
    // runs and is hidden otherwise.
    void OnBatchBegun(size_t count);
    void OnFileFinished(EFileResult result);
    // The stop button: every running batch stops at its next chunk as at a
    // stop signal (the file being written is removed), open questions are
    // answered Cancel, and the dialog stays. New drops wait for the end.
    void OnStopBatches();
    // True while a batch of the run was refused before it started (its save
    // folder missing or not writable, and not made).
    bool BatchRefused() const { return m_bBatchRefused; }

    // The control with the given id (IDOK, 1001 to 1019), or null.
    QWidget* Control(int id) const;
    // The context menu: closing and, behind a separator, the about box when
    // `aboutText` is not empty.
    void FillContextMenu(QMenu& menu, const std::string& aboutText);

    // For the services, on the user-interface thread.
    void SetStatusText(EStatusLine line, const QString& text);
    int ShowModalMessage(const QString& text, QMessageBox::Icon icon, QMessageBox::StandardButtons buttons);
    // A box of a batch, asked on this thread: shown modally.
    EAnswer AskModal(const QString& text, EMessageKind kind);
    // A box of a batch's worker: opened without blocking this thread; the
    // answer goes to `onAnswer` once, Cancel when the box goes without one.
    void OpenWorkerMessage(const QString& text, EMessageKind kind, std::function<void(EAnswer)> onAnswer);

    // True from a close request until the dialog has closed.
    bool IsClosePending() const { return m_bClosePending && !m_bClosed; }

    // Every way of ending the dialog comes here; the dialog ends once no
    // batch is running.
    void done(int result) override;
    void setVisible(bool visible) override;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // A message box of this window in its language: the buttons of `kind`
    // (the question: OK, overwrite all, skip all and Cancel).
    QMessageBox* MakeMessageBox(const QString& text, EMessageKind kind);
    // Takes the keyboard focus and makes the box the active window as it
    // appears, and gives them back to the window (or the next open box)
    // when it closes.
    void FocusMessageBox(QMessageBox* box);
    void NoteMessage(const QString& text, EMessageKind kind);
    // Whether the save folder lets a batch start: refused when the field is
    // empty, asked about (create it or cancel) when it is missing, refused
    // when it cannot be written. Shown once, before any file is converted.
    bool CheckSaveFolder();
    // Starts a batch of `files` with the current options.
    void StartBatch(const std::vector<std::string>& files);
    void ShowFileName();  // the file line, elided in the middle to its width
    void ShowResult();    // the result line of the run that has ended
    void CreateControls();
    void CreateOptionGroup();
    // Shows the message of string `id` about the text of an encoding box
    // and puts the focus on that box.
    void RefuseEncoding(unsigned id, QComboBox* box, const QString& text);
    // An encoding box's text for an encoding name, and back: "auto" is
    // shown as the automatic choice of the window's language.
    QString EncodingText(const std::string& name) const;
    std::string EncodingName(const QString& text) const;
    void EnableFolderControls();
    void FitStoredPosition();
    void OnStep(bool bUp);
    void TryClose();
    void DestroyWindow();
    void ShowProgress();  // the bar as the progress counts say

    CDialogServices m_services;          // what the workers call
    COptionOverrides m_overrides;        // command-line options of this run
    COptions m_loadedOptions;            // the stored options as loaded
    COptions m_shownOptions;             // the loaded options with the overrides applied
    bool m_bInitDone = false;            // OnInitDialog has run
    bool m_bShownOnce = false;           // the window has been shown
    std::string m_strStoredPos;          // the stored position text, as loaded
    bool m_bClosePending = false;        // a close was asked for
    bool m_bClosed = false;              // the dialog has ended
    int m_nCloseResult = 0;              // the result it ends with
    int m_nModalMessages = 0;            // modal boxes open on this thread
    QTimer m_closeTimer;                 // polls the running batches while a close waits
    int m_nProgressBatches = 0;          // batches begun and not yet ended
    uint64_t m_nProgressTotal = 0;       // files of those batches
    uint64_t m_nProgressDone = 0;        // files of those batches that have ended
    ELanguage m_eLanguage;               // the language of every text
    // The run: from the first batch begun while none ran to the end of the
    // last. What became of its files, and its messages.
    uint64_t m_nRunConverted = 0;
    uint64_t m_nRunSkipped = 0;
    uint64_t m_nRunFailed = 0;
    uint64_t m_nRunStopped = 0;
    uint64_t m_nRunTotal = 0;
    QString m_strFirstMessage;           // the first message box of the run (not a question)
    uint64_t m_nRunMessages = 0;         // message boxes of the run (not questions)
    bool m_bStopping = false;            // the stop button was pressed; the batches have not all ended
    bool m_bBatchRefused = false;        // see BatchRefused
    QTimer m_stopTimer;                  // polls the running batches while a stop waits for them
    QString m_strFileName;               // the file line's whole text
    std::vector<std::vector<std::string>> m_pendingDrops;  // dropped while a stop ends the batches
    QPushButton* m_pStopButton = nullptr;

    QPushButton* m_pCloseButton = nullptr;
    QLabel* m_pFileName = nullptr;
    CPageWidthEdit* m_pPageWidth = nullptr;
    QWidget* m_pSpin = nullptr;
    QToolButton* m_pSpinUp = nullptr;
    QToolButton* m_pSpinDown = nullptr;
    QCheckBox* m_pScript = nullptr;
    QLabel* m_pStatus = nullptr;
    QCheckBox* m_pComment = nullptr;
    QCheckBox* m_pSameFolder = nullptr;
    QLineEdit* m_pSaveFolder = nullptr;
    QPushButton* m_pBrowse = nullptr;
    QCheckBox* m_pRenameSave = nullptr;
    QGroupBox* m_pOptionGroup = nullptr;
    QComboBox* m_pLayout = nullptr;
    QComboBox* m_pRuby = nullptr;
    QComboBox* m_pEncoding = nullptr;
    QComboBox* m_pOutputEncoding = nullptr;
    QComboBox* m_pLineEnds = nullptr;
    QSpinBox* m_pJobs = nullptr;
    QComboBox* m_pHidden = nullptr;
    QComboBox* m_pImages = nullptr;
    QComboBox* m_pLinks = nullptr;
    QCheckBox* m_pMainText = nullptr;
    QProgressBar* m_pProgress = nullptr;  // files done of all, while batches run
};

// The window icon: the installed icon's images, 16 to 256 pixels square.
QIcon ApplicationIcon();
