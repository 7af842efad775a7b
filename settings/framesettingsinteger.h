// The button-number editor of "Auto-play" and "Main-stream".
#pragma once

#include "../platform/vcl/ustring.h"

class TTableOfContents;

class TFrameSettingsEditorInteger {
public:
    // Whether the named item holds its default in AContents' record; true
    // for a name this editor does not know and without a record.
    static bool IsDefaultValue(const WideString &AItemName, TTableOfContents *AContents);
};
