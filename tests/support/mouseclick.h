// A click of a mouse button (the left one unless told) at a point of a
// widget, as the window system delivers it: a press, then a release at the
// same point.
#pragma once

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace testsupport {

inline void ClickAt(QWidget *Widget, QPointF Point, Qt::MouseButton Button = Qt::LeftButton)
{
    QMouseEvent press(QEvent::MouseButtonPress, Point, Widget->mapToGlobal(Point), Button, Button, Qt::NoModifier);
    QCoreApplication::sendEvent(Widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, Point, Widget->mapToGlobal(Point), Button, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(Widget, &release);
}

// A double click of the left button on the middle of a widget, as the
// window system hands it to Qt: two presses and releases on the window, the
// second press soon after the first, so that Qt's own double-click rule
// makes a double click of it and gives it to the widget then under the
// pointer. The halves are given separately: what the first click starts
// (a modal loop, a check that runs) goes on while the second one comes.
class DoubleClickAt {
public:
    explicit DoubleClickAt(QWidget *Widget)
        : m_window(Widget->window()->windowHandle()), m_point(Widget->mapTo(Widget->window(), Widget->rect().center()))
    {
        // Well after every click QTest has given, so that none of those
        // pairs with these.
        m_time = ulong(QTest::lastMouseTimestamp) + 10000;
        QTest::lastMouseTimestamp = int(m_time) + 10000;
    }
    // False when the widget has no window on the screen.
    bool Shown() const { return m_window && m_window->isVisible(); }
    void First() { Click(0); }
    void Second() { Click(100); }

private:
    void Click(ulong After)
    {
        const QPointF global = m_window->mapToGlobal(m_point);
        qt_handleMouseEvent(m_window, m_point, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress,
                            Qt::NoModifier, int(m_time + After));
        qt_handleMouseEvent(m_window, m_point, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease,
                            Qt::NoModifier, int(m_time + After + 20));
    }
    QWindow *m_window;
    QPoint m_point;
    ulong m_time;
};

} // namespace testsupport
