// The button-number editor of "Auto-play" and "Main-stream": the number
// typed is packed into a button code and stored at every keystroke.
#pragma once

#include "../model/framesettingsbase.h"
#include "../model/settingsdefaults/settingsdefaults.h"

class TTableOfContents;
class TTntEdit;

class TFrameSettingsEditorInteger : public TFrameSettingsEditor {
public:
    explicit TFrameSettingsEditorInteger(TComponent *Owner);
    AnsiString ClassName() const override { return "TFrameSettingsEditorInteger"; }

    // The stored code shown as its button number.
    void LoadSettings() override;
    bool CanSetToDefault() override { return true; }
    // Empties the edit, which stores code 0 (no point).
    bool SetToDefault() override;
    // The edit's text packs to 0; false for a name this editor does not know.
    bool IsDefault() override;
    bool CanSendToDevice() override { return false; }

    // Stores the packed code; notifies and marks the project on every change.
    // A character a button number cannot hold goes at once with the error
    // beep, the rest of the text and the caret staying.
    void TntEditValueChange(TObject *Sender);

    // Whether the named item holds its default in AContents' record; true for a
    // name this editor does not know and without a record. Answered by the
    // model (model/settingsdefaults/settingsdefaults.h).
    static bool IsDefaultValue(const WideString &AItemName, TTableOfContents *AContents)
    {
        return IsIntegerItemDefault(AItemName, AContents);
    }

    TTntEdit *TntEditValue;
};
