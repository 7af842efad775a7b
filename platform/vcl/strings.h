// The class library's string list (UTF-16 items), as TStrings/TStringList
// and the Unicode controls' TTntStringList.
#pragma once

#include "classes.h"

#include <functional>
#include <vector>

class TStringList : public TObject {
public:
    AnsiString ClassName() const override { return "TStringList"; }
    int Count() const { return static_cast<int>(m_items.size()); }
    // The item at Index; empty text outside 0 .. Count - 1.
    WideString Get(int Index) const;
    const WideString &operator[](int Index) const;
    // Replaces the item; ignored outside 0 .. Count - 1.
    void Put(int Index, const WideString &S);
    int Add(const WideString &S);
    // Inserts before Index (clamped to 0 .. Count).
    void Insert(int Index, const WideString &S);
    void Delete(int Index);
    void Clear();
    // First index whose text equals S exactly; -1 when absent.
    int IndexOf(const WideString &S) const;
    void Assign(const TStringList *Source);
    // Items joined with CR LF after each.
    WideString GetText() const;

    // Fired after every change.
    std::function<void(TObject *)> OnChange;

private:
    void Changed();
    std::vector<WideString> m_items;
};

using TStrings = TStringList;
using TTntStringList = TStringList;
