/*
 * Places two panes over the parts of a splitter's rectangle and paints the bar and frames between
 * them. TSplitterLayout turns the splitter's size, bar size, position, lock side and the panes'
 * least lengths into a clamped bar pixel and one span per pane. TCalyraSplitter rebuilds that
 * layout on each change, sets the panes' bounds through screen coordinates, and repaints from its
 * intercepted window procedure, where a left-button drag moves the bar. Splitter and pane point at
 * each other (Pane1/Pane2 and FSplitter), and whichever goes first clears the other's pointer. A
 * change of least size climbs through MinimumChanged to the splitter whose pane holds this one.
 */
#include "calyrasplitter.h"

#include <algorithm>

// ---- layout ----

int TSplitterLayout::Bar() const
{
    // The edges are applied first, then GreatestBar, then LeastBar, so LeastBar wins a conflict.
    // With Extent 100 and Size 5, Position 200 becomes 92; if LeastBar is 50 and GreatestBar is
    // 40, the result is 50.
    int p = UnclampedBar();
    if (p < 3)
        p = 3;
    else if (p > Extent - Size - 3)
        p = Extent - Size - 3;
    if (p > GreatestBar)
        p = GreatestBar;
    if (p < LeastBar)
        p = LeastBar;
    return p;
}

TSplitterLayout::Span TSplitterLayout::First(bool border) const
{
    // Pixel p - 1 stays free for the frame line beside the bar. With p = 50 and a border, the pane
    // covers 1..48; without one, it covers 0..48.
    const int b = border ? 1 : 0, p = Bar();
    return Span{b, p - 1 - b, b, Cross - 2 * b};
}

TSplitterLayout::Span TSplitterLayout::Second(bool border) const
{
    const int b = border ? 1 : 0, p = Bar();
    // With E = 200, p = 50, S = 5 and a border, the pane covers 56..198, leaving 55 for the frame
    // and 199 for the border.
    return Span{p + Size + 1, Extent - p - Size - 1 - b, b, Cross - 2 * b};
}

int TSplitterLayout::DragPosition(int c) const
{
    // Either way the bar's middle follows the pointer.
    return LockSide == osTopLeft ? c - Size / 2 : Extent - c + Size / 2;
}

// ---- splitter ----

TCalyraSplitter::TCalyraSplitter(TComponent *Owner) : TCustomControl(Owner)
{
    SetBounds(m_left, m_top, 256, 128);
    SetColor(clWhite);
    UpdateCursor();
    // The previous procedure runs after InterceptMessages for every message not returned early;
    // the destructor puts it back.
    FOldWindowProc = GetWindowProc();
    SetWindowProc([this](TMessage &m) { InterceptMessages(m); });
}

TCalyraSplitter::~TCalyraSplitter()
{
    // Unbinding first means a pane destroyed later finds FSplitter null and does not call back
    // into this object.
    if (Pane1)
        Pane1->FSplitter = nullptr;
    if (Pane2)
        Pane2->FSplitter = nullptr;
    Pane1 = nullptr;
    Pane2 = nullptr;
    SetWindowProc(FOldWindowProc);
}

void TCalyraSplitter::Notification(TComponent *AComponent, TOperation Operation)
{
    TCustomControl::Notification(AComponent, Operation);
    if (Operation == opRemove) {
        if (AComponent == Pane1)
            Pane1 = nullptr;
        if (AComponent == Pane2)
            Pane2 = nullptr;
    }
}

void TCalyraSplitter::PaneDestroyed(TCalyraPane *Pane)
{
    if (Pane1 == Pane)
        Pane1 = nullptr;
    if (Pane2 == Pane)
        Pane2 = nullptr;
}

TSplitterLayout TCalyraSplitter::Layout() const
{
    TSplitterLayout l;
    l.Extent = Orientation == osVertical ? GetWidth() : GetHeight();
    l.Cross = Orientation == osVertical ? GetHeight() : GetWidth();
    l.Size = SplitterSize;
    l.Position = SplitterPosition;
    l.LockSide = LockSide;
    // First pane from b to p - 1 - b, second from p + S + 1 to E - b.
    const TCalyraPane *first = Reverse ? Pane2 : Pane1;
    const TCalyraPane *second = Reverse ? Pane1 : Pane2;
    auto least = [this](const TCalyraPane *pane) {
        return !pane ? 0 : Orientation == osVertical ? pane->GetMinWidth() : pane->GetMinHeight();
    };
    const int m1 = least(first), m2 = least(second);
    // With a least width of 30 and a border, the bar can start no earlier than 32: the pane spans
    // 1..30 and pixel 31 takes the frame line.
    if (m1 > 0)
        l.LeastBar = m1 + 1 + (first->DrawBorder ? 1 : 0);
    // With E = 200, S = 5, a border and m2 = 30, the result is 163, and Second's length then comes
    // to exactly 30.
    if (m2 > 0)
        l.GreatestBar = l.Extent - l.Size - 1 - (second->DrawBorder ? 1 : 0) - m2;
    return l;
}

int TCalyraSplitter::MinExtent(bool Width) const
{
    // Along the division the parts add up, each also giving up the pixel
    // beside the bar; across it the larger one counts.
    int sum = SplitterSize + 2, most = 0;
    for (const TCalyraPane *pane : {Pane1, Pane2}) {
        if (!pane)
            continue;
        const int least = (Width ? pane->GetMinWidth() : pane->GetMinHeight()) + (pane->DrawBorder ? 2 : 0);
        sum += least;
        most = std::max(most, least);
    }
    // Width counts along the division only for osVertical. Example: vertical, S = 5, bordered
    // panes with least widths 30 and 40 give 5 + 2 + 32 + 42 = 81.
    return (Orientation == osVertical) == Width ? sum : most;
}

void TCalyraSplitter::MinimumChanged()
{
    // Only a splitter sitting in a pane that is bound to another splitter has anyone to tell; the
    // outer Layout reads that pane's MinExtent, which includes this splitter.
    if (auto *holder = dynamic_cast<TCalyraPane *>(GetParent()))
        if (TCalyraSplitter *outer = holder->GetSplitter())
            outer->RealignPanes(this);
}

void TCalyraSplitter::SetPosition(int Value)
{
    if (Value == SplitterPosition)
        return;
    SplitterPosition = Value;
    RealignPanes(this);
}

void TCalyraSplitter::SetSplitterSize(int Value)
{
    if (Value == SplitterSize)
        return;
    SplitterSize = Value;
    RealignPanes(this);
    MinimumChanged();
}

void TCalyraSplitter::SetReverse(bool Value)
{
    if (Value == Reverse)
        return;
    Reverse = Value;
    // With Extent 200, Position 60 becomes 140. At design time the stored value is left alone.
    if (!IsDesigning())
        SplitterPosition = Layout().Extent - SplitterPosition;
    RealignPanes(this);
}

void TCalyraSplitter::SetLockSide(TCalyraSplitterLockSide Value)
{
    if (Value == LockSide)
        return;
    LockSide = Value;
    // This keeps the bar on the same pixel. For example, osTopLeft with Position 60 becomes
    // osBottomRight with Position 140, and 200 - 140 = 60.
    if (!IsDesigning())
        SplitterPosition = Layout().Extent - SplitterPosition;
    if (GetParent())
        Invalidate();
    RealignPanes(this);
}

void TCalyraSplitter::SetOrientation(TCalyraSplitterOrientation Value)
{
    if (Value == Orientation)
        return;
    Orientation = Value;
    if (GetParent())
        Invalidate();
    RealignPanes(this);
    // This clears the double-click latch, so the next drag is not held back by a double-click made
    // under the old orientation.
    FDoubleClick = false;
    UpdateCursor();
    MinimumChanged();
}

void TCalyraSplitter::SetPreventSizing(bool Value)
{
    if (Value == PreventSizing)
        return;
    PreventSizing = Value;
    UpdateCursor();
}

void TCalyraSplitter::UpdateCursor()
{
    // A horizontal division has a bar that moves up and down, hence crVSplit.
    SetCursor(PreventSizing ? crDefault : Orientation == osHorizontal ? crVSplit : crHSplit);
}

void TCalyraSplitter::SetPane1(TCalyraPane *Value)
{
    SetPane(Pane1, Pane2, Value);
}

void TCalyraSplitter::SetPane2(TCalyraPane *Value)
{
    SetPane(Pane2, Pane1, Value);
}

void TCalyraSplitter::SetPane(TCalyraPane *&Slot, TCalyraPane *Other, TCalyraPane *Value)
{
    // A pane already bound, including the one in the other slot, is ignored and the layout is left
    // untouched.
    if (Value && (Value == Other || Value->FSplitter))
        return;
    if (Value == Slot)
        return;
    // The slot and back-pointer are cleared before the delete, so the pane's destructor does not
    // call PaneDestroyed on this slot.
    if (TCalyraPane *previous = Slot) {
        Slot = nullptr;
        previous->FSplitter = nullptr;
        if (previous->GetOwner() == this)
            delete previous;
    }
    Slot = Value;
    if (Value) {
        Value->FSplitter = this;
        Value->BringToFront();
    }
    RealignPanes(this);
    MinimumChanged();
}

void TCalyraSplitter::PlacePane(TCalyraPane *Pane, const TSplitterLayout::Span &s)
{
    // Through screen coordinates: the pane may live in another window.
    TPoint mine = GetParent() ? GetParent()->ClientToScreen(Point(GetLeft(), GetTop())) : Point(GetLeft(), GetTop());
    TPoint origin = Pane->GetParent() ? Pane->GetParent()->ClientToScreen(Point(0, 0)) : Point(0, 0);
    // Subtracting the two screen points gives the splitter's origin in the coordinates of the
    // pane's parent, which may be a different window.
    const int ox = mine.x - origin.x, oy = mine.y - origin.y;
    if (Orientation == osVertical)
        Pane->SetBounds(ox + s.AlongStart, oy + s.AcrossStart, std::max(0, s.AlongLength), std::max(0, s.AcrossLength));
    else
        Pane->SetBounds(ox + s.AcrossStart, oy + s.AlongStart, std::max(0, s.AcrossLength), std::max(0, s.AlongLength));
}

void TCalyraSplitter::RealignPanes(TObject *)
{
    TCalyraPane *first = Reverse ? Pane2 : Pane1;
    TCalyraPane *second = Reverse ? Pane1 : Pane2;
    const TSplitterLayout l = Layout();
    if (first)
        PlacePane(first, l.First(first->DrawBorder));
    if (second)
        PlacePane(second, l.Second(second->DrawBorder));
    if (GetParent()) {
        // The areas invalidated are the bar plus one pixel on each side for the frame lines, the
        // one-pixel outline of the control, and the whole part of any empty slot.
        const int p = l.Bar(), unclamped = l.UnclampedBar(), E = l.Extent, C = l.Cross;
        auto rect = [&](int along0, int along1, int across0, int across1) {
            return Orientation == osVertical ? Rect(along0, across0, along1, across1) : Rect(across0, along0, across1, along1);
        };
        InvalidateRect(rect(p - 1, p + l.Size + 1, 0, C));
        InvalidateRect(Rect(0, 0, GetWidth(), 1));
        InvalidateRect(Rect(0, GetHeight() - 1, GetWidth(), GetHeight()));
        InvalidateRect(Rect(0, 0, 1, GetHeight()));
        InvalidateRect(Rect(GetWidth() - 1, 0, GetWidth(), GetHeight()));
        if (!first)
            InvalidateRect(rect(0, std::max(0, unclamped), 0, C));
        if (!second)
            InvalidateRect(rect(std::max(0, unclamped + l.Size), E, 0, C));
    }
    if (first)
        first->Realign();
    if (second)
        second->Realign();
}

void TCalyraSplitter::PaintTo(HDC DC, int X, int Y)
{
    if (!DC)
        return;
    const TSplitterLayout l = Layout();
    const int p = l.Bar(), S = l.Size, E = l.Extent, C = l.Cross;
    auto rect = [&](int along0, int along1, int across0, int across1) {
        TRect r = Orientation == osVertical ? Rect(along0, across0, along1, across1) : Rect(across0, along0, across1, along1);
        return Rect(r.Left + X, r.Top + Y, r.Right + X, r.Bottom + Y);
    };
    const COLORREF fill = ColorToRGB(GetColor());
    // The bar is filled one pixel beyond each cross edge.
    FillSolidRect(DC, rect(p, p + S, -1, C + 1), fill);
    TCalyraPane *first = Reverse ? Pane2 : Pane1;
    TCalyraPane *second = Reverse ? Pane1 : Pane2;
    TCanvas canvas;
    canvas.SetHandle(DC);
    canvas.Pen()->Color = clBlack;
    canvas.Brush()->Color = GetColor();
    if (first) {
        const int b = first->DrawBorder ? 1 : 0;
        // With a border, the frame runs from 0 to p around the pane's inset span. Without a
        // border, it starts at -1, so only the line at p - 1 falls inside the control.
        FrameSolidRect(DC, rect(b - 1, p, b - 1, C + 1 - b), RGB(0, 0, 0));
    } else {
        // An empty slot is drawn as a rectangle in the splitter's colour with a black pen.
        canvas.Rectangle(rect(0, p, 0, C));
    }
    if (second) {
        const int b = second->DrawBorder ? 1 : 0;
        FrameSolidRect(DC, rect(p + S, E + 1 - b, b - 1, C + 1 - b), RGB(0, 0, 0));
    } else {
        canvas.Rectangle(rect(p + S, E, 0, C));
    }
    // The DC belongs to the caller or to BeginPaint, so it is detached from the local canvas
    // before the canvas ends.
    canvas.SetHandle(nullptr);
}

void TCalyraSplitter::InterceptMessages(TMessage &Message)
{
    switch (Message.Msg) {
    case WM_MOVE:
    case WM_SIZE:
        RealignPanes(this);
        Update();
        break;
    case WM_PAINT: {
        // A DC passed in WParam is painted into directly; otherwise the update region is painted
        // through BeginPaint/EndPaint.
        HDC dc = Message.WParam ? reinterpret_cast<HDC>(Message.WParam) : BeginPaint(GetHandle());
        PaintTo(dc, 0, 0);
        if (!Message.WParam)
            EndPaint(GetHandle());
        Message.Result = 0;
        return;
    }
    case WM_ERASEBKGND:
        // Erasing is skipped; PaintTo draws the bar and frames, and the panes cover the rest.
        Message.Result = 1;
        return;
    case WM_MOUSEMOVE:
        // Dragging follows the pointer only while the left button is held, sizing is allowed, and
        // no double-click has happened since the last button-up.
        if ((Message.WParam & MK_LBUTTON) && !PreventSizing && !FDoubleClick) {
            const int c = Orientation == osVertical ? GET_X_LPARAM(Message.LParam) : GET_Y_LPARAM(Message.LParam);
            SetPosition(Layout().DragPosition(c));
            Message.Result = 0;
        }
        break;
    case WM_LBUTTONUP:
        FDoubleClick = false;
        Message.Result = 0;
        break;
    case WM_LBUTTONDBLCLK:
        FDoubleClick = true;
        break;
    case WM_PRINTCLIENT:
        if (GetVisible() || !(Message.LParam & PRF_CHECKVISIBLE))
            PaintTo(reinterpret_cast<HDC>(Message.WParam), 0, 0);
        // The class library's own printing would paint the splitter again.
        return;
    default:
        break;
    }
    if (FOldWindowProc)
        FOldWindowProc(Message);
}

// ---- pane ----

TCalyraPane::TCalyraPane(TComponent *Owner) : TCustomControl(Owner)
{
    // The pane can hold child controls, including another splitter.
    ControlStyle |= csAcceptsControls;
    FOldWindowProc = GetWindowProc();
    SetWindowProc([this](TMessage &m) { InterceptMessages(m); });
}

TCalyraPane::~TCalyraPane()
{
    // The splitter clears its slot, so it never places a pane that is gone.
    if (FSplitter)
        FSplitter->PaneDestroyed(this);
    FSplitter = nullptr;
    SetWindowProc(FOldWindowProc);
}

void TCalyraPane::SetDrawBorder(bool Value)
{
    if (Value == DrawBorder)
        return;
    DrawBorder = Value;
    Invalidate();
    if (FSplitter) {
        FSplitter->RealignPanes(this);
        FSplitter->MinimumChanged();
    }
}

void TCalyraPane::SetNoBackground(bool Value)
{
    if (Value == NoBackground)
        return;
    NoBackground = Value;
    Invalidate();
    if (FSplitter)
        FSplitter->RealignPanes(this);
}

void TCalyraPane::SetMinSize(int Width, int Height)
{
    if (Width == FMinWidth && Height == FMinHeight)
        return;
    FMinWidth = Width;
    FMinHeight = Height;
    if (FSplitter) {
        FSplitter->RealignPanes(this);
        FSplitter->MinimumChanged();
    }
}

int TCalyraPane::MinExtent(bool Width) const
{
    int least = Width ? FMinWidth : FMinHeight;
    // Only visible splitters held by the pane raise its least size.
    for (int i = 0; i < ControlCount(); ++i)
        if (auto *held = dynamic_cast<const TCalyraSplitter *>(GetControl(i)); held && held->GetVisible())
            least = std::max(least, Width ? held->GetMinWidth() : held->GetMinHeight());
    return least;
}

void TCalyraPane::InterceptMessages(TMessage &Message)
{
    switch (Message.Msg) {
    case WM_MOVE:
    case WM_SIZE:
        // A bound pane that is moved or resized is placed back over its part.
        if (FSplitter)
            FSplitter->RealignPanes(this);
        Update();
        break;
    case WM_ERASEBKGND:
        // At design time the background is still erased.
        if (NoBackground && !IsDesigning()) {
            Message.Result = 1;
            return;
        }
        break;
    default:
        break;
    }
    if (FOldWindowProc)
        FOldWindowProc(Message);
}
