// The editor shown for the root and the category rows of the settings
// tree: a single centred line asking to choose a sub-category.
#pragma once

#include "../model/framesettingsbase.h"

class TTntLabel;

class TFrameSettingsEditorSelectSubCategory : public TFrameSettingsEditor {
public:
    explicit TFrameSettingsEditorSelectSubCategory(TComponent *Owner);
    AnsiString ClassName() const override { return "TFrameSettingsEditorSelectSubCategory"; }

    // Nothing to load.
    void LoadSettings() override {}
    // A category is always at its default.
    bool IsDefault() override { return true; }

    TTntLabel *TntLabelChooseASubCategory;
};
