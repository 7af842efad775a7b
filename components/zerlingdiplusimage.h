// A light (windowless) control that shows one picture file, blending PNG
// pictures with alpha onto the window behind it. It can stretch the
// picture horizontally in three slices, shows a grey gradient placeholder
// without a picture, prints a shadowed caption over itself and hands the
// focus to a linked control when clicked.
#pragma once

#include "platform/gdiplus/gdiplus.h"
#include "platform/vcl/controls.h"

#include <memory>

class TZerlinGDIplusImage : public TGraphicControl {
public:
    explicit TZerlinGDIplusImage(TComponent *Owner);
    ~TZerlinGDIplusImage() override;
    AnsiString ClassName() const override { return "TZerlinGDIplusImage"; }

    // Copies picture, hint, placement, size and StretchX of another picture
    // control; EConvertError for anything else.
    virtual void Assign(TObject *Source);

    const AnsiString &GetPictureFileName() const { return PictureFileName; }
    // Loads the picture at once (a name beginning with ".\" lies beside the
    // program); the control grows to the picture, never shrinks. A name that
    // does not load leaves the placeholder.
    void SetGDIplusFileName(const AnsiString &Name);
    bool GetStretchX() const { return StretchX; }
    void SetStretchX(bool Value);
    bool HasPicture() const { return FBitmap != nullptr; }

    // Receives the focus when the picture is clicked (not owned).
    TWinControl *LinkedControl = nullptr;
    // Caption drawn over the picture, white with a black shadow.
    WideString Text;

    // Draws the control into DC with its top-left corner at (X, Y).
    void PaintTo(HDC DC, int X, int Y);

protected:
    void Paint() override;
    void Click() override;

private:
    AnsiString PictureFileName;
    gdiplus::Graphics *FGraphics = nullptr;
    std::unique_ptr<gdiplus::Bitmap> FBitmap;
    bool FGdiplusStarted = false;
    bool StretchX = false;
    uintptr_t FGdiplusToken = 0;
};
