#pragma once
// Fitting the stored window position onto the screen. Plain arithmetic with
// no toolkit types, so that the rules can be checked on their own.

#include <string>

// The part of a screen that windows may use: its top-left corner and size.
struct CScreenArea {
    int m_nLeft = 0;
    int m_nTop = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
};

// Reads two decimal numbers from the stored "WindowPos" text the way
// sscanf("%d,%d") does: blanks before each number are skipped, a sign is
// allowed, the comma must follow the first number at once, and anything
// after the second number is ignored. Numbers beyond the int range are held
// at its ends. False unless both numbers were read.
bool ParseWindowPos(const std::string& text, int& x, int& y);

// The position at which a window of `width` x `height` opens, from the
// stored text: the stored left and top, pulled back so that the right and
// bottom edges stay inside `area` where the window fits, and never left of
// or above the area's own left and top. False (and `left`, `top` untouched)
// when the text holds no position.
bool RestoreWindowPos(const std::string& stored, int width, int height, const CScreenArea& area,
                      int& left, int& top);
