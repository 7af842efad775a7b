// Project files as XML tools and people rewrite them: containers written
// empty ("<Item/>", "<Item></Item>", blanks or a comment alone inside) or
// holding elements the program does not know, documents laid out again,
// commented, given other line ends, attributes and declarations, or with every
// character beyond ASCII written as a reference. The whole project opens, in
// the current form and in the form of version 4.2.0.0, and saving writes back
// what was read.
#include "model/calyrasettings.h"
#include "model/mediafileproperties.h"
#include "model/messagepack.h"
#include "model/nativerecords.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"
#include "programfoldertest.h"
#include "xmltestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace xmltest;

namespace {

void ReplaceAll(std::u16string &t, std::u16string_view from, std::u16string_view to)
{
    bool found = false;
    for (size_t at = t.find(from); at != std::u16string::npos; at = t.find(from, at + to.size())) {
        t.replace(at, from.size(), to);
        found = true;
    }
    EXPECT_TRUE(found) << WideString(std::u16string(from)).ToUtf8();
}

// Every element written "<X></X>" becomes "<X/>", as XML tools write them.
void CollapseEmpty(std::u16string &t)
{
    for (size_t at = t.find(u"></"); at != std::u16string::npos; at = t.find(u"></", at)) {
        const size_t open = t.rfind(u'<', at);
        const size_t close = t.find(u'>', at + 1);
        const std::u16string name = t.substr(open + 1, at - open - 1);
        if (t.compare(at + 3, close - at - 3, name) == 0) {
            t.replace(open, close + 1 - open, u"<" + name + u"/>");
            at = open;
        } else {
            at += 3;
        }
    }
}

// "<" or "</", the name, ">".
std::u16string Mark(const char16_t *Open, const char16_t *Name)
{
    std::u16string m(Open);
    m += Name;
    m += u'>';
    return m;
}

// Every character beyond ASCII written as a character reference, a
// character above U+FFFF as one reference.
void EscapeNonAscii(std::u16string &t)
{
    std::u16string out;
    for (size_t i = 0; i < t.size(); ++i) {
        uint32_t c = t[i];
        if (c < 0x80) {
            out += char16_t(c);
            continue;
        }
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < t.size())
            c = 0x10000 + ((c - 0xD800) << 10) + (t[++i] - 0xDC00);
        out += u"&#" + WideString(IntToStr(c)).str() + u";";
    }
    t = out;
}

// Every value of a leaf put on a line of its own between the tags, as some
// pretty-printers lay documents out, but for the texts (titles, labels,
// names, paths, messages), where blanks are the text's own.
void ValuesOnOwnLines(std::u16string &t)
{
    const std::u16string texts[] = {u"Title",    u"Label",    u"Name", u"Relative", u"Absolute", u"Messages",
                                    u"Revision", u"TIT",      u"NAM",  u"REL",      u"ABS"};
    std::u16string out;
    size_t from = 0;
    for (size_t close = t.find(u"</"); close != std::u16string::npos; close = t.find(u"</", close + 2)) {
        const size_t end = t.find(u'>', close);
        const std::u16string name = t.substr(close + 2, end - close - 2);
        const size_t open = t.rfind(u"<" + name + u">", close);
        const size_t value = open + name.size() + 2;
        if (open == std::u16string::npos || open < from || value == close ||
            t.find(u'<', value) != close || std::find(std::begin(texts), std::end(texts), name) != std::end(texts))
            continue;
        out += t.substr(from, value - from) + u"\n\t\t\t" + t.substr(value, close - value) + u"\n\t\t";
        from = close;
    }
    t = out + t.substr(from);
}

const std::u16string kPackName = u"Tour Texts";
const std::vector<WideString> kPackTexts = {u"Welcome", u"", u"Goodbye||see you", u"", u"", u"Fünf", u"", u""};

class ProjectLoadToolEdits : public ProgramFolderTest {
protected:
    std::string Audio(int r, int i) const
    {
        return project.path() + "/média/r" + std::to_string(r) + "p" + std::to_string(i) + " é.mp3";
    }
    std::string Picture(int r) const { return project.path() + "/media/r" + std::to_string(r) + ".jpg"; }
    static std::u16string Title(int r, int i)
    {
        return u"T" + WideString(IntToStr(r)).str() + u"_" + WideString(IntToStr(i)).str() + u" Café 東京 \U0001F600";
    }
    // Button numbers that only the map holds (no point of interest has them).
    static AnsiString MapOnly(int Row) { return AnsiString("0" + std::to_string(500 + Row)); }

    // Three routes of three points of interest; settings off their defaults,
    // a keypad map and two start-up media; button numbers of the points and
    // four of the map alone; a pack the second route names, which the
    // project carries.
    std::string SaveSample()
    {
        const std::string path = project.file("tour.calyra");
        TCalyraProjectFile p(nullptr);
        p.SetProduct(5);
        TTableOfContentsRecord &r = *p.GetSettings()->Contents->Record;
        r.DefaultVolume = 77;
        r.ContrastLevel = 33;
        r.RepeatPlay = 1;
        r.KeyMap[1] = 'a';
        r.KeyMap[17] = 'p';
        p.GetSettings()->LogoFile = WideString(project.path() + "/intro/logo.jpg");
        r.CustomLogo = 1;
        p.GetSettings()->JingleFile = WideString(project.path() + "/intro/jingle.mp3");
        r.CustomJingle = 1;
        for (int row = 10; row < 14; ++row)
            p.SetButtonNumber(row, MapOnly(row));
        for (int rt = 0; rt < 3; ++rt) {
            auto *route = new TCalyraProjectRoute(&p, WideString(u"Route ") + IntToStr(rt));
            EXPECT_TRUE(p.SetRoute(rt, route));
            route->SetInfrared(rt == 2);
            route->SetInfoPOI(0, rt == 0 ? PackButtonNumber("77") : 0);
            if (rt == 1)
                route->SetMessagePackName(WideString(kPackName));
            for (int i = 0; i < 3; ++i) {
                auto *poi = new TCalyraProjectPOI(route, WideString(Audio(rt, i)));
                poi->SetTitle(WideString(Title(rt, i)));
                if (i == 1)
                    poi->GetImage()->SetFileName(WideString(Picture(rt)));
                poi->GetNativePOI()->Record->NoPause = i == 2 ? 1 : 0;
                poi->GetNativePOI()->Record->PoiVolume = 10 + i;
                poi->GetNativePOI()->Record->ChainingType = i == 1 ? 1 : 0;
                poi->GetNativePOI()->Record->IntroJinglePOI = i == 0 ? PackButtonNumber("42") : 0;
                poi->SetIncludeInTransfer(i != 2);
                EXPECT_TRUE(route->SetPOI(i, poi));
                p.SetButtonNumber(i, AnsiString(std::to_string(100 + i)));
            }
        }
        p.CarryMessagePack(WideString(kPackName), kPackTexts);
        p.SetFileName(WideString(path));
        EXPECT_TRUE(p.Save());
        return path;
    }

    struct Edit {
        const char *what;
        std::function<void(std::u16string &)> edit;
    };
    // Each edit of the saved sample opens as the sample, and saved and opened
    // again it still does.
    template <size_t N>
    void ExpectEditsOpenWhole(const Edit (&Cases)[N])
    {
        const std::string path = SaveSample();
        const std::u16string original = FromUtf16Bytes(TempDir::read(path));
        for (const Edit &c : Cases) {
            SCOPED_TRACE(c.what);
            std::u16string text = original.substr(1);
            c.edit(text);
            project.write("tour.calyra", Utf16Bytes(text));
            for (int round = 0; round < 2; ++round) {
                SCOPED_TRACE(round == 0 ? "as edited" : "saved and opened again");
                std::filesystem::remove(program.file("Messages/" + WideString(kPackName).ToUtf8() + ".lng"));
                shell.boxes.clear();
                TCalyraProjectFile p(nullptr);
                p.SetFileName(WideString(path));
                const bool loaded = p.Load();
                EXPECT_TRUE(loaded);
                if (!loaded)
                    break;
                // One box: the pack was copied into the "Messages" folder.
                EXPECT_EQ(shell.boxes.size(), 1u);
                ExpectSample(p);
                EXPECT_TRUE(p.Save());
            }
        }
    }

    // Everything SaveSample put in, as a loaded project holds it.
    void ExpectSample(const TCalyraProjectFile &p) const
    {
        const TTableOfContentsRecord &r = *p.GetSettings()->Contents->Record;
        EXPECT_EQ(int(r.DefaultVolume), 77);
        EXPECT_EQ(int(r.ContrastLevel), 33);
        EXPECT_EQ(int(r.RepeatPlay), 1);
        EXPECT_EQ(r.KeyMap[1], 'a');
        EXPECT_EQ(r.KeyMap[17], 'p');
        EXPECT_EQ(p.GetSettings()->LogoFile.ToUtf8(), project.path() + "/intro/logo.jpg");
        EXPECT_EQ(p.GetSettings()->JingleFile.ToUtf8(), project.path() + "/intro/jingle.mp3");
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(p.GetButtonNumber(row), AnsiString(std::to_string(100 + row))) << "row " << row;
        for (int row = 10; row < 14; ++row)
            EXPECT_EQ(p.GetButtonNumber(row), MapOnly(row)) << "row " << row;
        EXPECT_EQ(p.GetButtonNumberCount(), 7);
        EXPECT_EQ(p.GetRouteCount(), 3);
        EXPECT_EQ(p.GetPOICount(), 9);
        for (int rt = 0; rt < 3; ++rt) {
            const TCalyraProjectRoute *route = p.GetRoute(rt);
            EXPECT_NE(route, nullptr) << "route " << rt;
            if (!route)
                continue;
            EXPECT_EQ(route->GetLabel().str(), u"Route " + WideString(IntToStr(rt)).str());
            EXPECT_EQ(route->GetInfrared(), rt == 2);
            EXPECT_EQ(route->GetInfoPOI(0), rt == 0 ? PackButtonNumber("77") : 0u);
            EXPECT_EQ(route->GetMessagePackName().str(), rt == 1 ? kPackName : u"");
            for (int i = 0; i < 3; ++i) {
                const TCalyraProjectPOI *poi = route->GetPOI(i);
                EXPECT_NE(poi, nullptr) << rt << " " << i;
                if (!poi)
                    continue;
                EXPECT_EQ(poi->GetTitle().str(), Title(rt, i));
                EXPECT_EQ(poi->GetAudio()->GetFileName().ToUtf8(), Audio(rt, i));
                EXPECT_EQ(poi->GetImage()->GetFileName().ToUtf8(), i == 1 ? Picture(rt) : "");
                EXPECT_EQ(int(poi->GetNativePOI()->Record->NoPause), i == 2 ? 1 : 0);
                EXPECT_EQ(int(poi->GetNativePOI()->Record->PoiVolume), 10 + i);
                EXPECT_EQ(int(poi->GetNativePOI()->Record->ChainingType), i == 1 ? 1 : 0);
                EXPECT_EQ(uint32_t(poi->GetNativePOI()->Record->IntroJinglePOI), i == 0 ? PackButtonNumber("42") : 0u);
                EXPECT_EQ(poi->GetIncludeInTransfer(), i != 2);
            }
        }
        // The pack went into the "Messages" folder with its texts.
        TCalyraProjectMessagePack pack(nullptr, WideString());
        EXPECT_TRUE(pack.LoadFromFile(WideString(kPackName)));
        EXPECT_EQ(pack.Messages, kPackTexts);
    }
};

// An element holding elements that the program does not know.
const std::u16string kForeign = u"<Extra note='x'><Index>99</Index><Code>9</Code><Label/><POI><Index>5</Index></POI></Extra>";

} // namespace

TEST_F(ProjectLoadToolEdits, EmptyAndForeignElementsTakeNothingOfTheNextElement)
{
    const Edit cases[] = {
        {"as saved", [](std::u16string &) {}},
        {"an empty <Item/> before every map item", [](std::u16string &t) { ReplaceAll(t, u"<Item>", u"<Item/><Item>"); }},
        {"an empty <Item></Item> before every map item",
         [](std::u16string &t) { ReplaceAll(t, u"<Item>", u"<Item></Item><Item>"); }},
        {"map items holding blanks alone",
         [](std::u16string &t) { ReplaceAll(t, u"<Item>", u"<Item>\r\n\t\t</Item>\r\n\t\t<Item>"); }},
        {"map items holding a comment alone",
         [](std::u16string &t) { ReplaceAll(t, u"<Item>", u"<Item> <!-- x --> </Item><Item>"); }},
        {"an empty <Item/> last in the map", [](std::u16string &t) { ReplaceAll(t, u"</Map>", u"<Item/></Map>"); }},
        {"an empty keypad map and empty start-up media before the settings' own",
         [](std::u16string &t) {
             ReplaceAll(t, u"<Keyboard>", u"<Keyboard/><Keyboard>");
             ReplaceAll(t, u"<CustomLogo>", u"<CustomLogo/><CustomLogo> </CustomLogo><CustomLogo>");
         }},
        {"an XML tool writes every empty element as <X/>", [](std::u16string &t) { CollapseEmpty(t); }},
        {"foreign elements first in every container",
         [](std::u16string &t) {
             for (const char16_t *e : {u"Settings", u"Keyboard", u"CustomLogo", u"Map", u"Item", u"Route", u"POI",
                                       u"Audio", u"MessagePack"})
                 ReplaceAll(t, Mark(u"<", e), Mark(u"<", e) + kForeign);
         }},
        {"foreign elements last in every container",
         [](std::u16string &t) {
             for (const char16_t *e : {u"Settings", u"Keyboard", u"CustomLogo", u"Map", u"Item", u"Route", u"POI",
                                       u"Audio", u"MessagePack"})
                 ReplaceAll(t, Mark(u"</", e), kForeign + Mark(u"</", e));
         }},
    };
    ExpectEditsOpenWhole(cases);
}

// The sample as XML tools and people write it again: other line ends,
// comments between all elements, every character beyond ASCII as a
// reference, other declarations or none, namespaces and attributes, and
// values laid out on lines of their own.
TEST_F(ProjectLoadToolEdits, DocumentsWrittenAgainByXmlToolsOpenWhole)
{
    const Edit cases[] = {
        {"LF line ends", [](std::u16string &t) { ReplaceAll(t, u"\r\n", u"\n"); }},
        {"CR line ends", [](std::u16string &t) { ReplaceAll(t, u"\r\n", u"\r"); }},
        {"a comment at the start of every line",
         [](std::u16string &t) {
             ReplaceAll(t, u"\r\n", u"\r\n<!-- line -->");
             ReplaceAll(t, u"><", u"><!----><");
         }},
        {"every character beyond ASCII as a character reference", [](std::u16string &t) { EscapeNonAscii(t); }},
        {"a declaration in apostrophes with the encoding in small letters",
         [](std::u16string &t) {
             t.replace(0, t.find(u"?>") + 2, u"<?xml version='1.0' encoding='utf-16' standalone='no' ?>");
         }},
        {"no declaration", [](std::u16string &t) { t.erase(0, t.find(u"<CALYRA_PROJECT>")); }},
        {"namespaces and attributes",
         [](std::u16string &t) {
             ReplaceAll(t, u"<CALYRA_PROJECT>", u"<CALYRA_PROJECT xmlns=\"urn:calyra\" xmlns:x='urn:x' x:v=\"1\">");
             ReplaceAll(t, u"<Route>", u"<Route x:id=\"r\" >");
             ReplaceAll(t, u"<Index>", u"<Index x:kind=\"slot\">");
         }},
        {"keyword, number and code values on lines of their own", [](std::u16string &t) { ValuesOnOwnLines(t); }},
    };
    ExpectEditsOpenWhole(cases);
}

// The same in a version 4.2.0.0 document, which is converted on opening;
// there too keywords, numbers and codes may stand on lines of their own.
TEST_F(ProjectLoadToolEdits, EmptyElementsOfOldDocumentsTakeNothingOfTheNextElement)
{
    auto document = [](const std::u16string &Edit) {
        std::u16string t = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<CALYRA_PROJECT>\r\n<VER>4.2.0.0</VER>\r\n";
        t += u"<CFG><Volume>15</Volume>";
        if (Edit == u"cfg")
            t += u"<Keyboard/><Contrast>33</Contrast><CustomLogoLogo/><TitleSpeed>9</TitleSpeed>"
                 u"<CustomLogoVideo></CustomLogoVideo><Repeat>Enabled</Repeat>";
        else
            t += u"<Contrast>33</Contrast><TitleSpeed>9</TitleSpeed><Repeat>Enabled</Repeat>";
        t += u"<Keyboard><1>[a]</1></Keyboard>";
        t += u"<CustomLogoLogo><NAM>logo.jpg</NAM><ABS>C:\\intro</ABS></CustomLogoLogo></CFG>\r\n<MAP>";
        for (int row = 10; row < 14; ++row) {
            if (Edit == u"map")
                t += row % 2 ? u"<BTN> </BTN>" : u"<BTN/>";
            t += u"<BTN><IDX>" + WideString(IntToStr(row)).str() + u"</IDX><VAL>05" + WideString(IntToStr(row)).str() +
                 u"</VAL></BTN>";
        }
        t += u"</MAP>\r\n";
        for (int rt = 0; rt < 2; ++rt) {
            t += u"<LNG><IDX>" + WideString(IntToStr(rt)).str() + u"</IDX><NAM>Old " + WideString(IntToStr(rt)).str() +
                 u"</NAM>";
            for (int i = 0; i < 3; ++i)
                t += u"<CMN><IDX>" + WideString(IntToStr(i)).str() + u"</IDX><TIT>T" + WideString(IntToStr(i)).str() +
                     u"</TIT><NAM>a" + WideString(IntToStr(i)).str() + u".mp3</NAM><ABS>C:\\old</ABS></CMN>";
            t += u"</LNG>\r\n";
        }
        return t + u"</CALYRA_PROJECT>\r\n";
    };
    for (const char16_t *edit : {u"", u"cfg", u"map", u"lines"}) {
        SCOPED_TRACE(WideString(edit).ToUtf8());
        std::u16string text = document(edit);
        if (edit == std::u16string_view(u"lines"))
            ValuesOnOwnLines(text);
        TCalyraProjectFile p(nullptr);
        p.SetFileName(WideString(project.write("old.calyra", Utf16Bytes(text))));
        shell.answers = {IDOK};
        ASSERT_TRUE(p.Load());
        const TTableOfContentsRecord &r = *p.GetSettings()->Contents->Record;
        EXPECT_EQ(int(r.DefaultVolume), 15);
        EXPECT_EQ(int(r.ContrastLevel), 33);
        EXPECT_EQ(int(r.TitleScrollSpeed), 9);
        EXPECT_EQ(int(r.RepeatPlay), 1);
        EXPECT_EQ(r.KeyMap[1], 'a');
        EXPECT_EQ(p.GetSettings()->LogoFile.str(), u"C:\\intro\\logo.jpg");
        EXPECT_TRUE(p.GetSettings()->VideoFile.IsEmpty());
        for (int row = 10; row < 14; ++row)
            EXPECT_EQ(p.GetButtonNumber(row), AnsiString("05" + std::to_string(row))) << "row " << row;
        ASSERT_EQ(p.GetRouteCount(), 2);
        for (int rt = 0; rt < 2; ++rt) {
            EXPECT_EQ(p.GetRoute(rt)->GetLabel().str(), u"Old " + WideString(IntToStr(rt)).str());
            for (int i = 0; i < 3; ++i) {
                ASSERT_NE(p.GetRoute(rt)->GetPOI(i), nullptr);
                EXPECT_EQ(p.GetRoute(rt)->GetPOI(i)->GetTitle().str(), u"T" + WideString(IntToStr(i)).str());
                EXPECT_EQ(p.GetRoute(rt)->GetPOI(i)->GetAudio()->GetFileName().str(),
                          u"C:\\old\\a" + WideString(IntToStr(i)).str() + u".mp3");
            }
        }
    }
}

// Saved again in another encoding (UTF-8 with or without its mark, UTF-16
// without its mark or big-endian) or emptied, the file is refused with a
// message that says what the program reads, and nothing of it is loaded.
TEST_F(ProjectLoadToolEdits, ASaveInAnotherEncodingIsRefusedSayingSo)
{
    const std::string path = SaveSample();
    const std::u16string text = FromUtf16Bytes(TempDir::read(path)).substr(1);
    std::u16string declaredUtf8 = text;
    declaredUtf8.replace(declaredUtf8.find(u"UTF-16"), 6, u"UTF-8");
    const std::string utf8 = WideString(declaredUtf8).ToUtf8();
    std::string bigEndian = "\xFE\xFF";
    for (char16_t c : text) {
        bigEndian += char(c >> 8);
        bigEndian += char(c & 0xFF);
    }
    const struct {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"UTF-8", utf8},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + utf8},
        {"UTF-16 without its mark", Utf16Bytes(text, false)},
        {"UTF-16 big-endian", bigEndian},
        {"empty", ""},
        {"one byte", "\xFF"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        project.write("tour.calyra", c.bytes);
        shell.boxes.clear();
        TCalyraProjectFile p(nullptr);
        p.SetFileName(WideString(path));
        EXPECT_FALSE(p.Load());
        ASSERT_EQ(shell.boxes.size(), 1u);
        EXPECT_EQ(shell.boxes[0].Text.str(), u"ProjectFileEncoding");
        EXPECT_EQ(shell.boxes[0].CaptionKey.str(), u"FileError");
        EXPECT_EQ(p.GetRouteCount(), 0);
        EXPECT_EQ(p.GetButtonNumberCount(), 0);
    }
}
