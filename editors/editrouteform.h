// The route dialog: name, visitor message pack, coloured-key numbers and the
// two control flags of one route; and the message-pack files it manages.
// The dialog changes no project data: the routes tab reads its controls
// after OK.
#pragma once

#include "dialogs/framelessform.h"

#include <functional>
#include <string>
#include <vector>

class TTntEdit;
class TTntComboBox;
class TTntCheckBox;
class TTntLabel;
class TImage;
class TCalyraManagerButton;
class TTntStringList;
class TTntButton;
class TPaintBox;
class TFormScreenEmu;
class TMessageEditorForm;
class TPopupMenu;
class TMenuItem;
struct TCarriedMessagePack;
namespace hostpath {
struct TFileStamp;
}

// Route labels hold at most this many code units.
constexpr int MaxRouteNameLength = 20;

// What a route-name field keeps of an edit (typing, a paste, a deletion)
// that turned Before into Text, leaving the caret at Caret (KeptEdit,
// model/calyrautils.h): the name as the label will be stored - no character
// the label rule (RemoveForbiddenFileNameChars) removes, at most
// MaxRouteNameLength code units, never half a character of two. An empty
// Before makes the whole of Text the edit.
WideString KeptRouteName(const WideString &Before, const WideString &Text, int &Caret);

class TEditRouteForm : public TFramelessForm {
public:
    explicit TEditRouteForm(TComponent *Owner);
    ~TEditRouteForm() override;
    AnsiString ClassName() const override { return "TEditRouteForm"; }

    TImage *ImageBkgndWisp;
    TTntLabel *TntLabelAddRoute;
    TTntLabel *TntLabelModifyRoute;
    TTntLabel *LabelRouteCaption;
    TTntEdit *TntEditRouteName;
    TTntLabel *LabelVisitorMessages;
    TTntComboBox *ComboBoxExVisitorMessages;
    TTntButton *TntButtonEditMessages;
    TTntComboBox *ComboBoxButtonYellow;
    TTntComboBox *ComboBoxButtonGreen;
    TTntComboBox *ComboBoxButtonRed;
    TTntComboBox *ComboBoxButtonSharp;
    TImage *ZerlinGDIplusImageButtonYellow;
    TImage *ZerlinGDIplusImageButtonGreen;
    TImage *ZerlinGDIplusImageButtonRed;
    TImage *ZerlinGDIplusImageButtonSharp;
    TTntCheckBox *CheckBoxInfrared;
    TTntCheckBox *CheckBoxRadiofrequency;
    TCalyraManagerButton *CalyraManagerButtonOk;
    TCalyraManagerButton *CalyraManagerButtonCancel;
    TCalyraManagerButton *CalyraManagerButtonClose;

    // Only product 5 is taken.
    void SetProduct(int AProduct);
    int GetProduct() const { return FProduct; }

    // The values against which changes are detected (Modify sets them).
    WideString StartName;
    WideString StartPack;
    bool StartInfrared = false;
    bool StartRadiofrequency = false;
    AnsiString StartKeys[4];  // yellow, green, red, sharp

    // The key combos in the order yellow, green, red, sharp.
    TTntComboBox *KeyCombo(int Key) const;

    // Runs after any value changed: Cancel recaptioned, preview updated, OK
    // enabled when something differs from the starting values.
    void DetectChanges();
    // Reads the selected pack, shows its message 4 and sets the pack menu.
    void PackSelected();
    // Selects the listed pack named Name, ignoring letter case as the pack
    // files are found; false, no pack selected, when none is listed. Does
    // not read the pack (PackSelected does).
    bool SelectPack(const WideString &Name);
    // Message 4 of the selected pack, line breaks as CR LF.
    const WideString &GetPreviewMessage() const { return FPreviewMessage; }
    TTntStringList *GetPackTexts() const { return FPackTexts; }

    // OK: the result mrOk, trailing blanks removed from the name; true.
    bool OkClick();
    // Key combo Key (0..3) keeps what a button number can hold of its text,
    // refusing any other character with the error beep, and detects changes.
    void KeyComboChange(int Key);

    TTntLabel *LabelKeys;
    TPopupMenu *TntPopupMenuMessages;
    TMenuItem *PopupItemView;
    TMenuItem *PopupItemAdd;
    TMenuItem *PopupItemDuplicate;
    TMenuItem *PopupItemRename;
    TMenuItem *PopupItemModify;
    TMenuItem *PopupItemImport;
    TMenuItem *PopupItemExport;
    TMenuItem *PopupItemDelete;

    TPaintBox *PaintBox;
    // The preview of the player's screen drawn into PaintBox; owned.
    TFormScreenEmu *GetScreenEmu() const { return FScreenEmu; }

    // The pack commands.
    void ViewPack();
    void AddPack();
    void DuplicatePack();
    void ModifyPack();
    void RenamePack();
    void ImportPacks();
    void ExportPack();
    void DeletePack();

    // ---- Message-pack files ("Messages/<name>.lng" beside the program) ----
    // The default pack is "English (System)".
    static const char16_t *const DefaultPackName;
    // False for an empty or unusable name; else whether the file exists.
    static bool MessagePackExists(const WideString &Name);
    // "English (System)" when present, else the first pack by name (ignoring
    // case), else empty.
    static WideString GetDefaultMessagePack();
    static bool IsMessagePackReadOnly(const WideString &Name);
    // Every pack name, sorted ignoring case (folder order is arbitrary).
    static bool ListMessagePacks(std::vector<WideString> &Names);
    // Reads the eight texts of pack Name into List ("||" for line breaks).
    // Read, when given, receives the stamp of the file as it was read.
    static bool LoadMessagePack(const WideString &Name, TTntStringList *List, hostpath::TFileStamp *Read = nullptr);
    // Writes the first eight texts of List; messages owned by Owner.
    static bool SaveMessagePack(TComponent *Owner, const WideString &Name, TTntStringList *List);
    static bool DeleteMessagePackFile(TComponent *Owner, const WideString &Name);
    // Never replaces an existing file.
    static bool RenameMessagePackFile(TComponent *Owner, const WideString &OldName, const WideString &NewName);

    // Refills the pack combo; false when the folder cannot be listed.
    bool FillMessagePackList();
    // The packs the project keeps itself (its file's packs that the
    // "Messages" folder would not take): listed beside the pack files, under
    // the name the project gives them, their texts read from the project,
    // which a save writes. With no file of their own they can be viewed and
    // duplicated, but not renamed, changed, deleted or exported here.
    // Refills the combo, keeping the selected pack.
    void SetProjectPacks(const std::vector<TCarriedMessagePack> &Packs);

    // The window's own keys, seen before its controls': Esc cancels, Enter
    // presses OK unless Cancel or the close button has the focus. Key is 0
    // when taken.
    void HandleKey(uint16_t &Key);

protected:
    void KeyDown(uint16_t &Key, TShiftState Shift) override;

private:
    void NameKeyPress(char16_t &Key);
    void NameChange();
    // Asks for a pack name until it is usable; false on Cancel. Also counts
    // as listed.
    bool AskPackName(const WideString &CaptionKey, const WideString &Prompt, WideString &Name, const WideString &Also);
    // True when the pack combo lists Name, in any letter case.
    bool PackNameListed(const WideString &Name) const;
    // A name AskPackName takes at once for a copy of pack Base: Base without
    // the characters a pack name cannot hold, then, when a pack of that name
    // is listed or has a file, with " 2", " 3"... after it.
    WideString FreePackName(const WideString &Base) const;

    // The project's pack named Name (any letter case), or null.
    const TCarriedMessagePack *ProjectPack(const WideString &Name) const;
    // The texts of pack Name into List: the project's own pack first, else
    // the pack file; false when there is neither.
    bool ReadPackTexts(const WideString &Name, TTntStringList *List) const;

    int FProduct = 0;
    std::vector<TCarriedMessagePack> FProjectPacks;
    WideString FPreviewMessage;
    TTntStringList *FPackTexts;
    bool FChangesSeen = false;
    TFormScreenEmu *FScreenEmu = nullptr;
    // Runs the message editor on Texts for pack Name; true after OK, Texts
    // then holding the edited texts. MayClose, when given, is asked after
    // OK with the edited texts: false shows the editor again with them.
    bool EditMessages(const WideString &Name, std::vector<WideString> &Texts, bool ReadOnly, bool Modified,
                      const std::function<bool(const std::vector<WideString> &)> &MayClose = nullptr);
    // What StoreEditedPack did.
    enum class TPackStore { Written, Failed, Kept };
    // Writes Texts, edited in the message editor, as pack Name. Read is the
    // stamp of the pack file as the command read it, null when it read none
    // (a new name). Where the file at the name is not that file as it was
    // read - another window of the program, or another program, saved it
    // since, or saved a pack under the new name - the person is asked
    // first: Yes replaces it, No asks for another name (Name then holds it)
    // and writes there, Cancel writes nothing (Kept, as is a name question
    // cancelled). Written: the pack texts are Texts. Failed: told why.
    TPackStore StoreEditedPack(WideString &Name, const std::vector<WideString> &Texts,
                               const hostpath::TFileStamp *Read);
    // The editor on Texts for pack Name, whose OK writes them
    // (StoreEditedPack); a question of the write answered Cancel, or a
    // name question cancelled, shows the editor again with them. True when
    // they were written, Name then the name they were written under.
    bool EditAndStorePack(WideString &Name, std::vector<WideString> Texts, bool Modified,
                          const hostpath::TFileStamp *Read);
    // Appends Name to the pack combo, selects it and reads it.
    void SelectNewPack(const WideString &Name);
};

// Shows Form modally; tests install a hook that plays the person instead
// (an empty hook restores the real modal loop).
int RunEditRouteForm(TEditRouteForm *Form);
using TEditRouteFormHook = std::function<int(TEditRouteForm *Form)>;
void SetEditRouteFormHook(TEditRouteFormHook Hook);

// Shows the message editor modally; tests install a hook instead.
using TMessageEditorHook = std::function<int(TMessageEditorForm *Form)>;
void SetMessageEditorHook(TMessageEditorHook Hook);

// The dialog while the routes tab runs Add or Modify; null otherwise.
extern TEditRouteForm *EditRouteForm;
