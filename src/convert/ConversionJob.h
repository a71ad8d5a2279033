#pragma once
// CConversionJob: one batch of conversions and all the converter's state.
// The worker thread that runs the batch owns it; nothing in it is shared.

#include <cstdint>
#include <string>
#include <vector>

#include "convert/Charset.h"
#include "convert/ListStack.h"
#include "fileio/TextFile.h"

class CWindowServices;

// Mode flags, bits of the low byte of m_nMode.
constexpr uint32_t MODE_PRE = 0x02;      // preformatted: spaces kept, every source line ends a line
constexpr uint32_t MODE_CENTER = 0x04;   // lines are centred on the page width
constexpr uint32_t MODE_SCRIPT = 0x08;   // inside SCRIPT: only quoted strings, if at all
constexpr uint32_t MODE_QUOTE = 0x10;    // inside a quoted string of a script
constexpr uint32_t MODE_NOSPACE = 0x20;  // spaces dropped until another byte is stored
constexpr uint32_t MODE_COMMENT = 0x40;  // inside a comment

// Line-buffer markers: 0xFF followed by one of these.
constexpr unsigned char MARK_LEAD = 0xFF;
constexpr unsigned char MARK_HARDSPACE = 0xA0;  // a blank that is always written
constexpr unsigned char MARK_SOFTBREAK = 0xA1;  // a source line break: a blank or nothing

class CConversionJob {
public:
    CConversionJob();
    ~CConversionJob();
    CConversionJob(const CConversionJob&) = delete;
    CConversionJob& operator=(const CConversionJob&) = delete;

    // --- conversion loop ---
    void Reset();
    // Runs the conversion loop from m_input to m_output, both open, ending
    // with EnsureLineStart. Does not close either file.
    void ConvertOpenFiles();

    // --- batch (worker thread) ---
    bool MakeOutputPath(const char* input, std::string& output);
    bool RunBatch();
    bool ConvertFile(const char* input);

    // Options, set by StartConversion before the worker runs.
    uint32_t m_nMode;              // mode flags; set by Reset, tags, the scanner and the line writer
    int32_t m_nPageWidth;          // page width in columns: rule length and centring
    bool m_bScriptString;          // quoted text inside SCRIPT is written
    bool m_bComment;               // comments are written
    bool m_bRenameSave;            // a taken output name is numbered instead of asking
    CTextFile m_input;             // the HTML input, opened and closed per file
    CTextFile m_output;            // the text output, opened and closed per file
    CWindowServices* m_pDialog;    // the window that started the batch; not owned
    std::string m_strSaveFolder;   // output folder; empty: next to each input
    CListStack m_lists;            // the open lists
    std::vector<std::string> m_files;  // the inputs of the batch, in order

    // The rest of the converter's state (line buffer, cursor pointers, chunk
    // buffer, numeric-reference encoder, m_bLastDoubleByte) follows below.

private:
    // (engine internals)
};
