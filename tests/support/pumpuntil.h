#pragma once
// Runs the window messages of this thread until a condition holds.

#include "platform/win/messages.h"

#include <QElapsedTimer>

#include <functional>
#include <thread>

namespace testsupport {

// True once done() holds; false when ms milliseconds passed first.
inline bool PumpUntil(const std::function<bool()> &done, int ms = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        ProcessMessages();
        std::this_thread::yield();
    }
    return true;
}

} // namespace testsupport
