#pragma once
// CFocusFrameStyle: the application's style, with a dotted frame inside a
// push button that has the keyboard focus, so that the focused button never
// looks like the default one.

#include <QProxyStyle>

class CFocusFrameStyle : public QProxyStyle {
    Q_OBJECT
public:
    CFocusFrameStyle() = default;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
};
