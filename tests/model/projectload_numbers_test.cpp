// Numbers a project file holds that the program cannot take (a text that is
// no whole number, or one outside what its element takes) are never read as
// another number nor passed over: the file is refused, naming the line and
// the text as the file holds it. Indexes of routes, POIs and button numbers
// (of project files, device configurations and version 4.2.0.0 documents),
// the POI's numbers, the column width and the product alike. What the format
// has always read otherwise, and files hold, stays as it was read.
#include "model/nativerecords.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"
#include "model/projectxmlvalues.h"
#include "programfoldertest.h"
#include "xmltestsupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

using namespace xmltest;

namespace {

class ProjectLoadNumbers : public ProgramFolderTest {};

// The document of Body inside the root: line 1 holds the declaration, line
// 2 the root, line 3 the version, Body's first line is line 4.
std::string Document(const std::u16string &Body, bool Legacy = false)
{
    return Utf16Bytes(u"<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\"?>\r\n<CALYRA_PROJECT>\r\n" +
                      std::u16string(Legacy ? u"<VER>4.2.0.0</VER>\r\n" : u"<VER>5.0.0.8</VER>\r\n") + Body +
                      u"</CALYRA_PROJECT>\r\n");
}

// A route of slot 0 whose one POI (slot 0) holds Children, from line 4:
// the POI's children begin at line 8.
std::u16string RouteWithPOI(const std::u16string &Children)
{
    return u"<Route>\r\n<Index>0</Index>\r\n<Label>A</Label>\r\n<POI>\r\n" + Children + u"</POI>\r\n</Route>\r\n";
}

const std::u16string kInt32 = u" (-2147483648 ... 2147483647): \"";

} // namespace

TEST_F(ProjectLoadNumbers, ANumberTheProgramCannotTakeRefusesTheFileNamingItsText)
{
    struct Case {
        const char *what;
        std::u16string body;
        std::u16string reason;
        bool legacy = false;
    } cases[] = {
        // Route indexes: never read as 0, never named as a number the file
        // does not hold.
        {"a route index beyond any int", u"<Route>\r\n<Label>A</Label>\r\n<Index>99999999999</Index>\r\n</Route>\r\n",
         u"ErrorAtLine 6\n\r==>RouteIndexOutOfRange \"99999999999\" (Route)"},
        {"a route index of letters", u"<Route>\r\n<Index>abc</Index>\r\n</Route>\r\n",
         u"ErrorAtLine 5\n\r==>RouteIndexOutOfRange \"abc\" (Route)"},
        {"a hexadecimal route index", u"<Route>\r\n<Index>0x10</Index>\r\n</Route>\r\n",
         u"ErrorAtLine 5\n\r==>RouteIndexOutOfRange \"0x10\" (Route)"},
        {"an empty route index", u"<Route>\r\n<Index></Index>\r\n<Label>A</Label>\r\n</Route>\r\n",
         u"ErrorAtLine 5\n\r==>RouteIndexOutOfRange \"\" (Route)"},
        {"a route index of 128", u"<Route>\r\n<Index>128</Index>\r\n</Route>\r\n",
         u"ErrorAtLine 5\n\r==>RouteIndexOutOfRange \"128\" (Route)"},
        {"a route index that would be route 0's",
         u"<Route>\r\n<Index>0</Index>\r\n<Label>A</Label>\r\n</Route>\r\n<Route>\r\n<Index>abc</Index>\r\n</Route>\r\n",
         u"ErrorAtLine 9\n\r==>RouteIndexOutOfRange \"abc\" (Route)"},
        // POI indexes: named as the file holds them, not as -1.
        {"a POI index of 2^32", RouteWithPOI(u"<Index>4294967296</Index>\r\n"),
         u"ErrorAtLine 8\n\r==>POIIndexOutOfRange \"4294967296\" (POI)"},
        {"a POI index of 1.5", RouteWithPOI(u"<Title>t</Title>\r\n<Index>1.5</Index>\r\n"),
         u"ErrorAtLine 9\n\r==>POIIndexOutOfRange \"1.5\" (POI)"},
        {"a POI index of -1", RouteWithPOI(u"<Index>-1</Index>\r\n"),
         u"ErrorAtLine 8\n\r==>POIIndexOutOfRange \"-1\" (POI)"},
        // Button numbers of the map: refused as a POI's index is, not
        // dropped.
        {"a map item index of -1", u"<Map>\r\n<Item>\r\n<Index>-1</Index>\r\n<Code>12</Code>\r\n</Item>\r\n</Map>\r\n",
         u"ErrorAtLine 6\n\r==>ButtonIndexOutOfRange \"-1\" (Item)"},
        {"a map item index of 2048", u"<Map>\r\n<Item>\r\n<Code>12</Code>\r\n<Index>2048</Index>\r\n</Item>\r\n</Map>\r\n",
         u"ErrorAtLine 7\n\r==>ButtonIndexOutOfRange \"2048\" (Item)"},
        {"a map item index of 99999", u"<Map>\r\n<Item>\r\n<Index>99999</Index>\r\n<Code>12</Code>\r\n</Item>\r\n</Map>\r\n",
         u"ErrorAtLine 6\n\r==>ButtonIndexOutOfRange \"99999\" (Item)"},
        {"a map item index of letters", u"<Map>\r\n<Item>\r\n<Index>twelve</Index>\r\n</Item>\r\n</Map>\r\n",
         u"ErrorAtLine 6\n\r==>ButtonIndexOutOfRange \"twelve\" (Item)"},
        {"a map item with a number and no index", u"<Map>\r\n<Item>\r\n<Code>12</Code>\r\n</Item>\r\n</Map>\r\n",
         u"ErrorAtLine 6\n\r==>ButtonIndexMissing (Item)"},
        // The POI's numbers: never read as 0.
        {"a volume of letters", RouteWithPOI(u"<Index>0</Index>\r\n<PoiVolume>loud</PoiVolume>\r\n"),
         u"ErrorAtLine 9\n\r==>NumberNotTaken" + kInt32 + u"loud\" (PoiVolume)"},
        {"a loop count beyond any int", RouteWithPOI(u"<Index>0</Index>\r\n<LoopCount>99999999999</LoopCount>\r\n"),
         u"ErrorAtLine 9\n\r==>NumberNotTaken" + kInt32 + u"99999999999\" (LoopCount)"},
        {"a fractional SMPTE offset", RouteWithPOI(u"<Index>0</Index>\r\n<SMPTEOffset>1.5</SMPTEOffset>\r\n"),
         u"ErrorAtLine 9\n\r==>NumberNotTaken" + kInt32 + u"1.5\" (SMPTEOffset)"},
        {"a hexadecimal remote mode", RouteWithPOI(u"<Index>0</Index>\r\n<RemoteControlMode>0x1</RemoteControlMode>\r\n"),
         u"ErrorAtLine 9\n\r==>NumberNotTaken" + kInt32 + u"0x1\" (RemoteControlMode)"},
        {"a subset of 33", RouteWithPOI(u"<Index>0</Index>\r\n<Subset>33</Subset>\r\n"),
         u"ErrorAtLine 9\n\r==>NumberNotTaken (0 ... 32): \"33\" (Subset)"},
        {"a column width of letters", u"<Route>\r\n<Index>0</Index>\r\n<Label>A</Label>\r\n<Width>wide</Width>\r\n</Route>\r\n",
         u"ErrorAtLine 7\n\r==>NumberNotTaken" + kInt32 + u"wide\" (Width)"},
        {"a product of letters", u"<Product>Quill</Product>\r\n",
         u"ErrorAtLine 4\n\r==>NumberNotTaken (1 ... 5): \"Quill\" (Product)"},
        {"a product of 261", u"<Product>261</Product>\r\n",
         u"ErrorAtLine 4\n\r==>NumberNotTaken (1 ... 5): \"261\" (Product)"},
        // The keypad map is read and written for the products 1 to 5 alone:
        // another product would leave the file's map unread, and the next
        // save would write none.
        {"a product of 0", u"<Product>0</Product>\r\n<Settings>\r\n<Keyboard>\r\n<Key5>[7]</Key5>\r\n</Keyboard>\r\n</Settings>\r\n",
         u"ErrorAtLine 4\n\r==>NumberNotTaken (1 ... 5): \"0\" (Product)"},
        {"a product of 6", u"<Product>6</Product>\r\n",
         u"ErrorAtLine 4\n\r==>NumberNotTaken (1 ... 5): \"6\" (Product)"},
        {"a product of 255", u"<Product>255</Product>\r\n",
         u"ErrorAtLine 4\n\r==>NumberNotTaken (1 ... 5): \"255\" (Product)"},
        // A long text is shown by its beginning.
        {"a route index of 60 letters", u"<Route>\r\n<Index>" + std::u16string(60, u'x') + u"</Index>\r\n</Route>\r\n",
         u"ErrorAtLine 5\n\r==>RouteIndexOutOfRange \"" + std::u16string(40, u'x') + u"\u2026\" (Route)"},
        // Documents of version 4.2.0.0.
        {"an old route index of letters", u"<LNG>\r\n<IDX>abc</IDX>\r\n</LNG>\r\n",
         u"ErrorAtLine 5\n\r==>RouteIndexOutOfRange \"abc\" (LNG)", true},
        {"an old POI index of 1.5", u"<LNG>\r\n<IDX>0</IDX>\r\n<CMN>\r\n<IDX>1.5</IDX>\r\n</CMN>\r\n</LNG>\r\n",
         u"ErrorAtLine 7\n\r==>POIIndexOutOfRange \"1.5\" (CMN)", true},
        {"an old button index of -1", u"<MAP>\r\n<BTN>\r\n<IDX>-1</IDX>\r\n<VAL>12</VAL>\r\n</BTN>\r\n</MAP>\r\n",
         u"ErrorAtLine 6\n\r==>ButtonIndexOutOfRange \"-1\" (BTN)", true},
        {"an old button number without index", u"<MAP>\r\n<BTN>\r\n<VAL>12</VAL>\r\n</BTN>\r\n</MAP>\r\n",
         u"ErrorAtLine 6\n\r==>ButtonIndexMissing (BTN)", true},
        {"an old column width of letters", u"<LNG>\r\n<IDX>0</IDX>\r\n<NAM>A</NAM>\r\n<WDT>wide</WDT>\r\n</LNG>\r\n",
         u"ErrorAtLine 7\n\r==>NumberNotTaken" + kInt32 + u"wide\" (WDT)", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The project open before stays, whatever the file holds.
        TCalyraProjectFile p(nullptr);
        p.SetFileName(WideString::FromUtf8(
            project.write("held.calyra", Document(u"<Route>\r\n<Index>0</Index>\r\n<Label>Held</Label>\r\n</Route>\r\n"))));
        ASSERT_TRUE(p.Load());
        const std::string file = project.write("refused.calyra", Document(c.body, c.legacy));
        shell.boxes.clear();
        shell.answers = {IDOK};
        EXPECT_FALSE(p.LoadFrom(WideString::FromUtf8(file)));
        ASSERT_EQ(shell.boxes.size(), c.legacy ? 2u : 1u);
        EXPECT_EQ(shell.boxes.back().Text.ToUtf8(), WideString(c.reason).ToUtf8());
        EXPECT_EQ(shell.boxes.back().CaptionKey.str(), u"FileError");
        ASSERT_NE(p.GetRoute(0), nullptr);
        EXPECT_EQ(p.GetRoute(0)->GetLabel().str(), u"Held");

        // Handed to the caller instead, for its one message.
        TCalyraProjectFile q(nullptr);
        q.SetFileName(WideString::FromUtf8(file));
        shell.boxes.clear();
        shell.answers = {IDOK};
        TLoadFailure failure;
        EXPECT_FALSE(q.Load(nullptr, &failure));
        EXPECT_EQ(failure.Reason.ToUtf8(), WideString(c.reason).ToUtf8());
    }
}

// What the format has always read, and files hold, is read as before:
// blanks around a number, a sign, leading zeros; a width below 48 is 48; a
// map item without a number is no number; the POI's numbers outside what the
// player uses are kept as they are, and saved again.
TEST_F(ProjectLoadNumbers, NumbersTheFormatReadsAreReadAsBefore)
{
    const std::u16string body =
        u"<Product>\r\n5\r\n</Product>\r\n"
        u"<Map>\r\n<Item>\r\n<Index> 7 </Index>\r\n<Code>70</Code>\r\n</Item>\r\n"
        u"<Item>\r\n<Index>9</Index>\r\n<Code></Code>\r\n</Item>\r\n<Item>\r\n<Index>+0010</Index>\r\n<Code>100</Code>\r\n</Item>\r\n</Map>\r\n"
        u"<Route>\r\n<Index>+1</Index>\r\n<Label>B</Label>\r\n<Width>10</Width>\r\n</Route>\r\n"
        u"<Route>\r\n<Index>\r\n\t000\r\n</Index>\r\n<Label>A</Label>\r\n<POI>\r\n<Index>0002047</Index>\r\n"
        u"<PoiVolume>-5</PoiVolume>\r\n<LoopCount>2147483647</LoopCount>\r\n<SMPTEOffset>-2147483648</SMPTEOffset>\r\n"
        u"<RemoteControlMode>9</RemoteControlMode>\r\n<Subset>0</Subset>\r\n</POI>\r\n</Route>\r\n";
    TCalyraProjectFile p(nullptr);
    p.SetFileName(WideString::FromUtf8(project.write("read.calyra", Document(body))));
    ASSERT_TRUE(p.Load());
    EXPECT_TRUE(shell.boxes.empty()) << shell.boxes.front().Text.ToUtf8();
    EXPECT_EQ(p.GetButtonNumber(7).str(), "70");
    EXPECT_EQ(p.GetButtonNumber(9).str(), "");
    EXPECT_EQ(p.GetButtonNumber(10).str(), "100");
    ASSERT_NE(p.GetRoute(0), nullptr);
    ASSERT_NE(p.GetRoute(1), nullptr);
    EXPECT_EQ(p.GetRoute(0)->GetLabel().str(), u"A");
    EXPECT_EQ(p.GetRoute(1)->GetLabel().str(), u"B");
    EXPECT_EQ(p.GetRoute(1)->GetColumnWidth(), 48);
    TCalyraProjectPOI *poi = p.GetRoute(0)->GetPOI(2047);
    ASSERT_NE(poi, nullptr);
    const TPointOfInterestRecord &r = *poi->GetNativePOI()->Record;
    EXPECT_EQ(int(r.PoiVolume), -5);
    EXPECT_EQ(int(r.LoopCount), 2147483647);
    EXPECT_EQ(int(r.SMPTEOffset), int(-2147483647 - 1));
    EXPECT_EQ(int(r.RemoteControlMode), 9);
    EXPECT_EQ(uint32_t(r.Subset), 0u);

    // Saved and read again: the same values.
    ASSERT_TRUE(p.Save());
    TCalyraProjectFile q(nullptr);
    q.SetFileName(p.GetFileName());
    ASSERT_TRUE(q.Load());
    EXPECT_TRUE(shell.boxes.empty()) << shell.boxes.front().Text.ToUtf8();
    const TPointOfInterestRecord &s = *q.GetRoute(0)->GetPOI(2047)->GetNativePOI()->Record;
    EXPECT_EQ(int(s.PoiVolume), -5);
    EXPECT_EQ(int(s.LoopCount), 2147483647);
    EXPECT_EQ(int(s.SMPTEOffset), int(-2147483647 - 1));
    EXPECT_EQ(int(s.RemoteControlMode), 9);
    EXPECT_EQ(q.GetButtonNumber(10).str(), "100");
}

// The keypad map a file holds is kept over a save and into the players'
// configuration: for every product the format names, for a file that names
// none, and for a document of version 4.2.0.0, which names none either and
// whose map the conversion reads.
TEST_F(ProjectLoadNumbers, TheKeypadMapOfAFileIsKeptOverASave)
{
    struct Case {
        const char *what;
        std::u16string body;
        bool legacy = false;
    } cases[] = {
        {"product 1", u"<Product>1</Product>\r\n<Settings>\r\n<Keyboard>\r\n<KeyCancel>[x]</KeyCancel>\r\n"
                      u"<KeyAsterisk>[y]</KeyAsterisk>\r\n</Keyboard>\r\n</Settings>\r\n"},
        {"product 5", u"<Product>5</Product>\r\n<Settings>\r\n<Keyboard>\r\n<KeyCancel>[x]</KeyCancel>\r\n"
                      u"<KeyAsterisk>[y]</KeyAsterisk>\r\n</Keyboard>\r\n</Settings>\r\n"},
        {"no product", u"<Settings>\r\n<Keyboard>\r\n<KeyCancel>[x]</KeyCancel>\r\n"
                       u"<KeyAsterisk>[y]</KeyAsterisk>\r\n</Keyboard>\r\n</Settings>\r\n"},
        {"version 4.2.0.0", u"<CFG>\r\n<Keyboard>\r\n<Cancel>[x]</Cancel>\r\n<Asterisk>[y]</Asterisk>\r\n"
                            u"</Keyboard>\r\n</CFG>\r\n", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto keys = [](const TCalyraProjectFile &p) {
            const TTableOfContentsRecord &r = *p.GetTableOfContents()->Record;
            return std::string{r.KeyMap[10], r.KeyMap[11]};
        };
        TCalyraProjectFile p(nullptr);
        p.SetFileName(WideString::FromUtf8(project.write("keys.calyra", Document(c.body, c.legacy))));
        shell.answers = {IDOK};
        ASSERT_TRUE(p.Load());
        ASSERT_EQ(keys(p), "xy");
        ASSERT_TRUE(p.Save());
        TCalyraProjectFile saved(nullptr);
        saved.SetFileName(p.GetFileName());
        ASSERT_TRUE(saved.Load());
        EXPECT_EQ(keys(saved), "xy");

        // The players read the map from the configuration a transfer writes.
        const std::string card = project.file("card");
        std::filesystem::create_directories(card);
        WideString error;
        ASSERT_TRUE(p.ExportDeviceConfiguration(WideString::FromUtf8(card), error)) << error.ToUtf8();
        TCalyraProjectFile device(nullptr);
        device.SetFileName(WideString::FromUtf8(card + "/calyra.xml"));
        ASSERT_TRUE(device.Load());
        EXPECT_EQ(keys(device), "xy");
    }
}

// The one reading of a number: whole decimal numbers within the bounds, a
// sign, leading zeros and blanks around it allowed; anything else, however
// long, is no number, and nothing wraps round.
TEST(ProjectXmlNumber, ReadsWholeNumbersWithinTheBoundsOnly)
{
    struct Case {
        const char16_t *text;
        int64_t min, max;
        bool taken;
        int64_t value;
    } cases[] = {
        {u"0", 0, 127, true, 0},
        {u"127", 0, 127, true, 127},
        {u"128", 0, 127, false, 0},
        {u"-1", 0, 127, false, 0},
        {u"-0", 0, 127, true, 0},
        {u"+7", 0, 127, true, 7},
        {u" \t\r\n0007\r\n", 0, 127, true, 7},
        {u"", 0, 127, false, 0},
        {u" ", 0, 127, false, 0},
        {u"-", 0, 127, false, 0},
        {u"+", 0, 127, false, 0},
        {u"--1", -5, 5, false, 0},
        {u"1 2", 0, 127, false, 0},
        {u"0x10", 0, 127, false, 0},
        {u"1.5", 0, 127, false, 0},
        {u"1e3", 0, 5000, false, 0},
        {u"\uFF11", 0, 127, false, 0},  // a fullwidth digit is no digit
        {u"4294967296", 0, 2047, false, 0},
        {u"2147483647", INT32_MIN, INT32_MAX, true, INT32_MAX},
        {u"2147483648", INT32_MIN, INT32_MAX, false, 0},
        {u"-2147483648", INT32_MIN, INT32_MAX, true, INT32_MIN},
        {u"-2147483649", INT32_MIN, INT32_MAX, false, 0},
        {u"9223372036854775807", INT64_MIN, INT64_MAX, true, INT64_MAX},
        {u"9223372036854775808", INT64_MIN, INT64_MAX, false, 0},
        {u"-9223372036854775808", INT64_MIN, INT64_MAX, true, INT64_MIN},
        {u"-9223372036854775809", INT64_MIN, INT64_MAX, false, 0},
        {u"18446744073709551616", INT64_MIN, INT64_MAX, false, 0},  // 2^64 wraps to 0 when not watched
        {u"000000000000000000000000000001", 0, 127, true, 1},
        {u"99999999999999999999999999999999999999", INT64_MIN, INT64_MAX, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(WideString(c.text).ToUtf8());
        int64_t out = -12345;
        EXPECT_EQ(projectxml::ReadNumber(WideString(c.text), c.min, c.max, out), c.taken);
        EXPECT_EQ(out, c.taken ? c.value : -12345);
    }
    // The lenient form, for elements that pass over what they cannot take.
    EXPECT_EQ(projectxml::Number(u" 42 ", -1), 42);
    EXPECT_EQ(projectxml::Number(u"4294967296", -1), -1);
    EXPECT_EQ(projectxml::Number(u"abc", -1), -1);
}
