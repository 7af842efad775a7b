// What the capture tests share: the synthetic camera, an owner window with
// a widget, the simulated pan/tilt camera and scripted dialogs.
#pragma once

#include "platform/capture/capturedialogs.h"
#include "platform/capture/kspantiltsim.h"
#include "platform/win/messages.h"
#include "platform/win/windowwidget.h"
#include "videocapture/zerlinvideocapturelib.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <string>
#include <vector>

// The synthetic formats of the tests: the first is the highest, with rows
// that need padding (162 x 3 = 486 bytes, padded to 488).
inline const char *kTestSource = "test:162x120@30,80x60@30";

// Answers the capture dialogs for the person and records what they showed.
class TScriptedCaptureDialogs : public TCaptureDialogs {
public:
    void ShowSettings(HWND Parent, int X, int Y, TCameraControls &, const std::vector<TCameraControlInfo> &Pages) override
    {
        ++settingsShown;
        parent = Parent;
        x = X;
        y = Y;
        settingsPages = Pages;
        if (whileShown)
            whileShown();
    }
    int ShowFormat(HWND Parent, int X, int Y, const std::vector<TCaptureFormat> &Formats, int Current) override
    {
        ++formatShown;
        parent = Parent;
        x = X;
        y = Y;
        formats = Formats;
        currentFormat = Current;
        if (whileShown)
            whileShown();
        return formatAnswer;
    }

    int settingsShown = 0;
    int formatShown = 0;
    HWND parent = nullptr;
    int x = -1, y = -1;
    std::vector<TCameraControlInfo> settingsPages;
    std::vector<TCaptureFormat> formats;
    int currentFormat = -2;
    int formatAnswer = -1;
    std::function<void()> whileShown;
};

// An owner window on screen (offscreen platform) and the capture's
// environment; everything is put back afterwards.
class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("CALYRA_CAPTURE_SOURCE", kTestSource, 1);
        KsSetDeviceBackend(&camera);
        SetCaptureDialogs(&dialogs);
        owner.resize(200, 150);
        owner.show();
        wnd = AllocateHWnd([](TMessage &) {});
        SetWindowWidget(wnd, &owner);
        // The tracked pan and tilt live for the process: start each test at 0.
        ZVCResetPanTiltZoom();
        camera.Requests.clear();
        camera.Pan = camera.Tilt = 0;
    }
    void TearDown() override
    {
        ZVCUninitialize();
        DeallocateHWnd(wnd);
        SetCaptureDialogs(nullptr);
        KsSetDeviceBackend(nullptr);
        unsetenv("CALYRA_CAPTURE_SOURCE");
    }

    TSimulatedPanTiltCamera camera;
    TScriptedCaptureDialogs dialogs;
    QWidget owner;
    HWND wnd = nullptr;
};
