// Opening, running and previewing the capture with the synthetic camera.
#include "videocapture_support.h"

#include "platform/capture/cameracontrols.h"

#include <QApplication>
#include <QDir>
#include <QImage>

#include <thread>

// With the capture source set to none, ZVCInitialize fails, and every later capture call must
// return false; the one exception is the pan/tilt reset at the end.
TEST_F(CaptureTest, WithoutACameraNothingOpensAndEveryCallFails)
{
    // The overwrite flag 1 replaces any value already set, so the source is none for this test
    // whatever the environment holds.
    setenv("CALYRA_CAPTURE_SOURCE", "none", 1);
    EXPECT_FALSE(ZVCInitialize(wnd));
    int v = -1;
    EXPECT_FALSE(ZVCEnable());
    EXPECT_FALSE(ZVCDisable());
    EXPECT_FALSE(ZVCIsEnabled());
    EXPECT_FALSE(ZVCShowPreview());
    EXPECT_FALSE(ZVCHidePreview());
    EXPECT_FALSE(ZVCIsPreviewVisible());
    EXPECT_FALSE(ZVCSetPreviewPos(0, 0, 10, 10));
    EXPECT_FALSE(ZVCGetPreviewPos(&v, &v, &v, &v));
    EXPECT_FALSE(ZVCGetSnapshotDimensions(&v, &v));
    EXPECT_FALSE(ZVCTakeSnapshot("", nullptr));
    EXPECT_FALSE(ZVCSetPan(100));
    EXPECT_FALSE(ZVCGetPan(&v, &v, &v, &v, &v));
    EXPECT_FALSE(ZVCSetTilt(100));
    EXPECT_FALSE(ZVCGetTilt(&v, &v, &v, &v, &v));
    EXPECT_FALSE(ZVCSetZoom(100));
    EXPECT_FALSE(ZVCGetZoom(&v, &v, &v, &v, &v));
    EXPECT_FALSE(ZVCOpenVideoSettingsDialog(wnd, false));
    EXPECT_FALSE(ZVCOpenVideoFormatDialog(wnd, true));
    // All the getters above wrote through the same v, so v still being -1 shows that no failing
    // getter wrote to its pointers.
    EXPECT_EQ(v, -1);
    // None of the failed calls sent a request to the pan/tilt camera fake.
    EXPECT_EQ(camera.Requests.size(), 0u);
    // The pan/tilt camera is reached without a capture.
    EXPECT_TRUE(ZVCResetPanTiltZoom());
}

// Opening with the synthetic source starts the capture enabled, with the preview shown.
TEST_F(CaptureTest, OpensRunningWithTheHighestResolutionAndAVisiblePreview)
{
    ASSERT_TRUE(ZVCInitialize(wnd));
    EXPECT_TRUE(ZVCIsEnabled());
    EXPECT_TRUE(ZVCIsPreviewVisible());
    int w = 0, h = 0;
    // The snapshot size is the frame format, 162 x 120 here, and does not depend on the preview
    // size checked next.
    ASSERT_TRUE(ZVCGetSnapshotDimensions(&w, &h));
    EXPECT_EQ(w, 162);
    EXPECT_EQ(h, 120);
    int l = -1, t = -1;
    // w and h are reused, so after this call they hold the preview rectangle's size instead of the
    // frame size.
    ASSERT_TRUE(ZVCGetPreviewPos(&l, &t, &w, &h));
    EXPECT_EQ(l, 0);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 150);
    // The preview is a visible child of the owner, letting input through.
    ASSERT_EQ(owner.children().size(), 1u);
    // front() can only be the preview because the assertion above proved the owner has exactly one
    // child; later tests take front() the same way.
    auto *preview = qobject_cast<QWidget *>(owner.children().front());
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_TRUE(preview->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(preview->geometry(), QRect(0, 0, 200, 150));
}

// A null owner is refused. Initializing again with the same owner succeeds without adding a second
// preview. A different owner is refused until ZVCUninitialize has closed the capture.
TEST_F(CaptureTest, OneCapturePerProcess)
{
    EXPECT_FALSE(ZVCInitialize(nullptr));
    ASSERT_TRUE(ZVCInitialize(wnd));
    // An AllocateHWnd handle with an empty handler serves as a second owner.
    HWND other = AllocateHWnd([](TMessage &) {});
    // The repeat with the same owner returns true, and the child count below stays 1.
    EXPECT_TRUE(ZVCInitialize(wnd));
    EXPECT_FALSE(ZVCInitialize(other));
    EXPECT_EQ(owner.children().size(), 1u);
    // Closing removes the preview widget from the owner.
    EXPECT_TRUE(ZVCUninitialize());
    EXPECT_FALSE(ZVCIsEnabled());
    EXPECT_EQ(owner.children().size(), 0u);
    // Closed, another owner may open it.
    EXPECT_TRUE(ZVCInitialize(other));
    EXPECT_TRUE(ZVCUninitialize());
    // A second uninitialize on an already closed capture still returns true.
    EXPECT_TRUE(ZVCUninitialize());
    DeallocateHWnd(other);
}

// A handle that has gone through DeallocateHWnd no longer names a window, so ZVCInitialize refuses
// it.
TEST_F(CaptureTest, AStaleOwnerIsRefused)
{
    HWND gone = AllocateHWnd([](TMessage &) {});
    DeallocateHWnd(gone);
    EXPECT_FALSE(ZVCInitialize(gone));
}

// A call that would change nothing returns false: Enable while running, ShowPreview while visible,
// a second Disable and a second HidePreview.
TEST_F(CaptureTest, EnableDisableShowAndHideRefuseWhatIsAlreadySo)
{
    ASSERT_TRUE(ZVCInitialize(wnd));
    EXPECT_FALSE(ZVCEnable());
    EXPECT_FALSE(ZVCShowPreview());
    EXPECT_TRUE(ZVCDisable());
    EXPECT_FALSE(ZVCIsEnabled());
    EXPECT_FALSE(ZVCDisable());
    // Stopped: no size and no snapshot, at once.
    int w = 0, h = 0;
    EXPECT_FALSE(ZVCGetSnapshotDimensions(&w, &h));
    EXPECT_FALSE(ZVCTakeSnapshot("", nullptr));
    // Enabling again restarts the capture, so the snapshot that failed a moment ago now gets a
    // frame and succeeds.
    EXPECT_TRUE(ZVCEnable());
    EXPECT_TRUE(ZVCTakeSnapshot("", nullptr));

    auto *preview = qobject_cast<QWidget *>(owner.children().front());
    // Hiding affects both the ZVC flag and the widget's own visibility, and showing restores the
    // widget.
    EXPECT_TRUE(ZVCHidePreview());
    EXPECT_FALSE(ZVCIsPreviewVisible());
    EXPECT_FALSE(preview->isVisible());
    EXPECT_FALSE(ZVCHidePreview());
    EXPECT_TRUE(ZVCShowPreview());
    EXPECT_TRUE(preview->isVisible());
}

// SetPreviewPos takes left, top, width and height; the same rectangle is read back and applied to
// the widget's geometry.
TEST_F(CaptureTest, PreviewPlacement)
{
    ASSERT_TRUE(ZVCInitialize(wnd));
    ASSERT_TRUE(ZVCSetPreviewPos(10, 20, 80, 60));
    int l = 0, t = 0, w = 0, h = 0;
    ASSERT_TRUE(ZVCGetPreviewPos(&l, &t, &w, &h));
    EXPECT_EQ(QRect(l, t, w, h), QRect(10, 20, 80, 60));
    auto *preview = qobject_cast<QWidget *>(owner.children().front());
    EXPECT_EQ(preview->geometry(), QRect(10, 20, 80, 60));
    // A negative width is refused; the read below shows the earlier width of 80 is kept.
    EXPECT_FALSE(ZVCSetPreviewPos(0, 0, -1, 5));
    // Null pointers are skipped.
    EXPECT_TRUE(ZVCGetPreviewPos(nullptr, nullptr, &w, nullptr));
    EXPECT_EQ(w, 80);
}

// The grab holds the owner and its preview. With a 200 pixel preview and seven equal bars, each
// bar is 200 / 7 = 28 pixels wide, so x = 5 lies in the first bar and x = 33 in the second.
TEST_F(CaptureTest, PreviewShowsTheCameraPicture)
{
    ASSERT_TRUE(ZVCInitialize(wnd));
    ASSERT_TRUE(ZVCTakeSnapshot("", nullptr));  // a frame has arrived
    const QImage shot = owner.grab().toImage();
    // mkpath creates the screenshot folder if it is missing, so the save does not fail on a fresh
    // build tree.
    QDir().mkpath(CALYRA_SCREENSHOT_DIR);
    shot.save(QString(CALYRA_SCREENSHOT_DIR) + "/videocapture_preview.png");
    // Colour bars: the top left bar is light grey, the next one yellow.
    const QRgb first = shot.pixel(5, 10);
    // A grey level above 150 accepts any light grey without pinning exact bar values.
    EXPECT_GT(qGray(first), 150);
    const QRgb second = shot.pixel(200 / 7 + 5, 10);
    // Yellow is taken as strong red and strong green with little blue.
    EXPECT_GT(qRed(second), 150);
    EXPECT_GT(qGreen(second), 150);
    EXPECT_LT(qBlue(second), 60);
}

// Calls from a thread other than the one that initialized are refused; afterwards the main thread
// still sees the capture enabled, so the refused Disable changed nothing.
TEST_F(CaptureTest, CallsFromAnotherThreadAreRefused)
{
    ASSERT_TRUE(ZVCInitialize(wnd));
    bool enabled = true, disabled = true, initialized = true;
    // The flags are captured by reference; join() below makes sure they are written before they
    // are read.
    std::thread other([&] {
        enabled = ZVCIsEnabled();
        disabled = ZVCDisable();
        initialized = ZVCInitialize(wnd);
    });
    other.join();
    EXPECT_FALSE(enabled);
    EXPECT_FALSE(disabled);
    EXPECT_FALSE(initialized);
    EXPECT_TRUE(ZVCIsEnabled());
}

// The camera controls serve zoom, reporting a range of 100 to 400 in steps of 1, with 100 as both
// the default and the starting value.
TEST_F(CaptureTest, ZoomGoesToTheCameraControls)
{
    ASSERT_TRUE(ZVCInitialize(wnd));
    int cur = 0, min = 0, max = 0, step = 0, def = 0;
    ASSERT_TRUE(ZVCGetZoom(&cur, &min, &max, &step, &def));
    EXPECT_EQ(cur, 100);
    EXPECT_EQ(min, 100);
    EXPECT_EQ(max, 400);
    EXPECT_EQ(step, 1);
    EXPECT_EQ(def, 100);
    EXPECT_TRUE(ZVCSetZoom(250));
    // Null pointers for min, max, step and default fetch only the current value.
    ASSERT_TRUE(ZVCGetZoom(&cur, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(cur, 250);
    // 401 is one past the maximum, so it is refused rather than clamped, and the value stays at
    // 250.
    EXPECT_FALSE(ZVCSetZoom(401));
    ASSERT_TRUE(ZVCGetZoom(&cur, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(cur, 250);
}

// The whileShown hook runs while the dialog is up; its successful snapshot shows that the capture
// kept running without a rebuild.
TEST_F(CaptureTest, SettingsDialogWithoutRebuildLeavesTheGraphRunning)
{
    ASSERT_TRUE(ZVCInitialize(wnd));
    ASSERT_TRUE(ZVCHidePreview());
    bool snapshotWhileOpen = false;
    dialogs.whileShown = [&] { snapshotWhileOpen = ZVCTakeSnapshot("", nullptr); };
    // Although nullptr is passed, the dialog backend receives wnd, the capture's owner, as parent,
    // with the dialog placed at 30, 30.
    EXPECT_TRUE(ZVCOpenVideoSettingsDialog(nullptr, false));
    EXPECT_EQ(dialogs.settingsShown, 1);
    EXPECT_EQ(dialogs.parent, wnd);
    EXPECT_EQ(dialogs.x, 30);
    EXPECT_EQ(dialogs.y, 30);
    // Only one control page is offered, and it is zoom.
    ASSERT_EQ(dialogs.settingsPages.size(), 1u);
    EXPECT_EQ(dialogs.settingsPages[0].Id, kCameraControlZoom);
    EXPECT_TRUE(snapshotWhileOpen);
    EXPECT_TRUE(ZVCIsEnabled());
    // The hidden preview stays hidden, and its flag says so.
    EXPECT_FALSE(ZVCIsPreviewVisible());
    EXPECT_TRUE(ZVCShowPreview());
}

// With rebuild requested and answer 1, the capture is torn down while the dialog is open, as the
// hook sees no preview child. It is then rebuilt in the second listed format, 80 x 60, and runs
// visibly even though the preview was hidden before.
TEST_F(CaptureTest, FormatDialogWithRebuildCapturesInTheChosenFormat)
{
    ASSERT_TRUE(ZVCInitialize(wnd));
    ASSERT_TRUE(ZVCHidePreview());
    bool previewWhileOpen = true;
    dialogs.whileShown = [&] { previewWhileOpen = !owner.children().empty(); };
    dialogs.formatAnswer = 1;
    ASSERT_TRUE(ZVCOpenVideoFormatDialog(nullptr, true));
    EXPECT_EQ(dialogs.formatShown, 1);
    EXPECT_FALSE(previewWhileOpen);
    // Two formats are offered, and index 0 is reported as the one in use.
    ASSERT_EQ(dialogs.formats.size(), 2u);
    EXPECT_EQ(dialogs.currentFormat, 0);
    EXPECT_EQ(dialogs.formats[1].Width, 80);
    EXPECT_EQ(dialogs.formats[1].Height, 60);
    // Built again: running and visible, in the new format.
    EXPECT_TRUE(ZVCIsEnabled());
    EXPECT_TRUE(ZVCIsPreviewVisible());
    int w = 0, h = 0;
    ASSERT_TRUE(ZVCGetSnapshotDimensions(&w, &h));
    EXPECT_EQ(w, 80);
    EXPECT_EQ(h, 60);
    ASSERT_EQ(owner.children().size(), 1u);
    EXPECT_TRUE(qobject_cast<QWidget *>(owner.children().front())->isVisible());
}

// An answer of -1 is what a rejected format dialog returns; even with a rebuild requested, the
// size stays at 162 x 120.
TEST_F(CaptureTest, CancelledFormatDialogKeepsTheFormat)
{
    ASSERT_TRUE(ZVCInitialize(wnd));
    dialogs.formatAnswer = -1;
    ASSERT_TRUE(ZVCOpenVideoFormatDialog(nullptr, true));
    int w = 0, h = 0;
    ASSERT_TRUE(ZVCGetSnapshotDimensions(&w, &h));
    EXPECT_EQ(w, 162);
    EXPECT_EQ(h, 120);
}

// An owner handle with no widget still gets a capture that delivers frames and stores the preview
// rectangle, but no preview widget appears, neither under owner nor as a visible top-level window.
TEST_F(CaptureTest, AnOwnerWithoutAWidgetGetsFramesButNoWindow)
{
    HWND hidden = AllocateHWnd([](TMessage &) {});
    ASSERT_TRUE(ZVCInitialize(hidden));
    EXPECT_TRUE(ZVCTakeSnapshot("", nullptr));
    EXPECT_TRUE(ZVCSetPreviewPos(1, 2, 30, 40));
    int l = 0, t = 0, w = 0, h = 0;
    ASSERT_TRUE(ZVCGetPreviewPos(&l, &t, &w, &h));
    EXPECT_EQ(QRect(l, t, w, h), QRect(1, 2, 30, 40));
    EXPECT_TRUE(owner.children().empty());
    // Any visible top-level window other than owner would be a stray preview.
    for (QWidget *top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->isVisible() && top != &owner);
    // The capture is closed before its owner handle is freed.
    ASSERT_TRUE(ZVCUninitialize());
    DeallocateHWnd(hidden);
}
