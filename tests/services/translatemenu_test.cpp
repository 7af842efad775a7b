#include "platform/vcl/forms.h"
#include "platform/vcl/menus.h"
#include "services/translationengine.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

namespace {

WideString W(const char *s) { return WideString(s); }

TMenuItem *item(TComponent *owner, TMenuItem *parent, const char *name, const char *caption)
{
    auto *i = new TMenuItem(owner);
    i->SetName(W(name));
    i->SetCaption(W(caption));
    parent->Add(i);
    return i;
}

std::string caption(const TMenuItem *i) { return i->GetCaption().ToUtf8(); }

// A tracks-grid-like menu: a submenu, a separator whose sub-item must stay
// untouched, a hidden and a disabled item.
struct MenuFixture : ::testing::Test {
    TempDir dir;
    TForm form{nullptr};
    TPopupMenu *menu = new TPopupMenu(&form);
    TMenuItem *audio, *play, *line, *underLine, *cut, *reset, *absent;

    MenuFixture()
    {
        form.SetName(W("FrameEditPOIs"));
        menu->SetName(W("TntPopupMenuTracks"));
        TMenuItem *root = menu->GetItems();
        audio = item(&form, root, "PopupTracksAudio", "&Audio files");
        play = item(&form, audio, "PopupTracksAudioPlay", "&Play");
        line = item(&form, root, "N7", "-");
        underLine = item(&form, line, "Odd", "under a separator");
        cut = item(&form, root, "PopupTracksCut", "Cu&t");
        cut->SetEnabled(false);
        reset = item(&form, root, "PopupTracksReset", "&Reset parameters");
        reset->SetVisible(false);
        absent = item(&form, root, "PopupTracksAbsent", "designed");
    }
    WideString folder() const { return WideString::FromUtf8(dir.path()); }
};

const char *const kSection = "FrameEditPOIs::TntPopupMenuTracks";

} // namespace

TEST_F(MenuFixture, ItemsTakeTheTextsOfTheCallersSectionAndTheirNames)
{
    dir.write("0x0809.txt",
              "FrameEditPOIs::TntPopupMenuTracks::PopupTracksAudio=&Audio||files\n"
              "frameeditpois::tntpopupmenutracks::popuptracksaudioplay=&Play it\n"
              "FrameEditPOIs::TntPopupMenuTracks::PopupTracksCut=Cu&t it\n"
              "FrameEditPOIs::TntPopupMenuTracks::PopupTracksReset=&Reset\n"
              "FrameEditPOIs::TntPopupMenuTracks::Odd=never\n"
              "PopupTracksAbsent=not in the section\n");
    TTranslationEngine engine(W("Calyra Manager"), folder(), W("0x0809"));
    engine.TranslateMenuItem(W(kSection), menu->GetItems());
    EXPECT_EQ(caption(audio), "&Audio\r\nfiles");
    EXPECT_EQ(caption(play), "&Play it");  // sub-items: the same section
    EXPECT_EQ(caption(cut), "Cu&t it");    // disabled and hidden items too
    EXPECT_EQ(caption(reset), "&Reset");
    EXPECT_EQ(caption(line), "-");
    EXPECT_EQ(caption(underLine), "under a separator");
    // Whatever the text: a key the pack lacks empties the caption.
    EXPECT_EQ(caption(absent), "");
    EXPECT_EQ(caption(menu->GetItems()), "");

    // Nothing for no item or no section.
    absent->SetCaption(W("designed"));
    engine.TranslateMenuItem(W(""), menu->GetItems());
    engine.TranslateMenuItem(W(kSection), nullptr);
    EXPECT_EQ(caption(absent), "designed");
    // A single item is translated on its own.
    engine.TranslateMenuItem(W(kSection), play);
    EXPECT_EQ(caption(play), "&Play it");
}

TEST_F(MenuFixture, WithoutAPackItemsShowTheirNames)
{
    TTranslationEngine engine(W("Calyra Manager"), folder(), W("0x0809"));
    engine.TranslateMenuItem(W(kSection), menu->GetItems());
    EXPECT_EQ(caption(audio), "PopupTracksAudio");
    EXPECT_EQ(caption(play), "PopupTracksAudioPlay");
    EXPECT_EQ(caption(line), "-");
    EXPECT_EQ(caption(underLine), "under a separator");
}

TEST_F(MenuFixture, RecordMissingModeRecordsEveryItemButSeparators)
{
    const std::string pack = dir.write("0x0809.txt", "FrameEditPOIs::TntPopupMenuTracks::PopupTracksCut=Cu&t\n");
    TTranslationEngine engine(W("Calyra Manager"), folder(), W("0x0809"));
    engine.SetRecordMissing(true);
    engine.TranslateMenuItem(W(kSection), menu->GetItems());
    EXPECT_EQ(caption(audio), "***MISSING***PopupTracksAudio");
    EXPECT_EQ(caption(cut), "Cu&t");
    const auto lines = languagepack::Decode(TempDir::read(pack));
    std::vector<std::string> got;
    for (const auto &l : lines)
        got.push_back(l.ToUtf8());
    // The root item has no name: an empty key is never recorded.
    EXPECT_EQ(got, (std::vector<std::string>{
                       "FrameEditPOIs::TntPopupMenuTracks::PopupTracksAbsent=***MISSING***PopupTracksAbsent",
                       "FrameEditPOIs::TntPopupMenuTracks::PopupTracksAudio=***MISSING***PopupTracksAudio",
                       "FrameEditPOIs::TntPopupMenuTracks::PopupTracksAudioPlay=***MISSING***PopupTracksAudioPlay",
                       "FrameEditPOIs::TntPopupMenuTracks::PopupTracksCut=Cu&t",
                       "FrameEditPOIs::TntPopupMenuTracks::PopupTracksReset=***MISSING***PopupTracksReset",
                   }));
    // The recorded texts answer the next time.
    audio->SetCaption(W("x"));
    engine.SetRecordMissing(false);
    engine.TranslateMenuItem(W(kSection), audio);
    EXPECT_EQ(caption(audio), "***MISSING***PopupTracksAudio");
}

TEST_F(MenuFixture, TranslatingAFormLeavesItsMenusToTheirCallers)
{
    const std::string pack = dir.write("0x0809.txt", "FrameEditPOIs=Points\n");
    TTranslationEngine engine(W("Calyra Manager"), folder(), W("0x0809"));
    engine.SetRecordMissing(true);
    form.SetPopupMenu(menu);
    engine.TranslateComponent(&form);
    EXPECT_EQ(form.GetCaption().ToUtf8(), "Points");
    EXPECT_EQ(caption(audio), "&Audio files");
    EXPECT_EQ(caption(play), "&Play");
    EXPECT_EQ(languagepack::Decode(TempDir::read(pack)).size(), 1u);
}
