#pragma once
// Dialog units: the dialogs are laid out in units of their font, a quarter
// of the font's average character width across and an eighth of its height
// down, so that the layout grows and shrinks with the font.

#include <QFont>
#include <QRect>
#include <QSize>

class CDialogUnits {
public:
    // Base units measured from `font`: the average width of the 52 Latin
    // letters (rounded) and the font's height, in pixels.
    explicit CDialogUnits(const QFont& font);
    // Base units given directly.
    CDialogUnits(int baseX, int baseY);

    int BaseX() const { return m_nBaseX; }
    int BaseY() const { return m_nBaseY; }

    // Dialog units to pixels, rounded to the nearest pixel.
    int X(int units) const;
    int Y(int units) const;
    QRect Rect(int x, int y, int width, int height) const;
    QSize Size(int width, int height) const;

private:
    int m_nBaseX;  // average character width in pixels
    int m_nBaseY;  // character height in pixels
};

// The dialogs' font: "ＭＳ Ｐゴシック" at 9 points where installed, else the
// free proportional gothic "IPAPGothic" at 9 points.
QFont DialogFont();
