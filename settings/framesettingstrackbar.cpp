/*
 * Implements the slider editor. The constructor lays out a value label, the slider, a hidden
 * alarm-trigger row and a hidden volume-limit row. LoadSettings reads the item's record field into
 * the slider, then calls the change handler once. The handler maps the position back to a record
 * value, writes it and sets the label text. Only "Backlight" and "Anti-Theft" go through
 * PositionToValue and ValueToPosition; the other items store the slider position itself. The
 * defaults appear twice, in DefaultPosition and as the Default arguments of the handler's store
 * calls, and the two must agree.
 */
#include "framesettingstrackbar.h"

#include "../model/nativerecords.h"
#include "../platform/vcl/comctrls.h"
#include "../platform/vcl/dialogctrls.h"
#include "../platform/vcl/stdctrls.h"
#include "../services/translationengine.h"

#include <algorithm>
#include <cstdint>

namespace {

// Decimal text of Value, as std::to_string writes it, turned into a WideString.
WideString number(int Value) { return WideString::FromUtf8(std::to_string(Value)); }

// A label owned and parented by Frame, so it is shown on the frame and freed with it; the caller
// sets its bounds.
TTntLabel *makeLabel(TFrameSettingsEditor *Frame, const char16_t *Name, const char16_t *Caption)
{
    auto *l = new TTntLabel(Frame);
    l->SetName(Name);
    l->SetParent(Frame);
    l->SetCaption(Caption);
    return l;
}

}  // namespace

TFrameSettingsEditorTrackBar::TFrameSettingsEditorTrackBar(TComponent *Owner) : TFrameSettingsEditor(Owner)
{
    SetName(u"FrameSettingsEditorTrackBar");
    // The design size: the controls' anchors take it as their reference.
    SetBounds(0, 0, 401, 433);

    TntLabelCurrentValue = makeLabel(this, u"TntLabelCurrentValue", u"");
    TntLabelCurrentValue->SetBounds(24, 62, 354, 25);
    TntLabelCurrentValue->Alignment = taCenter;
    TntLabelCurrentValue->GetFont()->SetName(u"MS Shell Dlg 2");
    TntLabelCurrentValue->GetFont()->SetHeight(-19);
    TntLabelCurrentValue->SetAnchors(akLeft | akTop | akRight);

    TrackBarCurrentValue = new TTrackBar(this);
    TrackBarCurrentValue->SetName(u"TrackBarCurrentValue");
    TrackBarCurrentValue->SetParent(this);
    TrackBarCurrentValue->SetBounds(24, 96, 354, 43);
    TrackBarCurrentValue->SetOrientation(trHorizontal);
    TrackBarCurrentValue->SetTickMarks(tmTopLeft);
    TrackBarCurrentValue->SetParams(0, 0, 255);
    TrackBarCurrentValue->SetFrequency(10);
    TrackBarCurrentValue->HelpKeyword = u"Settings";
    TrackBarCurrentValue->SetAnchors(akLeft | akTop | akRight);
    // LoadSettings and SetToDefault also call this handler themselves after moving the slider.
    TrackBarCurrentValue->OnChange = [this](TObject *s) { TrackBarCurrentValueChange(s); };

    // The alarm-trigger row starts hidden; LoadSettings shows it only for "Anti-Theft" when
    // FProduct is 5.
    TntLabelAntitheftRemoteSensing = makeLabel(this, u"TntLabelAntitheftRemoteSensing", u"Alarm triggered by");
    TntLabelAntitheftRemoteSensing->SetBounds(24, 164, 170, 24);
    TntLabelAntitheftRemoteSensing->Layout = tlCenter;
    TntLabelAntitheftRemoteSensing->SetVisible(false);
    TntComboBoxAntitheftRemoteSensingValue = new TTntComboBox(this);
    TntComboBoxAntitheftRemoteSensingValue->SetName(u"TntComboBoxAntitheftRemoteSensingValue");
    TntComboBoxAntitheftRemoteSensingValue->SetParent(this);
    TntComboBoxAntitheftRemoteSensingValue->SetStyle(csDropDownList);
    TntComboBoxAntitheftRemoteSensingValue->SetBounds(200, 164, 178, 24);
    TntComboBoxAntitheftRemoteSensingValue->SetAnchors(akLeft | akTop | akRight);
    TntComboBoxAntitheftRemoteSensingValue->SetVisible(false);
    TntComboBoxAntitheftRemoteSensingValue->OnChange = [this](TObject *s) {
        TntComboBoxAntitheftRemoteSensingValueChange(s);
    };

    TntLabelVolumeLimit = makeLabel(this, u"TntLabelVolumeLimit", u"Limit");
    TntLabelVolumeLimit->SetBounds(24, 208, 60, 21);
    EditVolumeLimit = new TTntEdit(this);
    EditVolumeLimit->SetName(u"EditVolumeLimit");
    EditVolumeLimit->SetParent(this);
    EditVolumeLimit->SetBounds(90, 206, 60, 24);
    TntLabelVolumeLimit->SetVisible(false);
    EditVolumeLimit->SetVisible(false);

    FContrastDefault = 50;
    FContrastMin = 0;
    FContrastMax = 100;
}

int TFrameSettingsEditorTrackBar::PositionToValue(const WideString &AItemName, int Position, int Max)
{
    // Milliseconds, with seconds on positions 1 to 30 and minutes above: position 3 gives 3000,
    // position 31 gives (1860 - 1800) * 1000 = 60000 (one minute), and position 60 gives 1800000
    // (30 minutes); 0 and Max give the markers -2 and -1.
    if (AItemName == u"Backlight") {
        if (Position == 0)
            return -2;
        if (Position == Max)
            return -1;
        if (Position <= 30)
            return Position * 1000;
        return (Position * 60 - 1800) * 1000;
    }
    // Seconds, with seconds on positions 1 to 60 and minutes above: position 61 gives 60, position
    // 119 gives 3540, and Max gives 3600.
    if (AItemName == u"Anti-Theft") {
        if (Position == 0)
            return 0;
        if (Position == Max)
            return 3600;
        if (Position <= 60)
            return Position;
        return Position * 60 - 3600;
    }
    // For the linear items the position is the value itself, whatever Max is.
    return Position;
}

int TFrameSettingsEditorTrackBar::ValueToPosition(const WideString &AItemName, int Value)
{
    // The -1 and -2 markers map to the two end positions, 61 and 0, so the slider needs a maximum
    // of 61 to show "Always".
    if (AItemName == u"Backlight") {
        if (Value == -1)
            return 61;
        if (Value == -2)
            return 0;
        // Divisions of the value taken as unsigned: any other negative value
        // is a very long time.
        uint32_t s = uint32_t(Value) / 1000u;
        // Values below one second still show as 1 s, because position 0 is reserved for "Never".
        if (s == 0)
            s = 1;
        // Minutes above 30 s are cut to whole minutes: 120000 ms gives s = 120, then 120 / 60 + 30
        // = 32. Anything beyond position 60 is capped there.
        if (s > 30)
            s = s / 60u + 30u;
        return int(std::min<uint32_t>(s, 60u));
    }
    if (AItemName == u"Anti-Theft") {
        // Example: 3600 s gives 3600 / 60 + 60 = 120, the "60 minutes" end. 90 s gives 61, which
        // maps back to 60 s, so seconds inside a minute are lost. A negative value becomes huge as
        // unsigned and is capped at 120.
        uint32_t w = uint32_t(Value);
        if (w > 60)
            w = w / 60u + 60u;
        return int(std::min<uint32_t>(w, 120u));
    }
    return Value;
}

WideString TFrameSettingsEditorTrackBar::ValueText(const WideString &AItemName, int Position, int Max)
{
    const int p = Position;
    // Percent items show the position itself, for example "25 %".
    if (AItemName == u"Volume" || AItemName == u"Contrast")
        return number(p) + u" %";
    if (AItemName == u"Scrolling speed")
        return number(p) + u" " + TranslateText(u"FrameSettingsEditorTrackbar", u"PixelPerSecond");
    // The same two segments as PositionToValue. Position 45 reads "15" followed by the
    // plural-minutes text, and 31 reads "1" followed by the one-minute text.
    if (AItemName == u"Backlight") {
        if (p == 0)
            return TranslateText(u"FrameSettingsEditorTrackbar", u"Never");
        if (p == Max)
            return TranslateText(u"FrameSettingsEditorTrackbar", u"Always");
        if (p == 1)
            return u"1 " + TranslateText(u"FrameSettingsEditorTrackbar", u"OneSecond");
        if (p <= 30)
            return number(p) + u" " + TranslateText(u"FrameSettingsEditorTrackbar", u"SeveralSeconds");
        if (p == 31)
            return u"1 " + TranslateText(u"FrameSettingsEditorTrackbar", u"OneMinute");
        return number(p - 30) + u" " + TranslateText(u"FrameSettingsEditorTrackbar", u"SeveralMinutes");
    }
    if (AItemName == u"Anti-Theft") {
        if (p == 0)
            return TranslateText(u"FrameSettingsEditorTrackbar", u"Disabled");
        if (p == 1)
            return u"1 " + TranslateText(u"FrameSettingsEditorTrackbar", u"OneSecond");
        if (p <= 60)
            return number(p) + u" " + TranslateText(u"FrameSettingsEditorTrackbar", u"SeveralSeconds");
        if (p == 61)
            return u"1 " + TranslateText(u"FrameSettingsEditorTrackbar", u"OneMinute");
        return number(p - 60) + u" " + TranslateText(u"FrameSettingsEditorTrackbar", u"SeveralMinutes");
    }
    // This item has no seconds segment: the position counts minutes, and 0 means disabled.
    if (AItemName == u"Auto Shut Off") {
        if (p == 0)
            return TranslateText(u"FrameSettingsEditorTrackbar", u"Disabled");
        if (p == 1)
            return u"1 " + TranslateText(u"FrameSettingsEditorTrackbar", u"OneMinute");
        return number(p) + u" " + TranslateText(u"FrameSettingsEditorTrackbar", u"SeveralMinutes");
    }
    // An item this editor does not know gets empty text.
    return WideString();
}

void TFrameSettingsEditorTrackBar::LoadSettings()
{
    TTableOfContentsRecord *r = Record();
    // Without a record, the controls keep whatever they showed before.
    if (!r)
        return;
    FLoading = true;
    TTrackBar *bar = TrackBarCurrentValue;
    // Each branch sets the slider's position, tick spacing and range for its item; the position
    // comes from the item's record field.
    if (FItemName == u"Volume") {
        bar->SetPosition(r->DefaultVolume);
        bar->SetMax(100);
    } else if (FItemName == u"Contrast") {
        bar->SetMax(FContrastMax);
        bar->SetMin(FContrastMin);
        bar->SetPosition(r->ContrastLevel);
        bar->SetFrequency(64);
    } else if (FItemName == u"Scrolling speed") {
        bar->SetPosition(r->TitleScrollSpeed);
        bar->SetFrequency(4);
        bar->SetMin(1);
        bar->SetMax(64);
    } else if (FItemName == u"Backlight") {
        bar->SetPosition(ValueToPosition(FItemName, r->BacklightDurationIdle));
        bar->SetFrequency(2);
        bar->SetMax(61);
    } else if (FItemName == u"Anti-Theft") {
        TntLabelAntitheftRemoteSensing->SetVisible(FProduct == 5);
        TntComboBoxAntitheftRemoteSensingValue->SetVisible(FProduct == 5);
        TntLabelAntitheftRemoteSensing->SetCaption(
            TranslateText(u"FrameSettingsEditorTrackBar", u"TntLabelAntitheftRemoteSensing"));
        TTntStringList *items = TntComboBoxAntitheftRemoteSensingValue->GetItems();
        items->Add(TranslateText(u"FrameSettingsEditorTrackBar", u"None"));
        items->Add(TranslateText(u"FrameSettingsEditorTrackBar", u"Radiofrequency"));
        items->Add(TranslateText(u"FrameSettingsEditorTrackBar", u"Infrared"));
        items->Add(TranslateText(u"FrameSettingsEditorTrackBar", u"RF + IR"));
        const int trigger = r->AntitheftDevice;
        // Only trigger codes 0 to 3 are selected; any other code shows item 0.
        TntComboBoxAntitheftRemoteSensingValue->SetItemIndex(
            trigger >= 0 && trigger <= 3 && items->Count() > 1 ? trigger : 0);
        // The stored duration goes through ValueToPosition. For example, 3600 s lands on position
        // 120, the new maximum.
        bar->SetPosition(ValueToPosition(FItemName, r->Anti_Theft_Duration));
        bar->SetFrequency(15);
        bar->SetMax(120);
    } else if (FItemName == u"Auto Shut Off") {
        bar->SetPosition(r->AutoShutOffDelay);
        bar->SetFrequency(16);
        bar->SetMax(255);
    }
    // This call fills the label and writes the position's value back to the record. Because store
    // writes only on a difference, a value that falls between positions is rounded: an anti-theft
    // 90 s (position 61) is stored as 60 s.
    TrackBarCurrentValueChange(bar);
    FLoading = false;
}

void TFrameSettingsEditorTrackBar::TrackBarCurrentValueChange(TObject *)
{
    const int p = TrackBarCurrentValue->GetPosition();
    const int max = TrackBarCurrentValue->GetMax();
    TTableOfContentsRecord *r = Record();
    // Writes Value into Field when it differs; notifies when the item enters
    // or leaves its default.
    auto store = [this](auto &Field, int Value, int Default) {
        const int old = Field;
        if (Value == old)
            return;
        Field = Value;
        // Only crossing the default notifies. For Volume, 25 → 30 notifies, but 30 → 40 only marks
        // the project modified.
        if (old == Default || Value == Default)
            NotifySettingsChanged();
        SetProjectModified();
    };
    // The text is computed once for every branch; it is empty for an item this editor does not
    // know.
    const WideString text = ValueText(FItemName, p, max);
    if (FItemName == u"Volume") {
        TntLabelCurrentValue->SetCaption(text);
        if (r)
            store(r->DefaultVolume, p, 25);
    } else if (FItemName == u"Contrast") {
        TntLabelCurrentValue->SetCaption(text);
        if (r)
            store(r->ContrastLevel, p, FContrastDefault);
    } else if (FItemName == u"Scrolling speed") {
        TntLabelCurrentValue->SetCaption(text);
        if (r)
            store(r->TitleScrollSpeed, p, 12);
    } else if (FItemName == u"Backlight") {
        TntLabelCurrentValue->SetCaption(text);
        if (r)
            store(r->BacklightDurationIdle, PositionToValue(FItemName, p, max), 3000);
    } else if (FItemName == u"Anti-Theft") {
        TntLabelCurrentValue->SetCaption(text);
        if (r) {
            const int trigger = r->AntitheftDevice;
            // Re-selects the record's trigger, so the list and the record agree each time the
            // slider moves.
            TntComboBoxAntitheftRemoteSensingValue->SetItemIndex(trigger >= 0 && trigger <= 3 ? trigger : 0);
            store(r->Anti_Theft_Duration, PositionToValue(FItemName, p, max), 0);
        }
    } else if (FItemName == u"Auto Shut Off") {
        TntLabelCurrentValue->SetCaption(text);
        if (r)
            store(r->AutoShutOffDelay, p, 0);
    }
}

void TFrameSettingsEditorTrackBar::TntComboBoxAntitheftRemoteSensingValueChange(TObject *)
{
    if (!(FItemName == u"Anti-Theft"))
        return;
    TTableOfContentsRecord *r = Record();
    if (!r)
        return;
    // An index of -1 (nothing selected) counts as 0, the "None" entry.
    const int index = std::max(0, TntComboBoxAntitheftRemoteSensingValue->GetItemIndex());
    const int old = r->AntitheftDevice;
    if (index == old)
        return;
    r->AntitheftDevice = index;
    // As with the slider, only a change into or out of trigger 0 notifies.
    if (old == 0 || index == 0)
        NotifySettingsChanged();
    SetProjectModified();
}

// These positions must agree with the Default arguments the handler passes to store; otherwise
// IsDefault and the notifications disagree.
int TFrameSettingsEditorTrackBar::DefaultPosition() const
{
    if (FItemName == u"Volume")
        return 25;
    if (FItemName == u"Contrast")
        return FContrastDefault;
    if (FItemName == u"Scrolling speed")
        return 12;
    // Position 3 is 3000 ms, the stored backlight default.
    if (FItemName == u"Backlight")
        return 3;
    // "Anti-Theft", "Auto Shut Off" and any unknown item default to position 0.
    return 0;
}

bool TFrameSettingsEditorTrackBar::SetToDefault()
{
    // The trigger is reset first, and its handler is called here so that the record takes the 0.
    if (FItemName == u"Anti-Theft") {
        TntComboBoxAntitheftRemoteSensingValue->SetItemIndex(0);
        TntComboBoxAntitheftRemoteSensingValueChange(TntComboBoxAntitheftRemoteSensingValue);
    }
    TrackBarCurrentValue->SetPosition(DefaultPosition());
    // Called directly so the record and the label follow even when the slider already stood at the
    // default position.
    TrackBarCurrentValueChange(TrackBarCurrentValue);
    return true;
}

bool TFrameSettingsEditorTrackBar::IsDefault()
{
    // Reads the controls rather than the record, so the answer holds only after LoadSettings has
    // filled them.
    const bool atDefault = TrackBarCurrentValue->GetPosition() == DefaultPosition();
    if (FItemName == u"Anti-Theft")
        return atDefault && TntComboBoxAntitheftRemoteSensingValue->GetItemIndex() == 0;
    return atDefault;
}
