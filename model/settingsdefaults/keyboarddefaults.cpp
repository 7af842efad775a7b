#include "settingsdefaults.h"

#include "../nativerecords.h"

bool IsKeyboardItemDefault(const WideString &, TTableOfContents *AContents)
{
    if (!AContents)
        return true;
    const TTableOfContentsRecord &r = *AContents->Record;
    // Only the product-5 map is a default; other products never count as one.
    if (r.Product != 5)
        return false;
    for (int slot = 0; slot < TTableOfContents::KeyMapSize; ++slot) {
        const char code = TTableOfContents::ProductKeyMap[slot];
        if (code != 0 && r.KeyMap[slot] != code)
            return false;
    }
    return true;
}
