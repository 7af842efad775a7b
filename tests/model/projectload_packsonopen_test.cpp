// The message packs a project file brings are copied into the "Messages"
// folder, and the person told of each, only once the whole file has been
// read and taken: a file refused after a pack, or declined at a later pack's
// question, leaves the folder as it was and tells of no copy.
#include "model/messagepack.h"
#include "model/projectfile.h"
#include "model/projectroute.h"
#include "programfoldertest.h"
#include "xmltestsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

using namespace xmltest;

namespace {

class ProjectLoadPacksOnOpen : public ProgramFolderTest {
protected:
    ProjectLoadPacksOnOpen()
    {
        SetMessagePackClock([] { return TMessagePackClockTime{2026, 12, 10, 20, 45}; });
    }
    ~ProjectLoadPacksOnOpen() override { SetMessagePackClock({}); }

    // Every entry of the "Messages" folder with its bytes.
    std::map<std::string, std::string> Folder() const
    {
        std::map<std::string, std::string> entries;
        for (const auto &e : std::filesystem::directory_iterator(program.file("Messages")))
            entries[e.path().filename().string()] = TempDir::read(e.path().string());
        return entries;
    }
    void PackFile(const std::u16string &Name, const std::u16string &Message)
    {
        TCalyraProjectMessagePack pack(nullptr, WideString(Name));
        pack.Messages = {WideString(Message)};
        ASSERT_TRUE(pack.SaveToFile(pack.Name));
    }
};

std::u16string Route(int Slot, const std::u16string &Pack)
{
    const std::u16string n = WideString(IntToStr(Slot)).str();
    return u"\t<Route>\r\n\t\t<Index>" + n + u"</Index>\r\n\t\t<Label>R" + n + u"</Label>\r\n\t\t<Messages>" + Pack +
           u"</Messages>\r\n\t</Route>\r\n";
}

std::u16string Pack(const std::u16string &Name, const std::u16string &Message)
{
    return u"\t<MessagePack>\r\n\t\t<Name>" + Name + u"</Name>\r\n\t\t<Messages>" + Message +
           u"</Messages>\r\n\t</MessagePack>\r\n";
}

std::string Document(const std::u16string &Body)
{
    return Utf16Bytes(Lines({u"<CALYRA_PROJECT>", u"\t<VER>5.0.0.8</VER>"}) + Body + u"</CALYRA_PROJECT>\r\n");
}

} // namespace

// A new pack and then a pack without a name; a new pack and then one whose
// name is taken, its question answered with Cancel: the load fails, the
// folder holds what it held, and the only box is the refusal or the
// question. The project that was open stays as it was.
TEST_F(ProjectLoadPacksOnOpen, AFailedOrDeclinedOpenWritesNoPack)
{
    PackFile(u"Taken", u"on disk");
    const std::u16string routes = Route(0, u"Alpha Fault") + Route(1, u"Taken");
    // Line 3 is the first route; each route takes 5 lines, each pack 5.
    const std::u16string nameless = u"\t<MessagePack>\r\n\t\t<Messages>x</Messages>\r\n\t</MessagePack>\r\n";
    struct Case {
        const char *what;
        std::u16string body;
        std::deque<int> answers;
        std::u16string box;  // the only box
        bool declined;
    } cases[] = {
        {"a pack without a name after a new one", routes + Pack(u"Alpha Fault", u"new") + nameless,
         {}, u"ErrorAtLine 19\n\r==>MessagePackNameMissing (MessagePack)", false},
        {"a pack without a name after a renamed one", routes + Pack(u"Taken", u"other") + nameless,
         {IDOK}, u"", false},
        {"Cancel at the question of a later pack", routes + Pack(u"Alpha Fault", u"new") + Pack(u"Taken", u"other"),
         {IDCANCEL}, u"MessagePackImportConflict\r\n\r\nTaken (MessagePackRenamedTo Taken 202612102045)", true},
    };
    const auto before = Folder();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (bool toCaller : {false, true}) {
            SCOPED_TRACE(toCaller ? "the caller tells" : "the load tells");
            TCalyraProjectFile p(nullptr);
            p.SetFileName(WideString(project.write("held.calyra", Document(Route(0, u"")))));
            ASSERT_TRUE(p.Load());
            const std::string file = project.write("packs.calyra", Document(c.body));
            shell.boxes.clear();
            shell.answers = c.answers;
            TLoadFailure failure;
            EXPECT_FALSE(p.LoadFrom(WideString(file), nullptr, toCaller ? &failure : nullptr));
            EXPECT_EQ(Folder(), before);
            std::vector<std::u16string> texts;
            for (const MessageBoxCall &b : shell.boxes)
                texts.push_back(b.Text.str());
            if (c.box.empty()) {
                // The question of the renamed pack, then the refusal.
                ASSERT_EQ(texts.size(), toCaller ? 1u : 2u);
                EXPECT_EQ(texts[0], u"MessagePackImportConflict\r\n\r\nTaken (MessagePackRenamedTo Taken 202612102045)");
                const std::u16string refusal = u"ErrorAtLine 19\n\r==>MessagePackNameMissing (MessagePack)";
                EXPECT_EQ(toCaller ? failure.Reason.str() : texts[1], refusal);
            } else if (toCaller && !c.declined) {
                EXPECT_TRUE(texts.empty());
                EXPECT_EQ(failure.Reason.str(), c.box);
            } else {
                ASSERT_EQ(texts.size(), 1u);
                EXPECT_EQ(texts[0], c.box);
            }
            EXPECT_EQ(failure.Declined, toCaller && c.declined);
            EXPECT_EQ(p.GetFileName().ToUtf8(), project.file("held.calyra"));
            EXPECT_EQ(p.GetRouteCount(), 1);
        }
    }
}

// Once the file is read and taken, the packs are copied and each copy told,
// after the questions: a new pack under its name, a pack whose name is
// taken under the name the question gave. Two packs that the folder would
// give the same free name (names that differ in their last digits only)
// get two names, as does a pack named as another's free name: nothing
// copied overwrites another.
TEST_F(ProjectLoadPacksOnOpen, PacksAreCopiedOnceTheFileIsTakenUnderNamesOfTheirOwn)
{
    PackFile(u"Guide1", u"on disk 1");
    PackFile(u"Guide2", u"on disk 2");
    const std::u16string body = Route(0, u"Fresh") + Route(1, u"Guide1") + Route(2, u"Guide2") +
                                Route(3, u"Guide 202612102045") + Pack(u"Fresh", u"fresh") +
                                Pack(u"Guide1", u"document 1") + Pack(u"Guide2", u"document 2") +
                                Pack(u"Guide 202612102045", u"document 3");
    TCalyraProjectFile p(nullptr);
    p.SetFileName(WideString(project.write("tour.calyra", Document(body))));
    shell.answers = {IDOK, IDOK, IDOK};
    ASSERT_TRUE(p.Load());
    std::vector<std::u16string> texts;
    for (const MessageBoxCall &b : shell.boxes)
        texts.push_back(b.Text.str());
    EXPECT_EQ(texts, (std::vector<std::u16string>{
                         u"MessagePackImportConflict\r\n\r\nGuide1 (MessagePackRenamedTo Guide 202612102045)",
                         u"MessagePackImportConflict\r\n\r\nGuide2 (MessagePackRenamedTo Guide 2026121020451)",
                         u"MessagePackImportConflict\r\n\r\nGuide 202612102045 (MessagePackRenamedTo Guide "
                         u"2026121020452)",
                         u"MessagePackImport\r\n\r\nFresh",
                     }));
    const std::map<std::u16string, std::u16string> expected = {
        {u"Fresh", u"fresh"},
        {u"Guide1", u"on disk 1"},
        {u"Guide2", u"on disk 2"},
        {u"Guide 202612102045", u"document 1"},
        {u"Guide 2026121020451", u"document 2"},
        {u"Guide 2026121020452", u"document 3"},
    };
    EXPECT_EQ(Folder().size(), expected.size());
    for (const auto &[name, message] : expected) {
        SCOPED_TRACE(WideString(name).ToUtf8());
        TCalyraProjectMessagePack pack(nullptr, WideString(name));
        ASSERT_TRUE(pack.LoadFromFile(pack.Name));
        EXPECT_EQ(pack.Messages[0].str(), message);
    }
    EXPECT_EQ(p.GetRoute(0)->GetMessagePackName().str(), u"Fresh");
    EXPECT_EQ(p.GetRoute(1)->GetMessagePackName().str(), u"Guide 202612102045");
    EXPECT_EQ(p.GetRoute(2)->GetMessagePackName().str(), u"Guide 2026121020451");
    EXPECT_EQ(p.GetRoute(3)->GetMessagePackName().str(), u"Guide 2026121020452");
    EXPECT_TRUE(p.IsModified());
}
