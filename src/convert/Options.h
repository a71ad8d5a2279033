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
