#pragma once
// The six options of the main dialog, with the defaults used when none are stored.

#include <string>

struct COptions {
    unsigned m_nPageWidth = 78;     // page width in columns, for rules and centring
    bool m_bScriptString = true;    // quoted strings inside SCRIPT are written
    bool m_bComment = false;        // comments are written
    bool m_bSameFolder = true;      // outputs go next to their inputs
    std::string m_strSaveFolder;    // output folder when m_bSameFolder is off
    bool m_bRenameSave = false;     // a taken output name is numbered instead of asking
};

// The page width as a job holds it (a signed number): any wider page is as
// wide as it can be, rather than turning negative and losing its rules.
inline int JobPageWidth(unsigned nPageWidth)
{
    return nPageWidth > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(nPageWidth);
}
