/*
 * Tests the download frame's transfers from start to end: queueing the plan of folders, copies and
 * the configuration for a project or its settings, running that plan into a folder or onto a card
 * double, and the messages, launches and files that each way of ending leaves. Every test runs on
 * FrameTest, which supplies the project file, a temporary folder, the card double, the message
 * boxes recorded in shell.boxes, the programs started in launches and the messages sent to the
 * parent window in parentMessages. plan() lists the queued commands as a kind and a path below the
 * root, and runToEnd or endWithin lets a started transfer run out before the checks.
 */
#include "transfer/framedownload.h"

#include "platform/vcl/comctrls.h"
#include "platform/vcl/dialogctrls.h"
#include "platform/vcl/stdctrls.h"

#include "components/zerlinfilecopy.h"
#include "model/calyrautils.h"
#include "model/calyrasettings.h"
#include "model/nativerecords.h"
#include "platform/process/launcher.h"
#include "platform/volumes/foldervolumes.h"
#include "settings/framesettingslogo.h"
#include "services/mainmessages.h"
#include "tests/support/dialogdoubles.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/heldmedium.h"
#include "tests/support/scopedenv.h"
#include "tests/support/shelldoubles.h"
#include "tests/support/stubdesktop.h"
#include "transferfixture.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

namespace fs = std::filesystem;
using namespace transferfixture;

namespace {

using testsupport::PumpUntil;

// An empty subclass that only gives these tests their own suite name.
class FrameDownloadTest : public FrameTest {};

// Decodes one 128-byte device-path field of a native record into a WideString; the POI argument is
// not used.
WideString RecordPath(TCalyraProjectPOI *poi, const uint8_t (&field)[128])
{
    (void)poi;
    return TPointOfInterestRecord::GetDevicePath(field);
}

} // namespace

TEST_F(FrameDownloadTest, PlanOfAProjectInOrder)
{
    fixture.build(ProjectFile, dir);
    const std::string root = dir.file("out") + "/";
    // QueueProject only fills the queue and copies nothing, so plan() sees every command the
    // transfer would run.
    ASSERT_TRUE(frame->QueueProject(frame, W(dir.file("out"))));
    const std::string src = fixture.src + "/";
    using P = std::vector<std::pair<int, std::string>>;
    // For each route: its folder, then its audio, video, image and subtitle folders, then one copy
    // for each medium in POI order. A file used by both routes is copied into each, and the medium
    // "Hall one" loses its blank while the route folder "Tour 1" keeps it. The kinds are 1 for
    // folders, 2 for copies and 4 for the configuration.
    const P expected {
        {1, ""}, {1, "app"},
        {1, "app/Tour 1/"}, {1, "app/Tour 1/audio/"}, {1, "app/Tour 1/video/"}, {1, "app/Tour 1/image/"},
        {1, "app/Tour 1/subtitle/"},
        {2, "app/Tour 1/audio/Hall_one.mp3"}, {2, "app/Tour 1/image/pic.jpg"}, {2, "app/Tour 1/video/clip.mp4"},
        {2, "app/Tour 1/audio/shared.mp3"}, {2, "app/Tour 1/subtitle/words.srt"},
        {1, "app/Second route label/"}, {1, "app/Second route label/audio/"}, {1, "app/Second route label/video/"},
        {1, "app/Second route label/image/"}, {1, "app/Second route label/subtitle/"},
        {2, "app/Second route label/audio/shared.mp3"},
        {2, "app/Second route label/subtitle/long.subtitlesfilewithaveryverylongextension"},
        {2, "app/Second route label/audio/Hall_one.mp3"},
        // The configuration names every medium: it comes after them all.
        {4, "app"},
    };
    EXPECT_EQ(plan(root), expected);

    // Record paths: by button number, upper-case extension, cut to 64.
    TCalyraProjectRoute *tour = ProjectFile->GetRoute(0);
    // The fixture puts its second route in slot 2.
    TCalyraProjectRoute *second = ProjectFile->GetRoute(2);
    auto *r0 = tour->GetPOI(0)->GetNativePOI()->Record;
    // The record path is built from the route label, the media folder, the button number and the
    // upper-cased extension, with backslashes, not from the copied file's name: Hall_one.mp3 is
    // recorded as 1.MP3.
    EXPECT_EQ(RecordPath(nullptr, r0->AudioDevicePath), WideString(u"Tour 1\\audio\\1.MP3"));
    auto *r1 = tour->GetPOI(1)->GetNativePOI()->Record;
    EXPECT_EQ(RecordPath(nullptr, r1->VideoDevicePath), WideString(u"Tour 1\\video\\2.MP4"));
    // A POI that has only a video leaves its audio field all zeros.
    EXPECT_TRUE(std::all_of(std::begin(r1->AudioDevicePath), std::end(r1->AudioDevicePath),
                            [](uint8_t b) { return b == 0; }));
    auto *r3 = tour->GetPOI(3)->GetNativePOI()->Record;
    EXPECT_EQ(RecordPath(nullptr, r3->SubtitleDevicePath), WideString(u"Tour 1\\subtitle\\a4.SRT"));
    auto *s0 = second->GetPOI(0)->GetNativePOI()->Record;
    const std::u16string full = u"Second route label\\subtitle\\1.SUBTITLESFILEWITHAVERYVERYLONGEXTENSION";
    ASSERT_GT(full.size(), 64u);
    // The full path has 69 characters; the record keeps only its first 64.
    EXPECT_EQ(RecordPath(nullptr, s0->SubtitleDevicePath), WideString(full.substr(0, 64)));
    // Nothing for pictures, nothing for the excluded POI.
    EXPECT_TRUE(std::all_of(std::begin(r0->ImageDevicePath), std::end(r0->ImageDevicePath),
                            [](uint8_t b) { return b == 0; }));
    auto *ex = tour->GetPOI(2)->GetNativePOI()->Record;
    // The excluded POI gets no record path at all.
    EXPECT_TRUE(std::all_of(std::begin(ex->AudioDevicePath), std::end(ex->AudioDevicePath),
                            [](uint8_t b) { return b == 0; }));
}

TEST_F(FrameDownloadTest, SettingsPlanAndRefusalWhileRunning)
{
    ASSERT_TRUE(frame->QueueSettings(frame, u"/media/u/CARD/"));
    using P = std::vector<std::pair<int, std::string>>;
    // A settings transfer queues only the root, the app folder and the configuration, with no
    // route folders.
    EXPECT_EQ(plan("/media/u/CARD/"), (P {{1, ""}, {1, "app"}, {4, "app"}}));
    // With TransferInProgress set by hand, both queueing calls refuse and add nothing; the flag is
    // cleared again so that the teardown finds the frame idle.
    frame->TransferInProgress = true;
    EXPECT_FALSE(frame->QueueSettings(frame, u"/x"));
    EXPECT_FALSE(frame->QueueProject(frame, u"/x"));
    EXPECT_EQ(frame->GetQueue()->Count(), 0);
    frame->TransferInProgress = false;
}

TEST_F(FrameDownloadTest, WholeProjectIntoADirectory)
{
    fixture.build(ProjectFile, dir);
    const std::string out = dir.file("out");
    fs::create_directories(out);
    ASSERT_TRUE(frame->CheckProject(frame));
    ASSERT_TRUE(frame->StartTransfer(frame, W(out), true));
    // The start is sent to the parent before any event is pumped.
    EXPECT_EQ(parentMessages, std::vector<UINT> {WM_TRANSFER_STARTED});
    // The planned size equals the byte count of all the media the fixture plans to copy.
    EXPECT_EQ(frame->FProjectSize, fixture.plannedBytes());
    ASSERT_TRUE(runToEnd());

    auto tree = Fixture::tree(out);
    // An unnamed project whose record names no product: an empty keypad.
    const std::string xml = tree["app/calyra.xml"];
    // The configuration is compared as text first, for a readable failure, and then byte for byte.
    const std::string golden = fixture.configuration("", "", false);
    EXPECT_EQ(Fixture::text(xml), Fixture::text(golden));
    EXPECT_TRUE(xml == golden);
    // The backup configuration is an exact copy of the main one.
    EXPECT_EQ(tree["app/calyra_bak.xml"], xml);
    tree.erase("app/calyra.xml");
    tree.erase("app/calyra_bak.xml");
    // Once both configurations are taken out, the tree must hold exactly the fixture's expected
    // folders and media.
    EXPECT_EQ(tree, fixture.expected());

    EXPECT_EQ(parentMessages, (std::vector<UINT> {WM_TRANSFER_STARTED, WM_TRANSFER_FINISHED}));
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].Text, WideString(u"[Info::CFTransferSuccess]"));
    EXPECT_EQ(shell.boxes[0].CaptionKey, WideString(u"Transfer"));
    EXPECT_EQ(shell.boxes[0].Flags, 0x40);
    // At the end of this folder transfer, one program is started, with the output folder as its
    // only argument.
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].args, std::vector<std::string> {out});
    EXPECT_EQ(frame->FBytesDone, frame->FProjectSize);
    // The total bar reaches its maximum of 1000000 once every planned byte is done.
    EXPECT_EQ(frame->ProgressBarTotal->GetPosition(), 1000000);
    EXPECT_EQ(frame->GetQueue()->Count(), 0);
    EXPECT_EQ(frame->DownloadDestination, ddCompactFlash);
}

// The folder of a transfer into a folder is opened at the end through the
// real launcher, on a desktop of the test's own that associates no program
// with folders. Where no program can be started to show it, or the program
// started has ended with a failure (an "xdg-open" that finds no file manager
// ends with 3) before the transfer tells its end, the message at the end
// names the folder and says why; where that program fails later, a message
// of its own names it.
TEST_F(FrameDownloadTest, AFolderThatCannotBeShownIsNamedAtTheEnd)
{
    TempDir desktop;
    // The desktop search variables point into an empty temporary folder, so no program is known
    // for folders, whatever the machine has installed.
    ScopedEnv data("XDG_DATA_HOME", desktop.file("data")), dataDirs("XDG_DATA_DIRS", desktop.file("data")),
        configDirs("XDG_CONFIG_DIRS", desktop.file("config"));
    SetStartProgramBackend(nullptr);
    const std::u16string success = u"[Info::CFTransferSuccess]";
    struct Case {
        const char *name;
        // The "xdg-open" on the path; null: none.
        const char *opener;
        // The key of the words on the folder that the message at the end
        // adds; null: none.
        const char16_t *noted;
    };
    // An opener whose interpreter does not exist cannot start, so it gives the same note as having
    // no opener. An empty shell script exits with 0 and adds nothing. Exiting with 3 adds the
    // failure note.
    const Case cases[] = {
        {"no opener on the path", nullptr, u"FolderNotOpened"},
        {"an opener whose interpreter is missing", "#!/nonexistent/calyra-interpreter\n", u"FolderNotOpened"},
        {"an opener that starts", "#!/bin/sh\n", nullptr},
        {"an opener that finds no program", "#!/bin/sh\nexit 3\n", u"FolderOpenFailed"},
    };
    // The end of the transfer waits until the opener's end has been handled.
    const TWndMethod inner = frame->GetWindowProc();
    // On WM_TRANSFER_FLUSHED the opener must already have ended, so the message at the end can
    // carry its result; the wrapped handler runs after the check and is removed before the late
    // case.
    frame->SetWindowProc([inner](TMessage &m) {
        if (m.Msg == WM_TRANSFER_FLUSHED) {
            EXPECT_TRUE(testsupport::OpenersEnded());
        }
        inner(m);
    });
    const std::string opener = dir.file("bin/xdg-open");
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without the previous case's script.
        fs::remove(opener);
        if (c.opener) {
            dir.write("bin/xdg-open", c.opener);
            ::chmod(opener.c_str(), 0755);
        }
        const std::string out = dir.file("out " + std::to_string(++n));
        fs::create_directories(out);
        shell.boxes.clear();
        ASSERT_TRUE(frame->StartSettingsTransfer(frame, W(out), true));
        endWithin(30000);
        ASSERT_TRUE(testsupport::OpenersEnded());
        EXPECT_TRUE(fs::exists(out + "/app/calyra.xml"));
        ASSERT_EQ(shell.boxes.size(), 1u);
        // A note follows the success text after a blank line, as its key and the folder in quotes.
        EXPECT_EQ(shell.boxes[0].Text.str(), c.noted ? success + u"\r\n\r\n[Info::" + c.noted + u"] '" +
                                                           W(out).str() + u"'."
                                                     : success);
        EXPECT_EQ(shell.boxes[0].CaptionKey, WideString(u"Transfer"));
        EXPECT_EQ(shell.boxes[0].Flags, 0x40);
    }
    frame->SetWindowProc(inner);

    // An opener that fails only once the transfer has told its end: the
    // folder is named then. It waits for a line on a FIFO that the test
    // writes after the message at the end.
    const std::string go = dir.file("go");
    // The script blocks reading the FIFO, so it cannot exit with 4 before the test writes to it
    // after the message at the end.
    ASSERT_EQ(::mkfifo(go.c_str(), 0600), 0);
    dir.write("bin/xdg-open", "#!/bin/sh\nread line < '" + go + "'\nexit 4\n");
    ::chmod(opener.c_str(), 0755);
    const std::string out = dir.file("out late");
    fs::create_directories(out);
    shell.boxes.clear();
    ASSERT_TRUE(frame->StartSettingsTransfer(frame, W(out), true));
    endWithin(30000);
    ASSERT_EQ(shell.boxes.size(), 1u);
    // At the end only the success text is shown, while the opener is still waiting.
    EXPECT_EQ(shell.boxes[0].Text.str(), success);
    {
        // Opening the FIFO for writing waits until the script has it open for reading; the line
        // written then releases the script.
        const int fd = ::open(go.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "go\n", 3), 3);
        ::close(fd);
    }
    ASSERT_TRUE(testsupport::OpenersEnded());
    ASSERT_EQ(shell.boxes.size(), 2u);
    // The late failure comes as a second box of its own, with a resource caption and flags 0.
    EXPECT_EQ(shell.boxes[1].Text.str(), u"[Info::FolderOpenFailed] '" + W(out).str() + u"'.");
    EXPECT_EQ(shell.boxes[1].CaptionKey, WideString(u"ResourceError"));
    EXPECT_EQ(shell.boxes[1].Flags, 0);

    // A transfer onto a card opens nothing and names no folder.
    const std::string root = cards->AddCard({"CARD", true, u"GUIDE", 1 << 30, u"vfat", 1 << 30, false});
    // A card needs no opener: nothing is started and the success text carries no note.
    fs::remove(opener);
    shell.boxes.clear();
    ASSERT_TRUE(frame->StartSettingsTransfer(frame, W(root)));
    endWithin(30000);
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].Text, WideString(u"[Info::CFTransferSuccess]"));
}

TEST_F(FrameDownloadTest, SettingsOntoACardWithIntroMediaAndNoLaunch)
{
    fixture.build(ProjectFile, dir);
    const std::string root = cards->AddCard({"CARD", true, u"GUIDE", 1 << 30, u"vfat", 1 << 30, false});
    ProjectFile->GetSettings()->JingleFile = W(fixture.media(dir, "jingle.mp3", 40));
    ASSERT_TRUE(frame->StartSettingsTransfer(frame, W(root)));
    ASSERT_TRUE(runToEnd());
    auto tree = Fixture::tree(root);
    std::vector<std::string> names;
    for (auto &[n, c] : tree)
        names.push_back(n);
    // A settings transfer onto the card writes only the intro media and both configurations, with
    // no route folders.
    EXPECT_EQ(names, (std::vector<std::string> {"app/", "app/_INTRO_/", "app/_INTRO_/jingle.mp3",
                                                 "app/_INTRO_/my logo.bmp", "app/calyra.xml", "app/calyra_bak.xml"}));
    EXPECT_TRUE(launches.empty());
    EXPECT_EQ(shell.boxes.back().Flags, 0x40);
}

// The media editor writes each custom medium's path and presence flag
// together; the transfer copies by path, so the intro folder holds exactly
// the flagged media, and the card's configuration names the same ones.
TEST_F(FrameDownloadTest, IntroFolderHoldsExactlyTheMediaTheEditorFlagged)
{
    fixture.build(ProjectFile, dir);
    TCalyraSettings *settings = ProjectFile->GetSettings();
    TTableOfContentsRecord &record = *ProjectFile->GetTableOfContents()->Record;
    settings->LogoFile = WideString();
    // Each file holds what its medium is, as its first bytes tell: the
    // jingles a stream of MPEG audio frames (MPEG 2 Layer III at 8 kbit/s
    // and 24 kHz, 24 bytes a frame), one following the other.
    std::string frames;
    // Each file begins with bytes of its kind, so the editor's checks on content accept it.
    for (int i = 0; i < 3; ++i)
        frames += std::string("\xFF\xF3\x14\xC4", 4) + std::string(20, '\0');
    const WideString jingle = W(fixture.media(dir, "jingle.mp3", 40, frames));
    const WideString jingle2 = W(fixture.media(dir, "other jingle.mp3", 60, frames));
    const WideString logo = W(fixture.media(dir, "small logo.bmp", 30, std::string("BM\0\0\0\0\0\0\0\0\0\0\0\0(\0\0\0", 18)));
    const WideString video = W(fixture.media(dir, "intro.mp4", 90, std::string("\0\0\0\x18" "ftypisom", 12)));
    const WideString subtitle = W(fixture.media(dir, "intro.srt", 20, "1\n00:01,0 --> 00:02\n"));
    DialogDoubles dialogs;

    enum TStep { Jingle, Logo, Video, Subtitle, ClearLogo, Default };
    struct Case {
        const char *name;
        std::vector<std::pair<TStep, WideString>> steps;
        std::vector<std::string> intro;  // file names in the intro folder
    };
    // Choosing a video first leaves the later jingle browse without effect, and SetToDefault
    // clears all four media.
    const Case cases[] = {
        {"jingle and logo", {{Jingle, jingle}, {Logo, logo}}, {"jingle.mp3", "small logo.bmp"}},
        {"a video refuses the jingle", {{Video, video}, {Jingle, jingle}}, {"intro.mp4"}},
        {"logo removed, subtitle taken", {{Logo, logo}, {ClearLogo, {}}, {Subtitle, subtitle}}, {"intro.srt"}},
        {"jingle replaced", {{Jingle, jingle}, {Jingle, jingle2}}, {"other jingle.mp3"}},
        {"all removed by the default", {{Jingle, jingle}, {Subtitle, subtitle}, {Default, {}}}, {}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Paths and flags are cleared before each case, so no case starts with the media of the
        // one before.
        settings->JingleFile = settings->LogoFile = settings->VideoFile = settings->SubtitleFile = WideString();
        record.CustomJingle = record.CustomLogo = record.CustomVideo = record.CustomSubtitle = 0;
        // A fresh editor loads the cleared settings for each case.
        std::unique_ptr<TFrameSettingsEditorLogo> editor(new TFrameSettingsEditorLogo(nullptr));
        editor->FSettings = settings;
        editor->LoadSettings();
        for (const auto &[step, file] : c.steps) {
            // The array is indexed by the step, so Jingle, Logo, Video and Subtitle must keep the
            // order of the four browse buttons; ClearLogo and Default never index it.
            TTntButton *buttons[] = {editor->TntButtonBrowseAudio, editor->TntButtonBrowseImage,
                                     editor->TntButtonBrowseVideo, editor->TntButtonBrowseSubtitle};
            if (step == ClearLogo) {
                // The logo is removed by emptying the image field.
                editor->TntEditImage->SetText(WideString());
            } else if (step == Default) {
                editor->SetToDefault();
            } else {
                // The dialog double answers the next browse with this file.
                dialogs.ChooseFile(file);
                buttons[step]->Click();
            }
        }
        // Each path goes with its flag.
        const std::pair<const WideString *, uint8_t> media[] = {{&settings->JingleFile, record.CustomJingle},
                                                                {&settings->LogoFile, record.CustomLogo},
                                                                {&settings->VideoFile, record.CustomVideo},
                                                                {&settings->SubtitleFile, record.CustomSubtitle}};
        // Each flag must be 1 exactly when its path is set, and 0 when the path is empty.
        for (const auto &[path, flag] : media)
            EXPECT_EQ(flag, path->IsEmpty() ? 0 : 1) << path->ToUtf8();

        // A new card for each case keeps the files of earlier cases out of the tree.
        const std::string root =
            cards->AddCard({"CARD" + std::to_string(++n), true, u"GUIDE", 1 << 30, u"vfat", 1 << 30, false});
        ASSERT_TRUE(frame->StartSettingsTransfer(frame, W(root)));
        ASSERT_TRUE(runToEnd());
        std::vector<std::string> intro;
        for (auto &[name, bytes] : Fixture::tree(root))
            if (name.rfind("app/_INTRO_/", 0) == 0 && name.size() > 12) {
                intro.push_back(name.substr(12));
                // Each copied file holds the bytes the fixture wrote under that name.
                EXPECT_EQ(bytes, fixture.content.at(name.substr(12)));
            }
        EXPECT_EQ(intro, c.intro);
        // The intro folder exists only when it has something to hold.
        EXPECT_EQ(fs::exists(root + "/app/_INTRO_"), !c.intro.empty());

        // Read back, the card's configuration flags the same media.
        TCalyraProjectFile onCard(nullptr);
        onCard.SetFileName(W(root + "/app/calyra.xml"));
        // Read back from the card, the configuration must give the same four flags.
        ASSERT_TRUE(onCard.Load());
        const TTableOfContentsRecord &back = *onCard.GetTableOfContents()->Record;
        EXPECT_EQ(back.CustomJingle, record.CustomJingle);
        EXPECT_EQ(back.CustomLogo, record.CustomLogo);
        EXPECT_EQ(back.CustomVideo, record.CustomVideo);
        EXPECT_EQ(back.CustomSubtitle, record.CustomSubtitle);
    }
}

TEST_F(FrameDownloadTest, FreeSpaceNineTenthsTable)
{
    fixture.build(ProjectFile, dir);
    int missing = 0;
    // The card takes the POIs' media and the start-up media (the fixture's logo).
    const uint64_t size = ProjectFile->GetCardMediaSize(true, missing);
    ASSERT_EQ(missing, 0);
    const uint64_t poiMedia = ProjectFile->GetTotalMediaSize(false, missing);
    ASSERT_LT(poiMedia, size);
    struct Row {
        const char *name;
        std::optional<uint64_t> free;
        bool fails;
        std::deque<int> answers;
        bool started;
        size_t boxes;
    };
    // Free x 9 / 10 equal to the size passes; one byte short warns.
    const uint64_t exact = size * 10 / 9 + (size * 10 % 9 ? 1 : 0);
    // Room for the POIs' media alone still warns, which shows that the check counts the start-up
    // media too.
    const Row rows[] = {
        {"equal", exact, false, {}, true, 0},
        {"short-no", exact - 1, false, {IDNO}, false, 1},
        {"short-yes", exact - 1, false, {IDYES}, true, 1},
        {"query-fails", std::nullopt, true, {}, true, 0},
        {"room for the POIs' media alone", poiMedia * 10 / 9 + 1, false, {IDNO}, false, 1},
    };
    // The nine tenths of exact are computed in parts, so that exact * 9 is never formed: for 1002,
    // 100 * 9 + 2 * 9 / 10 is 900 + 1 = 901.
    ASSERT_EQ(exact / 10 * 9 + exact % 10 * 9 / 10, size);
    for (const Row &r : rows) {
        shell.boxes.clear();
        parentMessages.clear();
        // With no value and OtherFreeFails set, the free-space query fails and the transfer starts
        // without a warning.
        cards->OtherFree = r.free;
        cards->OtherFreeFails = r.fails;
        shell.answers = r.answers;
        fs::create_directories(dir.file(std::string("out-") + r.name));
        // Each row writes into its own folder, so an empty folder after No shows that nothing was
        // written.
        const bool started = frame->StartTransfer(frame, W(dir.file(std::string("out-") + r.name)), true);
        EXPECT_EQ(started, r.started) << r.name;
        EXPECT_EQ(shell.boxes.size(), r.boxes) << r.name;
        if (r.boxes) {
            EXPECT_EQ(shell.boxes[0].Text, WideString(u"[Warnings::DiskTooSmall]"));
            EXPECT_EQ(shell.boxes[0].Flags, 0x134);
        }
        if (started) {
            ASSERT_TRUE(runToEnd());
        } else {
            // No: the transfer ends before 1843, nothing is written.
            EXPECT_EQ(parentMessages, std::vector<UINT> {WM_TRANSFER_FINISHED}) << r.name;
            EXPECT_TRUE(fs::is_empty(dir.file(std::string("out-") + r.name)));
        }
    }
}

TEST_F(FrameDownloadTest, StopMidCopyEndsQuietly)
{
    // The copy waits after each chunk until it is cancelled.
    HeldMedium medium;
    ProjectFile->SetButtonNumber(0, "1");
    auto *route = new TCalyraProjectRoute(ProjectFile, u"R");
    ProjectFile->SetRoute(0, route);
    fixture.poi(route, 0, fixture.media(dir, "big.mp3", 4 << 20));
    const std::string out = dir.file("out");
    fs::create_directories(out);
    bool stopped = false;
    // On the first progress event the test queues Yes for the confirmation and clicks abort; the
    // flag keeps later events from clicking again.
    onProgress = [&] {
        if (stopped)
            return;
        stopped = true;
        shell.answers = {IDYES};
        frame->CalyraManagerButtonAbortTransferClick(frame);
    };
    ASSERT_TRUE(frame->StartTransfer(frame, W(out), true));
    ASSERT_TRUE(runToEnd());
    ASSERT_TRUE(stopped);
    // Late events of the cancelled copy arrive and change nothing.
    ASSERT_TRUE(PumpUntil([&] { return !copy->GetBusy(); }));
    ProcessMessages();
    // The only box is the confirmation; the stop shows neither an error nor a success.
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].Text, WideString(u"[Warnings::AbortTransferConfirmation]"));
    EXPECT_EQ(shell.boxes[0].Flags, 0x134);
    EXPECT_TRUE(fs::is_directory(out + "/app/R/audio"));
    // The route's audio folder was made but holds nothing of the stopped copy.
    EXPECT_TRUE(fs::is_empty(out + "/app/R/audio"));
    EXPECT_EQ(parentMessages, (std::vector<UINT> {WM_TRANSFER_STARTED, WM_TRANSFER_FINISHED}));
    EXPECT_EQ(frame->GetQueue()->Count(), 0);
    EXPECT_TRUE(launches.empty());
}

TEST_F(FrameDownloadTest, EndsOnErrorsWithOneMessage)
{
    struct Row {
        const char *name;
        std::function<std::string()> prepare;  // gives the target folder
        std::u16string textStart;
        int flags;
    };
    const Row rows[] = {
        // A file where a folder must go: the system's text follows.
        {"directory",
         [&] {
             // A file named app stands where the app folder must be made.
             dir.write("blocked/app", "x");
             return dir.file("blocked");
         },
         u"[Errors::DirectoryCreationError] '", 0},
        // The configuration cannot be written: "app" exists as a folder but
        // the files cannot be made in it.
        {"export",
         [&] {
             const std::string out = dir.file("ro");
             // Folders named like the two configuration files keep both files from being written.
             fs::create_directories(out + "/app/calyra.xml/x");
             fs::create_directories(out + "/app/calyra_bak.xml/x");
             return out;
         },
         u"[Errors::FileTransferError] '", 0x10},
        // The copy itself fails: its target is a folder.
        {"copy",
         [&] {
             const std::string out = dir.file("copyfail");
             // A folder stands at the path of the copied file.
             fs::create_directories(out + "/app/R/audio/a.mp3/x");
             return out;
         },
         u"[Errors::FileTransferError] '", 0},
        // The copy is refused: source and target are the same file.
        {"refused",
         [&] {
             const std::string out = dir.file("same");
             fs::create_directories(out + "/app/R/audio");
             fs::copy_file(dir.file("src/a.mp3"), out + "/app/R/audio/a.mp3");
             // The POI's audio is pointed at the very file the copy would write, so source and
             // target are the same.
             ProjectFile->GetRoute(0)->GetPOI(0)->GetAudio()->SetFileName(W(out + "/app/R/audio/a.mp3"));
             return out;
         },
         u"[Errors::FileTransferError] '", 0x10},
    };
    for (const Row &r : rows) {
        ProjectFile->Clear();
        ProjectFile->SetButtonNumber(0, "1");
        auto *route = new TCalyraProjectRoute(ProjectFile, u"R");
        ProjectFile->SetRoute(0, route);
        fixture.poi(route, 0, fixture.media(dir, "a.mp3", 1000));
        shell.boxes.clear();
        parentMessages.clear();
        const std::string out = r.prepare();
        fs::create_directories(out);
        // Every error shows only once the transfer runs; starting succeeds in each row.
        ASSERT_TRUE(frame->StartTransfer(frame, W(out), true)) << r.name;
        ASSERT_TRUE(runToEnd()) << r.name;
        ProcessMessages();
        ASSERT_EQ(shell.boxes.size(), 1u) << r.name;
        // Only the start of the text is compared, since the system's wording follows it.
        EXPECT_EQ(shell.boxes[0].Text.str().substr(0, r.textStart.size()), r.textStart) << r.name;
        EXPECT_EQ(shell.boxes[0].CaptionKey, WideString(u"TransferError")) << r.name;
        EXPECT_EQ(shell.boxes[0].Flags, r.flags) << r.name;
        EXPECT_EQ(parentMessages, (std::vector<UINT> {WM_TRANSFER_STARTED, WM_TRANSFER_FINISHED})) << r.name;
        EXPECT_TRUE(launches.empty()) << r.name;
        EXPECT_EQ(frame->GetQueue()->Count(), 0);
    }
}

TEST_F(FrameDownloadTest, DirectoryErrorGivesTheSystemsReason)
{
    ProjectFile->SetButtonNumber(0, "1");
    ProjectFile->SetRoute(0, new TCalyraProjectRoute(ProjectFile, u"R"));
    // The file at out/app/R stands where the route folder goes; dir.write returns its path.
    const std::string blocked = dir.write("out/app/R", "x");
    ASSERT_TRUE(frame->StartTransfer(frame, W(dir.file("out")), true));
    ASSERT_TRUE(runToEnd());
    ASSERT_EQ(shell.boxes.size(), 1u);
    const std::u16string text = shell.boxes[0].Text.str();
    // The message names the blocked path with a trailing slash, then a blank line, then the
    // system's reason, which must not be empty.
    const std::u16string head = u"[Errors::DirectoryCreationError] '" + W(blocked).str() + u"/'.\r\n\r\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_GT(text.size(), head.size());
    EXPECT_EQ(text.find(u"MissingFiles"), std::u16string::npos);
}

TEST_F(FrameDownloadTest, SuccessOnlyOnceTheTargetIsFlushed)
{
    ProjectFile->SetButtonNumber(0, "1");
    auto *route = new TCalyraProjectRoute(ProjectFile, u"R");
    ProjectFile->SetRoute(0, route);
    fixture.poi(route, 0, fixture.media(dir, "a.mp3", 100));
    const std::string out = dir.file("out");
    fs::create_directories(out);
    // The target goes away after the last copy: neither the configuration
    // nor the flush may go anywhere else.
    onProgress = [&] { fs::rename(out, dir.file("moved")); };
    // The progress callback moves the target away during the copy. Neither the configuration nor
    // the flush may follow it, so moved/ gets no configuration and the end is an error naming the
    // original folder.
    ASSERT_TRUE(frame->StartTransfer(frame, W(out), false));
    ASSERT_TRUE(runToEnd());
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(dir.file("moved/app/calyra.xml")));
    const std::u16string head = u"[Errors::TargetFolderError] '" + W(out).str() + u"'.\r\n\r\n";
    EXPECT_EQ(shell.boxes[0].Text.str().substr(0, head.size()), head);
    EXPECT_EQ(shell.boxes[0].CaptionKey, WideString(u"TransferError"));
    EXPECT_EQ(parentMessages, (std::vector<UINT> {WM_TRANSFER_STARTED, WM_TRANSFER_FINISHED}));
}

TEST_F(FrameDownloadTest, ProgressPastFourGibibytes)
{
    // A real copy resets the file's count; its own events find no transfer.
    ASSERT_TRUE(frame->CopyFile(W(dir.write("a", "x")), W(dir.file("b")), false));
    ASSERT_TRUE(PumpUntil([&] { return !copy->GetBusy(); }));
    ProcessMessages();
    EXPECT_EQ(frame->FBytesDone, 0);

    frame->TransferInProgress = true;
    // A 6 GiB project and a file range of 5 GiB and 7 bytes, both larger than 32 bits can hold.
    frame->FProjectSize = int64_t(6) << 30;
    frame->ProgressBarTotal->SetMax(1000000);
    const int64_t range = (int64_t(5) << 30) + 7;
    frame->FileCopyFileProgression(frame, int64_t(1) << 30, range);
    frame->FileCopyFileProgression(frame, int64_t(9) << 29, range);  // 4.5 GiB
    // After 1 GiB and then 4.5 GiB of the same file, FBytesDone is 4.5 GiB, not their 5.5 GiB sum.
    EXPECT_EQ(frame->FBytesDone, int64_t(9) << 29);
    // 4.5 GiB of 6 GiB is three quarters, so the total bar stands at 750000 of 1000000.
    EXPECT_EQ(frame->ProgressBarTotal->GetPosition(), 750000);
    // The file bar counts in KiB so that its int values fit: 4.5 GiB >> 10 is 4718592, out of
    // 5242880 for the range, with its 7 extra bytes dropped.
    EXPECT_EQ(frame->ProgressBarFile->GetPosition(), int((int64_t(9) << 29) >> 10));
    EXPECT_EQ(frame->ProgressBarFile->GetMax(), int(range >> 10));
    // The size captions show what remains: 0.5 GiB and 7 bytes of the file, and 1.5 GiB of the
    // project.
    EXPECT_EQ(frame->StaticTextFileSize->GetCaption(), FormatByteSize(range - (int64_t(9) << 29)));
    EXPECT_EQ(frame->StaticTextTotalSize->GetCaption(), FormatByteSize((int64_t(6) << 30) - (int64_t(9) << 29)));
    // More than planned never shows a negative remainder.
    frame->FBytesDone = frame->FProjectSize + 100;
    // With FBytesDone raised past the planned size, the next event leaves the bar at its maximum
    // and the remainder at 0.
    frame->FileCopyFileProgression(frame, int64_t(9) << 29, range);
    EXPECT_EQ(frame->ProgressBarTotal->GetPosition(), 1000000);
    EXPECT_EQ(frame->StaticTextTotalSize->GetCaption(), FormatByteSize(0));
    frame->TransferInProgress = false;
    // Idle: events change nothing.
    const int64_t done = frame->FBytesDone;
    // Once TransferInProgress is false, even a complete file event leaves FBytesDone unchanged.
    frame->FileCopyFileProgression(frame, range, range);
    EXPECT_EQ(frame->FBytesDone, done);
}

TEST_F(FrameDownloadTest, NameCollisionsOnTheDeviceAreRefused)
{
    struct Row {
        const char *name;
        std::function<void()> build;
        bool passes;
    };
    // Names collide when they match once blanks become underscores and case is ignored. The same
    // source used twice, a name in another route, an excluded POI and a name in another media
    // folder all pass.
    const Row rows[] = {
        {"blank-vs-underscore", [&] {
             auto *r = new TCalyraProjectRoute(ProjectFile, u"R");
             ProjectFile->SetRoute(0, r);
             fixture.poi(r, 0, fixture.media(dir, "a b.mp3", 10));
             fixture.poi(r, 1, fixture.media(dir, "sub/a_b.mp3", 10));
         }, false},
        {"case", [&] {
             auto *r = new TCalyraProjectRoute(ProjectFile, u"R");
             ProjectFile->SetRoute(0, r);
             fixture.poi(r, 0, fixture.media(dir, "Hall.mp3", 10));
             fixture.poi(r, 1, fixture.media(dir, "sub/hall.MP3", 10));
         }, false},
        {"same-source-twice", [&] {
             auto *r = new TCalyraProjectRoute(ProjectFile, u"R");
             ProjectFile->SetRoute(0, r);
             const std::string a = fixture.media(dir, "same.mp3", 10);
             fixture.poi(r, 0, a);
             fixture.poi(r, 1, a);
         }, true},
        {"other-route", [&] {
             auto *r = new TCalyraProjectRoute(ProjectFile, u"R");
             auto *s = new TCalyraProjectRoute(ProjectFile, u"S");
             ProjectFile->SetRoute(0, r);
             ProjectFile->SetRoute(1, s);
             fixture.poi(r, 0, fixture.media(dir, "x.mp3", 10));
             fixture.poi(s, 1, fixture.media(dir, "sub/x.mp3", 10));
         }, true},
        {"excluded", [&] {
             auto *r = new TCalyraProjectRoute(ProjectFile, u"R");
             ProjectFile->SetRoute(0, r);
             fixture.poi(r, 0, fixture.media(dir, "y.mp3", 10));
             fixture.poi(r, 1, fixture.media(dir, "sub/y.mp3", 10))->SetIncludeInTransfer(false);
         }, true},
        {"audio-vs-video-folder", [&] {
             auto *r = new TCalyraProjectRoute(ProjectFile, u"R");
             ProjectFile->SetRoute(0, r);
             fixture.poi(r, 0, fixture.media(dir, "z.mp3", 10));
             // The second POI has no audio; its video of the same name goes to the video folder
             // and does not collide.
             fixture.poi(r, 1, "")->GetVideo()->SetFileName(W(fixture.media(dir, "sub/z.mp3", 10)));
         }, true},
        {"route-folders-by-case", [&] {
             // Route folders collide by the same rules as file names.
             ProjectFile->SetRoute(0, new TCalyraProjectRoute(ProjectFile, u"Tour"));
             ProjectFile->SetRoute(1, new TCalyraProjectRoute(ProjectFile, u"TOUR"));
         }, false},
        {"route-folders-by-blanks-and-underscores", [&] {
             ProjectFile->SetRoute(0, new TCalyraProjectRoute(ProjectFile, u"Tour 1"));
             ProjectFile->SetRoute(1, new TCalyraProjectRoute(ProjectFile, u"tour_1"));
         }, false},
    };
    for (const Row &r : rows) {
        ProjectFile->Clear();
        ProjectFile->SetButtonNumber(0, "1");
        ProjectFile->SetButtonNumber(1, "2");
        r.build();
        shell.boxes.clear();
        EXPECT_EQ(frame->CheckProject(frame), r.passes) << r.name;
        if (!r.passes) {
            ASSERT_EQ(shell.boxes.size(), 1u) << r.name;
            // rfind from position 0 checks that the text starts with the collisions key.
            EXPECT_EQ(shell.boxes[0].Text.str().rfind(u"[Errors::DeviceNameCollisions]:\r\n\r\n", 0), 0u) << r.name;
            EXPECT_EQ(shell.boxes[0].CaptionKey, WideString(u"DeviceError"));
            EXPECT_EQ(shell.boxes[0].Flags, 0x10);
        }
    }
}

TEST_F(FrameDownloadTest, MissingMediaMakeTheProjectIncomplete)
{
    ProjectFile->SetButtonNumber(0, "1");
    auto *r = new TCalyraProjectRoute(ProjectFile, u"R");
    ProjectFile->SetRoute(0, r);
    // A POI whose audio file does not exist makes CheckProject refuse the project as incomplete.
    fixture.poi(r, 0, dir.file("src/nothere.mp3"));
    EXPECT_FALSE(frame->CheckProject(frame));
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].Text, WideString(u"[Errors::IncompleteProject]"));
    EXPECT_EQ(shell.boxes[0].CaptionKey, WideString(u"TransferError"));
    EXPECT_EQ(shell.boxes[0].Flags, 0x10);
}
