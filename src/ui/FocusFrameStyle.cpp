#include "ui/FocusFrameStyle.h"

#include <QPainter>
#include <QPen>
#include <QStyleOption>

void CFocusFrameStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const
{
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element != CE_PushButton || !(option->state & State_HasFocus))
        return;
    const QRect frame = subElementRect(SE_PushButtonFocusRect, option, widget).adjusted(0, 0, -1, -1);
    painter->save();
    QPen pen(option->palette.color(QPalette::WindowText));
    pen.setStyle(Qt::DotLine);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(frame);
    painter->restore();
}
