#include "model/mediafileproperties.h"
#include "model/mpegaudio.h"

#include "platform/vcl/stringlist.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>
#include <random>
#include <string>

#include <unistd.h>

namespace {

// MPEG audio frame header fields as they stand in the 32-bit header.
struct Frame {
    unsigned version = 3;      // 3 MPEG 1, 2 MPEG 2, 0 MPEG 2.5, 1 reserved
    unsigned layer = 1;        // 1 Layer III, 2 Layer II, 3 Layer I, 0 reserved
    unsigned bitRateIndex = 9; // 128 kbit/s for MPEG 1 Layer III
    unsigned sampleRateIndex = 0;
    unsigned channelMode = 0;  // 3 single channel
};

std::string FrameHeader(const Frame &f)
{
    const uint32_t h = 0xFFE00000u | (f.version << 19) | (f.layer << 17) | (1u << 16) | (f.bitRateIndex << 12) |
                       (f.sampleRateIndex << 10) | (f.channelMode << 6);
    return std::string{char(h >> 24), char(h >> 16), char(h >> 8), char(h)};
}

// A few frames of silence-like audio: each frame is its header followed by
// zero bytes up to the frame length.
std::string Frames(const Frame &f, int count, size_t frameLength = 417)
{
    std::string frame = FrameHeader(f);
    frame.resize(frameLength, '\0');
    std::string out;
    for (int i = 0; i < count; ++i)
        out += frame;
    return out;
}

// An ID3v2.3 header with a syncsafe size and tagSize zero bytes of content
// (plus a 10-byte footer when asked).
std::string ID3v2(uint32_t tagSize, bool footer = false)
{
    std::string out = "ID3";
    out += char(3);
    out += char(0);
    out += char(footer ? 0x10 : 0);
    out += char((tagSize >> 21) & 0x7F);
    out += char((tagSize >> 14) & 0x7F);
    out += char((tagSize >> 7) & 0x7F);
    out += char(tagSize & 0x7F);
    out += std::string(tagSize, '\0');
    if (footer)
        out += std::string("3DI\x04\x00\x10", 6) + std::string(4, '\0');
    return out;
}

std::string Field(const std::string &text, size_t length)
{
    std::string f = text.substr(0, length);
    f.resize(length, '\0');
    return f;
}

// The 128-byte ID3v1 tag; a track above 0 makes it version 1.1.
std::string ID3v1(const std::string &title, const std::string &artist, const std::string &album,
                  const std::string &year, const std::string &comment, int track, int genre)
{
    std::string tag = "TAG" + Field(title, 30) + Field(artist, 30) + Field(album, 30) + Field(year, 4);
    if (track > 0)
        tag += Field(comment, 28) + char(0) + char(track);
    else
        tag += Field(comment, 30);
    tag += char(genre);
    return tag;
}

WideString W(const std::string &path) { return WideString::FromUtf8(path); }

} // namespace

TEST(MediaFileTest, EmptyPathIsNoFile)
{
    TCalyraMediaFileProperties media;
    TTntStringList counted;
    bool missing = true;
    EXPECT_EQ(media.GetSize(false, missing, &counted), 0);
    EXPECT_FALSE(missing);
    EXPECT_EQ(counted.Count(), 0);
    EXPECT_FALSE(media.IsMissing());
    EXPECT_FALSE(media.HasAudioFormat());
    EXPECT_EQ(media.GetFormatText(), AnsiString(""));
    EXPECT_EQ(media.GetDuration(), 0);
}

TEST(MediaFileTest, MissingFileIsCountedOnceAndThenAnsweredFromTheList)
{
    TempDir dir;
    const WideString path = W(dir.file("gone.mp3"));
    TCalyraMediaFileProperties media;
    media.SetFileName(path);
    TTntStringList counted;
    bool missing = false;
    EXPECT_EQ(media.GetSize(false, missing, &counted), -1);
    EXPECT_TRUE(missing);
    ASSERT_EQ(counted.Count(), 1);
    EXPECT_EQ(counted.Get(0), WideString(u"$MISSING$") + path);

    // A second media object with the same path learns it from the list.
    TCalyraMediaFileProperties other;
    other.SetFileName(path);
    missing = false;
    EXPECT_EQ(other.GetSize(false, missing, &counted), -1);
    EXPECT_TRUE(missing);
    EXPECT_EQ(counted.Count(), 1);

    missing = false;
    EXPECT_EQ(media.GetSize(false, missing, nullptr), -1);
    EXPECT_TRUE(missing);
    EXPECT_TRUE(media.IsMissing());
}

TEST(MediaFileTest, ListedFileCountsZero)
{
    TempDir dir;
    const std::string path = dir.write("a.jpg", std::string(500, 'x'));
    TCalyraMediaFileProperties media;
    media.SetFileName(W(path));
    TTntStringList counted;
    counted.Add(W(path));
    bool missing = true;
    EXPECT_EQ(media.GetSize(false, missing, &counted), 0);
    EXPECT_FALSE(missing);
    EXPECT_EQ(media.GetSize(false, missing, nullptr), 500);
}

TEST(MediaFileTest, DirectoryIsNotAPresentMediaFile)
{
    TempDir dir;
    dir.write("album.mp3/inner.txt", "x");
    TCalyraMediaFileProperties media;
    media.SetFileName(W(dir.file("album.mp3")));
    bool missing = false;
    EXPECT_EQ(media.GetSize(false, missing, nullptr), -1);
    EXPECT_TRUE(missing);
    EXPECT_TRUE(media.IsMissing());
    EXPECT_FALSE(media.HasAudioFormat());
}

TEST(MediaFileTest, OnlyAudioExtensionsAreAnalysed)
{
    TempDir dir;
    const std::string audio = Frames(Frame{}, 5);
    struct Case {
        const char *name;
        bool analysed;
    } cases[] = {
        {"song.mp3", true}, {"SONG.MP3", true}, {"a.mpa", true}, {"a.Mp2", true}, {"a.m2a", true},
        {"song.wav", false}, {"song.mp3.txt", false}, {"pic.jpg", false}, {"sub.srt", false},
        {"noext", false},
    };
    for (const auto &c : cases) {
        TCalyraMediaFileProperties media;
        media.SetFileName(W(dir.write(c.name, audio)));
        EXPECT_EQ(media.HasAudioFormat(), c.analysed) << c.name;
        bool missing = true;
        EXPECT_EQ(media.GetSize(false, missing, nullptr), int64_t(audio.size())) << c.name;
        EXPECT_FALSE(missing) << c.name;
        EXPECT_EQ(media.GetFormatText(), AnsiString(c.analysed ? "MPEG 1 Layer III" : "")) << c.name;
    }
}

TEST(MediaFileTest, ModelPathWithBackslashesReachesTheFile)
{
    TempDir dir;
    std::string path = dir.write("sub/song.mp3", Frames(Frame{}, 3));
    for (auto &c : path)
        if (c == '/')
            c = '\\';
    TCalyraMediaFileProperties media;
    media.SetFileName(W(path));
    EXPECT_FALSE(media.IsMissing());
    EXPECT_TRUE(media.HasAudioFormat());
}

namespace {

struct StreamCase {
    const char *label;
    Frame frame;
    const char *format;
    int sampleRate;
    int bitRate;
    int channels;
};

class MPEGStreamTest : public ::testing::TestWithParam<StreamCase> {};

} // namespace

TEST_P(MPEGStreamTest, FirstFrameHeaderGivesTheFormat)
{
    const StreamCase &c = GetParam();
    TempDir dir;
    // Every combination of ID3v2 header and ID3v1 tag reads the same stream.
    const std::string header = FrameHeader(c.frame);
    const unsigned length = mpegaudio::FrameLength(uint32_t(uint8_t(header[0])) << 24 |
                                                   uint32_t(uint8_t(header[1])) << 16 |
                                                   uint32_t(uint8_t(header[2])) << 8 | uint8_t(header[3]));
    for (int variant = 0; variant < 4; ++variant) {
        const bool v2 = variant & 1;
        const bool v1 = variant & 2;
        std::string bytes = (v2 ? ID3v2(300) : "") + Frames(c.frame, 8, length ? length : 417);
        if (v1)
            bytes += ID3v1("Title", "Artist", "Album", "2024", "Comment", 3, 17);
        TCalyraMediaFileProperties media;
        media.SetFileName(W(dir.write("s.mp3", bytes)));
        SCOPED_TRACE(std::string(c.label) + " variant " + std::to_string(variant));
        // A header of a reserved sample rate is no frame's: no stream.
        if (c.sampleRate == 0) {
            EXPECT_FALSE(media.HasAudioFormat());
            EXPECT_EQ(media.GetDuration(), 0);
            continue;
        }
        ASSERT_TRUE(media.HasAudioFormat());
        EXPECT_EQ(media.GetFormatText(), AnsiString(c.format));
        int sampleRate = 0, bitRate = 0, bitsPerSample = 0, channels = 0;
        bool vbr = true, hasV1 = !v1, hasV2 = !v2;
        ASSERT_TRUE(media.GetAudioFormat(sampleRate, bitRate, vbr, bitsPerSample, channels, hasV1, hasV2));
        EXPECT_EQ(sampleRate, c.sampleRate);
        EXPECT_EQ(bitRate, c.bitRate);
        EXPECT_FALSE(vbr);
        EXPECT_EQ(bitsPerSample, 16);
        EXPECT_EQ(channels, c.channels);
        EXPECT_EQ(hasV1, v1);
        EXPECT_EQ(hasV2, v2);
        // The audio between the tags at the first frame's bit rate.
        const int64_t audio = int64_t(bytes.size()) - (v2 ? 310 : 0) - (v1 ? 128 : 0);
        EXPECT_EQ(media.GetDuration(), int(audio * 1000 / (c.bitRate / 8)));
        EXPECT_EQ(media.GetID3Title(), AnsiString(v1 ? "Title" : ""));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, MPEGStreamTest,
    ::testing::Values(
        StreamCase{"mpeg1 l3 stereo", Frame{3, 1, 9, 0, 0}, "MPEG 1 Layer III", 44100, 128000, 2},
        StreamCase{"mpeg1 l3 mono", Frame{3, 1, 5, 1, 3}, "MPEG 1 Layer III", 48000, 64000, 1},
        StreamCase{"mpeg1 l3 joint", Frame{3, 1, 14, 2, 1}, "MPEG 1 Layer III", 32000, 320000, 2},
        StreamCase{"mpeg1 l2 dual", Frame{3, 2, 12, 0, 2}, "MPEG 1 Layer II", 44100, 256000, 2},
        StreamCase{"mpeg1 l1", Frame{3, 3, 14, 0, 0}, "MPEG 1 Layer I", 44100, 448000, 2},
        StreamCase{"mpeg2 l3 mono", Frame{2, 1, 8, 0, 3}, "MPEG 2 Layer III", 22050, 64000, 1},
        StreamCase{"mpeg2 l2 stereo", Frame{2, 2, 1, 1, 0}, "MPEG 2 Layer II", 24000, 8000, 2},
        StreamCase{"mpeg2 l1", Frame{2, 3, 14, 2, 0}, "MPEG 2 Layer I", 16000, 256000, 2},
        StreamCase{"mpeg2.5 l3", Frame{0, 1, 4, 1, 3}, "MPEG 2.5 Layer III", 12000, 32000, 1},
        StreamCase{"reserved sample rate", Frame{3, 1, 9, 3, 0}, "MPEG 1 Layer III", 0, 128000, 2}));

TEST(MPEGAnalysisTest, ConstantBitRateFileOf1600000BytesLasts100Seconds)
{
    TempDir dir;
    // Frames of 128 kbit/s at 48 kHz, 384 bytes each, the last one cut: it
    // plays as a frame of 24 ms, as a decoder plays it.
    const Frame frame{3, 1, 9, 1, 0};
    std::string bytes = Frames(frame, 1600000 / 384 + 1, 384);
    bytes.resize(1600000);
    TCalyraMediaFileProperties media;
    media.SetFileName(W(dir.write("long.mp3", bytes)));
    EXPECT_EQ(media.GetFormatText(), AnsiString("MPEG 1 Layer III"));
    EXPECT_EQ(media.GetDuration(), (1600000 / 384 + 1) * 24);
}

TEST(MPEGAnalysisTest, AudioStartsAfterTheID3v2TagAndItsFooter)
{
    TempDir dir;
    const Frame mono{3, 1, 9, 0, 3};
    // Without the footer flag the tag ends at 1010; with it at 1020, after
    // the 10 bytes of its footer. The stream (mono frames) follows, and only
    // its frames count as sound.
    for (bool footer : {false, true}) {
        SCOPED_TRACE(footer ? "footer" : "no footer");
        const std::string bytes = ID3v2(1000, footer) + Frames(mono, 4);
        const std::string path = dir.write("a.mp3", bytes);
        const TReadOnlyMediaFile file(W(path));
        EXPECT_EQ(mpegaudio::LeadingTagsEnd(file), footer ? 1020 : 1010);
        TCalyraMediaFileProperties media;
        media.SetFileName(W(path));
        int sr, br, bps, ch = 0;
        bool vbr, v1, v2 = false;
        ASSERT_TRUE(media.GetAudioFormat(sr, br, vbr, bps, ch, v1, v2));
        EXPECT_EQ(ch, 1);
        EXPECT_TRUE(v2);
        EXPECT_EQ(media.GetDuration(), 4 * 417 * 1000 / 16000);
    }
}

// The first frame is looked for as far as decoders look: 64 KB past the
// tags at the start (what a tagger's padding, a recorder or a cut left).
TEST(MPEGAnalysisTest, HeaderMustBeginWithin64KBOfTheAudio)
{
    TempDir dir;
    for (size_t gap : {size_t(0), size_t(1), size_t(4094), size_t(4095), size_t(5000), size_t(65535),
                       size_t(65536), size_t(70000)}) {
        TCalyraMediaFileProperties media;
        media.SetFileName(W(dir.write("gap.mp3", std::string(gap, '\0') + Frames(Frame{}, 2))));
        EXPECT_EQ(media.HasAudioFormat(), gap < 65536) << gap;
        EXPECT_EQ(media.GetDuration(), gap < 65536 ? 834 * 1000 / 16000 : 0) << gap;
        bool missing = true;
        EXPECT_EQ(media.GetSize(false, missing, nullptr), int64_t(gap + 834)) << gap;
    }
}

// A header that is no frame's (the free format, a bad rate, a reserved
// version or layer, three bytes of 0xFF) is passed over: the stream begins
// with the frames after it, and only they count.
TEST(MPEGAnalysisTest, AHeaderThatIsNoFramesIsPassedOverForTheStreamAfterIt)
{
    TempDir dir;
    struct Case {
        const char *label;
        Frame bad;
    } cases[] = {
        {"free format", Frame{3, 1, 0, 0, 0}},
        {"bad bit rate", Frame{3, 1, 15, 0, 0}},
        {"reserved version", Frame{1, 1, 9, 0, 0}},
        {"reserved layer", Frame{3, 0, 9, 0, 0}},
    };
    for (const auto &c : cases) {
        const std::string bytes = FrameHeader(c.bad) + Frames(Frame{}, 4);
        TCalyraMediaFileProperties media;
        media.SetFileName(W(dir.write("bad.mp3", bytes)));
        EXPECT_TRUE(media.HasAudioFormat()) << c.label;
        EXPECT_EQ(media.GetFormatText(), AnsiString("MPEG 1 Layer III")) << c.label;
        EXPECT_EQ(media.GetDuration(), 4 * 417 * 1000 / 16000) << c.label;
        int sr = -7, br = -7, bps = -7, ch = -7;
        bool vbr = true, v1 = true, v2 = true;
        EXPECT_TRUE(media.GetAudioFormat(sr, br, vbr, bps, ch, v1, v2));
        EXPECT_EQ(sr, 44100);
        EXPECT_EQ(br, 128000);
        bool missing = true;
        EXPECT_EQ(media.GetSize(false, missing, nullptr), int64_t(bytes.size())) << c.label;
        EXPECT_FALSE(missing);
    }
    // Three bytes of 0xFF before the first frame, as some writers leave.
    TCalyraMediaFileProperties media;
    media.SetFileName(W(dir.write("ff.mp3", std::string(3, '\xFF') + Frames(Frame{}, 4))));
    EXPECT_EQ(media.GetFormatText(), AnsiString("MPEG 1 Layer III"));
    EXPECT_EQ(media.GetDuration(), 4 * 417 * 1000 / 16000);
}

TEST(MPEGAnalysisTest, FileShorterThan128BytesKeepsOnlyItsSize)
{
    TempDir dir;
    TCalyraMediaFileProperties media;
    media.SetFileName(W(dir.write("short.mp3", FrameHeader(Frame{}) + std::string(96, '\0'))));
    EXPECT_FALSE(media.HasAudioFormat());
    EXPECT_FALSE(media.IsMissing());
    bool missing = true;
    EXPECT_EQ(media.GetSize(false, missing, nullptr), 100);
}

TEST(MPEGAnalysisTest, TagClaimingMoreThanTheFileHoldsGivesNoFormat)
{
    TempDir dir;
    std::string bytes = ID3v2(100000);
    bytes.resize(2000);  // the tag claims far more than the file has
    TCalyraMediaFileProperties media;
    media.SetFileName(W(dir.write("cut.mp3", bytes)));
    EXPECT_FALSE(media.HasAudioFormat());
    EXPECT_FALSE(media.IsMissing());
    EXPECT_EQ(media.GetDuration(), 0);
}

TEST(ID3v1Test, FieldsOfAVersion11Tag)
{
    TempDir dir;
    const std::string tag = ID3v1("Title  ", "The Artist", std::string(30, 'A'), "1999", "A comment", 7, 150);
    TCalyraMediaFileProperties media;
    media.SetFileName(W(dir.write("t.mp3", Frames(Frame{}, 3) + tag)));
    // The getters do not examine the file themselves.
    EXPECT_EQ(media.GetID3Title(), AnsiString(""));
    ASSERT_TRUE(media.HasAudioFormat());
    EXPECT_EQ(media.GetID3Title(), AnsiString("Title  "));
    EXPECT_EQ(media.GetID3Artist(), AnsiString("The Artist"));
    EXPECT_EQ(media.GetID3Album(), AnsiString(std::string(30, 'A')));
    EXPECT_EQ(media.GetID3Year(), AnsiString("1999"));
    EXPECT_EQ(media.GetID3Comment(), AnsiString("A comment"));
    EXPECT_EQ(media.GetID3Track(), 7);
    EXPECT_EQ(media.GetID3Genre(), AnsiString(""));
}

TEST(ID3v1Test, VersionOneTagHasA30ByteCommentAndNoTrack)
{
    TempDir dir;
    std::string tag = ID3v1("T", "A", "B", "2001", std::string(30, 'c'), 0, 84);
    TCalyraMediaFileProperties media;
    media.SetFileName(W(dir.write("t.mp3", Frames(Frame{}, 3) + tag)));
    ASSERT_TRUE(media.HasAudioFormat());
    EXPECT_EQ(media.GetID3Comment(), AnsiString(std::string(30, 'c')));
    EXPECT_EQ(media.GetID3Track(), 0);
    EXPECT_EQ(media.GetID3Genre(), AnsiString("Fusion"));
}

TEST(ID3v1Test, GenreNames)
{
    struct Case {
        int genre;
        const char *name;
    } cases[] = {
        {0, "Blues"},        {17, "Rock"},           {30, "Fusion"},          {40, "Alt. Rock"},
        {46, "Instrum. Pop"}, {47, "Instrum. Rock"}, {51, "Techno-Indust."},  {79, "Hard Rock"},
        {81, "Folk/Rock"},   {84, "Fusion"},         {92, "Progress. Rock"},  {93, "Psychadel. Rock"},
        {123, "A Capella"},  {146, "Jpop"},          {147, "Synthpop"},       {148, ""},
        {255, ""},           {-1, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TCalyraMediaFileProperties::ID3GenreName(c.genre), AnsiString(c.name)) << c.genre;
}

TEST(ID3v1Test, FileWithoutTagGivesEmptyFields)
{
    TempDir dir;
    TCalyraMediaFileProperties media;
    media.SetFileName(W(dir.write("t.mp3", Frames(Frame{}, 3))));
    ASSERT_TRUE(media.HasAudioFormat());
    EXPECT_EQ(media.GetID3Title(), AnsiString(""));
    EXPECT_EQ(media.GetID3Track(), 0);
    EXPECT_EQ(media.GetID3Genre(), AnsiString(""));
}

TEST(MediaFileTest, SamePathKeepsTheExaminationAndRefreshLooksAgain)
{
    TempDir dir;
    const std::string path = dir.write("Song.mp3", Frames(Frame{}, 3));
    TCalyraMediaFileProperties media;
    media.SetFileName(W(path));
    bool missing = true;
    EXPECT_EQ(media.GetSize(false, missing, nullptr), 1251);

    dir.write("Song.mp3", Frames(Frame{}, 5));
    media.SetFileName(W(path));
    EXPECT_EQ(media.GetSize(false, missing, nullptr), 1251);
    EXPECT_EQ(media.GetSize(true, missing, nullptr), 2085);

    // Another path, even one differing only in case, starts afresh.
    dir.write("Song.mp3", Frames(Frame{}, 2));
    std::string upper = path;
    upper.replace(upper.rfind("Song"), 4, "SONG");
    media.SetFileName(W(upper));
    EXPECT_EQ(media.GetSize(false, missing, nullptr), -1);
    EXPECT_TRUE(missing);
    media.SetFileName(W(path));
    EXPECT_EQ(media.GetSize(false, missing, nullptr), 834);
    EXPECT_FALSE(missing);

    // A file that vanished is seen on refresh.
    std::remove(path.c_str());
    EXPECT_EQ(media.GetSize(false, missing, nullptr), 834);
    EXPECT_EQ(media.GetSize(true, missing, nullptr), -1);
    EXPECT_TRUE(missing);

    media.Clear();
    EXPECT_EQ(media.GetFileName(), WideString());
    EXPECT_EQ(media.GetSize(false, missing, nullptr), 0);
    EXPECT_FALSE(missing);
}

TEST(MediaFileTest, PicturesAndSubtitlesGetNoAnalysis)
{
    TempDir dir;
    TCalyraMediaFileProperties media;
    EXPECT_FALSE(media.ExamineImage());
    EXPECT_FALSE(media.ExamineSubtitle());
    media.SetFileName(W(dir.write("p.png", std::string(300, 'p'))));
    EXPECT_FALSE(media.IsMissing());
    EXPECT_FALSE(media.HasAudioFormat());
    bool missing = true;
    EXPECT_EQ(media.GetSize(false, missing, nullptr), 300);
}

// Every prefix of a small valid file, and garbage of many lengths, gives a
// defined answer: the file is present with its own size, and a format only
// when the header that was found is a sound one.
TEST(MPEGRobustnessTest, EveryTruncationAndGarbageGivesADefinedResult)
{
    TempDir dir;
    const std::string full = ID3v2(40, true) + Frames(Frame{3, 1, 9, 0, 3}, 3) +
                             ID3v1("T", "A", "B", "2000", "C", 1, 1);
    const std::string path = dir.file("cut.mp3");
    for (size_t n = 0; n <= full.size(); ++n) {
        dir.write("cut.mp3", full.substr(0, n));
        TCalyraMediaFileProperties media;
        media.SetFileName(W(path));
        bool missing = true;
        ASSERT_EQ(media.GetSize(false, missing, nullptr), int64_t(n)) << n;
        ASSERT_FALSE(missing) << n;
        // A stream stands once its first frame (417 bytes after the 60 of
        // the ID3v2 tag) is whole.
        EXPECT_EQ(media.HasAudioFormat(), n >= 60 + 417) << n;
        if (media.HasAudioFormat()) {
            EXPECT_EQ(media.GetFormatText(), AnsiString("MPEG 1 Layer III")) << n;
            // The frames after the 60 bytes of the ID3v2 tag, up to the end
            // of the last one (what a cut left of the ID3v1 tag after them
            // is no sound), of 417.96 bytes on average and 1152 samples at
            // 44.1 kHz each: a last one cut short plays as a frame.
            const int64_t audio = std::min<int64_t>(int64_t(n) - 60, 3 * 417);
            const int64_t frames = (audio - 4) * 44100 / (1152 * 16000) + 1;
            EXPECT_EQ(media.GetDuration(), int(double(frames) * 1152 / 44100 * 1000)) << n;
        } else {
            EXPECT_EQ(media.GetDuration(), 0) << n;
            EXPECT_EQ(media.GetFormatText(), AnsiString("")) << n;
        }
        EXPECT_EQ(media.GetID3Title(), AnsiString(n == full.size() ? "T" : "")) << n;
    }

    std::mt19937 rng(12345);
    for (int round = 0; round < 400; ++round) {
        const size_t length = rng() % 6000;
        std::string garbage(length, '\0');
        for (auto &c : garbage)
            c = char(rng());
        // Some rounds start like a tagged file to reach the deeper steps.
        if (round % 3 == 1 && length >= 10)
            std::memcpy(garbage.data(), "ID3", 3);
        if (round % 5 == 2 && length >= 4)
            garbage[0] = char(0xFF), garbage[1] = char(0xE0 | (rng() & 0x1F));
        dir.write("garbage.mp3", garbage);
        TCalyraMediaFileProperties media;
        media.SetFileName(W(path.substr(0, path.rfind('/')) + "/garbage.mp3"));
        bool missing = true;
        ASSERT_EQ(media.GetSize(false, missing, nullptr), int64_t(length));
        if (media.HasAudioFormat()) {
            int sr, br, bps, ch;
            bool vbr, v1, v2;
            ASSERT_TRUE(media.GetAudioFormat(sr, br, vbr, bps, ch, v1, v2));
            EXPECT_GE(br, 8000);
            EXPECT_GE(media.GetDuration(), 0);
        }
    }
}

TEST(MPEGRobustnessTest, HugeFileDurationDoesNotOverflow)
{
    TempDir dir;
    // A sparse file of 16 GiB of MPEG 2 at 22.05 kHz: a first frame of 64
    // kbit/s whose Xing header counts 329 million frames (16 kbit/s on
    // average over the file's bytes, 99 days), and frames of 8 kbit/s (26
    // bytes) after it and at its end: far more milliseconds than an int
    // holds.
    const int64_t size = int64_t(16) << 30;
    std::string first = Frames(Frame{2, 1, 8, 0, 0}, 1, 208);
    const uint32_t frames = 329000000;
    first.replace(4 + 17, 12, std::string("Xing\0\0\0\x01", 8) +
                                  std::string{char(frames >> 24), char(frames >> 16), char(frames >> 8), char(frames)});
    const std::string tail = Frames(Frame{2, 1, 1, 0, 0}, 8, 26);
    const std::string path = dir.write("huge.mp3", first + Frames(Frame{2, 1, 1, 0, 0}, 4, 26));
    ASSERT_EQ(::truncate(path.c_str(), size - int64_t(tail.size())), 0);
    {
        std::ofstream out(path, std::ios::binary | std::ios::app);
        out << tail;
    }
    TCalyraMediaFileProperties media;
    media.SetFileName(W(path));
    ASSERT_TRUE(media.HasAudioFormat());
    EXPECT_EQ(media.GetDuration(), INT32_MAX);
    bool missing = true;
    EXPECT_EQ(media.GetSize(false, missing, nullptr), size);
}

// The set a project's size walk uses answers exactly as the sorted,
// case-insensitive list of "$MISSING$" names would, including the odd cases:
// a present file whose name differs only in case from a missing one, and a
// name that itself starts with the mark.
TEST(CountedMediaSetTest, AnswersAsTheSortedListOfMissingNames)
{
    TempDir dir;
    const std::string folder = dir.path() + "/m";
    dir.write("m/a.png", "1234");
    dir.write("m/b.srt", "12");
    std::vector<std::string> names = {"a.png", "A.PNG", "b.srt", "B.srt", "c.avi", "C.AVI", "d.mp3", "D.Mp3",
                                      "\xc3\xa9.png", "\xc3\x89.PNG"};
    std::vector<WideString> paths;
    for (const std::string &n : names)
        paths.push_back(W(folder + "/" + n));
    // Names that equal a listed entry: they count 0 once c.avi was counted.
    paths.push_back(W("$missing$" + folder + "/c.avi"));
    paths.push_back(W("$MISSING$" + folder + "/C.AVI"));

    std::mt19937 rng(5);
    for (int round = 0; round < 40; ++round) {
        std::vector<WideString> order;
        std::uniform_int_distribution<size_t> pick(0, paths.size() - 1);
        for (int i = 0; i < 30; ++i)
            order.push_back(paths[pick(rng)]);
        // The same sequence of queries against a list and against a set, each
        // with objects of its own.
        TTntStringList list;
        list.SetSorted(true);
        TCountedMediaSet set;
        std::vector<std::unique_ptr<TCalyraMediaFileProperties>> a, b;
        for (size_t i = 0; i < order.size(); ++i) {
            a.push_back(std::make_unique<TCalyraMediaFileProperties>());
            b.push_back(std::make_unique<TCalyraMediaFileProperties>());
            a.back()->SetFileName(order[i]);
            b.back()->SetFileName(order[i]);
            bool missingA = false, missingB = false;
            const int64_t sizeA = a.back()->GetSize(round % 2 == 0, missingA, &list);
            const int64_t sizeB = b.back()->GetSize(round % 2 == 0, missingB, set);
            ASSERT_EQ(sizeA, sizeB) << order[i].ToUtf8();
            ASSERT_EQ(missingA, missingB) << order[i].ToUtf8();
            ASSERT_EQ(list.Count(), set.Count());
        }
    }
    // A present file named like a missing one but for case answers missing
    // once the other was counted.
    TCountedMediaSet set;
    TCalyraMediaFileProperties gone, here;
    gone.SetFileName(W(folder + "/A.PNG"));
    here.SetFileName(W(folder + "/a.png"));
    bool missing = false;
    EXPECT_EQ(here.GetSize(false, missing, set), 4);
    EXPECT_EQ(gone.GetSize(false, missing, set), -1);
    EXPECT_TRUE(missing);
    EXPECT_EQ(here.GetSize(false, missing, set), -1);
    EXPECT_TRUE(missing);
    TCalyraMediaFileProperties listed;
    listed.SetFileName(W("$Missing$" + folder + "/a.PNG"));
    EXPECT_EQ(listed.GetSize(false, missing, set), 0);
    EXPECT_FALSE(missing);
}

TEST(MediaFileTest, ANewPathForgetsTheAnalysisButKeepsNothingOfIt)
{
    TempDir dir;
    Frame f;
    const std::string good = dir.write("good.mp3", Frames(f, 8) + ID3v1("Title", "Artist", "Album", "2024", "C", 3, 17));
    const std::string text = dir.write("notes.txt", "hello");
    TCalyraMediaFileProperties media;
    media.SetFileName(W(good));
    ASSERT_TRUE(media.HasAudioFormat());
    EXPECT_EQ(media.GetID3Title(), AnsiString("Title"));
    media.SetFileName(W(text));
    EXPECT_FALSE(media.HasAudioFormat());
    EXPECT_EQ(media.GetFormatText(), AnsiString(""));
    EXPECT_EQ(media.GetDuration(), 0);
    EXPECT_EQ(media.GetID3Title(), AnsiString(""));
    EXPECT_EQ(media.GetID3Track(), 0);
    int rate = -5, bitRate = -5, bits = -5, channels = -5;
    bool vbr = true, v1 = true, v2 = true;
    EXPECT_FALSE(media.GetAudioFormat(rate, bitRate, vbr, bits, channels, v1, v2));
    EXPECT_EQ(rate, -5);
    bool missing = true;
    EXPECT_EQ(media.GetSize(false, missing, nullptr), 5);
    EXPECT_FALSE(missing);
}

// Inside a folder scope a file is found exactly as without one; only the
// folders found absent are remembered, and only while the scope lasts.
TEST(MediaFolderScopeTest, FilesAreFoundAsWithoutAScope)
{
    TempDir dir;
    dir.write("here/a.mp3", std::string(300, 'x'));
    dir.write("here/b.png", "12345");
    dir.write("plain", "not a folder");
    const std::vector<std::string> names = {"here/a.mp3", "here/b.png", "here/gone.png", "gone/a.png",
                                            "gone/deeper/b.png", "plain/a.png", "here", "gone/../here/b.png"};
    auto look = [&](const std::string &name) {
        TCalyraMediaFileProperties media;
        media.SetFileName(W(dir.file(name)));
        bool missing = false;
        const int64_t size = media.GetSize(true, missing, nullptr);
        return std::make_pair(size, missing);
    };
    std::vector<std::pair<int64_t, bool>> plain;
    for (const std::string &n : names)
        plain.push_back(look(n));
    EXPECT_EQ(plain[0], std::make_pair(int64_t(300), false));
    EXPECT_EQ(plain[1], std::make_pair(int64_t(5), false));
    for (int round = 0; round < 2; ++round) {
        TMediaFolderScope scope;
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(look(names[i]), plain[i]) << names[i];
        // Asked again, in the opposite order, the answers stay.
        for (size_t i = names.size(); i-- > 0;)
            EXPECT_EQ(look(names[i]), plain[i]) << names[i];
    }
}

TEST(MediaFolderScopeTest, AnAbsentFolderIsRememberedOnlyWhileTheScopeLasts)
{
    TempDir dir;
    TCalyraMediaFileProperties media;
    media.SetFileName(W(dir.file("later/a.png")));
    bool missing = false;
    {
        TMediaFolderScope scope;
        EXPECT_EQ(media.GetSize(true, missing, nullptr), -1);
        EXPECT_TRUE(missing);
        dir.write("later/a.png", "123");
        // Within the walk the folder stays gone.
        EXPECT_EQ(media.GetSize(true, missing, nullptr), -1);
        {
            // A scope of its own looks again, and hands back to the outer one.
            TMediaFolderScope inner;
            EXPECT_EQ(media.GetSize(true, missing, nullptr), 3);
        }
        EXPECT_EQ(media.GetSize(true, missing, nullptr), -1);
    }
    EXPECT_EQ(media.GetSize(true, missing, nullptr), 3);
    EXPECT_FALSE(missing);
}
