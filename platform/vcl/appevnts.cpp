/*
 * Keeps a process-wide list of living TApplicationEvents components and fans the desktop's
 * activation changes out to them: each constructor adds itself and makes sure the single
 * application-state connection exists, the destructor removes itself, and
 * NotifyApplicationActivation calls OnActivate or OnDeactivate of each listener.
 */
#include "appevnts.h"

#include <QGuiApplication>
#include <QObject>

#include <algorithm>
#include <vector>

namespace {

std::vector<TApplicationEvents *> &listeners()
{
    static std::vector<TApplicationEvents *> list;
    return list;
}

// One connection to the application's state for the whole process, made
// when the first component appears.
void connectOnce()
{
    static bool connected = false;
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    // Without a QGuiApplication nothing is connected and the flag stays false, so a component
    // created once the application exists still connects.
    if (connected || !app)
        return;
    connected = true;
    QObject::connect(app, &QGuiApplication::applicationStateChanged, app, [](Qt::ApplicationState state) {
        NotifyApplicationActivation(state == Qt::ApplicationActive);
    });
}

} // namespace

TApplicationEvents::TApplicationEvents(TComponent *Owner) : TComponent(Owner)
{
    listeners().push_back(this);
    connectOnce();
}

TApplicationEvents::~TApplicationEvents()
{
    auto &v = listeners();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

void NotifyApplicationActivation(bool Active)
{
    // A copy: a handler may free a listener.
    std::vector<TApplicationEvents *> copy = listeners();
    for (TApplicationEvents *e : copy) {
        auto &v = listeners();
        // A listener destroyed by an earlier handler has left the list and is skipped, so none of
        // its handlers is called through a dangling pointer.
        if (std::find(v.begin(), v.end(), e) == v.end())
            continue;
        TNotifyEvent &handler = Active ? e->OnActivate : e->OnDeactivate;
        if (handler)
            handler(e);
    }
}
