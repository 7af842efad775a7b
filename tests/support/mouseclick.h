// A click of a mouse button (the left one unless told) at a point of a
// widget, as the window system delivers it: a press, then a release at the
// same point.
#pragma once

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

namespace testsupport {

inline void ClickAt(QWidget *Widget, QPointF Point, Qt::MouseButton Button = Qt::LeftButton)
{
    QMouseEvent press(QEvent::MouseButtonPress, Point, Widget->mapToGlobal(Point), Button, Button, Qt::NoModifier);
    QCoreApplication::sendEvent(Widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, Point, Widget->mapToGlobal(Point), Button, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(Widget, &release);
}

} // namespace testsupport
