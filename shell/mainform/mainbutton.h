// The skinned button of the component library; until it is there, a plain
// captioned button with the same basic properties takes its place.
#pragma once

#if __has_include("components/calyramanagerbutton.h")
#include "components/calyramanagerbutton.h"
#else
#include "platform/vcl/controls.h"

class TCalyraManagerButton : public TCustomControl {
public:
    explicit TCalyraManagerButton(TComponent *Owner) : TCustomControl(Owner) {}
    AnsiString ClassName() const override { return "TCalyraManagerButton"; }
    void SetCaption(const WideString &c) override
    {
        TCustomControl::SetCaption(c);
        Invalidate();
    }

protected:
    void Paint() override
    {
        TCanvas *canvas = GetCanvas();
        canvas->Brush()->Color = GetEnabled() ? TColor(0xF0F0F0) : TColor(0xD0D0D0);
        canvas->FillRect(Rect(0, 0, GetWidth(), GetHeight()));
        canvas->Brush()->Color = TColor(0x808080);
        canvas->FrameRect(Rect(0, 0, GetWidth(), GetHeight()));
        canvas->Brush()->Style = bsClear;
        canvas->Font()->SetColor(GetEnabled() ? clBlack : clGray);
        const WideString &t = GetCaption();
        canvas->TextOut((GetWidth() - canvas->TextWidth(t)) / 2, (GetHeight() - canvas->TextHeight(t)) / 2, t);
        canvas->Brush()->Style = bsSolid;
    }
};
#endif
