// A route or a point of interest whose index another one of the file already
// has (a block copied with its Index unchanged) would take the other's place:
// the file is refused with a message naming the line of the repeated index
// and the line where it was first read, and no route or POI is dropped
// without a word. Project files, device configurations and documents of
// version 4.2.0.0 alike.
#include "model/calyrasettings.h"
#include "model/nativerecords.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"
#include "programfoldertest.h"
#include "xmltestsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace xmltest;

namespace {

class ProjectLoadIndexes : public ProgramFolderTest {};

// A document made line by line, so that a test knows the line of each
// element: line 1 is the declaration, line 2 the root.
class Doc {
public:
    explicit Doc(bool Legacy) : m_legacy(Legacy)
    {
        add(u"<CALYRA_PROJECT>");
        add(Legacy ? u"\t<VER>4.2.0.0</VER>" : u"\t<VER>5.0.0.8</VER>");
    }
    // A route of slot Slot labelled Label; its POIs (row, title) follow.
    // Returns the line of the route's index.
    int Route(int Slot, const std::u16string &Label, const std::vector<int> &Rows = {})
    {
        add(m_legacy ? u"\t<LNG>" : u"\t<Route>");
        const int line = add(m_legacy ? u"\t\t<IDX>" + num(Slot) + u"</IDX>" : u"\t\t<Index>" + num(Slot) + u"</Index>");
        add(m_legacy ? u"\t\t<NAM>" + Label + u"</NAM>" : u"\t\t<Label>" + Label + u"</Label>");
        for (int row : Rows) {
            add(m_legacy ? u"\t\t<CMN>" : u"\t\t<POI>");
            m_poiLines.push_back(
                add(m_legacy ? u"\t\t\t<IDX>" + num(row) + u"</IDX>" : u"\t\t\t<Index>" + num(row) + u"</Index>"));
            add(m_legacy ? u"\t\t\t<TIT>" + Label + num(row) + u"</TIT>"
                         : u"\t\t\t<Title>" + Label + num(row) + u"</Title>");
            add(m_legacy ? u"\t\t</CMN>" : u"\t\t</POI>");
        }
        add(m_legacy ? u"\t</LNG>" : u"\t</Route>");
        return line;
    }
    // The line of the k-th POI index written so far.
    int POILine(size_t k) const { return m_poiLines.at(k); }
    std::string Bytes() const { return Utf16Bytes(m_text + u"</CALYRA_PROJECT>\r\n"); }

private:
    static std::u16string num(int n) { return WideString(IntToStr(n)).str(); }
    int add(const std::u16string &Line)
    {
        m_text += Line + u"\r\n";
        return ++m_lines;
    }

    bool m_legacy;
    std::u16string m_text = u"<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\"?>\r\n";
    int m_lines = 1;
    std::vector<int> m_poiLines;
};

std::u16string Dec(int n)
{
    return WideString(IntToStr(n)).str();
}

} // namespace

TEST_F(ProjectLoadIndexes, ARepeatedRouteOrPOIIndexRefusesTheFileNamingItsLines)
{
    struct Case {
        const char *what;
        bool legacy;
        const char *file;
        bool repeatRoute;  // else a POI index repeated inside one route
    } cases[] = {
        {"route, project file", false, "tour.calyra", true},
        {"POI, project file", false, "tour.calyra", false},
        {"route, device configuration", false, "calyra.xml", true},
        {"POI, device configuration", false, "calyra.xml", false},
        {"route, version 4.2.0.0", true, "old.calyra", true},
        {"POI, version 4.2.0.0", true, "old.calyra", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Doc doc(c.legacy);
        int first = 0, second = 0, index = 0;
        doc.Route(0, u"Hall", {0, 1});
        if (c.repeatRoute) {
            first = doc.Route(1, u"Garden", {0, 2});
            doc.Route(2, u"Cellar", {3});
            // The Garden block copied with its index unchanged.
            second = doc.Route(1, u"Garden copy", {0, 4});
            index = 1;
        } else {
            doc.Route(1, u"Garden", {0, 5, 6, 5});
            first = doc.POILine(3);
            second = doc.POILine(5);
            index = 5;
        }
        doc.Route(3, u"Tower", {7});
        TCalyraProjectFile p(nullptr);
        p.SetFileName(WideString(project.write(c.file, doc.Bytes())));
        shell.boxes.clear();
        shell.answers = {IDOK};
        EXPECT_FALSE(p.Load());
        // The question of old documents comes first.
        ASSERT_EQ(shell.boxes.size(), c.legacy ? 2u : 1u);
        const MessageBoxCall &box = shell.boxes.back();
        EXPECT_EQ(box.CaptionKey.str(), u"FileError");
        EXPECT_EQ(box.Flags, MB_OK);
        EXPECT_EQ(box.Text.str(), u"ErrorAtLine " + Dec(second) + u"\n\r==>" +
                                      (c.repeatRoute ? u"DuplicateRouteIndex " : u"DuplicatePOIIndex ") + Dec(index) +
                                      u" (IndexFirstReadAtLine " + Dec(first) + u")")
            << box.Text.ToUtf8();
    }
}

// Rows repeat from route to route (row k of every route shares button number
// k), and slots may be given in any order: none of that is a repetition.
TEST_F(ProjectLoadIndexes, TheSameRowInOtherRoutesAndSlotsInAnyOrderStillOpen)
{
    for (const bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "version 4.2.0.0" : "project file");
        Doc doc(legacy);
        doc.Route(2, u"C", {1, 0});
        doc.Route(0, u"A", {0, 1});
        doc.Route(1, u"B", {1, 0, 2});
        TCalyraProjectFile p(nullptr);
        p.SetFileName(WideString(project.write("rows.calyra", doc.Bytes())));
        shell.boxes.clear();
        shell.answers = {IDOK};
        ASSERT_TRUE(p.Load());
        EXPECT_EQ(shell.boxes.size(), legacy ? 1u : 0u);
        ASSERT_EQ(p.GetRouteCount(), 3);
        EXPECT_EQ(p.GetRoute(0)->GetLabel().str(), u"A");
        EXPECT_EQ(p.GetRoute(1)->GetLabel().str(), u"B");
        EXPECT_EQ(p.GetRoute(2)->GetLabel().str(), u"C");
        EXPECT_EQ(p.GetRoute(1)->GetPOICount(), 3);
        EXPECT_EQ(p.GetRoute(1)->GetPOI(2)->GetTitle().str(), u"B2");
        EXPECT_EQ(p.GetRoute(2)->GetPOI(0)->GetTitle().str(), u"C0");
    }
}

// A map item or an old document's button copied with its index unchanged and
// another number, a POI giving its row another number than the map or
// another route's POI, a second block of settings with other values, and a
// message pack that a route names given twice with other texts, would leave
// one number, value or text behind: the file is refused naming both lines.
// The same number, values or texts given twice lose nothing and open.
TEST_F(ProjectLoadIndexes, ARepeatedButtonRowSettingsOrPackWithOtherContentRefusesTheFile)
{
    struct Case {
        const char *what;
        bool legacy;
        std::vector<std::u16string> lines;  // after VER; the first repeated line is marked "@1", the second "@2"
        const char16_t *message;            // empty: the file opens
    } cases[] = {
        {"map items", false,
         {u"<Map>", u"<Item>", u"@1<Index>10</Index>", u"<Code>510</Code>", u"</Item>", u"<Item>",
          u"@2<Index>10</Index>", u"<Code>511</Code>", u"</Item>", u"</Map>"},
         u"DuplicateButtonIndex 10"},
        {"map items with the same number", false,
         {u"<Map>", u"<Item>", u"<Index>10</Index>", u"<Code>510</Code>", u"</Item>", u"<Item>", u"<Index>10</Index>",
          u"<Code>510</Code>", u"</Item>", u"</Map>"},
         u""},
        {"buttons of version 4.2.0.0", true,
         {u"<MAP>", u"<BTN>", u"@1<IDX>7</IDX>", u"<VAL>17</VAL>", u"</BTN>", u"<BTN>", u"@2<IDX>7</IDX>",
          u"<VAL>18</VAL>", u"</BTN>", u"</MAP>"},
         u"DuplicateButtonIndex 7"},
        // A row's number is given by the map and by the row's POI in every
        // route: each must give the same.
        {"a POI's number against the map", false,
         {u"<Map>", u"<Item>", u"@1<Index>3</Index>", u"<Code>510</Code>", u"</Item>", u"</Map>", u"<Route>",
          u"<Index>1</Index>", u"<Label>B</Label>", u"<POI>", u"<Index>3</Index>", u"@2<Code>511</Code>", u"</POI>",
          u"</Route>"},
         u"DuplicateButtonIndex 3"},
        {"POIs of one row in two routes", false,
         {u"<Route>", u"<Index>1</Index>", u"<Label>B</Label>", u"<POI>", u"<Index>3</Index>", u"@1<Code>12</Code>",
          u"</POI>", u"</Route>", u"<Route>", u"<Index>2</Index>", u"<Label>C</Label>", u"<POI>", u"<Index>3</Index>",
          u"@2<Code>13</Code>", u"</POI>", u"</Route>"},
         u"DuplicateButtonIndex 3"},
        {"a POI emptying a row the map gives", false,
         {u"<Map>", u"<Item>", u"@1<Index>3</Index>", u"<Code>510</Code>", u"</Item>", u"</Map>", u"<Route>",
          u"<Index>1</Index>", u"<Label>B</Label>", u"<POI>", u"<Index>3</Index>", u"@2<Code>-1</Code>", u"</POI>",
          u"</Route>"},
         u"DuplicateButtonIndex 3"},
        {"the same number in the map and the POIs", false,
         {u"<Map>", u"<Item>", u"<Index>3</Index>", u"<Code>510</Code>", u"</Item>", u"</Map>", u"<Route>",
          u"<Index>1</Index>", u"<Label>B</Label>", u"<POI>", u"<Index>3</Index>", u"<Code>510</Code>", u"</POI>",
          u"</Route>", u"<Route>", u"<Index>2</Index>", u"<Label>C</Label>", u"<POI>", u"<Index>3</Index>",
          u"<Code> 510 </Code>", u"</POI>", u"<POI>", u"<Index>4</Index>", u"<Code></Code>", u"</POI>", u"</Route>",
          u"<Route>", u"<Index>3</Index>", u"<Label>D</Label>", u"<POI>", u"<Index>4</Index>", u"<Code></Code>",
          u"</POI>", u"</Route>"},
         u""},
        // A block of settings pasted beside the file's own would be passed
        // over; its reading starts at its first setting's line.
        {"settings", false,
         {u"<Settings>", u"@1<DefaultVolume>40</DefaultVolume>", u"</Settings>", u"<Settings>",
          u"@2<DefaultVolume>77</DefaultVolume>", u"</Settings>"},
         u"DuplicateSettings Settings"},
        {"settings with other custom media", false,
         {u"<Settings>", u"@1<CustomLogo>", u"<Name>a.png</Name>", u"<Absolute>/x/</Absolute>", u"</CustomLogo>",
          u"</Settings>", u"<Settings>", u"@2<CustomLogo>", u"<Name>b.png</Name>", u"<Absolute>/x/</Absolute>",
          u"</CustomLogo>", u"</Settings>"},
         u"DuplicateSettings Settings"},
        {"settings of version 4.2.0.0", true,
         {u"<CFG>", u"@1<Volume>15</Volume>", u"</CFG>", u"<CFG>", u"@2<Volume>5</Volume>", u"</CFG>"},
         u"DuplicateSettings CFG"},
        {"settings with the same values", false,
         {u"<Settings>", u"<DefaultVolume>40</DefaultVolume>", u"</Settings>", u"<Settings>",
          u"<DefaultVolume>40</DefaultVolume>", u"</Settings>"},
         u""},
        {"message packs", false,
         {u"<MessagePack>", u"@1<Name>Tour</Name>", u"<Messages>one</Messages>", u"</MessagePack>", u"<MessagePack>",
          u"@2<Name>TOUR</Name>", u"<Messages>two</Messages>", u"</MessagePack>"},
         u"DuplicateMessagePackName Tour"},
        {"message packs with the same texts", false,
         {u"<MessagePack>", u"<Name>Tour</Name>", u"<Messages>one</Messages>", u"</MessagePack>", u"<MessagePack>",
          u"<Name>Tour</Name>", u"<Messages>one</Messages>", u"</MessagePack>"},
         u""},
        {"message packs no route names", false,
         {u"<MessagePack>", u"<Name>Other</Name>", u"<Messages>one</Messages>", u"</MessagePack>", u"<MessagePack>",
          u"<Name>Other</Name>", u"<Messages>two</Messages>", u"</MessagePack>"},
         u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::u16string text = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<CALYRA_PROJECT>\r\n";
        text += c.legacy ? u"<VER>4.2.0.0</VER>\r\n<LNG>\r\n<IDX>0</IDX>\r\n<NAM>A</NAM>\r\n</LNG>\r\n"
                         : u"<VER>5.0.0.8</VER>\r\n<Route>\r\n<Index>0</Index>\r\n<Label>A</Label>\r\n"
                           u"<Messages>tour</Messages>\r\n</Route>\r\n";
        int line = 1;
        for (char16_t ch : text)
            line += ch == u'\n';
        int first = 0, second = 0;
        for (std::u16string l : c.lines) {
            if (l.rfind(u"@1", 0) == 0)
                first = line;
            if (l.rfind(u"@2", 0) == 0)
                second = line;
            if (l[0] == u'@')
                l.erase(0, 2);
            text += l + u"\r\n";
            ++line;
        }
        text += u"</CALYRA_PROJECT>\r\n";
        TCalyraProjectFile p(nullptr);
        p.SetFileName(WideString(project.write("rows.calyra", Utf16Bytes(text))));
        shell.boxes.clear();
        shell.answers = {IDOK, IDOK};
        const bool opened = p.Load();
        EXPECT_EQ(opened, *c.message == 0);
        if (opened) {
            // What was given twice alike is read once.
            if (std::string(c.what) == "settings with the same values") {
                EXPECT_EQ(int(p.GetSettings()->Contents->Record->DefaultVolume), 40);
            }
            if (std::string(c.what) == "the same number in the map and the POIs") {
                EXPECT_EQ(p.GetButtonNumber(3), "510");
                EXPECT_EQ(p.GetButtonNumber(4), "");
            }
            continue;
        }
        ASSERT_FALSE(shell.boxes.empty());
        EXPECT_EQ(shell.boxes.back().Text.str(), u"ErrorAtLine " + Dec(second) + u"\n\r==>" + c.message +
                                                     u" (IndexFirstReadAtLine " + Dec(first) + u")")
            << shell.boxes.back().Text.ToUtf8();
    }
}
