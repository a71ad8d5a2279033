#pragma once
// What a conversion batch needs from the window that started it: strings,
// message boxes, the two status lines and the done notice. The dialog and the
// console each implement it; the engine sees nothing else of either.
//
// Every operation may be called from a worker thread. MessageBox and
// SetStatusText return only after the user-interface side has carried them
// out; PostConvertDone queues the notice and returns at once.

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
};

// printf-style formatting into a string ("%s", "%d"), any length.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
