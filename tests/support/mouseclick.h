// A click of the left button at a point of a widget, as the window system
// delivers it: a press, then a release at the same point.
#pragma once

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

namespace testsupport {

inline void ClickAt(QWidget *Widget, QPointF Point)
{
    QMouseEvent press(QEvent::MouseButtonPress, Point, Widget->mapToGlobal(Point), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(Widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, Point, Widget->mapToGlobal(Point), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Widget, &release);
}

} // namespace testsupport
