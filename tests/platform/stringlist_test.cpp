#include "platform/vcl/stringlist.h"

#include <gtest/gtest.h>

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
