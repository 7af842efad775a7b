/*
 * Edits "Auto-play" or "Main-stream" as a button number in one text box. LoadSettings shows the
 * record's packed code unpacked into its number. Each keystroke runs the change handler, which
 * filters the text, packs it and writes the code back to the record. SetToDefault empties the box
 * and runs the same handler, so an empty text gives the code 0 that IsDefault tests.
 */
#include "framesettingsinteger.h"

#include "../model/nativerecords.h"
#include "../platform/vcl/stdctrls.h"
#include "../platform/win/beep.h"
#include "../platform/win/msgbox.h"

TFrameSettingsEditorInteger::TFrameSettingsEditorInteger(TComponent *Owner) : TFrameSettingsEditor(Owner)
{
    SetName(u"FrameSettingsEditorInteger");
    TntEditValue = new TTntEdit(this);
    TntEditValue->SetName(u"TntEditValue");
    TntEditValue->SetParent(this);
    TntEditValue->SetBounds(100, 24, 121, 21);
    TntEditValue->SetAnchors(akTop);
    TntEditValue->HelpKeyword = u"Settings";
    TntEditValue->OnChange = [this](TObject *Sender) { TntEditValueChange(Sender); };
}

void TFrameSettingsEditorInteger::LoadSettings()
{
    TTableOfContentsRecord *r = Record();
    // Without a record the box keeps whatever it showed.
    if (!r)
        return;
    FLoading = true;
    if (FItemName == u"Auto-play")
        TntEditValue->SetText(WideString(UnpackButtonNumber(r->AutoPlayPOICode).str()));
    else if (FItemName == u"Main-stream")
        TntEditValue->SetText(WideString(UnpackButtonNumber(r->MainStreamCode).str()));
    FLoading = false;
}

void TFrameSettingsEditorInteger::TntEditValueChange(TObject *)
{
    // A character the number cannot hold is refused alone, with the error
    // beep: what was typed before it and the caret stay. The text set here
    // comes back to this handler, which stores it.
    const WideString text = TntEditValue->GetText();
    int caret = TntEditValue->GetSelStart();
    const WideString kept = KeptButtonNumberText(TntEditValue->GetTextBeforeChange(), text, caret);
    if (kept != text) {
        MessageBeep(MB_ICONHAND);
        TntEditValue->SetText(kept);
        TntEditValue->SetSelStart(caret);
        return;
    }
    if (TTableOfContentsRecord *r = Record()) {
        const uint32_t code = PackButtonNumber(AnsiString(TntEditValue->GetText().ToUtf8()));
        auto store = [&](auto &field) {
            // From here listeners hear only when the code moves to or from 0.
            const uint32_t old = field;
            if (old == code)
                return;
            field = code;
            if (old == 0 || code == 0)
                NotifySettingsChanged();
        };
        if (FItemName == u"Auto-play")
            store(r->AutoPlayPOICode);
        else if (FItemName == u"Main-stream")
            store(r->MainStreamCode);
    }
    // Whether or not there is a record or a change, listeners are notified and the project is
    // marked here once more.
    NotifySettingsChanged();
    SetProjectModified();
}

bool TFrameSettingsEditorInteger::SetToDefault()
{
    if (FItemName == u"Auto-play" || FItemName == u"Main-stream")
        TntEditValue->SetText(WideString());
    TntEditValueChange(TntEditValue);
    return true;
}

bool TFrameSettingsEditorInteger::IsDefault()
{
    if (FItemName != u"Auto-play" && FItemName != u"Main-stream")
        return false;
    // This packs the text shown, not the record's code.
    return PackButtonNumber(AnsiString(TntEditValue->GetText().ToUtf8())) == 0;
}
