// The device-screen preview: what a player's monochrome screen shows, pixel
// for pixel, drawn with the players' own fonts: the route name in the title
// band and a visitor message. A form used as a drawing engine and never
// shown: each host creates one, hands it the paint box that shows the
// screen and calls PaintTo from that box's OnPaint.
#pragma once

#include "pictureemu.h"
#include "platform/vcl/forms.h"

#include <memory>

class TPaintBox;

class TFormScreenEmu : public TForm {
public:
    // Takes a reference to the shared font list and reads the "Fonts"
    // folder beside the program when no other preview holds the list; a
    // failed scan shows the plain message "Error while loading font list"
    // and the preview goes on with the fonts it has. Starts on product 5.
    explicit TFormScreenEmu(TComponent *Owner);
    // Frees the screen and gives the font list back.
    ~TFormScreenEmu() override;
    AnsiString ClassName() const override { return "TFormScreenEmu"; }

    // A cleared screen of the product's size (3: 128 x 64, 5: 80 x 126,
    // others 100 x 64) and its title font (12 for the others, else 16);
    // the header is drawn again.
    void SetProduct(TObject *Sender, int AProduct);
    // The title band's text; redraws the header.
    void SetTitle(TObject *Sender, const WideString &ATitle);
    // Where PaintTo draws (not owned; null: nowhere); redraws the header.
    void SetPaintBox(TObject *Sender, TPaintBox *ABox);
    // Draws message AKind (0 to 7 of its pack) below or over the header,
    // centred in the kind's area in font 16, up to four lines split at
    // CR LF. Other kinds draw the header only.
    void ShowMessageText(TObject *Sender, char AKind, const WideString &AText);
    // Shows the screen stretched over the paint box's whole client area;
    // nothing without a paint box. Called from the box's OnPaint.
    void PaintTo();
    // The title band: set band, idle picture centred, title XORed on it.
    void DrawHeader();

    const TCalyraPicture *GetScreen() const { return m_screen.get(); }
    int GetProduct() const { return m_product; }
    int GetTitleFont() const { return m_titleFont; }
    const WideString &GetTitle() const { return m_title; }
    TPaintBox *GetPaintBox() const { return m_paintBox; }
    // The font scan of the constructor failed.
    bool FontListFailed() const { return m_fontListFailed; }

private:
    std::unique_ptr<TCalyraPicture> m_screen;
    WideString m_title;
    int m_product = 0;
    int m_titleFont = 12;
    TPaintBox *m_paintBox = nullptr;
    bool m_fontListFailed = false;
};
