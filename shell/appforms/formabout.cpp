/*
 * Builds the frameless about box and animates its credits. The constructor loads the pictures and
 * turns the credits picture into one grey byte per pixel. A 40 ms timer then redraws
 * ImageScrolling from the hidden background and those bytes. credits::Compose darkens background
 * pixels row by row along a perspective crawl, choosing the source row of each screen row from the
 * elapsed time. Time comes from Tick, which SetAboutTickSource can replace. Hiding the form stops
 * the timer; RestartCredits starts the crawl from its first row.
 */
#include "formabout.h"

#include "components/calyramanagerbutton.h"
#include "components/programfile.h"
#include "platform/win/input.h"
#include "services/externalapp.h"

#include <QImage>

#include <chrono>
#include <cmath>

TFormAbout *FormAbout = nullptr;

namespace {

// When set, this replaces the steady clock as Tick's source.
std::function<uint32_t()> s_tickSource;

uint32_t Tick()
{
    if (s_tickSource)
        return s_tickSource();
    using namespace std::chrono;
    // Milliseconds truncated to 32 bits, so the count wraps after 2^32 ms (about 49.7 days).
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// An image-only button: empty caption, picture from a file, hint shown, and a click sound.
TCalyraManagerButton *MakeButton(TFormAbout *Form, const char16_t *Name, int L, int T, int W, int H,
                                 const char16_t *Picture, const char16_t *Hint)
{
    auto *b = new TCalyraManagerButton(Form);
    b->SetName(Name);
    b->SetParent(Form);
    b->SetBounds(L, T, W, H);
    b->SetCaption(WideString());
    b->SetGDIplusFileName(Picture);
    b->SetHint(Hint);
    b->SetShowHint(true);
    b->Sound = u".\\Sounds\\Click.wav";
    return b;
}

} // namespace

void SetAboutTickSource(std::function<uint32_t()> Source)
{
    s_tickSource = std::move(Source);
}

AnsiString AboutWebAddress()
{
    return AnsiString(CALYRA_WEB_ADDRESS);
}

namespace credits {

int SourceRow(uint32_t Elapsed, int R)
{
    // C++ division truncates toward zero and the remainder keeps the sign
    // of the dividend, which leaves the rows above the crawl empty.
    const int64_t s = (int64_t(Elapsed / 20) - 16000 / (R + 1) + 128) % 1200;
    return (s >= 0 && s < kCreditsHeight) ? int(s) : -1;
}

int Wobble(int R)
{
    // A sideways shift of the source column, at most about R / 40 pixels. For R = 100: 10000 / 6 =
    // 1666, and sin(1666π/1024) ≈ -0.92; times 2.5 that truncates to -2.
    return int(std::sin(double(R * R / 6) * M_PI / 1024.0) * R * 0.025);
}

int TargetColumn(int I, int R)
{
    // Squeezes far rows toward the middle. At R = 159, columns 4 to 251 land on about 0 to 249. At
    // R = 0, the same columns land on 87 to 164, which gives the crawl its trapezoid.
    return ((88 * (159 - R)) >> 5) / 5 + (((159 - R) * ((I * 80) >> 8) + I * R) >> 5) / 5;
}

int Darkening(int D, int R)
{
    // Roughly D * R / 160, so far rows fade. With D = 255, row 159 gives 253 but row 16 gives 25.
    return ((D * R) >> 5) / 5;
}

std::unique_ptr<TBitmap> Compose(const TBitmap &Background, const std::vector<uint8_t> &Credits, uint32_t Elapsed)
{
    auto out = std::make_unique<TBitmap>();
    QImage image = Background.Image().convertToFormat(QImage::Format_RGB888);
    // A mismatch, including empty credit bytes, returns the background unchanged except for the
    // RGB888 conversion.
    if (image.width() != kWidth || image.height() != kRows ||
        Credits.size() != size_t(kWidth) * size_t(kCreditsHeight)) {
        out->SetImage(image);
        return out;
    }
    for (int r = 0; r < kRows; ++r) {
        const int s = SourceRow(Elapsed, r);
        if (s < 0)
            continue;
        const int w = Wobble(r);
        const uint8_t *source = Credits.data() + size_t(s) * kWidth;
        uint8_t *line = image.scanLine(r);
        // At far rows several source columns can land on the same x, and their darkening adds up.
        for (int i = 4; i <= 251; ++i) {
            // Darker credit pixels (low grey) give a larger d, so they darken the background more.
            const int d = 255 - source[i + w];
            const int x = TargetColumn(i, r);
            const int v = Darkening(d, r);
            if (x < 0 || x >= kWidth || v <= 0)
                continue;
            for (int c = 0; c < 3; ++c) {
                uint8_t &byte = line[x * 3 + c];
                // Each colour channel is lowered by v and clamped at 0.
                byte = uint8_t(std::max(0, int(byte) - v));
            }
        }
    }
    out->SetImage(image);
    return out;
}

} // namespace credits

TFormAbout::TFormAbout(TComponent *Owner) : TFramelessForm(Owner, htPicture)
{
    SetName(u"FormAbout");
    SetCaption(u"FormAbout");
    SetAlphaBlendValue(128);
    SetStayOnTop(this, true);
    DoubleBuffered = true;
    SetBounds(0, 0, 501, 362);
    // KeyPreview lets FormKeyDown see Escape even when a button has the focus.
    KeyPreview = true;

    auto image = [this](const char16_t *Name, int L, int T, int W, int H, const char16_t *File) {
        auto *i = new TImage(this);
        i->SetName(Name);
        i->SetParent(this);
        i->SetBounds(L, T, W, H);
        if (File)
            i->LoadPicture(WideString::FromUtf8(ResolveProgramRelativeName(File)));
        return i;
    };
    ImageAboutJPEG = image(u"ImageAboutJPEG", 0, 0, 505, 369, u".\\Resources\\About.jpg");
    ImageCreditsBackground = image(u"ImageCreditsBackground", 0, 0, 256, 160, u".\\Resources\\CreditsBackground.bmp");
    ImageCreditsBackground->SetVisible(false);
    ImageCreditsJPEG = image(u"ImageCreditsJPEG", 0, 0, 256, 1024, u".\\Resources\\Credits.jpg");
    ImageCreditsJPEG->SetVisible(false);
    ImageAbout = image(u"ImageAbout", 0, 0, 505, 369, nullptr);
    ImageAbout->SetVisible(false);
    ImageAbout->SetPicture(ImageAboutJPEG->GetPicture());
    ImageCredits = image(u"ImageCredits", 0, 0, 256, 1024, nullptr);
    ImageCredits->SetVisible(false);
    ImageCredits->SetPicture(ImageCreditsJPEG->GetPicture());
    ImageScrolling = image(u"ImageScrolling", 218, 178, 334, 209, nullptr);
    ImageScrolling->SetStretch(true);
    ImageScrolling->SetPicture(ImageCreditsBackground->GetPicture());

    // One grey byte per pixel of the credits.
    if (const TBitmap *c = ImageCredits->GetPicture();
        c && c->GetWidth() == credits::kWidth && c->GetHeight() == credits::kCreditsHeight) {
        // When the picture is missing or has another size, FCreditsBytes stays empty and Compose
        // shows the plain background.
        const QImage grey = c->Image().convertToFormat(QImage::Format_Grayscale8);
        FCreditsBytes.resize(size_t(credits::kWidth) * credits::kCreditsHeight);
        for (int y = 0; y < credits::kCreditsHeight; ++y)
            std::copy_n(grey.constScanLine(y), credits::kWidth, FCreditsBytes.data() + size_t(y) * credits::kWidth);
    }

    LabelVersion = new TVersionLabel(this);
    LabelVersion->SetName(u"LabelVersion");
    LabelVersion->SetParent(this);
    LabelVersion->SetBounds(10, 184, 183, 67);
    LabelVersion->Alignment = taRightJustify;
    LabelVersion->Transparent = false;
    LabelVersion->SetColor(TColor(3552952));
    LabelVersion->GetFont()->SetName(u"Lucida Sans");
    LabelVersion->GetFont()->SetHeight(-20);
    LabelVersion->GetFont()->SetColor(clWhite);

    CalyraManagerButtonCalyraOnline =
        MakeButton(this, u"CalyraManagerButtonCalyraOnline", 8, 324, 185, 25,
                   u".\\Resources\\CalyraNetworkHyperlinkV2.png", u"Click to visit Calyra website");
    CalyraManagerButtonCalyraOnline->OnClick = [this](TObject *s) { CalyraManagerButtonCalyraOnlineClick(s); };
    CalyraManagerButtonClose =
        MakeButton(this, u"CalyraManagerButtonClose", 460, 13, 25, 25, u".\\Resources\\SmallButtonClose.png", u"Close");
    CalyraManagerButtonClose->OnClick = [this](TObject *s) { CalyraManagerButtonCloseClick(s); };

    TimerScrolling = new TTimer(this);
    TimerScrolling->SetName(u"TimerScrolling");
    TimerScrolling->SetEnabled(false);
    // The timer fires every 40 ms, 25 frames per second; it stays off until RestartCredits.
    TimerScrolling->SetInterval(40);
    TimerScrolling->OnTimer = [this](TObject *s) { TimerScrollingTimer(s); };

    OnHide = [this](TObject *s) { FormHide(s); };
    OnKeyDown = [this](TObject *s, uint16_t &Key, TShiftState Shift) { FormKeyDown(s, Key, Shift); };

    // Centred on the work area's size (its origin not added).
    const TRect area = ScreenWorkArea();
    SetBounds((area.Width() - GetWidth()) / 2, (area.Height() - GetHeight()) / 2, GetWidth(), GetHeight());
}

TFormAbout::~TFormAbout()
{
    // The global is cleared only when it points to this form, so deleting some other instance
    // leaves it alone.
    if (FormAbout == this)
        FormAbout = nullptr;
}

int TFormAbout::HitTest(int X, int Y) const
{
    TControl *c = ControlAtPos(X, Y, false);
    // HTCAPTION over the picture or the scroll area lets the user drag the frameless window there;
    // every other control gets HTCLIENT, so the buttons still take clicks.
    return (c && (c == ImageAboutJPEG || c == ImageScrolling)) ? HTCAPTION : HTCLIENT;
}

void TFormAbout::DrawCredits(uint32_t Elapsed)
{
    const TBitmap *background = ImageCreditsBackground->GetPicture();
    // Without a background picture, nothing is drawn and ImageScrolling keeps what it showed.
    if (!background)
        return;
    std::unique_ptr<TBitmap> frame = credits::Compose(*background, FCreditsBytes, Elapsed);
    ImageScrolling->SetPicture(frame.get());
    ImageScrolling->SetVisible(true);
}

void TFormAbout::TimerScrollingTimer(TObject *)
{
    if (GetVisible()) {
        // Ticks never overlap: the timer waits while the credits are drawn.
        TimerScrolling->SetEnabled(false);
        // The first tick after a hide or a restart records the start, so the crawl begins at
        // Elapsed 0.
        if (!FRunning) {
            FStartTick = Tick();
            FRunning = true;
        }
        // Unsigned: right across a wrap of the tick count.
        DrawCredits(Tick() - FStartTick);
        TimerScrolling->SetEnabled(true);
    } else {
        // While hidden, the crawl is reset, so the next visible tick starts it over.
        ImageScrolling->SetVisible(false);
        FRunning = false;
    }
}

void TFormAbout::RestartCredits()
{
    // Drawing one frame now shows the start without waiting a tick; enabling the timer afterwards
    // covers the case where the form was hidden.
    FRunning = false;
    TimerScrollingTimer(this);
    TimerScrolling->SetEnabled(true);
}

void TFormAbout::FormHide(TObject *)
{
    // Stops the ticks and resets the crawl for the next showing.
    TimerScrolling->SetEnabled(false);
    FRunning = false;
}

void TFormAbout::FormKeyDown(TObject *, uint16_t &Key, TShiftState)
{
    if (Key == VK_ESCAPE)
        Close();
}

void TFormAbout::CalyraManagerButtonCalyraOnlineClick(TObject *)
{
    // Hands the same web address to OpenWithDesktop as both a narrow and a wide string, with the
    // ".htm" extension.
    OpenWithDesktop(this, ".htm", AboutWebAddress(), AboutWebAddress().ToWide());
}

void TFormAbout::CalyraManagerButtonCloseClick(TObject *)
{
    Close();
}
