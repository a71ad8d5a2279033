#include "ui/MainDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSpinBox>
#include <QThread>
#include <QToolButton>
#include <QUrl>

#include <cctype>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>

#include <QDir>
#include <QPointer>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

#include <sys/stat.h>
#include <unistd.h>

#include "batch/BatchRunner.h"
#include "batch/BatchWorker.h"
#include "platform/StopRequest.h"
#include "batch/StringTable.h"
#include "batch/WindowServices.h"
#include "ui/AboutDialog.h"
#include "ui/DialogUnits.h"
#include "ui/FocusFrameStyle.h"
#include "ui/WindowPlacement.h"

namespace {

bool IsBlank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

QString PathText(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string PathBytes(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// The dialog's font and button texts in its language, like the rest of the window.
void DressMessageBox(QMessageBox& box, const QFont& font, ELanguage language)
{
    box.setFont(font);
    const struct {
        QMessageBox::StandardButton m_button;
        unsigned m_nText;
    } texts[] = {{QMessageBox::Ok, IDS_OK},
                 {QMessageBox::Cancel, IDS_CANCEL},
                 {QMessageBox::YesToAll, IDS_OVERWRITE_ALL},
                 {QMessageBox::NoToAll, IDS_SKIP_ALL}};
    for (const auto& text : texts) {
        if (QAbstractButton* button = box.button(text.m_button))
            button->setText(QString::fromStdString(LoadResString(text.m_nText, language)));
    }
}

EAnswer AnswerOfButton(int button)
{
    switch (button) {
    case QMessageBox::Ok: return EAnswer::Ok;
    case QMessageBox::YesToAll: return EAnswer::OkAll;
    case QMessageBox::NoToAll: return EAnswer::CancelAll;
    default: return EAnswer::Cancel;
    }
}

}  // namespace

bool ParsePageWidth(const std::string& text, unsigned& value)
{
    size_t pos = 0;
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    const size_t first = pos;
    uint64_t n = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
        n = n * 10 + static_cast<unsigned>(text[pos] - '0');
        if (n > PAGE_WIDTH_MAX)
            return false;
        ++pos;
    }
    if (pos == first)
        return false;
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    if (pos != text.size())
        return false;
    value = static_cast<unsigned>(n);
    return true;
}

std::string GroupedNumber(uint64_t n)
{
    std::string digits = std::to_string(n);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

unsigned StepPageWidth(unsigned value, bool bUp)
{
    constexpr unsigned MAX_STEP_WIDTH = 100;
    if (bUp)
        return value < MAX_STEP_WIDTH ? value + 1 : value;
    if (value > MAX_STEP_WIDTH)
        return MAX_STEP_WIDTH;
    return value > 0 ? value - 1 : 0;
}

QIcon ApplicationIcon()
{
    Q_INIT_RESOURCE(pelto);
    // The hicolor theme's sizes, rendered from the same drawing as the
    // installed icons.
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/pelto-%1.png").arg(size), QSize(size, size));
    return icon;
}

// ---------------------------------------------------------------------------

CPageWidthEdit::CPageWidthEdit(QWidget* parent) : QLineEdit(parent)
{
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
}

void CPageWidthEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        emit Step(event->key() == Qt::Key_Up);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// ---------------------------------------------------------------------------

CMainDialog::CMainDialog(QWidget* parent, ELanguage language)
    : QDialog(parent), m_services(this), m_eLanguage(language)
{
    // A window of its own (its own taskbar entry), with a close box but no
    // minimise or maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Pelto"));
    setWindowIcon(ApplicationIcon());
    setFont(DialogFont());
    CreateControls();
    setFixedSize(CDialogUnits(font()).Size(225, 232));
    // Made after the controls, so that it outlives them.
    auto* buttonStyle = new CFocusFrameStyle;
    buttonStyle->setParent(this);
    for (QPushButton* button : {m_pCloseButton, m_pBrowse, m_pStopButton})
        button->setStyle(buttonStyle);

    m_closeTimer.setInterval(20);
    connect(&m_closeTimer, &QTimer::timeout, this, [this] { TryClose(); });
    // The focus frame shows on whichever control has the focus, however it
    // came there: the style draws it only while the window is marked as
    // having its focus moved by the keys, a mark a click takes away.
    setAttribute(Qt::WA_KeyboardFocusChange);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && now->window() == this && !testAttribute(Qt::WA_KeyboardFocusChange)) {
            setAttribute(Qt::WA_KeyboardFocusChange);
            now->update();
        }
    });
    m_stopTimer.setInterval(20);
    connect(&m_stopTimer, &QTimer::timeout, this, [this] {
        if (RunningBatches() > 0)
            return;
        // Every batch has ended: later ones run again, and the drops that
        // came meanwhile start now.
        m_stopTimer.stop();
        ClearBatchStop();
        m_bStopping = false;
        m_pStopButton->setEnabled(true);
        std::vector<std::vector<std::string>> drops;
        drops.swap(m_pendingDrops);
        for (const auto& files : drops)
            StartBatch(files);
    });
}

CMainDialog::~CMainDialog()
{
    // Workers address this window until their batch has ended.
    while (RunningBatches() > 0) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    if (m_bStopping)
        ClearBatchStop();
}

QString CMainDialog::Text(unsigned id) const
{
    return QString::fromStdString(LoadResString(id, m_eLanguage));
}

void CMainDialog::CreateControls()
{
    CDialogUnits units(font());
    auto place = [&units](QWidget* widget, int x, int y, int width, int height) {
        widget->setGeometry(units.Rect(x, y, width, height));
    };
    auto label = [&](const QString& text, int x, int y, int width, int height) {
        auto* control = new QLabel(text, this);
        control->setTextFormat(Qt::PlainText);
        control->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        place(control, x, y, width, height);
        return control;
    };
    auto check = [&](unsigned id, int x, int y, int width, int height) {
        auto* control = new QCheckBox(Text(id), this);
        place(control, x, y, width, height);
        return control;
    };

    m_pCloseButton = new QPushButton(Text(IDS_CLOSE), this);
    m_pCloseButton->setDefault(true);
    place(m_pCloseButton, 168, 2, 50, 14);
    label(Text(IDS_DROP_HINT), 7, 81, 211, 12);
    m_strFileName = Text(IDS_DROP_HERE);
    m_pFileName = label(m_strFileName, 7, 92, 211, 11);

    m_pPageWidth = new CPageWidthEdit(this);
    m_pPageWidth->setAcceptDrops(false);
    // The up-down arrows sit at the right edge of the page-width box, which
    // gives up their width; the box is wide enough for its largest number.
    QRect box = units.Rect(150, 28, 41, 13);
    const int spinWidth = units.X(14);
    m_pPageWidth->setGeometry(box.x(), box.y(), box.width() - spinWidth, box.height());
    m_pSpin = new QWidget(this);
    m_pSpin->setGeometry(box.x() + box.width() - spinWidth, box.y(), spinWidth, box.height());
    m_pSpinUp = new QToolButton(m_pSpin);
    m_pSpinDown = new QToolButton(m_pSpin);
    const int upHeight = box.height() / 2;
    m_pSpinUp->setGeometry(0, 0, spinWidth, upHeight);
    m_pSpinDown->setGeometry(0, upHeight, spinWidth, box.height() - upHeight);
    for (QToolButton* arrow : {m_pSpinUp, m_pSpinDown}) {
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setAutoRepeat(true);
    }
    m_pSpinUp->setArrowType(Qt::UpArrow);
    m_pSpinDown->setArrowType(Qt::DownArrow);

    label(Text(IDS_PAGE_WIDTH), 152, 18, 42, 10);
    label(Text(IDS_CHARACTERS), 196, 31, 22, 9);
    m_pScript = check(IDS_SCRIPT, 7, 18, 139, 9);
    m_pStatus = label(Text(IDS_READY), 7, 103, 211, 11);
    m_pComment = check(IDS_COMMENT, 7, 6, 139, 9);
    m_pSameFolder = check(IDS_SAME_FOLDER, 7, 31, 139, 9);
    m_pSaveFolder = new QLineEdit(this);
    m_pSaveFolder->setMaxLength(INT_MAX);
    m_pSaveFolder->setAcceptDrops(false);
    place(m_pSaveFolder, 7, 56, 211, 12);
    label(Text(IDS_SAVE_FOLDER), 7, 45, 84, 10);
    m_pBrowse = new QPushButton(Text(IDS_BROWSE), this);
    place(m_pBrowse, 92, 43, 40, 12);
    m_pRenameSave = check(IDS_RENAME_SAVE, 7, 69, 211, 11);
    // At the right of the status line, shown only while batches run.
    m_pStopButton = new QPushButton(Text(IDS_STOP), this);
    m_pStopButton->setAutoDefault(false);
    place(m_pStopButton, 168, 101, 50, 13);
    m_pStopButton->hide();
    // Below the two status lines, shown only while batches run.
    m_pProgress = new QProgressBar(this);
    m_pProgress->setTextVisible(false);
    m_pProgress->setRange(0, 0);
    place(m_pProgress, 7, 114, 211, 5);
    m_pProgress->hide();
    CreateOptionGroup();

    // The tab order follows the layout: row by row from the top, left to
    // right in a row, then the group below.
    QWidget* tabOrder[] = {m_pComment,     m_pCloseButton, m_pScript,     m_pSameFolder, m_pPageWidth,
                           m_pBrowse,      m_pSaveFolder,  m_pRenameSave, m_pStopButton, m_pLayout,
                           m_pRuby,        m_pEncoding,    m_pOutputEncoding, m_pLineEnds, m_pJobs,
                           m_pHidden,    m_pImages,     m_pLinks,      m_pMainText};
    for (size_t i = 0; i + 1 < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i], tabOrder[i + 1]);

    connect(m_pCloseButton, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_pStopButton, &QPushButton::clicked, this, [this] { OnStopBatches(); });
    connect(m_pPageWidth, &CPageWidthEdit::Step, this, [this](bool bUp) { OnStep(bUp); });
    connect(m_pSpinUp, &QToolButton::clicked, this, [this] { OnStep(true); });
    connect(m_pSpinDown, &QToolButton::clicked, this, [this] { OnStep(false); });
    connect(m_pSameFolder, &QCheckBox::clicked, this, [this] { OnSameFolder(); });
    connect(m_pBrowse, &QPushButton::clicked, this, [this] { OnBrowse(); });
}

void CMainDialog::CreateOptionGroup()
{
    // A group of its own below the controls of old, laid out in dialog
    // units from the group's corner.
    CDialogUnits units(font());
    m_pOptionGroup = new QGroupBox(Text(IDS_OPTION_GROUP), this);
    m_pOptionGroup->setGeometry(units.Rect(7, 122, 211, 106));
    auto place = [&units](QWidget* widget, int x, int y, int width, int height) {
        widget->setGeometry(units.Rect(x, y, width, height));
    };
    auto label = [&](unsigned id, int x, int y, int width) {
        auto* control = new QLabel(Text(id), m_pOptionGroup);
        control->setTextFormat(Qt::PlainText);
        place(control, x, y + 2, width, 10);
    };
    auto combo = [&](int x, int y, int width) {
        auto* control = new QComboBox(m_pOptionGroup);
        place(control, x, y, width, 13);
        return control;
    };
    // An encoding box: "auto" or any label, the usual ones to choose from.
    auto encodingBox = [&](int y, std::initializer_list<const char*> labels) {
        QComboBox* control = combo(76, y, 131);
        control->setEditable(true);
        control->setInsertPolicy(QComboBox::NoInsert);
        control->lineEdit()->setAcceptDrops(false);
        // The automatic choice is shown in the window's language.
        control->addItem(Text(IDS_AUTOMATIC));
        for (const char* name : labels)
            control->addItem(QString::fromLatin1(name));
        return control;
    };

    label(IDS_LAYOUT, 7, 12, 40);
    m_pLayout = combo(46, 12, 91);
    m_pLayout->addItem(Text(IDS_LAYOUT_AUTO), LAYOUT_AUTO);
    m_pLayout->addItem(Text(IDS_LAYOUT_CLASSIC), LAYOUT_CLASSIC);
    m_pLayout->addItem(QStringLiteral("HTML5"), LAYOUT_HTML5);
    m_pLayout->setToolTip(Text(IDS_LAYOUT_TIP));
    label(IDS_RUBY, 140, 12, 16);
    m_pRuby = combo(156, 12, 51);
    m_pRuby->addItem(Text(IDS_RUBY_BASE), RUBY_BASE);
    m_pRuby->addItem(Text(IDS_RUBY_PAREN), RUBY_PAREN);

    label(IDS_INPUT_ENCODING, 7, 27, 68);
    m_pEncoding = encodingBox(27, {"shift_jis", "utf-8", "euc-jp", "iso-2022-jp", "utf-16le", "utf-16be",
                                   "windows-1252"});
    label(IDS_OUTPUT_ENCODING, 7, 42, 68);
    m_pOutputEncoding = encodingBox(42, {"shift_jis", "utf-8", "euc-jp", "utf-16le", "utf-16be", "ascii"});

    label(IDS_LINE_ENDS, 7, 57, 20);
    m_pLineEnds = combo(28, 57, 50);
    m_pLineEnds->addItem(QStringLiteral("CR LF"), false);
    m_pLineEnds->addItem(QStringLiteral("LF"), true);
    label(IDS_JOBS, 100, 57, 44);
    m_pJobs = new QSpinBox(m_pOptionGroup);
    m_pJobs->setRange(0, static_cast<int>(JOBS_LIMIT));
    m_pJobs->setSpecialValueText(Text(IDS_AUTOMATIC));
    m_pJobs->setAcceptDrops(false);
    place(m_pJobs, 146, 57, 61, 13);

    label(IDS_HIDDEN, 7, 72, 40);
    m_pHidden = combo(46, 72, 91);
    m_pHidden->addItem(Text(IDS_HIDDEN_DROP), false);
    m_pHidden->addItem(Text(IDS_HIDDEN_KEEP), true);
    m_pHidden->setToolTip(Text(IDS_HIDDEN_TIP));

    label(IDS_IMAGES, 140, 72, 16);
    m_pImages = combo(156, 72, 51);
    m_pImages->addItem(Text(IDS_IMAGES_NONE), IMAGES_NONE);
    m_pImages->addItem(Text(IDS_IMAGES_ALT), IMAGES_ALT);
    m_pImages->setToolTip(Text(IDS_IMAGES_TIP));
    label(IDS_LINKS, 7, 87, 40);
    m_pLinks = combo(46, 87, 91);
    m_pLinks->addItem(Text(IDS_LINKS_NONE), LINKS_NONE);
    m_pLinks->addItem(Text(IDS_LINKS_INLINE), LINKS_INLINE);
    m_pLinks->addItem(Text(IDS_LINKS_REFS), LINKS_REFS);
    m_pLinks->setToolTip(Text(IDS_LINKS_TIP));
    m_pMainText = new QCheckBox(Text(IDS_MAIN_TEXT), m_pOptionGroup);
    place(m_pMainText, 140, 87, 67, 13);
    m_pMainText->setToolTip(Text(IDS_MAIN_TEXT_TIP));
}

QWidget* CMainDialog::Control(int id) const
{
    switch (id) {
    case IDOK: return m_pCloseButton;
    case IDC_FILENAME: return m_pFileName;
    case IDC_PAGEWIDTH: return m_pPageWidth;
    case IDC_SPIN: return m_pSpin;
    case IDC_SCRIPT: return m_pScript;
    case IDC_STATUS: return m_pStatus;
    case IDC_COMMENT: return m_pComment;
    case IDC_SAMEFOLDER: return m_pSameFolder;
    case IDC_SAVEFOLDER: return m_pSaveFolder;
    case IDC_BROWSE: return m_pBrowse;
    case IDC_RENAMESAVE: return m_pRenameSave;
    case IDC_OPTIONGROUP: return m_pOptionGroup;
    case IDC_LAYOUT: return m_pLayout;
    case IDC_RUBY: return m_pRuby;
    case IDC_ENCODING: return m_pEncoding;
    case IDC_OUTPUTENCODING: return m_pOutputEncoding;
    case IDC_LINEENDS: return m_pLineEnds;
    case IDC_JOBS: return m_pJobs;
    case IDC_STOP: return m_pStopButton;
    case IDC_HIDDEN: return m_pHidden;
    case IDC_IMAGES: return m_pImages;
    case IDC_LINKS: return m_pLinks;
    case IDC_MAINTEXT: return m_pMainText;
    default: return nullptr;
    }
}

// --- the exchange ----------------------------------------------------------

bool CMainDialog::UpdateData(bool bSaveAndValidate)
{
    if (!bSaveAndValidate) {
        m_pPageWidth->setText(QString::number(m_nPageWidth));
        m_pScript->setChecked(m_bScriptString);
        m_pComment->setChecked(m_bComment);
        m_pSameFolder->setChecked(m_bSameFolder);
        m_pSaveFolder->setText(PathText(m_strSaveFolder));
        m_pRenameSave->setChecked(m_bRenameSave);
        m_pLayout->setCurrentIndex(std::max(0, m_pLayout->findData(m_nLayout)));
        m_pRuby->setCurrentIndex(std::max(0, m_pRuby->findData(m_nRuby)));
        m_pEncoding->setCurrentText(EncodingText(m_strEncoding));
        m_pOutputEncoding->setCurrentText(EncodingText(m_strOutputEncoding));
        m_pLineEnds->setCurrentIndex(m_bLfLineEnds ? 1 : 0);
        m_pJobs->setValue(static_cast<int>(m_nJobs));
        m_pHidden->setCurrentIndex(m_bKeepHidden ? 1 : 0);
        m_pImages->setCurrentIndex(std::max(0, m_pImages->findData(m_nImages)));
        m_pLinks->setCurrentIndex(std::max(0, m_pLinks->findData(m_nLinks)));
        m_pMainText->setChecked(m_nContent == CONTENT_MAIN);
        return true;
    }

    // The page width comes first, so a box without a number leaves every
    // member as it was.
    unsigned nPageWidth = 0;
    if (!ParsePageWidth(m_pPageWidth->text().toStdString(), nPageWidth)) {
        const std::string prompt = FormatText(LoadResString(IDS_PAGE_WIDTH_RANGE, m_eLanguage).c_str(), 0u,
                                              PAGE_WIDTH_MAX);
        ShowModalMessage(QString::fromStdString(prompt), QMessageBox::Warning, QMessageBox::Ok);
        m_pPageWidth->setFocus();
        m_pPageWidth->selectAll();
        return false;
    }
    // Then the encodings, checked as the command line checks them.
    const QString inputText = m_pEncoding->currentText();
    std::string strEncoding;
    if (!ParseInputEncoding(EncodingName(inputText), strEncoding)) {
        RefuseEncoding(IDS_UNKNOWN_INPUT_ENCODING, m_pEncoding, inputText);
        return false;
    }
    const QString outputText = m_pOutputEncoding->currentText();
    std::string strOutputEncoding;
    if (!ParseOutputEncoding(EncodingName(outputText), strOutputEncoding)) {
        RefuseEncoding(IDS_UNKNOWN_OUTPUT_ENCODING, m_pOutputEncoding, outputText);
        return false;
    }
    m_nPageWidth = nPageWidth;
    m_bScriptString = m_pScript->isChecked();
    m_bComment = m_pComment->isChecked();
    m_bSameFolder = m_pSameFolder->isChecked();
    m_strSaveFolder = PathBytes(m_pSaveFolder->text());
    m_bRenameSave = m_pRenameSave->isChecked();
    m_nLayout = m_pLayout->currentData().toInt();
    m_nRuby = m_pRuby->currentData().toInt();
    m_strEncoding = strEncoding;
    m_strOutputEncoding = strOutputEncoding;
    m_bLfLineEnds = m_pLineEnds->currentData().toBool();
    m_nJobs = static_cast<unsigned>(m_pJobs->value());
    m_bKeepHidden = m_pHidden->currentData().toBool();
    m_nImages = m_pImages->currentData().toInt();
    m_nLinks = m_pLinks->currentData().toInt();
    m_nContent = m_pMainText->isChecked() ? CONTENT_MAIN : CONTENT_ALL;
    return true;
}

QString CMainDialog::EncodingText(const std::string& name) const
{
    return name == "auto" ? Text(IDS_AUTOMATIC) : QString::fromStdString(name);
}

std::string CMainDialog::EncodingName(const QString& text) const
{
    return text.trimmed() == Text(IDS_AUTOMATIC) ? std::string("auto") : text.toStdString();
}

void CMainDialog::RefuseEncoding(unsigned id, QComboBox* box, const QString& text)
{
    const std::string message = FormatText(m_services.LoadString(id).c_str(), text.toUtf8().constData());
    ShowModalMessage(QString::fromStdString(message), QMessageBox::Warning, QMessageBox::Ok);
    box->setFocus();
    box->lineEdit()->selectAll();
}

COptions CMainDialog::CurrentOptions() const
{
    COptions options;
    options.m_nPageWidth = m_nPageWidth;
    options.m_bScriptString = m_bScriptString;
    options.m_bComment = m_bComment;
    options.m_bSameFolder = m_bSameFolder;
    options.m_strSaveFolder = m_strSaveFolder;
    options.m_bRenameSave = m_bRenameSave;
    options.m_strEncoding = m_strEncoding;
    options.m_strOutputEncoding = m_strOutputEncoding;
    options.m_bLfLineEnds = m_bLfLineEnds;
    options.m_nJobs = m_nJobs;
    options.m_nLayout = m_nLayout;
    options.m_nRuby = m_nRuby;
    options.m_bKeepHidden = m_bKeepHidden;
    options.m_nImages = m_nImages;
    options.m_nLinks = m_nLinks;
    options.m_nContent = m_nContent;
    // No control shows these: the stored values with the overrides.
    options.m_strMirrorRoot = m_shownOptions.m_strMirrorRoot;
    options.m_bSync = m_shownOptions.m_bSync;
    // --overwrite holds until the user ticks the renaming box: that choice
    // is the later one.
    options.m_bOverwrite = m_shownOptions.m_bOverwrite && !m_bRenameSave;
    return options;
}

// --- opening ---------------------------------------------------------------

void CMainDialog::setVisible(bool visible)
{
    // Initialised just before the first showing, so that a restored
    // position keeps the toolkit from centring the window.
    if (visible && !m_bInitDone)
        OnInitDialog();
    QDialog::setVisible(visible);
}

void CMainDialog::OnInitDialog()
{
    if (m_bInitDone)
        return;
    m_bInitDone = true;

    // The stored position, fitted onto the primary screen. Without one (or
    // when it is where the window already stands) the window is not moved
    // and opens centred.
    m_strStoredPos = LoadWindowPosText();
    FitStoredPosition();

    m_loadedOptions = LoadOptions();
    m_shownOptions = m_loadedOptions;
    m_overrides.Apply(m_shownOptions);
    m_nPageWidth = m_shownOptions.m_nPageWidth;
    m_bScriptString = m_shownOptions.m_bScriptString;
    m_bComment = m_shownOptions.m_bComment;
    m_bSameFolder = m_shownOptions.m_bSameFolder;
    m_strSaveFolder = m_shownOptions.m_strSaveFolder;
    m_bRenameSave = m_shownOptions.m_bRenameSave;
    m_nLayout = m_shownOptions.m_nLayout;
    m_nRuby = m_shownOptions.m_nRuby;
    m_strEncoding = m_shownOptions.m_strEncoding;
    m_strOutputEncoding = m_shownOptions.m_strOutputEncoding;
    m_bLfLineEnds = m_shownOptions.m_bLfLineEnds;
    m_nJobs = m_shownOptions.m_nJobs;
    m_bKeepHidden = m_shownOptions.m_bKeepHidden;
    m_nImages = m_shownOptions.m_nImages;
    m_nLinks = m_shownOptions.m_nLinks;
    m_nContent = m_shownOptions.m_nContent;
    UpdateData(false);
    EnableFolderControls();

    setAcceptDrops(true);
    if (!m_files.empty())
        QMetaObject::invokeMethod(this, [this] { OnStartConvert(); }, Qt::QueuedConnection);
    // The keys start at the first control of the layout, top left.
    m_pComment->setFocus();
}

void CMainDialog::FitStoredPosition()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect available = screen->availableGeometry();
    CScreenArea area{available.x(), available.y(), available.width(), available.height()};
    QSize size = frameGeometry().size();
    int left = 0;
    int top = 0;
    if (RestoreWindowPos(m_strStoredPos, size.width(), size.height(), area, left, top) && QPoint(left, top) != pos())
        move(left, top);
}

void CMainDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The window frame is known only once the window is up: fit the stored
    // position again with the frame's real size.
    if (!m_bShownOnce && !m_strStoredPos.empty()) {
        m_bShownOnce = true;
        QTimer::singleShot(0, this, [this] { FitStoredPosition(); });
    }
}

void CMainDialog::EnableFolderControls()
{
    m_pSaveFolder->setEnabled(!m_bSameFolder);
    m_pBrowse->setEnabled(!m_bSameFolder);
}

// --- batches ---------------------------------------------------------------

void CMainDialog::OnDropFiles(const std::vector<std::string>& paths)
{
    // A failed exchange has shown its message; the batch still starts, with
    // the options last exchanged.
    UpdateData(true);
    if (m_bStopping) {
        m_pendingDrops.push_back(paths);
        return;
    }
    StartBatch(paths);
}

void CMainDialog::OnStartConvert()
{
    StartBatch(m_files);
}

void CMainDialog::StartBatch(const std::vector<std::string>& files)
{
    if (!CheckSaveFolder()) {
        m_bBatchRefused = true;
        // An unattended run has nothing left to do.
        if (!m_files.empty() && RunningBatches() == 0)
            done(QDialog::Rejected);
        return;
    }
    auto* worker = new CBatchWorker;
    worker->m_files = files;
    StartConversion(worker, CurrentOptions(), &m_services);
}

bool CMainDialog::CheckSaveFolder()
{
    if (m_bSameFolder)
        return true;
    auto refuse = [this](unsigned id, const std::string& folder) {
        const std::string text = FormatText(LoadResString(id, m_eLanguage).c_str(), folder.c_str());
        ShowModalMessage(QString::fromStdString(text), QMessageBox::Warning, QMessageBox::Ok);
        return false;
    };
    if (m_strSaveFolder.empty()) {
        ShowModalMessage(Text(IDS_NO_SAVE_FOLDER), QMessageBox::Warning, QMessageBox::Ok);
        m_pSaveFolder->setFocus();
        return false;
    }
    const std::string& folder = m_strSaveFolder;
    struct stat info;
    if (stat(folder.c_str(), &info) != 0) {
        // Missing: made on request, with the folders above it.
        QMessageBox box(QMessageBox::Question, ApplicationTitle(),
                        QString::fromStdString(FormatText(LoadResString(IDS_CREATE_FOLDER, m_eLanguage).c_str(),
                                                          folder.c_str())),
                        QMessageBox::Cancel, this);
        QPushButton* create = box.addButton(Text(IDS_CREATE), QMessageBox::AcceptRole);
        box.setDefaultButton(create);
        DressMessageBox(box, font(), m_eLanguage);
        FocusMessageBox(&box);
        ++m_nModalMessages;
        box.exec();
        --m_nModalMessages;
        if (box.clickedButton() != create)
            return false;
        if (!QDir().mkpath(PathText(folder)) || stat(folder.c_str(), &info) != 0)
            return refuse(IDS_CANNOT_CREATE_FOLDER, folder);
    }
    if (!S_ISDIR(info.st_mode) || access(folder.c_str(), W_OK | X_OK) != 0)
        return refuse(IDS_FOLDER_NOT_WRITABLE, folder);
    return true;
}

void CMainDialog::OnConvertDone()
{
    if (m_nProgressBatches > 0 && --m_nProgressBatches == 0) {
        m_nProgressTotal = 0;
        m_nProgressDone = 0;
        m_pProgress->hide();
        m_pStopButton->hide();
        ShowResult();
    }
    if (!m_files.empty())
        done(QDialog::Rejected);
}

void CMainDialog::OnBatchBegun(size_t count)
{
    if (m_nProgressBatches == 0) {
        // A new run: its counts start from nothing.
        m_nRunConverted = m_nRunSkipped = m_nRunFailed = m_nRunStopped = m_nRunTotal = 0;
        m_nRunMessages = 0;
        m_strFirstMessage.clear();
    }
    ++m_nProgressBatches;
    m_nProgressTotal += count;
    m_nRunTotal += count;
    ShowProgress();
}

void CMainDialog::OnFileFinished(EFileResult result)
{
    switch (result) {
    case EFileResult::Converted: ++m_nRunConverted; break;
    case EFileResult::Skipped: ++m_nRunSkipped; break;
    case EFileResult::Failed: ++m_nRunFailed; break;
    case EFileResult::Stopped: ++m_nRunStopped; break;
    }
    ++m_nProgressDone;
    ShowProgress();
}

void CMainDialog::ShowProgress()
{
    // The bar counts in a range an int holds, however many files there are.
    uint64_t scale = m_nProgressTotal / INT_MAX + 1;
    m_pProgress->setRange(0, static_cast<int>(m_nProgressTotal / scale));
    m_pProgress->setValue(static_cast<int>(std::min(m_nProgressDone, m_nProgressTotal) / scale));
    if (m_nProgressBatches > 0) {
        m_pProgress->show();
        if (m_pStopButton->isHidden()) {
            // The status line gives the button its right end while it shows.
            m_pStatus->resize(m_pStopButton->x() - m_pStatus->x() - CDialogUnits(font()).X(2), m_pStatus->height());
            m_pStopButton->show();
        }
    }
}

void CMainDialog::ShowResult()
{
    m_pStatus->resize(CDialogUnits(font()).X(211), m_pStatus->height());
    auto part = [this](unsigned id, uint64_t n) {
        return FormatText(LoadResString(id, m_eLanguage).c_str(), GroupedNumber(n).c_str());
    };
    const uint64_t ended = m_nRunConverted + m_nRunSkipped + m_nRunFailed;
    const bool bStopped = StopRequested() || m_nRunStopped > 0 || ended < m_nRunTotal;
    std::string line = part(bStopped ? IDS_RESULT_STOPPED : IDS_RESULT, m_nRunConverted);
    if (m_nRunSkipped > 0)
        line += part(IDS_RESULT_SKIPPED, m_nRunSkipped);
    if (m_nRunFailed > 0)
        line += part(IDS_RESULT_FAILED, m_nRunFailed);
    if (bStopped && ended < m_nRunTotal)
        line += part(IDS_RESULT_NOT_CONVERTED, m_nRunTotal - ended);
    m_pStatus->setText(QString::fromStdString(line));
    // The first message of the run stays readable in the file line.
    if (m_nRunMessages > 0) {
        QString first = m_strFirstMessage;
        first.replace(QLatin1Char('\n'), QLatin1Char(' '));
        const std::string text = m_nRunMessages == 1
            ? FormatText(LoadResString(IDS_FIRST_MESSAGE, m_eLanguage).c_str(), first.toUtf8().constData())
            : FormatText(LoadResString(IDS_FIRST_MESSAGE_MORE, m_eLanguage).c_str(), first.toUtf8().constData(),
                         GroupedNumber(m_nRunMessages - 1).c_str());
        m_strFileName = QString::fromStdString(text);
        m_pFileName->setToolTip(m_strFileName);
        ShowFileName();
    }
}

void CMainDialog::OnStopBatches()
{
    if (m_bStopping || RunningBatches() == 0)
        return;
    m_bStopping = true;
    m_pStopButton->setEnabled(false);
    RequestBatchStop();
    for (QMessageBox* box : findChildren<QMessageBox*>())
        box->reject();
    m_stopTimer.start();
}

void CMainDialog::OnStopSignal()
{
    for (QMessageBox* box : findChildren<QMessageBox*>())
        box->reject();
    done(QDialog::Rejected);
}

void CMainDialog::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (data->hasUrls()) {
        for (const QUrl& url : data->urls()) {
            if (url.isLocalFile()) {
                event->acceptProposedAction();
                return;
            }
        }
    }
    event->ignore();
}

void CMainDialog::dragMoveEvent(QDragMoveEvent* event)
{
    event->acceptProposedAction();
}

void CMainDialog::dropEvent(QDropEvent* event)
{
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths.push_back(PathBytes(url.toLocalFile()));
    }
    if (paths.empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    OnDropFiles(paths);
}

// --- the option controls ---------------------------------------------------

void CMainDialog::OnStep(bool bUp)
{
    unsigned value = 0;
    ParsePageWidth(m_pPageWidth->text().toStdString(), value);
    m_pPageWidth->setText(QString::number(StepPageWidth(value, bUp)));
}

void CMainDialog::OnSameFolder()
{
    UpdateData(true);
    EnableFolderControls();
}

void CMainDialog::OnBrowse()
{
    UpdateData(true);
    QString start = PathText(m_strSaveFolder);
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start.clear();
    QString title = QString::fromStdString(m_services.LoadString(IDS_SELECT_FOLDER));
    QString folder = QFileDialog::getExistingDirectory(this, title, start, QFileDialog::ShowDirsOnly);
    if (folder.isEmpty() || m_bClosed)
        return;
    m_strSaveFolder = PathBytes(folder);
    UpdateData(false);
}

// --- the about box ---------------------------------------------------------

void CMainDialog::FillContextMenu(QMenu& menu, const std::string& aboutText)
{
    // The same as the Close button: the options are exchanged and kept.
    menu.addAction(Text(IDS_MENU_CLOSE), this, [this] { OnOK(); });
    if (!aboutText.empty()) {
        menu.addSeparator();
        menu.addAction(QString::fromStdString(aboutText), this, [this] { OnAbout(); });
    }
}

void CMainDialog::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    FillContextMenu(menu, LoadResString(IDS_ABOUTBOX, m_eLanguage));
    menu.exec(event->globalPos());
}

void CMainDialog::OnAbout()
{
    CAboutDialog about(this, m_eLanguage);
    about.exec();
}

// --- services --------------------------------------------------------------

void CMainDialog::SetStatusText(EStatusLine line, const QString& text)
{
    if (line == EStatusLine::FileName) {
        m_strFileName = text;
        m_pFileName->setToolTip(QString());
        ShowFileName();
        return;
    }
    // The workers' status words, in the window's language.
    QString shown = text;
    for (unsigned id : {IDS_CONVERTING, IDS_DONE}) {
        if (text == QString::fromStdString(LoadResString(id, ELanguage::English)))
            shown = Text(id);
    }
    m_pStatus->setText(shown);
}

void CMainDialog::ShowFileName()
{
    // A long path loses its middle, never a character, so that the file's
    // name stays in view.
    const int width = m_pFileName->contentsRect().width();
    m_pFileName->setText(m_pFileName->fontMetrics().elidedText(m_strFileName, Qt::ElideMiddle, width));
}

int CMainDialog::ShowModalMessage(const QString& text, QMessageBox::Icon icon, QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, ApplicationTitle(), text, buttons, this);
    DressMessageBox(box, font(), m_eLanguage);
    FocusMessageBox(&box);
    ++m_nModalMessages;
    box.exec();
    --m_nModalMessages;
    QAbstractButton* clicked = box.clickedButton();
    return clicked ? box.standardButton(clicked) : QMessageBox::Cancel;
}

QMessageBox* CMainDialog::MakeMessageBox(const QString& text, EMessageKind kind)
{
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    if (kind == EMessageKind::Warning)
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
    else if (kind == EMessageKind::Question)
        buttons = QMessageBox::Ok | QMessageBox::YesToAll | QMessageBox::NoToAll | QMessageBox::Cancel;
    const QMessageBox::Icon icon = kind == EMessageKind::Error ? QMessageBox::Critical : QMessageBox::Warning;
    auto* box = new QMessageBox(icon, ApplicationTitle(), text, buttons, this);
    box->setDefaultButton(QMessageBox::Ok);
    box->setEscapeButton(kind == EMessageKind::Error ? QMessageBox::Ok : QMessageBox::Cancel);
    DressMessageBox(*box, font(), m_eLanguage);
    return box;
}

void CMainDialog::FocusMessageBox(QMessageBox* box)
{
    // Whatever the window manager makes of a new window, the box asks to be
    // the active window and its default button takes the keys, once it is
    // shown and again a moment later, when the window manager has placed it
    // (an activation of the main window asked for just before may arrive
    // after the first request).
    QPointer<QMessageBox> guard(box);
    auto take = [guard] {
        if (!guard || !guard->isVisible())
            return;
        guard->raise();
        guard->activateWindow();
        QApplication::setActiveWindow(guard);
        if (QPushButton* button = guard->defaultButton())
            button->setFocus(Qt::ActiveWindowFocusReason);
    };
    QTimer::singleShot(0, box, take);
    QTimer::singleShot(50, box, take);
    // When it closes: the next open box of the window, or the window
    // itself, takes them back.
    QPointer<QWidget> previous = QApplication::focusWidget();
    connect(box, &QDialog::finished, this, [this, guard, previous] {
        for (QMessageBox* other : findChildren<QMessageBox*>()) {
            if (other != guard && other->isVisible()) {
                other->raise();
                other->activateWindow();
                QApplication::setActiveWindow(other);
                return;
            }
        }
        if (m_bClosed || !isVisible())
            return;
        raise();
        activateWindow();
        QApplication::setActiveWindow(this);
        if (previous && previous->window() == this)
            previous->setFocus(Qt::ActiveWindowFocusReason);
    });
}

void CMainDialog::NoteMessage(const QString& text, EMessageKind kind)
{
    if (kind == EMessageKind::Question || m_nProgressBatches == 0)
        return;
    if (m_nRunMessages++ == 0)
        m_strFirstMessage = text;
}

EAnswer CMainDialog::AskModal(const QString& text, EMessageKind kind)
{
    NoteMessage(text, kind);
    std::unique_ptr<QMessageBox> box(MakeMessageBox(text, kind));
    FocusMessageBox(box.get());
    ++m_nModalMessages;
    box->exec();
    --m_nModalMessages;
    QAbstractButton* clicked = box->clickedButton();
    return clicked ? AnswerOfButton(box->standardButton(clicked)) : EAnswer::Cancel;
}

void CMainDialog::OpenWorkerMessage(const QString& text, EMessageKind kind, std::function<void(EAnswer)> onAnswer)
{
    // After a stop nothing is asked any more.
    if (StopRequested()) {
        onAnswer(EAnswer::Cancel);
        return;
    }
    NoteMessage(text, kind);
    QMessageBox* box = MakeMessageBox(text, kind);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    // The worker waits for exactly one answer: the button chosen, or Cancel
    // if the box goes without one.
    auto answer = std::make_shared<std::function<void(EAnswer)>>(std::move(onAnswer));
    connect(box, &QMessageBox::finished, this, [box, answer] {
        if (*answer) {
            QAbstractButton* clicked = box->clickedButton();
            (*answer)(clicked ? AnswerOfButton(box->standardButton(clicked)) : EAnswer::Cancel);
            *answer = nullptr;
        }
    });
    connect(box, &QObject::destroyed, this, [answer] {
        if (*answer) {
            (*answer)(EAnswer::Cancel);
            *answer = nullptr;
        }
    });
    FocusMessageBox(box);
    box->open();
}

// --- closing ---------------------------------------------------------------

void CMainDialog::OnOK()
{
    if (!UpdateData(true))
        return;
    accept();
}

void CMainDialog::done(int result)
{
    if (m_bClosed)
        return;
    m_bClosePending = true;
    m_nCloseResult = result;
    TryClose();
}

void CMainDialog::TryClose()
{
    if (!m_bClosePending || m_bClosed)
        return;
    // The window stays, showing the workers' progress, until the last batch
    // has ended and no message of the dialog's own awaits an answer.
    if (RunningBatches() > 0 || m_nModalMessages > 0) {
        if (!m_closeTimer.isActive())
            m_closeTimer.start();
        return;
    }
    m_closeTimer.stop();
    m_bClosed = true;
    for (CAboutDialog* about : findChildren<CAboutDialog*>())
        about->reject();
    for (QFileDialog* chooser : findChildren<QFileDialog*>())
        chooser->reject();
    DestroyWindow();
    QDialog::done(m_nCloseResult);
}

void CMainDialog::DestroyWindow()
{
    if (!m_bInitDone)
        return;
    SaveWindowPos(pos().x(), pos().y());

    // What the members hold, except that an option given on the command line
    // keeps its stored value unless the user changed it in the dialog.
    COptions options = CurrentOptions();
    auto keepStored = [](auto& saved, const auto& stored, const auto& given) {
        if (given != stored && saved == given)
            saved = stored;
    };
    keepStored(options.m_nPageWidth, m_loadedOptions.m_nPageWidth, m_shownOptions.m_nPageWidth);
    keepStored(options.m_bScriptString, m_loadedOptions.m_bScriptString, m_shownOptions.m_bScriptString);
    keepStored(options.m_bComment, m_loadedOptions.m_bComment, m_shownOptions.m_bComment);
    keepStored(options.m_bSameFolder, m_loadedOptions.m_bSameFolder, m_shownOptions.m_bSameFolder);
    keepStored(options.m_strSaveFolder, m_loadedOptions.m_strSaveFolder, m_shownOptions.m_strSaveFolder);
    keepStored(options.m_bRenameSave, m_loadedOptions.m_bRenameSave, m_shownOptions.m_bRenameSave);
    keepStored(options.m_strEncoding, m_loadedOptions.m_strEncoding, m_shownOptions.m_strEncoding);
    keepStored(options.m_strOutputEncoding, m_loadedOptions.m_strOutputEncoding, m_shownOptions.m_strOutputEncoding);
    keepStored(options.m_bLfLineEnds, m_loadedOptions.m_bLfLineEnds, m_shownOptions.m_bLfLineEnds);
    keepStored(options.m_nJobs, m_loadedOptions.m_nJobs, m_shownOptions.m_nJobs);
    keepStored(options.m_nLayout, m_loadedOptions.m_nLayout, m_shownOptions.m_nLayout);
    keepStored(options.m_nRuby, m_loadedOptions.m_nRuby, m_shownOptions.m_nRuby);
    keepStored(options.m_bKeepHidden, m_loadedOptions.m_bKeepHidden, m_shownOptions.m_bKeepHidden);
    keepStored(options.m_nImages, m_loadedOptions.m_nImages, m_shownOptions.m_nImages);
    keepStored(options.m_nLinks, m_loadedOptions.m_nLinks, m_shownOptions.m_nLinks);
    keepStored(options.m_nContent, m_loadedOptions.m_nContent, m_shownOptions.m_nContent);
    // The user cannot change this in the dialog: it is saved as loaded.
    options.m_bSync = m_loadedOptions.m_bSync;
    SaveOptions(options);
}
