// What of the keyboard and the mouse reaches a window, counted before
// anything of the program sees it: the presses of a held key by the form
// their repeats take (marked as repeats, or a plain release and a plain
// press that carry one time stamp, as X sends them when they reach Qt
// apart), its releases, and the mouse buttons. Tests that drive a real X
// server wait on these counts, never on the time.
#pragma once

#include "tests/support/pumpuntil.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace testsupport {

class InputTally : public QObject {
public:
    // Counts what reaches the widgets of Window from now on.
    explicit InputTally(QWidget *Window) : m_window(Window) { qApp->installEventFilter(this); }
    ~InputTally() override
    {
        if (qApp)
            qApp->removeEventFilter(this);
    }

    int presses = 0;          // every press
    int markedRepeats = 0;    // presses marked as repeats
    int unmarkedRepeats = 0;  // plain presses stamped as the release before them
    int releases = 0;         // every release
    int lastReleasedKey = 0;  // the key of the last release (Qt::Key)
    int mousePresses = 0;
    int mouseReleases = 0;

    int Repeats() const { return markedRepeats + unmarkedRepeats; }

    // Runs the window messages until Done holds; false after LimitMs.
    static bool Until(const std::function<bool()> &Done, int LimitMs = 60000) { return PumpUntil(Done, LimitMs); }

protected:
    bool eventFilter(QObject *Receiver, QEvent *Event) override
    {
        const QEvent::Type type = Event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::MouseButtonPress &&
            type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease)
            return false;
        // The mouse is counted where the window system gives it, at the
        // window, before Qt hands it to the widget under the pointer (or a
        // program drops it); the keys at the widget that has the keyboard.
        const bool mouse = type != QEvent::KeyPress && type != QEvent::KeyRelease;
        if (!m_window)
            return false;
        if (auto *window = qobject_cast<QWindow *>(Receiver)) {
            if (!mouse || window != m_window->windowHandle())
                return false;
        } else {
            auto *widget = qobject_cast<QWidget *>(Receiver);
            if (mouse || !widget || widget->window() != m_window)
                return false;
        }
        // An event that goes on to a parent widget is counted once.
        const quint64 stamp = Event->isInputEvent() ? static_cast<QInputEvent *>(Event)->timestamp() : 0;
        if (Event == m_last && type == m_lastType && stamp == m_lastStamp)
            return false;
        m_last = Event;
        m_lastType = type;
        m_lastStamp = stamp;
        switch (type) {
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(Event);
            ++presses;
            if (key->isAutoRepeat())
                ++markedRepeats;
            else if (m_afterRelease && key->timestamp() == m_releaseStamp && key->nativeScanCode() == m_releaseScan)
                ++unmarkedRepeats;
            m_afterRelease = false;
            break;
        }
        case QEvent::KeyRelease: {
            auto *key = static_cast<QKeyEvent *>(Event);
            ++releases;
            lastReleasedKey = key->key();
            m_afterRelease = true;
            m_releaseStamp = key->timestamp();
            m_releaseScan = key->nativeScanCode();
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: ++mousePresses; break;
        case QEvent::MouseButtonRelease: ++mouseReleases; break;
        default: break;
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
    const QEvent *m_last = nullptr;
    QEvent::Type m_lastType = QEvent::None;
    quint64 m_lastStamp = 0;
    bool m_afterRelease = false;
    quint64 m_releaseStamp = 0;
    quint32 m_releaseScan = 0;
};

} // namespace testsupport
