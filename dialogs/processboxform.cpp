/*
 * Provides the progress box backend: TProcessBoxDialog answers TProcessBoxForm's calls and mirrors
 * them on a separate TProcessBoxWindow it owns, kept on top. That window is placed by
 * ProcessBoxPlacement and redrawn from TProgressFigures. InstallShellDialogs registers the message
 * box and the progress box with the services, which then reach these classes.
 * ProcessBoxSplashHeight, when set, supplies a splash height that moves the box below the screen's
 * centre.
 */
#include "processboxform.h"

#include "dialogskins.h"
#include "messageboxform.h"
#include "services/messagebox.h"
#include "services/translationengine.h"

#include <cstdio>

// Left empty when there is no splash; the dialog then passes -1 to ProcessBoxPlacement.
std::function<int()> ProcessBoxSplashHeight;

TProgressFigures TProgressFigures::Of(int64_t Position, int64_t Max, int BarWidth)
{
    // A Max of zero or less counts as 1, so the divisions below never divide by zero.
    if (Max <= 0)
        Max = 1;
    TProgressFigures f;
    // Example: 50 of 200 with a 189-pixel bar gives 25 percent and 9450 / 200 = 47 pixels,
    // truncated.
    f.Percent = int(Position * 100 / Max);
    f.Width = Position * BarWidth / Max;
    return f;
}

TPoint ProcessBoxPlacement(const TRect &WorkArea, int BoxWidth, int BoxHeight, int SplashHeight)
{
    TPoint p;
    p.x = WorkArea.Left + (WorkArea.Width() - BoxWidth) / 2;
    // With a splash, the box's top sits half the splash height below the work area's centre, less
    // 76: height 1040 at top 0 with a 300 splash gives 520 + 150 - 76 = 594. A negative height
    // centres the box instead.
    if (SplashHeight >= 0)
        p.y = WorkArea.Top + WorkArea.Height() / 2 + SplashHeight / 2 - 76;
    else
        p.y = WorkArea.Top + (WorkArea.Height() - BoxHeight) / 2;
    return p;
}

namespace {
// Every label shows the hourglass, as the window and its pictures do, so the whole box shows the
// wait cursor.
TTntLabel *label(TForm *form, const char *name, int l, int t, int w, int h)
{
    auto *lab = new TTntLabel(form);
    lab->SetName(WideString(name));
    lab->SetParent(form);
    lab->SetBounds(l, t, w, h);
    lab->GetFont()->SetName(u"Tahoma");
    lab->GetFont()->SetHeight(-13);
    lab->SetCursor(crHourGlass);
    return lab;
}
} // namespace

TProcessBoxWindow::TProcessBoxWindow(TComponent *Owner) : TFramelessForm(Owner, htPicture)
{
    SetName(u"ProcessBoxForm");
    SetBounds(0, 0, 313, 129);
    DoubleBuffered = true;
    KeyPreview = true;
    SetCursor(crHourGlass);

    ImageOk = new TImage(this);
    ImageOk->SetName(u"ImageOk");
    ImageOk->SetParent(this);
    ImageOk->SetBounds(0, 0, 313, 129);
    ImageOk->SetPicture(DrawProcessBoxBackground().get());
    ImageOk->SetCursor(crHourGlass);

    TntLabelPleaseWait = label(this, "TntLabelPleaseWait", 24, 12, 265, 29);
    TntLabelPleaseWait->GetFont()->SetHeight(-22);
    TntLabelPleaseWait->GetFont()->SetStyle(fsBold);
    TntLabelPleaseWait->GetFont()->SetColor(clWhite);
    TntLabelPleaseWait->Alignment = taCenter;

    ImageProgressBar = new TImage(this);
    ImageProgressBar->SetName(u"ImageProgressBar");
    ImageProgressBar->SetParent(this);
    auto bar = DrawProcessBoxBar();
    ImageProgressBar->SetPicture(bar.get());
    // The bar starts 0 wide; SetProgress sets its width from the position.
    ImageProgressBar->SetBounds(62, 67, 0, 47);
    ImageProgressBar->SetCursor(crHourGlass);

    // A black copy of the percentage one row below the white text.
    TntLabelTextShadow = label(this, "TntLabelTextShadow", 57, 73, 224, 21);
    TntLabelTextShadow->GetFont()->SetColor(clBlack);
    TntLabelTextShadow->GetFont()->SetStyle(fsBold);
    TntLabelTextShadow->Alignment = taCenter;
    TntLabelText = label(this, "TntLabelText", 57, 72, 225, 21);
    TntLabelText->GetFont()->SetColor(clWhite);
    TntLabelText->GetFont()->SetStyle(fsBold);
    TntLabelText->Alignment = taCenter;
    TntLabelCaption = label(this, "TntLabelCaption", 64, 100, 225, 22);
}

// The window is created without an owner, so the destructor deletes it.
TProcessBoxDialog::TProcessBoxDialog(TComponent *Owner) : TProcessBoxForm(Owner), m_window(new TProcessBoxWindow(nullptr))
{
    SetStayOnTop(m_window, true);
    // With no bar picture the width stays 0 and the bar never shows.
    m_barWidth = m_window->ImageProgressBar->GetPicture() ? m_window->ImageProgressBar->GetPicture()->GetWidth() : 0;
    const TPoint p = ProcessBoxPlacement(ScreenWorkArea(), m_window->GetWidth(), m_window->GetHeight(),
                                         ProcessBoxSplashHeight ? ProcessBoxSplashHeight() : -1);
    m_window->SetBounds(p.x, p.y, m_window->GetWidth(), m_window->GetHeight());
    // At 0 of 1: "0%" and no bar.
    TProcessBoxForm::SetProgress(0, 1);
    m_window->TntLabelText->SetCaption(u"0%");
    m_window->TntLabelTextShadow->SetCaption(u"0%");
}

TProcessBoxDialog::~TProcessBoxDialog() { delete m_window; }

void TProcessBoxDialog::Show()
{
    m_window->TntLabelPleaseWait->SetCaption(
        TranslateText(u"ProcessBoxForm", u"TntLabelPleaseWait"));
    m_window->Show();
    // Update paints the window at once rather than when the message loop next runs.
    m_window->Update();
}

void TProcessBoxDialog::SetCaption(const WideString &Text)
{
    TProcessBoxForm::SetCaption(Text);
    m_window->TntLabelCaption->SetCaption(Text);
}

void TProcessBoxDialog::SetProgress(int64_t Position, int64_t Max)
{
    TProcessBoxForm::SetProgress(Position, Max);
    const TProgressFigures f = TProgressFigures::Of(Position, Max, m_barWidth);
    const WideString text = IntToStr(f.Percent) + u"%";
    // The width is clamped into int range before it is set on the control.
    const int width = int(std::clamp<int64_t>(f.Width, 0, INT32_MAX));
    // Nothing is redrawn when neither text nor width changes: with a 189-pixel bar and Max 1000,
    // positions 1 to 5 all give 0% and width 0.
    if (text == m_window->TntLabelText->GetCaption() && width == m_window->ImageProgressBar->GetWidth())
        return;
    m_window->TntLabelText->SetCaption(text);
    m_window->TntLabelTextShadow->SetCaption(text);
    m_window->ImageProgressBar->SetWidth(width);
    ++m_repaints;
    // Repaint draws at once, so the bar moves even while the caller keeps the message loop busy.
    m_window->Repaint();
}

void InstallShellDialogs()
{
    SetMessageBoxBackend([](TComponent *Owner, const WideString &Text, const WideString &CaptionKey, int Flags) {
        // Each message also goes to the error output, as the debugger trace
        // of the program does, so that runs without a screen can be followed.
        std::fprintf(stderr, "[%s] %s\n", CaptionKey.ToUtf8().c_str(), Text.ToUtf8().c_str());
        return ShowMessageBoxForm(Owner, Text, CaptionKey, Flags);
    });
    SetMessageBoxEnder(EndMessageBoxForm);
    // Each progress box the service asks for is a new TProcessBoxDialog for the given owner.
    SetProcessBoxFactory([](TComponent *Owner) -> TProcessBoxForm * { return new TProcessBoxDialog(Owner); });
}
