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
constexpr int IDC_IMAGES = 1020;          // images: none, alt text
constexpr int IDC_LINKS = 1021;           // links: text alone, target inline, numbered

// The message shown when the page-width box does not hold a number.
extern const char* const PAGE_WIDTH_PROMPT;

// Reads the page-width box: an unsigned decimal number of 32 bits, blanks
// before and after it allowed, nothing else. False for anything else.
bool ParsePageWidth(const std::string& text, unsigned& value);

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
    explicit CMainDialog(QWidget* parent = nullptr);
    ~CMainDialog() override;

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
    void OnFileFinished();

    // The control with the given id (IDOK, 1001 to 1018), or null.
    QWidget* Control(int id) const;
    // The context menu: closing and, behind a separator, the about box when
    // `aboutText` is not empty.
    void FillContextMenu(QMenu& menu, const std::string& aboutText);

    // For the services, on the user-interface thread.
    void SetStatusText(EStatusLine line, const QString& text);
    int ShowModalMessage(const QString& text, QMessageBox::Icon icon, QMessageBox::StandardButtons buttons);
    void OpenWorkerMessage(const QString& text, QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                           std::function<void(int)> onAnswer);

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
    void CreateControls();
    void CreateOptionGroup();
    // Shows the message of string `id` about the text of an encoding box
    // and puts the focus on that box.
    void RefuseEncoding(unsigned id, QComboBox* box, const QString& text);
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
    QProgressBar* m_pProgress = nullptr;  // files done of all, while batches run
};

// The window icon: the installed icon's images, 16 to 256 pixels square.
QIcon ApplicationIcon();
