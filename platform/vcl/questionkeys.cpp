#include "questionkeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <set>
#include <unordered_map>
#include <vector>

struct TQuestionKeys::Guard {
    QPointer<QWidget> window;
    std::set<int> down;  // keys whose press reached the window
    bool hold = false;          // the question's answer cannot be undone
    bool holdStarted = false;
    bool holding = false;
    std::function<void(bool)> showWaiting;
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
            if (const std::shared_ptr<Guard> g = guardOf(Receiver); g && g->holding)
                return drop(Event);
            return false;
        case QEvent::Show:
            for (const std::shared_ptr<Guard> &g : std::vector<std::shared_ptr<Guard>>(m_guards))
                if (g->hold && !g->holdStarted && g->window == Receiver)
                    StartHold(g);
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
};

// From the start of every application, so that no release goes unseen.
void InstallKeyWatch() { KeyWatch::Instance(); }

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallKeyWatch)

TQuestionKeys::TQuestionKeys(QWidget *Window) : m_guard(std::make_shared<Guard>())
{
    m_guard->window = Window;
    if (KeyWatch *watch = KeyWatch::Instance())
        watch->Add(m_guard);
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
