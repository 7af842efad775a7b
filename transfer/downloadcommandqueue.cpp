/*
 * Keeps the transfer commands as owned raw pointers in a deque. Push builds an item and hands it
 * to Add, and Pop moves the front item out to the caller. Clear pops and deletes items until the
 * queue is empty, and the destructor relies on it.
 */
#include "downloadcommandqueue.h"

#include <algorithm>

namespace {

// An empty text becomes a null pointer, so the item holds no buffer for it; any other text is
// copied with a closing zero.
std::unique_ptr<char16_t[]> CopyText(const WideString &Text)
{
    if (Text.IsEmpty())
        return nullptr;
    const std::u16string &s = Text.str();
    auto copy = std::make_unique<char16_t[]>(s.size() + 1);
    std::copy(s.begin(), s.end(), copy.get());
    copy[s.size()] = 0;
    return copy;
}

WideString FromText(const std::unique_ptr<char16_t[]> &Text)
{
    // A null buffer reads back as an empty WideString.
    return Text ? WideString(std::u16string(Text.get())) : WideString();
}

} // namespace

TDownloadCommandItem::TDownloadCommandItem(int Kind, const WideString &Source, const WideString &Target)
    : m_kind(uint8_t(Kind & 0xFF)), m_source(CopyText(Source)), m_target(CopyText(Target))
{
}

TDownloadCommandItem::~TDownloadCommandItem() = default;

WideString TDownloadCommandItem::GetSource() const
{
    return FromText(m_source);
}

WideString TDownloadCommandItem::GetTarget() const
{
    return FromText(m_target);
}

TDownloadCommandQueue::TDownloadCommandQueue() = default;

TDownloadCommandQueue::~TDownloadCommandQueue()
{
    Clear();
}

void TDownloadCommandQueue::Push(int Kind, const WideString &Source, const WideString &Target)
{
    Add(new TDownloadCommandItem(Kind, Source, Target));
}

void TDownloadCommandQueue::Add(TDownloadCommandItem *Item)
{
    if (Item)
        m_items.push_back(Item);
}

bool TDownloadCommandQueue::Pop(TDownloadCommandItem **Item)
{
    if (!Item || m_items.empty())
        return false;
    *Item = m_items.front();
    m_items.pop_front();
    // Add refuses null, so a popped item is never null; this is true whenever the queue held one,
    // and Clear's loop ends only when the queue is empty.
    return *Item != nullptr;
}

void TDownloadCommandQueue::Clear()
{
    TDownloadCommandItem *item = nullptr;
    while (Pop(&item))
        delete item;
}
