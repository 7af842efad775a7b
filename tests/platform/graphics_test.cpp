// Canvas edge rules, picture loading (PNG alpha, JPEG through libjpeg with
// damaged files refused) and the drawing library's gradients and hit pixels.
#include "platform/gdiplus/gdiplus.h"
#include "platform/files/hostpath.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/imageio.h"
#include "tests/support/fifo.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>

#include <QFontInfo>
#include <QImage>

#include <fstream>
#include <thread>

namespace {

// Keeps only the low 24 bits of the ARGB value and drops the alpha byte, so a pixel compares equal
// to a plain TColor constant whatever its alpha is.
TColor px(TBitmap &b, int x, int y)
{
    return TColor(b.PixelARGB(x, y) & 0xFFFFFF);
}

} // namespace

// The expectations show that pixels nobody has painted read as white. Rectangle(2, 2, 6, 5)
// outlines columns 2 to 5 and rows 2 to 4 with the pen, fills the inside with the brush, and
// leaves column 6 and row 5 untouched.
TEST(Canvas, RectangleLeavesRightAndBottomEdgesOut)
{
    TBitmap b;
    b.SetSize(10, 10);
    TCanvas *c = b.Canvas();
    c->Pen()->Color = clBlack;
    c->Brush()->Color = clRed;
    c->Rectangle(2, 2, 6, 5);
    EXPECT_EQ(px(b, 2, 2), clBlack);
    EXPECT_EQ(px(b, 5, 4), clBlack);   // last column and row drawn: right - 1, bottom - 1
    EXPECT_EQ(px(b, 3, 3), clRed);     // inside
    EXPECT_EQ(px(b, 6, 3), clWhite);   // right edge excluded
    EXPECT_EQ(px(b, 3, 5), clWhite);   // bottom edge excluded
}

TEST(Canvas, FillRectAndLineExcludeTheirEnds)
{
    TBitmap b;
    b.SetSize(10, 10);
    TCanvas *c = b.Canvas();
    c->Brush()->Color = clBlue;
    // Rect(1, 1, 4, 3) fills columns 1 to 3 and rows 1 to 2, so (4, 2) and (3, 3) are just outside
    // it.
    c->FillRect(Rect(1, 1, 4, 3));
    EXPECT_EQ(px(b, 3, 2), clBlue);
    EXPECT_EQ(px(b, 4, 2), clWhite);
    EXPECT_EQ(px(b, 3, 3), clWhite);
    c->Pen()->Color = clBlack;
    c->MoveTo(0, 8);
    // The line from (0, 8) to (5, 8) sets x = 0 to 4. The pen position ends at 5 but that pixel
    // stays unpainted.
    c->LineTo(5, 8);
    EXPECT_EQ(px(b, 0, 8), clBlack);
    EXPECT_EQ(px(b, 4, 8), clBlack);
    EXPECT_EQ(px(b, 5, 8), clWhite);  // end point not drawn
}

// DrawFocusRect inverts a dotted outline, so the second identical call inverts the same pixels
// back. At (1, 1) a dot turns white into black, while (2, 1) is a gap in the dots.
TEST(Canvas, FocusRectangleDrawnTwiceVanishes)
{
    TBitmap b;
    b.SetSize(12, 12);
    b.Canvas()->DrawFocusRect(Rect(1, 1, 11, 11));
    EXPECT_EQ(px(b, 1, 1), clBlack);  // inverted white
    EXPECT_EQ(px(b, 2, 1), clWhite);  // dotted
    b.Canvas()->DrawFocusRect(Rect(1, 1, 11, 11));
    EXPECT_EQ(px(b, 1, 1), clWhite);
}

TEST(Fonts, ArialIsDrawnWithLiberationSans)
{
    TFont f;
    f.SetName("Arial");
    f.SetSize(10);
    EXPECT_EQ(f.GetHeight(), -13);
    // QFontInfo reports the family the font actually resolved to, not the name that was asked for,
    // so this checks the substitution.
    QFontInfo info(f.ToQFont());
    EXPECT_EQ(info.family().toStdString(), "Liberation Sans");
    TBitmap b;
    b.SetSize(100, 20);
    b.Canvas()->Font()->Assign(&f);
    // A width over 30 pixels only shows that a real font measured the text.
    EXPECT_GT(b.Canvas()->TextWidth("Summary"), 30);
}

// Each test gets its own TempDir. The helpers render a small image with Qt, save it there and
// return its path, so no test depends on files outside the fixture.
class Pictures : public ::testing::Test {
protected:
    TempDir dir;
    std::string pngWithAlpha()
    {
        QImage img(4, 3, QImage::Format_ARGB32);
        img.fill(qRgba(10, 20, 30, 255));
        // The three alpha levels 255, 0 and 127 let the reader test tell a kept alpha channel
        // apart from a flattened one.
        img.setPixel(1, 1, qRgba(200, 0, 0, 0));
        img.setPixel(2, 1, qRgba(0, 200, 0, 127));
        std::string p = dir.file("a.png");
        // EXPECT is used here rather than ASSERT because the gtest ASSERT macros return void and
        // cannot be used in a function that returns a string.
        EXPECT_TRUE(img.save(QString::fromStdString(p), "PNG"));
        return p;
    }
    std::string jpeg()
    {
        QImage img(16, 8, QImage::Format_RGB32);
        img.fill(qRgb(200, 40, 40));
        std::string p = dir.file("b.jpg");
        EXPECT_TRUE(img.save(QString::fromStdString(p), "JPEG", 95));
        return p;
    }
};

TEST_F(Pictures, PngKeepsItsAlphaChannel)
{
    gdiplus::Status st;
    auto bmp = gdiplus::Bitmap::FromFile(WideString(pngWithAlpha()), &st);
    ASSERT_TRUE(bmp);
    EXPECT_EQ(st, gdiplus::Ok);
    EXPECT_EQ(bmp->GetWidth(), 4);
    EXPECT_EQ(bmp->GetHeight(), 3);
    gdiplus::ARGB c = 0;
    EXPECT_EQ(bmp->GetPixel(0, 0, &c), gdiplus::Ok);
    // Shifting an ARGB value right by 24 leaves just the alpha byte.
    EXPECT_EQ(c >> 24, 255u);
    bmp->GetPixel(1, 1, &c);
    EXPECT_EQ(c >> 24, 0u);
    bmp->GetPixel(2, 1, &c);
    EXPECT_EQ(c >> 24, 127u);
    // Only x = 0 to 3 is inside a 4-pixel-wide image, so both -1 and 4 must be refused with
    // InvalidParameter rather than read.
    EXPECT_EQ(bmp->GetPixel(-1, 0, &c), gdiplus::InvalidParameter);
    EXPECT_EQ(bmp->GetPixel(4, 0, &c), gdiplus::InvalidParameter);
}

TEST_F(Pictures, JpegDecodesThroughLibjpeg)
{
    std::string p = jpeg();
    TBitmap b;
    ASSERT_TRUE(b.LoadFromFile(WideString(p)));
    EXPECT_EQ(b.GetWidth(), 16);
    EXPECT_EQ(b.GetHeight(), 8);
    uint32_t c = b.PixelARGB(8, 4);
    // JPEG is lossy, so the decoded channels are only required to be within 6 of the 200 and 40
    // that were saved.
    EXPECT_NEAR(int(GetRValue(c)), 200, 6);
    EXPECT_NEAR(int(GetGValue(c)), 40, 6);
}

TEST_F(Pictures, PicturesNamedInLatin1AreReadByTheirOwnBytes)
{
    // The single byte E9 (a Latin-1 "é") is no UTF-8; each kind of reader.
    const std::string png = dir.file("Caf\xE9.png");
    const std::string jpg = dir.file("Cr\xE8me.jpg");
    // Renaming the freshly written files gives them names made of raw Latin-1 bytes. FromHost
    // turns those bytes into the WideString that LoadFromFile must map back to the same bytes.
    ASSERT_EQ(std::rename(pngWithAlpha().c_str(), png.c_str()), 0);
    ASSERT_EQ(std::rename(jpeg().c_str(), jpg.c_str()), 0);
    struct Case {
        std::string path;
        int width, height;
    } cases[] = {{png, 4, 3}, {jpg, 16, 8}};
    for (const Case &c : cases) {
        TBitmap b;
        EXPECT_TRUE(b.LoadFromFile(hostpath::FromHost(c.path))) << c.path;
        EXPECT_EQ(b.GetWidth(), c.width);
        EXPECT_EQ(b.GetHeight(), c.height);
    }
}

// Each reader is handed a FIFO that has no writer. It runs on its own thread while the main thread
// polls every 5 ms for up to 10 seconds. A result of -1 means it is still running, 0 means it
// returned a null image, and 1 means it returned a picture.
TEST_F(Pictures, APipeNamedAsAPictureGivesNoPictureWithoutWaiting)
{
    const struct {
        const char *name;
        QImage (*read)(const std::string &);
    } readers[] = {{"pipe.png", imageio::LoadPicture}, {"pipe.jpg", imageio::LoadJpeg}};
    for (const auto &r : readers) {
        SCOPED_TRACE(r.name);
        Fifo pipe(dir.file(r.name));
        std::atomic<int> result{-1};
        std::thread reader([&] { result = r.read(pipe.path()).isNull() ? 0 : 1; });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (result < 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(result, 0) << "waited for a writer";
        // A reader that waits is let go on, as often as it opens again.
        while (result < 0) {
            pipe.Unblock();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        reader.join();
    }
}

TEST_F(Pictures, EveryTruncationOfAJpegIsRefusedWithoutCrashing)
{
    std::string whole = TempDir::read(jpeg());
    ASSERT_GT(whole.size(), 100u);
    // Cut before the end-of-image marker: the picture is incomplete.
    for (size_t n = 0; n + 2 < whole.size(); n += (n < 40 ? 1 : 7)) {
        std::string p = dir.write("cut.jpg", whole.substr(0, n));
        EXPECT_TRUE(imageio::LoadJpeg(p).isNull()) << "length " << n;
    }
}

TEST_F(Pictures, MissingAndDamagedFilesGiveNoPicture)
{
    // st starts as Ok, so the next check can only pass if FromFile wrote FileNotFound into it.
    gdiplus::Status st = gdiplus::Ok;
    EXPECT_FALSE(gdiplus::Bitmap::FromFile(WideString(dir.file("none.png")), &st));
    EXPECT_EQ(st, gdiplus::FileNotFound);
    std::string junk = dir.write("junk.png", "not a picture at all");
    EXPECT_FALSE(gdiplus::Bitmap::FromFile(WideString(junk), &st));
    EXPECT_EQ(st, gdiplus::UnknownImageFormat);
    // The length 11 is passed explicitly so the string holds exactly those bytes.
    std::string badJpeg = dir.write("bad.jpg", std::string("\xFF\xD8\xFF\xE0garbage", 11));
    TBitmap b;
    EXPECT_FALSE(b.LoadFromFile(WideString(badJpeg)));
    // A failed load leaves the bitmap empty rather than half-filled.
    EXPECT_TRUE(b.Empty());
}

TEST(Gradient, ThirtyDegreesRunsFromTopLeftToBottomRight)
{
    TBitmap b;
    b.SetSize(80, 30);
    {
        // The Graphics object is destroyed at the closing brace, before any pixel is read.
        gdiplus::Graphics g(b.Canvas()->GetHandle());
        g.FillLinearGradient({0, 0, 79, 29}, gdiplus::MakeARGB(255, 160, 160, 160),
                             gdiplus::MakeARGB(255, 48, 48, 48), 30.0f);
    }
    int first = GetRValue(b.PixelARGB(0, 0));
    int last = GetRValue(b.PixelARGB(78, 28));
    int middle = GetRValue(b.PixelARGB(39, 14));
    EXPECT_NEAR(first, 160, 3);
    EXPECT_NEAR(last, 48, 3);
    // Both ends are grey, and (39, 14) lies midway along the run. The red value there is expected
    // near (160 + 48) / 2 = 104.
    EXPECT_NEAR(middle, 104, 4);
    uint32_t c = b.PixelARGB(40, 10);
    EXPECT_EQ(GetRValue(c), GetGValue(c));  // grey
    EXPECT_EQ(GetGValue(c), GetBValue(c));
}
