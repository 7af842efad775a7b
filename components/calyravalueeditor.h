// A two-column property list: each row shows a label and a value (two
// string lists). Rows are painted; only the selected row gets an in-place
// editor, whose kind the owner chooses row by row (OnGetEditorType). A typed
// value passes a veto (OnValueChanging) before it is stored and reported
// (OnValueChanged). Without OnValueChanging nothing typed is ever stored.
// From the first change typed into a row's editor until the typing ends -
// Enter, Escape, another row, or the keyboard leaving the row's editor - the
// row is being edited, as a grid's cell is. When the typing begins, the
// owner says (OnEditBegin) whether its text is stored at every change, as
// RealTime says by default, or once, when the typing ends; a choice from a
// list, or from the "..." button, ends such a typing at once. Escape puts
// back the value the row had when its editing began (of a typing that waits
// for its end nothing was stored), Enter ends the editing storing what is
// typed, and both keys stay with the editor while it is edited (it asks its
// dialog for them, WM_GETDLGCODE); outside an edit they are the dialog's.
// The sign of differing values, "(...)", is no text of the row: the first
// change typed over it replaces it whole by what the change put in, and a
// change the owner keeps nothing of brings the sign back. The owner putting
// another value into the row (the values stand for something else now) ends
// the edit too: a typing that waits for its end is stored first by the
// owner (CommitPendingEdit), or dropped.
#pragma once

#include "platform/vcl/extctrls.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/stringlist.h"

#include <cstdint>

enum eCalyraEditorType : uint8_t {
    etEdit = 0,
    etReadOnlyEdit = 1,
    etComboBox = 2,
    etComboList = 3,
    etEditButton = 4,
    etDropDownList = 5,
};

using TValueEditorSelectEvent = std::function<void(TObject *Sender, int ACount)>;
using TGetEditorTypeEvent = std::function<void(TObject *Sender, int idx, eCalyraEditorType &et)>;
using TValueEditorTextEvent = std::function<void(TObject *Sender, int idx, WideString &val)>;
using TGetComboBoxItemsEvent = std::function<void(TObject *Sender, int idx, TTntStringList *items)>;
using TValueChangingEvent = std::function<void(TObject *Sender, int idx, WideString val, bool &accept)>;
using TValueChangedEvent = std::function<void(TObject *Sender, int idx, WideString val, int comboidx)>;
using TGetRowColorEvent = std::function<void(TObject *Sender, int idx, TColor &color)>;
using TValueEditorEditBeginEvent = std::function<void(TObject *Sender, int idx, bool &RealTime)>;

class TCalyraValueEditor : public TTntScrollBox {
public:
    explicit TCalyraValueEditor(TComponent *Owner);
    ~TCalyraValueEditor() override;
    AnsiString ClassName() const override { return "TCalyraValueEditor"; }

    TValueEditorSelectEvent OnSelect;
    TGetEditorTypeEvent OnGetEditorType;
    TValueEditorTextEvent OnGetDefaultValue;
    TValueEditorTextEvent OnButtonClick;
    TGetComboBoxItemsEvent OnGetComboBoxItems;
    TValueEditorTextEvent OnValueEdited;
    TValueChangingEvent OnValueChanging;
    TValueChangedEvent OnValueChanged;
    TGetRowColorEvent OnGetRowColor;
    // The typing of row idx begins: RealTime (which starts as the editor's
    // RealTime) says whether its text is stored at every change or once, when
    // the typing ends.
    TValueEditorEditBeginEvent OnEditBegin;

    // One label per row; the row count is its count.
    TTntStringList *GetLabels() const { return m_labels; }
    // One value per row; rows without an entry show none.
    TTntStringList *GetValues() const { return m_values; }

    int GetRowHeight() const { return m_rowHeight; }
    void SetRowHeight(int Value);
    int GetMaxLabelsWidth() const { return m_maxLabelsWidth; }
    void SetMaxLabelsWidth(int Value);
    int GetSelectedIndex() const { return m_selectedIndex; }
    // Selects row v (-1, or any index outside the rows: none), shows its
    // editor and fires OnSelect with v as asked.
    void SetSelectedIndex(int v);
    bool RealTime = true;

    // Fills and shows the in-place editor of row idx.
    void ShowEditor(TObject *Sender, int idx);
    // Places the in-place editors over the selected row.
    void RealignControls(TObject *Sender);
    // Commits the selected row's edited value; false only when
    // OnValueChanging refused it.
    bool ValidateValue(TObject *Sender);
    // Every value empty; labels kept.
    void CleanUp(TObject *Sender);
    // The selected row is being edited (see above).
    bool IsEditing() const { return m_editing; }
    // Stores the text of a typing that waits for its end, and ends that
    // typing, as the keyboard leaving the row does; a typing stored at every
    // change goes on. Nothing while a value is being stored. False only when
    // OnValueChanging refused the text: the stored value is shown again.
    bool CommitPendingEdit();
    // While OnValueEdited runs: the text the row's editor showed before the
    // change being told (empty for the sign of differing values, which the
    // change replaced), and the caret's place in the text told.
    WideString GetTextBeforeChange() const { return m_changeBefore; }
    int GetChangeCaret() const { return m_changeCaret; }

    void LabelsChanged(TObject *Sender);
    void ValuesChanged(TObject *Sender);
    void PaintBoxPaint(TObject *Sender);
    void PaintBoxMouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void PaintBoxMouseMove(TObject *Sender, TShiftState Shift, int X, int Y);
    void InternalOnKeyDown(TObject *Sender, uint16_t &Key, TShiftState Shift);
    void InternalOnChange(TObject *Sender);
    void InternalOnButtonClick(TObject *Sender);
    void InternalOnComboBoxDblClick(TObject *Sender);
    void InternalOnResize(TObject *Sender);

    // The in-place editors and the painted rows (for the owner's layout
    // and for tests).
    TTntEdit *TextBox() const { return m_textBox; }
    TTntComboBox *ComboBox() const { return m_comboBox; }
    TTntButton *Button() const { return m_button; }
    TPaintBox *PaintBox() const { return m_paintBox; }

protected:
    void Dispatch(TMessage &Message) override;

private:
    eCalyraEditorType EditorType(int idx);
    // The kinds whose value is an item of the combo box's list.
    static bool IsListKind(eCalyraEditorType Kind) { return Kind == etComboList || Kind == etDropDownList; }
    // True when some item of the combo box's list begins with Text (letter
    // case ignored); the empty text begins every list.
    bool StartsAnItem(const WideString &Text) const;
    bool HasValue(int idx) const { return idx >= 0 && idx < m_values->Count(); }
    void RepaintRows();
    // Escape in an edit: the row's value when the edit began, stored again.
    void RestoreEditedValue();
    // ValidateValue; a refused text gives way to the stored value, shown
    // with ShowEditor when Refocus, else without moving the keyboard.
    bool Commit(bool Refocus);
    // Commit, and the typing is over.
    bool FinishEdit(bool Refocus);
    // The selected row's editor takes the stored value again; the typing is
    // over. The keyboard stays where it is.
    void RefillEditor();
    // Puts Value into the shown editor (no typing).
    void FillShownEditor(const WideString &Value);
    // The keyboard left one of the in-place editors.
    void InternalOnExit(TObject *Sender);
    // An item of the combo box's list was chosen.
    void InternalOnSelect(TObject *Sender);

    TTntStringList *m_labels;
    TTntStringList *m_values;
    TTntEdit *m_textBox;
    TTntButton *m_button;
    TTntComboBox *m_comboBox;
    TPaintBox *m_paintBox;
    int m_rowHeight = 22;
    int m_maxLabelsWidth = 180;
    int m_selectedIndex = -1;
    bool m_mixedValue = false;
    // The text the in-place editor showed after the last change it took: a
    // refused change of a list row brings it back.
    WideString m_shownText;
    bool m_buttonSharesRow = false;
    // Set while the editor fills its own in-place editors: that is not typing.
    bool m_filling = false;
    // The selected row is being edited, the value it had when its editing
    // began, and the value the edit left in it.
    bool m_editing = false;
    WideString m_editStart;
    WideString m_editStored;
    // The typing under way is stored at every change (else once, at its end).
    bool m_editRealTime = true;
    // Set while ShowEditor hides and shows the in-place editors: the keyboard
    // moving then is no leaving of the row.
    bool m_showing = false;
    // What GetTextBeforeChange and GetChangeCaret tell.
    WideString m_changeBefore;
    int m_changeCaret = 0;
    // Set while the editor stores a value (and its owner hears of it), and
    // while it empties every value: neither is the owner putting in another.
    bool m_storing = false;
    bool m_cleaning = false;
    // Set while the owner's veto runs.
    bool m_committing = false;
};
