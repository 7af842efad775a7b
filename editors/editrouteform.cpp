/*
 * The add/modify route dialog: a route-name box, a visitor-message pack picker with a menu of pack
 * commands, coloured-key combos and a small screen preview. Message packs are .lng files in the
 * program's Messages folder, handled by static helpers that list, load, save, rename and delete
 * them. Packs carried by the project (FProjectPacks) join the list but are never written to disk.
 * Each edit goes through NameChange or KeyComboChange to DetectChanges, which enables Ok and
 * redraws the preview. Pack commands ask for names with AskPackName, edit with EditMessages and
 * write with StoreEditedPack, which checks the file's stamp first.
 */
#include "editrouteform.h"

#include "components/calyramanagerbutton.h"
#include "components/calyravalueeditor.h"
#include "editors/messageeditorform.h"
#include "editors/screenemu.h"
#include "platform/vcl/extctrls.h"
#include "model/calyrautils.h"
#include "model/messagepack.h"
#include "model/nativerecords.h"
#include "model/projectfile.h"
#include "platform/files/copyfile.h"
#include "platform/files/hostpath.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/stringlist.h"
#include "platform/vcl/utf16units.h"
#include "platform/win/beep.h"
#include "platform/win/input.h"
#include "platform/win/msgbox.h"
#include "platform/win/syserror.h"
#include "services/messagebox.h"
#include "services/translationengine.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <linux/fs.h>

TEditRouteForm *EditRouteForm = nullptr;

// Selected at construction when listed, and returned first by GetDefaultMessagePack when its file
// exists.
const char16_t *const TEditRouteForm::DefaultPackName = u"English (System)";

namespace {

// When set, s_hook is run instead of ShowModal for this dialog, and s_editorHook instead of
// ShowModal for the message editor.
TEditRouteFormHook s_hook;
TMessageEditorHook s_editorHook;

// At least one character must come before the extension, so ".lng" alone is refused. The test
// ignores case, so "Tour.LNG" passes.
bool EndsWithLng(const std::string &name)
{
    if (name.size() <= 4)
        return false;
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".lng";
}

}  // namespace

// Passes KeptEdit a test of the whole name: at most MaxRouteNameLength UTF-16 units, whole
// characters, and nothing RemoveForbiddenFileNameChars would strip. Caret goes in and comes back
// adjusted.
WideString KeptRouteName(const WideString &Before, const WideString &Text, int &Caret)
{
    return KeptEdit(Before, Text, Caret, [](const std::u16string &Name) {
        return Name.size() <= size_t(MaxRouteNameLength) && HasWholeCharacters(Name) &&
               RemoveForbiddenFileNameChars(WideString(Name)).str() == Name;
    });
}

// Returns the hook's result when one is set, otherwise the modal result.
int RunEditRouteForm(TEditRouteForm *Form)
{
    if (s_hook)
        return s_hook(Form);
    return ShowModal(Form);
}

void SetEditRouteFormHook(TEditRouteFormHook Hook) { s_hook = std::move(Hook); }

void SetMessageEditorHook(TMessageEditorHook Hook) { s_editorHook = std::move(Hook); }

// ---- message-pack files ----

namespace {

// Pack names by name, ignoring letter case.
bool PackNameLess(const WideString &a, const WideString &b)
{
    // Upper-case forms decide, so "beta" sorts before "Gamma". Names equal but for case fall back
    // to the exact comparison, which gives std::sort a fixed order for "abc" and "ABC".
    const WideString ua = a.UpperCase(), ub = b.UpperCase();
    return ua == ub ? a < b : ua < ub;
}

} // namespace

// An empty path counts as no pack.
bool TEditRouteForm::MessagePackExists(const WideString &Name)
{
    const std::string path = MessagePackFilePath(Name);
    return !path.empty() && hostpath::IsRegularFile(path);
}

// Returns false only when the folder cannot be opened, leaving Names empty. Each kept entry ends
// in .lng, lacks the partial-copy prefix, has a valid name and is a regular file. Its pack name is
// the file name without its last four characters.
bool TEditRouteForm::ListMessagePacks(std::vector<WideString> &Names)
{
    Names.clear();
    const std::string folder = hostpath::ProgramFile("Messages");
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    while (dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // A copy that is not whole yet, or that a killed import left, is no pack.
        if (!EndsWithLng(name) || name.rfind(kPartialCopyPrefix, 0) == 0)
            continue;
        const WideString pack = WideString::FromUtf8(name.substr(0, name.size() - 4));
        if (!IsValidMessagePackName(pack) || !hostpath::IsRegularFile(folder + "/" + name))
            continue;
        Names.push_back(pack);
    }
    ::closedir(dir);
    // readdir's order is arbitrary: by name, ignoring case.
    std::sort(Names.begin(), Names.end(), PackNameLess);
    return true;
}

// Falls back to the first pack in sorted order. It gives an empty string when the folder is
// missing or holds no pack.
WideString TEditRouteForm::GetDefaultMessagePack()
{
    if (MessagePackExists(DefaultPackName))
        return DefaultPackName;
    std::vector<WideString> names;
    if (!ListMessagePacks(names) || names.empty())
        return WideString();
    return names.front();
}

bool TEditRouteForm::IsMessagePackReadOnly(const WideString &Name) { return IsMessagePackFileReadOnly(Name); }

// An empty name or null List fails at once. List is cleared only after a successful load, and Read
// is filled only then, for the ChangedSince test in StoreEditedPack.
bool TEditRouteForm::LoadMessagePack(const WideString &Name, TTntStringList *List, hostpath::TFileStamp *Read)
{
    if (Name.IsEmpty() || !List)
        return false;
    TCalyraProjectMessagePack pack(nullptr, Name);
    hostpath::TFileStamp stamp;
    if (!pack.LoadFromFile(Name, stamp))
        return false;
    if (Read)
        *Read = stamp;
    List->Clear();
    for (const WideString &m : pack.Messages)
        List->Add(m);
    return true;
}

// List needs at least MessageCount strings, and only the first MessageCount are written. Bad
// arguments fail without a message. Writing over an existing read-only pack is refused with a
// message.
bool TEditRouteForm::SaveMessagePack(TComponent *Owner, const WideString &Name, TTntStringList *List)
{
    if (Name.IsEmpty() || !List || List->Count() < TCalyraProjectMessagePack::MessageCount)
        return false;
    if (MessagePackExists(Name) && IsMessagePackReadOnly(Name)) {
        ShowMessageBox(Owner, TranslateText(u"Errors", u"CannotOverwriteSystemPack"), u"MessagePacks", MB_OK);
        return false;
    }
    TCalyraProjectMessagePack pack(nullptr, Name);
    for (int k = 0; k < TCalyraProjectMessagePack::MessageCount; ++k)
        pack.Messages.push_back(List->Get(k));
    if (!pack.SaveToFile(Name)) {
        ShowMessageBox(Owner, TranslateText(u"Errors", u"CannotSaveMessagePack"), u"MessagePacks", MB_OK);
        return false;
    }
    return true;
}

// lstat counts a link as present even when it points nowhere. A missing file returns false without
// a message. Read-only packs are refused before unlink is tried.
bool TEditRouteForm::DeleteMessagePackFile(TComponent *Owner, const WideString &Name)
{
    const std::string path = MessagePackFilePath(Name);
    struct stat st;
    if (path.empty() || ::lstat(path.c_str(), &st) != 0)
        return false;
    if (IsMessagePackReadOnly(Name)) {
        ShowMessageBox(Owner, TranslateText(u"Errors", u"CannotDeleteSystemPack"), u"MessagePacks", MB_OK);
        return false;
    }
    if (::unlink(path.c_str()) != 0) {
        ShowMessageBox(Owner, TranslateText(u"Errors", u"CannotDeleteMessagePack"), u"FileError", MB_OK);
        return false;
    }
    return true;
}

// Only an existing old file is checked for being read-only. Both names must map to paths, or the
// rename fails with the same message as a failed rename.
bool TEditRouteForm::RenameMessagePackFile(TComponent *Owner, const WideString &OldName, const WideString &NewName)
{
    if (OldName.IsEmpty() || NewName.IsEmpty())
        return false;
    if (MessagePackExists(OldName) && IsMessagePackReadOnly(OldName)) {
        ShowMessageBox(Owner, TranslateText(u"Errors", u"CannotOverwriteSystemPack"), u"MessagePacks", MB_OK);
        return false;
    }
    const std::string from = MessagePackFilePath(OldName);
    const std::string to = MessagePackFilePath(NewName);
    bool ok = !from.empty() && !to.empty();
    if (ok) {
        // Never over an existing file: an atomic no-replace rename, or a
        // hard link and unlink where the file system lacks it.
        long r = ::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
        // EINVAL or ENOSYS means the file system or kernel lacks the no-replace rename. link then
        // fails with EEXIST on an existing target, so the fallback never replaces a file either.
        if (r != 0 && (errno == EINVAL || errno == ENOSYS)) {
            r = ::link(from.c_str(), to.c_str());
            if (r == 0)
                ::unlink(from.c_str());
        }
        ok = r == 0;
    }
    if (!ok) {
        ShowMessageBox(Owner, TranslateText(u"Errors", u"CannotRenameMessagePack"), u"MessagePacks", MB_OK);
        return false;
    }
    return true;
}

// ---- the dialog ----

namespace {

TTntLabel *MakeLabel(TEditRouteForm *Form, const char16_t *Name, const char16_t *Caption, int X, int Y, int W, int H)
{
    auto *l = new TTntLabel(Form);
    l->SetName(Name);
    l->SetParent(Form);
    l->SetBounds(X, Y, W, H);
    l->SetCaption(Caption);
    return l;
}

TTntComboBox *MakeKeyCombo(TEditRouteForm *Form, const char16_t *Name, int X, int Y)
{
    auto *c = new TTntComboBox(Form);
    c->SetName(Name);
    c->SetParent(Form);
    c->SetBounds(X, Y, 107, 24);
    return c;
}

// A null File leaves the picture empty, as the hidden sharp key's picture is.
TImage *MakeKeyPicture(TEditRouteForm *Form, const char16_t *Name, const char *File, int X, int Y)
{
    auto *i = new TImage(Form);
    i->SetName(Name);
    i->SetParent(Form);
    i->SetBounds(X, Y, 24, 24);
    if (File)
        i->LoadPicture(WideString::FromUtf8(hostpath::ProgramFile(File)));
    return i;
}

// Each dialog button also plays the click sound.
TCalyraManagerButton *MakeDialogButton(TEditRouteForm *Form, const char16_t *Name, const char16_t *Caption, int X,
                                       int Y, int W, int H, const char16_t *Picture)
{
    auto *b = new TCalyraManagerButton(Form);
    b->SetName(Name);
    b->SetParent(Form);
    b->SetBounds(X, Y, W, H);
    b->SetCaption(Caption);
    b->SetGDIplusFileName(Picture);
    b->Sound = u".\\Sounds\\Click.wav";
    return b;
}

TMenuItem *AddMenuItem(TPopupMenu *Menu, const char16_t *Name, const char16_t *Caption)
{
    auto *item = new TMenuItem(Menu);
    item->SetName(Name);
    item->SetCaption(Caption);
    Menu->GetItems()->Add(item);
    return item;
}

}  // namespace

// The controls are built in code at fixed positions. FScreenEmu must exist before SetProduct, and
// the pack list must be filled before SelectPack and PackSelected. PackSelected runs
// DetectChanges, which replaces the Cancel caption and marks changes seen.
TEditRouteForm::TEditRouteForm(TComponent *Owner) : TFramelessForm(Owner, htSurface)
{
    SetName(u"EditRouteForm");
    SetBounds(0, 0, 684, 461);
    SetPosition(poScreenCenter);
    SetColor(clWhite);
    DoubleBuffered = true;
    KeyPreview = true;
    SetStayOnTop(this, true);
    // Owned by the form and deleted in the destructor; it holds the texts of the pack last read.
    FPackTexts = new TTntStringList();

    ImageBkgndWisp = new TImage(this);
    ImageBkgndWisp->SetName(u"ImageBkgndWisp");
    ImageBkgndWisp->SetParent(this);
    ImageBkgndWisp->SetBounds(2, 2, 681, 458);
    ImageBkgndWisp->SetVisible(false);
    ImageBkgndWisp->LoadPicture(WideString::FromUtf8(hostpath::ProgramFile("Resources/EditRouteBkgnd.png")));
    UseTiledBackground(ImageBkgndWisp);

    PaintBox = new TPaintBox(this);
    PaintBox->SetName(u"PaintBox");
    PaintBox->SetParent(this);
    PaintBox->SetBounds(96, 118, 80, 126);
    // Made without an owner, so the destructor deletes it; the paint handler checks for null.
    FScreenEmu = new TFormScreenEmu(nullptr);
    FScreenEmu->SetPaintBox(this, PaintBox);
    PaintBox->OnPaint = [this](TObject *) {
        if (FScreenEmu)
            FScreenEmu->PaintTo();
    };

    TntLabelAddRoute = MakeLabel(this, u"TntLabelAddRoute", u"Add a route", 262, 14, 404, 28);
    TntLabelModifyRoute = MakeLabel(this, u"TntLabelModifyRoute", u"Modify a route", 262, 14, 404, 28);
    for (TTntLabel *l : {TntLabelAddRoute, TntLabelModifyRoute}) {
        l->Alignment = taCenter;
        l->GetFont()->SetHeight(-20);
        l->SetVisible(false);
    }

    LabelRouteCaption = MakeLabel(this, u"LabelRouteCaption", u"Caption", 290, 70, 200, 16);
    TntEditRouteName = new TTntEdit(this);
    TntEditRouteName->SetName(u"TntEditRouteName");
    TntEditRouteName->SetParent(this);
    TntEditRouteName->SetBounds(290, 90, 350, 24);
    TntEditRouteName->SetBorderStyle(bsNoneBorder);
    // Stored labels hold 20 characters. NameChange keeps the box to them: a
    // length limit of the box itself would cut a pasted character of two
    // code units in half.
    TntEditRouteName->OnKeyPress = [this](TObject *, char16_t &Key) { NameKeyPress(Key); };
    TntEditRouteName->OnChange = [this](TObject *) { NameChange(); };

    LabelVisitorMessages = MakeLabel(this, u"LabelVisitorMessages", u"Visitor messages", 290, 130, 200, 16);
    ComboBoxExVisitorMessages = new TTntComboBox(this);
    ComboBoxExVisitorMessages->SetName(u"ComboBoxExVisitorMessages");
    ComboBoxExVisitorMessages->SetParent(this);
    ComboBoxExVisitorMessages->SetStyle(csDropDownList);
    ComboBoxExVisitorMessages->SetBounds(290, 150, 314, 24);
    ComboBoxExVisitorMessages->GetFont()->SetName(u"Lucida Sans Unicode");
    ComboBoxExVisitorMessages->OnChange = [this](TObject *) { PackSelected(); };

    TntButtonEditMessages = new TTntButton(this);
    TntButtonEditMessages->SetName(u"TntButtonEditMessages");
    TntButtonEditMessages->SetParent(this);
    TntButtonEditMessages->SetBounds(610, 150, 30, 24);
    TntButtonEditMessages->SetCaption(u"...");
    // A click opens the menu and leaves the keyboard in the field that has
    // it, so that Return still confirms the dialog after a pack command.
    TntButtonEditMessages->SetFocusOnClick(false);
    TntButtonEditMessages->OnClick = [this](TObject *) {
        // The menu opens at the button's top-left corner in screen coordinates.
        const TPoint p = TntButtonEditMessages->ClientToScreen(TPoint{0, 0});
        TntPopupMenuMessages->PopupComponent = TntButtonEditMessages;
        TntPopupMenuMessages->Popup(p.x, p.y);
    };

    // The coloured keys, the sharp key hidden.
    LabelKeys = MakeLabel(this, u"LabelKeys", u"Keys", 290, 200, 200, 16);
    ComboBoxButtonYellow = MakeKeyCombo(this, u"ComboBoxButtonYellow", 322, 224);
    ComboBoxButtonGreen = MakeKeyCombo(this, u"ComboBoxButtonGreen", 322, 260);
    ComboBoxButtonRed = MakeKeyCombo(this, u"ComboBoxButtonRed", 322, 296);
    ComboBoxButtonSharp = MakeKeyCombo(this, u"ComboBoxButtonSharp", 322, 332);
    ZerlinGDIplusImageButtonYellow =
        MakeKeyPicture(this, u"ZerlinGDIplusImageButtonYellow", "Resources/ButtonWispYellow.png", 290, 224);
    ZerlinGDIplusImageButtonGreen =
        MakeKeyPicture(this, u"ZerlinGDIplusImageButtonGreen", "Resources/ButtonWispGreen.png", 290, 260);
    ZerlinGDIplusImageButtonRed =
        MakeKeyPicture(this, u"ZerlinGDIplusImageButtonRed", "Resources/ButtonWispRed.png", 290, 296);
    ZerlinGDIplusImageButtonSharp = MakeKeyPicture(this, u"ZerlinGDIplusImageButtonSharp", nullptr, 290, 332);
    ComboBoxButtonSharp->SetVisible(false);
    ComboBoxButtonSharp->SetEnabled(false);
    ZerlinGDIplusImageButtonSharp->SetVisible(false);
    // Each combo reports its own index; index 3 is the hidden, disabled sharp combo, which is
    // still wired.
    for (int k = 0; k < 4; ++k) {
        TTntComboBox *combo = KeyCombo(k);
        combo->OnChange = [this, k](TObject *) { KeyComboChange(k); };
    }
    // A key picture focuses its combo.
    const std::pair<TImage *, TTntComboBox *> links[] = {{ZerlinGDIplusImageButtonYellow, ComboBoxButtonYellow},
                                                         {ZerlinGDIplusImageButtonGreen, ComboBoxButtonGreen},
                                                         {ZerlinGDIplusImageButtonRed, ComboBoxButtonRed}};
    for (const auto &[picture, combo] : links) {
        TTntComboBox *target = combo;
        picture->OnClick = [target](TObject *) {
            if (target->GetEnabled() && target->GetVisible())
                target->SetFocus();
        };
    }

    // The flags pass through: hidden and disabled.
    CheckBoxInfrared = new TTntCheckBox(this);
    CheckBoxInfrared->SetName(u"CheckBoxInfrared");
    CheckBoxInfrared->SetParent(this);
    CheckBoxInfrared->SetBounds(470, 224, 180, 20);
    CheckBoxInfrared->SetCaption(u"Infrared controlled");
    CheckBoxRadiofrequency = new TTntCheckBox(this);
    CheckBoxRadiofrequency->SetName(u"CheckBoxRadiofrequency");
    CheckBoxRadiofrequency->SetParent(this);
    CheckBoxRadiofrequency->SetBounds(470, 260, 180, 20);
    CheckBoxRadiofrequency->SetCaption(u"Radiofrequency controlled");
    for (TTntCheckBox *c : {CheckBoxInfrared, CheckBoxRadiofrequency}) {
        c->SetVisible(false);
        c->SetEnabled(false);
        // Though hidden, the flags are still compared with their start values by DetectChanges.
        c->OnClick = [this](TObject *) { DetectChanges(); };
    }

    CalyraManagerButtonOk = MakeDialogButton(this, u"CalyraManagerButtonOk", u"&Ok", 384, 412, 129, 31,
                                             u".\\Resources\\CalyraManagerButton.png");
    // Stays disabled until DetectChanges finds a non-blank name and a change.
    CalyraManagerButtonOk->SetEnabled(false);
    CalyraManagerButtonOk->OnClick = [this](TObject *) { OkClick(); };
    CalyraManagerButtonCancel = MakeDialogButton(this, u"CalyraManagerButtonCancel", u"&Cancel", 527, 412, 129, 31,
                                                 u".\\Resources\\CalyraManagerButton.png");
    // Cancel and the close button end the dialog the same way.
    CalyraManagerButtonCancel->OnClick = [this](TObject *) { SetModalResult(mrCancel); };
    CalyraManagerButtonClose = MakeDialogButton(this, u"CalyraManagerButtonClose", u"", 650, 10, 24, 24,
                                                u".\\Resources\\SmallButtonClose.png");
    CalyraManagerButtonClose->SetHint(u"Close");
    CalyraManagerButtonClose->OnClick = [this](TObject *) { SetModalResult(mrCancel); };

    TntPopupMenuMessages = new TPopupMenu(this);
    TntPopupMenuMessages->SetName(u"TntPopupMenuMessages");
    PopupItemView = AddMenuItem(TntPopupMenuMessages, u"PopupItemView", u"&Show...");
    AddMenuItem(TntPopupMenuMessages, u"N1", u"-");
    PopupItemAdd = AddMenuItem(TntPopupMenuMessages, u"PopupItemAdd", u"&Add new...");
    PopupItemDuplicate = AddMenuItem(TntPopupMenuMessages, u"PopupItemDuplicate", u"&Duplicate...");
    AddMenuItem(TntPopupMenuMessages, u"N2", u"-");
    PopupItemRename = AddMenuItem(TntPopupMenuMessages, u"PopupItemRename", u"&Rename...");
    PopupItemModify = AddMenuItem(TntPopupMenuMessages, u"PopupItemModify", u"&Modify...");
    AddMenuItem(TntPopupMenuMessages, u"N3", u"-");
    PopupItemImport = AddMenuItem(TntPopupMenuMessages, u"PopupItemImport", u"&Import...");
    PopupItemExport = AddMenuItem(TntPopupMenuMessages, u"PopupItemExport", u"&Export...");
    AddMenuItem(TntPopupMenuMessages, u"N4", u"-");
    PopupItemDelete = AddMenuItem(TntPopupMenuMessages, u"PopupItemDelete", u"&Delete");
    PopupItemView->OnClick = [this](TObject *) { ViewPack(); };
    PopupItemAdd->OnClick = [this](TObject *) { AddPack(); };
    PopupItemDuplicate->OnClick = [this](TObject *) { DuplicatePack(); };
    PopupItemModify->OnClick = [this](TObject *) { ModifyPack(); };
    PopupItemRename->OnClick = [this](TObject *) { RenamePack(); };
    PopupItemImport->OnClick = [this](TObject *) { ImportPacks(); };
    PopupItemExport->OnClick = [this](TObject *) { ExportPack(); };
    PopupItemDelete->OnClick = [this](TObject *) { DeletePack(); };
    // A right click on the combo opens the same pack menu as the "..." button.
    ComboBoxExVisitorMessages->SetPopupMenu(TntPopupMenuMessages);

    SetProduct(5);
    FillMessagePackList();
    // When the default pack is not listed, the first entry is chosen; an empty list leaves no
    // selection.
    if (!SelectPack(DefaultPackName) && ComboBoxExVisitorMessages->GetItems()->Count() > 0)
        ComboBoxExVisitorMessages->SetItemIndex(0);
    PackSelected();
    if (TranslationEngine)
        TranslationEngine->TranslateMenuItem(u"TEditRouteForm::TntPopupMenuMessages", TntPopupMenuMessages->GetItems());
    // The routes tab's Cancel caption is replaced at the first change only.
    FChangesSeen = false;
}

// The paint handler is unhooked and the pointer nulled before the form's controls go, so a late
// repaint cannot reach the deleted emulator.
TEditRouteForm::~TEditRouteForm()
{
    PaintBox->OnPaint = nullptr;
    delete FScreenEmu;
    FScreenEmu = nullptr;
    delete FPackTexts;
}

// 0 yellow, 1 green, 2 red; any other value gives the sharp combo.
TTntComboBox *TEditRouteForm::KeyCombo(int Key) const
{
    switch (Key) {
    case 0:
        return ComboBoxButtonYellow;
    case 1:
        return ComboBoxButtonGreen;
    case 2:
        return ComboBoxButtonRed;
    default:
        return ComboBoxButtonSharp;
    }
}

// Any product but 5 is ignored, so only 5 reaches FProduct and the emulator through here.
void TEditRouteForm::SetProduct(int AProduct)
{
    if (AProduct != 5)
        return;
    FProduct = AProduct;
    PaintBox->SetBounds(96, 118, 80, 126);
    FScreenEmu->SetProduct(this, FProduct);
    Invalidate();
}

// Nothing happens until the Ok button exists. Each call marks changes as seen and sets the
// translated Cancel caption. Name, flags, pack and the four key texts are compared with their
// Start values, the keys as AnsiString. The preview then gets the name as title and the fifth pack
// message.
void TEditRouteForm::DetectChanges()
{
    if (!CalyraManagerButtonOk)
        return;
    CalyraManagerButtonCancel->SetCaption(TranslateText(u"EditRouteForm", u"CalyraManagerButtonCancel"));
    FChangesSeen = true;
    const WideString name = TntEditRouteName->GetText();
    bool changed = name != StartName || CheckBoxInfrared->GetChecked() != StartInfrared ||
                   CheckBoxRadiofrequency->GetChecked() != StartRadiofrequency ||
                   ComboBoxExVisitorMessages->GetText() != StartPack;
    for (int k = 0; k < 4; ++k)
        changed = changed || AnsiString(KeyCombo(k)->GetText()) != StartKeys[k];
    // A name of blanks only is no name.
    CalyraManagerButtonOk->SetEnabled(!name.TrimRight().IsEmpty() && changed);
    FScreenEmu->SetTitle(this, name);
    FScreenEmu->ShowMessageText(this, 4, FPreviewMessage);
    PaintBox->Invalidate();
}

// The preview is message index 4, with each "||" turned into a line break: "Hi||there" shows as
// two lines. The search resumes after the inserted break, so "|||" gives a break and one "|".
// Rename, Modify and Delete need a writable disk pack, Export any pack not the project's own,
// Duplicate any selection.
void TEditRouteForm::PackSelected()
{
    const WideString pack = ComboBoxExVisitorMessages->GetText();
    if (ReadPackTexts(pack, FPackTexts) && FPackTexts->Count() > 4) {
        std::u16string text = FPackTexts->Get(4).str();
        for (size_t at = text.find(u"||"); at != std::u16string::npos; at = text.find(u"||", at + 2))
            text.replace(at, 2, u"\r\n");
        FPreviewMessage = WideString(text);
    } else {
        FPreviewMessage = WideString();
    }
    DetectChanges();
    const bool selected = !pack.IsEmpty();
    const bool own = ProjectPack(pack) != nullptr;
    const bool writable = selected && !own && !IsMessagePackReadOnly(pack);
    PopupItemDuplicate->SetEnabled(selected);
    PopupItemExport->SetEnabled(selected && !own);
    PopupItemRename->SetEnabled(writable);
    PopupItemModify->SetEnabled(writable);
    PopupItemDelete->SetEnabled(writable);
    PopupItemView->SetEnabled(true);
    PopupItemAdd->SetEnabled(true);
    PopupItemImport->SetEnabled(true);
}

// An empty name clears the selection; the result says whether the name was found.
bool TEditRouteForm::SelectPack(const WideString &Name)
{
    const int index = Name.IsEmpty() ? -1 : ComboBoxExVisitorMessages->FindItem(Name);
    ComboBoxExVisitorMessages->SetItemIndex(index);
    return index >= 0;
}

// A project pack is listed only when no disk pack has its name in any case. Such an entry still
// counts as the project's pack in ProjectPack, ReadPackTexts and the menu. Returns the folder-read
// result; project packs are listed even when it fails.
bool TEditRouteForm::FillMessagePackList()
{
    TTntStringList *items = ComboBoxExVisitorMessages->GetItems();
    items->Clear();
    std::vector<WideString> names;
    const bool ok = ListMessagePacks(names);
    for (const TCarriedMessagePack &p : FProjectPacks) {
        const WideString upper = p.Name.UpperCase();
        if (std::none_of(names.begin(), names.end(), [&](const WideString &n) { return n.UpperCase() == upper; }))
            names.push_back(p.Name);
    }
    std::sort(names.begin(), names.end(), PackNameLess);
    for (const WideString &n : names)
        items->Add(n);
    return ok;
}

// The selection is kept by name across the refill, and cleared when that name is gone.
void TEditRouteForm::SetProjectPacks(const std::vector<TCarriedMessagePack> &Packs)
{
    FProjectPacks = Packs;
    const WideString selected = ComboBoxExVisitorMessages->GetText();
    FillMessagePackList();
    SelectPack(selected);
}

// Ignores case. The pointer points into FProjectPacks and is void once SetProjectPacks replaces
// it.
const TCarriedMessagePack *TEditRouteForm::ProjectPack(const WideString &Name) const
{
    if (Name.IsEmpty())
        return nullptr;
    const WideString upper = Name.UpperCase();
    for (const TCarriedMessagePack &p : FProjectPacks)
        if (p.Name.UpperCase() == upper)
            return &p;
    return nullptr;
}

// The project's copy comes first; only names the project lacks are read from disk.
bool TEditRouteForm::ReadPackTexts(const WideString &Name, TTntStringList *List) const
{
    const TCarriedMessagePack *own = ProjectPack(Name);
    if (!own)
        return LoadMessagePack(Name, List);
    List->Clear();
    for (const WideString &m : own->Messages)
        List->Add(m);
    return true;
}

// Characters below space, such as backspace, pass. A forbidden printable character is dropped with
// the error beep.
void TEditRouteForm::NameKeyPress(char16_t &Key)
{
    if (Key >= u' ' && IsForbiddenFileNameChar(Key)) {
        Key = 0;
        MessageBeep(MB_ICONHAND);
    }
}

void TEditRouteForm::NameChange()
{
    // The box shows the name as it will be stored: what a pasted text holds
    // that a label cannot goes at once, with the error beep; a paste of
    // which it holds nothing leaves what it was pasted over.
    const WideString text = TntEditRouteName->GetText();
    int caret = TntEditRouteName->GetSelStart();
    const WideString kept = KeptRouteName(TntEditRouteName->GetTextBeforeChange(), text, caret);
    if (kept != text) {
        MessageBeep(MB_ICONHAND);
        TntEditRouteName->SetText(kept);  // comes back here, and detects changes
        TntEditRouteName->SetSelStart(caret);
        return;
    }
    DetectChanges();
}

// Unlike NameChange, DetectChanges runs here even after the text was put back.
void TEditRouteForm::KeyComboChange(int Key)
{
    TTntComboBox *combo = KeyCombo(Key);
    const WideString text = combo->GetText();
    // A character the key's number cannot hold is refused alone: the rest
    // of the text stays, and so does the caret.
    int caret = combo->GetSelStart();
    const WideString kept = KeptButtonNumberText(combo->GetTextBeforeChange(), text, caret);
    if (kept != text) {
        combo->SetText(kept);
        combo->SetSelStart(caret);
        MessageBeep(MB_ICONHAND);
    }
    DetectChanges();
}

// The modal result is set first. The box then gets the name as stored: trailing blanks trimmed and
// cut to MaxRouteNameLength UTF-16 units, so the caller reads that form. The result is always
// true.
bool TEditRouteForm::OkClick()
{
    const WideString name = TntEditRouteName->GetText();
    SetModalResult(mrOk);
    TntEditRouteName->SetText(WideString(Utf16Cut(name.TrimRight().str(), MaxRouteNameLength)));
    return true;
}

// A handled key is zeroed so KeyDown keeps it from the base form. Escape always cancels. Return
// confirms only while Ok is enabled and the focus is not on Cancel or Close; there it is left for
// the focused button.
void TEditRouteForm::HandleKey(uint16_t &Key)
{
    if (Key == VK_ESCAPE) {
        Key = 0;
        SetModalResult(mrCancel);
    } else if (Key == VK_RETURN) {
        TWinControl *focus = GetActiveControl();
        const bool onCancel = focus == CalyraManagerButtonCancel || focus == CalyraManagerButtonClose;
        if (CalyraManagerButtonOk->GetEnabled() && !onCancel) {
            Key = 0;
            OkClick();
        }
    }
}

void TEditRouteForm::KeyDown(uint16_t &Key, TShiftState Shift)
{
    HandleKey(Key);
    if (Key)
        TFramelessForm::KeyDown(Key, Shift);
}

// ---- pack commands ----

bool TEditRouteForm::AskPackName(const WideString &CaptionKey, const WideString &Prompt, WideString &Name,
                                 const WideString &Also)
{
    // Loops until a name passes or the user cancels a question or warning. The trimmed name is
    // kept between rounds so the user can correct it. Empty, invalid, equal to Also in any case,
    // or already listed are refused. For an invalid name, the refused characters are listed.
    // Renaming "tour" to "Tour" is refused as a duplicate.
    const WideString caption = TranslateText(u"EditRouteForm", CaptionKey);
    for (;;) {
        if (!WideInputQuery(caption, Prompt, Name))
            return false;
        Name = Name.Trim();
        WideString problem, refused;
        if (Name.IsEmpty())
            problem = u"EmptyMessagePackName";
        else if (HasForbiddenFileNameChar(Name) || !IsValidMessagePackName(Name)) {
            problem = u"BadMessagePackName";
            refused = ForbiddenFileNameChars(Name);
        } else if ((!Also.IsEmpty() && Also.UpperCase() == Name.UpperCase()) || PackNameListed(Name)) {
            problem = u"DuplicateMessagePack";
        }
        if (problem.IsEmpty())
            return true;
        WideString text = TranslateText(u"Warnings", problem);
        if (!refused.IsEmpty())
            text = text + u"\r\n\r\n" + TranslateText(u"Warnings", u"RemoveTheseCharacters") + u" " + refused;
        if (ShowMessageBox(this, text, u"MessagePacks", MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
            return false;
    }
}

// Checks the combo's entries, which include project packs, ignoring case.
bool TEditRouteForm::PackNameListed(const WideString &Name) const
{
    const WideString upper = Name.UpperCase();
    TTntStringList *items = ComboBoxExVisitorMessages->GetItems();
    for (int i = 0; i < items->Count(); ++i)
        if (items->Get(i).UpperCase() == upper)
            return true;
    return false;
}

// Returns an empty string when nothing valid is left after stripping and trimming. Otherwise it
// appends " 2", " 3" and so on until the name is neither listed nor on disk: with "Tour" and "Tour
// 2" taken, "Tour" gives "Tour 3".
WideString TEditRouteForm::FreePackName(const WideString &Base) const
{
    WideString stem = RemoveForbiddenFileNameChars(Base).Trim();
    if (stem.IsEmpty() || !IsValidMessagePackName(stem))
        return WideString();
    WideString name = stem;
    for (int n = 2; PackNameListed(name) || MessagePackExists(name); ++n)
        name = stem + u" " + IntToStr(n);
    return name;
}

// Only writable disk packs can be renamed. The entry is replaced in place, so the list keeps its
// order and is not sorted again.
void TEditRouteForm::RenamePack()
{
    const WideString current = ComboBoxExVisitorMessages->GetText();
    if (current.IsEmpty() || ProjectPack(current) || IsMessagePackReadOnly(current))
        return;
    WideString name = current;
    const WideString prompt = TranslateText(u"EditRouteForm", u"InputMessagePackName") + u" - " + current;
    if (!AskPackName(u"RenameMessagePack", prompt, name, current))
        return;
    if (!RenameMessagePackFile(this, current, name))
        return;
    TTntStringList *items = ComboBoxExVisitorMessages->GetItems();
    const WideString upper = current.UpperCase();
    for (int i = 0; i < items->Count(); ++i)
        if (items->Get(i).UpperCase() == upper) {
            items->Put(i, name);
            break;
        }
    ComboBoxExVisitorMessages->SetText(name);
    PackSelected();
    ShowMessageBox(nullptr, TranslateText(u"Info", u"MessagePackRenamed"), u"MessagePacks", MB_OK | MB_ICONASTERISK);
}

// Each file's pack name is its base name without the last extension. A valid, unused name is
// copied into the Messages folder and appended, unsorted, to the list. Every refusal is gathered,
// with its file and reason, into one message at the end.
void TEditRouteForm::ImportPacks()
{
    TTntOpenDialog dialog(this);
    dialog.Filter = u"Message Packs (*.LNG)|*.LNG";
    dialog.DefaultExt = u"LNG";
    dialog.Options = ofAllowMultiSelect | ofFileMustExist | ofPathMustExist | ofHideReadOnly | ofEnableSizing;
    dialog.FileName = WideString();
    dialog.Title = TranslateText(u"TEditRouteForm", u"DialogImportPacks");
    if (!dialog.Execute())
        return;
    // A pack takes its name only when it was copied whole; what an import
    // that was killed left in the folder goes first. The folder itself is
    // never made here.
    RemovePartialCopies(hostpath::ProgramFile("Messages"));
    // Each file that is not imported is named with its reason.
    WideString refused;
    TTntStringList *files = dialog.GetFiles();
    for (int i = 0; i < files->Count(); ++i) {
        const std::string path = files->Get(i).ToUtf8();
        // The base name starts after the last '/', or at the start when there is none.
        std::string base = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
        const size_t dot = base.find_last_of('.');
        if (dot != std::string::npos)
            base.erase(dot);
        const WideString pack = WideString::FromUtf8(base);
        // Any name a pack file can have is taken, as the model takes it;
        // a present pack in any letter case is never replaced.
        WideString reason;
        if (!IsValidMessagePackName(pack))
            reason = TranslateText(u"Warnings", u"BadMessagePackName");
        else if (MessagePackExists(pack) || PackNameListed(pack))
            reason = TranslateText(u"Warnings", u"DuplicateMessagePack");
        else if (const uint32_t error = CopyFileWithProgress(path, MessagePackFilePath(pack), true, nullptr, {}))
            reason = GetSystemErrorText(int(error)).TrimRight();
        if (reason.IsEmpty())
            ComboBoxExVisitorMessages->GetItems()->Add(pack);
        else
            refused += u"\r\n'" + files->Get(i) + u"': " + reason;
    }
    if (!refused.IsEmpty())
        ShowMessageBox(this, TranslateText(u"Errors", u"CannotImportSomeMessagePacks") + u"\r\n" + refused,
                       u"MessagePacks", MB_OK);
}

// Project packs have no file here and cannot be exported; the proposed file name is the pack name
// with ".LNG".
void TEditRouteForm::ExportPack()
{
    const WideString pack = ComboBoxExVisitorMessages->GetText();
    if (pack.IsEmpty() || ProjectPack(pack))
        return;
    TTntSaveDialog dialog(this);
    dialog.Filter = u"Message Packs (*.LNG)|*.LNG";
    dialog.DefaultExt = u"LNG";
    dialog.Options = ofOverwritePrompt | ofPathMustExist | ofHideReadOnly | ofEnableSizing;
    dialog.FileName = pack + u".LNG";
    dialog.Title = TranslateText(u"TEditRouteForm", u"DialogExportPack");
    if (!dialog.Execute())
        return;
    const std::string source = MessagePackFilePath(pack);
    const std::string target = dialog.FileName.ToUtf8();
    // The chosen file is replaced only by a whole copy: the copy goes to a
    // temporary file beside it and takes its name when complete, so a
    // failed or killed export leaves the old file as it was. What a killed
    // export left there goes first. Nothing is written through a link, and
    // the pack file itself is never copied onto.
    const size_t slash = target.find_last_of('/');
    // The folder keeps its trailing slash; a bare file name means the current directory.
    const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
    RemovePartialCopies(folder);
    // A pack without a path is reported as a missing file.
    const uint32_t error = source.empty() ? uint32_t(ERROR_FILE_NOT_FOUND)
                                          : CopyFileWithProgress(source, target, false, nullptr, {});
    if (error)
        ShowMessageBox(this,
                       TranslateText(u"Errors", u"CannotExportMessagePack") + u"\r\n\r\n'" + dialog.FileName +
                           u"': " + GetSystemErrorText(int(error)).TrimRight(),
                       u"MessagePacks", MB_OK);
}

// After the file goes, its entry is removed and the first entry, or none, is selected.
void TEditRouteForm::DeletePack()
{
    const WideString pack = ComboBoxExVisitorMessages->GetText();
    if (pack.IsEmpty() || ProjectPack(pack) || IsMessagePackReadOnly(pack))
        return;
    if (ShowMessageBox(this, TranslateText(u"Warnings", u"DeleteMessagePack"), u"MessagePacks",
                       MB_OKCANCEL | MB_ICONQUESTION | MB_HOLDANSWER) != IDOK)
        return;
    if (!DeleteMessagePackFile(this, pack))
        return;
    TTntStringList *items = ComboBoxExVisitorMessages->GetItems();
    const int index = ComboBoxExVisitorMessages->GetItemIndex();
    if (index >= 0)
        items->Delete(index);
    ComboBoxExVisitorMessages->SetItemIndex(items->Count() > 0 ? 0 : -1);
    PackSelected();
    ShowMessageBox(nullptr, TranslateText(u"Info", u"MessagePackDeleted"), u"MessagePacks", MB_OK | MB_ICONASTERISK);
}

// The editor gets MessageCount texts, missing ones empty, written over or added to its values. In
// read-only mode Ok is hidden and the result is never true. When MayClose refuses the edited
// texts, the editor opens again, marked modified. Texts changes only when MayClose accepts, which
// is when true is returned. MessageEditorForm points at the editor only while it runs.
bool TEditRouteForm::EditMessages(const WideString &Name, std::vector<WideString> &Texts, bool ReadOnly, bool Modified,
                                  const std::function<bool(const std::vector<WideString> &)> &MayClose)
{
    auto *editor = new TMessageEditorForm(this);
    MessageEditorForm = editor;
    editor->SetProduct(FProduct);
    editor->GetScreenEmu()->SetTitle(this, TntEditRouteName->GetText());
    editor->SetPackName(Name);
    TTntStringList *values = editor->CalyraValueEditor->GetValues();
    for (int k = 0; k < TCalyraProjectMessagePack::MessageCount; ++k) {
        const WideString text = size_t(k) < Texts.size() ? Texts[size_t(k)] : WideString();
        if (k < values->Count())
            values->Put(k, text);
        else
            values->Add(text);
    }
    if (ReadOnly)
        editor->TntButtonOk->SetVisible(false);
    editor->SetModified(Modified);
    editor->UpdateCaption();
    bool ok = false;
    for (;;) {
        const int result = s_editorHook ? s_editorHook(editor) : ShowModal(editor);
        ok = result == mrOk && !ReadOnly;
        if (!ok)
            break;
        std::vector<WideString> edited;
        for (int k = 0; k < values->Count(); ++k)
            edited.push_back(values->Get(k));
        if (!MayClose || MayClose(edited)) {
            Texts = std::move(edited);
            break;
        }
        // Back to the messages, which have not been written.
        editor->SetModified(true);
        editor->UpdateCaption();
    }
    MessageEditorForm = nullptr;
    delete editor;
    return ok;
}

// With a Read stamp, the question comes when the file changed since it was read; without one, when
// a file already has the name. Yes writes over it. No asks for another name, starting from
// FreePackName, and checks again. Cancel gives Kept, which sends the user back to the editor.
TEditRouteForm::TPackStore TEditRouteForm::StoreEditedPack(WideString &Name, const std::vector<WideString> &Texts,
                                                           const hostpath::TFileStamp *Read)
{
    TTntStringList list;
    for (const WideString &t : Texts)
        list.Add(t);
    for (;;) {
        // The rule of the project file's save (hostpath::ChangedSince): the
        // file read, changed since or put in another's place, is not
        // replaced unasked; nor is a file that came at a new name.
        const std::string path = MessagePackFilePath(Name);
        const bool other = Read ? hostpath::ChangedSince(path, *Read) : hostpath::IsRegularFile(path);
        if (other) {
            const int answer =
                ShowMessageBox(this,
                               TranslateText(u"Warnings", Read ? u"MessagePackChangedOnDisk" : u"MessagePackFileExists") +
                                   u" '" + Name + u"'.\r\n\r\n" + TranslateText(u"Warnings", u"ReplaceChangedMessagePack"),
                               u"MessagePackChanged", MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON3 | MB_HOLDANSWER);
            if (answer == IDNO) {
                WideString another = FreePackName(Name);
                if (!AskPackName(u"DuplicateMessagePack", TranslateText(u"EditRouteForm", u"InputMessagePackName"),
                                 another, WideString()))
                    return TPackStore::Kept;
                Name = another;
                // The new name was never read, so a file already there counts as another's.
                Read = nullptr;
                continue;
            }
            if (answer != IDYES)
                return TPackStore::Kept;
        }
        // A failed write gives Failed, which still lets the editor close; only Written replaces
        // FPackTexts.
        if (!SaveMessagePack(this, Name, &list))
            return TPackStore::Failed;
        FPackTexts->Assign(&list);
        return TPackStore::Written;
    }
}

// Texts is taken by value, so the caller's vector stays as it was. Name changes only when the
// write succeeds. The return value says whether anything was written.
bool TEditRouteForm::EditAndStorePack(WideString &Name, std::vector<WideString> Texts, bool Modified,
                                      const hostpath::TFileStamp *Read)
{
    bool written = false;
    EditMessages(Name, Texts, false, Modified, [&](const std::vector<WideString> &Edited) {
        WideString target = Name;
        const TPackStore stored = StoreEditedPack(target, Edited, Read);
        if (stored == TPackStore::Kept)
            return false;
        written = stored == TPackStore::Written;
        if (written)
            Name = target;
        return true;
    });
    return written;
}

// The name is appended unsorted and made the selection.
void TEditRouteForm::SelectNewPack(const WideString &Name)
{
    ComboBoxExVisitorMessages->GetItems()->Add(Name);
    ComboBoxExVisitorMessages->SetText(Name);
    PackSelected();
}

// Read-only: the editor hides Ok, so nothing is written.
void TEditRouteForm::ViewPack()
{
    ReadPackTexts(ComboBoxExVisitorMessages->GetText(), FPackTexts);
    std::vector<WideString> texts;
    for (int i = 0; i < FPackTexts->Count(); ++i)
        texts.push_back(FPackTexts->Get(i));
    EditMessages(ComboBoxExVisitorMessages->GetText(), texts, true, false);
}

// A new pack starts as MessageCount empty texts and marked modified.
void TEditRouteForm::AddPack()
{
    WideString name;
    if (!AskPackName(u"AddNewMessagePack", TranslateText(u"EditRouteForm", u"InputMessagePackName"), name, WideString()))
        return;
    const std::vector<WideString> texts(static_cast<size_t>(TCalyraProjectMessagePack::MessageCount));
    if (!EditAndStorePack(name, texts, true, nullptr))
        return;
    SelectNewPack(name);
    ShowMessageBox(nullptr, TranslateText(u"Info", u"MessagePackSaved"), u"MessagePacks", MB_OK | MB_ICONASTERISK);
}

// Project and system packs can be duplicated too, since their texts come through ReadPackTexts.
void TEditRouteForm::DuplicatePack()
{
    const WideString current = ComboBoxExVisitorMessages->GetText();
    if (current.IsEmpty())
        return;
    // The question starts from a name it takes: the selected pack's own
    // name is taken, and a system pack's holds brackets.
    WideString name = FreePackName(current);
    if (!AskPackName(u"DuplicateMessagePack", TranslateText(u"EditRouteForm", u"InputMessagePackName"), name,
                     WideString()))
        return;
    // The selected pack as it is on disk now, or as the project keeps it.
    if (!ReadPackTexts(current, FPackTexts))
        return;
    std::vector<WideString> texts;
    for (int i = 0; i < FPackTexts->Count(); ++i)
        texts.push_back(FPackTexts->Get(i));
    if (!EditAndStorePack(name, texts, true, nullptr))
        return;
    SelectNewPack(name);
    ShowMessageBox(nullptr, TranslateText(u"Info", u"MessagePackRenamed"), u"MessagePacks", MB_OK | MB_ICONASTERISK);
}

// When the write goes to another name, the old file stays and the new pack is selected.
// PackSelected runs on every path, refreshing menu and preview even after a failed load or a
// cancel.
void TEditRouteForm::ModifyPack()
{
    const WideString current = ComboBoxExVisitorMessages->GetText();
    if (current.IsEmpty() || ProjectPack(current) || IsMessagePackReadOnly(current))
        return;
    // The file as it is read now: the write asks before it replaces the
    // file another window or program saved meanwhile.
    hostpath::TFileStamp read;
    if (LoadMessagePack(current, FPackTexts, &read)) {
        std::vector<WideString> texts;
        for (int i = 0; i < FPackTexts->Count(); ++i)
            texts.push_back(FPackTexts->Get(i));
        WideString name = current;
        if (EditAndStorePack(name, texts, false, &read)) {
            if (name == current) {
                ShowMessageBox(nullptr, TranslateText(u"Info", u"MessagePackModified"), u"MessagePacks",
                               MB_OK | MB_ICONASTERISK);
            } else {
                // Saved under another name: that pack is the one chosen now.
                SelectNewPack(name);
                ShowMessageBox(nullptr, TranslateText(u"Info", u"MessagePackRenamed"), u"MessagePacks",
                               MB_OK | MB_ICONASTERISK);
            }
        }
    }
    PackSelected();
}
