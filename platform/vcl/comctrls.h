// The class library's list view, in the report style the program uses: a
// list of items, each a caption, sub-item texts shown in further columns and
// an image index, with selection (single or multiple), a focused item, an
// update bracket of its own, insertion and deletion at any place and
// captions edited in place. TTntListView is the same with UTF-16 text (all
// our text is UTF-16).
//
// The items are the list's own record; the window shows them through a Qt
// item view that follows every change. Events report changes made by the
// program as well as by the user, as the class library does: OnInsert after
// an item was inserted, OnDeletion before an item goes, OnChange after a
// caption, sub-item, image or state change, OnSelectItem after an item's
// selection changed.
#pragma once

#include "controls.h"

#include <functional>
#include <memory>
#include <vector>

class TListItem;
class TListItems;
class TCustomListView;
class TImageList;

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
// What changed in an item (OnChange).
enum TItemChange { ctText, ctImage, ctState };

using TLVNotifyEvent = std::function<void(TObject *Sender, TListItem *Item)>;
using TLVChangeEvent = std::function<void(TObject *Sender, TListItem *Item, TItemChange Change)>;
using TLVSelectItemEvent = std::function<void(TObject *Sender, TListItem *Item, bool Selected)>;
using TLVEditingEvent = std::function<void(TObject *Sender, TListItem *Item, bool &AllowEdit)>;
using TLVEditedEvent = std::function<void(TObject *Sender, TListItem *Item, WideString &S)>;
using TLVEditChangeEvent =
    std::function<void(TObject *Sender, TListItem *Item, const WideString &Before, WideString &Text, int &Caret)>;

// The texts of an item's further columns. Every change is shown at once and
// reported as a text change of the item.
class TListSubItems {
public:
    int Count() const { return static_cast<int>(m_items.size()); }
    // The text at Index; "" outside the list.
    WideString Get(int Index) const;
    // Replaces the text at Index; outside the list nothing happens.
    void Put(int Index, const WideString &S);
    // Appends S; returns its index.
    int Add(const WideString &S);
    // Inserts S before Index (clamped to the list).
    void Insert(int Index, const WideString &S);
    // Removes the text at Index; outside the list nothing happens.
    void Delete(int Index);
    void Clear();

private:
    friend class TListItem;
    explicit TListSubItems(TListItem *Owner) : m_owner(Owner) {}
    TListItem *m_owner;
    std::vector<WideString> m_items;
};

class TListItem : public TObject {
public:
    ~TListItem() override;
    AnsiString ClassName() const override { return "TListItem"; }

    TListItems *GetOwner() const { return m_owner; }
    TCustomListView *GetListView() const;
    // The item's place in the list.
    int GetIndex() const;

    const WideString &GetCaption() const { return m_caption; }
    void SetCaption(const WideString &S);
    TListSubItems *GetSubItems() { return &m_subItems; }
    const TListSubItems *GetSubItems() const { return &m_subItems; }
    // Index of the item's picture in the list view's small images; -1 none.
    int GetImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int Index);
    bool GetSelected() const { return m_selected; }
    void SetSelected(bool Value);
    bool GetFocused() const;
    void SetFocused(bool Value);
    // The owner's pointer of free use.
    void *Data = nullptr;

    // Removes the item from its list and frees it.
    void Delete();
    // Starts editing the caption in place; false when the list is read-only
    // or OnEditing refuses.
    bool EditCaption();
    // Scrolls the item into view.
    void MakeVisible();

private:
    friend class TListItems;
    friend class TListSubItems;
    friend class TCustomListView;
    explicit TListItem(TListItems *Owner) : m_owner(Owner), m_subItems(this) {}
    void TextChanged();

    TListItems *m_owner;
    WideString m_caption;
    TListSubItems m_subItems;
    int m_imageIndex = -1;
    bool m_selected = false;
};

class TListItems : public TObject {
public:
    ~TListItems() override;
    AnsiString ClassName() const override { return "TListItems"; }

    TCustomListView *GetOwner() const { return m_owner; }
    int Count() const { return static_cast<int>(m_items.size()); }
    // The item at Index; null outside the list.
    TListItem *GetItem(int Index) const;
    // Appends an item with an empty caption; never null.
    TListItem *Add();
    // Inserts an item before Index (clamped to the list); never null.
    TListItem *Insert(int Index);
    // Removes and frees the item at Index (OnDeletion first); outside the
    // list nothing happens.
    void Delete(int Index);
    // Removes every item, last to first.
    void Clear();
    // The place of Item; -1 when it is not in this list.
    int IndexOf(const TListItem *Item) const;
    // Holds back repainting while many items change; brackets nest.
    void BeginUpdate();
    void EndUpdate();
    int GetUpdateCount() const { return m_updateCount; }

private:
    friend class TCustomListView;
    friend class TListItem;
    explicit TListItems(TCustomListView *Owner) : m_owner(Owner) {}

    TCustomListView *m_owner;
    std::vector<std::unique_ptr<TListItem>> m_items;
    int m_updateCount = 0;
};

class TListColumn : public TObject {
public:
    AnsiString ClassName() const override { return "TListColumn"; }
    const WideString &GetCaption() const { return m_caption; }
    void SetCaption(const WideString &S);
    int GetWidth() const { return m_width; }
    void SetWidth(int Width);
    int GetIndex() const { return m_index; }

private:
    friend class TListColumns;
    friend class TCustomListView;
    TListColumn(TCustomListView *View, int Index) : m_view(View), m_index(Index) {}
    TCustomListView *m_view;
    int m_index;
    WideString m_caption;
    int m_width = 50;
};

class TListColumns : public TObject {
public:
    ~TListColumns() override;
    AnsiString ClassName() const override { return "TListColumns"; }
    int Count() const { return static_cast<int>(m_columns.size()); }
    // The column at Index; null outside.
    TListColumn *GetItem(int Index) const;
    // Appends a column; column 0 shows the captions, column k sub-item k - 1.
    TListColumn *Add();
    void Clear();

private:
    friend class TCustomListView;
    explicit TListColumns(TCustomListView *View) : m_view(View) {}
    TCustomListView *m_view;
    std::vector<std::unique_ptr<TListColumn>> m_columns;
};

class TCustomListView : public TWinControl {
public:
    explicit TCustomListView(TComponent *Owner);
    ~TCustomListView() override;
    AnsiString ClassName() const override { return "TCustomListView"; }

    TListItems *GetItems() const { return m_items.get(); }
    TListColumns *GetColumns() const { return m_columns.get(); }

    TViewStyle GetViewStyle() const { return m_viewStyle; }
    // Only vsReport is drawn as such; the others show the captions alone.
    void SetViewStyle(TViewStyle Value);
    bool GetMultiSelect() const { return m_multiSelect; }
    void SetMultiSelect(bool Value);
    bool GetRowSelect() const { return m_rowSelect; }
    void SetRowSelect(bool Value);
    bool GetGridLines() const { return m_gridLines; }
    void SetGridLines(bool Value);
    // Selected items keep their look while the list has no focus (false).
    bool GetHideSelection() const { return m_hideSelection; }
    void SetHideSelection(bool Value);
    // Captions cannot be edited in place.
    bool GetReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool Value);
    bool GetShowColumnHeaders() const { return m_showColumnHeaders; }
    void SetShowColumnHeaders(bool Value);
    // Column headers act as buttons.
    bool GetColumnClick() const { return m_columnClick; }
    void SetColumnClick(bool Value);

    // The pictures of the items' image indexes, drawn before the caption;
    // null: none. The list is not owned; an index outside it shows nothing.
    TImageList *GetSmallImages() const { return m_smallImages; }
    void SetSmallImages(TImageList *Value);

    // The first selected item; null when none.
    TListItem *GetSelected() const;
    // The index of the first selected item; -1 when none.
    int GetItemIndex() const;
    int GetSelCount() const;
    // The item with the keyboard focus rectangle; null when none.
    TListItem *GetItemFocused() const { return m_focused; }
    void SetItemFocused(TListItem *Item);
    void ClearSelection();
    void SelectAll();
    // True while a caption is being edited in place.
    bool IsEditing() const;
    // Ends the editing of a caption as Return does: the text typed goes
    // through OnEdited to the caption. Nothing while none is edited.
    void EndEditing();
    // The item at a client point; null when none.
    TListItem *GetItemAt(int X, int Y) const;
    // The client rectangle of an item's row; empty when not on view.
    TRect GetItemRect(int Index) const;
    // The first visible item; null when the list is empty.
    TListItem *GetTopItem() const;

    TLVNotifyEvent OnInsert;
    TLVNotifyEvent OnDeletion;
    TLVChangeEvent OnChange;
    TLVSelectItemEvent OnSelectItem;
    TLVEditingEvent OnEditing;
    TLVEditedEvent OnEdited;
    // While a caption is edited in place, after each change the person
    // makes (typing, a paste, a deletion): the text before it, and the
    // editor's text and caret, which the handler may rewrite; the editor
    // then shows what it left.
    TLVEditChangeEvent OnEditChange;

    // Platform-internal: a caption edit in place was confirmed with S.
    void FinishEdit(int Index, const WideString &S);
    // Platform-internal: the person changed the text of the caption being
    // edited in place from Before to Text, with the caret at Caret;
    // rewritten as OnEditChange leaves them.
    void EditChanged(int Index, const WideString &Before, WideString &Text, int &Caret);
    // Platform-internal: the user's selection or focus changed in the view.
    void ViewSelectionChanged();
    // Platform-internal: a double click on the view.
    void ViewDoubleClicked();

    // Forgets the small images when they go.
    void Notification(TComponent *AComponent, TOperation Operation) override;

protected:
    void BoundsChanged(bool moved, bool resized) override;

private:
    friend class TListItem;
    friend class TListItems;
    friend class TListColumn;
    friend class TListColumns;
    struct Impl;

    // The view follows the record.
    void ItemInserted(int Index);
    void ItemRemoved(int Index);
    void ShowItem(int Index);
    void ShowSelection(int Index);
    void ShowColumns();
    void ShowOptions();
    void UpdateBegun();
    void UpdateEnded();
    // Record of a selection change, with the events.
    void ChangeSelected(TListItem *Item, bool Value);
    void Changed(TListItem *Item, TItemChange Change);

    std::unique_ptr<TListItems> m_items;
    std::unique_ptr<TListColumns> m_columns;
    std::unique_ptr<Impl> m_impl;
    TViewStyle m_viewStyle = vsIcon;
    bool m_multiSelect = false;
    bool m_rowSelect = false;
    bool m_gridLines = false;
    bool m_hideSelection = true;
    bool m_readOnly = false;
    bool m_showColumnHeaders = true;
    bool m_columnClick = true;
    TListItem *m_focused = nullptr;
    TImageList *m_smallImages = nullptr;
    // Set while the record pushes a change into the view, so that the view's
    // own signals are not taken for the user's.
    int m_syncing = 0;
};

class TTntListView : public TCustomListView {
public:
    explicit TTntListView(TComponent *Owner) : TCustomListView(Owner) {}
    AnsiString ClassName() const override { return "TTntListView"; }
};

enum TTrackBarOrientation { trHorizontal, trVertical };
enum TTickMark { tmBottomRight, tmTopLeft, tmBoth };
enum TTickStyle { tsNone, tsAuto, tsManual };

// The class library's track bar (a slider). Position stays within Min..Max;
// every change of Position fires OnChange: the user's dragging and keys, a
// position set by the program, and the clamping when Min or Max moves past
// it. Setting Min above Max (or Max below Min) is ignored, as the class
// library does. Vertical bars have Min at the top. Ticks every Frequency
// positions (tsAuto) on the side TickMarks names; tsNone shows none.
class TTrackBar : public TWinControl {
public:
    explicit TTrackBar(TComponent *Owner);
    ~TTrackBar() override;
    AnsiString ClassName() const override { return "TTrackBar"; }

    int GetMin() const { return m_min; }
    void SetMin(int Value);
    int GetMax() const { return m_max; }
    void SetMax(int Value);
    int GetPosition() const { return m_position; }
    // Clamped to Min..Max.
    void SetPosition(int Value);
    // Min, Max and Position at once (Max below Min is ignored); one OnChange
    // at most.
    void SetParams(int APosition, int AMin, int AMax);
    int GetFrequency() const { return m_frequency; }
    void SetFrequency(int Value);
    int GetLineSize() const { return m_lineSize; }
    void SetLineSize(int Value);
    int GetPageSize() const { return m_pageSize; }
    void SetPageSize(int Value);
    TTrackBarOrientation GetOrientation() const { return m_orientation; }
    void SetOrientation(TTrackBarOrientation Value);
    TTickMark GetTickMarks() const { return m_tickMarks; }
    void SetTickMarks(TTickMark Value);
    TTickStyle GetTickStyle() const { return m_tickStyle; }
    void SetTickStyle(TTickStyle Value);

    TNotifyEvent OnChange;

protected:
    void BoundsChanged(bool moved, bool resized) override;
    void EnabledChanged() override;
    virtual void Changed();

private:
    void ShowRange();
    void ShowTicks();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    int m_min = 0;
    int m_max = 10;
    int m_position = 0;
    int m_frequency = 1;
    int m_lineSize = 1;
    int m_pageSize = 2;
    TTrackBarOrientation m_orientation = trHorizontal;
    TTickMark m_tickMarks = tmBottomRight;
    TTickStyle m_tickStyle = tsAuto;
};

enum TProgressBarOrientation { pbHorizontal, pbVertical };

// The class library's progress bar: a bar filled in proportion to Position
// within Min..Max (Position is kept within the range). No text is shown.
class TProgressBar : public TWinControl {
public:
    explicit TProgressBar(TComponent *Owner);
    ~TProgressBar() override;
    AnsiString ClassName() const override { return "TProgressBar"; }

    int GetMin() const { return m_min; }
    // A Min above Max moves Max with it (and Max below Min moves Min).
    void SetMin(int Value);
    int GetMax() const { return m_max; }
    void SetMax(int Value);
    int GetPosition() const { return m_position; }
    void SetPosition(int Value);
    int GetStep() const { return m_step; }
    void SetStep(int Value) { m_step = Value; }
    // Advances Position by Step; past Max it starts again at Min, as the
    // system's bar does.
    void StepIt();
    // Advances Position by Delta, kept within the range.
    void StepBy(int Delta);
    bool Smooth = false;
    TProgressBarOrientation GetOrientation() const { return m_orientation; }
    void SetOrientation(TProgressBarOrientation Value);

protected:
    void BoundsChanged(bool moved, bool resized) override;

private:
    void ShowValues();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    int m_min = 0;
    int m_max = 100;
    int m_position = 0;
    int m_step = 10;
    TProgressBarOrientation m_orientation = pbHorizontal;
};
