// TCalyraMediaPlayer: its events and their order, the position timer, end of
// stream, error texts and the time text.
#include "components/calyramediaplayer.h"
#include "platform/vcl/appexception.h"
#include "messagewait.h"
#include "testmedia.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using testmedia::HandleMessagesFor;
using testmedia::WaitFor;

// Gives the tests the component's internal open.
class TTestMediaPlayer : public TCalyraMediaPlayer {
public:
    using TCalyraMediaPlayer::CloseStream;
    using TCalyraMediaPlayer::OpenStream;
    using TCalyraMediaPlayer::TCalyraMediaPlayer;
};

// Records every event as a line; the position timer's lines are kept apart.
struct TEventLog {
    // Each notify event is wired to a handler made by note or count; both factories capture the
    // event's name and check that the sender is the logged player.
    explicit TEventLog(TCalyraMediaPlayer &p)
    {
        auto note = [this](const char *name) {
            return [this, name](TObject *sender) {
                EXPECT_EQ(sender, player);
                lines.push_back(name);
            };
        };
        auto count = [this](const char *name) {
            return [this, name](TObject *sender, int n) {
                EXPECT_EQ(sender, player);
                lines.push_back(std::string(name) + " " + std::to_string(n));
            };
        };
        player = &p;
        p.OnNotifyOpenStream = note("OpenStream");
        p.OnNotifyCloseStream = note("CloseStream");
        p.OnNotifyPlaying = note("Playing");
        p.OnNotifyPaused = note("Paused");
        p.OnNotifyStopped = note("Stopped");
        p.OnNotifyEndOfStream = note("EndOfStream");
        p.OnNotifyDuration = count("Duration");
        p.OnNotifyVolume = count("Volume");
        // Nonzero positions come from the timer, whose count varies with the machine's load, so
        // they go to ticks; only position 0 takes a place in the ordered lines.
        p.OnNotifyPosition = [this](TObject *, int n) {
            if (n == 0)
                lines.push_back("Position 0");
            else
                ticks.push_back(n);
        };
        // Error texts are kept apart, and the sender is not checked.
        p.OnNotifyError = [this](TObject *, AnsiString text) { errors.push_back(text.str()); };
    }

    TCalyraMediaPlayer *player = nullptr;
    std::vector<std::string> lines;
    std::vector<int> ticks;
    std::vector<std::string> errors;
};

using Lines = std::vector<std::string>;

class MediaPlayerComponentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The audio goes to GStreamer's fakesink with sync=true, so no sound device is needed and
        // the clock still paces playback; no video sink is forced.
        setenv("CALYRA_AUDIO_SINK", "fakesink sync=true", 1);
        unsetenv("CALYRA_VIDEO_SINK");
        // Exceptions that reach the application are recorded by their what() text and must come
        // from the fixture's player; the earlier handler is kept for TearDown.
        m_previousHandler = SetApplicationExceptionHandler([this](TObject *sender, std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception &ex) {
                handled.push_back(ex.what());
            }
            EXPECT_EQ(sender, player.get());
        });
        player = std::make_unique<TTestMediaPlayer>(nullptr);
    }
    void TearDown() override
    {
        // The player is destroyed before the earlier handler returns, so anything raised while it
        // closes still lands in handled.
        player.reset();
        SetApplicationExceptionHandler(m_previousHandler);
    }

    // Makes toneN.wav of the given length in the temp folder and returns its path; asking twice
    // for one length writes the same file again.
    WideString Wav(int milliseconds)
    {
        const std::string path = dir.file("tone" + std::to_string(milliseconds) + ".wav");
        EXPECT_TRUE(testmedia::MakeWav(path, milliseconds));
        return WideString::FromUtf8(path);
    }

    TempDir dir;
    std::unique_ptr<TTestMediaPlayer> player;
    std::vector<std::string> handled;

private:
    TApplicationExceptionHandler m_previousHandler;
};

} // namespace

// Times are formatted as hh:mm'ss"mmm with fixed widths, for example 3723456 ms is 1 h 2 min 3 s
// 456 ms, giving 01:02'03"456; the hours count modulo 24.
TEST(MediaPlayerTimeToString, FixedWidthFields)
{
    struct Case {
        int ms;
        const char *text;
    };
    const Case cases[] = {
        {0, "00:00'00\"000"},
        {3723456, "01:02'03\"456"},
        {90000000, "01:00'00\"000"},  // 25 hours: the hours wrap at 24
        {59999, "00:00'59\"999"},
        {600010, "00:10'00\"010"},
        {86399999, "23:59'59\"999"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TCalyraMediaPlayer::TimeToString(c.ms).str(), c.text) << c.ms;
}

TEST_F(MediaPlayerComponentTest, NewComponentIsClosedWithDefaults)
{
    EXPECT_NE(player->GetNotifyWindow(), nullptr);
    EXPECT_FALSE(player->GetReady());
    EXPECT_FALSE(player->GetPlaying());
    EXPECT_FALSE(player->GetStopped());
    EXPECT_FALSE(player->GetPaused());
    EXPECT_FALSE(player->GetHasAudio());
    EXPECT_EQ(player->GetDuration(), 0);
    EXPECT_EQ(player->GetPosition(), 0);
    // A new player reports volume 10000, the top of the scale, since SetVolume(10001) is refused
    // later.
    EXPECT_EQ(player->GetVolume(), 10000);
    EXPECT_FALSE(player->GetFullScreen());
    EXPECT_EQ(player->GetVideoTarget(), nullptr);
}

// Play on a closed player opens the stream first, so one call yields open, duration, position 0,
// playing and volume, in that order.
TEST_F(MediaPlayerComponentTest, PlayFromClosedOpensThenPlays)
{
    TEventLog log(*player);
    player->SetFileName(Wav(2000));
    EXPECT_TRUE(log.lines.empty());
    ASSERT_TRUE(player->Play());
    EXPECT_EQ(log.lines, (Lines{"OpenStream", "Duration 2000", "Position 0", "Playing", "Volume 10000"}));
    EXPECT_TRUE(player->GetReady());
    EXPECT_TRUE(player->GetPlaying());
    EXPECT_TRUE(player->GetHasAudio());

    log.lines.clear();
    EXPECT_TRUE(player->Play());  // already playing: nothing fires
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(log.errors.empty());
}

// Pause returns false when the player is closed or only opened; a second Pause while paused
// returns true and fires nothing, as the single "Paused" line shows.
TEST_F(MediaPlayerComponentTest, PauseAndPlayAgain)
{
    TEventLog log(*player);
    player->SetFileName(Wav(2000));
    EXPECT_FALSE(player->Pause());  // closed
    EXPECT_TRUE(log.lines.empty());
    ASSERT_TRUE(player->OpenStream());
    log.lines.clear();
    EXPECT_FALSE(player->Pause());  // stopped
    EXPECT_TRUE(log.lines.empty());

    ASSERT_TRUE(player->Play());
    log.lines.clear();
    EXPECT_TRUE(player->Pause());
    EXPECT_TRUE(player->GetPaused());
    EXPECT_TRUE(player->Pause());
    EXPECT_TRUE(player->Play());
    EXPECT_EQ(log.lines, (Lines{"Paused", "Playing", "Volume 10000"}));
}

// Stop on a closed player returns false; on a playing one it reports stopped, closes the stream
// and resets the position to 0.
TEST_F(MediaPlayerComponentTest, StopClosesTheStream)
{
    TEventLog log(*player);
    EXPECT_FALSE(player->Stop());  // closed
    player->SetFileName(Wav(2000));
    ASSERT_TRUE(player->Play());
    log.lines.clear();
    EXPECT_TRUE(player->Stop());
    EXPECT_EQ(log.lines, (Lines{"Stopped", "CloseStream", "Position 0"}));
    EXPECT_FALSE(player->GetReady());
    EXPECT_FALSE(player->Stop());

    // The next Play starts again from the beginning.
    log.lines.clear();
    ASSERT_TRUE(player->Play());
    EXPECT_EQ(log.lines.front(), "OpenStream");
    EXPECT_LT(player->GetPosition(), 1000);
}

// Setting the same name again changes nothing; a new name stops the stream and closes it, and a
// second close follows, which is why "CloseStream" and "Position 0" appear twice.
TEST_F(MediaPlayerComponentTest, NewFileNameWhilePlayingStopsAndClosesTwice)
{
    TEventLog log(*player);
    const WideString first = Wav(2000);
    player->SetFileName(first);
    ASSERT_TRUE(player->Play());
    log.lines.clear();

    player->SetFileName(first);  // the same name: nothing
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(player->GetPlaying());

    player->SetFileName(Wav(500));
    EXPECT_EQ(log.lines, (Lines{"Stopped", "CloseStream", "Position 0", "CloseStream", "Position 0"}));
    EXPECT_FALSE(player->GetReady());
}

// The timer's positions never go backwards, and none arrive while paused.
TEST_F(MediaPlayerComponentTest, TimerReportsThePositionWhilePlaying)
{
    TEventLog log(*player);
    player->SetFileName(Wav(2000));
    ASSERT_TRUE(player->Play());
    ASSERT_TRUE(WaitFor([&] { return log.ticks.size() >= 3; }));
    for (size_t i = 1; i < log.ticks.size(); ++i)
        EXPECT_GE(log.ticks[i], log.ticks[i - 1]);
    ASSERT_TRUE(player->Pause());
    const size_t ticks = log.ticks.size();
    HandleMessagesFor(200);
    EXPECT_EQ(log.ticks.size(), ticks);  // no position while paused
}

// With an end handler the player stops and closes on its own once the 300 ms tone ends, so waiting
// for Ready to drop is enough.
TEST_F(MediaPlayerComponentTest, EndOfStreamWithHandlerStopsAndCloses)
{
    TEventLog log(*player);
    player->SetFileName(Wav(300));
    ASSERT_TRUE(player->Play());
    log.lines.clear();
    ASSERT_TRUE(WaitFor([&] { return !player->GetReady(); }));
    // Position ticks come from a timer, so how many "Position 0" lines a busy
    // machine sees varies; the events around them do not. The closed stream
    // must still end on position 0.
    Lines events;
    for (const auto &l : log.lines)
        if (l != "Position 0")
            events.push_back(l);
    EXPECT_EQ(events, (Lines{"EndOfStream", "Stopped", "CloseStream"}));
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines.back(), "Position 0");
}

// Without an end handler the player stays playing and ready, and the timer keeps reporting one
// position at the end, at least 290 of the 300 ms.
TEST_F(MediaPlayerComponentTest, EndOfStreamWithoutHandlerStaysAtTheEnd)
{
    TEventLog log(*player);
    player->OnNotifyEndOfStream = nullptr;
    player->SetFileName(Wav(300));
    ASSERT_TRUE(player->Play());
    // The position reaches the end and keeps being reported there.
    auto settledAtEnd = [&] {
        const size_t n = log.ticks.size();
        // Settled means the last three ticks are equal and at the end.
        return n >= 3 && log.ticks[n - 1] >= 290 && log.ticks[n - 1] == log.ticks[n - 2] &&
               log.ticks[n - 2] == log.ticks[n - 3];
    };
    ASSERT_TRUE(WaitFor(settledAtEnd));
    const size_t ticks = log.ticks.size();
    const int end = log.ticks.back();
    ASSERT_TRUE(WaitFor([&] { return log.ticks.size() >= ticks + 3; }));
    EXPECT_EQ(log.ticks.back(), end);
    EXPECT_TRUE(player->GetPlaying());
    EXPECT_TRUE(player->GetReady());
}

// A text file named .mp3 fails to open: Play returns false, one error arrives that names
// TCalyraMediaPlayer::Open, and no event fires.
TEST_F(MediaPlayerComponentTest, ErrorTextReachesTheHandler)
{
    TEventLog log(*player);
    player->SetFileName(WideString::FromUtf8(dir.write("notes.mp3", "Just some text, no sound at all.\n")));
    EXPECT_FALSE(player->Play());
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_NE(log.errors[0].find("(Method='TCalyraMediaPlayer::Open')."), std::string::npos);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_FALSE(player->GetReady());
}

// With no error handler a failed open changes nothing else, and the next valid file still plays.
TEST_F(MediaPlayerComponentTest, ErrorTextWithoutHandlerChangesNothing)
{
    player->SetFileName(WideString::FromUtf8(dir.file("missing.wav")));
    EXPECT_FALSE(player->Play());
    EXPECT_FALSE(player->GetReady());
    // The window takes a stray error text quietly, too.
    EXPECT_EQ(SendMessage(player->GetNotifyWindow(), WM_VMP_ERROR_TEXT, 0, 0), 0);
    player->SetFileName(Wav(300));
    EXPECT_TRUE(player->Play());
}

// A raising handler does not stop the operation: Play still succeeds, the exception goes to the
// application handler, and the events after it still fire.
TEST_F(MediaPlayerComponentTest, HandlerExceptionsGoToTheApplicationAndTheOperationGoesOn)
{
    TEventLog log(*player);
    player->OnNotifyPlaying = [](TObject *) { throw std::runtime_error("playing handler failed"); };
    player->SetFileName(Wav(2000));
    EXPECT_TRUE(player->Play());
    EXPECT_EQ(handled, (std::vector<std::string>{"playing handler failed"}));
    EXPECT_EQ(log.lines.back(), "Volume 10000");  // the events after it still fire

    // An error handler that raises does not unwind through the library.
    handled.clear();
    player->OnNotifyError = [](TObject *, AnsiString) { throw std::runtime_error("error handler failed"); };
    player->SetFileName(WideString::FromUtf8(dir.file("missing.wav")));
    EXPECT_FALSE(player->Play());
    EXPECT_EQ(handled, (std::vector<std::string>{"error handler failed"}));
}

// When the end handler raises, the stop that follows it is skipped, so the player is left playing.
TEST_F(MediaPlayerComponentTest, EndOfStreamHandlerExceptionSkipsTheStop)
{
    TEventLog log(*player);
    player->OnNotifyEndOfStream = [](TObject *) { throw std::runtime_error("end handler failed"); };
    player->SetFileName(Wav(300));
    ASSERT_TRUE(player->Play());
    ASSERT_TRUE(WaitFor([&] { return !handled.empty(); }));
    EXPECT_EQ(handled[0], "end handler failed");
    EXPECT_TRUE(player->GetPlaying());
}

// Volume set while closed is ignored; once open, values up to 10000 are taken and 10001 is
// refused, and a negative position leaves 1200 in place.
TEST_F(MediaPlayerComponentTest, VolumeAndPositionProperties)
{
    player->SetFileName(Wav(2000));
    player->SetVolume(2500);  // closed: ignored
    EXPECT_EQ(player->GetVolume(), 10000);
    ASSERT_TRUE(player->OpenStream());
    player->SetVolume(2500);
    EXPECT_EQ(player->GetVolume(), 2500);
    player->SetVolume(10001);  // outside the scale: refused
    EXPECT_EQ(player->GetVolume(), 2500);
    player->SetPosition(1200);
    EXPECT_EQ(player->GetPosition(), 1200);
    player->SetPosition(-5);
    EXPECT_EQ(player->GetPosition(), 1200);
    EXPECT_EQ(player->GetDuration(), 2000);
}

// Destroying a playing player fires no event, destroys its notify window, and leaves nothing
// queued that fires later.
TEST_F(MediaPlayerComponentTest, DestructionFiresNothing)
{
    TEventLog log(*player);
    player->SetFileName(Wav(2000));
    ASSERT_TRUE(player->Play());
    log.lines.clear();
    const HWND window = player->GetNotifyWindow();
    player.reset();
    EXPECT_TRUE(log.lines.empty());
    EXPECT_FALSE(IsWindow(window));
    HandleMessagesFor(100);
    EXPECT_TRUE(log.lines.empty());
}

// Video target ------------------------------------------------------------

#include "platform/vcl/controls.h"

#include <QImage>
#include <QWidget>

namespace {

bool IsRed(QRgb c)
{
    // The margins allow for colour shifts from encoding and scaling a pure red frame.
    return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60;
}

QRgb PixelOf(TWinControl &control, int x, int y)
{
    // Reads a pixel from the widget's rendering as it is now.
    return control.Widget()->grab().toImage().pixel(x, y);
}

} // namespace

// A red film shown in an 80 x 60 control must fill it, then follow a resize while the control is
// the target, and stop following once it is not.
TEST_F(MediaPlayerComponentTest, VideoFollowsTheTargetsSize)
{
    const std::string path = dir.file("red.avi");
    ASSERT_TRUE(testmedia::MakeVideo(path, 1000, 0xFF0000));
    TWinControl target(nullptr);
    target.SetBounds(0, 0, 80, 60);
    int resizes = 0;
    target.OnResize = [&](TObject *) { ++resizes; };
    TEventLog log(*player);

    EXPECT_FALSE(player->GetFullScreen());  // no target: always false
    player->SetVideoTarget(&target);
    EXPECT_EQ(player->GetVideoTarget(), &target);
    player->SetFileName(WideString::FromUtf8(path));
    ASSERT_TRUE(player->OpenStream());
    EXPECT_TRUE(player->GetHasVideo());
    // The centre and a pixel next to the bottom-right corner are both checked, so the picture
    // covers the whole control, not only part of it.
    ASSERT_TRUE(WaitFor([&] { return IsRed(PixelOf(target, 40, 30)) && IsRed(PixelOf(target, 78, 58)); }));

    // A new size reaches the target's own procedure and then the video.
    target.SetBounds(0, 0, 120, 90);
    // The resize reaches the control's own OnResize once, before the video is resized.
    EXPECT_EQ(resizes, 1);
    EXPECT_TRUE(WaitFor([&] { return IsRed(PixelOf(target, 118, 88)); }));
    // Writes the grabbed frame into the working folder.
    target.Widget()->grab().save(QStringLiteral("component_video_target.png"));

    player->SetFullScreen(true);
    EXPECT_TRUE(player->GetFullScreen());
    player->SetFullScreen(false);
    EXPECT_FALSE(player->GetFullScreen());
    EXPECT_TRUE(log.errors.empty());

    // Without a target the control's messages are its own again: the video
    // no longer follows.
    player->SetVideoTarget(nullptr);
    target.SetBounds(0, 0, 160, 120);
    EXPECT_EQ(resizes, 2);
    HandleMessagesFor(100);
    // After the target is cleared, the enlarged corner at 158, 118 is not red.
    EXPECT_FALSE(IsRed(PixelOf(target, 158, 118)));
}

// Deleting a target that shares the player's owner clears the player's target, and playing
// afterwards still works.
TEST_F(MediaPlayerComponentTest, RemovedTargetIsForgotten)
{
    TComponent owner(nullptr);
    auto *mine = new TTestMediaPlayer(&owner);
    auto *target = new TWinControl(&owner);
    mine->SetVideoTarget(target);
    delete target;  // its owner tells the owner's other components
    EXPECT_EQ(mine->GetVideoTarget(), nullptr);
    mine->SetFileName(Wav(300));
    EXPECT_TRUE(mine->Play());
    EXPECT_TRUE(mine->Stop());
}

TEST_F(MediaPlayerComponentTest, TargetGetsItsProcedureBackWhenTheComponentGoes)
{
    TWinControl target(nullptr);
    target.SetBounds(0, 0, 40, 30);
    int resizes = 0;
    target.OnResize = [&](TObject *) { ++resizes; };
    player->SetVideoTarget(&target);
    target.SetBounds(0, 0, 50, 40);
    EXPECT_EQ(resizes, 1);
    player.reset();
    // After the player is gone, resizes still reach the target's own handler, so its message
    // procedure has been given back.
    target.SetBounds(0, 0, 60, 50);  // must not reach the freed component
    EXPECT_EQ(resizes, 2);
}

// Switching targets gives the first one its procedure back at once: after the player is destroyed,
// the first still counts its resize.
TEST_F(MediaPlayerComponentTest, ChangingTheTargetGivesTheOldOneItsProcedureBack)
{
    TWinControl first(nullptr), second(nullptr);
    int firstResizes = 0;
    first.OnResize = [&](TObject *) { ++firstResizes; };
    player->SetVideoTarget(&first);
    player->SetVideoTarget(&second);
    player.reset();
    first.SetBounds(0, 0, 20, 20);
    second.SetBounds(0, 0, 20, 20);
    EXPECT_EQ(firstResizes, 1);
}
