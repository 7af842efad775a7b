// A form's real modal loop as a person meets it: the form becomes the
// active window as it shows (as a window manager makes it), Act runs once
// the loop is going and must close it, and a loop still running after Ms
// milliseconds ends with mrAbort, so a test never hangs.
#pragma once

#include "platform/vcl/dialogctrls.h"
#include "platform/vcl/forms.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace testsupport {

// Returns the modal result.
inline int RunModalActing(TForm *Form, std::function<void()> Act, int Ms = 10000)
{
    Form->OnShow = [Form](TObject *) { QApplication::setActiveWindow(Form->Widget()); };
    QTimer::singleShot(0, Form->Widget(), [Act] { Act(); });
    auto *limit = new QTimer(Form->Widget());
    limit->setSingleShot(true);
    QObject::connect(limit, &QTimer::timeout, Form->Widget(), [Form] { EndModal(Form, mrAbort); });
    limit->start(Ms);
    const int result = ShowModal(Form);
    delete limit;
    return result;
}

} // namespace testsupport
