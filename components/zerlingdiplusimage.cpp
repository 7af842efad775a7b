/*
 * Shows one picture through GDI+ as a windowless control, or a grey gradient placeholder when no
 * picture is loaded. SetGDIplusFileName loads the bitmap and grows the control to fit it. Paint
 * passes the canvas handle to PaintTo, which draws the picture whole or stretched in three slices,
 * then a centred caption. GDI+ is started in the constructor and shut down in the destructor only
 * if the start succeeded. PaintTo draws nothing without GDI+, and FGraphics points at a live
 * Graphics only while PaintTo runs.
 */
#include "zerlingdiplusimage.h"

#include "programfile.h"

#include "platform/files/hostpath.h"

#include <algorithm>

TZerlinGDIplusImage::TZerlinGDIplusImage(TComponent *Owner) : TGraphicControl(Owner)
{
    // The result is kept so that the destructor shuts down only a GDI+ that started and PaintTo
    // can skip drawing without it.
    FGdiplusStarted = gdiplus::Startup(&FGdiplusToken) == gdiplus::Ok;
    if (!PictureFileName.IsEmpty())
        SetGDIplusFileName(PictureFileName);
    Invalidate();
}

TZerlinGDIplusImage::~TZerlinGDIplusImage()
{
    // The bitmap is released before GDI+ is shut down, since GDI+ objects must not outlive the
    // shutdown.
    FBitmap.reset();
    FGraphics = nullptr;
    if (FGdiplusStarted)
        gdiplus::Shutdown(FGdiplusToken);
}

void TZerlinGDIplusImage::SetGDIplusFileName(const AnsiString &Name)
{
    PictureFileName = Name;
    FBitmap.reset();
    if (!Name.IsEmpty()) {
        gdiplus::Status status = gdiplus::GenericError;
        FBitmap = gdiplus::Bitmap::FromFile(hostpath::FromHost(ResolveProgramRelativeName(Name.ToWide())), &status);
        // Only a load that reports Ok keeps a bitmap; any other status leaves the placeholder.
        if (status != gdiplus::Ok)
            FBitmap.reset();
    }
    if (FBitmap)
        SetBounds(m_left, m_top, std::max(GetWidth(), FBitmap->GetWidth()), std::max(GetHeight(), FBitmap->GetHeight()));
    Invalidate();
}

void TZerlinGDIplusImage::SetStretchX(bool Value)
{
    if (Value == StretchX)
        return;
    StretchX = Value;
    Invalidate();
}

void TZerlinGDIplusImage::Paint()
{
    if (GetCanvas()->HandleAllocated())
        PaintTo(GetCanvas()->GetHandle(), 0, 0);
}

void TZerlinGDIplusImage::PaintTo(HDC DC, int X, int Y)
{
    if (!FGdiplusStarted || !DC)
        return;
    const int pw = FBitmap ? FBitmap->GetWidth() : 0, ph = FBitmap ? FBitmap->GetHeight() : 0;
    const int h = FBitmap ? ph : GetHeight();
    const int w = (FBitmap && StretchX) ? pw : GetWidth();
    gdiplus::Graphics g(DC);
    FGraphics = &g;
    if (FBitmap && StretchX) {
        // For example, pw=90 and W=200 give L=30 and M=30: each 30-pixel end is copied unscaled,
        // and the middle 30 pixels are stretched over 140.
        const int W = std::max(GetWidth(), pw), L = pw / 3, M = pw - 2 * L;
        g.DrawImage(*FBitmap, {X, Y, L, h}, 0, 0, L, h);
        g.DrawImage(*FBitmap, {X + W - L, Y, L, h}, pw - L, 0, L, h);
        g.DrawImage(*FBitmap, {X + L, Y, W - 2 * L, h}, L, 0, M, h);
    } else if (FBitmap) {
        g.DrawImage(*FBitmap, {X, Y, pw, ph}, 0, 0, pw, ph);
    } else {
        gdiplus::RectF r{float(X), float(Y), float(w - 1), float(h - 1)};
        g.FillLinearGradient(r, gdiplus::MakeARGB(255, 160, 160, 160), gdiplus::MakeARGB(255, 48, 48, 48), 30.0f);
        g.DrawRectangle(r, gdiplus::MakeARGB(255, 0, 0, 0), 1.0f);
    }
    if (!Text.IsEmpty()) {
        gdiplus::StringFormat format;
        format.Alignment = gdiplus::StringAlignmentCenter;
        format.LineAlignment = gdiplus::StringAlignmentCenter;
        // The caption is laid out over the picture; without one, over the
        // control's client rectangle.
        const int tw = FBitmap ? pw : GetWidth(), th = FBitmap ? ph : GetHeight();
        // The black copy is offset one pixel, and the white copy drawn over it leaves it as a
        // shadow.
        g.DrawString(Text, "Arial", 10.0f, gdiplus::FontStyleRegular, {1, 1, float(tw + 1), float(th + 1)}, format,
                     gdiplus::MakeARGB(255, 0, 0, 0));
        g.DrawString(Text, "Arial", 10.0f, gdiplus::FontStyleRegular, {0, 0, float(tw), float(th)}, format,
                     gdiplus::MakeARGB(255, 255, 255, 255));
    }
    FGraphics = nullptr;
}

void TZerlinGDIplusImage::Click()
{
    if (LinkedControl)
        LinkedControl->SetFocus();
    TGraphicControl::Click();
}

void TZerlinGDIplusImage::Assign(TObject *Source)
{
    auto *src = dynamic_cast<TZerlinGDIplusImage *>(Source);
    if (!src) {
        AnsiString name = Source ? Source->ClassName() : AnsiString("nil");
        throw EConvertError(WideString(AnsiString("Cannot assign ") + name + " to TZerlinGDIplusImage."));
    }
    // The picture is loaded first because loading may grow the control; the later SetWidth and
    // SetHeight then impose the source's exact size.
    SetGDIplusFileName(src->PictureFileName);
    SetShowHint(src->GetShowHint());
    SetHint(src->GetHint());
    SetAnchors(src->GetAnchors());
    SetAlign(src->GetAlign());
    SetVisible(src->GetVisible());
    SetWidth(src->GetWidth());
    SetHeight(src->GetHeight());
    StretchX = src->StretchX;
}
