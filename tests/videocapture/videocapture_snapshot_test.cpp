// Snapshots of the synthetic camera: the BMP file byte by byte, drawing on a
// device context, and the refused cases.
#include "videocapture_support.h"

#include "platform/vcl/graphics.h"
#include "tests/support/tempdir.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

std::vector<uint8_t> ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t U32(const std::vector<uint8_t> &b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

uint16_t U16(const std::vector<uint8_t> &b, size_t at)
{
    return uint16_t(b[at] | b[at + 1] << 8);
}

// The snapshot file's pixel at (x, y), y counted from the top, as $00RRGGBB.
uint32_t BmpPixel(const std::vector<uint8_t> &b, int width, int height, int x, int y)
{
    const size_t row = (size_t(width) * 3 + 3) & ~size_t(3);
    const size_t at = 54 + size_t(height - 1 - y) * row + size_t(x) * 3;
    return uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 1]) << 8 | b[at];
}

} // namespace

TEST_F(CaptureTest, SnapshotFileHasTheBitmapHeadersAndExactlyOneFrame)
{
    TempDir dir;
    ASSERT_TRUE(ZVCInitialize(wnd));
    const std::string path = dir.file("shot.bmp");
    ASSERT_TRUE(ZVCTakeSnapshot(path.c_str(), nullptr));
    const std::vector<uint8_t> b = ReadFile(path);
    // 162 pixels of 3 bytes are 486 bytes, padded to 488 per row.
    const size_t frame = 488 * 120;
    ASSERT_EQ(b.size(), 54 + frame);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(U32(b, 2), 54 + frame);
    EXPECT_EQ(U16(b, 6), 0);
    EXPECT_EQ(U16(b, 8), 0);
    EXPECT_EQ(U32(b, 10), 54u);
    EXPECT_EQ(U32(b, 14), 40u);
    EXPECT_EQ(U32(b, 18), 162u);
    EXPECT_EQ(U32(b, 22), 120u);  // positive: bottom-up rows
    EXPECT_EQ(U16(b, 26), 1);
    EXPECT_EQ(U16(b, 28), 24);
    for (size_t at = 30; at < 54; at += 4)
        EXPECT_EQ(U32(b, at), 0u) << "offset " << at;
    // Colour bars: light grey at the top left, yellow next to it; the padding is 0.
    const uint32_t topLeft = BmpPixel(b, 162, 120, 2, 2);
    EXPECT_GT(topLeft & 0xFF, 150u);
    EXPECT_EQ(topLeft & 0xFF, (topLeft >> 16) & 0xFF);
    const uint32_t yellow = BmpPixel(b, 162, 120, 162 / 7 + 3, 2);
    EXPECT_GT(yellow >> 16, 150u);
    EXPECT_GT((yellow >> 8) & 0xFF, 150u);
    EXPECT_LT(yellow & 0xFF, 60u);
    EXPECT_EQ(b[54 + 486], 0);
    EXPECT_EQ(b[54 + 487], 0);
}

TEST_F(CaptureTest, SnapshotOnADeviceContextMatchesTheFile)
{
    TempDir dir;
    ASSERT_TRUE(ZVCInitialize(wnd));
    TBitmap bitmap;
    bitmap.SetSize(170, 130);
    const std::string path = dir.file("shot.bmp");
    ASSERT_TRUE(ZVCTakeSnapshot(path.c_str(), bitmap.Canvas()->GetHandle()));
    const std::vector<uint8_t> b = ReadFile(path);
    ASSERT_EQ(b.size(), 54u + 488 * 120);
    // Drawn 1:1 at the top left corner; the rest of the bitmap is untouched.
    for (int y : {0, 59, 119})
        for (int x : {0, 40, 100, 161})
            EXPECT_EQ(bitmap.PixelARGB(x, y) & 0xFFFFFF, [&] {
                const uint32_t rgb = BmpPixel(b, 162, 120, x, y);
                // $AABBGGRR from $RRGGBB
                return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | rgb >> 16;
            }()) << x << "," << y;
    EXPECT_EQ(bitmap.PixelARGB(165, 10) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(bitmap.PixelARGB(10, 125) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(CaptureTest, SnapshotWithNeitherFileNorContextWaitsForAFrame)
{
    ASSERT_TRUE(ZVCInitialize(wnd));
    EXPECT_TRUE(ZVCTakeSnapshot(nullptr, nullptr));
    EXPECT_TRUE(ZVCTakeSnapshot("", nullptr));
}

TEST_F(CaptureTest, SnapshotPathMustFitItsBuffer)
{
    TempDir dir;
    ASSERT_TRUE(ZVCInitialize(wnd));
    // 259 bytes fit with the terminating zero; 260 do not.
    std::string longest = dir.path() + "/";
    longest += std::string(259 - longest.size() - 4, 'a') + ".bmp";
    ASSERT_EQ(longest.size(), 259u);
    EXPECT_TRUE(ZVCTakeSnapshot(longest.c_str(), nullptr));
    EXPECT_EQ(ReadFile(longest).size(), 54u + 488 * 120);
    std::string tooLong = dir.path() + "/";
    tooLong += std::string(260 - tooLong.size() - 4, 'b') + ".bmp";
    ASSERT_EQ(tooLong.size(), 260u);
    EXPECT_FALSE(ZVCTakeSnapshot(tooLong.c_str(), nullptr));
    EXPECT_FALSE(std::ifstream(tooLong).good());
    // Refused before any request: the next snapshot goes ahead.
    EXPECT_TRUE(ZVCTakeSnapshot("", nullptr));
}

TEST_F(CaptureTest, SnapshotIntoAMissingFolderFails)
{
    TempDir dir;
    ASSERT_TRUE(ZVCInitialize(wnd));
    EXPECT_FALSE(ZVCTakeSnapshot(dir.file("no/such/folder/shot.bmp").c_str(), nullptr));
    EXPECT_TRUE(ZVCTakeSnapshot("", nullptr));
}

TEST_F(CaptureTest, SnapshotAfterASmallerFormatHoldsOnlyTheSmallerFrame)
{
    TempDir dir;
    ASSERT_TRUE(ZVCInitialize(wnd));
    // A large frame first, so the frame buffer has grown to it.
    ASSERT_TRUE(ZVCTakeSnapshot(dir.file("large.bmp").c_str(), nullptr));
    dialogs.formatAnswer = 1;
    ASSERT_TRUE(ZVCOpenVideoFormatDialog(nullptr, true));
    TBitmap bitmap;
    bitmap.SetSize(100, 100);
    const std::string path = dir.file("small.bmp");
    ASSERT_TRUE(ZVCTakeSnapshot(path.c_str(), bitmap.Canvas()->GetHandle()));
    const std::vector<uint8_t> b = ReadFile(path);
    ASSERT_EQ(b.size(), 54u + 240 * 60);
    EXPECT_EQ(U32(b, 2), 54u + 240 * 60);
    EXPECT_EQ(U32(b, 18), 80u);
    EXPECT_EQ(U32(b, 22), 60u);
    // Only the 80 x 60 frame is drawn.
    EXPECT_EQ(bitmap.PixelARGB(85, 10) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_NE(bitmap.PixelARGB(75, 10) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(CaptureTest, SnapshotDrawingNeedsAnOwnerAndAFrame)
{
    // Before any capture, a null context is simply not drawn on.
    TBitmap bitmap;
    bitmap.SetSize(10, 10);
    EXPECT_FALSE(ZVCTakeSnapshot("", bitmap.Canvas()->GetHandle()));
    EXPECT_EQ(bitmap.PixelARGB(1, 1) & 0xFFFFFF, 0xFFFFFFu);
}
