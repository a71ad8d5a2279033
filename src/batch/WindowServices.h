#pragma once
// What a conversion batch needs from the window that started it: strings,
// message boxes, the two status lines and the done notice. The dialog and the
// console each implement it; a batch sees nothing else of either.
//
// Every operation may be called from a worker thread. MessageBox and
// SetStatusText return only after the user-interface side has carried them
// out; PostConvertDone queues the notice and returns at once.

#include <cstddef>
#include <cstdint>
#include <string>

// The two status lines a worker writes to.
enum class EStatusLine {
    FileName,  // the file being converted
    Status,    // "Converting..." / "Done."
};

// The message boxes a batch shows: an error with OK, a warning with OK and
// Cancel (a file that cannot be opened), or the overwrite question, which
// may also be answered for the rest of the batch.
enum class EMessageKind {
    Error,
    Warning,
    Question,
};

// The button that closed a message box. OkAll and CancelAll answer a
// question and every later question of its batch; a batch's workers see
// them as Ok and Cancel.
enum class EAnswer {
    Ok,
    Cancel,
    OkAll,
    CancelAll,
};

// How one file of a batch ended, as FileFinished reports it.
enum class EFileResult {
    Converted = 0,  // the output is complete (a new worker's value)
    Skipped,    // its output name was refused (the question, or no free number)
    Failed,     // the input or the output could not be opened, read or written
    Stopped,    // a stop came while it was converted; its output is removed
};

class CWindowServices {
public:
    virtual ~CWindowServices() = default;

    // The text of string `id` of the string table (UTF-8).
    virtual std::string LoadString(unsigned id) = 0;
    // Shows `text` modally (title: the application name) and waits for the
    // answer: the button chosen.
    virtual EAnswer MessageBox(const std::string& text, EMessageKind kind) = 0;
    // Brings the main window to the front before a question about one of its files.
    virtual void BringToFront() = 0;
    // Sets one of the status lines to `text`; waits until it is set.
    virtual void SetStatusText(EStatusLine line, const std::string& text) = 0;
    // Queues the done notice of one batch; does not wait.
    virtual void PostConvertDone() = 0;
    // Progress: a batch of `count` files begins (before its first file), and
    // one of its files has ended (`result` how it ended,
    // `inputBytes` the size of its input, 0 when it was not read). Neither
    // waits. Those who show no progress ignore them.
    virtual void BeginFiles(size_t count) { (void)count; }
    virtual void FileFinished(EFileResult result, uint64_t inputBytes) { (void)result, (void)inputBytes; }
};

// printf-style formatting into a string ("%s", "%d"), any length.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
