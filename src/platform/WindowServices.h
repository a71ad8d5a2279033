#pragma once
// What a conversion batch needs from the window that started it: strings,
// message boxes, the two status lines and the done notice. The dialog and the
// console each implement it; the engine sees nothing else of either.
//
// Every operation may be called from a worker thread. MessageBox and
// SetStatusText return only after the user-interface side has carried them
// out; PostConvertDone queues the notice and returns at once.

#include <cstddef>
#include <cstdint>
#include <string>

// Controls that a worker writes to.
constexpr int IDC_FILENAME = 1001;  // the file being converted
constexpr int IDC_STATUS = 1006;    // "Converting..." / "Done."

// Message box types and answers.
constexpr unsigned MB_OK = 0x00;
constexpr unsigned MB_OKCANCEL = 0x01;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// How one file of a batch ended, as FileFinished reports it.
constexpr int FILE_CONVERTED = 0;  // the output is complete
constexpr int FILE_SKIPPED = 1;    // its output name was refused (the question, or no free number)
constexpr int FILE_FAILED = 2;     // the input or the output could not be opened, read or written
constexpr int FILE_STOPPED = 3;    // a stop came while it was converted; its output is removed

class CWindowServices {
public:
    virtual ~CWindowServices() = default;

    // The text of string `id` of the string table (UTF-8).
    virtual std::string LoadString(unsigned id) = 0;
    // Shows `text` modally (title: the application name) and waits for the
    // answer: the button chosen, IDOK or IDCANCEL.
    virtual int MessageBox(const std::string& text, unsigned type) = 0;
    // Brings the main window to the front before a question about one of its files.
    virtual void BringToFront() = 0;
    // Sets control IDC_FILENAME or IDC_STATUS to `text`; waits until it is set.
    virtual void SetStatusText(int id, const std::string& text) = 0;
    // Queues the done notice of one batch; does not wait.
    virtual void PostConvertDone() = 0;
    // Progress: a batch of `count` files begins (before its first file), and
    // one of its files has ended (`result` FILE_CONVERTED to FILE_STOPPED,
    // `inputBytes` the size of its input, 0 when it was not read). Neither
    // waits. Those who show no progress ignore them.
    virtual void BeginFiles(size_t count) { (void)count; }
    virtual void FileFinished(int result, uint64_t inputBytes) { (void)result, (void)inputBytes; }
};

// printf-style formatting into a string ("%s", "%d"), any length.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
