// The boolean editor: the byte of each item, notifications on every click,
// the jack box, the remote-sensing group (warnings, derived mode, alarm
// trigger, fade-out rounding), the silent correction of the mode on show.
#include "settings/framesettingsboolean.h"
#include "settingsfixture.h"

#include "platform/vcl/comctrls.h"
#include "platform/vcl/dialogctrls.h"
#include "platform/vcl/stdctrls.h"

namespace {

// Each test starts with both remembered remote-sensing flags cleared, since they are static
// members of the editor class and would otherwise carry over from the test before.
class BooleanEditor : public SettingsFixture {
protected:
    std::unique_ptr<TComponent> owner = std::make_unique<TComponent>(nullptr);
    void SetUp() override
    {
        TFrameSettingsEditorBoolean::LastRemoteSendingRF = false;
        TFrameSettingsEditorBoolean::LastRemoteSendingIR = false;
    }
    // Builds the editor of the named row through the factory, and records a failure, returning
    // null, when it isn't a boolean editor.
    TFrameSettingsEditorBoolean *Show(const char *Item)
    {
        auto *e = dynamic_cast<TFrameSettingsEditorBoolean *>(Settings()->CreateItemEditor(owner.get(), RowOf(Item), false));
        EXPECT_NE(e, nullptr) << Item;
        return e;
    }
};

TEST_F(BooleanEditor, EachItemBoxWritesItsByte)
{
    // One row per item: its record byte, and the byte written when the box is ticked and when it
    // is unticked.
    struct {
        const char *item;
        uint8_t TTableOfContentsRecord::*field;
        // The two mute items invert: a ticked box writes 0 for them and 1 for the others.
        int ticked, unticked;
    } cases[] = {
        {"Loud-speaker", &TTableOfContentsRecord::MuteLoudspeaker, 0, 1},
        {"Headphones", &TTableOfContentsRecord::MuteHeadphones, 0, 1},
        {"Monochrome", &TTableOfContentsRecord::DisplayMonochrome, 1, 0},
        {"Locking", &TTableOfContentsRecord::KeyboardLock, 1, 0},
        {"Continue", &TTableOfContentsRecord::ContinuePlay, 1, 0},
        {"Repeat", &TTableOfContentsRecord::RepeatPlay, 1, 0},
        {"PreventPowerOff", &TTableOfContentsRecord::PreventPowerOff, 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        auto *e = Show(c.item);
        ASSERT_NE(e, nullptr);
        WideString name;
        EXPECT_TRUE(Settings()->IsItemDefault(RowOf(c.item), name));
        EXPECT_TRUE(e->IsDefault());
        // At the default, the box starts ticked only for the mute items, whose ticked byte is 0.
        EXPECT_EQ(e->CheckBoxBoolean->GetChecked(), c.ticked == 0);
        // Flipping the box writes the record, so the item at once stops counting as default, in
        // the settings and in the editor alike.
        e->CheckBoxBoolean->SetChecked(!e->CheckBoxBoolean->GetChecked());
        EXPECT_FALSE(Settings()->IsItemDefault(RowOf(c.item), name));
        EXPECT_FALSE(e->IsDefault());
        e->CheckBoxBoolean->SetChecked(true);
        EXPECT_EQ(Rec().*c.field, c.ticked);
        e->CheckBoxBoolean->SetChecked(false);
        EXPECT_EQ(Rec().*c.field, c.unticked);
        // SetToDefault reports success and puts the item back at its default.
        EXPECT_TRUE(e->SetToDefault());
        EXPECT_TRUE(Settings()->IsItemDefault(RowOf(c.item), name));
        // A fresh editor shows the stored state.
        e->CheckBoxBoolean->SetChecked(false);
        // The click on the previous editor stored false, so a new editor reads it back unticked;
        // the next two lines check the ticked case.
        EXPECT_FALSE(Show(c.item)->CheckBoxBoolean->GetChecked());
        e->CheckBoxBoolean->SetChecked(true);
        EXPECT_TRUE(Show(c.item)->CheckBoxBoolean->GetChecked());
    }
}

TEST_F(BooleanEditor, EveryClickNotifiesWhateverItChanges)
{
    auto *e = Show("Locking");
    e->CheckBoxBoolean->SetChecked(true);
    e->CheckBoxBoolean->SetChecked(false);
    // A direct call of the click handler that changes nothing still notifies, so there are three
    // settings notifications. The project-state notification comes only once, when the project
    // first turns modified.
    e->CheckBoxBooleanClick(e->CheckBoxBoolean);
    EXPECT_EQ(Count("settings"), 3);
    EXPECT_EQ(Count("state"), 1);
    EXPECT_TRUE(project->IsModified());
}

TEST_F(BooleanEditor, JackDetectionOffMakesHeadphonesNonDefault)
{
    auto *e = Show("Headphones");
    EXPECT_TRUE(e->CheckBoxBooleanJackDetect->GetVisible());
    EXPECT_TRUE(e->CheckBoxBooleanJackDetect->GetChecked());
    // Unticking jack detection writes JackDetection and notifies once, and the headphone item no
    // longer counts as default.
    e->CheckBoxBooleanJackDetect->SetChecked(false);
    EXPECT_EQ(int(Rec().JackDetection), 51);
    EXPECT_EQ(Count("settings"), 1);
    WideString name;
    EXPECT_FALSE(Settings()->IsItemDefault(RowOf("Headphones"), name));
    EXPECT_FALSE(e->IsDefault());
    e->SetToDefault();
    // The reset also restores the jack-detection byte.
    EXPECT_EQ(int(Rec().JackDetection), 19);
    EXPECT_TRUE(Settings()->IsItemDefault(RowOf("Headphones"), name));
    // Only the headphones show the jack box.
    EXPECT_FALSE(Show("Loud-speaker")->CheckBoxBooleanJackDetect->GetVisible());
}

TEST_F(BooleanEditor, RemoteSensingShowsItsGroupInsteadOfTheItemBox)
{
    auto *e = Show("Remote Sensing parameters");
    // The remote-sensing row hides the plain item box and shows its own group of pictures, boxes
    // and the fade-out track bar.
    EXPECT_FALSE(e->CheckBoxBoolean->GetVisible());
    EXPECT_TRUE(e->CheckBoxBooleanRemoteSendingRF->GetVisible());
    EXPECT_TRUE(e->TrackBarFadeOutCurrentValue->GetVisible());
    EXPECT_TRUE(e->ImageCurrentParameterIR->GetVisible());
    EXPECT_NE(e->ImageCurrentParameterRF->GetPicture(), nullptr);
    // The caption pairs the current fade-out, 1500, with the
    // FrameSettingsEditorTrackbar::SeveralMilliSeconds key.
    EXPECT_EQ(e->TntLabelRemoteSensingFadeOutDelayCurrentValue->GetCaption(),
              WideString(u"1500 [FrameSettingsEditorTrackbar::SeveralMilliSeconds]"));
    auto *other = Show("Monochrome");
    EXPECT_TRUE(other->CheckBoxBoolean->GetVisible());
    EXPECT_FALSE(other->CheckBoxBooleanRemoteSendingRF->GetVisible());
    EXPECT_FALSE(other->TrackBarFadeOutCurrentValue->GetVisible());
}

// The remote-sensing group at any size its pane gives: every control stays
// inside the editor, in its designed order from top to bottom, without
// overlapping its neighbours; back at the design size each control is where
// it was designed, however small the editor was in between.
TEST_F(BooleanEditor, RemoteSensingGroupFitsTheEditorAndKeepsItsDesign)
{
    auto *e = Show("Remote Sensing parameters");
    ASSERT_NE(e, nullptr);
    const TControl *group[] = {e->ImageCurrentParameterRF,
                               e->ImageCurrentParameterIR,
                               e->CheckBoxBooleanRemoteSendingRF,
                               e->CheckBoxBooleanRemoteSendingIR,
                               e->TntLabelRemoteSensingFadeOutDelay,
                               e->TntLabelRemoteSensingFadeOutDelayCurrentValue,
                               e->TntLabelTrackBarStart,
                               e->TrackBarFadeOutCurrentValue,
                               e->TntLabelTrackBarEnd};
    // The design size and bounds are taken before any resize, for the comparison after the loop.
    const int designWidth = e->GetWidth(), designHeight = e->GetHeight();
    std::vector<TRect> design;
    for (const TControl *c : group)
        design.push_back(c->GetBoundsRect());

    // Sizes both smaller and larger than the design, ending at the design size, so the last round
    // also sets up the check after the loop.
    const struct {
        int width, height;
    } sizes[] = {{351, 377}, {300, 310}, {640, 402}, {1200, 700}, {designWidth, designHeight}};
    for (const auto &size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        // Resizing the editor is what lays the group out again.
        e->SetBounds(0, 0, size.width, size.height);
        for (const TControl *c : group) {
            const TRect b = c->GetBoundsRect();
            SCOPED_TRACE(c->GetName().ToUtf8());
            EXPECT_GE(b.Left, 0);
            EXPECT_GE(b.Top, 0);
            // Each control must end within the client area, not merely within the outer bounds.
            EXPECT_LE(b.Right, e->GetClientWidth());
            EXPECT_LE(b.Bottom, e->GetClientHeight());
            EXPECT_GT(b.Width(), 0);
            EXPECT_GT(b.Height(), 0);
        }
        // The RF column lies left of the IR column; each box below its
        // picture; the rows below the boxes, one under the other.
        EXPECT_LE(e->ImageCurrentParameterRF->GetBoundsRect().Right, e->ImageCurrentParameterIR->GetLeft());
        EXPECT_LE(e->CheckBoxBooleanRemoteSendingRF->GetBoundsRect().Right, e->CheckBoxBooleanRemoteSendingIR->GetLeft());
        EXPECT_LE(e->ImageCurrentParameterRF->GetBoundsRect().Bottom, e->CheckBoxBooleanRemoteSendingRF->GetTop());
        // From the IR box onward, each control's top lies at or below the bottom of the one before
        // it in the array.
        for (size_t i = 4; i < std::size(group); ++i)
            EXPECT_LE(group[i - 1]->GetBoundsRect().Bottom, group[i]->GetTop()) << group[i]->GetName().ToUtf8();
    }
    // After the round at design size, every control is back at its designed rectangle, despite the
    // 300 by 310 round before it.
    for (size_t i = 0; i < std::size(group); ++i)
        EXPECT_EQ(group[i]->GetBoundsRect(), design[i]) << group[i]->GetName().ToUtf8();
}

TEST_F(BooleanEditor, SwitchingSensingOffWarnsAndClearsTheAlarmTrigger)
{
    // Both sensing kinds are on but the stored mode is 0, with the alarm trigger at 3.
    Rec().RemoteSendingRF = 1;
    Rec().RemoteSendingIR = 1;
    Rec().RemoteSendingType = 0;
    Rec().AntitheftDevice = 3;
    auto *e = Show("Remote Sensing parameters");
    // Showing derived the mode from the two flags and remembered the RF state, without a warning.
    // The steps below confirm the rule: RF alone gives 1, IR alone gives 2 and both give 3.
    EXPECT_EQ(int(Rec().RemoteSendingType), 3);
    EXPECT_TRUE(TFrameSettingsEditorBoolean::LastRemoteSendingRF);
    EXPECT_TRUE(shell.boxes.empty());

    // Radio frequency stays on and still triggers the alarm: it stays.
    e->CheckBoxBooleanRemoteSendingIR->SetChecked(false);
    // Switching IR off while RF stays on shows one warning and leaves the alarm trigger at 3.
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].Text, WideString(u"[Warnings::InfraredSensingOff]"));
    EXPECT_EQ(shell.boxes[0].CaptionKey, WideString(u"ProjectHasChanged"));
    EXPECT_EQ(shell.boxes[0].Flags, 48);
    EXPECT_EQ(int(Rec().AntitheftDevice), 3);
    EXPECT_EQ(int(Rec().RemoteSendingIR), 0);
    EXPECT_EQ(int(Rec().RemoteSendingType), 1);

    // The last sensing goes: the alarm was on, the warning says it was
    // switched off.
    e->CheckBoxBooleanRemoteSendingRF->SetChecked(false);
    // Turning RF off too leaves no sensing at all: the warning joins the disabled-device and
    // alarm-off texts with a space, and the trigger is cleared to 0.
    ASSERT_EQ(shell.boxes.size(), 2u);
    EXPECT_EQ(shell.boxes[1].Text,
              WideString(u"[Warnings::RemoteSensingDeviceDisabled] [Warnings::AntiTheftAlarmSwitchedOff]"));
    EXPECT_EQ(int(Rec().AntitheftDevice), 0);
    EXPECT_EQ(int(Rec().RemoteSendingType), 0);

    // Switching on warns of nothing and leaves the trigger alone.
    Rec().AntitheftDevice = 1;
    // Turning IR back on alone gives mode 2, shows no warning and keeps the trigger at the 1 set
    // just before.
    e->CheckBoxBooleanRemoteSendingIR->SetChecked(true);
    EXPECT_EQ(shell.boxes.size(), 2u);
    EXPECT_EQ(int(Rec().AntitheftDevice), 1);
    EXPECT_EQ(int(Rec().RemoteSendingType), 2);
    // Three clicks give three settings notifications; showing the editor added none.
    EXPECT_EQ(Count("settings"), 3);
}

TEST_F(BooleanEditor, FadeOutIsRoundedDownToHundreds)
{
    auto *e = Show("Remote Sensing parameters");
    // 1600 is already a multiple of 100 and is written as it is.
    e->TrackBarFadeOutCurrentValue->SetPosition(1600);
    EXPECT_EQ(int(Rec().FadeOutDuration), 1600);
    EXPECT_EQ(Count("settings"), 1);
    // Positions are rounded down, not to the nearest: 1550 gives 1500 and 1499 gives 1400, and
    // each move still notifies.
    e->TrackBarFadeOutCurrentValue->SetPosition(1550);
    EXPECT_EQ(int(Rec().FadeOutDuration), 1500);
    EXPECT_EQ(Count("settings"), 2);
    e->TrackBarFadeOutCurrentValue->SetPosition(1499);
    EXPECT_EQ(int(Rec().FadeOutDuration), 1400);
    EXPECT_EQ(Count("settings"), 3);
    EXPECT_EQ(e->TntLabelRemoteSensingFadeOutDelayCurrentValue->GetCaption(),
              WideString(u"1400 [FrameSettingsEditorTrackbar::SeveralMilliSeconds]"));
    // The default fade-out is 1500.
    e->SetToDefault();
    EXPECT_EQ(int(Rec().FadeOutDuration), 1500);
    EXPECT_TRUE(e->IsDefault());
}

TEST_F(BooleanEditor, AWrongStoredModeIsCorrectedSilentlyOnShow)
{
    Rec().RemoteSendingRF = 1;
    Rec().RemoteSendingIR = 0;
    Rec().RemoteSendingType = 2;
    Rec().FadeOutDuration = 1234;
    // Showing sets the mode to 1 for RF alone and rounds 1234 down to 1200, without notifying,
    // marking the project or warning.
    Show("Remote Sensing parameters");
    EXPECT_EQ(int(Rec().RemoteSendingType), 1);
    EXPECT_EQ(int(Rec().FadeOutDuration), 1200);
    EXPECT_FALSE(project->IsModified());
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(shell.boxes.empty());
}

TEST_F(BooleanEditor, WithoutARecordBoxesToggleAndNothingIsWritten)
{
    // Built directly rather than by the factory, so it has no settings and no record.
    TFrameSettingsEditorBoolean e(nullptr);
    e.SetItemName(u"Loud-speaker");
    // The item name alone is enough for LoadSettings to run with nothing to read.
    e.LoadSettings();
    const int before = Rec().MuteLoudspeaker;
    e.CheckBoxBoolean->SetChecked(true);
    // The record is untouched, yet the click still sends one settings notification.
    EXPECT_EQ(int(Rec().MuteLoudspeaker), before);
    EXPECT_EQ(Count("settings"), 1);
}

}  // namespace
