/*
 * Provides a modal card picker. The constructor builds a report list of removable volumes, OK and
 * close buttons, a refresh timer and Escape handling, and registers the window for volume-change
 * messages. Dispatch turns those messages into a full RefreshDriveList. ReadRow fills each row's
 * label, capacity and file system, or the unreadable marker, and RowReadable checks that marker to
 * decide whether OK or a double-click may close with mrOk. Beside the form, free functions format
 * a card after a confirmation, test a folder for entries, and run the dialog through a replaceable
 * runner so that ChooseFlashCard can return the selected root.
 */
#include "formselectflashcard.h"

#include "components/calyramanagerbutton.h"
#include "model/calyrautils.h"
#include "platform/files/hostpath.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/extctrls.h"
#include "platform/volumes/volumes.h"
#include "platform/win/input.h"
#include "platform/win/msgbox.h"
#include "services/translationengine.h"

#include <dirent.h>
#include <memory>

namespace {

// Written into all three columns of a row whose volume cannot be read; RowReadable looks for it in
// the first column only.
const WideString kUnreadable = u"---";

} // namespace

TSelectFlashCardForm::TSelectFlashCardForm(TComponent *Owner) : TFramelessForm(Owner, htSurface)
{
    SetName(u"SelectFlashCardForm");
    SetBounds(0, 0, 499, 316);
    SetColor(clWhite);
    DoubleBuffered = true;
    GetFont()->SetName(u"MS Sans Serif");
    GetFont()->SetHeight(-14);
    SetStayOnTop(this, true);

    ImageBkgnd = new TImage(this);
    ImageBkgnd->SetName(u"ImageBkgnd");
    ImageBkgnd->SetParent(this);
    ImageBkgnd->SetBounds(0, 0, 617, 393);
    // Kept hidden; its picture is handed to UseTiledBackground.
    ImageBkgnd->SetVisible(false);
    ImageBkgnd->LoadPicture(WideString::FromUtf8(hostpath::ProgramFile("Resources/DialogBackground.png")));
    UseTiledBackground(ImageBkgnd);

    TntLabelTitle = new TTntLabel(this);
    TntLabelTitle->SetName(u"TntLabelTitle");
    TntLabelTitle->SetParent(this);
    TntLabelTitle->SetBounds(16, 18, 467, 30);
    TntLabelTitle->Alignment = taCenter;
    TntLabelTitle->GetFont()->SetName(u"MS Shell Dlg 2");
    TntLabelTitle->GetFont()->SetHeight(-20);
    TntLabelTitle->SetCaption(u"Choose the target CompactFlash\u2122 card");

    ShapeSelectDrive = new TShape(this);
    ShapeSelectDrive->SetName(u"ShapeSelectDrive");
    ShapeSelectDrive->SetParent(this);
    ShapeSelectDrive->SetBounds(4, 59, 491, 194);
    ShapeSelectDrive->Brush()->Style = bsClear;

    ListViewSelectDrive = new TTntListView(this);
    ListViewSelectDrive->SetName(u"ListViewSelectDrive");
    ListViewSelectDrive->SetParent(this);
    ListViewSelectDrive->SetBounds(5, 60, 489, 192);
    ListViewSelectDrive->SetViewStyle(vsReport);
    ListViewSelectDrive->SetGridLines(true);
    ListViewSelectDrive->SetRowSelect(true);
    ListViewSelectDrive->SetReadOnly(true);
    ListViewSelectDrive->SetHideSelection(false);
    ListViewSelectDrive->SetColumnClick(false);
    // Mount points are longer than drive letters: the first column is wider.
    const struct {
        const char16_t *Caption;
        int Width;
    } columns[] = {{u"Drive", 150}, {u"Volume label", 120}, {u"Total memory space", 140}, {u"File system", 75}};
    for (const auto &c : columns) {
        TListColumn *column = ListViewSelectDrive->GetColumns()->Add();
        column->SetCaption(c.Caption);
        column->SetWidth(c.Width);
    }
    // A change and a new selection both run one handler, so OK follows whichever row is selected
    // now.
    ListViewSelectDrive->OnChange = [this](TObject *s, TListItem *, TItemChange) { ListViewSelectDriveChange(s); };
    ListViewSelectDrive->OnSelectItem = [this](TObject *s, TListItem *, bool) { ListViewSelectDriveChange(s); };
    ListViewSelectDrive->OnDblClick = [this](TObject *s) { ListViewSelectDriveDblClick(s); };

    CalyraManagerButtonOk = new TCalyraManagerButton(this);
    CalyraManagerButtonOk->SetName(u"CalyraManagerButtonOk");
    CalyraManagerButtonOk->SetParent(this);
    CalyraManagerButtonOk->SetBounds(185, 268, 129, 31);
    CalyraManagerButtonOk->SetCaption(u"&OK");
    CalyraManagerButtonOk->SetGDIplusFileName(u".\\Resources\\CalyraManagerButton.png");
    CalyraManagerButtonOk->Sound = u".\\Sounds\\Click.wav";
    // OK shares the double-click handler, so it closes the dialog only while a readable row is
    // selected.
    CalyraManagerButtonOk->OnClick = [this](TObject *s) { ListViewSelectDriveDblClick(s); };
    // Return takes the chosen card, as OK does while a readable one is chosen.
    CalyraManagerButtonOk->Default = true;

    CalyraManagerButtonClose = new TCalyraManagerButton(this);
    CalyraManagerButtonClose->SetName(u"CalyraManagerButtonClose");
    CalyraManagerButtonClose->SetParent(this);
    CalyraManagerButtonClose->SetBounds(467, 8, 24, 23);
    CalyraManagerButtonClose->SetHint(u"Close");
    CalyraManagerButtonClose->SetShowHint(true);
    CalyraManagerButtonClose->SetGDIplusFileName(u".\\Resources\\SmallButtonClose.png");
    CalyraManagerButtonClose->OnClick = [this](TObject *s) { CalyraManagerButtonCloseClick(s); };

    TimerUpdateDriveList = new TTimer(this);
    TimerUpdateDriveList->SetName(u"TimerUpdateDriveList");
    // Starts off; RefreshDriveList switches it on once the list is filled.
    TimerUpdateDriveList->SetEnabled(false);
    TimerUpdateDriveList->OnTimer = [this](TObject *s) { TimerUpdateDriveListTimer(s); };

    OnKeyDown = [this](TObject *, uint16_t &Key, TShiftState) {
        if (Key == VK_ESCAPE) {
            // Zeroing Key keeps Escape from being handled any further once it has cancelled.
            Key = 0;
            SetModalResult(mrCancel);
        }
    };
    // A hidden dialog stops rereading volumes.
    OnHide = [this](TObject *) { TimerUpdateDriveList->SetEnabled(false); };

    SetBounds(0, 0, 499, 316);
    SetPosition(poScreenCenter);
    // The same handle is removed in the destructor.
    volumes::AddChangeListener(GetHandle());
}

TSelectFlashCardForm::~TSelectFlashCardForm()
{
    volumes::RemoveChangeListener(GetHandle());
}

void TSelectFlashCardForm::Dispatch(TMessage &Message)
{
    // Any volume change rebuilds the whole list; the message is answered here and never reaches
    // the base form.
    if (Message.Msg == WM_DEVICECHANGE) {
        RefreshDriveList(this);
        Message.Result = 1;
        return;
    }
    TFramelessForm::Dispatch(Message);
}

bool TSelectFlashCardForm::ReadRow(TListItem *Item)
{
    TVolumeInformation info;
    // The row's caption is the card's root, and the volume is read by that path.
    const bool readable = volumes::ReadVolume(Item->GetCaption().ToUtf8(), info);
    TListSubItems *sub = Item->GetSubItems();
    const WideString values[3] = {readable ? info.Label : kUnreadable,
                                  readable ? FormatByteSize(int64_t(info.Capacity)) : kUnreadable,
                                  readable ? info.FileSystem : kUnreadable};
    // Existing sub-items are overwritten and missing ones are appended, so repeated timer reads
    // keep each row at exactly three columns.
    for (int i = 0; i < 3; ++i) {
        if (i < sub->Count())
            sub->Put(i, values[i]);
        else
            sub->Add(values[i]);
    }
    // Selects only while nothing is selected: during a rebuild the first readable row wins, and a
    // reread never moves a selection the person made.
    if (readable && !ListViewSelectDrive->GetSelected())
        Item->SetSelected(true);
    return readable;
}

bool TSelectFlashCardForm::RowReadable(const TListItem *Item) const
{
    // A null item, or a row with no sub-items yet, counts as unreadable.
    return Item && Item->GetSubItems()->Count() > 0 && !(Item->GetSubItems()->Get(0) == kUnreadable);
}

void TSelectFlashCardForm::RefreshDriveList(TObject *)
{
    // The timer is stopped while the rows are replaced and restarted at the end.
    TimerUpdateDriveList->SetEnabled(false);
    const std::vector<std::string> roots = volumes::RemovableRoots();
    TListItems *items = ListViewSelectDrive->GetItems();
    bool anyReadable = false;
    items->BeginUpdate();
    // Clearing drops the selection, so ReadRow selects the first readable row again.
    items->Clear();
    CalyraManagerButtonOk->SetCaption(u"&OK");
    for (const std::string &root : roots) {
        TListItem *item = items->Add();
        item->SetCaption(WideString::FromUtf8(root));
        // ReadRow stands first so that every row is read, even after one readable row has been
        // found.
        anyReadable = ReadRow(item) || anyReadable;
    }
    items->EndUpdate();
    // OK is enabled when any row is readable; the selection is then the first readable row.
    CalyraManagerButtonOk->SetEnabled(anyReadable);
    TimerUpdateDriveList->SetEnabled(true);
}

void TSelectFlashCardForm::TimerUpdateDriveListTimer(TObject *)
{
    TListItems *items = ListViewSelectDrive->GetItems();
    for (int i = 0; i < items->Count(); ++i) {
        TListItem *item = items->GetItem(i);
        // A row whose root is no longer removable keeps its old values; rows are added or dropped
        // only by a rebuild.
        if (volumes::IsRemovableRoot(item->GetCaption().ToUtf8()))
            ReadRow(item);
    }
    // A card may have become readable or unreadable, so OK is checked again.
    ListViewSelectDriveChange(this);
}

void TSelectFlashCardForm::ListViewSelectDriveChange(TObject *)
{
    CalyraManagerButtonOk->SetEnabled(RowReadable(ListViewSelectDrive->GetSelected()));
}

void TSelectFlashCardForm::ListViewSelectDriveDblClick(TObject *)
{
    if (RowReadable(ListViewSelectDrive->GetSelected()))
        SetModalResult(mrOk);
}

void TSelectFlashCardForm::CalyraManagerButtonCloseClick(TObject *)
{
    SetModalResult(mrCancel);
}

bool FormatDrive(TWinControl *Owner, const AnsiString &Drive, AnsiString *NewRoot)
{
    const std::string root = Drive.str();
    // Only a root that is removable now is formatted.
    if (!volumes::IsRemovableRoot(root))
        return false;
    // Formatting erases the card: the system asks first, as its own format
    // dialog would.
    const WideString text = WideString(u"Formatting erases everything on the card ") + WideString::FromUtf8(root) +
                            u".\r\nFormat it now?";
    // The second button, Cancel, is the default; any answer but OK declines.
    if (MessageBoxW(Owner ? Owner->GetHandle() : nullptr, text, u"Format", MB_OKCANCEL | MB_ICONWARNING |
                                                                           MB_DEFBUTTON2 | MB_HOLDANSWER) != IDOK)
        return false;
    std::string mounted;
    // FormatCard reports where the card is mounted afterwards, which the caller takes as its new
    // root.
    if (!volumes::FormatCard(root, mounted))
        return false;
    if (NewRoot)
        *NewRoot = AnsiString(mounted);
    return true;
}

bool IsDriveEmpty(const AnsiString &Path)
{
    // A folder that cannot be opened counts as empty.
    DIR *d = ::opendir(hostpath::ToHost(Path).c_str());
    if (!d)
        return true;
    bool empty = true;
    // Stops at the first entry other than "." and "..".
    while (dirent *e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") {
            empty = false;
            break;
        }
    }
    ::closedir(d);
    return empty;
}

namespace {
// While empty, RunSelectFlashCard falls back to ShowModal.
TSelectFlashCardRunner s_runner;
}

void SetSelectFlashCardRunner(TSelectFlashCardRunner Runner)
{
    s_runner = std::move(Runner);
}

int RunSelectFlashCard(TSelectFlashCardForm *Form)
{
    return s_runner ? s_runner(Form) : ShowModal(Form);
}

bool ChooseFlashCard(TComponent *Owner, WideString &Root)
{
    // The unique_ptr deletes the dialog on every return below.
    std::unique_ptr<TSelectFlashCardForm> dialog(new TSelectFlashCardForm(Owner));
    if (TranslationEngine)
        TranslationEngine->TranslateComponent(dialog.get(), nullptr);
    // Filled before it is shown, so the selection and OK's state are already set.
    dialog->RefreshDriveList(Owner);
    dialog->SetCaption(WideString());
    // Any result but mrOk, including Escape and the close button, means no card.
    if (RunSelectFlashCard(dialog.get()) != mrOk)
        return false;
    TListItem *row = dialog->ListViewSelectDrive->GetSelected();
    // A runner may answer mrOk without any selected row, so the selection is checked again here.
    if (!row)
        return false;
    Root = row->GetCaption();
    return true;
}
