/*
 * Turns message-box flags into a layout, then shows it in a frameless form with up to three
 * picture buttons. FromFlags picks the kind, the button keys and results, Escape's button, the
 * focused button and the positions. Prepare applies that layout to the controls, and Execute shows
 * the form modally. Each button's Tag holds its result, and EndModal returns it as the box's
 * answer. ShowMessageBoxForm makes a fresh form for each call and keeps the global MessageBoxForm
 * pointing at the innermost box.
 */
#include "messageboxform.h"

#include "components/calyramanagerbutton.h"
#include "components/programfile.h"
#include "platform/sound/sound.h"
#include "platform/win/input.h"
#include "shell/core/messagebox.h"
#include "shell/core/translationengine.h"

TMessageBoxForm *MessageBoxForm = nullptr;

TMessageBoxLayout TMessageBoxLayout::FromFlags(int Flags)
{
    TMessageBoxLayout l;
    // Only the picture bits count: 0x30, 0x40 and 0x20 are warning, information and question.
    // MB_ICONERROR (0x10), no picture bits and any other value all give the error look.
    switch (Flags & 0xF0) {
    case 0x30: l.Kind = mkWarning; l.ButtonPicture = ".\\Resources\\CalyraMessageBoxButtonWarning.png"; break;
    case 0x40: l.Kind = mkInformation; l.ButtonPicture = ".\\Resources\\CalyraMessageBoxButtonOk.png"; break;
    case 0x20: l.Kind = mkQuestion; l.ButtonPicture = ".\\Resources\\CalyraMessageBoxButtonQuestion.png"; break;
    default: l.Kind = mkError; l.ButtonPicture = ".\\Resources\\CalyraMessageBoxButtonError.png"; break;
    }
    // Only the first count slots of Keys and Results are written, in the order the buttons stand
    // from the left.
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
    // The cases are the button-set values of messagebox.h. For example, MB_YESNOCANCEL (3) gives
    // Yes, No and Cancel with Escape on index 2 (Cancel). MB_ABORTRETRYIGNORE puts Escape on
    // Abort, index 0.
    switch (Flags & 0xF) {
    case 1: set(2, 1, {{"Ok", IDOK}, {"Cancel", IDCANCEL}}); break;
    case 2: set(3, 0, {{"Abort", IDABORT}, {"Retry", IDRETRY}, {"Ignore", IDIGNORE}}); break;
    case 3: set(3, 2, {{"Yes", IDYES}, {"No", IDNO}, {"Cancel", IDCANCEL}}); break;
    case 4: set(2, 1, {{"Yes", IDYES}, {"No", IDNO}}); break;
    case 5: set(2, 1, {{"Retry", IDRETRY}, {"Cancel", IDCANCEL}}); break;
    default: set(1, 0, {{"Ok", IDOK}}); break;
    }
    // 0x100 asks for the second button and 0x200 for the third, but only when that many buttons
    // exist. Thus MB_OK | MB_DEFBUTTON2 gives -1, which means no button is focused when the box
    // opens.
    switch (Flags & 0xF00) {
    case 0x000: l.FocusButton = 0; break;
    case 0x100: l.FocusButton = l.ButtonCount >= 2 ? 1 : -1; break;
    case 0x200: l.FocusButton = l.ButtonCount >= 3 ? 2 : -1; break;
    default: l.FocusButton = -1; break;
    }
    // The row is chosen by ButtonCount - 1, always 0..2 because every set above has one to three
    // buttons. For example, two buttons stand at lefts 167 and 275.
    static const int lefts[3][3] = {{221, 0, 0}, {167, 275, 0}, {113, 221, 329}};
    for (int i = 0; i < 3; ++i)
        l.Left[i] = lefts[l.ButtonCount - 1][i];
    return l;
}

namespace {
// Makes a Tahoma label with a pixel height of size, bold or plain, owned by and placed on the
// form.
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
    SetBounds(0, 0, 449, 273);
    SetPosition(poScreenCenter);
    DoubleBuffered = true;
    // The form sees keys before the focused button, so Escape reaches the handler below whichever
    // button has focus.
    KeyPreview = true;

    ImageMessageBox = new TImage(this);
    ImageMessageBox->SetName(u"ImageMessageBox");
    ImageMessageBox->SetParent(this);
    ImageMessageBox->SetBounds(0, 0, 449, 273);

    TntLabelCaption = label(this, "TntLabelCaption", 24, 16, 409, 33, 22, true);
    TntLabelCaption->Alignment = taCenter;
    TntLabelCaption->GetFont()->SetColor(clWhite);

    StatusBar1 = new TStatusBar(this);
    StatusBar1->SetName(u"StatusBar1");
    StatusBar1->SetParent(this);
    StatusBar1->SetBounds(115, 82, 313, 23);
    // The red bar, with its single centred panel, stays hidden unless Prepare shows it for a
    // transfer warning or error.
    StatusBar1->SetColor(clRed);
    StatusBar1->GetFont()->SetColor(clWhite);
    StatusBar1->GetFont()->SetStyle(fsBold);
    StatusBar1->Panels.push_back({WideString(), 50, taCenter});
    StatusBar1->SetVisible(false);

    // The bold red second text overlaps the normal text's top. It is shown only for a transfer
    // warning.
    TntLabelText2 = label(this, "TntLabelText2", 114, 102, 319, 43, 17, true);
    TntLabelText2->GetFont()->SetColor(clRed);
    TntLabelText2->WordWrap = true;
    TntLabelText2->SetVisible(false);

    TntLabelText = label(this, "TntLabelText", 114, 104, 319, 121, 17, false);
    TntLabelText->WordWrap = true;

    for (int i = 0; i < 3; ++i) {
        auto *b = new TCalyraManagerButton(this);
        b->SetName(WideString("CalyraManagerButton" + std::to_string(i + 1)));
        b->SetParent(this);
        // All three buttons start in one place; Prepare moves them to their layout positions and
        // hides the ones the set does not use.
        b->SetBounds(221, 232, 105, 30);
        b->Sound = u".\\Sounds\\Click.wav";
        b->OnClick = [this](TObject *Sender) { buttonClick(Sender); };
        Buttons[i] = b;
    }

    OnKeyDown = [this](TObject *, uint16_t &Key, TShiftState) {
        if (Key == VK_ESCAPE) {
            // Clearing Key keeps Escape from going on to the focused control once the box has
            // handled it.
            Key = 0;
            PressEscape();
        }
    };
}

TMessageBoxForm::~TMessageBoxForm() = default;

// Tag holds the IDxxx result Prepare gave the button, so the modal result is the result the caller
// expects.
void TMessageBoxForm::buttonClick(TObject *Sender)
{
    auto *b = dynamic_cast<TCalyraManagerButton *>(Sender);
    if (b)
        EndModal(this, b->Tag);
}

void TMessageBoxForm::PressEscape()
{
    // EscapeButton comes from the layout, which gives 0..2; the range check keeps any other value
    // from indexing the array.
    if (EscapeButton >= 0 && EscapeButton < 3)
        buttonClick(Buttons[EscapeButton]);
}

void TMessageBoxForm::Prepare(const WideString &Text, const WideString &CaptionKey, int Flags)
{
    auto tr = [](const char *section, const WideString &key) {
        return TranslateText(WideString(section), key);
    };
    const TMessageBoxLayout l = TMessageBoxLayout::FromFlags(Flags);
    // The background is drawn for the layout's kind, and the kind's button picture goes on the
    // first button at once.
    ImageMessageBox->SetPicture(DrawMessageBoxBackground(l.Kind).get());
    const WideString picture(l.ButtonPicture);
    Buttons[0]->SetGDIplusFileName(picture);
    // The caption key "Transfer" is what turns on the extra transfer texts below: the red bar for
    // warnings and errors, and the bold second text for warnings only.
    const bool transfer = CaptionKey == WideString(u"Transfer");
    if ((l.Kind == mkWarning || l.Kind == mkError) && transfer) {
        StatusBar1->SetPanelText(0, tr("Format", u"Fat16"));
        StatusBar1->SetVisible(true);
    }
    // Every button gets its Tag, hidden ones too; the unused slots hold whatever the layout left
    // in them.
    for (int i = 0; i < 3; ++i)
        Buttons[i]->Tag = l.Results[i];
    EscapeButton = l.EscapeButton;

    TntLabelCaption->SetCaption(tr("MessageBoxForm", CaptionKey));
    TntLabelText->SetCaption(Text);
    if (l.Kind == mkWarning && transfer) {
        TntLabelText2->SetCaption(tr("Info", u"MustFormatBold"));
        TntLabelText2->SetVisible(true);
    }
    // The first button is always visible; the second and third are shown only when the set has
    // them.
    Buttons[1]->SetVisible(l.ButtonCount >= 2);
    Buttons[2]->SetVisible(l.ButtonCount >= 3);
    // A FocusButton of -1 leaves InitialFocus null, and the show handler then leaves focus where
    // the form puts it.
    InitialFocus = l.FocusButton >= 0 ? Buttons[l.FocusButton] : nullptr;
    for (int i = 0; i < 3; ++i) {
        // Captions are translation keys of the "MessageBoxForm" section, such as "Ok" or "Cancel".
        Buttons[i]->SetCaption(tr("MessageBoxForm", WideString(l.Keys[i])));
        // The first button already got the picture above; only the other two take it here.
        if (i > 0)
            Buttons[i]->SetGDIplusFileName(picture);
        Buttons[i]->SetLeft(l.Left[i]);
    }
}

int TMessageBoxForm::Execute(const WideString &Text, const WideString &CaptionKey, int Flags)
{
    Prepare(Text, CaptionKey, Flags);
    // The sound plays asynchronously, and SND_NODEFAULT keeps the system's default sound from
    // playing when the file is missing.
    sndPlaySound(WideString::FromUtf8(ResolveProgramRelativeName(u".\\Sounds\\Message.wav")), SND_ASYNC | SND_NODEFAULT);
    // The form's own OnShow is put aside while the focus hook runs and is put back after the modal
    // loop, so the hook serves this show only.
    auto previousShow = OnShow;
    OnShow = [this](TObject *) {
        if (InitialFocus)
            InitialFocus->SetFocus();
    };
    const int result = ShowModal(this);
    OnShow = previousShow;
    return result;
}

namespace {
} // namespace

int ShowMessageBoxForm(TComponent *Owner, const WideString &Text, const WideString &CaptionKey, int Flags)
{
    // IDABORT is the answer whenever building or running the box throws.
    int result = IDABORT;
    TMessageBoxForm *previous = MessageBoxForm;
    TMessageBoxForm *box = nullptr;
    try {
        // A new form each call means nested calls, such as a box raised while another is open,
        // never share controls or state.
        box = new TMessageBoxForm(Owner);
        MessageBoxForm = box;
        result = box->Execute(Text, CaptionKey, Flags);
    } catch (...) {
        result = IDABORT;
    }
    // The box goes with its call, also after an error; an outer box's call
    // takes the global back.
    delete box;
    MessageBoxForm = previous;
    return result;
}
