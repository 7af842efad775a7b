/*
 * Builds and runs the routes tab: a report list with one row per project route, buttons, a popup
 * menu and keys to add, modify, delete, reorder and rename routes, and two combo boxes for the
 * startup route and the route selection mode. Commands change the project through
 * ProjectSynchronizer, and the code reads list row i and project route i by the same index
 * throughout. The route-count, point-of-interest-count and project-size handlers refresh the row
 * texts, buttons and combos. The startup combo mirrors the list: entry 0 keeps the previously used
 * route, and entry i+1 names route i. FBusy marks the frame's own adds and deletes so that the
 * route-count handler stands aside while they run.
 */
#include "frameeditroutes.h"

#include "components/calyramanagerbutton.h"
#include "components/calyramanagergrid.h"
#include "editors/editrouteform.h"
#include "editors/frameeditpois.h"
#include "editors/projectsynchronizer.h"
#include "model/calyrautils.h"
#include "model/mediafileproperties.h"
#include "model/nativerecords.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/dialogctrls.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/imglist.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win/beep.h"
#include "platform/win/input.h"
#include "platform/win/msgbox.h"
#include "services/messagebox.h"
#include "services/translationengine.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <vector>

TFrameEditRoutes *FrameEditRoutes = nullptr;

namespace {

// Windows virtual-key code of F2; the list's key handler uses it to start an in-place rename.
constexpr uint16_t KeyF2 = 0x71;

// Picture 0: a green tick; picture n: the number n in an oval.
void FillIndexImages(TImageList *List)
{
    List->Width = 32;
    List->Height = 20;
    // Makes 33 pictures, so the picture index equals n. Renumber gives row i picture i+1, which
    // covers rows 0 to 31 with the numbers 1 to 32.
    for (int n = 0; n <= 32; ++n) {
        QImage image(32, 20, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        if (n == 0) {
            p.setPen(QPen(QColor(0, 150, 40), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            QPainterPath tick;
            tick.moveTo(9, 10);
            tick.lineTo(14, 15);
            tick.lineTo(23, 4);
            p.drawPath(tick);
        } else {
            p.setPen(QPen(QColor(40, 70, 130), 1));
            p.setBrush(QColor(214, 226, 246));
            // The half-pixel offsets put the 1-pixel pen on pixel centres, so the antialiased
            // outline stays sharp inside the 32x20 picture.
            p.drawEllipse(QRectF(3.5, 1.5, 25, 17));
            QFont font(QStringLiteral("Liberation Sans"));
            font.setPixelSize(11);
            font.setBold(true);
            p.setFont(font);
            p.setPen(QColor(20, 40, 90));
            p.drawText(QRect(3, 1, 26, 18), Qt::AlignCenter, QString::number(n));
        }
        // Painting is finished before the image is handed to the bitmap.
        p.end();
        TBitmap bitmap;
        bitmap.SetImage(image);
        List->Add(&bitmap);
    }
}

// All buttons share the right-hand column (x 920, width 107) and start disabled; UpdateButtons
// decides when each may act.
TCalyraManagerButton *MakeButton(TFrameEditRoutes *Frame, const char16_t *Name, const char16_t *Caption, int Top,
                                 TAnchors Anchors)
{
    auto *b = new TCalyraManagerButton(Frame);
    b->SetName(Name);
    b->SetParent(Frame);
    b->SetBounds(920, Top, 107, 25);
    b->SetCaption(Caption);
    b->SetGDIplusFileName(u".\\Resources\\CalyraManagerFlatButton.png");
    b->Sound = u".\\Sounds\\Click.wav";
    b->SetEnabled(false);
    b->SetAnchors(Anchors);
    return b;
}

// Items appear in the menu in the order of the calls, so the calls below set the menu's order.
TMenuItem *MakeItem(TPopupMenu *Menu, const char16_t *Name, const char16_t *Caption)
{
    auto *item = new TMenuItem(Menu);
    item->SetName(Name);
    item->SetCaption(Caption);
    Menu->GetItems()->Add(item);
    return item;
}

}  // namespace

TFrameEditRoutes::TFrameEditRoutes(TComponent *Owner) : TFrame(Owner)
{
    SetName(u"FrameEditRoutes");
    // This is the design size; the anchors set on each control decide how it follows later
    // resizes.
    SetBounds(0, 0, 1060, 702);
    DoubleBuffered = true;

    ImageListIndex = new TImageList(this);
    ImageListIndex->SetName(u"ImageListIndex");
    FillIndexImages(ImageListIndex);

    // One pixel larger than the list on every side, so the clear-brushed shape draws a grey border
    // around it.
    ShapeListFrame = new TShape(this);
    ShapeListFrame->SetName(u"ShapeListFrame");
    ShapeListFrame->SetParent(this);
    ShapeListFrame->SetBounds(15, 38, 882, 562);
    ShapeListFrame->Pen()->Color = TColor(0x00A0A0A0);
    ShapeListFrame->Brush()->Style = bsClear;
    ShapeListFrame->SetAnchors(akLeft | akTop | akRight | akBottom);

    TntListViewRoutes = new TTntListView(this);
    TntListViewRoutes->SetName(u"TntListViewRoutes");
    TntListViewRoutes->SetParent(this);
    TntListViewRoutes->SetBounds(16, 39, 880, 560);
    TntListViewRoutes->SetAnchors(akLeft | akTop | akRight | akBottom);
    TntListViewRoutes->SetColor(clCream);
    TntListViewRoutes->SetViewStyle(vsReport);
    TntListViewRoutes->SetMultiSelect(true);
    TntListViewRoutes->SetRowSelect(true);
    TntListViewRoutes->SetGridLines(true);
    TntListViewRoutes->SetHideSelection(false);
    TntListViewRoutes->SetColumnClick(false);
    TntListViewRoutes->SetSmallImages(ImageListIndex);
    // Sub-items 3 and 4 (the infrared and radio marks) have no column.
    const struct {
        const char16_t *caption;
        int width;
    } columns[] = {{u"Caption", 86}, {u"System messages", 160}, {u"Commentaries", 128}, {u"Memory size", 168}};
    for (const auto &c : columns) {
        TListColumn *column = TntListViewRoutes->GetColumns()->Add();
        column->SetCaption(c.caption);
        column->SetWidth(c.width);
    }

    CalyraManagerButtonAddRoute = MakeButton(this, u"CalyraManagerButtonAddRoute", u"&Add", 39, akTop | akRight);
    CalyraManagerButtonModifyRoute =
        MakeButton(this, u"CalyraManagerButtonModifyRoute", u"&Modify", 95, akTop | akRight);
    CalyraManagerButtonDeleteRoute =
        MakeButton(this, u"CalyraManagerButtonDeleteRoute", u"&Delete", 151, akTop | akRight);
    CalyraManagerButtonMoveUp = MakeButton(this, u"CalyraManagerButtonMoveUp", u"Move &up", 538, akRight | akBottom);
    CalyraManagerButtonMoveDown =
        MakeButton(this, u"CalyraManagerButtonMoveDown", u"Move &down", 574, akRight | akBottom);
    // Buttons call their commands directly, since a disabled button does not click; the popup
    // items and keys below check the matching button first.
    CalyraManagerButtonAddRoute->OnClick = [this](TObject *) { AddRoutes(); };
    CalyraManagerButtonModifyRoute->OnClick = [this](TObject *) { ModifyRoute(); };
    CalyraManagerButtonDeleteRoute->OnClick = [this](TObject *) { DeleteRoutes(); };
    CalyraManagerButtonMoveUp->OnClick = [this](TObject *) { MoveRoutes(false); };
    CalyraManagerButtonMoveDown->OnClick = [this](TObject *) { MoveRoutes(true); };

    ShapeSeparator = new TShape(this);
    ShapeSeparator->SetName(u"ShapeSeparator");
    ShapeSeparator->SetParent(this);
    ShapeSeparator->SetBounds(16, 620, 1011, 1);
    ShapeSeparator->Pen()->Color = TColor(0x00C0C0C0);
    ShapeSeparator->SetAnchors(akLeft | akRight | akBottom);

    LabelStartupRoute = new TTntLabel(this);
    LabelStartupRoute->SetName(u"LabelStartupRoute");
    LabelStartupRoute->SetParent(this);
    LabelStartupRoute->SetBounds(16, 640, 200, 16);
    LabelStartupRoute->SetCaption(u"Route at startup");
    LabelStartupRoute->SetAnchors(akLeft | akBottom);

    TntComboBoxStartupRoute = new TTntComboBox(this);
    TntComboBoxStartupRoute->SetName(u"TntComboBoxStartupRoute");
    TntComboBoxStartupRoute->SetParent(this);
    TntComboBoxStartupRoute->SetStyle(csDropDownList);
    TntComboBoxStartupRoute->SetBounds(16, 660, 252, 24);
    TntComboBoxStartupRoute->SetAnchors(akLeft | akBottom);
    TntComboBoxStartupRoute->OnChange = [this](TObject *) { StartupRouteChanged(); };

    LabelRouteSelectionMode = new TTntLabel(this);
    LabelRouteSelectionMode->SetName(u"LabelRouteSelectionMode");
    LabelRouteSelectionMode->SetParent(this);
    LabelRouteSelectionMode->SetBounds(727, 640, 300, 16);
    LabelRouteSelectionMode->SetCaption(u"Route selection mode");
    LabelRouteSelectionMode->SetAnchors(akRight | akBottom);

    TntComboBoxRouteSelectionMode = new TTntComboBox(this);
    TntComboBoxRouteSelectionMode->SetName(u"TntComboBoxRouteSelectionMode");
    TntComboBoxRouteSelectionMode->SetParent(this);
    TntComboBoxRouteSelectionMode->SetStyle(csDropDownList);
    TntComboBoxRouteSelectionMode->SetBounds(727, 660, 300, 24);
    TntComboBoxRouteSelectionMode->SetAnchors(akRight | akBottom);
    TntComboBoxRouteSelectionMode->OnChange = [this](TObject *) { RouteSelectionModeChanged(); };

    TntPopupMenu = new TPopupMenu(this);
    TntPopupMenu->SetName(u"TntPopupMenu");
    PopupAdd = MakeItem(TntPopupMenu, u"PopupAdd", u"&Add...");
    PopupModify = MakeItem(TntPopupMenu, u"PopupModify", u"&Modify...");
    PopupDelete = MakeItem(TntPopupMenu, u"PopupDelete", u"&Delete");
    PopupDelete->SetShortCut(ShortCut(VK_DELETE, TShiftState()));
    // A "-" caption makes this item a separator between the edit and move commands.
    MakeItem(TntPopupMenu, u"N1", u"-");
    PopupMoveUp = MakeItem(TntPopupMenu, u"PopupMoveUp", u"Move &up");
    PopupMoveDown = MakeItem(TntPopupMenu, u"PopupMoveDown", u"Move dow&n");
    // Each item acts only while its button is enabled.
    PopupAdd->OnClick = [this](TObject *) {
        if (CalyraManagerButtonAddRoute->GetEnabled())
            AddRoutes();
    };
    PopupModify->OnClick = [this](TObject *) {
        if (CalyraManagerButtonModifyRoute->GetEnabled())
            ModifyRoute();
    };
    PopupDelete->OnClick = [this](TObject *) {
        if (CalyraManagerButtonDeleteRoute->GetEnabled())
            DeleteRoutes();
    };
    PopupMoveUp->OnClick = [this](TObject *) {
        if (CalyraManagerButtonMoveUp->GetEnabled())
            MoveRoutes(false);
    };
    PopupMoveDown->OnClick = [this](TObject *) {
        if (CalyraManagerButtonMoveDown->GetEnabled())
            MoveRoutes(true);
    };
    // Each time the menu opens, its captions are translated and the enabled and default items are
    // set again.
    TntPopupMenu->OnPopup = [this](TObject *) { PopupOpened(); };
    TntListViewRoutes->SetPopupMenu(TntPopupMenu);

    // Ticks every 500 ms while UpdateButtons keeps it enabled, which happens only while the list
    // is empty, so the Add button flashes.
    TimerAddButtonFlash = new TTimer(this);
    TimerAddButtonFlash->SetName(u"TimerAddButtonFlash");
    TimerAddButtonFlash->SetEnabled(false);
    TimerAddButtonFlash->SetInterval(500);
    TimerAddButtonFlash->OnTimer = [this](TObject *) { TimerTick(); };

    TntListViewRoutes->OnInsert = [this](TObject *, TListItem *Item) { ListInsert(Item); };
    TntListViewRoutes->OnDeletion = [this](TObject *, TListItem *Item) { ListDeletion(Item); };
    TntListViewRoutes->OnChange = [this](TObject *, TListItem *Item, TItemChange Change) {
        ListChange(Item, int(Change));
    };
    TntListViewRoutes->OnSelectItem = [this](TObject *, TListItem *, bool) { UpdateButtons(); };
    TntListViewRoutes->OnEdited = [this](TObject *, TListItem *Item, WideString &S) { ListEdited(Item, S); };
    TntListViewRoutes->OnEditChange = [](TObject *, TListItem *, const WideString &Before, WideString &Text,
                                         int &Caret) {
        // The editor shows the name as it will be stored, as the route
        // dialog's name box does: a character a label cannot hold, or one
        // beyond its length, goes at once, with the error beep; an edit of
        // which the name holds nothing leaves what it was typed over.
        const WideString kept = KeptRouteName(Before, Text, Caret);
        // The beep sounds only when KeptRouteName changed what was typed; an accepted edit goes
        // through silently.
        if (kept != Text) {
            MessageBeep(MB_ICONHAND);
            Text = kept;
        }
    };
    TntListViewRoutes->OnDblClick = [this](TObject *) { ListDblClick(); };
    // Key = 0 marks the key as handled, so the list does not act on it too. Delete is swallowed
    // even when the Delete button is disabled.
    TntListViewRoutes->OnKeyDown = [this](TObject *, uint16_t &Key, TShiftState Shift) {
        if (Key == KeyF2 && Shift.Empty()) {
            StartRename();
            Key = 0;
        } else if (Key == VK_DELETE && Shift.Empty()) {
            if (CalyraManagerButtonDeleteRoute->GetEnabled())
                DeleteRoutes();
            Key = 0;
        }
    };
    TntListViewRoutes->OnResize = [this](TObject *s) { TntListViewRoutesResize(s); };

    // SetProduct runs first because UpdateButtons returns early until the buttons exist. Clear
    // then builds the combos' entries before both are set to entry 0.
    SetProduct(5);
    FBusy = false;
    Clear();
    TntComboBoxStartupRoute->SetItemIndex(0);
    TntComboBoxRouteSelectionMode->SetItemIndex(0);
    UpdateButtons();
}

TFrameEditRoutes::~TFrameEditRoutes()
{
    // The list's events reach into the frame: silence them before the
    // children go.
    TntListViewRoutes->OnInsert = nullptr;
    TntListViewRoutes->OnDeletion = nullptr;
    TntListViewRoutes->OnChange = nullptr;
    TntListViewRoutes->OnSelectItem = nullptr;
}

void TFrameEditRoutes::Clear()
{
    // Emptying the list may raise ListDeletion for its rows; that handler checks its indices
    // against the combo, so it does no harm while the combo still holds stale entries.
    TntListViewRoutes->GetItems()->Clear();
    TTntStringList *items = TntComboBoxStartupRoute->GetItems();
    items->Clear();
    // After a clear the startup combo holds only entry 0, matching an empty list, so later inserts
    // can keep the i+1 mapping.
    items->Add(TranslateText(u"FrameEditRoutes", u"KeepPreviouslyUsed"));
    TntComboBoxStartupRoute->SetItemIndex(0);
    FillRouteSelectionModes();
}

void TFrameEditRoutes::FillRouteSelectionModes()
{
    TTntStringList *items = TntComboBoxRouteSelectionMode->GetItems();
    items->Clear();
    // Eight entries, keys RouteSelectionMode0 to RouteSelectionMode7; the entry index is the mode
    // number handed to the project.
    for (int k = 0; k < 8; ++k)
        items->Add(TranslateText(u"FrameEditRoutes", WideString(u"RouteSelectionMode") + WideString(char16_t(u'0' + k), 1)));
    // Choices by the program raise no change event.
    TntComboBoxRouteSelectionMode->SetItemIndex(0);
}

// Only entry 0 is translated text; the other entries are route names and stay as they are. The
// selection is saved and set back around the Put so the chosen entry stays chosen.
void TFrameEditRoutes::TranslateStartupEntry()
{
    TTntStringList *items = TntComboBoxStartupRoute->GetItems();
    const int selected = TntComboBoxStartupRoute->GetItemIndex();
    if (items->Count() > 0)
        items->Put(0, TranslateText(u"FrameEditRoutes", u"KeepPreviouslyUsed"));
    TntComboBoxStartupRoute->SetItemIndex(selected);
}

void TFrameEditRoutes::SetProduct(int AProduct)
{
    // Any value other than 5 is ignored and leaves FProduct unchanged.
    if (AProduct != 5)
        return;
    FProduct = AProduct;
    UpdateButtons();
}

void TFrameEditRoutes::UpdateButtons()
{
    // Called during construction before the buttons exist; without this guard the calls below
    // would dereference null.
    if (!CalyraManagerButtonAddRoute)
        return;
    const int count = TntListViewRoutes->GetItems()->Count();
    const int selCount = TntListViewRoutes->GetSelCount();
    // Add is enabled only below MaxRoutes, Modify only for exactly one selected row, and Delete
    // for any selection.
    CalyraManagerButtonAddRoute->SetEnabled(count < MaxRoutes);
    CalyraManagerButtonModifyRoute->SetEnabled(selCount == 1);
    CalyraManagerButtonDeleteRoute->SetEnabled(selCount > 0);
    // A move is refused when a selected row is already at that end. Example: with three rows and
    // rows 1 and 2 selected, Move up is enabled because row 0 is unselected, and Move down is
    // disabled because row 2 is selected.
    if (selCount > 0) {
        TListItem *first = TntListViewRoutes->GetItems()->GetItem(0);
        TListItem *last = TntListViewRoutes->GetItems()->GetItem(count - 1);
        CalyraManagerButtonMoveUp->SetEnabled(first && !first->GetSelected());
        CalyraManagerButtonMoveDown->SetEnabled(last && !last->GetSelected());
    } else {
        CalyraManagerButtonMoveUp->SetEnabled(false);
        CalyraManagerButtonMoveDown->SetEnabled(false);
    }
    PopupAdd->SetEnabled(CalyraManagerButtonAddRoute->GetEnabled());
    PopupModify->SetEnabled(CalyraManagerButtonModifyRoute->GetEnabled());
    PopupMoveUp->SetEnabled(CalyraManagerButtonMoveUp->GetEnabled());
    PopupMoveDown->SetEnabled(CalyraManagerButtonMoveDown->GetEnabled());
    PopupDelete->SetEnabled(CalyraManagerButtonDeleteRoute->GetEnabled());
    // The popup's default item is Modify when a selection allows it, and Add otherwise.
    const bool modifyDefault = selCount > 0 && PopupModify->GetEnabled();
    PopupAdd->SetDefault(!modifyDefault);
    PopupModify->SetDefault(modifyDefault);

    if (count == 0) {
        if (!TimerAddButtonFlash->GetEnabled())
            TimerAddButtonFlash->SetEnabled(true);
    } else {
        // With rows present the flash stops, and Selected is cleared so the button is not left lit
        // halfway through a flash.
        TimerAddButtonFlash->SetEnabled(false);
        CalyraManagerButtonAddRoute->SetSelected(false);
    }
    Renumber();
}

void TFrameEditRoutes::Renumber()
{
    TListItems *items = TntListViewRoutes->GetItems();
    for (int i = 0; i < items->Count(); ++i) {
        // Row i shows its 1-based number: row 0 gets picture 1, row 31 gets picture 32, and row 32
        // and later get -1, which shows no picture. The index is written only when it differs.
        const int image = i < 32 ? i + 1 : -1;
        TListItem *item = items->GetItem(i);
        if (item->GetImageIndex() != image)
            item->SetImageIndex(image);
    }
}

void TFrameEditRoutes::TimerTick()
{
    // Tag alternates between 0 and 1, so the button is lit on every second tick, a one-second
    // cycle at 500 ms.
    TimerAddButtonFlash->Tag = TimerAddButtonFlash->Tag ? 0 : 1;
    CalyraManagerButtonAddRoute->SetSelected(TimerAddButtonFlash->Tag != 0);
}

int TFrameEditRoutes::FindRouteByName(const WideString &Name, int Except) const
{
    // Two such routes would share one folder on the card, which the
    // transfer refuses: the tab refuses the name at once.
    const std::u16string key = CardNameKey(Name);
    // Returns the first other row whose caption has the same key, or -1. Except is the row being
    // renamed, so it cannot clash with itself; -1 checks all rows.
    TListItems *items = TntListViewRoutes->GetItems();
    for (int i = 0; i < items->Count(); ++i)
        if (i != Except && CardNameKey(items->GetItem(i)->GetCaption()) == key)
            return i;
    return -1;
}

void TFrameEditRoutes::FillButtonComboBoxes(TEditRouteForm *Form)
{
    if (!Form)
        return;
    // Each of the four key combos starts with an empty entry, so a key can be left without a
    // button number.
    for (int k = 0; k < 4; ++k) {
        TTntStringList *items = Form->KeyCombo(k)->GetItems();
        items->Clear();
        items->Add(WideString());
    }
    TCalyraManagerGrid *grid = FrameEditPOIs ? FrameEditPOIs->CalyraManagerGridNumbers : nullptr;
    if (!grid)
        return;
    // Row 0 is skipped, and column 1 of each later row is packed; a code of 0 adds nothing. Every
    // valid number goes into all four combos. Without the points-of-interest grid, only the empty
    // entries remain.
    for (int row = 1; row < grid->GetRowCount(); ++row) {
        const uint32_t code = PackButtonNumber(AnsiString(grid->GetCells(1, row)));
        if (code == 0)
            continue;
        const WideString text = UnpackButtonNumber(code).ToWide();
        for (int k = 0; k < 4; ++k)
            Form->KeyCombo(k)->GetItems()->Add(text);
    }
}

void TFrameEditRoutes::CheckMessagePacks()
{
    if (!ProjectSynchronizer)
        return;
    const WideString fallback = TEditRouteForm::GetDefaultMessagePack();
    const TCalyraProjectFile *project = ProjectSynchronizer->GetProject();
    TListItems *items = TntListViewRoutes->GetItems();
    std::vector<int> missing;
    // Sub-item 0 of each row holds the route's message pack name; the rows whose pack is found
    // nowhere are collected by index.
    for (int i = 0; i < items->Count(); ++i) {
        const WideString name = items->GetItem(i)->GetSubItems()->Get(0);
        // A pack the project keeps itself (the folder would not take it) is
        // the route's as much as a pack file is.
        if (!TEditRouteForm::MessagePackExists(name) && !(project && project->CarriesMessagePack(name)))
            missing.push_back(i);
    }
    if (missing.empty())
        return;
    // One warning, however many routes: a project of many routes without
    // packs gets one box, not one a route.
    WideString text;
    const WideString first = items->GetItem(missing[0])->GetSubItems()->Get(0);
    // A single missing pack with a name gets a one-line warning. Otherwise the box lists each
    // affected route's caption, followed by its pack in parentheses when it has one. Example: two
    // routes missing packs give a header and two lines.
    if (missing.size() == 1 && !first.IsEmpty()) {
        text = TranslateText(u"Warnings", u"MessagePackNotFound") + u" " + first;
        if (!fallback.IsEmpty())
            text += WideString(u" ") + TranslateText(u"Warnings", u"MessagePackReplacedBy") + u" " + fallback;
    } else {
        text = TranslateText(u"Warnings", u"MessagePacksNotFound") + u"\r\n";
        for (const int i : missing) {
            TListItem *item = items->GetItem(i);
            const WideString name = item->GetSubItems()->Get(0);
            text += u"\r\n" + item->GetCaption() + (name.IsEmpty() ? WideString() : u"  (" + name + u")");
        }
        if (!fallback.IsEmpty())
            text += u"\r\n\r\n" + TranslateText(u"Warnings", u"MessagePacksReplacedBy") + u" " + fallback;
    }
    ShowMessageBox(this, text, u"MessagePacks", MB_OK | MB_ICONEXCLAMATION);
    // No pack to put in their place: the routes keep their names.
    if (fallback.IsEmpty())
        return;
    // Each route in the warning gets the default pack; the indices still hold because nothing
    // between the scan and here changes the list.
    for (const int i : missing)
        ProjectSynchronizer->SetRouteMessagePackName(i, fallback);
}

void TFrameEditRoutes::TntListViewRoutesResize(TObject *)
{
    TListColumns *columns = TntListViewRoutes->GetColumns();
    if (columns->Count() == 0)
        return;
    // Column 0 takes the width left after 20 pixels and the other columns, but never less than 80.
    // Example: a width of 880 with 160, 128 and 168 gives 880 - 20 - 456 = 404.
    int width = TntListViewRoutes->GetWidth() - 20;
    for (int c = 1; c < columns->Count(); ++c)
        width -= columns->GetItem(c)->GetWidth();
    columns->GetItem(0)->SetWidth(std::max(width, 80));
}

void TFrameEditRoutes::RouteCountHasChanged(TObject *, int)
{
    // The frame's own add and delete set FBusy, so the notifications they cause are ignored here;
    // those commands then refresh the buttons and packs themselves.
    if (FBusy)
        return;
    TCalyraProjectFile *project = ProjectSynchronizer ? ProjectSynchronizer->GetProject() : nullptr;
    if (!project)
        return;
    // Each step on its own; an entry out of reach selects nothing.
    try {
        // Startup route r maps to entry r+1, so -1 selects entry 0. Example: route 2 selects entry
        // 3.
        TntComboBoxStartupRoute->SetItemIndex(project->GetStartupRoute() + 1);
    } catch (...) {
    }
    try {
        TntComboBoxRouteSelectionMode->SetItemIndex(project->GetRouteSelectionMode());
    } catch (...) {
    }
    UpdateButtons();
    CheckMessagePacks();
}

void TFrameEditRoutes::POICountHasChanged(TObject *, int)
{
    TCalyraProjectFile *project = ProjectSynchronizer ? ProjectSynchronizer->GetProject() : nullptr;
    if (!project)
        return;
    TListItems *items = TntListViewRoutes->GetItems();
    // Writes each route's point-of-interest count into sub-item 1 of the row with the same index,
    // and only when the text differs. Routes without a matching row are skipped.
    for (int i = 0; i < project->GetRouteCount(); ++i) {
        TCalyraProjectRoute *route = project->GetRoute(i);
        TListItem *item = items->GetItem(i);
        if (!route || !item)
            continue;
        const WideString text = WideString(std::to_string(route->GetPOICount()));
        if (item->GetSubItems()->Get(1) != text)
            item->GetSubItems()->Put(1, text);
    }
}

void TFrameEditRoutes::ProjectSizeHasChanged(TObject *, int64_t, int)
{
    TCalyraProjectFile *project = ProjectSynchronizer ? ProjectSynchronizer->GetProject() : nullptr;
    if (!project)
        return;
    // One set is passed to every route's GetMediaSize during this pass. The size, together with
    // the count of missing files, is formatted into sub-item 2.
    TCountedMediaSet counted;
    TListItems *items = TntListViewRoutes->GetItems();
    for (int i = 0; i < project->GetRouteCount(); ++i) {
        TCalyraProjectRoute *route = project->GetRoute(i);
        TListItem *item = items->GetItem(i);
        if (!route || !item)
            continue;
        int missing = 0;
        const uint64_t size = route->GetMediaSize(false, missing, counted, nullptr);
        const WideString text = FormatMediaSize(missing, int64_t(size));
        if (item->GetSubItems()->Get(2) != text)
            item->GetSubItems()->Put(2, text);
    }
}

// ---- start-up combo in step with the list ----

void TFrameEditRoutes::ListInsert(TListItem *Item)
{
    // The row at index i becomes combo entry i+1. Before the insert the combo holds one more entry
    // than the list has rows, so i may range from 0 to the old row count.
    const int i = Item->GetIndex();
    TTntStringList *entries = TntComboBoxStartupRoute->GetItems();
    if (i < 0 || i >= entries->Count())
        return;
    const int selected = TntComboBoxStartupRoute->GetItemIndex();
    entries->Insert(i + 1, Item->GetCaption());
    // A selection at or after the new entry moves down with it. Example: with entry 3 (route 2)
    // selected, an insert at row 1 adds entry 2, and the selection becomes 4.
    TntComboBoxStartupRoute->SetItemIndex(selected >= i + 1 ? selected + 1 : selected);
}

void TFrameEditRoutes::ListDeletion(TListItem *Item)
{
    const int i = Item->GetIndex();
    TTntStringList *entries = TntComboBoxStartupRoute->GetItems();
    // Entry i+1 must exist; the check also covers deletions while the combo has already been
    // cleared.
    if (i < 0 || i + 1 >= entries->Count())
        return;
    const int selected = TntComboBoxStartupRoute->GetItemIndex();
    entries->Delete(i + 1);
    // If the deleted route was the startup choice, the combo falls back to entry 0; later
    // selections move up by one. Example: with entry 4 selected, deleting row 1 removes entry 2,
    // and the selection becomes 3.
    if (selected == i + 1)
        TntComboBoxStartupRoute->SetItemIndex(0);
    else
        TntComboBoxStartupRoute->SetItemIndex(selected > i + 1 ? selected - 1 : selected);
}

void TFrameEditRoutes::ListChange(TListItem *Item, int Change)
{
    // Only caption changes matter here, and an entry that already matches is left alone, so its
    // selection is not touched needlessly.
    if (Change != ctText || !Item)
        return;
    const int i = Item->GetIndex();
    TTntStringList *entries = TntComboBoxStartupRoute->GetItems();
    if (i < 0 || i + 1 >= entries->Count())
        return;
    if (entries->Get(i + 1) == Item->GetCaption())
        return;
    const int selected = TntComboBoxStartupRoute->GetItemIndex();
    entries->Put(i + 1, Item->GetCaption());
    TntComboBoxStartupRoute->SetItemIndex(selected);
}

void TFrameEditRoutes::StartupRouteChanged()
{
    if (!ProjectSynchronizer || !ProjectSynchronizer->GetProject())
        return;
    TCalyraProjectFile *project = ProjectSynchronizer->GetProject();
    // No entry selected keeps the previously used route (-1).
    const int k = TntComboBoxStartupRoute->GetItemIndex();
    // Entry k stands for route k-1; entry 0 or no selection (-1) both store -1. Example: entry 3
    // stores route 2.
    project->SetStartupRoute(k < 1 ? -1 : k - 1);
    project->SetModified();
    ProjectSynchronizer->DoProjectStateHasChanged();
}

void TFrameEditRoutes::RouteSelectionModeChanged()
{
    if (!ProjectSynchronizer || !ProjectSynchronizer->GetProject())
        return;
    TCalyraProjectFile *project = ProjectSynchronizer->GetProject();
    // No selection (-1) stores mode 0.
    project->SetRouteSelectionMode(std::max(0, TntComboBoxRouteSelectionMode->GetItemIndex()));
    project->SetModified();
    ProjectSynchronizer->DoProjectStateHasChanged();
}

// Reads the startup choice as text so it survives deletes and moves, which shift the indices. With
// nothing selected, it returns entry 0.
WideString TFrameEditRoutes::StartupText() const
{
    const int k = std::max(0, TntComboBoxStartupRoute->GetItemIndex());
    return TntComboBoxStartupRoute->GetItems()->Get(k);
}

// The match ignores letter case. FallBack picks entry 0 when no entry matches; without it, the
// current selection stays.
void TFrameEditRoutes::SelectStartupByText(const WideString &Text, bool FallBack)
{
    TTntStringList *entries = TntComboBoxStartupRoute->GetItems();
    const WideString upper = Text.UpperCase();
    // A route entry first: a route may be named like entry 0.
    int found = -1;
    for (int k = 1; k < entries->Count() && found < 0; ++k)
        if (entries->Get(k).UpperCase() == upper)
            found = k;
    if (found < 0 && entries->Count() > 0 && entries->Get(0).UpperCase() == upper)
        found = 0;
    if (found >= 0)
        TntComboBoxStartupRoute->SetItemIndex(found);
    else if (FallBack)
        TntComboBoxStartupRoute->SetItemIndex(0);
}

// ---- commands ----

bool TFrameEditRoutes::RunRouteDialog(TEditRouteForm *Form, int Except)
{
    // Runs the dialog until Cancel, or until OK with a name that no other row holds; on a
    // duplicate the dialog opens again with its fields as they were.
    for (;;) {
        if (RunEditRouteForm(Form) != mrOk)
            return false;
        if (FindRouteByName(Form->TntEditRouteName->GetText(), Except) < 0)
            return true;
        ShowMessageBox(this, TranslateText(u"Errors", u"RouteAlreadyExists"), u"Routes", MB_OK | MB_ICONEXCLAMATION);
        // The person corrects the name where it was typed.
        Form->TntEditRouteName->SelectAll();
        Form->SetActiveControl(Form->TntEditRouteName);
    }
}

void TFrameEditRoutes::AddRoutes()
{
    if (!ProjectSynchronizer)
        return;
    // Adding stops the empty-list flash at once, before the dialog opens.
    TimerAddButtonFlash->SetEnabled(false);
    CalyraManagerButtonAddRoute->SetSelected(false);
    WideString lastPack;
    bool again = true;
    // Each pass opens a new dialog, and adding continues until Cancel or until MaxRoutes is
    // reached. EditRouteForm points at the open dialog only while it runs.
    while (again) {
        auto *form = new TEditRouteForm(this);
        EditRouteForm = form;
        form->SetProduct(FProduct);
        if (const TCalyraProjectFile *project = ProjectSynchronizer->GetProject())
            form->SetProjectPacks(project->GetCarriedMessagePacks());
        if (TranslationEngine)
            TranslationEngine->TranslateComponent(form);
        // The pack of the route added before is proposed first: that is the
        // program's choice, not a change, so the captions are set after it.
        if (!lastPack.IsEmpty() && form->SelectPack(lastPack))
            form->PackSelected();
        form->CalyraManagerButtonOk->SetCaption(TranslateText(u"EditRouteForm", u"CalyraManagerButtonAddRoute"));
        form->CalyraManagerButtonCancel->SetCaption(
            TranslateText(u"EditRouteForm", u"CalyraManagerButtonCloseDialog"));
        form->TntLabelAddRoute->SetVisible(true);
        FillButtonComboBoxes(form);
        const bool ok = RunRouteDialog(form, -1);
        if (ok) {
            const WideString name = form->TntEditRouteName->GetText();
            // FBusy covers AddRoute so the route-count handler skips the intermediate state. On an
            // exception it is reset and the dialog freed before the exception is rethrown.
            FBusy = true;
            int index = -1;
            try {
                index = ProjectSynchronizer->AddRoute(name);
            } catch (...) {
                FBusy = false;
                EditRouteForm = nullptr;
                delete form;
                throw;
            }
            FBusy = false;
            if (index >= 0) {
                const WideString pack = form->ComboBoxExVisitorMessages->GetText();
                // An empty pack text leaves the route's pack to the check.
                if (!pack.IsEmpty())
                    ProjectSynchronizer->SetRouteMessagePackName(index, pack);
                // The pack is remembered even when empty; the next dialog then proposes nothing.
                lastPack = pack;
                if (TListItem *item = TntListViewRoutes->GetItems()->GetItem(index)) {
                    TListSubItems *subs = item->GetSubItems();
                    // Gives the new row the texts a route with no content has: sub-item 0 ("0")
                    // and sub-item 1 (a size of 0) are added first. The two empty sub-items follow
                    // for the infrared and radio marks, which have no column.
                    subs->Add(u"0");
                    subs->Add(FormatByteSize(0));
                    subs->Add(WideString());
                    subs->Add(WideString());
                }
                ProjectSynchronizer->SetRouteInfrared(index, form->CheckBoxInfrared->GetChecked());
                ProjectSynchronizer->SetRouteRadiofrequency(index, form->CheckBoxRadiofrequency->GetChecked());
                for (int k = 0; k < 4; ++k)
                    ProjectSynchronizer->SetRouteInfoPOI(
                        index, k, int(PackButtonNumber(AnsiString(form->KeyCombo(k)->GetText()))));
            }
        }
        EditRouteForm = nullptr;
        delete form;
        UpdateButtons();
        // After each dialog the buttons are refreshed, so the row limit is read from the current
        // list.
        again = ok && TntListViewRoutes->GetItems()->Count() < MaxRoutes;
    }
    // Packs are checked once after the whole series, so one warning covers every route added.
    CheckMessagePacks();
}

void TFrameEditRoutes::ModifyRoute()
{
    if (!ProjectSynchronizer)
        return;
    // The focused row's index; when GetRoute gives no route for it, nothing opens.
    const int i = TntListViewRoutes->GetItemIndex();
    TCalyraProjectRoute *route = ProjectSynchronizer->GetRoute(i);
    if (!route)
        return;
    auto *form = new TEditRouteForm(this);
    EditRouteForm = form;
    form->SetProduct(FProduct);
    if (const TCalyraProjectFile *project = ProjectSynchronizer->GetProject())
        form->SetProjectPacks(project->GetCarriedMessagePacks());
    if (TranslationEngine)
        TranslationEngine->TranslateComponent(form);
    form->TntLabelModifyRoute->SetVisible(true);

    // The Start values hold the route as it was, and the dialog compares its fields with them.
    form->StartName = route->GetLabel();
    form->TntEditRouteName->SetText(form->StartName);
    // Pack files are found whatever the letter case of the name a route
    // gives: the pack is selected the same way, and its listed name is the
    // starting value, so that an unchanged route leaves OK disabled.
    const WideString routePack = ProjectSynchronizer->GetRouteMessagePackName(i);
    form->StartPack = form->SelectPack(routePack) ? form->ComboBoxExVisitorMessages->GetText() : routePack;
    form->StartInfrared = ProjectSynchronizer->GetRouteInfrared(i);
    form->CheckBoxInfrared->SetChecked(form->StartInfrared);
    form->StartRadiofrequency = ProjectSynchronizer->GetRouteRadiofrequency(i);
    form->CheckBoxRadiofrequency->SetChecked(form->StartRadiofrequency);
    FillButtonComboBoxes(form);
    for (int k = 0; k < 4; ++k) {
        form->StartKeys[k] = UnpackButtonNumber(uint32_t(ProjectSynchronizer->GetRouteInfoPOI(i, k)));
        form->KeyCombo(k)->SetText(form->StartKeys[k].ToWide());
    }
    // Called after every field has its starting value.
    form->PackSelected();

    if (RunRouteDialog(form, i)) {
        const WideString name = form->TntEditRouteName->GetText();
        ProjectSynchronizer->RenameRoute(i, name);
        const WideString pack = form->ComboBoxExVisitorMessages->GetText();
        // No pack selected keeps the route's.
        if (!pack.IsEmpty())
            ProjectSynchronizer->SetRouteMessagePackName(i, pack);
        ProjectSynchronizer->SetRouteInfrared(i, form->CheckBoxInfrared->GetChecked());
        ProjectSynchronizer->SetRouteRadiofrequency(i, form->CheckBoxRadiofrequency->GetChecked());
        for (int k = 0; k < 4; ++k)
            ProjectSynchronizer->SetRouteInfoPOI(i, k, int(PackButtonNumber(AnsiString(form->KeyCombo(k)->GetText()))));
        // Writes the new name into entry i+1 and keeps the current selection. StartupRouteChanged
        // then stores the startup route and reports the change.
        TTntStringList *entries = TntComboBoxStartupRoute->GetItems();
        if (i + 1 < entries->Count()) {
            const int selected = TntComboBoxStartupRoute->GetItemIndex();
            entries->Put(i + 1, name);
            TntComboBoxStartupRoute->SetItemIndex(selected);
        }
        StartupRouteChanged();
    }
    EditRouteForm = nullptr;
    delete form;
    // Runs on Cancel as well, so the pack warning and buttons reflect the project either way.
    CheckMessagePacks();
    UpdateButtons();
}

void TFrameEditRoutes::DeleteRoutes()
{
    if (!ProjectSynchronizer)
        return;
    // Taken before any deletion, because the rows after each deleted one change index.
    const WideString remembered = StartupText();
    if (TntListViewRoutes->GetSelCount() > 0) {
        // The question says when points of interest go with the routes.
        bool holdsPOIs = false;
        TListItems *items = TntListViewRoutes->GetItems();
        // Stops at the first selected route that holds points of interest; that choice picks the
        // stronger question.
        for (int i = 0; i < items->Count() && !holdsPOIs; ++i)
            if (items->GetItem(i)->GetSelected())
                if (TCalyraProjectRoute *route = ProjectSynchronizer->GetRoute(i))
                    holdsPOIs = route->GetPOICount() > 0;
        // Only an explicit Yes deletes.
        if (ShowMessageBox(this,
                           TranslateText(u"Warnings", holdsPOIs ? u"DeleteRoutesWithPOIs" : u"DeleteSelectionConfirmation"),
                           u"Routes", MB_YESNO | MB_ICONEXCLAMATION | MB_HOLDANSWER) != IDYES)
            return;
    }
    FBusy = true;
    try {
        TListItems *items = TntListViewRoutes->GetItems();
        // Deleting from the last row up means each deletion shifts only rows already visited.
        // Example: with rows 1 and 3 selected, 3 is deleted first, and 1 still names the same
        // route.
        for (int i = items->Count() - 1; i >= 0; --i)
            if (items->GetItem(i)->GetSelected())
                ProjectSynchronizer->DeleteRoute(i);
    } catch (...) {
        FBusy = false;
        throw;
    }
    FBusy = false;
    // A startup route that was deleted is no longer found, so entry 0 is chosen; the result is
    // stored in the project.
    SelectStartupByText(remembered, true);
    StartupRouteChanged();
    UpdateButtons();
}

void TFrameEditRoutes::MoveRoutes(bool Down)
{
    if (!ProjectSynchronizer)
        return;
    const WideString remembered = StartupText();
    TListItems *items = TntListViewRoutes->GetItems();
    const int count = items->Count();
    // Moving down walks from the second-to-last row up, and moving up walks from row 1 down, so
    // the end row is never moved past. Example: with rows 1 and 2 of four selected, Down moves 2
    // to 3, then 1 to 2.
    if (Down) {
        for (int i = count - 2; i >= 0; --i)
            if (items->GetItem(i)->GetSelected())
                ProjectSynchronizer->MoveRoute(i, i + 1);
    } else {
        for (int i = 1; i < count; ++i)
            if (items->GetItem(i)->GetSelected())
                ProjectSynchronizer->MoveRoute(i, i - 1);
    }
    // The startup route follows its name to its new index; with no match, the selection is left as
    // it was.
    SelectStartupByText(remembered, false);
    StartupRouteChanged();
    UpdateButtons();
    ProjectSynchronizer->DoProjectSizeHasChanged();
}

void TFrameEditRoutes::StartRename()
{
    // Starts an in-place edit on the selected row; ListEdited decides what is stored.
    if (TListItem *item = TntListViewRoutes->GetSelected())
        item->EditCaption();
}

void TFrameEditRoutes::EndTyping()
{
    TntListViewRoutes->EndEditing();
}

void TFrameEditRoutes::ListEdited(TListItem *Item, WideString &S)
{
    if (!Item || !ProjectSynchronizer)
        return;
    const int i = Item->GetIndex();
    const WideString old = Item->GetCaption();
    // The name as the label is stored - the editor showed it so while it was
    // typed - without trailing blanks; the list shows the stored name.
    int end = S.Length();
    // The whole text is passed with an empty previous value and the caret at the end, so
    // KeptRouteName judges all of it. Trailing blanks are trimmed, and leading ones stay.
    const WideString name = KeptRouteName(WideString(), S, end).TrimRight();
    // Assigning the old caption to S keeps the row unchanged when the name is empty or already
    // taken.
    if (name.IsEmpty()) {
        S = old;
        return;
    }
    if (FindRouteByName(name, i) >= 0) {
        S = old;
        ShowMessageBox(this, TranslateText(u"Errors", u"RouteAlreadyExists"), u"Routes", MB_OK | MB_ICONASTERISK);
        return;
    }
    ProjectSynchronizer->RenameRoute(i, name);
    // The list takes S as its caption, so it shows the name as stored.
    S = name;
}

void TFrameEditRoutes::ListDblClick()
{
    // With a selection, a double-click modifies when exactly one row is selected, and does nothing
    // for more than one. On an empty selection it adds routes while below the limit.
    if (TntListViewRoutes->GetSelCount() > 0) {
        if (CalyraManagerButtonModifyRoute->GetEnabled())
            ModifyRoute();
    } else if (CalyraManagerButtonAddRoute->GetEnabled()) {
        AddRoutes();
    }
}

void TFrameEditRoutes::PopupOpened()
{
    // Translating on each opening means a change of language reaches the menu before it is shown.
    if (TranslationEngine)
        TranslationEngine->TranslateMenuItem(u"FrameEditRoutes::TntPopupMenu", TntPopupMenu->GetItems());
    UpdateButtons();
}
