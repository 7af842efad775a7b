// What a media file holds, and how long its sound lasts, read from real files
// of every format the program offers (tests/mediaplayer/offeredmedia.h),
// with GStreamer's own type finding and discoverer as the independent
// reader they must agree with; and the readers of the stream headers given
// cut and mutated copies of those files.
#include <gst/gst.h>
#include <gst/base/gsttypefindhelper.h>
#include <gst/pbutils/pbutils.h>

#include "model/mediacontent.h"
#include "model/mediafileproperties.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"
#include "platform/gstreamer/gstreamer.h"
#include "tests/mediaplayer/offeredmedia.h"
#include "tests/fuzz/entry/mediafuzz.h"
#include "tests/support/tempdir.h"
#include "programfoldertest.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

WideString W(const std::string &path) { return WideString::FromUtf8(path); }

const offeredmedia::TOfferedFiles &Offered()
{
    // Made once for the test program; its folder goes when the program ends.
    static const offeredmedia::TOfferedFiles files;
    return files;
}

// The format GStreamer's type finders see in Bytes, in this program's terms;
// Unknown for anything else.
TMediaFormat TypeFound(const std::string &Bytes)
{
    GstTypeFindProbability probability = GST_TYPE_FIND_NONE;
    GstCaps *caps = gst_type_find_helper_for_data(nullptr, reinterpret_cast<const guint8 *>(Bytes.data()),
                                                  Bytes.size(), &probability);
    if (!caps)
        return TMediaFormat::Unknown;
    const GstStructure *s = gst_caps_get_structure(caps, 0);
    const std::string name = gst_structure_get_name(s);
    int version = 0;
    TMediaFormat f = TMediaFormat::Unknown;
    if (name == "application/x-id3" ||
        (name == "audio/mpeg" && gst_structure_get_int(s, "mpegversion", &version) && version == 1))
        f = TMediaFormat::MPEGAudio;
    else if (name == "audio/x-wav")
        f = TMediaFormat::Wave;
    else if (name == "application/ogg" || name == "audio/ogg" || name == "video/ogg")
        f = TMediaFormat::Ogg;
    else if (name == "audio/x-flac")
        f = TMediaFormat::FLAC;
    else if (name == "audio/x-m4a")
        f = TMediaFormat::MP4Audio;
    else if (name == "image/jpeg")
        f = TMediaFormat::JPEG;
    else if (name == "image/png")
        f = TMediaFormat::PNG;
    else if (name == "image/gif")
        f = TMediaFormat::GIF;
    else if (name == "image/bmp")
        f = TMediaFormat::BMP;
    else if (name == "video/quicktime")
        f = TMediaFormat::ISOMedia;
    else if (name == "video/x-matroska" || name == "video/webm")
        f = TMediaFormat::Matroska;
    else if (name == "video/x-msvideo")
        f = TMediaFormat::AVI;
    else if (name == "application/x-subtitle")
        f = TMediaFormat::SubRip;
    gst_caps_unref(caps);
    return f;
}

// The duration GStreamer's discoverer reads from the file, in milliseconds;
// -1 when it cannot tell.
int DiscoveredMilliseconds(const std::string &Path)
{
    GError *err = nullptr;
    GstDiscoverer *discoverer = gst_discoverer_new(20 * GST_SECOND, &err);
    if (!discoverer) {
        g_clear_error(&err);
        return -1;
    }
    gchar *uri = gst_filename_to_uri(Path.c_str(), nullptr);
    GstDiscovererInfo *info = gst_discoverer_discover_uri(discoverer, uri, &err);
    g_clear_error(&err);
    g_free(uri);
    int ms = -1;
    if (info && gst_discoverer_info_get_result(info) == GST_DISCOVERER_OK) {
        const GstClockTime d = gst_discoverer_info_get_duration(info);
        if (GST_CLOCK_TIME_IS_VALID(d))
            ms = int(d / GST_MSECOND);
    }
    if (info)
        gst_discoverer_info_unref(info);
    g_object_unref(discoverer);
    return ms;
}

// An ID3v2.3 tag that holds a cover picture: an APIC frame of Picture's
// bytes, as music software writes it.
std::string CoverTag(const std::string &Picture)
{
    const std::string body = std::string("\0image/png\0\x03\0", 13) + Picture;
    std::string frame = "APIC";
    for (int shift = 24; shift >= 0; shift -= 8)
        frame += char((body.size() >> shift) & 0xFF);
    frame += std::string(2, '\0');
    frame += body;
    std::string tag("ID3\x03\0\0", 6);
    for (int shift = 21; shift >= 0; shift -= 7)
        tag += char((frame.size() >> shift) & 0x7F);
    return tag + frame;
}

struct Examined {
    bool found = false;
    AnsiString format;
    int duration = 0, rate = 0, bitRate = 0, bits = 0, channels = 0;
    bool vbr = false;
};

Examined Examine(const std::string &Path)
{
    TCalyraMediaFileProperties media;
    media.SetFileName(W(Path));
    Examined e;
    bool v1 = false, v2 = false;
    e.found = media.GetAudioFormat(e.rate, e.bitRate, e.vbr, e.bits, e.channels, v1, v2);
    e.format = media.GetFormatText();
    e.duration = media.GetDuration();
    return e;
}

class MediaFormats : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gstreamer::InitGStreamer()); }
    std::string Made(const std::string &Name)
    {
        const std::string path = Offered().Path(Name);
        EXPECT_FALSE(path.empty()) << Name << " could not be made";
        return path;
    }
};

} // namespace

// Each offered format is told by its bytes, as GStreamer's type finders tell
// it, whatever the file is named.
TEST_F(MediaFormats, EveryOfferedFormatIsToldByItsBytes)
{
    const struct {
        const char *file;
        TMediaFormat format;
        TMediaContent content;
    } cases[] = {
        {"tone.mp3", TMediaFormat::MPEGAudio, TMediaContent::Audio},
        {"tone.wav", TMediaFormat::Wave, TMediaContent::Audio},
        {"tone.ogg", TMediaFormat::Ogg, TMediaContent::Audio},
        {"speech.ogg", TMediaFormat::Ogg, TMediaContent::Audio},
        {"tone.flac", TMediaFormat::FLAC, TMediaContent::Audio},
        {"card.jpg", TMediaFormat::JPEG, TMediaContent::Picture},
        {"card.png", TMediaFormat::PNG, TMediaContent::Picture},
        {"card.bmp", TMediaFormat::BMP, TMediaContent::Picture},
        {"card.gif", TMediaFormat::GIF, TMediaContent::Picture},
        {"film.mp4", TMediaFormat::ISOMedia, TMediaContent::Video},
        {"film.mov", TMediaFormat::ISOMedia, TMediaContent::Video},
        {"film.mkv", TMediaFormat::Matroska, TMediaContent::Video},
        {"film.avi", TMediaFormat::AVI, TMediaContent::Video},
        {"words.srt", TMediaFormat::SubRip, TMediaContent::Subtitle},
    };
    TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = Made(c.file);
        if (path.empty())
            continue;
        const std::string bytes = TempDir::read(path);
        EXPECT_EQ(TypeFound(bytes), c.format);
        EXPECT_EQ(MediaFormatOf(W(path)), c.format);
        EXPECT_EQ(MediaContentOf(W(path)), c.content);
        // The name plays no part.
        const std::string renamed = dir.write("renamed.dat", bytes);
        EXPECT_EQ(MediaFormatOf(W(renamed)), c.format);
    }
}

// A constant-rate MP3 behind a large ID3v2 tag (a cover picture) lasts as
// long as the same MP3 without it: the tags are no sound. The discoverer
// reads the same.
TEST_F(MediaFormats, ACoverPictureInTheTagAddsNoDuration)
{
    const std::string mp3 = Made("tone.mp3");
    ASSERT_FALSE(mp3.empty());
    const Examined bare = Examine(mp3);
    ASSERT_TRUE(bare.found);
    EXPECT_NEAR(bare.duration, 4700, 100);
    TempDir dir;
    const std::string audio = TempDir::read(mp3);
    const std::string v1 = "TAG" + std::string(125, '\0');
    for (int side : {280, 640}) {  // a cover of about 300 KB, and of 1.6 MB
        const std::string cover = dir.file("cover.png");
        ASSERT_TRUE(testmedia::MakeStill(cover, "pngenc compression-level=0", side, side));
        const std::string tag = CoverTag(TempDir::read(cover));
        ASSERT_GT(tag.size(), size_t(side) * side * 3);
        for (bool withV1 : {false, true}) {
            SCOPED_TRACE(std::to_string(tag.size()) + (withV1 ? " bytes of tag and an ID3v1 tag" : " bytes of tag"));
            const std::string path = dir.write("covered.mp3", tag + audio + (withV1 ? v1 : ""));
            const Examined e = Examine(path);
            ASSERT_TRUE(e.found);
            EXPECT_EQ(e.format, AnsiString("MPEG 1 Layer III"));
            EXPECT_EQ(e.bitRate, 128000);
            EXPECT_EQ(e.duration, bare.duration);
            const int discovered = DiscoveredMilliseconds(path);
            EXPECT_NEAR(e.duration, discovered, 100);
        }
    }
}

// WAV, FLAC, Ogg Vorbis and Opus files show their format and how long they
// last, as the discoverer reads them.
TEST_F(MediaFormats, SoundOfEveryOfferedFormatHasItsFormatAndDuration)
{
    const struct {
        const char *file;
        const char *format;
        int rate;
        int bits;
        bool vbr;
        int bitRate;   // exact, or 0: an average between 8 and 400 kbit/s
        int tolerance; // milliseconds an encoder's framing may add
    } cases[] = {
        {"tone.wav", "WAV PCM", 44100, 16, false, 1411200, 0},
        {"tone.flac", "FLAC", 44100, 16, true, 0, 0},
        {"tone.ogg", "Ogg Vorbis", 44100, 16, true, 0, 30},
        {"speech.ogg", "Ogg Opus", 48000, 16, true, 0, 30},
        {"tone.mp3", "MPEG 1 Layer III", 44100, 16, false, 128000, 100},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = Made(c.file);
        if (path.empty())
            continue;
        const Examined e = Examine(path);
        ASSERT_TRUE(e.found);
        EXPECT_EQ(e.format, AnsiString(c.format));
        EXPECT_NEAR(e.duration, 4700, c.tolerance);
        EXPECT_EQ(e.rate, c.rate);
        EXPECT_EQ(e.channels, 2);
        EXPECT_EQ(e.bits, c.bits);
        EXPECT_EQ(e.vbr, c.vbr);
        if (c.bitRate)
            EXPECT_EQ(e.bitRate, c.bitRate);
        else
            EXPECT_TRUE(e.bitRate >= 8000 && e.bitRate <= 400000) << e.bitRate;
        const int discovered = DiscoveredMilliseconds(path);
        EXPECT_NEAR(e.duration, discovered, std::max(c.tolerance, 5)) << "the discoverer reads " << discovered;
    }
}

// A WAV whose data size was never written back (a recording cut short)
// lasts as long as the data the file holds; an extensible WAV is read by its
// sub-format.
TEST_F(MediaFormats, AWaveWithoutItsDataSizeLastsAsLongAsItsData)
{
    const std::string wav = Made("tone.wav");
    ASSERT_FALSE(wav.empty());
    std::string bytes = TempDir::read(wav);
    const size_t data = bytes.find("data");
    ASSERT_NE(data, std::string::npos);
    TempDir dir;
    bytes.replace(data + 4, 4, std::string(4, '\xFF'));
    EXPECT_EQ(Examine(dir.write("cut.wav", bytes)).duration, 4700);
    EXPECT_EQ(Examine(dir.write("half.wav", bytes.substr(0, data + 8 + 44100 * 4))).duration, 1000);
}

// The header readers read only what a file holds: every cut of each sound
// file, and copies with bytes changed where the readers look (the start and
// the end), give a defined answer that the media fuzz entry's oracle holds
// right (the check and the analysis agree, no stream lasts longer than its
// bytes at its least rate); ASan and UBSan builds see every read. The file
// is changed in place, only where it changes: a cut shortens it, a change
// writes its bytes and is undone after the look.
TEST_F(MediaFormats, CutAndMutatedSoundFilesGiveADefinedAnswer)
{
    TempDir dir;
    std::mt19937 rng(20260);
    for (const char *name : {"tone.wav", "tone.flac", "tone.ogg", "speech.ogg", "tone.mp3"}) {
        SCOPED_TRACE(name);
        const std::string original = Offered().Bytes(name);
        ASSERT_FALSE(original.empty());
        const std::string path = dir.write(name, original);
        auto check = [&](size_t size, const std::string &what) {
            TCalyraMediaFileProperties media;
            media.SetFileName(W(path));
            bool missing = true;
            ASSERT_EQ(media.GetSize(false, missing, nullptr), int64_t(size)) << what;
            ASSERT_FALSE(missing) << what;
            int rate = 0, bitRate = 0, bits = 0, channels = 0;
            bool vbr = false, v1 = false, v2 = false;
            if (media.GetAudioFormat(rate, bitRate, vbr, bits, channels, v1, v2)) {
                EXPECT_FALSE(media.GetFormatText().IsEmpty()) << what;
                EXPECT_GE(rate, 0) << what;
                EXPECT_GE(bitRate, 0) << what;
                EXPECT_TRUE(channels >= 1 && channels <= 255) << what;
                EXPECT_GE(media.GetDuration(), 0) << what;
            } else {
                EXPECT_TRUE(media.GetFormatText().IsEmpty()) << what;
                EXPECT_EQ(media.GetDuration(), 0) << what;
            }
            EXPECT_EQ(MediaFileOracle(path), "") << what;
        };
        // Every cut through the headers, then cuts further on, from the
        // longest down.
        std::vector<size_t> cuts;
        for (size_t n = 0; n <= original.size(); n += n < 600 ? 1 : 997)
            cuts.push_back(n);
        for (auto n = cuts.rbegin(); n != cuts.rend(); ++n) {
            std::filesystem::resize_file(path, *n);
            check(*n, "cut at " + std::to_string(*n));
        }
        dir.write(name, original);
        // Bytes changed at the start or within the last 70 KB (the last
        // Ogg page is looked for there), some copies cut as well.
        const int fd = ::open(path.c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        for (int round = 0; round < 300; ++round) {
            const int changes = 1 + int(rng() % 8);
            std::vector<size_t> changed;
            for (int i = 0; i < changes; ++i) {
                const bool atStart = rng() % 2 == 0 || original.size() < 2;
                const size_t span = std::min<size_t>(original.size(), atStart ? 4096 : 70000);
                if (span == 0)
                    break;
                const size_t at = atStart ? rng() % span : original.size() - 1 - rng() % span;
                const char byte = rng() % 4 == 0 ? char(0xFF) : char(rng());
                ASSERT_EQ(::pwrite(fd, &byte, 1, off_t(at)), 1);
                changed.push_back(at);
            }
            size_t size = original.size();
            if (round % 5 == 0) {
                size = rng() % (size + 1);
                ASSERT_EQ(::ftruncate(fd, off_t(size)), 0);
            }
            check(size, "round " + std::to_string(round));
            for (size_t at : changed)
                ASSERT_EQ(::pwrite(fd, original.data() + at, 1, off_t(at)), 1);
            if (size < original.size()) {
                ASSERT_EQ(::pwrite(fd, original.data() + size, original.size() - size, off_t(size)),
                          ssize_t(original.size() - size));
            }
        }
        ::close(fd);
        ASSERT_EQ(TempDir::read(path), original);
    }
}

// A project that already names files of another format than their names
// say (a WAV named ".mp3", a PNG named ".jpg") opens as before: the files
// stay, present and counted, and nothing is said.
TEST_F(ProgramFolderTest, AProjectWithFilesOfAnotherFormatOpensAsBefore)
{
    const std::string wave = project.write("media/Choir.mp3", Offered().Bytes("tone.wav"));
    const std::string picture = project.write("media/Nave.jpg", Offered().Bytes("card.png"));
    const std::string file = project.file("tour.calyra");
    {
        TCalyraProjectFile p(nullptr);
        auto *route = new TCalyraProjectRoute(&p, u"Tour");
        ASSERT_TRUE(p.SetRoute(0, route));
        auto *poi = new TCalyraProjectPOI(route, W(wave));
        ASSERT_TRUE(route->SetPOI(0, poi));
        poi->GetImage()->SetFileName(W(picture));
        p.SetFileName(W(file));
        ASSERT_TRUE(p.Save());
    }
    TCalyraProjectFile p(nullptr);
    p.SetFileName(W(file));
    ASSERT_TRUE(p.Load());
    EXPECT_TRUE(shell.boxes.empty());
    ASSERT_NE(p.GetRoute(0), nullptr);
    TCalyraProjectPOI *poi = p.GetRoute(0)->GetPOI(0);
    ASSERT_NE(poi, nullptr);
    EXPECT_EQ(poi->GetAudio()->GetFileName().ToUtf8(), wave);
    EXPECT_EQ(poi->GetImage()->GetFileName().ToUtf8(), picture);
    int missing = -1;
    EXPECT_EQ(p.GetAudioSize(missing, nullptr), uint64_t(Offered().Bytes("tone.wav").size()));
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(p.GetImageSize(missing, nullptr), uint64_t(Offered().Bytes("card.png").size()));
    EXPECT_EQ(missing, 0);
}
