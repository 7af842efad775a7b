/*
 * Gives the extended controls their painting, scrolling and timing on top of Qt. The scroll box
 * stores how far it has scrolled in each TControlScrollBar's position: SetPosition moves every
 * child by the change, then UpdateScrollBars brings the Qt vertical bar in line, with an updating
 * flag stopping the bar's own signal from coming back in. The timer runs a window timer on a
 * hidden message window, and a shared flag keeps its handler from running once the timer is
 * destroyed. Panel, shape and bevel paint through the canvas's QPainter, using one fixed highlight
 * and shadow pair.
 */
#include "extctrls.h"

#include "controls_qt.h"
#include "platform/win/gdi_qt.h"

#include <QScrollBar>

#include <algorithm>

// ---- TPaintBox ----

TPaintBox::TPaintBox(TComponent *Owner) : TGraphicControl(Owner)
{
    SetBounds(0, 0, 105, 105);
}

void TPaintBox::Paint()
{
    // Without ParentColor the canvas's brush fills the client area first; with it nothing is
    // filled and the parent shows through.
    if (!ParentColor)
        GetCanvas()->FillRect(GetClientRect());
    if (OnPaint)
        OnPaint(this);
}

// ---- TControlScrollBar ----

int TControlScrollBar::GetRange() const
{
    // The furthest edge of any visible child, plus the current position, because scrolling has
    // already moved the children back by that much.
    int range = 0;
    for (int i = 0; i < m_box->ControlCount(); ++i) {
        const TControl *c = m_box->GetControl(i);
        if (!c->GetVisible())
            continue;
        range = std::max(range, m_vertical ? c->GetTop() + c->GetHeight() : c->GetLeft() + c->GetWidth());
    }
    // Example: position 50 and a child at top -50 with height 300 give 250 + 50 = 300, the
    // unscrolled extent.
    return range + m_position;
}

bool TControlScrollBar::IsScrollBarVisible() const
{
    if (!Visible)
        return false;
    const int extent = m_vertical ? m_box->GetHeight() : m_box->GetWidth();
    return GetRange() > extent;
}

void TControlScrollBar::SetPosition(int Value)
{
    const int extent = m_vertical ? m_box->GetHeight() : m_box->GetWidth();
    // Example: range 300 in a box 100 high allows 0..200; when the children fit, the upper bound
    // is 0.
    Value = std::clamp(Value, 0, std::max(0, GetRange() - extent));
    if (Value == m_position)
        return;
    // Scrolling down from 20 to 50 gives a delta of -30, which moves every child 30 pixels up.
    const int delta = m_position - Value;
    m_position = Value;
    if (m_vertical)
        m_box->ScrollChildren(0, delta);
    else
        m_box->ScrollChildren(delta, 0);
    m_box->UpdateScrollBars();
}

// ---- TTntScrollBox ----

struct TTntScrollBox::Impl {
    QScrollBar *vbar = nullptr;
    bool updating = false;
};

TTntScrollBox::TTntScrollBox(TComponent *Owner) : TWinControl(Owner), m_impl(std::make_unique<Impl>())
{
    m_horz.Visible = false;
    m_impl->vbar = new QScrollBar(Qt::Vertical, Widget());
    m_impl->vbar->hide();
    m_impl->vbar->setFocusPolicy(Qt::NoFocus);
    // UpdateScrollBars sets the bar's value while updating is set; ignoring that change keeps the
    // bar from feeding its own value back into SetPosition.
    QObject::connect(m_impl->vbar, &QScrollBar::valueChanged, Widget(), [this](int v) {
        if (!m_impl->updating)
            m_vert.SetPosition(v);
    });
    SetBounds(0, 0, 185, 41);
}

TTntScrollBox::~TTntScrollBox() = default;

int TTntScrollBox::ScrollBarWidth() const { return m_impl->vbar->sizeHint().width(); }

void TTntScrollBox::ScrollChildren(int dx, int dy)
{
    for (int i = 0; i < ControlCount(); ++i) {
        TControl *c = GetControl(i);
        c->SetBounds(c->GetLeft() + dx, c->GetTop() + dy, c->GetWidth(), c->GetHeight());
    }
    Invalidate();
}

void TTntScrollBox::UpdateScrollBars()
{
    if (m_impl->updating)
        return;
    m_impl->updating = true;
    QScrollBar *v = m_impl->vbar;
    // Hidden bars are also those with Visible cleared, even when the children overflow.
    const bool show = m_vert.IsScrollBarVisible();
    v->setVisible(show);
    if (show) {
        const int w = ScrollBarWidth();
        v->setGeometry(GetWidth() - w, 0, w, GetHeight());
        // The Qt maximum is the range less the visible height, the same upper bound that
        // SetPosition clamps to.
        v->setRange(0, std::max(0, m_vert.GetRange() - GetHeight()));
        v->setPageStep(std::max(1, GetHeight()));
        v->setSingleStep(8);
        v->setValue(m_vert.GetPosition());
        v->raise();
    } else if (m_vert.GetPosition() != 0) {
        m_impl->updating = false;
        m_vert.SetPosition(0);
        return;
    }
    m_impl->updating = false;
}

void TTntScrollBox::BoundsChanged(bool moved, bool resized)
{
    TWinControl::BoundsChanged(moved, resized);
    if (resized)
        UpdateScrollBars();
}

void TTntScrollBox::Dispatch(TMessage &Message)
{
    if (Message.Msg == WM_MOUSEWHEEL) {
        // The wheel distance sits in the high word of WParam as a signed 16-bit value. One notch
        // of 120 up gives 1 * 3 * 8 = 24 pixels back. Because of integer division, a distance
        // under 120 moves nothing.
        const int delta = int16_t(uint16_t(Message.WParam >> 16));
        m_vert.SetPosition(m_vert.GetPosition() - delta / 120 * 3 * 8);
        Message.Result = 1;
        return;
    }
    TWinControl::Dispatch(Message);
}

// ---- TTimer ----

TTimer::TTimer(TComponent *Owner) : TComponent(Owner), m_alive(std::make_shared<bool>(true))
{
    // The handler holds only a weak reference to m_alive, so a WM_TIMER that arrives after the
    // destructor has reset it does nothing.
    m_window = AllocateHWnd([this, alive = std::weak_ptr<bool>(m_alive)](TMessage &m) {
        if (m.Msg != WM_TIMER || alive.expired())
            return;
        // Copied: the handler may replace OnTimer or free the timer.
        TNotifyEvent handler = OnTimer;
        if (handler)
            handler(this);
    });
    UpdateTimer();
}

TTimer::~TTimer()
{
    // The alive flag is released before the window goes, so no message handled during
    // DeallocateHWnd reaches a half-destroyed timer.
    m_alive.reset();
    DeallocateHWnd(m_window);
}

void TTimer::SetEnabled(bool Value)
{
    if (Value == m_enabled)
        return;
    m_enabled = Value;
    UpdateTimer();
}

void TTimer::SetInterval(unsigned Value)
{
    if (Value == m_interval)
        return;
    m_interval = Value;
    UpdateTimer();
}

void TTimer::UpdateTimer()
{
    // Killing timer id 1 first makes any change of Enabled or Interval start the count again.
    // m_running stays false when the timer is disabled, when Interval is 0, or when SetTimer
    // fails.
    KillTimer(m_window, 1);
    m_running = m_enabled && m_interval > 0 && SetTimer(m_window, 1, m_interval) != 0;
}

// ---- bevel drawing ----

namespace {

const COLORREF kHighlight = RGB(255, 255, 255);
const COLORREF kShadow = RGB(160, 160, 160);

// A 1-pixel frame inside r: top and left in one colour, right and bottom in
// the other.
void frame3D(QPainter *p, const TRect &r, COLORREF topLeft, COLORREF bottomRight)
{
    // Right and Bottom are exclusive, so the bottom and right lines are drawn at Bottom - 1 and
    // Right - 1.
    if (r.IsEmpty())
        return;
    p->fillRect(QRect(r.Left, r.Top, r.Width(), 1), QColorOf(topLeft));
    p->fillRect(QRect(r.Left, r.Top, 1, r.Height()), QColorOf(topLeft));
    p->fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), QColorOf(bottomRight));
    p->fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), QColorOf(bottomRight));
}

int qtAlignment(TAlignment a)
{
    switch (a) {
    case taRightJustify: return Qt::AlignRight;
    case taCenter: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
    }
}

} // namespace

// ---- TPanel ----

TPanel::TPanel(TComponent *Owner) : TCustomControl(Owner)
{
    ControlStyle |= csAcceptsControls;
    SetBounds(0, 0, 185, 41);
}

void TPanel::SetBevelOuter(TPanelBevel Value)
{
    m_bevelOuter = Value;
    Invalidate();
}

void TPanel::SetBevelInner(TPanelBevel Value)
{
    m_bevelInner = Value;
    Invalidate();
}

void TPanel::SetBevelWidth(int Value)
{
    // Widths below 1 become 1.
    m_bevelWidth = std::max(1, Value);
    Invalidate();
}

void TPanel::SetAlignment(TAlignment Value)
{
    m_alignment = Value;
    Invalidate();
}

TRect TPanel::GetInnerRect() const
{
    TRect r = GetClientRect();
    // Every bevel except bvNone, bvSpace included, takes BevelWidth from each side. Example: a
    // 100x40 panel with both bevels and width 2 keeps an inner 96x36 rectangle.
    for (TPanelBevel b : {m_bevelOuter, m_bevelInner}) {
        if (b == bvNone)
            continue;
        r.Left += m_bevelWidth;
        r.Top += m_bevelWidth;
        r.Right -= m_bevelWidth;
        r.Bottom -= m_bevelWidth;
    }
    return r;
}

void TPanel::Paint()
{
    QPainter *p = PainterOf(GetCanvas()->GetHandle());
    if (!p)
        return;
    TRect r = GetClientRect();
    p->fillRect(QRect(0, 0, GetWidth(), GetHeight()), QColorOf(ColorToRGB(GetColor())));
    for (TPanelBevel b : {m_bevelOuter, m_bevelInner}) {
        if (b == bvNone)
            continue;
        // Each pass draws one 1-pixel frame and steps inward; bvSpace draws no frame but still
        // steps, which leaves a band of the panel's colour.
        for (int i = 0; i < m_bevelWidth; ++i) {
            if (b == bvRaised)
                frame3D(p, r, kHighlight, kShadow);
            else if (b == bvLowered)
                frame3D(p, r, kShadow, kHighlight);
            r = Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
        }
    }
    if (GetCaption().IsEmpty())
        return;
    p->setFont(GetFont()->ToQFont());
    p->setPen(QColorOf(ColorToRGB(GetFont()->GetColor())));
    QString text = QString::fromStdU16String(GetCaption().str());
    p->drawText(QRect(r.Left, r.Top, r.Width(), r.Height()), qtAlignment(m_alignment) | Qt::AlignVCenter, text);
}

// ---- TShape ----

TShape::TShape(TComponent *Owner) : TGraphicControl(Owner)
{
    SetBounds(0, 0, 65, 65);
}

void TShape::SetShape(TShapeType Value)
{
    m_shape = Value;
    Invalidate();
}

void TShape::Paint()
{
    QPainter *p = PainterOf(GetCanvas()->GetHandle());
    if (!p)
        return;
    const int pw = std::max(0, m_pen.Width);
    // The outline is inset by half the pen width so a pen stroked along the edge stays inside the
    // control. Example: pen 4 on 65x65 gives (2, 2, 61, 61).
    QRectF r(pw / 2.0, pw / 2.0, GetWidth() - pw, GetHeight() - pw);
    if (m_shape == stSquare || m_shape == stRoundSquare || m_shape == stCircle) {
        const double side = std::min(r.width(), r.height());
        // The square kinds use the largest square that fits and centre it along the longer axis.
        r = QRectF(r.left() + (r.width() - side) / 2, r.top() + (r.height() - side) / 2, side, side);
    }
    p->save();
    // Only curved outlines are antialiased, so straight edges stay on whole pixels.
    p->setRenderHint(QPainter::Antialiasing, m_shape != stRectangle && m_shape != stSquare);
    if (pw > 0)
        p->setPen(QPen(QColorOf(ColorToRGB(m_pen.Color)), pw, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    else
        p->setPen(Qt::NoPen);
    if (m_brush.Style == bsClear)
        p->setBrush(Qt::NoBrush);
    else
        p->setBrush(QColorOf(ColorToRGB(m_brush.Color)));
    switch (m_shape) {
    case stRoundRect:
    case stRoundSquare: {
        // The corner radius is one eighth of the shorter side, which is 8 for a 64-pixel square.
        const double radius = std::min(r.width(), r.height()) / 8;
        p->drawRoundedRect(r, radius, radius);
        break;
    }
    case stEllipse:
    case stCircle:
        p->drawEllipse(r);
        break;
    default:
        // Whole pixels: a 1-pixel pen covers the outer row of the control.
        if (pw == 1)
            p->drawRect(QRect(0, 0, GetWidth() - 1, GetHeight() - 1));
        else
            p->drawRect(r);
    }
    p->restore();
}

// ---- TBevel ----

TBevel::TBevel(TComponent *Owner) : TGraphicControl(Owner)
{
    SetBounds(0, 0, 50, 50);
}

void TBevel::SetShape(TBevelShape Value)
{
    m_shape = Value;
    Invalidate();
}

void TBevel::SetStyle(TBevelStyle Value)
{
    m_style = Value;
    Invalidate();
}

void TBevel::Paint()
{
    QPainter *p = PainterOf(GetCanvas()->GetHandle());
    if (!p)
        return;
    // Lowered puts the shadow on the top and left; raised puts the highlight there.
    const COLORREF first = m_style == bsLowered ? kShadow : kHighlight;
    const COLORREF second = m_style == bsLowered ? kHighlight : kShadow;
    const int w = GetWidth(), h = GetHeight();
    auto line = [&](int x, int y, int lw, int lh, COLORREF c) { p->fillRect(QRect(x, y, lw, lh), QColorOf(c)); };
    switch (m_shape) {
    case bsBox:
        frame3D(p, Rect(0, 0, w, h), first, second);
        break;
    case bsFrame:
        // Two frames one pixel apart: an etched outline.
        frame3D(p, Rect(0, 0, w - 1, h - 1), first, first);
        frame3D(p, Rect(1, 1, w, h), second, second);
        break;
    case bsTopLine:
        line(0, 0, w, 1, first);
        line(0, 1, w, 1, second);
        break;
    case bsBottomLine:
        // The bottom line takes the control's last two rows; the right line takes its last two
        // columns.
        line(0, h - 2, w, 1, first);
        line(0, h - 1, w, 1, second);
        break;
    case bsLeftLine:
        line(0, 0, 1, h, first);
        line(1, 0, 1, h, second);
        break;
    case bsRightLine:
        line(w - 2, 0, 1, h, first);
        line(w - 1, 0, 1, h, second);
        break;
    case bsSpacer:
        break;
    }
}
