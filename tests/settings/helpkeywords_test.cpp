// The help topics the settings tab's controls belong to.
#include "components/calyramanagerbutton.h"
#include "model/framesettingsbase.h"
#include "settings/frameeditsettings.h"
#include "settingsfixture.h"

#include "platform/vcl/controls.h"
#include "platform/vcl/treeview.h"

#include <memory>

namespace {

// Fixture for the help-keyword checks; its owner is passed to every item editor these tests
// create.
class HelpKeywords : public SettingsFixture {
protected:
    // Has no owner of its own. The unique_ptr in each case deletes its editor at the end of that
    // case.
    TComponent owner{nullptr};
};

TEST_F(HelpKeywords, EveryEditorsValueControlBelongsToTheSettingsTopic)
{
    struct Case {
        const char *item;
        std::vector<const char16_t *> controls;
    };
    // Each item row is paired with the named controls its editor must hold. Every one of them must
    // carry the "Settings" keyword.
    const Case cases[] = {
        {"Auto-play", {u"TntEditValue"}},
        {"SMPTE", {u"TntComboBoxValue"}},
        {"Custom Logo", {u"TntEditAudio", u"TntEditVideo", u"TntEditImage", u"TntEditSubtitle"}},
        {"Volume", {u"TrackBarCurrentValue"}},
        {"Headphones", {u"CheckBoxBoolean"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        // The row is found by item name. The editor is made with the final argument false.
        std::unique_ptr<TFrameSettingsEditor> editor(Settings()->CreateItemEditor(&owner, RowOf(c.item), false));
        ASSERT_TRUE(editor);
        for (const char16_t *name : c.controls) {
            // FindComponent looks the control up by name. A missing name, or a component that is
            // no TControl, gives null, and the assertion reports that name.
            auto *control = dynamic_cast<TControl *>(editor->FindComponent(name));
            ASSERT_NE(control, nullptr) << WideString(name).ToUtf8();
            EXPECT_EQ(control->HelpKeyword, WideString(u"Settings")) << WideString(name).ToUtf8();
        }
    }
}

TEST_F(HelpKeywords, TheTabsTreeAndButtons)
{
    // Built with no owner. The tree belongs to "Settings", but both buttons belong to
    // "Parameters".
    TFrameEditSettings frame(nullptr);
    EXPECT_EQ(frame.TntTreeView->HelpKeyword, WideString(u"Settings"));
    EXPECT_EQ(frame.CalyraManagerButtonSetToDefault->HelpKeyword, WideString(u"Parameters"));
    EXPECT_EQ(frame.CalyraManagerButtonSendToCalyra->HelpKeyword, WideString(u"Parameters"));
}

}  // namespace
