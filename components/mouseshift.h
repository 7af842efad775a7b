// The shift state the skinned controls hand to their mouse handlers: one
// element only, the first that is set in wParam's key flags in the order
// Ctrl, left button, right button, middle button, Shift.
#pragma once

#include "platform/vcl/controls.h"

inline TShiftState SingleShiftState(WPARAM keys)
{
    if (keys & MK_CONTROL)
        return TShiftState(ssCtrl);
    if (keys & MK_LBUTTON)
        return TShiftState(ssLeft);
    if (keys & MK_RBUTTON)
        return TShiftState(ssRight);
    if (keys & MK_MBUTTON)
        return TShiftState(ssMiddle);
    if (keys & MK_SHIFT)
        return TShiftState(ssShift);
    return TShiftState();
}
