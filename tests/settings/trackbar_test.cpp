// The track-bar editor: both mappings at every segment edge and end, the
// value texts, loading with the silent rewrite, notifications only on
// entering or leaving the default, the alarm trigger, Set to default.
#include "settings/framesettingstrackbar.h"
#include "settingsfixture.h"

#include "platform/vcl/comctrls.h"
#include "platform/vcl/dialogctrls.h"
#include "platform/vcl/stdctrls.h"

namespace {

WideString T(const char *Key) { return WideString(u"[FrameSettingsEditorTrackbar::") + WideString(Key) + u"]"; }

struct ScaleCase {
    const char *item;
    int position, max;
    int value;
    // The fixture keeps only the shell doubles: the mappings are static and need no project.
    const char *count;  // the number before the word, "" for none
    const char *word;
};

class TrackBarScale : public ::testing::TestWithParam<ScaleCase> {
protected:
    ShellDoubles shell;
};

TEST_P(TrackBarScale, PositionGivesValueAndText)
{
    const ScaleCase c = GetParam();
    EXPECT_EQ(TFrameSettingsEditorTrackBar::PositionToValue(WideString(c.item), c.position, c.max), c.value);
    // The expected text is the count, a space and the translated word key. The "%" unit is literal
    // text, not a key.
    WideString text = std::string(c.count).empty() ? T(c.word) : WideString(c.count) + u" " + T(c.word);
    if (std::string(c.word) == "%")
        text = WideString(c.count) + u" %";
    EXPECT_EQ(TFrameSettingsEditorTrackBar::ValueText(WideString(c.item), c.position, c.max), text);
}

// Backlight: 0 is Never (-2), 1 to 30 are seconds in milliseconds, 31 to 60 are minutes (32 gives
// 2 × 60000 = 120000), and 61 is Always (-1). Anti-Theft: 0 is Disabled, 1 to 60 are seconds, and
// 61 to 120 are whole minutes in seconds (119 gives 59 × 60 = 3540). Auto Shut Off counts minutes
// one to one.
INSTANTIATE_TEST_SUITE_P(
    Edges, TrackBarScale,
    ::testing::Values(ScaleCase{"Backlight", 0, 61, -2, "", "Never"}, ScaleCase{"Backlight", 1, 61, 1000, "1", "OneSecond"},
                      ScaleCase{"Backlight", 2, 61, 2000, "2", "SeveralSeconds"},
                      ScaleCase{"Backlight", 30, 61, 30000, "30", "SeveralSeconds"},
                      ScaleCase{"Backlight", 31, 61, 60000, "1", "OneMinute"},
                      ScaleCase{"Backlight", 32, 61, 120000, "2", "SeveralMinutes"},
                      ScaleCase{"Backlight", 60, 61, 1800000, "30", "SeveralMinutes"},
                      ScaleCase{"Backlight", 61, 61, -1, "", "Always"},
                      ScaleCase{"Anti-Theft", 0, 120, 0, "", "Disabled"},
                      ScaleCase{"Anti-Theft", 1, 120, 1, "1", "OneSecond"},
                      ScaleCase{"Anti-Theft", 2, 120, 2, "2", "SeveralSeconds"},
                      ScaleCase{"Anti-Theft", 60, 120, 60, "60", "SeveralSeconds"},
                      ScaleCase{"Anti-Theft", 61, 120, 60, "1", "OneMinute"},
                      ScaleCase{"Anti-Theft", 62, 120, 120, "2", "SeveralMinutes"},
                      ScaleCase{"Anti-Theft", 119, 120, 3540, "59", "SeveralMinutes"},
                      ScaleCase{"Anti-Theft", 120, 120, 3600, "60", "SeveralMinutes"},
                      ScaleCase{"Auto Shut Off", 0, 255, 0, "", "Disabled"},
                      ScaleCase{"Auto Shut Off", 1, 255, 1, "1", "OneMinute"},
                      ScaleCase{"Auto Shut Off", 2, 255, 2, "2", "SeveralMinutes"},
                      ScaleCase{"Auto Shut Off", 255, 255, 255, "255", "SeveralMinutes"},
                      ScaleCase{"Scrolling speed", 12, 64, 12, "12", "PixelPerSecond"},
                      ScaleCase{"Volume", 25, 100, 25, "25", "%"}, ScaleCase{"Contrast", 0, 100, 0, "0", "%"}));

// Backlight values between marks round down to whole seconds, but never below 1: 3500 gives 3, and
// 0 or 999 give 1. 31000 gives 30 because position 31 already means 60000. Values past the ends,
// and unknown negatives such as -5, go to 60. Anti-Theft 90 gives 61, one minute. Volume is not
// clamped here.
TEST(TrackBarScaleLoad, ValueGivesPosition)
{
    struct {
        const char *item;
        int value, position;
    } cases[] = {
        {"Backlight", -1, 61},       {"Backlight", -2, 0},        {"Backlight", 3500, 3},   {"Backlight", 1800000, 60},
        {"Backlight", 60000, 31},    {"Backlight", 3000000, 60},  {"Backlight", -5, 60},    {"Backlight", 0, 1},
        {"Backlight", 999, 1},       {"Backlight", 30999, 30},    {"Backlight", 31000, 30}, {"Anti-Theft", 90, 61},
        {"Anti-Theft", 3600, 120},   {"Anti-Theft", 0, 0},        {"Anti-Theft", 60, 60},   {"Anti-Theft", 100000, 120},
        {"Anti-Theft", -1, 120},     {"Volume", 150, 150},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TFrameSettingsEditorTrackBar::ValueToPosition(WideString(c.item), c.value), c.position)
            << c.item << " " << c.value;
}

// The owner keeps every editor created, so each Show builds a fresh editor that reloads from the
// record.
class TrackBarEditor : public SettingsFixture {
protected:
    std::unique_ptr<TComponent> owner = std::make_unique<TComponent>(nullptr);
    TFrameSettingsEditorTrackBar *Show(const char *Item)
    {
        auto *e = dynamic_cast<TFrameSettingsEditorTrackBar *>(Settings()->CreateItemEditor(owner.get(), RowOf(Item), false));
        EXPECT_NE(e, nullptr) << Item;
        return e;
    }
};

// Each value is rewritten to what its position means: 3500 gives position 3, so 3000 is stored;
// volume 150 is cut to the bar's maximum of 100; Anti-Theft 90 becomes 60. The rewrites neither
// mark the project modified nor notify.
TEST_F(TrackBarEditor, LoadingRewritesWhatTheScaleCannotShowSilently)
{
    Rec().BacklightDurationIdle = 3500;
    Rec().DefaultVolume = 150;
    Rec().Anti_Theft_Duration = 90;
    auto *backlight = Show("Backlight");
    EXPECT_EQ(backlight->TrackBarCurrentValue->GetPosition(), 3);
    EXPECT_EQ(backlight->TrackBarCurrentValue->GetMax(), 61);
    EXPECT_EQ(int(Rec().BacklightDurationIdle), 3000);
    auto *volume = Show("Volume");
    EXPECT_EQ(volume->TrackBarCurrentValue->GetPosition(), 100);
    EXPECT_EQ(int(Rec().DefaultVolume), 100);
    EXPECT_EQ(volume->TntLabelCurrentValue->GetCaption(), WideString(u"100 %"));
    Show("Anti-Theft");
    EXPECT_EQ(int(Rec().Anti_Theft_Duration), 60);
    EXPECT_FALSE(project->IsModified());
    EXPECT_TRUE(events.empty());
}

// The two special Backlight values are kept as they are, not rewritten.
TEST_F(TrackBarEditor, BacklightEndsSurviveLoading)
{
    for (int v : {-1, -2}) {
        Rec().BacklightDurationIdle = v;
        auto *e = Show("Backlight");
        EXPECT_EQ(e->TrackBarCurrentValue->GetPosition(), v == -1 ? 61 : 0);
        EXPECT_EQ(int(Rec().BacklightDurationIdle), v);
        EXPECT_EQ(e->TntLabelCurrentValue->GetCaption(), T(v == -1 ? "Always" : "Never"));
    }
}

// Position 3 (3000) is Backlight's default. Leaving it gives settings and then state; moving
// within non-default values adds nothing; returning gives settings again but no second state
// event.
TEST_F(TrackBarEditor, NotifiesOnlyWhenEnteringOrLeavingTheDefault)
{
    auto *e = Show("Backlight");
    ASSERT_EQ(e->TrackBarCurrentValue->GetPosition(), 3);
    e->TrackBarCurrentValue->SetPosition(4);
    EXPECT_EQ(int(Rec().BacklightDurationIdle), 4000);
    EXPECT_EQ(events, (std::vector<std::string>{"settings", "state"}));
    e->TrackBarCurrentValue->SetPosition(5);
    EXPECT_EQ(int(Rec().BacklightDurationIdle), 5000);
    EXPECT_EQ(Count("settings"), 1);
    e->TrackBarCurrentValue->SetPosition(3);
    EXPECT_EQ(Count("settings"), 2);
    EXPECT_EQ(Count("state"), 1);
}

TEST_F(TrackBarEditor, EachItemWritesItsField)
{
    auto *volume = Show("Volume");
    volume->TrackBarCurrentValue->SetPosition(40);
    EXPECT_EQ(int(Rec().DefaultVolume), 40);
    auto *contrast = Show("Contrast");
    // The contrast bar places a tick every 64 positions.
    EXPECT_EQ(contrast->TrackBarCurrentValue->GetFrequency(), 64);
    contrast->TrackBarCurrentValue->SetPosition(70);
    EXPECT_EQ(int(Rec().ContrastLevel), 70);
    auto *speed = Show("Scrolling speed");
    EXPECT_EQ(speed->TrackBarCurrentValue->GetMin(), 1);
    EXPECT_EQ(speed->TrackBarCurrentValue->GetMax(), 64);
    speed->TrackBarCurrentValue->SetPosition(20);
    EXPECT_EQ(int(Rec().TitleScrollSpeed), 20);
    auto *off = Show("Auto Shut Off");
    off->TrackBarCurrentValue->SetPosition(1);
    EXPECT_EQ(int(Rec().AutoShutOffDelay), 1);
    EXPECT_EQ(off->TntLabelCurrentValue->GetCaption(), u"1 " + T("OneMinute"));
    auto *theft = Show("Anti-Theft");
    // Position 61 is one minute, which is stored in seconds as 60.
    theft->TrackBarCurrentValue->SetPosition(61);
    EXPECT_EQ(int(Rec().Anti_Theft_Duration), 60);
    EXPECT_EQ(theft->TntLabelCurrentValue->GetCaption(), u"1 " + T("OneMinute"));
    theft->TrackBarCurrentValue->SetPosition(120);
    EXPECT_EQ(int(Rec().Anti_Theft_Duration), 3600);
}

// The combo's index is the stored trigger, with four entries; a stored 7 is out of range and shows
// index 0, None.
TEST_F(TrackBarEditor, AntiTheftOffersTheTriggerList)
{
    Rec().AntitheftDevice = 3;
    auto *e = Show("Anti-Theft");
    EXPECT_TRUE(e->TntLabelAntitheftRemoteSensing->GetVisible());
    EXPECT_TRUE(e->TntComboBoxAntitheftRemoteSensingValue->GetVisible());
    EXPECT_EQ(e->TntLabelAntitheftRemoteSensing->GetCaption(),
              WideString(u"[FrameSettingsEditorTrackBar::TntLabelAntitheftRemoteSensing]"));
    TTntStringList *items = e->TntComboBoxAntitheftRemoteSensingValue->GetItems();
    ASSERT_EQ(items->Count(), 4);
    EXPECT_EQ(items->Get(0), WideString(u"[FrameSettingsEditorTrackBar::None]"));
    EXPECT_EQ(items->Get(3), WideString(u"[FrameSettingsEditorTrackBar::RF + IR]"));
    EXPECT_EQ(e->TntComboBoxAntitheftRemoteSensingValue->GetItemIndex(), 3);
    EXPECT_FALSE(e->TntLabelVolumeLimit->GetVisible());
    // A stored trigger outside the list shows "None".
    Rec().AntitheftDevice = 7;
    EXPECT_EQ(Show("Anti-Theft")->TntComboBoxAntitheftRemoteSensingValue->GetItemIndex(), 0);
}

// Moving from None to 2 leaves the default and notifies once. Moving on to 3 stays non-default, so
// no second settings event follows.
TEST_F(TrackBarEditor, ChoosingATriggerStoresItAndNotifiesWhenItLeavesNone)
{
    auto *e = Show("Anti-Theft");
    e->TntComboBoxAntitheftRemoteSensingValue->SetItemIndex(2);
    e->TntComboBoxAntitheftRemoteSensingValueChange(e->TntComboBoxAntitheftRemoteSensingValue);
    EXPECT_EQ(int(Rec().AntitheftDevice), 2);
    EXPECT_EQ(events, (std::vector<std::string>{"settings", "state"}));
    e->TntComboBoxAntitheftRemoteSensingValue->SetItemIndex(3);
    e->TntComboBoxAntitheftRemoteSensingValueChange(e->TntComboBoxAntitheftRemoteSensingValue);
    EXPECT_EQ(int(Rec().AntitheftDevice), 3);
    EXPECT_EQ(Count("settings"), 1);
    WideString name;
    EXPECT_FALSE(Settings()->IsItemDefault(RowOf("Anti-Theft"), name));
}

// Every item starts away from its default, and each editor's SetToDefault must bring its own item
// back, which the settings table must then also report as default.
TEST_F(TrackBarEditor, SetToDefaultPutsEveryItemBack)
{
    Rec().AntitheftDevice = 2;
    Rec().Anti_Theft_Duration = 600;
    Rec().BacklightDurationIdle = -1;
    Rec().DefaultVolume = 80;
    Rec().ContrastLevel = 10;
    Rec().TitleScrollSpeed = 30;
    Rec().AutoShutOffDelay = 9;
    for (const char *item : {"Anti-Theft", "Backlight", "Volume", "Contrast", "Scrolling speed", "Auto Shut Off"}) {
        auto *e = Show(item);
        EXPECT_FALSE(e->IsDefault()) << item;
        EXPECT_TRUE(e->CanSetToDefault());
        EXPECT_TRUE(e->SetToDefault());
        EXPECT_TRUE(e->IsDefault()) << item;
        WideString name;
        EXPECT_TRUE(Settings()->IsItemDefault(RowOf(item), name)) << item;
    }
    // Anti-Theft's reset also put the trigger back to 0, None.
    EXPECT_EQ(int(Rec().AntitheftDevice), 0);
    EXPECT_EQ(int(Rec().BacklightDurationIdle), 3000);
}

TEST_F(TrackBarEditor, WithoutARecordTheTextStillFollows)
{
    // The editor is built directly, without CreateItemEditor or an owner. The label still follows
    // the bar, and no notification is sent.
    TFrameSettingsEditorTrackBar e(nullptr);
    e.SetItemName(u"Volume");
    e.LoadSettings();
    e.TrackBarCurrentValue->SetPosition(30);
    EXPECT_EQ(e.TntLabelCurrentValue->GetCaption(), WideString(u"30 %"));
    EXPECT_TRUE(events.empty());
}

}  // namespace
