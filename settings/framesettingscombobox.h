// The list editor of "Group", "OutOfChargerPowerStateMode", "TriggerType"
// and "SMPTE" (the last with a signed time-code offset).
#pragma once

#include "../model/framesettingsbase.h"
#include "../model/settingsdefaults/settingsdefaults.h"

class TTableOfContents;
class TTntComboBox;
class TTntEdit;
class TTntLabel;

class TFrameSettingsEditorComboBox : public TFrameSettingsEditor {
public:
    explicit TFrameSettingsEditorComboBox(TComponent *Owner);
    AnsiString ClassName() const override { return "TFrameSettingsEditorComboBox"; }

    // Fills the list of the item and selects the stored entry; a stored
    // value beyond the list is put back to 0 in the record.
    void LoadSettings() override;
    bool CanSetToDefault() override { return true; }
    // Entry 0 and an offset of 0, through the change handlers.
    bool SetToDefault() override;
    bool IsDefault() override;
    bool CanSendToDevice() override { return false; }

    void TntComboBoxValueChange(TObject *Sender);
    void EditOffsetChange(TObject *Sender);

    // Whether the named item holds its default in AContents' record; true for a
    // name this editor does not know and without a record. Answered by the
    // model (model/settingsdefaults/settingsdefaults.h).
    static bool IsDefaultValue(const WideString &AItemName, TTableOfContents *AContents)
    {
        return IsComboBoxItemDefault(AItemName, AContents);
    }

    TTntComboBox *TntComboBoxValue;
    TTntLabel *TntLabelOffset;
    TTntEdit *EditOffset;
};
