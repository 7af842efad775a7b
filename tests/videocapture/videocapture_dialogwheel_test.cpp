// The camera settings dialog's sliders and the mouse wheel: over a slider
// that does not hold the keyboard a notch changes no camera control; over
// the slider that holds it, the notch moves it and the camera follows.
#include "platform/capture/cameracontrols.h"
#include "platform/capture/capturedialogs.h"
#include "platform/win/windowwidget.h"
#include "tests/support/wheelnotch.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <functional>
#include <memory>

TEST(CaptureDialogsWheel, ASliderTakesTheWheelOnlyWhileItHoldsTheKeyboard)
{
    auto controls = CreateSimulatedCameraControls();
    int32_t start = 0;
    ASSERT_TRUE(controls->Get(kCameraControlZoom, &start));
    int32_t unfocused = 0, focused = 0;
    bool sliderFocusedByTheWheel = true;
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [&, poll] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(5, *poll);
            return;
        }
        auto *slider = dialog->findChild<QSlider *>();
        auto *close = dialog->findChild<QDialogButtonBox *>();
        if (!slider || !close) {
            ADD_FAILURE() << "no slider or no buttons";
            dialog->reject();
            return;
        }
        // The dialog is activated so that setFocus can actually give the Close button the
        // keyboard; the first notch then lands on a slider without focus.
        dialog->activateWindow();
        QApplication::setActiveWindow(dialog);
        close->buttons().first()->setFocus();
        if (!close->buttons().first()->hasFocus())
            ADD_FAILURE() << "the Close button did not take the keyboard";
        // One notch over the unfocused slider must leave zoom at start and must not move focus to
        // the slider.
        testsupport::WheelOver(slider, 1);
        controls->Get(kCameraControlZoom, &unfocused);
        sliderFocusedByTheWheel = slider->hasFocus();
        // With the keyboard on the slider, the same notch must move zoom away from start.
        slider->setFocus();
        testsupport::WheelOver(slider, 1);
        controls->Get(kCameraControlZoom, &focused);
        dialog->reject();
    };
    QTimer::singleShot(0, *poll);
    HWND gone = AllocateHWnd([](TMessage &) {});
    DeallocateHWnd(gone);
    // A freed handle is passed as parent, so the dialog opens without one.
    CaptureDialogs().ShowSettings(gone, 30, 30, *controls, controls->List());
    EXPECT_EQ(unfocused, start);
    EXPECT_FALSE(sliderFocusedByTheWheel);
    EXPECT_NE(focused, start);
}
