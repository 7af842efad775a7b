// The class library's picture buttons: the bitmap button (a push button with
// a glyph beside its caption) and the speed button (a windowless button,
// flat or raised, that can stay down as one of a group).
//
// A glyph is a strip of NumGlyphs pictures of equal width side by side: the
// first is the normal look, the second (when there is one) the disabled
// look. A glyph without any transparent pixel takes the colour of its
// bottom-left pixel as transparent, as the class library does.
#pragma once

#include "stdctrls.h"

#include <memory>

class QImage;

class TBitBtn : public TTntButton {
public:
    explicit TBitBtn(TComponent *Owner);
    ~TBitBtn() override;
    AnsiString ClassName() const override { return "TBitBtn"; }

    // A copy of Source (null or empty: no glyph).
    void SetGlyph(const TBitmap *Source);
    const TBitmap *GetGlyph() const { return m_glyph.get(); }
    int GetNumGlyphs() const { return m_numGlyphs; }
    // 1 to 4; other values count as 1.
    void SetNumGlyphs(int Value);

protected:
    void EnabledChanged() override;

private:
    void ShowGlyph();
    std::unique_ptr<TBitmap> m_glyph;
    int m_numGlyphs = 1;
};

// A windowless button. Flat draws no frame until it is pressed or down.
// With GroupIndex 0 it springs back; with another GroupIndex a click puts
// it down and raises the other speed buttons of the same parent with the
// same GroupIndex, and a click on a down button raises it only when
// AllowAllUp is set. OnClick runs on every click.
class TSpeedButton : public TGraphicControl {
public:
    explicit TSpeedButton(TComponent *Owner);
    ~TSpeedButton() override;
    AnsiString ClassName() const override { return "TSpeedButton"; }

    void SetGlyph(const TBitmap *Source);
    const TBitmap *GetGlyph() const { return m_glyph.get(); }
    int GetNumGlyphs() const { return m_numGlyphs; }
    void SetNumGlyphs(int Value);
    bool GetFlat() const { return m_flat; }
    void SetFlat(bool Value);
    int GetGroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int Value);
    bool GetAllowAllUp() const { return m_allowAllUp; }
    void SetAllowAllUp(bool Value);
    bool GetDown() const { return m_down; }
    // Ignored while GroupIndex is 0; down raises the group's others.
    void SetDown(bool Value);
    // True while the mouse holds the button pressed.
    bool GetPressed() const { return m_pressed; }
    // Clicks the button as the user does.
    void Click() override;

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    std::unique_ptr<TBitmap> m_glyph;
    int m_numGlyphs = 1;
    bool m_flat = false;
    int m_groupIndex = 0;
    bool m_allowAllUp = false;
    bool m_down = false;
    bool m_pressed = false;
};

// The Unicode speed button; the same control under its own class name.
class TTntSpeedButton : public TSpeedButton {
public:
    explicit TTntSpeedButton(TComponent *Owner) : TSpeedButton(Owner) {}
    AnsiString ClassName() const override { return "TTntSpeedButton"; }
};

// Platform-internal: picture Index (0-based) of a glyph strip of NumGlyphs
// pictures, with the transparency rule above; a null image when Glyph is
// empty or Index is outside the strip.
QImage GlyphImage(const TBitmap *Glyph, int NumGlyphs, int Index);
