// The summary tab: its dynamic tags from the project, its links, the product
// change and the list of settings off their defaults.
#include "components/calyramanagertab.h"
#include "components/zerlingdiplusimage.h"
#include "editors/frameprojectsummary.h"
#include "editors/projectsynchronizer.h"
#include "model/calyrasettings.h"
#include "model/calyrautils.h"
#include "model/nativerecords.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"
#include "platform/process/launcher.h"
#include "platform/sound/sound.h"
#include "platform/vcl/dialogctrls.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/htmllabel.h"
#include "platform/vcl/treeview.h"
#include "services/translationengine.h"
#include "dialogs/chooseproductform.h"
#include "tests/support/scopedenv.h"
#include "tests/support/mouseclick.h"
#include "tests/support/shelldoubles.h"
#include "tests/support/stubdesktop.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QWidget>

#include <sys/stat.h>

#include <map>
#include <memory>

namespace {

// The thirteen tag identifiers the summary fills; the tests put each one in every label and read
// back what the frame wrote.
const char16_t *const kTags[] = {
    u"DYN_PROJECT_PRODUCT",      u"DYN_COUNT_ROUTES",      u"DYN_COUNT_TOTAL_TRACKS", u"DYN_COUNT_BUTTON_NUMBERS",
    u"DYN_COUNT_AUDIO_FILES",    u"DYN_COUNT_IMAGE_FILES", u"DYN_COUNT_SUBTITLE_FILES", u"DYN_COUNT_VIDEO_FILES",
    u"DYN_TOTAL_MEMORY_SPACE",   u"DYN_AUDIO_FILES_SIZE",  u"DYN_IMAGE_FILES_SIZE",   u"DYN_SUBTITLE_FILES_SIZE",
    u"DYN_VIDEO_FILES_SIZE"};

// Every tag once, and two that are none of the summary's.
std::u16string AllTagsText()
{
    // Each tag starts with '?' as its content, so a tag the frame never set would still read '?'.
    std::u16string text;
    for (const char16_t *t : kTags)
        text += std::u16string(u"<dynamic id=\"") + t + u"\">?</dynamic> ";
    // DYN_UNKNOWN and the lower-case routes tag check that identifiers are matched exactly, case
    // included, and that tags left unmatched keep their text.
    text += u"<dynamic id=\"DYN_UNKNOWN\">keep</dynamic> <dynamic id=\"dyn_count_routes\">case</dynamic>";
    return text;
}

// One start request as the recording launcher backend receives it, in place of a started process.
struct Launch {
    std::string program;
    std::vector<std::string> args;
};

// A label's translation key is this prefix, "::" and the label's name; the prefix begins with the
// form name set in the constructor.
const std::u16string kSection = u"CalyraManagerMainForm::FrameProjectSummary::ScrollBoxSummary";

class SummaryTest : public ::testing::Test {
protected:
    ShellDoubles shell;
    TempDir dir;
    RecordingSoundService sounds;
    // Installing the recording service returns the previous one, which the destructor restores;
    // sounds is declared just above, so it already exists when its address is passed.
    ISoundService *previousSounds = SetSoundService(&sounds);
    std::vector<Launch> launches;
    std::unique_ptr<ScopedEnv> path;
    std::unique_ptr<TCalyraProjectFile> project = std::make_unique<TCalyraProjectFile>(nullptr);
    std::unique_ptr<TForm> form = std::make_unique<TForm>(nullptr);
    // The frame, tab strip and tree are created with the form as owner and are not deleted by the
    // fixture itself.
    TFrameProjectSummary *frame = nullptr;
    TCalyraManagerTab *tabs = nullptr;
    TTntTreeView *tree = nullptr;
    std::vector<std::string> calls;
    std::string audio, shared, video;

    SummaryTest()
    {
        // The frame reaches the project and itself through these globals, which the destructor
        // clears.
        ProjectFile = project.get();
        // As File New leaves a project.
        project->SetProduct(5);
        project->SetDefaultKeyMap(5);
        // The name must match the first part of kSection, or the translation pass would look up
        // different keys.
        form->SetName(u"CalyraManagerMainForm");
        form->SetBounds(0, 0, 1000, 800);
        frame = new TFrameProjectSummary(form.get());
        frame->SetParent(form.get());
        frame->SetBounds(0, 0, 1000, 800);
        FrameProjectSummary = frame;
        tabs = new TCalyraManagerTab(form.get());
        tabs->SetParent(form.get());
        SetTabCount(5);
        tree = new TTntTreeView(form.get());
        tree->SetParent(form.get());
        // Four nodes, Item 0..3, so link P4 is one past the last node.
        for (int i = 0; i < 4; ++i)
            tree->GetItems()->Add(nullptr, WideString("Item " + std::to_string(i)));
        TSummaryHost &host = SummaryHost();
        host.MainTab = tabs;
        // Each host callback records its call in order; the display callback also records the
        // product tag as it stands at that moment, which shows whether the tag is set before the
        // display is updated.
        host.SetTransferDeviceType = [this](int n) { calls.push_back("transfer " + std::to_string(n)); };
        host.SetSettingsProduct = [this](int n) { calls.push_back("settings " + std::to_string(n)); };
        host.SetMainProduct = [this](int n) { calls.push_back("main " + std::to_string(n)); };
        host.UpdateTransferDisplay = [this] {
            calls.push_back("display, product tag " + frame->DIHtmlLabelProduct->GetDynamicTag(u"DYN_PROJECT_PRODUCT").str());
        };
        host.SettingsTree = [this] { return tree; };
        // A desktop opener that the launcher's recording backend sees.
        ::chmod(dir.write("bin/xdg-open", "#!/bin/sh\n").c_str(), 0755);
        path = std::make_unique<ScopedEnv>("PATH", dir.file("bin"));
        // Returning true reports the start as done, so only the link handling decides what gets
        // recorded.
        SetStartProgramBackend([this](const std::string &program, const std::vector<std::string> &args) {
            launches.push_back({program, args});
            return true;
        });
        // Product names exist for models 1, 2, 3 and 5 only.
        for (int p : {1, 2, 3, 5})
            shell.engine.Texts[u"FrameSummary::Products[" + WideString(std::to_string(p)).str() + u"]::Product"] =
                u"Model " + WideString(std::to_string(p)).str();
    }

    ~SummaryTest() override
    {
        // Globals and host callbacks are cleared before the form is destroyed, so nothing keeps
        // pointing at the frame or at this fixture's lambdas.
        SetStartProgramBackend({});
        SummaryHost() = TSummaryHost();
        FrameProjectSummary = nullptr;
        ProjectFile = nullptr;
        ProjectSynchronizer = nullptr;
        form.reset();
        // The sound service goes back only after the form, and the frame with it, are gone.
        SetSoundService(previousSounds);
    }

    void SetTabCount(int n)
    {
        TTntStringList list;
        for (int i = 0; i < n; ++i)
            list.Add(WideString("Tab " + std::to_string(i)));
        // Setting the list replaces the tabs, and activating tab 0 gives the link table its
        // starting point.
        tabs->SetTabs(&list);
        tabs->SetActiveTab(0);
    }

    // Route 0: POI 0 has audio "shared.mp3" (1000 bytes) and no image; POI
    // 1 has audio "a.mp3" (300 bytes) and "shared.mp3" as its image; POI 2
    // a missing subtitle, POI 3 a video "v.mp4" (50 bytes) and a missing
    // audio. Button numbers on rows 0 and 1.
    void MakeProject()
    {
        // write returns the file's full path, which is used below as the POIs' file names.
        shared = dir.write("media/shared.mp3", std::string(1000, 's'));
        audio = dir.write("media/a.mp3", std::string(300, 'a'));
        video = dir.write("media/v.mp4", std::string(50, 'v'));
        auto *route = new TCalyraProjectRoute(project.get(), u"Town");
        ASSERT_TRUE(project->SetRoute(0, route));
        auto add = [&](int slot, const std::string &audioFile) {
            auto *poi = new TCalyraProjectPOI(route, WideString::FromUtf8(audioFile));
            EXPECT_TRUE(route->SetPOI(slot, poi));
            return poi;
        };
        add(0, shared);
        // The same file as POI 0's audio becomes POI 1's image, so one file is referenced by two
        // kinds.
        add(1, audio)->GetImage()->SetFileName(WideString::FromUtf8(shared));
        // POI 2 has an empty audio name, which none of the counts take.
        add(2, "")->GetSubtitle()->SetFileName(WideString::FromUtf8(dir.file("media/gone.srt")));
        TCalyraProjectPOI *v = add(3, dir.file("media/gone.mp3"));
        v->GetVideo()->SetFileName(WideString::FromUtf8(video));
        project->SetButtonNumber(0, "1");
        project->SetButtonNumber(1, "2");
    }

    // Every label of the box carries every tag; the translation pass sets
    // the captions as at start-up.
    void Translate()
    {
        // Only the nine labels placed directly in the box get every tag.
        for (const char16_t *name :
             {u"DIHtmlLabelProduct", u"DIHtmlLabelRoutes", u"DIHtmlLabelPOIs", u"DIHtmlLabelVideoFiles",
              u"DIHtmlLabelAudioFiles", u"DIHtmlLabelSubtitleFiles", u"DIHtmlLabelImageFiles", u"DIHtmlLabelMemorySize",
              u"DIHtmlLabelSettings"})
            shell.engine.Texts[kSection + u"::" + name] = AllTagsText();
        // The label inside the panel carries only the routes tag, to show which labels the frame's
        // updates reach.
        shell.engine.Texts[kSection + u"::PanelNonStandard::DIHtmlLabelNonStandard"] =
            u"<dynamic id=\"DYN_COUNT_ROUTES\">inside</dynamic>";
        shell.engine.TranslateComponent(frame);
    }

    std::vector<TDIHtmlLabel *> Labels() const
    {
        return {frame->DIHtmlLabelProduct,     frame->DIHtmlLabelRoutes,       frame->DIHtmlLabelPOIs,
                frame->DIHtmlLabelVideoFiles,  frame->DIHtmlLabelAudioFiles,   frame->DIHtmlLabelSubtitleFiles,
                frame->DIHtmlLabelImageFiles,  frame->DIHtmlLabelMemorySize,   frame->DIHtmlLabelSettings};
    }

    // The values of one label (all labels must agree).
    std::map<std::u16string, std::string> Values() const
    {
        // The routes label gives the reference values, and every label in Labels() must match
        // them.
        std::map<std::u16string, std::string> values;
        for (const char16_t *t : kTags)
            values[t] = frame->DIHtmlLabelRoutes->GetDynamicTag(t).str();
        for (TDIHtmlLabel *l : Labels())
            for (const char16_t *t : kTags)
                EXPECT_EQ(l->GetDynamicTag(t).str(), values[t]) << l->GetName().ToUtf8();
        return values;
    }

    // Builds the expected text from a count of missing files and a byte total using the same
    // formatter, so no wording is written out here.
    static std::string Size(int missing, int64_t size) { return AnsiString(FormatMediaSize(missing, size)).str(); }
};

} // namespace

TEST_F(SummaryTest, TagsAtCaptionTimeCountEachKindAlone)
{
    MakeProject();
    Translate();
    const auto v = Values();
    EXPECT_EQ(v.at(u"DYN_PROJECT_PRODUCT"), "Model 5");
    EXPECT_EQ(v.at(u"DYN_COUNT_ROUTES"), "1");
    // Four POIs make four tracks, POI 2 included even though it has no audio.
    EXPECT_EQ(v.at(u"DYN_COUNT_TOTAL_TRACKS"), "4");
    EXPECT_EQ(v.at(u"DYN_COUNT_BUTTON_NUMBERS"), "2");
    // shared.mp3, a.mp3 and the missing gone.mp3 are counted; POI 2's empty name is not.
    EXPECT_EQ(v.at(u"DYN_COUNT_AUDIO_FILES"), "3");
    EXPECT_EQ(v.at(u"DYN_COUNT_IMAGE_FILES"), "1");
    EXPECT_EQ(v.at(u"DYN_COUNT_SUBTITLE_FILES"), "1");
    EXPECT_EQ(v.at(u"DYN_COUNT_VIDEO_FILES"), "1");
    // The shared file counts in both kinds.
    EXPECT_EQ(v.at(u"DYN_TOTAL_MEMORY_SPACE"), Size(2, 2350));
    EXPECT_EQ(v.at(u"DYN_AUDIO_FILES_SIZE"), Size(1, 1300));
    EXPECT_EQ(v.at(u"DYN_IMAGE_FILES_SIZE"), Size(0, 1000));
    EXPECT_EQ(v.at(u"DYN_SUBTITLE_FILES_SIZE"), Size(1, 0));
    EXPECT_EQ(v.at(u"DYN_VIDEO_FILES_SIZE"), Size(0, 50));
    // Identifiers of no summary tag keep their content.
    EXPECT_EQ(frame->DIHtmlLabelRoutes->GetDynamicTag(u"DYN_UNKNOWN").str(), "keep");
    EXPECT_EQ(frame->DIHtmlLabelRoutes->GetDynamicTag(u"dyn_count_routes").str(), "case");
}

TEST_F(SummaryTest, NotificationsSetTheirTagsAndShareOneCountedList)
{
    MakeProject();
    Translate();
    frame->RouteCountHasChanged(nullptr, 7);
    frame->POICountHasChanged(nullptr, 42);
    // The total size and missing count come as notified, so the total tag shows 123456 bytes with
    // none missing while the per-kind sizes are recounted.
    frame->ProjectSizeHasChanged(nullptr, 123456, 0);
    const auto v = Values();
    EXPECT_EQ(v.at(u"DYN_COUNT_ROUTES"), "7");  // as notified, not recounted
    EXPECT_EQ(v.at(u"DYN_COUNT_TOTAL_TRACKS"), "42");
    EXPECT_EQ(v.at(u"DYN_COUNT_BUTTON_NUMBERS"), "2");  // recounted
    EXPECT_EQ(v.at(u"DYN_COUNT_AUDIO_FILES"), "3");
    EXPECT_EQ(v.at(u"DYN_COUNT_IMAGE_FILES"), "1");
    EXPECT_EQ(v.at(u"DYN_COUNT_SUBTITLE_FILES"), "1");
    EXPECT_EQ(v.at(u"DYN_COUNT_VIDEO_FILES"), "1");
    EXPECT_EQ(v.at(u"DYN_TOTAL_MEMORY_SPACE"), Size(0, 123456));
    EXPECT_EQ(v.at(u"DYN_AUDIO_FILES_SIZE"), Size(1, 1300));
    // A present file counts at every reference.
    EXPECT_EQ(v.at(u"DYN_IMAGE_FILES_SIZE"), Size(0, 1000));
    EXPECT_EQ(v.at(u"DYN_SUBTITLE_FILES_SIZE"), Size(1, 0));
    EXPECT_EQ(v.at(u"DYN_VIDEO_FILES_SIZE"), Size(0, 50));
    EXPECT_EQ(frame->DIHtmlLabelRoutes->GetDynamicTag(u"DYN_UNKNOWN").str(), "keep");
    EXPECT_EQ(frame->DIHtmlLabelRoutes->GetDynamicTag(u"dyn_count_routes").str(), "case");

    // A size notification with missing files shows the missing wording.
    frame->ProjectSizeHasChanged(nullptr, 10, 3);
    EXPECT_EQ(frame->DIHtmlLabelMemorySize->GetDynamicTag(u"DYN_TOTAL_MEMORY_SPACE").str(), Size(3, 10));
}

// The per-kind sizes of a notification share one counted list: a file that
// one kind found missing is missing for the kinds after it, even where
// another reference's own look found it since (asked alone, at caption
// time, each kind looks for itself).
TEST_F(SummaryTest, TheKindsOfANotificationShareOneCountedList)
{
    auto *route = new TCalyraProjectRoute(project.get(), u"Town");
    ASSERT_TRUE(project->SetRoute(0, route));
    // The path is taken before any file exists there.
    const std::string late = dir.file("media/late.mp3");
    auto *first = new TCalyraProjectPOI(route, WideString::FromUtf8(late));
    ASSERT_TRUE(route->SetPOI(0, first));
    ASSERT_TRUE(first->GetAudio()->IsMissing());  // looked at while absent
    // The file is written only after the audio reference found it missing, and the image reference
    // is set after that.
    dir.write("media/late.mp3", std::string(70, 'l'));
    auto *second = new TCalyraProjectPOI(route, u"");
    ASSERT_TRUE(route->SetPOI(1, second));
    second->GetImage()->SetFileName(WideString::FromUtf8(late));
    Translate();
    // At caption time each kind looks on its own: the audio reference still counts late.mp3 as
    // missing, while the image reference finds its 70 bytes.
    EXPECT_EQ(frame->DIHtmlLabelRoutes->GetDynamicTag(u"DYN_AUDIO_FILES_SIZE").str(), Size(1, 0));
    EXPECT_EQ(frame->DIHtmlLabelRoutes->GetDynamicTag(u"DYN_IMAGE_FILES_SIZE").str(), Size(0, 70));
    // In a notification the audio pass marks late.mp3 as missing in the shared list first, so the
    // image pass takes it as missing too.
    frame->ProjectSizeHasChanged(nullptr, 70, 1);
    EXPECT_EQ(frame->DIHtmlLabelRoutes->GetDynamicTag(u"DYN_AUDIO_FILES_SIZE").str(), Size(1, 0));
    EXPECT_EQ(frame->DIHtmlLabelRoutes->GetDynamicTag(u"DYN_IMAGE_FILES_SIZE").str(), Size(1, 0));
}

TEST_F(SummaryTest, ALanguageChangeShowsTheSameValues)
{
    MakeProject();
    Translate();
    const auto before = Values();
    // The layout count is read before the second pass; the check afterwards only requires that it
    // does not go down.
    const int layouts = frame->DIHtmlLabelRoutes->GetLayoutCount();
    shell.engine.TranslateComponent(frame);
    EXPECT_EQ(Values(), before);
    EXPECT_GT(frame->DIHtmlLabelRoutes->GetLayoutCount(), layouts - 1);
}

TEST_F(SummaryTest, TagUpdatesReachOnlyTheLabelsDirectlyInTheBox)
{
    Translate();
    // No project route exists yet, so after the translation pass the label in the panel shows 0.
    const AnsiString inside = frame->DIHtmlLabelNonStandard->GetDynamicTag(u"DYN_COUNT_ROUTES");
    ASSERT_EQ(inside.str(), "0");
    frame->UpdateDynamicTag(u"DYN_COUNT_ROUTES", u"9");
    EXPECT_EQ(frame->DIHtmlLabelRoutes->GetDynamicTag(u"DYN_COUNT_ROUTES").str(), "9");
    EXPECT_EQ(frame->DIHtmlLabelProduct->GetDynamicTag(u"DYN_COUNT_ROUTES").str(), "9");  // hidden, still kept
    EXPECT_FALSE(frame->DIHtmlLabelProduct->GetVisible());
    // The label inside the panel keeps its earlier value.
    EXPECT_EQ(frame->DIHtmlLabelNonStandard->GetDynamicTag(u"DYN_COUNT_ROUTES"), inside);
    // Values travel as UTF-8 HTML.
    frame->UpdateDynamicTag(u"DYN_PROJECT_PRODUCT", u"Mod\u00e8le");
    // è is encoded as the two UTF-8 bytes C3 A8.
    EXPECT_EQ(frame->DIHtmlLabelRoutes->GetDynamicTag(u"DYN_PROJECT_PRODUCT").str(), "Mod\xc3\xa8le");
}

TEST_F(SummaryTest, ProductChangeReachesTheTabsInOrder)
{
    Translate();
    frame->ProductHasChanged(nullptr, 3);
    // The order is transfer, settings, main, then display, and by the time display runs the tag
    // already holds the new product's name.
    EXPECT_EQ(calls, (std::vector<std::string>{"transfer 3", "settings 3", "main 3", "display, product tag Model 3"}));
    // Tabs that do not exist are skipped.
    calls.clear();
    SummaryHost().SetTransferDeviceType = nullptr;
    SummaryHost().UpdateTransferDisplay = nullptr;
    frame->ProductHasChanged(nullptr, 5);
    EXPECT_EQ(calls, (std::vector<std::string>{"settings 5", "main 5"}));
    // The product tag is still updated when the display callback is absent.
    EXPECT_EQ(frame->DIHtmlLabelRoutes->GetDynamicTag(u"DYN_PROJECT_PRODUCT").str(), "Model 5");
}

namespace {

// One clicked link and what must follow from it: the tab, the selection, the click sound and the
// opener call.
struct LinkCase {
    const char16_t *link;
    int tabs;           // tabs on the strip
    int activeTab;      // the strip's active tab afterwards
    int selectedNode;   // -1: none selected
    bool sound;
    const char *opened; // the argument the desktop opener got, or null
};

class SummaryLinks : public SummaryTest, public ::testing::WithParamInterface<LinkCase> {};

} // namespace

TEST_P(SummaryLinks, ActOnTheirTargetOnly)
{
    const LinkCase &c = GetParam();
    SetTabCount(c.tabs);
    // The routes label is the sender, as for a click in the box; the last argument is the link's
    // text.
    frame->HtmlLabelSummaryStateLinkClick(frame->DIHtmlLabelRoutes, c.link, u"text");
    EXPECT_EQ(tabs->GetActiveTab(), c.activeTab);
    TTreeNode *selected = tree->GetSelected();
    // No node is selected unless the case names one.
    EXPECT_EQ(selected, c.selectedNode < 0 ? nullptr : tree->GetItems()->GetItem(c.selectedNode));
    if (c.sound) {
        ASSERT_EQ(sounds.Played.size(), 1u);
        // The sound is matched by the end of its path only, since the folder before it depends on
        // where the program runs.
        EXPECT_NE(sounds.Played[0].ToUtf8().find("Sounds/Click.wav"), std::string::npos) << sounds.Played[0].ToUtf8();
    } else {
        EXPECT_TRUE(sounds.Played.empty());
    }
    if (c.opened) {
        ASSERT_EQ(launches.size(), 1u);
        EXPECT_EQ(launches[0].program, "xdg-open");
        EXPECT_EQ(launches[0].args, (std::vector<std::string>{c.opened}));
    } else {
        EXPECT_TRUE(launches.empty());
    }
}

// Each goto target moves the strip to its tab and plays the click sound: routes goes to tab 1, the
// POI and media kinds to 2, settings to 3, download to 4; device info needs a sixth tab and does
// nothing when there are five. P with a number selects that settings node and tab 3; bare P or P
// with letters selects node 0; P4 and P-1 select no node. Lower-case goto, paths, file links, -e,
// a bare http: and javascript: do nothing. http, https and mailto links, in any case, go unchanged
// to the opener as its one argument, with no sound.
INSTANTIATE_TEST_SUITE_P(
    Table, SummaryLinks,
    ::testing::Values(LinkCase{u"goto:TAB_ROUTES", 5, 1, -1, true, nullptr},
                      LinkCase{u"goto:TAB_POI", 5, 2, -1, true, nullptr},
                      LinkCase{u"goto:TAB_AUDIO", 5, 2, -1, true, nullptr},
                      LinkCase{u"goto:TAB_IMAGE", 5, 2, -1, true, nullptr},
                      LinkCase{u"goto:TAB_SUBTITLE", 5, 2, -1, true, nullptr},
                      LinkCase{u"goto:TAB_VIDEO", 5, 2, -1, true, nullptr},
                      LinkCase{u"goto:TAB_SETTINGS", 5, 3, -1, true, nullptr},
                      LinkCase{u"goto:TAB_DOWNLOAD", 5, 4, -1, true, nullptr},
                      LinkCase{u"goto:TAB_DEVICE_INFO", 5, 0, -1, false, nullptr},
                      LinkCase{u"goto:TAB_DEVICE_INFO", 6, 5, -1, true, nullptr},
                      LinkCase{u"P", 5, 3, 0, true, nullptr},
                      LinkCase{u"Pabc", 5, 3, 0, true, nullptr},
                      LinkCase{u"P2", 5, 3, 2, true, nullptr},
                      LinkCase{u"P4", 5, 3, -1, true, nullptr},  // the tree's node count
                      LinkCase{u"P-1", 5, 3, -1, true, nullptr},
                      LinkCase{u"goto:tab_routes", 5, 0, -1, false, nullptr},
                      LinkCase{u"/etc/passwd", 5, 0, -1, false, nullptr},
                      LinkCase{u"file:///etc/passwd", 5, 0, -1, false, nullptr},
                      LinkCase{u"-e", 5, 0, -1, false, nullptr},
                      LinkCase{u"http:", 5, 0, -1, false, nullptr},
                      LinkCase{u"javascript:alert(1)", 5, 0, -1, false, nullptr},
                      LinkCase{u"http://example.org/a?b=1", 5, 0, -1, false, "http://example.org/a?b=1"},
                      LinkCase{u"HTTPS://Example.org", 5, 0, -1, false, "HTTPS://Example.org"},
                      LinkCase{u"MailTo:info@example.org", 5, 0, -1, false, "MailTo:info@example.org"}));

TEST_F(SummaryTest, AClickOnALabelsLinkGoesThroughTheHandler)
{
    Translate();
    // A click on the label's own link goes to the same handler as the direct calls above.
    frame->DIHtmlLabelRoutes->SetHtml("<a href=\"goto:TAB_SETTINGS\">settings</a>");
    frame->DIHtmlLabelRoutes->ClickLink(u"goto:TAB_SETTINGS");
    EXPECT_EQ(tabs->GetActiveTab(), 3);
}

// A web or mail link that the desktop's program cannot open is named: a
// click of the mouse on the link's text, and the message once that program
// has ended and a question or a message shown meanwhile has gone (at once
// where none can be started).
TEST_F(SummaryTest, ALinkTheDesktopCannotOpenIsNamed)
{
    // Stands in for the desktop's opener: it records what it was given and ends with the status
    // each case sets.
    testsupport::StubDesktop desktop;
    TDIHtmlLabel *label = frame->DIHtmlLabelRoutes;
    struct Case {
        const char *name;
        std::string link;
        int status;  // of the desktop's opener; -1: none
        const char16_t *message;
        const char16_t *caption;
        bool meanwhile = false;  // it ends while a modal window shown since is up
    } cases[] = {
        {"no opener", "https://example.org/tour?a=1", -1, u"[Errors::NoProgramToOpen]", u"ResourceMissing"},
        {"an opener that finds no program", "mailto:guide@example.org", 3, u"[Errors::ProgramCouldNotOpen]",
         u"ResourceError"},
        {"an opener that finds no program while a question is up", "mailto:guide@example.org", 3,
         u"[Errors::ProgramCouldNotOpen]", u"ResourceError", true},
        {"an opener that opens it", "https://example.org/", 0, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A held opener waits to be let go, so its end can fall while a modal window is up; a
        // status of -1 installs no opener.
        if (c.meanwhile)
            desktop.SetHeldOpener(c.status);
        else if (c.status >= 0)
            desktop.SetOpener(c.status);
        // Forget drops what the previous case's opener received, so Given() reflects this click
        // only.
        desktop.Forget();
        shell.boxes.clear();
        label->SetHtml(AnsiString("<a href=\"" + c.link + "\">the guide's page</a>"));
        QLabel *text = label->Widget()->findChild<QLabel *>();
        ASSERT_NE(text, nullptr);
        const QFontMetrics metrics(text->font());
        // Three average characters in and half a line down lands on the link's text, as a real
        // click would.
        testsupport::ClickAt(text, QPointF(metrics.averageCharWidth() * 3, metrics.height() / 2.0));
        if (c.meanwhile) {
            // The predicate reports whether a message box has been shown yet.
            EXPECT_FALSE(desktop.LetGoWhileAModalWindowIsUp([&] { return !shell.boxes.empty(); }));
        }
        // Every opener must have ended before its result and any message are checked.
        ASSERT_TRUE(testsupport::OpenersEnded());
        // The opener gets the link unchanged plus a newline; with no opener installed, nothing was
        // given.
        EXPECT_EQ(desktop.Given(), c.status >= 0 ? c.link + "\n" : "(none)");
        if (!c.message) {
            EXPECT_TRUE(shell.boxes.empty()) << shell.boxes[0].Text.ToUtf8();
            continue;
        }
        ASSERT_EQ(shell.boxes.size(), 1u);
        // The message is the error text, a space, and the link in single quotes followed by a full
        // stop.
        EXPECT_EQ(shell.boxes[0].Text, WideString(c.message) + u" '" + WideString::FromUtf8(c.link) + u"'.");
        EXPECT_EQ(shell.boxes[0].CaptionKey, WideString(c.caption));
    }
}

namespace {

// The product dialog answered in place of a person.
struct ProductRun {
    // The answer the dialog returns.
    int result = mrCancel;
    int select = -1;  // -1: keep the preset selection
    // Records the selection the dialog opened with.
    int preset = -1;
    // Records whether Image8 was visible when the dialog ran.
    bool wispSelectedShown = false;
    WideString title;
    // Records whether the ChooseProductForm global pointed at the dialog while it ran.
    bool globalWhileShown = false;
};

} // namespace

class SummaryProductDialog : public SummaryTest {
protected:
    ProductRun run;
    // A real synchronizer bound to the fixture's project; its events are recorded in order.
    TCalyraManagerProjectSynchronizer sync;
    std::vector<std::string> events;

    SummaryProductDialog()
    {
        sync.SetProject(project.get());
        sync.OnProductHasChanged = [this](TObject *, int n) { events.push_back("product " + std::to_string(n)); };
        sync.OnSettingsHaveChanged = [this](TObject *) { events.push_back("settings"); };
        sync.OnProjectStateHasChanged = [this](TObject *) { events.push_back("state"); };
        ProjectSynchronizer = &sync;
        shell.engine.Texts[u"ChooseProductForm::TntLabelChooseProduct"] = u"Pick a model";
        // The runner takes the place of showing the dialog: it records what the dialog showed,
        // applies select, and returns result as the dialog's answer.
        SetChooseProductRunner([this](TChooseProductForm *f) {
            run.preset = f->SelectedProduct;
            run.wispSelectedShown = f->Image8->GetVisible();
            run.title = f->TntLabelChooseProduct->GetCaption();
            run.globalWhileShown = ChooseProductForm == f;
            if (run.select >= 0)
                f->SelectedProduct = run.select;
            return run.result;
        });
    }
    ~SummaryProductDialog() override { SetChooseProductRunner(nullptr); }

    // The frame itself is the sender, and DLG_PRODUCT opens the product dialog.
    void Click() { frame->HtmlLabelSummaryStateLinkClick(frame, u"goto:DLG_PRODUCT", u"change"); }
};

TEST_F(SummaryProductDialog, CancelSameProductAndTheConfirmedFourthModelChangeNothing)
{
    struct Case {
        const char *what;
        int result, select;
    } cases[] = {{"cancel", mrCancel, 1}, {"same product", mrOk, -1}, {"fourth model", mrOk, 5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        run = ProductRun();
        run.result = c.result;
        run.select = c.select;
        Click();
        EXPECT_EQ(run.preset, 5);  // the project reports the fourth model
        EXPECT_TRUE(run.wispSelectedShown);
        EXPECT_EQ(run.title, WideString(u"Pick a model"));
        EXPECT_TRUE(run.globalWhileShown);
        EXPECT_EQ(ChooseProductForm, nullptr);  // gone with its dialog
        EXPECT_TRUE(shell.boxes.empty());
        // In all three cases there is no synchronizer event, no box, no modification and no sound.
        EXPECT_TRUE(events.empty());
        EXPECT_FALSE(project->IsModified());
        EXPECT_TRUE(sounds.Played.empty());
    }
}

TEST_F(SummaryProductDialog, ARealChangeAsksAndOnYesResetsTheDefaultsInOrder)
{
    // A dialog that let another model through.
    run.result = mrOk;
    // Picking 2 is a real change, so the frame asks first, and the queued No answers it.
    run.select = 2;
    shell.answers.push_back(IDNO);
    Click();
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].CaptionKey, WideString(u"ProductChange"));
    // Yes loses settings: held in its first moments.
    EXPECT_EQ(shell.boxes[0].Flags, MB_YESNO | MB_ICONQUESTION | MB_HOLDANSWER);
    EXPECT_EQ(shell.boxes[0].Text, WideString(u"[ProductChange::LoseSettings]"));
    // On No nothing is sent and the project stays unmodified.
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(project->IsModified());

    shell.answers.push_back(IDYES);
    // The contrast level is set off its default so the reset can be seen.
    project->GetTableOfContents()->Record->ContrastLevel = 3;
    Click();
    EXPECT_EQ(project->GetTableOfContents()->Record->Product, 2);
    // The reset moves the contrast level away from 3; its default value itself is not checked
    // here.
    EXPECT_NE(project->GetTableOfContents()->Record->ContrastLevel, 3);
    EXPECT_TRUE(project->IsModified());
    // The project still reports the fourth model.
    EXPECT_EQ(events, (std::vector<std::string>{"product 5", "settings", "state"}));
}

TEST_F(SummaryTest, SettingsOffTheirDefaultsBecomeLinks)
{
    shell.engine.Texts[u"Settings::None"] = u"None at all";
    // With every setting at its default, the label shows the translated none text alone.
    frame->SettingsHaveChanged(nullptr);
    EXPECT_EQ(frame->DIHtmlLabelNonStandard->GetHtml().str(), "None at all");

    TTableOfContentsRecord *r = project->GetTableOfContents()->Record;
    r->DefaultVolume = 30;       // row 2, "Volume"
    r->ContrastLevel = 49;       // row 7, "Contrast"
    r->KeyboardLock = 1;         // row 16, "Locking"
    shell.engine.Texts[u"FrameEditSettings::Items::Volume"] = u"Volume";
    shell.engine.Texts[u"FrameEditSettings::Items::Contrast"] = u"Contraste \u00e9cran";
    shell.engine.Texts[u"FrameEditSettings::Items::Locking"] = u"Lock";
    frame->SettingsHaveChanged(nullptr);
    // Each changed setting becomes a P link to its row, matching the P links that select a
    // settings node; the links are joined by ", ", and non-ASCII names become numeric entities, é
    // as &#233;.
    EXPECT_EQ(frame->DIHtmlLabelNonStandard->GetHtml().str(),
              "<a href=\"P2\">Volume</a>, <a href=\"P7\">Contraste &#233;cran</a>, <a href=\"P16\">Lock</a>");
    // The shown text drops the markup and decodes the entity.
    EXPECT_EQ(frame->DIHtmlLabelNonStandard->GetShownText(), WideString(u"Volume, Contraste \u00e9cran, Lock"));
}

TEST_F(SummaryTest, LayoutFollowsTheFrame)
{
    frame->SetBounds(0, 0, 900, 700);
    // The picture spans the top 128 pixels, and the scroll box sits below it with 27 pixels free
    // on the left and 28 on the right.
    EXPECT_EQ(frame->ZerlinGDIplusImage->GetBoundsRect(), Bounds(0, 0, 900, 128));
    EXPECT_EQ(frame->ScrollBoxSummary->GetBoundsRect(), Bounds(27, 128, 900 - 27 - 28, 700 - 128));
    // The name label sits 8 pixels from each edge of the 900 by 128 band: 900 - 16 = 884 wide and
    // 128 - 16 = 112 high.
    EXPECT_EQ(frame->TntLabelProjectName->GetBoundsRect(), Bounds(8, 8, 884, 112));
    // Spacer, hidden product label skipped, spacer, routes label.
    EXPECT_EQ(frame->DIHtmlLabelRoutes->GetTop(), 50);
    EXPECT_EQ(frame->DIHtmlLabelNonStandard->GetLeft(), 33);
    frame->SetProjectName(u"Old Town");
    // The project name is shown in double quotes.
    EXPECT_EQ(frame->TntLabelProjectName->GetCaption(), WideString(u"\"Old Town\""));
}

// The summary of a sample project with the English pack's texts.
TEST_F(SummaryTest, Screenshot)
{
    MakeProject();
    shell.engine.EchoKey = true;  // as the real engine: no text, no change
    // The pack is read from the source tree.
    const std::string pack = TempDir::read(std::string(CALYRA_SOURCE_DIR) + "/resources/Language Packs/0x0809.txt");
    for (const WideString &line : languagepack::Decode(pack)) {
        // Lines without '=' are skipped; for "A=B", eq is 2, so the key is SubString(1, 1) = "A"
        // and the value is SubString(3, 1) = "B".
        const int eq = line.Pos(u"=");
        if (eq > 0)
            shell.engine.Texts[line.SubString(1, eq - 1).str()] = line.SubString(eq + 1, line.Length() - eq).str();
    }
    // Two settings are set off their defaults so the settings label has links.
    project->GetTableOfContents()->Record->DefaultVolume = 30;
    project->GetTableOfContents()->Record->KeyboardLock = 1;
    shell.engine.TranslateComponent(frame);
    // SettingsHaveChanged runs after the translation pass, which sets the captions.
    frame->SettingsHaveChanged(nullptr);
    frame->SetProjectName(u"Old Town");
    // Checks that the pack's routes text shows the one route.
    EXPECT_NE(frame->DIHtmlLabelRoutes->GetShownText().ToUtf8().find("1 route"), std::string::npos)
        << frame->DIHtmlLabelRoutes->GetShownText().ToUtf8();
    // The form is shown while it is grabbed and hidden afterwards.
    form->Show();
    const QString shots = QString(CALYRA_SCREENSHOT_DIR);
    QDir().mkpath(shots);
    EXPECT_TRUE(frame->Widget()->grab().save(shots + "/summary.png"));
    form->Hide();
}
