// The program's skinned push button. It paints itself from a picture of
// nine state images stacked vertically (normal, hover, pressed, the same
// three selected, disabled, and two focus overlays), or as a grey gradient
// box without a picture; transparent pixels of the picture are outside the
// button. It tracks the mouse itself, clicks on Enter, Space (at release)
// and its accelerator, plays its click sound before OnClick and can paint
// its parent's background under itself for pictures with soft edges. The
// second click of a double click presses it only when the first one did:
// a button that takes the place of another under the pointer (Cancel for
// Check, Restore for Maximize) is not pressed by a double click on that one.
#pragma once

#include "platform/gdiplus/gdiplus.h"
#include "platform/vcl/controls.h"

#include <memory>
#include <vector>

// Where the picture's bands go and which picture pixel a client point
// reads: shared by painting and hit testing.
struct TButtonSkinGeometry {
    int PictureWidth = 0;   // pw
    int PictureHeight = 0;  // ph
    int ButtonWidth = 0;
    bool StretchX = false;
    // A button wider or taller than a band keeps its size: the band is
    // stretched over it in nine slices (the corner slices as drawn, the
    // edges and the middle stretched).
    bool Fit = false;
    int ButtonHeight = 0;

    // h = ph / 9; rows left over at the bottom are never drawn.
    int BandHeight() const { return PictureHeight / 9; }
    struct Draw {
        gdiplus::RectI Source;
        gdiplus::RectI Dest;
    };
    // The draws of band n with the top-left corner at (X, Y), in order.
    std::vector<Draw> BandDraws(int Band, int X, int Y) const;
    // The picture column that client column X reads in the hit test;
    // kOpaque when the point counts as opaque without reading, kOutside
    // when it is transparent (the last drawn column and beyond).
    static constexpr int kOpaque = -1000000;
    static constexpr int kOutside = -1000001;
    int HitColumn(int X) const;
    // The row of band 0 that client row Y reads; kOutside for the last
    // drawn row and beyond.
    int HitRow(int Y) const;
    // A rectangle given on the picture (such as the caption's) where it
    // lands on the button: it keeps its distances to the band's edges, so
    // it grows as much as the band is stretched.
    gdiplus::RectF MapRect(int Left, int Top, int Width, int Height) const;
    bool StretchesX() const { return StretchX || (Fit && ButtonWidth > PictureWidth); }
    bool StretchesY() const { return Fit && ButtonHeight > BandHeight(); }
};

class TCalyraManagerButton : public TCustomControl {
public:
    explicit TCalyraManagerButton(TComponent *Owner);
    ~TCalyraManagerButton() override;
    AnsiString ClassName() const override { return "TCalyraManagerButton"; }

    // Copies the look of another button; EConvertError for anything else.
    virtual void Assign(TObject *Source);

    void SetCaption(const WideString &Value) override;
    void SetEnabled(bool Value) override;

    bool GetMouseInside() const { return MouseInside; }
    bool GetHideFocusRect() const { return HideFocusRect; }
    void SetHideFocusRect(bool Value);
    bool GetSelected() const { return Selected; }
    void SetSelected(bool Value);
    const WideString &GetPictureFileName() const { return PictureFileName; }
    // Loads the picture (a name beginning with ".\" lies beside the
    // program); a picture that cannot be loaded leaves the gradient look.
    void SetGDIplusFileName(const WideString &Value);
    bool GetComplexBackground() const { return ComplexBackground; }
    void SetComplexBackground(bool Value);
    bool GetStretchX() const { return StretchX; }
    void SetStretchX(bool Value);
    int GetTextAlphaChannel() const { return TextAlphaChannel; }
    // Clamped to 0 .. 255.
    void SetTextAlphaChannel(int Value);
    TFont *GetDownFont() const { return DownFont.get(); }
    void SetDownFont(const TFont *Value);

    int GetTextLeft() const { return TextLeft; }
    int GetTextTop() const { return TextTop; }
    int GetTextWidth() const { return TextWidth; }
    int GetTextHeight() const { return TextHeight; }
    int GetDownTextLeft() const { return DownTextLeft; }
    int GetDownTextTop() const { return DownTextTop; }
    int GetDownTextWidth() const { return DownTextWidth; }
    int GetDownTextHeight() const { return DownTextHeight; }
    void SetTextLeft(int Value);
    void SetTextTop(int Value);
    void SetTextWidth(int Value);
    void SetTextHeight(int Value);
    void SetDownTextLeft(int Value);
    void SetDownTextTop(int Value);
    void SetDownTextWidth(int Value);
    void SetDownTextHeight(int Value);

    // In a dialog (TForm::DialogKey): Return clicks the Default button while
    // the keyboard is on no other button, Escape the Cancel button; a hidden
    // or disabled button is not clicked. Return clicks a button that has the
    // keyboard, whatever these say.
    bool Default = false;
    bool Cancel = false;
    // Sound file played on every click; empty for none.
    WideString Sound;
    // Fired once per click, after the click sound.
    TNotifyEvent OnClick;

    // Repaints the whole button at once.
    void UpdateAspect();
    // Draws the whole button into DC with its top-left corner at (X, Y).
    void PaintTo(HDC DC, int X, int Y);
    // Paints what lies under the button: the parent's background and the
    // overlapping sibling windows (other skinned buttons excepted).
    void DrawParentBackground(HDC DC, int X, int Y);
    // Opacity 0 .. 255 of client point (X, Y); 128 or more is the button.
    int GetAlphaChannel(int X, int Y) const;
    void DoClickSound(TObject *Sender);

    bool Internal_OnMouseEnter(TObject *Sender, TShiftState Shift, int X, int Y);
    void Internal_OnMouseLeave(TObject *Sender);
    bool Internal_OnMouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    bool Internal_OnMouseUp(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

    // The state image shown now (0 .. 6), and the focus overlay (7, 8) or -1.
    int StateBand() const;
    int FocusBand() const;
    bool GetPressed() const { return FPressed; }
    bool GetKeyPressed() const { return FKeyPressed; }
    bool HasPicture() const { return FBitmap != nullptr; }
    TButtonSkinGeometry Geometry() const;

protected:
    // The installed window procedure; what it does not consume goes on to
    // the previous one.
    void InterceptMessages(TMessage &Message);
    // Hidden or disabled, the button forgets the first click of a double
    // click.
    void VisibleChanged() override;
    void EnabledChanged() override;

private:
    void Clicked(TObject *Sender);
    bool FocusMarkApplies() const;
    void PaintGradient(gdiplus::Graphics &g, int X, int Y);
    void PaintCaption(gdiplus::Graphics &g, int X, int Y);
    void SetCaptionRect(int &Field, int Value);

    bool FPressed = false;
    bool FKeyPressed = false;
    // The last press of the left button was taken here, and nothing since
    // (leaving, hiding, disabling) makes a double click its second half.
    bool FFirstClickHere = false;
    bool MouseInside = false;
    bool HideFocusRect = false;
    bool Selected = false;
    WideString PictureFileName;
    gdiplus::Graphics *FGraphics = nullptr;
    std::unique_ptr<gdiplus::Bitmap> FBitmap;
    bool FGdiplusStarted = false;
    uintptr_t FGdiplusToken = 0;
    TWndMethod FOldWindowProc;
    int TextLeft = 0, TextTop = 0, TextWidth = 0, TextHeight = 0;
    int DownTextLeft = 0, DownTextTop = 0, DownTextWidth = 0, DownTextHeight = 0;
    int TextAlphaChannel = 255;
    bool StretchX = false;
    std::unique_ptr<TFont> DownFont;
    bool FTrackingLeave = false;
    bool ComplexBackground = false;
};
