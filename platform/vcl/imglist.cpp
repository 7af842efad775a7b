/*
 * Keeps a TBitmap of its own for each added picture, indexed from 0 in the order of Add.
 */
#include "imglist.h"

#include <QImage>

TImageList::TImageList(TComponent *Owner) : TComponent(Owner) {}
TImageList::~TImageList() = default;

int TImageList::Add(const TBitmap *Image)
{
    // A null or empty picture adds nothing, so each index refers to a picture.
    if (!Image || Image->Empty())
        return -1;
    auto copy = std::make_unique<TBitmap>();
    copy->SetImage(Image->Image());
    m_images.push_back(std::move(copy));
    return Count() - 1;
}

bool TImageList::GetBitmap(int Index, TBitmap *Image) const
{
    if (!Image || Index < 0 || Index >= Count())
        return false;
    Image->SetImage(m_images[size_t(Index)]->Image());
    return true;
}
