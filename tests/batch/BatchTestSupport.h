#pragma once
// Helpers of the batch tests: a recording window, a temporary folder, files.

#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "batch/WindowServices.h"

// Records every call as one line: "status:TEXT", "file:PATH", "box:KIND:TEXT" (KIND "error" or "warning"),
// "front", "done". Message boxes are answered by `m_answer` (EAnswer::Ok by default);
// `m_onBox`, when set, runs inside each box before it is answered.
class CRecordingWindow : public CWindowServices {
public:
    std::string LoadString(unsigned id) override;
    EAnswer MessageBox(const std::string& text, EMessageKind kind) override;
    void BringToFront() override;
    void SetStatusText(EStatusLine line, const std::string& text) override;
    void PostConvertDone() override;

    std::vector<std::string> Calls();
    std::vector<std::string> Boxes();  // the "box:" lines only
    int DoneCount();

    EAnswer m_answer = EAnswer::Ok;
    std::function<void(const std::string& text)> m_onBox;

private:
    std::mutex m_lock;
    std::vector<std::string> m_calls;
};

// A fresh folder under the system's temporary folder, removed with its
// contents at the end of the test.
class CTempFolder {
public:
    CTempFolder();
    ~CTempFolder();
    const std::string& Path() const { return m_strPath; }
    std::string operator/(const std::string& name) const { return m_strPath + "/" + name; }

private:
    std::string m_strPath;
};

// How the window-seam answers print in a failed expectation.
inline std::ostream& operator<<(std::ostream& out, EAnswer answer)
{
    return out << (answer == EAnswer::Ok ? "OK" : "Cancel");
}

void WriteFileBytes(const std::string& path, const std::string& bytes);
// The file's bytes; `exists` false (and an empty result) when it cannot be read.
std::string ReadFileBytes(const std::string& path, bool* exists = nullptr);
bool FileExists(const std::string& path);
// The names in a folder, sorted, "." and ".." left out.
std::vector<std::string> ListFolder(const std::string& path);
// Text with control bytes and bytes over 0x7E escaped, for failure output.
std::string Escaped(const std::string& bytes);
