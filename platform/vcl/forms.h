// The class library's forms and frames, and the application object as far
// as controls ask it something (is the application active?).
#pragma once

#include "controls.h"

#include <functional>

enum TFormBorderStyle { bsNoneBorder, bsSingle, bsSizeable, bsDialog };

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

    TFormBorderStyle GetBorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TFormBorderStyle s);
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

private:
    void ApplyOpacity();
    TFormBorderStyle m_borderStyle = bsSizeable;
    int m_modalResult = 0;
    bool m_alphaBlend = false;
    uint8_t m_alphaBlendValue = 255;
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
