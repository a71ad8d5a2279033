#include "convert/OutputNaming.h"

#include "convert/CRuntime.h"
#include "convert/ConversionJob.h"
#include "platform/MbPath.h"
#include "platform/StringTable.h"
#include "platform/WindowServices.h"

namespace {

// Number of numbered names tried after the plain one: .1 to .998.
constexpr int NUMBER_LIMIT = 1000;

// Start of the name part: the byte after the last '/', or 0.
size_t NameStart(const std::string& path)
{
    size_t slash = MbFindLast(path, '/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// The last '.' of the name part, or npos.
size_t ExtensionDot(const std::string& path)
{
    size_t start = NameStart(path);
    size_t dot = MbFindLast(path.data() + start, path.size() - start, '.');
    return dot == std::string::npos ? dot : start + dot;
}

bool IsTaken(const std::string& candidate)
{
    CTextFile probe;
    if (probe.Open(candidate.c_str(), TF_OPEN_INPUT) != 1)
        return false;
    probe.Close();
    return true;
}

}  // namespace

size_t FindNumberPosition(const std::string& path)
{
    size_t dot = MbFindLast(path, '.');
    if (dot == std::string::npos)
        return path.size();
    size_t p = dot;
    while (p > 0 && path[p - 1] >= '0' && path[p - 1] <= '9')
        --p;
    if (p > 0 && path[p - 1] == '.')
        return p - 1;
    return dot;
}

bool CConversionJob::MakeOutputPath(const char* input, std::string& output)
{
    bool bReplace = false;
    return MakeOutputPath(input, output, bReplace);
}

bool CConversionJob::MakeOutputPath(const char* input, std::string& output, bool& bReplace)
{
    std::string source = input;

    // The candidate: the input itself, or its name in the save folder.
    std::string candidate;
    if (m_strSaveFolder.empty()) {
        candidate = source;
    } else {
        candidate = m_strSaveFolder;
        if (candidate.back() != '/')
            candidate += '/';
        candidate.append(source, NameStart(source), std::string::npos);
    }

    // The text extension, its case following the input's.
    size_t dot = ExtensionDot(candidate);
    if (dot == std::string::npos) {
        candidate += ".TXT";
    } else {
        char next = dot + 1 < candidate.size() ? candidate[dot + 1] : '\0';
        if (StrICmp(candidate.c_str() + dot, ".TXT") == 0) {
            candidate.replace(dot, std::string::npos, next == 't' ? ".pelto.txt" : ".PELTO.TXT");
        } else {
            bool bLower = static_cast<signed char>(next) >= 'a' && static_cast<signed char>(next) <= 'z';
            candidate.replace(dot, std::string::npos, bLower ? ".txt" : ".TXT");
        }
    }

    bReplace = false;
    for (int counter = 1; IsTaken(candidate);) {
        if (!m_bRenameSave) {
            m_pDialog->BringToFront();
            std::string question = FormatText(m_pDialog->LoadString(IDS_OVERWRITE).c_str(), candidate.c_str());
            if (m_pDialog->MessageBox(question, MB_ICONWARNING | MB_OKCANCEL) != IDOK)
                return false;
            bReplace = true;
            break;
        }
        std::string number = FormatText(".%d%s", counter, candidate.c_str() + ExtensionDot(candidate));
        candidate.replace(FindNumberPosition(candidate), std::string::npos, number);
        ++counter;
        if (counter == NUMBER_LIMIT) {
            m_pDialog->MessageBox(m_pDialog->LoadString(IDS_TOO_MANY_FILES), MB_ICONERROR | MB_OK);
            return false;
        }
    }
    output = candidate;
    return true;
}
