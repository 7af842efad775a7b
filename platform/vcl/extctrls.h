// The paint box (a windowless control its owner paints in OnPaint), the
// scroll box (a window whose children scroll under its scroll bars; the
// range follows the children's extent), the timer, the panel, the shape and
// the bevel.
#pragma once

#include "controls.h"

#include <memory>

class TPaintBox : public TGraphicControl {
public:
    explicit TPaintBox(TComponent *Owner);
    AnsiString ClassName() const override { return "TPaintBox"; }
    // The canvas drawn on while OnPaint runs.
    TCanvas *Canvas() const { return GetCanvas(); }
    // The box's own colour fills it before OnPaint unless ParentColor.
    TNotifyEvent OnPaint;

protected:
    void Paint() override;
};

class TTntScrollBox;

// One scroll bar of a scroll box: the position in pixels from 0 to the
// range less the visible extent.
class TControlScrollBar {
public:
    int GetPosition() const { return m_position; }
    // Clamped to the scrollable extent; moves the children.
    void SetPosition(int Value);
    // The children's extent (the furthest child edge, scrolled back).
    int GetRange() const;
    // Shown when the range exceeds the visible extent (and Visible is set).
    bool IsScrollBarVisible() const;
    bool Visible = true;
    bool Smooth = false;
    bool Tracking = false;

private:
    friend class TTntScrollBox;
    TControlScrollBar(TTntScrollBox *box, bool vertical) : m_box(box), m_vertical(vertical) {}
    TTntScrollBox *m_box;
    bool m_vertical;
    int m_position = 0;
};

class TTntScrollBox : public TWinControl {
public:
    explicit TTntScrollBox(TComponent *Owner);
    ~TTntScrollBox() override;
    AnsiString ClassName() const override { return "TTntScrollBox"; }

    TControlScrollBar *VertScrollBar() { return &m_vert; }
    TControlScrollBar *HorzScrollBar() { return &m_horz; }
    // Width of a vertical scroll bar (the system metric).
    int ScrollBarWidth() const;
    // Shows or hides the bars after the children's extent changed.
    void UpdateScrollBars();

protected:
    void BoundsChanged(bool moved, bool resized) override;
    void Dispatch(TMessage &Message) override;

private:
    friend class TControlScrollBar;
    void ScrollChildren(int dx, int dy);
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    TControlScrollBar m_vert{this, true};
    TControlScrollBar m_horz{this, false};
};

// A timer over the window timers of platform/win/messages.h: while Enabled
// with an Interval above 0, OnTimer (when assigned) runs every Interval
// milliseconds on the thread that made the timer, which runs an event loop.
// Setting Enabled or Interval restarts the count. Enabled with an interval
// of 1000 ms at creation, as the class library has them; a handler may
// disable or free its own timer.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent *Owner);
    ~TTimer() override;
    AnsiString ClassName() const override { return "TTimer"; }

    bool GetEnabled() const { return m_enabled; }
    void SetEnabled(bool Value);
    unsigned GetInterval() const { return m_interval; }
    void SetInterval(unsigned Value);
    TNotifyEvent OnTimer;
    // True while the underlying window timer runs.
    bool IsRunning() const { return m_running; }

private:
    void UpdateTimer();
    HWND m_window = nullptr;
    bool m_enabled = true;
    unsigned m_interval = 1000;
    bool m_running = false;
    std::shared_ptr<bool> m_alive;
};

enum TPanelBevel { bvNone, bvLowered, bvRaised, bvSpace };

// A window that holds other controls: filled with its colour, framed by an
// outer and an inner bevel (BevelWidth pixels each, bvNone draws none) and
// showing its caption at the middle (Alignment left, centre or right). With
// both bevels bvNone and an empty caption it is a plain coloured area, such
// as a white spacer aligned to the top of a scroll box.
class TPanel : public TCustomControl {
public:
    explicit TPanel(TComponent *Owner);
    AnsiString ClassName() const override { return "TPanel"; }

    TPanelBevel GetBevelOuter() const { return m_bevelOuter; }
    void SetBevelOuter(TPanelBevel Value);
    TPanelBevel GetBevelInner() const { return m_bevelInner; }
    void SetBevelInner(TPanelBevel Value);
    int GetBevelWidth() const { return m_bevelWidth; }
    void SetBevelWidth(int Value);
    TAlignment GetAlignment() const { return m_alignment; }
    void SetAlignment(TAlignment Value);
    // The client area inside the bevels (where the caption is drawn).
    TRect GetInnerRect() const;

protected:
    void Paint() override;

private:
    TPanelBevel m_bevelOuter = bvRaised;
    TPanelBevel m_bevelInner = bvNone;
    int m_bevelWidth = 1;
    TAlignment m_alignment = taCenter;
};

// The Unicode panel; the same control under its own class name.
class TTntPanel : public TPanel {
public:
    explicit TTntPanel(TComponent *Owner) : TPanel(Owner) {}
    AnsiString ClassName() const override { return "TTntPanel"; }
};

enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

// A figure drawn with its own pen (outline) and brush (inside; bsClear
// leaves the parent showing): the square and circle kinds use the largest
// square centred in the control.
class TShape : public TGraphicControl {
public:
    explicit TShape(TComponent *Owner);
    AnsiString ClassName() const override { return "TShape"; }
    TShapeType GetShape() const { return m_shape; }
    void SetShape(TShapeType Value);
    // Change the pen and brush, then Invalidate.
    TPen *Pen() { return &m_pen; }
    TBrush *Brush() { return &m_brush; }

protected:
    void Paint() override;

private:
    TShapeType m_shape = stRectangle;
    TPen m_pen;
    TBrush m_brush;
};

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };

// A sunken or raised box, frame or line (a separator) drawn in the button
// shadow and highlight colours; bsSpacer draws nothing.
class TBevel : public TGraphicControl {
public:
    explicit TBevel(TComponent *Owner);
    AnsiString ClassName() const override { return "TBevel"; }
    TBevelShape GetShape() const { return m_shape; }
    void SetShape(TBevelShape Value);
    TBevelStyle GetStyle() const { return m_style; }
    void SetStyle(TBevelStyle Value);

protected:
    void Paint() override;

private:
    TBevelShape m_shape = bsBox;
    TBevelStyle m_style = bsLowered;
};
