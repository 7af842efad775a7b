// The class library's standard controls that the value editor places over
// its rows: a single-line edit, a combo box (an editable text with a list)
// and a push button. Each wraps the matching Qt widget inside its window;
// keys reach OnKeyDown first, and a key set to 0 there goes no further.
#pragma once

#include "controls.h"
#include "stringlist.h"

#include <memory>

class TTntEdit : public TWinControl {
public:
    explicit TTntEdit(TComponent *Owner);
    ~TTntEdit() override;
    AnsiString ClassName() const override { return "TTntEdit"; }

    WideString GetText() const;
    // A different text fires OnChange, as typing does.
    void SetText(const WideString &Value);
    bool GetReadOnly() const;
    void SetReadOnly(bool Value);
    int GetSelStart() const;
    void SetSelStart(int Value);
    int GetSelLength() const;
    void SetSelLength(int Value);
    void SelectAll();

    TNotifyEvent OnChange;

protected:
    void BoundsChanged(bool moved, bool resized) override;
    void KeyDown(uint16_t &Key, TShiftState Shift) override;

private:
    bool ForwardKey(uint16_t Key, LPARAM Flags);
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    bool m_keySwallowed = false;
};

class TTntComboBox : public TWinControl {
public:
    explicit TTntComboBox(TComponent *Owner);
    ~TTntComboBox() override;
    AnsiString ClassName() const override { return "TTntComboBox"; }

    // The list; changes show at once. Owned by the combo box.
    TTntStringList *GetItems() const { return m_items.get(); }
    WideString GetText() const;
    // Sets the text without OnChange (as the class library's combo box does).
    void SetText(const WideString &Value);
    // The selected item, -1 for none; selecting puts its text in the box.
    int GetItemIndex() const;
    void SetItemIndex(int Value);
    // The list is dropped down.
    bool GetDroppedDown() const;
    void SetDroppedDown(bool Value);
    void SelectAll();
    // The whole-text search of the list, ignoring case; -1 when none.
    int FindItem(const WideString &Text) const;

    // Fired when the user edits the text, and when the user picks an item
    // and OnSelect is not assigned.
    TNotifyEvent OnChange;
    // The user picked an item of the list.
    TNotifyEvent OnSelect;

protected:
    void BoundsChanged(bool moved, bool resized) override;
    void Dispatch(TMessage &Message) override;
    void KeyDown(uint16_t &Key, TShiftState Shift) override;

private:
    bool ForwardKey(uint16_t Key, LPARAM Flags);
    bool m_keySwallowed = false;
    void ItemsChanged();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::unique_ptr<TTntStringList> m_items;
};

class TTntButton : public TWinControl {
public:
    explicit TTntButton(TComponent *Owner);
    ~TTntButton() override;
    AnsiString ClassName() const override { return "TTntButton"; }
    void SetCaption(const WideString &c) override;
    // Clicks the button as the user does (OnClick).
    void Click() override;

protected:
    void BoundsChanged(bool moved, bool resized) override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
