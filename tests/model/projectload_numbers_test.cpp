// The numbers a project file holds. A number that places nothing (the index
// of a route outside its slots, of a POI outside a route's) refuses the
// file, naming its line and its text as the file holds it. Every other
// number the program cannot take as written (a text that is no whole number,
// one outside what its element takes), in project files, device
// configurations, the settings and version 4.2.0.0 documents alike, is
// left out or has its element's default stand in its place, as the format
// has always read it: the file opens, and each such value is noted with its
// line, its text and what became of it. A product the program does not know
// opens with its keypad map, which a save keeps.
#include "model/nativerecords.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"
#include "model/projectxmlvalues.h"
#include "platform/files/hostpath.h"
#include "programfoldertest.h"
#include "xmltestsupport.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

// The leaf elements of a file the program wrote, in document order, as an
// independent reader (Qt's) reads them: the path and the text of each.
using Leaves = std::vector<std::pair<std::u16string, std::u16string>>;
Leaves ReadLeaves(const std::string &File)
{
    std::ifstream in(File, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string b = bytes.str();
    QXmlStreamReader xml(QByteArray(b.data(), qsizetype(b.size())));
    Leaves leaves;
    std::vector<std::u16string> path;
    std::u16string text;
    bool leaf = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            path.push_back(xml.name().toString().toStdU16String());
            text.clear();
            leaf = true;
        } else if (xml.isCharacters()) {
            text += xml.text().toString().toStdU16String();
        } else if (xml.isEndElement()) {
            if (leaf) {
                std::u16string p;
                for (const std::u16string &n : path)
                    p += u"/" + n;
                leaves.emplace_back(p, text);
            }
            leaf = false;
            path.pop_back();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return leaves;
}

// The values of the leaves at Path, in document order.
std::vector<std::u16string> ValuesAt(const Leaves &L, const std::u16string &Path)
{
    std::vector<std::u16string> v;
    for (const auto &[p, text] : L)
        if (p == Path)
            v.push_back(text);
    return v;
}

// The children of Path (name and text), in document order.
Leaves ChildrenOf(const Leaves &L, const std::u16string &Path)
{
    Leaves v;
    for (const auto &[p, text] : L)
        if (p.size() > Path.size() && p.compare(0, Path.size() + 1, Path + u"/") == 0)
            v.emplace_back(p.substr(Path.size() + 1), text);
    return v;
}

// A noted value as a line of text, for comparisons.
std::string NoteText(const projectxml::TValueNote &N)
{
    static const char *const fates[] = {"ignored", "default used", "taken as", "without index", "unknown product"};
    return std::to_string(N.Line) + " \"" + N.Text.ToUtf8() + "\" (" + N.Element.ToUtf8() + ") " + fates[N.Fate] +
           (N.Result.IsEmpty() ? "" : " " + N.Result.ToUtf8());
}

std::vector<std::string> NoteTexts(const projectxml::TValueNotes &Notes)
{
    std::vector<std::string> v;
    for (const projectxml::TValueNote &n : Notes.Kept)
        v.push_back(NoteText(n));
    return v;
}

} // namespace

TEST_F(ProjectLoadNumbers, AnIndexThatPlacesNothingRefusesTheFileNamingItsText)
{
    struct Case {
        const char *what;
        std::u16string body;
        std::u16string reason;
        bool legacy = false;
    } cases[] = {
        // Route indexes outside the slots.
        {"a route index of 128", u"<Route>\r\n<Index>128</Index>\r\n</Route>\r\n",
         u"ErrorAtLine 5\n\r==>RouteIndexOutOfRange \"128\" (Route)"},
        {"a route index of -1 in blanks", u"<Route>\r\n<Label>A</Label>\r\n<Index> -1 </Index>\r\n</Route>\r\n",
         u"ErrorAtLine 6\n\r==>RouteIndexOutOfRange \"-1\" (Route)"},
        // A route index that is no number is route 0's: where the file has
        // a route 0, the two are named, the text as the file holds it.
        {"a route index that would be route 0's",
         u"<Route>\r\n<Index>0</Index>\r\n<Label>A</Label>\r\n</Route>\r\n<Route>\r\n<Index>abc</Index>\r\n</Route>\r\n",
         u"ErrorAtLine 9\n\r==>DuplicateRouteIndex 0 (\"abc\") (IndexFirstReadAtLine 5)"},
        // POI indexes: named as the file holds them, not as -1.
        {"a POI index of 2^32", RouteWithPOI(u"<Index>4294967296</Index>\r\n"),
         u"ErrorAtLine 8\n\r==>POIIndexOutOfRange \"4294967296\" (POI)"},
        {"a POI index of 1.5", RouteWithPOI(u"<Title>t</Title>\r\n<Index>1.5</Index>\r\n"),
         u"ErrorAtLine 9\n\r==>POIIndexOutOfRange \"1.5\" (POI)"},
        {"a POI index of -1", RouteWithPOI(u"<Index>-1</Index>\r\n"),
         u"ErrorAtLine 8\n\r==>POIIndexOutOfRange \"-1\" (POI)"},
        {"a POI index of 60 letters", RouteWithPOI(u"<Index>" + std::u16string(60, u'x') + u"</Index>\r\n"),
         u"ErrorAtLine 8\n\r==>POIIndexOutOfRange \"" + std::u16string(40, u'x') + u"\u2026\" (POI)"},
        // Documents of version 4.2.0.0.
        {"an old route index of 128", u"<LNG>\r\n<IDX>128</IDX>\r\n<NAM>A</NAM>\r\n</LNG>\r\n",
         u"ErrorAtLine 5\n\r==>RouteIndexOutOfRange \"128\" (LNG)", true},
        {"an old POI index of 1.5", u"<LNG>\r\n<IDX>0</IDX>\r\n<CMN>\r\n<IDX>1.5</IDX>\r\n</CMN>\r\n</LNG>\r\n",
         u"ErrorAtLine 7\n\r==>POIIndexOutOfRange \"1.5\" (CMN)", true},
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

// Hand-edited projects, device configurations and documents of version
// 4.2.0.0 whose numbers, or settings, the program cannot take as written
// open: each such value is left out or has its element's default stand in
// its place, and is noted with its line, its text and what became of it.
// The project saved then, read by an independent reader, holds what the
// program read.
TEST_F(ProjectLoadNumbers, ValuesNotTakenAsWrittenAreNotedAndTheFileOpens)
{
    // What the project holds as read (Saved false), and once saved and read
    // again (Saved true).
    using Check = std::function<void(const TCalyraProjectFile &, bool Saved)>;
    struct Case {
        const char *what;
        std::u16string body;
        std::vector<std::string> notes;
        Check check;
        // Leaves of the saved file: a path and every value it holds.
        std::vector<std::pair<std::u16string, std::vector<std::u16string>>> saved;
        bool legacy = false;
    };
    // The routes the file places.
    const auto routes = [](const TCalyraProjectFile &p, int Count) {
        for (int slot = 0; slot < Count; ++slot)
            if (!p.GetRoute(slot))
                return false;
        return true;
    };
    const auto poiRecord = [](const TCalyraProjectFile &p) -> const TPointOfInterestRecord & {
        return *p.GetRoute(0)->GetPOI(0)->GetNativePOI()->Record;
    };
    const auto record = [](const TCalyraProjectFile &p) -> const TTableOfContentsRecord & {
        return *p.GetTableOfContents()->Record;
    };
    const std::u16string map = u"/CALYRA_PROJECT/Map/Item/";
    const std::u16string settings = u"/CALYRA_PROJECT/Settings/";
    const std::u16string poi = u"/CALYRA_PROJECT/Route/POI/";
    const Case cases[] = {
        {"map items whose index is out of range, no number or missing",
         u"<Map>\r\n<Item>\r\n<Index>2048</Index>\r\n<Code>12</Code>\r\n</Item>\r\n"
         u"<Item>\r\n<Index>x</Index>\r\n<Code>13</Code>\r\n</Item>\r\n"
         u"<Item>\r\n<Code>14</Code>\r\n</Item>\r\n"
         u"<Item>\r\n<Index>-1</Index>\r\n<Code>15</Code>\r\n</Item>\r\n"
         u"<Item>\r\n<Index>99999999999</Index>\r\n<Code>16</Code>\r\n</Item>\r\n"
         u"<Item>\r\n<Index>3</Index>\r\n<Code>17</Code>\r\n</Item>\r\n</Map>\r\n",
         {"6 \"2048\" (Index) ignored", "10 \"x\" (Index) ignored", "14 \"14\" (Code) without index",
          "17 \"-1\" (Index) ignored", "21 \"99999999999\" (Index) ignored"},
         [](const TCalyraProjectFile &p, bool) {
             EXPECT_EQ(p.GetButtonNumberCount(), 1);
             EXPECT_EQ(p.GetButtonNumber(3).str(), "17");
         },
         {{map + u"Index", {u"3"}}, {map + u"Code", {u"17"}}}},
        {"column widths that are no number, or too narrow",
         u"<Route>\r\n<Index>0</Index>\r\n<Label>A</Label>\r\n<Width>abc</Width>\r\n</Route>\r\n"
         u"<Route>\r\n<Index>1</Index>\r\n<Label>B</Label>\r\n<Width>10</Width>\r\n</Route>\r\n",
         {"7 \"abc\" (Width) default used 220", "12 \"10\" (Width) taken as 48"},
         [&](const TCalyraProjectFile &p, bool) {
             ASSERT_TRUE(routes(p, 2));
             EXPECT_EQ(p.GetRoute(0)->GetColumnWidth(), 220);
             EXPECT_EQ(p.GetRoute(1)->GetColumnWidth(), 48);
         },
         {{u"/CALYRA_PROJECT/Route/Width", {u"48"}}}},
        {"a route index of letters", u"<Route>\r\n<Index>abc</Index>\r\n<Label>A</Label>\r\n</Route>\r\n",
         {"5 \"abc\" (Index) default used 0"},
         [&](const TCalyraProjectFile &p, bool) {
             ASSERT_TRUE(routes(p, 1));
             EXPECT_EQ(p.GetRoute(0)->GetLabel().str(), u"A");
         },
         {{u"/CALYRA_PROJECT/Route/Index", {u"0"}}, {u"/CALYRA_PROJECT/Route/Label", {u"A"}}}},
        {"a route index beyond any int", u"<Route>\r\n<Label>A</Label>\r\n<Index>99999999999</Index>\r\n</Route>\r\n",
         {"6 \"99999999999\" (Index) default used 0"},
         [&](const TCalyraProjectFile &p, bool) {
             ASSERT_TRUE(routes(p, 1));
             EXPECT_EQ(p.GetRoute(0)->GetLabel().str(), u"A");
         },
         {{u"/CALYRA_PROJECT/Route/Index", {u"0"}}}},
        {"an empty route index", u"<Route>\r\n<Index></Index>\r\n<Label>A</Label>\r\n</Route>\r\n",
         {"5 \"\" (Index) default used 0"},
         [&](const TCalyraProjectFile &p, bool) {
             ASSERT_TRUE(routes(p, 1));
             EXPECT_EQ(p.GetRoute(0)->GetLabel().str(), u"A");
         },
         {{u"/CALYRA_PROJECT/Route/Index", {u"0"}}}},
        {"a route index of 60 letters, shown by its beginning",
         u"<Route>\r\n<Index>" + std::u16string(60, u'x') + u"</Index>\r\n<Label>A</Label>\r\n</Route>\r\n",
         {"5 \"" + std::string(40, 'x') + "\u2026\" (Index) default used 0"},
         [&](const TCalyraProjectFile &p, bool) {
             ASSERT_TRUE(routes(p, 1));
             EXPECT_EQ(p.GetRoute(0)->GetLabel().str(), u"A");
         },
         {{u"/CALYRA_PROJECT/Route/Index", {u"0"}}}},
        {"a POI's numbers that are no number",
         RouteWithPOI(u"<Index>0</Index>\r\n<PoiVolume>loud</PoiVolume>\r\n<LoopCount>99999999999</LoopCount>\r\n"
                      u"<SMPTEOffset>1.5</SMPTEOffset>\r\n<RemoteControlMode>0x1</RemoteControlMode>\r\n"
                      u"<Subset>33</Subset>\r\n"),
         {"9 \"loud\" (PoiVolume) default used 0", "10 \"99999999999\" (LoopCount) default used 0",
          "11 \"1.5\" (SMPTEOffset) default used 0", "12 \"0x1\" (RemoteControlMode) default used 0",
          "13 \"33\" (Subset) default used 0"},
         [&](const TCalyraProjectFile &p, bool) {
             ASSERT_TRUE(routes(p, 1));
             ASSERT_NE(p.GetRoute(0)->GetPOI(0), nullptr);
             const TPointOfInterestRecord &r = poiRecord(p);
             EXPECT_EQ(int(r.PoiVolume), 0);
             EXPECT_EQ(int(r.LoopCount), 0);
             EXPECT_EQ(int(r.SMPTEOffset), 0);
             EXPECT_EQ(int(r.RemoteControlMode), 0);
             EXPECT_EQ(uint32_t(r.Subset), 0u);
         },
         {{poi + u"Index", {u"0"}}, {poi + u"PoiVolume", {}}, {poi + u"Subset", {}}}},
        {"a loop count below 2 is kept as play once, unnoted",
         RouteWithPOI(u"<Index>0</Index>\r\n<LoopCount>-3</LoopCount>\r\n<Subset>0</Subset>\r\n"), {},
         [&](const TCalyraProjectFile &p, bool Saved) {
             ASSERT_TRUE(routes(p, 1));
             ASSERT_NE(p.GetRoute(0)->GetPOI(0), nullptr);
             // The save writes no count for it.
             EXPECT_EQ(int(poiRecord(p).LoopCount), Saved ? 0 : -3);
         },
         {{poi + u"LoopCount", {}}}},
        {"settings their items do not take",
         u"<Settings>\r\n<TitleScrollSpeed>99</TitleScrollSpeed>\r\n<DefaultVolume>101</DefaultVolume>\r\n"
         u"<ContrastLevel>high</ContrastLevel>\r\n<BacklightDurationIdle>0</BacklightDurationIdle>\r\n"
         u"<GlobalSMPTEOffset>40000</GlobalSMPTEOffset>\r\n<AntitheftDevice>rf</AntitheftDevice>\r\n"
         u"<RemoteControlChannel>16</RemoteControlChannel>\r\n<SMPTEMode>Pal</SMPTEMode>\r\n"
         u"<RemoteSendingRF>yes</RemoteSendingRF>\r\n<KeyboardBeepMode>-2</KeyboardBeepMode>\r\n"
         u"<Anti_Theft_Duration>Never</Anti_Theft_Duration>\r\n<FadeOutDuration>3000</FadeOutDuration>\r\n"
         u"<StartUpRoute>two</StartUpRoute>\r\n</Settings>\r\n",
         {"5 \"99\" (TitleScrollSpeed) ignored", "6 \"101\" (DefaultVolume) ignored",
          "7 \"high\" (ContrastLevel) ignored", "8 \"0\" (BacklightDurationIdle) ignored",
          "9 \"40000\" (GlobalSMPTEOffset) taken as -25536", "10 \"rf\" (AntitheftDevice) default used None",
          "11 \"16\" (RemoteControlChannel) ignored", "12 \"Pal\" (SMPTEMode) ignored",
          "13 \"yes\" (RemoteSendingRF) ignored", "14 \"-2\" (KeyboardBeepMode) ignored",
          "15 \"Never\" (Anti_Theft_Duration) ignored", "17 \"two\" (StartUpRoute) ignored"},
         [&](const TCalyraProjectFile &p, bool) {
             const TTableOfContentsRecord &r = record(p);
             EXPECT_EQ(int(r.TitleScrollSpeed), 12);
             EXPECT_EQ(int(r.DefaultVolume), 25);
             EXPECT_EQ(int(r.ContrastLevel), 50);
             EXPECT_EQ(int(r.BacklightDurationIdle), 3000);
             EXPECT_EQ(int(r.GlobalSMPTEOffset), -25536);
             EXPECT_EQ(int(r.FadeOutDuration), 3000);
         },
         {{settings + u"TitleScrollSpeed", {u"12"}}, {settings + u"GlobalSMPTEOffset", {u"-25536"}},
          {settings + u"DefaultVolume", {u"25"}}}},
        {"a route to start with that is no number, while the last route is not remembered",
         u"<Settings>\r\n<MustRememberRoute>Disabled</MustRememberRoute>\r\n<StartUpRoute>two</StartUpRoute>\r\n"
         u"</Settings>\r\n",
         {"6 \"two\" (StartUpRoute) default used -1"},
         [&](const TCalyraProjectFile &p, bool) { EXPECT_EQ(int(record(p).StartUpRoute), -1); }, {}},
        {"a version 4.2.0.0 document",
         u"<CFG>\r\n<TitleSpeed>99</TitleSpeed>\r\n<Volume>21</Volume>\r\n<BackLight>0</BackLight>\r\n"
         u"<Contrast>x</Contrast>\r\n<Group>16</Group>\r\n<Repeat>yes</Repeat>\r\n</CFG>\r\n"
         u"<MAP>\r\n<BTN>\r\n<IDX>x</IDX>\r\n<VAL>12</VAL>\r\n</BTN>\r\n<BTN>\r\n<VAL>13</VAL>\r\n</BTN>\r\n"
         u"<BTN>\r\n<IDX>2048</IDX>\r\n<VAL>14</VAL>\r\n</BTN>\r\n<BTN>\r\n<IDX>1</IDX>\r\n<VAL>15</VAL>\r\n</BTN>\r\n"
         u"</MAP>\r\n<LNG>\r\n<IDX>abc</IDX>\r\n<NAM>Hall</NAM>\r\n<WDT>wide</WDT>\r\n<CMN>\r\n<IDX>1</IDX>\r\n"
         u"<TIT>Bell</TIT>\r\n</CMN>\r\n</LNG>\r\n<LNG>\r\n<IDX>1</IDX>\r\n<NAM>Yard</NAM>\r\n<WDT>20</WDT>\r\n</LNG>\r\n",
         {"5 \"99\" (TitleSpeed) ignored", "6 \"21\" (Volume) ignored", "7 \"0\" (BackLight) ignored",
          "8 \"x\" (Contrast) ignored", "9 \"16\" (Group) ignored", "10 \"yes\" (Repeat) ignored",
          "14 \"x\" (IDX) ignored", "18 \"13\" (VAL) without index", "21 \"2048\" (IDX) ignored",
          "30 \"abc\" (IDX) default used 0", "32 \"wide\" (WDT) default used 220", "41 \"20\" (WDT) taken as 48"},
         [&](const TCalyraProjectFile &p, bool) {
             EXPECT_EQ(p.GetButtonNumberCount(), 1);
             EXPECT_EQ(p.GetButtonNumber(1).str(), "15");
             ASSERT_TRUE(routes(p, 2));
             EXPECT_EQ(p.GetRoute(0)->GetLabel().str(), u"Hall");
             EXPECT_EQ(p.GetRoute(0)->GetColumnWidth(), 220);
             ASSERT_NE(p.GetRoute(0)->GetPOI(1), nullptr);
             EXPECT_EQ(p.GetRoute(0)->GetPOI(1)->GetTitle().str(), u"Bell");
             EXPECT_EQ(p.GetRoute(1)->GetColumnWidth(), 48);
             EXPECT_EQ(int(record(p).TitleScrollSpeed), 12);
             EXPECT_EQ(int(record(p).DefaultVolume), 25);
         },
         {{map + u"Index", {u"1"}},
          {u"/CALYRA_PROJECT/Route/Label", {u"Hall", u"Yard"}},
          {u"/CALYRA_PROJECT/Route/Width", {u"48"}},
          {settings + u"TitleScrollSpeed", {u"12"}}},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TCalyraProjectFile p(nullptr);
        p.SetFileName(WideString::FromUtf8(project.write("odd.calyra", Document(c.body, c.legacy))));
        shell.boxes.clear();
        shell.answers = {IDOK};
        ASSERT_TRUE(p.Load()) << (shell.boxes.empty() ? std::string() : shell.boxes.back().Text.ToUtf8());
        // The conversion's question alone: the notes are the caller's to show.
        EXPECT_EQ(shell.boxes.size(), c.legacy ? 1u : 0u);
        EXPECT_EQ(NoteTexts(p.GetLoadNotes()), c.notes);
        EXPECT_EQ(p.GetLoadNotes().Count, c.notes.size());
        c.check(p, false);

        ASSERT_TRUE(p.Save());
        const Leaves saved = ReadLeaves(hostpath::Local(p.GetFileName()));
        for (const auto &[path, values] : c.saved)
            EXPECT_EQ(ValuesAt(saved, path), values) << WideString(path).ToUtf8();
        // Read again, the saved file holds nothing to note.
        TCalyraProjectFile again(nullptr);
        again.SetFileName(p.GetFileName());
        ASSERT_TRUE(again.Load());
        EXPECT_TRUE(again.GetLoadNotes().Empty()) << NoteText(again.GetLoadNotes().Kept.front());
        c.check(again, true);
    }
}

// The message that tells the values of one open: the file, then a line for
// each value (its line, its text, its element, what became of it), the
// first twenty of them and how many more there were.
TEST_F(ProjectLoadNumbers, OneMessageTellsTheNotedValues)
{
    std::u16string body = u"<Route>\r\n<Index>0</Index>\r\n<Label>A</Label>\r\n";
    for (int i = 0; i < 25; ++i)
        body += u"<POI>\r\n<Index>" + projectxml::Dec(i).str() + u"</Index>\r\n<PoiVolume>x" +
                projectxml::Dec(i).str() + u"</PoiVolume>\r\n</POI>\r\n";
    body += u"</Route>\r\n";
    const std::string file = project.write("many.calyra", Document(body));
    TCalyraProjectFile p(nullptr);
    EXPECT_TRUE(p.GetLoadNotesMessage().IsEmpty());
    ASSERT_TRUE(p.LoadFrom(WideString::FromUtf8(file)));
    EXPECT_EQ(p.GetLoadNotes().Count, 25u);
    std::u16string expected = u"ValuesNotTaken '" + WideString::FromUtf8(file).str() + u"'.\r\n";
    for (int i = 0; i < 20; ++i)
        expected += u"\r\nValueAtLine " + projectxml::Dec(9 + 4 * i).str() + u": \"x" + projectxml::Dec(i).str() +
                    u"\" (PoiVolume): ValueDefaultUsed 0";
    expected += u"\r\nMoreValuesNotTaken 5";
    EXPECT_EQ(p.GetLoadNotesMessage().ToUtf8(), WideString(expected).ToUtf8());

    // A file read without a note leaves none; a file refused leaves none
    // either, and the project as it was.
    ASSERT_TRUE(p.LoadFrom(WideString::FromUtf8(project.write("plain.calyra", Document(u"")))));
    EXPECT_TRUE(p.GetLoadNotes().Empty());
    EXPECT_TRUE(p.GetLoadNotesMessage().IsEmpty());
    ASSERT_TRUE(p.LoadFrom(WideString::FromUtf8(file)));
    EXPECT_FALSE(p.LoadFrom(WideString::FromUtf8(
        project.write("refused.calyra", Document(u"<Route>\r\n<Index>128</Index>\r\n</Route>\r\n")))));
    EXPECT_TRUE(p.GetLoadNotes().Empty());
}

// The text of a value, as a message names it, keeps its letters (right to
// left ones too) but not what would rearrange or break the message: a
// character that turns the writing direction of what follows (an override
// the file never ends would turn every later line of the message), a line
// break inside a value (which would start a line of its own, looking like a
// line of the message), any other control character. Each stands as U+FFFD.
// The refusal of a file names its text so too.
TEST_F(ProjectLoadNumbers, AValueIsShownWithoutWhatWouldRearrangeTheMessage)
{
    const struct {
        std::u16string stored, shown;
    } cases[] = {
        {u"&#x202E;abc", u"\uFFFDabc"},
        {u"a&#x2066;b&#x2069;&#x202A;", u"a\uFFFDb\uFFFD\uFFFD"},
        {u"&#x200F;1&#x200E;&#x61C;", u"\uFFFD1\uFFFD\uFFFD"},
        {u"x&#13;&#10;Line 9", u"x\uFFFD\uFFFDLine 9"},
        {u"a&#x2028;b&#x2029;c", u"a\uFFFDb\uFFFDc"},
        {u"&#27;[31m&#0;&#x7F;&#x85;\t!", u"\uFFFD[31m\uFFFD\uFFFD\uFFFD\uFFFD!"},
        {u"\u0633\u0644\u0627\u0645 1", u"\u0633\u0644\u0627\u0645 1"},
    };
    std::u16string body = u"<Route>\r\n<Index>0</Index>\r\n<Label>A</Label>\r\n";
    std::u16string expected;
    int line = 9;
    for (size_t i = 0; i < std::size(cases); ++i, line += 4) {
        body += u"<POI>\r\n<Index>" + projectxml::Dec(int64_t(i)).str() + u"</Index>\r\n<PoiVolume>" + cases[i].stored +
                u"</PoiVolume>\r\n</POI>\r\n";
        expected += u"\r\nValueAtLine " + projectxml::Dec(line).str() + u": \"" + cases[i].shown +
                    u"\" (PoiVolume): ValueDefaultUsed 0";
    }
    body += u"</Route>\r\n";
    const std::string file = project.write("shown.calyra", Document(body));
    TCalyraProjectFile p(nullptr);
    ASSERT_TRUE(p.LoadFrom(WideString::FromUtf8(file)));
    EXPECT_EQ(p.GetLoadNotesMessage().ToUtf8(),
              WideString(u"ValuesNotTaken '" + WideString::FromUtf8(file).str() + u"'.\r\n" + expected).ToUtf8());

    // A refusal.
    shell.boxes.clear();
    EXPECT_FALSE(p.LoadFrom(WideString::FromUtf8(
        project.write("refused.calyra", Document(RouteWithPOI(u"<Index>&#x202E;12&#10;3</Index>\r\n"))))));
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].Text.ToUtf8(),
              WideString(u"ErrorAtLine 8\n\r==>POIIndexOutOfRange \"\uFFFD12\uFFFD3\" (POI)").ToUtf8());
}

// A project that names a product the program does not know (an earlier
// program's, a hand edit, another tool's) opens with a note naming it; its
// keypad map is read, kept, and written back by a save as the file holds
// it. The players' configuration names product 5 and, for a product the
// program does not know, carries no keypad map; it is written and read back
// all the same.
TEST_F(ProjectLoadNumbers, AProductTheProgramDoesNotKnowOpensWithItsKeypadMap)
{
    // Every named key of the keypad, off the program's own map; a digit key
    // keeps a function, as a disabled one has an element name that XML
    // tools refuse.
    const std::u16string keys[][2] = {
        {u"Key0", u"[a]"}, {u"Key1", u"[b]"}, {u"Key2", u"[c]"}, {u"Key3", u"[d]"}, {u"Key4", u"[e]"},
        {u"Key5", u"[f]"}, {u"Key6", u"[g]"}, {u"Key7", u"[h]"}, {u"Key8", u"[i]"}, {u"Key9", u"[j]"},
        {u"Cancel", u"Disabled"}, {u"KeyAsterisk", u"[*]"}, {u"KeyPlayPause", u"[p]"}, {u"KeyPlus", u"[+]"},
        {u"KeyMinus", u"[m]"},
    };
    std::u16string keyboard = u"<Settings>\r\n<Keyboard>\r\n";
    Leaves written;
    for (const auto &k : keys) {
        keyboard += u"<" + k[0] + u">" + k[1] + u"</" + k[0] + u">\r\n";
        written.emplace_back(k[0], k[1]);
    }
    keyboard += u"</Keyboard>\r\n<TitleScrollSpeed>20</TitleScrollSpeed>\r\n</Settings>\r\n";
    const char expectedMap[] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 0};
    const auto keepsMap = [&](const TCalyraProjectFile &p) {
        const TTableOfContentsRecord &r = *p.GetTableOfContents()->Record;
        for (int slot = 0; slot <= 10; ++slot)
            EXPECT_EQ(int(r.KeyMap[slot]), int(expectedMap[slot])) << "slot " << slot;
        EXPECT_EQ(r.KeyMap[11], '*');
        EXPECT_EQ(r.KeyMap[15], 'p');
        EXPECT_EQ(r.KeyMap[17], '+');
        EXPECT_EQ(r.KeyMap[18], 'm');
        EXPECT_EQ(int(r.TitleScrollSpeed), 20);
    };
    struct Case {
        std::u16string product;
        std::vector<std::string> notes;
        int stored;  // the product the record holds
        bool known;  // the players' configuration carries the map
    } cases[] = {
        {u"0", {"4 \"0\" (Product) unknown product 0"}, 0, false},
        {u"6", {"4 \"6\" (Product) unknown product 6"}, 6, false},
        {u"7", {"4 \"7\" (Product) unknown product 7"}, 7, false},
        {u"255", {"4 \"255\" (Product) unknown product 255"}, 255, false},
        {u"Quill", {"4 \"Quill\" (Product) default used 0", "4 \"Quill\" (Product) unknown product 0"}, 0, false},
        {u"-1", {"4 \"-1\" (Product) taken as 255", "4 \"-1\" (Product) unknown product 255"}, 255, false},
        {u"261", {"4 \"261\" (Product) taken as 5"}, 5, true},
        {u"3", {}, 3, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(WideString(c.product).ToUtf8());
        const std::string file =
            project.write("product.calyra", Document(u"<Product>" + c.product + u"</Product>\r\n" + keyboard +
                                                     u"<Route>\r\n<Index>0</Index>\r\n<Label>A</Label>\r\n</Route>\r\n"));
        TCalyraProjectFile p(nullptr);
        p.SetFileName(WideString::FromUtf8(file));
        shell.boxes.clear();
        ASSERT_TRUE(p.Load());
        EXPECT_TRUE(shell.boxes.empty());
        EXPECT_EQ(NoteTexts(p.GetLoadNotes()), c.notes);
        EXPECT_EQ(int(uint8_t(p.GetTableOfContents()->Record->Product)), c.stored);
        keepsMap(p);

        // Saved: the keypad element as the file holds it, for product 5.
        const std::string savedFile = project.file("saved.calyra");
        p.SetFileName(WideString::FromUtf8(savedFile));
        ASSERT_TRUE(p.Save());
        const Leaves saved = ReadLeaves(savedFile);
        EXPECT_EQ(ValuesAt(saved, u"/CALYRA_PROJECT/Product"), std::vector<std::u16string>{u"5"});
        EXPECT_EQ(ChildrenOf(saved, u"/CALYRA_PROJECT/Settings/Keyboard"), written);
        TCalyraProjectFile again(nullptr);
        again.SetFileName(WideString::FromUtf8(savedFile));
        ASSERT_TRUE(again.Load());
        EXPECT_TRUE(again.GetLoadNotes().Empty());
        keepsMap(again);
        // Saved once more, it is the same file.
        const std::string twice = project.file("twice.calyra");
        again.SetFileName(WideString::FromUtf8(twice));
        ASSERT_TRUE(again.Save());
        EXPECT_EQ(ChildrenOf(ReadLeaves(twice), u"/CALYRA_PROJECT/Settings/Keyboard"), written);

        // The players' configuration of the project as it was opened.
        TCalyraProjectFile opened(nullptr);
        opened.SetFileName(WideString::FromUtf8(file));
        ASSERT_TRUE(opened.Load());
        const std::string card = project.file("card");
        std::filesystem::create_directories(card);
        WideString error;
        ASSERT_TRUE(opened.ExportDeviceConfiguration(WideString::FromUtf8(card), error)) << error.ToUtf8();
        const Leaves device = ReadLeaves(card + "/calyra.xml");
        EXPECT_EQ(ValuesAt(device, u"/CALYRA_PROJECT/Product"), std::vector<std::u16string>{u"5"});
        EXPECT_EQ(ChildrenOf(device, u"/CALYRA_PROJECT/Settings/Keyboard"), c.known ? written : Leaves());
        EXPECT_EQ(ValuesAt(device, u"/CALYRA_PROJECT/Route/Label"), std::vector<std::u16string>{u"A"});
        TCalyraProjectFile imported(nullptr);
        imported.SetFileName(WideString::FromUtf8(card + "/calyra.xml"));
        ASSERT_TRUE(imported.Load());
        EXPECT_EQ(int(imported.GetTableOfContents()->Record->TitleScrollSpeed), 20);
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

// A control character next to a number (a character reference such as
// &#11; or &#0;, which the XML of this format allows) is a blank around it,
// as the format has always read numbers: the file opens with the number,
// nothing noted, where an index that was no number would refuse it.
TEST_F(ProjectLoadNumbers, ControlCharactersAroundANumberAreBlanks)
{
    using Check = std::function<void(const TCalyraProjectFile &)>;
    struct Case {
        const char *what;
        std::u16string body;
        Check check;
        bool legacy = false;
    } cases[] = {
        {"a POI index", RouteWithPOI(u"<Index>&#11;5</Index>\r\n"),
         [](const TCalyraProjectFile &p) {
             ASSERT_NE(p.GetRoute(0), nullptr);
             EXPECT_NE(p.GetRoute(0)->GetPOI(5), nullptr);
         }},
        {"an old POI index", u"<LNG>\r\n<IDX>0</IDX>\r\n<NAM>A</NAM>\r\n<CMN>\r\n<IDX>5&#12;</IDX>\r\n</CMN>\r\n</LNG>\r\n",
         [](const TCalyraProjectFile &p) {
             ASSERT_NE(p.GetRoute(0), nullptr);
             EXPECT_NE(p.GetRoute(0)->GetPOI(5), nullptr);
         },
         true},
        {"route indexes", u"<Route>\r\n<Index>&#0;1</Index>\r\n<Label>B</Label>\r\n</Route>\r\n"
                          u"<Route>\r\n<Index>0&#27;</Index>\r\n<Label>A</Label>\r\n</Route>\r\n",
         [](const TCalyraProjectFile &p) {
             ASSERT_NE(p.GetRoute(0), nullptr);
             ASSERT_NE(p.GetRoute(1), nullptr);
             EXPECT_EQ(p.GetRoute(0)->GetLabel().str(), u"A");
             EXPECT_EQ(p.GetRoute(1)->GetLabel().str(), u"B");
         }},
        {"a map row, a POI's volume and a setting",
         u"<Settings>\r\n<TitleScrollSpeed>&#11;20</TitleScrollSpeed>\r\n</Settings>\r\n"
         u"<Map>\r\n<Item>\r\n<Index>&#31;7</Index>\r\n<Code>70</Code>\r\n</Item>\r\n</Map>\r\n" +
             RouteWithPOI(u"<Index>0</Index>\r\n<PoiVolume>9&#11;</PoiVolume>\r\n"),
         [](const TCalyraProjectFile &p) {
             EXPECT_EQ(int(p.GetTableOfContents()->Record->TitleScrollSpeed), 20);
             EXPECT_EQ(p.GetButtonNumber(7).str(), "70");
             ASSERT_NE(p.GetRoute(0), nullptr);
             ASSERT_NE(p.GetRoute(0)->GetPOI(0), nullptr);
             EXPECT_EQ(int(p.GetRoute(0)->GetPOI(0)->GetNativePOI()->Record->PoiVolume), 9);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TCalyraProjectFile p(nullptr);
        p.SetFileName(WideString::FromUtf8(project.write("controls.calyra", Document(c.body, c.legacy))));
        shell.boxes.clear();
        shell.answers = {IDOK};
        ASSERT_TRUE(p.Load()) << shell.boxes.back().Text.ToUtf8();
        EXPECT_EQ(shell.boxes.size(), c.legacy ? 1u : 0u);
        EXPECT_TRUE(p.GetLoadNotes().Empty()) << NoteText(p.GetLoadNotes().Kept.front());
        c.check(p);
    }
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
        // Every control character around a number is a blank, as the
        // format has always read it; inside it, or a blank of another kind,
        // it is none.
        {u"\v5\f", 0, 127, true, 5},
        {u"\x1f-3\x01", -5, 5, true, -3},
        {u"5\v5", 0, 127, false, 0},
        {u"\u00A05", 0, 127, false, 0},
        {u"5\u0085", 0, 127, false, 0},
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

// A button code (the settings' auto-play and main-stream codes, a route's
// information codes, a POI's codes) or a key of the keypad map whose text
// names no button or no key is read as none, as the format has always read
// it: the file opens, and each such value is noted with its line and its
// text. A code or key written as the program writes it (layout, either
// letter case and "Disabled" included), and an empty code, are no note.
TEST_F(ProjectLoadNumbers, CodesAndKeysThatNameNothingAreNoted)
{
    struct Case {
        const char *what;
        std::u16string body;
        std::vector<std::string> notes;
        std::function<void(const TCalyraProjectFile &)> check;
        bool legacy = false;
    };
    const auto record = [](const TCalyraProjectFile &p) -> const TTableOfContentsRecord & {
        return *p.GetTableOfContents()->Record;
    };
    const Case cases[] = {
        {"the settings' codes and keys",
         u"<Product>5</Product>\r\n<Settings>\r\n<AutoPlayPOICode>x</AutoPlayPOICode>\r\n"
         u"<MainStreamCode>123456789</MainStreamCode>\r\n<MainStreamCode> 0A </MainStreamCode>\r\n<Keyboard>\r\n"
         u"<Key0>Z</Key0>\r\n<Key1>[1]</Key1>\r\n<Key2></Key2>\r\n<Cancel>Disabled</Cancel>\r\n"
         u"<KeyPlus>(+)</KeyPlus>\r\n<KeyMinus>[-]x</KeyMinus>\r\n</Keyboard>\r\n</Settings>\r\n",
         {"6 \"x\" (AutoPlayPOICode) default used Disabled", "7 \"123456789\" (MainStreamCode) default used Disabled",
          "10 \"Z\" (Key0) taken as Disabled", "12 \"\" (Key2) taken as Disabled",
          "15 \"[-]x\" (KeyMinus) taken as Disabled"},
         [&](const TCalyraProjectFile &p) {
             const TTableOfContentsRecord &r = record(p);
             EXPECT_EQ(uint32_t(r.AutoPlayPOICode), 0u);
             EXPECT_EQ(uint32_t(r.MainStreamCode), PackButtonNumber("0a"));
             EXPECT_EQ(int(r.KeyMap[0]), 0);
             EXPECT_EQ(r.KeyMap[1], '1');
             EXPECT_EQ(int(r.KeyMap[2]), 0);
             EXPECT_EQ(int(r.KeyMap[10]), 0);
             EXPECT_EQ(r.KeyMap[17], '+');
             EXPECT_EQ(int(r.KeyMap[18]), 0);
         }},
        {"a version 4.2.0.0 document's codes and keys",
         u"<CFG>\r\n<AutoPlay>+5</AutoPlay>\r\n<MainStream>12</MainStream>\r\n<Keyboard>\r\n<Cancel>Z</Cancel>\r\n"
         u"<Plus>[+]</Plus>\r\n</Keyboard>\r\n</CFG>\r\n",
         {"5 \"+5\" (AutoPlay) default used Disabled", "8 \"Z\" (Cancel) taken as Disabled"},
         [&](const TCalyraProjectFile &p) {
             const TTableOfContentsRecord &r = record(p);
             EXPECT_EQ(uint32_t(r.AutoPlayPOICode), 0u);
             EXPECT_EQ(uint32_t(r.MainStreamCode), PackButtonNumber("12"));
             EXPECT_EQ(int(r.KeyMap[10]), 0);
             EXPECT_EQ(r.KeyMap[17], '+');
         },
         true},
        {"a route's and a POI's codes",
         u"<Route>\r\n<Index>0</Index>\r\n<Label>A</Label>\r\n<InfoPOI_0>x</InfoPOI_0>\r\n<InfoPOI_1>1</InfoPOI_1>\r\n"
         u"<InfoPOI_3>f</InfoPOI_3>\r\n<POI>\r\n<Index>0</Index>\r\n<IntroJinglePOI>1.5</IntroJinglePOI>\r\n"
         u"<EndingJinglePOI>-1</EndingJinglePOI>\r\n<ChainingPOICode></ChainingPOICode>\r\n"
         u"<SyncCodeMax>abc</SyncCodeMax>\r\n<InfoPOI_2>&#x31;&#x32;</InfoPOI_2>\r\n<InfoPOI_1>ff</InfoPOI_1>\r\n"
         u"</POI>\r\n</Route>\r\n",
         {"7 \"x\" (InfoPOI_0) ignored", "9 \"f\" (InfoPOI_3) ignored", "12 \"1.5\" (IntroJinglePOI) ignored",
          "13 \"-1\" (EndingJinglePOI) ignored", "17 \"ff\" (InfoPOI_1) ignored"},
         [&](const TCalyraProjectFile &p) {
             ASSERT_NE(p.GetRoute(0), nullptr);
             const TCalyraProjectRoute &route = *p.GetRoute(0);
             EXPECT_EQ(route.GetInfoPOI(0), 0u);
             EXPECT_EQ(route.GetInfoPOI(1), PackButtonNumber("1"));
             EXPECT_EQ(route.GetInfoPOI(3), 0u);
             ASSERT_NE(route.GetPOI(0), nullptr);
             const TPointOfInterestRecord &r = *route.GetPOI(0)->GetNativePOI()->Record;
             EXPECT_EQ(uint32_t(r.IntroJinglePOI), 0u);
             EXPECT_EQ(uint32_t(r.EndingJinglePOI), 0u);
             EXPECT_EQ(uint32_t(r.ChainingPOICode), 0u);
             EXPECT_EQ(uint32_t(r.SyncCodeMax), PackButtonNumber("abc"));
             EXPECT_EQ(uint32_t(r.InfoPOI[2]), PackButtonNumber("12"));
             EXPECT_EQ(uint32_t(r.InfoPOI[1]), 0u);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TCalyraProjectFile p(nullptr);
        p.SetFileName(WideString::FromUtf8(project.write("codes.calyra", Document(c.body, c.legacy))));
        shell.boxes.clear();
        shell.answers = {IDOK};
        ASSERT_TRUE(p.Load()) << (shell.boxes.empty() ? std::string() : shell.boxes.back().Text.ToUtf8());
        EXPECT_EQ(NoteTexts(p.GetLoadNotes()), c.notes);
        c.check(p);

        // The saved file holds nothing to note, and what was read.
        ASSERT_TRUE(p.Save());
        TCalyraProjectFile again(nullptr);
        again.SetFileName(p.GetFileName());
        ASSERT_TRUE(again.Load());
        EXPECT_TRUE(again.GetLoadNotes().Empty()) << NoteText(again.GetLoadNotes().Kept.front());
        c.check(again);
    }
}
