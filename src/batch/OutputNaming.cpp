#include "batch/OutputNaming.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "encoding/AsciiText.h"
#include "platform/MbPath.h"
#include "batch/BatchWorker.h"
#include "batch/MirrorPath.h"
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
bool IsTaken(int dirFd, const std::string& candidate)
{
    struct stat info;
    return fstatat(dirFd, candidate.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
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

bool CBatchWorker::MakeOutputPath(const char* input, std::string& output)
{
    bool bReplace = false;
    return MakeOutputPath(input, output, bReplace);
}

std::string CBatchWorker::CandidateOutputPath(const char* input) const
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
        if (!m_strMirrorRoot.empty()) {
            std::string folder;
            if (MirrorOf(input, folder) != MIRROR_INSIDE)
                return std::string();
            if (!folder.empty())
                candidate += folder + '/';
        }
        candidate.append(source, NameStart(source), std::string::npos);
    }

    // The crawl formats: the name without its WARC or last extension.
    if (m_nFormat != FORMAT_TEXT) {
        const size_t start = NameStart(candidate);
        const std::string name = candidate.substr(start);
        const bool bGzip = name.size() > 3 && StrICmp(name.c_str() + name.size() - 3, ".gz") == 0;
        size_t cut = std::string::npos;
        for (const char* ending : {".warc.gz", ".warc"}) {
            const size_t n = std::strlen(ending);
            if (name.size() > n && StrICmp(name.c_str() + name.size() - n, ending) == 0) {
                cut = start + name.size() - n;
                break;
            }
        }
        if (cut == std::string::npos)
            cut = ExtensionDot(candidate);
        if (cut != std::string::npos)
            candidate.erase(cut);
        candidate += m_nFormat == FORMAT_JSONL ? ".jsonl" : bGzip ? ".warc.wet.gz" : ".warc.wet";
        return candidate;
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

std::string CBatchWorker::NumberingKey(const char* input) const
{
    std::string candidate = CandidateOutputPath(input);
    // An input without an output competes with no other: its own name is
    // a key nothing else has (an output path always ends in a text extension).
    if (candidate.empty())
        return input;
    return candidate.substr(0, FindNumberPosition(candidate)) + candidate.substr(ExtensionDot(candidate));
}

int CBatchWorker::MirrorOf(const char* input, std::string& folder) const
{
    bool bFileName = false;
    std::string inputFolder = InputFolder(input, bFileName);
    if (!bFileName)
        return MIRROR_OUTSIDE;
    if (m_nMirrorPlace < 0 || inputFolder != m_strMirrorAsked) {
        m_nMirrorPlace = MirrorFolderPlace(m_strMirrorRoot, inputFolder, m_strMirrorFolder);
        m_strMirrorAsked = std::move(inputFolder);
    }
    folder = m_strMirrorFolder;
    return m_nMirrorPlace;
}

bool CBatchWorker::RefuseUnmirrored(const char* input)
{
    std::string folder;
    const unsigned id = MirrorOf(input, folder) == MIRROR_UNREADABLE ? IDS_CANNOT_OPEN : IDS_OUTSIDE_MIRROR_ROOT;
    m_pWindow->BringToFront();
    m_pWindow->MessageBox(FormatText(m_pWindow->LoadString(id).c_str(), input), EMessageKind::Warning);
    m_nFileResult = EFileResult::Failed;
    return false;
}

CBatchWorker::~CBatchWorker()
{
    if (m_nMirrorFd >= 0)
        close(m_nMirrorFd);
}

int CBatchWorker::OutputFolderFd() const
{
    return m_strMirrorRoot.empty() ? AT_FDCWD : m_nMirrorFd;
}

std::string CBatchWorker::PlaceName(const std::string& output) const
{
    return m_strMirrorRoot.empty() ? output : output.substr(NameStart(output));
}

bool CBatchWorker::MakeOutputPath(const char* input, std::string& output, bool& bReplace)
{
    std::string candidate = CandidateOutputPath(input);
    bReplace = false;
    if (candidate.empty())
        return RefuseUnmirrored(input);
    if (!m_strMirrorRoot.empty()) {
        // The mirrored folders are made and entered here, from the output
        // folder down, without following a link: an output never goes
        // through one to somewhere else. The folder stays open for the
        // outputs that go into it.
        std::string folder;
        MirrorOf(input, folder);
        if (folder != m_strMirrorMade || m_nMirrorFd < 0) {
            if (m_nMirrorFd >= 0)
                close(m_nMirrorFd);
            m_strMirrorMade.clear();
            bool bLink = false;
            m_nMirrorFd = OpenMirroredFolder(m_strSaveFolder, folder, bLink);
            if (m_nMirrorFd < 0) {
                const unsigned id = bLink ? IDS_LINK_IN_OUTPUT_FOLDER : IDS_CANNOT_OPEN;
                m_pWindow->BringToFront();
                m_pWindow->MessageBox(FormatText(m_pWindow->LoadString(id).c_str(), candidate.c_str()),
                                      EMessageKind::Warning);
                m_nFileResult = EFileResult::Failed;
                return false;
            }
            m_strMirrorMade = folder;
        }
    }
    const int dirFd = OutputFolderFd();
    for (int counter = 1; IsTaken(dirFd, PlaceName(candidate));) {
        // One of the batch's own inputs is never replaced, however it was
        // named; numbering passes it over as any other taken name.
        if (!m_bRenameSave && m_pInputs && m_pInputs->Holds(dirFd, PlaceName(candidate))) {
            m_pWindow->BringToFront();
            m_pWindow->MessageBox(FormatText(m_pWindow->LoadString(IDS_OUTPUT_IS_INPUT).c_str(), candidate.c_str()),
                                  EMessageKind::Warning);
            return false;
        }
        if (m_bOverwrite) {
            bReplace = true;  // replaced as an answer of OK would replace it
            break;
        }
        if (!m_bRenameSave) {
            m_pWindow->BringToFront();
            std::string question = FormatText(m_pWindow->LoadString(IDS_OVERWRITE).c_str(), candidate.c_str());
            if (m_pWindow->MessageBox(question, EMessageKind::Question) != EAnswer::Ok)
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
