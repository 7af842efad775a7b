#include "modalwindows.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <vector>

struct TModalWindows::Data {
    std::vector<QPointer<QWidget>> windows;
};

namespace {

// How often a waiting report looks again whether the windows have gone.
constexpr int kLookAgainMs = 50;

std::vector<QWidget *> modalWindowsUp()
{
    std::vector<QWidget *> up;
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return up;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isModal())
            up.push_back(w);
    return up;
}

} // namespace

TModalWindows TModalWindows::Now()
{
    auto data = std::make_shared<Data>();
    for (QWidget *w : modalWindowsUp())
        data->windows.emplace_back(w);
    TModalWindows now;
    now.m_data = std::move(data);
    return now;
}

bool TModalWindows::NoneSince() const
{
    for (QWidget *w : modalWindowsUp()) {
        // A window that went since is null here, so a new one at its
        // address is not taken for it.
        const bool before = m_data && std::any_of(m_data->windows.begin(), m_data->windows.end(),
                                                  [w](const QPointer<QWidget> &b) { return b && b.data() == w; });
        if (!before)
            return false;
    }
    return true;
}

void AfterModalWindowsSince(const TModalWindows &Since, std::function<void()> Act)
{
    if (!Act)
        return;
    if (Since.NoneSince()) {
        Act();
        return;
    }
    // Looked at again from the event loop, also from the modal loops of the
    // windows it waits for; the timer goes with the application.
    auto *timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, timer, [timer, Since, Act = std::move(Act)] {
        if (!Since.NoneSince())
            return;
        timer->stop();
        timer->deleteLater();
        Act();
    });
    timer->start(kLookAgainMs);
}
