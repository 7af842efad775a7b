// The mouse wheel as the window system delivers it: the event goes to the
// innermost widget of the window under the pointer, as a spontaneous event,
// so that Qt does with it what it does with the person's wheel - it gives
// the keyboard to a widget that takes it from the wheel, and it passes the
// event on to the parents while the widgets under the pointer leave it. An
// event sent with QApplication::sendEvent does neither.
#pragma once

#include <QApplication>
#include <QPoint>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

namespace testsupport {

// Turns the wheel by Notches (below 0: towards the person, which scrolls
// down) with the pointer at Pos of Widget. True when a widget took it.
inline bool WheelAt(QWidget *Widget, QPoint Pos, int Notches = -1)
{
    QWidget *window = Widget->window();
    const QPoint inWindow = Widget->mapTo(window, Pos);
    QWidget *target = window->childAt(inWindow);
    if (!target)
        target = window;
    const QPointF local = target->mapFrom(window, inWindow);
    QWheelEvent wheel(local, window->mapToGlobal(QPointF(inWindow)), QPoint(), QPoint(0, 120 * Notches), Qt::NoButton,
                      QGuiApplication::keyboardModifiers(), Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    // As QTest delivers its spontaneous events: through notify, which
    // QApplication::sendEvent would make non-spontaneous again.
    qApp->notify(target, &wheel);
    return wheel.isAccepted();
}

// The same at the centre of Widget.
inline bool WheelOver(QWidget *Widget, int Notches = -1)
{
    return WheelAt(Widget, QPoint(Widget->width() / 2, Widget->height() / 2), Notches);
}

} // namespace testsupport
