// The video capture control over the library, with the synthetic camera.
#include "components/zerlinvideocapture.h"

#include "platform/capture/capturedialogs.h"
#include "platform/capture/kspantiltsim.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/graphics.h"
#include "videocapture/zerlinvideocapturelib.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QWidget>

#include <memory>

namespace {

// Replaces the capture dialogs with counters. ShowFormat always answers index 1, which in SetUp's
// source list is the 80x60 format.
class TNoDialogs : public TCaptureDialogs {
public:
    void ShowSettings(HWND, int, int, TCameraControls &, const std::vector<TCameraControlInfo> &) override
    {
        ++settings;
    }
    int ShowFormat(HWND, int, int, const std::vector<TCaptureFormat> &, int) override
    {
        ++formats;
        return 1;
    }
    int settings = 0;
    int formats = 0;
};

class VideoCaptureComponentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The source lists two formats; the first, 162x120, is the one a newly enabled control
        // reports. Overwrite is on, so a test can set "none" before creating a control.
        setenv("CALYRA_CAPTURE_SOURCE", "test:162x120@30,80x60@30", 1);
        // The camera backend and dialogs are installed before any control exists, so every control
        // created by the test uses them.
        KsSetDeviceBackend(&camera);
        SetCaptureDialogs(&dialogs);
        ZVCResetPanTiltZoom();
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 300, 200);
        form->Show();
    }
    void TearDown() override
    {
        form.reset();
        // The library is shut down before its dialogs and device backend are detached.
        ZVCUninitialize();
        SetCaptureDialogs(nullptr);
        KsSetDeviceBackend(nullptr);
        unsetenv("CALYRA_CAPTURE_SOURCE");
    }

    // The control is parented to form but owned by the returned pointer, so it is destroyed at
    // test scope, before TearDown resets form.
    std::unique_ptr<TZerlinVideoCapture> MakeControl()
    {
        auto c = std::make_unique<TZerlinVideoCapture>(form.get());
        c->SetBounds(10, 10, 200, 150);
        c->Show();
        return c;
    }

    QImage Screenshot(const char *name)
    {
        const QImage shot = form->Widget()->grab().toImage();
        QDir().mkpath(CALYRA_SCREENSHOT_DIR);
        shot.save(QString(CALYRA_SCREENSHOT_DIR) + "/" + name);
        return shot;
    }

    TSimulatedPanTiltCamera camera;
    TNoDialogs dialogs;
    std::unique_ptr<TForm> form;
};

bool IsRed(QRgb c)
{
    return qRed(c) > 200 && qGreen(c) < 40 && qBlue(c) < 40;
}

} // namespace

TEST_F(VideoCaptureComponentTest, NewControlHasAStoppedVisiblePreview)
{
    auto control = MakeControl();
    EXPECT_EQ(control->GetParent(), form.get());
    // A control that opened the camera does not use clRed, which marks the no-camera state.
    EXPECT_NE(control->GetColor(), clRed);
    EXPECT_FALSE(control->GetVideoEnabled());
    EXPECT_TRUE(control->GetVideoVisible());
    EXPECT_FALSE(ZVCIsEnabled());
    EXPECT_TRUE(ZVCIsPreviewVisible());
    // Stopped: no snapshot size.
    EXPECT_EQ(control->GetVideoWidth(), 0);
    control->SetVideoEnabled(true);
    EXPECT_TRUE(ZVCIsEnabled());
    // Enabling starts capture in the first listed format, 162x120.
    EXPECT_EQ(control->GetVideoWidth(), 162);
    EXPECT_EQ(control->GetVideoHeight(), 120);
    control->SetVideoVisible(false);
    EXPECT_FALSE(ZVCIsPreviewVisible());
    control->SetVideoVisible(true);
    EXPECT_TRUE(ZVCIsPreviewVisible());
}

TEST_F(VideoCaptureComponentTest, WithoutACameraTheControlIsRedAndReadsZero)
{
    setenv("CALYRA_CAPTURE_SOURCE", "none", 1);
    auto control = MakeControl();
    // Because "none" was set before creation, the control finds no camera and every pan, tilt,
    // zoom and size reading is 0.
    EXPECT_EQ(control->GetColor(), clRed);
    EXPECT_EQ(control->GetVideoWidth(), 0);
    EXPECT_EQ(control->GetVideoHeight(), 0);
    EXPECT_EQ(control->GetPan(), 0);
    EXPECT_EQ(control->GetTilt(), 0);
    EXPECT_EQ(control->GetZoom(), 0);
    const QImage shot = Screenshot("videocapture_component_nocamera.png");
    // (100, 80) lies inside the control at 10..210 × 10..160; (250, 180) lies outside it on the
    // form.
    EXPECT_TRUE(IsRed(shot.pixel(100, 80)));
    EXPECT_FALSE(IsRed(shot.pixel(250, 180)));
}

TEST_F(VideoCaptureComponentTest, RunningPreviewShowsTheCamera)
{
    auto control = MakeControl();
    control->SetVideoEnabled(true);
    TBitmap bitmap;
    bitmap.SetSize(200, 150);
    ASSERT_TRUE(control->TakeSnapshot(nullptr, bitmap.Canvas()));
    // Colour bars at the top left corner of the canvas, the rest untouched.
    EXPECT_GT(bitmap.PixelARGB(2, 2) & 0xFF, 150u);
    EXPECT_EQ(bitmap.PixelARGB(180, 10) & 0xFFFFFF, 0xFFFFFFu);
    const QImage shot = Screenshot("videocapture_component_running.png");
    // The yellow bar of the preview, inside the control at (10, 10).
    const QRgb yellow = shot.pixel(10 + 200 / 7 + 5, 20);
    EXPECT_GT(qRed(yellow), 150);
    EXPECT_GT(qGreen(yellow), 150);
    EXPECT_LT(qBlue(yellow), 60);
}

TEST_F(VideoCaptureComponentTest, ResizingResizesThePreview)
{
    auto control = MakeControl();
    control->SetBounds(5, 5, 120, 90);
    int l = -1, t = -1, w = 0, h = 0;
    // The preview's position is relative to the control, so it sits at 0, 0 and takes the new
    // 120x90 size.
    ASSERT_TRUE(ZVCGetPreviewPos(&l, &t, &w, &h));
    EXPECT_EQ(l, 0);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(w, 120);
    EXPECT_EQ(h, 90);
}

TEST_F(VideoCaptureComponentTest, PanReadsTheTrackedValue)
{
    auto control = MakeControl();
    control->SetPan(500);
    control->SetTilt(-300);
    EXPECT_EQ(control->GetPan(), 500);
    EXPECT_EQ(control->GetTilt(), -300);
    camera.Present = false;
    control->SetPan(900);  // fails: not stored
    EXPECT_EQ(control->GetPan(), 500);
    // With the camera absent, ResetPosition reports failure and the tracked pan stays 500.
    EXPECT_FALSE(control->ResetPosition());
    camera.Present = true;
    EXPECT_TRUE(control->ResetPosition());
    EXPECT_EQ(control->GetPan(), 0);
    EXPECT_EQ(control->GetTilt(), 0);
    control->SetZoom(300);
    EXPECT_EQ(control->GetZoom(), 300);
}

TEST_F(VideoCaptureComponentTest, DialogsGoToTheLibrary)
{
    auto control = MakeControl();
    control->SetVideoEnabled(true);
    EXPECT_TRUE(control->OpenSettingsDialog(nullptr));
    EXPECT_EQ(dialogs.settings, 1);
    EXPECT_TRUE(control->OpenFormatDialog(nullptr));
    EXPECT_EQ(dialogs.formats, 1);
    // Built again in the format picked.
    EXPECT_EQ(control->GetVideoWidth(), 80);
    EXPECT_TRUE(ZVCIsPreviewVisible());
}

TEST_F(VideoCaptureComponentTest, DestroyingASecondControlKeepsTheFirstOnesCapture)
{
    auto first = MakeControl();
    first->SetVideoEnabled(true);
    {
        auto second = MakeControl();
        // While the first control holds the capture device, a second control gets the no-camera
        // colour.
        EXPECT_EQ(second->GetColor(), clRed);
    }
    EXPECT_TRUE(ZVCIsEnabled());
    EXPECT_EQ(first->GetVideoWidth(), 162);
    first.reset();
    // Destroying the first control stops capture. The next control can then open the camera again.
    EXPECT_FALSE(ZVCIsEnabled());
    // Closed by its owner: a new control opens it again.
    auto third = MakeControl();
    EXPECT_NE(third->GetColor(), clRed);
}
