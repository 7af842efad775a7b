#include "platform/vcl/stringlist.h"
#include "platform/vcl/strings.h"

#include <gtest/gtest.h>

#include <type_traits>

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
