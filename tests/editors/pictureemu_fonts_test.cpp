// The shared device font list: reference counting, the folder scan, the
// checks a font file must pass, and measuring characters.
#include "devicefonts.h"

#include "model/calyrautils.h"
#include "platform/vcl/classes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace devicefonts;

namespace {

// Records the debug output while it lives.
struct DebugLines {
    // Every line the sink has received while this object lives, in arrival order.
    std::vector<std::string> lines;
    DebugLines()
    {
        // The sink captures this, so the object must stay where it was built until the destructor
        // replaces the sink.
        SetDebugOutputSink([this](const AnsiString &line) { lines.push_back(line.str()); });
    }
    // Installing an empty sink here keeps the captured pointer from outliving the recorded vector.
    ~DebugLines() { SetDebugOutputSink({}); }
};

// A font holding 'A' only, as one solid glyph three columns wide and height rows tall.
std::string fontA(int height = 8) { return Build(u'A', height, {Solid(3, height)}); }

} // namespace

TEST_F(DeviceFontsTest, ReferenceCountNeverDropsBelowZeroAndTheLastUserFreesTheFonts)
{
    // Brings the count to zero whatever earlier tests left behind; a release on zero must not go
    // negative.
    ReleaseDeviceFonts();
    EXPECT_EQ(GetDeviceFontUsers(), 0);
    // Load takes a user of its own, so the count reads 1 afterwards.
    Load({{"a.vrf", fontA()}});
    EXPECT_EQ(GetDeviceFontUsers(), 1);
    EXPECT_EQ(GetDeviceFontCount(), 1);

    AcquireDeviceFonts();
    EXPECT_EQ(GetDeviceFontUsers(), 2);
    EXPECT_EQ(GetDeviceFontCount(), 1);
    // Two users down to one: the list must survive.
    ReleaseDeviceFonts();
    EXPECT_EQ(GetDeviceFontCount(), 1);
    // The last user's release empties the list.
    ReleaseDeviceFonts();
    EXPECT_EQ(GetDeviceFontUsers(), 0);
    EXPECT_EQ(GetDeviceFontCount(), 0);
    // A release with no users keeps the count at 0.
    ReleaseDeviceFonts();
    EXPECT_EQ(GetDeviceFontUsers(), 0);
}

TEST_F(DeviceFontsTest, OnlyTheSoleUserReadsTheFolderAndTheCountStays)
{
    Load({{"a.vrf", fontA()}});
    AcquireDeviceFonts();
    // Written after the first load, so only a fresh scan can see "b.vrf".
    dir.write("Fonts/b.vrf", Build(u'B', 8, {Solid(2, 8)}));
    // A second user finds the list as it is.
    EXPECT_TRUE(LoadDeviceFonts(WideString::FromUtf8(dir.file("Fonts"))));
    EXPECT_EQ(GetDeviceFontUsers(), 2);
    EXPECT_EQ(GetDeviceFontCount(), 1);
    // The sole user reads the folder afresh.
    ReleaseDeviceFonts();
    EXPECT_TRUE(LoadDeviceFonts(WideString::FromUtf8(dir.file("Fonts"))));
    EXPECT_EQ(GetDeviceFontUsers(), 1);
    EXPECT_EQ(GetDeviceFontCount(), 2);
}

TEST_F(DeviceFontsTest, MissingOrEmptyFolderGivesAnEmptyListAndTrue)
{
    AcquireDeviceFonts();
    // A folder that does not exist counts as success with nothing loaded.
    EXPECT_TRUE(LoadDeviceFonts(WideString::FromUtf8(dir.file("nothing"))));
    EXPECT_EQ(GetDeviceFontCount(), 0);
    // A file without the font extension is passed over, so the list stays empty.
    dir.write("Fonts/readme.txt", "x");
    EXPECT_TRUE(LoadDeviceFonts(WideString::FromUtf8(dir.file("Fonts"))));
    EXPECT_EQ(GetDeviceFontCount(), 0);
    // Every character then advances by the spacing and measures as 1.
    TCalyraPicture p(10, 10, 0);
    EXPECT_EQ(p.DrawChar(0, 0, u'A', 12, 3), 3);
    EXPECT_EQ(GetCharWidth(u'A', 12, 3), 1);
}

TEST_F(DeviceFontsTest, TakesRegularFilesWithTheExtensionInAnyCase)
{
    // A directory whose name ends in ".vrf" is not a regular file, so neither it nor the font
    // inside it may count.
    dir.write("Fonts/sub.vrf/inner.vrf", fontA());
    Load({{"lower.vrf", Build(u'A', 8, {Solid(1, 8)})},
          {"UPPER.VRF", Build(u'B', 8, {Solid(2, 8)})},
          {".hidden.Vrf", Build(u'C', 8, {Solid(3, 8)})},
          {"other.vrf.bak", Build(u'D', 8, {Solid(4, 8)})},
          {"other.txt", Build(u'E', 8, {Solid(5, 8)})}});
    // "lower", "UPPER" and ".hidden" are taken; the ".bak" and ".txt" files are not.
    EXPECT_EQ(GetDeviceFontCount(), 3);
    // Each accepted file has its own glyph width at spacing 0, so these widths tell which file
    // supplied each character.
    EXPECT_EQ(GetCharWidth(u'A', 8, 0), 1);
    EXPECT_EQ(GetCharWidth(u'B', 8, 0), 2);
    EXPECT_EQ(GetCharWidth(u'C', 8, 0), 3);
    // LoadDeviceFont itself ignores other extensions.
    LoadDeviceFont(WideString::FromUtf8(dir.file("Fonts/other.txt")));
    EXPECT_EQ(GetDeviceFontCount(), 3);
}

TEST_F(DeviceFontsTest, MoreThan128FilesLoadTheFirst128InNameOrderAndFail)
{
    // 130 files: two more than MaxDeviceFonts.
    for (int i = 0; i < 130; ++i) {
        char name[32];
        // Zero-padded names make name order match numeric order, so the first 128 in name order
        // are f000 to f127.
        std::snprintf(name, sizeof name, "Fonts/f%03d.vrf", i);
        // Font i holds the character 0x100 + i.
        dir.write(name, Build(char16_t(0x100 + i), 8, {Solid(1 + i % 5, 8)}));
    }
    AcquireDeviceFonts();
    // The folder is read up to the limit, yet the call reports failure.
    EXPECT_FALSE(LoadDeviceFonts(WideString::FromUtf8(dir.file("Fonts"))));
    EXPECT_EQ(GetDeviceFontCount(), MaxDeviceFonts);
    // Font 127 is the last one taken: 1 + 127 % 5 = 3 columns.
    EXPECT_EQ(GetCharWidth(char16_t(0x100 + 127), 8, 0), 1 + 127 % 5);
    // The 129th is not there: measured as the missing "_" of font 12.
    EXPECT_EQ(GetCharWidth(char16_t(0x100 + 128), 8, 0), 1);
    try {
        // With the list full, one more file throws instead of being added.
        LoadDeviceFont(WideString::FromUtf8(dir.file("Fonts/f000.vrf")));
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), u"Too many fonts");
    }
}

struct BadFont {
    const char *name;
    std::string bytes;
    // A piece of text the debug line for this file must contain.
    const char *check;
};

TEST_F(DeviceFontsTest, EachBadFileIsSkippedWithOneLineAndTheOthersLoad)
{
    const std::string good = Build(u'A', 8, {Solid(2, 8), Solid(3, 8)});
    // Copies good and writes value at offset as two bytes, low byte first; for example with(16,
    // 0xFFFF) sets bytes 16 and 17 to 0xFF.
    auto with = [&](size_t offset, unsigned value) {
        std::string b = good;
        b[offset] = char(value & 0xFF);
        b[offset + 1] = char(value >> 8);
        return b;
    };
    std::string tooLarge = good;
    // Exactly MaxDeviceFontFileSize bytes is already refused, while one byte less (justBelow)
    // still loads.
    tooLarge.resize(size_t(MaxDeviceFontFileSize), '\0');
    const std::vector<BadFont> cases = {
        {"empty.vrf", "", "header incomplete"},
        {"header.vrf", good.substr(0, 13), "header incomplete"},
        {"order.vrf", with(8, 'C'), "first character above the last"},
        {"height0.vrf", with(12, 0), "height outside 1 to 64"},
        {"height65.vrf", with(12, 65), "height outside 1 to 64"},
        {"table.vrf", good.substr(0, 17), "end-column table incomplete"},
        {"decreasing.vrf", with(16, 1), "end-column table decreasing"},
        {"bits.vrf", good.substr(0, good.size() - 1), "glyph bits incomplete"},
        {"wide.vrf", with(16, 0xFFFF), "glyph bits incomplete"},
        {"large.vrf", tooLarge, "File is too large !!!"},
    };
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto &c : cases)
        files.emplace_back(c.name, c.bytes);
    std::string justBelow = Build(u'Z', 8, {Solid(1, 8)});
    justBelow.resize(size_t(MaxDeviceFontFileSize) - 1, '\0');
    files.emplace_back("zbelow.vrf", justBelow);
    files.emplace_back("zgood.vrf", good);

    DebugLines debug;
    Load(files);
    // Only "zbelow.vrf" and "zgood.vrf" remain out of the twelve files.
    EXPECT_EQ(GetDeviceFontCount(), 2);
    // 'B' is the second glyph of good, three columns wide.
    EXPECT_EQ(GetCharWidth(u'B', 8, 0), 3);
    EXPECT_EQ(GetCharWidth(u'Z', 8, 0), 1);
    // Exactly one line per bad file, and none for the two files that load.
    ASSERT_EQ(debug.lines.size(), cases.size());
    for (const auto &c : cases) {
        bool found = false;
        for (const auto &line : debug.lines)
            if (line.find(std::string("/") + c.name + "'") != std::string::npos) {
                found = true;
                EXPECT_NE(line.find(c.check), std::string::npos) << line;
            }
        EXPECT_TRUE(found) << c.name;
    }
}

TEST_F(DeviceFontsTest, EveryTruncationOfAFontIsRefusedOrReadSafely)
{
    const std::string good = Build(u'a', 12, {Solid(2, 12), Solid(5, 12), {}, Solid(1, 12)});
    // Every proper prefix, from the empty one up to one byte short.
    for (size_t n = 0; n < good.size(); ++n) {
        // Flush with the end of an allocation of its own, so that a read
        // past it is caught by the address sanitizer.
        std::vector<uint8_t> bytes(good.begin(), good.begin() + long(n));
        // A non-null result means the bytes were refused.
        EXPECT_NE(CheckDeviceFont(bytes.data(), bytes.size()), nullptr) << n;
    }
    std::vector<uint8_t> whole(good.begin(), good.end());
    // The full font passes, with nullptr meaning no complaint.
    EXPECT_EQ(CheckDeviceFont(whole.data(), whole.size()), nullptr);
}

struct WidthCase {
    const char *what;
    char16_t ch;
    int font;
    int spacing;
    // Expected advance: glyph width plus spacing for a character that is found.
    int width;
};

TEST_F(DeviceFontsTest, CharWidthTable)
{
    // Heights 16 and 12 are the font numbers looked up below.
    Load({{"1.vrf", Build(u'A', 16, {Solid(4, 16), Solid(6, 16)})},
          {"2.vrf", Build(u'B', 16, {Solid(9, 16), Solid(7, 16)})},  // B again: the first font wins
          {"3.vrf", Build(u'_', 12, {Solid(5, 12)})},
          {"4.vrf", Build(u'A', 12, {Solid(2, 12)})}});
    // Worked values: 'A' in 16 is 4 + 1 = 5; 'B' comes from "1.vrf" at 6 + 1 = 7; 'C' exists only
    // in "2.vrf" at 7 + 2 = 9; a missing 'Q' or a missing font 14 measures '_' of font 12 (5) + 1
    // = 6 whatever the spacing; '_' itself is 5 + 3 = 8.
    const std::vector<WidthCase> cases = {
        {"no character", 0x0000, 16, 1, 0},
        {"byte-order mark", 0xFEFF, 16, 1, 0},
        {"reversed mark", 0xFFFE, 16, 1, 0},
        {"in font 16", u'A', 16, 1, 5},
        {"first font of the number wins", u'B', 16, 1, 7},
        {"only in the second font", u'C', 16, 2, 9},
        {"other number", u'A', 12, 0, 2},
        {"missing: underscore of 12 plus 1", u'Q', 16, 7, 6},
        {"missing number", u'A', 14, 0, 6},
        {"underscore itself", u'_', 12, 3, 8},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetCharWidth(c.ch, c.font, c.spacing), c.width) << c.what;
    // The byte-order mark adds nothing between the measured characters.
    EXPECT_EQ(GetTextWidth(u"AB\uFEFFQ", 16, 1), 5 + 7 + 0 + 6);
}

TEST_F(DeviceFontsTest, WithoutAnUnderscoreMissingCharactersMeasureOneAndItselfTheSpacing)
{
    Load({{"a.vrf", Build(u'A', 16, {Solid(4, 16)})}});
    // No font holds '_', so a missing character measures 1.
    EXPECT_EQ(GetCharWidth(u'Q', 16, 5), 1);
    // In font 12 even '_' is missing, yet it measures as the spacing, 5, rather than 1.
    EXPECT_EQ(GetCharWidth(u'_', 12, 5), 5);
    // With no font numbered 16 holding '_', it measures 1 like any missing character.
    EXPECT_EQ(GetCharWidth(u'_', 16, 5), 1);
}
