// The mouse wheel over the boxes of the settings tab's editors (track bars,
// combo boxes): while the keyboard is in the tree, a notch over a box
// changes no setting, marks nothing and leaves the keyboard in the tree;
// once the box holds the keyboard, the wheel changes its setting.
#include "tests/settings/settingsfixture.h"
#include "tests/support/wheelnotch.h"

#include "platform/vcl/comctrls.h"
#include "platform/vcl/stdctrls.h"
#include "settings/framesettingsboolean.h"
#include "settings/framesettingscombobox.h"
#include "settings/framesettingstrackbar.h"

#include <functional>

namespace {

using SettingsWheel = SettingsFixture;

// A case names the category to open, the item inside it, how to reach the item's box in its
// editor, and how to read the field that box writes.
struct WheelCase {
    const char *category, *item;
    std::function<TWinControl *(TFrameSettingsEditor *)> box;
    std::function<int(TTableOfContentsRecord &)> stored;
};

} // namespace

TEST_F(SettingsWheel, ABoxTakesTheWheelOnlyWhileItHoldsTheKeyboard)
{
    Rec().AntitheftDevice = 1;
    Rec().FadeOutDuration = 1500;
    const WheelCase cases[] = {
        {"Energy", "Backlight",
         [](TFrameSettingsEditor *e) { return dynamic_cast<TFrameSettingsEditorTrackBar &>(*e).TrackBarCurrentValue; },
         [](TTableOfContentsRecord &r) { return int(r.BacklightDurationIdle); }},
        {"Remote Sensing", "Anti-Theft",
         [](TFrameSettingsEditor *e) {
             return dynamic_cast<TFrameSettingsEditorTrackBar &>(*e).TntComboBoxAntitheftRemoteSensingValue;
         },
         [](TTableOfContentsRecord &r) { return int(r.AntitheftDevice); }},
        {"Remote Sensing", "Remote Sensing parameters",
         [](TFrameSettingsEditor *e) {
             return dynamic_cast<TFrameSettingsEditorBoolean &>(*e).TrackBarFadeOutCurrentValue;
         },
         [](TTableOfContentsRecord &r) { return int(r.FadeOutDuration); }},
        {"Remote Sensing", "Group",
         [](TFrameSettingsEditor *e) { return dynamic_cast<TFrameSettingsEditorComboBox &>(*e).TntComboBoxValue; },
         [](TTableOfContentsRecord &r) { return int(r.RemoteControlChannel); }},
    };
    // A real shown and active window lets the focus and the wheel go through Qt as they do for the
    // user.
    SettingsTabWindow tab;
    ASSERT_NE(tab.tree, nullptr);
    for (const WheelCase &c : cases) {
        SCOPED_TRACE(c.item);
        // The category is clicked first so that its item's node is visible in the tree before that
        // node is clicked.
        tab.Click(c.category);
        tab.Click(c.item);
        ProcessMessages();
        TFrameSettingsEditor *editor = tab.frame->GetCurrentEditor();
        ASSERT_NE(editor, nullptr);
        TWinControl *box = c.box(editor);
        ASSERT_TRUE(box->GetVisible());
        // Clicking a node leaves the keyboard in the tree; this is the state the first notch is
        // tested in.
        ASSERT_EQ(QApplication::focusWidget(), tab.tree);
        const int before = c.stored(Rec());
        // Earlier cases' notifications are cleared so that only this notch's are seen.
        events.clear();

        testsupport::WheelOver(box->Widget());
        ProcessMessages();
        EXPECT_EQ(c.stored(Rec()), before);
        EXPECT_TRUE(events.empty());
        EXPECT_EQ(QApplication::focusWidget(), tab.tree);

        // Once the box holds the keyboard, the same notch must change the stored field.
        box->SetFocus();
        ASSERT_TRUE(box->Focused());
        testsupport::WheelOver(box->Widget());
        ProcessMessages();
        EXPECT_NE(c.stored(Rec()), before);
    }
}
