// Message packs carried by a project document: only the packs its routes
// name are copied into the "Messages" folder; the others are passed over
// without a word, however many the document holds.
#include "model/messagepack.h"
#include "model/projectfile.h"
#include "model/projectroute.h"
#include "model/calyrautils.h"
#include "services/translationengine.h"
#include "programfoldertest.h"
#include "xmltestsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

using namespace xmltest;

namespace {

class ProjectLoadPacks : public ProgramFolderTest {
protected:
    ProjectLoadPacks()
    {
        SetMessagePackClock([] { return TMessagePackClockTime{2026, 12, 10, 20, 45}; });
    }
    ~ProjectLoadPacks() override { SetMessagePackClock({}); }

    std::set<std::string> PackFiles() const
    {
        std::set<std::string> names;
        for (const auto &e : std::filesystem::directory_iterator(program.file("Messages")))
            names.insert(e.path().filename().string());
        return names;
    }
};

std::u16string Pack(const std::u16string &Name, const std::u16string &Message)
{
    return u"\t<MessagePack>\r\n\t\t<Name>" + Name + u"</Name>\r\n\t\t<Messages>" + Message +
           u"</Messages>\r\n\t</MessagePack>\r\n";
}

std::u16string RouteNaming(int Slot, const std::u16string &Pack)
{
    const std::u16string n = WideString(IntToStr(Slot)).str();
    return u"\t<Route>\r\n\t\t<Index>" + n + u"</Index>\r\n\t\t<Label>R" + n + u"</Label>\r\n\t\t<Messages>" + Pack +
           u"</Messages>\r\n\t</Route>\r\n";
}

std::string Document(const std::u16string &Routes, const std::u16string &Packs)
{
    return Utf16Bytes(Lines({u"<CALYRA_PROJECT>", u"\t<VER>5.0.0.8</VER>"}) + Routes + Packs +
                      u"</CALYRA_PROJECT>\r\n");
}

} // namespace

// Hundreds of packs that differ from the packs on disk, or have none there,
// and that no route names: nothing is written, nothing asked, nothing changed.
TEST_F(ProjectLoadPacks, PacksNoRouteNamesAreNotImported)
{
    for (int i = 0; i < 100; ++i) {
        TCalyraProjectMessagePack pack(nullptr, WideString(u"Old") + IntToStr(i));
        pack.Messages = {u"on disk"};
        ASSERT_TRUE(pack.SaveToFile(pack.Name));
    }
    const std::set<std::string> before = PackFiles();
    std::u16string packs;
    for (int i = 0; i < 200; ++i) {
        const std::u16string n = WideString(IntToStr(i)).str();
        packs += Pack(u"Old" + n, u"in the document");
        packs += Pack(u"New" + n, u"in the document");
    }
    TCalyraProjectFile p(nullptr);
    p.SetFileName(WideString(project.write("many.calyra", Document(RouteNaming(0, u""), packs))));
    ASSERT_TRUE(p.Load());
    EXPECT_TRUE(shell.boxes.empty()) << shell.boxes.front().Text.ToUtf8();
    EXPECT_EQ(PackFiles(), before);
    EXPECT_FALSE(p.IsModified());
    EXPECT_EQ(p.GetRoute(0)->GetMessagePackName().str(), u"");
}

// Among many packs no route names, the packs the routes name (in any letter
// case) are imported as before: a new one under its own name, one that
// differs from the pack of its name under a free name after the question,
// one equal to its file not at all; a second element of a name already
// imported, with the same texts, is passed over (one with other texts
// refuses the file: ProjectLoadIndexes).
TEST_F(ProjectLoadPacks, PacksTheRoutesNameAreImportedAsBefore)
{
    {
        TCalyraProjectMessagePack pack(nullptr, u"Museum");
        pack.Messages = {u"on disk"};
        ASSERT_TRUE(pack.SaveToFile(u"Museum"));
        TCalyraProjectMessagePack same(nullptr, u"Same");
        same.Messages = {u"same"};
        ASSERT_TRUE(same.SaveToFile(u"Same"));
    }
    std::u16string packs;
    for (int i = 0; i < 300; ++i)
        packs += Pack(u"Unnamed" + WideString(IntToStr(i)).str(), u"x");
    packs += Pack(u"Museum", u"in the document") + Pack(u"Guide", u"new") + Pack(u"Same", u"same") +
             Pack(u"MUSEUM", u"in the document");
    for (int i = 0; i < 300; ++i)
        packs += Pack(u"Later" + WideString(IntToStr(i)).str(), u"x");
    const std::u16string routes = RouteNaming(0, u"museum") + RouteNaming(1, u"Guide") + RouteNaming(2, u"Same") +
                                  RouteNaming(3, u"MUSEUM");
    TCalyraProjectFile p(nullptr);
    p.SetFileName(WideString(project.write("named.calyra", Document(routes, packs))));
    shell.answers = {IDOK};
    ASSERT_TRUE(p.Load());
    ASSERT_EQ(shell.boxes.size(), 2u);
    EXPECT_EQ(shell.boxes[0].Flags, 0x31);  // the conflict of "Museum"
    EXPECT_EQ(shell.boxes[0].Text.str(),
              u"MessagePackImportConflict\r\n\r\nMuseum (MessagePackRenamedTo Museum 202612102045)");
    EXPECT_EQ(shell.boxes[1].Flags, 0x40);  // "Guide" is new
    EXPECT_EQ(shell.boxes[1].Text.str(), u"MessagePackImport\r\n\r\nGuide");
    EXPECT_EQ(PackFiles(), (std::set<std::string>{"Museum.lng", "Museum 202612102045.lng", "Guide.lng", "Same.lng"}));
    TCalyraProjectMessagePack imported(nullptr, u"Museum 202612102045");
    ASSERT_TRUE(imported.LoadFromFile(imported.Name));
    EXPECT_EQ(imported.Messages[0].str(), u"in the document");
    EXPECT_EQ(p.GetRoute(0)->GetMessagePackName().str(), u"Museum 202612102045");
    EXPECT_EQ(p.GetRoute(1)->GetMessagePackName().str(), u"Guide");
    EXPECT_EQ(p.GetRoute(2)->GetMessagePackName().str(), u"Same");
    EXPECT_EQ(p.GetRoute(3)->GetMessagePackName().str(), u"Museum 202612102045");
    EXPECT_TRUE(p.IsModified());
}

// A pack of the document that its file cannot hold as it is (a line break
// written as CR LF, more than 32 characters, more than eight messages) is
// copied with one box that says which messages the file keeps otherwise,
// and how; the project saved afterwards holds what the box said.
TEST_F(ProjectLoadPacks, TheBoxOfACopiedPackNamesTheMessagesItsFileChanges)
{
    {
        TCalyraProjectMessagePack taken(nullptr, u"Taken");
        taken.Messages = {u"other"};
        ASSERT_TRUE(taken.SaveToFile(u"Taken"));
    }
    const std::u16string long40 = u"0123456789012345678901234567890123456789";
    std::u16string changed = u"\t<MessagePack>\r\n\t\t<Name>NAME</Name>\r\n";
    for (const std::u16string &m : {std::u16string(u"as it is||two lines"), std::u16string(u"a&#13;&#10;b"), long40,
                                    std::u16string(u"&#13;&#10;"), std::u16string(u"x"), std::u16string(u""),
                                    std::u16string(u"y"), std::u16string(u"z"), std::u16string(u"ninth"),
                                    std::u16string(u"tenth")})
        changed += u"\t\t<Messages>" + m + u"</Messages>\r\n";
    changed += u"\t</MessagePack>\r\n";
    auto named = [&changed](const std::u16string &Name) {
        std::u16string p = changed;
        p.replace(p.find(u"NAME"), 4, Name);
        return p;
    };
    const std::u16string lines = u"\r\n\r\nMessagePackTextsChanged\r\n2: \"a||b\"\r\n3: \"" + long40.substr(0, 32) +
                                 u"\"\r\n4: \"||\"\r\n9-10: MessagesNotKept";
    TCalyraProjectFile p(nullptr);
    const std::string file = project.write(
        "hand.calyra", Document(RouteNaming(0, u"Guide") + RouteNaming(1, u"Taken") + RouteNaming(2, u"Plain"),
                                named(u"Guide") + named(u"Taken") + Pack(u"Plain", u"fits")));
    p.SetFileName(WideString(file));
    shell.answers = {IDOK, IDOK, IDOK};
    ASSERT_TRUE(p.Load());
    // The question while the file is read; the copies told once it is open.
    ASSERT_EQ(shell.boxes.size(), 3u);
    EXPECT_EQ(shell.boxes[0].Text.str(),
              u"MessagePackImportConflict\r\n\r\nTaken (MessagePackRenamedTo Taken 202612102045)" + lines);
    EXPECT_EQ(shell.boxes[1].Text.str(), u"MessagePackImport\r\n\r\nGuide" + lines);
    EXPECT_EQ(shell.boxes[2].Text.str(), u"MessagePackImport\r\n\r\nPlain");
    const std::vector<WideString> kept = {u"as it is||two lines", u"a||b", WideString(long40.substr(0, 32)), u"||",
                                          u"x", u"", u"y", u"z"};
    for (const char16_t *name : {u"Guide", u"Taken 202612102045"}) {
        TCalyraProjectMessagePack pack(nullptr, name);
        ASSERT_TRUE(pack.LoadFromFile(name));
        EXPECT_EQ(pack.Messages, kept);
    }
    // Saved and opened again: the project holds the texts the box named.
    ASSERT_TRUE(p.Save());
    shell.boxes.clear();
    TCalyraProjectFile q(nullptr);
    q.SetFileName(WideString(file));
    ASSERT_TRUE(q.Load());
    EXPECT_TRUE(shell.boxes.empty()) << shell.boxes.front().Text.ToUtf8();
    EXPECT_EQ(q.GetRoute(0)->GetMessagePackName().str(), u"Guide");
}

// In the English pack's words, the box of a copied pack says that a line
// break is written as "||" and shows the two bars, not a line break; a
// message of 31 letters and an emoji is listed, and its file written, with
// the 31 letters alone: never half of the emoji.
TEST_F(ProjectLoadPacks, TheCopiedPackBoxShowsTheBarsAndWholeCharacters)
{
    TTranslationEngine english(u"CalyraManager", WideString::FromUtf8(std::string(CALYRA_SOURCE_DIR) + "/resources/Language Packs"),
                               u"0x0809");
    TTranslationEngine *previous = TranslationEngine;
    TranslationEngine = &english;
    const std::u16string a31(31, u'a');
    const std::u16string pack = u"\t<MessagePack>\r\n\t\t<Name>Guide</Name>\r\n\t\t<Messages>" + a31 +
                                u"\U0001F600</Messages>\r\n\t\t<Messages>a&#13;&#10;b</Messages>\r\n\t</MessagePack>\r\n";
    TCalyraProjectFile p(nullptr);
    p.SetFileName(WideString(project.write("emoji.calyra", Document(RouteNaming(0, u"Guide"), pack))));
    shell.answers = {IDOK};
    const bool loaded = p.Load();
    TranslationEngine = previous;
    ASSERT_TRUE(loaded);
    ASSERT_EQ(shell.boxes.size(), 1u);
    const std::u16string text = shell.boxes[0].Text.str();
    EXPECT_NE(text.find(u"a line break written as ||. These messages"), std::u16string::npos)
        << shell.boxes[0].Text.ToUtf8();
    EXPECT_NE(text.find(u"\r\n1: \"" + a31 + u"\"\r\n2: \"a||b\""), std::u16string::npos)
        << shell.boxes[0].Text.ToUtf8();
    EXPECT_TRUE(HasWholeCharacters(text));
    const std::string file = program.file("Messages/Guide.lng");
    std::string field;
    for (char16_t c : a31)
        field += {char(c), '\0'};
    EXPECT_EQ(TempDir::read(file).substr(0, 64), field + std::string(2, '\0'));
    TCalyraProjectMessagePack read(nullptr, u"Guide");
    ASSERT_TRUE(read.LoadFromFile(u"Guide"));
    EXPECT_EQ(read.Messages[0].str(), a31);
}

// The free name skips every entry of the folder that a pack file of that
// name would meet, whatever its letter case or kind (a folder, a dangling
// link), however many counters are taken.
TEST_F(ProjectLoadPacks, FreeNameSkipsEveryTakenEntryWhateverItsCase)
{
    program.write("Messages/Guide.lng", std::string(512, '\0'));
    program.write("Messages/guide 202612102045.LNG", std::string(512, '\0'));
    for (int i = 1; i <= 300; ++i)
        program.write("Messages/Guide 202612102045" + std::to_string(i) + ".lng", "");
    TCalyraProjectMessagePack pack(nullptr, u"Guide");
    EXPECT_EQ(pack.GetFreeName().str(), u"Guide 202612102045301");
    std::filesystem::create_directory(program.file("Messages/GUIDE 202612102045301.lng"));
    std::filesystem::create_symlink(program.file("nowhere"), program.file("Messages/Guide 202612102045302.lng"));
    EXPECT_EQ(pack.GetFreeName().str(), u"Guide 202612102045303");
    // A name whose file is missing is free as it stands.
    TCalyraProjectMessagePack fresh(nullptr, u"Fresh2");
    EXPECT_EQ(fresh.GetFreeName().str(), u"Fresh2");
}

// Only the program's own system packs are passed over: a pack whose file in
// the "Messages" folder has the read-only attribute, or whose name ends in
// "(System)". A pack of the user's that merely holds the word "System" is
// imported like any other. A system pack this program lacks (one of another
// installation, or one named as the program's own in another letter case)
// is not written beside the program either, but the project keeps its
// texts, saves and exports them, so its route loses nothing.
TEST_F(ProjectLoadPacks, OnlyTheProgramsOwnSystemPacksArePassedOver)
{
    auto packFile = [this](const char *Name, const char16_t *Message, bool ReadOnly) {
        TCalyraProjectMessagePack pack(nullptr, WideString::FromUtf8(Name));
        pack.Messages = {Message};
        ASSERT_TRUE(pack.SaveToFile(pack.Name));
        if (ReadOnly)
            std::filesystem::permissions(program.file(std::string("Messages/") + Name + ".lng"),
                                         std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
    };
    packFile("English (System)", u"the program's", true);
    packFile("Guide", u"the program's guide", true);
    // The attribute itself is what tells a system pack, whoever runs this.
    ASSERT_TRUE(IsMessagePackFileReadOnly(u"guide"));
    ASSERT_FALSE(IsMessagePackFileReadOnly(u"Sound System Tour"));
    const std::set<std::string> before = PackFiles();

    const std::u16string routes = RouteNaming(0, u"Sound System Tour") + RouteNaming(1, u"english (system)") +
                                  RouteNaming(2, u"Guide") + RouteNaming(3, u"Deutsch (System)") +
                                  RouteNaming(4, u"System");
    const std::u16string packs = Pack(u"Sound System Tour", u"a tour of the sound system") +
                                 Pack(u"english (system)", u"an older copy") + Pack(u"Guide", u"the project's guide") +
                                 Pack(u"Deutsch (System)", u"from another installation") +
                                 Pack(u"System", u"a pack called System");
    TCalyraProjectFile p(nullptr);
    p.SetFileName(WideString(project.write("system.calyra", Document(routes, packs))));
    shell.answers = {IDOK, IDOK, IDOK};
    ASSERT_TRUE(p.Load());
    ASSERT_EQ(shell.boxes.size(), 2u);
    EXPECT_EQ(shell.boxes[0].Text.str(), u"MessagePackImport\r\n\r\nSound System Tour");
    EXPECT_EQ(shell.boxes[1].Text.str(), u"MessagePackImport\r\n\r\nSystem");
    std::set<std::string> after = before;
    after.insert({"Sound System Tour.lng", "System.lng"});
    EXPECT_EQ(PackFiles(), after);
    TCalyraProjectMessagePack imported(nullptr, u"Sound System Tour");
    ASSERT_TRUE(imported.LoadFromFile(imported.Name));
    EXPECT_EQ(imported.Messages[0].str(), u"a tour of the sound system");
    // The system packs stay as they were, and the routes name them still.
    TCalyraProjectMessagePack guide(nullptr, u"Guide");
    ASSERT_TRUE(guide.LoadFromFile(guide.Name));
    EXPECT_EQ(guide.Messages[0].str(), u"the program's guide");
    EXPECT_EQ(p.GetRoute(0)->GetMessagePackName().str(), u"Sound System Tour");
    EXPECT_EQ(p.GetRoute(1)->GetMessagePackName().str(), u"english (system)");
    EXPECT_EQ(p.GetRoute(2)->GetMessagePackName().str(), u"Guide");
    EXPECT_EQ(p.GetRoute(3)->GetMessagePackName().str(), u"Deutsch (System)");
    EXPECT_EQ(p.GetRoute(4)->GetMessagePackName().str(), u"System");
    ASSERT_TRUE(p.CarriesMessagePack(u"Deutsch (System)"));
    EXPECT_EQ(p.GetCarriedMessagePack(u"Deutsch (System)")->Messages, std::vector<WideString>{u"from another installation"});
    ASSERT_TRUE(p.CarriesMessagePack(u"english (system)"));
    EXPECT_EQ(p.GetCarriedMessagePack(u"english (system)")->Name.str(), u"english (system)");
    EXPECT_EQ(p.GetCarriedMessagePack(u"english (system)")->Messages, std::vector<WideString>{u"an older copy"});
    EXPECT_FALSE(p.CarriesMessagePack(u"Guide"));
    // Saved and opened again, the texts are there still; the device's
    // configuration holds them.
    ASSERT_TRUE(p.Save());
    TCalyraProjectFile q(nullptr);
    q.SetFileName(p.GetFileName());
    shell.boxes.clear();
    ASSERT_TRUE(q.Load());
    EXPECT_TRUE(shell.boxes.empty()) << shell.boxes.front().Text.ToUtf8();
    ASSERT_TRUE(q.CarriesMessagePack(u"Deutsch (System)"));
    EXPECT_EQ(q.GetCarriedMessagePack(u"Deutsch (System)")->Messages, std::vector<WideString>{u"from another installation"});
    WideString error;
    ASSERT_TRUE(q.ExportDeviceConfiguration(WideString(project.path()), error));
    EXPECT_NE(FromUtf16Bytes(TempDir::read(project.file("calyra.xml"))).find(u"<Messages>from another installation</Messages>"),
              std::u16string::npos);
    EXPECT_EQ(PackFiles(), after);
}

// A pack named as one of the program's packs in another letter case is not
// one the program has: no file of exactly its name is there. Its texts are
// kept in the project (never written beside the program, where a look-up
// without regard to case would take it for the program's pack) through
// save, reopening and the device's configuration, also for a route before
// it that spells its name as the program's pack is spelt (names of a
// project's packs are one whatever their letter case); the program's own
// pack keeps its texts.
TEST_F(ProjectLoadPacks, APackNamedAsTheProgramsOwnInAnotherLetterCaseIsKept)
{
    for (const char *name : {"English (System)", "Guide"}) {
        TCalyraProjectMessagePack pack(nullptr, WideString::FromUtf8(name));
        pack.Messages = {u"shipped with the program"};
        ASSERT_TRUE(pack.SaveToFile(pack.Name));
        std::filesystem::permissions(program.file(std::string("Messages/") + name + ".lng"),
                                     std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    }
    const std::set<std::string> before = PackFiles();
    for (const char16_t *name : {u"english (system)", u"ENGLISH (SYSTEM)", u"English (system)", u"guide"}) {
        SCOPED_TRACE(WideString(name).ToUtf8());
        const std::vector<WideString> texts = {u"kept by the project"};
        const std::u16string programs = std::u16string(name) == u"guide" ? u"Guide" : u"English (System)";
        TCalyraProjectFile p(nullptr);
        p.SetFileName(WideString(project.write(
            "case.calyra",
            Document(RouteNaming(0, programs) + RouteNaming(1, name), Pack(name, u"kept by the project")))));
        shell.boxes.clear();
        ASSERT_TRUE(p.Load());
        EXPECT_TRUE(shell.boxes.empty()) << shell.boxes.front().Text.ToUtf8();
        EXPECT_EQ(p.GetRoute(1)->GetMessagePackName().str(), name);
        ASSERT_TRUE(p.CarriesMessagePack(name));
        EXPECT_EQ(p.GetCarriedMessagePack(name)->Messages, texts);
        ASSERT_TRUE(p.CarriesMessagePack(programs));
        EXPECT_EQ(p.GetCarriedMessagePack(programs)->Messages, texts);

        // Saved, opened again and saved again: the texts stay the project's.
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(p.Save());
            const std::u16string saved = FromUtf16Bytes(TempDir::read(project.file("case.calyra")));
            EXPECT_NE(saved.find(u"<Name>" + std::u16string(name) + u"</Name>"), std::u16string::npos);
            EXPECT_NE(saved.find(u"<Messages>kept by the project</Messages>"), std::u16string::npos);
            EXPECT_EQ(saved.find(u"shipped with the program"), std::u16string::npos);
            TCalyraProjectFile q(nullptr);
            q.SetFileName(p.GetFileName());
            ASSERT_TRUE(q.Load());
            ASSERT_TRUE(q.CarriesMessagePack(name));
            EXPECT_EQ(q.GetCarriedMessagePack(name)->Messages, texts);
            EXPECT_EQ(q.GetCarriedMessagePack(programs)->Messages, texts);
            WideString error;
            ASSERT_TRUE(q.ExportDeviceConfiguration(WideString(project.path()), error));
            const std::u16string device = FromUtf16Bytes(TempDir::read(project.file("calyra.xml")));
            EXPECT_NE(device.find(u"<Messages>kept by the project</Messages>"), std::u16string::npos);
            EXPECT_EQ(device.find(u"shipped with the program"), std::u16string::npos);
        }
        EXPECT_EQ(PackFiles(), before);
    }
    // The program's own pack, by its own name, is the program's.
    TCalyraProjectFile own(nullptr);
    own.SetFileName(WideString(project.write("own.calyra", Document(RouteNaming(0, u"English (System)"),
                                                                   Pack(u"English (System)", u"an older copy")))));
    ASSERT_TRUE(own.Load());
    EXPECT_FALSE(own.CarriesMessagePack(u"English (System)"));
    TCalyraProjectMessagePack system(nullptr, u"English (System)");
    ASSERT_TRUE(system.LoadFromFile(system.Name));
    EXPECT_EQ(system.Messages[0].str(), u"shipped with the program");
}

// A pack named as a system pack whose file beside the program is not the
// program's own (writable: imported or made by the user) is not passed over
// in its favour: a project's other texts under that name stay the project's,
// in whatever letter case the name comes.
TEST_F(ProjectLoadPacks, APackWhoseFileHereIsNotTheProgramsOwnKeepsItsTexts)
{
    for (const char16_t *name : {u"Deutsch (System)", u"deutsch (system)"}) {
        SCOPED_TRACE(WideString(name).ToUtf8());
        TCalyraProjectMessagePack here(nullptr, name);
        here.Messages = {u"the file beside the program"};
        ASSERT_TRUE(here.SaveToFile(here.Name));
        ASSERT_FALSE(IsMessagePackFileReadOnly(name));
        const std::set<std::string> before = PackFiles();

        TCalyraProjectFile p(nullptr);
        p.SetFileName(WideString(
            project.write("other.calyra", Document(RouteNaming(0, name), Pack(name, u"kept by the project")))));
        shell.boxes.clear();
        ASSERT_TRUE(p.Load());
        EXPECT_EQ(p.GetRoute(0)->GetMessagePackName().str(), name);
        ASSERT_TRUE(p.CarriesMessagePack(name));
        EXPECT_EQ(p.GetCarriedMessagePack(name)->Messages, std::vector<WideString>{u"kept by the project"});
        ASSERT_TRUE(p.Save());
        const std::u16string saved = FromUtf16Bytes(TempDir::read(project.file("other.calyra")));
        EXPECT_NE(saved.find(u"<Messages>kept by the project</Messages>"), std::u16string::npos);
        EXPECT_EQ(saved.find(u"the file beside the program"), std::u16string::npos);
        // The file beside the program is left as it was.
        TCalyraProjectMessagePack after(nullptr, name);
        ASSERT_TRUE(after.LoadFromFile(after.Name));
        EXPECT_EQ(after.Messages[0].str(), u"the file beside the program");
        EXPECT_EQ(PackFiles(), before);
        std::filesystem::remove(program.file("Messages/" + WideString(name).ToUtf8() + ".lng"));
    }
}
