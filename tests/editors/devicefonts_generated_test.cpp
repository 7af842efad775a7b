// The device fonts made at build time: every file passes the reader's
// checks, the two font numbers cover their character blocks, and making
// them again gives the same bytes.
#include "devicefonts.h"

#include "platform/files/hostpath.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <filesystem>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

// Gathers the .vrf files of the program's Fonts folder into a map from file name to bytes, which
// the three tests use in turn: every file goes through CheckDeviceFont and its header's character
// range is added to a coverage set per font number; the fonts are loaded and drawn through the
// device font calls; and the build tool writes them again into a temporary folder whose map must
// equal the installed one. Comparing whole maps checks names and contents together, so an extra,
// missing or changed file fails.
std::string fontsFolder() { return hostpath::ResolveNoCase(hostpath::ProgramFolder(), "Fonts"); }

// Keys are bare file names, not paths, so maps read from two different folders compare equal; the
// license text is skipped here, which is why its presence is checked on its own.
std::map<std::string, std::string> fontFiles(const std::string &folder)
{
    std::map<std::string, std::string> files;
    for (const auto &entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".vrf")
            files[entry.path().filename().string()] = TempDir::read(entry.path().string());
    return files;
}

// Little-endian: the low byte comes first, so bytes 0x20, 0x01 give 0x120.
unsigned u16(const std::string &b, size_t at) { return uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8); }

} // namespace

TEST(GeneratedDeviceFontsTest, EveryFilePassesTheChecksAndTheBlocksAreCovered)
{
    const auto files = fontFiles(fontsFolder());
    ASSERT_EQ(files.size(), 6u);
    std::map<unsigned, std::set<unsigned>> covered;
    for (const auto &[name, bytes] : files) {
        const auto *data = reinterpret_cast<const uint8_t *>(bytes.data());
        EXPECT_EQ(CheckDeviceFont(data, bytes.size()), nullptr) << name;
        // Header offsets 8 and 10 hold the first and last character, both inclusive, and offset 12
        // the font number.
        for (unsigned ch = u16(bytes, 8); ch <= u16(bytes, 10); ++ch)
            covered[u16(bytes, 12)].insert(ch);
    }
    // 95 printable ASCII characters, 224 from 0xA0 to 0x17F, and the euro sign: 320 in all.
    std::set<unsigned> wanted;
    for (unsigned ch = 0x20; ch <= 0x7E; ++ch)
        wanted.insert(ch);
    for (unsigned ch = 0xA0; ch <= 0x17F; ++ch)
        wanted.insert(ch);
    wanted.insert(0x20AC);
    // Six files but only two font numbers, so the three ranges under each number must together
    // equal the wanted set exactly; a gap or an extra character fails.
    ASSERT_EQ(covered.size(), 2u);
    EXPECT_EQ(covered[12], wanted);
    EXPECT_EQ(covered[16], wanted);
    EXPECT_TRUE(hostpath::IsRegularFile(hostpath::Join(fontsFolder(), "DejaVu-LICENSE.txt")));
}

TEST_F(DeviceFontsTest, GeneratedFontsLoadAndDraw)
{
    AcquireDeviceFonts();
    ASSERT_TRUE(LoadDeviceFonts(hostpath::FromHost(fontsFolder())));
    EXPECT_EQ(GetDeviceFontCount(), 6);
    // "_" of font 12 is there, so missing characters measure as it + 1.
    const int underscore = GetCharWidth(u'_', 12, 0);
    EXPECT_GT(underscore, 0);
    EXPECT_EQ(GetCharWidth(0x4E2D, 16, 1), underscore + 1);
    for (char16_t ch : {u'A', u'g', u'\u00C9', u'\u0141', u'\u20AC'})
        for (int font : {12, 16}) {
            TCalyraPicture p(20, font, 0);
            const int advance = p.DrawChar(0, 0, ch, font, 1);
            EXPECT_GT(advance, 1) << int(ch) << " in " << font;
            EXPECT_NE(devicefonts::Rows(p), std::vector<std::string>(size_t(font), std::string(20, '.')))
                << int(ch) << " in " << font;
        }
    // A space has a width but no lit pixel.
    EXPECT_GT(GetCharWidth(u' ', 16, 0), 0);
}

TEST(GeneratedDeviceFontsTest, MakingThemAgainGivesTheSameBytes)
{
    TempDir out;
    QProcess tool;
    tool.start(QString::fromUtf8(CALYRA_MAKEFONTS),
               QStringList{QString::fromUtf8(CALYRA_DEVICE_FONT_SOURCE), QString::fromStdString(out.path())});
    // A timeout of -1 waits for the tool however long it runs; on a non-zero exit its error output
    // is printed with the failure.
    ASSERT_TRUE(tool.waitForFinished(-1));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    EXPECT_EQ(fontFiles(out.path()), fontFiles(fontsFolder()));
}
