// A splitter divides its own rectangle into two parts separated by a bar
// that the user drags, and places two panes - separate controls that may
// live in any parent window - exactly over those parts. The bar's place is
// kept as a distance from the left/top edge or from the right/bottom edge
// (LockSide), so the locked side keeps its size when the splitter is
// resized; the panes can trade sides (Reverse) and the division can run
// either way (Orientation).
#pragma once

#include "platform/vcl/controls.h"

#include <climits>

enum TCalyraSplitterOrientation { osVertical = 0, osHorizontal = 1 };
enum TCalyraSplitterLockSide { osTopLeft = 0, osBottomRight = 1 };

class TCalyraPane;

// The layout of a splitter, in its own coordinates: "along" runs across
// the division (x for osVertical), "across" along the bar.
struct TSplitterLayout {
    int Extent = 0;  // E: Width for osVertical, Height for osHorizontal
    int Cross = 0;   // C
    int Size = 5;    // S
    int Position = 128;
    TCalyraSplitterLockSide LockSide = osTopLeft;
    // The bar's least and greatest first pixel that leave each pane its
    // least length (no limit by default).
    int LeastBar = 0;
    int GreatestBar = INT_MAX;

    // The bar's first pixel along the division, kept 3 pixels off the edges
    // and where both panes keep their least lengths (the first pane wins
    // when the splitter is too small for both).
    int UnclampedBar() const { return LockSide == osTopLeft ? Position : Extent - Position; }
    int Bar() const;
    struct Span {
        int AlongStart, AlongLength, AcrossStart, AcrossLength;
    };
    // The part of the first and second pane, inset by one pixel each side
    // when the pane has a border.
    Span First(bool border) const;
    Span Second(bool border) const;
    // The position that puts the bar's middle under the pointer at coordinate c.
    int DragPosition(int c) const;
};

class TCalyraSplitter : public TCustomControl {
public:
    explicit TCalyraSplitter(TComponent *Owner);
    ~TCalyraSplitter() override;
    AnsiString ClassName() const override { return "TCalyraSplitter"; }
    void Notification(TComponent *AComponent, TOperation Operation) override;

    int GetSplitterPosition() const { return SplitterPosition; }
    // Stored as set, never clamped; the bar itself stays inside.
    void SetPosition(int Value);
    int GetSplitterSize() const { return SplitterSize; }
    void SetSplitterSize(int Value);
    bool GetReverse() const { return Reverse; }
    // Also mirrors the position (extent - position).
    void SetReverse(bool Value);
    TCalyraSplitterLockSide GetLockSide() const { return LockSide; }
    // Also mirrors the position.
    void SetLockSide(TCalyraSplitterLockSide Value);
    TCalyraSplitterOrientation GetOrientation() const { return Orientation; }
    void SetOrientation(TCalyraSplitterOrientation Value);
    bool GetPreventSizing() const { return PreventSizing; }
    void SetPreventSizing(bool Value);
    TCalyraPane *GetPane1() const { return Pane1; }
    TCalyraPane *GetPane2() const { return Pane2; }
    // Binds a pane to a slot. A pane bound elsewhere (or in the other slot)
    // is ignored; the slot's previous pane is freed when the splitter owns
    // it, else unbound.
    void SetPane1(TCalyraPane *Value);
    void SetPane2(TCalyraPane *Value);

    // The least size that leaves both panes their least sizes (the bar and
    // the panes' borders included).
    int GetMinWidth() const { return MinExtent(true); }
    int GetMinHeight() const { return MinExtent(false); }

    // Places both panes over their parts.
    void RealignPanes(TObject *Sender);
    void PaintTo(HDC DC, int X, int Y);
    TSplitterLayout Layout() const;

    // Platform-internal: a bound pane goes away.
    void PaneDestroyed(TCalyraPane *Pane);
    // The least sizes changed (of this splitter or of a bound pane): the
    // splitter whose pane holds this one realigns.
    void MinimumChanged();

protected:
    void InterceptMessages(TMessage &Message);

private:
    void SetPane(TCalyraPane *&Slot, TCalyraPane *Other, TCalyraPane *Value);
    int MinExtent(bool Width) const;
    void UpdateCursor();
    void PlacePane(TCalyraPane *Pane, const TSplitterLayout::Span &Span);

    bool FDoubleClick = false;
    bool Reverse = false;
    bool PreventSizing = false;
    TCalyraSplitterOrientation Orientation = osVertical;
    TCalyraSplitterLockSide LockSide = osTopLeft;
    int SplitterPosition = 128;
    int SplitterSize = 5;
    TWndMethod FOldWindowProc;
    TCalyraPane *Pane1 = nullptr;
    TCalyraPane *Pane2 = nullptr;
};

// A pane placed by a splitter; it holds child controls of its own.
class TCalyraPane : public TCustomControl {
public:
    explicit TCalyraPane(TComponent *Owner);
    ~TCalyraPane() override;
    AnsiString ClassName() const override { return "TCalyraPane"; }

    bool GetDrawBorder() const { return DrawBorder; }
    // Placed one pixel inside its part, so the splitter's frame shows.
    void SetDrawBorder(bool Value);
    bool GetNoBackground() const { return NoBackground; }
    // Never erases its background.
    void SetNoBackground(bool Value);
    // The least size its own content needs; the splitter never makes the
    // pane smaller while its own size allows. 0 x 0 by default.
    void SetMinSize(int Width, int Height);
    // The least size: its own, and at least what the splitters it holds
    // need.
    int GetMinWidth() const { return MinExtent(true); }
    int GetMinHeight() const { return MinExtent(false); }
    TCalyraSplitter *GetSplitter() const { return FSplitter; }

protected:
    void InterceptMessages(TMessage &Message);

private:
    friend class TCalyraSplitter;
    int MinExtent(bool Width) const;
    bool DrawBorder = false;
    bool NoBackground = false;
    int FMinWidth = 0;
    int FMinHeight = 0;
    TWndMethod FOldWindowProc;
    TCalyraSplitter *FSplitter = nullptr;
};
