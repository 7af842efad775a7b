// The Qt backend of the capture dialogs, driven as a person would.
#include "platform/capture/cameracontrols.h"
#include "platform/capture/capturedialogs.h"
#include "platform/win/windowwidget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QListWidget>
#include <QSlider>
#include <QTimer>

#include <functional>

namespace {

// Runs Act on the modal dialog once it is up (the dialog's own event loop
// runs the timer), saving a screenshot of it first.
void WhenShown(const char *shotName, std::function<void(QDialog &)> Act)
{
    // The function lives in a shared_ptr so the lambda can reschedule itself: it holds a copy of
    // poll, which keeps the function alive through timer callbacks after WhenShown has returned.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [=] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            // No modal dialog yet, so poll again in 5 ms until one is up.
            QTimer::singleShot(5, *poll);
            return;
        }
        QDir().mkpath(CALYRA_SCREENSHOT_DIR);
        dialog->grab().save(QString(CALYRA_SCREENSHOT_DIR) + "/" + shotName);
        Act(*dialog);
    };
    QTimer::singleShot(0, *poll);
}

// Three formats are listed; the test expects the second, whose last field is false, to be shown as
// not selectable.
std::vector<TCaptureFormat> Formats()
{
    return {
        {320, 240, "video/x-raw", "YUY2", true},
        {1920, 1080, "video/x-h264", "video/x-h264", false},
        {640, 480, "image/jpeg", "image/jpeg", true},
    };
}

} // namespace

// ShowFormat returns the row chosen on accept, 2 here after setCurrentRow(2), and -1 on reject.
// The list opens on the current index 0, and the dialog has no title.
TEST(CaptureDialogsQt, FormatDialogGivesThePickedFormat)
{
    QWidget owner;
    owner.resize(200, 150);
    HWND wnd = AllocateHWnd([](TMessage &) {});
    // Attaching owner to the handle gives the dialog a widget behind its parent handle.
    SetWindowWidget(wnd, &owner);
    int shownRows = 0;
    bool h264Selectable = true;
    WhenShown("videocapture_format_dialog.png", [&](QDialog &dialog) {
        auto *list = dialog.findChild<QListWidget *>();
        ASSERT_NE(list, nullptr);
        shownRows = list->count();
        h264Selectable = list->item(1)->flags() & Qt::ItemIsSelectable;
        EXPECT_EQ(list->currentRow(), 0);
        EXPECT_TRUE(dialog.windowTitle().isEmpty());
        list->setCurrentRow(2);
        dialog.accept();
    });
    EXPECT_EQ(CaptureDialogs().ShowFormat(wnd, 30, 30, Formats(), 0), 2);
    EXPECT_EQ(shownRows, 3);
    EXPECT_FALSE(h264Selectable);

    WhenShown("videocapture_format_dialog.png", [](QDialog &dialog) { dialog.reject(); });
    EXPECT_EQ(CaptureDialogs().ShowFormat(wnd, 30, 30, Formats(), 0), -1);
    DeallocateHWnd(wnd);
}

// The slider is moved to 321 and the dialog is then rejected rather than accepted; Get still
// reports 321, so each change reaches the controls as it is made.
TEST(CaptureDialogsQt, SettingsDialogAppliesChangesAtOnce)
{
    auto controls = CreateSimulatedCameraControls();
    int sliders = 0;
    WhenShown("videocapture_settings_dialog.png", [&](QDialog &dialog) {
        const auto found = dialog.findChildren<QSlider *>();
        sliders = int(found.size());
        if (!found.isEmpty()) {
            EXPECT_EQ(found[0]->minimum(), 100);
            EXPECT_EQ(found[0]->maximum(), 400);
            found[0]->setValue(321);
        }
        dialog.reject();
    });
    // A stale parent gives a dialog without a parent.
    HWND gone = AllocateHWnd([](TMessage &) {});
    DeallocateHWnd(gone);
    // Even with a freed parent handle the dialog opens and shows one slider.
    CaptureDialogs().ShowSettings(gone, 30, 30, *controls, controls->List());
    EXPECT_EQ(sliders, 1);
    int32_t zoom = 0;
    ASSERT_TRUE(controls->Get(kCameraControlZoom, &zoom));
    EXPECT_EQ(zoom, 321);
}
