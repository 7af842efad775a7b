// The slider editor of the numeric device settings ("Volume", "Contrast",
// "Scrolling speed", "Backlight", "Auto Shut Off", "Anti-Theft"): the slider
// position is mapped to the record's value, shown as text above the slider,
// and for "Anti-Theft" the alarm trigger is chosen in a list. Backlight and
// anti-theft durations have a seconds segment, then a minutes segment, and
// two end positions with special meanings.
#pragma once

#include "../model/framesettingsbase.h"
#include "../model/settingsdefaults/settingsdefaults.h"

class TTableOfContents;
class TTntComboBox;
class TTntEdit;
class TTntLabel;
class TTrackBar;

class TFrameSettingsEditorTrackBar : public TFrameSettingsEditor {
public:
    explicit TFrameSettingsEditorTrackBar(TComponent *Owner);
    AnsiString ClassName() const override { return "TFrameSettingsEditorTrackBar"; }

    void LoadSettings() override;
    bool CanSetToDefault() override { return true; }
    bool SetToDefault() override;
    bool IsDefault() override;

    // The slider moved (by the user, the program or a range change).
    void TrackBarCurrentValueChange(TObject *Sender);
    // The user chose an alarm trigger.
    void TntComboBoxAntitheftRemoteSensingValueChange(TObject *Sender);

    // Whether the named item holds its default in AContents' record; true for a
    // name this editor does not know and without a record. Answered by the
    // model (model/settingsdefaults/settingsdefaults.h).
    static bool IsDefaultValue(const WideString &AItemName, TTableOfContents *AContents)
    {
        return IsTrackBarItemDefault(AItemName, AContents);
    }

    // The record value of slider position Position for the item, whose
    // slider ends at Max; the position itself for the linear items.
    static int PositionToValue(const WideString &AItemName, int Position, int Max);
    // The slider position of a record value (before the slider's own
    // limits); the value itself for the linear items.
    static int ValueToPosition(const WideString &AItemName, int Value);
    // The text shown for a position of the item's slider.
    static WideString ValueText(const WideString &AItemName, int Position, int Max);

    TTntLabel *TntLabelCurrentValue;
    TTrackBar *TrackBarCurrentValue;
    TTntLabel *TntLabelAntitheftRemoteSensing;
    TTntComboBox *TntComboBoxAntitheftRemoteSensingValue;
    TTntLabel *TntLabelVolumeLimit;
    TTntEdit *EditVolumeLimit;

private:
    // The item's default slider position.
    int DefaultPosition() const;

    int FContrastDefault = 50;
    int FContrastMin = 0;
    int FContrastMax = 100;
};
