// A message pack edited in two windows of the program, each a process of its
// own: the first window opens the pack in the message editor (Modify... of
// the route dialog's pack menu); meanwhile the second window changes the
// same pack and saves it. The first window's OK then does not replace the
// second's pack unasked: Yes replaces it, No saves the first window's
// messages as a pack of another name, Cancel writes nothing and leaves them
// in the editor. The second window's next Ctrl+S writes into its project the
// pack as its file holds it then.
#include "components/calyramanagerbutton.h"
#include "components/calyravalueeditor.h"
#include "dialogs/messageboxform.h"
#include "editors/editrouteform.h"
#include "editors/frameeditroutes.h"
#include "editors/messageeditorform.h"
#include "model/messagepack.h"
#include "model/projectfile.h"
#include "model/projectroute.h"
#include "platform/registry/registry.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win/msgbox.h"
#include "shell/mainform/calyramanagermainform.h"
#include "tests/support/childtest.h"
#include "tests/support/englishpack.h"
#include "tests/support/messageboxwatch.h"
#include "tests/support/messagetyping.h"
#include "tests/support/dialogdoubles.h"
#include "tests/support/modalrun.h"
#include "tests/support/programfolder.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/scopedenv.h"
#include "tests/support/shelldoubles.h"
#include "tests/support/tempdir.h"
#include "tests/support/userinput.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTreeWidget>
#include <QXmlStreamReader>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

WideString W(const std::string &s) { return WideString::FromUtf8(s); }

// Makes the file Path, which the other process waits for.
void Touch(const std::string &Path) { std::ofstream(Path) << "here"; }

// The first message of pack Name as its file holds it.
std::string FirstMessage(const std::string &Name)
{
    TCalyraProjectMessagePack pack(nullptr, W(Name));
    if (!pack.LoadFromFile(W(Name)))
        return "(no pack)";
    return pack.Messages.empty() ? std::string() : pack.Messages[0].ToUtf8();
}

// The first message of each pack that the project file Path carries, by
// pack name, read by Qt's XML reader.
std::map<std::string, std::string> ProjectPacks(const std::string &Path)
{
    QFile file(QString::fromStdString(Path));
    std::map<std::string, std::string> packs;
    if (!file.open(QIODevice::ReadOnly))
        return {{"(unreadable)", Path}};
    QXmlStreamReader xml(&file);
    std::string name;
    bool inPack = false, first = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QStringLiteral("MessagePack")) {
            inPack = true;
            first = true;
            name.clear();
        } else if (xml.isEndElement() && xml.name() == QStringLiteral("MessagePack")) {
            inPack = false;
        } else if (inPack && xml.isStartElement() && xml.name() == QStringLiteral("Name")) {
            name = xml.readElementText().toStdString();
        } else if (inPack && xml.isStartElement() && xml.name() == QStringLiteral("Messages")) {
            const std::string text = xml.readElementText().toStdString();
            if (first)
                packs[name] = text;
            first = false;
        }
    }
    if (xml.hasError())
        return {{"(not XML)", xml.errorString().toStdString()}};
    return packs;
}

// One window of the program: the main window over the recording doubles,
// the keys of the texts shown in place of the texts.
class Window {
public:
    Window()
    {
        registry::SetFolder(config.path());
        shell.engine.EchoKey = true;
        form = new TCalyraManagerMainForm(nullptr);
        CalyraManagerMainForm = form;
        formEngine = TranslationEngine;
        TranslationEngine = &shell.engine;
        form->Show();
        QCoreApplication::processEvents();
    }
    ~Window()
    {
        SetPopupMenuBackend({});
        SetMessageEditorHook(nullptr);
        SetEditRouteFormHook(nullptr);
        TranslationEngine = formEngine;
        delete form;
        CalyraManagerMainForm = nullptr;
        registry::SetFolder(std::string());
    }

    // Ctrl+O on Project.
    void open(const std::string &Project)
    {
        dialogs.ChooseFile(W(Project));
        userinput::Key(form->Widget(), Qt::Key_O, Qt::ControlModifier);
        ASSERT_EQ(ProjectFile->GetFileName().ToUtf8(), Project);
        shell.boxes.clear();
    }
    // The routes tab (Alt+F7), the first route's dialog (Modify) and in it
    // Modify... of the pack menu, opened with its "..." button; InEditor
    // acts in the message editor, each time it shows, and must close it.
    // The route dialog is closed with Cancel afterwards.
    void modifyPack(const std::function<void(TMessageEditorForm *, int)> &InEditor)
    {
        userinput::Key(form->Widget(), Qt::Key_F7, Qt::AltModifier);
        ASSERT_EQ(form->CalyraManagerMainTab->GetActiveTab(), 1);
        SetPopupMenuBackend([](TPopupMenu *Menu, int, int) -> TMenuItem * {
            TMenuItem *items = Menu->GetItems();
            for (int i = 0; i < items->Count(); ++i)
                if (items->GetItem(i)->GetName() == WideString(u"PopupItemModify"))
                    return items->GetItem(i);
            return nullptr;
        });
        int shown = 0;
        SetMessageEditorHook([&](TMessageEditorForm *e) {
            const int n = shown++;
            return testsupport::RunModalActing(e, [&InEditor, e, n] { InEditor(e, n); }, 120000);
        });
        bool acted = false;
        SetEditRouteFormHook([&](TEditRouteForm *f) {
            return testsupport::RunModalActing(
                f,
                [&, f] {
                    acted = true;
                    routePack = f->ComboBoxExVisitorMessages->GetText().ToUtf8();
                    userinput::Click(f->TntButtonEditMessages);
                    routePackAfter = f->ComboBoxExVisitorMessages->GetText().ToUtf8();
                    userinput::Click(f->CalyraManagerButtonCancel);
                },
                120000);
        });
        userinput::ClickRow(userinput::Inner<QTreeWidget>(FrameEditRoutes->TntListViewRoutes), 0);
        userinput::Click(FrameEditRoutes->CalyraManagerButtonModifyRoute);
        SetEditRouteFormHook(nullptr);
        SetMessageEditorHook(nullptr);
        SetPopupMenuBackend({});
        editorShown = shown;
        EXPECT_TRUE(acted);
    }
    std::vector<std::string> boxes() const
    {
        std::vector<std::string> t;
        for (const MessageBoxCall &b : shell.boxes)
            t.push_back(b.Text.ToUtf8());
        return t;
    }

    TempDir config;
    ShellDoubles shell;
    DialogDoubles dialogs;
    TCalyraManagerMainForm *form = nullptr;
    TTranslationEngine *formEngine = nullptr;
    // The route dialog's pack before and after the pack command.
    std::string routePack, routePackAfter;
    int editorShown = 0;
};

} // namespace

// Run by the test below in a child process: the second window. It opens the
// project (CALYRA_CHILD_PROJECT), changes the first message of the route's
// pack to CALYRA_CHILD_TEXT and saves the pack, then tells so by making the
// file CALYRA_CHILD_SAVED, waits for the file CALYRA_CHILD_GO and saves its
// project with Ctrl+S. The program folder (CALYRA_PROGRAM_DIR) is the
// parent's.
TEST(PackChangedOnDiskChild, DISABLED_ChangeThePackThenSaveTheProject)
{
    const char *project = std::getenv("CALYRA_CHILD_PROJECT");
    const char *text = std::getenv("CALYRA_CHILD_TEXT");
    const char *saved = std::getenv("CALYRA_CHILD_SAVED");
    const char *go = std::getenv("CALYRA_CHILD_GO");
    ASSERT_TRUE(project && text && saved && go);
    Window second;
    second.open(project);
    second.modifyPack([text](TMessageEditorForm *e, int) {
        messagetyping::TypeFirstMessage(e, QString::fromUtf8(text));
        userinput::Click(e->TntButtonOk);
    });
    EXPECT_EQ(second.boxes(), std::vector<std::string>{"MessagePackModified"});
    EXPECT_EQ(FirstMessage("Guide"), text);
    Touch(saved);
    ASSERT_TRUE(testsupport::PumpUntil([go] { return fs::exists(go); }, 120000));
    second.shell.boxes.clear();
    userinput::Key(second.form->Widget(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(second.boxes(), std::vector<std::string>{});
    EXPECT_FALSE(ProjectFile->IsModified());
}

TEST(PackChangedOnDisk, ThePackAnotherWindowSavedIsNotReplacedUnasked)
{
    TempDir dir;
    // A program folder of the test's own, with the build's pictures, sounds,
    // fonts and language packs, and the pack "Guide"; the second window uses
    // it too.
    const std::string program = dir.file("program");
    programfolder::Make(program);
    ScopedEnv here("CALYRA_PROGRAM_DIR", program);

    struct Case {
        const char *what;
        int answer;
        std::string guide;      // the first message of "Guide" afterwards
        std::string mine;       // of "Guide mine" ("(no pack)": none)
        std::vector<std::string> boxes;
        std::string routePack;  // the route dialog's pack afterwards
        int editorShown;
    } cases[] = {
        {"Cancel", IDCANCEL, "Theirs", "(no pack)", {"MessagePackChangedOnDisk"}, "Guide", 2},
        {"Yes", IDYES, "Mine", "(no pack)", {"MessagePackChangedOnDisk", "MessagePackModified"}, "Guide", 1},
        {"No", IDNO, "Theirs", "Mine", {"MessagePackChangedOnDisk", "MessagePackRenamed"}, "Guide mine", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(program + "/Messages/Guide mine.lng");
        const std::string tour = dir.file(std::string("tour-") + c.what + ".calyra");
        {
            TCalyraProjectMessagePack guide(nullptr, u"Guide");
            guide.Messages = {u"Welcome", u"Press a number"};
            ASSERT_TRUE(guide.SaveToFile(guide.Name));
            TCalyraProjectFile first(nullptr);
            first.SetFileName(W(tour));
            auto *route = new TCalyraProjectRoute(&first, u"Garden");
            route->SetMessagePackName(u"Guide");
            ASSERT_TRUE(first.SetRoute(0, route));
            ASSERT_TRUE(first.Save());
        }
        ASSERT_EQ(ProjectPacks(tour), (std::map<std::string, std::string>{{"Guide", "Welcome"}}));

        Window window;
        window.open(tour);
        const std::string saved = dir.file(std::string("saved-") + c.what);
        const std::string go = dir.file(std::string("go-") + c.what);
        ChildTest second("PackChangedOnDiskChild.DISABLED_ChangeThePackThenSaveTheProject",
                         {{"CALYRA_CHILD_PROJECT", tour},
                          {"CALYRA_CHILD_TEXT", "Theirs"},
                          {"CALYRA_CHILD_SAVED", saved},
                          {"CALYRA_CHILD_GO", go}},
                         dir.file(std::string("second-") + c.what + ".out"));
        window.shell.answers = {c.answer};
        window.dialogs.inputAnswers = {WideString(u"Guide mine")};
        bool waited = false;
        window.modifyPack([&](TMessageEditorForm *e, int n) {
            if (n > 0) {
                // Shown again after Cancel: the first window's messages are
                // still there, unwritten; the Cancel button drops them.
                EXPECT_EQ(e->CalyraValueEditor->GetValues()->Get(0).ToUtf8(), "Mine");
                userinput::Click(e->TntButtonCancel);
                return;
            }
            messagetyping::TypeFirstMessage(e, QStringLiteral("Mine"));
            // The second window changes the pack and saves it meanwhile.
            waited = testsupport::PumpUntil([&] { return fs::exists(saved) || !second.Running(); }, 120000);
            userinput::Click(e->TntButtonOk);
        });
        ASSERT_TRUE(waited);
        ASSERT_TRUE(fs::exists(saved)) << second.Output();

        // Asked, with the hold of a question whose answer cannot be undone.
        ASSERT_EQ(window.boxes().size(), c.boxes.size()) << ::testing::PrintToString(window.boxes());
        EXPECT_EQ(window.shell.boxes[0].Text.str(),
                  u"MessagePackChangedOnDisk 'Guide'.\r\n\r\nReplaceChangedMessagePack");
        EXPECT_EQ(window.shell.boxes[0].CaptionKey.str(), u"MessagePackChanged");
        EXPECT_EQ(window.shell.boxes[0].Flags, MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON3 | MB_HOLDANSWER);
        for (size_t i = 1; i < c.boxes.size(); ++i)
            EXPECT_EQ(window.shell.boxes[i].Text.ToUtf8(), c.boxes[i]);
        EXPECT_EQ(window.editorShown, c.editorShown);
        EXPECT_EQ(window.routePack, "Guide");
        EXPECT_EQ(window.routePackAfter, c.routePack);
        EXPECT_EQ(FirstMessage("Guide"), c.guide);
        EXPECT_EQ(FirstMessage("Guide mine"), c.mine);

        // The second window's next Ctrl+S carries the pack as its file
        // holds it now.
        Touch(go);
        ASSERT_TRUE(second.WaitFor(120000)) << second.Output();
        EXPECT_TRUE(second.Succeeded()) << second.Output();
        EXPECT_EQ(ProjectPacks(tour), (std::map<std::string, std::string>{{"Guide", c.guide}}));
    }
}

// The question as the English pack words it, in the program's own box over
// the route dialog: saved as screenshots/packchanged-question.png. Its
// Cancel button, clicked, writes nothing and shows the editor again.
TEST(PackChangedOnDiskBox, TheQuestionInTheProgramsBox)
{
    TempDir dir;
    const std::string program = dir.file("program");
    programfolder::Make(program);
    ScopedEnv here("CALYRA_PROGRAM_DIR", program);
    testsupport::EnglishPack english;
    TCalyraProjectMessagePack guide(nullptr, u"Museum guide");
    guide.Messages = {u"Welcome"};
    ASSERT_TRUE(guide.SaveToFile(guide.Name));

    TEditRouteForm form(nullptr);
    ASSERT_TRUE(form.SelectPack(u"Museum guide"));
    form.PackSelected();
    int shown = 0;
    SetMessageEditorHook([&shown](TMessageEditorForm *e) {
        const int n = shown++;
        return testsupport::RunModalActing(e, [e, n] {
            if (n > 0) {
                userinput::Click(e->TntButtonCancel);
                return;
            }
            TCalyraProjectMessagePack other(nullptr, u"Museum guide");
            other.Messages = {u"Theirs"};
            EXPECT_TRUE(other.SaveToFile(other.Name));
            messagetyping::TypeFirstMessage(e, QStringLiteral("Mine"));
            userinput::Click(e->TntButtonOk);
        });
    });
    InstallShellDialogs();
    std::vector<WideString> texts, captions;
    std::vector<WideString> buttons;
    const int unanswered = testsupport::WatchMessageBoxes(
        [&] { form.PopupItemModify->Click(); },
        [&](TMessageBoxForm *box) {
            texts.push_back(box->TntLabelText->GetCaption());
            captions.push_back(box->TntLabelCaption->GetCaption());
            for (TCalyraManagerButton *b : box->Buttons)
                if (b && b->GetVisible())
                    buttons.push_back(b->GetCaption());
            QDir().mkpath(CALYRA_SCREENSHOT_DIR);
            box->Widget()->grab().save(QString(CALYRA_SCREENSHOT_DIR) + "/packchanged-question.png");
            userinput::Click(box->Buttons[2]);
        });
    SetMessageEditorHook(nullptr);
    SetMessageBoxBackend({});
    EXPECT_EQ(unanswered, 0);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].ToUtf8(),
              "Another window of the program, or another program, has changed this message pack since this window "
              "read it: 'Museum guide'.\r\n\r\nDo you want to replace it with the messages of this window? What the "
              "pack holds now is then lost.\r\nYes: replace it.\r\nNo: save these messages as a pack of another "
              "name.\r\nCancel: do not save; the messages stay open in the editor.");
    EXPECT_EQ(captions[0].ToUtf8(), "Message pack changed");
    EXPECT_EQ(buttons.size(), 3u);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(FirstMessage("Museum guide"), "Theirs");
}
