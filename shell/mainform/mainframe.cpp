// The main window's painted frame, its hit tests, the program's own
// maximised state, the caption buttons and the tray icon.
#include "calyramanagermainform.h"

#include "calyramanagerpopup.h"
#include "components/programfile.h"
#include "formanimation.h"
#include "services/mainmessages.h"
#include "platform/vcl/dialogctrls.h"
#include "platform/vcl/menus.h"
#include "platform/win/monitors.h"
#include "platform/win/trayicon.h"
#include "secondaryforms.h"
#include "services/persistentparameters.h"
#include "services/translationengine.h"

#include <QWidget>

namespace {

// The painted frame is this wide on each side, and hit tests treat the same strip as the sizing
// border.
constexpr int kBorder = 8;
// This is the x of the separator between the left column and the work area, and the right edge of
// the watermark's column.
constexpr int kWatermarkRight = 136;
// The top band ends at this y. The caption drag area stops here, and the top bar's pictures stand
// on this line.
constexpr int kBandBottom = 88;
// This is the size of the grip: its 25 diagonals in the bottom-right corner, and the triangle
// where hit tests give HTBOTTOMRIGHT.
constexpr int kGrip = 24;
// This id names the window's single tray icon in every Shell_NotifyIcon call.
constexpr UINT kTrayIconId = 1006;

struct FrameColours {
    TColor Border;
    TColor GripMiddle;
    TColor Light;
};
// The frame uses the red tones while the application is active and the grey tones while it is not.
constexpr FrameColours kActive {TColor(RGB(184, 54, 54)), TColor(RGB(208, 86, 86)), TColor(RGB(239, 108, 108))};
constexpr FrameColours kInactive {TColor(RGB(119, 119, 119)), TColor(RGB(147, 147, 147)), TColor(RGB(173, 173, 173))};
// These are four rows of shadow, darkest first, drawn under the band and right of the column.
constexpr TColor kShadow[4] = {TColor(RGB(0, 0, 0)), TColor(RGB(64, 64, 64)), TColor(RGB(128, 128, 128)),
                               TColor(RGB(192, 192, 192))};

void Line(TCanvas *Canvas, TColor Colour, int X1, int Y1, int X2, int Y2)
{
    Canvas->Pen()->Color = Colour;
    Canvas->MoveTo(X1, Y1);
    Canvas->LineTo(X2, Y2);
}

// Makes an invisible child image that only stores a picture from Resources. With a null File, or a
// file that fails to load, the image gets no picture and is sized to the bitmap as it stands.
TImage *HiddenPicture(TCalyraManagerMainForm *Form, const char16_t *Name, const char16_t *File)
{
    auto *image = new TImage(Form);
    image->SetName(Name);
    image->SetVisible(false);
    image->SetParent(Form);
    TBitmap picture;
    if (File && picture.LoadFromFile(WideString::FromUtf8(ResolveProgramRelativeName(WideString(u".\\Resources\\") + File))))
        image->SetPicture(&picture);
    image->SetBounds(0, 0, picture.GetWidth(), picture.GetHeight());
    return image;
}

// Returns 0 when there is no image or no picture, so PaintTopBar's layout sums still work when
// files are missing.
int PictureWidth(const TImage *Image)
{
    return Image && Image->GetPicture() ? Image->GetPicture()->GetWidth() : 0;
}

int PictureHeight(const TImage *Image)
{
    return Image && Image->GetPicture() ? Image->GetPicture()->GetHeight() : 0;
}

} // namespace

void TCalyraManagerMainForm::MakeFramePictures()
{
    ImageTitle = HiddenPicture(this, u"ImageTitle", u"MainTitle.png");
    ImageTopBar = HiddenPicture(this, u"ImageTopBar", u"MainTopBar.png");
    ImageTopBarPadding = HiddenPicture(this, u"ImageTopBarPadding", u"MainTopBarPadding.png");
    ImageTopBarRight = HiddenPicture(this, u"ImageTopBarRight", u"MainTopBarRight.png");
    ImageTopBarDisabled = HiddenPicture(this, u"ImageTopBarDisabled", u"MainTopBarDisabled.png");
    ImageTopBarPaddingDisabled = HiddenPicture(this, u"ImageTopBarPaddingDisabled", u"MainTopBarPaddingDisabled.png");
    ImageTopBarRightDisabled = HiddenPicture(this, u"ImageTopBarRightDisabled", u"MainTopBarRightDisabled.png");
    ImageTrayIcon = HiddenPicture(this, u"ImageTrayIcon", u"MainTrayIcon.png");
    // The watermark has no file of its own; SetProductWatermark gives it one of the four product
    // pictures.
    ImageWatermark = HiddenPicture(this, u"ImageWatermark", nullptr);
    ImageWatermarkVardo = HiddenPicture(this, u"ImageWatermarkVardo", u"WatermarkVardo.png");
    ImageWatermarkKorvel = HiddenPicture(this, u"ImageWatermarkKorvel", u"WatermarkKorvel.png");
    ImageWatermarkTasko = HiddenPicture(this, u"ImageWatermarkTasko", u"WatermarkTasko.png");
    ImageWatermarkWisp = HiddenPicture(this, u"ImageWatermarkWisp", u"WatermarkWisp.png");
    const struct {
        TCalyraManagerButton *Button;
        const char16_t *File;
    } strips[] = {{CalyraManagerButtonTransparent, u".\\Resources\\CaptionTransparent.png"},
                  {CalyraManagerButtonSendToTray, u".\\Resources\\CaptionSendToTray.png"},
                  {CalyraManagerButtonMinimize, u".\\Resources\\CaptionMinimize.png"},
                  {CalyraManagerButtonMaximize, u".\\Resources\\CaptionMaximize.png"},
                  {CalyraManagerButtonRestore, u".\\Resources\\CaptionRestore.png"},
                  {CalyraManagerButtonClose, u".\\Resources\\CaptionClose.png"},
                  {CalyraManagerButtonMainTabScrollLeft, u".\\Resources\\TabScrollLeft.png"},
                  {CalyraManagerButtonMainTabScrollRight, u".\\Resources\\TabScrollRight.png"}};
    // Each caption button and tab scroll button gets its picture strip by file name.
    for (const auto &s : strips) {
        s.Button->SetGDIplusFileName(s.File);
        // The caption buttons explain themselves; the tab scroll buttons
        // have no hint, so none is shown or looked up for them.
        s.Button->SetShowHint(!s.Button->GetHint().IsEmpty());
        s.Button->SetHint(s.Button->GetHint());
    }
    // This runs after the pictures are set, because only buttons that have a picture lose their
    // caption.
    ClearSymbolCaptions();
}

void TCalyraManagerMainForm::ClearSymbolCaptions()
{
    // The pictures of the caption and tab scroll buttons carry their
    // symbols; a caption (such as a language pack's "<") would be drawn over
    // them.
    std::vector<TCalyraManagerButton *> buttons = CaptionButtons();
    // The two tab scroll buttons are added to the six caption buttons.
    buttons.push_back(CalyraManagerButtonMainTabScrollLeft);
    buttons.push_back(CalyraManagerButtonMainTabScrollRight);
    for (TCalyraManagerButton *b : buttons)
        if (b && b->HasPicture())
            b->SetCaption(WideString());
}

void TCalyraManagerMainForm::MakeTrayMenu()
{
    PopupMenuTray = new TPopupMenu(this);
    PopupMenuTray->SetName(u"PopupMenuTray");
    // Creates one menu item owned by the form and appends it to the tray menu. A null Name leaves
    // the item unnamed, as for the two separators.
    auto item = [this](const char16_t *Name, const char16_t *Caption) {
        auto *i = new TMenuItem(this);
        if (Name)
            i->SetName(Name);
        i->SetCaption(Caption);
        PopupMenuTray->GetItems()->Add(i);
        return i;
    };
    TrayPopupTitle = item(u"TrayPopupTitle", u"- Calyra Manager -");
    // The title is a disabled heading, so it cannot be chosen.
    TrayPopupTitle->SetEnabled(false);
    item(nullptr, u"-");
    TrayPopupShow = item(u"TrayPopupShow", u"&Show");
    TrayPopupShow->OnClick = [this](TObject *s) { TrayPopupShowClick(s); };
    TrayPopupHide = item(u"TrayPopupHide", u"&Hide");
    TrayPopupHide->OnClick = [this](TObject *s) { TrayPopupHideClick(s); };
    item(nullptr, u"-");
    TrayPopupQuit = item(u"TrayPopupQuit", u"&Quit");
    TrayPopupQuit->OnClick = [this](TObject *s) { TrayPopupQuitClick(s); };
}

// Lists the six caption buttons in a fixed order, for enabling them and clearing their captions.
std::vector<TCalyraManagerButton *> TCalyraManagerMainForm::CaptionButtons() const
{
    return {CalyraManagerButtonTransparent, CalyraManagerButtonSendToTray, CalyraManagerButtonMinimize,
            CalyraManagerButtonMaximize,    CalyraManagerButtonRestore,    CalyraManagerButtonClose};
}

void TCalyraManagerMainForm::EnableCaptionButtons(bool Active)
{
    // A transfer or an import keeps them disabled until it has ended, also
    // across the activations that its message boxes cause.
    for (TCalyraManagerButton *b : CaptionButtons())
        b->SetEnabled(Active && !FLocked);
}

// ---- Painting ----

void TCalyraManagerMainForm::Paint()
{
    // Active follows the application, not this form, so the frame turns grey while another program
    // has the focus.
    TCanvas *canvas = GetCanvas();
    const bool active = Application->GetActive();
    // Borders and watermark come first; the top bar and the separator are drawn over them.
    PaintBorders(canvas, true, active);
    PaintTopBar(canvas, active);
    PaintSeparator(canvas);
}

void TCalyraManagerMainForm::PaintBorders(TCanvas *Canvas, bool DrawWatermark, bool Active)
{
    const int cw = GetClientWidth(), ch = GetClientHeight();
    const FrameColours &c = Active ? kActive : kInactive;
    HDC dc = Canvas->GetHandle();
    const TBitmap *watermark = ImageWatermark ? ImageWatermark->GetPicture() : nullptr;
    // Clipping needs a device context. Without one, or without a watermark picture, only the frame
    // and grip are painted.
    if (DrawWatermark && watermark && dc) {
        // The watermark lies with its origin at (8, 8), seen in the column
        // and in the band right of it.
        for (TRect part : {Rect(0, 0, kWatermarkRight, ch), Rect(kWatermarkRight, 0, cw, kBandBottom)}) {
            // Each part is clipped on its own and the DC state is restored after it. The watermark
            // therefore shows only in the left column and the band, never under the work area.
            const int level = SaveDC(dc);
            IntersectClipRect(dc, part.Left, part.Top, part.Right, part.Bottom);
            Canvas->Draw(kBorder, kBorder, watermark);
            RestoreDC(dc, level);
        }
    }
    // Four strips kBorder wide: top, left, bottom and right. The left and right strips stop short
    // of the corners that the top and bottom strips already cover.
    Canvas->Brush()->Style = bsSolid;
    Canvas->Brush()->Color = c.Border;
    Canvas->FillRect(Rect(0, 0, cw, kBorder));
    Canvas->FillRect(Rect(0, kBorder, kBorder, ch - kBorder));
    Canvas->FillRect(Rect(0, ch - kBorder, cw, ch));
    Canvas->FillRect(Rect(cw - kBorder, kBorder, cw, ch - kBorder));
    // The grip: 25 diagonals, the outermost black, then border, middle,
    // light and middle tone in turn; all in the border colour while
    // maximised.
    const bool maximized = IsMaximized();
    // n runs from 24 down to 0, and each line goes from (cw-n, ch) to (cw, ch-n). Example: n 24 is
    // black, 23 middle, 22 light, 21 middle and 20 border.
    for (int n = kGrip; n >= 0; --n) {
        TColor colour = n % 4 == 0 ? c.Border : n % 4 == 2 ? c.Light : c.GripMiddle;
        if (n == kGrip)
            colour = clBlack;
        if (maximized)
            colour = c.Border;
        Line(Canvas, colour, cw - n, ch, cw, ch - n);
    }
    // The top and left edges are light and the right and bottom edges black, so the frame looks
    // raised.
    Line(Canvas, c.Light, 0, 0, 0, ch - 1);
    Line(Canvas, c.Light, 0, 0, cw - 1, 0);
    Line(Canvas, clBlack, cw - 1, ch - 1, cw - 1, 0);
    Line(Canvas, clBlack, cw - 1, ch - 1, 0, ch - 1);
}

void TCalyraManagerMainForm::PaintTopBar(TCanvas *Canvas, bool Active)
{
    const int cw = GetClientWidth();
    // The title picture's size sets where the top bar begins; a missing title counts as 0 by 0.
    const int tw = PictureWidth(ImageTitle), th = PictureHeight(ImageTitle);
    // pad centres the title in an 80-pixel height. Example: a 40-pixel title gives pad 20, so the
    // bar starts at x = tw + 40 + 8.
    const int pad = (80 - th) / 2;
    const TImage *bar = Active ? ImageTopBar : ImageTopBarDisabled;
    const TImage *padding = Active ? ImageTopBarPadding : ImageTopBarPaddingDisabled;
    const TImage *right = Active ? ImageTopBarRight : ImageTopBarRightDisabled;
    const int x0 = tw + 2 * pad + kBorder;
    if (bar && bar->GetPicture())
        Canvas->Draw(x0, kBandBottom - PictureHeight(bar), bar->GetPicture());
    // The padding stretches from the end of the bar to the start of the right piece. Its extent is
    // measured from the active-state pictures in both states.
    if (padding && padding->GetPicture()) {
        const TRect r = Rect(x0 + PictureWidth(ImageTopBar), kBandBottom - PictureHeight(ImageTopBarRight),
                             cw - PictureWidth(ImageTopBarRight) - kBorder, kBandBottom);
        // A window too narrow for the bar and the right piece gives an empty rectangle, and then
        // no padding is drawn.
        if (!r.IsEmpty())
            Canvas->StretchDraw(r, padding->GetPicture());
    }
    if (right && right->GetPicture())
        Canvas->Draw(cw - PictureWidth(right) - kBorder, kBandBottom - PictureHeight(right), right->GetPicture());
    // Four shadow rows run under the band, from the column's edge to the right border. Each row is
    // one pixel lower and starts one pixel further right.
    for (int i = 0; i < 4; ++i)
        Line(Canvas, kShadow[i], kWatermarkRight + i, kBandBottom - 1 + i, cw - kBorder, kBandBottom - 1 + i);
}

void TCalyraManagerMainForm::PaintSeparator(TCanvas *Canvas)
{
    const int ch = GetClientHeight();
    // Four shadow columns run right of the separator, from the band's bottom down to the bottom
    // border; they match the rows drawn under the band.
    for (int i = 0; i < 4; ++i)
        Line(Canvas, kShadow[i], kWatermarkRight + i, kBandBottom + i, kWatermarkRight + i, ch - kBorder);
}

void TCalyraManagerMainForm::SetProductWatermark(int ProductType)
{
    // The product type is stored, and the matching picture becomes ImageWatermark's picture. Types
    // 1, 3 and 5 each pick their own picture; every other value picks the Korvel picture.
    FProductType = ProductType;
    const TImage *source = ProductType == 1   ? ImageWatermarkVardo
                           : ProductType == 3 ? ImageWatermarkTasko
                           : ProductType == 5 ? ImageWatermarkWisp
                                              : ImageWatermarkKorvel;
    if (ImageWatermark && source)
        ImageWatermark->SetPicture(source->GetPicture());
    Invalidate();
    // The menu buttons draw the watermark under themselves.
    for (TCalyraManagerButton *b : {CalyraManagerButtonFileMenu, CalyraManagerButtonToolsMenu, CalyraManagerButtonHelp,
                                    CalyraManagerButtonAbout, CalyraManagerButtonEditMenu, CalyraManagerButtonPortMenu})
        if (b && b->GetComplexBackground())
            b->Invalidate();
}

// ---- Hit tests, sizing and the maximised state ----

int TCalyraManagerMainForm::WMNCHitTest(int ScreenX, int ScreenY)
{
    // While maximised the window neither moves nor sizes.
    if (IsMaximized())
        return HTCLIENT;
    // Hit codes are worked out in client coordinates.
    const TPoint p = ScreenToClient(TPoint{ScreenX, ScreenY});
    const int x = p.x, y = p.y;
    const int cw = GetClientWidth(), ch = GetClientHeight();
    const bool overControl = ControlAtPos(x, y, false) != nullptr;
    int hit = HTCLIENT;
    // Corners take kBorder pixels on each axis. Example on a 600-high window: x 3 with y 100 gives
    // HTLEFT, and x 3 with y 595 gives HTBOTTOMLEFT, since 595 ≥ 592.
    if (x < kBorder)
        hit = y < kBorder ? HTTOPLEFT : y >= ch - kBorder ? HTBOTTOMLEFT : HTLEFT;
    else if (x >= cw - kBorder)
        hit = y < kBorder ? HTTOPRIGHT : y >= ch - kBorder ? HTBOTTOMRIGHT : HTRIGHT;
    else if (y < kBorder)
        hit = HTTOP;
    else if (y >= ch - kBorder)
        hit = HTBOTTOM;
    // The grip's diagonal triangle sizes from the corner, even over a control. Example: with cw
    // 800 and ch 600, any point with x + y ≥ 1376 hits, such as (790, 590).
    if (x + y >= cw + ch - kGrip)
        hit = HTBOTTOMRIGHT;
    // The rest of the band above y 88 drags the window, except over a child control, so the band's
    // buttons still get their clicks.
    if (hit == HTCLIENT && !overControl && y < kBandBottom)
        hit = HTCAPTION;
    return hit;
}

bool TCalyraManagerMainForm::IsMaximized() const
{
    // The maximised state is read from which caption button shows, not from the window state. A
    // hidden Maximize button means maximised; no button at all means not maximised.
    return CalyraManagerButtonMaximize && !CalyraManagerButtonMaximize->GetVisible();
}

void TCalyraManagerMainForm::MaximizeWindow()
{
    // The current bounds are stored as the normal ones before the window grows.
    PersistentParameters->Maximized = true;
    PersistentParameters->NormalSizeLeft = GetLeft();
    PersistentParameters->NormalSizeTop = GetTop();
    PersistentParameters->NormalSizeWidth = GetWidth();
    PersistentParameters->NormalSizeHeight = GetHeight();
    TPoint cursor;
    TMonitorInfo monitor;
    // The work area comes from the monitor under the cursor. If either lookup fails the method
    // stops here, leaving the size and the buttons as they were.
    if (!GetCursorPos(cursor) || !GetMonitorInfoNear(cursor, monitor))
        return;
    CalyraManagerButtonRestore->SetVisible(true);
    CalyraManagerButtonMaximize->SetVisible(false);
    const TRect &a = monitor.WorkArea;
    // The window fills the work area, not the whole monitor, so the task bar stays uncovered.
    SetBounds(a.Left, a.Top, a.Width(), a.Height());
    Invalidate();
}

void TCalyraManagerMainForm::RestoreWindow()
{
    PersistentParameters->Maximized = false;
    CalyraManagerButtonMaximize->SetVisible(true);
    CalyraManagerButtonRestore->SetVisible(false);
    ApplyNormalBounds();
    Invalidate();
}

void TCalyraManagerMainForm::FormDblClick(TObject *)
{
    TPoint cursor;
    if (!GetCursorPos(cursor))
        return;
    const TPoint p = ScreenToClient(cursor);
    // Only double clicks inside the band, between the side borders, toggle the state; y runs from
    // 8 to 87.
    if (p.x >= kBorder && p.x < GetClientWidth() - kBorder && p.y >= kBorder && p.y <= kBandBottom - 1) {
        if (IsMaximized())
            RestoreWindow();
        else
            MaximizeWindow();
    }
}

void TCalyraManagerMainForm::WMSize(TMessage &Message)
{
    // The previous frame size is kept to tell how far the window grew.
    const int oldW = FShapeWidth, oldH = FShapeHeight;
    Realign();
    // The status bar's texts keep their shares of its width, which anchors
    // cannot do.
    PlaceStatusBar();
    FShapeWidth = ShapeContextualFrame ? ShapeContextualFrame->GetWidth() : 0;
    FShapeHeight = ShapeContextualFrame ? ShapeContextualFrame->GetHeight() : 0;
    // lParam carries the new client size: width in the low word, height in the high word.
    const int cw = GET_X_LPARAM(Message.LParam) & 0xFFFF, ch = (uint32_t(Message.LParam) >> 16) & 0xFFFF;
    const int dw = FShapeWidth - oldW, dh = FShapeHeight - oldH;
    // The right and bottom borders and the grip move: the strips they leave
    // and reach are painted again; the top bar stretches with the width.
    InvalidateRect(Rect(cw - kBorder - std::max(dw, 0), 0, cw, ch));
    InvalidateRect(Rect(0, ch - kBorder - std::max(dh, 0), cw, ch));
    // The top bar's padding and the shadow rows both follow the width. Any width change therefore
    // repaints the band and its four shadow rows.
    if (dw != 0)
        InvalidateRect(Rect(0, 0, cw, kBandBottom + 4));
    Message.Result = 0;
}

void TCalyraManagerMainForm::WMActivate(TMessage &Message)
{
    // Default handling runs first; the repaint then switches the frame between active and inactive
    // colours.
    TForm::Dispatch(Message);
    Invalidate();
    // The low word of wParam is the activation state.
    EnableCaptionButtons((Message.WParam & 0xFFFF) != WA_INACTIVE);
}

void TCalyraManagerMainForm::WMSysCommand(TMessage &Message)
{
    // The system uses the low four bits of the command value, so they are masked off before the
    // compare.
    if ((Message.WParam & 0xFFF0) == SC_MINIMIZE) {
        // Minimised by the desktop: to the tray instead.
        QWidget *w = Widget();
        // A window the platform has already minimised is restored to normal before it goes to the
        // tray.
        if (w->isMinimized())
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        SendToTray();
        Message.Result = 0;
        return;
    }
    TForm::Dispatch(Message);
}

// ---- Caption buttons ----

void TCalyraManagerMainForm::CalyraManagerButtonTransparentClick(TObject *)
{
    // Flips blending on the main window and on the about, splash and popup forms that exist. The
    // result is stored as the Transparency preference, which ShowFormAnimated reads.
    const bool blend = !GetAlphaBlend();
    SetAlphaBlend(blend);
    for (TForm *f : {SecondaryForms().About, SecondaryForms().Splash, static_cast<TForm *>(CalyraManagerFormPopup)})
        if (f)
            f->SetAlphaBlend(blend);
    PersistentParameters->Transparency = blend;
}

void TCalyraManagerMainForm::CalyraManagerButtonSendToTrayClick(TObject *)
{
    SendToTray();
}

void TCalyraManagerMainForm::CalyraManagerButtonMinimizeClick(TObject *)
{
    // The minimise is posted rather than done here, so it runs after the click's handling.
    PostMessage(GetHandle(), WM_REDUCE_APPLICATION, 0, 0);
}

void TCalyraManagerMainForm::CalyraManagerButtonMaximizeClick(TObject *)
{
    MaximizeWindow();
}

void TCalyraManagerMainForm::CalyraManagerButtonRestoreClick(TObject *)
{
    RestoreWindow();
}

void TCalyraManagerMainForm::CalyraManagerButtonCloseClick(TObject *)
{
    CloseMainWindow();
}

// ---- Tray ----

bool TCalyraManagerMainForm::UpdateTrayIcon(int Message)
{
    // NIM_ADD and NIM_DELETE send only the window, id, callback message and flags. NIM_MODIFY also
    // fills the icon, tip and balloon; the balloon shows only when FBalloonPending adds NIF_INFO.
    TNotifyIconData data;
    data.Wnd = GetHandle();
    data.ID = kTrayIconId;
    data.CallbackMessage = WM_TRAY_ICON_NOTIFY;
    data.Flags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    if (FBalloonPending)
        data.Flags |= NIF_INFO;
    if (Message == int(NIM_MODIFY)) {
        data.Icon = ImageTrayIcon ? ImageTrayIcon->GetPicture() : nullptr;
        data.Tip = u"Calyra Manager";
        data.InfoTitle = u"Calyra Manager";
        data.Info = FBalloonText;
        data.InfoFlags = NIIF_INFO;
        data.Timeout = 10000;
    }
    return Shell_NotifyIcon(UINT(Message), data);
}

void TCalyraManagerMainForm::SendToTray()
{
    FBalloonPending = false;
    FBalloonText = WideString();
    // The icon first: without a tray to show it, hiding the window would
    // leave nothing to bring it back by, so it goes to its task-bar button.
    if (!UpdateTrayIcon(NIM_ADD)) {
        // Minimise is the fallback when the icon cannot be added.
        Minimize();
        return;
    }
    // The icon is added bare first, then given its picture and tip.
    UpdateTrayIcon(NIM_MODIFY);
    // The window is hidden, with a fade where preferences allow; the tray icon stays until the
    // window is shown again.
    HideFormAnimated(this);
}

void TCalyraManagerMainForm::TrayPopupShowClick(TObject *)
{
    // The window is shown, taken out of the minimised state, raised and activated. The tray icon
    // is then removed, because the window can be reached again.
    ShowFormAnimated(this);
    QWidget *w = Widget();
    if (w->isMinimized())
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    w->raise();
    w->activateWindow();
    UpdateTrayIcon(NIM_DELETE);
}

void TCalyraManagerMainForm::TrayPopupHideClick(TObject *)
{
    SendToTray();
}

void TCalyraManagerMainForm::TrayPopupQuitClick(TObject *)
{
    CloseMainWindow();
}

void TCalyraManagerMainForm::FormClose(TObject *)
{
    // The tray icon goes with the window, so no icon is left behind after closing.
    Hide();
    UpdateTrayIcon(NIM_DELETE);
    SetVisible(false);
}

void TCalyraManagerMainForm::WMTrayIconNotify(TMessage &Message)
{
    // Exactly one of Show and Hide is enabled and default, chosen by whether the window is
    // visible.
    auto chooseItems = [this] {
        const bool visible = GetVisible();
        TrayPopupHide->SetEnabled(visible);
        TrayPopupHide->SetDefault(visible);
        TrayPopupShow->SetEnabled(!visible);
        TrayPopupShow->SetDefault(!visible);
    };
    switch (Message.LParam) {
    case LPARAM(WM_LBUTTONDOWN):
        // A left click runs whichever item is enabled: a visible window goes to the tray, and a
        // hidden one is shown.
        chooseItems();
        (TrayPopupHide->GetEnabled() ? TrayPopupHide : TrayPopupShow)->Click();
        break;
    case LPARAM(WM_RBUTTONUP): {
        TPoint cursor;
        // Without a cursor position the menu cannot be placed, so the window is shown instead.
        if (!GetCursorPos(cursor)) {
            Show();
            break;
        }
        PopupMenuTray->PopupComponent = this;
        // The menu captions are translated again each time the menu opens.
        if (TranslationEngine)
            TranslationEngine->TranslateMenuItem(u"PopupMenuTray", PopupMenuTray->GetItems());
        if (GetVisible())
            Widget()->activateWindow();
        chooseItems();
        PopupMenuTray->Popup(cursor.x, cursor.y);
        break;
    }
    // Clicking the balloon shows the window, as the Show item does.
    case NIN_BALLOONUSERCLICK:
        TrayPopupShowClick(this);
        break;
    default:
        break;
    }
}
