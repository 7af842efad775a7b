// The floating form that carries the main window's menus: one instance for
// the whole run, hidden most of the time. The main window fills it with the
// menu's item buttons, sizes and places it beside the menu button and shows
// it; the form itself only hosts, paints and hides. It hides when it loses
// activation (a click anywhere else), on Escape and when closed; it is
// never freed by closing.
#pragma once

#include "dialogs/framelessform.h"

class TCalyraManagerFormPopup : public TFramelessForm {
public:
    explicit TCalyraManagerFormPopup(TComponent *Owner);
    ~TCalyraManagerFormPopup() override;
    AnsiString ClassName() const override { return "TCalyraManagerFormPopup"; }

    // The background tile (hidden): "Resources\PopupBackground.png".
    TImage *ImageBkgnd = nullptr;

    void FormDeactivate(TObject *Sender);
    void FormKeyDown(TObject *Sender, uint16_t &Key, TShiftState Shift);
    void FormResize(TObject *Sender);
};

extern TCalyraManagerFormPopup *CalyraManagerFormPopup;
