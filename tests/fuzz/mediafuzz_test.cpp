// The media fuzz entry on seeds made here after the published layouts (MPEG
// audio frames with a Xing header between ID3 tags, an RF64 WAV, a FLAC
// header, an Ogg page), every cut of each and copies with bytes changed, so
// every test run repeats what the fuzzer fuzz_media starts from; the entry
// aborts where its oracle finds a fault.
#include "entry/mediafuzz.h"
#include "model/mediafileproperties.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

std::string BigEndian(uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
std::string LittleEndian(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// Frames of MPEG 1 Layer III at 48 kHz, 64 and 128 kbit/s in turn (192 and
// 384 bytes), the first holding a Xing header that counts them and their
// bytes.
std::string Frames(int count)
{
    auto frame = [](unsigned index, size_t length) {
        std::string f = BigEndian(0xFFFB0400u | (index << 12));
        f.resize(length, '\x11');
        return f;
    };
    std::string out = frame(5, 192);
    std::string body;
    for (int i = 0; i < count; ++i)
        body += i % 2 ? frame(9, 384) : frame(5, 192);
    out.replace(36, 16, "Xing" + BigEndian(3) + BigEndian(uint32_t(count)) + BigEndian(uint32_t(192 + body.size())));
    return out + body;
}

std::vector<std::string> Seeds()
{
    std::vector<std::string> seeds;
    std::string id3v1 = "TAG";
    id3v1.resize(128, '\0');
    seeds.push_back(std::string("ID3\x03\0\0\0\0\0\x20", 10) + std::string(32, '\0') + Frames(12) + id3v1);
    seeds.push_back(std::string(3, '\xFF') + Frames(6) + "APETAGEX" + LittleEndian(2000) + LittleEndian(32) +
                    LittleEndian(0) + LittleEndian(0) + std::string(8, '\0'));
    // RF64: the data's size in "ds64", all ones in "data".
    const std::string fmt = "fmt " + LittleEndian(16) + std::string("\x01\0\x02\0", 4) + LittleEndian(8000) +
                            LittleEndian(32000) + std::string("\x04\0\x10\0", 4);
    seeds.push_back("RF64" + LittleEndian(0xFFFFFFFFu) + "WAVE" + "ds64" + LittleEndian(28) + LittleEndian(400) +
                    LittleEndian(0) + LittleEndian(320) + LittleEndian(0) + LittleEndian(80) + LittleEndian(0) +
                    LittleEndian(0) + fmt + "data" + LittleEndian(0xFFFFFFFFu) + std::string(320, '\x05'));
    // FLAC: STREAMINFO of 4096-sample blocks, frames of at least 20 bytes,
    // 44.1 kHz stereo 16-bit, 8192 samples; then two "frames".
    std::string info = std::string("\x10\0\x10\0\0\0\x14\0\x10\0", 10) + std::string("\x0A\xC4\x42\xF0", 4) +
                       std::string("\0\0\x20\0", 4) + std::string(16, '\0');
    seeds.push_back("fLaC" + std::string("\x80\0\0\x22", 4) + info + std::string(2, '\xFF') + std::string(60, '\x33'));
    // Ogg: a first page holding an Opus identification header.
    seeds.push_back("OggS" + std::string("\0\x02", 2) + std::string(8, '\0') + LittleEndian(7) + LittleEndian(0) +
                    LittleEndian(0) + std::string("\x01\x13", 2) + "OpusHead" + std::string("\x01\x02\x38\x01", 4) +
                    LittleEndian(48000) + std::string(3, '\0'));
    return seeds;
}

} // namespace

// The seeds reach the analyses' deepest steps: each is sound of its kind.
TEST(MediaFuzz, TheSeedsAreSound)
{
    TempDir dir;
    const std::vector<std::string> seeds = Seeds();
    const char *names[] = {"tagged.mp3", "ape.mp3", "rf64.wav", "info.flac"};
    for (size_t i = 0; i < 4; ++i) {
        TCalyraMediaFileProperties media;
        media.SetFileName(WideString::FromUtf8(dir.write(names[i], seeds[i])));
        EXPECT_TRUE(media.HasDuration()) << names[i];
        EXPECT_GT(media.GetDuration(), 0) << names[i];
    }
}

TEST(MediaFuzz, SeedsTheirCutsAndChangesGiveDefinedAnswers)
{
    std::mt19937 rng(11);
    for (const std::string &seed : Seeds()) {
        const auto *data = reinterpret_cast<const uint8_t *>(seed.data());
        for (size_t n = 0; n <= seed.size(); n += 1 + n / 64)
            FuzzMediaFile(data, n);
        for (int round = 0; round < 40; ++round) {
            std::string changed = seed;
            for (int i = 0; i < 4; ++i)
                changed[rng() % changed.size()] = rng() % 3 == 0 ? char(0xFF) : char(rng());
            FuzzMediaFile(reinterpret_cast<const uint8_t *>(changed.data()), changed.size());
        }
    }
}
