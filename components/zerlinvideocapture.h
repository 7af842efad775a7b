// TZerlinVideoCapture: a windowed control that hosts the camera preview of
// the video capture library. It opens the library's capture with its own
// window as the owner, keeps the preview filling its client area and hands
// its properties and methods on to the ZVC functions, keeping no state of
// its own beyond the two video flags (and whether it owns the capture).
//
// There is one capture per process: a second control cannot open it and
// paints itself red, as does a control on a machine without a camera.
// Main thread only.
#pragma once

#include "platform/vcl/controls.h"

class TZerlinVideoCapture : public TCustomControl {
public:
    // Opens the capture, stopped with a visible preview; a failure paints
    // the control red.
    explicit TZerlinVideoCapture(TComponent *AOwner);
    // Closes the capture when this control opened it.
    ~TZerlinVideoCapture() override;
    AnsiString ClassName() const override { return "TZerlinVideoCapture"; }

    bool GetVideoEnabled() const { return m_videoEnabled; }
    // Stores Value; starts or stops the frames when the library differs.
    void SetVideoEnabled(bool Value);
    bool GetVideoVisible() const { return m_videoVisible; }
    // Stores Value; shows or hides the preview when the library differs.
    void SetVideoVisible(bool Value);
    // The snapshot size; 0 while stopped or without a capture.
    int GetVideoWidth() const;
    int GetVideoHeight() const;
    // The library's tracked pan and tilt and the camera's zoom; 0 when the
    // library has none. Writing moves the camera; a failure is not stored.
    int GetPan() const;
    void SetPan(int Value);
    int GetTilt() const;
    void SetTilt(int Value);
    int GetZoom() const;
    void SetZoom(int Value);

    // Draws the next frame at the top left corner of Canvas (no file).
    bool TakeSnapshot(TObject *Sender, TCanvas *Canvas);
    // The camera's settings, the preview left running.
    bool OpenSettingsDialog(TObject *Sender);
    // The stream format, the preview built again afterwards.
    bool OpenFormatDialog(TObject *Sender);
    // Sends the pan/tilt camera home.
    bool ResetPosition();

protected:
    void Dispatch(TMessage &Message) override;
    // WM_SIZE: the preview follows the new client size.
    void OnResize(TMessage &Message);
    // WM_ERASEBKGND: the state colour, where no running preview covers it.
    void OnEraseBackground(TMessage &Message);

private:
    bool m_videoEnabled = false;
    bool m_videoVisible = true;
    // This control opened the process's capture, so closing it is ours.
    bool m_ownsCapture = false;
};
