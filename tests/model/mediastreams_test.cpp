// Real MP3 files as encoders, taggers, recorders and cuts leave them, and how
// long their sound lasts, against ffmpeg decoding each whole file (the
// independent oracle: GStreamer's discoverer only estimates, and its parser
// can lock onto bytes that look like a frame where a cut begins). The files
// are made here from small streams that GStreamer's encoders write: tags of
// every kind before and after the frames, bytes before the first frame, cuts
// inside frames, and headers whose counts the cut file no longer holds.
#include "model/mediacontent.h"
#include "model/mediafileproperties.h"
#include "tests/mediaplayer/offeredmedia.h"
#include "tests/mediaplayer/taggedmedia.h"
#include "tests/mediaplayer/testmedia.h"
#include "tests/support/mediabytes.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace taggedmedia;

WideString W(const std::string &path) { return WideString::FromUtf8(path); }

// The sources: two seconds of tone, as each encoder writes them.
struct Source {
    const char *name;
    const char *format;  // what the analysis names
    std::string bytes;
};

const std::vector<Source> &Sources()
{
    static const auto *sources = [] {
        auto *list = new std::vector<Source>;
        TempDir dir;
        auto make = [&](const char *name, const char *format, const std::string &encoder) {
            const std::string path = dir.file(std::string(name) + ".mp3");
            const bool made = std::string(name) == "vbr" ? testmedia::MakeVbrMp3(path, 2000)
                                                           : testmedia::MakeSound(path, encoder, 2000);
            if (made)
                list->push_back({name, format, TempDir::read(path)});
        };
        make("cbr", "MPEG 1 Layer III", "lamemp3enc target=bitrate bitrate=128 cbr=true");
        // A variable rate with a Xing header that counts the frames.
        make("vbr", "MPEG 1 Layer III", "");
        // A constant rate opened by a header frame, as LAME writes it with
        // "Info" (GStreamer's xingmux writes "Xing" there).
        make("info", "MPEG 1 Layer III", "lamemp3enc target=bitrate bitrate=128 cbr=true ! xingmux");
        if (!list->empty() && list->back().bytes.substr(36, 4) == "Xing")
            list->back().bytes.replace(36, 4, "Info");
        make("mpeg2", "MPEG 2 Layer III",
             "audio/x-raw,rate=22050 ! lamemp3enc target=bitrate bitrate=64 cbr=true");
        return list;
    }();
    return *sources;
}

// How each file is made from a source's stream.
struct Variant {
    const char *name;
    std::function<std::string(const std::string &)> make;
};

const std::vector<Variant> &Variants()
{
    static const std::vector<Variant> variants = {
        {"whole", [](const std::string &s) { return s; }},
        {"cut inside a frame at the end", [](const std::string &s) { return s.substr(0, s.size() * 37 / 100 + 101); }},
        {"cut inside a frame at the start", [](const std::string &s) { return s.substr(s.size() * 23 / 100 + 57); }},
        {"cut at both ends", [](const std::string &s) { return s.substr(s.size() / 5 + 31, s.size() / 2); }},
        {"cut to a quarter", [](const std::string &s) { return s.substr(0, s.size() / 4 + 77); }},
        {"between ID3v2 with a cover and ID3v1", [](const std::string &s) { return ID3v2(true) + s + ID3v1(); }},
        {"after two ID3v2 tags in a row", [](const std::string &s) { return ID3v2(false) + ID3v2(true) + s; }},
        {"after a tag padded beyond its size", [](const std::string &s) { return ID3v2(false) + std::string(6000, '\0') + s; }},
        {"after 6000 zero bytes", [](const std::string &s) { return std::string(6000, '\0') + s; }},
        {"after 6000 bytes of junk", [](const std::string &s) { return Junk(6000) + s; }},
        {"after three bytes of 0xFF", [](const std::string &s) { return std::string(3, '\xFF') + s; }},
        {"before APEv2 with a cover and ID3v1", [](const std::string &s) { return s + APEv2() + ID3v1(); }},
        {"before Lyrics3 v2 and ID3v1", [](const std::string &s) { return s + Lyrics3v2() + ID3v1(); }},
        {"before Lyrics3 v1 and ID3v1", [](const std::string &s) { return s + Lyrics3v1() + ID3v1(); }},
        {"before an appended ID3v2 tag", [](const std::string &s) { return s + AppendedID3v2(); }},
        {"after ID3v2 with a cover, cut to a third",
         [](const std::string &s) { return ID3v2(true) + s.substr(0, s.size() / 3 + 13); }},
    };
    return variants;
}

} // namespace

// Every file of the table is MPEG audio to the check of what a file holds,
// and to the analysis, which reads the stream the check found: it lasts as
// long as GStreamer decodes, within two frames and 2 %, and its format is
// the encoder's.
TEST(MediaStreams, CutAndTaggedFilesLastAsLongAsADecoderPlaysThem)
{
    ASSERT_EQ(Sources().size(), 4u) << "the encoders could not make every source";
    ASSERT_FALSE(Cover().empty());
    TempDir dir;
    struct File {
        std::string label, path;
        const Source *source;
    };
    std::vector<File> files;
    std::vector<std::string> paths;
    for (const Source &source : Sources())
        for (const Variant &variant : Variants()) {
            const std::string label = std::string(source.name) + " " + variant.name;
            files.push_back({label, dir.write(label + ".mp3", variant.make(source.bytes)), &source});
            paths.push_back(files.back().path);
        }
    const std::vector<int64_t> decoded = testmedia::FfmpegMilliseconds(paths);
    for (size_t i = 0; i < files.size(); ++i) {
        const File &f = files[i];
        SCOPED_TRACE(f.label);
        ASSERT_GT(decoded[i], 0) << "ffmpeg (scripts/install-deps) could not decode the file";

        EXPECT_EQ(int(MediaFormatOf(W(f.path))), int(TMediaFormat::MPEGAudio));
        TCalyraMediaFileProperties media;
        media.SetFileName(W(f.path));
        ASSERT_TRUE(media.HasAudioFormat());
        EXPECT_EQ(media.GetFormatText(), AnsiString(f.source->format));
        // A frame of every source lasts 26.1 ms.
        const int64_t allowed = 2 * 27 + decoded[i] / 50;
        EXPECT_LE(std::llabs(media.GetDuration() - decoded[i]), allowed)
            << "read " << media.GetDuration() << " ms, decoded " << decoded[i] << " ms";
    }
}

namespace {

const offeredmedia::TOfferedFiles &Offered()
{
    // Made once for the test program; its folder goes when the program ends.
    static const offeredmedia::TOfferedFiles files;
    return files;
}

} // namespace

// A count of samples in a header is believed only where the file's bytes
// can carry it: a FLAC header of 42 bytes that claims 2^36 samples and an
// Ogg stream whose last page (its checksum right) claims 2^40 have a
// duration that cannot be read, not days of sound; a real FLAC whose header
// claims them lasts as long as its frames reach. True counts read as before.
TEST(MediaStreams, ACountTheBytesCannotCarryIsNotBelieved)
{
    TempDir dir;
    const std::string flac = Offered().Bytes("tone.flac");
    const std::string ogg = Offered().Bytes("tone.ogg");
    ASSERT_GT(flac.size(), 42u);
    ASSERT_GT(ogg.size(), 100u);
    // STREAMINFO's sample count: the low 4 bits of byte 21 and bytes 22 to 25.
    auto claim = [](std::string bytes) {
        bytes[21] = char((uint8_t(bytes[21]) & 0xF0) | 0x0F);
        bytes.replace(22, 4, std::string(4, '\xFF'));
        return bytes;
    };
    // The last page's granule position (bytes 6 to 13), its checksum again.
    std::string huge = ogg;
    const size_t last = huge.rfind("OggS");
    ASSERT_NE(last, std::string::npos);
    huge.replace(last + 6, 8, std::string("\0\0\0\0\0\x01\0\0", 8));
    const uint32_t crc = mediabytes::OggPageChecksum(huge.substr(last));
    huge.replace(last + 22, 4, std::string{char(crc), char(crc >> 8), char(crc >> 16), char(crc >> 24)});
    const struct {
        const char *name;
        std::string bytes;
        int duration;  // -1: cannot be read
    } cases[] = {
        {"header only.flac", claim(flac.substr(0, 42)), -1},
        {"claims 2^36.flac", claim(flac), 4700},
        {"claims 2^40.ogg", huge, -1},
        {"tone.flac", flac, 4700},
        {"tone.ogg", ogg, 4700},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TCalyraMediaFileProperties media;
        media.SetFileName(W(dir.write(c.name, c.bytes)));
        EXPECT_EQ(media.HasDuration(), c.duration >= 0);
        EXPECT_EQ(media.GetDuration(), std::max(c.duration, 0));
        EXPECT_FALSE(media.IsMissing());
    }
}

// An RF64 WAV, as recorders and ffmpeg write sound beyond 4 GB: the data's
// size stands in its "ds64" chunk, all ones in the "data" chunk's. It is
// WAV and lasts as long as GStreamer decodes it.
TEST(MediaStreams, AnRF64WaveIsWaveOfItsLength)
{
    TempDir dir;
    const std::string path = dir.write("broadcast.wav", RF64(Offered().Bytes("tone.wav")));
    const testmedia::TDecoded decoded = testmedia::DecodeWhole(path);
    ASSERT_TRUE(decoded.Played && decoded.Chose("wavparse"));
    EXPECT_EQ(int(MediaFormatOf(W(path))), int(TMediaFormat::Wave));
    TCalyraMediaFileProperties media;
    media.SetFileName(W(path));
    EXPECT_EQ(media.GetFormatText(), AnsiString("WAV PCM"));
    EXPECT_TRUE(media.HasDuration());
    EXPECT_NEAR(media.GetDuration(), decoded.Milliseconds(), 1);
    EXPECT_EQ(media.GetDuration(), 4700);
}

namespace {

// Sources of 750 ms as ffmpeg's encoders write them, short enough that a
// frame, the encoder's delay or a count believed wrongly is more than a
// tenth of the sound.
struct ShortSource {
    const char *name;
    std::vector<std::string> args;
};

const std::vector<ShortSource> &ShortSources()
{
    static const std::vector<ShortSource> sources = {
        // An "Info" header with LAME's tag of the encoder's delay and padding.
        {"cbr.mp3", {"-f", "lavfi", "-i", "sine=duration=0.75", "-c:a", "libmp3lame", "-b:a", "128k"}},
        // A "Xing" header and LAME's tag over frames of changing rates.
        {"vbr.mp3",
         {"-f", "lavfi", "-i", "anoisesrc=d=0.75:a=0.3", "-af", "volume=eval=frame:volume='if(lt(t,0.3),0.02,1)'",
          "-c:a", "libmp3lame", "-q:a", "2"}},
        // MPEG 2.5, whose frames of 52 ms make the delay a sixth of the sound.
        {"mpeg25.mp3", {"-f", "lavfi", "-i", "sine=duration=0.75:sample_rate=11025", "-c:a", "libmp3lame", "-b:a", "32k"}},
        {"layer2.mp3", {"-f", "lavfi", "-i", "sine=duration=0.75:sample_rate=48000", "-c:a", "mp2", "-b:a", "192k", "-f", "mp2"}},
        // Frames of noise are large: a cut leaves some of them whole.
        {"noise.flac", {"-f", "lavfi", "-i", "anoisesrc=d=0.75:a=0.3", "-c:a", "flac"}},
    };
    return sources;
}

} // namespace

// Short MP3 and FLAC files, whole, cut and tagged, last within a tenth of
// what ffmpeg decodes of them: LAME's delay and padding are no sound, a
// decoder looks for that tag only right after the tags at the start, a last
// frame cut short plays as a frame, and a cut FLAC lasts as long as its last
// frame header reaches, not as long as its header's count says.
TEST(MediaStreams, ShortFilesLastWithinATenthOfWhatADecoderPlays)
{
    TempDir dir;
    const struct {
        const char *name;
        std::function<std::string(const std::string &)> make;
        bool mp3Only;
    } variants[] = {
        {"whole", [](const std::string &s) { return s; }, false},
        {"cut inside a frame at the end", [](const std::string &s) { return s.substr(0, s.size() * 37 / 100 + 101); }, false},
        {"cut to a quarter", [](const std::string &s) { return s.substr(0, s.size() / 4 + 77); }, false},
        {"after two ID3v2 tags in a row", [](const std::string &s) { return ID3v2(false) + ID3v2(true) + s; }, false},
        {"before APEv2 with a cover", [](const std::string &s) { return s + APEv2(); }, true},
        {"before Lyrics3 v2 and ID3v1", [](const std::string &s) { return s + Lyrics3v2() + ID3v1(); }, true},
        {"after three bytes of 0xFF", [](const std::string &s) { return std::string(3, '\xFF') + s; }, true},
        {"after 5000 zero bytes", [](const std::string &s) { return std::string(5000, '\0') + s; }, true},
    };
    struct File {
        std::string label, path;
    };
    std::vector<File> files;
    std::vector<std::string> paths;
    for (const ShortSource &source : ShortSources()) {
        const std::string made = dir.file(std::string("source ") + source.name);
        ASSERT_TRUE(testmedia::MakeWithFfmpeg(made, source.args)) << source.name << ": ffmpeg (scripts/install-deps)";
        const std::string bytes = TempDir::read(made);
        const bool mp3 = std::string(source.name).find(".mp3") != std::string::npos;
        for (const auto &variant : variants) {
            if (variant.mp3Only && !mp3)
                continue;
            const std::string label = std::string(variant.name) + " " + source.name;
            files.push_back({label, dir.write(label, variant.make(bytes))});
            paths.push_back(files.back().path);
        }
    }
    const std::vector<int64_t> decoded = testmedia::FfmpegMilliseconds(paths);
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].label);
        ASSERT_GT(decoded[i], 0);
        TCalyraMediaFileProperties media;
        media.SetFileName(W(files[i].path));
        ASSERT_TRUE(media.HasDuration());
        EXPECT_LE(std::llabs(media.GetDuration() - decoded[i]), decoded[i] / 10)
            << "read " << media.GetDuration() << " ms, decoded " << decoded[i] << " ms";
    }
}
