// A project with message packs of its own, opened with Ctrl+O where the
// program's "Messages" folder is read-only (an installed program): the routes
// tab keeps the packs the routes name instead of putting the default pack in
// their place, its route dialog offers them, Ctrl+S writes the packs' texts
// into the file, and the project opens again the same. Run in a child process that sees the folder mounted
// read-only.
#include "editors/editrouteform.h"
#include "editors/frameeditroutes.h"
#include "model/messagepack.h"
#include "model/projectfile.h"
#include "model/projectroute.h"
#include "platform/files/hostpath.h"
#include "platform/registry/registry.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/stdctrls.h"
#include "shell/mainform/calyramanagermainform.h"
#include "tests/support/dialogdoubles.h"
#include "tests/support/programfolder.h"
#include "tests/support/scopedenv.h"
#include "tests/support/shelldoubles.h"
#include "tests/support/tempdir.h"
#include "tests/support/modalrun.h"
#include "tests/support/tmpfschild.h"
#include "tests/support/userinput.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTreeWidget>
#include <QWidget>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::u16string RouteNaming(int Slot, const std::u16string &Pack)
{
    const std::u16string n = WideString(IntToStr(Slot)).str();
    return u"\t<Route>\r\n\t\t<Index>" + n + u"</Index>\r\n\t\t<Label>R" + n + u"</Label>\r\n\t\t<Messages>" + Pack +
           u"</Messages>\r\n\t</Route>\r\n";
}

// A project whose two routes name its own pack "Guide" and the system pack.
std::string Document()
{
    const std::u16string text =
        u"<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\"?>\r\n<CALYRA_PROJECT>\r\n\t<VER>5.0.0.8</VER>\r\n" +
        RouteNaming(0, u"Guide") + RouteNaming(1, u"English (System)") +
        u"\t<MessagePack>\r\n\t\t<Name>Guide</Name>\r\n\t\t<Messages>Welcome to the guide</Messages>\r\n"
        u"\t\t<Messages>Press a number</Messages>\r\n\t</MessagePack>\r\n</CALYRA_PROJECT>\r\n";
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes += char(c & 0xFF);
        bytes += char(c >> 8);
    }
    return bytes;
}

void SendKey(QWidget *Target, int Key, Qt::KeyboardModifiers Modifiers)
{
    QKeyEvent down(QEvent::KeyPress, Key, Modifiers);
    QCoreApplication::sendEvent(Target, &down);
    QKeyEvent up(QEvent::KeyRelease, Key, Modifiers);
    QCoreApplication::sendEvent(Target, &up);
}

std::vector<std::string> PackColumn()
{
    std::vector<std::string> packs;
    TListItems *items = FrameEditRoutes->TntListViewRoutes->GetItems();
    for (int i = 0; i < items->Count(); ++i)
        packs.push_back(items->GetItem(i)->GetSubItems()->Get(0).ToUtf8());
    return packs;
}

} // namespace

// Run by the next test in a child process that sees the program's "Messages"
// folder read-only. The program folder (CALYRA_PROGRAM_DIR) and the project
// (CALYRA_CHILD_PROJECT) come from the parent.
TEST(MainFormPacksChild, DISABLED_OpenSaveAndOpenAgain)
{
    const char *projectFile = std::getenv("CALYRA_CHILD_PROJECT");
    ASSERT_TRUE(projectFile);
    TempDir config;
    registry::SetFolder(config.path());
    ShellDoubles shell;
    DialogDoubles dialogs;
    auto *form = new TCalyraManagerMainForm(nullptr);
    CalyraManagerMainForm = form;
    TTranslationEngine *formEngine = TranslationEngine;
    shell.engine.EchoKey = true;
    TranslationEngine = &shell.engine;
    form->Show();
    QCoreApplication::processEvents();

    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open ? "opened again" : "opened");
        shell.boxes.clear();
        dialogs.ChooseFile(WideString::FromUtf8(projectFile));
        SendKey(form->Widget(), Qt::Key_O, Qt::ControlModifier);
        QCoreApplication::processEvents();
        ASSERT_EQ(ProjectFile->GetFileName(), WideString::FromUtf8(projectFile));
        // One message about the pack kept in the project, none about packs
        // not found or replaced.
        ASSERT_EQ(shell.boxes.size(), 1u);
        EXPECT_EQ(shell.boxes[0].Text.str(), u"MessagePacksNotStored '" +
                                                 WideString::FromUtf8(hostpath::ProgramFolder()).str() +
                                                 u"/Messages'.\r\n\r\nGuide  (Read-only file system)");
        EXPECT_EQ(PackColumn(), (std::vector<std::string>{"Guide", "English (System)"}));
        EXPECT_EQ(ProjectFile->GetRoute(0)->GetMessagePackName(), WideString(u"Guide"));

        if (open == 0) {
            // The route dialog of the routes tab: the route is renamed, another
            // pack picked and its own pack picked again, then OK.
            form->CalyraManagerMainTab->SetActiveTab(1);
            form->CalyraManagerMainTabTabActivated(form->CalyraManagerMainTab, 1);
            bool acted = false;
            SetEditRouteFormHook([&acted](TEditRouteForm *f) {
                return testsupport::RunModalActing(f, [f, &acted] {
                    acted = true;
                    EXPECT_EQ(f->ComboBoxExVisitorMessages->GetText().ToUtf8(), "Guide");
                    ASSERT_GT(f->GetPackTexts()->Count(), 0);
                    EXPECT_EQ(f->GetPackTexts()->Get(0).ToUtf8(), "Welcome to the guide");
                    auto *combo = userinput::Inner<QComboBox>(f->ComboBoxExVisitorMessages);
                    EXPECT_TRUE(userinput::ChooseItem(combo, QStringLiteral("English (System)")));
                    EXPECT_TRUE(userinput::ChooseItem(combo, QStringLiteral("Guide")));
                    userinput::Type(f->TntEditRouteName, QStringLiteral("X"));
                    userinput::Click(f->CalyraManagerButtonOk);
                });
            });
            userinput::ClickRow(userinput::Inner<QTreeWidget>(FrameEditRoutes->TntListViewRoutes), 0);
            userinput::Click(FrameEditRoutes->CalyraManagerButtonModifyRoute);
            SetEditRouteFormHook(nullptr);
            EXPECT_TRUE(acted);
            EXPECT_EQ(ProjectFile->GetRoute(0)->GetLabel(), WideString(u"R0X"));
            EXPECT_EQ(ProjectFile->GetRoute(0)->GetMessagePackName(), WideString(u"Guide"));
            EXPECT_TRUE(shell.boxes.size() == 1u) << shell.boxes.back().Text.ToUtf8();
        }

        shell.boxes.clear();
        ProjectFile->SetModified();
        SendKey(form->Widget(), Qt::Key_S, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_TRUE(shell.boxes.empty()) << shell.boxes.front().Text.ToUtf8();
        EXPECT_FALSE(ProjectFile->IsModified());
        const std::string saved = TempDir::read(projectFile);
        std::u16string text;
        for (size_t i = 2; i + 1 < saved.size(); i += 2)
            text += char16_t(uint8_t(saved[i]) | (uint8_t(saved[i + 1]) << 8));
        EXPECT_NE(text.find(u"<Name>Guide</Name>\r\n\t\t<Messages>Welcome to the guide</Messages>\r\n\t\t<Messages>"
                            u"Press a number</Messages>"),
                  std::u16string::npos);
        EXPECT_NE(text.find(u"<Label>R0X</Label>\r\n\t\t<Messages>Guide</Messages>"), std::u16string::npos);
    }
    TranslationEngine = formEngine;
    delete form;
    CalyraManagerMainForm = nullptr;
    registry::SetFolder(std::string());
}

TEST(MainFormPacks, ARouteKeepsItsPackWhenTheMessagesFolderIsReadOnly)
{
    TempDir dir;
    // A program folder of the test's own: the build's pictures, sounds and
    // fonts, and a "Messages" folder with the system pack only.
    const std::string program = dir.file("program");
    programfolder::Make(program);
    {
        ScopedEnv here("CALYRA_PROGRAM_DIR", program);
        TCalyraProjectMessagePack system(nullptr, u"English (System)");
        system.Messages = {u"Welcome"};
        ASSERT_TRUE(system.SaveToFile(system.Name));
        ASSERT_EQ(::chmod((program + "/Messages/English (System).lng").c_str(), 0444), 0);
    }
    const std::string projectFile = dir.write("tour.calyra", Document());
    ReadOnlyFolderChildTest child("MainFormPacksChild.DISABLED_OpenSaveAndOpenAgain",
                                  {{"CALYRA_PROGRAM_DIR", program}, {"CALYRA_CHILD_PROJECT", projectFile}},
                                  dir.file("child.out"), program + "/Messages");
    if (!child.ExpectPassed(120000))
        GTEST_SKIP() << child.WhyNotRun();
    // Nothing was written into the folder.
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(program + "/Messages"))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"English (System).lng"});
}
