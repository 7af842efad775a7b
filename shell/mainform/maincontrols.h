// The plain controls of the main window that the component library does not
// provide: the status bar's texts and the work area's outline.
#pragma once

#include "platform/vcl/controls.h"

// A one-line text; Alignment 0 left, 1 right, 2 centred.
class TMainStatusText : public TGraphicControl {
public:
    explicit TMainStatusText(TComponent *Owner) : TGraphicControl(Owner) {}
    AnsiString ClassName() const override { return "TTntStaticText"; }
    void SetCaption(const WideString &c) override;
    int Alignment = 0;

protected:
    void Paint() override;
};

// A rectangle outline in the pen colour (the work area's frame).
class TMainShape : public TGraphicControl {
public:
    explicit TMainShape(TComponent *Owner) : TGraphicControl(Owner) {}
    AnsiString ClassName() const override { return "TShape"; }
    TColor PenColor = 0x808080;

protected:
    void Paint() override;
};
