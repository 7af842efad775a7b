#include "model/calyrasettings.h"
#include "model/mediafileproperties.h"
#include "model/messagepack.h"
#include "model/nativerecords.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"
#include "model/projectxmlvalues.h"
#include "model/zerlinxmlwriter.h"
#include "platform/files/hostpath.h"
#include "platform/files/safefile.h"
#include "tests/support/shelldoubles.h"
#include "tests/support/tempdir.h"
#include "xmltestsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace xmltest;

namespace {

class ProjectFileXml : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char *old = std::getenv("CALYRA_PROGRAM_DIR"))
            m_oldProgramDir = old;
        setenv("CALYRA_PROGRAM_DIR", program.path().c_str(), 1);
        std::filesystem::create_directories(program.file("Messages"));
        SetMessagePackClock([] { return TMessagePackClockTime{2026, 12, 10, 20, 45}; });
    }
    void TearDown() override
    {
        SetMessagePackClock({});
        TSafeFileWriter::SetStreamFilter(nullptr);
        if (m_oldProgramDir.empty())
            unsetenv("CALYRA_PROGRAM_DIR");
        else
            setenv("CALYRA_PROGRAM_DIR", m_oldProgramDir.c_str(), 1);
    }

    // A project with every kind of content.
    void Fill(TCalyraProjectFile &p)
    {
        p.SetProduct(5);
        p.GetSettings()->Contents->Record->KeyMap[17] = '~';
        p.SetRevision(u"rev \"2\" & <3>");
        p.SetButtonNumber(0, "007");
        p.SetButtonNumber(5, "1a");
        p.SetButtonNumber(2047, "e");
        p.GetSettings()->Contents->Record->DefaultVolume = 70;
        p.GetSettings()->LogoFile = WideString(project.path() + "/intro/logo.png");
        p.GetSettings()->Contents->Record->CustomLogo = 1;
        auto *r0 = new TCalyraProjectRoute(&p, u"English");
        r0->SetColumnWidth(300);
        r0->SetInfrared(true);
        r0->SetMessagePackName(u"Museum");
        r0->SetInfoPOI(0, PackButtonNumber("9"));
        r0->SetInfoPOI(3, PackButtonNumber("8"));
        p.SetRoute(0, r0);
        auto *r2 = new TCalyraProjectRoute(&p, u"Deutsch");
        r2->SetRadiofrequency(true);
        r2->SetMessagePackName(u"MUSEUM");
        p.SetRoute(2, r2);
        auto *a = new TCalyraProjectPOI(r0, WideString(project.path() + "/media/Hall 1 intro.mp3"));
        a->SetTitle(u"Hall <1> & more");
        a->GetImage()->SetFileName(WideString(project.path() + "/pic.png"));
        a->GetSubtitle()->SetFileName(u"/elsewhere/sub.srt");
        a->GetVideo()->SetFileName(u"/elsewhere/v.avi");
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
        r.Subset = 1u << 6;
        r0->SetPOI(5, a);
        auto *b = new TCalyraProjectPOI(r2, u"/elsewhere/b.mp3");
        b->SetIncludeInTransfer(false);
        r2->SetPOI(2047, b);
    }

    std::string ProjectPath(const std::string &name = "Tour A.calyra") const { return project.file(name); }

    TempDir program;
    TempDir project;
    ShellDoubles shell;
    std::string m_oldProgramDir;
};

std::u16string ReadText(const std::string &path)
{
    return FromUtf16Bytes(TempDir::read(path));
}

// Everything the document carries, compared field by field.
void ExpectSameContent(TCalyraProjectFile &a, TCalyraProjectFile &b)
{
    EXPECT_EQ(a.GetRevision().str(), b.GetRevision().str());
    for (int i = 0; i < TCalyraProjectFile::MaxButtonNumbers; ++i)
        ASSERT_EQ(a.GetButtonNumber(i), b.GetButtonNumber(i)) << i;
    EXPECT_EQ(std::memcmp(a.GetSettings()->Contents->Record, b.GetSettings()->Contents->Record,
                          sizeof(TTableOfContentsRecord)),
              0);
    EXPECT_EQ(a.GetSettings()->LogoFile.str(), b.GetSettings()->LogoFile.str());
    ASSERT_EQ(a.GetRouteCount(), b.GetRouteCount());
    for (int i = 0; i < a.GetRouteCount(); ++i) {
        TCalyraProjectRoute *x = a.GetRoute(i), *y = b.GetRoute(i);
        ASSERT_EQ(x == nullptr, y == nullptr) << i;
        if (!x)
            continue;
        EXPECT_EQ(x->GetLabel().str(), y->GetLabel().str());
        EXPECT_EQ(x->GetColumnWidth(), y->GetColumnWidth());
        EXPECT_EQ(x->GetMessagePackName().str(), y->GetMessagePackName().str());
        EXPECT_EQ(std::memcmp(x->GetNativeRoute()->Record, y->GetNativeRoute()->Record, sizeof(TRouteRecord)), 0)
            << "route " << i;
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

std::u16string SettingsLines(TCalyraProjectFile &p, const WideString &folder)
{
    TMemoryStream out;
    {
        TZerlinXMLWriter w;
        w.Attach(&out);
        w.OpenElement(u"CALYRA_PROJECT");
        p.GetSettings()->SaveToXML(&w, folder);
        w.CloseElement();
    }
    std::u16string s = FromUtf16Bytes(out.Data());
    const size_t from = s.find(u"\t<Settings>");
    const size_t to = s.find(u"</CALYRA_PROJECT>");
    return s.substr(from, to - from);
}

} // namespace

TEST_F(ProjectFileXml, SaveWritesTheExactDocument)
{
    TCalyraProjectFile p(nullptr);
    p.SetProduct(5);
    p.SetFileName(WideString(ProjectPath()));
    p.SetButtonNumber(2047, "0a");
    auto *r = new TCalyraProjectRoute(&p, u"Eng");
    p.SetRoute(1, r);
    auto *poi = new TCalyraProjectPOI(r, WideString(project.path() + "/sub/x y.mp3"));
    r->SetPOI(2047, poi);
    p.SetModified();
    ASSERT_TRUE(p.Save());
    EXPECT_FALSE(p.IsModified());
    const WideString folder = WideString(project.path() + "/");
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
    program.write("Messages/Museum.lng", std::string(512, '\0'));
    TCalyraProjectFile a(nullptr);
    Fill(a);
    a.SetFileName(WideString(ProjectPath()));
    ASSERT_TRUE(a.Save());
    const std::string first = TempDir::read(ProjectPath());
    EXPECT_NE(ReadText(ProjectPath()).find(u"<Width>300</Width>"), std::u16string::npos);
    const std::u16string text = ReadText(ProjectPath());
    EXPECT_NE(text.find(u"\t<MessagePack>\r\n\t\t<Name>Museum</Name>\r\n"), std::u16string::npos);  // first form
    EXPECT_EQ(text.find(u"<MessagePack>"), text.rfind(u"<MessagePack>"));  // one pack

    TCalyraProjectFile b(nullptr);
    b.SetFileName(WideString(ProjectPath()));
    ASSERT_TRUE(b.Load());
    EXPECT_FALSE(b.IsImported());
    EXPECT_EQ(b.GetRoute(0)->GetColumnWidth(), 300);
    EXPECT_EQ(b.GetRoute(0)->GetInfoPOI(3), 0u);  // the writer writes three links
    a.GetRoute(0)->SetInfoPOI(3, 0);
    ExpectSameContent(a, b);
    ASSERT_TRUE(b.Save());
    EXPECT_EQ(TempDir::read(ProjectPath()), first);
}

TEST_F(ProjectFileXml, AFailedWriteKeepsTheOldFileAndTheModifiedFlag)
{
    TCalyraProjectFile p(nullptr);
    Fill(p);
    // Enough routes for the document to need several buffered writes.
    for (int i = 3; i < 9; ++i) {
        auto *r = new TCalyraProjectRoute(&p, u"R");
        p.SetRoute(i, r);
        for (int j = 0; j < 300; ++j)
            r->SetPOI(j, new TCalyraProjectPOI(r, u"/m/a.mp3"));
    }
    const std::string path = project.write("Tour A.calyra", "old project bytes");
    p.SetFileName(WideString(path));
    std::filesystem::create_directories(project.file("card"));
    const std::string cardMain = project.write("card/calyra.xml", "old main");
    const std::string cardBackup = project.write("card/calyra_bak.xml", "old backup");
    struct Fault {
        int failAt;
        bool failFlush;
    };
    std::vector<Fault> faults = {{0, true}};
    for (int k = 1; k <= 40; ++k)
        faults.push_back({k, false});
    int failures = 0;
    for (const Fault &f : faults) {
        int writes = 0;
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
                    if (failAt > 0 && ++*writes >= failAt)
                        return n / 2;
                    return inner->Write(b, n);
                }
                int64_t Seek(int64_t o, TSeekOrigin w) override { return inner->Seek(o, w); }
                bool FlushToDisk() override { return !failFlush && inner->FlushToDisk(); }
            };
            auto fw = std::make_unique<Forward>();
            fw->inner = file;
            fw->failAt = f.failAt;
            fw->failFlush = f.failFlush;
            fw->writes = &writes;
            return std::unique_ptr<TStream>(std::move(fw));
        });
        p.SetModified();
        const bool saved = p.Save();
        WideString err;
        writes = 0;
        const bool exported = p.ExportDeviceConfiguration(WideString(project.file("card")), err);
        TSafeFileWriter::SetStreamFilter(nullptr);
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
        if (f.failFlush) {
            EXPECT_FALSE(saved || exported);
        }
    }
    EXPECT_GE(failures, 5);  // faults met at several places of the document
    // No temporary file stays behind.
    size_t entries = 0;
    for ([[maybe_unused]] auto &e : std::filesystem::directory_iterator(project.path()))
        ++entries;
    EXPECT_EQ(entries, 2u);
}

TEST_F(ProjectFileXml, ExportWritesTwoIdenticalFilesInDeviceForm)
{
    TCalyraProjectFile p(nullptr);
    Fill(p);
    p.SetFileName(WideString(ProjectPath()));
    p.SetModified();
    std::filesystem::create_directories(project.file("app"));
    WideString err = u"untouched";
    ASSERT_TRUE(p.ExportDeviceConfiguration(WideString(project.file("app")), err));
    EXPECT_EQ(err.str(), u"untouched");
    EXPECT_TRUE(p.IsModified());  // the project file was not written
    const std::string main = TempDir::read(project.file("app/calyra.xml"));
    EXPECT_EQ(main, TempDir::read(project.file("app/calyra_bak.xml")));
    const std::u16string text = FromUtf16Bytes(main);
    EXPECT_NE(text.find(u"\t\t\t<Audio>\r\n\t\t\t\t<Name>Hall_1_intro.mp3</Name>\r\n"
                        u"\t\t\t\t<Relative>./English/audio/</Relative>\r\n\t\t\t</Audio>\r\n"),
              std::u16string::npos);
    EXPECT_NE(text.find(u"<Relative>./Deutsch/audio/</Relative>"), std::u16string::npos);
    EXPECT_NE(text.find(u"<IncludeInTransfer>Disabled</IncludeInTransfer>"), std::u16string::npos);
    EXPECT_EQ(text.find(u"<Absolute>/elsewhere"), std::u16string::npos);
    EXPECT_NE(text.find(u"\t<Name>Tour A</Name>"), std::u16string::npos);

    // Read back as an imported project, the media lie below the app folder.
    TCalyraProjectFile back(nullptr);
    std::filesystem::rename(project.file("app/calyra.xml"), project.file("app/CARD.XML"));
    back.SetFileName(WideString(project.file("app/CARD.XML")));
    ASSERT_TRUE(back.Load()) << shell.boxes.size() << (shell.boxes.empty() ? "" : shell.boxes[0].Text.ToUtf8());
    EXPECT_TRUE(back.IsImported());
    EXPECT_EQ(back.GetFileName().str(), WideString(project.file("app/CARD.xml")).str());
    EXPECT_EQ(hostpath::ToHost(back.GetRoute(0)->GetPOI(5)->GetAudio()->GetFileName()),
              project.file("app") + "/English/audio/Hall_1_intro.mp3");

    TCalyraProjectFile none(nullptr);
    EXPECT_FALSE(none.ExportDeviceConfiguration(WideString(project.file("missing")), err));
    EXPECT_FALSE(std::filesystem::exists(project.file("missing")));
}
