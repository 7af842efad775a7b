// The class library's labels, picture and status bar, and modal forms, as
// far as the program's dialogs need them.
#pragma once

#include "forms.h"

#include <memory>
#include <vector>

// A text on its parent's surface (no window): Alignment, Layout (top,
// vertically centred or bottom), WordWrap and Transparent as the class
// library has them. CR LF in the caption breaks the line.
class TLabel : public TGraphicControl {
public:
    explicit TLabel(TComponent *Owner);
    AnsiString ClassName() const override { return "TLabel"; }
    void SetCaption(const WideString &c) override;
    // The size the caption takes when the label is Width pixels wide, laid
    // out as it is painted: the widest line and the height of all lines.
    // 0 x 0 for an empty caption.
    TPoint TextExtentAt(int Width) const;

    TAlignment Alignment = taLeftJustify;
    TTextLayout Layout = tlTop;
    bool WordWrap = false;
    // With WordWrap, a word wider than the label (a long path) is broken
    // where the line is full instead of running past the label's edge.
    bool BreakLongWords = false;
    bool Transparent = true;

protected:
    void Paint() override;
};

// The Unicode label; the same control under its own class name.
class TTntLabel : public TLabel {
public:
    explicit TTntLabel(TComponent *Owner) : TLabel(Owner) {}
    AnsiString ClassName() const override { return "TTntLabel"; }
};

// A picture in the control, clipped to it; no picture draws nothing. At
// its own size in the top-left corner unless: Stretch fills the control;
// Proportional keeps the picture's shape, shrinking one that does not fit
// (and, with Stretch, enlarging one that does) to the largest size that
// fits; Center centres the result in the control.
class TImage : public TGraphicControl {
public:
    explicit TImage(TComponent *Owner);
    ~TImage() override;
    AnsiString ClassName() const override { return "TImage"; }
    // A copy of Source (null: none).
    void SetPicture(const TBitmap *Source);
    const TBitmap *GetPicture() const { return m_picture.get(); }
    // Loads the picture from a file (as TBitmap::LoadFromFile); false and
    // no picture when it cannot be read.
    bool LoadPicture(const WideString &FileName);

    bool GetStretch() const { return m_stretch; }
    void SetStretch(bool Value);
    bool GetProportional() const { return m_proportional; }
    void SetProportional(bool Value);
    bool GetCenter() const { return m_center; }
    void SetCenter(bool Value);
    // Where the picture is drawn in client coordinates; empty without one.
    TRect DestRect() const;

protected:
    void Paint() override;

private:
    std::unique_ptr<TBitmap> m_picture;
    bool m_stretch = false;
    bool m_proportional = false;
    bool m_center = false;
};

// The rectangle a picture of w x h takes in a client area of cw x ch under
// TImage's Stretch, Proportional and Center rules.
TRect ImageDestRect(int w, int h, int cw, int ch, bool Stretch, bool Proportional, bool Center);

// A status bar of text panels side by side, each Width pixels wide, filled
// with the bar's colour and drawn in its font.
class TStatusBar : public TCustomControl {
public:
    explicit TStatusBar(TComponent *Owner);
    AnsiString ClassName() const override { return "TStatusBar"; }
    struct Panel {
        WideString Text;
        int Width = 50;
        TAlignment Alignment = taLeftJustify;
    };
    std::vector<Panel> Panels;
    void SetPanelText(int Index, const WideString &Text);

protected:
    void Paint() override;
};

// Keeps Form above the program's other windows (fsStayOnTop).
void SetStayOnTop(TForm *Form, bool Value);

// The work area of the primary screen (the screen without panels).
TRect ScreenWorkArea();

// Modal result values of the class library.
enum : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };

// Shows Form and runs the event loop until EndModal is called for it (or the
// form is hidden); returns the result given to EndModal, mrCancel when the
// form was closed otherwise. Other windows of the program take no input
// meanwhile.
int ShowModal(TForm *Form);
// Ends the modal loop of Form with Result; nothing when Form runs none.
void EndModal(TForm *Form, int Result);
// True while Form runs a modal loop.
bool IsModal(const TForm *Form);
// True when Form's modal loop was ended (EndModal) and returns at its next
// turn; false when it runs on, or runs none.
bool IsModalEnding(const TForm *Form);
