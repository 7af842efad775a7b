// The routes tab wired as in the main window: a project, the synchronizer
// (global), the points-of-interest tab's grids, the routes tab with the
// synchronizer's notifications relayed to it, message packs in a temporary
// program folder, and recorded boxes, dialogs and beeps.
#pragma once

#include "components/calyramanagerbutton.h"
#include "components/calyramanagergrid.h"
#include "editors/editrouteform.h"
#include "editors/frameeditpois.h"
#include "editors/frameeditroutes.h"
#include "editors/projectsynchronizer.h"
#include "model/projectfile.h"
#include "model/projectroute.h"
#include "platform/files/hostpath.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win/beep.h"
#include "tests/support/dialogdoubles.h"
#include "tests/support/modalrun.h"
#include "tests/support/shelldoubles.h"
#include "tests/support/tempdir.h"
#include "tests/support/userinput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A pack file's bytes: eight slots of 32 UTF-16 units.
inline std::string PackBytes(const std::vector<std::u16string> &Messages, size_t Size = 512)
{
    std::string bytes(std::max<size_t>(Size, 512), '\0');
    for (size_t k = 0; k < Messages.size() && k < 8; ++k)
        for (size_t i = 0; i < Messages[k].size() && i < 32; ++i) {
            bytes[k * 64 + i * 2] = char(Messages[k][i] & 0xFF);
            bytes[k * 64 + i * 2 + 1] = char(Messages[k][i] >> 8);
        }
    bytes.resize(Size);
    return bytes;
}

class RoutesFixture : public ::testing::Test {
protected:
    ShellDoubles shell;
    DialogDoubles dialogs;
    TempDir folder;
    std::vector<UINT> beeps;
    std::unique_ptr<TCalyraProjectFile> project = std::make_unique<TCalyraProjectFile>(nullptr);
    TCalyraManagerProjectSynchronizer sync;
    TFrameEditPOIs *pois = nullptr;
    TFrameEditRoutes *frame = nullptr;
    std::string previousFolder;
    // The person in front of each route dialog, in order; returns the
    // modal result.
    std::vector<std::function<int(TEditRouteForm *)>> people;
    int dialogsShown = 0;

    RoutesFixture()
    {
        previousFolder = hostpath::ProgramFolder();
        hostpath::SetProgramFolder(folder.path());
        ::mkdir(folder.file("Messages").c_str(), 0755);
        // The program's pictures and device fonts, from the build.
        for (const char *sub : {"Resources", "Fonts"})
            (void)::symlink((previousFolder + "/" + sub).c_str(), folder.file(sub).c_str());
        SetBeepBackend([this](UINT t) { beeps.push_back(t); });
        SetEditRouteFormHook([this](TEditRouteForm *f) {
            const size_t n = size_t(dialogsShown++);
            return n < people.size() ? people[n](f) : int(mrCancel);
        });
        ProjectSynchronizer = &sync;
        pois = new TFrameEditPOIs(nullptr);
        FrameEditPOIs = pois;
        frame = new TFrameEditRoutes(nullptr);
        FrameEditRoutes = frame;
        sync.SetProject(project.get());
        sync.SetGridNumbers(pois->CalyraManagerGridNumbers);
        sync.SetGridTracks(pois->CalyraManagerGridTracks);
        sync.SetListView(frame->TntListViewRoutes);
        sync.OnRouteCountHasChanged = [this](TObject *s, int n) { frame->RouteCountHasChanged(s, n); };
        sync.OnPOICountHasChanged = [this](TObject *s, int n) { frame->POICountHasChanged(s, n); };
        sync.OnProjectSizeHasChanged = [this](TObject *s, int64_t z, int m) { frame->ProjectSizeHasChanged(s, z, m); };
        sync.Clear();
        shell.boxes.clear();
    }

    ~RoutesFixture() override
    {
        sync.OnRouteCountHasChanged = nullptr;
        sync.OnPOICountHasChanged = nullptr;
        sync.OnProjectSizeHasChanged = nullptr;
        sync.SetListView(nullptr);
        FrameEditRoutes = nullptr;
        delete frame;
        FrameEditPOIs = nullptr;
        delete pois;
        ProjectSynchronizer = nullptr;
        SetEditRouteFormHook(nullptr);
        SetBeepBackend(nullptr);
        hostpath::SetProgramFolder(previousFolder);
    }

    void WritePack(const std::string &Name, const std::vector<std::u16string> &Messages = {u"a", u"b", u"c", u"d", u"e"},
                   bool ReadOnly = false)
    {
        const std::string path = folder.write("Messages/" + Name + ".lng", PackBytes(Messages));
        if (ReadOnly)
            ::chmod(path.c_str(), 0444);
    }

    // Routes R0, R1, ... added through the synchronizer, pack "P" named.
    void AddRoutes(int n, const WideString &Pack = u"P")
    {
        sync.BeginUpdate();
        for (int i = 0; i < n; ++i) {
            std::string name("R");
            name += std::to_string(i);
            const int index = sync.AddRoute(WideString::FromUtf8(name));
            ASSERT_EQ(index, i);
            sync.SetRouteMessagePackName(index, Pack);
        }
        sync.EndUpdate();
        shell.boxes.clear();
    }

    TListItem *Row(int i) const { return frame->TntListViewRoutes->GetItems()->GetItem(i); }
    int Rows() const { return frame->TntListViewRoutes->GetItems()->Count(); }
    std::string Captions() const
    {
        std::string s;
        for (int i = 0; i < Rows(); ++i) {
            if (i)
                s += ',';
            s += Row(i)->GetCaption().ToUtf8();
        }
        return s;
    }
    void Select(std::initializer_list<int> rows)
    {
        frame->TntListViewRoutes->ClearSelection();
        for (int r : rows)
            Row(r)->SetSelected(true);
        frame->UpdateButtons();
    }
    // The start-up route as the user picks it.
    void PickStartup(int Entry)
    {
        frame->TntComboBoxStartupRoute->SetItemIndex(Entry);
        frame->TntComboBoxStartupRoute->OnChange(frame->TntComboBoxStartupRoute);
    }
    // Each route dialog runs its real modal loop; once it shows (activated,
    // as a window manager does), the next actor acts on it with the mouse
    // and the keys and must close it. A dialog still open after 10 s ends
    // with mrAbort, so a test never hangs.
    std::vector<std::function<void(TEditRouteForm *)>> actors;
    void RunDialogsForReal()
    {
        SetEditRouteFormHook([this](TEditRouteForm *f) {
            const size_t n = size_t(dialogsShown++);
            return testsupport::RunModalActing(f, [this, f, n] {
                if (n < actors.size())
                    actors[n](f);
                else
                    userinput::Click(f->CalyraManagerButtonCancel);
            });
        });
    }
    // The tab shown on its own, as the routes tab of the main window.
    std::unique_ptr<TForm> tabWindow;
    void ShowTab()
    {
        tabWindow = std::make_unique<TForm>(nullptr);
        tabWindow->SetBounds(0, 0, 1060, 702);
        frame->SetParent(tabWindow.get());
        frame->SetBounds(0, 0, 1060, 702);
        tabWindow->Show();
    }
    // A left click on row i of the route list.
    void ClickRow(int i) { userinput::ClickRow(userinput::Inner<QTreeWidget>(frame->TntListViewRoutes), i); }
    // The program's English texts, from the build, in place of the keys.
    void UseEnglishTexts()
    {
        std::ifstream pack(previousFolder + "/Language Packs/0x0809.txt");
        std::string line;
        while (std::getline(pack, line)) {
            if (line.rfind("\xEF\xBB\xBF", 0) == 0)
                line.erase(0, 3);
            const size_t eq = line.find('=');
            if (eq == std::string::npos)
                continue;
            std::string key = line.substr(0, eq);
            // The tab stands alone here, outside the main window.
            const std::string main = "CalyraManagerMainForm::";
            if (key.rfind(main, 0) == 0)
                key.erase(0, main.size());
            shell.engine.Texts[WideString::FromUtf8(key).str()] = WideString::FromUtf8(line.substr(eq + 1)).str();
        }
    }
    // Saves a picture for a look when CALYRA_SHOT_DIR is set.
    static void Save(const QImage &Shot, const char *Name)
    {
        if (const char *dir = std::getenv("CALYRA_SHOT_DIR"))
            Shot.save(QString::fromUtf8(dir) + QStringLiteral("/") + QString::fromUtf8(Name));
    }

    static std::function<int(TEditRouteForm *)> Enter(const WideString &Name, std::vector<WideString> Keys = {})
    {
        return [Name, Keys](TEditRouteForm *f) {
            f->TntEditRouteName->SetText(Name);
            for (size_t k = 0; k < Keys.size(); ++k) {
                f->KeyCombo(int(k))->SetText(Keys[k]);
                f->KeyComboChange(int(k));
            }
            EXPECT_TRUE(f->OkClick());
            return f->GetModalResult();
        };
    }
};
