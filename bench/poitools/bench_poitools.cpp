// The points-of-interest tab's tools on a full project: 128 routes of 2048
// POIs, every row numbered, mixed media over small real files, with the
// real frame, grids and progress box, every question answered Yes. Each
// command is started as the user starts it (drops through the drop
// target, menu items) and timed against a baseline on an identical project
// made again before each side: the same synchronizer and model calls in a
// plain bracketed loop, as many progress-box advances and the same closing
// property-editor refresh. Prints the ratios and how often each held
// notification fired during the command.
#include "bench/support/benchtools.h"
#include "components/calyramanagergrid.h"
#include "components/droptargets.h"
#include "editors/frameeditpois.h"
#include "editors/projectsynchronizer.h"
#include "model/calyrautils.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"
#include "platform/clipboard/clipboard.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/menus.h"
#include "services/messagebox.h"
#include "services/persistentparameters.h"
#include "services/processbox.h"
#include "dialogs/messageboxform.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Build fills every route with Slots POIs, so a full project holds 128 x 2048 = 262,144 POIs, and
// button numbers run from 1 to Slots.
constexpr int Routes = 128, Slots = 2048;

using benchtools::Ms;

// The shared state of the benchmark: main sets the three pointers and fills the file lists, and
// the notification handlers installed in main count into fired.
struct Bench {
    TCalyraProjectFile *project = nullptr;
    TCalyraManagerProjectSynchronizer *sync = nullptr;
    TFrameEditPOIs *frame = nullptr;
    // Indexed by slot: Build reads audio[s] and pictures[s] for every slot, so each list must hold
    // at least Slots entries before the first Build.
    std::vector<WideString> audio, other, pictures;
    // Keyed by "count", "size" and "state". It is cleared at the end of Build and again before
    // each timed side, so only the command's own notifications are printed.
    std::map<std::string, int> fired;

    TCalyraManagerGrid *Tracks() const { return frame->CalyraManagerGridTracks; }
    TCalyraManagerGrid *Numbers() const { return frame->CalyraManagerGridNumbers; }

    // The full project, made again from nothing.
    void Build()
    {
        // Clear empties the project first, so each side of a comparison starts from the same
        // content whatever the previous command left.
        sync->Clear();
        sync->BeginUpdate();
        for (int r = 0; r < Routes; ++r)
            sync->AddRoute(WideString::FromUtf8("Route" + std::to_string(r)));
        // Numbers are the 1-based text of the slot: slot 0 gets "1" and slot 2047 gets "2048".
        for (int s = 0; s < Slots; ++s)
            sync->SetButtonNumber(s, AnsiString(std::to_string(s + 1)));
        for (int r = 0; r < Routes; ++r)
            for (int s = 0; s < Slots; ++s) {
                // POI (r, s) always gets the audio file of slot s. The POI is read back right
                // after AddPOI so that its title and image can be set.
                sync->AddPOI(r, s, audio[size_t(s)]);
                TCalyraProjectPOI *poi = sync->GetPOI(r, s);
                poi->SetTitle(WideString::FromUtf8("Stop " + std::to_string(s)));
                // Slots 1, 4, 7 and so on up to 2047 get a picture, which is 683 per route; the
                // other slots have audio only.
                if (s % 3 == 1)
                    poi->GetImage()->SetFileName(pictures[size_t(s)]);
            }
        sync->EndUpdate();
        // Both grids are left with no selection and the property editor refreshed, as a project
        // would be before the user acts. The fired counts from building are then dropped.
        Tracks()->SelectNone();
        Numbers()->SelectNone();
        frame->RefreshValueEditor();
        fired.clear();
    }

    // Does nothing while no box is open, so baselines can call it unconditionally. Baselines call
    // it as often as the command advances its own box.
    void ProgressAdvance(int Position, int Max)
    {
        if (ProcessBoxForm)
            ProcessBoxForm->SetProgress(Position, Max);
    }
    // Creates the global box owned by the frame's owner. It must be paired with CloseBox.
    void OpenBox(const char16_t *Caption)
    {
        ProcessBoxForm = CreateProcessBoxForm(frame->GetOwner());
        ProcessBoxForm->SetCaption(Caption);
        ProcessBoxForm->Show();
    }
    // Deleting and nulling the global turns later ProgressAdvance calls into no-ops.
    void CloseBox()
    {
        delete ProcessBoxForm;
        ProcessBoxForm = nullptr;
    }
    // Keys come out in std::map order, for example " count=1 size=1 state=2", or " none" when
    // nothing fired.
    std::string Fired() const
    {
        std::string s;
        for (const auto &[k, v] : fired)
            s += " " + k + "=" + std::to_string(v);
        return s.empty() ? " none" : s;
    }
};

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication is constructed, so the form and grids can be created and shown
    // without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "calyra_bench_poitools";
    std::filesystem::create_directories(dir);

    // The globals point at locals of main and are nulled again before these locals are destroyed
    // at the end of main.
    TPersistentParameters prefs(nullptr, "BenchPOITools");
    PersistentParameters = &prefs;
    TCalyraProjectFile project(nullptr);
    ProjectFile = &project;
    TCalyraManagerProjectSynchronizer sync;
    ProjectSynchronizer = &sync;
    InstallShellDialogs();
    // Every message box answers Yes, so commands that ask for confirmation run to the end without
    // stopping.
    SetMessageBoxBackend([](TComponent *, const WideString &, const WideString &, int) { return IDYES; });
    // Copy and paste go through this in-memory clipboard, whose Text is read back after the copy
    // comparison.
    TMemoryClipboard clipboard;
    SetClipboardBackend(&clipboard);

    TForm form(nullptr);
    // A fixed size keeps the grids' cell geometry the same on every run, and the drop point is
    // taken from that geometry.
    form.SetBounds(0, 0, 1325, 785);
    auto *frame = new TFrameEditPOIs(&form);
    frame->SetParent(&form);
    sync.SetProject(&project);
    sync.SetGridNumbers(frame->CalyraManagerGridNumbers);
    sync.SetGridTracks(frame->CalyraManagerGridTracks);
    form.Show();

    // A menu item chosen as the user chooses it: the menu opens (its
    // OnPopup sets captions and states) and the item is clicked.
    TMenuItem *chosen = nullptr;
    // Whatever position is asked for, Popup returns the item stored in chosen, so choose only
    // needs to set chosen and pop the menu up.
    SetPopupMenuBackend([&](TPopupMenu *, int, int) { return chosen; });
    auto choose = [&](TPopupMenu *menu, TMenuItem *item) {
        chosen = item;
        menu->Popup(0, 0);
    };

    Bench b;
    b.project = &project;
    b.sync = &sync;
    b.frame = frame;
    // Each handler counts its notification by name. This is how the printed fired counts are made.
    sync.OnPOICountHasChanged = [&](TObject *, int) { ++b.fired["count"]; };
    sync.OnProjectSizeHasChanged = [&](TObject *, int64_t, int) { ++b.fired["size"]; };
    sync.OnProjectStateHasChanged = [&](TObject *) { ++b.fired["state"]; };
    // Per slot s, three real files: audio of 200 + s%50 bytes, other of 300 + s%50 bytes and a
    // picture of 100 bytes. For slot 57 that gives 207, 307 and 100 bytes.
    for (int s = 0; s < Slots; ++s) {
        const std::string a = (dir / ("track_" + std::to_string(s) + ".mp3")).string();
        std::ofstream(a, std::ios::binary) << std::string(200 + s % 50, 'a');
        b.audio.push_back(WideString::FromUtf8(a));
        const std::string o = (dir / ("other_" + std::to_string(s) + ".mp3")).string();
        std::ofstream(o, std::ios::binary) << std::string(300 + s % 50, 'o');
        b.other.push_back(WideString::FromUtf8(o));
        const std::string p = (dir / ("picture_" + std::to_string(s) + ".png")).string();
        std::ofstream(p, std::ios::binary) << std::string(100, 'p');
        b.pictures.push_back(WideString::FromUtf8(p));
    }

    // A command against its baseline, each on a fresh full project after
    // Setup; Target is the ratio aimed at.
    // Runs is for commands that leave the project as it was: the median of
    // that many runs of each side.
    auto compare = [&](const char *name, const std::function<void()> &setup, const std::function<void()> &command,
                       const std::function<void()> &baseline, double target, int runs = 1) {
        // Sorts the run times and takes the middle one: runs = 21 gives the 11th fastest, and runs
        // = 1 gives the only run. Runs must be at least 1.
        auto median = [&](const std::function<void()> &f) {
            std::vector<double> t;
            for (int i = 0; i < runs; ++i)
                t.push_back(Ms(f));
            std::sort(t.begin(), t.end());
            return t[t.size() / 2];
        };
        // Build, then setup, then clearing fired, in that order: notifications raised by setup are
        // not counted against the command.
        b.Build();
        setup();
        b.fired.clear();
        const double t = median(command);
        // Only the command side's notifications are kept; the baseline's fired counts are not
        // printed.
        const std::string fired = b.Fired();
        b.Build();
        setup();
        b.fired.clear();
        const double base = median(baseline);
        // The target is printed only. Nothing here checks it, and main returns 0 whatever the
        // ratios are.
        std::printf("%-34s %9.2f ms against %9.2f ms: ratio %.2f (target <= %.1f); fired:%s\n", name, t, base,
                    t / base, target, fired.c_str());
        std::fflush(stdout);
    };

    // For short commands on the button numbers: the project is made once,
    // Reset puts the numbers and the selection back before each of Runs
    // runs per side, and the medians are compared.
    auto compareShort = [&](const char *name, const std::function<void()> &reset, const std::function<void()> &command,
                            const std::function<void()> &baseline, double target, int runs) {
        // The project is built once for both sides, so reset must restore everything the command
        // and baseline change.
        b.Build();
        auto median = [&](const std::function<void()> &f, std::string *fired) {
            std::vector<double> t;
            for (int i = 0; i < runs; ++i) {
                reset();
                b.fired.clear();
                t.push_back(Ms(f));
                // Overwritten each run, so the printed counts are those of the last command run.
                if (fired)
                    *fired = b.Fired();
            }
            std::sort(t.begin(), t.end());
            return t[t.size() / 2];
        };
        std::string fired;
        const double t = median(command, &fired);
        const double base = median(baseline, nullptr);
        std::printf("%-34s %9.2f ms against %9.2f ms: ratio %.2f (target <= %.1f); fired:%s (median of %d)\n", name,
                    t, base, t / base, target, fired.c_str(), runs);
        std::fflush(stdout);
    };

    // Drops of 2048 files through the drop target.
    // Each drop brings other files than the one before, so that every run
    // replaces every audio file of a full route.
    int dropRun = 0;
    // Alternates on every call from drop and from dropBaseline: the first call returns other, the
    // second audio, and so on. Over five command runs and then five baseline runs, each run gets
    // the other list than the run before.
    auto dropFiles = [&]() -> const std::vector<WideString> & { return dropRun++ % 2 ? b.audio : b.other; };
    auto drop = [&](int route) {
        // Copied, because TFileListDataObject is built from a vector of its own here.
        std::vector<WideString> names = dropFiles();
        TFileListDataObject data(names);
        // Scrolling to row 1 keeps the first POI row on screen, so CellRect gives the cell of
        // column route and grid row 1, and the drop lands at its centre.
        frame->CalyraManagerGridTracks->SetTopRow(1);
        const TRect cell = frame->CalyraManagerGridTracks->CellRect(route, 1);
        const POINTL p{(cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2};
        DWORD effect = 0;
        // DragEnter, DragOver and Drop are called in the order a real drag delivers them.
        frame->FileDropTarget->DragEnter(&data, MK_LBUTTON, p, &effect);
        frame->FileDropTarget->DragOver(MK_LBUTTON, p, &effect);
        frame->FileDropTarget->Drop(&data, 0, p, &effect);
    };
    auto dropBaseline = [&](int route) {
        const std::vector<WideString> &files = dropFiles();
        sync.BeginUpdate();
        b.OpenBox(u"AddingFiles");
        // A missing POI is added empty and then filled, which covers the emptied route. On a full
        // route GetPOI returns the existing POI, and only its title and audio change.
        for (int j = 0; j < Slots; ++j) {
            TCalyraProjectPOI *poi = sync.GetPOI(route, j);
            if (!poi) {
                sync.AddPOI(route, j, WideString());
                poi = sync.GetPOI(route, j);
            }
            poi->SetTitle(u"x");
            poi->GetAudio()->SetFileName(files[size_t(j)]);
            b.ProgressAdvance(j, Slots);
        }
        b.CloseBox();
        // Modified state and the three notifications are raised once each, by hand, inside the
        // update bracket. The refresh comes after EndUpdate, as it does for the command.
        project.SetModified();
        sync.DoProjectStateHasChanged();
        sync.DoPOICountHasChanged();
        sync.DoProjectSizeHasChanged();
        sync.EndUpdate();
        frame->RefreshValueEditor();
    };
    auto emptyRoute = [&] {
        // TGridRect is used here as {first route, first slot, last route, last slot}, so this
        // empties every slot of route 1.
        sync.DeletePOIs(TGridRect{1, 0, 1, Slots - 1});
        b.fired.clear();
    };
    // The empty-route case resets route 1 before every run. The full-route case has no reset,
    // because route 2 is still full after each drop.
    compareShort("drop 2048 files, empty route", emptyRoute, [&] { drop(1); }, [&] { dropBaseline(1); }, 2, 5);
    compareShort("drop 2048 files, full route", [] {}, [&] { drop(2); }, [&] { dropBaseline(2); }, 2, 5);

    // Copy and paste of a 2048-row block (numbers and one route).
    // A selection as the user leaves it: the property editor refreshed.
    auto select = [&](int l, int t, int r, int bottom) {
        // Calling the numbers grid's SelectionChanged handler by hand gives the frame the same
        // update a user's click would. A negative l leaves the tracks grid with no selection.
        frame->CalyraManagerGridNumbers->SelectNone();
        frame->CalyraManagerGridNumbersSelectionChanged(frame->CalyraManagerGridNumbers);
        if (l < 0)
            frame->CalyraManagerGridTracks->SelectNone();
        else
            frame->CalyraManagerGridTracks->ChangeSelection(l, t, r, bottom);
        frame->RefreshValueEditor();
    };
    auto selectBlock = [&](int route) {
        select(route, 1, route, Slots);
        // Grid rows 1..Slots map to slots 0..Slots-1, so this selects every number together with
        // the whole route.
        frame->CalyraManagerGridNumbers->ChangeSelection(1, 1, 1, Slots);
    };
    compare("copy 2048 rows", [&] { selectBlock(3); }, [&] { choose(frame->TntPopupMenuTracks, frame->PopupTracksCopy); },
            [&] {
                // Builds rows of "number<TAB>audio path" joined by CRLF with no trailing break.
                // For example, grid row 1 gives "1", a tab and the path of track_0.mp3.
                std::u16string text;
                for (int r = 1; r <= Slots; ++r) {
                    if (r > 1)
                        text += u"\r\n";
                    text += frame->CalyraManagerGridNumbers->GetCells(1, r).str();
                    text += u'\t';
                    text += sync.GetPOI(3, r - 1)->GetAudio()->GetFileName().str();
                }
                ClipboardSetText(WideString(text));
            },
            2, 21);
    // The clipboard text after the copy comparison. Its last writer is the copy baseline, because
    // the baseline side runs last.
    const WideString block = clipboard.Text;
    compare("paste 2048 rows", [&] { selectBlock(4); clipboard.SetText(block); },
            [&] { choose(frame->TntPopupMenuTracks, frame->PopupTracksPaste); },
            [&] {
                const std::u16string &text = block.str();
                sync.BeginUpdate();
                b.OpenBox(u"PastingFiles");
                // One progress advance per UTF-16 unit of the pasted text.
                for (size_t i = 0; i < text.size(); ++i)
                    b.ProgressAdvance(int(i + 1), int(text.size()));
                // Each slot of route 4 gets its number, its audio file and its grid cell text set
                // again, so the pasted content ends up in both the model and the grid.
                for (int r = 0; r < Slots; ++r) {
                    sync.SetButtonNumber(r, AnsiString(std::to_string(r + 1)));
                    TCalyraProjectPOI *poi = sync.GetPOI(4, r);
                    poi->GetAudio()->SetFileName(b.audio[size_t(r)]);
                    frame->CalyraManagerGridTracks->SetCells(4, r + 1, b.audio[size_t(r)]);
                }
                b.CloseBox();
                project.SetModified();
                sync.DoProjectStateHasChanged();
                // Media pasted over media change the counts and the size.
                sync.DoPOICountHasChanged();
                sync.DoProjectSizeHasChanged();
                sync.EndUpdate();
                frame->RefreshValueEditor();
            },
            2);

    // Removals of 1024 rows over all routes, then inserts into the freed space.
    // The completion handler of the baselines, with the command's total.
    int done = 0, total = 1;
    auto counted = [&](TObject *) {
        ++done;
        b.ProgressAdvance(done, total);
    };
    // Grid rows 1..1024 over all routes are slots 0..1023. The baseline deletes them, which is 128
    // x 1024 = 131,072 completions, then moves slots 1024..2047 up to slot 0, another 131,072.
    compare("tracks Remove 1024 rows", [&] { select(0, 1, Routes - 1, 1024); },
            [&] { choose(frame->TntPopupMenuTracks, frame->PopupTracksRemove); },
            [&] {
                sync.BeginUpdate();
                b.OpenBox(u"DeletingFiles");
                done = 0;
                total = Routes * 1024;
                sync.OnActionComplete = counted;
                sync.DeletePOIs(TGridRect{0, 0, Routes - 1, 1023});
                done = 0;
                total = (Slots - 1024) * Routes;
                b.ProgressAdvance(0, total);
                sync.MovePOIs(0, 0, TGridRect{0, 1024, Routes - 1, Slots - 1});
                // Closing the gap leaves no selection behind.
                b.Tracks()->SelectNone();
                b.Numbers()->SelectNone();
                sync.OnActionComplete = nullptr;
                b.CloseBox();
                sync.EndUpdate();
                frame->RefreshValueEditor();
            },
            1.5);
    // Reset renumbers all 2048 slots and selects number rows 1..1024, because the command removes
    // those numbers and shifts the rest up.
    compareShort("numbers Remove 1024 rows",
            [&] {
                sync.BeginUpdate();
                for (int r = 0; r < Slots; ++r)
                    sync.SetButtonNumber(r, AnsiString(std::to_string(r + 1)));
                sync.EndUpdate();
                select(-1, -1, -1, -1);
                frame->CalyraManagerGridNumbers->ChangeSelection(1, 1, 1, 1024);
                frame->CalyraManagerGridNumbersSelectionChanged(frame->CalyraManagerGridNumbers);
            },
            [&] { choose(frame->TntPopupMenuNumbers, frame->PopupNumbersRemove); },
            [&] {
                sync.BeginUpdate();
                b.OpenBox(u"DeletingFiles");
                done = 0;
                total = 1024;
                sync.OnActionComplete = counted;
                // Slots 0..1023 are cleared, then 1024..2047 are moved to start at 0, with the
                // progress total reset between the two calls.
                sync.ClearButtonNumbers(0, 1023);
                done = 0;
                total = Slots - 1024;
                b.ProgressAdvance(0, total);
                sync.MoveButtonNumbers(1024, Slots - 1, 0);
                b.Tracks()->SelectNone();
                b.Numbers()->SelectNone();
                sync.OnActionComplete = nullptr;
                b.CloseBox();
                sync.EndUpdate();
                frame->RefreshValueEditor();
            },
            1.5, 9);
    // Leaves only slots 0..1023 of every route filled, so Insert has room to push those rows down.
    auto freed = [&] {
        sync.DeletePOIs(TGridRect{0, 1024, Routes - 1, Slots - 1});
        b.fired.clear();
    };
    compare("tracks Insert 1024 rows", [&] { freed(); select(0, 1, Routes - 1, 1024); },
            [&] { choose(frame->TntPopupMenuTracks, frame->PopupTracksInsert); },
            [&] {
                // Moves the rows from slot 0 to start at slot 1024, using the same TGridRect order
                // as the deletions.
                sync.MovePOIs(0, 1024, TGridRect{0, 0, Routes - 1, Slots - 1024});
                frame->RefreshValueEditor();
            },
            1.5);

    // Numbering of 2048 rows.
    auto allNumbers = [&] {
        // Numbers that each command changes.
        sync.ClearButtonNumbers(0, Slots - 1);
        // Only the numbers column is selected, every row, so both numbering commands act on all
        // 2048 slots.
        select(-1, -1, -1, -1);
        frame->CalyraManagerGridNumbers->ChangeSelection(1, 1, 1, Slots);
        frame->CalyraManagerGridNumbersSelectionChanged(frame->CalyraManagerGridNumbers);
    };
    compareShort("Auto fill 2048 rows", allNumbers, [&] { choose(frame->TntPopupMenuNumbers, frame->PopupNumbersAutoSet); },
            [&] {
                sync.BeginUpdate();
                for (int r = 1; r <= Slots; ++r)
                    sync.SetButtonNumber(r - 1, AnsiString(std::to_string(r)));
                sync.EndUpdate();
                frame->RefreshValueEditor();
            },
            2, 9);
    compareShort("Extract 2048 rows", allNumbers, [&] { choose(frame->TntPopupMenuNumbers, frame->PopupNumbersGuessFromFilenames); },
            [&] {
                sync.BeginUpdate();
                // Each slot s gets the text of s, the digits in its route-0 audio file name
                // track_s.mp3.
                for (int r = 1; r <= Slots; ++r) {
                    const WideString name = sync.GetPOI(0, r - 1)->GetAudio()->GetFileName();
                    (void)name;
                    sync.SetButtonNumber(r - 1, AnsiString(std::to_string(r - 1)));
                }
                sync.EndUpdate();
                frame->RefreshValueEditor();
            },
            2, 9);

    // Media references removed from the whole project.
    auto removal = [&](const char *name, TMenuItem *item,
                       bool (TCalyraManagerProjectSynchronizer::*op)(const TGridRect &)) {
        compare(name, [&] { select(0, 1, Routes - 1, Slots); }, [&] { choose(frame->TntPopupMenuTracks, item); },
                [&] {
                    sync.BeginUpdate();
                    b.OpenBox(u"Removing");
                    done = 0;
                    total = Routes * Slots;
                    sync.OnActionComplete = counted;
                    (sync.*op)(TGridRect{0, 0, Routes - 1, Slots - 1});
                    sync.OnActionComplete = nullptr;
                    b.CloseBox();
                    sync.EndUpdate();
                    frame->RefreshValueEditor();
                },
                1.5);
    };
    removal("remove image references", frame->PopupTracksImageRemove, &TCalyraManagerProjectSynchronizer::RemoveImages);
    removal("remove audio references", frame->PopupTracksAudioRemove, &TCalyraManagerProjectSynchronizer::RemoveAudios);

    // Backends are reset and globals nulled while prefs, project and sync still exist, then the
    // temporary media folder is removed.
    SetPopupMenuBackend({});
    SetClipboardBackend(nullptr);
    SetMessageBoxBackend({});
    sync.Clear();
    PersistentParameters = nullptr;
    ProjectSynchronizer = nullptr;
    ProjectFile = nullptr;
    std::filesystem::remove_all(dir);
    return 0;
}
