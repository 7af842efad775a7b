/*
 * Implements the string list's index access, editing, search and text join over its vector of
 * items. Reads by a bad index give an empty string, writes and deletes by a bad index do nothing,
 * and Insert clamps its index. Each edit that goes through calls Changed, which passes the list to
 * OnChange when a handler is set.
 */
#include "strings.h"

WideString TStringList::Get(int Index) const
{
    // Returns a copy, so an index outside 0..Count()-1 can give an empty string without touching
    // the vector.
    if (Index < 0 || Index >= Count())
        return WideString();
    return m_items[size_t(Index)];
}

const WideString &TStringList::operator[](int Index) const
{
    // A function-local static, so the reference returned for a bad index stays valid after the
    // call returns.
    static const WideString empty;
    if (Index < 0 || Index >= Count())
        return empty;
    return m_items[size_t(Index)];
}

void TStringList::Put(int Index, const WideString &S)
{
    if (Index < 0 || Index >= Count())
        return;
    m_items[size_t(Index)] = S;
    // Fires even when S equals the old item.
    Changed();
}

int TStringList::Add(const WideString &S)
{
    m_items.push_back(S);
    Changed();
    return Count() - 1;
}

void TStringList::Insert(int Index, const WideString &S)
{
    // Any index is clamped into 0..Count(): Insert(-3, S) prepends and Insert(99, S) on a
    // three-item list appends.
    if (Index < 0)
        Index = 0;
    if (Index > Count())
        Index = Count();
    m_items.insert(m_items.begin() + Index, S);
    Changed();
}

void TStringList::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        return;
    m_items.erase(m_items.begin() + Index);
    Changed();
}

void TStringList::Clear()
{
    // An already empty list stays silent, so OnChange only fires when items are actually removed.
    if (m_items.empty())
        return;
    m_items.clear();
    Changed();
}

int TStringList::IndexOf(const WideString &S) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i] == S)
            return int(i);
    return -1;
}

void TStringList::Assign(const TStringList *Source)
{
    // A null source and self-assignment both return at once without firing OnChange.
    if (!Source || Source == this)
        return;
    m_items = Source->m_items;
    Changed();
}

WideString TStringList::GetText() const
{
    WideString r;
    for (const WideString &s : m_items) {
        r += s;
        // Each item is followed by a line break, the last one too: {"a", "b"} gives "a\r\nb\r\n",
        // and an empty list gives an empty string.
        r += u"\r\n";
    }
    return r;
}

void TStringList::Changed()
{
    if (OnChange)
        OnChange(this);
}
