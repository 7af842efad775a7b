/*
 * Builds the settings tab. Rows come from the project's settings table and fill a tree, with one
 * small and one large picture per row. Choosing a row shows its large picture, its translated
 * title and a newly made editor, with the buttons that editor asks for. The tree's absolute index,
 * the picture index and the settings item index are one number, so BuildTree clears and refills
 * the tree and both picture lists together. TntTreeViewChange is reached from the tree,
 * RefreshCurrentEditor and SetProduct, and it deletes and replaces the single editor this frame
 * keeps. FExpandingQuietly and FFittedPosition are shared with the tree handlers and FitTreePane:
 * they keep programmatic opens from selecting a row and keep the bar where the user dragged it.
 */
#include "frameeditsettings.h"

#include "components/calyramanagerbutton.h"
#include "components/calyrasplitter.h"
#include "model/calyrasettings.h"
#include "model/framesettingsbase.h"
#include "model/projectfile.h"
#include "platform/files/hostpath.h"
#include "platform/sound/sound.h"
#include "platform/vcl/dialogctrls.h"
#include "platform/vcl/imglist.h"
#include "services/messagebox.h"
#include "services/translationengine.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// Starts null; nothing in this file assigns it.
TFrameEditSettings *FrameEditSettings = nullptr;

namespace {

// Null when no project is open. BuildTree then leaves the tree empty, and TntTreeViewChange makes
// no editor.
TCalyraSettings *projectSettings() { return ProjectFile ? ProjectFile->GetSettings() : nullptr; }

// Makes a hidden 171 by 25 button owned by Frame. CalyraPaneCurrentParameterResize places it from
// its size, and TntTreeViewChange shows it when the editor asks for it.
TCalyraManagerButton *makeButton(TFrameEditSettings *Frame, TWinControl *Parent, const char16_t *Name,
                                 const char16_t *Caption)
{
    auto *b = new TCalyraManagerButton(Frame);
    b->SetName(Name);
    b->SetParent(Parent);
    b->SetCaption(Caption);
    b->SetBounds(0, 0, 171, 25);
    b->SetGDIplusFileName(u".\\Resources\\CalyraManagerFlatButton.png");
    b->Sound = u".\\Sounds\\Click.wav";
    b->HelpKeyword = u"Parameters";
    b->SetAnchors(akRight | akBottom);
    b->SetVisible(false);
    return b;
}

// Makes one bold, centred, transparent label with a 16-pixel font, anchored to stretch with the
// pane. It is used twice: for the title and for its grey shadow.
TTntLabel *makeTitle(TFrameEditSettings *Frame, TWinControl *Parent, const char16_t *Name, int Left, int Top,
                     TColor Colour)
{
    auto *l = new TTntLabel(Frame);
    l->SetName(Name);
    l->SetParent(Parent);
    // The shadow lies one pixel right of the title: both are a pixel
    // narrower than the pane, so that the shadow ends at its edge.
    l->SetBounds(Left, Top, Parent->GetWidth() - 1, 28);
    l->Alignment = taCenter;
    l->Transparent = true;
    l->GetFont()->SetName(u"MS Shell Dlg 2");
    l->GetFont()->SetHeight(-16);
    l->GetFont()->SetStyle(fsBold);
    l->GetFont()->SetColor(Colour);
    l->SetAnchors(akLeft | akTop | akRight);
    return l;
}

// The tree's pane as designed, and the most it grows to show a long item
// text whole: a pack's overlong text is cut rather than the editors
// squeezed.
constexpr int kTreePaneWidth = 292;
constexpr int kTreePaneWidest = 400;

}  // namespace

TFrameEditSettings::TFrameEditSettings(TComponent *Owner) : TFrame(Owner)
{
    SetName(u"FrameEditSettings");
    SetColor(clWhite);
    SetBounds(0, 0, 800, 560);

    ImageListSmallIcons = new TImageList(this);
    ImageListSmallIcons->SetName(u"ImageListSmallIcons");
    ImageListSmallIcons->Width = 24;
    ImageListSmallIcons->Height = 24;
    ImageListLargeIcons = new TImageList(this);
    ImageListLargeIcons->SetName(u"ImageListLargeIcons");
    ImageListLargeIcons->Width = 128;
    ImageListLargeIcons->Height = 128;

    CalyraSplitter = new TCalyraSplitter(this);
    CalyraSplitter->SetName(u"CalyraSplitter");
    CalyraSplitter->SetParent(this);
    CalyraSplitter->SetAlign(alClient);
    CalyraPaneParameterList = new TCalyraPane(this);
    CalyraPaneParameterList->SetName(u"CalyraPaneParameterList");
    CalyraPaneParameterList->SetParent(this);
    CalyraPaneParameterList->SetNoBackground(true);
    CalyraPaneCurrentParameter = new TCalyraPane(this);
    CalyraPaneCurrentParameter->SetName(u"CalyraPaneCurrentParameter");
    CalyraPaneCurrentParameter->SetParent(this);
    CalyraPaneCurrentParameter->SetColor(clWhite);
    CalyraSplitter->SetSplitterSize(5);
    CalyraSplitter->SetPosition(kTreePaneWidth);
    // Kept equal to the bar's position, so that FitTreePane, which only moves a bar still at
    // FFittedPosition, may widen the pane after the first build.
    FFittedPosition = kTreePaneWidth;
    CalyraSplitter->SetPane1(CalyraPaneParameterList);
    CalyraSplitter->SetPane2(CalyraPaneCurrentParameter);

    TntTreeView = new TTntTreeView(this);
    TntTreeView->SetName(u"TntTreeView");
    TntTreeView->SetParent(CalyraPaneParameterList);
    TntTreeView->SetAlign(alClient);
    TntTreeView->SetBorder(false);
    TntTreeView->SetColor(clWhite);
    TntTreeView->GetFont()->SetName(u"MS Shell Dlg 2");
    TntTreeView->GetFont()->SetHeight(-16);
    TntTreeView->SetHideSelection(false);
    TntTreeView->SetHotTrack(true);
    TntTreeView->SetRowSelect(true);
    TntTreeView->SetIndent(28);
    TntTreeView->SetReadOnly(true);
    TntTreeView->SetShowRoot(false);
    TntTreeView->SetToolTips(false);
    TntTreeView->SetImages(ImageListSmallIcons);
    TntTreeView->SetStateImages(ImageListSmallIcons);
    TntTreeView->HelpKeyword = u"Settings";
    TntTreeView->DoubleBuffered = true;
    // The handlers are lambdas bound to this frame; the destructor clears OnChange and OnResize
    // before the editor goes.
    TntTreeView->OnChange = [this](TObject *s, TTreeNode *n) { TntTreeViewChange(s, n); };
    TntTreeView->OnExpanding = [this](TObject *s, TTreeNode *n, bool &a) { TntTreeViewExpanding(s, n, a); };
    TntTreeView->OnCollapsing = [this](TObject *s, TTreeNode *n, bool &a) { TntTreeViewCollapsing(s, n, a); };
    TntTreeView->OnExpanded = [this](TObject *s, TTreeNode *n) { TntTreeViewExpanded(s, n); };
    TntTreeView->OnMouseDown = [this](TObject *s, TMouseButton b, TShiftState sh, int x, int y) {
        TntTreeViewMouseDown(s, b, sh, x, y);
    };

    TWinControl *pane = CalyraPaneCurrentParameter;
    ImageCurrentParameter = new TImage(this);
    ImageCurrentParameter->SetName(u"ImageCurrentParameter");
    ImageCurrentParameter->SetParent(pane);
    // Spans the pane at full width; its height is worked out again in
    // CalyraPaneCurrentParameterResize.
    ImageCurrentParameter->SetBounds(0, 9, pane->GetWidth(), 128);
    ImageCurrentParameter->SetCenter(true);
    ImageCurrentParameter->SetProportional(true);
    ImageCurrentParameter->SetAnchors(akLeft | akTop | akRight);
    // The shadow first, so that the title is drawn over it.
    TntLabelCurrentParameterShadow =
        makeTitle(this, pane, u"TntLabelCurrentParameterShadow", 1, 147, TColor(0xD6D6D6));
    TntLabelCurrentParameter = makeTitle(this, pane, u"TntLabelCurrentParameter", 0, 146, clBlack);
    CalyraManagerButtonSetToDefault = makeButton(this, pane, u"CalyraManagerButtonSetToDefault", u"&Set to default");
    CalyraManagerButtonSetToDefault->OnClick = [this](TObject *s) { CalyraManagerButtonSetToDefaultClick(s); };
    CalyraManagerButtonSendToCalyra = makeButton(this, pane, u"CalyraManagerButtonSendToCalyra", u"&Send to Calyra");
    CalyraManagerButtonSendToCalyra->SetEnabled(false);
    CalyraManagerButtonSendToCalyra->OnClick = [this](TObject *s) { CalyraManagerButtonSendToCalyraClick(s); };
    CalyraPaneCurrentParameter->OnResize = [this](TObject *s) { CalyraPaneCurrentParameterResize(s); };

    FProduct = 5;
    // FProduct is set before the first build; BuildTree restores no state here because the tree is
    // still empty.
    BuildTree();
    // Lays out the buttons, picture and title once at the pane's current size, with no editor yet,
    // so the editor's share is 256 pixels.
    CalyraPaneCurrentParameterResize(CalyraPaneCurrentParameter);
}

// Clears the two handlers that reach the editor and the pane layout before the editor is deleted,
// so that a change or resize during teardown cannot reach a freed editor.
TFrameEditSettings::~TFrameEditSettings()
{
    TntTreeView->OnChange = nullptr;
    CalyraPaneCurrentParameter->OnResize = nullptr;
    delete FCurrentEditor;
    FCurrentEditor = nullptr;
}

// Looks for Resources/Parameters/<Prefix><Name>.bmp under the program folder: "small_" and
// "Volume" give small_Volume.bmp. When that is not a regular file, the "General" picture with the
// same prefix is used instead.
void TFrameEditSettings::AddIcon(TImageList *List, const char *Prefix, const WideString &Name)
{
    const std::string folder = "Resources/Parameters/";
    std::string path = hostpath::ProgramFile(folder + Prefix + Name.ToUtf8() + ".bmp");
    if (!hostpath::IsRegularFile(path))
        path = hostpath::ProgramFile(folder + Prefix + "General.bmp");
    // The tree is built again for every project opened (each product
    // change): a picture is decoded once and kept while its file stays the
    // same file, unchanged.
    struct Cached {
        dev_t device;
        ino_t inode;
        off_t size;
        struct timespec modified;
        TBitmap bitmap;
    };
    // Static, so it is shared by every frame and keeps small and large pictures alike, keyed by
    // full path.
    static std::unordered_map<std::string, std::unique_ptr<Cached>> cache;
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) {
        // operator[] inserts a null entry the first time a path is seen; the !entry test then
        // decodes it.
        auto &entry = cache[path];
        if (!entry || entry->device != st.st_dev || entry->inode != st.st_ino || entry->size != st.st_size ||
            entry->modified.tv_sec != st.st_mtim.tv_sec || entry->modified.tv_nsec != st.st_mtim.tv_nsec) {
            // A changed file replaces the entry; unique_ptr frees the old bitmap.
            entry = std::make_unique<Cached>();
            entry->device = st.st_dev;
            entry->inode = st.st_ino;
            entry->size = st.st_size;
            entry->modified = st.st_mtim;
            // A picture that fails to decode is dropped from the cache, so the next build tries
            // again and find() below misses.
            if (!entry->bitmap.LoadFromFile(WideString::FromUtf8(path)))
                cache.erase(path);
        }
        auto found = cache.find(path);
        // Add returns the new index, or a negative value when it fails; either failure falls
        // through to the message and the placeholder.
        if (found != cache.end() && List->Add(&found->second->bitmap) >= 0)
            return;
    }
    // The message names the item's own file even when it was the General fallback that failed.
    ShowMessageBox(this,
                   TranslateText(u"Errors", u"MissingResource") + u" '" + WideString(Prefix) + Name + u".bmp'",
                   u"ResourceError", 0);
    // A placeholder keeps every later row on its own picture.
    TBitmap placeholder;
    // The placeholder has the list's size (24 or 128 pixels), so the list stays one entry per row
    // and later rows keep index i.
    placeholder.SetSize(List->Width, List->Height);
    List->Add(&placeholder);
}

void TFrameEditSettings::BuildTree()
{
    // A rebuild (each project opened, each refresh of the views) keeps the
    // categories the user opened and the chosen setting: the rows stay the
    // same rows.
    std::vector<bool> wasExpanded;
    int wasSelected = -1;
    {
        TTreeNodes *nodes = TntTreeView->GetItems();
        // Open states are recorded by absolute position. After the table changes, a flag applies
        // to whatever row now holds that position.
        for (int i = 0; i < nodes->GetCount(); ++i)
            wasExpanded.push_back(nodes->GetItem(i)->GetExpanded());
        if (TTreeNode *selected = TntTreeView->GetSelected())
            wasSelected = selected->GetAbsoluteIndex();
    }
    // Both picture lists are emptied with the tree, because row i takes picture i and AddIcon
    // appends in row order.
    TntTreeView->GetItems()->Clear();
    ImageListSmallIcons->Clear();
    ImageListLargeIcons->Clear();
    TCalyraSettings *settings = projectSettings();
    if (settings) {
        // The frame's name makes this "FrameEditSettings::Items", the translation section for the
        // row texts.
        const WideString section = GetName() + u"::Items";
        int previousLevel = 0;
        TTreeNode *last = nullptr;
        for (int i = 0; i < TCalyraSettings::GetItemCount(); ++i) {
            const TSettingsItem *row = TCalyraSettings::GetItem(i);
            // A null row ends the table early; later indexes get no node and no picture.
            if (!row)
                break;
            const WideString name(row->Name);
            const WideString text = TranslateText(section, name);
            AddIcon(ImageListSmallIcons, "small_", name);
            AddIcon(ImageListLargeIcons, "large_", name);

            TTreeNode *node = nullptr;
            TTreeNodes *nodes = TntTreeView->GetItems();
            // Levels 0,1,1,2,0 give: a first top row; a child of it; a sibling of that child; a
            // child of the sibling; then a climb of two parents back to the top row, which gets a
            // sibling. A jump from 0 to 2 throws.
            if (!last || row->Level == previousLevel) {
                node = nodes->Add(last, text);
            } else if (row->Level == previousLevel + 1) {
                node = nodes->AddChild(last, text);
            } else if (row->Level > previousLevel + 1) {
                throw WideString(u"Indent offset too large !");
            } else {
                // Each step goes up one parent and one level; a top-level node has no parent, and
                // a level below zero throws before the loop could run past it.
                while (previousLevel != row->Level) {
                    if (!last)
                        throw WideString(u"No parent found !");
                    last = last->GetParent();
                    if (--previousLevel < 0)
                        throw WideString(u"Indent less than 0 !");
                }
                if (!last)
                    throw WideString(u"No parent found !");
                node = nodes->Add(last, text);
            }
            previousLevel = row->Level;
            last = node;
            // The image index is the row index, matching AddIcon's order; the selected index is
            // the same, so a selected row keeps its picture.
            node->SetImageIndex(i);
            node->SetSelectedIndex(i);
        }
    }
    // The icon lists were refilled: the view takes the new pictures.
    TntTreeView->SetImages(ImageListSmallIcons);
    // The first category is opened on every build; TntTreeViewCollapsing keeps row 0 from being
    // closed.
    if (TTreeNode *first = TntTreeView->GetItems()->GetFirstNode(); first && !first->GetExpanded())
        first->Expand(false);
    TTreeNodes *nodes = TntTreeView->GetItems();
    // Bounded by both counts, so flags for rows that no longer exist are ignored.
    for (int i = 0; i < nodes->GetCount() && i < int(wasExpanded.size()); ++i)
        if (wasExpanded[size_t(i)])
            ExpandQuietly(nodes->GetItem(i));
    // The caller shows the chosen setting's editor again.
    if (wasSelected >= 0 && wasSelected < nodes->GetCount()) {
        // The handler is taken out for the SetSelected call and put back after it, so the old
        // editor stays until the caller replaces it.
        const auto change = std::move(TntTreeView->OnChange);
        TntTreeView->SetSelected(nodes->GetItem(wasSelected));
        TntTreeView->OnChange = change;
    }
    // Run after the texts are in, since the fit measures them.
    FitTreePane();
}

// Worked case: no drawn border and client width equal to width give around = 1. A tree needing 350
// pixels gives 351; one needing 200 gives 292; one needing 500 gives 400.
void TFrameEditSettings::FitTreePane()
{
    // A bar the user moved stays where it was put.
    if (CalyraSplitter->GetSplitterPosition() != FFittedPosition)
        return;
    // The tree fills its pane, which runs from its border to the pixel
    // before the bar.
    const int border = CalyraPaneParameterList->GetDrawBorder() ? 1 : 0;
    // One pixel before the bar, the drawn border on both sides, and whatever the pane's width
    // holds beyond its client area.
    const int around = 1 + 2 * border + CalyraPaneParameterList->GetWidth() - CalyraPaneParameterList->GetClientWidth();
    const int wanted = TntTreeView->GetWidthForAllNodes() + around;
    FFittedPosition = std::clamp(wanted, kTreePaneWidth, kTreePaneWidest);
    // The bar's new place is remembered first, so the next fit still counts the bar as not moved
    // by the user.
    CalyraSplitter->SetPosition(FFittedPosition);
}

void TFrameEditSettings::ExpandQuietly(TTreeNode *Node)
{
    if (!Node || Node->GetExpanded())
        return;
    // The flag is true only around this Expand call; TntTreeViewExpanding reads it to skip
    // selecting the node.
    FExpandingQuietly = true;
    Node->Expand(false);
    FExpandingQuietly = false;
}

void TFrameEditSettings::TntTreeViewChange(TObject *, TTreeNode *Node)
{
    if (!Node)
        return;
    // The node's absolute index is also its settings row and its picture index.
    const int i = Node->GetAbsoluteIndex();
    const TSettingsItem *row = TCalyraSettings::GetItem(i);
    if (!row)
        return;
    const WideString name(row->Name);
    const WideString section = GetName() + u"::Items";

    // The "Anti-Theft" row takes its title from another key; its node text still uses its own key
    // below.
    const WideString title =
        TranslateText(section, name == u"Anti-Theft" ? WideString(u"Remote Sensing parameters Delay") : name);
    TntLabelCurrentParameter->SetCaption(title);
    TntLabelCurrentParameterShadow->SetCaption(title);
    // The node's text is translated again each time, so RefreshCurrentEditor shows a new language;
    // the pane is then fitted to that text.
    Node->SetText(TranslateText(section, name));
    FitTreePane();

    TBitmap picture;
    // A missing picture falls back to picture 0. If that fails too, the picture stays empty and
    // the image is cleared below.
    if (!ImageListLargeIcons->GetBitmap(i, &picture))
        ImageListLargeIcons->GetBitmap(0, &picture);

    // Only one editor lives at a time: the old one is deleted before a new one is made, and with
    // no project none is made.
    delete FCurrentEditor;
    FCurrentEditor = nullptr;
    if (TCalyraSettings *settings = projectSettings())
        FCurrentEditor = settings->CreateItemEditor(CalyraPaneCurrentParameter, i, true);

    if (FCurrentEditor) {
        FCurrentEditor->SetParent(CalyraPaneCurrentParameter);
        FCurrentEditor->SetProduct(FProduct);
        FCurrentEditor->SetWidth(CalyraPaneCurrentParameter->GetWidth());
        // The picture leaves the new editor the height it needs.
        CalyraPaneCurrentParameterResize(CalyraPaneCurrentParameter);
        CalyraManagerButtonSetToDefault->SetVisible(FCurrentEditor->CanSetToDefault());
        CalyraManagerButtonSendToCalyra->SetVisible(FCurrentEditor->CanSendToDevice());
    } else {
        CalyraManagerButtonSetToDefault->SetVisible(false);
        CalyraManagerButtonSendToCalyra->SetVisible(false);
    }

    ImageCurrentParameter->SetPicture(picture.Empty() ? nullptr : &picture);
    ImageCurrentParameter->Repaint();

    if (!Node->GetExpanded())
        Node->Expand(false);
    // A setting chosen from outside the tree (a link of the Summary) is
    // shown in its open category.
    for (TTreeNode *up = Node->GetParent(); up; up = up->GetParent())
        ExpandQuietly(up);
}

// With no selected node TntTreeViewChange returns at once, and the editor on show stays.
void TFrameEditSettings::RefreshCurrentEditor() { TntTreeViewChange(TntTreeView, TntTreeView->GetSelected()); }

void TFrameEditSettings::EndTyping()
{
    if (FCurrentEditor)
        FCurrentEditor->EndTyping();
}

// 5 stays 5 and 3 becomes 0. BuildTree keeps the selection but does not show it, so the item is
// shown again here for the new product.
void TFrameEditSettings::SetProduct(int AProduct)
{
    FProduct = AProduct == 5 ? 5 : 0;
    if (ProjectFile)
        ProjectFile->SetProduct(char(FProduct));
    BuildTree();
    if (TTreeNode *selected = TntTreeView->GetSelected())
        TntTreeViewChange(TntTreeView, selected);
}

// A row the user opens is selected, and its item is then shown through OnChange; expansion is
// always allowed.
void TFrameEditSettings::TntTreeViewExpanding(TObject *, TTreeNode *Node, bool &AllowExpansion)
{
    if (!FExpandingQuietly)
        TntTreeView->SetSelected(Node);
    AllowExpansion = true;
}

void TFrameEditSettings::TntTreeViewCollapsing(TObject *, TTreeNode *Node, bool &AllowCollapse)
{
    // Collapsing also selects the row; only row 0 is refused, and any other keeps the answer it
    // came with.
    TntTreeView->SetSelected(Node);
    if (Node && Node->GetAbsoluteIndex() == 0)
        AllowCollapse = false;
}

void TFrameEditSettings::TntTreeViewExpanded(TObject *, TTreeNode *) {}

// Plays the click sound only when the pressed row is already the selected one. SND_ASYNC returns
// at once; SND_NODEFAULT stays silent when the file cannot be played.
void TFrameEditSettings::TntTreeViewMouseDown(TObject *, TMouseButton, TShiftState, int X, int Y)
{
    TTreeNode *node = TntTreeView->GetNodeAt(X, Y);
    if (node && node == TntTreeView->GetSelected())
        sndPlaySound(WideString::FromUtf8(hostpath::ProgramFile("Sounds/Click.wav")), SND_ASYNC | SND_NODEFAULT);
}

void TFrameEditSettings::CalyraManagerButtonSetToDefaultClick(TObject *)
{
    // With no editor on show the click does nothing.
    if (FCurrentEditor)
        FCurrentEditor->SetToDefault();
}

void TFrameEditSettings::CalyraManagerButtonSendToCalyraClick(TObject *) {}

// Worked case, pane 600 by 500 with 171 by 25 buttons: send at 423,475; since 600 is at least
// 2*171+18 = 360, the default button sits at 6,475. Then t = 475-52-256 = 167, so the picture
// keeps 128 unstretched, the title sits at 146, and the editor runs from 174 with a height of 295.
void TFrameEditSettings::CalyraPaneCurrentParameterResize(TObject *)
{
    const int w = CalyraPaneCurrentParameter->GetWidth();
    const int h = CalyraPaneCurrentParameter->GetHeight();
    TCalyraManagerButton *send = CalyraManagerButtonSendToCalyra;
    TCalyraManagerButton *toDefault = CalyraManagerButtonSetToDefault;
    send->SetBounds(w - send->GetWidth() - 6, h - send->GetHeight(), send->GetWidth(), send->GetHeight());
    // A pane narrower than two buttons and their gaps stacks the default button directly above the
    // send button, on the right.
    if (w < 2 * send->GetWidth() + 18) {
        toDefault->SetAnchors(akRight | akBottom);
        toDefault->SetBounds(send->GetLeft(), send->GetTop() - send->GetHeight(), toDefault->GetWidth(),
                             toDefault->GetHeight());
    } else {
        toDefault->SetAnchors(akLeft | akBottom);
        toDefault->SetBounds(6, send->GetTop(), toDefault->GetWidth(), toDefault->GetHeight());
    }
    // Below the picture: a gap, the title and the editor, which gets at
    // least 256 pixels, and all that its controls need.
    const int t = toDefault->GetTop() - 52 - std::max(256, FCurrentEditor ? FCurrentEditor->NeededHeight() : 0);
    ImageCurrentParameter->SetHeight(t < 128 ? t : 128);
    ImageCurrentParameter->SetStretch(t < 128);
    TntLabelCurrentParameter->SetTop(ImageCurrentParameter->GetHeight() + 18);
    TntLabelCurrentParameterShadow->SetTop(TntLabelCurrentParameter->GetTop() + 1);
    if (FCurrentEditor) {
        const int top = TntLabelCurrentParameter->GetTop() + TntLabelCurrentParameter->GetHeight();
        FCurrentEditor->SetTop(top);
        FCurrentEditor->SetHeight(toDefault->GetTop() - top - 6);
    }
}
