// The class library's popup menu, as far as controls need it: a control
// holds one in its PopupMenu slot and pops it up at a screen point. The
// menu's items and their look belong to the windows that fill it.
#pragma once

#include "classes.h"

#include <functional>

class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(TComponent *Owner) : TComponent(Owner) {}
    AnsiString ClassName() const override { return "TPopupMenu"; }

    // Shows the menu at screen point (X, Y): fires OnPopup with the menu as
    // Sender; PopupPoint keeps the point.
    virtual void Popup(int X, int Y)
    {
        PopupX = X;
        PopupY = Y;
        ++PopupCount;
        if (OnPopup)
            OnPopup(this);
    }

    std::function<void(TObject *)> OnPopup;
    // The control that popped the menu up last.
    TComponent *PopupComponent = nullptr;
    int PopupX = 0;
    int PopupY = 0;
    int PopupCount = 0;
};
