/*
 * Links each action and its list both ways: SetActionList moves the action from one list's vector
 * to another's, the list's destructor clears the back pointers of its actions, and IsShortCut
 * walks the vector in the order actions joined.
 */
#include "actnlist.h"

#include <algorithm>

TAction::TAction(TComponent *Owner) : TComponent(Owner) {}

TAction::~TAction()
{
    SetActionList(nullptr);
}

void TAction::SetActionList(TActionList *List)
{
    // Joining the list it is already in returns here, so an action never appears twice in one
    // list's vector.
    if (List == m_list)
        return;
    if (m_list) {
        auto &v = m_list->m_actions;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    m_list = List;
    if (m_list)
        m_list->m_actions.push_back(this);
}

bool TAction::Execute()
{
    if (!m_enabled || !OnExecute)
        return false;
    OnExecute(this);
    return true;
}

TActionList::TActionList(TComponent *Owner) : TComponent(Owner) {}

TActionList::~TActionList()
{
    // The actions may outlive the list (another owner): they leave it.
    for (TAction *a : m_actions)
        a->m_list = nullptr;
}

TAction *TActionList::GetAction(int Index) const
{
    return Index >= 0 && Index < ActionCount() ? m_actions[size_t(Index)] : nullptr;
}

bool TActionList::IsShortCut(uint16_t Key, TShiftState Shift)
{
    const TShortCut wanted = ShortCut(Key, Shift);
    if ((wanted & 0xFF) == 0)
        return false;
    // A copy: a handler may free actions or the list's owner's children.
    std::vector<TAction *> copy = m_actions;
    for (TAction *a : copy) {
        // An action that left the list during an earlier handler is skipped; a matching action
        // that does not execute (disabled or without handler) lets the search go on to the next
        // one.
        if (std::find(m_actions.begin(), m_actions.end(), a) == m_actions.end())
            continue;
        if (a->GetShortCut() == wanted && a->Execute())
            return true;
    }
    return false;
}
