/*
 * The splash form holds the picture sized to its image, a hidden bitmap copy used when the form
 * paints into a device context, the version written on the picture and a 500 ms timer. The
 * constructor centres it on the work area and tells the progress box its height while it is
 * visible. Timer ticks add up in the timer's Tag until the form closes; closing re-enables the
 * main window and fades the splash out.
 */
#include "formsplash.h"

#include "components/programfile.h"
#include "dialogs/processboxform.h"
#include "shell/mainform/calyramanagermainform.h"
#include "shell/mainform/formanimation.h"

TFormSplash *FormSplash = nullptr;

namespace {
constexpr int kWidth = 498;
constexpr int kHeight = 361;
} // namespace

TPoint TFormSplash::Placement(int WorkWidth, int WorkHeight, int FormWidth, int FormHeight)
{
    // Integer halves: a 1920 x 1040 work area and a 498 x 361 form give (711, 339 - 100) = (711,
    // 239).
    return TPoint{(WorkWidth - FormWidth) / 2, (WorkHeight - FormHeight) / 2 - 100};
}

TFormSplash::TFormSplash(TComponent *Owner) : TFramelessForm(Owner, htNone)
{
    SetName(u"FormSplash");
    SetCaption(u"FormSplash");
    SetAlphaBlendValue(128);
    SetStayOnTop(this, true);
    SetBounds(0, 0, kWidth, kHeight);

    ImageSplashJPEG = new TImage(this);
    ImageSplashJPEG->SetName(u"ImageSplashJPEG");
    ImageSplashJPEG->SetParent(this);
    ImageSplashJPEG->LoadPicture(WideString::FromUtf8(ResolveProgramRelativeName(u".\\Resources\\Splash.jpg")));
    // Sized to its picture.
    const TBitmap *picture = ImageSplashJPEG->GetPicture();
    // When the picture did not load, the image keeps a 501 x 362 box.
    ImageSplashJPEG->SetBounds(0, 0, picture ? picture->GetWidth() : 501, picture ? picture->GetHeight() : 362);
    ImageSplashJPEG->OnMouseDown = [this](TObject *s, TMouseButton b, TShiftState sh, int x, int y) {
        ImageSplashJPEGMouseDown(s, b, sh, x, y);
    };

    ImageSplash = new TImage(this);
    ImageSplash->SetName(u"ImageSplash");
    ImageSplash->SetParent(this);
    ImageSplash->SetVisible(false);
    // Without a picture the hidden copy keeps its default bounds.
    ImageSplash->SetPicture(picture);
    if (picture)
        ImageSplash->SetBounds(0, 0, picture->GetWidth(), picture->GetHeight());

    LabelVersion = new TVersionStaticText(this);
    LabelVersion->SetName(u"LabelVersion");
    LabelVersion->SetParent(this);
    LabelVersion->SetBounds(6, 184, 187, 175);
    LabelVersion->SetAlignment(taRightJustify);
    LabelVersion->SetShowAccelChar(false);
    // Written on the picture.
    LabelVersion->Transparent = true;
    LabelVersion->GetFont()->SetName(u"Arial Black");
    LabelVersion->GetFont()->SetHeight(-15);
    LabelVersion->GetFont()->SetColor(clWhite);

    TimerSplash = new TTimer(this);
    TimerSplash->SetName(u"TimerSplash");
    TimerSplash->SetEnabled(false);
    TimerSplash->SetInterval(500);
    TimerSplash->OnTimer = [this](TObject *s) { TimerSplashTimer(s); };

    OnShow = [this](TObject *s) { FormShow(s); };

    const TRect area = ScreenWorkArea();
    const TPoint p = Placement(area.Width(), area.Height(), GetWidth(), GetHeight());
    // The work area's own left and top are not added, so the position is counted from the screen
    // origin.
    SetBounds(p.x, p.y, GetWidth(), GetHeight());

    // The progress box goes below a visible splash.
    ProcessBoxSplashHeight = [this] { return GetVisible() ? GetHeight() : -1; };
}

TFormSplash::~TFormSplash()
{
    ProcessBoxSplashHeight = nullptr;
    if (FormSplash == this)
        FormSplash = nullptr;
}

void TFormSplash::FormShow(TObject *)
{
    // Only the first showing is animated; later showings appear at once.
    if (!FFirstShow)
        return;
    FFirstShow = false;
    ShowFormAnimated(this);
}

void TFormSplash::TimerSplashTimer(TObject *)
{
    // Tag is never reset: the ticks count 500, 1000, 1500 and 2000, and only the fourth passes
    // 1500.
    TimerSplash->Tag += int(TimerSplash->GetInterval());
    if (TimerSplash->Tag > 1500)
        FormClose();
}

void TFormSplash::ImageSplashJPEGMouseDown(TObject *, TMouseButton, TShiftState, int, int)
{
    if (!TimerSplash->GetEnabled())
        FormClose();
}

void TFormSplash::FormClose()
{
    // Hidden or still fading: later ticks and clicks do nothing.
    if (!GetVisible() || IsFormAnimating(this))
        return;
    ImageSplash->SetCursor(crDefault);
    FormHide();
}

void TFormSplash::FormHide()
{
    if (CalyraManagerMainForm) {
        CalyraManagerMainForm->SetEnabled(true);
        CalyraManagerMainForm->SetCursor(crDefault);
    }
    HideFormAnimated(this);
}

void TFormSplash::WndProc(TMessage &Message)
{
    if (Message.Msg == WM_PRINTCLIENT) {
        HDC dc = reinterpret_cast<HDC>(Message.WParam);
        // The hidden bitmap is drawn at 0,0 only after PrintClient succeeds, and the base handler
        // never sees this message.
        if (PrintClient(dc, unsigned(Message.LParam))) {
            if (const TBitmap *b = ImageSplash->GetPicture()) {
                TCanvas canvas;
                canvas.SetHandle(dc);
                canvas.Draw(0, 0, b);
            }
        }
        Message.Result = 0;
        return;
    }
    TFramelessForm::WndProc(Message);
}
