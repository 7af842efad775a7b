/*
 * Emulates a player's monochrome screen in a TCalyraPicture. SetProduct makes a screen of the
 * model's size; SetTitle and SetPaintBox store their value and redraw the title band through
 * DrawHeader. ShowMessageText paints a message area below or over that band, and PaintTo stretches
 * the result onto the paint box. The constructor takes the font list and the destructor gives it
 * back after freeing the screen.
 */
#include "screenemu.h"

#include "screenpictures.h"

#include "platform/files/hostpath.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/extctrls.h"

namespace {

// Half of V rounded toward minus infinity.
int halfDown(int V) { return V >= 0 ? V / 2 : -((-V + 1) / 2); }

// Height in rows of both the filled band and the title picture laid over it.
constexpr int kBandHeight = 16;
constexpr int kMessageFont = 16;

} // namespace

TFormScreenEmu::TFormScreenEmu(TComponent *Owner) : TForm(Owner)
{
    SetName(u"FormScreenEmu");
    m_titleFont = 12;
    AcquireDeviceFonts();
    const std::string fonts = hostpath::FindNoCase(hostpath::ProgramFolder(), "Fonts");
    // A failed scan leaves the fonts loaded so far; the preview goes on.
    m_fontListFailed = !LoadDeviceFonts(hostpath::FromHost(fonts));
    if (m_fontListFailed)
        ShowMessage(u"Error while loading font list");
    // Builds the first screen and, through SetTitle, draws its header; before this m_screen is
    // null and DrawHeader returns at once.
    SetProduct(this, 5);
    DrawHeader();
}

TFormScreenEmu::~TFormScreenEmu()
{
    m_screen.reset();
    ReleaseDeviceFonts();
}

void TFormScreenEmu::SetProduct(TObject *, int AProduct)
{
    m_product = AProduct;
    int width = 100, height = 64;
    m_titleFont = 12;
    if (AProduct == 3) {
        width = 128;
        m_titleFont = 16;
    } else if (AProduct == 5) {
        width = 80;
        height = 126;
        m_titleFont = 16;
    }
    m_screen = std::make_unique<TCalyraPicture>(width, height, 0);
    SetTitle(this, m_title);
}

void TFormScreenEmu::SetTitle(TObject *, const WideString &ATitle)
{
    m_title = ATitle;
    DrawHeader();
}

void TFormScreenEmu::SetPaintBox(TObject *, TPaintBox *ABox)
{
    m_paintBox = ABox;
    SetTitle(this, m_title);
}

void TFormScreenEmu::DrawHeader()
{
    if (!m_screen)
        return;
    const int width = m_screen->GetWidth();
    const TCalyraPicture band(width, kBandHeight, 1);
    m_screen->Draw(0, 0, &band, false);
    const TCalyraPicture idle(ScreenIdlePicture, ScreenPictureWidth, ScreenPictureHeight);
    // Centres the 80-column idle picture: a 128-column screen puts it at x 24, 100 at x 10, 80 at
    // x 0.
    m_screen->Draw(halfDown(width - ScreenPictureWidth), 0, &idle, false);
    TCalyraPicture title(width, kBandHeight, 0);
    const int textWidth = GetTextWidth(m_title, m_titleFont, 1);
    // A title wider than the screen gets a negative x rounded down: 85 columns on 80 gives
    // halfDown(-5) = -3.
    title.DrawText(halfDown(width - textWidth), 0, m_title, m_titleFont, 1);
    // The band is 16 rows: a 16-row title font starts one row above the
    // screen and loses its top row, as on the players.
    m_screen->Draw(0, 15 - m_titleFont, &title, true);
}

void TFormScreenEmu::ShowMessageText(TObject *, char AKind, const WideString &AText)
{
    DrawHeader();
    if (!m_screen)
        return;
    int top = 0, bottom = 0;
    // Each kind picks the rows its area covers; kind 1 spans rows 24 to 79, a 56-row area.
    switch (AKind) {
    case 0:
        top = 0, bottom = 79;
        break;
    case 1:
        top = 24, bottom = 79;
        break;
    case 2:
    case 4:
    case 5:
    case 6:
        top = 16, bottom = 79;
        break;
    case 3: {
        // Overwrites the header just drawn with the start-up screen.
        top = 40, bottom = 83;
        m_screen->Clear();
        const TCalyraPicture startup(ScreenStartupPicture, ScreenPictureWidth, ScreenPictureHeight);
        m_screen->Draw(0, 0, &startup, false);
        break;
    }
    case 7:
        top = 0, bottom = m_screen->GetHeight() - 1;
        break;
    // Unknown kinds leave only the freshly drawn header.
    default:
        return;
    }
    // The area starts blank, so the text replaces whatever those rows held.
    TCalyraPicture area(m_screen->GetWidth(), bottom - top + 1, 0);
    area.DrawTextBlock(AText, kMessageFont, 1, 1, 1, 1);
    m_screen->Draw(0, top, &area, false);
}

void TFormScreenEmu::PaintTo()
{
    if (m_paintBox && m_screen)
        m_screen->StretchDrawTo(m_paintBox->Canvas(), m_paintBox->GetClientRect());
}
