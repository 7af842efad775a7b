// The settings tab as the user works it with the mouse: a click on a node
// of the category tree shows its editor, and an entry chosen in an
// editor's combo box is stored at once.
#include "model/framesettingsbase.h"
#include "settings/frameeditsettings.h"
#include "settings/framesettingscombobox.h"
#include "settings/framesettingstrackbar.h"
#include "settingsfixture.h"

#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/treeview.h"
#include "tests/support/userinput.h"

#include <QComboBox>
#include <QTreeWidget>

namespace {

using SettingsMouse = SettingsFixture;

TEST_F(SettingsMouse, TreeNodesAndEditorCombosAnswerTheMouse)
{
    TForm window(nullptr);
    window.SetBounds(0, 0, 1100, 700);
    auto *frame = new TFrameEditSettings(&window);
    frame->SetParent(&window);
    frame->SetBounds(0, 0, 1100, 700);
    window.Show();
    QTreeWidget *tree = userinput::Inner<QTreeWidget>(frame->TntTreeView);
    ASSERT_NE(tree, nullptr);
    auto node = [&](const char *Name) {
        return userinput::FindItem(tree, QStringLiteral("[FrameEditSettings::Items::%1]").arg(QString::fromUtf8(Name)));
    };
    auto shown = [&] { return frame->GetCurrentEditor() ? frame->GetCurrentEditor()->GetItemName().ToUtf8() : ""; };

    const struct {
        const char *act;
        std::function<void()> run;
        std::function<void()> check;
    } acts[] = {
        {"click the category Remote Sensing",
         [&] { userinput::ClickItem(tree, node("Remote Sensing")); },
         [&] { EXPECT_EQ(shown(), "Remote Sensing"); }},
        {"click the setting Group",
         [&] { userinput::ClickItem(tree, node("Group")); },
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
         [&] { userinput::ClickItem(tree, node("Anti-Theft")); },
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

} // namespace
