// The 1-bit picture: pixels, page-aligned and unaligned copies against a
// pixel-by-pixel reference, glyphs, texts, text blocks and the conversion
// for the screen.
#include "devicefonts.h"

#include "platform/vcl/graphics.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace devicefonts;

namespace {

// Seeded, so each call with the same seed and size gives the same pixels, each 0 or 1 from the
// generator's low bit.
void randomFill(TCalyraPicture &p, unsigned seed)
{
    std::mt19937 rng(seed);
    for (int y = 0; y < p.GetHeight(); ++y)
        for (int x = 0; x < p.GetWidth(); ++x)
            p.SetPixel(x, y, int(rng() & 1));
}

// The copy as the rule says, one pixel at a time, on rows of "#" and ".".
std::vector<std::string> referenceCopy(std::vector<std::string> dest, const TCalyraPicture &src, int X, int Y,
                                       TRect r, bool Xor)
{
    // The source rectangle is first clipped to the source picture; rows and columns outside it are
    // never read.
    for (int sy = std::max(r.Top, 0); sy < std::min(r.Bottom, src.GetHeight()); ++sy)
        for (int sx = std::max(r.Left, 0); sx < std::min(r.Right, src.GetWidth()); ++sx) {
            // The offset is taken from the rectangle's own corner, not the clipped one: with Left
            // -4 and X 0, source column 0 lands at column 4.
            const int dx = X + sx - r.Left, dy = Y + sy - r.Top;
            // Destination pixels off the picture are skipped one by one.
            if (dy < 0 || dy >= int(dest.size()) || dx < 0 || dx >= int(dest[0].size()))
                continue;
            bool on = src.GetPixel(sx, sy);
            if (Xor)
                on = on != (dest[size_t(dy)][size_t(dx)] == '#');
            dest[size_t(dy)][size_t(dx)] = on ? '#' : '.';
        }
    return dest;
}

} // namespace

TEST(CalyraPictureTest, ConstructorsFillOrCopyThePages)
{
    TCalyraPicture full(5, 9, 1);
    // Nine rows need two pages of eight, each page one byte per column: 5 * 2 = 10 bytes.
    ASSERT_EQ(full.GetData().size(), 5u * 2u);
    EXPECT_TRUE(full.GetPixel(4, 8));
    // Reads outside the picture report unset instead of failing.
    EXPECT_FALSE(full.GetPixel(5, 8));
    EXPECT_FALSE(full.GetPixel(-1, 0));
    // A fill value of 7 does not set the pixels.
    TCalyraPicture clear(5, 9, 7);
    EXPECT_FALSE(clear.GetPixel(0, 0));

    // Bytes run page by page, one per column, bit 0 at the top: page 0 gives row 0 of column 0
    // (0x01) and row 7 of column 1 (0x80); page 1 gives row 8 of column 1.
    const uint8_t bits[] = {0x01, 0x80, 0x00, 0x01};  // 2 x 9: two pages
    TCalyraPicture built(bits, 2, 9);
    EXPECT_EQ(Rows(built), (std::vector<std::string>{"#.", "..", "..", "..", "..", "..", "..", ".#", ".#"}));

    // A negative width yields an empty picture, and the drawing calls below must do nothing on it.
    TCalyraPicture none(-3, 4, 1);
    EXPECT_EQ(none.GetWidth(), 0);
    EXPECT_TRUE(none.GetData().empty());
    none.SetPixel(0, 0, 1);
    none.DrawTextBlock(u"x", 16, 1, 1, 1, 1);
}

TEST(CalyraPictureTest, SetPixelModesAndVerticalLines)
{
    TCalyraPicture p(3, 10, 0);
    p.SetPixel(1, 9, 1);
    EXPECT_TRUE(p.GetPixel(1, 9));
    // Mode 2 leaves an already set pixel set.
    p.SetPixel(1, 9, 2);
    EXPECT_TRUE(p.GetPixel(1, 9));
    p.SetPixel(1, 9, 0);
    EXPECT_FALSE(p.GetPixel(1, 9));
    // Both writes fall just outside the 3 x 10 picture and change nothing.
    p.SetPixel(3, 0, 1);
    p.SetPixel(0, 10, 1);
    EXPECT_EQ(Rows(p), std::vector<std::string>(10, "..."));

    // The endpoints may come in either order and are clipped: rows 12 down to 7 leave rows 7 to 9
    // drawn.
    p.DrawLine(2, 12, 2, 7, 1);
    p.DrawLine(0, -5, 0, 1, 1);
    // Only vertical lines are drawn by this call.
    p.DrawLine(0, 0, 2, 0, 1);  // not vertical: nothing
    EXPECT_EQ(Rows(p), (std::vector<std::string>{"#..", "#..", "...", "...", "...", "...", "...", "..#", "..#", "..#"}));
}

TEST(CalyraPictureTest, BorrowedBufferIsLeftAlone)
{
    TCalyraPicture p(8, 16, 1);
    // With Borrowed set, Clear, SetPixel and Draw must all leave the bits as they were.
    p.Borrowed = true;
    p.Clear();
    p.SetPixel(0, 0, 0);
    TCalyraPicture blank(8, 16, 0);
    p.Draw(0, 0, &blank, false);
    EXPECT_EQ(Rows(p), std::vector<std::string>(16, "########"));
}

struct RectCase {
    const char *what;
    TRect rect;
};

TEST(CalyraPictureTest, CopyAndXorAtEveryOffsetAgreeWithTheReference)
{
    TCalyraPicture src(21, 27, 0);
    randomFill(src, 7);
    const std::vector<RectCase> rects = {
        {"whole", TRect{0, 0, 21, 27}},
        {"aligned inner", TRect{3, 8, 17, 24}},
        {"unaligned inner", TRect{2, 5, 19, 22}},
        {"beyond the source on every side", TRect{-4, -11, 30, 40}},
    };
    unsigned seed = 100;
    for (const auto &rc : rects)
        for (int xor_ = 0; xor_ < 2; ++xor_)
            for (int dy = -9; dy <= 9; ++dy)
                for (int dx = -9; dx <= 9; ++dx) {
                    TCalyraPicture dest(26, 30, 0);
                    // A fresh seed per case gives each destination different background bits,
                    // which matters for Xor.
                    randomFill(dest, ++seed);
                    const auto expected = referenceCopy(Rows(dest), src, dx, dy, rc.rect, xor_ != 0);
                    dest.DrawRect(dx, dy, &src, rc.rect, xor_ != 0);
                    // The failure message names the rectangle, the mode and the offset, so the
                    // first mismatch can be replayed.
                    ASSERT_EQ(Rows(dest), expected) << rc.what << " xor=" << xor_ << " at " << dx << "," << dy;
                }
}

TEST(CalyraPictureTest, PageAlignedRowsMoveWholeBytes)
{
    // Both rows page-aligned and 8 rows left: the byte is copied as it is.
    TCalyraPicture src(4, 16, 0);
    randomFill(src, 3);
    TCalyraPicture dest(4, 16, 1);
    // Source rows 0 to 7 are page 0 and destination rows 8 to 15 are page 1, so each destination
    // byte at 4 + x must equal source byte x.
    dest.DrawRect(0, 8, &src, TRect{0, 0, 4, 8}, false);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(dest.GetData()[size_t(4 + x)], src.GetData()[size_t(x)]);
}

TEST(CalyraPictureTest, DrawIntoItselfReadsTheOriginal)
{
    TCalyraPicture p(4, 4, 0);
    p.SetPixel(0, 0, 1);
    // The copy must read the picture as it was before drawing: a row-by-row copy of the updated
    // picture would smear the lit pixel down the whole diagonal.
    p.Draw(1, 1, &p, false);
    EXPECT_EQ(Rows(p), (std::vector<std::string>{"#...", ".#..", "....", "...."}));
}

TEST_F(DeviceFontsTest, GlyphBitsAreReadColumnByColumn)
{
    // Three glyphs for 'a', 'b' and 'c': three columns, none, and two columns, five rows tall.
    Load({{"f.vrf", Build(u'a', 5,
                          {{"#..", ".#.", "..#", "#.#", "###"},
                           {},
                           {"##", "..", "##", "..", "#."}})}});
    TCalyraPicture p(8, 7, 1);
    // Three columns plus spacing 2 make the advance of 5; the columns after the glyph are cleared
    // over its height.
    EXPECT_EQ(p.DrawChar(1, 1, u'a', 5, 2), 5);
    EXPECT_EQ(p.DrawChar(5, 1, u'b', 5, 2), 2);  // width 0: only the cleared column
    EXPECT_EQ(p.DrawChar(6, 2, u'c', 5, 0), 2);  // its cleared column is outside
    EXPECT_EQ(Rows(p), (std::vector<std::string>{
                           "########",
                           "##....##",
                           "#.#...##",
                           "#..#....",
                           "##.#..##",
                           "####....",
                           "#######.",
                       }));
}

TEST_F(DeviceFontsTest, GlyphEdgeCases)
{
    Load({{"f.vrf", Build(u'A', 4, {{"#..#", "#..#", "#..#", "####"}})}});
    // Left of the picture: only the columns from the left edge, each in place.
    TCalyraPicture left(4, 4, 0);
    // Columns left of x = 0 are dropped: only the glyph's right column lands on column 0, while
    // the advance stays 4 + 1.
    EXPECT_EQ(left.DrawChar(-3, 0, u'A', 4, 1), 5);
    EXPECT_EQ(Rows(left), (std::vector<std::string>{"#...", "#...", "#...", "#..."}));
    // Rows ending exactly at the bottom.
    TCalyraPicture bottom(5, 6, 0);
    EXPECT_EQ(bottom.DrawChar(0, 2, u'A', 4, 1), 5);
    EXPECT_EQ(Rows(bottom), (std::vector<std::string>{".....", ".....", "#..#.", "#..#.", "#..#.", "####."}));
    // At Y equal to the height: nothing drawn, but it advances.
    TCalyraPicture p(12, 6, 0);
    // Starting on the row just past the picture still reports the advance.
    EXPECT_EQ(p.DrawChar(0, 6, u'A', 4, 1), 5);
    EXPECT_EQ(p.DrawText(0, 6, u"A", 4, 1), 5);
    EXPECT_EQ(Rows(p), std::vector<std::string>(6, "............"));
    // Below the height, or the band wholly above: 0.
    EXPECT_EQ(p.DrawChar(0, 7, u'A', 4, 1), 0);
    // At -4 the four rows lie wholly above the picture; at -3 only the glyph's bottom row reaches
    // row 0.
    EXPECT_EQ(p.DrawChar(0, -4, u'A', 4, 1), 0);
    EXPECT_EQ(p.DrawText(0, -4, u"AA", 4, 1), 0);
    EXPECT_EQ(p.DrawChar(0, -3, u'A', 4, 1), 5);
    EXPECT_EQ(Rows(p)[0], "####........");
    // No character at all.
    EXPECT_EQ(p.DrawChar(0, 0, 0xFEFF, 4, 1), 0);
    // A character no font holds: nothing drawn, the spacing only.
    TCalyraPicture q(5, 6, 1);
    // The picture stays filled: the spacing columns of a missing character are not cleared.
    EXPECT_EQ(q.DrawChar(0, 0, u'Z', 4, 3), 3);
    EXPECT_EQ(Rows(q), std::vector<std::string>(6, "#####"));
}

TEST_F(DeviceFontsTest, DrawTextStopsAfterTheCharacterThatReachesTheWidth)
{
    Load({{"f.vrf", Build(u'A', 4, {Solid(4, 4)})}});
    struct Case {
        int x;
        const char16_t *text;
        int result;
        const char *row;
    };
    const Case cases[] = {
        {0, u"AAAAA", 15, "####.####.####.####."},  // the fourth reaches 20: stop
        {0, u"AA", 10, "####.####..........."},       // ended first: the whole sum
        {3, u"AAA", 15, "...####.####.####..."},      // 3 + 15 = 18: all three
        {6, u"AAA", 10, "......####.####.####"},      // 6 + 15 = 21: the third stops it
        {25, u"AA", 0, "...................."},        // starts beyond the width
    };
    for (const auto &c : cases) {
        // A fresh picture per case, 20 columns wide, so the rows compare independently.
        TCalyraPicture p(20, 4, 0);
        EXPECT_EQ(p.DrawText(c.x, 0, c.text, 4, 1), c.result) << c.x;
        EXPECT_EQ(Rows(p)[0], c.row) << c.x;
    }
}

TEST_F(DeviceFontsTest, TextBlockLaysOutLinesAndAlignments)
{
    // 'A' is two columns wide and 'B' four, three rows tall; the '_' of font 12 is only there for
    // measuring missing characters.
    Load({{"f.vrf", Build(u'A', 3, {Solid(2, 3), Solid(4, 3)})},
          {"u.vrf", Build(u'_', 12, {Solid(3, 12)})}});
    struct Case {
        const char *what;
        const char16_t *text;
        int h, v;
        std::vector<std::string> rows;
    };
    // Centred: 'A' measures 2 + 1 = 3 and starts at (10 - 3) / 2 = 3, 'B' measures 5 and starts at
    // 2; right-aligned they start at 10 - 3 = 7 and 10 - 5 = 5.
    const std::vector<Case> cases = {
        {"two lines centred", u"A\r\nB", 1, 1,
         {"..........", "..........", "...##.....", "...##.....", "...##.....", "..........",
          "..####....", "..####....", "..####....", "..........", "..........", ".........."}},
        {"top left", u"AB", 0, 0,
         {"##.####...", "##.####...", "##.####...", "..........", "..........", "..........",
          "..........", "..........", "..........", "..........", "..........", ".........."}},
        {"bottom right, empty line keeps its place", u"A\r\n\r\nB", 2, 2,
         {"..........", ".......##.", ".......##.", ".......##.", "..........", "..........",
          "..........", "..........", "..........", ".....####.", ".....####.", ".....####."}},
        // Five lines laid out (the first above the picture): the text after
        // the fourth CR is dropped.
        {"at most five lines", u"A\r\nA\r\nA\r\nA\r\nA\r\nA", 0, 1,
         {"##........", "##........", "##........", "..........", "##........", "##........",
          "##........", "..........", "##........", "##........", "##........", ".........."}},
    };
    for (const auto &c : cases) {
        TCalyraPicture p(10, 12, 0);
        p.DrawTextBlock(c.text, 3, 1, 1, c.h, c.v);
        EXPECT_EQ(Rows(p), c.rows) << c.what;
    }
}

TEST_F(DeviceFontsTest, TextBlockStaysInsideTheTextAfterALoneOrFinalCR)
{
    Load({{"f.vrf", Build(u'A', 2, {Solid(1, 2), Solid(2, 2), Solid(3, 2)})}});
    // A final CR: one more, empty, line. A CR without LF: the next line
    // still begins two characters on.
    TCalyraPicture p(6, 8, 0);
    // The final CR adds an empty second line, which moves the first up when centred, but at the
    // top left only 'A' shows.
    p.DrawTextBlock(u"A\r", 2, 1, 1, 0, 0);
    EXPECT_EQ(Rows(p), (std::vector<std::string>{"#.....", "#.....", "......", "......", "......", "......",
                                                  "......", "......"}));
    TCalyraPicture q(6, 8, 0);
    // After the lone CR the next line starts two characters on, skipping 'B', so it holds only
    // 'C', three columns wide.
    q.DrawTextBlock(u"A\rBC", 2, 1, 1, 0, 0);
    EXPECT_EQ(Rows(q), (std::vector<std::string>{"#.....", "#.....", "......", "###...", "###...", "......",
                                                  "......", "......"}));
    TCalyraPicture r(6, 8, 1);
    // A text of just a CR draws nothing and leaves the filled picture untouched.
    r.DrawTextBlock(u"\r", 2, 1, 1, 1, 1);
    EXPECT_EQ(Rows(r), std::vector<std::string>(8, "######"));
}

TEST_F(DeviceFontsTest, MissingCharactersArePlacedAsWiderThanDrawn)
{
    // "?" is missing: measured as "_" of font 12 + 1 = 5, drawn as 1.
    Load({{"f.vrf", Build(u'A', 2, {Solid(2, 2)})}, {"u.vrf", Build(u'_', 12, {Solid(4, 12)})}});
    TCalyraPicture p(12, 2, 0);
    p.DrawTextBlock(u"?A", 2, 1, 0, 1, 0);
    // Width 5 + 3 = 8: x = 2; "?" advances 1, "A" at 3.
    EXPECT_EQ(Rows(p)[0], "...##.......");
}

TEST(CalyraPictureTest, StretchDrawToShowsSharpBlackAndWhitePixels)
{
    TCalyraPicture p(3, 2, 0);
    p.SetPixel(0, 0, 1);
    p.SetPixel(2, 1, 1);
    for (int scale : {1, 2}) {
        TBitmap bmp;
        // A one-pixel border on every side checks that nothing is painted outside the target
        // rectangle.
        bmp.SetSize(3 * scale + 2, 2 * scale + 2);
        p.StretchDrawTo(bmp.Canvas(), TRect{1, 1, 1 + 3 * scale, 1 + 2 * scale});
        for (int y = 0; y < bmp.GetHeight(); ++y)
            for (int x = 0; x < bmp.GetWidth(); ++x) {
                const bool inside = x >= 1 && y >= 1 && x < 1 + 3 * scale && y < 1 + 2 * scale;
                // Each bitmap pixel maps back to a source pixel by integer division by the scale,
                // so every source pixel becomes a sharp square.
                const bool lit = inside && p.GetPixel((x - 1) / scale, (y - 1) / scale);
                // Set pixels must come out black and all others, the border included, white; the
                // mask ignores alpha.
                EXPECT_EQ(bmp.PixelARGB(x, y) & 0xFFFFFF, lit ? 0u : 0xFFFFFFu)
                    << "scale " << scale << " at " << x << "," << y;
            }
    }
}
