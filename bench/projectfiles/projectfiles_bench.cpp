// Builds the largest project (128 routes x 2048 POIs, every POI with audio,
// image or subtitle, video and every option, every button number set), then
// times save, load (media absent) and the device export against plain
// buffered reading and writing of the same bytes in the same run, and prints
// the ratios and the peak memory of the load (run in a child process).
// Then loads hostile documents of about 4 MB (200,000 elements nested and
// never closed; elements nested as deep as the parser allows, over and over)
// against a flat document of the same size, and prints those ratios.
//
// Then loads documents of 1,000 and 4,000 message packs that no route names
// and finds free pack names among as many taken ones, and prints the ratios.
//
// Usage: bench_projectfiles [routes] [folder]   (defaults: 128, $TMPDIR)
//        bench_projectfiles --nesting [folder]   (the hostile documents only)
//        bench_projectfiles --packs [folder]     (the message packs only)
#include "model/nativerecords.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"
#include "model/mediafileproperties.h"
#include "model/messagepack.h"
#include "model/calyrasettings.h"
#include "model/zerlinxmlparser.h"
#include "services/messagebox.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Fill(TCalyraProjectFile &p, int routes, const std::string &folder)
{
    p.SetProduct(5);
    p.SetDefaultKeyMap(5);
    for (int i = 0; i < TCalyraProjectFile::MaxButtonNumbers; ++i)
        p.SetButtonNumber(i, UnpackButtonNumber(PackButtonNumber(std::to_string(10000000 + i).substr(0, 8))));
    const WideString media = WideString(folder + "/media/");
    for (int r = 0; r < routes; ++r) {
        auto *route = new TCalyraProjectRoute(&p, WideString(std::string("Route ").append(std::to_string(r))));
        route->SetColumnWidth(180);
        route->SetInfrared(true);
        route->SetRadiofrequency(true);
        route->SetMessagePackName(WideString(std::string("Pack").append(std::to_string(r % 4))));
        for (int k = 0; k < 3; ++k)
            route->SetInfoPOI(k, PackButtonNumber(std::to_string(k + 1)));
        p.SetRoute(r, route);
        for (int i = 0; i < TCalyraProjectRoute::MaxPOIs; ++i) {
            const std::string stem = std::string("r").append(std::to_string(r)).append(" poi ").append(std::to_string(i));
            auto *poi = new TCalyraProjectPOI(route, media + WideString("audio/" + stem + ".mp3"));
            if (i % 2)
                poi->GetImage()->SetFileName(media + WideString("image/" + stem + ".png"));
            else
                poi->GetSubtitle()->SetFileName(media + WideString("subtitle/" + stem + ".srt"));
            poi->GetVideo()->SetFileName(WideString("/video/library/" + stem + ".avi"));
            TPointOfInterestRecord &x = *poi->GetNativePOI()->Record;
            for (int k = 0; k < 3; ++k)
                x.InfoPOI[k] = PackButtonNumber(std::to_string(k + 4));
            x.HiddenFromUser = x.RemoteControlRFDevice = x.RemoteControlIRDevice = 1;
            x.NoPause = x.NoStop = x.NoSeek = x.VolumeKeysOnly = x.LoopForever = x.CycleRemoteSync = 1;
            x.SuspendTeledetection = x.ResumeAfterInterrupt = 1;
            x.IntroJinglePOI = PackButtonNumber("11");
            x.EndingJinglePOI = PackButtonNumber("12");
            x.ChainingPOICode = PackButtonNumber("13");
            x.SyncCodeMax = PackButtonNumber("99");
            x.PoiVolume = 80;
            x.RemoteControlMode = 2;
            x.LoopCount = 3;
            x.ChainingType = 2;
            x.SMPTEOffset = -120;
            x.Subset = 1u << 4;
            route->SetPOI(i, poi);
        }
    }
}

// Plain buffered copy of the bytes of From: read through stdio, and write the
// same number of bytes through stdio (flushed to disk, like the save).
double BaselineRead(const std::string &from)
{
    std::vector<char> buf(64 * 1024);
    const double t = Now();
    FILE *f = std::fopen(from.c_str(), "rb");
    size_t total = 0, n;
    while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0)
        total += n;
    std::fclose(f);
    const double d = Now() - t;
    if (total == 0)
        std::puts("empty file");
    return d;
}

double BaselineWrite(const std::string &from, const std::string &to, int copies)
{
    // The bytes are read first, so only the writing is timed.
    std::vector<char> data;
    {
        FILE *f = std::fopen(from.c_str(), "rb");
        std::vector<char> buf(64 * 1024);
        size_t n;
        while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0)
            data.insert(data.end(), buf.data(), buf.data() + n);
        std::fclose(f);
    }
    const double t = Now();
    for (int c = 0; c < copies; ++c) {
        const std::string path = to + std::to_string(c);
        FILE *f = std::fopen(path.c_str(), "wb");
        for (size_t at = 0; at < data.size(); at += 64 * 1024)
            std::fwrite(data.data() + at, 1, std::min<size_t>(64 * 1024, data.size() - at), f);
        std::fflush(f);
        ::fsync(fileno(f));
        std::fclose(f);
    }
    const double d = Now() - t;
    for (int c = 0; c < copies; ++c)
        std::filesystem::remove(to + std::to_string(c));
    return d;
}

int LoadChild(const std::string &file)
{
    SetMessageBoxBackend([](TComponent *, const WideString &, const WideString &, int) { return IDOK; });
    TCalyraProjectFile p(nullptr);
    p.SetFileName(WideString(file));
    const double t = Now();
    const bool ok = p.Load();
    const double d = Now() - t;
    std::printf("%.6f %d %d\n", d, ok ? 1 : 0, p.GetPOICount());
    return ok ? 0 : 1;
}

// UTF-16LE bytes with the byte order mark and the declaration line.
std::string DocumentBytes(const std::u16string &Body)
{
    const std::u16string text = u"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\"?>\r\n" + Body;
    std::string out;
    out.reserve(text.size() * 2);
    for (char16_t c : text) {
        out += char(c & 0xFF);
        out += char(c >> 8);
    }
    return out;
}

void WriteBytes(const std::string &Path, const std::string &Bytes)
{
    FILE *f = std::fopen(Path.c_str(), "wb");
    std::fwrite(Bytes.data(), 1, Bytes.size(), f);
    std::fclose(f);
}

// The best of three loads, in seconds; Ok tells whether the load succeeded.
double TimeLoad(const std::string &File, bool &Ok)
{
    SetMessageBoxBackend([](TComponent *, const WideString &, const WideString &, int) { return IDOK; });
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        TCalyraProjectFile p(nullptr);
        p.SetFileName(WideString(File));
        const double t = Now();
        Ok = p.Load();
        best = std::min(best, Now() - t);
    }
    return best;
}

// A document of the hostile shape and a flat one of the same size, each
// loaded as a project; the ratio shows whether the cost follows the size.
int NestingBench(const std::string &Folder)
{
    const int elements = 200000;
    std::u16string deep = u"<CALYRA_PROJECT>\r\n";
    for (int i = 0; i < elements; ++i)
        deep += u"<Nested>\r\n";
    const size_t units = deep.size();

    // Elements as deep and with names as long as the parser takes them,
    // holding many small ones, closed and opened again.
    std::u16string limit = u"<CALYRA_PROJECT>\r\n\t<VER>5.0.0.8</VER>\r\n";
    const std::u16string name(TZerlinXMLParser::MaxNameLength, u'N');
    while (limit.size() < units) {
        for (int d = 2; d < TZerlinXMLParser::MaxDepth; ++d)
            limit += u"<" + name + u">\r\n";
        for (int i = 0; i < 2000; ++i)
            limit += u"<I>x</I>\r\n";
        for (int d = 2; d < TZerlinXMLParser::MaxDepth; ++d)
            limit += u"\t</" + name + u">\r\n";
    }
    limit += u"</CALYRA_PROJECT>\r\n";

    std::u16string flat = u"<CALYRA_PROJECT>\r\n\t<VER>5.0.0.8</VER>\r\n";
    while (flat.size() < units)
        flat += u"\t<I>x</I>\r\n";
    flat += u"</CALYRA_PROJECT>\r\n";

    const std::string deepFile = Folder + "/deep.calyra", limitFile = Folder + "/limit.calyra",
                      flatFile = Folder + "/flat.calyra";
    WriteBytes(deepFile, DocumentBytes(deep));
    WriteBytes(limitFile, DocumentBytes(limit));
    WriteBytes(flatFile, DocumentBytes(flat));
    bool flatOk = false, deepOk = true, limitOk = true;
    const double tFlat = TimeLoad(flatFile, flatOk);
    const double tDeep = TimeLoad(deepFile, deepOk);
    const double tLimit = TimeLoad(limitFile, limitOk);
    std::printf("flat document %.1f MB: load %s %.3f s\n", double(std::filesystem::file_size(flatFile)) / 1e6,
                flatOk ? "ok" : "FAIL", tFlat);
    std::printf("%d nested elements, %.1f MB: load %s %.3f s  ratio %.2f to the flat document (target 3)\n", elements,
                double(std::filesystem::file_size(deepFile)) / 1e6, deepOk ? "ok" : "refused", tDeep, tDeep / tFlat);
    std::printf("nesting at the limit, %.1f MB: load %s %.3f s  ratio %.2f to the flat document (target 3)\n",
                double(std::filesystem::file_size(limitFile)) / 1e6, limitOk ? "ok" : "refused", tLimit,
                tLimit / tFlat);
    for (const std::string &f : {deepFile, limitFile, flatFile})
        std::filesystem::remove(f);
    return flatOk && !deepOk && limitOk && tDeep < 3 * tFlat && tLimit < 3 * tFlat ? 0 : 1;
}

// Documents of 1,000 and 4,000 message packs that differ from the packs of
// their names on disk and that no route names, loaded with a "Messages"
// folder holding those packs: the ratio of the two loads shows whether the
// cost follows the size. Then the free name of a pack among 1,000 and 4,000
// taken names spelt in another letter case. The program folder is a private
// one under Folder.
int PacksBench(const std::string &Folder)
{
    const std::string program = Folder + "/program";
    std::filesystem::create_directories(program + "/Messages");
    setenv("CALYRA_PROGRAM_DIR", program.c_str(), 1);
    // One stamp for every free name of the run.
    SetMessagePackClock([] { return TMessagePackClockTime{2026, 12, 10, 20, 45}; });
    const std::string disk = std::string(1, 'd') + std::string(511, '\0');
    const int counts[] = {1000, 4000};
    double load[2] = {}, plain[2] = {}, free[2] = {};
    bool ok = true;
    for (int k = 0; k < 2; ++k) {
        const int n = counts[k];
        std::u16string body = u"<CALYRA_PROJECT>\r\n\t<VER>5.0.0.8</VER>\r\n\t<Route>\r\n\t\t<Index>0</Index>\r\n"
                              u"\t\t<Label>A</Label>\r\n\t</Route>\r\n";
        for (int i = 0; i < n; ++i) {
            const std::string name = "Pack" + std::to_string(i);
            WriteBytes(program + "/Messages/" + name + ".lng", disk);
            body += u"\t<MessagePack>\r\n\t\t<Name>" + WideString(name).str() + u"</Name>\r\n";
            for (int m = 0; m < 8; ++m)
                body += u"\t\t<Messages>Welcome to the museum</Messages>\r\n";
            body += u"\t</MessagePack>\r\n";
        }
        body += u"</CALYRA_PROJECT>\r\n";
        const std::string file = Folder + "/packs" + std::to_string(n) + ".calyra";
        WriteBytes(file, DocumentBytes(body));
        bool loaded = false;
        load[k] = TimeLoad(file, loaded);
        ok = ok && loaded;
        plain[k] = 1e9;
        for (int run = 0; run < 3; ++run)
            plain[k] = std::min(plain[k], BaselineRead(file));
        size_t files = 0;
        for ([[maybe_unused]] const auto &e : std::filesystem::directory_iterator(program + "/Messages"))
            ++files;
        ok = ok && files == size_t(n);  // nothing copied
        std::printf("%d message packs no route names, %.2f MB: load %s %.3f s, %zu pack files\n", n,
                    double(std::filesystem::file_size(file)) / 1e6, loaded ? "ok" : "FAIL", load[k], files);
        std::filesystem::remove(file);
        std::filesystem::remove_all(program + "/Messages");
        std::filesystem::create_directories(program + "/Messages");

        // A pack whose name, stamped name and n counters after it are taken,
        // these in upper case (as packs copied from another system may be
        // named), so that no taken name is found by its exact spelling.
        TCalyraProjectMessagePack pack(nullptr, u"Guide");
        WriteBytes(program + "/Messages/Guide.lng", disk);
        const WideString stamped = pack.GetFreeName();
        const std::string taken = program + "/Messages/" + stamped.UpperCase().ToUtf8();
        WriteBytes(taken + ".LNG", disk);
        for (int i = 1; i <= n; ++i)
            WriteBytes(taken + std::to_string(i) + ".LNG", disk);
        WideString got;
        free[k] = 1e9;
        for (int run = 0; run < 3; ++run) {
            const double t = Now();
            got = pack.GetFreeName();
            free[k] = std::min(free[k], Now() - t);
        }
        ok = ok && got == stamped + IntToStr(n + 1);
        std::printf("free name after %d taken names: %s %.4f s\n", n, got.ToUtf8().c_str(), free[k]);
        std::filesystem::remove_all(program + "/Messages");
        std::filesystem::create_directories(program + "/Messages");
    }
    std::printf("message packs: load of 4000 against 1000 ratio %.2f (target 4, linear); "
                "load of 4000 against a plain read of it ratio %.2f\n",
                load[1] / load[0], load[1] / plain[1]);
    std::printf("free name: 4000 taken names against 1000 ratio %.2f (target 4, linear)\n", free[1] / free[0]);
    SetMessagePackClock({});
    unsetenv("CALYRA_PROGRAM_DIR");
    std::filesystem::remove_all(program);
    return ok && load[1] < 8 * load[0] && free[1] < 8 * free[0] ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::string(argv[1]) == "--load")
        return LoadChild(argv[2]);
    if (argc >= 2 && std::string(argv[1]) == "--nesting") {
        const char *tmp = std::getenv("TMPDIR");
        return NestingBench(argc > 2 ? argv[2] : std::string(tmp && *tmp ? tmp : "/tmp"));
    }
    if (argc >= 2 && std::string(argv[1]) == "--packs") {
        const char *tmp = std::getenv("TMPDIR");
        std::string folder = argc > 2 ? argv[2] : std::string(tmp && *tmp ? tmp : "/tmp") + "/calyra-bench-XXXXXX";
        if (argc <= 2 && !mkdtemp(folder.data()))
            return 1;
        const int rc = PacksBench(folder);
        if (argc <= 2)
            std::filesystem::remove_all(folder);
        return rc;
    }
    const int routes = argc > 1 ? std::atoi(argv[1]) : 128;
    const char *tmp = std::getenv("TMPDIR");
    std::string folder = argc > 2 ? argv[2] : std::string(tmp && *tmp ? tmp : "/tmp") + "/calyra-bench-XXXXXX";
    if (argc <= 2 && !mkdtemp(folder.data()))
        return 1;
    const std::string file = folder + "/largest.calyra";
    std::filesystem::create_directories(folder + "/app");

    TCalyraProjectFile p(nullptr);
    double t = Now();
    Fill(p, routes, folder);
    std::printf("project: %d routes, %d POIs, built in %.2f s\n", routes, p.GetPOICount(), Now() - t);
    p.SetFileName(WideString(file));

    t = Now();
    const bool saved = p.Save();
    const double save = Now() - t;
    const auto size = std::filesystem::file_size(file);
    WideString err;
    t = Now();
    const bool exported = p.ExportDeviceConfiguration(WideString(folder + "/app"), err);
    const double exportTime = Now() - t;

    const double baseWrite = BaselineWrite(file, folder + "/copy", 1);
    const double baseWrite2 = BaselineWrite(file, folder + "/copy", 2);
    const double baseRead = BaselineRead(file);

    // The reading part of the load alone: check the whole document, then
    // read every item.
    t = Now();
    {
        TFileStream in(WideString(file), fmOpenRead);
        TZerlinXMLParser parser;
        int line = 0;
        parser.Open(&in);
        parser.Validate(line);
        parser.Rewind();
        WideString n, pa, v;
        while (parser.Next(n, pa, v) == xpeSuccess) {
        }
    }
    const double parse = Now() - t;

    // The load runs in a child process of its own, so its peak memory is its
    // own.
    std::fflush(stdout);
    int fds[2];
    if (pipe(fds) != 0)
        return 1;
    const pid_t child = fork();
    if (child == 0) {
        dup2(fds[1], 1);
        execl("/proc/self/exe", argv[0], "--load", file.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char line[256] = {};
    const ssize_t got = read(fds[0], line, sizeof line - 1);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    struct rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    double load = 0;
    int loaded = 0, pois = 0;
    if (got > 0)
        std::sscanf(line, "%lf %d %d", &load, &loaded, &pois);

    std::printf("document: %.1f MB\n", double(size) / 1e6);
    std::printf("save   %s %.3f s  baseline write %.3f s  ratio %.2f (target 2)\n", saved ? "ok  " : "FAIL", save,
                baseWrite, save / baseWrite);
    std::printf("load   %s %.3f s  baseline read  %.3f s  ratio %.2f (target 3), %d POIs\n", loaded ? "ok  " : "FAIL",
                load, baseRead, load / baseRead, pois);
    std::printf("parse  (check + one reading pass) %.3f s  ratio %.2f to the baseline read\n", parse, parse / baseRead);
    std::printf("export %s %.3f s  baseline write of two copies %.3f s  ratio %.2f\n", exported ? "ok  " : "FAIL",
                exportTime, baseWrite2, exportTime / baseWrite2);
    std::printf("load peak memory %.1f MB (target 500)\n", double(usage.ru_maxrss) / 1024.0);
    const int nesting = NestingBench(folder);
    const int packs = PacksBench(folder);
    if (argc <= 2)
        std::filesystem::remove_all(folder);
    return saved && exported && loaded && nesting == 0 && packs == 0 ? 0 : 1;
}
