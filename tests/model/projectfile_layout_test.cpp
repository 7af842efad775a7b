// Project documents laid out otherwise than the program writes them: without
// indentation or on one line (as scripts and some editors leave them) they
// read exactly as the program's own layout does.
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

#include <functional>
#include <string>

using namespace xmltest;

namespace {

class ProjectFileLayout : public ProgramFolderTest {};

// Five routes of a few points of interest with media and options, button
// numbers, changed settings and a message pack.
void FillRoutes(TCalyraProjectFile &p, const std::string &folder)
{
    p.SetProduct(5);
    p.SetRevision(u"r7 & <b>");
    p.GetSettings()->Contents->Record->DefaultVolume = 65;
    p.GetSettings()->Contents->Record->KeyMap[3] = 'x';
    p.GetSettings()->LogoFile = WideString(folder + "/intro/logo.png");
    p.GetSettings()->Contents->Record->CustomLogo = 1;
    for (int r = 0; r < 5; ++r) {
        auto *route = new TCalyraProjectRoute(&p, WideString(u"R") + IntToStr(r + 1));
        route->SetColumnWidth(100 + r);
        route->SetInfrared(r % 2 == 0);
        route->SetMessagePackName(r == 2 ? u"Museum" : u"");
        route->SetInfoPOI(1, PackButtonNumber(std::to_string(r + 20)));
        ASSERT_TRUE(p.SetRoute(r, route));
        for (int i = 0; i < 3; ++i) {
            const int row = r * 10 + i;
            p.SetButtonNumber(row, AnsiString(std::to_string(100 + row)));
            auto *poi = new TCalyraProjectPOI(
                route, WideString(folder + "/media/r" + std::to_string(r) + " " + std::to_string(i) + ".mp3"));
            poi->SetTitle(WideString(u"Hall ") + IntToStr(row));
            poi->GetImage()->SetFileName(u"/elsewhere/i.png");
            TPointOfInterestRecord &x = *poi->GetNativePOI()->Record;
            x.LoopCount = 2 + i;
            x.NoSeek = 1;
            x.ChainingType = 1;
            x.SMPTEOffset = -5 * row;
            ASSERT_TRUE(route->SetPOI(row, poi));
        }
    }
}

// The writer's document without the TABs that start its lines.
std::string WithoutIndentation(const std::string &bytes)
{
    const std::u16string text = FromUtf16Bytes(bytes);
    std::u16string out;
    bool lineStart = true;
    for (char16_t c : text) {
        if (lineStart && c == u'\t')
            continue;
        lineStart = c == u'\n';
        out += c;
    }
    return Utf16Bytes(out.substr(1));
}

// The writer's document on one line: no line breaks and no indentation.
std::string OnOneLine(const std::string &bytes)
{
    std::u16string text = FromUtf16Bytes(WithoutIndentation(bytes));
    std::u16string out;
    for (char16_t c : text)
        if (c != u'\r' && c != u'\n')
            out += c;
    return Utf16Bytes(out.substr(1));
}

} // namespace

// A project saved by the program and written again in other layouts opens
// with every route, point of interest, button number and setting: saved
// again, it gives the program's own document byte for byte.
TEST_F(ProjectFileLayout, ProjectsWithoutIndentationOrOnOneLineOpenWhole)
{
    {
        TCalyraProjectMessagePack pack(nullptr, u"Museum");
        pack.Messages = {u"Welcome", u"Bye"};
        ASSERT_TRUE(pack.SaveToFile(u"Museum"));
    }
    const std::string path = project.file("tour.calyra");
    {
        TCalyraProjectFile p(nullptr);
        FillRoutes(p, project.path());
        p.SetFileName(WideString(path));
        ASSERT_TRUE(p.Save());
    }
    const std::string original = TempDir::read(path);
    struct Case {
        const char *what;
        std::function<std::string(const std::string &)> layout;
    } cases[] = {
        {"as written", [](const std::string &b) { return b; }},
        {"without indentation", WithoutIndentation},
        {"on one line", OnOneLine},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = c.layout(original);
        ASSERT_EQ(bytes == original, std::string(c.what) == "as written");
        project.write("tour.calyra", bytes);
        shell.boxes.clear();
        TCalyraProjectFile p(nullptr);
        p.SetFileName(WideString(path));
        ASSERT_TRUE(p.Load());
        EXPECT_TRUE(shell.boxes.empty()) << shell.boxes.front().Text.ToUtf8();
        EXPECT_FALSE(p.IsModified());
        EXPECT_EQ(p.GetRouteCount(), 5);
        EXPECT_EQ(p.GetPOICount(), 15);
        ASSERT_TRUE(p.Save());
        EXPECT_TRUE(TempDir::read(path) == original);
    }
}

// The documents of version 4.2.0.0 read through the same parser: on one line
// every route is converted as from the indented document.
TEST_F(ProjectFileLayout, OldDocumentsOnOneLineConvertWhole)
{
    std::u16string body = u"<CALYRA_PROJECT>\r\n\t<VER>4.2.0.0</VER>\r\n\t<MAP>\r\n";
    for (int r = 0; r < 4; ++r)
        body += u"\t\t<BTN>\r\n\t\t\t<IDX>" + WideString(IntToStr(r)).str() + u"</IDX>\r\n\t\t\t<VAL>" +
                WideString(IntToStr(40 + r)).str() + u"</VAL>\r\n\t\t</BTN>\r\n";
    body += u"\t</MAP>\r\n";
    for (int r = 0; r < 4; ++r)
        body += u"\t<LNG>\r\n\t\t<IDX>" + WideString(IntToStr(r)).str() + u"</IDX>\r\n\t\t<NAM>Old " +
                WideString(IntToStr(r)).str() + u"</NAM>\r\n\t\t<CMN>\r\n\t\t\t<IDX>" + WideString(IntToStr(r)).str() +
                u"</IDX>\r\n\t\t\t<TIT>T</TIT>\r\n\t\t\t<NAM>a.mp3</NAM>\r\n\t\t\t<ABS>/old</ABS>\r\n\t\t</CMN>\r\n\t</LNG>\r\n";
    body += u"</CALYRA_PROJECT>\r\n";
    const std::string indented = Utf16Bytes(Lines({}) + body);
    for (const std::string &bytes : {indented, OnOneLine(indented)}) {
        SCOPED_TRACE(bytes == indented ? "indented" : "on one line");
        TCalyraProjectFile p(nullptr);
        p.SetFileName(WideString(project.write("old.calyra", bytes)));
        shell.answers = {IDOK};
        shell.boxes.clear();
        ASSERT_TRUE(p.Load());
        EXPECT_EQ(shell.boxes.size(), 1u);  // the question alone
        ASSERT_EQ(p.GetRouteCount(), 4);
        for (int r = 0; r < 4; ++r) {
            ASSERT_NE(p.GetRoute(r), nullptr) << r;
            EXPECT_EQ(p.GetRoute(r)->GetLabel().str(), u"Old " + WideString(IntToStr(r)).str());
            ASSERT_NE(p.GetRoute(r)->GetPOI(r), nullptr) << r;
            EXPECT_EQ(p.GetButtonNumber(r), AnsiString(std::to_string(40 + r)));
        }
    }
}
