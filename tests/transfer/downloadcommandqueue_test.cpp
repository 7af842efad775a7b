/*
 * Checks the download command queue and its items. An item keeps only the low bits of its kind and
 * keeps empty texts empty. The queue returns items in the order they were pushed, keeps
 * duplicates, ignores a null Add and leaves each popped item for its caller to delete.
 */
#include "transfer/downloadcommandqueue.h"

#include <gtest/gtest.h>

TEST(DownloadCommandQueue, ItemKeepsLowKindBitsAndEmptyTextsAsNone)
{
    // The kind 0x102 reads back as 2, with the 0x100 bit dropped.
    TDownloadCommandItem item(0x102, WideString(), u"/card/app");
    EXPECT_EQ(item.GetKind(), 2);
    EXPECT_EQ(item.GetSource(), WideString());
    EXPECT_EQ(item.GetTarget(), WideString(u"/card/app"));
    TDownloadCommandItem other(dcRunProgram, u"Explorer.exe", WideString());
    EXPECT_EQ(other.GetSource(), WideString(u"Explorer.exe"));
    EXPECT_EQ(other.GetTarget(), WideString());
}

TEST(DownloadCommandQueue, FirstInFirstOutWithNothingMerged)
{
    TDownloadCommandQueue q;
    q.Push(dcCreateDirectory, WideString(), u"/a/");
    q.Push(dcCopyFile, u"/x.mp3", u"/a/x.mp3");
    q.Push(dcCopyFile, u"/x.mp3", u"/a/x.mp3");  // the same twice stays twice
    q.Add(nullptr);                                // ignored
    q.Add(new TDownloadCommandItem(dcExportConfiguration, WideString(), u"/a/app"));
    ASSERT_EQ(q.Count(), 4);
    const int kinds[] = {dcCreateDirectory, dcCopyFile, dcCopyFile, dcExportConfiguration};
    for (int k : kinds) {
        TDownloadCommandItem *item = nullptr;
        ASSERT_TRUE(q.Pop(&item));
        EXPECT_EQ(item->GetKind(), k);
        delete item;
    }
    // A failed Pop leaves the caller's pointer as it was, shown by a sentinel value that is never
    // dereferenced.
    TDownloadCommandItem *untouched = reinterpret_cast<TDownloadCommandItem *>(0x1234);
    EXPECT_FALSE(q.Pop(&untouched));
    EXPECT_EQ(untouched, reinterpret_cast<TDownloadCommandItem *>(0x1234));
    EXPECT_FALSE(q.Pop(nullptr));
}

TEST(DownloadCommandQueue, ClearDeletesEverythingAndStaysUsable)
{
    TDownloadCommandQueue q;
    for (int i = 0; i < 1000; ++i)
        q.Push(dcCopyFile, u"s", u"t");
    // Clear empties a thousand queued items, and the queue still takes pushes afterwards.
    q.Clear();
    EXPECT_EQ(q.Count(), 0);
    TDownloadCommandItem *item = nullptr;
    EXPECT_FALSE(q.Pop(&item));
    q.Push(dcRunProgram, u"Explorer.exe", u"/out");
    ASSERT_TRUE(q.Pop(&item));
    EXPECT_EQ(item->GetTarget(), WideString(u"/out"));
    delete item;
}
