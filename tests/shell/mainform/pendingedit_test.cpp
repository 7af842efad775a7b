// A value typed into the property editor of the points-of-interest tab for
// several points waits for the end of the typing. What the user does next
// with the caret still in the field - Ctrl+S, File > Save, closing the
// window, another tab - ends the typing: the save writes what was typed,
// the close asks to save it, and nothing typed is lost without a word.
#include "components/calyramanagerbutton.h"
#include "components/calyramanagergrid.h"
#include "components/calyramanagertab.h"
#include "components/calyravalueeditor.h"
#include "editors/frameeditpois.h"
#include "editors/frameeditroutes.h"
#include "editors/poiproperties.h"
#include "editors/projectsynchronizer.h"
#include "model/calyrasettings.h"
#include "model/nativerecords.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"
#include "platform/files/hostpath.h"
#include "platform/registry/registry.h"
#include "platform/vcl/comctrls.h"
#include "platform/win/beep.h"
#include "platform/win/messages.h"
#include "platform/win/msgbox.h"
#include "settings/frameeditsettings.h"
#include "settings/framesettingslogo.h"
#include "shell/mainform/calyramanagermainform.h"
#include "shell/mainform/calyramanagerpopup.h"
#include "tests/support/mouseclick.h"
#include "tests/support/shelldoubles.h"
#include "tests/support/tempdir.h"
#include "tests/support/userinput.h"
#include "tests/support/windowkeys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

enum class Then { CtrlS, MenuSave, Close, OtherTab };

const char *Name(Then t)
{
    switch (t) {
    case Then::CtrlS:
        return "Ctrl+S";
    case Then::MenuSave:
        return "File > Save";
    case Then::Close:
        return "closing the window";
    case Then::OtherTab:
        return "another tab";
    }
    return "";
}

class PendingEditWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        registry::SetFolder(m_config.path());
        CalyraManagerFormPopup = new TCalyraManagerFormPopup(nullptr);
        form = new TCalyraManagerMainForm(nullptr);
        CalyraManagerMainForm = form;
        m_formEngine = TranslationEngine;
        shell.engine.EchoKey = true;
        TranslationEngine = &shell.engine;
        form->Show();
        form->Widget()->activateWindow();
        QApplication::setActiveWindow(form->Widget());
        Settle();
    }
    void TearDown() override
    {
        EXPECT_EQ(QGuiApplication::keyboardModifiers(), Qt::NoModifier) << "a modifier key was left held";
        TranslationEngine = m_formEngine;
        delete form;
        delete CalyraManagerFormPopup;
        CalyraManagerFormPopup = nullptr;
        registry::SetFolder(std::string());
    }
    void Settle()
    {
        ProcessMessages();
        while (FrameEditPOIs && FrameEditPOIs->RefreshPending())
            ProcessMessages();
    }
    // A route with the points "Arch" and "Bell", saved as Project.
    void MakeProject()
    {
        ASSERT_EQ(ProjectSynchronizer->AddRoute(u"Garden"), 0);
        const char16_t *titles[] = {u"Arch", u"Bell"};
        for (int slot = 0; slot < 2; ++slot) {
            ASSERT_TRUE(ProjectSynchronizer->AddPOI(0, slot, WideString()));
            TCalyraProjectPOI *poi = ProjectSynchronizer->GetPOI(0, slot);
            poi->GetAudio()->SetFileName(WideString::FromUtf8(dir.file(std::string("a") + char('0' + slot) + ".mp3")));
            poi->SetTitle(titles[slot]);
        }
        project = dir.file("Tour.calyra");
        ProjectFile->SetFileName(WideString::FromUtf8(project));
        ASSERT_TRUE(ProjectFile->Save());
        ASSERT_FALSE(ProjectFile->IsModified());
    }
    void ClickCell(int c, int r)
    {
        TCalyraManagerGrid *g = FrameEditPOIs->CalyraManagerGridTracks;
        const TRect rc = g->CellRect(c, r);
        testsupport::ClickAt(g->Widget(), QPointF((rc.Left + rc.Right) / 2, (rc.Top + rc.Bottom) / 2));
        Settle();
    }
    // The two points chosen (a click, Shift+Down), a click on the Title
    // row and into its field, End and Text typed: the field shows it, the
    // points keep their titles.
    void TypeTitleForBoth(const QString &Text)
    {
        form->CalyraManagerMainTab->SetActiveTab(2);
        Settle();
        ClickCell(0, 1);
        windowkeys::Key(Qt::Key_Down, Qt::ShiftModifier);
        Settle();
        TCalyraValueEditor *ed = FrameEditPOIs->ValueEditor;
        ASSERT_TRUE(ed->GetVisible());
        userinput::Click(ed, QPoint(20, prTitle * ed->GetRowHeight() + ed->GetRowHeight() / 2));
        Settle();
        ASSERT_EQ(ed->GetSelectedIndex(), prTitle);
        userinput::Click(ed->TextBox());
        Settle();
        ASSERT_EQ(ed->TextBox()->GetText(), WideString(u"(...)"));
        windowkeys::Key(Qt::Key_End);
        windowkeys::Type(Text);
        Settle();
        ASSERT_EQ(ed->TextBox()->GetText().ToUtf8(), Text.toStdString());
        ASSERT_TRUE(ed->IsEditing());
        ASSERT_EQ(ProjectSynchronizer->GetPOI(0, 0)->GetTitle(), WideString(u"Arch"));
    }
    // The titles of the route's first two points in the file Project.
    std::string SavedTitles() const
    {
        TCalyraProjectFile saved(nullptr);
        saved.SetFileName(WideString::FromUtf8(project));
        if (!saved.Load())
            return "(not read)";
        std::string s;
        for (int slot = 0; slot < 2; ++slot) {
            const TCalyraProjectPOI *poi = saved.GetRoute(0) ? saved.GetRoute(0)->GetPOI(slot) : nullptr;
            s += (poi ? poi->GetTitle().ToUtf8() : std::string("-")) + "|";
        }
        return s;
    }
    // The point of the tab strip's tab Index.
    QPoint TabPoint(int Index) const
    {
        TCalyraManagerTab *tabs = form->CalyraManagerMainTab;
        for (int x = 0; x < tabs->GetWidth(); ++x)
            if (tabs->GetTabAt(tabs, x, tabs->GetHeight() / 2) == Index)
                return QPoint(x + 8, tabs->GetHeight() / 2);
        return QPoint(-1, -1);
    }

    TempDir m_config;
    TempDir dir;
    ShellDoubles shell;
    TCalyraManagerMainForm *form = nullptr;
    TTranslationEngine *m_formEngine = nullptr;
    std::string project;
};

class PendingEdit : public PendingEditWindow, public ::testing::WithParamInterface<Then> {};

TEST_P(PendingEdit, WhatWasTypedIsSavedOrAskedFor)
{
    const Then then = GetParam();
    SCOPED_TRACE(Name(then));
    MakeProject();
    TypeTitleForBoth(QStringLiteral("Nave"));
    shell.boxes.clear();
    switch (then) {
    case Then::CtrlS:
        windowkeys::Key(Qt::Key_S, Qt::ControlModifier);
        break;
    case Then::MenuSave:
    {
        // The File menu opened with a click, then a click on its fourth
        // item, Save.
        userinput::Click(form->CalyraManagerButtonFileMenu);
        Settle();
        ASSERT_TRUE(CalyraManagerFormPopup->GetVisible());
        std::vector<TCalyraManagerButton *> items;
        for (int i = 0; i < CalyraManagerFormPopup->ControlCount(); ++i)
            if (auto *b = dynamic_cast<TCalyraManagerButton *>(CalyraManagerFormPopup->GetControl(i)))
                if (b->GetVisible())
                    items.push_back(b);
        ASSERT_GE(items.size(), 4u);
        ASSERT_EQ(items[3]->Tag, 2);
        userinput::Click(items[3]);
        break;
    }
    case Then::Close:
        // "Do you want to save?" - Yes.
        shell.answers.push_back(IDYES);
        SendMessage(form->GetHandle(), WM_CLOSE, 0, 0);
        break;
    case Then::OtherTab: {
        const QPoint at = TabPoint(0);
        ASSERT_NE(at, QPoint(-1, -1));
        userinput::Click(form->CalyraManagerMainTab, at);
        Settle();
        ASSERT_EQ(form->CalyraManagerMainTab->GetActiveTab(), 0);
        EXPECT_TRUE(ProjectFile->IsModified());
        windowkeys::Key(Qt::Key_S, Qt::ControlModifier);
        break;
    }
    }
    Settle();
    EXPECT_EQ(ProjectSynchronizer->GetPOI(0, 0)->GetTitle(), WideString(u"Nave"));
    EXPECT_EQ(ProjectSynchronizer->GetPOI(0, 1)->GetTitle(), WideString(u"Nave"));
    EXPECT_EQ(SavedTitles(), "Nave|Nave|");
    EXPECT_FALSE(ProjectFile->IsModified());
    EXPECT_FALSE(FrameEditPOIs->ValueEditor->IsEditing());
    if (then == Then::Close) {
        ASSERT_EQ(shell.boxes.size(), 1u);
        EXPECT_EQ(shell.boxes[0].Text, WideString(u"ProjectNotSaved"));
    } else {
        EXPECT_TRUE(shell.boxes.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Then, PendingEdit,
                         ::testing::Values(Then::CtrlS, Then::MenuSave, Then::Close, Then::OtherTab),
                         [](const auto &i) {
                             switch (i.param) {
                             case Then::CtrlS:
                                 return std::string("CtrlS");
                             case Then::MenuSave:
                                 return std::string("MenuSave");
                             case Then::Close:
                                 return std::string("Close");
                             case Then::OtherTab:
                                 return std::string("OtherTab");
                             }
                             return std::string();
                         });

// A path typed into the audio row of one point waits for the end of the
// typing too. Ctrl+S with the caret still there checks it as Return would:
// a text file named ".mp3" is refused with the one message that names it,
// and the point is saved with the file it had.
TEST_F(PendingEditWindow, ATypedFileRefusedAtTheSaveIsNamedOnceAndNotSaved)
{
    MakeProject();
    const std::string text = dir.write("notes.mp3", "Some words, no sound.\n");
    const WideString before = ProjectSynchronizer->GetPOI(0, 0)->GetAudio()->GetFileName();
    form->CalyraManagerMainTab->SetActiveTab(2);
    Settle();
    ClickCell(0, 1);
    TCalyraValueEditor *ed = FrameEditPOIs->ValueEditor;
    userinput::Click(ed, QPoint(20, prAudioFile * ed->GetRowHeight() + ed->GetRowHeight() / 2));
    Settle();
    ASSERT_EQ(ed->GetSelectedIndex(), prAudioFile);
    userinput::Click(ed->TextBox());
    Settle();
    windowkeys::Key(Qt::Key_A, Qt::ControlModifier);
    windowkeys::Type(QString::fromStdString(text));
    Settle();
    ASSERT_TRUE(ed->IsEditing());
    shell.boxes.clear();
    windowkeys::Key(Qt::Key_S, Qt::ControlModifier);
    Settle();
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_TRUE(shell.boxes[0].Text.ToUtf8().starts_with("AudioFileNotAudio")) << shell.boxes[0].Text.ToUtf8();
    EXPECT_NE(shell.boxes[0].Text.ToUtf8().find("'" + text + "'"), std::string::npos);
    EXPECT_EQ(ProjectSynchronizer->GetPOI(0, 0)->GetAudio()->GetFileName(), before);
    EXPECT_EQ(ed->TextBox()->GetText(), before);
    EXPECT_FALSE(ed->IsEditing());
    EXPECT_FALSE(ProjectFile->IsModified());
    TCalyraProjectFile saved(nullptr);
    saved.SetFileName(WideString::FromUtf8(project));
    ASSERT_TRUE(saved.Load());
    EXPECT_EQ(saved.GetRoute(0)->GetPOI(0)->GetAudio()->GetFileName(), before);
}

// An offset of one point emptied key by key stores what each key left (150,
// 15, then 1); the save, or the question whether to save when the window
// closes, ends the typing there: the empty entry is refused with the error
// beep, and the point, the field and the saved file hold the offset the
// typing began with.
TEST_F(PendingEditWindow, AnEntryRefusedWhereTheSaveEndsItIsSavedAsItBegan)
{
    for (bool close : {false, true}) {
        SCOPED_TRACE(close ? "closing the window" : "Ctrl+S");
        MakeProject();
        ProjectSynchronizer->GetPOI(0, 0)->SetSMPTEOffset(1500);
        ASSERT_TRUE(ProjectFile->Save());
        form->CalyraManagerMainTab->SetActiveTab(2);
        Settle();
        ClickCell(0, 1);
        TCalyraValueEditor *ed = FrameEditPOIs->ValueEditor;
        ASSERT_TRUE(ed->GetVisible());
        const int rh = ed->GetRowHeight();
        ed->VertScrollBar()->SetPosition(prSMPTEOffset * rh);
        userinput::Click(ed, QPoint(20, prSMPTEOffset * rh - ed->VertScrollBar()->GetPosition() + rh / 2));
        Settle();
        ASSERT_EQ(ed->GetSelectedIndex(), prSMPTEOffset);
        userinput::Click(ed->TextBox());
        Settle();
        ASSERT_EQ(ed->TextBox()->GetText().ToUtf8(), "1500");
        windowkeys::Key(Qt::Key_End);
        for (int i = 0; i < 4; ++i)
            windowkeys::Key(Qt::Key_Backspace);
        Settle();
        ASSERT_EQ(ed->TextBox()->GetText().ToUtf8(), "");
        ASSERT_EQ(ProjectSynchronizer->GetPOI(0, 0)->GetSMPTEOffset(), 1);
        std::vector<UINT> beeps;
        SetBeepBackend([&](UINT t) { beeps.push_back(t); });
        shell.boxes.clear();
        if (close) {
            // "Do you want to save?" - Yes.
            shell.answers.push_back(IDYES);
            SendMessage(form->GetHandle(), WM_CLOSE, 0, 0);
        } else {
            windowkeys::Key(Qt::Key_S, Qt::ControlModifier);
        }
        Settle();
        SetBeepBackend(nullptr);
        EXPECT_EQ(beeps, std::vector<UINT>{MB_ICONHAND});
        EXPECT_EQ(ProjectSynchronizer->GetPOI(0, 0)->GetSMPTEOffset(), 1500);
        EXPECT_EQ(ed->TextBox()->GetText().ToUtf8(), "1500");
        EXPECT_FALSE(ed->IsEditing());
        EXPECT_FALSE(ProjectFile->IsModified());
        TCalyraProjectFile saved(nullptr);
        saved.SetFileName(WideString::FromUtf8(project));
        ASSERT_TRUE(saved.Load());
        EXPECT_EQ(saved.GetRoute(0)->GetPOI(0)->GetSMPTEOffset(), 1500);
        if (close) {
            ASSERT_EQ(shell.boxes.size(), 1u);
            EXPECT_EQ(shell.boxes[0].Text, WideString(u"ProjectNotSaved"));
            // The window asked the application to end; the later event
            // loops of this test program (a modal box's among them) must run
            // again: exec clears the request when it returns.
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
            QCoreApplication::exec();
        }
        // The next case starts afresh.
        ProjectFile->New();
        ProjectSynchronizer->Clear();
        FrameEditPOIs->RefreshValueEditor();
    }
}

// The other fields that take their text when the typing ends, with the
// keyboard still in them at Ctrl+S: a button number typed into the numbers
// grid, a route's name after F2, the path of the start-up jingle. The save
// takes each as leaving the field does - the number and the name are saved,
// a path that names no file is refused with its message and the jingle the
// typing began with is saved - and the field no longer holds the typing.
TEST_F(PendingEditWindow, CtrlSTakesWhatEveryFieldHoldsTyped)
{
    MakeProject();
    const std::string jingle = dir.write("jingle.wav", std::string("RIFF\x24\0\0\0WAVEfmt ", 16) + std::string(984, '\0'));
    ProjectFile->GetSettings()->JingleFile = WideString::FromUtf8(jingle);
    ProjectFile->GetSettings()->Contents->Record->CustomJingle = 1;
    ASSERT_TRUE(ProjectFile->Save());
    TCalyraManagerGrid *numbers = FrameEditPOIs->CalyraManagerGridNumbers;
    TTntListView *routes = FrameEditRoutes->TntListViewRoutes;
    TFrameSettingsEditorLogo *logo = nullptr;
    const struct {
        const char *what;
        std::function<void()> type;
        std::function<std::string(const TCalyraProjectFile &)> held;
        std::string saved;
        std::vector<std::string> boxes;
        std::function<bool()> stillTyping;
    } cases[] = {
        {"a button number",
         [&] {
             form->CalyraManagerMainTab->SetActiveTab(2);
             Settle();
             const TRect rc = numbers->CellRect(1, 1);
             testsupport::ClickAt(numbers->Widget(), QPointF((rc.Left + rc.Right) / 2, (rc.Top + rc.Bottom) / 2));
             Settle();
             windowkeys::Type(QStringLiteral("7"));
             Settle();
             ASSERT_TRUE(numbers->GetEditorMode());
         },
         [](const TCalyraProjectFile &p) { return std::string(p.GetButtonNumber(0).c_str()); }, "7", {},
         [&] { return numbers->GetEditorMode(); }},
        {"a route's name",
         [&] {
             form->CalyraManagerMainTab->SetActiveTab(1);
             Settle();
             userinput::ClickRow(userinput::Inner<QTreeWidget>(routes), 0);
             windowkeys::Key(Qt::Key_F2);
             windowkeys::Key(Qt::Key_End);
             windowkeys::Type(QStringLiteral("X"));
             Settle();
             ASSERT_TRUE(routes->IsEditing());
         },
         [](const TCalyraProjectFile &p) { return p.GetRoute(0) ? p.GetRoute(0)->GetLabel().ToUtf8() : "-"; },
         "GardenX", {}, [&] { return routes->IsEditing(); }},
        {"the path of the start-up jingle",
         [&] {
             form->CalyraManagerMainTab->SetActiveTab(3);
             Settle();
             auto *tree = userinput::Inner<QTreeWidget>(FrameEditSettings->TntTreeView);
             QTreeWidgetItem *item = userinput::FindItem(tree, QStringLiteral("Custom Logo"));
             ASSERT_NE(item, nullptr);
             for (QTreeWidgetItem *up = item->parent(); up; up = up->parent())
                 up->setExpanded(true);
             userinput::ClickItem(tree, item);
             Settle();
             logo = dynamic_cast<TFrameSettingsEditorLogo *>(FrameEditSettings->GetCurrentEditor());
             ASSERT_NE(logo, nullptr);
             userinput::Click(logo->TntEditAudio);
             windowkeys::Key(Qt::Key_A, Qt::ControlModifier);
             windowkeys::Key(Qt::Key_Delete);
             windowkeys::Type(QStringLiteral("/nowhere"));
             Settle();
             // The emptied field took the jingle away as it was typed.
             ASSERT_TRUE(ProjectFile->GetSettings()->JingleFile.IsEmpty());
         },
         [](const TCalyraProjectFile &p) { return p.GetSettings()->JingleFile.ToUtf8(); }, jingle,
         {"CustomMediumNotFound '/nowhere'."}, [&] { return logo && logo->TntEditAudio->GetText().ToUtf8() != jingle; }},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        const std::string before = TempDir::read(project);
        k.type();
        shell.boxes.clear();
        windowkeys::Key(Qt::Key_S, Qt::ControlModifier);
        Settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::vector<std::string> boxes;
        for (const MessageBoxCall &box : shell.boxes)
            boxes.push_back(box.Text.ToUtf8());
        EXPECT_EQ(boxes, k.boxes);
        TCalyraProjectFile saved(nullptr);
        saved.SetFileName(WideString::FromUtf8(project));
        ASSERT_TRUE(saved.Load());
        EXPECT_EQ(k.held(saved), k.saved);
        EXPECT_FALSE(ProjectFile->IsModified());
        EXPECT_FALSE(k.stillTyping());
        // The project as it was, for the next case.
        dir.write("Tour.calyra", before);
        ProjectFile->SetFileName(WideString::FromUtf8(project));
        ASSERT_TRUE(ProjectFile->Load());
        ProjectSynchronizer->RebuildViews();
        Settle();
    }
}

} // namespace
