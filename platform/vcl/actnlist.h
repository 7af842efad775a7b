// The class library's actions: a named command with an enabled state, a
// keyboard shortcut and an OnExecute handler, held by an action list. A
// form offers each key-down to the action lists it owns (after its own
// key-down handler); the first enabled action whose shortcut matches runs
// and the key is used up.
#pragma once

#include "classes.h"
#include "controls.h"
#include "menus.h"

#include <cstdint>
#include <vector>

// Shortcuts are those of the menus (TShortCut, ShortCut in menus.h).

class TActionList;

class TAction : public TComponent {
public:
    explicit TAction(TComponent *Owner);
    ~TAction() override;
    AnsiString ClassName() const override { return "TAction"; }

    bool GetEnabled() const { return m_enabled; }
    void SetEnabled(bool Value) { m_enabled = Value; }
    TShortCut GetShortCut() const { return m_shortCut; }
    void SetShortCut(TShortCut Value) { m_shortCut = Value; }
    const WideString &GetCaption() const { return m_caption; }
    void SetCaption(const WideString &Value) { m_caption = Value; }
    TActionList *GetActionList() const { return m_list; }
    // Joins List (null: leaves its list).
    void SetActionList(TActionList *List);

    // Runs OnExecute with the action as Sender; false, nothing run, when the
    // action is disabled or has no handler (an action without a handler
    // stands disabled, as the class library has it).
    virtual bool Execute();
    TNotifyEvent OnExecute;

private:
    friend class TActionList;
    bool m_enabled = true;
    TShortCut m_shortCut = scNone;
    WideString m_caption;
    TActionList *m_list = nullptr;
};

class TActionList : public TComponent {
public:
    explicit TActionList(TComponent *Owner);
    ~TActionList() override;
    AnsiString ClassName() const override { return "TActionList"; }

    int ActionCount() const { return int(m_actions.size()); }
    // Null outside 0 .. ActionCount - 1.
    TAction *GetAction(int Index) const;
    // Runs the first action whose shortcut is Key with Shift and that
    // executes; true when one ran.
    bool IsShortCut(uint16_t Key, TShiftState Shift);

private:
    friend class TAction;
    std::vector<TAction *> m_actions;
};
