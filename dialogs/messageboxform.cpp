#include "messageboxform.h"

#include "components/calyramanagerbutton.h"
#include "components/programfile.h"
#include "platform/sound/sound.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/questionkeys.h"
#include "platform/win/input.h"
#include "services/messagebox.h"
#include "services/translationengine.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

TMessageBoxForm *MessageBoxForm = nullptr;

namespace {

// The box as designed; a long text makes it taller, never wider.
constexpr int kBoxWidth = 449, kBoxHeight = 273;
constexpr int kTextLeft = 114, kTextTop = 104, kTextWidth = 319, kTextHeight = 121;
constexpr int kButtonTop = 232;
// A text taller than its designed area ends this far above the line over
// the buttons (at 222), which the designed area reaches into.
constexpr int kTextRoom = 222 - 8 - kTextTop;
// Rows of the background drawn as they are above and below the rows that
// stretch: the caption band with the emblem, and the line with the
// buttons' band.
constexpr int kKeptTop = 180, kKeptBottom = 215;

// The background Height rows tall: its top and bottom as drawn, the plain
// rows between them stretched.
std::unique_ptr<TBitmap> StretchBackground(TBitmap *Designed, int Height)
{
    const int w = Designed->GetWidth(), h = Designed->GetHeight();
    auto out = std::make_unique<TBitmap>();
    out->SetSize(w, Height);
    const int grown = Height - h;
    TCanvas *c = out->Canvas();
    c->CopyRect(Rect(0, 0, w, kKeptTop), Designed->Canvas(), Rect(0, 0, w, kKeptTop));
    c->CopyRect(Rect(0, kKeptTop, w, kKeptBottom + grown), Designed->Canvas(), Rect(0, kKeptTop, w, kKeptBottom));
    c->CopyRect(Rect(0, kKeptBottom + grown, w, Height), Designed->Canvas(), Rect(0, kKeptBottom, w, h));
    return out;
}

// The text's area when the text is taller than the box may grow: it
// scrolls over the box's own background and drags the box as the text
// does elsewhere.
class TMessageTextScroller : public TTntScrollBox {
public:
    explicit TMessageTextScroller(TMessageBoxForm *Box) : TTntScrollBox(Box), m_box(Box) {}

protected:
    // Before the presses reach the label under them.
    void WndProc(TMessage &Message) override
    {
        switch (Message.Msg) {
        case WM_LBUTTONDOWN:
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP:
            Message.Result = m_box->Perform(Message.Msg, Message.WParam,
                                            MakeMouseLParam(GET_X_LPARAM(Message.LParam) + GetLeft(),
                                                            GET_Y_LPARAM(Message.LParam) + GetTop()));
            return;
        default:
            TTntScrollBox::WndProc(Message);
        }
    }
    void Dispatch(TMessage &Message) override
    {
        const TBitmap *picture = m_box->ImageMessageBox->GetPicture();
        if (Message.Msg == WM_ERASEBKGND && picture) {
            TCanvas canvas;
            canvas.SetHandle(reinterpret_cast<HDC>(Message.WParam));
            canvas.Draw(-GetLeft(), -GetTop(), picture);
            Message.Result = 1;
            return;
        }
        TTntScrollBox::Dispatch(Message);
    }

private:
    TMessageBoxForm *m_box;
};

} // namespace

TMessageBoxLayout TMessageBoxLayout::FromFlags(int Flags)
{
    TMessageBoxLayout l;
    switch (Flags & 0xF0) {
    case 0x30: l.Kind = mkWarning; l.ButtonPicture = ".\\Resources\\CalyraMessageBoxButtonWarning.png"; break;
    case 0x40: l.Kind = mkInformation; l.ButtonPicture = ".\\Resources\\CalyraMessageBoxButtonOk.png"; break;
    case 0x20: l.Kind = mkQuestion; l.ButtonPicture = ".\\Resources\\CalyraMessageBoxButtonQuestion.png"; break;
    default: l.Kind = mkError; l.ButtonPicture = ".\\Resources\\CalyraMessageBoxButtonError.png"; break;
    }
    auto set = [&l](int count, int escape, std::initializer_list<std::pair<const char *, int>> buttons) {
        l.ButtonCount = count;
        l.EscapeButton = escape;
        int i = 0;
        for (const auto &[key, result] : buttons) {
            l.Keys[i] = key;
            l.Results[i] = result;
            ++i;
        }
    };
    switch (Flags & 0xF) {
    case 1: set(2, 1, {{"Ok", IDOK}, {"Cancel", IDCANCEL}}); break;
    case 2: set(3, 0, {{"Abort", IDABORT}, {"Retry", IDRETRY}, {"Ignore", IDIGNORE}}); break;
    case 3: set(3, 2, {{"Yes", IDYES}, {"No", IDNO}, {"Cancel", IDCANCEL}}); break;
    case 4: set(2, 1, {{"Yes", IDYES}, {"No", IDNO}}); break;
    case 5: set(2, 1, {{"Retry", IDRETRY}, {"Cancel", IDCANCEL}}); break;
    default: set(1, 0, {{"Ok", IDOK}}); break;
    }
    switch (Flags & 0xF00) {
    case 0x000: l.FocusButton = 0; break;
    case 0x100: l.FocusButton = l.ButtonCount >= 2 ? 1 : -1; break;
    case 0x200: l.FocusButton = l.ButtonCount >= 3 ? 2 : -1; break;
    default: l.FocusButton = -1; break;
    }
    static const int lefts[3][3] = {{221, 0, 0}, {167, 275, 0}, {113, 221, 329}};
    for (int i = 0; i < 3; ++i)
        l.Left[i] = lefts[l.ButtonCount - 1][i];
    return l;
}

namespace {
TTntLabel *label(TMessageBoxForm *form, const char *name, int l, int t, int w, int h, int size, bool bold)
{
    auto *lab = new TTntLabel(form);
    lab->SetName(WideString(name));
    lab->SetParent(form);
    lab->SetBounds(l, t, w, h);
    lab->GetFont()->SetName(u"Tahoma");
    lab->GetFont()->SetHeight(-size);
    lab->GetFont()->SetStyle(bold ? TFontStyles(fsBold) : TFontStyles(0));
    return lab;
}
} // namespace

TMessageBoxForm::TMessageBoxForm(TComponent *Owner) : TFramelessForm(Owner, htPicture)
{
    SetName(u"MessageBoxForm");
    SetBounds(0, 0, kBoxWidth, kBoxHeight);
    SetPosition(poScreenCenter);
    DoubleBuffered = true;
    KeyPreview = true;

    ImageMessageBox = new TImage(this);
    ImageMessageBox->SetName(u"ImageMessageBox");
    ImageMessageBox->SetParent(this);
    ImageMessageBox->SetBounds(0, 0, kBoxWidth, kBoxHeight);

    TntLabelCaption = label(this, "TntLabelCaption", 24, 16, 409, 33, 22, true);
    TntLabelCaption->Alignment = taCenter;
    TntLabelCaption->GetFont()->SetColor(clWhite);

    StatusBar1 = new TStatusBar(this);
    StatusBar1->SetName(u"StatusBar1");
    StatusBar1->SetParent(this);
    StatusBar1->SetBounds(115, 82, 313, 23);
    StatusBar1->SetColor(clRed);
    StatusBar1->GetFont()->SetColor(clWhite);
    StatusBar1->GetFont()->SetStyle(fsBold);
    StatusBar1->Panels.push_back({WideString(), 50, taCenter});
    StatusBar1->SetVisible(false);

    TntLabelText2 = label(this, "TntLabelText2", 114, 102, 319, 43, 17, true);
    TntLabelText2->GetFont()->SetColor(clRed);
    TntLabelText2->WordWrap = true;
    TntLabelText2->SetVisible(false);

    TntLabelText = label(this, "TntLabelText", kTextLeft, kTextTop, kTextWidth, kTextHeight, 17, false);
    TntLabelText->WordWrap = true;
    // A path longer than a line is shown whole, broken where the line ends.
    TntLabelText->BreakLongWords = true;

    for (int i = 0; i < 3; ++i) {
        auto *b = new TCalyraManagerButton(this);
        b->SetName(WideString("CalyraManagerButton" + std::to_string(i + 1)));
        b->SetParent(this);
        b->SetBounds(221, kButtonTop, 105, 30);
        b->Sound = u".\\Sounds\\Click.wav";
        b->OnClick = [this](TObject *Sender) { buttonClick(Sender); };
        Buttons[i] = b;
    }

    OnKeyDown = [this](TObject *, uint16_t &Key, TShiftState) {
        if (Key == VK_ESCAPE) {
            Key = 0;
            PressEscape();
        }
    };
}

TMessageBoxForm::~TMessageBoxForm() = default;

void TMessageBoxForm::buttonClick(TObject *Sender)
{
    auto *b = dynamic_cast<TCalyraManagerButton *>(Sender);
    if (b)
        EndModal(this, b->Tag);
}

void TMessageBoxForm::ShowWaiting(bool Waiting)
{
    for (TCalyraManagerButton *b : Buttons)
        b->SetEnabled(!Waiting);
    // The keyboard goes where it would have gone as the box showed.
    if (!Waiting && InitialFocus && InitialFocus->GetVisible())
        InitialFocus->SetFocus();
}

void TMessageBoxForm::PressEscape()
{
    if (EscapeButton >= 0 && EscapeButton < 3 && Buttons[EscapeButton]->GetEnabled())
        buttonClick(Buttons[EscapeButton]);
}

void TMessageBoxForm::Prepare(const WideString &Text, const WideString &CaptionKey, int Flags)
{
    auto tr = [](const char *section, const WideString &key) {
        return TranslateText(WideString(section), key);
    };
    const TMessageBoxLayout l = TMessageBoxLayout::FromFlags(Flags);
    const WideString picture(l.ButtonPicture);
    Buttons[0]->SetGDIplusFileName(picture);
    const bool transfer = CaptionKey == WideString(u"Transfer");
    if ((l.Kind == mkWarning || l.Kind == mkError) && transfer) {
        StatusBar1->SetPanelText(0, tr("Format", u"Fat16"));
        StatusBar1->SetVisible(true);
    }
    for (int i = 0; i < 3; ++i)
        Buttons[i]->Tag = l.Results[i];
    EscapeButton = l.EscapeButton;

    TntLabelCaption->SetCaption(tr("MessageBoxForm", CaptionKey));
    TntLabelText->SetCaption(Text);
    if (l.Kind == mkWarning && transfer) {
        TntLabelText2->SetCaption(tr("Info", u"MustFormatBold"));
        TntLabelText2->SetVisible(true);
    }
    Buttons[1]->SetVisible(l.ButtonCount >= 2);
    Buttons[2]->SetVisible(l.ButtonCount >= 3);
    InitialFocus = l.FocusButton >= 0 ? Buttons[l.FocusButton] : nullptr;
    for (int i = 0; i < 3; ++i) {
        Buttons[i]->SetCaption(tr("MessageBoxForm", WideString(l.Keys[i])));
        if (i > 0)
            Buttons[i]->SetGDIplusFileName(picture);
        Buttons[i]->SetLeft(l.Left[i]);
    }
    FitText(l.Kind);
}

void TMessageBoxForm::FitText(TMessageKind Kind)
{
    if (m_textScroller) {
        TntLabelText->SetParent(this);
        delete m_textScroller;
        m_textScroller = nullptr;
    }
    // The bold card-format line of a transfer warning stands at the top of
    // the text area: the text then begins below it, whatever the pack's text.
    const int shift = TntLabelText2->GetVisible()
                          ? std::max(0, TntLabelText2->GetTop() + TntLabelText2->TextExtentAt(kTextWidth).y + 4 - kTextTop)
                          : 0;
    const int textTop = kTextTop + shift, textHeight = kTextHeight - shift, textRoom = kTextRoom - shift;
    const int needed = TntLabelText->TextExtentAt(kTextWidth).y;
    const int most = std::max(kBoxHeight, ScreenWorkArea().Height() * 4 / 5);
    const int height = needed <= textHeight ? kBoxHeight : std::min(kBoxHeight + needed - textRoom, most);
    const int grown = height - kBoxHeight;
    SetBounds(GetLeft(), GetTop(), kBoxWidth, height);

    auto background = DrawMessageBoxBackground(Kind);
    if (grown > 0)
        background = StretchBackground(background.get(), background->GetHeight() + grown);
    ImageMessageBox->SetBounds(0, 0, kBoxWidth, height);
    ImageMessageBox->SetPicture(background.get());
    for (TCalyraManagerButton *b : Buttons)
        b->SetTop(kButtonTop + grown);

    if (needed <= textHeight) {
        TntLabelText->SetBounds(kTextLeft, textTop, kTextWidth, textHeight);
        return;
    }
    const TRect area = Bounds(kTextLeft, textTop, kTextWidth, textRoom + grown);
    if (needed <= area.Height()) {
        TntLabelText->SetBounds(area.Left, area.Top, area.Width(), needed);
        return;
    }
    // Taller than the screen allows: the text scrolls in its area, beside
    // the scroll bar.
    m_textScroller = new TMessageTextScroller(this);
    m_textScroller->SetName(u"ScrollBoxText");
    m_textScroller->SetParent(this);
    m_textScroller->SetBounds(area.Left, area.Top, area.Width(), area.Height());
    const int width = area.Width() - m_textScroller->ScrollBarWidth();
    TntLabelText->SetParent(m_textScroller);
    TntLabelText->SetBounds(0, 0, width, TntLabelText->TextExtentAt(width).y);
    m_textScroller->UpdateScrollBars();
}

int TMessageBoxForm::Execute(const WideString &Text, const WideString &CaptionKey, int Flags)
{
    Prepare(Text, CaptionKey, Flags);
    sndPlaySound(WideString::FromUtf8(ResolveProgramRelativeName(u".\\Sounds\\Message.wav")), SND_ASYNC | SND_NODEFAULT);
    auto previousShow = OnShow;
    OnShow = [this](TObject *) {
        if (InitialFocus)
            InitialFocus->SetFocus();
    };
    // Answered only by keys pressed while it shows; a question whose answer
    // cannot be undone takes none in its first moments.
    std::optional<TQuestionKeys> keys;
    if (Flags & MB_HOLDANSWER)
        keys.emplace(Widget(), [this](bool Waiting) { ShowWaiting(Waiting); });
    else
        keys.emplace(Widget());
    const int result = ShowModal(this);
    OnShow = previousShow;
    return result;
}

namespace {
// The calls in progress, innermost last, with the owner each was given.
std::vector<std::pair<TComponent *, TMessageBoxForm *>> s_calls;
} // namespace

int ShowMessageBoxForm(TComponent *Owner, const WideString &Text, const WideString &CaptionKey, int Flags)
{
    int result = IDABORT;
    TMessageBoxForm *previous = MessageBoxForm;
    TMessageBoxForm *box = nullptr;
    try {
        box = new TMessageBoxForm(Owner);
        MessageBoxForm = box;
        s_calls.emplace_back(Owner, box);
        result = box->Execute(Text, CaptionKey, Flags);
    } catch (...) {
        result = IDABORT;
    }
    // The box goes with its call, also after an error; an outer box's call
    // takes the global back.
    std::erase_if(s_calls, [box](const auto &call) { return call.second == box; });
    delete box;
    MessageBoxForm = previous;
    return result;
}

bool EndMessageBoxForm(TComponent *Owner, int Result)
{
    for (auto it = s_calls.rbegin(); it != s_calls.rend(); ++it) {
        TMessageBoxForm *box = it->second;
        if (it->first != Owner || !IsModal(box))
            continue;
        // Hidden now, not when its loop next turns: what follows is not
        // shown over a box that no longer asks anything.
        EndModal(box, Result);
        box->Hide();
        return true;
    }
    return false;
}
