/*
 * Links each component to its owner: construction joins the owner's list, and destruction frees
 * the owned components and leaves the owner. Joining and leaving are reported through
 * Notification, which an owner passes to every component it owns, last first.
 */
#include "classes.h"

#include <algorithm>

TComponent::TComponent(TComponent *Owner)
{
    if (Owner)
        Owner->InsertComponent(this);
}

TComponent::~TComponent()
{
    m_destroying = true;
    // Free owned components, last created first; each removes itself.
    while (!m_components.empty()) {
        TComponent *c = m_components.back();
        m_components.pop_back();
        // Clearing the link before the delete keeps the child's destructor from calling
        // RemoveComponent, so these frees are not reported.
        c->m_owner = nullptr;
        delete c;
    }
    if (m_owner)
        m_owner->RemoveComponent(this);
}

TComponent *TComponent::GetComponent(int i) const
{
    if (i < 0 || i >= GetComponentCount())
        return nullptr;
    return m_components[size_t(i)];
}

TComponent *TComponent::FindComponent(const WideString &name) const
{
    if (name.IsEmpty())
        return nullptr;
    for (TComponent *c : m_components)
        if (c->m_name == name)
            return c;
    return nullptr;
}

void TComponent::ChangeOwner(TComponent *newOwner)
{
    // Same owner, null to null included: no removal, no insertion, no notification.
    if (newOwner == m_owner)
        return;
    if (m_owner)
        m_owner->RemoveComponent(this);
    if (newOwner)
        newOwner->InsertComponent(this);
}

void TComponent::InsertComponent(TComponent *c)
{
    c->m_owner = this;
    m_components.push_back(c);
    Notification(c, opInsert);
}

void TComponent::RemoveComponent(TComponent *c)
{
    auto it = std::find(m_components.begin(), m_components.end(), c);
    if (it != m_components.end())
        m_components.erase(it);
    c->m_owner = nullptr;
    Notification(c, opRemove);
}

void TComponent::Notification(TComponent *AComponent, TOperation Operation)
{
    // Last first, and by index: a handler may free or move components.
    for (size_t i = m_components.size(); i > 0; --i) {
        // A handler that removed components can leave i past the end; from size 5 shrinking to 2,
        // the walk goes on from index 2.
        if (i > m_components.size())
            i = m_components.size();
        if (i == 0)
            break;
        m_components[i - 1]->Notification(AComponent, Operation);
    }
}
