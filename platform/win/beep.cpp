// Alert sounds: Qt's bell by default (silent where the platform has none).
#include "beep.h"

#include <QApplication>

namespace {
TBeepBackend s_backend;
}

bool MessageBeep(UINT Type)
{
    if (s_backend) {
        // A copy: the backend may replace itself.
        const TBeepBackend backend = s_backend;
        backend(Type);
        return true;
    }
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    QApplication::beep();
    return true;
}

TBeepBackend SetBeepBackend(TBeepBackend Backend)
{
    TBeepBackend previous = std::move(s_backend);
    s_backend = std::move(Backend);
    return previous;
}
