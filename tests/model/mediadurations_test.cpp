// Sound files as recorders, pipes and `cat` leave them, made by ffmpeg, and
// how long they last against ffmpeg decoding each whole file (the oracle):
// Ogg streams chained one after the other, WAV files whose data size was
// never written back and ADPCM WAV, MP3 files with zeros or junk after
// their last frame and MP3 files joined, FLAC whose header counts no
// samples, Ogg recorded from within a broadcast. Each reads within a tenth
// of what ffmpeg plays of it.
#include "model/mediafileproperties.h"
#include "tests/mediaplayer/taggedmedia.h"
#include "tests/mediaplayer/testmedia.h"
#include "tests/support/childtest.h"
#include "tests/support/mediabytes.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

WideString W(const std::string &path) { return WideString::FromUtf8(path); }

// The files the cases are made of, each written by ffmpeg once. Streams of
// "same serial" are written bit-exact, so that two of them carry the same
// Ogg serial number, as `cat` of one file with itself does.
const std::map<std::string, std::vector<std::string>> &SourceArgs()
{
    static const std::map<std::string, std::vector<std::string>> args = [] {
        std::map<std::string, std::vector<std::string>> m;
        auto tone = [](const std::string &seconds, const std::string &rate) {
            return std::vector<std::string>{"-f", "lavfi", "-i",
                                            "sine=frequency=440:duration=" + seconds + ":sample_rate=" + rate};
        };
        auto with = [](std::vector<std::string> a, const std::vector<std::string> &more) {
            a.insert(a.end(), more.begin(), more.end());
            return a;
        };
        for (const char *codec : {"libvorbis", "libopus"}) {
            const std::string c = codec == std::string("libvorbis") ? "vorbis" : "opus";
            m[c + "4.ogg"] = with(tone("4", "44100"), {"-c:a", codec});
            m[c + "6.ogg"] = with(tone("6", "44100"), {"-c:a", codec});
            m[c + "4 same serial.ogg"] = with(tone("4", "44100"), {"-c:a", codec, "-fflags", "+bitexact"});
            m[c + "6 same serial.ogg"] = with(tone("6", "44100"), {"-c:a", codec, "-fflags", "+bitexact"});
        }
        m["vorbis0.5 same serial.ogg"] = with(tone("0.5", "44100"), {"-c:a", "libvorbis", "-fflags", "+bitexact"});
        m["vorbis6 22kHz.ogg"] = with(tone("6", "22050"), {"-c:a", "libvorbis"});
        m["pcm.wav"] = with(tone("10", "44100"), {"-c:a", "pcm_s16le"});
        m["ima.wav"] = with(tone("10", "44100"), {"-c:a", "adpcm_ima_wav"});
        m["ima stereo.wav"] = with(tone("10", "22050"), {"-ac", "2", "-c:a", "adpcm_ima_wav"});
        m["ms.wav"] = with(tone("10", "44100"), {"-c:a", "adpcm_ms"});
        m["yamaha.wav"] = with(tone("6", "8000"), {"-c:a", "adpcm_yamaha"});
        m["g722.wav"] = with(tone("6", "16000"), {"-c:a", "g722"});
        m["g726.wav"] = with(tone("6", "8000"), {"-c:a", "g726", "-b:a", "24k"});
        m["ms stereo.wav"] = with(tone("10", "22050"), {"-ac", "2", "-c:a", "adpcm_ms"});
        // Constant rates of MPEG 1, 2 and 2.5, with and without LAME's Info
        // header; the least rates make a few bytes a long time.
        const struct {
            const char *name, *rate, *kbps;
        } mp3s[] = {{"mpeg1", "44100", "128k"}, {"mpeg2", "22050", "64k"}, {"mpeg2.5", "8000", "8k"}};
        for (const auto &s : mp3s) {
            m[std::string(s.name) + ".mp3"] =
                with(tone("3", s.rate), {"-c:a", "libmp3lame", "-b:a", s.kbps, "-write_xing", "0"});
            m[std::string(s.name) + " info.mp3"] = with(tone("3", s.rate), {"-c:a", "libmp3lame", "-b:a", s.kbps});
        }
        m["lame vbr.mp3"] = with(tone("3", "44100"), {"-c:a", "libmp3lame", "-q:a", "4"});
        m["lame 0.4s.mp3"] = with(tone("0.4", "44100"), {"-c:a", "libmp3lame", "-b:a", "32k"});
        m["lame 0.4s 128k.mp3"] = with(tone("0.4", "44100"), {"-c:a", "libmp3lame", "-b:a", "128k"});
        m["mpeg2.5 11kHz.mp3"] = with(tone("3", "11025"), {"-c:a", "libmp3lame", "-b:a", "32k", "-write_xing", "0"});
        m["tone.flac"] = with(tone("4", "44100"), {"-c:a", "flac"});
        m["flac4.ogg"] = with(tone("4", "44100"), {"-c:a", "flac"});
        m["tone 6s.flac"] = with(tone("6", "44100"), {"-c:a", "flac"});
        m["tone 0.1s.flac"] = with(tone("0.1", "44100"), {"-c:a", "flac"});
        return m;
    }();
    return args;
}

// The bytes of each source, made on first use.
const std::string &Source(const std::string &name)
{
    static std::map<std::string, std::string> made;
    static TempDir dir;
    auto found = made.find(name);
    if (found != made.end())
        return found->second;
    const auto args = SourceArgs().find(name);
    std::string bytes;
    if (args != SourceArgs().end()) {
        const std::string path = dir.file(name);
        if (testmedia::MakeWithFfmpeg(path, args->second))
            bytes = TempDir::read(path);
    }
    EXPECT_FALSE(bytes.empty()) << name << ": ffmpeg (scripts/install-deps) could not make it";
    return made[name] = bytes;
}

uint32_t LE32(const std::string &b, size_t at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

// A WAV file whose "data" chunk says Size, as a writer that never went back
// (or wrote all ones) leaves it.
std::string WithDataSize(std::string wav, uint32_t size)
{
    // The chunks after "WAVE": an id, a size, the bytes and a pad byte.
    size_t at = 12;
    while (at + 8 <= wav.size() && wav.compare(at, 4, "data") != 0)
        at += 8 + LE32(wav, at + 4) + (LE32(wav, at + 4) & 1);
    if (at + 8 > wav.size()) {
        ADD_FAILURE() << "no data chunk";
        return wav;
    }
    wav.replace(at + 4, 4, std::string{char(size), char(size >> 8), char(size >> 16), char(size >> 24)});
    return wav;
}

// A WAV file whose "fmt " chunk gives BlockAlign as the size of a block.
std::string WithBlockAlign(std::string wav, uint16_t blockAlign)
{
    if (wav.compare(12, 4, "fmt ") != 0) {
        ADD_FAILURE() << "no fmt chunk first";
        return wav;
    }
    wav[12 + 8 + 12] = char(blockAlign);
    wav[12 + 8 + 13] = char(blockAlign >> 8);
    return wav;
}

// A FLAC file whose STREAMINFO counts Samples (36 bits: the low 4 bits of
// byte 21 and bytes 22 to 25): 0 as an encoder writing to a pipe leaves it.
std::string WithSampleCount(std::string flac, uint64_t samples)
{
    if (flac.compare(0, 4, "fLaC") != 0) {
        ADD_FAILURE() << "no FLAC stream";
        return flac;
    }
    flac[21] = char((uint8_t(flac[21]) & 0xF0) | uint8_t(samples >> 32 & 0x0F));
    for (int i = 0; i < 4; ++i)
        flac[22 + size_t(i)] = char(samples >> (24 - 8 * i));
    return flac;
}

// An Ogg file as a recording of a broadcast that began Samples into the
// stream leaves it: the header pages as the broadcast sends them to each
// listener (granule position 0), the pages of sound numbered as the stream
// numbers them.
std::string RecordedFrom(std::string ogg, uint64_t samples)
{
    for (size_t at = 0; at + 27 <= ogg.size();) {
        if (ogg.compare(at, 4, "OggS") != 0) {
            ADD_FAILURE() << "no Ogg page at " << at;
            return ogg;
        }
        size_t length = 27 + uint8_t(ogg[at + 26]);
        for (size_t i = 0; i < uint8_t(ogg[at + 26]); ++i)
            length += uint8_t(ogg[at + 27 + i]);
        uint64_t granule = 0;
        for (int i = 7; i >= 0; --i)
            granule = granule << 8 | uint8_t(ogg[at + 6 + size_t(i)]);
        if (granule != 0 && granule != ~uint64_t(0)) {
            granule += samples;
            for (int i = 0; i < 8; ++i)
                ogg[at + 6 + size_t(i)] = char(granule >> (8 * i));
            const uint32_t crc = mediabytes::OggPageChecksum(ogg.substr(at, length));
            for (int i = 0; i < 4; ++i)
                ogg[at + 22 + size_t(i)] = char(crc >> (8 * i));
        }
        at += length;
    }
    return ogg;
}

struct Case {
    const char *label;  // also the file's name; its extension chooses the analysis
    std::function<std::string()> make;
    int percent;  // how far from the decoded length the reading may be
};

std::string S(const char *name) { return Source(name); }
std::string Zeros(size_t n) { return std::string(n, '\0'); }

std::vector<Case> Cases()
{
    using taggedmedia::Junk;
    return {
        // Ogg: the links of a chain play one after the other.
        {"chained vorbis 4s + 6s.ogg", [] { return S("vorbis4.ogg") + S("vorbis6.ogg"); }, 2},
        {"chained opus 4s + 6s.ogg", [] { return S("opus4.ogg") + S("opus6.ogg"); }, 2},
        {"chained vorbis, 3 links.ogg", [] { return S("vorbis4.ogg") + S("vorbis6.ogg") + S("vorbis4.ogg"); }, 2},
        {"chained vorbis of one serial.ogg", [] { return S("vorbis4 same serial.ogg") + S("vorbis6 same serial.ogg"); }, 2},
        {"chained opus of one serial.ogg", [] { return S("opus4 same serial.ogg") + S("opus6 same serial.ogg"); }, 2},
        {"one vorbis file twice.ogg", [] { return S("vorbis6.ogg") + S("vorbis6.ogg"); }, 2},
        {"chained vorbis 0.5s + 6s of one serial.ogg",
         [] { return S("vorbis0.5 same serial.ogg") + S("vorbis6 same serial.ogg"); }, 2},
        {"chained vorbis 44.1 + 22.05 kHz.ogg", [] { return S("vorbis4.ogg") + S("vorbis6 22kHz.ogg"); }, 2},
        // WAV: a data size of 0 or all ones runs to the end of the file;
        // ADPCM lasts its blocks' samples (the fact chunk's count).
        {"data size 0.wav", [] { return WithDataSize(S("pcm.wav"), 0); }, 1},
        {"ima adpcm.wav", [] { return S("ima.wav"); }, 2},
        {"ima adpcm stereo.wav", [] { return S("ima stereo.wav"); }, 2},
        {"ms adpcm.wav", [] { return S("ms.wav"); }, 2},
        {"ms adpcm stereo.wav", [] { return S("ms stereo.wav"); }, 2},
        {"ima adpcm, data size 0.wav", [] { return WithDataSize(S("ima.wav"), 0); }, 2},
        {"ms adpcm, data size all ones.wav", [] { return WithDataSize(S("ms.wav"), 0xFFFFFFFFu); }, 2},
        // ADPCM of a few bits a sample lasts as its samples' bits measure
        // it, whatever byte rate the header gives.
        {"yamaha adpcm.wav", [] { return S("yamaha.wav"); }, 2},
        {"yamaha adpcm, data size 0.wav", [] { return WithDataSize(S("yamaha.wav"), 0); }, 2},
        {"g722.wav", [] { return S("g722.wav"); }, 2},
        {"g726, 3 bits.wav", [] { return S("g726.wav"); }, 2},
        // MP3 of one rate: bytes after the last frame are no sound.
        {"mpeg2.5 + 3000 zero bytes.mp3", [] { return S("mpeg2.5.mp3") + Zeros(3000); }, 10},
        {"lame 0.4s + 8000 zero bytes.mp3", [] { return S("lame 0.4s.mp3") + Zeros(8000); }, 10},
        {"lame 0.4s + 8000 bytes of junk.mp3", [] { return S("lame 0.4s.mp3") + Junk(8000); }, 10},
        {"mpeg1 + zeros.mp3", [] { return S("mpeg1.mp3") + Zeros(S("mpeg1.mp3").size()); }, 10},
        {"mpeg1 + junk.mp3", [] { return S("mpeg1.mp3") + Junk(S("mpeg1.mp3").size()); }, 10},
        {"mpeg1 info + zeros.mp3", [] { return S("mpeg1 info.mp3") + Zeros(S("mpeg1 info.mp3").size()); }, 10},
        {"mpeg1 info + junk.mp3", [] { return S("mpeg1 info.mp3") + Junk(S("mpeg1 info.mp3").size()); }, 10},
        {"mpeg2 + zeros.mp3", [] { return S("mpeg2.mp3") + Zeros(S("mpeg2.mp3").size()); }, 10},
        {"mpeg2 + junk.mp3", [] { return S("mpeg2.mp3") + Junk(S("mpeg2.mp3").size()); }, 10},
        {"mpeg2 info + zeros.mp3", [] { return S("mpeg2 info.mp3") + Zeros(S("mpeg2 info.mp3").size()); }, 10},
        {"mpeg2 info + junk.mp3", [] { return S("mpeg2 info.mp3") + Junk(S("mpeg2 info.mp3").size()); }, 10},
        {"mpeg2.5 + junk.mp3", [] { return S("mpeg2.5.mp3") + Junk(S("mpeg2.5.mp3").size()); }, 10},
        {"mpeg2.5 info + zeros.mp3", [] { return S("mpeg2.5 info.mp3") + Zeros(S("mpeg2.5 info.mp3").size()); }, 10},
        {"mpeg2.5 info + junk.mp3", [] { return S("mpeg2.5 info.mp3") + Junk(S("mpeg2.5 info.mp3").size()); }, 10},
        // Far more after the frames than the frames themselves.
        {"mpeg1 + 400 KB of zeros.mp3", [] { return S("mpeg1.mp3") + Zeros(400 * 1024); }, 10},
        {"mpeg1 info + 400 KB of junk.mp3", [] { return S("mpeg1 info.mp3") + Junk(400 * 1024); }, 10},
        {"lame 0.4s + 5000 zero bytes + ID3v1.mp3", [] { return S("lame 0.4s.mp3") + Zeros(5000) + taggedmedia::ID3v1(); }, 10},
        // Zeros between frames far longer than the frames (a download not
        // yet whole), and zeros after them too.
        {"mpeg1 + 400 KB of zeros + mpeg1 + 100 KB of zeros.mp3",
         [] { return S("mpeg1.mp3") + Zeros(400 * 1024) + S("mpeg1.mp3") + Zeros(100 * 1024); }, 10},
        {"mpeg1 info + 400 KB of zeros + mpeg1 info + 100 KB of zeros.mp3",
         [] { return S("mpeg1 info.mp3") + Zeros(400 * 1024) + S("mpeg1 info.mp3") + Zeros(100 * 1024); }, 10},
        // MP3 files joined: each part at its own rate.
        {"mpeg2.5 + lame 0.4s joined.mp3", [] { return S("mpeg2.5 11kHz.mp3") + S("lame 0.4s 128k.mp3"); }, 10},
        {"lame 0.4s + mpeg2.5 joined.mp3", [] { return S("lame 0.4s 128k.mp3") + S("mpeg2.5 11kHz.mp3"); }, 10},
        {"mpeg1 + mpeg2 joined.mp3", [] { return S("mpeg1.mp3") + S("mpeg2.mp3"); }, 10},
        {"mpeg1 info + mpeg2 info joined.mp3", [] { return S("mpeg1 info.mp3") + S("mpeg2 info.mp3"); }, 10},
        // A part joined after one whose header counts its frames, of so few
        // bytes that the count still agrees with the file's size.
        {"mpeg1 info + mpeg2.5 info joined.mp3", [] { return S("mpeg1 info.mp3") + S("mpeg2.5 info.mp3"); }, 10},
        {"lame vbr + mpeg2.5 info joined.mp3", [] { return S("lame vbr.mp3") + S("mpeg2.5 info.mp3"); }, 10},
        {"lame vbr + mpeg2.5 joined + ID3v1.mp3",
         [] { return S("lame vbr.mp3") + S("mpeg2.5.mp3") + taggedmedia::ID3v1(); }, 10},
        // FLAC: the frames' length whatever the header counts: nothing,
        // fewer or more samples than the frames hold; zeros that pad the
        // file after its frames are no sound.
        {"no sample count.flac", [] { return WithSampleCount(S("tone.flac"), 0); }, 2},
        {"a sample count of half the frames.flac", [] { return WithSampleCount(S("tone.flac"), 44100 * 2); }, 2},
        {"a sample count of half the frames + ID3v1.flac",
         [] { return WithSampleCount(S("tone.flac"), 44100 * 2) + taggedmedia::ID3v1(); }, 10},
        {"a sample count of twice the frames.flac", [] { return WithSampleCount(S("tone.flac"), 44100 * 8); }, 2},
        {"+ 100 KB of zeros.flac", [] { return S("tone.flac") + Zeros(100 * 1024); }, 2},
        {"no sample count + 100 KB of zeros.flac",
         [] { return WithSampleCount(S("tone.flac"), 0) + Zeros(100 * 1024); }, 2},
        {"a sample count of half the frames + 300 KB of zeros.flac",
         [] { return WithSampleCount(S("tone.flac"), 44100 * 2) + Zeros(300 * 1024); }, 2},
        // FLAC files joined: each one's frames count from 0 again.
        {"4 s + 4 s joined.flac", [] { return S("tone.flac") + S("tone.flac"); }, 2},
        {"4 s + 6 s joined.flac", [] { return S("tone.flac") + S("tone 6s.flac"); }, 2},
        {"6 s + 4 s joined + ID3v1.flac", [] { return S("tone 6s.flac") + S("tone.flac") + taggedmedia::ID3v1(); }, 2},
        {"6 s + 0.1 s joined.flac", [] { return S("tone 6s.flac") + S("tone 0.1s.flac"); }, 10},
        {"6 s + 4 s + 0.1 s joined.flac", [] { return S("tone 6s.flac") + S("tone.flac") + S("tone 0.1s.flac"); }, 10},
        {"4 s + 0.1 s + 6 s joined.flac", [] { return S("tone.flac") + S("tone 0.1s.flac") + S("tone 6s.flac"); }, 10},
        // Tags after the frames, as taggers leave them, are no sound either.
        {"0.1 s + ID3v1.flac", [] { return S("tone 0.1s.flac") + taggedmedia::ID3v1(); }, 10},
        {"0.1 s + APEv2 + ID3v1.flac",
         [] { return S("tone 0.1s.flac") + taggedmedia::APEv2() + taggedmedia::ID3v1(); }, 10},
        {"0.1 s + Lyrics3 v2.flac", [] { return S("tone 0.1s.flac") + taggedmedia::Lyrics3v2(); }, 10},
        {"+ APEv2.flac", [] { return S("tone.flac") + taggedmedia::APEv2(); }, 2},
        {"a sample count of half the frames + 1 KB of junk.flac",
         [] { return WithSampleCount(S("tone.flac"), 44100 * 2) + Junk(1024); }, 10},
        {"no sample count, cut to a half.flac",
         [] {
             const std::string f = WithSampleCount(S("tone.flac"), 0);
             return f.substr(0, f.size() / 2);
         },
         10},
        // Ogg and ADPCM WAV padded with zeros.
        {"vorbis 4 s + 6 s + 100 KB of zeros.ogg",
         [] { return S("vorbis4.ogg") + S("vorbis6.ogg") + Zeros(100 * 1024); }, 10},
        {"opus + 100 KB of zeros.ogg", [] { return S("opus4.ogg") + Zeros(100 * 1024); }, 10},
        {"ima + 3000 zero bytes.wav", [] { return S("ima.wav") + Zeros(3000); }, 10},
        // Ogg recorded from a broadcast: the pages of sound count from where
        // the broadcast was when the recording began.
        {"vorbis recorded 10 min into a broadcast.ogg", [] { return RecordedFrom(S("vorbis6.ogg"), 44100 * 600); }, 10},
        {"vorbis recorded 3 s into a broadcast.ogg", [] { return RecordedFrom(S("vorbis6.ogg"), 44100 * 3); }, 10},
        {"opus recorded 10 min into a broadcast.ogg", [] { return RecordedFrom(S("opus6.ogg"), 48000 * 600); }, 10},
        {"opus recorded 3 s into a broadcast.ogg", [] { return RecordedFrom(S("opus6.ogg"), 48000 * 3); }, 10},
        {"flac recorded 10 min into a broadcast.ogg", [] { return RecordedFrom(S("flac4.ogg"), 44100 * 600); }, 10},
        {"flac recorded 3 s into a broadcast.ogg", [] { return RecordedFrom(S("flac4.ogg"), 44100 * 3); }, 10},
        {"vorbis 4 s + vorbis recorded 10 min into a broadcast, chained.ogg",
         [] { return S("vorbis4.ogg") + RecordedFrom(S("vorbis6.ogg"), 44100 * 600); }, 10},
        {"opus recorded 10 min into a broadcast + opus 4 s, chained.ogg",
         [] { return RecordedFrom(S("opus6.ogg"), 48000 * 600) + S("opus4.ogg"); }, 10},
    };
}

} // namespace

// Each file lasts within its case's share of what ffmpeg decodes of it, and
// its duration is known (a sum adds it).
TEST(MediaDurations, FilesLastAsLongAsADecoderPlaysThem)
{
    TempDir dir;
    const std::vector<Case> cases = Cases();
    std::vector<std::string> paths;
    for (const Case &c : cases)
        paths.push_back(dir.write(c.label, c.make()));
    const std::vector<int64_t> decoded = testmedia::FfmpegMilliseconds(paths);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].label);
        ASSERT_GT(decoded[i], 0) << "ffmpeg (scripts/install-deps) could not decode the file";
        TCalyraMediaFileProperties media;
        media.SetFileName(W(paths[i]));
        EXPECT_TRUE(media.HasDuration());
        EXPECT_LE(std::llabs(media.GetDuration() - decoded[i]), decoded[i] * cases[i].percent / 100)
            << "read " << media.GetDuration() << " ms, decoded " << decoded[i] << " ms";
    }
}

// Bytes after a stream's first page that look like the header of a page of
// the most bytes a page can have at every 32 bytes, none of them whole with
// its checksum right, as a file made to stall its reader is: the file is
// examined in a child process, which has ended well before the time limit
// (a walk that checks each such page whole takes minutes), its length
// unknown.
TEST(MediaDurations, BytesMadeToLookLikePagesEverywhereAreExaminedInTime)
{
    TempDir dir;
    const std::string &ogg = Source("vorbis4.ogg");
    ASSERT_GT(ogg.size(), 27u);
    size_t firstPage = 27 + uint8_t(ogg[26]);
    for (size_t i = 0; i < uint8_t(ogg[26]); ++i)
        firstPage += uint8_t(ogg[27 + i]);
    ASSERT_LE(firstPage, ogg.size());
    const std::string pageHeaders = std::string("OggS\0", 5) + std::string(27, '\xFF');
    std::string bytes = ogg.substr(0, firstPage);
    while (bytes.size() < (size_t(16) << 20))
        bytes += pageHeaders;
    const std::string path = dir.write("pages everywhere.ogg", bytes);
    ChildTest child("MediaDurationsChild.DISABLED_HasNoDuration", {{"CALYRA_CHILD_MEDIA", path}}, dir.file("child.log"));
    ASSERT_TRUE(child.WaitFor(30000)) << "still examining after 30 s";
    EXPECT_TRUE(child.Succeeded()) << child.Output();
}

TEST(MediaDurationsChild, DISABLED_HasNoDuration)
{
    const char *path = std::getenv("CALYRA_CHILD_MEDIA");
    ASSERT_NE(path, nullptr);
    TCalyraMediaFileProperties media;
    media.SetFileName(W(path));
    EXPECT_FALSE(media.HasDuration()) << media.GetDuration() << " ms";
}

// ADPCM whose block size leaves no room for a block's header says nothing
// of how many samples its bytes hold (ffmpeg refuses most such files, and
// decodes those of size 0 by a block size of its own): its length is
// unknown, not its bytes over the header's byte rate, which ffmpeg writes
// as another measure.
TEST(MediaDurations, ADPCMWhoseBlocksHoldNoSamplesHasNoKnownLength)
{
    TempDir dir;
    const struct {
        const char *source;
        uint16_t blockAlign;
    } cases[] = {{"ima.wav", 0}, {"ima.wav", 1}, {"ima.wav", 4}, {"ima stereo.wav", 8},
                 {"ms.wav", 0},  {"ms.wav", 2},  {"ms.wav", 7},  {"ms stereo.wav", 14}};
    for (const auto &c : cases) {
        const std::string label = std::string(c.source) + ", block size " + std::to_string(c.blockAlign);
        SCOPED_TRACE(label);
        TCalyraMediaFileProperties media;
        media.SetFileName(W(dir.write(label + ".wav", WithBlockAlign(Source(c.source), c.blockAlign))));
        EXPECT_FALSE(media.HasDuration()) << media.GetDuration() << " ms";
    }
}

// Ogg files of two codecs chained play one after the other where GStreamer
// plays them (ffmpeg stops after the first): the chain lasts as long as
// ffmpeg decodes of each file alone, added up.
TEST(MediaDurations, AChainOfTwoCodecsLastsAsLongAsBothParts)
{
    TempDir dir;
    const std::vector<std::string> parts = {dir.write("vorbis.ogg", Source("vorbis4.ogg")),
                                            dir.write("opus.ogg", Source("opus6.ogg"))};
    const std::vector<int64_t> decoded = testmedia::FfmpegMilliseconds(parts);
    ASSERT_GT(decoded[0], 0);
    ASSERT_GT(decoded[1], 0);
    TCalyraMediaFileProperties media;
    media.SetFileName(W(dir.write("chained.ogg", Source("vorbis4.ogg") + Source("opus6.ogg"))));
    EXPECT_TRUE(media.HasDuration());
    EXPECT_EQ(media.GetFormatText(), AnsiString("Ogg Vorbis"));
    EXPECT_LE(std::llabs(media.GetDuration() - (decoded[0] + decoded[1])), (decoded[0] + decoded[1]) / 50)
        << "read " << media.GetDuration() << " ms";
}
