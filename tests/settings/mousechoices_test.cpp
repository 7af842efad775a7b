// The settings tab as the user works it with the mouse: a click on a node
// of the category tree shows its editor, and an entry chosen in an
// editor's combo box is stored at once; the keyboard's Alt+S then presses
// "Set to default" with the tree still holding the keyboard.
#include "model/framesettingsbase.h"
#include "settings/frameeditsettings.h"
#include "settings/framesettingsboolean.h"
#include "settings/framesettingscombobox.h"
#include "settings/framesettingstrackbar.h"
#include "settingsfixture.h"

#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/treeview.h"
#include "tests/support/userinput.h"

#include "components/calyramanagerbutton.h"
#include "tests/support/windowkeys.h"

#include <QApplication>
#include <QComboBox>
#include <QTreeWidget>

namespace {

using SettingsMouse = SettingsFixture;

TEST_F(SettingsMouse, TreeNodesAndEditorCombosAnswerTheMouse)
{
    SettingsTabWindow tab;
    ASSERT_NE(tab.tree, nullptr);
    TFrameEditSettings *frame = tab.frame;
    auto shown = [&] { return frame->GetCurrentEditor() ? frame->GetCurrentEditor()->GetItemName().ToUtf8() : ""; };

    const struct {
        const char *act;
        std::function<void()> run;
        std::function<void()> check;
    } acts[] = {
        {"click the category Remote Sensing",
         [&] { tab.Click("Remote Sensing"); },
         [&] { EXPECT_EQ(shown(), "Remote Sensing"); }},
        {"click the setting Group",
         [&] { tab.Click("Group"); },
         [&] { EXPECT_EQ(shown(), "Group"); }},
        {"choose channel 3",
         [&] {
             auto *e = dynamic_cast<TFrameSettingsEditorComboBox *>(frame->GetCurrentEditor());
             ASSERT_NE(e, nullptr);
             userinput::ChooseItem(userinput::Inner<QComboBox>(e->TntComboBoxValue), 3);
         },
         [&] {
             EXPECT_EQ(int(Rec().RemoteControlChannel), 3);
             EXPECT_TRUE(project->IsModified());
         }},
        {"click the setting Anti-Theft",
         [&] { tab.Click("Anti-Theft"); },
         [&] { EXPECT_EQ(shown(), "Anti-Theft"); }},
        {"choose trigger 2",
         [&] {
             auto *e = dynamic_cast<TFrameSettingsEditorTrackBar *>(frame->GetCurrentEditor());
             ASSERT_NE(e, nullptr);
             userinput::ChooseItem(userinput::Inner<QComboBox>(e->TntComboBoxAntitheftRemoteSensingValue), 2);
         },
         [&] { EXPECT_EQ(int(Rec().AntitheftDevice), 2); }},
    };
    for (const auto &a : acts) {
        SCOPED_TRACE(a.act);
        a.run();
        a.check();
    }
}

TEST_F(SettingsMouse, AltSAfterAClickInTheTreeSetsTheSettingToDefault)
{
    SettingsTabWindow tab;
    ASSERT_NE(tab.tree, nullptr);
    TFrameEditSettings *frame = tab.frame;
    QTreeWidget *tree = tab.tree;
    const int volume = RowOf("Volume");
    Rec().DefaultVolume = 40;
    WideString name;
    ASSERT_FALSE(Settings()->IsItemDefault(volume, name));

    // The category opens on its click; then the setting.
    tab.Click("Audio");
    tab.Click("Volume");
    ProcessMessages();
    ASSERT_NE(frame->GetCurrentEditor(), nullptr);
    ASSERT_EQ(frame->GetCurrentEditor()->GetItemName(), WideString(u"Volume"));
    ASSERT_TRUE(frame->CalyraManagerButtonSetToDefault->IsShowing());
    ASSERT_EQ(QApplication::focusWidget(), tree);
    ASSERT_EQ(frame->CalyraManagerButtonSetToDefault->GetCaption(), WideString(u"&Set to default"));

    windowkeys::Key(Qt::Key_S, Qt::AltModifier, QStringLiteral("s"));
    ProcessMessages();
    EXPECT_TRUE(Settings()->IsItemDefault(volume, name));
    EXPECT_TRUE(project->IsModified());
    // The tree keeps the keyboard and the setting.
    EXPECT_EQ(QApplication::focusWidget(), tree);
    EXPECT_EQ(frame->GetCurrentEditor()->GetItemName(), WideString(u"Volume"));
}

// "Set to default" on Remote sensing, clicked, with both ways of sensing on:
// one warning, which names the anti-theft alarm only when the alarm was on
// (its trigger set) and has now been switched off.
TEST_F(SettingsMouse, SetToDefaultOnRemoteSensingNamesTheAlarmOnlyWhenItWasOn)
{
    SettingsTabWindow tab;
    ASSERT_NE(tab.tree, nullptr);
    TFrameEditSettings *frame = tab.frame;
    tab.Click("Remote Sensing");
    for (int trigger : {0, 2}) {
        SCOPED_TRACE("alarm trigger " + std::to_string(trigger));
        Rec().RemoteSendingRF = 1;
        Rec().RemoteSendingIR = 1;
        Rec().AntitheftDevice = trigger;
        tab.Click("Remote Sensing parameters");
        ProcessMessages();
        ASSERT_NE(frame->GetCurrentEditor(), nullptr);
        ASSERT_TRUE(frame->CalyraManagerButtonSetToDefault->IsShowing());
        shell.boxes.clear();
        userinput::Click(frame->CalyraManagerButtonSetToDefault);
        ProcessMessages();
        ASSERT_EQ(shell.boxes.size(), 1u);
        EXPECT_EQ(shell.boxes[0].Text, trigger ? WideString(u"[Warnings::RemoteSensingDeviceDisabled] "
                                                            u"[Warnings::AntiTheftAlarmSwitchedOff]")
                                               : WideString(u"[Warnings::RemoteSensingDeviceDisabled]"));
        EXPECT_EQ(int(Rec().RemoteSendingRF), 0);
        EXPECT_EQ(int(Rec().RemoteSendingIR), 0);
        EXPECT_EQ(int(Rec().AntitheftDevice), 0);
        // Another item and back, so that the next round shows the sensing on.
        tab.Click("SMPTE");
    }
}

// One box of remote sensing unticked with the mouse, the other as it was:
// the warning says which sensing is off and whether the other stays on;
// the anti-theft alarm's trigger (1 radio, 2 infrared, 3 both) is cleared,
// and the warning says so, only when no sensing that triggers the alarm is
// left on.
TEST_F(SettingsMouse, UntickingOneKindOfSensingKeepsAnAlarmTheOtherTriggers)
{
    const WideString radioOff(u"[Warnings::RadioSensingOff]");
    const WideString infraredOff(u"[Warnings::InfraredSensingOff]");
    const WideString allOff(u"[Warnings::RemoteSensingDeviceDisabled]");
    const WideString alarmOff(u" [Warnings::AntiTheftAlarmSwitchedOff]");
    const struct {
        bool radio, infrared;  // ticked before
        int trigger;
        bool untickInfrared;   // else the radio box
        int triggerAfter;
        WideString warning;
    } cases[] = {
        {true, true, 3, true, 3, infraredOff},
        {true, true, 3, false, 3, radioOff},
        {true, true, 1, true, 1, infraredOff},
        {true, true, 2, false, 2, radioOff},
        {true, true, 2, true, 0, infraredOff + alarmOff},
        {true, true, 1, false, 0, radioOff + alarmOff},
        {true, true, 0, true, 0, infraredOff},
        {true, false, 3, false, 0, allOff + alarmOff},
        {false, true, 2, true, 0, allOff + alarmOff},
        // A trigger whose sensing was already off goes with the last one.
        {false, true, 1, true, 0, allOff + alarmOff},
        {true, false, 0, false, 0, allOff},
    };
    SettingsTabWindow tab;
    ASSERT_NE(tab.tree, nullptr);
    tab.Click("Remote Sensing");
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.untickInfrared ? "infrared" : "radio") + " unticked, radio " +
                     std::to_string(c.radio) + ", infrared " + std::to_string(c.infrared) + ", trigger " +
                     std::to_string(c.trigger));
        Rec().RemoteSendingRF = c.radio;
        Rec().RemoteSendingIR = c.infrared;
        Rec().AntitheftDevice = c.trigger;
        // Another item and back, so that the editor shows this record.
        tab.Click("SMPTE");
        tab.Click("Remote Sensing parameters");
        ProcessMessages();
        auto *e = dynamic_cast<TFrameSettingsEditorBoolean *>(tab.frame->GetCurrentEditor());
        ASSERT_NE(e, nullptr);
        TCheckBox *box = c.untickInfrared ? e->CheckBoxBooleanRemoteSendingIR : e->CheckBoxBooleanRemoteSendingRF;
        ASSERT_TRUE(box->GetChecked());
        shell.boxes.clear();
        userinput::Click(box, QPoint(8, box->GetHeight() / 2));
        ProcessMessages();
        EXPECT_FALSE(box->GetChecked());
        ASSERT_EQ(shell.boxes.size(), 1u);
        EXPECT_EQ(shell.boxes[0].Text, c.warning);
        EXPECT_EQ(int(Rec().AntitheftDevice), c.triggerAfter);
        EXPECT_EQ(int(Rec().RemoteSendingRF), c.radio && c.untickInfrared ? 1 : 0);
        EXPECT_EQ(int(Rec().RemoteSendingIR), c.infrared && !c.untickInfrared ? 1 : 0);
    }
}

} // namespace
