// The class library's controls over Qt Widgets.
//
// TControl is anything placed on a window: bounds in its parent's client
// coordinates, visibility, enabled state, colour, font, hint, cursor, popup
// menu, caption and the mouse and key events (Sender first). TWinControl has
// a window: a QWidget and a handle in the process-wide handle table
// (platform/win/messages.h), whose window procedure - replaceable with
// SetWindowProc - receives every message of the window: Qt's input, focus,
// size and paint events arrive as WM_* messages with their usual wParam and
// lParam. The default procedure (WndProc) calls Dispatch, which handles the
// messages the class library handles and passes the rest to DefaultHandler.
// Non-windowed controls (TGraphicControl) are painted by their parent's
// WM_PAINT and get their mouse messages through it.
//
// Every control has a Name and a parent chain; the translation engine keys
// texts by them. Controls are used on the GUI thread only.
#pragma once

#include "classes.h"
#include "graphics.h"
#include "platform/win/gdi.h"
#include "platform/win/input.h"
#include "platform/win/messages.h"

#include <functional>
#include <memory>
#include <vector>

class QWidget;
class TWinControl;
class TPopupMenu;

// Shift state: a set of keys and mouse buttons.
enum TShiftFlag : unsigned {
    ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64,
};
struct TShiftState {
    unsigned bits = 0;
    TShiftState() = default;
    TShiftState(unsigned b) : bits(b) {}
    bool Contains(TShiftFlag f) const { return (bits & f) != 0; }
    TShiftState &operator<<(TShiftFlag f) { bits |= f; return *this; }
    TShiftState &operator>>(TShiftFlag f) { bits &= ~unsigned(f); return *this; }
    bool Empty() const { return bits == 0; }
    friend bool operator==(TShiftState a, TShiftState b) { return a.bits == b.bits; }
};
// Every key and button flag of a mouse message's wParam (MK_*).
TShiftState KeysToShiftState(WPARAM keys);
// The Shift, Ctrl and Alt state of a key message (Alt also from its key
// data), as the key was pressed.
TShiftState KeyDataToShiftState(LPARAM keyData);

enum TMouseButton { mbLeft, mbRight, mbMiddle };

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAnchorKind : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = unsigned;
// Horizontal placement of a control's text.
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
// Vertical placement of a label's text.
enum TTextLayout { tlTop, tlCenter, tlBottom };

enum TCursor : int {
    crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crSizeNESW = -6, crSizeNS = -7,
    crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10, crHourGlass = -11, crDrag = -12, crNoDrop = -13,
    crHSplit = -14, crVSplit = -15, crNo = -18, crHandPoint = -21, crSizeAll = -22,
};

// Control style flags.
enum TControlStyleFlag : unsigned {
    csAcceptsControls = 1, csCaptureMouse = 2, csClickEvents = 4, csOpaque = 8, csDoubleClicks = 16,
    csReflector = 32, csSetCaption = 64,
};

using TNotifyEvent = std::function<void(TObject *Sender)>;
using TMouseEvent = std::function<void(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject *Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject *Sender, uint16_t &Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject *Sender, char16_t &Key)>;

class TControl : public TComponent {
public:
    explicit TControl(TComponent *Owner);
    ~TControl() override;
    AnsiString ClassName() const override { return "TControl"; }

    TWinControl *GetParent() const { return m_parent; }
    virtual void SetParent(TWinControl *Parent);

    int GetLeft() const { return m_left; }
    int GetTop() const { return m_top; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    void SetLeft(int v) { SetBounds(v, m_top, m_width, m_height); }
    void SetTop(int v) { SetBounds(m_left, v, m_width, m_height); }
    void SetWidth(int v) { SetBounds(m_left, m_top, v, m_height); }
    void SetHeight(int v) { SetBounds(m_left, m_top, m_width, v); }
    // Moves and sizes in one change (negative sizes count as 0).
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    TRect GetBoundsRect() const { return Bounds(m_left, m_top, m_width, m_height); }
    // (0, 0, ClientWidth, ClientHeight).
    TRect GetClientRect() const { return Rect(0, 0, m_width, m_height); }
    int GetClientWidth() const { return m_width; }
    int GetClientHeight() const { return m_height; }

    bool GetVisible() const { return m_visible; }
    virtual void SetVisible(bool v);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible, and every parent up to the window visible too.
    virtual bool IsShowing() const;

    bool GetEnabled() const { return m_enabled; }
    virtual void SetEnabled(bool v);

    TColor GetColor() const { return m_color; }
    void SetColor(TColor c);
    // The control shows its parent's colour (SetColor clears it).
    bool ParentColor = false;
    // The colour the control fills with: the nearest parent's own colour
    // while ParentColor is set.
    TColor EffectiveColor() const;

    TFont *GetFont() const { return m_font.get(); }
    void SetFont(const TFont *f) { m_font->Assign(f); }

    const WideString &GetHint() const { return m_hint; }
    void SetHint(const WideString &h);
    // The topic of the help file this control belongs to; kept for the
    // help system (the program's help opens its manual as a whole).
    WideString HelpKeyword;
    bool GetShowHint() const { return m_showHint; }
    void SetShowHint(bool v);

    TCursor GetCursor() const { return m_cursor; }
    void SetCursor(TCursor c);

    TPopupMenu *GetPopupMenu() const { return m_popupMenu; }
    void SetPopupMenu(TPopupMenu *m) { m_popupMenu = m; }

    // The caption (or text) of the control.
    const WideString &GetCaption() const { return m_caption; }
    virtual void SetCaption(const WideString &c);

    TAlign GetAlign() const { return m_align; }
    void SetAlign(TAlign a);
    // The edges of the parent the control keeps its distance to when the
    // parent is resized: left and right both stretch the control, right
    // alone moves it, neither keeps its centre at the same proportion (the
    // same holds for top and bottom). The distances are taken whenever the
    // control is placed or its anchors are set, against the parent's size
    // at that moment; a parent without a size yet gives them when it first
    // gets one. Aligned controls follow their alignment instead.
    TAnchors GetAnchors() const { return m_anchors; }
    void SetAnchors(TAnchors a);

    unsigned ControlStyle = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TNotifyEvent OnResize;

    // Sends a message to the control's window procedure at once.
    LRESULT Perform(UINT Msg, WPARAM wParam, LPARAM lParam);
    // The window procedure; replace it to see messages first, keep the
    // previous one, pass on what is not consumed and put it back.
    virtual TWndMethod GetWindowProc() const { return m_windowProc; }
    virtual void SetWindowProc(TWndMethod proc) { m_windowProc = std::move(proc); }

    // Marks the whole control for repainting (background erased).
    virtual void Invalidate();
    // Paints what is marked, at once.
    virtual void Update();
    void Repaint();
    void Refresh() { Repaint(); }

    TPoint ClientToScreen(TPoint p) const;
    TPoint ScreenToClient(TPoint p) const;
    // Puts the control above its siblings.
    virtual void BringToFront();
    // The control is being designed in a form designer: never, here.
    bool IsDesigning() const { return false; }

    // The window this control draws into: itself when windowed, else the
    // nearest windowed parent. Null without a parent.
    virtual TWinControl *WindowOwner() const;

protected:
    // The default window procedure: Dispatch.
    virtual void WndProc(TMessage &Message);
    // The class library's message handling; unhandled messages go to
    // DefaultHandler.
    virtual void Dispatch(TMessage &Message);
    virtual void DefaultHandler(TMessage &Message);

    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void Resize();
    virtual void VisibleChanged() {}
    virtual void EnabledChanged() {}
    virtual void BoundsChanged(bool moved, bool resized);
    // The font changed; the default repaints the control.
    virtual void FontChanged() { Invalidate(); }

    TWinControl *m_parent = nullptr;
    int m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    bool m_visible = true;
    bool m_enabled = true;
    TColor m_color = clBtnFace;
    std::unique_ptr<TFont> m_font;
    WideString m_hint;
    bool m_showHint = false;
    TCursor m_cursor = crDefault;
    TPopupMenu *m_popupMenu = nullptr;
    WideString m_caption;
    TAlign m_align = alNone;
    TAnchors m_anchors = akLeft | akTop;
    bool m_clicked = false;

private:
    friend class TWinControl;
    // Takes the anchor distances from the present bounds.
    void UpdateAnchorRules();
    // Places the control after its parent's size changed.
    void ApplyAnchors();
    TWndMethod m_windowProc;
    TRect m_anchorBounds;
    int m_anchorParentWidth = 0;
    int m_anchorParentHeight = 0;
    bool m_anchoring = false;
};

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent *Owner);
    ~TWinControl() override;
    AnsiString ClassName() const override { return "TWinControl"; }

    // The window handle; live as long as the control.
    HWND GetHandle() const { return m_handle; }
    bool HandleAllocated() const { return m_handle != nullptr; }
    // The control that owns a handle; null for a stale or foreign handle.
    static TWinControl *FindControl(HWND Wnd);

    void SetParent(TWinControl *Parent) override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void SetVisible(bool v) override;
    void SetEnabled(bool v) override;
    bool IsShowing() const override;

    int ControlCount() const { return static_cast<int>(m_controls.size()); }
    TControl *GetControl(int i) const;

    bool Focused() const;
    virtual bool CanFocus() const;
    void SetFocus();
    // In the Tab order. A control of a class that takes the keyboard keeps
    // taking it with a click when it leaves the order.
    bool GetTabStop() const { return m_tabStop; }
    void SetTabStop(bool v);
    int TabOrder = 0;
    bool DoubleBuffered = false;

    // Sends Message to every child control in order until one answers non-zero.
    void Broadcast(TMessage &Message);
    // The visible, enabled control at client point (x, y), topmost first;
    // with allowWindowed false only non-windowed ones. Null when none.
    TControl *ControlAtPos(int x, int y, bool allowWindowed) const;

    TWndMethod GetWindowProc() const override;
    void SetWindowProc(TWndMethod proc) override;

    void Invalidate() override;
    void Update() override;
    void BringToFront() override;
    TWinControl *WindowOwner() const override { return const_cast<TWinControl *>(this); }

    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

    // Platform-internal: the widget behind the window.
    QWidget *Widget() const;
    // Invalidates a rectangle of the client area.
    void InvalidateRect(const TRect &r);
    // Lays out the aligned children again.
    void Realign();

protected:
    void WndProc(TMessage &Message) override;
    void Dispatch(TMessage &Message) override;
    // Draws the control's own content; the children are drawn after it.
    virtual void PaintWindow(HDC DC);
    // Draws the non-windowed children into DC (client coordinates).
    void PaintControls(HDC DC);
    virtual void KeyDown(uint16_t &Key, TShiftState Shift);
    virtual void KeyUp(uint16_t &Key, TShiftState Shift);
    virtual void KeyPress(char16_t &Key);
    virtual void DoEnter();
    virtual void DoExit();
    void BoundsChanged(bool moved, bool resized) override;

private:
    friend class TControl;
    friend class CalyraWidget;
    // Its dialog keys hand Return to the key handler of a push button.
    friend class TForm;
    void InsertControl(TControl *c);
    void RemoveControl(TControl *c);
    bool RouteMouseToChild(TMessage &Message);
    void AlignControls();

    HWND m_handle = nullptr;
    class CalyraWidget *m_widget = nullptr;
    std::vector<TControl *> m_controls;
    TControl *m_mouseChild = nullptr;
    bool m_tabStop = false;
};

// A windowed control with a canvas: Paint draws it.
class TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TComponent *Owner);
    ~TCustomControl() override;
    AnsiString ClassName() const override { return "TCustomControl"; }
    TCanvas *GetCanvas() const { return m_canvas.get(); }

protected:
    // Draws the control on Canvas (whose handle is set while it runs).
    virtual void Paint() {}
    void PaintWindow(HDC DC) override;

private:
    std::unique_ptr<TCanvas> m_canvas;
};

// A control without a window, drawn on its parent's device context.
class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent *Owner);
    ~TGraphicControl() override;
    AnsiString ClassName() const override { return "TGraphicControl"; }
    TCanvas *GetCanvas() const { return m_canvas.get(); }

protected:
    virtual void Paint() {}
    void Dispatch(TMessage &Message) override;

private:
    std::unique_ptr<TCanvas> m_canvas;
};

// Asks for one WM_MOUSELEAVE when the mouse leaves Wnd; false for a stale
// handle.
bool TrackMouseEvent(HWND Wnd);
// The handle with the keyboard focus; null when none of ours.
HWND GetFocus();
// The hot key of a caption: the character after a single "&" ("&&" is a
// literal "&"); 0 when none.
char16_t GetHotkey(const WideString &Caption);
// True when the character VK is the caption's hot key (case-insensitive).
bool IsAccel(uint16_t VK, const WideString &Caption);
// The height at which a control that lists lines (a list box, a list or
// tree view, the shell's lists) shows Lines whole lines, with its column
// header, frame and horizontal scroll bar; 0 for a control that lists none.
int LinesHeight(const TWinControl *Control, int Lines);
