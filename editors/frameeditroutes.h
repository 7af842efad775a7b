// The routes tab: the project's routes, their options and the start-up route.
#pragma once

#include "platform/vcl/forms.h"

#include <cstdint>

class TTntListView;
class TListItem;
class TTntComboBox;
class TTntLabel;
class TCalyraManagerButton;
class TPopupMenu;
class TMenuItem;
class TTimer;
class TImageList;
class TShape;
class TEditRouteForm;

class TFrameEditRoutes : public TFrame {
public:
    explicit TFrameEditRoutes(TComponent *Owner);
    ~TFrameEditRoutes() override;
    AnsiString ClassName() const override { return "TFrameEditRoutes"; }

    // Most routes a project holds.
    static constexpr int MaxRoutes = 128;

    // The route list: row i shows route slot i; the project synchronizer
    // writes its rows.
    TTntListView *TntListViewRoutes;
    TShape *ShapeListFrame;
    TCalyraManagerButton *CalyraManagerButtonAddRoute;
    TCalyraManagerButton *CalyraManagerButtonModifyRoute;
    TCalyraManagerButton *CalyraManagerButtonDeleteRoute;
    TCalyraManagerButton *CalyraManagerButtonMoveUp;
    TCalyraManagerButton *CalyraManagerButtonMoveDown;
    TShape *ShapeSeparator;
    TTntLabel *LabelStartupRoute;
    TTntComboBox *TntComboBoxStartupRoute;
    TTntLabel *LabelRouteSelectionMode;
    TTntComboBox *TntComboBoxRouteSelectionMode;
    TPopupMenu *TntPopupMenu;
    TMenuItem *PopupAdd;
    TMenuItem *PopupModify;
    TMenuItem *PopupDelete;
    TMenuItem *PopupMoveUp;
    TMenuItem *PopupMoveDown;
    TTimer *TimerAddButtonFlash;
    // Picture 0 a tick, picture n (1..32) the number n.
    TImageList *ImageListIndex;

    // Empties the list; the start-up combo keeps only "keep previously used".
    void Clear();
    // Refills the route selection modes, entry 0 selected, without change
    // event.
    void FillRouteSelectionModes();
    // Puts the newly translated "keep previously used" into start-up entry 0.
    void TranslateStartupEntry();
    // Only product 5 is taken.
    void SetProduct(int AProduct);
    int GetProduct() const { return FProduct; }
    void UpdateButtons();
    // The first row other than Except whose caption names the card folder
    // Name names (one CardNameKey: letter case, blanks against underscores);
    // -1 when none.
    int FindRouteByName(const WideString &Name, int Except) const;
    // Fills the four coloured-key combos of Form from the button-number grid.
    void FillButtonComboBoxes(TEditRouteForm *Form);
    // Gives every route whose pack has no file the default pack (with no
    // pack file at all the routes keep their names), with one warning that
    // names the routes and their missing packs; a single route whose pack
    // has a name gets the warning that names the pack.
    void CheckMessagePacks();

    // Sets the column widths of the routes list to its width.
    void TntListViewRoutesResize(TObject *Sender);
    void RouteCountHasChanged(TObject *Sender, int ACount);
    void POICountHasChanged(TObject *Sender, int ACount);
    void ProjectSizeHasChanged(TObject *Sender, int64_t ASize, int AMissingFiles);

    // The commands (buttons, popup items, keys).
    void AddRoutes();
    void ModifyRoute();
    void DeleteRoutes();
    void MoveRoutes(bool Down);
    // Starts editing the caption of the first selected row (F2).
    void StartRename();
    // Ends a name being typed after F2 as Return does: the route takes it,
    // or keeps its name where the name is refused. What reads the project
    // next (a save, the question whether to save it) finds it there.
    void EndTyping();

    bool GetBusy() const { return FBusy; }

private:
    // Shows Form until it is cancelled or closed with OK on a name that no
    // row but Except has; a taken name is refused with a message and the
    // same dialog comes back with the name selected. True after OK.
    bool RunRouteDialog(TEditRouteForm *Form, int Except);
    void StartupRouteChanged();
    void RouteSelectionModeChanged();
    void SelectStartupByText(const WideString &Text, bool FallBack);
    WideString StartupText() const;
    void ListInsert(TListItem *Item);
    void ListDeletion(TListItem *Item);
    void ListChange(TListItem *Item, int Change);
    void ListEdited(TListItem *Item, WideString &S);
    void ListDblClick();
    void Renumber();
    void TimerTick();
    void PopupOpened();

    bool FBusy = false;
    int FProduct = 0;
};

// The main window's frame; null while none exists.
extern TFrameEditRoutes *FrameEditRoutes;
