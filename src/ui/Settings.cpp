#include "ui/Settings.h"

#include <QByteArray>
#include <QSettings>
#include <QStringList>
#include <QString>
#include <QVariant>

#include <cstdlib>
#include <mutex>

#include "batch/OptionTable.h"
#include "batch/OptionWords.h"
#include "batch/StringTable.h"

namespace {

std::mutex g_nameLock;
std::string g_strProgramName = "pelto";

const char* const SETTINGS_GROUP = "Settings";

// The settings file, or nothing when it holds no usable INI text: then every
// value takes its default.
bool OpenForReading(QSettings& settings)
{
    return settings.status() == QSettings::NoError;
}

QString SettingsPathText()
{
    return QString::fromLocal8Bit(SettingsFilePath());
}

// An integer value: the default when it is absent or not a number.
int ReadInt(QSettings& settings, const char* name, int fallback)
{
    QVariant value = settings.value(name);
    if (!value.isValid())
        return fallback;
    bool bOk = false;
    int n = value.toString().trimmed().toInt(&bOk);
    return bOk ? n : fallback;
}

// A text value as bytes. Texts that are not UTF-8 (paths in another
// encoding) are stored as byte arrays and come back unchanged.
std::string ReadText(QSettings& settings, const char* name)
{
    QVariant value = settings.value(name);
    if (!value.isValid())
        return std::string();
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray().toStdString();
    // An unquoted text with commas in the file ("100,200") reads as a list.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(',').toUtf8().toStdString();
    return value.toString().toUtf8().toStdString();
}

QVariant TextValue(const std::string& text)
{
    QByteArray bytes = QByteArray::fromStdString(text);
    QString decoded = QString::fromUtf8(bytes);
    if (decoded.toUtf8() == bytes)
        return decoded;
    return bytes;
}

// Writes the file out. A file that could not be parsed is replaced by one
// holding the values set (its status stays a format error); only a failed
// write counts.
bool Finish(QSettings& settings)
{
    settings.endGroup();
    settings.sync();
    return settings.status() != QSettings::AccessError;
}

}  // namespace

void SetSettingsProgramName(const std::string& argv0)
{
    std::string name = argv0;
    size_t slash = name.rfind('/');
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    if (name.empty())
        name = "pelto";
    std::lock_guard<std::mutex> hold(g_nameLock);
    g_strProgramName = name;
}

std::string SettingsFilePath()
{
    std::string folder;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config) {
        folder = config;
    } else {
        const char* home = std::getenv("HOME");
        folder = std::string(home ? home : "") + "/.config";
    }
    std::lock_guard<std::mutex> hold(g_nameLock);
    return folder + "/" + LoadResString(IDS_REGISTRY_KEY) + "/" + g_strProgramName + ".conf";
}

COptions LoadOptions()
{
    COptions options;
    QSettings settings(SettingsPathText(), QSettings::IniFormat);
    if (!OpenForReading(settings))
        return options;
    settings.beginGroup(SETTINGS_GROUP);
    QVariant width = settings.value(KEY_PAGE_WIDTH);
    if (width.isValid()) {
        bool bOk = false;
        unsigned n = width.toString().trimmed().toUInt(&bOk);
        if (bOk)
            options.m_nPageWidth = n > PAGE_WIDTH_MAX ? PAGE_WIDTH_MAX : n;
    }
    options.m_strSaveFolder = ReadText(settings, KEY_SAVE_FOLDER);
    // A name that is not auto and no label this system takes, line ends
    // other than crlf and lf, and any other value an option does not take
    // are passed over: the default stays.
    for (size_t i = 0; i < LABEL_OPTION_COUNT; ++i) {
        const CLabelOption& option = LABEL_OPTIONS[i];
        option.m_pParse(ReadText(settings, option.m_pszStoredKey), options.*option.m_pstrValue);
    }
    ParseJobs(ReadText(settings, KEY_JOBS), options.m_nJobs);
    // A yes/no value is a number, any but 0 meaning yes.
    const COptions defaults;
    for (size_t i = 0; i < SWITCH_OPTION_COUNT; ++i) {
        const CSwitchOption& option = SWITCH_OPTIONS[i];
        options.*option.m_pbValue =
            ReadInt(settings, option.m_pszStoredKey, defaults.*option.m_pbValue ? 1 : 0) != 0;
    }
    for (size_t i = 0; i < WORD_OPTION_COUNT; ++i) {
        const CWordOption& option = WORD_OPTIONS[i];
        int value = 0;
        if (ParseWord(option, ReadText(settings, option.m_pszStoredKey), value))
            SetWordValue(option, options, value);
    }
    settings.endGroup();
    return options;
}

bool SaveOptions(const COptions& options)
{
    QSettings settings(SettingsPathText(), QSettings::IniFormat);
    settings.beginGroup(SETTINGS_GROUP);
    settings.setValue(KEY_PAGE_WIDTH, options.m_nPageWidth);
    settings.setValue(KEY_SAVE_FOLDER, TextValue(options.m_strSaveFolder));
    for (size_t i = 0; i < LABEL_OPTION_COUNT; ++i) {
        const CLabelOption& option = LABEL_OPTIONS[i];
        settings.setValue(option.m_pszStoredKey, TextValue(options.*option.m_pstrValue));
    }
    settings.setValue(KEY_JOBS, options.m_nJobs);
    for (size_t i = 0; i < SWITCH_OPTION_COUNT; ++i) {
        const CSwitchOption& option = SWITCH_OPTIONS[i];
        settings.setValue(option.m_pszStoredKey, options.*option.m_pbValue ? 1 : 0);
    }
    for (size_t i = 0; i < WORD_OPTION_COUNT; ++i) {
        const CWordOption& option = WORD_OPTIONS[i];
        settings.setValue(option.m_pszStoredKey,
                          QString::fromLatin1(WordName(option, WordValue(option, options))));
    }
    return Finish(settings);
}

std::string LoadWindowPosText()
{
    QSettings settings(SettingsPathText(), QSettings::IniFormat);
    if (!OpenForReading(settings))
        return std::string();
    settings.beginGroup(SETTINGS_GROUP);
    std::string text = ReadText(settings, KEY_WINDOW_POS);
    settings.endGroup();
    return text;
}

bool SaveWindowPos(int left, int top)
{
    QSettings settings(SettingsPathText(), QSettings::IniFormat);
    settings.beginGroup(SETTINGS_GROUP);
    settings.setValue(KEY_WINDOW_POS, QString::asprintf("%d,%d", left, top));
    return Finish(settings);
}
