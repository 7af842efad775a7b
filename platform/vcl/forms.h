// The class library's forms and frames, and the application object as far
// as controls ask it something (is the application active?).
#pragma once

#include "controls.h"

#include <functional>

enum TFormBorderStyle { bsNoneBorder, bsSingle, bsSizeable, bsDialog };
// Where a form appears when it is first shown: where its bounds put it
// (poDesigned), centred in the work area of the screen (poScreenCenter), or
// centred over its owner's form (poOwnerFormCenter; the screen when the
// owner is no shown form). A centred form is kept inside the work area.
enum TPosition { poDesigned, poScreenCenter, poOwnerFormCenter };
// The buttons of a window's title bar: biSystemMenu is the close box.
enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
using TBorderIcons = unsigned;

// A top-level window. Its caption is the window title.
class TForm : public TCustomControl {
public:
    explicit TForm(TComponent *Owner);
    ~TForm() override;
    AnsiString ClassName() const override { return "TForm"; }

    void SetCaption(const WideString &c) override;
    void SetVisible(bool v) override;
    bool IsShowing() const override { return m_visible; }

    // The control that has (or gets, when the form is activated) the focus.
    TWinControl *GetActiveControl() const;
    void SetActiveControl(TWinControl *c);

    // bsNoneBorder: no frame at all; bsSingle and bsDialog: a frame the user
    // cannot resize (the program still can); bsSizeable: a resizable frame.
    TPosition GetPosition() const { return m_position; }
    void SetPosition(TPosition Value) { m_position = Value; }
    TFormBorderStyle GetBorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TFormBorderStyle s);
    // The title-bar buttons; bsDialog shows the close box alone whatever
    // is set, and maximising needs bsSizeable. A window with only a close
    // box: bsSingle with biSystemMenu.
    TBorderIcons GetBorderIcons() const { return m_borderIcons; }
    void SetBorderIcons(TBorderIcons Value);
    // The result the form's modal loop ends with (mrOk...; platform/vcl/
    // dialogctrls.h): setting a value other than mrNone (0) while the form
    // runs ShowModal ends the loop with it. ShowModal clears it first and
    // leaves the loop's result in it.
    int GetModalResult() const { return m_modalResult; }
    void SetModalResult(int Value);
    // Alpha blending: while AlphaBlend is set the window is drawn with the
    // opacity AlphaBlendValue / 255 (255 opaque); off, it is opaque.
    bool GetAlphaBlend() const { return m_alphaBlend; }
    void SetAlphaBlend(bool Value);
    uint8_t GetAlphaBlendValue() const { return m_alphaBlendValue; }
    void SetAlphaBlendValue(uint8_t Value);
    // The opacity the window has now (1.0 opaque).
    double WindowOpacity() const;
    // The form sees keys before its controls.
    bool KeyPreview = false;
    void Close();
    // Offers a key-down to the action lists the form owns; true when an
    // action ran (the key is then used up).
    virtual bool IsShortCut(uint16_t Key, TShiftState Shift);
    // What Escape and Return do in the form, decided here and nowhere else;
    // From - the form itself or one of its controls - has the keyboard, and
    // nothing but the popup menus' shortcuts saw the key before. In order:
    // - a control that asks for the key (WM_GETDLGCODE with the key in
    //   wParam answers DLGC_WANTALLKEYS: a cell or a caption being edited)
    //   uses it itself: false, and the key goes its usual way (the form's
    //   preview, shortcuts, the control's key handler);
    // - Return (without Alt) on a push button is the button's: its key
    //   handler sees it, then it is pressed (BM_CLICK);
    // - the form's own key handler, where it sees its controls' keys (key
    //   preview, or a modal form) or has the keyboard itself;
    // - in a modal form, without Shift, Ctrl or Alt: Escape presses the
    //   Cancel button, Return the Default button (CM_DIALOGKEY).
    // True in all these cases but the first: Key is then 0 when it was used,
    // else only the shortcuts and From's own key handler are left to see it.
    bool DialogKey(uint16_t &Key, TShiftState Shift, TWinControl *From);
    // The form is the active window of the desktop (last WM_ACTIVATE).
    bool GetActive() const { return m_active; }

    // Non-client handling of a borderless window that paints its own frame:
    // its answer to WM_NCHITTEST (lParam: the screen point) decides what a
    // press of the left button does - HTCAPTION moves the window, the border
    // codes size it, by the window system where it can, else by tracking of
    // our own that keeps the smallest size - and which cursor shows over each
    // zone; a double click outside HTCLIENT arrives as WM_NCLBUTTONDBLCLK
    // (wParam: the hit code). Off by default.
    void SetNonClientHitTest(bool On) { m_nonClient = On; }
    // The hit code being moved or sized by our own tracking; HTNOWHERE (0)
    // when none.
    int GetTrackingHit() const { return m_trackHit; }
    // Reduces the window to its task-bar button by the program itself: no
    // WM_SYSCOMMAND SC_MINIMIZE follows (the window system's minimising
    // arrives as one).
    void Minimize();
    // True while Minimize runs.
    bool IsMinimizingItself() const { return m_minimizing; }

    // A form shown while another window of the program is shown belongs to
    // it: the modal window in front (else the owner's form, else the active
    // window) becomes its transient parent, so the window system keeps it
    // above that window, and a form shown over a window that stays on top
    // stays on top too for as long as it is shown.
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    // WM_ACTIVATE: the form became the active window, or stopped being it.
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;

protected:
    // WM_CLOSE closes the form; WM_ACTIVATE fires OnActivate or
    // OnDeactivate; WM_NCHITTEST answers HTCLIENT; WM_NCLBUTTONDOWN starts
    // moving or sizing by the hit code in wParam.
    void Dispatch(TMessage &Message) override;
    void BoundsChanged(bool moved, bool resized) override;
    void WndProc(TMessage &Message) override;

private:
    void PrepareShowing();
    void AfterHiding();
    void ApplyOpacity();
    void ApplyWindowFlags();
    void ApplySizeLimits();
    void BeginMoveOrSize(int Hit, TPoint Screen);
    void TrackTo(TPoint Screen);
    void SetZoneCursor(int Hit);
    TBorderIcons m_borderIcons = biSystemMenu | biMinimize | biMaximize;
    bool m_sizeFixed = false;
    TFormBorderStyle m_borderStyle = bsSizeable;
    TPosition m_position = poDesigned;
    bool m_placed = false;
    bool m_onTopForShowing = false;
    int m_modalResult = 0;
    bool m_alphaBlend = false;
    uint8_t m_alphaBlendValue = 255;
    bool m_active = false;
    bool m_nonClient = false;
    bool m_minimizing = false;
    int m_trackHit = 0;
    TPoint m_trackStart;
    TRect m_trackBounds;
    int m_zoneCursorHit = -1;
};

// The Unicode form; the same window under its own class name.
class TTntForm : public TForm {
public:
    explicit TTntForm(TComponent *Owner) : TForm(Owner) {}
    AnsiString ClassName() const override { return "TTntForm"; }
};

// A reusable group of controls placed on a form (a child window).
class TFrame : public TCustomControl {
public:
    explicit TFrame(TComponent *Owner);
    AnsiString ClassName() const override { return "TFrame"; }
};

// The form a control lies on (the top of its parent chain when that is a
// form); null when none.
TForm *GetParentForm(const TControl *Control);

// A push button's part in its dialog's keys (TForm::DialogKey), for the
// button's message handling: WM_GETDLGCODE answers that it is a push button
// (the default one when Default); CM_DIALOGKEY presses it - Press runs, the
// answer is 1 - for Return when Default and for Escape when Cancel, while it
// is enabled and shown; BM_CLICK presses it while it is enabled. True when
// Message was one of the three; it is then answered.
bool PushButtonDialogMessage(TWinControl *Button, bool Default, bool Cancel, TMessage &Message,
                             const std::function<void()> &Press);

class TApplication : public TComponent {
public:
    TApplication() : TComponent(nullptr) {}
    AnsiString ClassName() const override { return "TApplication"; }
    // One of the application's windows is the active window of the desktop.
    // Tests (and headless runs, which have no window manager) can force it.
    bool GetActive() const;
    void SetActiveOverride(int v) { m_activeOverride = v; }  // -1: real state, 0/1: forced
    void ProcessMessages();

private:
    int m_activeOverride = -1;
};

extern TApplication *Application;
