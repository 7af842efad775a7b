// The class library's image list: pictures of one size, kept by index.
#pragma once

#include "classes.h"
#include "graphics.h"

#include <memory>
#include <vector>

class TImageList : public TComponent {
public:
    explicit TImageList(TComponent *Owner);
    ~TImageList() override;
    AnsiString ClassName() const override { return "TImageList"; }

    int Width = 16;
    int Height = 16;
    int Count() const { return int(m_images.size()); }
    // Appends a copy of Image; returns its index (-1 for a null or empty picture).
    int Add(const TBitmap *Image);
    void Clear() { m_images.clear(); }
    // Copies picture Index into Image; false (Image untouched) outside the list.
    bool GetBitmap(int Index, TBitmap *Image) const;

private:
    std::vector<std::unique_ptr<TBitmap>> m_images;
};
