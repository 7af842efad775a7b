// The floating form that carries the main window's menus: one instance for
// the whole run, hidden most of the time. The main window fills it with the
// menu's item buttons, sizes and places it beside the menu button and shows
// it; the form itself hosts, paints and hides, and moves the keyboard among
// the items. It hides when it loses activation (a click anywhere else), on
// Escape and when closed; it is never freed by closing.
#pragma once

#include "dialogs/framelessform.h"

#include <functional>
#include <vector>

class TCalyraManagerButton;

class TCalyraManagerFormPopup : public TFramelessForm {
public:
    explicit TCalyraManagerFormPopup(TComponent *Owner);
    ~TCalyraManagerFormPopup() override;
    AnsiString ClassName() const override { return "TCalyraManagerFormPopup"; }

    // The background tile (hidden): "Resources\PopupBackground.png".
    TImage *ImageBkgnd = nullptr;

    // Asked for the menu before (Step -1, the Left key) or after (+1, the
    // Right key) the one shown, as a desktop program's menu bar does. It
    // runs after the key's own handling, so it may replace the items.
    std::function<void(TObject *Sender, int Step)> OnStepMenu;

    // The item buttons, visible and enabled, from the top.
    std::vector<TCalyraManagerButton *> Items() const;
    // Gives the keyboard to item Index of Items(), which shows it
    // highlighted; nothing when there is no such item.
    void HighlightItem(int Index);

    void FormDeactivate(TObject *Sender);
    // Escape hides; Down and Up move the highlight (round from the last
    // item to the first); Right and Left ask for the next and the previous
    // menu. Return is the highlighted item's own key: it runs it.
    void FormKeyDown(TObject *Sender, uint16_t &Key, TShiftState Shift);
    void FormResize(TObject *Sender);

protected:
    void Dispatch(TMessage &Message) override;
};

extern TCalyraManagerFormPopup *CalyraManagerFormPopup;
