// Every way the reading refuses a well-formed project file says why, in the
// form the other refusals have ("Error at line N ==> what"): the element,
// its line and the limit it breaks. And a refused file leaves the project
// that was open as it was.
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

class ProjectLoadRefusals : public ProgramFolderTest {};

// The document of Body inside the root, after a declaration: line 1 holds
// the declaration, line 2 the root, Body's first line is line 3.
std::string Document(const std::u16string &Body)
{
    return Utf16Bytes(u"<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\"?>\r\n<CALYRA_PROJECT>\r\n" + Body +
                      u"</CALYRA_PROJECT>\r\n");
}

// POI elements of indexes From..To on a line each.
std::u16string POIs(int From, int To)
{
    std::u16string s;
    for (int i = From; i <= To; ++i)
        s += u"<POI><Index>" + WideString(IntToStr(i)).str() + u"</Index></POI>\r\n";
    return s;
}

} // namespace

TEST_F(ProjectLoadRefusals, EachRefusalOfAWellFormedFileNamesItsReason)
{
    const std::u16string ver = u"<VER>5.0.0.8</VER>\r\n";
    const std::u16string old = u"<VER>4.2.0.0</VER>\r\n";
    // A value's line is the line of its element; an element that holds
    // others is placed where its content begins (the line after its start
    // tag here).
    struct Case {
        const char *what;
        std::u16string body;
        std::u16string reason;  // what the box says
        bool legacy;            // the conversion question comes first
    } cases[] = {
        {"no version", u"<Product>5</Product>\r\n", u"ProjectVersionMissing", false},
        {"a POI index of 2048", ver + u"<Route>\r\n<Index>0</Index>\r\n<Label>A</Label>\r\n<POI>\r\n<Index>2048</Index>\r\n</POI>\r\n</Route>\r\n",
         u"ErrorAtLine 8\n\r==>POIIndexOutOfRange \"2048\" (POI)", false},
        {"a POI index of -1", ver + u"<Route>\r\n<Index>0</Index>\r\n<Label>A</Label>\r\n<POI>\r\n<Index>-1</Index>\r\n</POI>\r\n</Route>\r\n",
         u"ErrorAtLine 8\n\r==>POIIndexOutOfRange \"-1\" (POI)", false},
        {"a POI without index", ver + u"<Route>\r\n<Index>0</Index>\r\n<Label>A</Label>\r\n<POI>\r\n<Title>x</Title>\r\n</POI>\r\n</Route>\r\n",
         u"ErrorAtLine 8\n\r==>POIIndexMissing (POI)", false},
        // Indexes 0 to 2048: the 2049th POI has no place.
        {"a route of 2049 POIs", ver + u"<Route>\r\n<Index>0</Index>\r\n<Label>A</Label>\r\n" + POIs(0, 2048) + u"</Route>\r\n",
         u"ErrorAtLine 2055\n\r==>POIIndexOutOfRange \"2048\" (POI)", false},
        {"a route index of 128", ver + u"<Route>\r\n<Label>A</Label>\r\n<Index>128</Index>\r\n</Route>\r\n",
         u"ErrorAtLine 6\n\r==>RouteIndexOutOfRange \"128\" (Route)", false},
        {"a route index of -1", ver + u"<Route>\r\n<Index>-1</Index>\r\n</Route>\r\n",
         u"ErrorAtLine 5\n\r==>RouteIndexOutOfRange \"-1\" (Route)", false},
        {"a route without index", ver + u"<Route>\r\n<Label>A</Label>\r\n</Route>\r\n",
         u"ErrorAtLine 5\n\r==>RouteIndexMissing (Route)", false},
        {"a message pack without name", ver + u"<MessagePack>\r\n<Messages>hello</Messages>\r\n</MessagePack>\r\n",
         u"ErrorAtLine 5\n\r==>MessagePackNameMissing (MessagePack)", false},
        {"an old document's POI index of 2048", old + u"<LNG>\r\n<IDX>0</IDX>\r\n<CMN>\r\n<IDX>2048</IDX>\r\n</CMN>\r\n</LNG>\r\n",
         u"ErrorAtLine 7\n\r==>POIIndexOutOfRange \"2048\" (CMN)", true},
        {"an old document's POI without index", old + u"<LNG>\r\n<IDX>0</IDX>\r\n<CMN>\r\n</CMN>\r\n</LNG>\r\n",
         u"ErrorAtLine 7\n\r==>POIIndexMissing (CMN)", true},
        {"an old document's route index of 200", old + u"<LNG>\r\n<IDX>200</IDX>\r\n</LNG>\r\n",
         u"ErrorAtLine 5\n\r==>RouteIndexOutOfRange \"200\" (LNG)", true},
        {"an old document's route without index", old + u"<LNG>\r\n<NAM>A</NAM>\r\n</LNG>\r\n",
         u"ErrorAtLine 5\n\r==>RouteIndexMissing (LNG)", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TCalyraProjectFile p(nullptr);
        p.SetFileName(WideString::FromUtf8(project.write("refused.calyra", Document(c.body))));
        shell.boxes.clear();
        shell.answers = {IDOK};
        EXPECT_FALSE(p.Load());
        ASSERT_EQ(shell.boxes.size(), c.legacy ? 2u : 1u);
        const MessageBoxCall &box = shell.boxes.back();
        EXPECT_EQ(box.Text.ToUtf8(), WideString(c.reason).ToUtf8());
        EXPECT_EQ(box.CaptionKey.str(), u"FileError");
        EXPECT_EQ(box.Flags, MB_OK);

        // Handed to the caller instead, for its one message.
        TCalyraProjectFile q(nullptr);
        q.SetFileName(p.GetFileName());
        shell.boxes.clear();
        shell.answers = {IDOK};
        TLoadFailure failure;
        EXPECT_FALSE(q.Load(nullptr, &failure));
        EXPECT_EQ(shell.boxes.size(), c.legacy ? 1u : 0u);
        EXPECT_EQ(failure.Reason.ToUtf8(), WideString(c.reason).ToUtf8());
    }
}

// The limits are the last places: index 2047 of a POI and 127 of a route
// are read.
TEST_F(ProjectLoadRefusals, TheLastPlacesAreTaken)
{
    TCalyraProjectFile p(nullptr);
    p.SetFileName(WideString::FromUtf8(project.write(
        "edge.calyra", Document(u"<VER>5.0.0.8</VER>\r\n<Route>\r\n<Index>127</Index>\r\n<Label>A</Label>\r\n" +
                               POIs(2047, 2047) + u"</Route>\r\n"))));
    shell.boxes.clear();
    ASSERT_TRUE(p.Load());
    // Gaps before the route are closed up: it is the first.
    ASSERT_NE(p.GetRoute(0), nullptr);
    EXPECT_NE(p.GetRoute(0)->GetPOI(2047), nullptr);
}

// A file that cannot be opened at all says the system's reason.
TEST_F(ProjectLoadRefusals, AFileThatCannotBeOpenedSaysTheSystemsReason)
{
    TCalyraProjectFile p(nullptr);
    p.SetFileName(WideString::FromUtf8(project.file("absent.calyra")));
    TLoadFailure failure;
    EXPECT_FALSE(p.Load(nullptr, &failure));
    EXPECT_EQ(failure.Reason.ToUtf8(), "The system cannot find the file specified.");
}

// Whatever refuses the file, by a reason, a question declined or a file
// that is not there, the project holds what it held: routes, POIs, numbers,
// settings, its name and its flags.
TEST_F(ProjectLoadRefusals, ARefusedFileLeavesTheProjectAsItWas)
{
    const std::string kept = project.file("kept.calyra");
    {
        TCalyraProjectFile p(nullptr);
        auto *route = new TCalyraProjectRoute(&p, u"Garden");
        ASSERT_TRUE(p.SetRoute(0, route));
        auto *poi = new TCalyraProjectPOI(route, WideString());
        poi->SetTitle(u"Rose");
        ASSERT_TRUE(route->SetPOI(3, poi));
        ASSERT_TRUE(p.SetButtonNumber(3, "42"));
        p.SetRevision(u"r7");
        p.SetFileName(WideString::FromUtf8(kept));
        ASSERT_TRUE(p.Save());
    }
    const std::string refused = project.write("refused.calyra", Document(u"<VER>5.0.0.8</VER>\r\n<Route>\r\n<Label>B</Label>\r\n</Route>\r\n"));
    const std::string old = project.write("old.calyra", Document(u"<VER>4.3.0.0</VER>\r\n"));
    const std::string encoding = project.write("encoding.calyra", "<CALYRA_PROJECT/>");
    const std::string absent = project.file("absent.calyra");
    for (const std::string &file : {refused, old, encoding, absent}) {
        SCOPED_TRACE(file);
        TCalyraProjectFile p(nullptr);
        p.SetFileName(WideString::FromUtf8(kept));
        ASSERT_TRUE(p.Load());
        p.SetModified();
        shell.boxes.clear();
        shell.answers = {IDCANCEL};
        TLoadFailure failure;
        EXPECT_FALSE(p.LoadFrom(WideString::FromUtf8(file), nullptr, &failure));
        EXPECT_EQ(p.GetFileName().ToUtf8(), kept);
        EXPECT_TRUE(p.IsModified());
        EXPECT_FALSE(p.IsImported());
        EXPECT_EQ(p.GetRouteCount(), 1);
        ASSERT_NE(p.GetRoute(0), nullptr);
        EXPECT_EQ(p.GetRoute(0)->GetLabel().ToUtf8(), "Garden");
        EXPECT_EQ(p.GetRoute(0)->GetOwner(), &p);
        ASSERT_NE(p.GetRoute(0)->GetPOI(3), nullptr);
        EXPECT_EQ(p.GetRoute(0)->GetPOI(3)->GetTitle().ToUtf8(), "Rose");
        EXPECT_EQ(p.GetButtonNumber(3).str(), "42");
        EXPECT_EQ(p.GetRevision().ToUtf8(), "r7");
    }
    // A file that is read takes the place of all of it.
    TCalyraProjectFile p(nullptr);
    p.SetFileName(WideString::FromUtf8(kept));
    ASSERT_TRUE(p.Load());
    const std::string other = project.write("other.calyra", Document(u"<VER>5.0.0.8</VER>\r\n<Revision>r9</Revision>\r\n"));
    ASSERT_TRUE(p.LoadFrom(WideString::FromUtf8(other)));
    EXPECT_EQ(p.GetFileName().ToUtf8(), other);
    EXPECT_EQ(p.GetRouteCount(), 0);
    EXPECT_EQ(p.GetButtonNumber(3).str(), "");
    EXPECT_EQ(p.GetRevision().ToUtf8(), "r9");
}
