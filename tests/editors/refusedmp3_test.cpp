// MP3 files that hold no stream of frames, as the manual names them, are no
// sound the program takes, however they come (the one check of a medium);
// a file that is one whole frame is one.
#include "editors/mediafiles.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <string>

TEST(RefusedMP3, FilesWithoutAStreamOfFramesAreNoSound)
{
    // MPEG 1 Layer III, 44.1 kHz: at 128 kbit/s a frame is 417 bytes; the
    // free format (bit-rate index 0) gives no length.
    const std::string frame = std::string("\xFF\xFB\x90\x00", 4) + std::string(413, '\x55');
    const std::string freeFrame = std::string("\xFF\xFB\x00\x00", 4) + std::string(413, '\x55');
    const std::string id3 = std::string("ID3\x03\x00\x00\x00\x00\x00\x20", 10) + std::string(32, '\0');
    const struct {
        const char *name;
        std::string bytes;
        TMediaRefusal refusal;
    } cases[] = {
        {"free format", freeFrame + freeFrame + freeFrame + freeFrame, TMediaRefusal::ContentNotOfKind},
        {"an ID3 tag and nothing after it", id3, TMediaRefusal::ContentNotOfKind},
        {"an ID3 tag and zeros after it", id3 + std::string(2000, '\0'), TMediaRefusal::ContentNotOfKind},
        {"one frame and zeros after it", frame + std::string(4000, '\0'), TMediaRefusal::ContentNotOfKind},
        {"one whole frame", frame, TMediaRefusal::None},
        {"frames that follow one another", id3 + frame + frame + frame, TMediaRefusal::None},
    };
    TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const WideString file = WideString::FromUtf8(dir.write(std::string(c.name) + ".mp3", c.bytes));
        EXPECT_EQ(int(CheckMediaFile(file, mkAudio).Why), int(c.refusal));
    }
}
