/*
 * Fuzz entries that feed bytes to the project XML parser, to the project load, to a comparison of
 * that parser with an independent one, and to a save-and-reload round trip. Every entry except the
 * parser one works in one private temporary folder. That folder is created on first use, set as
 * the program folder through CALYRA_PROGRAM_DIR with a "Messages" folder, and removed at exit.
 * Message boxes are answered without a window. Input bytes become choices through ChoicesFrom. The
 * differential entry either takes the bytes as a document or mutates a sample the program saved,
 * and the round trip swaps in a program folder without "Messages" only for its call.
 */
#include "xmlfuzz.h"

#include "model/calyrasettings.h"
#include "model/nativerecords.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"
#include "model/zerlinxmlparser.h"
#include "model/zerlinxmlwriter.h"
#include "services/messagebox.h"
#include "tests/support/exactstream.h"
#include "projectgen.h"
#include "xmloracle.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A private folder for the program's files (message packs) and the document.
const std::string &WorkFolder()
{
    // The lambda runs once, on the first call, so the folder, the environment variable and the
    // message-box backend are in place before any entry loads a project.
    static const std::string folder = [] {
        const char *base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/calyra-fuzz-XXXXXX";
        // mkdtemp fills in the XXXXXX of tmpl in place; every later path depends on this folder,
        // so failure aborts.
        if (!mkdtemp(tmpl.data()))
            std::abort();
        ::mkdir((tmpl + "/Messages").c_str(), 0700);
        setenv("CALYRA_PROGRAM_DIR", tmpl.c_str(), 1);
        // The exit handler is a lambda without captures, so the path it removes has to live in
        // static storage.
        static std::string toRemove = tmpl;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(toRemove, ec);
        });
        // Every question is answered with OK, without a window.
        SetMessageBoxBackend([](TComponent *, const WideString &, const WideString &, int) { return IDOK; });
        return tmpl;
    }();
    return folder;
}

// Choices made by the data: Width bytes each, 0 once the data is used up.
xmloracle::Random ChoicesFrom(const uint8_t *Data, size_t Size, int Width)
{
    // at is mutable state, so each call consumes the next Width bytes. With Width 2 and data {1,
    // 2, 3}, the first call reads 0x0102 and the second 0x0300, padded with zero. Every later call
    // reads 0.
    return [Data, Size, Width, at = size_t(0)](uint32_t n) mutable -> uint32_t {
        uint32_t v = 0;
        for (int k = 0; k < Width; ++k)
            v = (v << 8) | (at < Size ? Data[at++] : 0);
        // An n of zero answers 0 instead of dividing by zero.
        return n ? v % n : 0;
    };
}

} // namespace

void FuzzXMLParser(const uint8_t *Data, size_t Size)
{
    TExactStream stream(Data, Size);
    TZerlinXMLParser parser;
    parser.SetFindIndex({u"/CALYRA_PROJECT/VER", u"/CALYRA_PROJECT/Route", u"/CALYRA_PROJECT/Map/Item"});
    // Bytes that do not open are not exercised further.
    if (parser.Open(&stream) != xpeSuccess)
        return;
    int line = 0;
    parser.Validate(line);
    WideString name, path, value;
    parser.Find(u"/CALYRA_PROJECT/VER", value, true);
    parser.Find(u"/CALYRA_PROJECT/Route", value, false);
    parser.Find(u"/CALYRA_PROJECT/Map/Item", value, false);
    parser.Rewind();
    // The cap bounds the walk even if Next keeps succeeding.
    for (int i = 0; i < 100000 && parser.Next(name, path, value) == xpeSuccess; ++i)
        TZerlinXMLParser::Unescape(value);
}

void FuzzProjectLoad(const uint8_t *Data, size_t Size)
{
    const std::string &folder = WorkFolder();
    for (const char *name : {"/fuzz.calyra", "/calyra.xml"}) {
        const std::string path = folder + name;
        {
            // The stream is closed at the end of this block, so every byte is on disk before Load
            // reads the file.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char *>(Data), std::streamsize(Size));
        }
        TCalyraProjectFile project(nullptr);
        project.SetFileName(WideString(path));
        project.Load();
        ::unlink(path.c_str());
    }
}

std::string SampleProjectDocument(bool DeviceForm)
{
    const std::string folder = WorkFolder() + "/sample";
    std::filesystem::create_directories(folder);
    TCalyraProjectFile p(nullptr);
    p.SetProduct(5);
    p.SetDefaultKeyMap(5);
    p.SetRevision(u"r1 & \"q\" 'a' <b>");
    p.SetButtonNumber(0, "1");
    p.SetButtonNumber(3, "0a");
    p.GetSettings()->Contents->Record->DefaultVolume = 77;
    p.GetSettings()->LogoFile = WideString(folder + "/intro/logo.png");
    p.GetSettings()->Contents->Record->CustomLogo = 1;
    // There are eight titles for nine points, so (r * 3 + i) % 8 wraps around: route 2, point 2
    // gives index 0 and repeats the first title.
    const char16_t *titles[] = {u"12\" record", u"it's > that", u"line one\r\nline two", u"  ", u"\tTab & <tag>",
                                u"&amp; as typed {\u00B0#\u00B0}", u"\u00E9t\u00E9 \u4E2D \U0001F600",
                                u"odd \uFFFF\uFFFE\xD800\x01 \xDC80"};
    for (int r = 0; r < 3; ++r) {
        auto *route = new TCalyraProjectRoute(&p, WideString(u"Route ") + IntToStr(r));
        route->SetColumnWidth(100 + r);
        route->SetInfrared(r != 1);
        route->SetMessagePackName(r == 1 ? u"Museum" : u"");
        route->SetInfoPOI(0, PackButtonNumber("7"));
        p.SetRoute(r, route);
        for (int i = 0; i < 3; ++i) {
            auto *poi = new TCalyraProjectPOI(
                route, WideString(folder + "/media/r" + std::to_string(r) + " " + std::to_string(i) + ".mp3"));
            poi->SetTitle(titles[(r * 3 + i) % 8]);
            if (i == 1)
                poi->GetImage()->SetFileName(u"/m/i.png");
            TPointOfInterestRecord &x = *poi->GetNativePOI()->Record;
            x.LoopCount = 2 + i;
            x.ChainingType = 1;
            x.Subset = 4;
            route->SetPOI(i, poi);
            // Each route sets button numbers 0 to 2 again, so they end as "100" to "102" and
            // replace the "1" set earlier. Slot 3 keeps "0a".
            p.SetButtonNumber(i, AnsiString(std::to_string(100 + i)));
        }
    }
    std::string bytes;
    if (DeviceForm) {
        WideString error;
        // The sample's inputs are fixed and the differential mutations start from it, so a failed
        // export aborts.
        if (!p.ExportDeviceConfiguration(WideString(folder), error))
            std::abort();
        std::ifstream in(folder + "/calyra.xml", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    } else {
        p.SetFileName(WideString(folder + "/sample.calyra"));
        if (!p.Save())
            std::abort();
        std::ifstream in(folder + "/sample.calyra", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    return bytes;
}

std::string LegacyProjectDocument()
{
    TMemoryStream legacy;
    {
        TZerlinXMLWriter w;
        w.Attach(&legacy);
        w.OpenElement(u"CALYRA_PROJECT");
        w.WriteElement(u"VER", u"4.2.0.0");
        w.OpenElement(u"CFG");
        w.WriteElement(u"Volume", u"15");
        w.OpenElement(u"Keyboard");
        w.WriteElement(u"Cancel", u"[c]");
        w.CloseElement();
        w.CloseElement();
        w.OpenElement(u"MAP");
        w.OpenElement(u"BTN");
        w.WriteElement(u"IDX", u"2");
        w.WriteElement(u"VAL", u"12");
        w.CloseElement();
        w.CloseElement();
        w.OpenElement(u"LNG");
        w.WriteElement(u"IDX", u"1");
        w.WriteElement(u"NAM", u"Old \"one\"");
        w.OpenElement(u"CMN");
        w.WriteElement(u"IDX", u"2");
        w.WriteElement(u"TIT", u"T > 1");
        w.WriteElement(u"NAM", u"a.mp3");
        w.CloseElement();
    }
    return legacy.Data();
}

void FuzzXMLDifferential(const uint8_t *Data, size_t Size)
{
    std::string document;
    // FF FE is the UTF-16 little-endian byte order mark; such data is taken as the document
    // unchanged.
    if (Size >= 2 && Data[0] == 0xFF && Data[1] == 0xFE) {
        document.assign(reinterpret_cast<const char *>(Data), Size);
    } else {
        // Both samples are built once, on the first call without the mark.
        static const std::u16string base[2] = {xmloracle::FromBytes(SampleProjectDocument(false)),
                                               xmloracle::FromBytes(SampleProjectDocument(true))};
        // The data chooses: which document, how many changes of each kind,
        // and every place and variant.
        const xmloracle::Random choose = ChoicesFrom(Data, Size, 2);
        std::u16string text = base[choose(2)];
        // Up to five good changes are made, and one bad change a quarter of the time. For data
        // used up from the start, choose always returns 0: the saved project form, no good change,
        // and one bad change.
        const uint32_t good = choose(6), bad = choose(4) == 0 ? 1 : 0;
        for (uint32_t i = 0; i < good; ++i)
            xmloracle::MutateGood(text, choose);
        for (uint32_t i = 0; i < bad; ++i)
            xmloracle::MutateBad(text, choose);
        document = xmloracle::ToBytes(text);
    }
    std::string why;
    // Only Disagree aborts; the other verdicts are accepted.
    if (xmloracle::Compare(document, &why) == xmloracle::Verdict::Disagree) {
        std::fprintf(stderr, "reader and oracle differ: %s\n", why.c_str());
        std::abort();
    }
}

std::string ProjectRoundTrip(const xmloracle::Random &R)
{
    const std::string &work = WorkFolder();
    // A program folder without a "Messages" folder: the packs the documents
    // carry stay in the projects that read them, with their texts.
    const std::string program = work + "/no-messages";
    const std::string folder = work + "/roundtrip";
    std::error_code ec;
    // The error code keeps a missing folder from throwing, and clearing the folder keeps files
    // from an earlier input out of this run.
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(program);
    // The program folder is switched only for the round trip and then restored, so the other
    // entries keep the folder that has "Messages".
    setenv("CALYRA_PROGRAM_DIR", program.c_str(), 1);
    const std::string why = projectgen::RoundTrip(folder, R);
    setenv("CALYRA_PROGRAM_DIR", work.c_str(), 1);
    return why;
}

void FuzzProjectRoundTrip(const uint8_t *Data, size_t Size)
{
    // Width 3 gives each choice 24 bits of data before the modulo.
    const std::string why = ProjectRoundTrip(ChoicesFrom(Data, Size, 3));
    if (!why.empty()) {
        std::fprintf(stderr, "a saved project read back changed: %s\n", why.c_str());
        std::abort();
    }
}
