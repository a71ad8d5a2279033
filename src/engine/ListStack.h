#pragma once
// CListStack: the lists open at the current point of the file being
// converted, with their item counts, for indentation and item markers.

#include <cstddef>
#include <vector>

#include "encoding/ShiftJis.h"

// List types.
constexpr int LIST_OL = 1;    // numbered: "1.", "2.", ...
constexpr int LIST_UL = 2;    // bullet
constexpr int LIST_DL = 3;    // bullet; indents only inside a definition
constexpr int LIST_MENU = 4;  // bullet
constexpr int LIST_DIR = 5;   // bullet

// Levels that count towards the indentation at most: a list nested deeper
// indents its lines as the last of these, so that no line's indentation
// (and no page's output) grows with the depth of its nesting.
constexpr int LIST_INDENT_LEVELS_MAX = 20;

// Room for an item marker: the longest number, its point and a terminator.
constexpr size_t LIST_MARKER_SIZE = 16;

// ListLevel flags.
constexpr int LEVEL_DEFINITION = 0x1;  // this definition list is in an item's definition part

// One open list.
struct ListLevel {
    int m_nType;   // LIST_OL..LIST_DIR
    int m_nCount;  // items begun in this list so far
    int m_nFlags;  // LEVEL_DEFINITION or 0
};

class CListStack {
public:
    // Opens a list of the given type; returns the number of open lists.
    int Push(int type);
    // Closes the innermost list, whatever its type; returns the number of
    // lists still open (0 also when none was open).
    int Pop();
    // Counts an item of the innermost list and gives its marker: "N." in a
    // numbered list, otherwise the bullet (also when no list is open). The
    // marker goes into the LIST_MARKER_SIZE bytes at marker, zero-terminated;
    // returns its length.
    size_t GetMarker(char* marker);
    // Columns of indentation for a line that starts now: 5 per counting level
    // (up to LIST_INDENT_LEVELS_MAX levels), 2 less while m_bMarker is set; 0
    // with no list open. May be negative.
    int GetIndent() const;
    // Marks or unmarks the definition part of an innermost definition list.
    void SetDefinition(bool on);
    // Removes every level and clears m_bMarker.
    void Clear();
    // Number of open lists.
    int GetDepth() const { return static_cast<int>(m_levels.size()); }

    bool m_bMarker = false;  // an item marker is being written: indent 2 columns less
    const char* m_pszBullet = SJIS_BULLET;  // the bullet in the file's encoding (under LIST_MARKER_SIZE bytes); set per file by the job

private:
    std::vector<ListLevel> m_levels;  // open lists, outermost first
    int m_nCounted = 0;               // levels that count towards the indentation
};
