// The class library's forms and frames, and the application object as far
// as controls ask it something (is the application active?).
#pragma once

#include "controls.h"

#include <functional>

enum TFormBorderStyle { bsNoneBorder, bsSingle, bsSizeable, bsDialog };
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

    TNotifyEvent OnShow;
    TNotifyEvent OnHide;

protected:
    // WM_CLOSE closes the form.
    void Dispatch(TMessage &Message) override;
    void BoundsChanged(bool moved, bool resized) override;

private:
    void ApplyOpacity();
    void ApplyWindowFlags();
    void ApplySizeLimits();
    TBorderIcons m_borderIcons = biSystemMenu | biMinimize | biMaximize;
    bool m_sizeFixed = false;
    TFormBorderStyle m_borderStyle = bsSizeable;
    int m_modalResult = 0;
    bool m_alphaBlend = false;
    uint8_t m_alphaBlendValue = 255;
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
