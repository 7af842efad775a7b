// The main window's menus, shortcuts and project commands: the item buttons
// made on the popup form at each opening, the actions their tags reach, the
// popup hidden by Escape, deactivation and a click; the shortcut table (also
// during a transfer); New, OpenProject, the save rule, drops, Help, F5 and
// the re-translation.
#include "components/droptargets.h"
#include "components/zerlingdiplusimage.h"
#include "editors/frameeditroutes.h"
#include "editors/frameprojectsummary.h"
#include "editors/projectsynchronizer.h"
#include "platform/vcl/comctrls.h"
#include "model/projectfile.h"
#include "model/nativerecords.h"
#include "model/projectroute.h"
#include "platform/files/hostpath.h"
#include "platform/files/safefile.h"
#include "platform/process/launcher.h"
#include "platform/registry/registry.h"
#include "platform/vcl/actnlist.h"
#include "platform/vcl/appevnts.h"
#include "platform/vcl/appexception.h"
#include "platform/vcl/dialogctrls.h"
#include "platform/vcl/stdctrls.h"
#include "shell/mainform/calyramanagermainform.h"
#include "shell/mainform/calyramanagerpopup.h"
#include "services/mainmessages.h"
#include "shell/mainform/secondaryforms.h"
#include "tests/support/dialogdoubles.h"
#include "tests/support/stubdesktop.h"
#include "tests/support/scopedenv.h"
#include "tests/support/shelldoubles.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Fixture for the main window's menu tests: SetUp puts a new main form and a new popup form into
// the globals the form code reaches them through, and TearDown frees both and resets those
// globals. Each test gets a registry folder inside its own temporary directory, and the shell
// doubles answer the questions and record the message boxes.
class MainMenus : public ::testing::Test {
protected:
    // The registry folder is set before the form is built, so any setting the form touches during
    // a test lands in m_config's temporary folder rather than a shared one.
    void SetUp() override
    {
        registry::SetFolder(m_config.path());
        form = new TCalyraManagerMainForm(nullptr);
        CalyraManagerMainForm = form;
        CalyraManagerFormPopup = new TCalyraManagerFormPopup(nullptr);
        // Keeps the engine that is current once the form exists, so TearDown can put it back. With
        // EchoKey set, the tests can compare captions and messages against bare keys such as
        // "FileMenuItemNew" or "DefaultProject".
        m_formEngine = TranslationEngine;
        shell.engine.EchoKey = true;
        TranslationEngine = &shell.engine;
        // Reads the current application exception handler by swapping in an empty one and putting
        // the old one straight back. m_savedHandler ends up holding a copy, and the handler in
        // force is unchanged.
        m_savedHandler = SetApplicationExceptionHandler({});
        SetApplicationExceptionHandler(m_savedHandler);
    }
    void TearDown() override
    {
        // The popup is freed first and its global set to null, so no later test can reach a freed
        // popup through CalyraManagerFormPopup.
        delete CalyraManagerFormPopup;
        CalyraManagerFormPopup = nullptr;
        if (form)
            TranslationEngine = m_formEngine;
        delete form;
        registry::SetFolder(std::string());
        // Resets the secondary-form factories, including a MakeLanguageDialog a test may have
        // replaced, so the next test starts from the defaults.
        SecondaryForms() = TSecondaryForms();
    }

    // Replaces every action's handler by one that records its name.
    void recordActions()
    {
        // Only actions that already have a handler get a recording one. An action without a
        // handler, such as Print, still has none, so its shortcut or Execute records nothing.
        for (int i = 0; i < form->CalyraManagerActionManager->ActionCount(); ++i) {
            TAction *a = form->CalyraManagerActionManager->GetAction(i);
            if (a->OnExecute)
                a->OnExecute = [this, a](TObject *) { ran.push_back(a->GetName().ToUtf8()); };
        }
    }

    // Returns the popup's TCalyraManagerButton children in control order. The tests index this
    // list on the assumption that control order is menu order, for example New first and Quit
    // sixth in the File menu.
    std::vector<TCalyraManagerButton *> menuButtons() const
    {
        std::vector<TCalyraManagerButton *> list;
        for (int i = 0; i < CalyraManagerFormPopup->ControlCount(); ++i)
            if (auto *b = dynamic_cast<TCalyraManagerButton *>(CalyraManagerFormPopup->GetControl(i)))
                list.push_back(b);
        return list;
    }

    // A small saved project at Name in dir.
    std::string savedProject(const TempDir &Dir, const std::string &Name, const WideString &Route)
    {
        // Clears both the synchronizer and the file model, so the one added route must land at
        // index 0. The saved project stays open and named afterwards, which later tests rely on,
        // for instance for the folder the Open chooser starts in.
        ProjectSynchronizer->Clear();
        ProjectFile->New();
        EXPECT_EQ(ProjectSynchronizer->AddRoute(Route), 0);
        const std::string path = Dir.file(Name);
        ProjectFile->SetFileName(WideString::FromUtf8(path));
        EXPECT_TRUE(ProjectFile->Save());
        return path;
    }

    TempDir m_config;
    ShellDoubles shell;
    TCalyraManagerMainForm *form = nullptr;
    TTranslationEngine *m_formEngine = nullptr;
    TApplicationExceptionHandler m_savedHandler;
    std::vector<std::string> ran;
};

// Press and release both go through sendEvent, which delivers synchronously. By the time SendKey
// returns, every handler for the key has run and its effects can be checked at once.
void SendKey(QWidget *Target, int Key, Qt::KeyboardModifiers Modifiers)
{
    QKeyEvent down(QEvent::KeyPress, Key, Modifiers);
    QCoreApplication::sendEvent(Target, &down);
    QKeyEvent up(QEvent::KeyRelease, Key, Modifiers);
    QCoreApplication::sendEvent(Target, &up);
}

// A person's click on a control: the pointer comes over its middle, the left
// button goes down and up there.
void ClickMiddle(TWinControl *Control)
{
    // Integer halves give the middle point: a 75x23 widget is hit at (37, 11). The global point is
    // derived from it, so handlers that read screen coordinates see the same spot.
    QWidget *w = Control->Widget();
    const QPointF at(w->width() / 2, w->height() / 2);
    const QPointF global = w->mapToGlobal(at);
    QMouseEvent move(QEvent::MouseMove, at, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

// A desktop of the test's own: its MIME database names a PDF viewer only
// once InstallPdfViewer ran, no "xdg-open" is on the path, and the programs
// the desktop would start are recorded instead (program, then arguments).
class ScriptedDesktop {
public:
    // Points each XDG data and config variable, and PATH, at folders under m_home, so desktop
    // lookups see only files this object writes. m_home is declared before the ScopedEnv members,
    // so it exists by the time its paths are taken.
    ScriptedDesktop()
        : m_data("XDG_DATA_HOME", m_home.file("data")), m_dataDirs("XDG_DATA_DIRS", m_home.file("data")),
          m_config("XDG_CONFIG_HOME", m_home.file("config")), m_configDirs("XDG_CONFIG_DIRS", m_home.file("config")),
          m_path("PATH", m_home.file("bin"))
    {
        // Every program start is reported as successful and recorded as one vector, program first:
        // for example {"/opt/viewer", "<path of the pdf>"}.
        SetStartProgramBackend([this](const std::string &Program, const std::vector<std::string> &Arguments) {
            std::vector<std::string> call{Program};
            call.insert(call.end(), Arguments.begin(), Arguments.end());
            started.push_back(call);
            return true;
        });
    }
    // Removes the backend so a start after this object is gone cannot call a lambda holding a
    // dangling this.
    ~ScriptedDesktop() { SetStartProgramBackend({}); }

    // "/opt/viewer" becomes the program that opens PDF files.
    void InstallPdfViewer()
    {
        // Writes three files: the glob file tying *.pdf to application/pdf at weight 50, the
        // desktop entry whose Exec line runs /opt/viewer with %f replaced by the file, and the
        // MIME cache naming that entry as the handler for PDF.
        m_home.write("data/mime/globs2", "50:application/pdf:*.pdf\n");
        m_home.write("data/applications/viewer.desktop", "[Desktop Entry]\nName=Viewer\nExec=/opt/viewer %f\n");
        m_home.write("data/applications/mimeinfo.cache", "[MIME Cache]\napplication/pdf=viewer.desktop;\n");
    }

    // One entry per started program, in start order.
    std::vector<std::vector<std::string>> started;

private:
    TempDir m_home;
    ScopedEnv m_data, m_dataDirs, m_config, m_configDirs, m_path;
};

} // namespace

// Every case is checked four times: with and without a running transfer, and once for each target.
// An empty action name means the key must record nothing, as for plain N or Alt+S.
TEST_F(MainMenus, ShortcutsRunTheirActionsAlsoDuringATransfer)
{
    recordActions();
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        const char *action;  // "" when nothing runs
    } cases[] = {
        {Qt::Key_N, Qt::ControlModifier, "ActionFileNew"},
        {Qt::Key_O, Qt::ControlModifier, "ActionFileOpen"},
        {Qt::Key_S, Qt::ControlModifier, "ActionFileSave"},
        {Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, "ActionFileSaveAs"},
        {Qt::Key_F1, Qt::NoModifier, "ActionHelp"},
        {Qt::Key_F5, Qt::NoModifier, "ActionRefreshInfo"},
        {Qt::Key_F11, Qt::NoModifier, "ActionToolOnlineUpdate"},
        {Qt::Key_F12, Qt::NoModifier, "ActionToolStatistics"},
        // The debugger's F10 and Print have no handler.
        {Qt::Key_F10, Qt::NoModifier, ""},
        {Qt::Key_N, Qt::NoModifier, ""},
        {Qt::Key_S, Qt::AltModifier, ""},
    };
    // WM_TRANSFER_STARTED is sent once, before the second pass, and no finish follows in this
    // test. Every key of the locked pass is therefore checked during a transfer.
    for (bool locked : {false, true}) {
        if (locked)
            SendMessage(form->GetHandle(), WM_TRANSFER_STARTED, 0, 0);
        // Keys reach the window itself and, through its preview, a control.
        for (QWidget *target : {form->Widget(), form->CalyraManagerMainTab->Widget()}) {
            // Clearing ran before each key means only that key's actions are compared.
            for (const Case &c : cases) {
                ran.clear();
                SendKey(target, c.key, c.mods);
                std::vector<std::string> expected;
                // F5 is the one action a transfer disables.
                if (*c.action && !(locked && std::string(c.action) == "ActionRefreshInfo"))
                    expected.push_back(c.action);
                EXPECT_EQ(ran, expected) << c.action << " locked " << locked;
            }
        }
    }
    // Ctrl+I belongs to the import, whose handler the import brings.
    EXPECT_EQ(form->ActionFileImport->GetShortCut(), TShortCut(scCtrl | 'I'));
    // recordActions gave Print no handler, and the test expects Execute to report false for it.
    EXPECT_FALSE(form->ActionFilePrint->Execute());
}

TEST_F(MainMenus, AltF6ToF10ActivateTheTabsWhileTheStripIsEnabled)
{
    // Alt+F6 to Alt+F10 select tabs 0 to 4. Qt's function-key codes follow one another, so Key_F6
    // + i is F6, F7, and so on.
    for (int i = 0; i < 5; ++i) {
        SendKey(form->Widget(), Qt::Key_F6 + i, Qt::AltModifier);
        EXPECT_EQ(form->CalyraManagerMainTab->GetActiveTab(), i);
    }
    // Alt+F11 lies outside the range and must leave tab 4 active.
    SendKey(form->Widget(), Qt::Key_F11, Qt::AltModifier);
    EXPECT_EQ(form->CalyraManagerMainTab->GetActiveTab(), 4);
    // During a transfer Alt+F9, which would select tab 3, must leave tab 4. Once the transfer
    // finishes, Alt+F7 selects tab 1 again.
    SendMessage(form->GetHandle(), WM_TRANSFER_STARTED, 0, 0);
    SendKey(form->Widget(), Qt::Key_F9, Qt::AltModifier);
    EXPECT_EQ(form->CalyraManagerMainTab->GetActiveTab(), 4);
    SendMessage(form->GetHandle(), WM_TRANSFER_FINISHED, 0, 0);
    SendKey(form->Widget(), Qt::Key_F7, Qt::AltModifier);
    EXPECT_EQ(form->CalyraManagerMainTab->GetActiveTab(), 1);
}

TEST_F(MainMenus, EachOpeningMakesOneSetOfItemsPlacedByTheFormulas)
{
    // The form is placed at (40, 30), so the popup's expected position can be worked out from the
    // form's origin plus the button's offsets.
    form->SetBounds(40, 30, 1000, 700);
    TCalyraManagerButton *file = form->CalyraManagerButtonFileMenu;
    TCalyraManagerButton *tools = form->CalyraManagerButtonToolsMenu;
    // Menu items take the height of the About button. This h sets both the item spacing and the
    // popup's height.
    const int h = form->CalyraManagerButtonAbout->GetHeight();
    // The two buttons get different help keywords, so the test can tell that each item copies the
    // keyword of the button that opened the menu.
    file->HelpKeyword = u"Files";
    tools->HelpKeyword = u"Tools";
    // Opening the File menu twice must still give 6 items, not 12: each opening replaces the
    // previous set.
    form->CalyraManagerButtonFileMenuClick(file);
    form->CalyraManagerButtonFileMenuClick(file);
    std::vector<TCalyraManagerButton *> items = menuButtons();
    ASSERT_EQ(items.size(), 6u);
    const char16_t *keys[] = {u"FileMenuItemNew", u"FileMenuItemOpen", u"FileMenuItemImport",
                              u"FileMenuItemSave", u"FileMenuItemSaveAs", u"FileMenuItemQuit"};
    // Import carries tag 6 although it sits third, between Open (1) and Save (2). So the action an
    // item reaches follows its tag, not its position.
    const int tags[] = {0, 1, 6, 2, 3, 5};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(items[i]->GetCaption(), WideString(keys[i]));
        EXPECT_EQ(items[i]->Tag, tags[i]);
        EXPECT_EQ(items[i]->GetLeft(), 8);
        // Items stack from 13 pixels down the popup: with h = 25 they start at 13, 38, 63, and so
        // on.
        EXPECT_EQ(items[i]->GetTop(), i * h + 13);
        EXPECT_EQ(items[i]->GetWidth(), file->GetWidth());
        EXPECT_TRUE(items[i]->GetComplexBackground());
        EXPECT_EQ(items[i]->HelpKeyword, WideString(u"Files"));
    }
    TCalyraManagerFormPopup *popup = CalyraManagerFormPopup;
    EXPECT_TRUE(popup->GetVisible());
    // The popup's height is 13 above the first item, six items, and 3 below the last: 6h + 16,
    // which is 166 for h = 25.
    EXPECT_EQ(popup->GetHeight(), 6 * h + 16);
    EXPECT_EQ(popup->GetWidth(), file->GetWidth() + 10);
    // The popup sits 16 pixels right of the File button's width from the form's left. Its top is
    // 13 above the button's top, which puts the first item level with the File button on screen.
    EXPECT_EQ(popup->GetLeft(), 40 + file->GetWidth() + 16);
    EXPECT_EQ(popup->GetTop(), 30 + file->GetTop() - 13);

    // The Tools menu replaces every File item; it opens below the File
    // menu's place, its first item level with the Tools button.
    form->CalyraManagerButtonToolsMenuClick(tools);
    items = menuButtons();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->GetCaption(), WideString(u"ToolsMenuOnlineUpdate"));
    // Tag 3 is Save as in the File menu but reaches ActionToolTranslation in the Tools menu (see
    // the next test). The same tag means a different action depending on the menu that is open.
    EXPECT_EQ(items[1]->Tag, 3);
    EXPECT_EQ(items[1]->HelpKeyword, WideString(u"Tools"));
    EXPECT_EQ(popup->GetHeight(), 2 * h + 16);
    EXPECT_EQ(popup->GetTop(), 30 + tools->GetTop() - 13);
    // The popup's top plus the first item's offset equals the Tools button's top on screen. That
    // must lie below the File button, which proves the popup moved.
    EXPECT_EQ(popup->GetTop() + items[0]->GetTop(), 30 + tools->GetTop());
    EXPECT_GT(popup->GetTop() + items[0]->GetTop(), 30 + file->GetTop());
}

TEST_F(MainMenus, ItemTagsReachTheirActionsAndHideThePopup)
{
    recordActions();
    // Quit and Import get recording handlers set directly, so they record whether or not they had
    // a handler before recordActions ran.
    form->ActionFileQuit->OnExecute = [this](TObject *) { ran.push_back("ActionFileQuit"); };
    form->ActionFileImport->OnExecute = [this](TObject *) { ran.push_back("ActionFileImport"); };
    const std::vector<std::string> fileActions {"ActionFileNew",    "ActionFileOpen",   "ActionFileImport",
                                                "ActionFileSave",   "ActionFileSaveAs", "ActionFileQuit"};
    for (size_t i = 0; i < fileActions.size(); ++i) {
        // The menu is reopened on each pass because every item click hides the popup. The item's
        // OnClick is called with the item itself as the sender.
        form->CalyraManagerButtonFileMenuClick(form->CalyraManagerButtonFileMenu);
        ran.clear();
        TCalyraManagerButton *item = menuButtons()[i];
        item->OnClick(item);
        EXPECT_FALSE(CalyraManagerFormPopup->GetVisible());
        EXPECT_EQ(ran, std::vector<std::string> {fileActions[i]});
    }
    const std::vector<std::string> toolActions {"ActionToolOnlineUpdate", "ActionToolTranslation"};
    for (size_t i = 0; i < toolActions.size(); ++i) {
        form->CalyraManagerButtonToolsMenuClick(form->CalyraManagerButtonToolsMenu);
        ran.clear();
        TCalyraManagerButton *item = menuButtons()[i];
        item->OnClick(item);
        EXPECT_EQ(ran, std::vector<std::string> {toolActions[i]});
    }
    // A sender that is no menu button runs nothing, but hides the popup.
    form->CalyraManagerButtonFileMenuClick(form->CalyraManagerButtonFileMenu);
    ran.clear();
    // The popup's own Tag is set to 0, the tag of New, and the popup is passed as the sender.
    // Nothing runs, which shows the handler looks at what kind of object the sender is, not only
    // at its Tag.
    CalyraManagerFormPopup->Tag = 0;
    form->FileMenuItemClick(CalyraManagerFormPopup);
    EXPECT_TRUE(ran.empty());
    EXPECT_FALSE(CalyraManagerFormPopup->GetVisible());
}

TEST_F(MainMenus, ThePopupHidesOnEscapeDeactivationAndClose)
{
    recordActions();
    // ASSERT inside this lambda returns only from the lambda. If the popup fails to open, the test
    // still continues to the next check.
    auto open = [&] {
        form->CalyraManagerButtonFileMenuClick(form->CalyraManagerButtonFileMenu);
        ASSERT_TRUE(CalyraManagerFormPopup->GetVisible());
    };
    open();
    // Escape is sent to the first item's widget, the way a key press arrives from inside the
    // popup, not to the popup form itself.
    SendKey(menuButtons()[0]->Widget(), Qt::Key_Escape, Qt::NoModifier);
    EXPECT_FALSE(CalyraManagerFormPopup->GetVisible());
    open();
    // Another application comes forward.
    NotifyApplicationActivation(false);
    EXPECT_FALSE(CalyraManagerFormPopup->GetVisible());
    open();
    // A click on the main window takes the activation from the popup.
    SendMessage(CalyraManagerFormPopup->GetHandle(), WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_FALSE(CalyraManagerFormPopup->GetVisible());
    open();
    SendMessage(CalyraManagerFormPopup->GetHandle(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(CalyraManagerFormPopup->GetVisible());
    // None of the four ways of hiding the popup may run an action.
    EXPECT_TRUE(ran.empty());
    // Never freed by closing: the same popup opens again.
    open();
    // After WM_CLOSE the same global popup opens again with the full six items.
    EXPECT_EQ(menuButtons().size(), 6u);
}

TEST_F(MainMenus, NewEmptiesTheProjectWithTheDefaults)
{
    ASSERT_EQ(ProjectSynchronizer->AddRoute(u"Old"), 0);
    ProjectFile->SetFileName(u"/somewhere/old.calyra");
    form->CalyraManagerMainTab->SetActiveTab(3);
    // Cancel in the close query keeps everything.
    shell.answers = {IDCANCEL};
    form->ActionFileNew->Execute();
    EXPECT_EQ(ProjectFile->GetRouteCount(), 1);

    // IDNO answers the close query without saving, so New goes ahead and resets the name, the
    // modified flag, the active tab and the title.
    shell.answers = {IDNO};
    form->ActionFileNew->Execute();
    EXPECT_EQ(ProjectFile->GetRouteCount(), 0);
    EXPECT_TRUE(ProjectFile->GetFileName().IsEmpty());
    EXPECT_FALSE(ProjectFile->IsModified());
    EXPECT_EQ(form->CalyraManagerMainTab->GetActiveTab(), 0);
    EXPECT_EQ(form->StaticTextProjectName->GetCaption(), WideString(u"DefaultProject"));
    // A fresh project file with the defaults is built the same way New is expected to build them.
    // The records are compared byte for byte with memcmp, padding included, so every byte of the
    // table-of-contents record must match.
    TCalyraProjectFile fresh(nullptr);
    fresh.SetProduct(5);
    fresh.SetDefaultKeyMap(5);
    fresh.SetDefaultContrast();
    fresh.SetDefaultFadeOutDuration();
    EXPECT_EQ(std::memcmp(ProjectFile->GetTableOfContents()->Record, fresh.GetTableOfContents()->Record,
                          sizeof(TTableOfContentsRecord)),
              0);
    // The routes list view is emptied along with the model.
    EXPECT_EQ(FrameEditRoutes->TntListViewRoutes->GetItems()->Count(), 0);
}

TEST_F(MainMenus, OpenProjectResults)
{
    TempDir dir;
    const std::string good = savedProject(dir, "Tour.calyra", u"Garden");
    const std::string damaged = dir.write("Damaged.calyra", "not a project");
    const std::string text = dir.write("notes.txt", "x");
    struct Case {
        std::string path;
        bool opened;
        // Message boxes are identified by their caption key, in the order shown. An empty list
        // means no box may appear.
        std::vector<std::u16string> captions;  // message boxes, by caption key
    } cases[] = {
        {dir.file("missing.calyra"), false, {}},
        {text, false, {u"FileError"}},
        {good, true, {}},
    };
    for (const Case &c : cases) {
        // Every case starts from a project with one route, "Before", on tab 2. A refused open can
        // therefore be seen in the route label, and a successful one in the tab going back to 0.
        ProjectSynchronizer->Clear();
        ProjectFile->New();
        ASSERT_EQ(ProjectSynchronizer->AddRoute(u"Before"), 0);
        form->CalyraManagerMainTab->SetActiveTab(2);
        shell.boxes.clear();
        // A missing file returns false without a box, a text file returns false with a "FileError"
        // box, and a saved project returns true.
        EXPECT_EQ(form->OpenProject(AnsiString(c.path)), c.opened) << c.path;
        std::vector<std::u16string> captions;
        for (const MessageBoxCall &b : shell.boxes)
            captions.push_back(b.CaptionKey.str());
        EXPECT_EQ(captions, c.captions) << c.path;
        if (c.opened) {
            EXPECT_EQ(ProjectFile->GetRoute(0)->GetLabel(), WideString(u"Garden"));
            EXPECT_EQ(form->CalyraManagerMainTab->GetActiveTab(), 0);
            EXPECT_EQ(form->StaticTextProjectName->GetCaption(), WideString::FromUtf8(good));
        } else {
            // Refused before anything was touched.
            EXPECT_EQ(ProjectFile->GetRoute(0)->GetLabel(), WideString(u"Before")) << c.path;
        }
    }
    // A damaged file: the load fails (it reports itself), the summary is
    // shown again over the views of the project still open.
    EXPECT_FALSE(form->OpenProject(AnsiString(damaged)));
    EXPECT_TRUE(FrameProjectSummary->GetVisible());
    EXPECT_EQ(FrameEditRoutes->TntListViewRoutes->GetItems()->Count(), 1);
    EXPECT_EQ(ProjectFile->GetFileName().ToUtf8(), good);
}

TEST_F(MainMenus, DragsAcceptOneProjectFileOverFreeGround)
{
    struct Case {
        std::vector<std::u16string> files;
        bool accepted;
    } cases[] = {
        {{u"/a/Tour.calyra"}, true},
        {{u"/a/TOUR.CALYRA"}, true},
        {{u"/card/app/calyra.xml"}, true},
        {{u"/a/Tour.calyra", u"/a/Other.calyra"}, false},
        {{u"/a/Help.pdf"}, false},
        {{u"/a/calyra"}, false},
        {{}, false},
    };
    // accept starts true for each case, so a refusal shows as the handler setting it to false.
    // Accepted are exactly one file ending in .calyra in any case, or one named calyra.xml. Two
    // files, a PDF, a bare "calyra" or an empty list are refused.
    for (const Case &c : cases) {
        TTntStringList list;
        for (const auto &f : c.files)
            list.Add(f);
        bool accept = true;
        form->FileDropTargetDragEnter(form, 300, 300, TShiftState(), &list, accept);
        EXPECT_EQ(accept, c.accepted) << (c.files.empty() ? "none" : WideString(c.files[0]).ToUtf8());
    }
    // Over the status bar's picture or text the drop is refused; over the
    // window's own ground or a windowed control it is not.
    bool accept = true;
    TControl *bar = form->ZerlinGDIplusImageStatusBar;
    // Two pixels inside the status bar picture's top-left corner, in form coordinates.
    form->FileDropTargetDragOver(form, bar->GetLeft() + 2, bar->GetTop() + 2, TShiftState(), accept);
    EXPECT_FALSE(accept);
    form->FileDropTargetDragOver(form, 60, 20, TShiftState(), accept);
    EXPECT_TRUE(accept);
}

TEST_F(MainMenus, ADropReplacesTheProjectOrSaysWhichFileFailed)
{
    TempDir dir;
    // savedProject leaves Tour.calyra open. It is then replaced by an unnamed project with the
    // route "Unsaved", so the close query has something to ask about.
    const std::string good = savedProject(dir, "Tour.calyra", u"Garden");
    ProjectSynchronizer->Clear();
    ProjectFile->New();
    ASSERT_EQ(ProjectSynchronizer->AddRoute(u"Unsaved"), 0);

    // The close query is asked first; Cancel keeps the project.
    TTntStringList list;
    list.Add(WideString::FromUtf8(good));
    // With IDCANCEL to the close query, the drop must not load the file.
    shell.answers = {IDCANCEL};
    form->FileDropTargetDrop(form, 300, 300, TShiftState(), &list);
    EXPECT_EQ(ProjectFile->GetRoute(0)->GetLabel(), WideString(u"Unsaved"));

    shell.answers = {IDNO};
    form->FileDropTargetDrop(form, 300, 300, TShiftState(), &list);
    EXPECT_EQ(ProjectFile->GetRoute(0)->GetLabel(), WideString(u"Garden"));
    EXPECT_EQ(ProjectFile->GetFileName(), WideString::FromUtf8(good));

    // A file that cannot be opened: named in the box with why; the project
    // open before stays, with its title.
    shell.boxes.clear();
    TTntStringList gone;
    gone.Add(WideString::FromUtf8(dir.file("gone.calyra")));
    form->FileDropTargetDrop(form, 300, 300, TShiftState(), &gone);
    ASSERT_EQ(shell.boxes.size(), 1u);
    // The message is the open-error key, the quoted path, a blank line, then the reason key, e.g.
    // "FileOpenError '/tmp/.../gone.calyra'.\r\n\r\nFileNotFound". Flags 0 is the plain
    // message-box style.
    EXPECT_EQ(shell.boxes[0].Text, WideString(u"FileOpenError '") + gone.Get(0) + u"'.\r\n\r\nFileNotFound");
    EXPECT_EQ(shell.boxes[0].CaptionKey, WideString(u"FileError"));
    EXPECT_EQ(shell.boxes[0].Flags, 0);
    // The project opened by the earlier drop stays intact: its route, its file name, its title and
    // its list row.
    EXPECT_EQ(ProjectFile->GetRouteCount(), 1);
    EXPECT_EQ(ProjectFile->GetFileName(), WideString::FromUtf8(good));
    EXPECT_EQ(form->StaticTextProjectName->GetCaption(), WideString::FromUtf8(good));
    EXPECT_EQ(FrameEditRoutes->TntListViewRoutes->GetItems()->Count(), 1);
}

TEST_F(MainMenus, HelpOpensTheLanguagesPdfOrSaysWhatIsMissing)
{
    TempDir program;
    const std::string savedFolder = hostpath::ProgramFolder();
    // The program folder points at an empty temporary folder, so there is no Help file until the
    // test writes one. The old folder is put back at the end.
    hostpath::SetProgramFolder(program.path());
    ScriptedDesktop desktop;

    // No help file: the Help button says so.
    ClickMiddle(form->CalyraManagerButtonHelp);
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].Text, WideString(u"MissingHelpFile"));
    EXPECT_EQ(shell.boxes[0].CaptionKey, WideString(u"ResourceMissing"));
    EXPECT_EQ(shell.boxes[0].Flags, 0);

    // The file, but no viewer: the message names the file to open by hand.
    const std::string pdf = program.write("Help/0x0809.pdf", "%PDF-1.4\n");
    // F1 reaches the same Help command as the button. With the file present and no viewer, the
    // message adds the path to open by hand.
    SendKey(form->Widget(), Qt::Key_F1, Qt::NoModifier);
    ASSERT_EQ(shell.boxes.size(), 2u);
    EXPECT_EQ(shell.boxes[1].Text,
              WideString(u"MissingPDFViewer\r\n\r\nHelpFileLocation '") + WideString::FromUtf8(pdf) + u"'.");
    EXPECT_EQ(shell.boxes[1].CaptionKey, WideString(u"ResourceMissing"));
    // Without a viewer registered and with no opener on PATH, no program is started.
    EXPECT_TRUE(desktop.started.empty());

    // A viewer registered for PDF files opens it.
    desktop.InstallPdfViewer();
    ClickMiddle(form->CalyraManagerButtonHelp);
    // The box count stays at 2: a viewer that starts leaves nothing to report.
    EXPECT_EQ(shell.boxes.size(), 2u);
    ASSERT_EQ(desktop.started.size(), 1u);
    EXPECT_EQ(desktop.started[0], (std::vector<std::string> {"/opt/viewer", pdf}));

    hostpath::SetProgramFolder(savedFolder);
}

TEST_F(MainMenus, HelpOpensTheManualThatTheBuildPutBesideTheProgram)
{
    // The tests run from the build's program folder, where the build writes
    // the English manual; "Help" is found there without regard to case.
    const std::string manual = hostpath::ProgramFolder() + "/Help/0x0809.pdf";
    // Stops with the expected path in the message when the build has not put the manual there.
    ASSERT_TRUE(hostpath::IsRegularFile(manual)) << manual;
    ScriptedDesktop desktop;

    // No PDF viewer on this desktop: Help says so, names the manual's file
    // and starts nothing.
    ClickMiddle(form->CalyraManagerButtonHelp);
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].Text,
              WideString(u"MissingPDFViewer\r\n\r\nHelpFileLocation '") + WideString::FromUtf8(manual) + u"'.");
    EXPECT_EQ(shell.boxes[0].CaptionKey, WideString(u"ResourceMissing"));
    EXPECT_TRUE(desktop.started.empty());

    // With one, F1 has it open exactly that file.
    desktop.InstallPdfViewer();
    SendKey(form->Widget(), Qt::Key_F1, Qt::NoModifier);
    EXPECT_EQ(shell.boxes.size(), 1u);
    ASSERT_EQ(desktop.started.size(), 1u);
    EXPECT_EQ(desktop.started[0], (std::vector<std::string> {"/opt/viewer", manual}));
}

// F1 where the desktop's opener starts but cannot show the manual (no PDF
// viewer: "xdg-open" ends with status 3) says so once it has ended, and
// names the manual's file; an opener that shows it leaves nothing to say.
// One that ends while a question or a message shown since is up is told
// once that has gone.
TEST_F(MainMenus, HelpSaysSoWhenTheDesktopCannotShowTheManual)
{
    TempDir program;
    const std::string savedFolder = hostpath::ProgramFolder();
    hostpath::SetProgramFolder(program.path());
    const std::string pdf = program.write("Help/0x0809.pdf", "%PDF-1.4\n");
    // The stub desktop registers PDF under *.pdf. Each case sets the opener's exit status; -1 sets
    // none.
    testsupport::StubDesktop desktop;
    desktop.AddType("application/pdf", "*.pdf");
    struct Case {
        const char *name;
        int status;  // of the opener; -1: none on the path
        const char16_t *message;  // nullptr: none
        const char16_t *caption;
        bool meanwhile = false;  // it ends while a modal window shown since is up
    } cases[] = {
        {"no opener", -1, u"MissingPDFViewer", u"ResourceMissing"},
        {"an opener that finds no viewer", 3, u"HelpNotShown", u"ResourceError"},
        {"an opener whose viewer fails", 4, u"HelpNotShown", u"ResourceError"},
        {"an opener that finds no viewer while a question is up", 3, u"HelpNotShown", u"ResourceError", true},
        {"an opener that shows it", 0, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A held opener does not end on its own. The stub lets it end later, once a modal window
        // is up.
        if (c.meanwhile)
            desktop.SetHeldOpener(c.status);
        else if (c.status >= 0)
            desktop.SetOpener(c.status);
        // Forget clears what the stub recorded from the previous case, so Given reports only this
        // F1.
        desktop.Forget();
        shell.boxes.clear();
        SendKey(form->Widget(), Qt::Key_F1, Qt::NoModifier);
        if (c.meanwhile) {
            // The predicate tells the stub whether a message box has been recorded yet. The test
            // expects false back from this call.
            EXPECT_FALSE(desktop.LetGoWhileAModalWindowIsUp([&] { return !shell.boxes.empty(); }));
        }
        // The Help messages appear only after the opener has ended, so every opener must have
        // ended before the boxes are read.
        ASSERT_TRUE(testsupport::OpenersEnded());
        // Given is the opener's argument text: the manual's path and a newline, or "(none)" when
        // no opener ran.
        EXPECT_EQ(desktop.Given(), c.status >= 0 ? pdf + "\n" : "(none)");
        if (!c.message) {
            // gtest builds the streamed message only when the check fails, so boxes[0] is read
            // only when a box exists.
            EXPECT_TRUE(shell.boxes.empty()) << shell.boxes[0].Text.ToUtf8();
            continue;
        }
        ASSERT_EQ(shell.boxes.size(), 1u);
        // Each message is its key, a blank line, then the manual's location, e.g.
        // "HelpNotShown\r\n\r\nHelpFileLocation '<pdf path>'.".
        EXPECT_EQ(shell.boxes[0].Text,
                  WideString(c.message) + u"\r\n\r\nHelpFileLocation '" + WideString::FromUtf8(pdf) + u"'.");
        EXPECT_EQ(shell.boxes[0].CaptionKey, WideString(c.caption));
    }
    hostpath::SetProgramFolder(savedFolder);
}

// F12 starts the desktop's program for statistics files; where there is
// none, or it ends with a failure, the program says so: once a question or
// a message shown meanwhile has gone.
TEST_F(MainMenus, StatisticsSaysSoWhenNoViewerShowsThem)
{
    testsupport::StubDesktop desktop;
    // Statistics files are registered under *.stat. The opener set next exits with 0, yet the "no
    // viewer" case still expects a box, since an opener is not counted as a viewer.
    desktop.AddType("application/x-calyra-statistics", "*.stat");
    // The desktop's opener with no file to open is no viewer.
    desktop.SetOpener(0);
    struct Case {
        const char *name;
        int status;  // of the viewer; -1: none
        const char16_t *message;
        const char16_t *caption;
        bool meanwhile = false;  // it ends while a modal window shown since is up
    } cases[] = {
        {"no viewer", -1, u"MissingStatisticsViewer", u"ResourceMissing"},
        {"a viewer that fails", 1, u"StatisticsViewerFailed", u"ResourceError"},
        {"a viewer that fails while a question is up", 1, u"StatisticsViewerFailed", u"ResourceError", true},
        {"a viewer that runs", 0, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A status of -1 installs no program for the type. That case comes first because later
        // cases install one and nothing removes it.
        if (c.status >= 0)
            desktop.SetProgramFor("application/x-calyra-statistics", c.status, c.meanwhile);
        desktop.Forget();
        shell.boxes.clear();
        SendKey(form->Widget(), Qt::Key_F12, Qt::NoModifier);
        if (c.meanwhile) {
            EXPECT_FALSE(desktop.LetGoWhileAModalWindowIsUp([&] { return !shell.boxes.empty(); }));
        }
        ASSERT_TRUE(testsupport::OpenersEnded());
        // The viewer starts without an argument; the opener never does.
        EXPECT_EQ(desktop.Given(), c.status >= 0 ? "\n" : "(none)");
        if (!c.message) {
            EXPECT_TRUE(shell.boxes.empty()) << shell.boxes[0].Text.ToUtf8();
            continue;
        }
        ASSERT_EQ(shell.boxes.size(), 1u);
        // Unlike Help, the statistics message is the key alone, with no file location.
        EXPECT_EQ(shell.boxes[0].Text, WideString(c.message));
        EXPECT_EQ(shell.boxes[0].CaptionKey, WideString(c.caption));
    }
}

TEST_F(MainMenus, RefreshAndTranslationRebuildTheViews)
{
    ASSERT_EQ(ProjectSynchronizer->AddRoute(u"Garden"), 0);
    // The POI's file need not exist for adding to succeed.
    ASSERT_TRUE(ProjectSynchronizer->AddPOI(0, 0, u"/nowhere/a.mp3"));
    // The list row is rebuilt from the model.
    FrameEditRoutes->TntListViewRoutes->GetItems()->Clear();
    SendKey(form->Widget(), Qt::Key_F5, Qt::NoModifier);
    EXPECT_EQ(FrameEditRoutes->TntListViewRoutes->GetItems()->Count(), 1);

    // A translated text for the third tab, so translation visibly changes it. The routes list is
    // cleared again to show that translation also rebuilds it.
    shell.engine.Texts[u"Tabs::TabStrings[2]"] = u"Stops";
    FrameEditRoutes->TntListViewRoutes->GetItems()->Clear();
    TranslateApplication(form, form);
    EXPECT_EQ(form->CalyraManagerMainTab->GetTabs()->Get(2), WideString(u"Stops"));
    EXPECT_EQ(FrameEditRoutes->TntListViewRoutes->GetItems()->Count(), 1);
}

TEST_F(MainMenus, TranslationRenamesTheRoutesTabsStartupEntryAndSelectionModes)
{
    ASSERT_EQ(ProjectSynchronizer->AddRoute(u"Garden"), 0);
    ASSERT_EQ(ProjectSynchronizer->AddRoute(u"Cellar"), 1);
    // Selection mode 3 and start-up route 1 are set before translating, so the test can check that
    // both are still shown after the combo boxes are refilled.
    ProjectFile->SetRouteSelectionMode(3);
    TTntComboBox *startup = FrameEditRoutes->TntComboBoxStartupRoute;
    TTntComboBox *modes = FrameEditRoutes->TntComboBoxRouteSelectionMode;
    ProjectFile->SetStartupRoute(1);

    shell.engine.Texts[u"FrameEditRoutes::KeepPreviouslyUsed"] = u"Keep the last one";
    shell.engine.Texts[u"FrameEditRoutes::RouteSelectionMode3"] = u"Third way";
    TranslateApplication(form, form);
    // The start-up list holds the keep-previous entry first, then the routes in order. So route 1
    // sits at index 2.
    ASSERT_EQ(startup->GetItems()->Count(), 3);
    EXPECT_EQ(startup->GetItems()->Get(0), WideString(u"Keep the last one"));
    EXPECT_EQ(startup->GetItems()->Get(1), WideString(u"Garden"));
    EXPECT_EQ(startup->GetItems()->Get(2), WideString(u"Cellar"));
    EXPECT_EQ(startup->GetItemIndex(), 2);
    // The selection-mode list has 8 entries, and index 3 shows the translated text for mode 3.
    ASSERT_EQ(modes->GetItems()->Count(), 8);
    EXPECT_EQ(modes->GetItems()->Get(3), WideString(u"Third way"));
    // Refilling the list raises no change: the project keeps its mode.
    EXPECT_EQ(ProjectFile->GetRouteSelectionMode(), 3);
    EXPECT_EQ(modes->GetItemIndex(), 3);

    // An empty start-up list is left alone, and so are the modes.
    startup->GetItems()->Clear();
    shell.engine.Texts[u"FrameEditRoutes::RouteSelectionMode3"] = u"Fourth way";
    TranslateApplication(form, form);
    EXPECT_EQ(startup->GetItems()->Count(), 0);
    EXPECT_EQ(modes->GetItems()->Get(3), WideString(u"Third way"));
}

TEST_F(MainMenus, CancellingTheLanguageDialogRestoresTheLanguage)
{
    TempDir packs;
    packs.write("0x0809.txt", "Tabs::TabStrings[0]=Summary\n");
    packs.write("0x040C.txt", "Tabs::TabStrings[0]=Sommaire\n");
    // A real engine over two language packs in a temporary folder, starting in the first language.
    // The global points at it only for this test.
    TTranslationEngine engine(u"Calyra Manager", WideString::FromUtf8(packs.path()), u"0x0809");
    TranslationEngine = &engine;
    // result is captured by reference, so the dialog's second run ends with mrOk once it has been
    // changed.
    int result = mrCancel;
    SecondaryForms().MakeLanguageDialog = [&](TComponent *Owner) {
        auto *dialog = new TForm(Owner);
        // The person tries French, then ends the dialog.
        QTimer::singleShot(0, [&, dialog] {
            engine.SelectLanguage(u"0x040C");
            EndModal(dialog, result);
        });
        return dialog;
    };
    form->ActionToolTranslation->Execute();
    // Cancel must undo the switch the dialog made: the language and the tab caption go back to the
    // first pack.
    EXPECT_EQ(engine.GetCurrentLanguage(), WideString(u"0x0809"));
    EXPECT_EQ(form->CalyraManagerMainTab->GetTabs()->Get(0), WideString(u"Summary"));

    result = mrOk;
    form->ActionToolTranslation->Execute();
    EXPECT_EQ(engine.GetCurrentLanguage(), WideString(u"0x040C"));
    EXPECT_EQ(form->CalyraManagerMainTab->GetTabs()->Get(0), WideString(u"Sommaire"));
    // The local engine is destroyed when the test returns, so the global is pointed back at the
    // shell's engine first.
    TranslationEngine = &shell.engine;
}

TEST_F(MainMenus, SaveWritesANamedProjectAndAFailureEndsInTheExceptionBox)
{
    TempDir dir;
    ASSERT_EQ(ProjectSynchronizer->AddRoute(u"Garden"), 0);
    const std::string path = dir.file("Tour.calyra");
    ProjectFile->SetFileName(WideString::FromUtf8(path));
    ProjectFile->SetModified();
    // A named project is written by Ctrl+S without a file chooser, clearing the modified flag and
    // showing the path as the title.
    SendKey(form->Widget(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(ProjectFile->IsModified());
    EXPECT_TRUE(hostpath::IsRegularFile(path));
    EXPECT_EQ(form->StaticTextProjectName->GetCaption(), WideString::FromUtf8(path));

    // Unwritable: the message in the "Exception" box, still modified.
    ProjectFile->SetFileName(WideString::FromUtf8(dir.file("no such folder/Tour.calyra")));
    ProjectFile->SetModified();
    shell.boxes.clear();
    SendKey(form->Widget(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(ProjectFile->IsModified());
    ASSERT_FALSE(shell.boxes.empty());
    // The box text is the save error, the quoted path, a blank line, and the system's reason
    // ending in CRLF.
    EXPECT_EQ(shell.boxes.back().Text.ToUtf8(), "Error while saving project ! '" + dir.file("no such folder/Tour.calyra") +
                                                   "'.\r\n\r\nThe system cannot find the path specified.\r\n");
    EXPECT_EQ(shell.boxes.back().CaptionKey, WideString(u"Exception"));
    // For the same unwritable path, saving before a transfer throws instead of showing a box.
    EXPECT_THROW(form->SaveProjectBeforeTransfer(), Exception);
}

TEST_F(MainMenus, SaveAsWritesTheProjectUnderTheChosenNameWithItsExtension)
{
    DialogDoubles dialogs;
    TempDir dir;
    const std::string device = dir.write("card/app/calyra.xml", "device configuration");
    struct Case {
        // An empty current name means unnamed. A name starting with '/' is the device
        // configuration's absolute path; any other name is joined to dir.
        std::string current;  // "" unnamed
        std::string chosen;
        std::string written;
    } cases[] = {
        {"", "A.calyra", "A.calyra"},
        {"", "B", "B.calyra"},
        {"Old.calyra", "C.xml", "C.calyra"},
        {"Old.calyra", "D.txt", "D.txt.calyra"},
        {device, "E.CALYRA", "E.CALYRA"},
        {device, "calyra.xml", "calyra.calyra"},
    };
    for (const Case &c : cases) {
        ProjectSynchronizer->Clear();
        ProjectFile->New();
        ASSERT_EQ(ProjectSynchronizer->AddRoute(u"Garden"), 0);
        const std::string current = c.current.empty() || c.current[0] == '/' ? c.current : dir.file(c.current);
        ProjectFile->SetFileName(WideString::FromUtf8(current));
        ProjectFile->SetModified();
        const std::string chosen = dir.file(c.chosen);
        dialogs.choosers.clear();
        dialogs.ChooseFile(WideString::FromUtf8(chosen));
        // Ctrl+S of an unnamed or device-configuration project asks as well.
        SendKey(form->Widget(), Qt::Key_S, c.current.empty() || c.current == device
                                               ? Qt::KeyboardModifiers(Qt::ControlModifier)
                                               : Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier));
        ASSERT_EQ(dialogs.choosers.size(), 1u) << c.chosen;
        const TChooserRequest &asked = dialogs.choosers[0];
        EXPECT_EQ(asked.Kind, TChooserRequest::ckSave);
        EXPECT_EQ(asked.DefaultExt, WideString(u"calyra"));
        EXPECT_TRUE(asked.Options & ofOverwritePrompt);
        // The chooser opens in the current file's folder and offers its base name. For the device
        // configuration it offers "calyra.calyra" instead.
        if (!current.empty()) {
            const std::string folder = current.substr(0, current.rfind('/'));
            EXPECT_EQ(asked.InitialDir, WideString::FromUtf8(folder));
            // A device configuration is offered under its project file's name.
            std::string offered = current.substr(current.rfind('/') + 1);
            if (current == device)
                offered = "calyra.calyra";
            EXPECT_EQ(asked.FileName, WideString::FromUtf8(offered));
        }
        const std::string written = dir.file(c.written);
        EXPECT_TRUE(hostpath::IsRegularFile(written)) << c.written;
        EXPECT_EQ(ProjectFile->GetFileName(), WideString::FromUtf8(written));
        EXPECT_FALSE(ProjectFile->IsModified());
        EXPECT_EQ(form->StaticTextProjectName->GetCaption(), WideString::FromUtf8(written));
        // What was written opens again as the same project.
        TCalyraProjectFile reread(nullptr);
        reread.SetFileName(WideString::FromUtf8(written));
        ASSERT_TRUE(reread.Load()) << c.written;
        ASSERT_NE(reread.GetRoute(0), nullptr);
        EXPECT_EQ(reread.GetRoute(0)->GetLabel(), WideString(u"Garden"));
        EXPECT_FALSE(reread.IsImported());
        // The card's device configuration is never written over.
        EXPECT_EQ(TempDir::read(device), "device configuration");
    }
    // Cancelled: nothing written, still modified, still unnamed.
    ProjectFile->New();
    ProjectFile->SetModified();
    // A cancelled chooser leaves the unnamed project modified and unnamed. Save of an unnamed
    // project asks for a name, as Ctrl+S did above.
    dialogs.CancelChooser();
    form->ActionFileSave->Execute();
    EXPECT_TRUE(ProjectFile->IsModified());
    EXPECT_TRUE(ProjectFile->GetFileName().IsEmpty());
    // A folder that cannot be written: the "Exception" box, the previous
    // name kept, still modified.
    shell.boxes.clear();
    ProjectFile->SetFileName(WideString::FromUtf8(dir.file("A.calyra")));
    ProjectFile->SetModified();
    dialogs.ChooseFile(WideString::FromUtf8(dir.file("no such folder/F.calyra")));
    SendKey(form->Widget(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_FALSE(shell.boxes.empty());
    EXPECT_EQ(shell.boxes.back().CaptionKey, WideString(u"Exception"));
    // A failed Save as keeps the name from before the attempt, not the chosen one.
    EXPECT_EQ(ProjectFile->GetFileName(), WideString::FromUtf8(dir.file("A.calyra")));
    EXPECT_TRUE(ProjectFile->IsModified());
}

TEST_F(MainMenus, SaveAsAfterAnImportOffersTheProjectName)
{
    DialogDoubles dialogs;
    TempDir dir;
    const std::string device = dir.write("app/calyra.xml", "device configuration");
    // The project is named after the device configuration file, as after an import.
    ProjectFile->SetFileName(WideString::FromUtf8(device));
    dialogs.CancelChooser();
    form->ActionFileSaveAsFromImport->Execute();
    ASSERT_EQ(dialogs.choosers.size(), 1u);
    // The chooser offers the project name in the configuration's folder. Cancelling changes
    // nothing.
    EXPECT_EQ(dialogs.choosers[0].FileName, WideString(u"calyra.calyra"));
    EXPECT_EQ(dialogs.choosers[0].InitialDir, WideString::FromUtf8(dir.file("app")));
    EXPECT_EQ(ProjectFile->GetFileName(), WideString::FromUtf8(device));

    // The typed name has no extension, so ".calyra" is added. The configuration file is left as it
    // was.
    dialogs.ChooseFile(WideString::FromUtf8(dir.file("Tour")));
    form->ActionFileSaveAsFromImport->Execute();
    EXPECT_EQ(ProjectFile->GetFileName(), WideString::FromUtf8(dir.file("Tour.calyra")));
    EXPECT_TRUE(hostpath::IsRegularFile(dir.file("Tour.calyra")));
    EXPECT_EQ(TempDir::read(device), "device configuration");
}

// A failed Save or Save as names the file and says why, in the system's
// words. As root a folder's permissions stop nothing, so the folders that
// cannot take the file are a missing one and a file in place of one; the
// read-only file is the attribute; the full disk is a write the stream
// refuses with ENOSPC.
TEST_F(MainMenus, AFailedSaveNamesTheFileAndTheSystemsReason)
{
    DialogDoubles dialogs;
    struct Case {
        const char *name;
        std::string file;    // in dir
        std::string reason;  // the system's text
    } cases[] = {
        {"MissingFolder", "no such folder/Tour.calyra", "The system cannot find the path specified."},
        {"FileInPlaceOfAFolder", "plain/Tour.calyra", "The system cannot find the path specified."},
        {"ReadOnlyFile", "locked/Tour.calyra", "Access is denied."},
        {"FullDisk", "full/Tour.calyra", "There is not enough space on the disk."},
    };
    // Each of the four failures runs once through Save and once through Save as, each in a new
    // directory.
    for (bool saveAs : {false, true}) {
        for (const Case &c : cases) {
            TempDir dir;
            // "plain" is a file, so plain/Tour.calyra has a file where a folder is needed. The
            // locked file is made read-only with mode 0444. "full" exists as a folder so that only
            // the write fails there.
            dir.write("plain", "a file");
            const std::string locked = dir.write("locked/Tour.calyra", "read-only project");
            ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
            std::filesystem::create_directories(dir.file("full"));
            // Every write through this stream fails with errno set to ENOSPC and nothing written.
            struct FullDisk : TStream {
                int64_t Read(void *, int64_t) override { return 0; }
                int64_t Write(const void *, int64_t) override
                {
                    errno = ENOSPC;
                    return 0;
                }
                int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
            };
            // The stream filter is installed only for the full-disk case and removed right after
            // the key, so other cases and tests write normally.
            if (std::string(c.name) == "FullDisk")
                TSafeFileWriter::SetStreamFilter([](TStream *) { return std::make_unique<FullDisk>(); });
            ProjectSynchronizer->Clear();
            ProjectFile->New();
            ASSERT_EQ(ProjectSynchronizer->AddRoute(u"Garden"), 0);
            const std::string path = dir.file(c.file);
            // Save targets the failing path directly. Save as starts from Before.calyra, so a
            // failure must leave the project named Before.calyra.
            const std::string before = saveAs ? dir.file("Before.calyra") : path;
            ProjectFile->SetFileName(WideString::FromUtf8(before));
            ProjectFile->SetModified();
            shell.boxes.clear();
            // IDYES answers the question about replacing the read-only file. In the other cases no
            // such question uses it.
            shell.answers = {IDYES};  // replace the read-only file
            if (saveAs) {
                dialogs.ChooseFile(WideString::FromUtf8(path));
                SendKey(form->Widget(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
            } else {
                SendKey(form->Widget(), Qt::Key_S, Qt::ControlModifier);
            }
            TSafeFileWriter::SetStreamFilter(nullptr);
            const std::string label = std::string(c.name) + (saveAs ? " (Save as)" : " (Save)");
            ASSERT_FALSE(shell.boxes.empty()) << label;
            EXPECT_EQ(shell.boxes.back().Text.ToUtf8(),
                      "Error while saving project ! '" + path + "'.\r\n\r\n" + c.reason + "\r\n")
                << label;
            EXPECT_EQ(shell.boxes.back().CaptionKey, WideString(u"Exception")) << label;
            EXPECT_TRUE(ProjectFile->IsModified()) << label;
            EXPECT_EQ(ProjectFile->GetFileName(), WideString::FromUtf8(before)) << label;
            // In every case the read-only file keeps its content.
            EXPECT_EQ(TempDir::read(locked), "read-only project") << label;
        }
    }
}

// The chooser offers, and the overwrite question names, the file that the
// save will write: a typed ".xml" name or a name of another extension is
// written under a ".calyra" name, which may be another existing file.
TEST_F(MainMenus, TheOverwriteQuestionNamesTheFileThatIsWritten)
{
    DialogDoubles dialogs;
    enum TCommand { Save, SaveAs, SaveAsFromImport };
    struct Case {
        const char *name;
        TCommand command;
        std::string current;           // the project's file name, in dir
        std::string offered;           // the name the chooser offers
        std::string typed;             // the name the person gives
        std::vector<std::string> existing;
        // An empty asked name means no overwrite question may appear.
        std::string asked;             // the file the question names; "" none
        int answer;                    // to the question
        // An empty written name means the save is declined and nothing may be written.
        std::string written;           // the file that then holds the project; "" none
    } cases[] = {
        {"XmlNameReplacesItsProjectFile", SaveAs, "Old.calyra", "Old.calyra", "other.xml", {"other.calyra"},
         "other.calyra", IDYES, "other.calyra"},
        {"NoKeepsTheOtherProjectFile", SaveAs, "Old.calyra", "Old.calyra", "other.xml", {"other.calyra"},
         "other.calyra", IDNO, ""},
        {"ATypedFileThatIsNotWrittenIsNotAsked", SaveAs, "Old.calyra", "Old.calyra", "notes.txt", {"notes.txt"}, "",
         0, "notes.txt.calyra"},
        {"CardConfigurationOffersItsProjectName", Save, "app/calyra.xml", "calyra.calyra", "app/calyra.xml", {}, "",
         0, "app/calyra.calyra"},
        {"CardProjectFileIsAskedAbout", Save, "app/calyra.xml", "calyra.calyra", "app/calyra.calyra",
         {"app/calyra.calyra"}, "app/calyra.calyra", IDYES, "app/calyra.calyra"},
        {"ImportsSaveAsAsksAboutTheProjectFile", SaveAsFromImport, "app/calyra.xml", "calyra.calyra", "app/other.xml",
         {"app/other.calyra"}, "app/other.calyra", IDNO, ""},
    };
    for (const Case &c : cases) {
        TempDir dir;
        const std::string device = dir.write("app/calyra.xml", "device configuration");
        // Existing files hold "kept", so a file replaced against the person's answer can be
        // spotted afterwards.
        for (const std::string &e : c.existing)
            dir.write(e, "kept");
        ProjectSynchronizer->Clear();
        ProjectFile->New();
        ASSERT_EQ(ProjectSynchronizer->AddRoute(u"Garden"), 0);
        const std::string current = dir.file(c.current);
        ProjectFile->SetFileName(WideString::FromUtf8(current));
        ProjectFile->SetModified();
        dialogs.choosers.clear();
        dialogs.chooserAnswers.clear();
        // The chooser's replies are queued: first the typed name, then a cancel used if the
        // chooser is shown again after a No.
        dialogs.ChooseFile(WideString::FromUtf8(dir.file(c.typed)));
        dialogs.CancelChooser();  // asked again after a No
        shell.boxes.clear();
        shell.answers.clear();
        // The reply to the overwrite question is queued only when a question is expected.
        if (!c.asked.empty())
            shell.answers.push_back(c.answer);
        if (c.command == Save)
            SendKey(form->Widget(), Qt::Key_S, Qt::ControlModifier);
        else if (c.command == SaveAs)
            SendKey(form->Widget(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        else
            form->ActionFileSaveAsFromImport->Execute();

        ASSERT_FALSE(dialogs.choosers.empty()) << c.name;
        EXPECT_EQ(dialogs.choosers[0].FileName, WideString::FromUtf8(c.offered)) << c.name;
        std::vector<std::string> questions;
        // Questions are the boxes recorded as Plain, and their texts are collected in order. One
        // expected question reads "<path> already exists.\r\nDo you want to replace it?".
        for (const MessageBoxCall &b : shell.boxes)
            if (b.Plain)
                questions.push_back(b.Text.ToUtf8());
        if (c.asked.empty()) {
            EXPECT_TRUE(questions.empty()) << c.name << ": " << ::testing::PrintToString(questions);
        } else {
            EXPECT_EQ(questions, std::vector<std::string>{dir.file(c.asked) +
                                                          " already exists.\r\nDo you want to replace it?"})
                << c.name;
        }
        for (const std::string &e : c.existing) {
            // Every existing file other than the one written must still hold "kept". This covers a
            // No, and a typed file that was never the target.
            if (e != c.written) {
                EXPECT_TRUE(TempDir::read(dir.file(e)) == "kept") << c.name << ": " << e << " was replaced";
            }
        }
        EXPECT_TRUE(TempDir::read(device) == "device configuration") << c.name;
        if (c.written.empty()) {
            // Declined: the chooser came back, was cancelled, nothing changed.
            EXPECT_EQ(dialogs.choosers.size(), 2u) << c.name;
            EXPECT_EQ(ProjectFile->GetFileName().ToUtf8(), current) << c.name;
            EXPECT_TRUE(ProjectFile->IsModified()) << c.name;
            continue;
        }
        EXPECT_EQ(ProjectFile->GetFileName().ToUtf8(), dir.file(c.written)) << c.name;
        EXPECT_FALSE(ProjectFile->IsModified()) << c.name;
        TCalyraProjectFile reread(nullptr);
        reread.SetFileName(WideString::FromUtf8(dir.file(c.written)));
        // The written file must load as the same project, with its first route labelled Garden.
        EXPECT_TRUE(reread.Load() && reread.GetRoute(0) && reread.GetRoute(0)->GetLabel() == WideString(u"Garden"))
            << c.name << ": the project was not written to " << c.written;
    }
}

TEST_F(MainMenus, OpenAsksInTheProjectsFolderAndNamesAFileThatFailed)
{
    DialogDoubles dialogs;
    TempDir dir;
    const std::string good = savedProject(dir, "Tour.calyra", u"Garden");
    // savedProject left Tour.calyra open, so the chooser starts in its folder and offers its name.
    // The cancel keeps the open project.
    dialogs.CancelChooser();
    SendKey(form->Widget(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(dialogs.choosers.size(), 1u);
    EXPECT_EQ(dialogs.choosers[0].Kind, TChooserRequest::ckOpen);
    EXPECT_EQ(dialogs.choosers[0].Title, WideString(u"OpenDialogFormOpen"));
    EXPECT_EQ(dialogs.choosers[0].InitialDir, WideString::FromUtf8(dir.path()));
    EXPECT_EQ(dialogs.choosers[0].FileName, WideString(u"Tour.calyra"));
    ASSERT_EQ(dialogs.choosers[0].Filters.size(), 1u);
    EXPECT_EQ(dialogs.choosers[0].Filters[0].Text, WideString(u"Calyra Manager Files"));

    const std::string damaged = dir.write("Damaged.calyra", "not a project");
    dialogs.ChooseFile(WideString::FromUtf8(damaged));
    shell.boxes.clear();
    form->ActionFileOpen->Execute();
    ASSERT_EQ(shell.boxes.size(), 1u);
    // The damaged file is named, with the encoding reason after a blank line, in one box.
    EXPECT_EQ(shell.boxes.back().Text,
              WideString(u"FileOpenError '") + WideString::FromUtf8(damaged) + u"'.\r\n\r\nProjectFileEncoding");
    // The project open before stays.
    EXPECT_EQ(ProjectFile->GetRouteCount(), 1);
    EXPECT_EQ(ProjectFile->GetFileName(), WideString::FromUtf8(good));

    // Choosing the good file loads it and shows its path as the title.
    dialogs.ChooseFile(WideString::FromUtf8(good));
    form->ActionFileOpen->Execute();
    EXPECT_EQ(ProjectFile->GetRoute(0)->GetLabel(), WideString(u"Garden"));
    EXPECT_EQ(form->StaticTextProjectName->GetCaption(), WideString::FromUtf8(good));
}
