// The class library's list of UTF-16 strings. Only what the program uses:
// appending, searching (without regard to case unless CaseSensitive is set),
// an optional sorted mode that keeps one copy of each string, indexed access,
// copying and a change notification.
#pragma once

#include "classes.h"

#include <functional>
#include <vector>

class TTntStringList : public TObject {
public:
    TTntStringList() = default;
    ~TTntStringList() override;
    AnsiString ClassName() const override { return "TTntStringList"; }

    int Count() const { return static_cast<int>(m_items.size()); }
    // The string at Index (0-based); the empty text outside the list.
    WideString Get(int Index) const;
    const WideString &operator[](int Index) const;
    // Replaces the string at Index; an index outside the list changes nothing.
    void Put(int Index, const WideString &S);

    // Appends S (sorted: inserts it in order; a string the sorted list holds
    // already is not added again). Returns the index of S in the list.
    int Add(const WideString &S);
    // Inserts S before Index (clamped to the list); ignored by a sorted list,
    // which adds S in order instead.
    void Insert(int Index, const WideString &S);
    // Removes the string at Index; an index outside the list changes nothing.
    void Delete(int Index);
    void Clear();
    // Takes over Source's strings (not its sorted or case modes; a sorted
    // list sorts them).
    void Assign(const TTntStringList *Source);
    // The strings, each followed by CR LF.
    WideString GetText() const;
    // The index of the first string equal to S, -1 when there is none.
    int IndexOf(const WideString &S) const;

    bool GetSorted() const { return m_sorted; }
    // Turning sorting on sorts the list and drops repeated strings.
    void SetSorted(bool Value);
    bool GetCaseSensitive() const { return m_caseSensitive; }
    void SetCaseSensitive(bool Value);

    // Fired after every change of the strings.
    std::function<void(TObject *Sender)> OnChange;

private:
    int Compare(const WideString &a, const WideString &b) const;
    // Binary search of a sorted list: true with the index when found, else
    // false with the insertion index.
    bool Find(const WideString &S, int &Index) const;
    void Sort();
    void Changed();

    std::vector<WideString> m_items;
    bool m_sorted = false;
    bool m_caseSensitive = false;
};
