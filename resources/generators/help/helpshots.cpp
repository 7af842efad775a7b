/*
 * Opens the real main window on the demo project and grabs pictures of its tabs, menus and dialogs
 * into Pictures under fixed names. TakeHelpPictures walks the tabs in order. Where the program
 * would open a modal dialog or popup menu, it first installs a hook or backend that grabs the
 * window and answers in its place, then removes it before the next step. withFloating merges
 * floating menus with the window picture using their screen positions. The steps rely on the
 * globals FrameEditRoutes, FrameEditPOIs, FrameEditSettings and FrameDownload as the open form
 * leaves them.
 */
#include "helpshots.h"

#include "components/calyramanagergrid.h"
#include "components/calyravalueeditor.h"
#include "components/zerlinfilecopy.h"
#include "editors/editrouteform.h"
#include "editors/frameeditpois.h"
#include "editors/frameeditroutes.h"
#include "editors/messageeditorform.h"
#include "model/projectfile.h"
#include "platform/shellviews/shellviews.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/menus_qt.h"
#include "platform/vcl/treeview.h"
#include "platform/vcl/comctrls.h"
#include "platform/volumes/volumes.h"
#include "transfer/framedownload.h"
#include "settings/frameeditsettings.h"
#include "services/messagebox.h"
#include "services/translationengine.h"
#include "shell/appforms/selectlanguageform.h"
#include "dialogs/messageboxform.h"
#include "shell/mainform/calyramanagermainform.h"
#include "shell/mainform/calyramanagerpopup.h"
#include "transfer/formselectflashcard.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QTreeView>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

namespace {

// Lets posted messages, timers and the explorer's folder readers run.
void settle(int Rounds = 30)
{
    for (int i = 0; i < Rounds; ++i) {
        // Each round gives Qt up to 5 ms and then pumps the program's own message queue, so the
        // default 30 rounds spend about 150 ms in Qt.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ProcessMessages();
    }
}

QImage grab(TWinControl *Control)
{
    // Settling first lets pending layouts and repaints land, so the picture shows the state that
    // was just set.
    settle();
    return Control->Widget()->grab().toImage();
}

// The window and, over it, a floating window at its place on the screen.
QImage withFloating(const QImage &Window, const QPoint &WindowAt, const QImage &Floating, const QPoint &FloatingAt)
{
    // Both rectangles are in screen coordinates. The output covers their union, and everything is
    // shifted by the union's top-left corner. For example, the window at (40, 40) and a 200 × 300
    // menu at (60, 70) give the window's own rectangle, with the menu drawn at (20, 30).
    const QRect both = QRect(WindowAt, Window.size()).united(QRect(FloatingAt, Floating.size()));
    QImage out(both.size(), QImage::Format_ARGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(WindowAt - both.topLeft(), Window);
    // A soft shadow, as the desktop draws under a menu.
    const QRect shadow(FloatingAt - both.topLeft() + QPoint(4, 4), Floating.size());
    p.fillRect(shadow, QColor(0, 0, 0, 60));
    p.drawImage(FloatingAt - both.topLeft(), Floating);
    return out;
}

TTreeNode *settingsItem(const WideString &Text)
{
    TTntTreeView *tree = FrameEditSettings->TntTreeView;
    // A linear search by exact text over every item of the settings tree; the first match wins. A
    // miss returns nullptr, and the caller then skips that picture.
    for (int i = 0; i < tree->GetItems()->GetCount(); ++i)
        if (tree->GetItems()->GetItem(i)->GetText() == Text)
            return tree->GetItems()->GetItem(i);
    std::fprintf(stderr, "makehelp: no setting item \"%s\"\n", Text.ToUtf8().c_str());
    return nullptr;
}

// One card as a desktop mounts it, for the card dialog to list.
class TDemoCards : public TVolumeBackend {
public:
    // Exactly one removable root is offered. ReadVolume describes it as a 2 << 30 byte vfat volume
    // labelled CALYRA, whatever path it is asked about.
    std::vector<std::string> RemovableRoots() override { return {"/media/curator/CALYRA/"}; }
    bool ReadVolume(const std::string &, TVolumeInformation &Info) override
    {
        Info.Label = u"CALYRA";
        Info.Capacity = uint64_t(2) << 30;
        Info.FileSystem = u"vfat";
        return true;
    }
    // FreeSpace and Format always report failure, only "/" counts as a mount point, and Watch does
    // nothing.
    bool FreeSpace(const std::string &, uint64_t &) override { return false; }
    bool IsMountPoint(const std::string &Path) override { return Path == "/"; }
    bool Format(const std::string &, std::string &) override { return false; }
    void Watch(bool) override {}
};

void showTab(TCalyraManagerMainForm *Form, int Tab)
{
    Form->CalyraManagerMainTab->SetActiveTab(Tab);
    // Settling after the switch lets the tab's frame fill in before the caller grabs it.
    settle();
}

void clickAt(QWidget *Widget, const QPoint &At, Qt::MouseButton Button)
{
    // The press lists the button as held and the release lists none. Both carry the widget-local
    // point and its screen equivalent and are delivered synchronously.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(At), QPointF(Widget->mapToGlobal(At)), Button, Button,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(Widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(At), QPointF(Widget->mapToGlobal(At)), Button,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Widget, &release);
}

// The folders whose rows the explorer's folder tree shows, top to bottom.
std::vector<std::string> shownFolders(TWinControl *Tree)
{
    std::vector<std::string> shown;
    // The tree control's widget may be the QTreeView itself or may contain one. Without a view
    // over a QFileSystemModel, the list comes back empty.
    QTreeView *view = qobject_cast<QTreeView *>(Tree->Widget());
    if (!view)
        view = Tree->Widget()->findChild<QTreeView *>();
    auto *model = view ? qobject_cast<QFileSystemModel *>(view->model()) : nullptr;
    if (!model)
        return shown;
    const QRect seen = view->viewport()->rect();
    // indexBelow steps through rows in display order and enters only expanded folders. A row is
    // kept only when its rectangle meets the viewport, so rows scrolled out of sight are left out.
    for (QModelIndex row = model->index(0, 0, view->rootIndex()); row.isValid(); row = view->indexBelow(row))
        if (view->visualRect(row).intersects(seen))
            shown.push_back(model->filePath(row).toStdString());
    return shown;
}

} // namespace

bool TakeHelpPictures(const THelpDemo &Demo, const std::string &WorkFolder, THelpPictures &Pictures,
                      std::vector<std::string> &Shown)
{
    auto *form = new TCalyraManagerMainForm(nullptr);
    CalyraManagerMainForm = form;
    CalyraManagerFormPopup = new TCalyraManagerFormPopup(nullptr);
    TranslationEngine->SelectLanguage(u"0x0809");
    TranslateApplication(form, form);
    // The fixed place and size give every picture of the main window the same frame.
    form->SetBounds(40, 40, 975, 697);
    form->Show();
    settle();
    Application->SetActiveOverride(1);
    SendMessage(form->GetHandle(), WM_ACTIVATE, WA_ACTIVE, 0);
    // On failure the function returns false, and no later picture is taken.
    if (!form->OpenProject(AnsiString(Demo.ProjectFile))) {
        std::fprintf(stderr, "makehelp: cannot open the demo project %s\n", Demo.ProjectFile.c_str());
        return false;
    }
    settle();

    // Summary.
    showTab(form, 0);
    Pictures[QStringLiteral("summary")] = grab(form);

    // The File menu open over the window.
    form->CalyraManagerButtonFileMenuClick(form->CalyraManagerButtonFileMenu);
    // Once the File menu button's handler has run, both the popup form and the window are grabbed
    // with their screen positions. The popup is then hidden so that it stays out of later
    // pictures.
    settle();
    Pictures[QStringLiteral("file-menu")] =
        withFloating(grab(form), QPoint(form->GetLeft(), form->GetTop()), grab(CalyraManagerFormPopup),
                     QPoint(CalyraManagerFormPopup->GetLeft(), CalyraManagerFormPopup->GetTop()));
    CalyraManagerFormPopup->Hide();

    // Routes, with the first route selected, and its dialog.
    showTab(form, 1);
    // The selection is made only when the list has a first item; the picture is taken either way.
    if (TListItem *first = FrameEditRoutes->TntListViewRoutes->GetItems()->GetItem(0))
        first->SetSelected(true);
    Pictures[QStringLiteral("routes")] = grab(form);
    // Both hooks stay set while ModifyRoute runs. The route dialog is grabbed, and ViewPack is
    // called from inside its hook, so a message editor it brings up is grabbed too. Each hook
    // answers mrCancel as the dialog's result, and clearing them afterwards keeps later dialogs
    // from being caught.
    SetMessageEditorHook([&](TMessageEditorForm *Editor) {
        Pictures[QStringLiteral("message-editor")] = grab(Editor);
        return int(mrCancel);
    });
    SetEditRouteFormHook([&](TEditRouteForm *Dialog) {
        Pictures[QStringLiteral("route-dialog")] = grab(Dialog);
        Dialog->ViewPack();
        return int(mrCancel);
    });
    FrameEditRoutes->ModifyRoute();
    SetEditRouteFormHook({});
    SetMessageEditorHook({});

    // Points of interest: the English chapel selected, the explorer in the
    // English commentaries, as the user's last visit there left it: it never
    // opens in the home folder, which is the generator's working folder.
    FrameEditPOIs->VirtualExplorerCombobox->SetPath(WideString::FromUtf8(Demo.MediaFolder));
    showTab(form, 2);
    FrameEditPOIs->ActivateExplorer();
    FrameEditPOIs->VirtualExplorerTreeview->SetPath(WideString::FromUtf8(Demo.MediaFolder));
    // Waits until the file list holds eight items, the English files, for up to 200 rounds of at
    // most 20 ms each. If fewer appear, the picture is taken anyway.
    for (int i = 0; i < 200 && FrameEditPOIs->VirtualExplorerEasyListview->GetItemCount() < 8; ++i) {
        ProcessMessages();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    TCalyraManagerGrid *tracks = FrameEditPOIs->CalyraManagerGridTracks;
    tracks->ChangeSelection(0, 4, 0, 4);
    // The value editor is refreshed after the selection changes so it shows the selected point
    // before the grab.
    FrameEditPOIs->RefreshValueEditor();
    // pois is kept because it also serves as the background of the menu picture below.
    const QImage pois = grab(form);
    Pictures[QStringLiteral("points")] = pois;
    Shown = shownFolders(FrameEditPOIs->VirtualExplorerTreeview);
    {
        // The property editor with every row in sight.
        TCalyraValueEditor *editor = FrameEditPOIs->ValueEditor;
        const TRect was = editor->GetBoundsRect();
        const int rows = editor->GetValues()->Count();
        // The editor is made 560 wide and tall enough for every row plus 2 pixels; for example, 12
        // rows of 18 px give 218. Its old bounds are restored afterwards, with width and height
        // worked out from the saved rectangle.
        editor->SetBounds(was.Left, was.Top, 560, rows * editor->GetRowHeight() + 2);
        Pictures[QStringLiteral("points-properties")] = grab(editor);
        editor->SetBounds(was.Left, was.Top, was.Right - was.Left, was.Bottom - was.Top);
    }

    // The tracks grid's menu, opened by a right click on the selection.
    QImage menuPicture;
    QPoint menuAt;
    // While this backend is set, each popup is built as a QMenu, polished and sized to its final
    // look, then grabbed instead of shown. Returning nullptr reports that no item was chosen.
    SetPopupMenuBackend([&](TPopupMenu *Menu, int X, int Y) -> TMenuItem * {
        std::unique_ptr<QMenu> menu(BuildQMenu(Menu->GetItems()));
        menu->ensurePolished();
        menu->adjustSize();
        menuPicture = menu->grab().toImage();
        menuAt = QPoint(X, Y);
        return nullptr;
    });
    const TRect cell = tracks->CellRect(0, 4);
    const QPoint inCell(cell.Left + 40, cell.Top + 8);
    clickAt(tracks->Widget(), inCell, Qt::RightButton);
    // Mouse events sent straight to a widget do not make Qt send a context-menu event, so one is
    // sent explicitly. It uses the same point, 40 px right and 8 px down from the cell's corner.
    QContextMenuEvent context(QContextMenuEvent::Mouse, inCell, tracks->Widget()->mapToGlobal(inCell));
    QCoreApplication::sendEvent(tracks->Widget(), &context);
    SetPopupMenuBackend({});
    // If the grid opened no menu, this picture is left out.
    if (!menuPicture.isNull())
        Pictures[QStringLiteral("points-menu")] =
            withFloating(pois, QPoint(form->GetLeft(), form->GetTop()), menuPicture, menuAt);

    // Settings: three kinds of editor.
    showTab(form, 3);
    struct {
        const char *Picture;
        const char16_t *Item;
    } const settings[] = {
        {"settings", u"Volume"},
        {"settings-keys", u"Keys mapping"},
        {"settings-logo", u"Custom logo"},
        {"settings-remote", u"Remote sensing parameters"},
    };
    for (const auto &s : settings)
        if (TTreeNode *node = settingsItem(s.Item)) {
            // Expanding the parent makes a nested item visible before it is selected, and the grab
            // then shows that item's editor.
            if (node->GetParent())
                node->GetParent()->Expand(false);
            FrameEditSettings->TntTreeView->SetSelected(node);
            Pictures[QString::fromLatin1(s.Picture)] = grab(form);
        }

    // Transfer: the tab, then a transfer into a folder caught half-way.
    showTab(form, 4);
    Pictures[QStringLiteral("transfer")] = grab(form);
    {
        TZerlinFileCopy *copier = form->FileCopyManager;
        const auto forward = copier->OnFileProgression;
        bool taken = false;
        // The wrapper forwards first so the progress bars are current. It then grabs once, when
        // the total bar passes two fifths: with a maximum of 1000, that is the first position
        // above 400. The grab bypasses grab(), so no events are pumped from inside the callback.
        copier->OnFileProgression = [&](TObject *Sender, int64_t Position, int64_t Range) {
            forward(Sender, Position, Range);
            TProgressBar *total = FrameDownload->ProgressBarTotal;
            if (!taken && total->GetPosition() > total->GetMax() * 2 / 5) {
                taken = true;
                Pictures[QStringLiteral("transfer-running")] = form->Widget()->grab().toImage();
            }
        };
        const std::string target = WorkFolder + "/transfer";
        // Without an error code, create_directories throws if the folder cannot be made.
        std::filesystem::create_directories(target);
        // The copies run on the file-copy thread: the messages are pumped
        // until the picture is taken (a minute at most on a busy machine).
        QElapsedTimer clock;
        clock.start();
        if (FrameDownload->StartTransfer(FrameDownload, WideString::FromUtf8(target), true))
            while (!taken && FrameDownload->TransferInProgress && clock.elapsed() < 60000) {
                ProcessMessages();
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        // A transfer still running is ended, and the original callback restored, before the next
        // step.
        if (FrameDownload->TransferInProgress)
            FrameDownload->EndTransfer(nullptr);
        copier->OnFileProgression = forward;
        settle();
    }

    // The card dialog with one card in the reader.
    volumes::SetBackend(std::make_shared<TDemoCards>());
    {
        std::unique_ptr<TSelectFlashCardForm> dialog(new TSelectFlashCardForm(form));
        TranslationEngine->TranslateComponent(dialog.get());
        dialog->RefreshDriveList(dialog.get());
        Pictures[QStringLiteral("card-dialog")] = grab(dialog.get());
    }
    volumes::SetBackend(nullptr);

    // A message box, as a check before a transfer shows it.
    {
        std::unique_ptr<TMessageBoxForm> box(new TMessageBoxForm(form));
        // The message is the translated missing-button-numbers text, followed by a blank line and
        // "5".
        box->Prepare(TranslationEngine->Translate(u"Errors", u"MissingButtonNumbers") + u":\r\n\r\n5", u"DeviceError",
                     MB_ICONERROR);
        Pictures[QStringLiteral("message-box")] = grab(box.get());
    }

    // The language dialog.
    {
        std::unique_ptr<TSelectLanguageForm> dialog(new TSelectLanguageForm(form));
        TranslationEngine->TranslateComponent(dialog.get());
        Pictures[QStringLiteral("language-dialog")] = grab(dialog.get());
    }

    form->Hide();
    // The popup's global is cleared after it is deleted, and the form is deleted last.
    delete CalyraManagerFormPopup;
    CalyraManagerFormPopup = nullptr;
    delete form;
    return true;
}
