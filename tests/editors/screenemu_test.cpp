// The device-screen preview: the built-in screens, the header with its
// title, every message kind, the product sizes, painting into a paint box
// and the shared font list behind several previews.
#include "devicefonts.h"

#include "editors/screenemu.h"
#include "editors/screenpictures.h"
#include "platform/files/hostpath.h"
#include "platform/vcl/extctrls.h"
#include "tests/support/shelldoubles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QWidget>

#include <filesystem>
#include <string>
#include <vector>

using namespace devicefonts;

namespace {

// A glyph of 16 rows whose top row is full and the rest an outline, so
// that a lost top row shows.
Glyph glyph16()
{
    // Every row starts as the 4-wide outline and rows 0 and 15 are then filled, so on the lit band
    // the title shows whether glyph row 0 was drawn, and the full last row darkens screen row 14
    // in the clipping test.
    Glyph g(16, "#..#");
    g[0] = "####";
    g[15] = "####";
    return g;
}

// The rows of a built-in picture.
std::vector<std::string> builtIn(const uint8_t *bits)
{
    // Rows gives one string per picture row, with '#' for a lit pixel and '.' for a dark one, as
    // every comparison below uses it.
    return Rows(TCalyraPicture(bits, ScreenPictureWidth, ScreenPictureHeight));
}

// The rows of Rows that hold a lit pixel.
std::vector<int> litRows(const std::vector<std::string> &rows)
{
    // Indices come out in ascending order, so front() and back() are the first and last lit rows.
    std::vector<int> out;
    for (size_t y = 0; y < rows.size(); ++y)
        if (rows[y].find('#') != std::string::npos)
            out.push_back(int(y));
    return out;
}

// Each test gets a program folder with three fonts in its fonts subfolder: A at height 16 built
// from glyph16, a 2-wide solid A at height 12 and a 3-wide solid '_' at height 12.
class ScreenEmuTest : public DeviceFontsTest {
protected:
    // Collects the message boxes the preview raises, so tests can check that none or exactly one
    // appeared.
    ShellDoubles shell;
    std::string previousFolder;
    void SetUp() override
    {
        // Saved before the switch so that TearDown can put the process-wide program folder back
        // for later tests.
        previousFolder = hostpath::ProgramFolder();
        hostpath::SetProgramFolder(dir.path());
        dir.write("fonts/a16.vrf", Build(u'A', 16, {glyph16()}));
        // With one column of spacing, a one-letter title in this font is 3 columns wide, as the
        // product-1 check uses.
        dir.write("fonts/a12.vrf", Build(u'A', 12, {Solid(2, 12)}));
        dir.write("fonts/u12.vrf", Build(u'_', 12, {Solid(3, 12)}));
    }
    void TearDown() override
    {
        // The folder is restored before the base class tears down.
        hostpath::SetProgramFolder(previousFolder);
        DeviceFontsTest::TearDown();
    }
};

} // namespace

TEST(ScreenPicturesTest, BuiltInScreensKeepToTheirRows)
{
    const auto idle = builtIn(ScreenIdlePicture);
    const auto lit = litRows(idle);
    for (int y = 0; y < 16; ++y)
        EXPECT_EQ(idle[size_t(y)], std::string(80, '#')) << y;
    ASSERT_FALSE(lit.empty());
    // Rows 0..15 are fully lit and fill lit[0..15], so lit[16] is the first lit row below the
    // band: 34.
    EXPECT_EQ(lit[16], 34);
    EXPECT_EQ(lit.back(), 54);
    for (int y : lit)
        EXPECT_TRUE(y < 16 || (y >= 34 && y <= 54)) << y;

    const auto startup = litRows(builtIn(ScreenStartupPicture));
    ASSERT_FALSE(startup.empty());
    EXPECT_EQ(startup.front(), 17);
    EXPECT_EQ(startup.back(), 115);
    // Records that row 93, the first row of the lower block, is lit; the find below pins row 28,
    // the end of the upper block.
    bool logo = false;
    for (int y : startup) {
        EXPECT_TRUE((y >= 17 && y <= 28) || (y >= 93 && y <= 115)) << y;
        logo = logo || y == 93;
    }
    EXPECT_TRUE(logo);
    EXPECT_TRUE(std::find(startup.begin(), startup.end(), 28) != startup.end());
}

TEST_F(ScreenEmuTest, NewPreviewShowsTheIdleScreenOfProduct5AndHoldsTheFonts)
{
    {
        TFormScreenEmu emu(nullptr);
        // One preview is one user of the shared list, and it loaded all three fonts in the folder.
        EXPECT_EQ(GetDeviceFontUsers(), 1);
        EXPECT_EQ(GetDeviceFontCount(), 3);
        // A new preview defaults to product 5, which gives an 80 by 126 screen and the 16-high
        // title font.
        EXPECT_EQ(emu.GetProduct(), 5);
        EXPECT_EQ(emu.GetTitleFont(), 16);
        ASSERT_EQ(emu.GetScreen()->GetWidth(), 80);
        ASSERT_EQ(emu.GetScreen()->GetHeight(), 126);
        EXPECT_EQ(Rows(*emu.GetScreen()), builtIn(ScreenIdlePicture));
        EXPECT_TRUE(shell.boxes.empty());
    }
    // Leaving the scope destroyed the only preview, so the user count and the font list both drop
    // to zero.
    EXPECT_EQ(GetDeviceFontUsers(), 0);
    EXPECT_EQ(GetDeviceFontCount(), 0);
}

TEST_F(ScreenEmuTest, ProductsSetTheScreenSizeAndTitleFont)
{
    struct Case {
        int product, width, height, font;
    };
    // Product 3 gives 128 by 64 and product 5 gives 80 by 126, both with font 16; every other
    // value tried, negative included, gives 100 by 64 with font 12.
    const Case cases[] = {{3, 128, 64, 16}, {5, 80, 126, 16}, {0, 100, 64, 12},
                          {1, 100, 64, 12}, {4, 100, 64, 12}, {-7, 100, 64, 12}};
    TFormScreenEmu emu(nullptr);
    // The title is set once before the loop, so each case also shows that a product change keeps
    // it.
    emu.SetTitle(nullptr, u"A");
    for (const auto &c : cases) {
        emu.SetProduct(nullptr, c.product);
        EXPECT_EQ(emu.GetScreen()->GetWidth(), c.width) << c.product;
        EXPECT_EQ(emu.GetScreen()->GetHeight(), c.height) << c.product;
        EXPECT_EQ(emu.GetTitleFont(), c.font) << c.product;
        EXPECT_EQ(emu.GetTitle(), u"A");
    }
}

TEST_F(ScreenEmuTest, TitleIsXoredOnTheBandAndFont16LosesItsTopRow)
{
    TFormScreenEmu emu(nullptr);
    emu.SetTitle(nullptr, u"A");
    // Width 4 + 1: x = (80 - 5) / 2 = 37; the glyph's rows 1..15 land on
    // screen rows 0..14, its top row above the screen.
    auto expected = builtIn(ScreenIdlePicture);
    // Glyph row 0 is skipped because it would land on screen row -1; the band is lit everywhere,
    // so XOR turns each lit glyph cell dark.
    for (int r = 1; r < 16; ++r)
        for (int c = 0; c < 4; ++c)
            if (glyph16()[size_t(r)][size_t(c)] == '#')
                expected[size_t(r - 1)][size_t(37 + c)] = '.';
    EXPECT_EQ(Rows(*emu.GetScreen()), expected);

    // Font 12 on a 100-wide screen: the idle picture at column 10, the
    // title at x = (100 - 3) / 2 = 48 from row 3 down.
    emu.SetProduct(nullptr, 1);
    const auto rows = Rows(*emu.GetScreen());
    const auto idle = builtIn(ScreenIdlePicture);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 100; ++x) {
            // The band fills rows 0..15 across the whole width; below it, columns outside 10..89
            // stay dark.
            bool on = y < 16 || (x >= 10 && x < 90 && idle[size_t(y)][size_t(x - 10)] == '#');
            // The solid 2-wide glyph covers its twelve rows, 3..14, and inverts whatever lay under
            // it.
            if (y >= 3 && y < 15 && (x == 48 || x == 49))
                on = !on;
            ASSERT_EQ(rows[size_t(y)][size_t(x)], on ? '#' : '.') << x << "," << y;
        }
    }
}

TEST_F(ScreenEmuTest, TitleWiderThanTheScreenIsClippedOnBothSides)
{
    TFormScreenEmu emu(nullptr);
    // 30 glyphs of advance 5 = 150: starts at (80 - 150) / 2 = -35.
    emu.SetTitle(nullptr, WideString(u'A', 30));
    const auto rows = Rows(*emu.GetScreen());
    // Glyph k covers columns -35 + 5k .. -32 + 5k: column 0 is glyph 7's
    // column 0 (an outline), column 79 is glyph 22's column 4 (spacing).
    EXPECT_EQ(rows[5][0], '.');
    EXPECT_EQ(rows[5][1], '#');
    EXPECT_EQ(rows[5][3], '.');
    EXPECT_EQ(rows[5][79], '#');
    EXPECT_EQ(rows[5][78], '.');
    // Glyph row 15 is full and lands on screen row 14, so column 1 is dark there, unlike on row 5.
    EXPECT_EQ(rows[14][1], '.');
    // No glyph row lands on screen row 15, so the band's last row stays whole.
    EXPECT_EQ(rows[15], std::string(80, '#'));
}

TEST_F(ScreenEmuTest, EveryMessageKindFillsItsArea)
{
    struct Case {
        int kind;
        int top, bottom;  // the area; -1: none
        bool startup;
    };
    // Each kind clears its area, rows top..bottom, and the rest of the screen shows the header
    // screen, or the start-up picture for kind 3; kinds 8 and -1 have no area, and because they
    // follow kind 7 they show that an unknown kind brings back the plain header screen rather than
    // the last message.
    const Case cases[] = {{0, 0, 79, false}, {1, 24, 79, false}, {2, 16, 79, false}, {3, 40, 83, true},
                          {4, 16, 79, false}, {5, 16, 79, false}, {6, 16, 79, false}, {7, 0, 125, false},
                          {8, -1, -1, false}, {-1, -1, -1, false}};
    TFormScreenEmu emu(nullptr);
    emu.SetTitle(nullptr, u"AAA");
    // A second preview with the same title and no message gives the reference for the rows outside
    // the area.
    TFormScreenEmu header(nullptr);
    header.SetTitle(nullptr, u"AAA");
    const auto headerRows = Rows(*header.GetScreen());
    const auto startupRows = builtIn(ScreenStartupPicture);
    for (const auto &c : cases) {
        emu.ShowMessageText(nullptr, char(c.kind), u"A");
        const auto rows = Rows(*emu.GetScreen());
        // The glyph is centred in the area: for rows 16..79 it starts at 16 + (64 - 16) / 2 = 40,
        // and for kind 3's rows 40..83 at 40 + (44 - 16) / 2 = 54. Cases without an area never use
        // it.
        const int glyphTop = c.top + (c.bottom - c.top + 1 - 16) / 2;
        for (int y = 0; y < 126; ++y)
            for (int x = 0; x < 80; ++x) {
                char want;
                if (c.top >= 0 && y >= c.top && y <= c.bottom) {
                    // One letter of advance 5 starts at x = (80 - 5) / 2 = 37, as it does in the
                    // title.
                    const bool inGlyph = y >= glyphTop && y < glyphTop + 16 && x >= 37 && x < 41;
                    want = inGlyph && glyph16()[size_t(y - glyphTop)][size_t(x - 37)] == '#' ? '#' : '.';
                } else {
                    want = (c.startup ? startupRows : headerRows)[size_t(y)][size_t(x)];
                }
                ASSERT_EQ(rows[size_t(y)][size_t(x)], want) << "kind " << c.kind << " at " << x << "," << y;
            }
    }
}

TEST_F(ScreenEmuTest, TwoLineMessagesAreCentredAndProduct3ClipsTheArea)
{
    TFormScreenEmu emu(nullptr);
    emu.ShowMessageText(nullptr, 2, u"A\r\nA");
    // Area rows 16..79: two lines of 16 and 1 between: top 16 + (64 - 33) / 2 = 31.
    auto lit = litRows(Rows(*emu.GetScreen()));
    // Only rows of the area count, since band rows 0..15 are lit as well.
    std::vector<int> below;
    for (int y : lit)
        if (y >= 16 && y < 80)
            below.push_back(y);
    ASSERT_FALSE(below.empty());
    EXPECT_EQ(below.front(), 31);
    // The lines sit at rows 31..46 and 48..63; the second line's full last row makes 63 the last
    // lit row.
    EXPECT_EQ(below.back(), 31 + 32);

    emu.SetProduct(nullptr, 3);
    emu.ShowMessageText(nullptr, 2, u"A");
    // Area 16..79 on a 64-row screen: the text at 16 + 24 = 40, rows 40..55.
    const auto rows = Rows(*emu.GetScreen());
    ASSERT_EQ(rows.size(), 64u);
    // The centring uses the full 64-row area, not the 48 rows left on this screen, and x = (128 -
    // 5) / 2 = 61; glyph rows 0 and 15 are full, so both ends read "####".
    EXPECT_EQ(rows[40].substr(61, 4), "####");
    EXPECT_EQ(rows[55].substr(61, 4), "####");
    // The cleared area runs down to the screen's last row.
    EXPECT_EQ(rows[63], std::string(128, '.'));

    // Kind 3 on the 128-wide screen: the start-up picture at (0, 0), the
    // rest cleared.
    emu.ShowMessageText(nullptr, 3, u"");
    const auto startup = builtIn(ScreenStartupPicture);
    const auto after = Rows(*emu.GetScreen());
    // Only rows above the area, which starts at row 40, are checked: there the picture sits
    // uncentred and columns 80..127 are dark.
    for (int y = 0; y < 40; ++y) {
        EXPECT_EQ(after[size_t(y)].substr(0, 80), startup[size_t(y)]) << y;
        EXPECT_EQ(after[size_t(y)].substr(80), std::string(48, '.')) << y;
    }
}

TEST_F(ScreenEmuTest, SwitchingProductsDiscardsTheMessage)
{
    TFormScreenEmu emu(nullptr);
    // The message is shown on product 5 before two switches; the idle picture afterwards shows
    // neither the message nor a title, since no title was set.
    emu.ShowMessageText(nullptr, 0, u"AA");
    emu.SetProduct(nullptr, 3);
    emu.SetProduct(nullptr, 5);
    EXPECT_EQ(Rows(*emu.GetScreen()), builtIn(ScreenIdlePicture));
}

TEST_F(ScreenEmuTest, SecondPreviewReadsNothingAndTheLastFreesTheFonts)
{
    auto first = std::make_unique<TFormScreenEmu>(nullptr);
    // From here on the folder is gone, so anything the second preview draws must come from the
    // list the first one loaded.
    std::filesystem::remove_all(dir.file("fonts"));
    {
        TFormScreenEmu second(nullptr);
        // Two previews share one list: the user count rises while the font count stays at three.
        EXPECT_EQ(GetDeviceFontUsers(), 2);
        EXPECT_EQ(GetDeviceFontCount(), 3);
        second.ShowMessageText(nullptr, 0, u"A");
        EXPECT_FALSE(litRows(Rows(*second.GetScreen())).empty());
    }
    // Destroying a preview that is not the last one keeps the list.
    EXPECT_EQ(GetDeviceFontUsers(), 1);
    EXPECT_EQ(GetDeviceFontCount(), 3);
    first.reset();
    EXPECT_EQ(GetDeviceFontUsers(), 0);
    EXPECT_EQ(GetDeviceFontCount(), 0);
    // With the folder gone a new preview has no fonts: texts are blank,
    // the band and pictures are drawn regardless.
    TFormScreenEmu third(nullptr);
    third.SetTitle(nullptr, u"AAA");
    EXPECT_EQ(Rows(*third.GetScreen()), builtIn(ScreenIdlePicture));
}

TEST_F(ScreenEmuTest, PaintToStretchesTheScreenWithSharpPixels)
{
    TFormScreenEmu emu(nullptr);
    emu.SetTitle(nullptr, u"A");
    emu.ShowMessageText(nullptr, 4, u"A\r\nAA");
    // Nothing to paint into yet: no effect.
    emu.PaintTo();
    for (int scale : {1, 2}) {
        TForm form(nullptr);
        form.SetBounds(0, 0, 200, 300);
        auto *box = new TPaintBox(&form);
        box->SetParent(&form);
        box->SetBounds(10, 20, 80 * scale, 126 * scale);
        emu.SetPaintBox(nullptr, box);
        // The box paints by asking the preview, and grab() makes the form paint, so the shot shows
        // what PaintTo drew.
        box->OnPaint = [&](TObject *) { emu.PaintTo(); };
        const QImage shot = form.Widget()->grab().toImage();
        for (int y = 0; y < 126 * scale; ++y)
            for (int x = 0; x < 80 * scale; ++x) {
                // Dividing by scale maps each screen pixel to a scale by scale block of one
                // colour, black for lit and white for dark; the mask drops the alpha byte.
                const bool lit = emu.GetScreen()->GetPixel(x / scale, y / scale);
                ASSERT_EQ(shot.pixel(10 + x, 20 + y) & 0xFFFFFF, lit ? 0u : 0xFFFFFFu)
                    << "scale " << scale << " at " << x << "," << y;
            }
        // Detaching before the form and its box go at the end of the iteration leaves the preview
        // without a paint box for the next one.
        emu.SetPaintBox(nullptr, nullptr);
    }
}

// A magnified preview with the fonts made at build time, saved as
// screenshots/screenemu_preview.png for people to look at.
TEST(ScreenEmuLookTest, MagnifiedPreviewWithTheShippedFonts)
{
    TFormScreenEmu emu(nullptr);
    // This test has no fixture, so the preview reads the real program folder and the count is of
    // the fonts found there.
    ASSERT_EQ(GetDeviceFontCount(), 6);
    TForm form(nullptr);
    form.SetBounds(0, 0, 4 * 80 + 16, 4 * 126 + 16);
    auto *box = new TPaintBox(&form);
    box->SetParent(&form);
    box->SetBounds(8, 8, 4 * 80, 4 * 126);
    emu.SetPaintBox(nullptr, box);
    box->OnPaint = [&](TObject *) { emu.PaintTo(); };
    emu.SetTitle(nullptr, u"Museum");
    emu.ShowMessageText(nullptr, 4, u"Welcome\r\nRoom 3");
    const QImage shot = form.Widget()->grab().toImage();
    // Both lines drawn: lit pixels in the message area, the band intact.
    EXPECT_EQ(shot.pixel(8 + 2, 8 + 2) & 0xFFFFFF, 0u);
    EXPECT_GT(litRows(Rows(*emu.GetScreen())).size(), 30u);
    // mkpath creates the folder and any missing parents, so save has somewhere to write.
    QDir().mkpath(CALYRA_SCREENSHOT_DIR);
    shot.save(QString(CALYRA_SCREENSHOT_DIR) + "/screenemu_preview.png");
}

TEST_F(ScreenEmuTest, FailedFontScanGoesOnWithTheFontsLoadedSoFar)
{
    // With the three fixture fonts this makes 133 files, each with its own character from 0x100
    // on, which the test expects to stop the list at MaxDeviceFonts and mark the scan as failed.
    for (int i = 0; i < 130; ++i)
        dir.write("fonts/z" + std::to_string(1000 + i) + ".vrf", Build(char16_t(0x100 + i), 8, {Solid(1, 8)}));
    TFormScreenEmu emu(nullptr);
    // The failed scan raises exactly one plain message box, with the flags checked below, and is
    // recorded on this preview.
    EXPECT_TRUE(emu.FontListFailed());
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].Text, u"Error while loading font list");
    EXPECT_TRUE(shell.boxes[0].Plain);
    EXPECT_TRUE(shell.boxes[0].ClassLibrary);
    // Only the preview that reads the folder can fail.
    TFormScreenEmu second(nullptr);
    EXPECT_FALSE(second.FontListFailed());
    EXPECT_EQ(shell.boxes.size(), 1u);
    // The list keeps the fonts loaded before the failure, and both previews draw with them.
    EXPECT_EQ(GetDeviceFontCount(), MaxDeviceFonts);
    EXPECT_EQ(Rows(*emu.GetScreen()), builtIn(ScreenIdlePicture));
    emu.ShowMessageText(nullptr, 0, u"A");
    EXPECT_FALSE(litRows(Rows(*emu.GetScreen())).empty());
}
