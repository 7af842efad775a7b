// The pack commands of the route dialog that write what the message editor
// holds (Modify, Add new, Duplicate) replace unasked only the pack file they
// read, as it was read, or nothing: a file another window of the program or
// another program saved in its place since, changed or put there (a rename,
// a link), or saved under the new name, is asked about first. Yes replaces
// it, No saves the messages as a pack of another name, Cancel writes
// nothing and shows the editor again with the messages.
#include "tests/editors/routesfixture.h"

#include "components/calyravalueeditor.h"
#include "editors/messageeditorform.h"
#include "model/messagepack.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stringlist.h"
#include "platform/win/msgbox.h"
#include "tests/support/messagetyping.h"
#include "tests/support/modalrun.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;

namespace {

// Clicks the first message, types Text over it, ends the edit with Return
// and presses OK, as a person does.
void TypeFirstMessageAndOk(TMessageEditorForm *Editor, const QString &Text)
{
    messagetyping::TypeFirstMessage(Editor, Text);
    userinput::Click(Editor->TntButtonOk);
}

// The first message of pack Name as its file holds it.
std::string FirstMessage(const std::string &Name)
{
    TCalyraProjectMessagePack pack(nullptr, WideString::FromUtf8(Name));
    if (!pack.LoadFromFile(pack.Name))
        return "(no pack)";
    return pack.Messages[0].ToUtf8();
}

timespec ModifiedAt(const std::string &Path)
{
    struct stat st {};
    ::stat(Path.c_str(), &st);
    return st.st_mtim;
}

void SetModified(const std::string &Path, timespec When)
{
    const timespec times[2] = {When, When};
    ::utimensat(AT_FDCWD, Path.c_str(), times, 0);
}

class PackChanged : public RoutesFixture {
protected:
    ~PackChanged() override { SetMessageEditorHook(nullptr); }

    // The person in front of the message editor: the act of its n-th
    // showing, which must close it (the Cancel button when there is none).
    std::vector<std::function<void(TMessageEditorForm *)>> editorActs;
    int editorShown = 0;
    void ActInEditors()
    {
        editorShown = 0;
        SetMessageEditorHook([this](TMessageEditorForm *e) {
            const size_t n = size_t(editorShown++);
            return testsupport::RunModalActing(e, [this, e, n] {
                if (n < editorActs.size())
                    editorActs[n](e);
                else
                    userinput::Click(e->TntButtonCancel);
            });
        });
    }
    std::vector<std::string> boxTexts() const
    {
        std::vector<std::string> t;
        for (const MessageBoxCall &b : shell.boxes)
            t.push_back(b.Text.ToUtf8());
        return t;
    }
    static std::string Question(const char *Key, const std::string &Pack)
    {
        return std::string("[Warnings::") + Key + "] '" + Pack + "'.\r\n\r\n[Warnings::ReplaceChangedMessagePack]";
    }
};

} // namespace

// Modify: what another program did to the pack file while it was open in
// the editor decides whether OK asks. A file that went is written unasked,
// as nothing is lost; a folder in its place is asked about, and Yes is then
// told that the pack could not be saved.
TEST_F(PackChanged, ModifyAsksWhenThePackFileIsNotTheFileItRead)
{
    const std::string pack = folder.file("Messages/Guide.lng");
    const std::string theirs = PackBytes({u"Theirs", u"b"});
    struct Case {
        const char *what;
        std::function<void()> change;  // what the other program does
        bool asked;
        int answer;
        std::string first;  // the pack's first message afterwards
        int shown;          // how often the editor showed
    } cases[] = {
        {"nothing", [] {}, false, 0, "Mine", 1},
        {"saved anew by another window",
         [] {
             TCalyraProjectMessagePack other(nullptr, u"Guide");
             other.Messages = {u"Theirs"};
             ASSERT_TRUE(other.SaveToFile(other.Name));
         },
         true, IDCANCEL, "Theirs", 2},
        {"written into, its time later",
         [&] {
             timespec at = ModifiedAt(pack);
             std::fstream(pack, std::ios::in | std::ios::out | std::ios::binary) << theirs;
             at.tv_sec += 1;
             SetModified(pack, at);
         },
         true, IDYES, "Mine", 1},
        {"another file of its size and time renamed over it",
         [&] {
             const std::string other = folder.write("elsewhere/Guide.lng", theirs);
             SetModified(other, ModifiedAt(pack));
             fs::rename(other, pack);
         },
         true, IDCANCEL, "Theirs", 2},
        {"a link put in its place",
         [&] {
             const std::string other = folder.write("elsewhere/Linked.lng", theirs);
             SetModified(other, ModifiedAt(pack));
             fs::remove(pack);
             fs::create_symlink(other, pack);
         },
         true, IDCANCEL, "Theirs", 2},
        {"gone", [&] { fs::remove(pack); }, false, 0, "Mine", 1},
        {"a folder in its place",
         [&] {
             fs::remove(pack);
             fs::create_directories(pack + "/x");
         },
         true, IDYES, "(no pack)", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(pack);
        fs::remove_all(folder.file("elsewhere"));
        WritePack("Guide", {u"Welcome", u"b"});
        TEditRouteForm form(nullptr);
        ASSERT_TRUE(form.SelectPack(u"Guide"));
        form.PackSelected();
        shell.boxes.clear();
        shell.answers = {c.answer};
        editorActs = {[&](TMessageEditorForm *e) {
                          c.change();
                          TypeFirstMessageAndOk(e, QStringLiteral("Mine"));
                      },
                      [](TMessageEditorForm *e) {
                          // Again, with the messages as they were typed.
                          EXPECT_EQ(e->CalyraValueEditor->GetValues()->Get(0).ToUtf8(), "Mine");
                          userinput::Click(e->TntButtonCancel);
                      }};
        ActInEditors();
        form.PopupItemModify->Click();
        EXPECT_EQ(editorShown, c.shown);
        EXPECT_EQ(FirstMessage("Guide"), c.first);
        std::vector<std::string> boxes;
        if (c.asked)
            boxes.push_back(Question("MessagePackChangedOnDisk", "Guide"));
        if (c.first == "Mine")
            boxes.push_back("[Info::MessagePackModified]");
        else if (c.answer == IDYES)
            boxes.push_back("[Errors::CannotSaveMessagePack]");
        EXPECT_EQ(boxTexts(), boxes);
        if (c.asked) {
            EXPECT_EQ(shell.boxes[0].CaptionKey.ToUtf8(), "MessagePackChanged");
            EXPECT_EQ(shell.boxes[0].Flags, MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON3 | MB_HOLDANSWER);
        }
        EXPECT_EQ(form.ComboBoxExVisitorMessages->GetText().ToUtf8(), "Guide");
        if (std::string("a link put in its place") == c.what) {
            EXPECT_TRUE(fs::is_symlink(pack));
        }
    }
}

// The window's own saves of a pack, one Modify after another, never ask.
TEST_F(PackChanged, TheWindowsOwnModifiesNeverAsk)
{
    WritePack("Guide", {u"Welcome", u"b"});
    TEditRouteForm form(nullptr);
    ASSERT_TRUE(form.SelectPack(u"Guide"));
    form.PackSelected();
    for (const char *text : {"One", "Two", "Three"}) {
        SCOPED_TRACE(text);
        shell.boxes.clear();
        editorActs = {[text](TMessageEditorForm *e) { TypeFirstMessageAndOk(e, QString::fromUtf8(text)); }};
        ActInEditors();
        form.PopupItemModify->Click();
        EXPECT_EQ(boxTexts(), std::vector<std::string>{"[Info::MessagePackModified]"});
        EXPECT_EQ(FirstMessage("Guide"), text);
    }
}

// Add new and Duplicate: another window saves a pack under the new name
// while the editor is open. Yes replaces it; No asks for another name and
// saves there (a name question cancelled goes back to the editor); Cancel
// shows the editor again, whose Escape still asks before it drops the
// messages.
TEST_F(PackChanged, ANewNameTakenMeanwhileIsAskedAbout)
{
    struct Case {
        const char *what;
        bool duplicate;
        std::deque<int> answers;
        std::deque<std::optional<WideString>> names;  // after the new name
        std::vector<std::function<void(TMessageEditorForm *)>> laterActs;
        std::map<std::string, std::string> packs;     // first messages afterwards
        std::vector<std::string> boxes;
        std::string selected;
    };
    auto escape = [](TMessageEditorForm *e) {
        EXPECT_EQ(e->CalyraValueEditor->GetValues()->Get(0).ToUtf8(), "Mine");
        userinput::Key(e->CalyraValueEditor->TextBox(), Qt::Key_Escape);
    };
    auto ok = [](TMessageEditorForm *e) { userinput::Click(e->TntButtonOk); };
    const std::string exists = Question("MessagePackFileExists", "New");
    const Case cases[] = {
        {"Add, Yes", false, {IDYES}, {}, {}, {{"New", "Mine"}}, {exists, "[Info::MessagePackSaved]"}, "New"},
        {"Duplicate, No",
         true,
         {IDNO},
         {WideString(u"New 3")},
         {},
         {{"New", "Theirs"}, {"New 3", "Mine"}},
         {exists, "[Info::MessagePackRenamed]"},
         "New 3"},
        {"Add, No, the name question cancelled, then OK and Yes",
         false,
         {IDNO, IDYES},
         {std::nullopt},
         {ok},
         {{"New", "Mine"}, {"New 2", "(no pack)"}},
         {exists, exists, "[Info::MessagePackSaved]"},
         "New"},
        {"Add, Cancel, then Escape and Yes",
         false,
         {IDCANCEL, IDYES},
         {},
         {escape},
         {{"New", "Theirs"}},
         {exists, "[Warnings::DropMessageChanges]"},
         "Old"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const char *name : {"New", "New 2", "New 3"})
            fs::remove(folder.file(std::string("Messages/") + name + ".lng"));
        WritePack("Old", {u"Welcome"});
        TEditRouteForm form(nullptr);
        ASSERT_TRUE(form.SelectPack(u"Old"));
        form.PackSelected();
        shell.boxes.clear();
        shell.answers = c.answers;
        dialogs.inputs.clear();
        dialogs.inputAnswers = {WideString(u"New")};
        for (const auto &n : c.names)
            dialogs.inputAnswers.push_back(n);
        editorActs = {[&](TMessageEditorForm *e) {
            WritePack("New", {u"Theirs"});
            TypeFirstMessageAndOk(e, QStringLiteral("Mine"));
        }};
        for (const auto &act : c.laterActs)
            editorActs.push_back(act);
        ActInEditors();
        (c.duplicate ? form.PopupItemDuplicate : form.PopupItemAdd)->Click();
        for (const auto &[name, first] : c.packs)
            EXPECT_EQ(FirstMessage(name), first) << name;
        EXPECT_EQ(boxTexts(), c.boxes);
        EXPECT_EQ(editorShown, int(1 + c.laterActs.size()));
        EXPECT_EQ(form.ComboBoxExVisitorMessages->GetText().ToUtf8(), c.selected);
        // The name asked after No starts from a free one.
        if (!c.names.empty()) {
            ASSERT_EQ(dialogs.inputs.size(), 2u);
            EXPECT_EQ(dialogs.inputs[1].Value.ToUtf8(), "New 2");
        }
    }
}
