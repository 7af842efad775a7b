#include "questionkeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <set>

// Sees every key event of the application before its receiver does.
class TQuestionKeys::Filter : public QObject {
public:
    explicit Filter(QWidget *Window) : m_window(Window) { qApp->installEventFilter(this); }
    ~Filter() override
    {
        if (qApp)
            qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *Receiver, QEvent *Event) override
    {
        const QEvent::Type type = Event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
            return false;
        auto *widget = qobject_cast<QWidget *>(Receiver);
        if (!m_window || !widget || widget->window() != m_window)
            return false;
        auto *key = static_cast<QKeyEvent *>(Event);
        if (key->isAutoRepeat())
            return drop(Event);
        if (type == QEvent::KeyPress) {
            m_down.insert(key->key());
        } else if (type == QEvent::KeyRelease) {
            // Pressed before the window showed: its release is no answer.
            if (m_down.erase(key->key()) == 0)
                return drop(Event);
        }
        return false;
    }

private:
    bool drop(QEvent *Event)
    {
        Event->accept();
        return true;
    }

    QPointer<QWidget> m_window;
    std::set<int> m_down;  // keys whose press reached the window
};

TQuestionKeys::TQuestionKeys(QWidget *Window) : m_filter(std::make_unique<Filter>(Window)) {}

TQuestionKeys::~TQuestionKeys() = default;
