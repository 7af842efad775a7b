// The class library's list of UTF-16 strings, shared by the controls and the
// project model (also under its TStringList and TStrings names). Only what
// the program uses: appending, searching (without regard to case unless
// CaseSensitive is set), an optional sorted mode that keeps one copy of each
// string, indexed access, copying and a change notification.
//
// The strings are held in blocks of at most a few hundred, with a running
// count per block, so that a sorted Add or IndexOf costs a binary search and
// moves at most one block, however long the list grows.
#pragma once

#include "classes.h"

#include <functional>
#include <vector>

class TTntStringList : public TObject {
public:
    TTntStringList() = default;
    ~TTntStringList() override;
    AnsiString ClassName() const override { return "TTntStringList"; }

    int Count() const { return m_count; }
    // The string at Index (0-based); the empty text outside the list.
    WideString Get(int Index) const;
    const WideString &operator[](int Index) const;
    // Replaces the string at Index; an index outside the list changes nothing.
    // A sorted list sorts again and keeps the first of equal strings.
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
    using Block = std::vector<WideString>;

    // <0, 0 or >0 as a is ordered before, with or after b: code unit by code
    // unit, each upper-cased first unless CaseSensitive.
    int Compare(const WideString &a, const WideString &b) const;
    // Binary search of a sorted list: true with the index when found, else
    // false with the insertion index. Block and Offset name the same place.
    bool Find(const WideString &S, int &Index, size_t &Block, size_t &Offset) const;
    // The block and offset of a string index 0..Count()-1.
    void Locate(int Index, size_t &Block, size_t &Offset) const;
    // The index of the first string of a block.
    int BlockStart(size_t Block) const;
    void InsertAt(size_t Block, size_t Offset, const WideString &S);
    void EraseAt(size_t Block, size_t Offset);
    void AddToCounts(size_t Block, int Delta);
    void RebuildCounts();
    // Every string in order, for sorting and copying.
    std::vector<WideString> Flatten() const;
    void Refill(std::vector<WideString> &&Items);
    void Sort(std::vector<WideString> &Items) const;
    void Changed();

    std::vector<Block> m_blocks;  // no empty block
    std::vector<int> m_counts;    // Fenwick tree over the block sizes, 1-based
    int m_count = 0;
    bool m_sorted = false;
    bool m_caseSensitive = false;
};

using TStringList = TTntStringList;
using TStrings = TTntStringList;
