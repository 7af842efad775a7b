// The class library's animation control, as far as the transfer tab uses
// it: the system's copy-files animation (a sheet flying from one folder to
// another), 32 frames drawn by the control itself, advanced by its own timer
// while Active.
#pragma once

#include "controls.h"

class TTimer;

class TAnimate : public TGraphicControl {
public:
    explicit TAnimate(TComponent *Owner);
    ~TAnimate() override;
    AnsiString ClassName() const override { return "TAnimate"; }

    static constexpr int FrameCount = 32;
    // Starts or stops the animation; stopping keeps the frame shown.
    bool GetActive() const { return m_active; }
    void SetActive(bool Value);
    // The frame shown, 0..FrameCount - 1.
    int GetFrame() const { return m_frame; }
    // Shows the next frame (the timer calls it).
    void Step();

protected:
    void Paint() override;

private:
    TTimer *m_timer;
    bool m_active = false;
    int m_frame = 0;
};
