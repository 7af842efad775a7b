// Watches the program's own message boxes while the code under test runs
// them modally: each box is handed to the test once it is up, to look at and
// to answer as a person would. A box that is still up a while after it was
// handed over is closed by the watch and counted, so that a box that misses
// its answer fails the test instead of hanging it. For the test programs
// that link the shared dialogs (dialogs/).
#pragma once

#include "dialogs/messageboxform.h"
#include "platform/vcl/dialogctrls.h"
#include "platform/win/msgbox.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace testsupport {

// Runs Act; meanwhile OnBox gets each message box shown, once, when it has
// been up for a moment. Returns the number of boxes the watch had to close
// itself, LimitMs after OnBox returned.
inline int WatchMessageBoxes(const std::function<void()> &Act, const std::function<void(TMessageBoxForm *)> &OnBox,
                             int LimitMs = 5000)
{
    int closed = 0;
    QPointer<QWidget> current;
    bool handed = false;
    QElapsedTimer since;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        TMessageBoxForm *box = MessageBoxForm;
        if (!box || !box->Widget()->isVisible())
            return;
        if (current != box->Widget()) {
            current = box->Widget();
            handed = false;
            since.start();
            return;
        }
        if (!handed) {
            if (since.elapsed() < 50)
                return;
            handed = true;
            since.start();
            OnBox(box);
            return;
        }
        if (since.elapsed() > LimitMs) {
            ++closed;
            EndModal(box, IDCANCEL);
        }
    });
    watch.start();
    Act();
    watch.stop();
    return closed;
}

} // namespace testsupport
