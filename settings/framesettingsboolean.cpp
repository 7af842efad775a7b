/*
 * An editor frame for several on/off settings, chosen by FItemName. One check box serves
 * loudspeaker, headphones (with jack detection on product 5), monochrome, locking, continue,
 * repeat and prevent power-off. On product 5, "Remote Sensing parameters" swaps it for radio and
 * infrared boxes with their pictures and a fade-out track bar. LoadSettings copies the device
 * record into the controls with FLoading set, which keeps NotifySettingsChanged and
 * SetProjectModified from acting. The click and change handlers write the record back through
 * Record() and then call both. ProductChanged picks the visible controls, PlaceRemoteSensing lays
 * out the remote ones at each size, and NeededHeight reports their bottom while they show.
 */
#include "framesettingsboolean.h"

#include "../model/nativerecords.h"
#include "../platform/files/hostpath.h"
#include "../platform/vcl/comctrls.h"
#include "../platform/vcl/dialogctrls.h"
#include "../platform/vcl/stdctrls.h"
#include "../services/messagebox.h"
#include "../services/translationengine.h"

#include <string>

// Static and shared by every instance: the box states last seen, against which a click is judged a
// switch-off. LoadSettings refreshes them from the record.
bool TFrameSettingsEditorBoolean::LastRemoteSendingRF = false;
bool TFrameSettingsEditorBoolean::LastRemoteSendingIR = false;

namespace {

// The frame's design size, which the remote-sensing controls' places below
// refer to.
constexpr int kDesignWidth = 876, kDesignHeight = 537;
// The pictures' design height and the least they shrink to when the frame
// is shorter than the controls' design bottom.
constexpr int kPictureTop = 57, kPictureHeight = 128, kLeastPictureHeight = 32;
// The track bar's end label, top 382 and height 20, is the lowest remote-sensing control.
constexpr int kRemoteSensingBottom = 382 + 20;
// The least gap between a narrowed column and the frame's edge.
constexpr int kColumnMargin = 6;

// Anchored to the top only; the frame is both owner and parent.
TCheckBox *makeBox(TFrameSettingsEditor *Frame, const char16_t *Name, const char16_t *Caption, int Left, int Top,
                   int Width, int Height)
{
    auto *b = new TTntCheckBox(Frame);
    b->SetName(Name);
    b->SetParent(Frame);
    b->SetCaption(Caption);
    b->SetBounds(Left, Top, Width, Height);
    b->SetAnchors(akTop);
    return b;
}

// Spans the design width less 24 pixels on each side: 876 - 48 = 828.
TTntLabel *makeLabel(TFrameSettingsEditor *Frame, const char16_t *Name, const char16_t *Caption, int Top, int Height,
                     TAlignment Alignment)
{
    auto *l = new TTntLabel(Frame);
    l->SetName(Name);
    l->SetParent(Frame);
    l->SetCaption(Caption);
    l->SetBounds(24, Top, 876 - 48, Height);
    l->Alignment = Alignment;
    l->SetAnchors(akLeft | akTop | akRight);
    return l;
}

TImage *makePicture(TFrameSettingsEditor *Frame, const char16_t *Name, const char *File, int Left, int Width)
{
    auto *i = new TImage(Frame);
    i->SetName(Name);
    i->SetParent(Frame);
    i->SetBounds(Left, kPictureTop, Width, kPictureHeight);
    i->SetCenter(true);
    i->SetProportional(true);
    i->SetAnchors(akTop);
    i->LoadPicture(WideString::FromUtf8(hostpath::ProgramFile(File)));
    return i;
}

// 1500 gives "1500 " followed by the translated unit text.
WideString milliseconds(int Value)
{
    return WideString::FromUtf8(std::to_string(Value)) + u" " +
           TranslateText(u"FrameSettingsEditorTrackbar", u"SeveralMilliSeconds");
}

}  // namespace

TFrameSettingsEditorBoolean::TFrameSettingsEditorBoolean(TComponent *Owner) : TFrameSettingsEditor(Owner)
{
    SetName(u"FrameSettingsEditorBoolean");
    // The design size: the controls' anchors take it as their reference.
    SetBounds(0, 0, kDesignWidth, kDesignHeight);

    CheckBoxBoolean = makeBox(this, u"CheckBoxBoolean", u"Enabled", 384, 24, 241, 41);
    CheckBoxBoolean->GetFont()->SetName(u"MS Shell Dlg 2");
    CheckBoxBoolean->GetFont()->SetHeight(-19);
    CheckBoxBoolean->DoubleBuffered = true;
    CheckBoxBoolean->HelpKeyword = u"Settings";
    CheckBoxBoolean->OnClick = [this](TObject *s) { CheckBoxBooleanClick(s); };
    CheckBoxBooleanJackDetect = makeBox(this, u"CheckBoxBooleanJackDetect", u"Jack detect", 384, 80, 241, 25);
    CheckBoxBooleanJackDetect->SetHint(u"Jack detect");
    CheckBoxBooleanJackDetect->SetShowHint(true);
    CheckBoxBooleanJackDetect->OnClick = [this](TObject *s) { CheckBoxBooleanJackDetectClick(s); };

    ImageCurrentParameterRF =
        makePicture(this, u"ImageCurrentParameterRF", "Resources/RemoteSensingRF.png", 95, 231);
    ImageCurrentParameterIR =
        makePicture(this, u"ImageCurrentParameterIR", "Resources/RemoteSensingIR.png", 542, 233);
    CheckBoxBooleanRemoteSendingRF =
        makeBox(this, u"CheckBoxBooleanRemoteSendingRF", u"Radio-Frequency Enabled", 95, 192, 241, 25);
    CheckBoxBooleanRemoteSendingRF->OnClick = [this](TObject *s) { CheckBoxBooleanRemoteSendingRFClick(s); };
    CheckBoxBooleanRemoteSendingIR =
        makeBox(this, u"CheckBoxBooleanRemoteSendingIR", u"Infrared Enabled", 542, 192, 241, 25);
    CheckBoxBooleanRemoteSendingIR->OnClick = [this](TObject *s) { CheckBoxBooleanRemoteSendingIRClick(s); };

    TntLabelRemoteSensingFadeOutDelay =
        makeLabel(this, u"TntLabelRemoteSensingFadeOutDelay", u"FadeOut Delay", 241, 32, taCenter);
    TntLabelRemoteSensingFadeOutDelay->GetFont()->SetName(u"MS Sans Serif");
    TntLabelRemoteSensingFadeOutDelay->GetFont()->SetHeight(-24);
    TntLabelRemoteSensingFadeOutDelayCurrentValue =
        makeLabel(this, u"TntLabelRemoteSensingFadeOutDelayCurrentValue", u"", 281, 20, taCenter);
    TntLabelRemoteSensingFadeOutDelayCurrentValue->GetFont()->SetHeight(-15);
    TntLabelRemoteSensingFadeOutDelayCurrentValue->GetFont()->SetStyle(fsBold);
    TntLabelTrackBarStart = makeLabel(this, u"TntLabelTrackBarStart", u"0", 310, 20, taLeftJustify);
    TrackBarFadeOutCurrentValue = new TTrackBar(this);
    TrackBarFadeOutCurrentValue->SetName(u"TrackBarFadeOutCurrentValue");
    TrackBarFadeOutCurrentValue->SetParent(this);
    TrackBarFadeOutCurrentValue->SetBounds(24, 335, 876 - 48, 43);
    TrackBarFadeOutCurrentValue->SetParams(0, 0, 3000);
    // Arrow and page keys both move 100 ms; LoadSettings later sets the tick frequency to 100.
    TrackBarFadeOutCurrentValue->SetLineSize(100);
    TrackBarFadeOutCurrentValue->SetPageSize(100);
    TrackBarFadeOutCurrentValue->SetFrequency(1000);
    TrackBarFadeOutCurrentValue->SetAnchors(akLeft | akTop | akRight);
    TrackBarFadeOutCurrentValue->OnChange = [this](TObject *s) { TrackBarFadeOutCurrentValueChange(s); };
    TntLabelTrackBarEnd = makeLabel(this, u"TntLabelTrackBarEnd", u"3000", 382, 20, taRightJustify);

    for (TControl *c : {static_cast<TControl *>(ImageCurrentParameterRF), static_cast<TControl *>(ImageCurrentParameterIR),
                        static_cast<TControl *>(CheckBoxBooleanRemoteSendingRF),
                        static_cast<TControl *>(CheckBoxBooleanRemoteSendingIR),
                        static_cast<TControl *>(TntLabelRemoteSensingFadeOutDelay),
                        static_cast<TControl *>(TntLabelRemoteSensingFadeOutDelayCurrentValue),
                        static_cast<TControl *>(TntLabelTrackBarStart), static_cast<TControl *>(TrackBarFadeOutCurrentValue),
                        static_cast<TControl *>(TntLabelTrackBarEnd)}) {
        // Every remote control starts hidden; ProductChanged shows them only for the remote item
        // on product 5.
        c->SetVisible(false);
        // Placed by PlaceRemoteSensing at every size.
        c->SetAnchors(akLeft | akTop);
    }
    // Runs once at the design size; Resize runs it again at each later size.
    PlaceRemoteSensing();

    // The fade-out default and range are read by LoadSettings, the track bar handler, SetToDefault
    // and IsDefault.
    FFadeOutDefault = 1500;
    FFadeOutMin = 0;
    FFadeOutMax = 3000;
}

int TFrameSettingsEditorBoolean::NeededHeight() const
{
    // A visible track bar means the remote layout is on, and it needs 402 pixels down to its last
    // label.
    if (TrackBarFadeOutCurrentValue->GetVisible())
        return kRemoteSensingBottom;
    return TFrameSettingsEditor::NeededHeight();
}

void TFrameSettingsEditorBoolean::Resize()
{
    // The controls are placed before the base Resize runs.
    PlaceRemoteSensing();
    TFrameSettingsEditor::Resize();
}

void TFrameSettingsEditorBoolean::PlaceRemoteSensing()
{
    // Each picture heads a column with its box below, whose centre keeps
    // its designed share of the width; a column narrower than designed
    // where the frame leaves less room on either side of that centre. The
    // rows below span the width. A frame shorter than designed takes the
    // difference from the pictures' height.
    const int w = GetClientWidth(), h = GetClientHeight();
    // The frame takes its design size before it holds its controls.
    if (!TntLabelTrackBarEnd || w <= 0 || h <= 0)
        return;
    // A frame 350 high gives 402 - 350 = 52: pictures 76 high and boxes at 140. A frame 200 high
    // is clamped to 96, leaving 32-pixel pictures. At 402 or more nothing shrinks.
    const int shorter = std::clamp(kRemoteSensingBottom - h, 0, kPictureHeight - kLeastPictureHeight);
    auto column = [&](TControl *c, int Left, int Top, int Width, int Height) {
        // The centre keeps its design share, computed in 64 bits. RF (left 95, width 231) at w =
        // 438 gives 421*438/1752 = 105; at the design width 876 it gives 210.
        const int centre = int((2LL * Left + Width) * w / (2 * kDesignWidth));
        // The column is no wider than designed, nor wider than twice the distance to the nearer
        // edge less the margin. RF at w = 438: 2*(105-6) = 198, so it is placed at left 6.
        const int width = std::max(0, std::min(Width, 2 * (std::min(centre, w - centre) - kColumnMargin)));
        c->SetBounds(centre - width / 2, Top, width, Height);
    };
    column(ImageCurrentParameterRF, 95, kPictureTop, 231, kPictureHeight - shorter);
    column(ImageCurrentParameterIR, 542, kPictureTop, 233, kPictureHeight - shorter);
    column(CheckBoxBooleanRemoteSendingRF, 95, 192 - shorter, 241, 25);
    column(CheckBoxBooleanRemoteSendingIR, 542, 192 - shorter, 241, 25);
    // Rows span the width less 24 pixels each side and move up by the same amount the pictures
    // shrank.
    auto row = [&](TControl *c, int Top, int Height) { c->SetBounds(24, Top - shorter, std::max(0, w - 48), Height); };
    row(TntLabelRemoteSensingFadeOutDelay, 241, 32);
    row(TntLabelRemoteSensingFadeOutDelayCurrentValue, 281, 20);
    row(TntLabelTrackBarStart, 310, 20);
    row(TrackBarFadeOutCurrentValue, 335, 43);
    row(TntLabelTrackBarEnd, 382, 20);
}

void TFrameSettingsEditorBoolean::ProductChanged()
{
    const bool p5 = FProduct == 5;
    // The remote layout applies only to that item on product 5; on any other product that item
    // shows the single check box.
    const bool remote = FItemName == u"Remote Sensing parameters" && p5;
    CheckBoxBooleanJackDetect->SetVisible(FItemName == u"Headphones" && p5);
    CheckBoxBoolean->SetVisible(!remote);
    for (TControl *c : {static_cast<TControl *>(ImageCurrentParameterRF), static_cast<TControl *>(ImageCurrentParameterIR),
                        static_cast<TControl *>(CheckBoxBooleanRemoteSendingRF),
                        static_cast<TControl *>(CheckBoxBooleanRemoteSendingIR),
                        static_cast<TControl *>(TntLabelRemoteSensingFadeOutDelay),
                        static_cast<TControl *>(TntLabelRemoteSensingFadeOutDelayCurrentValue),
                        static_cast<TControl *>(TntLabelTrackBarStart), static_cast<TControl *>(TrackBarFadeOutCurrentValue),
                        static_cast<TControl *>(TntLabelTrackBarEnd)})
        c->SetVisible(remote);
}

void TFrameSettingsEditorBoolean::StoreRemoteSendingType()
{
    TTableOfContentsRecord *r = Record();
    if (!r)
        return;
    // RF counts 1 and IR counts 2: none gives 0, RF alone 1, IR alone 2, both 3.
    if (r->RemoteSendingRF)
        r->RemoteSendingType = r->RemoteSendingIR ? 3 : 1;
    else
        r->RemoteSendingType = r->RemoteSendingIR ? 2 : 0;
}

void TFrameSettingsEditorBoolean::LoadSettings()
{
    FLoading = true;
    if (TTableOfContentsRecord *r = Record()) {
        if (FItemName == u"Loud-speaker") {
            // Mute fields are inverted: checked means the stored value is 0, not muted.
            CheckBoxBoolean->SetChecked(r->MuteLoudspeaker == 0);
        } else if (FItemName == u"Headphones") {
            CheckBoxBoolean->SetChecked(r->MuteHeadphones == 0);
            // Only 19 shows jack detection checked; CheckBoxBooleanJackDetectClick writes 19 or
            // 51.
            CheckBoxBooleanJackDetect->SetChecked(r->JackDetection == 19);
        } else if (FItemName == u"Monochrome") {
            CheckBoxBoolean->SetChecked(r->DisplayMonochrome != 0);
        } else if (FItemName == u"Locking") {
            CheckBoxBoolean->SetChecked(r->KeyboardLock != 0);
        } else if (FItemName == u"Continue") {
            CheckBoxBoolean->SetChecked(r->ContinuePlay != 0);
        } else if (FItemName == u"Repeat") {
            CheckBoxBoolean->SetChecked(r->RepeatPlay != 0);
        } else if (FItemName == u"PreventPowerOff") {
            CheckBoxBoolean->SetChecked(r->PreventPowerOff != 0);
        } else if (FItemName == u"Remote Sensing parameters") {
            CheckBoxBooleanRemoteSendingIR->SetChecked(r->RemoteSendingIR != 0);
            CheckBoxBooleanRemoteSendingRF->SetChecked(r->RemoteSendingRF != 0);
            LastRemoteSendingIR = CheckBoxBooleanRemoteSendingIR->GetChecked();
            LastRemoteSendingRF = CheckBoxBooleanRemoteSendingRF->GetChecked();
            StoreRemoteSendingType();
            TntLabelRemoteSensingFadeOutDelay->SetCaption(
                TranslateText(u"FrameSettingsEditorBoolean", u"TntLabelRemoteSensingFadeOutDelay"));
            TntLabelRemoteSensingFadeOutDelayCurrentValue->SetCaption(milliseconds(r->FadeOutDuration));
            TntLabelTrackBarStart->SetCaption(u"0");
            TrackBarFadeOutCurrentValue->SetMax(FFadeOutMax);
            TrackBarFadeOutCurrentValue->SetMin(FFadeOutMin);
            TrackBarFadeOutCurrentValue->SetPosition(r->FadeOutDuration);
            TrackBarFadeOutCurrentValue->SetFrequency(100);
        }
    }
    // Visibility is decided after the values and from FItemName and the product.
    ProductChanged();
    // All three boxes take one caption, translated from the item name.
    const WideString caption = TranslateText(u"FrameSettingsEditorBoolean", FItemName);
    CheckBoxBoolean->SetCaption(caption);
    CheckBoxBooleanRemoteSendingRF->SetCaption(caption);
    CheckBoxBooleanRemoteSendingIR->SetCaption(caption);
    // Rounds and shows the fade-out value for the remote item. A stored 1550 is shown and stored
    // as 1500, and FLoading keeps that from notifying or marking the project.
    TrackBarFadeOutCurrentValueChange(TrackBarFadeOutCurrentValue);
    FLoading = false;
}

void TFrameSettingsEditorBoolean::CheckBoxBooleanClick(TObject *)
{
    const bool c = CheckBoxBoolean->GetChecked();
    if (TTableOfContentsRecord *r = Record()) {
        // Each item writes its own field; the remote item copies both boxes. An unknown item
        // writes nothing but still notifies.
        if (FItemName == u"Loud-speaker")
            r->MuteLoudspeaker = c ? 0 : 1;
        else if (FItemName == u"Headphones")
            r->MuteHeadphones = c ? 0 : 1;
        else if (FItemName == u"Locking")
            r->KeyboardLock = c;
        else if (FItemName == u"Monochrome")
            r->DisplayMonochrome = c;
        else if (FItemName == u"Continue")
            r->ContinuePlay = c;
        else if (FItemName == u"Repeat")
            r->RepeatPlay = c;
        else if (FItemName == u"Remote Sensing parameters") {
            r->RemoteSendingIR = CheckBoxBooleanRemoteSendingIR->GetChecked();
            r->RemoteSendingRF = CheckBoxBooleanRemoteSendingRF->GetChecked();
        } else if (FItemName == u"PreventPowerOff")
            r->PreventPowerOff = c;
    }
    NotifySettingsChanged();
    SetProjectModified();
}

void TFrameSettingsEditorBoolean::CheckBoxBooleanJackDetectClick(TObject *)
{
    TTableOfContentsRecord *r = Record();
    if (r && FItemName == u"Headphones")
        r->JackDetection = CheckBoxBooleanJackDetect->GetChecked() ? 19 : 51;
    NotifySettingsChanged();
    SetProjectModified();
}

void TFrameSettingsEditorBoolean::RemoteSendingClicked(bool Checked, bool &Last, bool Infrared)
{
    TTableOfContentsRecord *r = Record();
    // True only when the box goes from checked to unchecked compared with the shared last state.
    const bool switchedOff = Checked != Last && !Checked;
    Last = Checked;
    if (r && FItemName == u"Remote Sensing parameters") {
        if (Infrared)
            r->RemoteSendingIR = Checked;
        else
            r->RemoteSendingRF = Checked;
        StoreRemoteSendingType();
    }
    if (switchedOff) {
        // The alarm goes only with the last kind of sensing that triggers
        // it; a trigger this program does not know goes with any.
        if (r && int(r->AntitheftDevice) != 0) {
            const int trigger = int(r->AntitheftDevice);
            // Trigger 1 or 3 counts radio and 2 or 3 counts infrared. Trigger 3 with infrared
            // still checked keeps the alarm; trigger 1 with radio unchecked clears it.
            const bool byRadio = (trigger == 1 || trigger == 3) && CheckBoxBooleanRemoteSendingRF->GetChecked();
            const bool byInfrared = (trigger == 2 || trigger == 3) && CheckBoxBooleanRemoteSendingIR->GetChecked();
            if (!byRadio && !byInfrared) {
                r->AntitheftDevice = 0;
                m_alarmSwitchedOff = true;
            }
        }
        // While SetToDefault holds warnings, the switch-off is only noted, so two unchecks give
        // one message.
        if (!m_holdWarning)
            WarnRemoteSensingOff();
        else
            m_warningHeld = true;
    }
    NotifySettingsChanged();
    SetProjectModified();
}

void TFrameSettingsEditorBoolean::WarnRemoteSensingOff()
{
    // Which sensing is off, and whether the other stays on; the alarm is
    // named only when it was on and has now been switched off.
    const bool radio = CheckBoxBooleanRemoteSendingRF->GetChecked();
    const bool infrared = CheckBoxBooleanRemoteSendingIR->GetChecked();
    // Radio still on gives the infrared text, infrared still on gives the radio text, and neither
    // gives the text for the whole device.
    WideString text = TranslateText(u"Warnings", radio      ? u"InfraredSensingOff"
                                                  : infrared ? u"RadioSensingOff"
                                                             : u"RemoteSensingDeviceDisabled");
    if (m_alarmSwitchedOff)
        text += u" " + TranslateText(u"Warnings", u"AntiTheftAlarmSwitchedOff");
    // Cleared once shown, so a later warning names the alarm only if it is switched off again.
    m_alarmSwitchedOff = false;
    ShowMessageBox(this, text, u"ProjectHasChanged", 48);
}

void TFrameSettingsEditorBoolean::CheckBoxBooleanRemoteSendingRFClick(TObject *)
{
    RemoteSendingClicked(CheckBoxBooleanRemoteSendingRF->GetChecked(), LastRemoteSendingRF, false);
}

void TFrameSettingsEditorBoolean::CheckBoxBooleanRemoteSendingIRClick(TObject *)
{
    RemoteSendingClicked(CheckBoxBooleanRemoteSendingIR->GetChecked(), LastRemoteSendingIR, true);
}

void TFrameSettingsEditorBoolean::TrackBarFadeOutCurrentValueChange(TObject *)
{
    if (!(FItemName == u"Remote Sensing parameters"))
        return;
    // Rounds down to whole hundreds: 1550 gives 1500 and 99 gives 0.
    const int v = TrackBarFadeOutCurrentValue->GetPosition() / 100 * 100;
    TntLabelRemoteSensingFadeOutDelayCurrentValue->SetCaption(milliseconds(v));
    TTableOfContentsRecord *r = Record();
    if (!r)
        return;
    const int old = r->FadeOutDuration;
    // An unchanged value neither notifies nor marks the project.
    if (v == old)
        return;
    r->FadeOutDuration = v;
    // Settings listeners are told only when the value moves to or from the 1500 default; other
    // moves only mark the project modified.
    if (old == FFadeOutDefault || v == FFadeOutDefault)
        NotifySettingsChanged();
    SetProjectModified();
}

bool TFrameSettingsEditorBoolean::SetToDefault()
{
    if (FItemName == u"Loud-speaker" || FItemName == u"Headphones") {
        // The default for loudspeaker and headphones is not muted, and for headphones jack
        // detection on.
        CheckBoxBoolean->SetChecked(true);
        if (FItemName == u"Headphones") {
            CheckBoxBooleanJackDetect->SetChecked(true);
            CheckBoxBooleanJackDetectClick(CheckBoxBooleanJackDetect);
        }
    } else if (FItemName == u"Monochrome" || FItemName == u"Locking" || FItemName == u"Continue" ||
               FItemName == u"Repeat" || FItemName == u"PreventPowerOff") {
        CheckBoxBoolean->SetChecked(false);
    } else if (FItemName == u"Remote Sensing parameters") {
        // Both ways switched off make one warning.
        m_holdWarning = true;
        CheckBoxBooleanRemoteSendingIR->SetChecked(false);
        CheckBoxBooleanRemoteSendingRF->SetChecked(false);
        m_holdWarning = false;
        if (m_warningHeld) {
            m_warningHeld = false;
            WarnRemoteSensingOff();
        }
        // The track bar goes back to 1500; its change handler writes the record when the value
        // differs.
        TrackBarFadeOutCurrentValue->SetPosition(FFadeOutDefault);
    }
    // Writes the final box state to the record for every item, including the remote boxes, then
    // notifies; it reports success in every case.
    CheckBoxBooleanClick(CheckBoxBoolean);
    return true;
}

bool TFrameSettingsEditorBoolean::IsDefault()
{
    // Mirrors SetToDefault case by case; an item it does not know is never at default.
    if (FItemName == u"Loud-speaker")
        return CheckBoxBoolean->GetChecked();
    if (FItemName == u"Headphones")
        return CheckBoxBoolean->GetChecked() && CheckBoxBooleanJackDetect->GetChecked();
    if (FItemName == u"Monochrome" || FItemName == u"Locking" || FItemName == u"Continue" || FItemName == u"Repeat" ||
        FItemName == u"PreventPowerOff")
        return !CheckBoxBoolean->GetChecked();
    if (FItemName == u"Remote Sensing parameters")
        return !CheckBoxBooleanRemoteSendingRF->GetChecked() && !CheckBoxBooleanRemoteSendingIR->GetChecked() &&
               TrackBarFadeOutCurrentValue->GetPosition() == FFadeOutDefault;
    return false;
}
