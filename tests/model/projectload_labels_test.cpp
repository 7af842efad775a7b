// Routes whose label is empty once read (every character one a label may not
// hold, blanks alone, nothing) open under a label of their own, with one
// warning naming the labels as stored; the rest of the project loads as
// before. Current documents and those of version 4.2.0.0 alike.
#include "model/calyrasettings.h"
#include "model/calyrautils.h"
#include "model/nativerecords.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"
#include "programfoldertest.h"
#include "xmltestsupport.h"

#include <gtest/gtest.h>

#include <set>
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
// once and no other route.
TEST_F(ProjectLoadLabels, OneWarningNamesEveryRouteGivenALabel)
{
    std::u16string body = Lines({u"<CALYRA_PROJECT>", u"\t<VER>5.0.0.8</VER>"});
    body += Route(0, u"???") + Route(1, u"::") + Route(2, u"B") + Route(3, u"D");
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
    EXPECT_EQ(text.find(u"\"B\""), std::u16string::npos) << shell.boxes[0].Text.ToUtf8();
    EXPECT_EQ(text.find(u"\"D\""), std::u16string::npos) << shell.boxes[0].Text.ToUtf8();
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

namespace {

// The labels of p by slot.
std::vector<std::u16string> Labels(const TCalyraProjectFile &p)
{
    std::vector<std::u16string> labels;
    for (int i = 0; i < p.GetRouteCount(); ++i)
        labels.push_back(p.GetRoute(i) ? p.GetRoute(i)->GetLabel().str() : u"<none>");
    return labels;
}

// A label names a folder on the card: at most 20 characters, none that a
// folder name may not hold, no control character and no trailing blank, and
// no other route's label names the same folder.
void ExpectFitAndUnique(const TCalyraProjectFile &p)
{
    std::set<std::u16string> keys;
    for (const std::u16string &label : Labels(p)) {
        EXPECT_FALSE(label.empty());
        EXPECT_LE(label.size(), 20u) << WideString(label).ToUtf8();
        EXPECT_NE(label.back(), u' ') << WideString(label).ToUtf8();
        for (size_t i = 0; i < label.size(); ++i) {
            const char16_t c = label[i];
            EXPECT_FALSE(IsForbiddenFileNameChar(c) || c < 0x20 || (c >= 0x7F && c < 0xA0)) << int(c);
            // No half of a pair of surrogates alone.
            if (c >= 0xD800 && c < 0xDC00) {
                EXPECT_TRUE(i + 1 < label.size() && label[i + 1] >= 0xDC00 && label[i + 1] < 0xE000);
            }
            if (c >= 0xDC00 && c < 0xE000) {
                EXPECT_TRUE(i > 0 && label[i - 1] >= 0xD800 && label[i - 1] < 0xDC00);
            }
        }
        EXPECT_TRUE(keys.insert(CardNameKey(WideString(label))).second) << WideString(label).ToUtf8();
    }
}

} // namespace

// Control characters cannot name a folder on a card: the label rule drops
// them as it drops the characters a folder name may not hold, whether the
// file holds them as references or as they are.
TEST_F(ProjectLoadLabels, ControlCharactersAreDroppedFromLabels)
{
    for (const bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "version 4.2.0.0" : "project file");
        TCalyraProjectFile p(nullptr);
        p.SetFileName(WideString(project.write(
            "controls.calyra",
            Document(legacy, {u"Hall&#9;1", u"&#1;Garden&#31;", u"Cel\u0002lar", u"To\u007Fwer\u0085"}))));
        shell.answers = {IDOK};
        ASSERT_TRUE(p.Load());
        EXPECT_EQ(Labels(p), (std::vector<std::u16string>{u"Hall1", u"Garden", u"Cellar", u"Tower"}));
        ExpectFitAndUnique(p);
    }
    EXPECT_EQ(RemoveForbiddenFileNameChars(u"\tA\u0001B\r\nC\u001F\u007F\u0080\u009F\u00A0D").str(), u"ABC\u00A0D");
}

// Letters of every script and signs are label characters: half-width
// katakana and hangul (U+FF80, U+FFB5, U+FFA3...) and the euro or section
// sign open as they were stored, without a warning.
TEST_F(ProjectLoadLabels, LettersOfEveryScriptAndSignsStayInLabels)
{
    const std::vector<std::u16string> labels = {u"\uFF80\uFF9C\uFF70", u"\uFFB5\uFFA3\uFFA4\uFFA7\uFFA8",
                                                u"Prix \u20AC\u00A3\u00A7\u00A8\u00B5\u00A4"};
    for (const bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "version 4.2.0.0" : "project file");
        TCalyraProjectFile p(nullptr);
        p.SetFileName(WideString(project.write("letters.calyra", Document(legacy, labels))));
        shell.boxes.clear();
        shell.answers = {IDOK};
        ASSERT_TRUE(p.Load());
        EXPECT_EQ(Labels(p), labels);
        for (const MessageBoxCall &b : shell.boxes)
            EXPECT_EQ(b.Text.str().find(u"RouteLabelsReplaced"), std::u16string::npos) << b.Text.ToUtf8();
        ExpectFitAndUnique(p);
    }
}

// Labels that name one folder on the card once the rule has made them fit
// (letter case, blanks against underscores, dropped characters, the cut to
// 20 characters) are made unique with the warning of the labels replaced:
// a label stored as it is keeps it, the others get a number, and every new
// label is fit and unique in its turn.
TEST_F(ProjectLoadLabels, LabelsNamingTheSameCardFolderAreMadeUnique)
{
    struct Case {
        const char *what;
        std::vector<std::u16string> labels;    // as stored, by slot
        std::vector<std::u16string> expected;  // as opened, by slot
        std::vector<std::u16string> warned;    // lines of the warning
        bool currentOnly = false;              // old documents keep trailing blanks
    } cases[] = {
        {"dropped characters", {u"Tour?", u"Tour*"}, {u"Tour", u"Tour_2"}, {u"\"Tour*\"  \u2192  Tour_2"}},
        {"the label stored as it is keeps it", {u"Tour?", u"Tour"}, {u"Tour_2", u"Tour"},
         {u"\"Tour?\"  \u2192  Tour_2"}},
        {"letter case", {u"Tour", u"TOUR"}, {u"Tour", u"TOUR_2"}, {u"\"TOUR\"  \u2192  TOUR_2"}},
        {"blanks and underscores", {u"Tour 1", u"tour_1"}, {u"Tour 1", u"tour_1_2"},
         {u"\"tour_1\"  \u2192  tour_1_2"}},
        {"a control character", {u"Hall", u"Hall&#9;"}, {u"Hall", u"Hall_2"}, {u"\"Hall\t\"  \u2192  Hall_2"}},
        {"a number taken already", {u"A?", u"A_2", u"A*"}, {u"A", u"A_2", u"A_3"}, {u"\"A*\"  \u2192  A_3"}},
        {"twenty characters", {u"ABCDEFGHIJKLMNOPQRS?", u"ABCDEFGHIJKLMNOPQRS*"},
         {u"ABCDEFGHIJKLMNOPQRS", u"ABCDEFGHIJKLMNOPQR_2"}, {u"\"ABCDEFGHIJKLMNOPQRS*\"  \u2192  ABCDEFGHIJKLMNOPQR_2"}},
        {"labels equal once cut", {u"The old town and its walls", u"The old town and its gates"},
         {u"The old town and its", u"The old town and i_2"},
         {u"\"The old town and its gates\"  \u2192  The old town and i_2"}},
        {"a pair of surrogates at the cut", {u"ABCDEFGHIJKLMNOPQ\U0001F3B5?", u"ABCDEFGHIJKLMNOPQ\U0001F3B5*"},
         {u"ABCDEFGHIJKLMNOPQ\U0001F3B5", u"ABCDEFGHIJKLMNOPQ_2"},
         {u"\"ABCDEFGHIJKLMNOPQ\U0001F3B5*\"  \u2192  ABCDEFGHIJKLMNOPQ_2"}},
        // The record holds 20 code units: a character of two cut by the
        // limit goes whole, else its first half would stand alone.
        {"a pair of surrogates cut by the limit", {u"ABCDEFGHIJKLMNOPQRS\U0001F3B5", u"ABCDEFGHIJKLMNOPQRS\U0001F3B6"},
         {u"ABCDEFGHIJKLMNOPQRS", u"ABCDEFGHIJKLMNOPQR_2"},
         {u"\"ABCDEFGHIJKLMNOPQRS\U0001F3B6\"  \u2192  ABCDEFGHIJKLMNOPQR_2"}},
        // The warning shows the first 40 units of a long stored label, and
        // a character of two that they would cut goes whole.
        {"a pair of surrogates where the warning cuts a stored label",
         {std::u16string(39, u'A') + u"\U0001F3B5x", std::u16string(39, u'A') + u"\U0001F3B5y"},
         {std::u16string(20, u'A'), std::u16string(18, u'A') + u"_2"},
         {std::u16string(1, u'"').append(39, u'A').append(u"\u2026\"  \u2192  ").append(18, u'A').append(u"_2")}},
        {"a blank before the cut", {u"ABCDEFGHIJKLMNOPQ R?", u"ABCDEFGHIJKLMNOPQ R*"},
         {u"ABCDEFGHIJKLMNOPQ R", u"ABCDEFGHIJKLMNOPQ_2"}, {u"\"ABCDEFGHIJKLMNOPQ R*\"  \u2192  ABCDEFGHIJKLMNOPQ_2"}},
        {"trailing blanks", {u"Tour", u"Tour  "}, {u"Tour", u"Tour_2"}, {u"\"Tour  \"  \u2192  Tour_2"}, true},
        {"a made-up label taken", {u"...", u"Route 1?"}, {u"Route 1_2", u"Route 1"}, {u"\"...\"  \u2192  Route 1_2"}},
    };
    for (const Case &c : cases) {
        for (const bool legacy : {false, true}) {
            if (legacy && c.currentOnly)
                continue;
            SCOPED_TRACE(std::string(c.what) + (legacy ? ", version 4.2.0.0" : ""));
            TCalyraProjectFile p(nullptr);
            p.SetFileName(WideString(project.write("same.calyra", Document(legacy, c.labels))));
            shell.boxes.clear();
            shell.answers = {IDOK};
            ASSERT_TRUE(p.Load());
            EXPECT_EQ(Labels(p), c.expected);
            ExpectFitAndUnique(p);
            // The points of interest stay with their routes.
            for (size_t i = 0; i < c.labels.size(); ++i) {
                ASSERT_NE(p.GetRoute(int(i))->GetPOI(int(i)), nullptr);
                EXPECT_EQ(p.GetRoute(int(i))->GetPOI(int(i))->GetTitle().str(), u"T" + WideString(IntToStr(int(i))).str());
            }
            EXPECT_TRUE(p.IsModified());
            ASSERT_EQ(shell.boxes.size(), legacy ? 2u : 1u);
            const std::u16string text = shell.boxes.back().Text.str();
            EXPECT_EQ(text.rfind(u"RouteLabelsReplaced\r\n", 0), 0u) << shell.boxes.back().Text.ToUtf8();
            for (const std::u16string &line : c.warned)
                EXPECT_NE(text.find(u"\r\n" + line), std::u16string::npos) << shell.boxes.back().Text.ToUtf8();
            // One line per route given a new label.
            size_t lines = 0;
            for (size_t at = text.find(u"\u2192"); at != std::u16string::npos; at = text.find(u"\u2192", at + 1))
                ++lines;
            EXPECT_EQ(lines, c.warned.size());
            // Saved and opened again, nothing needs a new label.
            ASSERT_TRUE(p.Save());
            shell.boxes.clear();
            TCalyraProjectFile q(nullptr);
            q.SetFileName(p.GetFileName());
            ASSERT_TRUE(q.Load());
            EXPECT_TRUE(shell.boxes.empty());
            EXPECT_EQ(Labels(q), c.expected);
        }
    }
}

// However many routes name one folder, each gets a number of its own and
// the label stays within 20 characters.
TEST_F(ProjectLoadLabels, ManyLabelsOfOneFolderGetNumbersWithinTheLimit)
{
    std::vector<std::u16string> labels;
    for (size_t i = 0; i < 24; ++i)
        labels.push_back(u"A long route label" + std::u16string(i + 1, u'?'));
    for (const bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "version 4.2.0.0" : "project file");
        TCalyraProjectFile p(nullptr);
        p.SetFileName(WideString(project.write("many.calyra", Document(legacy, labels))));
        shell.answers = {IDOK};
        ASSERT_TRUE(p.Load());
        ASSERT_EQ(p.GetRouteCount(), 24);
        EXPECT_EQ(p.GetRoute(0)->GetLabel().str(), u"A long route label");
        EXPECT_EQ(p.GetRoute(1)->GetLabel().str(), u"A long route label_2");
        EXPECT_EQ(p.GetRoute(8)->GetLabel().str(), u"A long route label_9");
        EXPECT_EQ(p.GetRoute(9)->GetLabel().str(), u"A long route labe_10");
        EXPECT_EQ(p.GetRoute(23)->GetLabel().str(), u"A long route labe_24");
        ExpectFitAndUnique(p);
    }
}
