#include "projectgen.h"

#include "model/calyrasettings.h"
#include "model/calyrautils.h"
#include "model/filenameparts.h"
#include "model/nativerecords.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string_view>
#include <vector>

namespace projectgen {

namespace {

using xmloracle::Random;

// One piece of a text: any code unit, a character beyond the Basic
// Multilingual Plane, what XML cannot hold as it stands, markup, references
// and the writers' old marker, blanks and line breaks, or plain letters.
void AppendPiece(std::u16string &t, const Random &R)
{
    static const std::u16string_view markup[] = {
        u"<",        u">",         u"&",      u"&amp;",    u"&amp;amp;", u"&lt;",       u"&#10;",
        u"&#x41;",   u"&#0;",      u"&#65535;", u"&nbsp;", u"]]>",       u"<!--",       u"-->",
        u"<?xml",    u"<![CDATA[", u"\"",     u"'",        u"</Title>",  u"<Title/>",   u"{\u00B0#\u00B0}",
        u"{\u00B0#\u00B0}amp;",    u"R&amp;B", u"&#",      u";",         u"=\"x\"",
    };
    static const std::u16string_view blanks[] = {u" ", u"\t", u"\r\n", u"\r", u"\n", u"  "};
    switch (R(10)) {
    case 0:
        t += char16_t(R(0x10000));
        break;
    case 1: {
        const uint32_t v = 0x10000 + R(0x100000);
        t += char16_t(0xD800 + (v - 0x10000) / 0x400);
        t += char16_t(0xDC00 + (v - 0x10000) % 0x400);
        break;
    }
    case 2:  // a byte of a file name that is not UTF-8
        t += char16_t(0xDC80 + R(0x80));
        break;
    case 3: {  // noncharacters and lone surrogates of every kind
        static const char16_t odd[] = {0xFFFE, 0xFFFF, 0xFDD0, 0xFDEF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xDC7F, 0xDD00};
        t += R(2) ? odd[R(sizeof odd / sizeof odd[0])] : char16_t(0xD800 + R(0x800));
        break;
    }
    case 4:
        t += markup[R(sizeof markup / sizeof markup[0])];
        break;
    case 5:
        t += blanks[R(sizeof blanks / sizeof blanks[0])];
        break;
    case 6:  // control characters
        t += char16_t(R(0x20));
        break;
    default: {
        static const std::u16string_view letters = u"abcXYZ019 _-.\u00E9\u00DF\u4E2D\u0416\u05D0";
        t += letters[R(uint32_t(letters.size()))];
        break;
    }
    }
}

// A text of up to MaxPieces pieces, blanks at either end now and then, or of
// blanks alone.
std::u16string Text(const Random &R, uint32_t MaxPieces = 8)
{
    std::u16string t;
    if (R(10) == 0) {
        for (uint32_t n = 1 + R(3); n > 0; --n)
            t += R(2) ? u' ' : u'\t';
        return t;
    }
    if (R(4) == 0)
        t += R(2) ? u" " : u"\t ";
    for (uint32_t n = R(MaxPieces + 1); n > 0; --n)
        AppendPiece(t, R);
    if (R(4) == 0)
        t += R(2) ? u" " : u" \t";
    return t;
}

// A character a file name can hold (any code unit but "/" and U+0000, or a
// character beyond the Basic Multilingual Plane), as often as not one that
// paths, documents or cards take for something else: the separator of
// Windows paths, the dot of extensions and of "..", blanks, markup, the
// characters a card cannot hold, line breaks and other control characters,
// a byte of a name that is not UTF-8, characters XML cannot hold.
std::u16string NameCharacter(const Random &R)
{
    static const std::u16string_view notable[] = {
        u"\\", u".", u" ", u"\t", u"\r", u"\n", u"\x01", u"\x1F", u"\x7F", u":", u"*", u"?", u"|", u"\"", u"<",
        u">", u"&", u"'", u"~", u"$", u"%", u"#", u"_", u"-", u"\u00A0", u"\xDC80", u"\xDCFF", u"\xD800",
        u"\uFFFE", u"\uFFFF", u"\U0001F600",
    };
    if (R(2))
        return std::u16string(notable[R(sizeof notable / sizeof notable[0])]);
    const char16_t c = char16_t(R(0x10000));
    return c == 0 || c == u'/' ? std::u16string(u"\\") : std::u16string(1, c);
}

// A name a Linux folder can hold: no "/" and no U+0000, not "." or "..". A
// character of every kind stands in every place of a name: alone, doubled,
// first, last, and among others.
std::u16string FileNameText(const Random &R)
{
    std::u16string t;
    switch (R(6)) {
    case 0:
        t = NameCharacter(R);
        break;
    case 1:
        t = NameCharacter(R);
        t += t;
        break;
    case 2:
        t = NameCharacter(R) + Text(R);
        break;
    case 3:
        t = Text(R) + NameCharacter(R);
        break;
    case 4: {
        const std::u16string c = NameCharacter(R);
        t = Text(R, 3) + c + c + Text(R, 3) + NameCharacter(R);
        break;
    }
    default:
        t = Text(R);
        break;
    }
    std::u16string name;
    for (char16_t c : t)
        if (c != u'/' && c != 0)
            name += c;
    if (name.empty() || name == u"." || name == u"..")
        name += u"m";
    return name;
}

// A medium: in the project folder, in a folder below it, or elsewhere.
WideString MediaPath(const std::string &Folder, const Random &R)
{
    std::u16string path = WideString(Folder).str() + u"/";
    switch (R(3)) {
    case 0:
        break;
    case 1:
        path += FileNameText(R) + u"/";
        break;
    default:
        path = u"/elsewhere/" + FileNameText(R) + u"/";
        break;
    }
    return WideString(path + FileNameText(R));
}

// A route label as the program holds it: what the label rule keeps, cut to a
// label's length, no blank at its end (a load takes those off), not empty and
// naming a card folder of its own.
WideString Label(TCalyraProjectRoute &Route, int Slot, std::set<std::u16string> &Taken, const Random &R)
{
    for (int attempt = 0;; ++attempt) {
        Route.SetLabel(attempt < 4 ? RemoveForbiddenFileNameChars(WideString(Text(R)))
                                   : WideString(u"Route ") + IntToStr(Slot) + u"_" + IntToStr(attempt));
        std::u16string label = Route.GetLabel().str();
        while (!label.empty() && label.back() == u' ')
            label.pop_back();
        Route.SetLabel(WideString(label));
        if (!label.empty() && Taken.insert(CardNameKey(WideString(label))).second)
            return Route.GetLabel();
    }
}

uint32_t Code(const Random &R)
{
    static const char *const numbers[] = {"1", "07", "1a", "e", "12345678", "0"};
    return PackButtonNumber(numbers[R(6)]);
}

}  // namespace

void FillProject(TCalyraProjectFile &P, const std::string &Folder, const Random &R)
{
    P.SetProduct(TCalyraProjectFile::ProductNumber);
    P.SetRevision(WideString(Text(R)));
    static const char *const numbers[] = {"1", "007", "1a", "e", "12345678"};
    for (uint32_t n = R(4); n > 0; --n)
        P.SetButtonNumber(int(R(TCalyraProjectFile::MaxButtonNumbers)), numbers[R(5)]);

    // Start-up media: the jingle and the logo or the subtitle, or the video.
    TCalyraSettings &s = *P.GetSettings();
    TTableOfContentsRecord &toc = *s.Contents->Record;
    const uint32_t media = R(5);
    if (media == 4) {
        s.VideoFile = MediaPath(Folder, R);
        toc.CustomVideo = 1;
    } else {
        if (media & 1) {
            s.JingleFile = MediaPath(Folder, R);
            toc.CustomJingle = 1;
        }
        if (media & 2) {
            if (R(2)) {
                s.LogoFile = MediaPath(Folder, R);
                toc.CustomLogo = 1;
            } else {
                s.SubtitleFile = MediaPath(Folder, R);
                toc.CustomSubtitle = 1;
            }
        }
    }

    // Message packs the project carries, names differing in more than
    // letter case.
    std::vector<WideString> packs;
    std::set<std::u16string> packKeys;
    for (uint32_t n = R(4); n > 0; --n) {
        WideString name(Text(R));
        if (name.IsEmpty() || !packKeys.insert(name.UpperCase().str()).second)
            continue;
        std::vector<WideString> messages;
        for (uint32_t m = R(10); m > 0; --m)
            messages.push_back(WideString(Text(R, 4)));
        P.CarryMessagePack(name, messages);
        packs.push_back(name);
    }

    std::set<std::u16string> labels;
    const int routes = int(1 + R(3));
    for (int slot = 0; slot < routes; ++slot) {
        auto *route = new TCalyraProjectRoute(&P, WideString());
        P.SetRoute(slot, route);
        Label(*route, slot, labels, R);
        route->SetInfrared(R(2));
        route->SetRadiofrequency(R(2));
        if (!packs.empty() && R(4))
            route->SetMessagePackName(packs[R(uint32_t(packs.size()))]);
        route->SetInfoPOI(int(R(3)), Code(R));
        for (uint32_t n = R(4); n > 0; --n) {
            const int at = int(R(TCalyraProjectRoute::MaxPOIs));
            auto *poi = new TCalyraProjectPOI(route, R(5) ? MediaPath(Folder, R) : WideString());
            if (!route->SetPOI(at, poi)) {
                delete poi;
                continue;
            }
            if (R(4))
                poi->SetTitle(WideString(Text(R)));
            poi->SetIncludeInTransfer(R(4) != 0);
            if (R(3) == 0)
                poi->GetImage()->SetFileName(MediaPath(Folder, R));
            if (R(3) == 0)
                poi->GetSubtitle()->SetFileName(MediaPath(Folder, R));
            if (R(3) == 0)
                poi->GetVideo()->SetFileName(MediaPath(Folder, R));
            TPointOfInterestRecord &r = *poi->GetNativePOI()->Record;
            r.InfoPOI[R(3)] = Code(R);
            r.ChainingType = uint8_t(R(3));
            r.SMPTEOffset = int(R(200)) - 100;
            r.NoSeek = TRecordFlag(R(2));
        }
    }
}

namespace {

// The whole content of a file.
std::string FileBytes(const std::string &Path)
{
    std::ifstream in(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text with every code unit outside printable ASCII as \uXXXX.
std::string Show(const std::u16string &s)
{
    std::string out = "\"";
    for (char16_t c : s) {
        if (c >= 0x20 && c < 0x7F && c != u'\\') {
            out += char(c);
        } else {
            char b[8];
            std::snprintf(b, sizeof b, "\\u%04X", unsigned(c));
            out += b;
        }
    }
    return out + "\"";
}

struct Comparison {
    std::ostringstream why;
    bool Same(const std::string &What, const WideString &A, const WideString &B)
    {
        if (A.str() == B.str())
            return true;
        why << What << ": " << Show(A.str()) << " came back as " << Show(B.str());
        return false;
    }
    template <class Record>
    bool SameRecord(const std::string &What, const Record &A, const Record &B)
    {
        if (std::memcmp(&A, &B, sizeof A) == 0)
            return true;
        const auto *a = reinterpret_cast<const unsigned char *>(&A), *b = reinterpret_cast<const unsigned char *>(&B);
        size_t at = 0;
        while (a[at] == b[at])
            ++at;
        why << What << ": the device record differs from byte " << at << " on (" << int(a[at]) << " came back as "
            << int(b[at]) << ")";
        return false;
    }
};

const char *const kKinds[] = {"audio", "image", "subtitle", "video"};

TCalyraMediaFileProperties *Medium(TCalyraProjectPOI &P, int Kind)
{
    switch (Kind) {
    case 0: return P.GetAudio();
    case 1: return P.GetImage();
    case 2: return P.GetSubtitle();
    default: return P.GetVideo();
    }
}

}  // namespace

std::string Difference(TCalyraProjectFile &A, TCalyraProjectFile &B, const std::string &DeviceFolder)
{
    Comparison c;
    const bool device = !DeviceFolder.empty();
    bool same = c.Same("revision", A.GetRevision(), B.GetRevision());
    for (int i = 0; same && i < TCalyraProjectFile::MaxButtonNumbers; ++i)
        same = c.Same("button number " + std::to_string(i), A.GetButtonNumber(i).ToWide(),
                      B.GetButtonNumber(i).ToWide());
    TCalyraSettings &sa = *A.GetSettings(), &sb = *B.GetSettings();
    same = same && c.Same("jingle", sa.JingleFile, sb.JingleFile) && c.Same("logo", sa.LogoFile, sb.LogoFile) &&
           c.Same("start-up video", sa.VideoFile, sb.VideoFile) &&
           c.Same("start-up subtitle", sa.SubtitleFile, sb.SubtitleFile) &&
           c.SameRecord("settings", *sa.Contents->Record, *sb.Contents->Record);
    if (same && A.GetRouteCount() != B.GetRouteCount()) {
        c.why << A.GetRouteCount() << " routes came back as " << B.GetRouteCount();
        same = false;
    }
    for (int i = 0; same && i < A.GetRouteCount(); ++i) {
        TCalyraProjectRoute *x = A.GetRoute(i), *y = B.GetRoute(i);
        const std::string route = "route " + std::to_string(i);
        if (!x || !y) {
            c.why << route << (x ? " is missing" : " came back from nothing");
            return c.why.str();
        }
        same = c.Same(route + " label", x->GetLabel(), y->GetLabel()) &&
               c.Same(route + " message pack", x->GetMessagePackName(), y->GetMessagePackName()) &&
               c.SameRecord(route, *x->GetNativeRoute()->Record, *y->GetNativeRoute()->Record);
        for (int j = 0; same && j < TCalyraProjectRoute::MaxPOIs; ++j) {
            TCalyraProjectPOI *p = x->GetPOI(j), *q = y->GetPOI(j);
            const std::string poi = route + " point " + std::to_string(j);
            if (!p != !q) {
                c.why << poi << (p ? " is missing" : " came back from nothing");
                return c.why.str();
            }
            if (!p)
                continue;
            same = c.Same(poi + " title", p->GetTitle(), q->GetTitle()) &&
                   c.SameRecord(poi, *p->GetNativePOI()->Record, *q->GetNativePOI()->Record);
            if (same && p->GetIncludeInTransfer() != q->GetIncludeInTransfer()) {
                c.why << poi << ": the transfer flag changed";
                same = false;
            }
            for (int k = 0; same && k < 4; ++k) {
                WideString expected = Medium(*p, k)->GetFileName();
                if (device && !expected.IsEmpty()) {
                    // The card's file of the medium: in the route's folder,
                    // blanks as underscores, and a "\\" in its name the
                    // card's folder separator; a name that climbs out of the
                    // route's folder that way is not followed.
                    std::u16string name = MediaFileName(expected).str();
                    for (char16_t &ch : name)
                        ch = ch == u' ' ? u'_' : ch == u'\\' ? u'/' : ch;
                    const std::u16string parts = u"/" + name + u"/";
                    expected = parts.find(u"/../") != std::u16string::npos
                                   ? WideString()
                                   : WideString(DeviceFolder + "/") + x->GetLabel() + u"/" + WideString(kKinds[k]) +
                                         u"/" + WideString(std::move(name));
                }
                same = c.Same(poi + " " + kKinds[k], expected, Medium(*q, k)->GetFileName());
            }
        }
    }
    // The packs the routes name, with their texts.
    for (int i = 0; same && i < A.GetRouteCount(); ++i) {
        const WideString name = A.GetRoute(i)->GetMessagePackName();
        if (name.IsEmpty())
            continue;
        const TCarriedMessagePack *pa = A.GetCarriedMessagePack(name), *pb = B.GetCarriedMessagePack(name);
        if (!pb) {
            c.why << "the message pack " << Show(name.str()) << " is missing";
            return c.why.str();
        }
        same = c.Same("the name of message pack " + Show(name.str()), pa->Name, pb->Name);
        if (same && pa->Messages.size() != pb->Messages.size()) {
            c.why << "message pack " << Show(name.str()) << ": " << pa->Messages.size() << " texts came back as "
                  << pb->Messages.size();
            same = false;
        }
        for (size_t m = 0; same && m < pa->Messages.size(); ++m)
            same = c.Same("message pack " + Show(name.str()) + " text " + std::to_string(m), pa->Messages[m],
                          pb->Messages[m]);
    }
    return c.why.str();
}

std::string RoundTrip(const std::string &Folder, const Random &R)
{
    TCalyraProjectFile original(nullptr);
    FillProject(original, Folder, R);
    const std::string file = Folder + "/project.calyra";
    original.SetFileName(WideString(file));
    if (!original.Save())
        return "the project was not saved";
    // What the program writes, XML tools read, but for what the README names.
    if (const std::string fault = xmloracle::WrittenDocumentFault(FileBytes(file)); !fault.empty())
        return "project file: " + fault;
    {
        TCalyraProjectFile opened(nullptr);
        opened.SetFileName(WideString(file));
        if (!opened.Load())
            return "the saved project did not open";
        const std::string why = Difference(original, opened);
        if (!why.empty())
            return "project file: " + why;
    }
    const std::string app = Folder + "/app";
    std::filesystem::create_directories(app);
    WideString error;
    if (!original.ExportDeviceConfiguration(WideString(app), error))
        return "the device configuration was not written: " + error.ToUtf8();
    for (const char *name : {"/calyra.xml", "/calyra_bak.xml"})
        if (const std::string fault = xmloracle::WrittenDocumentFault(FileBytes(app + name)); !fault.empty())
            return std::string("device configuration ") + (name + 1) + ": " + fault;
    TCalyraProjectFile imported(nullptr);
    imported.SetFileName(WideString(app + "/calyra.xml"));
    if (!imported.Load())
        return "the device configuration did not open";
    const std::string why = Difference(original, imported, app);
    return why.empty() ? why : "device configuration: " + why;
}

}  // namespace projectgen
