// The media player library through its C interface, with media made at test
// time and audio going to a fake sink in step with the clock.
#include "mediaplayer/calyramediaplayerlib.h"
#include "platform/win/messages.h"
#include "platform/win/windowwidget.h"
#include "messagewait.h"
#include "testmedia.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Each byte becomes one UTF-16 unit, so only ASCII keeps its meaning; NonAsciiFileNameOpens builds
// its non-ASCII part separately.
std::u16string U16(const std::string &ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

using testmedia::HandleMessagesFor;
using testmedia::WaitFor;

// A notify window that records what the library sends and posts to it.
struct TNotifyRecorder {
    TNotifyRecorder()
    {
        // Counts graph notifications, and for error texts copies the string at LParam up to its
        // terminator while keeping WParam apart, so tests can check that the reported length
        // matches the text.
        wnd = AllocateHWnd([this](TMessage &m) {
            if (m.Msg == WM_VMP_GRAPH_NOTIFY) {
                ++graphNotifies;
            } else if (m.Msg == WM_VMP_ERROR_TEXT) {
                errors.emplace_back(reinterpret_cast<const char *>(m.LParam));
                errorLengths.push_back(size_t(m.WParam));
            }
        });
    }
    ~TNotifyRecorder() { DeallocateHWnd(wnd); }

    HWND wnd = nullptr;
    int graphNotifies = 0;
    std::vector<std::string> errors;
    std::vector<size_t> errorLengths;
};

class VmpTest : public ::testing::Test {
protected:
    // Audio goes to a fake sink that keeps pace with the clock, so positions advance in real time
    // without a sound device. Any CALYRA_VIDEO_SINK from the environment is removed so it does not
    // reach the player. Each test gets a player that notifies the recorder's window.
    void SetUp() override
    {
        setenv("CALYRA_AUDIO_SINK", "fakesink sync=true", 1);
        unsetenv("CALYRA_VIDEO_SINK");
        ASSERT_TRUE(VMPCreate(notify.wnd, &player));
        ASSERT_NE(player, nullptr);
    }
    // Runs before the members are destroyed, so the player is gone before its notify window is
    // deallocated.
    void TearDown() override { EXPECT_TRUE(VMPDestroy(player)); }

    // The name comes from the duration, so two calls with the same length write the same file. A
    // failed write is only reported; the path is returned anyway.
    std::string Wav(int milliseconds)
    {
        const std::string path = dir.file("tone" + std::to_string(milliseconds) + ".wav");
        EXPECT_TRUE(testmedia::MakeWav(path, milliseconds));
        return path;
    }
    bool Open(const std::string &path) { return VMPOpen(player, U16(path).c_str()); }
    // -1 means the call itself failed, which the EXPECT also reports.
    int State()
    {
        int s = -1;
        EXPECT_TRUE(VMPGetState(player, &s));
        return s;
    }
    int Position()
    {
        int ms = -1;
        EXPECT_TRUE(VMPGetPosition(player, &ms));
        return ms;
    }

    TempDir dir;
    TNotifyRecorder notify;
    VMPHandle player = nullptr;
};

} // namespace

// nm -D --defined-only lists the library's defined dynamic symbols as address, type and name. Only
// lines with all three fields are counted, and set equality fails on any extra or missing export.
TEST(VmpExports, LibraryExportsExactlyTheVmpFunctions)
{
    const std::string command = std::string("nm -D --defined-only '") + CALYRA_MEDIA_PLAYER_LIBRARY + "'";
    FILE *pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> exported;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        char address[64], type[8], name[400];
        if (std::sscanf(line, "%63s %7s %399s", address, type, name) == 3)
            exported.insert(name);
    }
    // A non-zero status means nm itself failed, so an empty set could not be mistaken for a real
    // result.
    ASSERT_EQ(pclose(pipe), 0);
    const std::set<std::string> expected = {
        "VMPCreate",        "VMPDestroy",        "VMPOpen",          "VMPClose",
        "VMPPlay",          "VMPPause",          "VMPStop",          "VMPGetState",
        "VMPSetPosition",   "VMPGetPosition",    "VMPGetDuration",   "VMPSetVolume",
        "VMPGetVolume",     "VMPHasAudio",       "VMPHasVideo",      "VMPSetFullScreen",
        "VMPGetFullScreen", "VMPSetVideoTarget", "VMPUpdateVideoTargetPosition", "VMPHandleNotification",
    };
    EXPECT_EQ(exported, expected);
}

// Every exported function except VMPCreate is called with a null handle and must return false.
TEST(VmpNullHandle, EveryFunctionRefusesANullHandle)
{
    int value = 0;
    bool flag = false;
    EXPECT_FALSE(VMPDestroy(nullptr));
    EXPECT_FALSE(VMPOpen(nullptr, u"x.wav"));
    EXPECT_FALSE(VMPClose(nullptr));
    EXPECT_FALSE(VMPPlay(nullptr));
    EXPECT_FALSE(VMPPause(nullptr));
    EXPECT_FALSE(VMPStop(nullptr));
    EXPECT_FALSE(VMPGetState(nullptr, &value));
    EXPECT_FALSE(VMPSetPosition(nullptr, 0));
    EXPECT_FALSE(VMPGetPosition(nullptr, &value));
    EXPECT_FALSE(VMPGetDuration(nullptr, &value));
    EXPECT_FALSE(VMPSetVolume(nullptr, 10000, 10000));
    EXPECT_FALSE(VMPGetVolume(nullptr, 10000, &value));
    EXPECT_FALSE(VMPHasAudio(nullptr));
    EXPECT_FALSE(VMPHasVideo(nullptr));
    EXPECT_FALSE(VMPSetFullScreen(nullptr, true));
    EXPECT_FALSE(VMPGetFullScreen(nullptr));
    EXPECT_FALSE(VMPSetVideoTarget(nullptr, nullptr));
    EXPECT_FALSE(VMPUpdateVideoTargetPosition(nullptr));
    EXPECT_FALSE(VMPHandleNotification(nullptr, &flag));
}

TEST(VmpCreate, NullOutPointerIsRefused)
{
    EXPECT_FALSE(VMPCreate(nullptr, nullptr));
}

// A player may be created without a notify window; until a file is opened every playback query and
// command is refused, while closing succeeds.
TEST(VmpCreate, NewPlayerIsClosedWithNothingOpen)
{
    VMPHandle p = nullptr;
    ASSERT_TRUE(VMPCreate(nullptr, &p));
    ASSERT_NE(p, nullptr);
    int state = -1, value = 0;
    EXPECT_TRUE(VMPGetState(p, &state));
    EXPECT_EQ(state, vsClosed);
    EXPECT_FALSE(VMPPlay(p));
    EXPECT_FALSE(VMPPause(p));
    EXPECT_FALSE(VMPStop(p));
    EXPECT_FALSE(VMPGetPosition(p, &value));
    EXPECT_FALSE(VMPSetVolume(p, 10000, 5000));
    EXPECT_FALSE(VMPHasAudio(p));
    EXPECT_FALSE(VMPHasVideo(p));
    EXPECT_TRUE(VMPClose(p));  // closing a closed player does nothing
    EXPECT_TRUE(VMPDestroy(p));
}

// Both are refused before any file access, so no error text is posted and the state stays closed.
TEST_F(VmpTest, EmptyNameIsRefusedWithoutErrorText)
{
    EXPECT_FALSE(VMPOpen(player, u""));
    EXPECT_FALSE(VMPOpen(player, nullptr));
    EXPECT_TRUE(notify.errors.empty());
    EXPECT_EQ(State(), vsClosed);
}

// A missing file, a text file and an empty file each must post exactly one error text, ending in
// the method suffix and with a length that matches WParam. The recorder is cleared per case so
// each count starts at zero.
TEST_F(VmpTest, FileThatCannotPlaySendsOneOpenErrorText)
{
    struct Case {
        const char *name;
        const char *content;  // null: the file does not exist
    };
    const Case cases[] = {
        {"missing.wav", nullptr},
        {"notes.mp3", "These are notes, not sound.\r\nLine two of the notes.\r\n"},
        {"empty.mp3", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        notify.errors.clear();
        notify.errorLengths.clear();
        const std::string path = c.content ? dir.write(c.name, c.content) : dir.file(c.name);
        EXPECT_FALSE(Open(path));
        ASSERT_EQ(notify.errors.size(), 1u);
        const std::string &text = notify.errors[0];
        const std::string suffix = " (Method='TCalyraMediaPlayer::Open').";
        ASSERT_GT(text.size(), suffix.size());
        EXPECT_EQ(text.substr(text.size() - suffix.size()), suffix);
        EXPECT_EQ(notify.errorLengths[0], text.size());
        EXPECT_EQ(State(), vsClosed);
        EXPECT_FALSE(VMPHasAudio(player));
        EXPECT_FALSE(VMPPlay(player));
    }
}

TEST_F(VmpTest, MissingFileTextSaysSo)
{
    EXPECT_FALSE(Open(dir.file("nowhere.wav")));
    ASSERT_EQ(notify.errors.size(), 1u);
    EXPECT_EQ(notify.errors[0], "The file cannot be found. (Method='TCalyraMediaPlayer::Open').");
}

// Walks one file through every state change, including the repeated and out-of-order calls and
// what each returns.
TEST_F(VmpTest, OpenPlayPauseStopFollowTheStates)
{
    ASSERT_TRUE(Open(Wav(2000)));
    EXPECT_EQ(State(), vsStopped);
    EXPECT_TRUE(VMPHasAudio(player));
    EXPECT_FALSE(VMPHasVideo(player));
    int duration = 0;
    EXPECT_TRUE(VMPGetDuration(player, &duration));
    EXPECT_EQ(duration, 2000);
    EXPECT_EQ(Position(), 0);

    EXPECT_FALSE(VMPPause(player));  // not before playing
    EXPECT_TRUE(VMPStop(player));    // already stopped
    EXPECT_EQ(State(), vsStopped);

    EXPECT_TRUE(VMPPlay(player));
    EXPECT_EQ(State(), vsPlaying);
    EXPECT_TRUE(VMPPlay(player));
    EXPECT_EQ(State(), vsPlaying);
    // Polls until the clock-paced sink has moved at least 100 ms into the tone.
    ASSERT_TRUE(WaitFor([&] { return Position() >= 100; }));

    EXPECT_TRUE(VMPPause(player));
    EXPECT_EQ(State(), vsPaused);
    EXPECT_TRUE(VMPPause(player));
    const int pausedAt = Position();
    EXPECT_GE(pausedAt, 100);
    // Messages are pumped for 150 ms; the position read afterwards must equal the paused one.
    HandleMessagesFor(150);
    EXPECT_EQ(Position(), pausedAt);  // a paused player does not move on

    EXPECT_TRUE(VMPPlay(player));
    EXPECT_EQ(State(), vsPlaying);
    EXPECT_TRUE(VMPStop(player));
    EXPECT_EQ(State(), vsStopped);
    EXPECT_EQ(Position(), 0);  // stopping rewinds
    EXPECT_TRUE(VMPStop(player));

    EXPECT_TRUE(VMPClose(player));
    EXPECT_EQ(State(), vsClosed);
    EXPECT_FALSE(VMPHasAudio(player));
    EXPECT_TRUE(VMPClose(player));
    EXPECT_TRUE(notify.errors.empty());
}

TEST_F(VmpTest, SetPositionSeeksInMilliseconds)
{
    ASSERT_TRUE(Open(Wav(2000)));
    EXPECT_TRUE(VMPSetPosition(player, 1500));
    EXPECT_EQ(Position(), 1500);
    EXPECT_TRUE(VMPSetPosition(player, 0));
    EXPECT_EQ(Position(), 0);
    // A position before the start is refused and changes nothing.
    EXPECT_TRUE(VMPSetPosition(player, 700));
    EXPECT_FALSE(VMPSetPosition(player, -1));
    EXPECT_FALSE(VMPSetPosition(player, -2000000000));
    EXPECT_EQ(Position(), 700);
    EXPECT_TRUE(notify.errors.empty());
}

// Starting 500 ms before the end, the position must pass 1500 and the end of the 2000 ms file must
// then post a graph notification.
TEST_F(VmpTest, PlayingContinuesFromTheSetPosition)
{
    ASSERT_TRUE(Open(Wav(2000)));
    ASSERT_TRUE(VMPSetPosition(player, 1500));
    ASSERT_TRUE(VMPPlay(player));
    ASSERT_TRUE(WaitFor([&] { return Position() > 1500; }));
    EXPECT_TRUE(WaitFor([&] { return notify.graphNotifies > 0; }));
}

// The level is volume * 10000 / scale - 10000 hundredths of a dB, read back on another scale as
// (level + 10000) * scale / 10000: 100/50 gives -5000, which reads as 5000 on a scale of 10000.
TEST_F(VmpTest, VolumeMapsTheCallersScale)
{
    ASSERT_TRUE(Open(Wav(500)));
    struct Case {
        int scale, volume, readScale, expected;
    };
    const Case cases[] = {
        {10000, 10000, 10000, 10000},  // full: 0 hundredths of a dB
        {10000, 0, 10000, 0},          // silence: -10000
        {10000, 5000, 10000, 5000},    // -5000
        {100, 50, 10000, 5000},        // the same level on another scale
        {100, 33, 100, 33},            // 33 * 100 - 10000 = -6700, back: 33
        {3, 1, 10000, 3333},           // 10000 / 3 truncates: -6667
    };
    // One variable serves every case, so each read must overwrite it for the check to mean
    // anything.
    int volume = -1;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.scale) + "/" + std::to_string(c.volume));
        EXPECT_TRUE(VMPSetVolume(player, c.scale, c.volume));
        EXPECT_TRUE(VMPGetVolume(player, c.readScale, &volume));
        EXPECT_EQ(volume, c.expected);
    }
    // Refused without a change: a scale of 0 or less, a volume outside 0..Scale.
    ASSERT_TRUE(VMPSetVolume(player, 10000, 5000));
    const int refused[][2] = {{0, 0}, {0, 5000}, {-10000, -5000}, {-1, 0}, {10000, 10001}, {10000, -1}, {100000, -5}};
    for (const auto &r : refused) {
        SCOPED_TRACE(std::to_string(r[0]) + "/" + std::to_string(r[1]));
        EXPECT_FALSE(VMPSetVolume(player, r[0], r[1]));
    }
    EXPECT_TRUE(VMPGetVolume(player, 10000, &volume));
    EXPECT_EQ(volume, 5000);
    // A null out pointer is refused, even with a valid player and scale.
    EXPECT_FALSE(VMPGetVolume(player, 10000, nullptr));
    EXPECT_TRUE(notify.errors.empty());
}

// The 300 ms tone ends well inside WaitFor's polling; after that the player still reports playing,
// with a position of at least 250 ms.
TEST_F(VmpTest, EndOfStreamIsPostedAndLeavesThePlayerPlaying)
{
    ASSERT_TRUE(Open(Wav(300)));
    ASSERT_TRUE(VMPPlay(player));
    ASSERT_TRUE(WaitFor([&] { return notify.graphNotifies > 0; }));
    bool endOfStream = false;
    // Drains the queued events and sets the flag when one of them was end of stream.
    EXPECT_TRUE(VMPHandleNotification(player, &endOfStream));
    EXPECT_TRUE(endOfStream);
    EXPECT_EQ(State(), vsPlaying);
    EXPECT_GE(Position(), 250);
    // The queue is drained: nothing is reported twice.
    endOfStream = true;
    EXPECT_TRUE(VMPHandleNotification(player, &endOfStream));
    EXPECT_FALSE(endOfStream);
    EXPECT_FALSE(VMPHandleNotification(player, nullptr));
    // Stopping after the end rewinds as usual.
    EXPECT_TRUE(VMPStop(player));
    EXPECT_EQ(Position(), 0);
}

// The MP3's reported duration may differ from 1000 ms by up to 150 ms; it must still play to an
// end-of-stream notification without error text.
TEST_F(VmpTest, Mp3OpensAndPlaysToTheEnd)
{
    const std::string path = dir.file("tone.mp3");
    ASSERT_TRUE(testmedia::MakeMp3(path, 1000));
    ASSERT_TRUE(Open(path));
    int duration = 0;
    EXPECT_TRUE(VMPGetDuration(player, &duration));
    EXPECT_NEAR(duration, 1000, 150);  // encoder padding
    ASSERT_TRUE(VMPPlay(player));
    ASSERT_TRUE(WaitFor([&] { return notify.graphNotifies > 0; }));
    bool endOfStream = false;
    EXPECT_TRUE(VMPHandleNotification(player, &endOfStream));
    EXPECT_TRUE(endOfStream);
    EXPECT_TRUE(notify.errors.empty());
}

TEST_F(VmpTest, NonAsciiFileNameOpens)
{
    // The name is written on disk as UTF-8 bytes, then passed to the library as UTF-16 built from
    // the same two characters, so the open proves the two encodings reach the same file.
    const std::string path = dir.file("t\xC3\xB6n \xE2\x82\xAC.wav");  // "tön €.wav"
    ASSERT_TRUE(testmedia::MakeWav(path, 200));
    const std::u16string name = U16(dir.path() + "/t") + u"\u00F6n \u20AC.wav";
    EXPECT_TRUE(VMPOpen(player, name.c_str()));
    EXPECT_EQ(State(), vsStopped);
}

// The first tone lasts 200 ms and the second 1000 ms; pumping 600 ms after the reopen gives the
// first file's end time to arrive, had it been left running.
TEST_F(VmpTest, ReopenReleasesThePreviousFile)
{
    const std::string first = Wav(200);
    const std::string second = Wav(1000);
    ASSERT_TRUE(Open(first));
    ASSERT_TRUE(VMPPlay(player));
    // Opening again without a close: the playing file is stopped and freed,
    // so its end never reaches the notify window.
    ASSERT_TRUE(Open(second));
    EXPECT_EQ(State(), vsStopped);
    int duration = 0;
    EXPECT_TRUE(VMPGetDuration(player, &duration));
    EXPECT_EQ(duration, 1000);
    HandleMessagesFor(600);
    EXPECT_EQ(notify.graphNotifies, 0);

    // A failed open leaves nothing behind either.
    EXPECT_FALSE(Open(dir.file("missing.wav")));
    EXPECT_EQ(State(), vsClosed);
    EXPECT_FALSE(VMPHasAudio(player));
    EXPECT_FALSE(VMPGetDuration(player, &duration));
    ASSERT_TRUE(Open(first));
    EXPECT_EQ(State(), vsStopped);
}

// The player has no window, so its error for the missing file goes nowhere; the fixture's
// recorder, bound to another player, must stay empty.
TEST_F(VmpTest, NullNotifyWindowStillPlays)
{
    VMPHandle quiet = nullptr;
    ASSERT_TRUE(VMPCreate(nullptr, &quiet));
    EXPECT_FALSE(VMPOpen(quiet, U16(dir.file("missing.wav")).c_str()));
    ASSERT_TRUE(VMPOpen(quiet, U16(Wav(200)).c_str()));
    EXPECT_TRUE(VMPPlay(quiet));
    EXPECT_TRUE(VMPStop(quiet));
    EXPECT_TRUE(VMPDestroy(quiet));
    EXPECT_TRUE(notify.errors.empty());
}

// A second player shares the recorder's window and is destroyed mid-play; 500 ms exceeds the 300
// ms tone, so an end notice would have arrived had playback survived.
TEST_F(VmpTest, DestroyWhilePlayingReleasesEverything)
{
    VMPHandle other = nullptr;
    ASSERT_TRUE(VMPCreate(notify.wnd, &other));
    ASSERT_TRUE(VMPOpen(other, U16(Wav(300)).c_str()));
    ASSERT_TRUE(VMPPlay(other));
    EXPECT_TRUE(VMPDestroy(other));
    HandleMessagesFor(500);
    EXPECT_EQ(notify.graphNotifies, 0);
}

// Video ---------------------------------------------------------------------

namespace {

// A window with a widget, as the program's controls have.
struct TVideoTarget {
    // The white background lets IsRed tell painted video from an empty widget; SetWindowWidget
    // ties the window to the widget, and the handler ignores every message.
    TVideoTarget(int w, int h)
    {
        widget.resize(w, h);
        widget.setAutoFillBackground(true);
        QPalette pal = widget.palette();
        pal.setColor(QPalette::Window, Qt::white);
        widget.setPalette(pal);
        wnd = AllocateHWnd([](TMessage &) {});
        SetWindowWidget(wnd, &widget);
    }
    ~TVideoTarget() { DeallocateHWnd(wnd); }

    QWidget widget;
    HWND wnd = nullptr;
};

// Loose thresholds accept red after JPEG encoding and colour conversion have shifted it.
bool IsRed(QRgb c)
{
    return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60;
}

} // namespace

// The centre and the corners (1,1) and (78,58) of the 80x60 widget must all turn red, so the video
// fills the whole client area and not just part of it.
TEST_F(VmpTest, VideoIsPaintedIntoTheTargetsClientArea)
{
    const std::string path = dir.file("red.avi");
    ASSERT_TRUE(testmedia::MakeVideo(path, 1000, 0xFF0000));
    TVideoTarget target(80, 60);
    // Refused while closed, yet kept, so the open below places the video in it.
    EXPECT_FALSE(VMPSetVideoTarget(player, target.wnd));  // closed: kept for the open
    ASSERT_TRUE(Open(path));
    EXPECT_TRUE(VMPHasVideo(player));
    EXPECT_TRUE(notify.errors.empty());

    // The first frame shows while stopped.
    ASSERT_TRUE(WaitFor([&] {
        const QImage img = target.widget.grab().toImage();
        return IsRed(img.pixel(40, 30)) && IsRed(img.pixel(1, 1)) && IsRed(img.pixel(78, 58));
    }));
    // A picture for a person to look at, left in the build tree.
    target.widget.grab().save(QStringLiteral("vmp_video_target.png"));

    // The video follows the target's size when asked to.
    target.widget.resize(120, 90);
    // After the resize to 120x90, pixel (118,88), near the new corner, must turn red once the
    // placement is updated.
    EXPECT_TRUE(VMPUpdateVideoTargetPosition(player));
    EXPECT_TRUE(WaitFor([&] { return IsRed(target.widget.grab().toImage().pixel(118, 88)); }));
    EXPECT_TRUE(VMPSetVideoTarget(player, target.wnd));  // the same target: nothing to do

    EXPECT_FALSE(VMPGetFullScreen(player));
    EXPECT_TRUE(VMPSetFullScreen(player, true));
    EXPECT_TRUE(VMPGetFullScreen(player));
    EXPECT_TRUE(VMPSetFullScreen(player, false));
    EXPECT_FALSE(VMPGetFullScreen(player));

    // A file without audio has no volume to set.
    EXPECT_FALSE(VMPSetVolume(player, 10000, 5000));

    // The 1000 ms film must reach its end and report it through the notify window.
    ASSERT_TRUE(VMPPlay(player));
    ASSERT_TRUE(WaitFor([&] { return notify.graphNotifies > 0; }));
    bool endOfStream = false;
    EXPECT_TRUE(VMPHandleNotification(player, &endOfStream));
    EXPECT_TRUE(endOfStream);

    // Closing hands the target back untouched.
    EXPECT_TRUE(VMPClose(player));
    // After closing, the centre returns to the white background.
    EXPECT_TRUE(WaitFor([&] { return !IsRed(target.widget.grab().toImage().pixel(40, 30)); }));
    EXPECT_TRUE(notify.errors.empty());
}

// With an audio-only file every video call fails; placement without a target posts no error text,
// while setting a target triggers a placement that fails and posts one.
TEST_F(VmpTest, AudioFileHasNoVideoOperations)
{
    ASSERT_TRUE(Open(Wav(200)));
    EXPECT_FALSE(VMPHasVideo(player));
    EXPECT_FALSE(VMPSetFullScreen(player, true));
    EXPECT_FALSE(VMPGetFullScreen(player));
    EXPECT_FALSE(VMPUpdateVideoTargetPosition(player));  // no target: no text
    EXPECT_TRUE(notify.errors.empty());
    // With a target the placement fails and says so.
    TVideoTarget target(40, 30);
    EXPECT_FALSE(VMPSetVideoTarget(player, target.wnd));
    ASSERT_EQ(notify.errors.size(), 1u);
    EXPECT_NE(notify.errors[0].find("(Method='TCalyraMediaPlayer::UpdateVideoTargetPosition')."), std::string::npos);
}

// The handle is deallocated before use; setting it returns false, and the open that follows still
// succeeds while its placement posts the only error text.
TEST_F(VmpTest, StaleVideoTargetIsHarmless)
{
    const std::string path = dir.file("red.avi");
    ASSERT_TRUE(testmedia::MakeVideo(path, 500, 0xFF0000));
    HWND gone = AllocateHWnd([](TMessage &) {});
    DeallocateHWnd(gone);
    EXPECT_FALSE(VMPSetVideoTarget(player, gone));
    // The open still succeeds; the placement reports its own failure.
    ASSERT_TRUE(Open(path));
    ASSERT_EQ(notify.errors.size(), 1u);
    EXPECT_NE(notify.errors[0].find("UpdateVideoTargetPosition"), std::string::npos);
    EXPECT_TRUE(VMPPlay(player));
    EXPECT_TRUE(VMPStop(player));
}

// Films as cameras and phones write them -------------------------------------

namespace {

// What phones and most cameras write. The encoders come from the set-up's
// packages (x264enc: gstreamer1.0-plugins-ugly; avenc_aac: gstreamer1.0-libav).
const testmedia::TMovieFormat kPhoneFilm{"H.264/AAC in MP4", "x264enc", "avenc_aac", "mp4mux"};

// Gives assertion messages the first error text, or a placeholder when none was posted.
std::string OpenFailure(const TNotifyRecorder &notify)
{
    return notify.errors.empty() ? std::string("no error text") : notify.errors.front();
}

} // namespace

// The film is 2000 ms; picture, sound, a moving clock and a reported end must all come from one
// open.
TEST_F(VmpTest, PhoneFilmOpensAndPlaysPictureAndSound)
{
    const std::string path = dir.file("phone.mp4");
    ASSERT_TRUE(testmedia::MakeMovie(path, kPhoneFilm, 2000, 0xFF0000)) << kPhoneFilm.name;
    TVideoTarget target(80, 60);
    EXPECT_FALSE(VMPSetVideoTarget(player, target.wnd));
    ASSERT_TRUE(Open(path)) << OpenFailure(notify);
    EXPECT_EQ(State(), vsStopped);
    int duration = 0;
    EXPECT_TRUE(VMPGetDuration(player, &duration));
    EXPECT_NEAR(duration, 2000, 100);
    // Both streams are decoded: the sound has a volume, the picture shows.
    EXPECT_TRUE(VMPHasVideo(player));
    EXPECT_TRUE(VMPSetVolume(player, 10000, 8000));
    EXPECT_TRUE(WaitFor([&] { return IsRed(target.widget.grab().toImage().pixel(40, 30)); }));

    ASSERT_TRUE(VMPPlay(player));
    const int early = Position();
    // Proves the clock advances at least 300 ms after Play, whatever position it started from.
    ASSERT_TRUE(WaitFor([&] { return Position() >= early + 300; }));
    EXPECT_EQ(State(), vsPlaying);
    ASSERT_TRUE(WaitFor([&] { return notify.graphNotifies > 0; }));
    bool endOfStream = false;
    EXPECT_TRUE(VMPHandleNotification(player, &endOfStream));
    EXPECT_TRUE(endOfStream);
    // Near the 2000 ms end, allowing for where the last position update fell.
    EXPECT_GE(Position(), 1800);  // at the end, not where it started
    EXPECT_TRUE(notify.errors.empty()) << notify.errors.front();
}

// Each container in turn must open with picture and sound, play at least 200 ms and close; errors
// are cleared before each open so a failure shows only its own text.
TEST_F(VmpTest, FilmsOfTheOfferedContainersOpenWithPictureAndSound)
{
    struct Case {
        testmedia::TMovieFormat format;
        const char *name;
    };
    const Case cases[] = {
        {{"H.264/AAC in MOV", "x264enc", "avenc_aac", "qtmux"}, "camera.mov"},
        {{"H.264/AAC in MKV", "x264enc", "avenc_aac", "matroskamux"}, "camera.mkv"},
        {{"MPEG-4 Visual (Xvid)/MP3 in AVI", "avenc_mpeg4", "lamemp3enc", "avimux"}, "camera.avi"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format.name);
        const std::string path = dir.file(c.name);
        ASSERT_TRUE(testmedia::MakeMovie(path, c.format, 1000, 0x0000FF));
        notify.errors.clear();
        ASSERT_TRUE(Open(path)) << OpenFailure(notify);
        int duration = 0;
        EXPECT_TRUE(VMPGetDuration(player, &duration));
        EXPECT_NEAR(duration, 1000, 100);
        EXPECT_TRUE(VMPHasVideo(player));
        EXPECT_TRUE(VMPSetVolume(player, 10000, 10000));
        ASSERT_TRUE(VMPPlay(player));
        EXPECT_TRUE(WaitFor([&] { return Position() >= 200; }));
        EXPECT_TRUE(VMPClose(player));
        EXPECT_TRUE(notify.errors.empty()) << notify.errors.front();
    }
}

// Hides every decoder for H.264 video and for MPEG-4 audio (AAC) until the end of the test body,
// before TearDown runs; the Names check makes sure something was actually hidden.
TEST_F(VmpTest, AFilmWhoseDecodersAreMissingNamesThem)
{
    const std::string path = dir.file("phone.mp4");
    ASSERT_TRUE(testmedia::MakeMovie(path, kPhoneFilm, 1000, 0xFF0000));
    testmedia::THiddenDecoders hidden({"video/x-h264", "audio/mpeg,mpegversion=4"});
    ASSERT_FALSE(hidden.Names().empty());

    EXPECT_FALSE(Open(path));
    ASSERT_EQ(notify.errors.size(), 1u);
    const std::string &text = notify.errors[0];
    EXPECT_EQ(notify.errorLengths[0], text.size());
    const std::string lead = "The file cannot be played: no decoder for its streams is installed. Missing: ";
    const std::string suffix = ". (Method='TCalyraMediaPlayer::Open').";
    ASSERT_GT(text.size(), lead.size() + suffix.size()) << text;
    EXPECT_EQ(text.substr(0, lead.size()), lead) << text;
    EXPECT_EQ(text.substr(text.size() - suffix.size()), suffix) << text;
    // Both, each once, in the names the media framework gives them.
    const std::string names = text.substr(lead.size(), text.size() - lead.size() - suffix.size());
    EXPECT_NE(names.find("H.264"), std::string::npos) << text;
    EXPECT_NE(names.find("AAC"), std::string::npos) << text;
    // find and rfind agree only when H.264 appears exactly once.
    EXPECT_EQ(names.find("H.264"), names.rfind("H.264")) << text;
    EXPECT_EQ(State(), vsClosed);
    EXPECT_FALSE(VMPPlay(player));

    // The next file starts afresh: nothing of this failure is told again.
    notify.errors.clear();
    EXPECT_FALSE(Open(dir.file("missing.wav")));
    ASSERT_EQ(notify.errors.size(), 1u);
    EXPECT_EQ(notify.errors[0], "The file cannot be found. (Method='TCalyraMediaPlayer::Open').");
}

// With only the picture decoder hidden, the open succeeds without video and the sound still plays
// and takes a volume.
TEST_F(VmpTest, AFilmWhosePictureCannotBeDecodedStillPlaysItsSound)
{
    const std::string path = dir.file("phone.mp4");
    ASSERT_TRUE(testmedia::MakeMovie(path, kPhoneFilm, 1000, 0xFF0000));
    testmedia::THiddenDecoders hidden({"video/x-h264"});
    ASSERT_TRUE(Open(path)) << OpenFailure(notify);
    EXPECT_FALSE(VMPHasVideo(player));
    EXPECT_TRUE(VMPSetVolume(player, 10000, 10000));
    ASSERT_TRUE(VMPPlay(player));
    EXPECT_TRUE(WaitFor([&] { return Position() >= 200; }));
    EXPECT_TRUE(notify.errors.empty()) << notify.errors.front();
}
