/*
 * Edits one of four list settings of the record, chosen by the item name. LoadSettings fills the
 * drop-down with translated entries and selects the stored index; for "SMPTE" it also shows a
 * signed offset edit. Choosing an entry or typing an offset writes the record at once through the
 * two change handlers. Settings listeners hear of a change only when a value moves to or away from
 * 0, and any real change marks the project modified. SetToDefault goes through the same handlers,
 * while IsDefault reads the controls rather than the record.
 */
#include "framesettingscombobox.h"

#include "../model/calyrautils.h"
#include "../model/nativerecords.h"
#include "../platform/vcl/dialogctrls.h"
#include "../platform/vcl/stdctrls.h"
#include "../platform/win/beep.h"
#include "../platform/win/msgbox.h"
#include "../services/translationengine.h"

#include <cstdint>

namespace {

// The translation section of every text this editor shows.
const char16_t *const Section = u"FrameSettingsEditorComboBox";

WideString Text(const WideString &Key)
{
    return TranslateText(Section, Key);
}

// Time-code modes the list offers; the record also knows 3 ("128ms").
constexpr int SmpteModeCount = 4;

}  // namespace

// Builds the controls in code at their design bounds; the offset label and edit start hidden, and
// only LoadSettings for "SMPTE" shows them.
TFrameSettingsEditorComboBox::TFrameSettingsEditorComboBox(TComponent *Owner) : TFrameSettingsEditor(Owner)
{
    SetName(u"FrameSettingsEditorComboBox");
    SetBounds(0, 0, 404, 240);
    TntComboBoxValue = new TTntComboBox(this);
    TntComboBoxValue->SetName(u"TntComboBoxValue");
    TntComboBoxValue->SetParent(this);
    TntComboBoxValue->SetStyle(csDropDownList);
    TntComboBoxValue->SetBounds(96, 24, 201, 21);
    TntComboBoxValue->HelpKeyword = u"Settings";
    TntComboBoxValue->OnChange = [this](TObject *Sender) { TntComboBoxValueChange(Sender); };

    TntLabelOffset = new TTntLabel(this);
    TntLabelOffset->SetName(u"TntLabelOffset");
    TntLabelOffset->SetParent(this);
    TntLabelOffset->SetBounds(96, 64, 201, 13);
    TntLabelOffset->SetCaption(u"Offset");
    TntLabelOffset->SetVisible(false);

    EditOffset = new TTntEdit(this);
    EditOffset->SetName(u"EditOffset");
    EditOffset->SetParent(this);
    EditOffset->SetBounds(96, 80, 201, 21);
    // At most six characters ("-32768"); the offset's own rule refuses a
    // seventh with the error beep, which a length limit would not sound.
    EditOffset->SetText(u"0");
    EditOffset->SetVisible(false);
    EditOffset->OnChange = [this](TObject *Sender) { EditOffsetChange(Sender); };
}

void TFrameSettingsEditorComboBox::LoadSettings()
{
    FLoading = true;
    TTntStringList *items = TntComboBoxValue->GetItems();
    items->Clear();
    TTableOfContentsRecord *r = Record();
    // A stored index beyond the list's last entry is put back to 0 in the record itself, with no
    // notification, before it is selected; for "Group" a stored 20 becomes 0 and "NoGroup" is
    // selected.
    auto selectStored = [&](TLEInt32 &field, int last) {
        if (int32_t(field) > last)
            field = 0;
        TntComboBoxValue->SetItemIndex(int32_t(field));
    };
    // The three plain lists hide the offset controls, which an earlier "SMPTE" load may have
    // shown; a name no branch knows leaves the list empty.
    if (FItemName == u"Group" || FItemName == u"OutOfChargerPowerStateMode" || FItemName == u"TriggerType") {
        TntLabelOffset->SetVisible(false);
        EditOffset->SetVisible(false);
        if (FItemName == u"Group") {
            items->Add(Text(u"NoGroup"));
            // Entries 1 to 15 follow "NoGroup", so the last valid index is 15.
            for (int i = 1; i <= 15; ++i)
                items->Add(Text(u"Group") + IntToStr(i));
            if (r)
                selectStored(r->RemoteControlChannel, 15);
        } else if (FItemName == u"OutOfChargerPowerStateMode") {
            items->Add(Text(u"OutOfChargerStateOff"));
            items->Add(Text(u"OutOfChargerStateOn"));
            if (r)
                selectStored(r->OutOfChargerState, 1);
        } else {
            items->Add(Text(u"V5"));
            items->Add(Text(u"V4"));
            if (r)
                selectStored(r->RemoteControlType, 1);
        }
    } else if (FItemName == u"SMPTE") {
        TntLabelOffset->SetVisible(true);
        EditOffset->SetVisible(true);
        items->Add(Text(u"PAL"));
        items->Add(Text(u"NTSC"));
        items->Add(Text(u"Cinema"));
        items->Add(Text(u"128ms"));
        if (r) {
            // A mode of 4 or above is put back to 0; the offset is read as signed 16 bits, so a
            // stored value with all 16 bits set shows "-1".
            if (r->SMPTEMode >= SmpteModeCount)
                r->SMPTEMode = 0;
            TntComboBoxValue->SetItemIndex(r->SMPTEMode);
            EditOffset->SetText(IntToStr(int16_t(r->GlobalSMPTEOffset)));
        }
    }
    FLoading = false;
}

void TFrameSettingsEditorComboBox::TntComboBoxValueChange(TObject *)
{
    TTableOfContentsRecord *r = Record();
    if (!r)
        return;
    // No selection counts as entry 0.
    const int index = TntComboBoxValue->GetItemIndex() < 0 ? 0 : TntComboBoxValue->GetItemIndex();
    auto store = [&](auto &field) {
        const int old = int(field);
        if (old == index)
            return;
        field = index;
        // Listeners hear only of a move to or from entry 0: 0 to 5 notifies, while 3 to 5 only
        // marks the project modified.
        if (old == 0 || index == 0)
            NotifySettingsChanged();
        SetProjectModified();
    };
    // A name this editor does not know stores nothing.
    if (FItemName == u"Group")
        store(r->RemoteControlChannel);
    else if (FItemName == u"OutOfChargerPowerStateMode")
        store(r->OutOfChargerState);
    else if (FItemName == u"TriggerType")
        store(r->RemoteControlType);
    else if (FItemName == u"SMPTE")
        store(r->SMPTEMode);
}

void TFrameSettingsEditorComboBox::EditOffsetChange(TObject *)
{
    // The offset is a signed 16-bit number: a character it cannot hold, or
    // one that would take it out of its range, is refused alone with the
    // error beep; what was typed before it and the caret stay. The text set
    // here comes back to this handler, which stores it.
    const WideString text = EditOffset->GetText();
    int caret = EditOffset->GetSelStart();
    const WideString kept = KeptIntegerText(EditOffset->GetTextBeforeChange(), text, caret, INT16_MIN, INT16_MAX);
    if (kept != text) {
        MessageBeep(MB_ICONHAND);
        EditOffset->SetText(kept);
        EditOffset->SetSelStart(caret);
        return;
    }
    TTableOfContentsRecord *r = Record();
    if (!r)
        return;
    // An empty field (or a lone "-") is the offset 0.
    const int v = int(IntegerTextValue(kept));
    // The old value is compared as signed 16 bits, the same way the new one is stored.
    const int old = int16_t(r->GlobalSMPTEOffset);
    if (v == old)
        return;
    r->GlobalSMPTEOffset = int16_t(v);
    // As with the lists, only a change to or from 0 notifies: 0 to 25 does, while 25 to 30 only
    // marks the project.
    if (old == 0 || v == 0)
        NotifySettingsChanged();
    SetProjectModified();
}

bool TFrameSettingsEditorComboBox::SetToDefault()
{
    // The handler is called directly so that the record takes entry 0 too; if it has already run,
    // this second call finds the value unchanged and returns.
    TntComboBoxValue->SetItemIndex(0);
    TntComboBoxValueChange(TntComboBoxValue);
    // The offset belongs to "SMPTE" alone: resetting another list leaves it.
    if (FItemName == u"SMPTE") {
        EditOffset->SetText(u"0");
        EditOffsetChange(EditOffset);
    }
    return true;
}

bool TFrameSettingsEditorComboBox::IsDefault()
{
    if (FItemName == u"Group" || FItemName == u"OutOfChargerPowerStateMode" || FItemName == u"TriggerType")
        return TntComboBoxValue->GetItemIndex() == 0;
    if (FItemName == u"SMPTE")
        return TntComboBoxValue->GetItemIndex() == 0 && IntegerTextValue(EditOffset->GetText()) == 0;
    // A name this editor does not know counts as default.
    return true;
}
