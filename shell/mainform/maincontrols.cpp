/*
 * Paints the main window's status texts and its outline. A status text repaints only when its
 * caption changes and is drawn transparent and vertically centred.
 */
#include "maincontrols.h"

void TMainStatusText::SetCaption(const WideString &c)
{
    if (c == GetCaption())
        return;
    TGraphicControl::SetCaption(c);
    Invalidate();
}

void TMainStatusText::Paint()
{
    TCanvas *canvas = GetCanvas();
    canvas->Font()->Assign(GetFont());
    canvas->Brush()->Style = bsClear;
    int w = canvas->TextWidth(GetCaption());
    // Example: width 100 and text 40 give x 60 when right-aligned and 30 when centred; any other
    // value aligns left.
    int x = Alignment == 1 ? GetWidth() - w : Alignment == 2 ? (GetWidth() - w) / 2 : 0;
    int y = (GetHeight() - canvas->TextHeight(GetCaption())) / 2;
    canvas->TextOut(x, y, GetCaption());
}

void TMainShape::Paint()
{
    TCanvas *canvas = GetCanvas();
    canvas->Brush()->Color = PenColor;
    canvas->FrameRect(Rect(0, 0, GetWidth(), GetHeight()));
}
