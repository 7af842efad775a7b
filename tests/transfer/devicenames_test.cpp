// The transfer's checks refuse media whose name on the device a memory card
// cannot hold, before anything is chosen or written: each file is named with
// the characters to rename. Names a card holds go through unchanged.
#include "transfer/framedownload.h"

#include "platform/vcl/dialogs.h"
#include "platform/win/keystate.h"
#include "transferfixture.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace transferfixture;

namespace {

class DeviceNames : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // The send button with the left Ctrl key held: into a folder.
        SetKeyStateBackend([](int key) { return key == VKS_LCONTROL; });
        SetChooserBackend([this](const TChooserRequest &, TChooserAnswer &a) {
            ++chooserCalls;
            a.Files = {W(out)};
            return true;
        });
        out = dir.file("out");
        fs::create_directories(out);
    }
    void TearDown() override
    {
        SetChooserBackend({});
        SetKeyStateBackend({});
        FrameTest::TearDown();
    }
    // Route "R": a medium every card holds on row 0, then Name on row 1.
    TCalyraProjectPOI *project(const std::string &Name)
    {
        ProjectFile->Clear();
        ProjectFile->SetButtonNumber(0, "1");
        ProjectFile->SetButtonNumber(1, "2");
        auto *route = new TCalyraProjectRoute(ProjectFile, u"R");
        ProjectFile->SetRoute(0, route);
        fixture.poi(route, 0, fixture.media(dir, "fine one.mp3", 300));
        return fixture.poi(route, 1, fixture.media(dir, Name, 200));
    }
    std::vector<std::u16string> texts() const
    {
        std::vector<std::u16string> t;
        for (const MessageBoxCall &b : shell.boxes)
            t.push_back(b.Text.str());
        return t;
    }

    std::string out;
    int chooserCalls = 0;
};

} // namespace

TEST_F(DeviceNames, NamesTheCardCannotHoldAreRefusedBeforeAnythingIsWritten)
{
    enum TWhere { Copied, StartUp, Excluded };
    struct Case {
        std::string name;
        TWhere where;
        const char16_t *characters;  // null: the project passes
    };
    const Case cases[] = {
        {"a:b.mp3", Copied, u":"},
        {"a?b.mp3", Copied, u"?"},
        {"a\"b.mp3", Copied, u"\""},
        {"a*b.mp3", Copied, u"*"},
        {"a<b.mp3", Copied, u"<"},
        {"a>b.mp3", Copied, u">"},
        {"a|b.mp3", Copied, u"|"},
        {"a\x01" "b.mp3", Copied, u"0x01"},
        {"caf\xE9.mp3", Copied, u"0xE9"},
        // Each character once, in the order met; blanks become underscores.
        {"a??b *<\xFF.mp3", Copied, u"? * < 0xFF"},
        {"logo?.bmp", StartUp, u"?"},
        {"logo\xC3.bmp", StartUp, u"0xC3"},
        // Not copied, only named in the configuration, which must be well
        // formed UTF-16.
        {"skipped?.mp3", Excluded, nullptr},
        {"skipp\xE9.mp3", Excluded, u"0xE9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TCalyraProjectPOI *poi = project(c.where == StartUp ? "fine two.mp3" : c.name);
        if (c.where == StartUp)
            ProjectFile->GetSettings()->LogoFile = W(fixture.media(dir, c.name, 50));
        if (c.where == Excluded)
            poi->SetIncludeInTransfer(false);
        shell.boxes.clear();
        parentMessages.clear();
        chooserCalls = 0;
        frame->CalyraManagerButtonSendToFlashClick(frame);
        if (!c.characters) {
            EXPECT_EQ(chooserCalls, 1);
            ASSERT_TRUE(runToEnd(10000));
            EXPECT_EQ(texts(), (std::vector<std::u16string> {u"[Warnings::OnDirectory]", u"[Info::CFTransferSuccess]"}));
            EXPECT_TRUE(fs::exists(out + "/app/R/audio/fine_one.mp3"));
            EXPECT_FALSE(fs::exists(out + "/app/R/audio/skipped_.mp3"));
            fs::remove_all(out + "/app");
            continue;
        }
        const std::u16string expected = u"[Errors::UnfitDeviceNames]:\r\n\r\n" + W(dir.file("src/" + c.name)).str() +
                                        u"  [" + c.characters + u"]";
        EXPECT_EQ(texts(), (std::vector<std::u16string> {u"[Warnings::OnDirectory]", expected}));
        ASSERT_EQ(shell.boxes.size(), 2u);
        EXPECT_EQ(shell.boxes[1].CaptionKey, WideString(u"DeviceError"));
        EXPECT_EQ(shell.boxes[1].Flags, 0x10);
        // Nothing chosen, started or written.
        EXPECT_EQ(chooserCalls, 0);
        EXPECT_TRUE(parentMessages.empty());
        EXPECT_FALSE(frame->TransferInProgress);
        EXPECT_TRUE(fs::is_empty(out));
    }
}

TEST_F(DeviceNames, EveryUnfitFileIsListedOnce)
{
    project("one?.mp3");
    // The same file on a second route, spelt with the "\" a project file's
    // folder leaves in it, and another one. Each is named as this system
    // spells it.
    auto *second = new TCalyraProjectRoute(ProjectFile, u"S");
    ProjectFile->SetRoute(1, second);
    fixture.poi(second, 0, dir.file("src") + "\\one?.mp3");
    fixture.poi(second, 1, fixture.media(dir, "two|.mp3", 20));
    EXPECT_FALSE(frame->CheckProject(frame));
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].Text.str(), u"[Errors::UnfitDeviceNames]:\r\n\r\n" + W(dir.file("src/one?.mp3")).str() +
                                             u"  [?]\r\n" + W(dir.file("src/two|.mp3")).str() + u"  [|]");
}

TEST_F(DeviceNames, NamesACardHoldsGoThroughUnchanged)
{
    project("Caf\xC3\xA9 \xC3\xA9t\xC3\xA9.mp3");
    TCalyraProjectRoute *route = ProjectFile->GetRoute(0);
    ProjectFile->SetButtonNumber(2, "3");
    // A character outside the first plane is a pair of surrogates, well formed.
    fixture.poi(route, 2, fixture.media(dir, "\xF0\x9F\x8E\xB5 tune #1 (long) & more.mp3", 30));
    ProjectFile->GetSettings()->LogoFile = W(fixture.media(dir, "my logo \xC3\xA0.bmp", 40));
    frame->CalyraManagerButtonSendToFlashClick(frame);
    EXPECT_EQ(chooserCalls, 1);
    ASSERT_TRUE(runToEnd(10000));
    EXPECT_EQ(texts(), (std::vector<std::u16string> {u"[Warnings::OnDirectory]", u"[Info::CFTransferSuccess]"}));
    for (const char *file : {"app/R/audio/fine_one.mp3", "app/R/audio/Caf\xC3\xA9_\xC3\xA9t\xC3\xA9.mp3",
                             "app/R/audio/\xF0\x9F\x8E\xB5_tune_#1_(long)_&_more.mp3", "app/_INTRO_/my logo \xC3\xA0.bmp"})
        EXPECT_TRUE(fs::is_regular_file(out + "/" + file)) << file;
    // The configuration names them as they lie on the card.
    const std::string xml = Fixture::text(TempDir::read(out + "/app/calyra.xml"));
    EXPECT_NE(xml.find("<Name>\xF0\x9F\x8E\xB5_tune_#1_(long)_&amp;_more.mp3</Name>"), std::string::npos);
    EXPECT_NE(xml.find("<Name>Caf\xC3\xA9_\xC3\xA9t\xC3\xA9.mp3</Name>"), std::string::npos);
}

// A route's label names its folder on the card: a label that holds a control
// character (set without the label rule, which drops them) is refused as a
// medium's name is, before anything is written, instead of a transfer that
// stops half-way on the card.
TEST_F(DeviceNames, RouteLabelsTheCardCannotHoldAreRefused)
{
    struct Case {
        std::u16string label;
        const char16_t *characters;
    } cases[] = {
        {u"Tour\t1", u"0x09"},
        {u"\u0001Hall", u"0x01"},
        {u"A\u001FB\u001F", u"0x1F"},
        {u"Garden", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(WideString(c.label).ToUtf8());
        project("fine two.mp3");
        ProjectFile->GetRoute(0)->SetLabel(c.label);
        shell.boxes.clear();
        chooserCalls = 0;
        if (!c.characters) {
            EXPECT_TRUE(frame->CheckProject(frame));
            EXPECT_TRUE(shell.boxes.empty());
            continue;
        }
        frame->CalyraManagerButtonSendToFlashClick(frame);
        EXPECT_EQ(texts(), (std::vector<std::u16string>{u"[Warnings::OnDirectory]", u"[Errors::UnfitDeviceNames]:\r\n\r\n" +
                                                                                          c.label + u"  [" +
                                                                                          c.characters + u"]"}));
        EXPECT_EQ(chooserCalls, 0);
        EXPECT_FALSE(frame->TransferInProgress);
        EXPECT_TRUE(fs::is_empty(out));
    }
}
