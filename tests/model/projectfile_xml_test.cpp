/*
 * Checks the XML form of a project file: exact saved bytes, lossless Save and Load, writes that
 * fail part way, device configuration export, refusal of damaged, deeply nested or odd documents,
 * conversion of older versions, message pack import, and reading of every POI child. The fixture
 * points CALYRA_PROGRAM_DIR at a temporary program folder that has a Messages subfolder, and it
 * fixes the message pack clock. TearDown restores the variable, the clock and the stream filter.
 * Most tests build a document with Doc or Lines, write it to a temporary file, call Load and
 * inspect the model. The shell doubles record the message boxes shown, answer the questions asked
 * and log progress events for the tests to check.
 */
#include "model/calyrasettings.h"
#include "model/mediafileproperties.h"
#include "model/messagepack.h"
#include "model/nativerecords.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"
#include "model/projectxmlvalues.h"
#include "model/zerlinxmlparser.h"
#include "model/zerlinxmlwriter.h"
#include "platform/files/hostpath.h"
#include "platform/files/safefile.h"
#include "tests/support/shelldoubles.h"
#include "tests/support/tempdir.h"
#include "xmltestsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace xmltest;

namespace {

// Each test gets two temporary folders, one standing for the program folder and one for the
// project, plus shell doubles whose boxes, answers and progress lists the tests set and read.
class ProjectFileXml : public ::testing::Test {
protected:
    // The earlier CALYRA_PROGRAM_DIR is saved before it is overwritten so that TearDown can put it
    // back.
    void SetUp() override
    {
        if (const char *old = std::getenv("CALYRA_PROGRAM_DIR"))
            m_oldProgramDir = old;
        setenv("CALYRA_PROGRAM_DIR", program.path().c_str(), 1);
        // The pack tests write and look for .lng files under Messages in the program folder, so
        // the folder must exist before any project or pack is saved.
        std::filesystem::create_directories(program.file("Messages"));
        // A fixed clock makes any time-based suffix predictable. The pack import test expects a
        // conflicting pack renamed with a suffix built from this moment.
        SetMessagePackClock([] { return TMessagePackClockTime{2026, 12, 10, 20, 45}; });
    }
    void TearDown() override
    {
        // The clock and the stream filter are process-wide. If they were not reset, a test that
        // stopped early, such as the write fault test, would leave its failing filter in place for
        // the next test.
        SetMessagePackClock({});
        TSafeFileWriter::SetStreamFilter(nullptr);
        // An empty saved value stands for a variable that was unset, so the variable is removed
        // rather than set to an empty string.
        if (m_oldProgramDir.empty())
            unsetenv("CALYRA_PROGRAM_DIR");
        else
            setenv("CALYRA_PROGRAM_DIR", m_oldProgramDir.c_str(), 1);
    }

    // A project with every kind of content.
    void Fill(TCalyraProjectFile &p)
    {
        p.SetProduct(5);
        // KeyMap slot 17 is changed so that the settings record differs from a default one, and
        // the whole-record memcmp in ExpectSameContent proves the change survives a round trip.
        p.GetSettings()->Contents->Record->KeyMap[17] = '~';
        // The revision holds quotes, an ampersand and angle brackets, which exercises both the
        // writer's escaping and the parser's unescaping.
        p.SetRevision(u"rev \"2\" & <3>");
        // Button numbers sit at index 0, index 5 and the top index 2047, which is just below the
        // POI index 2048 that Load refuses.
        p.SetButtonNumber(0, "007");
        p.SetButtonNumber(5, "1a");
        p.SetButtonNumber(2047, "e");
        p.GetSettings()->Contents->Record->DefaultVolume = 70;
        p.GetSettings()->LogoFile = WideString(project.path() + "/intro/logo.png");
        p.GetSettings()->Contents->Record->CustomLogo = 1;
        auto *r0 = new TCalyraProjectRoute(&p, u"English");
        // Route 0 carries a column width, the infrared flag, a pack name and two InfoPOI links.
        // The round trip test looks for <Width>300</Width> and compares link slot 3 after Load.
        r0->SetColumnWidth(300);
        r0->SetInfrared(true);
        r0->SetMessagePackName(u"Museum");
        r0->SetInfoPOI(0, PackButtonNumber("9"));
        r0->SetInfoPOI(3, PackButtonNumber("8"));
        p.SetRoute(0, r0);
        auto *r2 = new TCalyraProjectRoute(&p, u"Deutsch");
        r2->SetRadiofrequency(true);
        // The two routes spell the pack name in different case. The round trip test expects
        // exactly one <MessagePack> element, so the two names share one pack.
        r2->SetMessagePackName(u"MUSEUM");
        p.SetRoute(1, r2);
        // The audio file sits under the project folder and has blanks in its name. The export test
        // expects it written as Hall_1_intro.mp3 under ./English/audio/.
        auto *a = new TCalyraProjectPOI(r0, WideString(project.path() + "/media/Hall 1 intro.mp3"));
        a->SetTitle(u"Hall <1> & more");
        a->GetImage()->SetFileName(WideString(project.path() + "/pic.png"));
        // Subtitle and video lie outside the project folder, and the export test checks that no
        // /elsewhere absolute path reaches the device form.
        a->GetSubtitle()->SetFileName(u"/elsewhere/sub.srt");
        a->GetVideo()->SetFileName(u"/elsewhere/v.avi");
        // Every field of the native record gets a value other than its default, so the byte
        // compare in ExpectSameContent notices any field that the writer or reader drops.
        TPointOfInterestRecord &r = *a->GetNativePOI()->Record;
        r.InfoPOI[1] = PackButtonNumber("12");
        r.HiddenFromUser = 1;
        r.IntroJinglePOI = PackButtonNumber("1");
        r.EndingJinglePOI = PackButtonNumber("2");
        r.PoiVolume = 55;
        r.RemoteControlRFDevice = 1;
        r.RemoteControlIRDevice = 1;
        r.RemoteControlMode = 3;
        r.NoPause = r.NoStop = r.NoSeek = r.VolumeKeysOnly = r.LoopForever = r.CycleRemoteSync = 1;
        r.LoopCount = 4;
        r.ChainingType = 2;
        r.ChainingPOICode = PackButtonNumber("3");
        r.SuspendTeledetection = 1;
        r.SyncCodeMax = PackButtonNumber("99");
        r.SMPTEOffset = -40;
        r.ResumeAfterInterrupt = 1;
        // The subset is stored as a single bit, 1 << 6 = 64.
        r.Subset = 1u << 6;
        r0->SetPOI(5, a);
        // POI b is excluded from transfer, so an export writes
        // <IncludeInTransfer>Disabled</IncludeInTransfer> for it.
        auto *b = new TCalyraProjectPOI(r2, u"/elsewhere/b.mp3");
        b->SetIncludeInTransfer(false);
        r2->SetPOI(2047, b);
    }

    // With the default name the saved document carries <Name>Tour A</Name>, which is the file name
    // without its extension.
    std::string ProjectPath(const std::string &name = "Tour A.calyra") const { return project.file(name); }

    // Stands for the program folder; CALYRA_PROGRAM_DIR points here during each test.
    TempDir program;
    // Receives the project files, the card and app export folders, and the hand-written documents.
    TempDir project;
    // Records message boxes and progress events and supplies the answers to questions. Tests
    // compare box counts before and after a call.
    ShellDoubles shell;
    // Holds CALYRA_PROGRAM_DIR as it was before SetUp; it stays empty when the variable was unset.
    std::string m_oldProgramDir;
};

// Reads a saved file and decodes its UTF-16 bytes into text the tests can search. The leading byte
// order mark is kept, since the exact-document test expects it at the start.
std::u16string ReadText(const std::string &path)
{
    return FromUtf16Bytes(TempDir::read(path));
}

// Everything the document carries, compared field by field.
void ExpectSameContent(TCalyraProjectFile &a, TCalyraProjectFile &b)
{
    EXPECT_EQ(a.GetRevision().str(), b.GetRevision().str());
    // ASSERT returns from this helper at the first differing index, so a single mismatch does not
    // produce thousands of failures.
    for (int i = 0; i < TCalyraProjectFile::MaxButtonNumbers; ++i)
        ASSERT_EQ(a.GetButtonNumber(i), b.GetButtonNumber(i)) << i;
    // memcmp covers the whole record, padding bytes included. Any field the document loses or
    // changes therefore fails the compare.
    EXPECT_EQ(std::memcmp(a.GetSettings()->Contents->Record, b.GetSettings()->Contents->Record,
                          sizeof(TTableOfContentsRecord)),
              0);
    EXPECT_EQ(a.GetSettings()->LogoFile.str(), b.GetSettings()->LogoFile.str());
    ASSERT_EQ(a.GetRouteCount(), b.GetRouteCount());
    for (int i = 0; i < a.GetRouteCount(); ++i) {
        TCalyraProjectRoute *x = a.GetRoute(i), *y = b.GetRoute(i);
        // A slot must be empty on both sides or filled on both sides. When both are empty, the
        // compare of that slot is skipped.
        ASSERT_EQ(x == nullptr, y == nullptr) << i;
        if (!x)
            continue;
        EXPECT_EQ(x->GetLabel().str(), y->GetLabel().str());
        EXPECT_EQ(x->GetColumnWidth(), y->GetColumnWidth());
        EXPECT_EQ(x->GetMessagePackName().str(), y->GetMessagePackName().str());
        EXPECT_EQ(std::memcmp(x->GetNativeRoute()->Record, y->GetNativeRoute()->Record, sizeof(TRouteRecord)), 0)
            << "route " << i;
        // Every slot up to MaxPOIs is visited, so a POI that appears on only one side is caught,
        // wherever it sits.
        for (int j = 0; j < TCalyraProjectRoute::MaxPOIs; ++j) {
            TCalyraProjectPOI *p = x->GetPOI(j), *q = y->GetPOI(j);
            ASSERT_EQ(p == nullptr, q == nullptr) << j;
            if (!p)
                continue;
            EXPECT_EQ(p->GetTitle().str(), q->GetTitle().str());
            EXPECT_EQ(p->GetIncludeInTransfer(), q->GetIncludeInTransfer());
            EXPECT_EQ(p->GetAudio()->GetFileName().str(), q->GetAudio()->GetFileName().str());
            EXPECT_EQ(p->GetImage()->GetFileName().str(), q->GetImage()->GetFileName().str());
            EXPECT_EQ(p->GetSubtitle()->GetFileName().str(), q->GetSubtitle()->GetFileName().str());
            EXPECT_EQ(p->GetVideo()->GetFileName().str(), q->GetVideo()->GetFileName().str());
            EXPECT_EQ(std::memcmp(p->GetNativePOI()->Record, q->GetNativePOI()->Record, sizeof(TPointOfInterestRecord)), 0)
                << "poi " << j;
        }
    }
}

// Builds the expected Settings block by letting the settings object write itself under the same
// root element. This keeps the exact-document test from spelling out every settings line by hand.
std::u16string SettingsLines(TCalyraProjectFile &p, const WideString &folder)
{
    TMemoryStream out;
    {
        // The writer lives in an inner scope so that it is destroyed before out.Data() is read.
        TZerlinXMLWriter w;
        w.Attach(&out);
        w.OpenElement(u"CALYRA_PROJECT");
        p.GetSettings()->SaveToXML(&w, folder);
        w.CloseElement();
    }
    std::u16string s = FromUtf16Bytes(out.Data());
    // The block runs from the tab-indented <Settings> line up to, but not including, the closing
    // root. The caller supplies the root and header lines itself.
    const size_t from = s.find(u"\t<Settings>");
    const size_t to = s.find(u"</CALYRA_PROJECT>");
    return s.substr(from, to - from);
}

} // namespace

TEST_F(ProjectFileXml, SaveWritesTheExactDocument)
{
    // Only product 5, one button number, route slot 1 and one POI are set, so the expected
    // document is short enough to write out in full.
    TCalyraProjectFile p(nullptr);
    p.SetProduct(5);
    p.SetFileName(WideString(ProjectPath()));
    // Button number 2047 reappears as the <Code> of the POI at index 2047, so "0a" shows both in
    // the Map item and in the POI.
    p.SetButtonNumber(2047, "0a");
    auto *r = new TCalyraProjectRoute(&p, u"Eng");
    p.SetRoute(1, r);
    auto *poi = new TCalyraProjectPOI(r, WideString(project.path() + "/sub/x y.mp3"));
    r->SetPOI(2047, poi);
    // The flag is set before the save so that the check after it proves a successful Save clears
    // the flag.
    p.SetModified();
    ASSERT_TRUE(p.Save());
    EXPECT_FALSE(p.IsModified());
    // The folder ends in a separator, and SettingsLines passes it on to the settings writer.
    const WideString folder = WideString(project.path() + "/");
    // The file starts with a UTF-16 byte order mark. Lines end in CR LF and are nested by tabs.
    std::u16string expected = u"\uFEFF";
    expected += Lines({u"<CALYRA_PROJECT>", u"\t<VER>5.0.0.8</VER>", u"\t<Product>5</Product>", u"\t<Name>Tour A</Name>",
                       u"\t<Revision></Revision>"});
    expected += SettingsLines(p, folder);
    std::u16string abs = WideString(project.path() + "/sub/").str();
    expected += u"\t<Map>\r\n\t\t<Item>\r\n\t\t\t<Index>2047</Index>\r\n\t\t\t<Code>0a</Code>\r\n\t\t</Item>\r\n\t</Map>\r\n"
                u"\t<Route>\r\n\t\t<Index>1</Index>\r\n\t\t<Label>Eng</Label>\r\n"
                u"\t\t<POI>\r\n\t\t\t<Index>2047</Index>\r\n\t\t\t<Code>0a</Code>\r\n\t\t\t<Title>x y</Title>\r\n"
                u"\t\t\t<IncludeInTransfer>Enabled</IncludeInTransfer>\r\n\t\t\t<Audio>\r\n"
                u"\t\t\t\t<Name>x y.mp3</Name>\r\n\t\t\t\t<Relative>.\\sub\\</Relative>\r\n\t\t\t\t<Absolute>" +
                abs + u"</Absolute>\r\n\t\t\t</Audio>\r\n\t\t</POI>\r\n\t</Route>\r\n</CALYRA_PROJECT>\r\n";
    EXPECT_EQ(ReadText(ProjectPath()), expected);
}

TEST_F(ProjectFileXml, SaveAndLoadAreLosslessAndSavingTwiceGivesTheSameBytes)
{
    // A pack file for Museum must exist so that the save has a pack to carry into the document.
    program.write("Messages/Museum.lng", std::string(512, '\0'));
    TCalyraProjectFile a(nullptr);
    Fill(a);
    a.SetFileName(WideString(ProjectPath()));
    ASSERT_TRUE(a.Save());
    // These are the raw bytes of the first save; the second save at the end must reproduce them
    // exactly.
    const std::string first = TempDir::read(ProjectPath());
    EXPECT_NE(ReadText(ProjectPath()).find(u"<Width>300</Width>"), std::u16string::npos);
    const std::u16string text = ReadText(ProjectPath());
    EXPECT_NE(text.find(u"\t<MessagePack>\r\n\t\t<Name>Museum</Name>\r\n"), std::u16string::npos);  // first form
    EXPECT_EQ(text.find(u"<MessagePack>"), text.rfind(u"<MessagePack>"));  // one pack

    TCalyraProjectFile b(nullptr);
    b.SetFileName(WideString(ProjectPath()));
    ASSERT_TRUE(b.Load());
    // A .calyra document is not taken as an imported device configuration.
    EXPECT_FALSE(b.IsImported());
    EXPECT_EQ(b.GetRoute(0)->GetColumnWidth(), 300);
    EXPECT_EQ(b.GetRoute(0)->GetInfoPOI(3), a.GetRoute(0)->GetInfoPOI(3));  // all four links
    // Shows that the compare above is made between real links, not between two empty ones.
    EXPECT_NE(a.GetRoute(0)->GetInfoPOI(3), 0u);
    ExpectSameContent(a, b);
    ASSERT_TRUE(b.Save());
    // Loading and saving again gives byte-identical output, so nothing is reordered or rewritten
    // along the way.
    EXPECT_EQ(TempDir::read(ProjectPath()), first);
}

TEST_F(ProjectFileXml, AFailedWriteKeepsTheOldFileAndTheModifiedFlag)
{
    TCalyraProjectFile p(nullptr);
    Fill(p);
    // Enough routes for the document to need several buffered writes.
    for (int i = 3; i < 9; ++i) {
        // Six extra routes of 300 POIs each, 1800 in all, make the document long enough to take
        // many Write calls.
        auto *r = new TCalyraProjectRoute(&p, u"R");
        p.SetRoute(i, r);
        for (int j = 0; j < 300; ++j)
            r->SetPOI(j, new TCalyraProjectPOI(r, u"/m/a.mp3"));
    }
    // The existing file holds known bytes, so a failed save can be shown to leave it untouched.
    const std::string path = project.write("Tour A.calyra", "old project bytes");
    p.SetFileName(WideString(path));
    std::filesystem::create_directories(project.file("card"));
    const std::string cardMain = project.write("card/calyra.xml", "old main");
    const std::string cardBackup = project.write("card/calyra_bak.xml", "old backup");
    // failAt counts Write calls on the filtered stream; from that call onward each write reports
    // only half of its length. failFlush makes FlushToDisk report failure.
    struct Fault {
        int failAt;
        bool failFlush;
    };
    // The first case fails only the flush. The next 40 fail from the k-th write onward, for k from
    // 1 to 40, so the faults land at many points of the document.
    std::vector<Fault> faults = {{0, true}};
    for (int k = 1; k <= 40; ++k)
        faults.push_back({k, false});
    int failures = 0;
    for (const Fault &f : faults) {
        int writes = 0;
        // The filter wraps every stream the safe file writer opens, so the project save and both
        // exported files all pass through Forward and share the writes counter.
        TSafeFileWriter::SetStreamFilter([&](TStream *file) {
            // Pass the bytes on to the real file as a plain forwarding stream would.
            struct Forward : TStream {
                TStream *inner;
                int failAt;
                bool failFlush;
                int *writes;
                int64_t Read(void *b, int64_t n) override { return inner->Read(b, n); }
                int64_t Write(const void *b, int64_t n) override
                {
                    // With failAt 3, the first two writes pass through and the third and every
                    // later one return n / 2, a short write the caller must treat as failure. A
                    // failAt of 0 never fails a write.
                    if (failAt > 0 && ++*writes >= failAt)
                        return n / 2;
                    return inner->Write(b, n);
                }
                int64_t Seek(int64_t o, TSeekOrigin w) override { return inner->Seek(o, w); }
                // When failFlush is set, the short circuit means the inner stream is never
                // flushed.
                bool FlushToDisk() override { return !failFlush && inner->FlushToDisk(); }
            };
            auto fw = std::make_unique<Forward>();
            fw->inner = file;
            fw->failAt = f.failAt;
            fw->failFlush = f.failFlush;
            fw->writes = &writes;
            return std::unique_ptr<TStream>(std::move(fw));
        });
        // The flag is set again before each save, because an earlier successful save cleared it
        // and the checks below depend on it.
        p.SetModified();
        const bool saved = p.Save();
        WideString err;
        // The counter restarts, so the export meets its fault at the same write number as the save
        // did.
        writes = 0;
        const bool exported = p.ExportDeviceConfiguration(WideString(project.file("card")), err);
        TSafeFileWriter::SetStreamFilter(nullptr);
        // A failed save must keep both the old bytes and the modified flag. After a successful
        // save the old bytes are written back so that the next case starts from the same file.
        if (!saved) {
            ++failures;
            EXPECT_TRUE(p.IsModified());
            EXPECT_EQ(TempDir::read(path), "old project bytes") << f.failAt;
        } else {
            EXPECT_FALSE(p.IsModified());
            project.write("Tour A.calyra", "old project bytes");
        }
        if (!exported) {
            EXPECT_EQ(TempDir::read(cardMain), "old main");
            EXPECT_EQ(TempDir::read(cardBackup), "old backup");
        } else {
            project.write("card/calyra.xml", "old main");
            project.write("card/calyra_bak.xml", "old backup");
        }
        // A failed flush must fail the project save and the export alike.
        if (f.failFlush) {
            EXPECT_FALSE(saved || exported);
        }
    }
    EXPECT_GE(failures, 5);  // faults met at several places of the document
    // No temporary file stays behind.
    size_t entries = 0;
    // Only Tour A.calyra and the card folder may remain; a temporary file left behind would raise
    // the count.
    for ([[maybe_unused]] auto &e : std::filesystem::directory_iterator(project.path()))
        ++entries;
    EXPECT_EQ(entries, 2u);
}

// Saves killed before their rename left temporary files beside the project,
// the device configuration and a message pack; the next save of each file
// removes its own.
TEST_F(ProjectFileXml, SavesRemoveTheTemporaryFilesOfKilledSaves)
{
    // The child exits at once and is reaped by waitpid, so its process id no longer belongs to a
    // running process. The leftover names built from it look like files of a save that was killed.
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(ended, &status, 0);
    // The suffix follows the leftover pattern of a dash, the process id, a dash and a number,
    // placed after .tmp.
    const std::string dead = "-" + std::to_string(ended) + "-3";
    std::filesystem::create_directories(project.file("card"));
    // There is one leftover each for the project, the two device files and a pack. Each leftover
    // is a dot-prefixed name beside its target.
    const std::string left[] = {
        project.write(".Tour A.calyra.tmp" + dead, "half"),
        project.write("card/.calyra.xml.tmp" + dead, "half"),
        project.write("card/.calyra_bak.xml.tmp" + dead, "half"),
        program.write("Messages/.Museum.lng.tmp" + dead, "half"),
    };
    TCalyraProjectFile p(nullptr);
    Fill(p);
    p.SetFileName(WideString(ProjectPath()));
    ASSERT_TRUE(p.Save());
    WideString err;
    ASSERT_TRUE(p.ExportDeviceConfiguration(WideString(project.file("card")), err));
    // Saving the Museum pack is what must remove the leftover in Messages.
    TCalyraProjectMessagePack pack(&p, u"Museum");
    pack.Messages = {u"Welcome"};
    ASSERT_TRUE(pack.SaveToFile(u"Museum"));
    for (const std::string &f : left)
        EXPECT_FALSE(std::filesystem::exists(f)) << f;
}

TEST_F(ProjectFileXml, ExportWritesTwoIdenticalFilesInDeviceForm)
{
    TCalyraProjectFile p(nullptr);
    Fill(p);
    p.SetFileName(WideString(ProjectPath()));
    p.SetModified();
    std::filesystem::create_directories(project.file("app"));
    // err starts non-empty, so the check below shows that a successful export leaves it untouched.
    WideString err = u"untouched";
    ASSERT_TRUE(p.ExportDeviceConfiguration(WideString(project.file("app")), err));
    EXPECT_EQ(err.str(), u"untouched");
    EXPECT_TRUE(p.IsModified());  // the project file was not written
    const std::string main = TempDir::read(project.file("app/calyra.xml"));
    // The main file and the backup file hold the same bytes.
    EXPECT_EQ(main, TempDir::read(project.file("app/calyra_bak.xml")));
    const std::u16string text = FromUtf16Bytes(main);
    // In device form, blanks in media names become underscores, and each file lies under ./<route
    // label>/audio/ with forward slashes and no Absolute line.
    EXPECT_NE(text.find(u"\t\t\t<Audio>\r\n\t\t\t\t<Name>Hall_1_intro.mp3</Name>\r\n"
                        u"\t\t\t\t<Relative>./English/audio/</Relative>\r\n\t\t\t</Audio>\r\n"),
              std::u16string::npos);
    EXPECT_NE(text.find(u"<Relative>./Deutsch/audio/</Relative>"), std::u16string::npos);
    EXPECT_NE(text.find(u"<IncludeInTransfer>Disabled</IncludeInTransfer>"), std::u16string::npos);
    EXPECT_EQ(text.find(u"<Absolute>/elsewhere"), std::u16string::npos);
    EXPECT_NE(text.find(u"\t<Name>Tour A</Name>"), std::u16string::npos);

    // Read back as an imported project, the media lie below the app folder.
    TCalyraProjectFile back(nullptr);
    // Renamed to CARD.XML, the file still loads as imported. GetFileName then reports the
    // extension as .xml in lower case.
    std::filesystem::rename(project.file("app/calyra.xml"), project.file("app/CARD.XML"));
    back.SetFileName(WideString(project.file("app/CARD.XML")));
    // On failure, the count of boxes and the text of the first box are printed to help find the
    // cause.
    ASSERT_TRUE(back.Load()) << shell.boxes.size() << (shell.boxes.empty() ? "" : shell.boxes[0].Text.ToUtf8());
    EXPECT_TRUE(back.IsImported());
    EXPECT_EQ(back.GetFileName().str(), WideString(project.file("app/CARD.xml")).str());
    EXPECT_EQ(hostpath::ToHost(back.GetRoute(0)->GetPOI(5)->GetAudio()->GetFileName()),
              project.file("app") + "/English/audio/Hall_1_intro.mp3");

    // An export into a folder that does not exist fails and does not create the folder.
    TCalyraProjectFile none(nullptr);
    EXPECT_FALSE(none.ExportDeviceConfiguration(WideString(project.file("missing")), err));
    EXPECT_FALSE(std::filesystem::exists(project.file("missing")));
}

namespace {

// A project document around the given top-level lines (VER first).
std::string Doc(std::initializer_list<std::u16string_view> lines)
{
    std::u16string s = Lines({u"<CALYRA_PROJECT>"});
    // Each given line gets one tab of indent and a CR LF. A line may carry more tabs of its own to
    // nest deeper.
    for (auto l : lines) {
        s += u"\t";
        s += l;
        s += u"\r\n";
    }
    s += u"</CALYRA_PROJECT>\r\n";
    return Utf16Bytes(s);
}

} // namespace

TEST_F(ProjectFileXml, LoadRefusesDamagedAndOddDocuments)
{
    // Each case holds a label for failure output, the raw file bytes and the expected result of
    // Load. Route index 128 and POI index 2048 are refused, as are a route without an Index, a
    // pack without a Name, and the first 90 bytes of a valid document.
    struct Case {
        const char *what;
        std::string bytes;
        bool ok;
    } cases[] = {
        {"no byte order mark", std::string("<\0", 2), false},
        {"no VER", Doc({u"<Product>5</Product>"}), false},
        {"route 128", Doc({u"<VER>5.0.0.8</VER>", u"<Route>", u"\t<Index>128</Index>", u"\t<Label>A</Label>", u"</Route>"}), false},
        {"route without Index", Doc({u"<VER>5.0.0.8</VER>", u"<Route>", u"\t<Label>A</Label>", u"</Route>"}), false},
        {"POI 2048", Doc({u"<VER>5.0.0.8</VER>", u"<Route>", u"\t<Index>0</Index>", u"\t<Label>A</Label>", u"\t<POI>", u"\t\t<Index>2048</Index>", u"\t</POI>", u"</Route>"}), false},
        {"pack without name", Doc({u"<VER>5.0.0.8</VER>", u"<MessagePack>", u"\t<Messages>x</Messages>", u"</MessagePack>"}), false},
        {"cut short", Doc({u"<VER>5.0.0.8</VER>"}).substr(0, 90), false},
        {"plain", Doc({u"<VER>5.0.0.8</VER>", u"<Route>", u"\t<Index>3</Index>", u"\t<Label>A:b  </Label>", u"\t<Width>30</Width>", u"</Route>"}), true},
    };
    for (const auto &c : cases) {
        TCalyraProjectFile p(nullptr);
        // Every case overwrites the same file and loads it into a fresh project, so no case sees
        // state left by another.
        const std::string path = project.write("t.calyra", c.bytes);
        p.SetFileName(WideString(path));
        EXPECT_EQ(p.Load(), c.ok) << c.what;
        if (c.ok) {
            // The only route moves down from slot 3 into slot 0.
            ASSERT_NE(p.GetRoute(0), nullptr);
            // The colon and the two trailing blanks are dropped, so the label "A:b" followed by
            // two blanks comes back as Ab.
            EXPECT_EQ(p.GetRoute(0)->GetLabel().str(), u"Ab");
            // A width of 30 is raised to 48 on load.
            EXPECT_EQ(p.GetRoute(0)->GetColumnWidth(), 48);
        }
    }
    // A damaged mark is reported with its line.
    TCalyraProjectFile p(nullptr);
    // An element name holding a comma is refused.
    p.SetFileName(WideString(project.write("bad.calyra", Doc({u"<VER>5.0.0.8</VER>", u"<A,B>1</A,B>"}))));
    // The shell double translates the ErrorAtLine key, which lets the full message be matched
    // exactly.
    shell.engine.Texts[u"Errors::ErrorAtLine"] = u"Error at line";
    const size_t before = shell.boxes.size();
    EXPECT_FALSE(p.Load());
    ASSERT_EQ(shell.boxes.size(), before + 1);
    // The message joins the translated prefix, the line number, a line break, an arrow and the
    // parser's reason.
    EXPECT_EQ(shell.boxes.back().Text.str(), u"Error at line 4\n\r==>Forbidden character inside mark");
    EXPECT_EQ(shell.boxes.back().CaptionKey.str(), u"FileError");
    EXPECT_EQ(shell.boxes.back().Flags, 0);
}

TEST_F(ProjectFileXml, ElementsNestedDeeperThanAnyProjectAreRefusedWithTheirLine)
{
    // 200,000 elements opened one inside the other and never closed.
    std::u16string body = Lines({u"<CALYRA_PROJECT>", u"\t<VER>5.0.0.8</VER>"});
    // Each Nested element stands on its own line after the root and VER lines, so its depth maps
    // straight onto its line number.
    for (int i = 0; i < 200000; ++i)
        body += u"<Nested>\r\n";
    TCalyraProjectFile p(nullptr);
    p.SetFileName(WideString(project.write("deep.calyra", Utf16Bytes(body))));
    shell.engine.Texts[u"Errors::ErrorAtLine"] = u"Error at line";
    EXPECT_FALSE(p.Load());
    // Exactly one box appears: parsing stops at the first refused element instead of reporting
    // every deeper one.
    ASSERT_EQ(shell.boxes.size(), 1u);
    // The root is the first level; the refused element stands on the line of
    // the first one past the deepest.
    const int line = 3 + TZerlinXMLParser::MaxDepth;
    EXPECT_EQ(shell.boxes.back().Text.str(),
              u"Error at line " + WideString(IntToStr(line)).str() + u"\n\r==>Elements nested too deeply");
}

TEST_F(ProjectFileXml, VersionsAreComparedPartByPart)
{
    using projectxml::CompareVersions;
    // Parts are compared as numbers, so 10 is greater than 8, although "10" sorts before "8" as
    // text.
    EXPECT_GT(CompareVersions("5.0.0.10", "5.0.0.8"), 0);
    EXPECT_LT(CompareVersions("5.0.0.8", "5.0.0.10"), 0);
    EXPECT_EQ(CompareVersions("5.0.0.8", "5.0.0.8"), 0);
    // Missing parts count as zero, so 5.0 equals 5.0.0.0.
    EXPECT_EQ(CompareVersions("5.0", "5.0.0.0"), 0);
    EXPECT_GT(CompareVersions("6.0", "5.0.0.8"), 0);
    EXPECT_LT(CompareVersions("4.9", "5.0.0.8"), 0);
    // A trailing letter, as in 8b, makes a version greater than the same version without it.
    EXPECT_GT(CompareVersions("5.0.0.8b", "5.0.0.8"), 0);

    struct Case {
        std::u16string ver;
        bool warns;
    } cases[] = {{u"5.0.0.10", true}, {u"6.0", true}, {u"5.0.0.8", false}, {u"5.0.0.7", false}};
    for (const auto &c : cases) {
        TCalyraProjectFile p(nullptr);
        p.SetFileName(WideString(project.write("v.calyra", Doc({u"<VER>" + c.ver + u"</VER>"}))));
        const size_t before = shell.boxes.size();
        EXPECT_TRUE(p.Load());
        EXPECT_EQ(shell.boxes.size() - before, c.warns ? 1u : 0u) << std::string(c.ver.begin(), c.ver.end());
    }
}

TEST_F(ProjectFileXml, OlderVersionsAskFirst)
{
    {   // 4.3: asked; on OK the name gets the "Updated" word and the project is modified.
        // The translated Updated word is added to the file name after a blank, so tour.calyra
        // becomes tour Updated.calyra.
        shell.engine.Texts[u"Project::Updated"] = u"Updated";
        TCalyraProjectFile p(nullptr);
        p.SetFileName(WideString(project.write("tour.calyra", Doc({u"<VER>4.3.1.0</VER>"}))));
        // OK to the question converts the document. The project is then modified, since the new
        // name has not been saved yet.
        shell.answers = {IDOK};
        EXPECT_TRUE(p.Load());
        EXPECT_EQ(p.GetFileName().str(), WideString(project.file("tour Updated.calyra")).str());
        EXPECT_TRUE(p.IsModified());
        // Cancel on the same question makes Load fail.
        shell.answers = {IDCANCEL};
        p.SetFileName(WideString(project.file("tour.calyra")));
        EXPECT_FALSE(p.Load());
    }
    {   // 4.2.0.0 converts after the question; each LNG starts without a slot.
        // Older documents use short tags. CFG holds Volume; MAP holds BTN items of IDX and VAL;
        // each LNG is a route with IDX, NAM, WDT and CMN POIs of IDX, TIT, NAM and ABS; ADD is not
        // checked. The checks below follow each tag to its new field.
        const std::string legacy = Doc({u"<VER>4.2.0.0</VER>", u"<CFG>", u"\t<Volume>15</Volume>", u"</CFG>", u"<MAP>",
                                        u"\t<BTN>", u"\t\t<IDX>4</IDX>", u"\t\t<VAL>0042</VAL>", u"\t</BTN>", u"</MAP>",
                                        u"<LNG>", u"\t<IDX>2</IDX>", u"\t<NAM>Old route</NAM>", u"\t<WDT>10</WDT>",
                                        u"\t<CMN>", u"\t\t<IDX>4</IDX>", u"\t\t<TIT>Hall</TIT>", u"\t\t<NAM>a.mp3</NAM>",
                                        u"\t\t<ABS>C:\\old</ABS>", u"\t\t<ADD>x</ADD>", u"\t</CMN>", u"</LNG>"});
        TCalyraProjectFile p(nullptr);
        p.SetFileName(WideString(project.write("old.calyra", legacy)));
        shell.answers = {IDOK};
        ASSERT_TRUE(p.Load());
        EXPECT_TRUE(p.IsModified());
        EXPECT_EQ(p.GetFileName().str(), WideString(project.file("old Updated.calyra")).str());
        EXPECT_EQ(int(p.GetSettings()->Contents->Record->DefaultVolume), 15);
        EXPECT_EQ(p.GetButtonNumber(4), "0042");
        // The only route moves down from slot 2 into slot 0.
        ASSERT_NE(p.GetRoute(0), nullptr);
        EXPECT_EQ(p.GetRoute(0)->GetLabel().str(), u"Old route");
        EXPECT_EQ(p.GetRoute(0)->GetColumnWidth(), 48);
        ASSERT_NE(p.GetRoute(0)->GetPOI(4), nullptr);
        EXPECT_EQ(p.GetRoute(0)->GetPOI(4)->GetTitle().str(), u"Hall");
        // The old absolute folder and the file name are joined with a backslash as written, so
        // C:\old and a.mp3 give C:\old\a.mp3.
        EXPECT_EQ(p.GetRoute(0)->GetPOI(4)->GetAudio()->GetFileName().str(), u"C:\\old\\a.mp3");

        // The second LNG has no IDX, and that alone fails the load even after OK.
        const std::string noIdx = Doc({u"<VER>4.2.0.0</VER>", u"<LNG>", u"\t<IDX>0</IDX>", u"\t<NAM>A</NAM>", u"</LNG>",
                                       u"<LNG>", u"\t<NAM>B</NAM>", u"</LNG>"});
        TCalyraProjectFile q(nullptr);
        q.SetFileName(WideString(project.write("noidx.calyra", noIdx)));
        shell.answers = {IDOK};
        // An OK answer does not rescue a route without an index.
        EXPECT_FALSE(q.Load());
        shell.answers = {IDCANCEL};
        // Cancel on a document that would otherwise convert also fails the load.
        q.SetFileName(WideString(project.file("old.calyra")));
        EXPECT_FALSE(q.Load());
    }
}

TEST_F(ProjectFileXml, MessagePacksOfTheDocumentAreImportedSafely)
{
    // Taken.lng already holds content that differs from the document's Taken pack. The route names
    // it in lower case as "taken" and still meets the conflict.
    program.write("Messages/Taken.lng", std::string(512, 'x'));
    // Packs are copied only when a route names them.
    const std::string doc = Doc({u"<VER>5.0.0.8</VER>", u"<Route>", u"\t<Index>0</Index>", u"\t<Label>A</Label>",
                                 u"\t<Messages>taken</Messages>", u"</Route>", u"<Route>", u"\t<Index>1</Index>",
                                 u"\t<Label>B</Label>", u"\t<Messages>New</Messages>", u"</Route>", u"<Route>",
                                 u"\t<Index>2</Index>", u"\t<Label>C</Label>", u"\t<Messages>../evil</Messages>",
                                 u"</Route>", u"<MessagePack>", u"\t<Name>New</Name>",
                                 u"\t<Messages>hi</Messages>", u"</MessagePack>", u"<MessagePack>",
                                 u"\t<Name>..</Name>", u"\t<Messages>x</Messages>", u"</MessagePack>", u"<MessagePack>",
                                 u"\t<Name>../evil</Name>", u"</MessagePack>", u"<MessagePack>",
                                 u"\t<Name>English (System)</Name>", u"</MessagePack>", u"<MessagePack>",
                                 u"\t<Name>Taken</Name>", u"\t<Messages>other</Messages>", u"</MessagePack>"});
    TCalyraProjectFile p(nullptr);
    p.SetFileName(WideString(project.write("p.calyra", doc)));
    // Two OK answers are queued for the questions the load may ask.
    shell.answers = {IDOK, IDOK};
    ASSERT_TRUE(p.Load());
    EXPECT_TRUE(std::filesystem::exists(program.file("Messages/New.lng")));
    // The ../evil name writes nothing outside Messages.
    EXPECT_FALSE(std::filesystem::exists(program.file("evil.lng")));
    // English (System) is not written as a pack file.
    EXPECT_FALSE(std::filesystem::exists(program.file("Messages/English (System).lng")));
    // The conflicting pack gets a suffix built from the fixed clock, and the route follows the new
    // name.
    EXPECT_EQ(p.GetRoute(0)->GetMessagePackName().str(), u"Taken 202612102045");
    EXPECT_TRUE(p.IsModified());
    // The question while the file is read; the copy told once it is open.
    ASSERT_EQ(shell.boxes.size(), 3u);
    EXPECT_EQ(shell.boxes[0].Flags, 0x31);
    EXPECT_EQ(shell.boxes[1].Flags, 0x40);
    // The names that cannot name a file are reported, not silently dropped.
    EXPECT_EQ(shell.boxes[2].Flags, 0x30);
    // A non-zero Pos means the report names ../evil.
    EXPECT_NE(shell.boxes[2].Text.Pos(u"../evil"), 0);
    // Opened again, "New" equals the file written for it and is passed over;
    // cancelling the conflict of "Taken" fails the load.
    shell.answers = {IDCANCEL};
    // On this second load, New equals its file and is skipped. The conflict over Taken is asked
    // about again, and Cancel fails the load.
    EXPECT_FALSE(p.Load());
    ASSERT_EQ(shell.boxes.size(), 4u);
    EXPECT_EQ(shell.boxes[3].Flags, 0x31);
}

// A project carries the packs its routes name. Opened again, a carried pack
// equal to its file is no new pack: nothing is copied, nothing asked, the
// project is not modified, however often it is opened and whatever its
// messages hold.
TEST_F(ProjectFileXml, CarriedPacksEqualToTheirFilesAreNotCopiedAgain)
{
    // Each case either writes the pack file before the project is saved or leaves it missing. The
    // messages hold line breaks, blanks, tabs and reserved XML characters, which must come back
    // unchanged for the carried pack to equal its file.
    struct Case {
        const char *what;
        bool fileAtSave;  // the pack file exists when the project is saved
        std::vector<std::u16string> messages;
    } cases[] = {
        {"file missing at save time", false, {}},
        {"line feed alone", true, {u"Welcome", u"a\nb", u"\n"}},
        {"carriage return alone", true, {u"a\rb", u"\r"}},
        {"line breaks", true, {u"Line one||Line two", u"||"}},
        {"blanks only", true, {u"  ", u"x", u" "}},
        {"tab only", true, {u"\t", u"a\tb"}},
        {"reserved characters", true, {u"<a&b> \"'&", u"&#10;"}},
    };
    int n = 0;
    for (const Case &c : cases) {
        // Each case gets its own pack name, PackA, PackB and so on, so files from earlier cases do
        // not mix with later ones.
        const WideString name = WideString(u"Pack") + WideString(std::u16string(1, char16_t(u'A' + n++)));
        if (c.fileAtSave) {
            TCalyraProjectMessagePack pack(nullptr, name);
            for (const auto &m : c.messages)
                pack.Messages.push_back(WideString(m));
            ASSERT_TRUE(pack.SaveToFile(name)) << c.what;
        }
        {
            TCalyraProjectFile p(nullptr);
            auto *route = new TCalyraProjectRoute(&p, u"Tour");
            route->SetMessagePackName(name);
            p.SetRoute(0, route);
            p.SetFileName(WideString(ProjectPath("packs.calyra")));
            ASSERT_TRUE(p.Save()) << c.what;
        }
        // There are three openings per case: only the first may write a missing pack, and later
        // ones must find the written file equal.
        for (int open = 0; open < 3; ++open) {
            const size_t boxes = shell.boxes.size();
            TCalyraProjectFile p(nullptr);
            p.SetFileName(WideString(ProjectPath("packs.calyra")));
            ASSERT_TRUE(p.Load()) << c.what;
            // A pack whose file was missing is written once, under its name.
            const size_t expected = !c.fileAtSave && open == 0 ? 1 : 0;
            EXPECT_EQ(shell.boxes.size() - boxes, expected) << c.what << ", opening " << open;
            EXPECT_EQ(p.GetRoute(0)->GetMessagePackName().str(), name.str()) << c.what;
            EXPECT_EQ(p.IsModified(), expected == 1) << c.what << ", opening " << open;
        }
    }
    // One pack file per case is expected: missing packs are written on their first load, and the
    // others were written before the save.
    size_t packs = 0;
    for ([[maybe_unused]] auto &e : std::filesystem::directory_iterator(program.file("Messages")))
        ++packs;
    EXPECT_EQ(packs, std::size(cases));

    // A document written by hand with three messages, the file holding them
    // and five empty ones.
    TCalyraProjectMessagePack three(nullptr, u"Three");
    three.Messages = {u"a", u"b", u"c"};
    ASSERT_TRUE(three.SaveToFile(u"Three"));
    const std::string doc = Doc({u"<VER>5.0.0.8</VER>", u"<Route>", u"\t<Index>0</Index>", u"\t<Label>A</Label>",
                                 u"\t<Messages>Three</Messages>", u"</Route>", u"<MessagePack>", u"\t<Name>Three</Name>",
                                 u"\t<Messages>a</Messages>", u"\t<Messages>b</Messages>", u"\t<Messages>c</Messages>",
                                 u"</MessagePack>"});
    TCalyraProjectFile p(nullptr);
    p.SetFileName(WideString(project.write("three.calyra", doc)));
    const size_t boxes = shell.boxes.size();
    ASSERT_TRUE(p.Load());
    // No new box and no modified flag, so the hand-written pack counts as equal to its file.
    EXPECT_EQ(shell.boxes.size(), boxes);
    EXPECT_FALSE(p.IsModified());
    EXPECT_EQ(p.GetRoute(0)->GetMessagePackName().str(), u"Three");
}

TEST_F(ProjectFileXml, ImportedMediaCannotClimbOutOfTheCard)
{
    // The audio's relative folder climbs two levels above the folder of the document, while the
    // video's folder stays below it.
    const std::string doc = Doc({u"<VER>5.0.0.8</VER>", u"<Route>", u"\t<Index>0</Index>", u"\t<Label>A</Label>",
                                 u"\t<POI>", u"\t\t<Index>0</Index>", u"\t\t<Audio>", u"\t\t\t<Name>x.mp3</Name>",
                                 u"\t\t\t<Relative>./../../etc/</Relative>", u"\t\t</Audio>", u"\t\t<Video>",
                                 u"\t\t\t<Name>v.avi</Name>", u"\t\t\t<Relative>./A/video/</Relative>", u"\t\t</Video>",
                                 u"\t</POI>", u"</Route>"});
    TCalyraProjectFile p(nullptr);
    // Named calyra.xml, the document's Relative folders are resolved against the folder it sits
    // in.
    p.SetFileName(WideString(project.write("calyra.xml", doc)));
    ASSERT_TRUE(p.Load());
    // The audio path that leaves the folder is dropped, which leaves an empty name while the load
    // still succeeds.
    EXPECT_TRUE(p.GetRoute(0)->GetPOI(0)->GetAudio()->GetFileName().IsEmpty());
    EXPECT_EQ(hostpath::ToHost(p.GetRoute(0)->GetPOI(0)->GetVideo()->GetFileName()), project.file("A/video/v.avi"));
    // Spelt as this system spells it, as every message names it.
    EXPECT_EQ(p.GetRoute(0)->GetPOI(0)->GetVideo()->GetFileName().ToUtf8(), project.file("A/video/v.avi"));
}

TEST_F(ProjectFileXml, LoadShowsItsProgressBoxAndSaveIntoAMissingFolderFails)
{
    TCalyraProjectFile p(nullptr);
    Fill(p);
    p.SetFileName(WideString(ProjectPath()));
    ASSERT_TRUE(p.Save());
    // Events recorded during the save are cleared, so only the load's events are checked.
    shell.progress.clear();
    TCalyraProjectFile q(nullptr);
    q.SetFileName(WideString(ProjectPath()));
    ASSERT_TRUE(q.Load());
    // The global progress form is back to null once Load returns.
    EXPECT_EQ(ProcessBoxForm, nullptr);
    // The first three events must be creation, caption and showing, in that order, before any
    // progress.
    ASSERT_GE(shell.progress.size(), 4u);
    EXPECT_EQ(shell.progress[0].kind, ProgressEvent::Created);
    EXPECT_EQ(shell.progress[1].kind, ProgressEvent::Caption);
    EXPECT_EQ(shell.progress[2].kind, ProgressEvent::Shown);
    int64_t last = 0;
    bool reachedEnd = false;
    for (const ProgressEvent &e : shell.progress) {
        if (e.kind == ProgressEvent::Destroyed)
            break;  // the parsing box; the media-size walk has its own
        if (e.kind != ProgressEvent::Progress)
            continue;
        EXPECT_GE(e.position, last);  // the bar never goes back
        last = e.position;
        reachedEnd = reachedEnd || e.position == e.max;
    }
    EXPECT_TRUE(reachedEnd);

    // The folder does not exist, so the save fails and the project stays modified.
    q.SetFileName(WideString(project.file("no/such/folder/p.calyra")));
    q.SetModified();
    EXPECT_FALSE(q.Save());
    EXPECT_TRUE(q.IsModified());
}

// Every child a POI element may hold reaches its field, including those the
// writer never writes, and an unknown child or a name differing in case
// changes nothing.
TEST_F(ProjectFileXml, EveryPOIChildIsRead)
{
    // Each case pairs one child line for POI 9 with a check on the POI read back.
    struct Case {
        std::u16string_view line;
        std::function<bool(TCalyraProjectPOI &)> check;
    };
    // Reaches the POI's native record for checks that have no getter.
    auto rec = [](TCalyraProjectPOI &p) -> TPointOfInterestRecord & { return *p.GetNativePOI()->Record; };
    // Yes/no values match Enabled and Disabled in any case. ChainingType reads "manual" as 1 and
    // "Auto" as 2. A Code value is stored as the project's button number at the POI's index, 9. An
    // Image whose relative folder is missing on disk takes its Absolute folder.
    const std::vector<Case> cases = {
        {u"<Title>T &amp; U</Title>", [](auto &p) { return p.GetTitle() == WideString(u"T & U"); }},
        {u"<IncludeInTransfer>disabled</IncludeInTransfer>", [](auto &p) { return !p.GetIncludeInTransfer(); }},
        {u"<HiddenFromUser>ENABLED</HiddenFromUser>", [&](auto &p) { return rec(p).HiddenFromUser == 1; }},
        {u"<RemoteControlRFDevice>Enabled</RemoteControlRFDevice>", [&](auto &p) { return rec(p).RemoteControlRFDevice == 1; }},
        {u"<RemoteControlIRDevice>Enabled</RemoteControlIRDevice>", [&](auto &p) { return rec(p).RemoteControlIRDevice == 1; }},
        {u"<WaitForInfraredSync>Enabled</WaitForInfraredSync>", [&](auto &p) { return rec(p).WaitForInfraredSync == 1; }},
        {u"<WaitForRadioSync>enabled</WaitForRadioSync>", [&](auto &p) { return rec(p).WaitForRadioSync == 1; }},
        {u"<NoPause>Enabled</NoPause>", [&](auto &p) { return rec(p).NoPause == 1; }},
        {u"<NoStop>Enabled</NoStop>", [&](auto &p) { return rec(p).NoStop == 1; }},
        {u"<NoSeek>Enabled</NoSeek>", [&](auto &p) { return rec(p).NoSeek == 1; }},
        {u"<VolumeKeysOnly>Enabled</VolumeKeysOnly>", [&](auto &p) { return rec(p).VolumeKeysOnly == 1; }},
        {u"<LoopForever>Enabled</LoopForever>", [&](auto &p) { return rec(p).LoopForever == 1; }},
        {u"<CycleRemoteSync>Enabled</CycleRemoteSync>", [&](auto &p) { return rec(p).CycleRemoteSync == 1; }},
        {u"<SuspendTeledetection>Enabled</SuspendTeledetection>", [&](auto &p) { return rec(p).SuspendTeledetection == 1; }},
        {u"<ResumeAfterInterrupt>Enabled</ResumeAfterInterrupt>", [&](auto &p) { return rec(p).ResumeAfterInterrupt == 1; }},
        {u"<IntroJinglePOI>12</IntroJinglePOI>", [](auto &p) { return p.GetIntroJinglePOI() == PackButtonNumber("12"); }},
        {u"<EndingJinglePOI>a3</EndingJinglePOI>", [](auto &p) { return p.GetEndingJinglePOI() == PackButtonNumber("a3"); }},
        {u"<ChainingPOICode>7</ChainingPOICode>", [](auto &p) { return p.GetChainingPOICode() == PackButtonNumber("7"); }},
        {u"<SyncCodeMax>99</SyncCodeMax>", [](auto &p) { return p.GetSyncCodeMax() == PackButtonNumber("99"); }},
        {u"<InfoPOI_0>1</InfoPOI_0>", [](auto &p) { return p.GetInfoPOI(0) == PackButtonNumber("1"); }},
        {u"<InfoPOI_1>2</InfoPOI_1>", [](auto &p) { return p.GetInfoPOI(1) == PackButtonNumber("2"); }},
        {u"<InfoPOI_2>3</InfoPOI_2>", [](auto &p) { return p.GetInfoPOI(2) == PackButtonNumber("3"); }},
        {u"<PoiVolume>80</PoiVolume>", [](auto &p) { return p.GetPoiVolume() == 80; }},
        {u"<LoopCount>4</LoopCount>", [&](auto &p) { return rec(p).LoopCount == 4; }},
        {u"<SMPTEOffset>-25</SMPTEOffset>", [](auto &p) { return p.GetSMPTEOffset() == -25; }},
        {u"<RemoteControlMode>3</RemoteControlMode>", [](auto &p) { return p.GetRemoteControlMode() == 3; }},
        {u"<Subset>6</Subset>", [](auto &p) { return p.GetSubset() == 6; }},
        {u"<Subset>32</Subset>", [](auto &p) { return p.GetSubset() == 32; }},
        {u"<Subset>0</Subset>", [&](auto &p) { return rec(p).Subset == 0; }},
        {u"<ChainingType>manual</ChainingType>", [](auto &p) { return p.GetChainingType() == 1; }},
        {u"<ChainingType>Auto</ChainingType>", [](auto &p) { return p.GetChainingType() == 2; }},
        {u"<Code>1234</Code>", [](auto &p) { return p.GetOwner()->GetOwner()->GetButtonNumber(9) == AnsiString("1234"); }},
        {u"<Subtitle><Name>s.srt</Name><Absolute>/x/</Absolute></Subtitle>",
         [](auto &p) { return p.GetSubtitle()->GetFileName() == WideString(u"/x/s.srt"); }},
        {u"<Image><Name>i.png</Name><Relative>.\\pics\\</Relative><Absolute>/y/</Absolute></Image>",
         [](auto &p) { return p.GetImage()->GetFileName() == WideString(u"/y/i.png"); }},
    };
    // Nothing set: the unknown and the wrongly cased children.
    const std::vector<std::u16string_view> ignored = {u"<Nopause>Enabled</Nopause>", u"<Unknown>1</Unknown>",
                                                      u"<InfoPOI_3>4</InfoPOI_3>", u"<X>Enabled</X>"};
    // Each known child is followed by every ignored child, so an ignored child that set a field
    // would break either that case's check or the zero-record check below.
    for (const Case &c : cases) {
        std::u16string poi = u"\t<POI><Index>9</Index>";
        poi += c.line;
        for (auto i : ignored)
            poi += i;
        poi += u"</POI>";
        TCalyraProjectFile p(nullptr);
        p.SetFileName(WideString(project.write("every.calyra", Doc({u"<VER>5.0.0.8</VER>", u"<Route>",
                                                                    u"\t<Index>0</Index>", u"\t<Label>A</Label>", poi,
                                                                    u"</Route>"}))));
        // The child line is printed on failure, so the failing case can be told apart.
        ASSERT_TRUE(p.Load()) << WideString(std::u16string(c.line)).ToUtf8();
        TCalyraProjectPOI *got = p.GetRoute(0)->GetPOI(9);
        ASSERT_NE(got, nullptr);
        EXPECT_TRUE(c.check(*got)) << WideString(std::u16string(c.line)).ToUtf8();
    }
    {
        // The ignored children alone leave the record as a new POI has it.
        std::u16string poi = u"\t<POI><Index>2</Index>";
        for (auto i : ignored)
            poi += i;
        poi += u"</POI>";
        TCalyraProjectFile p(nullptr);
        p.SetFileName(WideString(project.write("ignored.calyra", Doc({u"<VER>5.0.0.8</VER>", u"<Route>",
                                                                      u"\t<Index>0</Index>", u"\t<Label>A</Label>",
                                                                      poi, u"</Route>"}))));
        ASSERT_TRUE(p.Load());
        TCalyraProjectPOI *got = p.GetRoute(0)->GetPOI(2);
        ASSERT_NE(got, nullptr);
        // A value-initialised record is the default the ignored children must leave in place,
        // compared byte for byte.
        const TPointOfInterestRecord zero{};
        EXPECT_EQ(std::memcmp(&rec(*got), &zero, sizeof zero), 0);
        // IncludeInTransfer and the title keep their defaults of true and empty.
        EXPECT_TRUE(got->GetIncludeInTransfer());
        EXPECT_TRUE(got->GetTitle().IsEmpty());
    }
    // The image of a relative path that exists on disk is taken from there.
    project.write("pics/i.png", "x");
    TCalyraProjectFile p(nullptr);
    p.SetFileName(WideString(project.write(
        "rel.calyra", Doc({u"<VER>5.0.0.8</VER>", u"<Route>", u"\t<Index>0</Index>", u"\t<Label>A</Label>",
                           u"\t<POI><Index>1</Index><Image><Name>i.png</Name><Relative>.\\pics\\</Relative>"
                           u"<Absolute>/y/</Absolute></Image></POI>",
                           u"</Route>"}))));
    ASSERT_TRUE(p.Load());
    // The relative folder exists on disk, so it wins over the Absolute /y/ given beside it.
    EXPECT_EQ(hostpath::ToHost(p.GetRoute(0)->GetPOI(1)->GetImage()->GetFileName()), project.file("pics/i.png"));
}
