// The on/off editor of the device settings ("Loud-speaker", "Headphones",
// "Monochrome", "Locking", "PreventPowerOff", "Continue", "Repeat"), and of
// "Remote Sensing parameters", which on the product-5 player is two
// switches (sensing by radio frequency and by infrared) and a fade-out
// delay slider. Each box writes its flag into the record at once; switching
// a kind of sensing off warns, saying which kind is off and whether the
// other stays on, and clears the anti-theft alarm trigger when no sensing
// that triggers the alarm is left on.
#pragma once

#include "../model/framesettingsbase.h"
#include "../model/settingsdefaults/settingsdefaults.h"

class TCheckBox;
class TImage;
class TTableOfContents;
class TTntLabel;
class TTrackBar;

class TFrameSettingsEditorBoolean : public TFrameSettingsEditor {
public:
    explicit TFrameSettingsEditorBoolean(TComponent *Owner);
    AnsiString ClassName() const override { return "TFrameSettingsEditorBoolean"; }

    void ProductChanged() override;
    void LoadSettings() override;
    bool CanSetToDefault() override { return true; }
    bool SetToDefault() override;
    bool IsDefault() override;
    // The remote-sensing controls as designed, whatever room they have now.
    int NeededHeight() const override;

    void CheckBoxBooleanClick(TObject *Sender);
    void CheckBoxBooleanJackDetectClick(TObject *Sender);
    void CheckBoxBooleanRemoteSendingRFClick(TObject *Sender);
    void CheckBoxBooleanRemoteSendingIRClick(TObject *Sender);
    void TrackBarFadeOutCurrentValueChange(TObject *Sender);

    // Whether the named item holds its default in AContents' record; true for a
    // name this editor does not know and without a record. Answered by the
    // model (model/settingsdefaults/settingsdefaults.h).
    static bool IsDefaultValue(const WideString &AItemName, TTableOfContents *AContents)
    {
        return IsBooleanItemDefault(AItemName, AContents);
    }

    // The last known states of the two remote-sensing boxes, shared by
    // every editor of the kind (false when the program starts): switching a
    // box off from on is what brings the warning.
    static bool LastRemoteSendingRF;
    static bool LastRemoteSendingIR;

    TCheckBox *CheckBoxBoolean = nullptr;
    TCheckBox *CheckBoxBooleanJackDetect = nullptr;
    TImage *ImageCurrentParameterRF = nullptr;
    TImage *ImageCurrentParameterIR = nullptr;
    TCheckBox *CheckBoxBooleanRemoteSendingRF = nullptr;
    TCheckBox *CheckBoxBooleanRemoteSendingIR = nullptr;
    TTntLabel *TntLabelRemoteSensingFadeOutDelay = nullptr;
    TTntLabel *TntLabelRemoteSensingFadeOutDelayCurrentValue = nullptr;
    TTntLabel *TntLabelTrackBarStart = nullptr;
    TTrackBar *TrackBarFadeOutCurrentValue = nullptr;
    TTntLabel *TntLabelTrackBarEnd = nullptr;

protected:
    void Resize() override;

private:
    // Places the remote-sensing controls in the frame's size.
    void PlaceRemoteSensing();
    // A sensing box changed: the flag and the derived mode; when it went
    // off, the alarm trigger when none of its sensing is left, and the
    // warning; both notifications.
    void RemoteSendingClicked(bool Checked, bool &Last, bool Infrared);
    // The remote sensing mode the two flags give.
    void StoreRemoteSendingType();
    // The warning that a kind of remote sensing (or all of it) is off, which
    // says that the anti-theft alarm was switched off with it only when it
    // had been on.
    void WarnRemoteSensingOff();

    // A sensing box switched off took the alarm trigger with it since the
    // last warning.
    bool m_alarmSwitchedOff = false;
    // While both boxes are switched off together (Set to default), the
    // warning waits and is given once.
    bool m_holdWarning = false;
    bool m_warningHeld = false;

    int FFadeOutDefault = 1500;
    int FFadeOutMin = 0;
    int FFadeOutMax = 3000;
};
