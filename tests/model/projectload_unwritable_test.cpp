// A project's own message packs where the "Messages" folder beside the
// program cannot take them (an installed, read-only program folder; a full
// disk): the routes keep naming their packs, the project keeps their texts,
// saves and exports them, and one message says which packs could not be
// stored beside the program. Tried on real file systems: the folder
// read-only or a small full tmpfs, each mounted for a child test alone.
#include "model/messagepack.h"
#include "model/projectfile.h"
#include "model/projectroute.h"
#include "platform/files/hostpath.h"
#include "programfoldertest.h"
#include "tests/support/tmpfschild.h"
#include "xmltestsupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

using namespace xmltest;
namespace fs = std::filesystem;

namespace {

const std::vector<std::u16string> kGuide = {u"Welcome", u"Press a number", u"", u"",
                                            u"Line one||line two", u"", u"", u"Goodbye"};
const std::vector<std::u16string> kMuseum = {u"The museum of the project"};

std::u16string Pack(const std::u16string &Name, const std::vector<std::u16string> &Messages)
{
    std::u16string s = u"\t<MessagePack>\r\n\t\t<Name>" + Name + u"</Name>\r\n";
    for (const std::u16string &m : Messages)
        s += u"\t\t<Messages>" + m + u"</Messages>\r\n";
    return s + u"\t</MessagePack>\r\n";
}

std::u16string RouteNaming(int Slot, const std::u16string &Pack)
{
    const std::u16string n = WideString(IntToStr(Slot)).str();
    return u"\t<Route>\r\n\t\t<Index>" + n + u"</Index>\r\n\t\t<Label>R" + n + u"</Label>\r\n\t\t<Messages>" + Pack +
           u"</Messages>\r\n\t</Route>\r\n";
}

// Routes naming a new pack (in two letter cases), a pack that differs from
// the folder's pack of that name, and the system pack.
std::string Document()
{
    return Utf16Bytes(Lines({u"<CALYRA_PROJECT>", u"\t<VER>5.0.0.8</VER>"}) + RouteNaming(0, u"Guide") +
                      RouteNaming(1, u"GUIDE") + RouteNaming(2, u"Museum") + RouteNaming(3, u"English (System)") +
                      Pack(u"Guide", kGuide) + Pack(u"Museum", kMuseum) +
                      Pack(u"English (System)", {u"an older copy"}) + u"</CALYRA_PROJECT>\r\n");
}

// The packs the folder holds before the project is opened.
void WriteFolderPacks()
{
    TCalyraProjectMessagePack museum(nullptr, u"Museum");
    museum.Messages = {u"The museum of the folder"};
    ASSERT_TRUE(museum.SaveToFile(museum.Name));
    TCalyraProjectMessagePack system(nullptr, u"English (System)");
    system.Messages = {u"The pack of the program"};
    ASSERT_TRUE(system.SaveToFile(system.Name));
    ASSERT_EQ(::chmod(MessagePackFilePath(system.Name).c_str(), 0444), 0);
}

std::set<std::string> Names(const std::string &Folder)
{
    std::set<std::string> names;
    for (const auto &e : fs::directory_iterator(Folder))
        names.insert(e.path().filename().string());
    return names;
}

std::vector<std::u16string> RoutePacks(const TCalyraProjectFile &p)
{
    std::vector<std::u16string> names;
    for (int i = 0; i < p.GetRouteCount(); ++i)
        names.push_back(p.GetRoute(i)->GetMessagePackName().str());
    return names;
}

// The messages of pack Name as a document holds them.
std::vector<std::u16string> DocumentPack(const std::string &File, const std::u16string &Name)
{
    const std::u16string text = FromUtf16Bytes(TempDir::read(File));
    std::vector<std::u16string> messages;
    const size_t at = text.find(u"<Name>" + Name + u"</Name>");
    if (at == std::u16string::npos)
        return {u"<no such pack>"};
    const size_t end = text.find(u"</MessagePack>", at);
    for (size_t m = text.find(u"<Messages>", at); m < end; m = text.find(u"<Messages>", m + 1)) {
        const size_t from = m + 10;
        messages.push_back(text.substr(from, text.find(u"</Messages>", from) - from));
    }
    return messages;
}

const std::vector<std::u16string> kRoutePacks = {u"Guide", u"GUIDE", u"Museum 202612102045", u"English (System)"};
// Imported packs are named by every route in the form the pack has.
const std::vector<std::u16string> kImportedPacks = {u"Guide", u"Guide", u"Museum 202612102045", u"English (System)"};

} // namespace

// Run by the tests below in a child process whose "Messages" folder refuses
// every new file: read-only, or a tmpfs that this test fills first
// (CALYRA_CHILD_FILL). The program folder and the project come from the
// parent (CALYRA_PROGRAM_DIR, CALYRA_CHILD_PROJECT).
TEST(ProjectLoadUnwritableChild, DISABLED_OpenSaveAndOpenAgain)
{
    const char *projectFile = std::getenv("CALYRA_CHILD_PROJECT");
    ASSERT_TRUE(projectFile);
    const std::string messages = hostpath::ProgramFolder() + "/Messages";
    if (std::getenv("CALYRA_CHILD_FILL")) {
        WriteFolderPacks();
        // Whatever room is left goes to one file.
        const int fd = ::open((messages + "/filler").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'x');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
    }
    {
        // The folder really refuses a pack.
        TCalyraProjectMessagePack probe(nullptr, u"Probe");
        probe.Messages = {u"probe"};
        WideString reason;
        ASSERT_FALSE(probe.SaveToFile(probe.Name, reason));
        ASSERT_FALSE(reason.IsEmpty());
    }
    const std::set<std::string> before = Names(messages);
    SetMessagePackClock([] { return TMessagePackClockTime{2026, 12, 10, 20, 45}; });
    ShellDoubles shell;
    shell.engine.EchoKey = true;

    // Opened: the question about the pack that differs from the folder's,
    // then one message naming the packs kept in the project.
    TCalyraProjectFile p(nullptr);
    p.SetFileName(WideString::FromUtf8(projectFile));
    shell.answers = {IDOK};
    ASSERT_TRUE(p.Load());
    ASSERT_EQ(shell.boxes.size(), 2u);
    EXPECT_EQ(shell.boxes[0].Flags, 0x31);
    EXPECT_EQ(shell.boxes[0].Text.str(),
              u"MessagePackImportConflict\r\n\r\nMuseum (MessagePackRenamedTo Museum 202612102045)");
    const MessageBoxCall &kept = shell.boxes[1];
    EXPECT_EQ(kept.CaptionKey.str(), u"MessagePacks");
    EXPECT_EQ(kept.Flags, MB_OK | MB_ICONWARNING);
    EXPECT_EQ(kept.Text.str().rfind(u"MessagePacksNotStored '" + WideString::FromUtf8(messages).str() + u"'.\r\n", 0),
              0u)
        << kept.Text.ToUtf8();
    EXPECT_NE(kept.Text.str().find(u"\r\nGuide  ("), std::u16string::npos) << kept.Text.ToUtf8();
    EXPECT_NE(kept.Text.str().find(u"\r\nMuseum 202612102045  ("), std::u16string::npos) << kept.Text.ToUtf8();
    EXPECT_EQ(kept.Text.str().find(u"English (System)"), std::u16string::npos) << kept.Text.ToUtf8();
    EXPECT_EQ(RoutePacks(p), kRoutePacks);
    EXPECT_TRUE(p.IsModified());
    EXPECT_EQ(Names(messages), before);

    // Saved: the texts are in the file; the system pack is the folder's.
    ASSERT_TRUE(p.Save());
    EXPECT_EQ(DocumentPack(projectFile, u"Guide"), kGuide);
    EXPECT_EQ(DocumentPack(projectFile, u"Museum 202612102045"), kMuseum);
    EXPECT_EQ(DocumentPack(projectFile, u"English (System)"), (std::vector<std::u16string>{u"The pack of the program", u"",
                                                                                          u"", u"", u"", u"", u"",
                                                                                          u""}));
    const std::string saved = TempDir::read(projectFile);
    // The device configuration names them too.
    const std::string app = fs::path(projectFile).parent_path().string() + "/app";
    fs::create_directories(app);
    WideString error;
    ASSERT_TRUE(p.ExportDeviceConfiguration(WideString::FromUtf8(app), error)) << error.ToUtf8();
    EXPECT_EQ(DocumentPack(app + "/calyra.xml", u"Guide"), kGuide);
    EXPECT_EQ(DocumentPack(app + "/calyra.xml", u"Museum 202612102045"), kMuseum);

    // Opened again: the same packs kept, no question; saved again, the file
    // is the same.
    shell.boxes.clear();
    TCalyraProjectFile q(nullptr);
    q.SetFileName(WideString::FromUtf8(projectFile));
    ASSERT_TRUE(q.Load());
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].Text.str().rfind(u"MessagePacksNotStored '", 0), 0u);
    EXPECT_EQ(RoutePacks(q), kRoutePacks);
    ASSERT_TRUE(q.Save());
    EXPECT_EQ(TempDir::read(projectFile), saved);
    EXPECT_EQ(Names(messages), before);
    SetMessagePackClock({});
}

namespace {

class ProjectLoadUnwritable : public ProgramFolderTest {
protected:
    ProjectLoadUnwritable() { projectFile = project.write("tour.calyra", Document()); }

    // Opened where the folder takes new packs, the saved project gives its
    // packs to the folder with the texts it kept.
    void ExpectPacksImportedLater()
    {
        SetMessagePackClock([] { return TMessagePackClockTime{2027, 1, 2, 3, 4}; });
        TCalyraProjectFile p(nullptr);
        p.SetFileName(WideString::FromUtf8(projectFile));
        shell.boxes.clear();
        shell.answers = {IDOK, IDOK};
        ASSERT_TRUE(p.Load());
        SetMessagePackClock({});
        EXPECT_EQ(RoutePacks(p), kImportedPacks);
        for (const auto &[name, expected] : {std::pair{u"Guide", kGuide}, std::pair{u"Museum 202612102045", kMuseum}}) {
            TCalyraProjectMessagePack pack(nullptr, name);
            ASSERT_TRUE(pack.LoadFromFile(pack.Name)) << WideString(name).ToUtf8();
            std::vector<std::u16string> messages;
            for (const WideString &m : pack.Messages)
                messages.push_back(m.str());
            messages.resize(std::max(messages.size(), expected.size()));
            std::vector<std::u16string> padded = expected;
            padded.resize(messages.size());
            EXPECT_EQ(messages, padded) << WideString(name).ToUtf8();
        }
    }

    std::string projectFile;
};

} // namespace

TEST_F(ProjectLoadUnwritable, PacksStayInTheProjectWhenTheMessagesFolderIsReadOnly)
{
    WriteFolderPacks();
    ReadOnlyFolderChildTest child("ProjectLoadUnwritableChild.DISABLED_OpenSaveAndOpenAgain",
                                  {{"CALYRA_CHILD_PROJECT", projectFile}}, project.file("child.out"),
                                  program.file("Messages"));
    if (!child.ExpectPassed(60000))
        GTEST_SKIP() << child.WhyNotRun();
    ExpectPacksImportedLater();
}

TEST_F(ProjectLoadUnwritable, PacksStayInTheProjectWhenTheMessagesFolderIsFull)
{
    TmpfsChildTest child("ProjectLoadUnwritableChild.DISABLED_OpenSaveAndOpenAgain",
                         {{"CALYRA_CHILD_PROJECT", projectFile}, {"CALYRA_CHILD_FILL", "1"}}, project.file("child.out"),
                         program.file("Messages"), 64 * 1024);
    if (!child.ExpectPassed(60000))
        GTEST_SKIP() << child.WhyNotRun();
    ExpectPacksImportedLater();
}
