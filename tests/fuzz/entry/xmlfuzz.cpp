#include "xmlfuzz.h"

#include "model/projectfile.h"
#include "model/zerlinxmlparser.h"
#include "services/messagebox.h"
#include "tests/support/exactstream.h"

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
    static const std::string folder = [] {
        const char *base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/calyra-fuzz-XXXXXX";
        if (!mkdtemp(tmpl.data()))
            std::abort();
        ::mkdir((tmpl + "/Messages").c_str(), 0700);
        setenv("CALYRA_PROGRAM_DIR", tmpl.c_str(), 1);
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

} // namespace

void FuzzXMLParser(const uint8_t *Data, size_t Size)
{
    TExactStream stream(Data, Size);
    TZerlinXMLParser parser;
    parser.SetFindIndex({u"/CALYRA_PROJECT/VER", u"/CALYRA_PROJECT/Route", u"/CALYRA_PROJECT/Map/Item"});
    if (parser.Open(&stream) != xpeSuccess)
        return;
    int line = 0;
    parser.Validate(line);
    WideString name, path, value;
    parser.Find(u"/CALYRA_PROJECT/VER", value, true);
    parser.Find(u"/CALYRA_PROJECT/Route", value, false);
    parser.Find(u"/CALYRA_PROJECT/Map/Item", value, false);
    parser.Rewind();
    for (int i = 0; i < 100000 && parser.Next(name, path, value) == xpeSuccess; ++i)
        TZerlinXMLParser::Unescape(value);
}

void FuzzProjectLoad(const uint8_t *Data, size_t Size)
{
    const std::string &folder = WorkFolder();
    for (const char *name : {"/fuzz.calyra", "/calyra.xml"}) {
        const std::string path = folder + name;
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char *>(Data), std::streamsize(Size));
        }
        TCalyraProjectFile project(nullptr);
        project.SetFileName(WideString(path));
        project.Load();
        ::unlink(path.c_str());
    }
}
