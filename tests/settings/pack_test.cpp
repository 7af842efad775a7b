// The settings tab and its editors with the real translation engine and the
// English pack: no visible caption comes out empty, and the value texts
// that loading computes survive the translation pass.
#include "settings/frameeditsettings.h"
#include "settings/framesettingsbase.h"
#include "settings/framesettingsboolean.h"
#include "settings/framesettingstrackbar.h"
#include "settingsfixture.h"

#include "components/calyramanagerbutton.h"
#include "components/calyrasplitter.h"
#include "platform/files/hostpath.h"
#include "platform/vcl/dialogctrls.h"
#include "platform/vcl/stdctrls.h"

#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include <cstdlib>

namespace {

class SettingsPack : public SettingsFixture {
protected:
    TTranslationEngine engine{u"Calyra Manager", WideString::FromUtf8(hostpath::ProgramFile("Language Packs")),
                              u"0x0809"};
    TTranslationEngine *previous = nullptr;
    std::unique_ptr<TFrameEditSettings> frame;

    void SetUp() override
    {
        previous = TranslationEngine;
        TranslationEngine = &engine;
        frame = std::make_unique<TFrameEditSettings>(nullptr);
        frame->SetBounds(0, 0, 900, 600);
    }
    void TearDown() override
    {
        frame.reset();
        TranslationEngine = previous;
    }
    TTreeNode *Node(int i) const { return frame->TntTreeView->GetItems()->GetItem(i); }
    void Show(int i)
    {
        TTreeNode *n = Node(i);
        for (TTreeNode *p = n->GetParent(); p; p = p->GetParent())
            p->Expand(false);
        frame->TntTreeView->SetSelected(n);
    }
};

// The captions of the visible labels and check boxes below Control.
void visibleCaptions(TWinControl *Control, std::vector<std::pair<std::string, WideString>> &Out)
{
    for (int i = 0; i < Control->ControlCount(); ++i) {
        TControl *c = Control->GetControl(i);
        if (!c->GetVisible())
            continue;
        if (dynamic_cast<TLabel *>(c) || dynamic_cast<TCheckBox *>(c) || dynamic_cast<TCalyraManagerButton *>(c))
            Out.emplace_back(c->GetName().ToUtf8(), c->GetCaption());
        if (auto *w = dynamic_cast<TWinControl *>(c))
            visibleCaptions(w, Out);
    }
}

TEST_F(SettingsPack, NoVisibleCaptionIsEmptyOnAnyRow)
{
    ASSERT_EQ(engine.Translate(u"FrameEditSettings::Items", u"Volume"), WideString(u"Volume"));
    for (int i = 0; i < SettingsItemCount; ++i) {
        SCOPED_TRACE(SettingsItems[i].Name);
        Show(i);
        EXPECT_FALSE(Node(i)->GetText().IsEmpty());
        std::vector<std::pair<std::string, WideString>> captions;
        visibleCaptions(frame->CalyraPaneCurrentParameter, captions);
        for (const auto &[name, caption] : captions)
            EXPECT_FALSE(caption.IsEmpty()) << name;
        // The value texts keep what loading computed.
        if (auto *t = dynamic_cast<TFrameSettingsEditorTrackBar *>(frame->GetCurrentEditor())) {
            EXPECT_FALSE(t->TntLabelCurrentValue->GetCaption() == WideString(u"TntLabelCurrentValue"));
        }
    }
    EXPECT_EQ(frame->CalyraManagerButtonSetToDefault->GetCaption(), WideString(u"&Set to default"));
}

TEST_F(SettingsPack, ValueTextsAreTranslatedWords)
{
    Show(SettingsFixture::RowOf("Backlight"));
    auto *t = dynamic_cast<TFrameSettingsEditorTrackBar *>(frame->GetCurrentEditor());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->TntLabelCurrentValue->GetCaption(), WideString(u"3 seconds"));
    Show(SettingsFixture::RowOf("Remote Sensing parameters"));
    auto *b = dynamic_cast<TFrameSettingsEditorBoolean *>(frame->GetCurrentEditor());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->TntLabelRemoteSensingFadeOutDelayCurrentValue->GetCaption(), WideString(u"1500 ms"));
    EXPECT_EQ(b->TntLabelRemoteSensingFadeOutDelay->GetCaption(), WideString(u"Fade-out delay"));
}

// Screenshots of the tab when CALYRA_SHOT_DIR names a folder.
TEST_F(SettingsPack, Screenshots)
{
    const char *dir = std::getenv("CALYRA_SHOT_DIR");
    if (!dir)
        GTEST_SKIP() << "CALYRA_SHOT_DIR not set";
    frame->SetBounds(0, 0, 960, 640);
    const std::pair<const char *, const char *> shots[] = {{"Backlight", "settings-backlight.png"},
                                                           {"Anti-Theft", "settings-antitheft.png"},
                                                           {"Remote Sensing parameters", "settings-remotesensing.png"},
                                                           {"Headphones", "settings-headphones.png"}};
    for (const auto &[item, file] : shots) {
        Show(SettingsFixture::RowOf(item));
        frame->Widget()->show();
        QApplication::processEvents();
        EXPECT_TRUE(frame->Widget()->grab().save(QString::fromUtf8(dir) + "/" + file));
    }
}

}  // namespace
