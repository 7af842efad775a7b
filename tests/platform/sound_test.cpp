// The sound service: replaceable, silent on missing files.
#include "platform/sound/sound.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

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
