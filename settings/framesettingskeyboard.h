// The keypad-map editor ("Keys mapping").
#pragma once

#include "../platform/vcl/ustring.h"

class TTableOfContents;

class TFrameSettingsEditorKeyboard {
public:
    // True when the record is for product 5 and every slot the product map
    // enables holds the product map's code (disabled slots are not
    // compared); false for any other product. True without a record.
    static bool IsDefaultValue(const WideString &AItemName, TTableOfContents *AContents);
};
