// The property table's helpers: the pixel size of picture files and the
// matching of a file against the media filters.
#include "editors/poiproperties.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

namespace {

// Each int is cut to its low byte, so callers can pass shifted values such as len >> 8 without
// masking.
std::string Bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int v : b)
        s += char(uint8_t(v));
    return s;
}

// Builds a JPEG marker segment: 0xFF, the code, then a big-endian length that counts its own two
// bytes plus the data. For example, 40 data bytes give a length of 42, written as 0x00 0x2A.
std::string Segment(int code, const std::string &data)
{
    const int len = int(data.size()) + 2;
    return Bytes({0xFF, code, len >> 8, len & 0xFF}) + data;
}

// A JPEG header: SOI, an optional JFIF APP0, a comment, then a frame header.
std::string Jpeg(bool jfif, int width, int height, int sof = 0xC0)
{
    // Start-of-image marker.
    std::string s = Bytes({0xFF, 0xD8});
    if (jfif)
        s += Segment(0xE0, std::string("JFIF\0", 5) + Bytes({1, 1, 0, 0, 1, 0, 1, 0, 0}));
    // A comment segment placed before the frame header, so the size can only be found by stepping
    // over earlier segments.
    s += Segment(0xFE, std::string(40, 'c'));
    // Frame header fields in order: precision 8, height then width as big-endian pairs, then three
    // components. For example, height 480 is written as 0x01 0xE0.
    s += Segment(sof, Bytes({8, height >> 8, height & 0xFF, width >> 8, width & 0xFF, 3, 1, 0x22, 0}));
    // Zero bytes after the frame header, so the file does not end right where the header does.
    s += std::string(32, '\0');
    return s;
}

std::string Png(uint32_t w, uint32_t h)
{
    // The PNG signature, an IHDR length of 13, then width and height as four big-endian bytes
    // each. These are followed by bit depth 8, colour type 6 and three zero bytes, with no CRC.
    // For example, 96 is written as 0, 0, 0, 0x60.
    return Bytes({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13}) + "IHDR" +
           Bytes({int(w >> 24), int(w >> 16 & 0xFF), int(w >> 8 & 0xFF), int(w & 0xFF), int(h >> 24),
                  int(h >> 16 & 0xFF), int(h >> 8 & 0xFF), int(h & 0xFF), 8, 6, 0, 0, 0});
}

struct PictureCase {
    const char *name;
    std::string bytes;
    // ok is the expected return value; width and height are checked only when it is true.
    bool ok;
    int width, height;
};

class PictureSize : public ::testing::TestWithParam<PictureCase> {};

} // namespace

TEST_P(PictureSize, MeasuresOrRefuses)
{
    TempDir dir;
    const std::string path = dir.write("picture", GetParam().bytes);
    // The -7 starting values mean a success that never wrote the outputs cannot pass by matching
    // zeros.
    int w = -7, h = -7;
    EXPECT_EQ(GetPictureSize(WideString::FromUtf8(path), w, h), GetParam().ok);
    if (GetParam().ok) {
        EXPECT_EQ(w, GetParam().width);
        EXPECT_EQ(h, GetParam().height);
    }
}

// In the GIF case, the width and height are little-endian words after the six-byte signature: 0x60
// 0x00 is 96 and 0x80 0x00 is 128. In TruncatedJpeg, the APP1 length 0x7FFF claims 32767 bytes
// where only 30 follow. BM files are expected to be refused.
INSTANTIATE_TEST_SUITE_P(
    Files, PictureSize,
    ::testing::Values(PictureCase{"JfifJpeg", Jpeg(true, 100, 80), true, 100, 80},
                      // Without JFIF the segments are walked all the same.
                      PictureCase{"ExifLikeJpeg", Jpeg(false, 640, 480), true, 640, 480},
                      PictureCase{"ProgressiveJpeg", Jpeg(true, 96, 128, 0xC2), true, 96, 128},
                      // The walk ends on a byte that is no marker: not measurable.
                      PictureCase{"JpegWithoutFrame", Bytes({0xFF, 0xD8}) + Segment(0xFE, "x") + std::string(40, 'z'),
                                  false, 0, 0},
                      // A segment length pointing past the end.
                      PictureCase{"TruncatedJpeg", Bytes({0xFF, 0xD8, 0xFF, 0xE1, 0x7F, 0xFF}) + std::string(30, 'e'),
                                  false, 0, 0},
                      PictureCase{"Gif", std::string("GIF89a") + Bytes({0x60, 0, 0x80, 0}) + std::string(20, '\0'),
                                  true, 96, 128},
                      PictureCase{"Png", Png(96, 128), true, 96, 128},
                      PictureCase{"Bmp", std::string("BM") + std::string(60, '\0'), false, 0, 0},
                      PictureCase{"Short", std::string("GIF89a"), false, 0, 0},
                      PictureCase{"Empty", std::string(), false, 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PictureSize, MissingFileAndFolderAreNotMeasured)
{
    TempDir dir;
    int w = 0, h = 0;
    // A missing file, a folder and an empty name all give false.
    EXPECT_FALSE(GetPictureSize(WideString::FromUtf8(dir.file("none.png")), w, h));
    EXPECT_FALSE(GetPictureSize(WideString::FromUtf8(dir.path()), w, h));
    EXPECT_FALSE(GetPictureSize(WideString(), w, h));
}

struct FilterCase {
    const char *file;
    const char *filters;
    bool match;
};

class MediaFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(MediaFilter, ExtensionEqualsAPattern)
{
    // The message names both strings, so a failing case can be identified in the output.
    EXPECT_EQ(FileMatchesFilters(WideString::FromUtf8(GetParam().file), WideString::FromUtf8(GetParam().filters)),
              GetParam().match)
        << GetParam().file << " against " << GetParam().filters;
}

INSTANTIATE_TEST_SUITE_P(
    Files, MediaFilter,
    ::testing::Values(FilterCase{"/a/b.mp3", "Audio (*.mp3;*.wav)|*.mp3;*.wav", true},
                      FilterCase{"/a/b.WAV", "Audio|*.mp3; *.wav", true},
                      FilterCase{"/a/b.mp", "Audio|*.mp3;*.wav", false},
                      FilterCase{"/a/b.p3", "Audio|*.mp3", false},
                      FilterCase{"/a/b", "All|*.*", false},
                      FilterCase{"/a/b.txt", "All|*.*", false},
                      FilterCase{"/a.d/b", "Audio|*.d", false},
                      FilterCase{"/a/b.", "Audio|*.", false},
                      FilterCase{"(...)", "Audio|*.mp3", false},
                      FilterCase{"", "Audio|*.mp3", false},
                      FilterCase{"C:\\x\\clip.AVI", "Audio|*.mp3|Video|*.avi", true},
                      FilterCase{"/a/b.jpg", "Images|*.jpg;*.png", true}));

TEST(POIPropertyTable, RowsAndButtonNumberRows)
{
    // The table's fixed size, 28, is also the first index outside it, as the last line of the test
    // checks with POIPropertyChoiceSection.
    ASSERT_EQ(POIProperties.size(), 28u);
    EXPECT_EQ(WideString(POIProperties[prTitle].Key), WideString(u"Title"));
    EXPECT_EQ(POIProperties[prAudioFile].Kind, etEditButton);
    EXPECT_EQ(POIProperties[prSyncCodeMax].Kind, etComboBox);
    EXPECT_EQ(WideString(POIProperties[prNoRemoteControl].Key), WideString(u"NoRemoteControl"));
    // Only rows 9 to 13, 21 and 24 are button-number rows; every other index must say no.
    for (int r = 0; r < 28; ++r)
        EXPECT_EQ(IsButtonNumberRow(r), (r >= 9 && r <= 13) || r == 21 || r == 24) << r;
    EXPECT_EQ(POIPropertyChoiceSection(prLoop), WideString(u"FrameEditPOIs::ValueEditor::Loop"));
    EXPECT_EQ(POIPropertyChoiceSection(28), WideString());
}
