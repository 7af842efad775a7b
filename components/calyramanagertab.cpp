/*
 * Draws and drives a horizontal strip of overlapping slanted tabs over a string list of captions.
 * TTabStripGeometry turns width, height, visible count, first visible tab and scroll offset into
 * tab edges, outlines and hit tests, and both painting and mouse handling go through it.
 * SetActiveTab keeps the active tab in view by calling SetFirstVisibleTab, which clamps the first
 * tab and, when visible and allowed, animates the scroll in a blocking loop timed by TickSource.
 * Dispatch handles painting through an off-screen bitmap, keys, focus and mouse tracking, and
 * feeds the Internal_OnMouse* handlers that pick tabs, play the click sound and open the popup
 * menu.
 */
#include "calyramanagertab.h"

#include "mouseshift.h"
#include "programfile.h"

#include "platform/vcl/forms.h"
#include "platform/vcl/menus.h"

#include <algorithm>
#include <chrono>

// Steady-clock milliseconds cut to 32 bits; the animation only subtracts two readings as unsigned,
// so a wrap between them still gives the elapsed time.
std::function<uint32_t()> TCalyraManagerTab::TickSource = [] {
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
};

// ---- geometry ----

int TTabStripGeometry::TabLeft(int k) const
{
    // Slots are (Width - Height) / VisibleCount wide, measured from FirstVisible; e.g. Width 400,
    // Height 25, five visible, FirstVisible 2: tab 3 starts at 1 * 375 / 5 = 75.
    return (k - FirstVisible) * (Width - Height) / VisibleCount + ScrollOffset;
}

int TTabStripGeometry::TabRight(int k) const
{
    // The same slot's right end, the start of the next slot: 150 for tab 3 in the example above.
    return (k - FirstVisible + 1) * (Width - Height) / VisibleCount + ScrollOffset;
}

std::vector<TPoint> TTabStripGeometry::Outline(int k) const
{
    const int l = TabLeft(k), r = TabRight(k), H = Height;
    // The lower corners sit H - 1 to the right of the upper ones, giving 45-degree sides; with
    // left 75, right 150, H 25 the outline is (75,24), (99,0), (150,0), (174,24), so the right
    // side reaches under the next tab's left side.
    return {Point(l, H - 1), Point(l + H - 1, 0), Point(r, 0), Point(r + H - 1, H - 1)};
}

int TTabStripGeometry::TabAt(int X, int Count) const
{
    if (Count <= 0 || VisibleCount <= 0)
        return -1;
    // w is the slot width; hits are measured from H / 2, the middle of a slanted side.
    const int w = (Width - Height) / VisibleCount;
    if (X < Height / 2)
        return FirstVisible - 1;
    if (w <= 0)
        return FirstVisible + VisibleCount;
    // E.g. H 25, w 75, X 100: (100 - 12) / 75 = 1, so FirstVisible + 1; the result is capped at
    // FirstVisible + VisibleCount but not at Count - 1.
    return std::min((X - Height / 2) / w + FirstVisible, FirstVisible + VisibleCount);
}

// ---- construction ----

TCalyraManagerTab::TCalyraManagerTab(TComponent *Owner) : TWinControl(Owner), Tabs(std::make_unique<TTntStringList>())
{
    // The strip reports clicks itself (on the press), so the class
    // library's click on release is left out.
    ControlStyle = (ControlStyle | csReflector | csCaptureMouse | csOpaque | csDoubleClicks) & ~unsigned(csClickEvents);
    // Find compares captions exactly.
    Tabs->SetCaseSensitive(true);
    // Any change to the captions, from a caller or from the methods below, schedules a repaint.
    Tabs->OnChange = [this](TObject *) { Invalidate(); };
    SetColor(TColor(RGB(184, 54, 54)));
    SetBounds(m_left, m_top, 75, 25);
    SetCursor(crHandPoint);
    SetTabStop(true);
    GetFont()->SetSize(10);
    GetFont()->SetColor(clWhite);
    GetFont()->SetName("Arial");
    DoubleBuffered = true;
}

TCalyraManagerTab::~TCalyraManagerTab()
{
    // Detached first so a change notice raised while the list is torn down does not reach
    // Invalidate on a half-destroyed control.
    Tabs->OnChange = nullptr;
}

void TCalyraManagerTab::SetTabs(const TTntStringList *Value)
{
    Tabs->Assign(Value);
    // Re-clamps the active tab to the new list; with an empty list SetActiveTab leaves ActiveTab
    // at -1.
    if (ActiveTab < 0)
        SetActiveTab(0);
    else if (ActiveTab >= Tabs->Count())
        SetActiveTab(Tabs->Count() - 1);
    Invalidate();
}

// ---- counts and positions ----

int TCalyraManagerTab::GetVisibleTabsCount() const
{
    const int count = Tabs->Count();
    if (count == 0)
        return 0;
    // Measured with the class library's default font, not the strip's own.
    TCanvas canvas;
    int S = 0;
    for (int i = 0; i < count; ++i)
        S = std::max(S, canvas.TextWidth(WideString(AnsiString(Tabs->Get(i)))) + 2 * GetHeight());
    if (S == 0)
        return 1;
    const int area = GetWidth() - GetHeight();
    // The product is taken in 64 bits so many tabs with wide captions cannot overflow; e.g. area
    // 375, widest 100, six tabs: 600 > 375, so 3 are visible.
    if (int64_t(S) * count > area)
        return std::max(0, area) / S;
    return count;
}

bool TCalyraManagerTab::GetAllTabsVisible() const
{
    return GetVisibleTabsCount() >= Tabs->Count();
}

TTabStripGeometry TCalyraManagerTab::Geometry() const
{
    TTabStripGeometry g;
    g.Width = GetWidth();
    g.Height = GetHeight();
    g.VisibleCount = GetVisibleTabsCount();
    g.FirstVisible = FirstVisibleTab;
    g.ScrollOffset = FScrollOffset;
    return g;
}

int TCalyraManagerTab::GetTabAt(TObject *, int X, int) const
{
    return Geometry().TabAt(X, Tabs->Count());
}

void TCalyraManagerTab::SetActiveTab(int Index)
{
    const int old = ActiveTab;
    // Clamped to [0, Count - 1]; with no tabs the upper bound is -1, so ActiveTab becomes -1.
    ActiveTab = std::min(std::max(Index, 0), Tabs->Count() - 1);
    const int v = GetVisibleTabsCount();
    // Scrolls only as far as needed: left until the active tab is first, or right until it is the
    // last visible one.
    if (ActiveTab < FirstVisibleTab)
        SetFirstVisibleTab(ActiveTab);
    else if (ActiveTab >= FirstVisibleTab + v)
        SetFirstVisibleTab(ActiveTab - v + 1);
    Invalidate();
    // OnTabActivated fires only on a real change, after the strip has scrolled and been
    // invalidated.
    if (ActiveTab != old && OnTabActivated)
        OnTabActivated(this, ActiveTab);
}

void TCalyraManagerTab::SetFirstVisibleTab(int Index)
{
    const int old = FirstVisibleTab;
    const int v = GetVisibleTabsCount();
    // With no room for any tab the first visible tab is reset without animation or event.
    if (v == 0) {
        FirstVisibleTab = 0;
        return;
    }
    // Clamped so the last visible slot holds the last tab; e.g. ten tabs, three visible: at most
    // 7.
    Index = std::max(0, std::min(Index, Tabs->Count() - v));
    // step is one slot width, the distance the strip slides per tab.
    const int step = (GetWidth() - GetHeight()) / v;
    if (Index == old || !GetVisible() || IsDesigning() || FNoScrollAnimation || step <= 0) {
        FirstVisibleTab = Index;
    } else {
        // One tab at a time, one pixel per millisecond, painted as it goes;
        // nothing else runs meanwhile.
        const int direction = Index > FirstVisibleTab ? -1 : 1;
        uint32_t last = TickSource();
        while (FirstVisibleTab != Index) {
            FScrollOffset = 0;
            for (;;) {
                uint32_t now = TickSource();
                FScrollOffset += direction * int(now - last);
                last = now;
                // Each pass adds the elapsed milliseconds; once the offset reaches a whole slot
                // the strip advances one tab and starts again from offset 0.
                if (direction < 0 ? FScrollOffset <= -step : FScrollOffset >= step)
                    break;
                Repaint();
                if (OnAnimationFrame)
                    OnAnimationFrame(FScrollOffset);
            }
            // direction is -1 when moving right, so this adds one; the loop ends exactly on Index
            // because each step moves by one.
            FirstVisibleTab -= direction;
            FScrollOffset = 0;
            Repaint();
        }
    }
    // Fired once after the whole scroll, not per step.
    if (FirstVisibleTab != old && OnFirstVisibleTabChanged)
        OnFirstVisibleTabChanged(this, FirstVisibleTab);
}

void TCalyraManagerTab::SetEnabled(bool Value)
{
    TWinControl::SetEnabled(Value);
    // Repaint because disabled tabs are drawn grey and the active caption black.
    Invalidate();
}

// ---- list operations ----

bool TCalyraManagerTab::AddTab(TObject *, const WideString &Caption)
{
    int i = Tabs->Add(Caption);
    // Re-applying the current values re-clamps them: the first tab added moves ActiveTab from -1
    // to 0 (firing OnTabActivated), and a wider caption can shrink the visible count.
    SetActiveTab(ActiveTab);
    SetFirstVisibleTab(FirstVisibleTab);
    Invalidate();
    if (OnTabAdded)
        OnTabAdded(this, i, Caption);
    return true;
}

bool TCalyraManagerTab::RenameTab(TObject *, int Index, const WideString &Caption)
{
    if (Index < 0 || Index >= Tabs->Count())
        return false;
    Tabs->Put(Index, Caption);
    // Unlike add and delete, the owner hears of the rename before the layout is re-clamped.
    if (OnTabChanged)
        OnTabChanged(this, Index, Caption);
    SetActiveTab(ActiveTab);
    SetFirstVisibleTab(FirstVisibleTab);
    Invalidate();
    return true;
}

bool TCalyraManagerTab::DeleteTab(TObject *, int Index)
{
    if (Index < 0 || Index >= Tabs->Count())
        return false;
    Tabs->Delete(Index);
    // Deleting the last tab while it is active moves the active tab to the new last one;
    // OnTabDeleted then reports the removed index.
    SetActiveTab(ActiveTab);
    SetFirstVisibleTab(FirstVisibleTab);
    Invalidate();
    if (OnTabDeleted)
        OnTabDeleted(this, Index);
    return true;
}

bool TCalyraManagerTab::Find(const WideString &Text, int &Index) const
{
    // Case-sensitive because the constructor set it on the list; Index is left untouched when
    // nothing matches.
    int i = Tabs->IndexOf(Text);
    if (i < 0)
        return false;
    Index = i;
    return true;
}

// ---- painting ----

void TCalyraManagerTab::PaintTabs(HDC DC)
{
    const int count = Tabs->Count();
    if (count == 0 || !DC)
        return;
    TTabStripGeometry g = Geometry();
    if (g.VisibleCount == 0)
        return;
    const int H = GetHeight();
    // Capping the count at the pixel width keeps each slot at least one pixel wide.
    g.VisibleCount = std::min(g.VisibleCount, GetWidth() - H);
    if (g.VisibleCount <= 0)
        return;
    std::vector<int> order;
    // Drawn right to left, one slot past each end for tabs half-scrolled into view, so each tab's
    // right slant lies over its right neighbour.
    for (int k = std::min(count - 1, FirstVisibleTab + g.VisibleCount); k >= std::max(0, FirstVisibleTab - 1); --k)
        if (k != ActiveTab)
            order.push_back(k);
    // The active tab is drawn last so it lies on top of both neighbours.
    if (ActiveTab >= FirstVisibleTab - 1 && ActiveTab <= FirstVisibleTab + g.VisibleCount && ActiveTab >= 0)
        order.push_back(ActiveTab);

    TCanvas canvas;
    canvas.SetHandle(DC);
    canvas.Pen()->Color = clBlack;
    for (int k : order) {
        const bool active = k == ActiveTab;
        const TColor fill = active ? clWhite : GetEnabled() ? GetColor() : TColor(RGB(128, 128, 128));
        canvas.Brush()->Color = fill;
        canvas.Brush()->Style = bsSolid;
        canvas.Polygon(g.Outline(k));
        const int left = g.TabLeft(k), right = g.TabRight(k);
        if (active) {
            canvas.Pen()->Color = clWhite;
            // A white line over the bottom edge removes the active tab's lower border.
            canvas.MoveTo(left + 1, H - 1);
            canvas.LineTo(right + H - 1, H - 1);
            canvas.Pen()->Color = clBlack;
        }
        TFont *f = canvas.Font();
        f->Assign(GetFont());
        TFontStyles style = GetFont()->GetStyle() & ~unsigned(fsUnderline);
        // Only the tab under the mouse is underlined, and only while the mouse is inside.
        if (FMouseInside && FHotTab == k)
            style |= fsUnderline;
        f->SetStyle(style);
        f->SetColor(active ? (GetEnabled() ? TColor(RGB(184, 54, 54)) : clBlack) : clWhite);
        // The caption's background is the tab's own fill; transparent here so
        // the slanted outline is not cut by the text cell.
        canvas.Brush()->Style = bsClear;
        TRect captionRect = Rect(left + H, 1, right, H - 1);
        canvas.TextRect(captionRect, Tabs->Get(k), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        // The focus rectangle marks only the active caption, and only when the strip takes the Tab
        // key.
        if (Focused() && active && GetTabStop())
            canvas.DrawFocusRect(captionRect);
    }
    // Detaches the borrowed DC before the canvas goes away.
    canvas.SetHandle(nullptr);
}

// ---- messages ----

void TCalyraManagerTab::PlaySound()
{
    PlayClickSound(Sound);
}

void TCalyraManagerTab::Dispatch(TMessage &Message)
{
    const int x = GET_X_LPARAM(Message.LParam), y = GET_Y_LPARAM(Message.LParam);
    const TShiftState shift = SingleShiftState(Message.WParam);
    switch (Message.Msg) {
    case WM_SIZE: {
        TWinControl::Dispatch(Message);
        // The visible count depends on the width, so the first tab is re-clamped, without
        // animation, after the resize; the owner is told on every resize besides any notice
        // SetFirstVisibleTab gives itself.
        const bool saved = FNoScrollAnimation;
        FNoScrollAnimation = true;
        SetFirstVisibleTab(FirstVisibleTab);
        if (OnFirstVisibleTabChanged)
            OnFirstVisibleTabChanged(this, FirstVisibleTab);
        FNoScrollAnimation = saved;
        Message.Result = 0;
        return;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        Invalidate();
        Message.Result = 0;
        return;
    case WM_PAINT: {
        // A DC in WParam is drawn into directly and needs no BeginPaint or EndPaint.
        HDC dc = Message.WParam ? reinterpret_cast<HDC>(Message.WParam) : BeginPaint(GetHandle());
        if (dc && GetWidth() > 0 && GetHeight() > 0) {
            // Painting into a bitmap and copying it once keeps the strip from flickering.
            TBitmap buffer;
            buffer.SetSize(GetWidth(), GetHeight());  // white
            PaintTabs(buffer.Canvas()->GetHandle());
            BitBlt(dc, 0, 0, GetWidth(), GetHeight(), buffer.Canvas()->GetHandle(), 0, 0);
        }
        if (!Message.WParam)
            EndPaint(GetHandle());
        Message.Result = 0;
        return;
    }
    case WM_PRINTCLIENT: {
        HDC dc = reinterpret_cast<HDC>(Message.WParam);
        if ((Message.LParam & PRF_CHECKVISIBLE) && !GetVisible()) {
            Message.Result = 0;
            return;
        }
        if (Message.LParam & PRF_ERASEBKGND)
            FillSolidRect(dc, GetClientRect(), RGB(255, 255, 255));
        if (Message.LParam & PRF_CLIENT)
            PaintTabs(dc);
        Message.Result = 0;
        return;
    }
    case WM_ERASEBKGND:
        // Nonzero claims the background as erased; WM_PAINT covers the whole client area.
        Message.Result = 1;
        return;
    case WM_GETDLGCODE:
        TWinControl::Dispatch(Message);
        // Keeps dialog navigation from taking the arrow keys, which move between tabs.
        Message.Result |= DLGC_WANTARROWS;
        return;
    case WM_KEYDOWN: {
        const int before = ActiveTab;
        switch (Message.WParam) {
        case VK_LEFT:
        case VK_UP:
        case VK_PRIOR:
            SetActiveTab(ActiveTab - 1);
            Message.Result = 0;
            break;
        case VK_RIGHT:
        case VK_DOWN:
        case VK_NEXT:
            SetActiveTab(ActiveTab + 1);
            Message.Result = 0;
            break;
        case VK_HOME:
            SetActiveTab(0);
            Message.Result = 0;
            break;
        case VK_END:
            // Count is one past the end; SetActiveTab clamps it to the last tab.
            SetActiveTab(Tabs->Count());
            Message.Result = 0;
            break;
        default:
            TWinControl::Dispatch(Message);
        }
        // The sound plays only on a real change, so pressing Left on the first tab is silent.
        if (ActiveTab != before)
            PlaySound();
        return;
    }
    case WM_KEYUP:
        // Only the Left and Right releases are swallowed; the other navigation keys reach the base
        // class on release.
        if (Message.WParam == VK_LEFT || Message.WParam == VK_RIGHT) {
            Message.Result = 0;
            return;
        }
        TWinControl::Dispatch(Message);
        return;
    case WM_MOUSEMOVE:
        // Mouse enter and leave are derived here from moves, plus WM_MOUSELEAVE below.
        if (GetClientRect().Contains(x, y)) {
            if (FMouseInside)
                Internal_OnMouseMove(this, shift, x, y);
            else
                Internal_OnMouseEnter(this, shift, x, y);
        } else if (FMouseInside) {
            Internal_OnMouseLeave(this);
        }
        Message.Result = 0;
        return;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
        SetFocus();
        TWinControl::Dispatch(Message);
        // The button comes from the shift state built from WParam's button flags.
        TMouseButton button = shift.Contains(ssLeft) ? mbLeft : shift.Contains(ssRight) ? mbRight : mbMiddle;
        Internal_OnMouseDown(this, button, shift, x, y);
        Message.Result = 0;
        return;
    }
    case WM_RBUTTONUP: {
        TWinControl::Dispatch(Message);
        TShiftState s = shift;
        // On release the right-button flag is already clear in WParam, so it is added back for
        // Internal_OnMouseUp.
        s << ssRight;
        Internal_OnMouseUp(this, mbRight, s, x, y);
        Message.Result = 0;
        return;
    }
    case WM_MOUSELEAVE:
        Internal_OnMouseLeave(this);
        // The leave request ends once delivered, so the next enter must ask again.
        FTrackingLeave = false;
        Message.Result = 0;
        return;
    case WM_CONTEXTMENU:
        // The popup menu opens on the right button's release, above.
        Message.Result = 1;
        return;
    default:
        TWinControl::Dispatch(Message);
    }
}

bool TCalyraManagerTab::Internal_OnMouseEnter(TObject *, TShiftState, int X, int Y)
{
    // No hover while disabled, hidden or while the application is inactive.
    if (!GetEnabled() || !GetVisible() || !Application->GetActive() || FMouseInside)
        return false;
    FMouseInside = true;
    FHotTab = GetTabAt(this, X, Y);
    if (!FTrackingLeave) {
        TrackMouseEvent(GetHandle());
        FTrackingLeave = true;
    }
    Invalidate();
    return true;
}

bool TCalyraManagerTab::Internal_OnMouseMove(TObject *, TShiftState, int X, int Y)
{
    if (!GetEnabled() || !GetVisible() || !Application->GetActive() || !FMouseInside)
        return false;
    int t = GetTabAt(this, X, Y);
    if (t != FHotTab) {
        FHotTab = t;
        Invalidate();
    }
    return true;
}

void TCalyraManagerTab::Internal_OnMouseLeave(TObject *)
{
    if (FMouseInside) {
        FMouseInside = false;
        Invalidate();
    }
}

void TCalyraManagerTab::Internal_OnMouseDown(TObject *, TMouseButton, TShiftState Shift, int X, int Y)
{
    if (!Shift.Contains(ssLeft) && !Shift.Contains(ssDouble))
        return;
    int t = GetTabAt(this, X, Y);
    // With FirstVisible 0 the left end zone gives -1 and is ignored; otherwise it picks the
    // half-hidden tab, which SetActiveTab scrolls into view.
    if (t < 0)
        return;
    if (t != ActiveTab) {
        // The sound plays before SetActiveTab, so it starts before any scroll animation.
        PlaySound();
        SetActiveTab(t);
    }
    // OnClick fires on every accepted press, also on the already active tab.
    if (OnClick)
        OnClick(this);
}

void TCalyraManagerTab::Internal_OnMouseUp(TObject *, TMouseButton, TShiftState Shift, int X, int Y)
{
    if (!Shift.Contains(ssRight))
        return;
    int t = GetTabAt(this, X, Y);
    if (t < 0)
        return;
    if (t != ActiveTab) {
        PlaySound();
        // A right-click first makes the tab under the cursor active, so the menu acts on it.
        SetActiveTab(t);
    }
    if (TPopupMenu *menu = GetPopupMenu()) {
        TPoint p = ClientToScreen(Point(X, Y));
        menu->PopupComponent = this;
        menu->Popup(p.x, p.y);
    }
}
