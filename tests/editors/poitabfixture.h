// The points-of-interest tab on a form, with the project, the synchronizer
// and the preferences it reaches through the program's globals, and every
// notification recorded.
#pragma once

#include "components/calyramanagergrid.h"
#include "components/calyravalueeditor.h"
#include "editors/frameeditpois.h"
#include "editors/projectsynchronizer.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stringlist.h"
#include "platform/win/messages.h"
#include "services/persistentparameters.h"
#include "tests/support/mediabytes.h"
#include "tests/support/mouseclick.h"
#include "tests/support/shelldoubles.h"
#include "tests/support/tempdir.h"
#include "tests/support/userinput.h"

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class POITab : public ::testing::Test {
protected:
    ShellDoubles shell;
    TempDir dir;
    std::unique_ptr<TPersistentParameters> prefs = std::make_unique<TPersistentParameters>(nullptr, "POITabTest");
    std::unique_ptr<TCalyraProjectFile> project = std::make_unique<TCalyraProjectFile>(nullptr);
    TCalyraManagerProjectSynchronizer sync;
    TForm *form = nullptr;
    TFrameEditPOIs *frame = nullptr;
    std::vector<std::string> events;

    void SetUp() override
    {
        shell.engine.EchoKey = true;
        prefs->AudioFilesFilter = "Audio files|*.mp3;*.wav";
        prefs->ImageFilesFilter = "Images|*.jpg;*.png";
        prefs->SubtitleFilesFilter = "Subtitles|*.srt";
        prefs->VideoFilesFilter = "Videos|*.avi";
        PersistentParameters = prefs.get();
        ProjectFile = project.get();
        ProjectSynchronizer = &sync;
        MakeFrame();
    }

    void TearDown() override
    {
        // Qt keeps the modifiers of the last key event for the whole
        // process: one left held here would turn the next test's clicks and
        // selections into Ctrl- or Shift-clicks.
        EXPECT_EQ(QGuiApplication::keyboardModifiers(), Qt::NoModifier) << "a modifier key was left held";
        delete form;
        form = nullptr;
        frame = nullptr;
        ProjectSynchronizer = nullptr;
        ProjectFile = nullptr;
        PersistentParameters = nullptr;
    }

    void MakeFrame()
    {
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 1325, 785);
        frame = new TFrameEditPOIs(form);
        frame->SetParent(form);
        sync.SetProject(project.get());
        sync.SetGridNumbers(frame->CalyraManagerGridNumbers);
        sync.SetGridTracks(frame->CalyraManagerGridTracks);
        sync.OnProjectSizeHasChanged = [this](TObject *, int64_t, int) { events.push_back("size"); };
        sync.OnProjectStateHasChanged = [this](TObject *) { events.push_back("state"); };
        sync.Clear();
        events.clear();
    }

    int Count(const std::string &e) const
    {
        int n = 0;
        for (const auto &s : events)
            n += s == e;
        return n;
    }

    // Routes R0.. and a POI per (route, slot) with a file of its own.
    void AddRoutes(int n)
    {
        for (int i = 0; i < n; ++i) {
            std::string name("R");
            name += std::to_string(i);
            ASSERT_EQ(sync.AddRoute(WideString::FromUtf8(name)), i);
        }
    }
    TCalyraProjectPOI *AddPOI(int route, int slot, const std::string &file)
    {
        EXPECT_TRUE(sync.AddPOI(route, slot, WideString::FromUtf8(file)));
        return sync.GetPOI(route, slot);
    }
    std::string MakeFile(const std::string &name, size_t size)
    {
        return dir.write(name, std::string(size, 'a'));
    }
    // A file of the temporary folder that holds what its name says
    // (mediabytes::For): one the program takes as a POI's medium.
    std::string Media(const std::string &name) { return dir.write(name, mediabytes::For(name)); }

    TCalyraManagerGrid *Tracks() const { return frame->CalyraManagerGridTracks; }
    TCalyraManagerGrid *Numbers() const { return frame->CalyraManagerGridNumbers; }
    TCalyraValueEditor *Editor() const { return frame->ValueEditor; }

    // Selects tracks cells (columns, grid rows) and refreshes.
    void Select(int l, int t, int r, int b)
    {
        Tracks()->ChangeSelection(l, t, r, b);
        frame->RefreshValueEditor();
    }
    WideString Value(int row) const { return Editor()->GetValues()->Get(row); }

    // Handles the posted messages and the refresh timer's tick.
    void Settle()
    {
        ProcessMessages();
        while (frame->RefreshPending())
            ProcessMessages();
    }

    // A press and release of the left button on the label of Row of the
    // property editor, the row scrolled into view first as the user scrolls.
    void ClickLabel(int Row)
    {
        TCalyraValueEditor *ed = Editor();
        const int rh = ed->GetRowHeight();
        const int top = Row * rh;
        if (top < ed->VertScrollBar()->GetPosition() || top + rh > ed->VertScrollBar()->GetPosition() + ed->GetHeight())
            ed->VertScrollBar()->SetPosition(top);
        userinput::Click(ed, QPoint(20, top - ed->VertScrollBar()->GetPosition() + rh / 2));
        Settle();
    }

    static LPARAM At(int x, int y) { return LPARAM((uint32_t(uint16_t(y)) << 16) | uint16_t(x)); }
    // The centre of a cell, in the grid's client coordinates.
    static void Centre(TCalyraManagerGrid *g, int c, int r, int &x, int &y)
    {
        const TRect rc = g->CellRect(c, r);
        x = (rc.Left + rc.Right) / 2;
        y = (rc.Top + rc.Bottom) / 2;
    }
    void Click(TCalyraManagerGrid *g, int c, int r, WPARAM keys = MK_LBUTTON)
    {
        int x = 0, y = 0;
        Centre(g, c, r, x, y);
        g->Perform(WM_LBUTTONDOWN, keys, At(x, y));
        g->Perform(WM_LBUTTONUP, keys & ~WPARAM(MK_LBUTTON), At(x, y));
    }

    // What a person does: a press and a release of Button on the centre of
    // a cell (the right button then asks for the context menu, as the
    // system does), and a key pressed and released on a grid.
    void UserClick(TCalyraManagerGrid *g, int c, int r, Qt::MouseButton Button = Qt::LeftButton)
    {
        int x = 0, y = 0;
        Centre(g, c, r, x, y);
        QWidget *w = g->Widget();
        testsupport::ClickAt(w, QPointF(x, y), Button);
        if (Button == Qt::RightButton) {
            // The press posted for an unselected cell comes first.
            ProcessMessages();
            QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(x, y), w->mapToGlobal(QPoint(x, y)));
            QCoreApplication::sendEvent(w, &menu);
        }
        Settle();
    }
    // The modifier keys are pressed before the key and released after it.
    void UserKey(TCalyraManagerGrid *g, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        userinput::Key(g, k, m);
        Settle();
    }
};
