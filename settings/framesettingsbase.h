// The base of the setting-editor frames: which item of the settings table a
// frame edits and whose device record it edits.
//
// The device settings create editors through an installed factory and call
// only the members below (SetItemName, FSettings, LoadSettings), so they stay
// inline here and the model links without the editors' library.
#pragma once

#include "../platform/vcl/classes.h"

class TCalyraSettings;

class TFrameSettingsEditor : public TComponent {
public:
    explicit TFrameSettingsEditor(TComponent *Owner) : TComponent(Owner) {}
    AnsiString ClassName() const override { return "TFrameSettingsEditor"; }

    // The name of the settings-table row this frame edits, such as "Volume".
    void SetItemName(const WideString &AName) { FItemName = AName; }
    const WideString &GetItemName() const { return FItemName; }

    // Copies the item's values from the owner settings' record into the
    // controls without signalling a change.
    virtual void LoadSettings() {}

    // The settings whose device record is edited; not owned, null until the
    // device settings set it.
    TCalyraSettings *FSettings = nullptr;

protected:
    WideString FItemName;
    int FProduct = 5;
    bool FLoading = false;
};
