#include "stringlist.h"

#include <algorithm>

TTntStringList::~TTntStringList() = default;

WideString TTntStringList::Get(int Index) const
{
    if (Index < 0 || Index >= Count())
        return WideString();
    return m_items[size_t(Index)];
}

const WideString &TTntStringList::operator[](int Index) const
{
    static const WideString empty;
    if (Index < 0 || Index >= Count())
        return empty;
    return m_items[size_t(Index)];
}

void TTntStringList::Put(int Index, const WideString &S)
{
    if (Index < 0 || Index >= Count())
        return;
    m_items[size_t(Index)] = S;
    if (m_sorted)
        Sort();
    Changed();
}

int TTntStringList::Compare(const WideString &a, const WideString &b) const
{
    if (m_caseSensitive)
        return a.str().compare(b.str());
    return a.UpperCase().str().compare(b.UpperCase().str());
}

bool TTntStringList::Find(const WideString &S, int &Index) const
{
    int lo = 0;
    int hi = Count() - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const int c = Compare(m_items[size_t(mid)], S);
        if (c < 0) {
            lo = mid + 1;
        } else if (c > 0) {
            hi = mid - 1;
        } else {
            Index = mid;
            return true;
        }
    }
    Index = lo;
    return false;
}

int TTntStringList::Add(const WideString &S)
{
    if (!m_sorted) {
        m_items.push_back(S);
        Changed();
        return Count() - 1;
    }
    int index = 0;
    if (Find(S, index))
        return index;
    m_items.insert(m_items.begin() + index, S);
    Changed();
    return index;
}

void TTntStringList::Insert(int Index, const WideString &S)
{
    if (m_sorted) {
        Add(S);
        return;
    }
    Index = std::clamp(Index, 0, Count());
    m_items.insert(m_items.begin() + Index, S);
    Changed();
}

void TTntStringList::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        return;
    m_items.erase(m_items.begin() + Index);
    Changed();
}

void TTntStringList::Clear()
{
    if (m_items.empty())
        return;
    m_items.clear();
    Changed();
}

void TTntStringList::Assign(const TTntStringList *Source)
{
    if (!Source || Source == this)
        return;
    m_items = Source->m_items;
    if (m_sorted)
        Sort();
    Changed();
}

WideString TTntStringList::GetText() const
{
    WideString r;
    for (const WideString &s : m_items) {
        r += s;
        r += u"\r\n";
    }
    return r;
}

void TTntStringList::Changed()
{
    if (OnChange)
        OnChange(this);
}

int TTntStringList::IndexOf(const WideString &S) const
{
    if (m_sorted) {
        int index = 0;
        return Find(S, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (Compare(m_items[size_t(i)], S) == 0)
            return i;
    return -1;
}

void TTntStringList::Sort()
{
    std::stable_sort(m_items.begin(), m_items.end(),
                     [this](const WideString &a, const WideString &b) { return Compare(a, b) < 0; });
    m_items.erase(std::unique(m_items.begin(), m_items.end(),
                              [this](const WideString &a, const WideString &b) { return Compare(a, b) == 0; }),
                  m_items.end());
}

void TTntStringList::SetSorted(bool Value)
{
    if (Value == m_sorted)
        return;
    m_sorted = Value;
    if (m_sorted) {
        Sort();
        Changed();
    }
}

void TTntStringList::SetCaseSensitive(bool Value)
{
    if (Value == m_caseSensitive)
        return;
    m_caseSensitive = Value;
    if (m_sorted) {
        Sort();
        Changed();
    }
}
