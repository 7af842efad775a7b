#include "maincontrols.h"

#include <algorithm>

void TMainStatusText::SetCaption(const WideString &c)
{
    if (c == GetCaption())
        return;
    TGraphicControl::SetCaption(c);
    Invalidate();
}

void TMainStatusText::Paint()
{
    TCanvas *canvas = GetCanvas();
    canvas->Font()->Assign(GetFont());
    canvas->Brush()->Style = bsClear;
    int w = canvas->TextWidth(GetCaption());
    int x = Alignment == 1 ? GetWidth() - w : Alignment == 2 ? (GetWidth() - w) / 2 : 0;
    int y = (GetHeight() - canvas->TextHeight(GetCaption())) / 2;
    canvas->TextOut(x, y, GetCaption());
}

void TMainShape::Paint()
{
    TCanvas *canvas = GetCanvas();
    canvas->Brush()->Color = PenColor;
    canvas->FrameRect(Rect(0, 0, GetWidth(), GetHeight()));
}

TMainTabStrip::TMainTabStrip(TComponent *Owner) : TCustomControl(Owner) {}

WideString TMainTabStrip::GetTab(int Index) const
{
    return Index >= 0 && Index < GetTabCount() ? m_tabs[size_t(Index)] : WideString();
}

void TMainTabStrip::SetTab(int Index, const WideString &Caption)
{
    if (Index < 0 || Index >= GetTabCount() || m_tabs[size_t(Index)] == Caption)
        return;
    m_tabs[size_t(Index)] = Caption;
    Invalidate();
}

void TMainTabStrip::AddTab(const WideString &Caption)
{
    m_tabs.push_back(Caption);
    Invalidate();
    if (OnTabAdded)
        OnTabAdded(this, GetTabCount() - 1, Caption);
}

void TMainTabStrip::SetActiveTab(int Index)
{
    Index = std::clamp(Index, 0, std::max(0, GetTabCount() - 1));
    if (Index == m_active)
        return;
    m_active = Index;
    if (m_active < m_first)
        SetFirstVisibleTab(m_active);
    else if (m_active >= m_first + GetVisibleTabsCount())
        SetFirstVisibleTab(m_active - GetVisibleTabsCount() + 1);
    Invalidate();
    if (OnTabActivated)
        OnTabActivated(this, m_active);
}

void TMainTabStrip::SetFirstVisibleTab(int Index)
{
    Index = std::clamp(Index, 0, std::max(0, GetTabCount() - 1));
    if (Index == m_first)
        return;
    m_first = Index;
    Invalidate();
    if (OnFirstVisibleTabChanged)
        OnFirstVisibleTabChanged(this, m_first);
}

int TMainTabStrip::GetVisibleTabsCount() const
{
    return std::max(1, GetWidth() / TabWidth);
}

void TMainTabStrip::Paint()
{
    TCanvas *canvas = GetCanvas();
    canvas->Brush()->Color = clWhite;
    canvas->FillRect(Rect(0, 0, GetWidth(), GetHeight()));
    canvas->Font()->Assign(GetFont());
    for (int i = m_first; i < GetTabCount(); ++i) {
        int x = (i - m_first) * TabWidth;
        if (x >= GetWidth())
            break;
        TRect r = Rect(x, 2, x + TabWidth - 4, GetHeight());
        bool active = i == m_active;
        canvas->Brush()->Color = active ? TColor(0x3636B8) : TColor(0xE8E8E8);
        canvas->FillRect(r);
        canvas->Font()->SetColor(active ? clWhite : TColor(0x404040));
        canvas->Brush()->Style = bsClear;
        const WideString &text = m_tabs[size_t(i)];
        canvas->TextOut(x + (TabWidth - 4 - canvas->TextWidth(text)) / 2,
                        2 + (GetHeight() - 2 - canvas->TextHeight(text)) / 2, text);
        canvas->Brush()->Style = bsSolid;
    }
}

void TMainTabStrip::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (!GetEnabled() || Button != mbLeft)
        return;
    int index = m_first + X / TabWidth;
    if (index < GetTabCount())
        SetActiveTab(index);
}
