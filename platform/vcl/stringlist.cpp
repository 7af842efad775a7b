/*
 * Keeps the strings in a vector of blocks of at most kBlockMax each, with a Fenwick tree over the
 * block sizes. The tree maps a list index to a block and offset (Locate) and a block to its first
 * index (BlockStart). A single insert or delete edits one block and adjusts the tree; a block that
 * overflows splits and one that empties is removed, and then the tree is rebuilt. Sorting, Assign
 * and a sorted Put flatten the strings, sort them and refill half-full blocks.
 */
#include "stringlist.h"

#include <algorithm>

namespace {

// A block splits in two when it grows past this; refilled lists start with
// blocks half as full, so that sorted inserts have room.
constexpr size_t kBlockMax = 512;
constexpr size_t kBlockFill = kBlockMax / 2;

const WideString kEmpty;

} // namespace

TTntStringList::~TTntStringList() = default;

// ---- blocks and their counts ------------------------------------------------

void TTntStringList::RebuildCounts()
{
    // Builds the tree in one pass: each node takes its block's size, then adds its total to its
    // parent i + lowbit(i), where i & (~i + 1) is the lowest set bit. Block sizes 4, 5, 6 give
    // m_counts 0, 4, 9, 6, so node 2 covers blocks 0 and 1 and node 3 covers block 2.
    const size_t n = m_blocks.size();
    m_counts.assign(n + 1, 0);
    for (size_t i = 1; i <= n; ++i) {
        m_counts[i] += int(m_blocks[i - 1].size());
        const size_t up = i + (i & (~i + 1));
        if (up <= n)
            m_counts[up] += m_counts[i];
    }
}

void TTntStringList::AddToCounts(size_t Block, int Delta)
{
    // Climbs from the block's node through every node whose range covers that block, adding Delta
    // to each.
    for (size_t i = Block + 1; i < m_counts.size(); i += i & (~i + 1))
        m_counts[i] += Delta;
}

int TTntStringList::BlockStart(size_t Block) const
{
    int sum = 0;
    // Sums nodes while stepping down by the lowest set bit, giving the total size of blocks
    // 0..Block-1. With counts 0, 4, 9, 6, BlockStart(2) reads node 2 alone and gives 9.
    for (size_t i = Block; i > 0; i -= i & (~i + 1))
        sum += m_counts[i];
    return sum;
}

void TTntStringList::Locate(int Index, size_t &Block, size_t &Offset) const
{
    // The largest block count whose strings all lie before Index.
    const size_t n = m_blocks.size();
    // Descends the tree with halving steps, starting from the largest power of two not above the
    // block count, and takes a node while its total still fits in what is left of Index. With
    // counts 0, 4, 9, 6 and Index 10, step 2 takes node 2 (9), leaving 1; step 1 rejects node 3
    // (6), so the result is block 2, offset 1. An Index equal to Count() lands past the last
    // block, so callers keep it below Count().
    size_t step = 1;
    while (step * 2 <= n)
        step *= 2;
    size_t pos = 0;
    int rest = Index;
    for (; step > 0; step /= 2) {
        if (pos + step <= n && m_counts[pos + step] <= rest) {
            pos += step;
            rest -= m_counts[pos];
        }
    }
    Block = pos;
    Offset = size_t(rest);
}

void TTntStringList::InsertAt(size_t Block, size_t Offset, const WideString &S)
{
    ++m_count;
    // An empty list has no block to insert into. Find reports block 0, offset 0 for it, and this
    // branch creates that block.
    if (m_blocks.empty()) {
        m_blocks.emplace_back(1, S);
        RebuildCounts();
        return;
    }
    TTntStringList::Block &b = m_blocks[Block];
    b.insert(b.begin() + std::ptrdiff_t(Offset), S);
    if (b.size() <= kBlockMax) {
        AddToCounts(Block, 1);
        return;
    }
    // A block of kBlockMax + 1 strings splits at its middle, so 513 strings become 256 and 257.
    // The later blocks shift, so the whole tree is rebuilt.
    const auto half = b.begin() + std::ptrdiff_t(b.size() / 2);
    TTntStringList::Block upper(std::make_move_iterator(half), std::make_move_iterator(b.end()));
    b.erase(half, b.end());
    m_blocks.insert(m_blocks.begin() + std::ptrdiff_t(Block) + 1, std::move(upper));
    RebuildCounts();
}

void TTntStringList::EraseAt(size_t Block, size_t Offset)
{
    --m_count;
    TTntStringList::Block &b = m_blocks[Block];
    b.erase(b.begin() + std::ptrdiff_t(Offset));
    if (!b.empty()) {
        AddToCounts(Block, -1);
        return;
    }
    // An emptied block is dropped, keeping the no-empty-block rule that Find relies on when it
    // reads b.back().
    m_blocks.erase(m_blocks.begin() + std::ptrdiff_t(Block));
    RebuildCounts();
}

std::vector<WideString> TTntStringList::Flatten() const
{
    std::vector<WideString> items;
    items.reserve(size_t(m_count));
    for (const TTntStringList::Block &b : m_blocks)
        items.insert(items.end(), b.begin(), b.end());
    return items;
}

void TTntStringList::Refill(std::vector<WideString> &&Items)
{
    m_blocks.clear();
    m_count = int(Items.size());
    // Cuts the strings into blocks of kBlockFill: 600 strings give blocks of 256, 256 and 88.
    for (size_t at = 0; at < Items.size(); at += kBlockFill) {
        const auto first = Items.begin() + std::ptrdiff_t(at);
        const auto last = Items.begin() + std::ptrdiff_t(std::min(Items.size(), at + kBlockFill));
        m_blocks.emplace_back(std::make_move_iterator(first), std::make_move_iterator(last));
    }
    RebuildCounts();
}

// ---- comparing and searching -------------------------------------------------

int TTntStringList::Compare(const WideString &a, const WideString &b) const
{
    const std::u16string &x = a.str();
    const std::u16string &y = b.str();
    const size_t n = std::min(x.size(), y.size());
    // Only code units that differ are upper-cased, and only without CaseSensitive.
    // Case-insensitive, "ab" and "AB" compare equal. A string that is a prefix of the other comes
    // first, so "ab" sorts before "abc".
    for (size_t i = 0; i < n; ++i) {
        char16_t p = x[i];
        char16_t q = y[i];
        if (p == q)
            continue;
        if (!m_caseSensitive) {
            p = UpperCaseChar(p);
            q = UpperCaseChar(q);
            if (p == q)
                continue;
        }
        return p < q ? -1 : 1;
    }
    return x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0;
}

bool TTntStringList::Find(const WideString &S, int &Index, size_t &Block, size_t &Offset) const
{
    if (m_blocks.empty()) {
        Index = 0;
        Block = 0;
        Offset = 0;
        return false;
    }
    // The first block whose last string is not before S; past the last
    // block, S goes to the end of the last one.
    const auto it = std::partition_point(m_blocks.begin(), m_blocks.end(), [&](const TTntStringList::Block &b) {
        return Compare(b.back(), S) < 0;
    });
    // Needs the list sorted by Compare. When S is after every string, Offset becomes the last
    // block's size, so InsertAt appends there.
    Block = it == m_blocks.end() ? m_blocks.size() - 1 : size_t(it - m_blocks.begin());
    const TTntStringList::Block &b = m_blocks[Block];
    const auto at = std::partition_point(b.begin(), b.end(), [&](const WideString &x) { return Compare(x, S) < 0; });
    Offset = size_t(at - b.begin());
    Index = BlockStart(Block) + int(Offset);
    return at != b.end() && Compare(*at, S) == 0;
}

// ---- the list --------------------------------------------------------------

WideString TTntStringList::Get(int Index) const
{
    return (*this)[Index];
}

const WideString &TTntStringList::operator[](int Index) const
{
    // Outside the list the answer is a reference to one shared empty string, not to a list
    // element.
    if (Index < 0 || Index >= m_count)
        return kEmpty;
    size_t block = 0, offset = 0;
    Locate(Index, block, offset);
    return m_blocks[block][offset];
}

void TTntStringList::Put(int Index, const WideString &S)
{
    if (Index < 0 || Index >= m_count)
        return;
    if (m_sorted) {
        // Sorting again keeps the earlier of two equal strings, whichever
        // of them is the new one.
        std::vector<WideString> items = Flatten();
        items[size_t(Index)] = S;
        Sort(items);
        Refill(std::move(items));
    } else {
        size_t block = 0, offset = 0;
        Locate(Index, block, offset);
        m_blocks[block][offset] = S;
    }
    Changed();
}

int TTntStringList::Add(const WideString &S)
{
    if (!m_sorted) {
        // Unsorted, appending touches only the last block. A full or missing last block starts a
        // new one with room reserved, and the tree is rebuilt for it.
        if (m_blocks.empty() || m_blocks.back().size() >= kBlockMax) {
            m_blocks.emplace_back();
            m_blocks.back().reserve(kBlockMax);
            m_blocks.back().push_back(S);
            ++m_count;
            RebuildCounts();
        } else {
            m_blocks.back().push_back(S);
            ++m_count;
            AddToCounts(m_blocks.size() - 1, 1);
        }
        Changed();
        return m_count - 1;
    }
    int index = 0;
    size_t block = 0, offset = 0;
    // A string the sorted list already holds returns its index without inserting or firing
    // OnChange.
    if (Find(S, index, block, offset))
        return index;
    InsertAt(block, offset, S);
    Changed();
    return index;
}

void TTntStringList::Insert(int Index, const WideString &S)
{
    if (m_sorted || Index >= m_count) {
        Add(S);
        return;
    }
    Index = std::max(Index, 0);
    size_t block = 0, offset = 0;
    Locate(Index, block, offset);
    InsertAt(block, offset, S);
    Changed();
}

void TTntStringList::Delete(int Index)
{
    if (Index < 0 || Index >= m_count)
        return;
    size_t block = 0, offset = 0;
    Locate(Index, block, offset);
    EraseAt(block, offset);
    Changed();
}

void TTntStringList::Clear()
{
    if (m_count == 0)
        return;
    m_blocks.clear();
    m_counts.clear();
    m_count = 0;
    Changed();
}

void TTntStringList::Assign(const TTntStringList *Source)
{
    // A null source or the list itself is ignored, so assigning a list to itself does not flatten
    // and refill it.
    if (!Source || Source == this)
        return;
    std::vector<WideString> items = Source->Flatten();
    if (m_sorted)
        Sort(items);
    Refill(std::move(items));
    Changed();
}

WideString TTntStringList::GetText() const
{
    // Measures first, counting two units per string for CR LF, so the result is allocated once.
    size_t length = 0;
    for (const TTntStringList::Block &b : m_blocks)
        for (const WideString &s : b)
            length += s.str().size() + 2;
    std::u16string r;
    r.reserve(length);
    for (const TTntStringList::Block &b : m_blocks) {
        for (const WideString &s : b) {
            r += s.str();
            r += u"\r\n";
        }
    }
    return WideString(std::move(r));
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
        size_t block = 0, offset = 0;
        return Find(S, index, block, offset) ? index : -1;
    }
    // Only strings of the same length can be equal; S is upper-cased once.
    const std::u16string &s = S.str();
    std::u16string folded = s;
    if (!m_caseSensitive)
        for (char16_t &c : folded)
            c = UpperCaseChar(c);
    int index = 0;
    for (const TTntStringList::Block &b : m_blocks) {
        for (const WideString &item : b) {
            const std::u16string &x = item.str();
            if (x.size() == s.size()) {
                size_t i = 0;
                if (m_caseSensitive) {
                    i = x == s ? s.size() : 0;
                } else {
                    while (i < s.size() && (x[i] == s[i] || UpperCaseChar(x[i]) == folded[i]))
                        ++i;
                }
                if (i == s.size())
                    return index;
            }
            ++index;
        }
    }
    return -1;
}

void TTntStringList::Sort(std::vector<WideString> &Items) const
{
    // The stable sort keeps equal strings in their old order, and unique drops each later string
    // of a run, so the first one stays. Case-insensitive, "b", "A", "a" becomes "A", "b".
    std::stable_sort(Items.begin(), Items.end(),
                     [this](const WideString &a, const WideString &b) { return Compare(a, b) < 0; });
    Items.erase(std::unique(Items.begin(), Items.end(),
                            [this](const WideString &a, const WideString &b) { return Compare(a, b) == 0; }),
                Items.end());
}

void TTntStringList::SetSorted(bool Value)
{
    if (Value == m_sorted)
        return;
    m_sorted = Value;
    // Turning sorting off leaves the order as it is and fires nothing.
    if (m_sorted) {
        std::vector<WideString> items = Flatten();
        Sort(items);
        Refill(std::move(items));
        Changed();
    }
}

void TTntStringList::SetCaseSensitive(bool Value)
{
    if (Value == m_caseSensitive)
        return;
    m_caseSensitive = Value;
    // Only a sorted list is sorted again. Leaving case-sensitive mode can merge strings that now
    // compare equal, such as "a" and "A".
    if (m_sorted) {
        std::vector<WideString> items = Flatten();
        Sort(items);
        Refill(std::move(items));
        Changed();
    }
}
