// The settings tab and its editors with the real translation engine and the
// English pack: no visible caption comes out empty, and the value texts
// that loading computes survive the translation pass.
#include "model/framesettingsbase.h"
#include "settings/frameeditsettings.h"
#include "settings/framesettingsboolean.h"
#include "settings/framesettingskeyboard.h"
#include "settings/framesettingstrackbar.h"
#include "settingsfixture.h"

#include "components/calyramanagerbutton.h"
#include "components/calyrasplitter.h"
#include "platform/files/hostpath.h"
#include "platform/vcl/dialogctrls.h"
#include "platform/vcl/grids.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"

#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include <cstdlib>
#include <map>
#include <set>
#include <string>

namespace {

// Each test gets its own settings frame under the pack's engine. SetUp installs that engine as the
// global one before the frame is built, so every caption the frame loads is translated. TearDown
// works in the reverse order: it frees the frame, then restores the engine that was global before.
class SettingsPack : public SettingsFixture {
protected:
    // Packs are read from the program's "Language Packs" folder, and the third argument picks
    // which pack is loaded.
    TTranslationEngine engine{u"Calyra Manager", WideString::FromUtf8(hostpath::ProgramFile("Language Packs")),
                              u"0x0809"};
    // Holds the global engine from before SetUp so that TearDown can put it back.
    TTranslationEngine *previous = nullptr;
    std::unique_ptr<TFrameEditSettings> frame;

    void SetUp() override
    {
        previous = TranslationEngine;
        TranslationEngine = &engine;
        // Built only after the engine swap, so the frame's own loading already goes through the
        // pack.
        frame = std::make_unique<TFrameEditSettings>(nullptr);
        frame->SetBounds(0, 0, 900, 600);
    }
    void TearDown() override
    {
        // Freed while this engine is still the global one, the mirror of SetUp's order.
        frame.reset();
        TranslationEngine = previous;
    }
    // The tests pass settings rows, from the item table or from RowOf, as i, so they rely on the
    // tree's item order matching the rows.
    TTreeNode *Node(int i) const { return frame->TntTreeView->GetItems()->GetItem(i); }
    void Show(int i)
    {
        TTreeNode *n = Node(i);
        // Every ancestor is expanded first so the node is reachable. Selecting it then makes the
        // frame show that row's editor.
        for (TTreeNode *p = n->GetParent(); p; p = p->GetParent())
            p->Expand(false);
        frame->TntTreeView->SetSelected(n);
    }
};

// The captions of the visible labels and check boxes below Control.
void visibleCaptions(TWinControl *Control, std::vector<std::pair<std::string, WideString>> &Out)
{
    // Walks the control tree depth first. A hidden control is skipped together with everything
    // inside it, because the recursion happens only after the visibility check.
    for (int i = 0; i < Control->ControlCount(); ++i) {
        TControl *c = Control->GetControl(i);
        if (!c->GetVisible())
            continue;
        // Only labels, check boxes and manager buttons have their captions collected. Any windowed
        // control is still searched, whether or not its own caption was taken.
        if (dynamic_cast<TLabel *>(c) || dynamic_cast<TCheckBox *>(c) || dynamic_cast<TCalyraManagerButton *>(c))
            Out.emplace_back(c->GetName().ToUtf8(), c->GetCaption());
        if (auto *w = dynamic_cast<TWinControl *>(c))
            visibleCaptions(w, Out);
    }
}

TEST_F(SettingsPack, NoVisibleCaptionIsEmptyOnAnyRow)
{
    // Fails fast if the pack is not translating: a known item must come back as its English text,
    // so a missing pack stops the test here instead of failing on every row.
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
            // A caption still equal to the control's own name means the translation pass overwrote
            // the value text that loading had computed.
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
    // The value label must show a formatted, translated phrase, not a bare number or a key.
    EXPECT_EQ(t->TntLabelCurrentValue->GetCaption(), WideString(u"3 seconds"));
    Show(SettingsFixture::RowOf("Remote Sensing parameters"));
    auto *b = dynamic_cast<TFrameSettingsEditorBoolean *>(frame->GetCurrentEditor());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->TntLabelRemoteSensingFadeOutDelayCurrentValue->GetCaption(), WideString(u"1500 ms"));
    EXPECT_EQ(b->TntLabelRemoteSensingFadeOutDelay->GetCaption(), WideString(u"Fade-out delay"));
}

// The function menu names each function after what the default key map
// gives it to do; functions that no key shows keep their code in brackets,
// so that no two read alike.
TEST_F(SettingsPack, KeyFunctionsAreNamedAfterWhatTheyDo)
{
    Rec().KeyMap[12] = 0;  // a slot without a key; row 1 shows slot 0
    Rec().KeyMap[0] = 0;
    Show(SettingsFixture::RowOf("Keys mapping"));
    auto *k = dynamic_cast<TFrameSettingsEditorKeyboard *>(frame->GetCurrentEditor());
    ASSERT_NE(k, nullptr);
    // With slot 0 cleared, cell (1, 1) must show the "No function" entry's text.
    EXPECT_EQ(k->CalyraManagerStringGridKeyEditor->GetCells(1, 1), WideString(u"No function"));

    const std::map<char, const char16_t *> known = {
        {'Z', u"Digit 0"}, {'1', u"Digit 1"}, {'2', u"Digit 2"}, {'3', u"Digit 3"}, {'4', u"Digit 4"},
        {'5', u"Digit 5"}, {'6', u"Digit 6"}, {'7', u"Digit 7"}, {'8', u"Digit 8"}, {'9', u"Digit 9"},
        {'>', u"Play / Pause"}, {'+', u"Volume up"}, {'-', u"Volume down"}, {'c', u"Cancel"}};
    // The functions of the alphabet, then "No function".
    TMenuItem *items = k->TntPopupMenuFunctionList->GetItems();
    const std::string alphabet = TTableOfContents::FunctionAlphabet;
    // The menu has one entry per alphabet code, plus the final "No function" entry.
    ASSERT_EQ(items->Count(), int(alphabet.size()) + 1);
    EXPECT_EQ(items->GetItem(items->Count() - 1)->GetCaption(), WideString(u"No function"));
    std::set<std::u16string> seen{u"No function"};
    for (int i = 0; i < int(alphabet.size()); ++i) {
        const char code = alphabet[size_t(i)];
        const WideString caption = items->GetItem(i)->GetCaption();
        SCOPED_TRACE(std::string("code ") + code + ": " + caption.ToUtf8());
        if (auto it = known.find(code); it != known.end()) {
            EXPECT_EQ(caption, WideString(it->second));
        } else {
            // A code with no known name must end its caption with the code in brackets, and the
            // caption must be longer than that tail. For example, a code x needs a caption like
            // "Something (x)".
            const std::string tail = std::string("(") + code + ")";
            const std::string text = caption.ToUtf8();
            EXPECT_TRUE(text.size() > tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0);
        }
        // The set is seeded with "No function", so no caption may repeat another function's
        // caption or that entry's text.
        EXPECT_TRUE(seen.insert(caption.str()).second) << "two functions read alike";
    }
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
                                                           {"Headphones", "settings-headphones.png"},
                                                           {"SMPTE", "settings-smpte.png"},
                                                           {"Custom Logo", "settings-logo.png"},
                                                           {"Keys mapping", "settings-keymap.png"}};
    // A map in which no key types the digit 6.
    Rec().KeyMap[6] = '5';
    for (const auto &[item, file] : shots) {
        Show(SettingsFixture::RowOf(item));
        // The frame was made without a parent. It is shown and the event queue is run before the
        // grab, so the image shows the laid-out editor.
        frame->Widget()->show();
        QApplication::processEvents();
        EXPECT_TRUE(frame->Widget()->grab().save(QString::fromUtf8(dir) + "/" + file));
    }
}

}  // namespace
