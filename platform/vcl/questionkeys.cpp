#include "questionkeys.h"

#include "platform/win/keystate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <bitset>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {
// A key as its events name it: the window system's scan code, or, for a
// key event made by a program (none), its Qt key.
using KeyId = std::pair<quint32, int>;
KeyId IdOf(const QKeyEvent *Key)
{
    return Key->nativeScanCode() != 0 ? KeyId(Key->nativeScanCode(), 0) : KeyId(0, Key->key());
}
} // namespace

struct TQuestionKeys::Guard {
    QPointer<QWidget> window;
    std::set<int> down;  // keys whose press reached the window
    bool hold = false;          // the question's answer cannot be undone
    bool holdStarted = false;
    bool holding = false;
    std::function<void(bool)> showWaiting;
    // The window has shown (or showed already when the guard began).
    bool shown = false;
    // The keys that were down as it showed and are still down (their Qt
    // keys), and of those let go of since, the time stamp of the release:
    // a repeat's press with that stamp brings the key back.
    std::map<KeyId, int> heldBefore;
    std::map<KeyId, quint64> releasedAt;
    // The last press on the window came while it took no click: its
    // release and the double click the next press makes of it go too.
    bool clickHeld = false;
};

namespace {

using Guard = TQuestionKeys::Guard;

TQuestionHoldTimer s_holdTimer;

// Sees every event of the application before its receiver does: it keeps
// the time stamp of each key's last release, whatever window it went to,
// and applies the guards of the windows that ask something. Made with the
// application, so that a release that opened a question (Space on a
// button) is known when the press of its repeat reaches the question.
class KeyWatch : public QObject {
public:
    static KeyWatch *Instance()
    {
        static QPointer<KeyWatch> s_watch;
        if (!s_watch && qApp) {
            s_watch = new KeyWatch(qApp);
            qApp->installEventFilter(s_watch);
        }
        return s_watch;
    }

    void Add(const std::shared_ptr<Guard> &G) { m_guards.push_back(G); }
    // The window of G shows now: the keys down now were pressed before.
    void Shown(const std::shared_ptr<Guard> &G)
    {
        G->shown = true;
        G->heldBefore = m_held;
    }
    void Remove(const Guard *G)
    {
        std::erase_if(m_guards, [G](const std::shared_ptr<Guard> &g) { return g.get() == G; });
    }
    void StartHold(const std::shared_ptr<Guard> &G)
    {
        G->holdStarted = true;
        G->holding = true;
        if (G->showWaiting)
            G->showWaiting(true);
        std::weak_ptr<Guard> weak = G;
        auto elapsed = [weak] {
            const std::shared_ptr<Guard> g = weak.lock();
            if (!g || !g->holding)
                return;
            g->holding = false;
            if (g->showWaiting)
                g->showWaiting(false);
        };
        if (s_holdTimer)
            s_holdTimer(kQuestionHoldMs, elapsed);
        else
            QTimer::singleShot(kQuestionHoldMs, this, elapsed);
    }

protected:
    bool eventFilter(QObject *Receiver, QEvent *Event) override
    {
        switch (Event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            return key(Receiver, static_cast<QKeyEvent *>(Event));
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return mouse(Receiver, static_cast<QMouseEvent *>(Event));
        case QEvent::Close:
            return close(Receiver, Event);
        case QEvent::Show:
            for (const std::shared_ptr<Guard> &g : std::vector<std::shared_ptr<Guard>>(m_guards)) {
                if (g->window != Receiver)
                    continue;
                if (!g->shown)
                    Shown(g);
                if (g->hold && !g->holdStarted)
                    StartHold(g);
            }
            return false;
        default:
            return false;
        }
    }

private:
    explicit KeyWatch(QObject *Parent) : QObject(Parent) {}

    bool key(QObject *Receiver, QKeyEvent *Key)
    {
        const QEvent::Type type = Key->type();
        // Only the window system's own key events carry a scan code and its
        // time: a program's events are judged by their repeat mark alone.
        const quint32 scan = Key->nativeScanCode();
        const bool stamped = scan != 0 && Key->timestamp() != 0;
        bool repeat = Key->isAutoRepeat();
        if (!repeat && stamped && type != QEvent::KeyRelease) {
            const auto it = m_lastRelease.find(scan);
            repeat = it != m_lastRelease.end() && it->second == Key->timestamp();
        }
        if (type == QEvent::KeyRelease && stamped)
            m_lastRelease[scan] = Key->timestamp();
        track(Key, repeat);

        const std::shared_ptr<Guard> g = guardOf(Receiver);
        if (!g)
            return false;
        if (g->holding || repeat)
            return drop(Key);
        if (type == QEvent::KeyPress) {
            g->down.insert(Key->key());
        } else if (type == QEvent::KeyRelease) {
            // Pressed before the window showed: its release is no answer.
            if (g->down.erase(Key->key()) == 0)
                return drop(Key);
        }
        return false;
    }

    // Keeps the keys that are down, whatever window their presses and
    // releases go to, and for each guard those that were down as its
    // window showed. A release marked as a repeat lets go of nothing; an
    // unmarked repeat's release does for a moment, until its press.
    void track(const QKeyEvent *Key, bool Repeat)
    {
        const KeyId id = IdOf(Key);
        if (Key->type() == QEvent::KeyRelease) {
            if (Key->isAutoRepeat())
                return;
            m_held.erase(id);
            for (const std::shared_ptr<Guard> &g : m_guards)
                if (g->heldBefore.erase(id))
                    g->releasedAt[id] = Key->timestamp();
            return;
        }
        m_held[id] = Key->key();
        if (!Repeat)
            return;
        for (const std::shared_ptr<Guard> &g : m_guards) {
            const auto it = g->releasedAt.find(id);
            if (it != g->releasedAt.end() && it->second == Key->timestamp())
                g->heldBefore[id] = Key->key();
        }
    }

    // The clicks: at the window first, before Qt gives the widget under
    // the pointer the keyboard for a press, which it does before the
    // widget's own filters see it. A press while the window takes no click
    // goes whole: its release, and the double click that a quick second
    // press makes of it, also once the window takes clicks again.
    bool mouse(QObject *Receiver, QMouseEvent *Mouse)
    {
        if (auto *window = qobject_cast<QWindow *>(Receiver)) {
            const std::shared_ptr<Guard> g = guardOfWindow(window);
            if (!g)
                return false;
            switch (Mouse->type()) {
            case QEvent::MouseButtonPress:
                if (g->holding) {
                    g->clickHeld = true;
                    return drop(Mouse);
                }
                if (g->clickHeld && (Mouse->flags() & Qt::MouseEventCreatedDoubleClick))
                    return drop(Mouse);
                g->clickHeld = false;
                return false;
            case QEvent::MouseButtonDblClick:
                if (g->holding)
                    g->clickHeld = true;
                return g->clickHeld ? drop(Mouse) : false;
            default:
                return g->holding || g->clickHeld ? drop(Mouse) : false;
            }
        }
        // Sent to a widget itself.
        if (const std::shared_ptr<Guard> g = guardOf(Receiver); g && g->holding)
            return drop(Mouse);
        return false;
    }

    // The window system's request to close a window that asks (Alt+F4, its
    // close box) is no answer while it takes none, nor while a key that was
    // down as it showed is still down: a desktop turns each repeat of a
    // held Alt+F4 into such a request. The desktop may take a key's
    // release for itself (Alt let go of while F4 is down), and another
    // program's window may have had the keyboard when a key came up (F1
    // opened the manual in a viewer): a modifier key therefore counts as
    // down only while the window system says it is, and on X any key only
    // while the X server holds it down.
    bool close(QObject *Receiver, QEvent *Close)
    {
        if (!Close->spontaneous())
            return false;
        const std::shared_ptr<Guard> g = guardOf(Receiver);
        if (!g || g->window != Receiver)
            return false;
        if (!g->holding) {
            const Qt::KeyboardModifiers down = QGuiApplication::queryKeyboardModifiers();
            std::erase_if(g->heldBefore, [down](const auto &Held) {
                const Qt::KeyboardModifier m = ModifierOf(Held.second);
                return m != Qt::NoModifier && !(down & m);
            });
            forgetKeysUp(g);
            if (g->heldBefore.empty())
                return false;
        }
        Close->ignore();
        return true;
    }

    // On X, the events' scan codes are the X server's key codes: each key
    // of G's that the server does not hold down now is up, also where its
    // release reached no window of the program, and so is no longer down
    // for the program either.
    void forgetKeysUp(const std::shared_ptr<Guard> &G)
    {
        std::bitset<256> down;
        if (G->heldBefore.empty() || QGuiApplication::platformName() != QLatin1String("xcb") || !HeldKeyCodes(down))
            return;
        const auto up = [&down](const auto &Held) {
            const quint32 code = Held.first.first;
            return code != 0 && code < down.size() && !down.test(code);
        };
        std::erase_if(G->heldBefore, up);
        std::erase_if(m_held, up);
    }

    static Qt::KeyboardModifier ModifierOf(int Key)
    {
        switch (Key) {
        case Qt::Key_Shift: return Qt::ShiftModifier;
        case Qt::Key_Control: return Qt::ControlModifier;
        case Qt::Key_Alt: return Qt::AltModifier;
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R: return Qt::MetaModifier;
        default: return Qt::NoModifier;
        }
    }

    // The innermost guard whose window is shown in Window; null when none.
    std::shared_ptr<Guard> guardOfWindow(const QWindow *Window) const
    {
        for (auto it = m_guards.rbegin(); it != m_guards.rend(); ++it)
            if ((*it)->window && (*it)->window->windowHandle() == Window)
                return *it;
        return nullptr;
    }

    // The innermost guard of the window of Receiver; null when none.
    std::shared_ptr<Guard> guardOf(QObject *Receiver) const
    {
        if (m_guards.empty())
            return nullptr;
        auto *widget = qobject_cast<QWidget *>(Receiver);
        if (!widget)
            return nullptr;
        QWidget *window = widget->window();
        for (auto it = m_guards.rbegin(); it != m_guards.rend(); ++it)
            if ((*it)->window == window)
                return *it;
        return nullptr;
    }

    static bool drop(QEvent *Event)
    {
        Event->accept();
        return true;
    }

    std::vector<std::shared_ptr<Guard>> m_guards;  // innermost last
    std::unordered_map<quint32, quint64> m_lastRelease;  // by scan code
    std::map<KeyId, int> m_held;  // the keys down now, with their Qt keys
};

// From the start of every application, so that no release goes unseen.
void InstallKeyWatch() { KeyWatch::Instance(); }

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallKeyWatch)

TQuestionKeys::TQuestionKeys(QWidget *Window) : m_guard(std::make_shared<Guard>())
{
    m_guard->window = Window;
    if (KeyWatch *watch = KeyWatch::Instance()) {
        watch->Add(m_guard);
        if (Window && Window->isVisible())
            watch->Shown(m_guard);
    }
}

TQuestionKeys::TQuestionKeys(QWidget *Window, std::function<void(bool Waiting)> ShowWaiting)
    : TQuestionKeys(Window)
{
    m_guard->hold = true;
    m_guard->showWaiting = std::move(ShowWaiting);
    if (Window && Window->isVisible())
        if (KeyWatch *watch = KeyWatch::Instance())
            watch->StartHold(m_guard);
}

TQuestionKeys::~TQuestionKeys()
{
    // A hold that ends after the guard calls nothing.
    m_guard->holding = false;
    m_guard->showWaiting = nullptr;
    if (KeyWatch *watch = KeyWatch::Instance())
        watch->Remove(m_guard.get());
}

bool TQuestionKeys::Holding() const { return m_guard->holding; }

void SetQuestionHoldTimer(TQuestionHoldTimer Timer) { s_holdTimer = std::move(Timer); }
