#include "extctrls.h"

#include "controls_qt.h"

#include <QScrollBar>

#include <algorithm>

// ---- TPaintBox ----

TPaintBox::TPaintBox(TComponent *Owner) : TGraphicControl(Owner)
{
    SetBounds(0, 0, 105, 105);
}

void TPaintBox::Paint()
{
    if (!ParentColor)
        GetCanvas()->FillRect(GetClientRect());
    if (OnPaint)
        OnPaint(this);
}

// ---- TControlScrollBar ----

int TControlScrollBar::GetRange() const
{
    int range = 0;
    for (int i = 0; i < m_box->ControlCount(); ++i) {
        const TControl *c = m_box->GetControl(i);
        if (!c->GetVisible())
            continue;
        range = std::max(range, m_vertical ? c->GetTop() + c->GetHeight() : c->GetLeft() + c->GetWidth());
    }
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
    Value = std::clamp(Value, 0, std::max(0, GetRange() - extent));
    if (Value == m_position)
        return;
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
    const bool show = m_vert.IsScrollBarVisible();
    v->setVisible(show);
    if (show) {
        const int w = ScrollBarWidth();
        v->setGeometry(GetWidth() - w, 0, w, GetHeight());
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
        const int delta = int16_t(uint16_t(Message.WParam >> 16));
        m_vert.SetPosition(m_vert.GetPosition() - delta / 120 * 3 * 8);
        Message.Result = 1;
        return;
    }
    TWinControl::Dispatch(Message);
}
