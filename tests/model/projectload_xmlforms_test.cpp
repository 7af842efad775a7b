// Project files edited by hand or with XML tools: what is well-formed XML
// opens whole (quotes, comments, instructions, references, line breaks in
// text, attributes, empty elements), and saving writes back what was read.
// What is not well-formed, or is cut short, is refused naming its line.
#include "model/calyrasettings.h"
#include "model/mediafileproperties.h"
#include "model/nativerecords.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"
#include "programfoldertest.h"
#include "xmltestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

using namespace xmltest;

namespace {

class ProjectLoadXmlForms : public ProgramFolderTest {
protected:
    // Three routes of three points of interest, each with its own title and
    // audio file and button number; a default volume of 77.
    std::string SaveSample()
    {
        const std::string path = project.file("tour.calyra");
        TCalyraProjectFile p(nullptr);
        p.SetProduct(5);
        p.GetSettings()->Contents->Record->DefaultVolume = 77;
        for (int r = 0; r < 3; ++r) {
            auto *route = new TCalyraProjectRoute(&p, WideString(u"Route ") + IntToStr(r));
            EXPECT_TRUE(p.SetRoute(r, route));
            for (int i = 0; i < 3; ++i) {
                auto *poi = new TCalyraProjectPOI(route, WideString(Audio(r, i)));
                poi->SetTitle(WideString(Title(r, i)));
                EXPECT_TRUE(route->SetPOI(i, poi));
                p.SetButtonNumber(i, AnsiString(std::to_string(100 + i)));
            }
        }
        p.SetFileName(WideString(path));
        EXPECT_TRUE(p.Save());
        return path;
    }
    std::string Audio(int r, int i) { return project.path() + "/media/r" + std::to_string(r) + "p" + std::to_string(i) + ".mp3"; }
    static std::u16string Title(int r, int i)
    {
        return u"T" + WideString(IntToStr(r)).str() + u"_" + WideString(IntToStr(i)).str();
    }
};

void ReplaceFirst(std::u16string &t, std::u16string_view from, std::u16string_view to)
{
    const size_t at = t.find(from);
    ASSERT_NE(at, std::u16string::npos) << WideString(std::u16string(from)).ToUtf8();
    t.replace(at, from.size(), to);
}

void ReplaceAll(std::u16string &t, std::u16string_view from, std::u16string_view to)
{
    for (size_t at = t.find(from); at != std::u16string::npos; at = t.find(from, at + to.size()))
        t.replace(at, from.size(), to);
}

std::u16string Tag(const char16_t *name, const std::u16string &value)
{
    return u"<" + std::u16string(name) + u">" + value + u"</" + std::u16string(name) + u">";
}

} // namespace

// Each case edits the saved document as a person or an XML tool would; the
// project opens with all its routes and points of interest, the titles the
// edit gives, every audio file where it was and the default volume of 77;
// saved again and opened again, it holds the same.
TEST_F(ProjectLoadXmlForms, WellFormedEditsOpenWholeAndSaveWhatWasRead)
{
    struct Case {
        const char *what;
        std::function<void(std::u16string &)> edit;
        std::map<std::pair<int, int>, std::u16string> titles;  // titles the edit changes
        int clearedRow = -1;                                     // a button number the edit empties
    } cases[] = {
        {"a quotation mark in titles of two routes",
         [](std::u16string &t) {
             ReplaceFirst(t, Tag(u"Title", Title(0, 1)), Tag(u"Title", u"12\" record"));
             ReplaceFirst(t, Tag(u"Title", Title(2, 2)), Tag(u"Title", u"12\" record"));
         },
         {{{0, 1}, u"12\" record"}, {{2, 2}, u"12\" record"}}},
        {"two quotation marks in one route",
         [](std::u16string &t) {
             ReplaceFirst(t, Tag(u"Title", Title(1, 0)), Tag(u"Title", u"say \"a"));
             ReplaceFirst(t, Tag(u"Title", Title(1, 2)), Tag(u"Title", u"b\" &lt;not&gt; 'c'"));
         },
         {{{1, 0}, u"say \"a"}, {{1, 2}, u"b\" <not> 'c'"}}},
        {"a comment as the first child of every route",
         [](std::u16string &t) { ReplaceAll(t, u"<Route>", u"<Route>\r\n\t\t<!-- checked -->"); },
         {}},
        {"a comment as the first child of every point of interest",
         [](std::u16string &t) { ReplaceAll(t, u"<POI>", u"<POI><!-- <Title>x</Title> -->"); },
         {}},
        {"comments inside the settings",
         [](std::u16string &t) {
             ReplaceFirst(t, u"<Settings>", u"<Settings>\r\n\t\t<!-- device -->");
             ReplaceFirst(t, u"<DefaultVolume>", u"<!-- loud --><DefaultVolume>");
         },
         {}},
        {"processing instructions",
         [](std::u16string &t) {
             ReplaceAll(t, u"<Route>", u"<Route><?editor folded?>");
             ReplaceFirst(t, u"<Settings>", u"<Settings><?editor x?>");
         },
         {}},
        {"character references",
         [](std::u16string &t) { ReplaceFirst(t, Tag(u"Title", Title(0, 0)), Tag(u"Title", u"&#65;&#x42;&#x1F600;")); },
         {{{0, 0}, u"AB\U0001F600"}}},
        {"a line break in a title",
         [](std::u16string &t) { ReplaceFirst(t, Tag(u"Title", Title(2, 0)), Tag(u"Title", u"line one\r\nline two")); },
         {{{2, 0}, u"line one\nline two"}}},
        {"\">\" in text", [](std::u16string &t) { ReplaceFirst(t, Tag(u"Title", Title(1, 1)), Tag(u"Title", u"a > b")); },
         {{{1, 1}, u"a > b"}}},
        {"attributes in either quote",
         [](std::u16string &t) {
             ReplaceAll(t, u"<Route>", u"<Route note='x > \"y\"'>");
             ReplaceAll(t, u"<POI>", u"<POI id=\"1\" kind='a&amp;b'>");
         },
         {}},
        {"empty elements written <X/>",
         [](std::u16string &t) {
             ReplaceAll(t, u"<Revision></Revision>", u"<Revision/>");
             ReplaceAll(t, Tag(u"Code", u"101"), u"<Code/>");
         },
         {},
         1},
        {"empty media elements before the audio",
         [](std::u16string &t) { ReplaceAll(t, u"<Audio>", u"<Video/><Image>\r\n\t\t\t</Image><Subtitle></Subtitle><Audio>"); },
         {}},
        {"on one line",
         [](std::u16string &t) {
             ReplaceAll(t, u"\r\n", u"");
             ReplaceAll(t, u"\t", u"");
         },
         {}},
    };
    const std::string path = SaveSample();
    const std::u16string original = FromUtf16Bytes(TempDir::read(path));
    shell.engine.Texts[u"Errors::ErrorAtLine"] = u"Error at line";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::u16string text = original.substr(1);
        c.edit(text);
        project.write("tour.calyra", Utf16Bytes(text));
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round == 0 ? "as edited" : "saved and opened again");
            shell.boxes.clear();
            TCalyraProjectFile p(nullptr);
            p.SetFileName(WideString(path));
            const bool loaded = p.Load();
            EXPECT_TRUE(loaded);
            if (!loaded)
                break;
            EXPECT_TRUE(shell.boxes.empty()) << shell.boxes.front().Text.ToUtf8();
            EXPECT_EQ(p.GetRouteCount(), 3);
            EXPECT_EQ(p.GetPOICount(), 9);
            EXPECT_EQ(int(p.GetSettings()->Contents->Record->DefaultVolume), 77);
            for (int r = 0; r < 3; ++r) {
                EXPECT_NE(p.GetRoute(r), nullptr);
                if (!p.GetRoute(r))
                    continue;
                EXPECT_EQ(p.GetRoute(r)->GetLabel().str(), u"Route " + WideString(IntToStr(r)).str());
                for (int i = 0; i < 3; ++i) {
                    const TCalyraProjectPOI *poi = p.GetRoute(r)->GetPOI(i);
                    EXPECT_NE(poi, nullptr) << r << " " << i;
                    if (!poi)
                        continue;
                    const auto changed = c.titles.find({r, i});
                    EXPECT_EQ(poi->GetTitle().str(), changed == c.titles.end() ? Title(r, i) : changed->second);
                    EXPECT_EQ(poi->GetAudio()->GetFileName().ToUtf8(), Audio(r, i));
                }
            }
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(p.GetButtonNumber(i), i == c.clearedRow ? AnsiString() : AnsiString(std::to_string(100 + i)));
            EXPECT_TRUE(p.Save());
        }
        // The saved file carries the volume it read.
        EXPECT_NE(FromUtf16Bytes(TempDir::read(path)).find(u"<DefaultVolume>77</DefaultVolume>"), std::u16string::npos);
    }
}

// Documents that are not well-formed XML, or that XML allows but the
// project file cannot hold, are refused with their line; none opens in part.
TEST_F(ProjectLoadXmlForms, WhatIsNotWellFormedIsRefusedWithItsLine)
{
    struct Case {
        const char *what;
        std::function<void(std::u16string &)> edit;
        const char16_t *message;
        // The fault's line, counted from the line of the first character
        // the edit changed.
        int below = 0;
    } cases[] = {
        {"cut inside the second route", [](std::u16string &t) { t.resize(t.find(u"<Route>", t.find(u"<Route>") + 1) + 40); },
         u"Unexpected end of the document"},
        {"a document type declaration",
         [](std::u16string &t) { ReplaceFirst(t, u"<CALYRA_PROJECT>", u"<!DOCTYPE CALYRA_PROJECT>\r\n<CALYRA_PROJECT>"); },
         u"Document type declarations are not supported"},
        {"an undefined entity", [](std::u16string &t) { ReplaceFirst(t, Tag(u"Title", Title(1, 1)), Tag(u"Title", u"&nbsp;")); },
         u"Undefined entity"},
        {"a bare ampersand", [](std::u16string &t) { ReplaceFirst(t, Tag(u"Title", Title(1, 1)), Tag(u"Title", u"A & B")); },
         u"Bad character or entity reference"},
        {"\"<\" in text", [](std::u16string &t) { ReplaceFirst(t, Tag(u"Title", Title(1, 1)), Tag(u"Title", u"1 < 2")); },
         u"Syntax error"},
        {"mismatched tags", [](std::u16string &t) { ReplaceFirst(t, Tag(u"Title", Title(1, 1)), u"<Title>x</Label>"); },
         u"Mismatched mark"},
        // Faults of a construct over several lines name the line where the
        // construct, or its faulty part, begins.
        {"an end tag over two lines closing another element",
         [](std::u16string &t) { ReplaceFirst(t, Tag(u"Title", Title(1, 1)), u"<Title>x\r\n</Label\r\n>"); },
         u"Mismatched mark", 1},
        {"an attribute given twice on the second line of a tag of three",
         [](std::u16string &t) { ReplaceFirst(t, Tag(u"Title", Title(1, 1)), u"<Title\r\n a=\"1\" a=\"2\"\r\n>x</Title>"); },
         u"Attribute given twice", 1},
        {"a character XML refuses, as a tool would write U+FFFF",
         [](std::u16string &t) { ReplaceFirst(t, Tag(u"Title", Title(1, 1)), Tag(u"Title", u"a\r\nb\uFFFF")); },
         u"Character not allowed in a document", 1},
        {"a control character named in an attribute",
         [](std::u16string &t) { ReplaceFirst(t, Tag(u"Title", Title(1, 1)), u"<Title a=\"&#1;\">x</Title>"); },
         u"Bad character or entity reference"},
    };
    const std::string path = SaveSample();
    const std::u16string original = FromUtf16Bytes(TempDir::read(path)).substr(1);
    shell.engine.Texts[u"Errors::ErrorAtLine"] = u"Error at line";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::u16string text = original;
        c.edit(text);
        project.write("tour.calyra", Utf16Bytes(text));
        shell.boxes.clear();
        TCalyraProjectFile p(nullptr);
        p.SetFileName(WideString(path));
        EXPECT_FALSE(p.Load());
        ASSERT_EQ(shell.boxes.size(), 1u);
        const std::u16string shown = shell.boxes[0].Text.str();
        EXPECT_EQ(shown.substr(0, 14), u"Error at line ");
        EXPECT_NE(shown.find(u"\n\r==>" + std::u16string(c.message)), std::u16string::npos)
            << shell.boxes[0].Text.ToUtf8();
        // The line named is the fault's: the line the edit changed first, or
        // the one below it where the faulty part begins.
        const int line = std::stoi(WideString(shown.substr(14)).ToUtf8());
        int lines = 1;
        for (char16_t ch : text)
            lines += ch == u'\n';
        EXPECT_GE(line, 2);
        EXPECT_LE(line, lines);
        const auto changed = std::mismatch(text.begin(), text.end(), original.begin(), original.end()).first;
        EXPECT_EQ(line, 1 + int(std::count(text.begin(), changed, u'\n')) + c.below);
    }
}

// Earlier writers wrote an "&amp;" already in a text unchanged and the marker
// "{°#°}" as "&amp;": such a file opens as it always did, and saving it again
// keeps those values as they were read.
TEST_F(ProjectLoadXmlForms, AFileAnEarlierWriterWroteReadsAsBefore)
{
    const std::string path = SaveSample();
    std::u16string text = FromUtf16Bytes(TempDir::read(path)).substr(1);
    ReplaceFirst(text, Tag(u"Title", Title(0, 0)), Tag(u"Title", u"R&amp;B"));
    ReplaceFirst(text, Tag(u"Title", Title(0, 1)), Tag(u"Title", u"x&amp;y &amp;amp;"));
    project.write("tour.calyra", Utf16Bytes(text));
    for (int pass = 0; pass < 2; ++pass) {
        TCalyraProjectFile p(nullptr);
        p.SetFileName(WideString(path));
        ASSERT_TRUE(p.Load()) << pass;
        EXPECT_EQ(p.GetRoute(0)->GetPOI(0)->GetTitle().str(), u"R&B") << pass;
        EXPECT_EQ(p.GetRoute(0)->GetPOI(1)->GetTitle().str(), u"x&y &amp;") << pass;
        ASSERT_TRUE(p.Save());
    }
    const std::u16string saved = FromUtf16Bytes(TempDir::read(path));
    EXPECT_NE(saved.find(Tag(u"Title", u"R&amp;B")), std::u16string::npos);
    EXPECT_NE(saved.find(Tag(u"Title", u"x&amp;y &amp;amp;")), std::u16string::npos);
}
