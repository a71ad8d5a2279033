/*
 * Backs the batch tests with a window that turns the calls it gets into text lines in one list,
 * and with helpers that write, read and list files as raw bytes. The recording calls and Calls
 * share the list under one mutex, so a test may read it while another thread records. Boxes and
 * DoneCount filter the copy that Calls returns and take no lock themselves.
 */
#include "batch/BatchTestSupport.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "batch/StringTable.h"

std::string CRecordingWindow::LoadString(unsigned id)
{
    // Goes straight to the string table and leaves no line in the list.
    return LoadResString(id);
}

EAnswer CRecordingWindow::MessageBox(const std::string& text, EMessageKind kind)
{
    {
        // The lock ends with this block, before m_onBox runs: the mutex is not recursive, so a
        // callback that asks for Calls() or Boxes() would otherwise deadlock.
        std::lock_guard<std::mutex> hold(m_lock);
        m_calls.push_back(std::string("box:") + (kind == EMessageKind::Error ? "error" : "warning") + ":" + text);
    }
    if (m_onBox)
        m_onBox(text);
    return m_answer;
}

void CRecordingWindow::BringToFront()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_calls.push_back("front");
}

void CRecordingWindow::SetStatusText(EStatusLine line, const std::string& text)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_calls.push_back((line == EStatusLine::Status ? "status:" : "file:") + text);
}

void CRecordingWindow::PostConvertDone()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_calls.push_back("done");
}

std::vector<std::string> CRecordingWindow::Calls()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_calls;
}

std::vector<std::string> CRecordingWindow::Boxes()
{
    std::vector<std::string> boxes;
    for (const std::string& call : Calls()) {
        if (call.compare(0, 4, "box:") == 0)
            boxes.push_back(call);
    }
    return boxes;
}

int CRecordingWindow::DoneCount()
{
    std::vector<std::string> calls = Calls();
    return static_cast<int>(std::count(calls.begin(), calls.end(), "done"));
}

CTempFolder::CTempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "pelto-batch-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, hence the writable string; on failure the path
    // stays empty and the destructor removes nothing.
    char* made = mkdtemp(pattern.data());
    m_strPath = made ? made : "";
}

CTempFolder::~CTempFolder()
{
    if (!m_strPath.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_strPath, ignored);
    }
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFileBytes(const std::string& path, bool* exists)
{
    std::ifstream in(path, std::ios::binary);
    // Taken before any read, so an empty file that opens still counts as existing.
    if (exists)
        *exists = static_cast<bool>(in);
    if (!in)
        return std::string();
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

bool FileExists(const std::string& path)
{
    struct stat st;
    // lstat does not follow links, so a link whose target is gone still counts.
    return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> ListFolder(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string Escaped(const std::string& bytes)
{
    std::string out;
    char hex[8];
    // The bytes must be unsigned: 0xE3 gives \xE3, while a signed char would be negative and widen
    // to \xFFFFFFE3.
    for (unsigned char c : bytes) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c < 0x20 || c > 0x7E) {
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else out += static_cast<char>(c);
    }
    return out;
}
