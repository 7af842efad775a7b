// Durations and bit rates of streams whose first frame carries a header that
// counts the frames (Xing, Info, VBRI), and of variable-rate streams without
// one, whose frames are counted, against files made by hand and by LAME;
// streams of one rate keep the reading of the first frame's bit rate over
// the whole file. A frame that carries such a header holds no sound, whether
// its count is believed or not, as decoders skip it; bytes where no stream
// of frames stands are no sound at all.
#include "model/mediafileproperties.h"

#include "tests/mediaplayer/testmedia.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

WideString W(const std::string &path) { return WideString::FromUtf8(path); }

std::string BigEndian(uint32_t v)
{
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// One Layer III frame: its header, then zeros up to its length, with Payload
// written at Offset bytes from the frame's start.
struct Stream {
    unsigned version = 3;         // 3 MPEG 1, 2 MPEG 2
    unsigned sampleRateIndex = 1; // 48000 Hz for MPEG 1, 24000 Hz for MPEG 2
    bool mono = false;

    int SampleRate() const
    {
        static const int rates[4][4] = {{11025, 12000, 8000, 0}, {0, 0, 0, 0}, {22050, 24000, 16000, 0},
                                        {44100, 48000, 32000, 0}};
        return rates[version][sampleRateIndex];
    }
    int SamplesPerFrame() const { return version == 3 ? 1152 : 576; }
    // Bit-rate index of a rate in kbit/s, Layer III.
    unsigned Index(int kbps) const
    {
        static const int v1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
        static const int v2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
        for (unsigned i = 1; i < 15; ++i)
            if ((version == 3 ? v1 : v2)[i] == kbps)
                return i;
        ADD_FAILURE() << "no index for " << kbps;
        return 0;
    }
    std::string Frame(int kbps, size_t offset = 0, const std::string &payload = "") const
    {
        const uint32_t h = 0xFFE00000u | (version << 19) | (1u << 17) | (1u << 16) | (Index(kbps) << 12) |
                           (sampleRateIndex << 10) | ((mono ? 3u : 0u) << 6);
        // Frame length without padding; only an integer rate matters here.
        const int rate = SampleRate() ? SampleRate() : 48000;
        std::string f = BigEndian(h);
        f.resize(size_t(SamplesPerFrame() / 8 * kbps * 1000 / rate), '\0');
        if (!payload.empty()) {
            if (f.size() < offset + payload.size())
                f.resize(offset + payload.size(), '\0');
            f.replace(offset, payload.size(), payload);
        }
        return f;
    }
    // Where the Xing or Info header stands: after the side information.
    size_t XingOffset() const { return 4 + (version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17)); }
};

// A Xing or Info header: marker, flags, then the fields the flags announce.
std::string Xing(const char *marker, uint32_t flags, uint32_t frames, uint32_t bytes = 0)
{
    std::string x = std::string(marker, 4) + BigEndian(flags);
    if (flags & 1)
        x += BigEndian(frames);
    if (flags & 2)
        x += BigEndian(bytes);
    if (flags & 4)
        x += std::string(100, '\x10');
    if (flags & 8)
        x += BigEndian(50);
    return x;
}

// A VBRI header with no seek table: version, delay, quality, bytes, frames,
// table entries, scale, entry size, frames per entry.
std::string VBRI(uint32_t bytes, uint32_t frames)
{
    return std::string("VBRI\x00\x01\x04\x40\x00\x4b", 10) + BigEndian(bytes) + BigEndian(frames) +
           std::string("\x00\x00\x00\x01\x00\x02\x00\x10", 8);
}

std::string ID3v1()
{
    std::string tag = "TAG";
    tag.resize(128, '\0');
    return tag;
}

struct HeaderCase {
    const char *label;
    std::string bytes;
    // Expected: the duration in ms (-1: no stream, no format), the bit rate
    // in bit/s and VBR.
    int duration;
    int bitRate;
    bool vbr;
};

// The reading without a frame count: the file at the first frame's bit
// rate, without the NotAudio bytes of tags and of what comes before the
// first frame.
int WholeFileAt(const std::string &bytes, int bitRate, size_t notAudio = 0)
{
    return int(int64_t(bytes.size() - notAudio) * 1000 / (bitRate / 8));
}

// A stream of the header frame and 50 frames at 128 and 50 at 64 kbit/s.
std::string Body(const Stream &s)
{
    std::string out;
    for (int i = 0; i < 50; ++i)
        out += s.Frame(128) + s.Frame(64);
    return out;
}

std::vector<HeaderCase> Cases()
{
    std::vector<HeaderCase> cases;
    const Stream stereo;                // MPEG 1, 48000 Hz: a frame is 24 ms
    const Stream mono{3, 1, true};
    const Stream mpeg2{2, 1, false};    // MPEG 2, 24000 Hz: 24 ms too
    const Stream mpeg2Mono{2, 1, true};

    // Xing VBR: 100 frames of 24 ms; the average over the stream's bytes
    // from the header frame on, without the ID3 tags.
    auto vbr = [&](const char *label, const Stream &s, const std::string &before, const std::string &after) {
        const std::string stream = s.Frame(64, s.XingOffset(), Xing("Xing", 0xF, 100, 0)) + Body(s);
        cases.push_back({label, before + stream + after, 2400, int(std::lround(stream.size() * 8 / 2.4)), true});
    };
    vbr("xing mpeg1 stereo", stereo, "", "");
    vbr("xing mpeg1 mono", mono, "", "");
    vbr("xing mpeg2 stereo", mpeg2, "", "");
    vbr("xing mpeg2 mono", mpeg2Mono, "", "");
    {
        std::string id3v2 = "ID3\x03";
        id3v2 += std::string("\x00\x00\x00\x00\x02\x00", 6) + std::string(256, '\0');
        vbr("xing between tags", stereo, id3v2, ID3v1());
    }
    {
        // Only the frames flag: no bytes, no table.
        const std::string stream = stereo.Frame(64, stereo.XingOffset(), Xing("Xing", 1, 100)) + Body(stereo);
        cases.push_back({"xing frames only", stream, 2400, int(std::lround(stream.size() * 8 / 2.4)), true});
    }
    {
        // LAME's Info header of a constant rate stream: the duration follows
        // the count, the rate is the frames' own.
        std::string stream = stereo.Frame(128, stereo.XingOffset(), Xing("Info", 0xF, 200, 0));
        for (int i = 0; i < 200; ++i)
            stream += stereo.Frame(128);
        cases.push_back({"info cbr", stream, 4800, 128000, false});
    }
    {
        const std::string stream = stereo.Frame(64, 36, VBRI(0, 100)) + Body(stereo);
        cases.push_back({"vbri", stream, 2400, int(std::lround(stream.size() * 8 / 2.4)), true});
    }

    // Without a usable count the frames are counted: the duration is that
    // many frames, the rate the average over their bytes.
    auto counted = [&](const char *label, const std::string &bytes, int frames, size_t streamBytes) {
        const double seconds = frames * 0.024;
        cases.push_back({label, bytes, frames * 24, int(std::lround(streamBytes * 8 / seconds)), true});
    };
    // The header frame (64 kbit/s, 192 bytes), which holds no sound, and the
    // body's 100 frames.
    const size_t body = 50 * (384 + 192);
    counted("no header", stereo.Frame(128) + Body(stereo), 101, 384 + body);
    counted("frames flag unset", stereo.Frame(64, stereo.XingOffset(), Xing("Xing", 0xE, 0, 1000)) + Body(stereo),
            100, body);
    counted("zero frames", stereo.Frame(64, stereo.XingOffset(), Xing("Xing", 0xF, 0, 0)) + Body(stereo), 100, body);
    counted("vbri zero frames", stereo.Frame(64, 36, VBRI(0, 0)) + Body(stereo), 100, body);
    // A count far beyond what the bytes could hold, and one far below.
    counted("count too large", stereo.Frame(64, stereo.XingOffset(), Xing("Xing", 1, 0xFFFFFFF0u)) + Body(stereo),
            100, body);
    counted("count too small", stereo.Frame(64, stereo.XingOffset(), Xing("Xing", 1, 1)) + Body(stereo), 100, body);
    // The marker where a mono frame has it, in a stereo frame.
    counted("xing misplaced", stereo.Frame(64, mono.XingOffset(), Xing("Xing", 1, 100)) + Body(stereo), 101,
            192 + body);
    counted("mpeg2 no header", mpeg2.Frame(64) + Body(mpeg2), 101, 192 + body);
    {
        // Between an ID3v2 and an ID3v1 tag: the tags are no frames.
        std::string id3v2 = "ID3\x03";
        id3v2 += std::string("\x00\x00\x00\x00\x02\x00", 6) + std::string(256, '\0');
        counted("no header between tags", id3v2 + stereo.Frame(128) + Body(stereo) + ID3v1(), 101, 384 + body);
    }
    {
        // A long stretch at one rate before the rate changes (a quiet start).
        std::string uniform;
        for (int i = 0; i < 400; ++i)
            uniform += stereo.Frame(128);
        counted("uniform start", uniform + Body(stereo), 500, 400 * 384 + body);
    }
    {
        // Bytes that are no frame between two stretches: the count goes on
        // after them.
        counted("damage between frames", stereo.Frame(128) + Body(stereo) + std::string(700, '\x11') + Body(stereo),
                201, 384 + 2 * body);
    }

    // A stream of one rate keeps the whole-file reading (the tags and what
    // comes before the first frame left out), and so does one whose frames
    // cannot be followed.
    auto plain = [&](const char *label, const std::string &bytes, int firstRate, size_t notAudio = 0) {
        cases.push_back({label, bytes, WholeFileAt(bytes, firstRate, notAudio), firstRate, false});
    };
    {
        std::string cbr;
        for (int i = 0; i < 101; ++i)
            cbr += stereo.Frame(128);
        plain("constant rate", cbr, 128000);
        plain("constant rate with an ID3v1 tag", cbr + ID3v1(), 128000, 128);
    }
    // Bytes where no stream stands: a frame header followed by bytes that
    // are no frames, a header frame cut off by the end of the file (the
    // frame starts 46 bytes before it, its count would lie past it).
    auto none = [&](const char *label, const std::string &bytes) { cases.push_back({label, bytes, -1, 0, false}); };
    none("a lone frame header", stereo.Frame(128) + std::string(5000, '\x11'));
    {
        std::string bytes = std::string(200, '\0') + stereo.Frame(64, stereo.XingOffset(), Xing("Xing", 1, 100));
        bytes.resize(200 + stereo.XingOffset() + 10);
        none("xing cut off", bytes);
        std::string vbri = std::string(200, '\0') + stereo.Frame(64, 36, VBRI(0, 100));
        vbri.resize(200 + 36 + 16);
        none("vbri cut off", vbri);
    }
    {
        // A header of a reserved sample rate is no frame: the stream begins
        // after it, and its frames are counted.
        Stream reserved;
        reserved.sampleRateIndex = 3;
        counted("reserved sample rate", reserved.Frame(64, reserved.XingOffset(), Xing("Xing", 1, 100)) + Body(stereo),
                100, body);
    }
    return cases;
}

} // namespace

TEST(MPEGFrameCountTest, HeaderCountGivesDurationAndAverageRate)
{
    TempDir dir;
    for (const HeaderCase &c : Cases()) {
        SCOPED_TRACE(c.label);
        TCalyraMediaFileProperties media;
        media.SetFileName(W(dir.write(std::string(c.label) + ".mp3", c.bytes)));
        if (c.duration < 0) {
            EXPECT_FALSE(media.HasAudioFormat());
            EXPECT_FALSE(media.HasDuration());
            EXPECT_EQ(media.GetDuration(), 0);
            continue;
        }
        ASSERT_TRUE(media.HasAudioFormat());
        int sampleRate = 0, bitRate = 0, bitsPerSample = 0, channels = 0;
        bool vbr = !c.vbr, v1 = false, v2 = false;
        ASSERT_TRUE(media.GetAudioFormat(sampleRate, bitRate, vbr, bitsPerSample, channels, v1, v2));
        EXPECT_EQ(media.GetDuration(), c.duration);
        EXPECT_NEAR(bitRate, c.bitRate, 1);
        EXPECT_EQ(vbr, c.vbr);
        bool missing = true;
        EXPECT_EQ(media.GetSize(false, missing, nullptr), int64_t(c.bytes.size()));
    }
}

// LAME's own variable-rate stream: the tone lasts 10.06 s, and the reading
// must come within the encoder's padding of it (without the count it reads
// about 8 s at the header frame's 48 kbit/s).
TEST(MPEGFrameCountTest, LameVariableRateFileLastsAsLongAsItsTone)
{
    TempDir dir;
    const std::string path = dir.file("tone.mp3");
    ASSERT_TRUE(testmedia::MakeVbrMp3(path, 10060));
    const std::string bytes = TempDir::read(path);
    ASSERT_GT(bytes.size(), 1000u);
    // The encoder wrote its count where a stereo MPEG 1 frame has it.
    ASSERT_EQ(bytes.substr(36, 4), "Xing");

    TCalyraMediaFileProperties media;
    media.SetFileName(W(path));
    ASSERT_TRUE(media.HasAudioFormat());
    EXPECT_EQ(media.GetFormatText(), AnsiString("MPEG 1 Layer III"));
    const int duration = media.GetDuration();
    EXPECT_GE(duration, 10060);
    EXPECT_LE(duration, 10060 + 150);
    int sampleRate = 0, bitRate = 0, bitsPerSample = 0, channels = 0;
    bool vbr = false, v1 = true, v2 = true;
    ASSERT_TRUE(media.GetAudioFormat(sampleRate, bitRate, vbr, bitsPerSample, channels, v1, v2));
    EXPECT_TRUE(vbr);
    EXPECT_EQ(sampleRate, 44100);
    EXPECT_EQ(channels, 2);
    // The average: the file's bits over its duration.
    EXPECT_NEAR(bitRate, double(bytes.size()) * 8 * 1000 / duration, 200);
}

// The same stream without its header frame, as some encoders write variable
// rates: the frames are counted, so the reading still comes within the
// encoder's padding of the tone (the first frame's rate alone gives a
// fraction of it).
TEST(MPEGFrameCountTest, LameVariableRateFileWithoutItsHeaderIsCounted)
{
    TempDir dir;
    const std::string path = dir.file("tone.mp3");
    ASSERT_TRUE(testmedia::MakeVbrMp3(path, 10060));
    std::string bytes = TempDir::read(path);
    ASSERT_EQ(bytes.substr(36, 4), "Xing");
    // The header frame's length: MPEG 1 Layer III, 144 bytes per kbit/s
    // over the sample rate, and the padding byte.
    const auto h = [&](size_t i) { return uint8_t(bytes[i]); };
    ASSERT_EQ(h(0), 0xFF);
    static const int kbps[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int rates[] = {44100, 48000, 32000, 0};
    const size_t length = size_t(144 * kbps[h(2) >> 4] * 1000 / rates[(h(2) >> 2) & 3] + ((h(2) >> 1) & 1));
    bytes.erase(0, length);
    const std::string stripped = dir.write("stripped.mp3", bytes);

    TCalyraMediaFileProperties media;
    media.SetFileName(W(stripped));
    ASSERT_TRUE(media.HasAudioFormat());
    const int duration = media.GetDuration();
    EXPECT_GE(duration, 10060 - 30);
    EXPECT_LE(duration, 10060 + 150);
    int sampleRate = 0, bitRate = 0, bitsPerSample = 0, channels = 0;
    bool vbr = false, v1 = true, v2 = true;
    ASSERT_TRUE(media.GetAudioFormat(sampleRate, bitRate, vbr, bitsPerSample, channels, v1, v2));
    EXPECT_TRUE(vbr);
    EXPECT_NEAR(bitRate, double(bytes.size()) * 8 * 1000 / duration, 400);
}

// Every cut of a stream whose frames are counted reads as a stream no longer
// than the whole, without looking past what the file holds; a cut within its
// first frame holds no stream.
TEST(MPEGFrameCountTest, EveryCutOfACountedStreamIsReadSafely)
{
    TempDir dir;
    const Stream stereo;
    std::string stream;
    for (int i = 0; i < 60; ++i)
        stream += stereo.Frame(i % 3 ? 128 : 64);
    TCalyraMediaFileProperties whole;
    whole.SetFileName(W(dir.write("whole.mp3", stream)));
    ASSERT_TRUE(whole.HasAudioFormat());
    const int full = whole.GetDuration();
    EXPECT_EQ(full, 60 * 24);
    for (size_t length = 128; length < stream.size(); length += 37) {
        SCOPED_TRACE(length);
        TCalyraMediaFileProperties cut;
        cut.SetFileName(W(dir.write("cut.mp3", stream.substr(0, length))));
        // The first frame is of 64 kbit/s: 192 bytes.
        ASSERT_EQ(cut.HasAudioFormat(), length >= 192);
        EXPECT_LE(cut.GetDuration(), full);
    }
}
