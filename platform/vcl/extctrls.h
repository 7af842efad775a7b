// The paint box (a windowless control its owner paints in OnPaint) and the
// scroll box (a window whose children scroll under its scroll bars; the
// range follows the children's extent).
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
