#include "batch/OutputNaming.h"

#include <sys/stat.h>

#include "encoding/AsciiText.h"
#include "engine/ConversionJob.h"
#include "platform/MbPath.h"
#include "batch/StringTable.h"
#include "batch/WindowServices.h"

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

// Whether the name is taken: something is there, whatever it is (a file, a
// folder, a link that leads nowhere, a file nobody may read). Only the name
// itself is looked at, where it is given; nothing is opened. The temporary
// files of outputs being written have names of their own and never take a
// candidate's.
bool IsTaken(const std::string& candidate)
{
    struct stat info;
    return lstat(candidate.c_str(), &info) == 0;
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

std::string CConversionJob::CandidateOutputPath(const char* input) const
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
    return candidate;
}

std::string CConversionJob::NumberingKey(const char* input) const
{
    std::string candidate = CandidateOutputPath(input);
    return candidate.substr(0, FindNumberPosition(candidate)) + candidate.substr(ExtensionDot(candidate));
}

bool CConversionJob::MakeOutputPath(const char* input, std::string& output, bool& bReplace)
{
    std::string candidate = CandidateOutputPath(input);
    bReplace = false;
    for (int counter = 1; IsTaken(candidate);) {
        if (m_bOverwrite) {
            bReplace = true;  // replaced as an answer of OK would replace it
            break;
        }
        if (!m_bRenameSave) {
            m_pWindow->BringToFront();
            std::string question = FormatText(m_pWindow->LoadString(IDS_OVERWRITE).c_str(), candidate.c_str());
            if (m_pWindow->MessageBox(question, EMessageKind::Warning) != EAnswer::Ok)
                return false;
            bReplace = true;
            break;
        }
        std::string number = FormatText(".%d%s", counter, candidate.c_str() + ExtensionDot(candidate));
        candidate.replace(FindNumberPosition(candidate), std::string::npos, number);
        ++counter;
        if (counter == NUMBER_LIMIT) {
            m_pWindow->MessageBox(m_pWindow->LoadString(IDS_TOO_MANY_FILES), EMessageKind::Error);
            return false;
        }
    }
    output = candidate;
    return true;
}
