// The sound service: replaceable, silent on missing files.
#include "platform/sound/sound.h"
#include "tests/support/tempdir.h"

#include "platform/win/messages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

TEST(Sound, RequestsGoToTheInstalledService)
{
    RecordingSoundService rec;
    ISoundService *previous = SetSoundService(&rec);
    EXPECT_TRUE(sndPlaySound("/x/Click.wav", SND_ASYNC | SND_NODEFAULT));
    sndPlaySound("", SND_ASYNC);
    SetSoundService(previous);
    ASSERT_EQ(rec.Played.size(), 1u);
    EXPECT_EQ(rec.Played[0], WideString("/x/Click.wav"));
    EXPECT_EQ(rec.Stops, 1);
}

TEST(Sound, MissingOrUnplayableFilesAreSilent)
{
    TempDir dir;
    GStreamerSoundService gst;
    EXPECT_FALSE(gst.PlayAsync(WideString(dir.file("missing.wav"))));
    EXPECT_FALSE(gst.IsPlaying());
    EXPECT_FALSE(gst.PlayAsync(WideString(dir.path())));  // a folder
    gst.Stop();
}

namespace {

// A short mono 16-bit WAV file of silence.
std::string Wav(int samples)
{
    auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto le16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    std::string data(size_t(samples) * 2, '\0');
    return "RIFF" + le32(uint32_t(36 + data.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(8000) +
           le32(16000) + le16(2) + le16(16) + "data" + le32(uint32_t(data.size())) + data;
}

} // namespace

TEST(Sound, AWaveFilePlaysToTheEndAndStops)
{
    setenv("CALYRA_AUDIO_SINK", "fakesink sync=false", 1);
    TempDir dir;
    std::string file = dir.write("click.wav", Wav(800));
    GStreamerSoundService gst;
    ASSERT_TRUE(gst.PlayAsync(WideString(file)));
    // The end of the sound arrives through the event loop; bounded wait.
    for (int i = 0; i < 500 && gst.IsPlaying(); ++i) {
        ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(gst.IsPlaying());
    // A new sound cuts off the one playing.
    ASSERT_TRUE(gst.PlayAsync(WideString(file)));
    ASSERT_TRUE(gst.PlayAsync(WideString(file)));
    gst.Stop();
    EXPECT_FALSE(gst.IsPlaying());
}

namespace {

// The child half of the next test: set when this program was started by it.
constexpr const char *kExitChild = "CALYRA_SOUND_EXIT_CHILD";

void checkStoppedAtExit()
{
    // Runs after the handlers registered later, the sound service's among
    // them, and before the libraries are unloaded.
    auto *real = dynamic_cast<GStreamerSoundService *>(GetSoundService());
    std::_Exit(real && !real->IsPlaying() ? 0 : 3);
}

} // namespace

TEST(Sound, TheSoundStillPlayingWhenTheProgramEndsIsStoppedFirst)
{
    if (const char *wav = std::getenv(kExitChild)) {
        // The child: a long sound starts, then the program ends at once.
        std::atexit(checkStoppedAtExit);
        setenv("CALYRA_AUDIO_SINK", "fakesink sync=true", 1);
        if (!sndPlaySound(WideString(wav), SND_ASYNC | SND_NODEFAULT))
            std::_Exit(4);
        std::exit(0);
    }
    TempDir dir;
    const std::string file = dir.write("long.wav", Wav(8000 * 30));
    pid_t child = fork();
    if (child == 0) {
        setenv(kExitChild, file.c_str(), 1);
        execl("/proc/self/exe", "tests_platform",
              "--gtest_filter=Sound.TheSoundStillPlayingWhenTheProgramEndsIsStoppedFirst", static_cast<char *>(nullptr));
        _exit(5);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
