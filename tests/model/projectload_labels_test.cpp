// Routes whose label is empty once read (every character one a label may not
// hold, blanks alone, nothing) open under a label of their own, with one
// warning naming the labels as stored; the rest of the project loads as
// before. Current documents and those of version 4.2.0.0 alike.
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

class ProjectLoadLabels : public ProgramFolderTest {};

// A route of the current document: slot, label and a point of interest in
// the row of the slot.
std::u16string Route(int Slot, const std::u16string &Label)
{
    const std::u16string n = WideString(IntToStr(Slot)).str();
    return u"\t<Route>\r\n\t\t<Index>" + n + u"</Index>\r\n\t\t<Label>" + Label +
           u"</Label>\r\n\t\t<POI>\r\n\t\t\t<Index>" + n + u"</Index>\r\n\t\t\t<Code>" + n +
           u"7</Code>\r\n\t\t\t<Title>T" + n + u"</Title>\r\n\t\t</POI>\r\n\t</Route>\r\n";
}

// The same in a document of version 4.2.0.0.
std::u16string LegacyRoute(int Slot, const std::u16string &Label)
{
    const std::u16string n = WideString(IntToStr(Slot)).str();
    return u"\t<LNG>\r\n\t\t<IDX>" + n + u"</IDX>\r\n\t\t<NAM>" + Label + u"</NAM>\r\n\t\t<CMN>\r\n\t\t\t<IDX>" + n +
           u"</IDX>\r\n\t\t\t<TIT>T" + n + u"</TIT>\r\n\t\t</CMN>\r\n\t</LNG>\r\n";
}

std::string Document(bool Legacy, const std::vector<std::u16string> &Labels)
{
    std::u16string body = u"<CALYRA_PROJECT>\r\n";
    if (Legacy) {
        body += u"\t<VER>4.2.0.0</VER>\r\n\t<CFG>\r\n\t\t<Volume>15</Volume>\r\n\t</CFG>\r\n";
    } else {
        body += u"\t<VER>5.0.0.8</VER>\r\n\t<Settings>\r\n\t\t<DefaultVolume>40</DefaultVolume>\r\n\t</Settings>\r\n";
    }
    for (size_t i = 0; i < Labels.size(); ++i)
        body += Legacy ? LegacyRoute(int(i), Labels[i]) : Route(int(i), Labels[i]);
    body += u"</CALYRA_PROJECT>\r\n";
    return Utf16Bytes(Lines({}) + body);
}

} // namespace

TEST_F(ProjectLoadLabels, RoutesWithoutAUsableLabelOpenUnderALabelOfTheirOwn)
{
    struct Case {
        const char *what;
        std::vector<std::u16string> labels;    // as stored, by slot
        std::vector<std::u16string> expected;  // as opened, by slot
        std::u16string stored;                 // the label the warning names
    } cases[] = {
        {"dots", {u"A", u"...", u"C"}, {u"A", u"Route 2", u"C"}, u"\"...\""},
        {"question marks", {u"A", u"???", u"C"}, {u"A", u"Route 2", u"C"}, u"\"???\""},
        {"dollars", {u"A", u"$$$", u"C"}, {u"A", u"Route 2", u"C"}, u"\"$$$\""},
        {"the first route", {u"$.?", u"B"}, {u"Route 1", u"B"}, u"\"$.?\""},
        {"nothing", {u"A", u""}, {u"A", u"Route 2"}, u"\"\""},
        {"made-up label taken by a later route", {u"A", u"...", u"route 2"}, {u"A", u"Route 2_2", u"route 2"},
         u"\"...\""},
        {"made-up labels taken in turn", {u"Route 2", u"...", u"Route 2_2"}, {u"Route 2", u"Route 2_3", u"Route 2_2"},
         u"\"...\""},
        {"made-up label taken with an underscore", {u"A", u"???", u"Route_2"}, {u"A", u"Route 2_2", u"Route_2"},
         u"\"???\""},
        // A text of blanks alone reads as an empty one.
        {"blanks only", {u"A", u"   "}, {u"A", u"Route 2"}, u"\"\""},
    };
    for (const Case &c : cases) {
        for (const bool legacy : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (legacy ? ", version 4.2.0.0" : ""));
            TCalyraProjectFile p(nullptr);
            p.SetFileName(WideString(project.write("labels.calyra", Document(legacy, c.labels))));
            shell.boxes.clear();
            shell.answers = {IDOK};
            ASSERT_TRUE(p.Load());
            ASSERT_EQ(p.GetRouteCount(), int(c.labels.size()));
            for (size_t i = 0; i < c.labels.size(); ++i) {
                TCalyraProjectRoute *route = p.GetRoute(int(i));
                ASSERT_NE(route, nullptr) << i;
                EXPECT_EQ(route->GetLabel().str(), c.expected[i]) << i;
                ASSERT_NE(route->GetPOI(int(i)), nullptr) << i;
                EXPECT_EQ(route->GetPOI(int(i))->GetTitle().str(), u"T" + WideString(IntToStr(int(i))).str());
            }
            EXPECT_EQ(int(p.GetSettings()->Contents->Record->DefaultVolume), legacy ? 15 : 40);
            if (!legacy) {
                EXPECT_EQ(p.GetButtonNumber(1), "17");
            }
            EXPECT_TRUE(p.IsModified());
            // One warning (after the question of the old documents) that
            // names the label as stored and the one given.
            ASSERT_EQ(shell.boxes.size(), legacy ? 2u : 1u);
            const MessageBoxCall &box = shell.boxes.back();
            EXPECT_EQ(box.Flags, MB_OK | MB_ICONWARNING);
            EXPECT_NE(box.Text.str().find(u"RouteLabelsReplaced"), std::u16string::npos) << box.Text.ToUtf8();
            EXPECT_NE(box.Text.str().find(c.stored), std::u16string::npos) << box.Text.ToUtf8();
            EXPECT_EQ(box.Text.str().find(u"\"A\""), std::u16string::npos) << box.Text.ToUtf8();
        }
    }
}

// Every route without a label is named, and the warning names each of them
// once; a route replaced by a later one of the same slot is not named.
TEST_F(ProjectLoadLabels, OneWarningNamesEveryRouteGivenALabel)
{
    std::u16string body = Lines({u"<CALYRA_PROJECT>", u"\t<VER>5.0.0.8</VER>"});
    body += Route(0, u"???") + Route(1, u"::") + Route(2, u"B") + Route(3, u"***") + Route(3, u"D");
    body += u"</CALYRA_PROJECT>\r\n";
    TCalyraProjectFile p(nullptr);
    p.SetFileName(WideString(project.write("many.calyra", Utf16Bytes(body))));
    ASSERT_TRUE(p.Load());
    EXPECT_EQ(p.GetRoute(0)->GetLabel().str(), u"Route 1");
    EXPECT_EQ(p.GetRoute(1)->GetLabel().str(), u"Route 2");
    EXPECT_EQ(p.GetRoute(2)->GetLabel().str(), u"B");
    EXPECT_EQ(p.GetRoute(3)->GetLabel().str(), u"D");
    ASSERT_EQ(shell.boxes.size(), 1u);
    const std::u16string text = shell.boxes[0].Text.str();
    EXPECT_NE(text.find(u"\"???\""), std::u16string::npos) << shell.boxes[0].Text.ToUtf8();
    EXPECT_NE(text.find(u"\"::\""), std::u16string::npos) << shell.boxes[0].Text.ToUtf8();
    EXPECT_EQ(text.find(u"\"***\""), std::u16string::npos) << shell.boxes[0].Text.ToUtf8();
    // Saved and opened again, the project needs no new labels.
    ASSERT_TRUE(p.Save());
    shell.boxes.clear();
    TCalyraProjectFile q(nullptr);
    q.SetFileName(p.GetFileName());
    ASSERT_TRUE(q.Load());
    EXPECT_TRUE(shell.boxes.empty());
    EXPECT_FALSE(q.IsModified());
    EXPECT_EQ(q.GetRoute(1)->GetLabel().str(), u"Route 2");
}
