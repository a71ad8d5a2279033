#pragma once
// The six options of the main dialog, with the defaults used when none are stored.

#include <optional>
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

// Options given on the command line: they override the stored ones for one
// run and are never saved.
struct COptionOverrides {
    std::optional<unsigned> m_nPageWidth;
    std::optional<bool> m_bScriptString;
    std::optional<bool> m_bComment;
    std::optional<bool> m_bSameFolder;
    std::optional<std::string> m_strSaveFolder;  // --output-dir also turns m_bSameFolder off
    std::optional<bool> m_bRenameSave;

    void Apply(COptions& options) const
    {
        if (m_nPageWidth)
            options.m_nPageWidth = *m_nPageWidth;
        if (m_bScriptString)
            options.m_bScriptString = *m_bScriptString;
        if (m_bComment)
            options.m_bComment = *m_bComment;
        if (m_bSameFolder)
            options.m_bSameFolder = *m_bSameFolder;
        if (m_strSaveFolder)
            options.m_strSaveFolder = *m_strSaveFolder;
        if (m_bRenameSave)
            options.m_bRenameSave = *m_bRenameSave;
    }
};
