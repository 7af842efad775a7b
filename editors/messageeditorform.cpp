/*
 * Dialog for editing a message pack. Each message is a row of the value editor, labelled from the
 * language pack. Editing a row shows the text on an emulated player screen in PaintBox and marks
 * the pack modified in the caption. Typing and pasting are held to MaxMessageLength. SetVisible
 * records the texts on first showing, and HasChangedMessages compares against them, so Escape and
 * closing the window ask before dropping changes.
 */
#include "messageeditorform.h"

#include "screenemu.h"

#include "platform/files/hostpath.h"
#include "platform/vcl/utf16units.h"
#include "platform/win/beep.h"
#include "platform/win/input.h"
#include "platform/win/msgbox.h"
#include "services/messagebox.h"
#include "services/translationengine.h"

TMessageEditorForm *MessageEditorForm = nullptr;

namespace {

// "||" in a message is a line break on the player.
WideString withLineBreaks(const WideString &Text)
{
    std::u16string s = Text.str();
    // The search resumes after each replacement, and "\r\n" is as long as "||", so "A||B" gives
    // "A\r\nB" and "||||" gives two breaks.
    for (size_t at = s.find(u"||"); at != std::u16string::npos; at = s.find(u"||", at + 2))
        s.replace(at, 2, u"\r\n");
    return WideString(std::move(s));
}

} // namespace

TMessageEditorForm::TMessageEditorForm(TComponent *Owner) : TTntForm(Owner)
{
    // The first form made becomes the global one, and only it clears the global in its destructor.
    if (!MessageEditorForm)
        MessageEditorForm = this;

    // The designed window: a single border with a close box only, client
    // area 902 x 533 centred on the screen, white.
    SetName(u"MessageEditorForm");
    SetCaption(u"Message Packs");
    SetBorderStyle(bsSingle);
    SetBorderIcons(biSystemMenu);
    SetColor(clWhite);
    SetBounds(0, 0, 902, 533);
    SetPosition(poScreenCenter);

    TntGroupBox = new TTntGroupBox(this);
    TntGroupBox->SetName(u"TntGroupBox");
    TntGroupBox->SetParent(this);
    TntGroupBox->SetCaption(u"Message labels");
    TntGroupBox->SetBounds(8, 8, 886, 478);
    TntGroupBox->SetAnchors(akLeft | akTop | akRight | akBottom);

    ImageBkgndWisp = new TImage(this);
    ImageBkgndWisp->SetName(u"ImageBkgndWisp");
    ImageBkgndWisp->SetParent(TntGroupBox);
    ImageBkgndWisp->SetBounds(0, 0, 176, 323);
    ImageBkgndWisp->SetVisible(false);
    ImageBkgndWisp->LoadPicture(hostpath::FromHost(hostpath::ProgramFile("Resources/BkgndWisp.png")));

    PaintBox = new TPaintBox(this);
    PaintBox->SetName(u"PaintBox");
    PaintBox->SetParent(TntGroupBox);
    PaintBox->SetBounds(48, 70, 80, 126);
    PaintBox->OnPaint = [this](TObject *Sender) { PaintBoxPaint(Sender); };

    CalyraValueEditor = new TCalyraValueEditor(this);
    CalyraValueEditor->SetName(u"CalyraValueEditor");
    CalyraValueEditor->SetParent(TntGroupBox);
    CalyraValueEditor->SetBounds(200, 40, 659, 369);
    CalyraValueEditor->SetAnchors(akLeft | akTop | akRight | akBottom);
    CalyraValueEditor->SetRowHeight(25);
    CalyraValueEditor->SetMaxLabelsWidth(180);
    CalyraValueEditor->RealTime = true;
    CalyraValueEditor->OnGetEditorType = [this](TObject *S, int I, eCalyraEditorType &T) {
        CalyraValueEditorGetEditorType(S, I, T);
    };
    CalyraValueEditor->OnSelect = [this](TObject *S, int I) { CalyraValueEditorSelect(S, I); };
    CalyraValueEditor->OnGetDefaultValue = [this](TObject *S, int I, WideString &V) {
        CalyraValueEditorGetDefaultValue(S, I, V);
    };
    CalyraValueEditor->OnValueEdited = [this](TObject *S, int I, WideString &V) {
        CalyraValueEditorValueEdited(S, I, V);
    };
    CalyraValueEditor->OnValueChanging = [this](TObject *S, int I, WideString V, bool &A) {
        CalyraValueEditorValueChanging(S, I, V, A);
    };
    CalyraValueEditor->OnValueChanged = [this](TObject *S, int I, WideString V, int C) {
        CalyraValueEditorValueChanged(S, I, V, C);
    };
    // The box holds no more than a message does: a character typed where
    // it does not fit whole (an emoji takes two units, and comes here as
    // its first) is refused with the error beep, a longer paste is cut.
    TTntEdit *box = CalyraValueEditor->TextBox();
    box->SetMaxLength(MaxMessageLength);
    box->OnKeyPress = [box](TObject *, char16_t &Key) {
        // A high surrogate stands for a two-unit character. Control keys such as Backspace pass,
        // because they are below space.
        const int units = IsHighSurrogate(Key) ? 2 : 1;
        // The selection is replaced, so its length is freed first. With the text at the limit and
        // nothing selected, every printable key is refused; with one unit left, a two-unit
        // character is refused.
        if (Key >= u' ' && box->GetText().Length() - box->GetSelLength() + units > MaxMessageLength) {
            Key = 0;
            MessageBeep(MB_ICONHAND);
        }
    };

    TntButtonOk = new TTntButton(this);
    TntButtonOk->SetName(u"TntButtonOk");
    TntButtonOk->SetParent(this);
    TntButtonOk->SetCaption(u"&OK");
    TntButtonOk->SetBounds(730, 498, 75, 25);
    TntButtonOk->SetAnchors(akRight | akBottom);
    TntButtonOk->ModalResult = mrOk;
    TntButtonOk->Default = true;

    TntButtonCancel = new TTntButton(this);
    TntButtonCancel->SetName(u"TntButtonCancel");
    TntButtonCancel->SetParent(this);
    TntButtonCancel->SetCaption(u"&Cancel");
    TntButtonCancel->SetBounds(815, 498, 75, 25);
    TntButtonCancel->SetAnchors(akRight | akBottom);
    TntButtonCancel->ModalResult = mrCancel;
    TntButtonCancel->Cancel = true;

    // What the constructor itself does, in its order.
    m_modified = false;
    m_packName = WideString();
    // The emulator must exist before SetProduct, which passes the product on to it.
    m_screenEmu = new TFormScreenEmu(this);
    m_screenEmu->SetPaintBox(this, PaintBox);
    DoubleBuffered = true;
    TntGroupBox->DoubleBuffered = true;
    // This is the only product SetProduct accepts. It shows the background image and sets up the
    // emulated screen.
    SetProduct(5);
    if (TranslationEngine)
        TranslationEngine->TranslateComponent(this);
    // Taken after translation, so UpdateCaption appends the pack name to the translated title.
    m_baseCaption = GetCaption();
    TTntStringList *labels = CalyraValueEditor->GetLabels();
    TTntStringList *values = CalyraValueEditor->GetValues();
    // One row per message, with labels "Label1" up to MessageCount, and every value starting
    // empty.
    for (int k = 0; k < MessageCount; ++k) {
        labels->Add(TranslateText(u"TMessageEditorForm::Labels", WideString("Label" + std::to_string(k + 1))));
        values->Add(WideString());
    }
}

TMessageEditorForm::~TMessageEditorForm()
{
    if (MessageEditorForm == this)
        MessageEditorForm = nullptr;
    // The paint handler is cut off before the emulator is deleted, and the null pointer also makes
    // PaintBoxPaint draw nothing.
    PaintBox->OnPaint = nullptr;
    delete m_screenEmu;
    m_screenEmu = nullptr;
}

void TMessageEditorForm::SetProduct(int AProduct)
{
    // Any other product leaves the form as it is.
    if (AProduct != 5)
        return;
    m_product = AProduct;
    ImageBkgndWisp->SetVisible(true);
    PaintBox->SetBounds(48, 70, 80, 126);
    m_screenEmu->SetProduct(this, m_product);
    Invalidate();
}

void TMessageEditorForm::UpdateCaption()
{
    WideString caption = m_baseCaption + u" - " + m_packName;
    // Read-only, the one button left closes the editor, with Return too.
    const bool readOnly = !TntButtonOk->GetVisible();
    TntButtonCancel->Default = readOnly;
    if (readOnly) {
        caption += u" (" + TranslateText(u"TMessageEditorForm", u"ReadOnly") + u")";
        TntButtonCancel->SetCaption(TranslateText(u"TMessageEditorForm", u"Close"));
    }
    SetCaption(caption);
}

void TMessageEditorForm::ShowPreview(int Index, const WideString &Text)
{
    // An out-of-range row shows nothing. The index goes to the emulator as a char.
    if (Index < 0 || Index >= MessageCount)
        return;
    m_screenEmu->ShowMessageText(this, char(Index), withLineBreaks(Text));
    PaintBox->Invalidate();
}

void TMessageEditorForm::CalyraValueEditorGetEditorType(TObject *, int, eCalyraEditorType &Type) { Type = etEdit; }

void TMessageEditorForm::CalyraValueEditorSelect(TObject *, int Index)
{
    if (Index >= 0 && Index < MessageCount)
        ShowPreview(Index, CalyraValueEditor->GetValues()->Get(Index));
}

void TMessageEditorForm::CalyraValueEditorGetDefaultValue(TObject *, int Index, WideString &Value)
{
    // Every message is its own default: none is drawn in bold.
    if (Index >= 0 && Index < MessageCount)
        Value = CalyraValueEditor->GetValues()->Get(Index);
}

// Value is a reference, so a text cut to MaxMessageLength goes back to the editor shortened.
void TMessageEditorForm::CalyraValueEditorValueEdited(TObject *, int Index, WideString &Value)
{
    if (Value.Length() > MaxMessageLength)
        Value = WideString(Utf16Cut(Value.str(), MaxMessageLength));
    m_modified = true;
    ShowPreview(Index, Value);
    UpdateCaption();
}

void TMessageEditorForm::CalyraValueEditorValueChanging(TObject *, int Index, WideString Value, bool &Accept)
{
    // A longer text is refused. Only the first accepted change that differs from the row marks the
    // pack modified, so the caption is rebuilt once.
    Accept = Value.Length() <= MaxMessageLength;
    if (Accept && Index >= 0 && Index < CalyraValueEditor->GetValues()->Count() && !m_modified &&
        Value != CalyraValueEditor->GetValues()->Get(Index)) {
        m_modified = true;
        UpdateCaption();
    }
}

void TMessageEditorForm::CalyraValueEditorValueChanged(TObject *, int Index, WideString Value, int)
{
    ShowPreview(Index, Value);
    UpdateCaption();
}

void TMessageEditorForm::PaintBoxPaint(TObject *)
{
    if (m_screenEmu)
        m_screenEmu->PaintTo();
}

void TMessageEditorForm::SetVisible(bool v)
{
    // Shown again (its owner could not write the messages), the editor
    // still compares them with those it was first shown with.
    if (v && !GetVisible() && !m_shown) {
        m_shown = true;
        TTntStringList *values = CalyraValueEditor->GetValues();
        for (int k = 0; k < values->Count(); ++k)
            m_shownTexts.push_back(values->Get(k));
    }
    TTntForm::SetVisible(v);
}

bool TMessageEditorForm::HasChangedMessages() const
{
    // A read-only editor never has changes to lose.
    if (!TntButtonOk->GetVisible())
        return false;
    TTntStringList *values = CalyraValueEditor->GetValues();
    // A different number of rows counts as a change before any text is compared.
    if (size_t(values->Count()) != m_shownTexts.size())
        return true;
    for (int k = 0; k < values->Count(); ++k)
        if (values->Get(k) != m_shownTexts[size_t(k)])
            return true;
    return false;
}

bool TMessageEditorForm::MayDropChanges()
{
    // The user is asked only when something changed. No is the default button, so Return keeps the
    // changes.
    return !HasChangedMessages() ||
           ShowMessageBox(this, TranslateText(u"Warnings", u"DropMessageChanges"), u"MessagePacks",
                          MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2 | MB_HOLDANSWER) == IDYES;
}

void TMessageEditorForm::KeyDown(uint16_t &Key, TShiftState Shift)
{
    // Only Escape with no modifier keys asks. Setting Key to 0 keeps the form from handling it, so
    // it stays open.
    if (Key == VK_ESCAPE && Shift.Empty() && !MayDropChanges())
        Key = 0;
    if (Key)
        TTntForm::KeyDown(Key, Shift);
}

void TMessageEditorForm::Dispatch(TMessage &Message)
{
    // A refused close returns before the base dispatch, so the window stays open.
    if (Message.Msg == WM_CLOSE && !MayDropChanges()) {
        Message.Result = 0;
        return;
    }
    TTntForm::Dispatch(Message);
}
