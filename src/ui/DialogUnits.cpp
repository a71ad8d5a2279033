#include "ui/DialogUnits.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QString>

namespace {

// a * b / c rounded to the nearest integer, halves away from zero.
int MulDivRound(int a, int b, int c)
{
    long long n = static_cast<long long>(a) * b;
    long long half = c / 2;
    return static_cast<int>(n >= 0 ? (n + half) / c : (n - half) / c);
}

}  // namespace

CDialogUnits::CDialogUnits(const QFont& font)
{
    QFontMetrics metrics(font);
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    m_nBaseX = (metrics.horizontalAdvance(letters) + 26) / 52;
    m_nBaseY = metrics.height();
    if (m_nBaseX < 1)
        m_nBaseX = 1;
    if (m_nBaseY < 1)
        m_nBaseY = 1;
}

CDialogUnits::CDialogUnits(int baseX, int baseY) : m_nBaseX(baseX), m_nBaseY(baseY) {}

int CDialogUnits::X(int units) const
{
    return MulDivRound(units, m_nBaseX, 4);
}

int CDialogUnits::Y(int units) const
{
    return MulDivRound(units, m_nBaseY, 8);
}

QRect CDialogUnits::Rect(int x, int y, int width, int height) const
{
    // Each of the four numbers is converted on its own, as a dialog
    // template's controls are.
    return QRect(X(x), Y(y), X(width), Y(height));
}

QSize CDialogUnits::Size(int width, int height) const
{
    return QSize(X(width), Y(height));
}

QFont DialogFont()
{
    static const QString preferred = QString::fromUtf8("ＭＳ Ｐゴシック");
    QString family = QFontDatabase::hasFamily(preferred) ? preferred : QStringLiteral("IPAPGothic");
    QFont font(family);
    font.setPointSize(9);
    return font;
}
