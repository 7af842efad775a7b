#include "platform/vcl/stringlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

// The controls' lists and the model's lists are one type, so a list filled
// by a control (dropped files, tab captions) goes straight to the model.
static_assert(std::is_same_v<TStringList, TTntStringList>);
static_assert(std::is_same_v<TStrings, TTntStringList>);

TEST(StringListTest, UnsortedListKeepsOrderAndFindsWithoutRegardToCase)
{
    TTntStringList list;
    EXPECT_EQ(list.Add(u"b.mp3"), 0);
    EXPECT_EQ(list.Add(u"A.mp3"), 1);
    EXPECT_EQ(list.Add(u"b.mp3"), 2);  // an unsorted list keeps repeats
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.IndexOf(u"a.MP3"), 1);
    EXPECT_EQ(list.IndexOf(u"B.mp3"), 0);
    EXPECT_EQ(list.IndexOf(u"c.mp3"), -1);
    list.SetCaseSensitive(true);
    EXPECT_EQ(list.IndexOf(u"a.MP3"), -1);
    EXPECT_EQ(list.IndexOf(u"A.mp3"), 1);
}

TEST(StringListTest, SortedListKeepsOneCopyInOrder)
{
    TTntStringList list;
    list.SetSorted(true);
    list.Add(u"c");
    list.Add(u"A");
    list.Add(u"b");
    EXPECT_EQ(list.Add(u"a"), 0);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Get(0), WideString(u"A"));
    EXPECT_EQ(list.Get(1), WideString(u"b"));
    EXPECT_EQ(list.Get(2), WideString(u"c"));
    EXPECT_EQ(list.IndexOf(u"B"), 1);
    EXPECT_EQ(list.IndexOf(u"d"), -1);
}

TEST(StringListTest, IndexesOutsideTheListChangeNothing)
{
    TTntStringList list;
    list.Add(u"x");
    EXPECT_EQ(list.Get(-1), WideString());
    EXPECT_EQ(list.Get(1), WideString());
    list.Delete(5);
    list.Put(3, u"y");
    list.Insert(99, u"z");
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Get(1), WideString(u"z"));
    list.Delete(0);
    EXPECT_EQ(list.Get(0), WideString(u"z"));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(StringListTest, EveryChangeIsNotifiedAndAssignTakesOnlyTheStrings)
{
    TTntStringList list;
    int changes = 0;
    list.OnChange = [&](TObject *s) {
        EXPECT_EQ(s, &list);
        ++changes;
    };
    list.Add(u"a");
    list.Insert(0, u"b");
    list.Put(1, u"c");
    list.Delete(0);
    EXPECT_EQ(changes, 4);
    list.Put(5, u"x");     // outside: no change
    list.Delete(5);
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(list.GetText(), WideString(u"c\r\n"));

    TTntStringList source;
    source.SetSorted(true);
    source.Add(u"z");
    source.Add(u"y");
    list.SetCaseSensitive(true);
    list.Assign(&source);
    EXPECT_EQ(changes, 5);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0], WideString(u"y"));
    EXPECT_FALSE(list.GetSorted());
    EXPECT_TRUE(list.GetCaseSensitive());
    EXPECT_EQ(list[7], WideString());
    list.Clear();
    list.Clear();  // already empty: no change
    EXPECT_EQ(changes, 6);
}

namespace {

// The list's order: code unit by code unit, upper-cased as WideString does.
std::u16string Folded(const WideString &s)
{
    return s.UpperCase().str();
}

// Strings with many near-repeats: a few letter cases of the same names, some
// Latin-1 and Cyrillic letters that fold to capitals, varied lengths.
WideString RandomName(std::mt19937 &rng)
{
    static const char16_t letters[] = u"abcABC\u00e9\u00c9\u0430\u0410._ ";
    std::uniform_int_distribution<int> len(1, 6);
    std::uniform_int_distribution<int> pick(0, int(std::size(letters)) - 2);
    std::u16string s = u"/media/";
    const int n = len(rng);
    for (int i = 0; i < n; ++i)
        s += letters[pick(rng)];
    return WideString(std::move(s));
}

} // namespace

TEST(StringListTest, ManySortedAddsMatchASimpleReference)
{
    std::mt19937 rng(7);
    TTntStringList list;
    list.SetSorted(true);
    // The first string added for each folded key, in folded order.
    std::map<std::u16string, WideString> reference;
    int changes = 0;
    list.OnChange = [&](TObject *) { ++changes; };
    for (int i = 0; i < 100000; ++i) {
        const WideString s = RandomName(rng);
        const auto added = reference.emplace(Folded(s), s);
        const int index = list.Add(s);
        ASSERT_GE(index, 0);
        // The index names the string kept for that key (the first one).
        ASSERT_EQ(list[index], added.first->second) << i;
        if (i % 997 == 0) {
            ASSERT_EQ(index, int(std::distance(reference.begin(), added.first)));
        }
    }
    EXPECT_EQ(changes, int(reference.size()));  // a repeat changes nothing
    ASSERT_EQ(list.Count(), int(reference.size()));
    int i = 0;
    for (const auto &[key, first] : reference) {
        ASSERT_EQ(list.Get(i), first) << i;
        ++i;
    }
    // IndexOf finds every key in any case, and nothing else.
    i = 0;
    for (const auto &[key, first] : reference) {
        ASSERT_EQ(list.IndexOf(first.LowerCase()), i);
        ++i;
    }
    EXPECT_EQ(list.IndexOf(u"/media/zzz"), -1);
    EXPECT_EQ(list.IndexOf(u""), -1);
}

TEST(StringListTest, CaseSensitiveSortedListOrdersByCodeUnits)
{
    std::mt19937 rng(11);
    TTntStringList list;
    list.SetCaseSensitive(true);
    list.SetSorted(true);
    std::set<std::u16string> reference;
    for (int i = 0; i < 20000; ++i) {
        const WideString s = RandomName(rng);
        reference.insert(s.str());
        list.Add(s);
    }
    ASSERT_EQ(list.Count(), int(reference.size()));
    int i = 0;
    for (const std::u16string &s : reference)
        ASSERT_EQ(list.Get(i++).str(), s);
    EXPECT_EQ(list.IndexOf(u"/MEDIA/a"), -1);
}

TEST(StringListTest, EditsOfALongUnsortedListMatchAVector)
{
    std::mt19937 rng(3);
    TTntStringList list;
    std::vector<WideString> reference;
    std::uniform_int_distribution<int> op(0, 9);
    for (int step = 0; step < 30000; ++step) {
        const int size = int(reference.size());
        std::uniform_int_distribution<int> at(-2, size + 2);
        const WideString s = RandomName(rng);
        switch (op(rng)) {
        case 0:
        case 1: {
            const int index = at(rng);
            list.Insert(index, s);
            reference.insert(reference.begin() + std::clamp(index, 0, size), s);
            break;
        }
        case 2: {
            const int index = at(rng);
            list.Delete(index);
            if (index >= 0 && index < size)
                reference.erase(reference.begin() + index);
            break;
        }
        case 3: {
            const int index = at(rng);
            list.Put(index, s);
            if (index >= 0 && index < size)
                reference[size_t(index)] = s;
            break;
        }
        default:
            ASSERT_EQ(list.Add(s), size);
            reference.push_back(s);
        }
        ASSERT_EQ(list.Count(), int(reference.size()));
    }
    for (size_t i = 0; i < reference.size(); ++i)
        ASSERT_EQ(list[int(i)], reference[i]) << i;
    // IndexOf: the first string equal without regard to case.
    for (int probe = 0; probe < 200; ++probe) {
        const WideString s = RandomName(rng);
        int expected = -1;
        for (size_t i = 0; i < reference.size() && expected < 0; ++i)
            if (Folded(reference[i]) == Folded(s))
                expected = int(i);
        ASSERT_EQ(list.IndexOf(s), expected);
    }
    std::u16string text;
    for (const WideString &s : reference)
        text += s.str() + u"\r\n";
    EXPECT_EQ(list.GetText().str(), text);
}

TEST(StringListTest, SortingALongListKeepsTheFirstOfEqualStrings)
{
    // Each of 1000 names three times, in three letter cases.
    static const char *const cases[] = {"item", "ITEM", "Item"};
    TTntStringList list;
    for (int i = 0; i < 3000; ++i)
        list.Add(WideString(std::string(cases[i % 3]) + std::to_string(i % 1000)));
    list.SetSorted(true);
    ASSERT_EQ(list.Count(), 1000);
    // The string added first for each name stays.
    EXPECT_EQ(list.IndexOf(u"ITEM0"), 0);
    EXPECT_EQ(list.Get(0), WideString(u"item0"));
    EXPECT_EQ(list.Get(list.IndexOf(u"item1")), WideString(u"ITEM1"));
    EXPECT_EQ(list.Get(list.IndexOf(u"item5")), WideString(u"Item5"));
    // Put into a sorted list: the earlier of two equal strings stays.
    list.Put(list.IndexOf(u"item4"), u"iTem5");  // before "Item5": replaces it
    EXPECT_EQ(list.Count(), 999);
    EXPECT_EQ(list.Get(list.IndexOf(u"ITEM5")), WideString(u"iTem5"));
    EXPECT_EQ(list.IndexOf(u"item4"), -1);
    list.Put(list.IndexOf(u"item6"), u"iTEM2");  // after "Item2": dropped
    EXPECT_EQ(list.Count(), 998);
    EXPECT_EQ(list.Get(list.IndexOf(u"item2")), WideString(u"Item2"));
    EXPECT_EQ(list.IndexOf(u"item6"), -1);
    // Deleting every string one by one from the front empties it in order.
    WideString previous;
    while (list.Count() > 0) {
        const WideString first = list[0];
        if (!previous.IsEmpty()) {
            ASSERT_GT(Folded(first), Folded(previous));
        }
        previous = first;
        list.Delete(0);
    }
    EXPECT_EQ(list.Get(0), WideString());
}
