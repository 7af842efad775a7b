// Replays the seed corpus of the fuzz targets (documents made by the writer)
// and every truncation of each, so every test run repeats what the fuzzers
// start from; the reader and the oracle agree on each. With CALYRA_WRITE_CORPUS set to a folder, writes the corpus.
#include "entry/xmlfuzz.h"
#include "entry/xmloracle.h"
#include "model/calyrasettings.h"
#include "model/nativerecords.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// The folder named by CALYRA_TEST_DATA, with xmlcorpus appended, takes precedence over the
// built-in path CALYRA_XML_CORPUS.
std::string CorpusFolder()
{
    if (const char *data = std::getenv("CALYRA_TEST_DATA"))
        return std::string(data) + "/xmlcorpus";
    return CALYRA_XML_CORPUS;
}

std::vector<std::string> CorpusFiles()
{
    std::vector<std::string> files;
    // With the error_code form, a missing or unreadable folder gives an empty list instead of an
    // exception, so the size assertion in the replay test reports the folder.
    std::error_code ec;
    for (auto &e : std::filesystem::directory_iterator(CorpusFolder(), ec))
        if (e.is_regular_file())
            files.push_back(e.path().string());
    // Sorted so the documents replay in the same order on every run, whatever order the directory
    // lists them in.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

TEST(XmlCorpus, ReplaysEveryDocumentAndEveryTruncation)
{
    const auto files = CorpusFiles();
    // Five is the count WriteSeedCorpus writes: project, device, empty, legacy and deep.
    ASSERT_GE(files.size(), 5u) << CorpusFolder();
    for (const std::string &f : files) {
        const std::string bytes = TempDir::read(f);
        const auto *data = reinterpret_cast<const uint8_t *>(bytes.data());
        FuzzXMLParser(data, bytes.size());
        FuzzProjectLoad(data, bytes.size());
        FuzzXMLDifferential(data, bytes.size());
        // The step is 1 + n / 64, so lengths 0 to 64 go up by one, 64 to 128 by two (64, 66, …),
        // and from 128 by three. The full length was replayed above, so the loop stops short of
        // it.
        for (size_t n = 0; n < bytes.size(); n += 1 + n / 64) {
            FuzzXMLParser(data, n);
            if (n >= 2)
                FuzzXMLDifferential(data, n);
        }
    }
}

// Writes the seed corpus: a rich project, its device form, a settings-only
// document, an old-format document and a document of elements nested far
// deeper than any the program writes, never closed.
TEST(XmlCorpus, WriteSeedCorpus)
{
    const char *target = std::getenv("CALYRA_WRITE_CORPUS");
    // Without the variable the test is skipped, so ordinary runs write no files.
    if (!target)
        GTEST_SKIP() << "set CALYRA_WRITE_CORPUS to a folder to write the corpus";
    std::filesystem::create_directories(target);
    TempDir dir;
    TCalyraProjectFile p(nullptr);
    p.SetProduct(5);
    p.SetDefaultKeyMap(5);
    // A revision holding an ampersand and quotes puts escaped markup characters into the saved
    // document.
    p.SetRevision(u"r1 & \"q\"");
    p.SetButtonNumber(0, "1");
    p.SetButtonNumber(7, "0a");
    p.GetSettings()->LogoFile = u"/m/logo.png";
    auto *r = new TCalyraProjectRoute(&p, u"English");
    r->SetColumnWidth(120);
    r->SetInfrared(true);
    r->SetMessagePackName(u"Museum");
    r->SetInfoPOI(1, PackButtonNumber("7"));
    p.SetRoute(0, r);
    auto *poi = new TCalyraProjectPOI(r, WideString(dir.path() + "/media/a b.mp3"));
    // The title mixes text that reads as markup with U+FFFF, lone surrogates and a control
    // character, which no XML document holds as they stand.
    poi->SetTitle(u"Hall <1> R&amp;B \uFFFF\xD800\x01\xDC80");
    poi->GetImage()->SetFileName(u"/m/i.png");
    poi->GetNativePOI()->Record->LoopCount = 3;
    poi->GetNativePOI()->Record->ChainingType = 1;
    poi->GetNativePOI()->Record->Subset = 4;
    r->SetPOI(7, poi);
    r->SetPOI(0, new TCalyraProjectPOI(r, u"/m/x.mp3"));
    p.SetRoute(3, new TCalyraProjectRoute(&p, u"Deutsch"));
    p.SetFileName(WideString(dir.file("project.calyra")));
    ASSERT_TRUE(p.Save());
    WideString err;
    // The export writes calyra.xml into the temporary folder, and that file is copied below as
    // device.xml.
    ASSERT_TRUE(p.ExportDeviceConfiguration(WideString(dir.path()), err));
    std::filesystem::copy_file(dir.file("project.calyra"), std::string(target) + "/project.calyra",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(dir.file("calyra.xml"), std::string(target) + "/device.xml",
                               std::filesystem::copy_options::overwrite_existing);
    // A project saved with no routes gives the settings-only document.
    TCalyraProjectFile empty(nullptr);
    empty.SetFileName(WideString(dir.file("empty.calyra")));
    ASSERT_TRUE(empty.Save());
    std::filesystem::copy_file(dir.file("empty.calyra"), std::string(target) + "/empty.calyra",
                               std::filesystem::copy_options::overwrite_existing);
    std::ofstream(std::string(target) + "/legacy.calyra", std::ios::binary) << LegacyProjectDocument();
    std::u16string deep = u"<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\"?>\r\n"
                          u"<CALYRA_PROJECT>\r\n\t<VER>5.0.0.8</VER>\r\n";
    // The 2000 Nested elements are opened and never closed, so the document ends far deeper than
    // any the program writes.
    for (int i = 0; i < 2000; ++i)
        deep += u"<Nested>\r\n";
    std::ofstream(std::string(target) + "/deep.calyra", std::ios::binary) << xmloracle::ToBytes(deep);
}
