// The on/off editor of the device settings ("Loud-speaker", "Headphones",
// "Monochrome", "Locking", "PreventPowerOff", "Continue", "Repeat",
// "Remote Sensing parameters").
#pragma once

#include "../platform/vcl/ustring.h"

class TTableOfContents;

class TFrameSettingsEditorBoolean {
public:
    // Whether the named item holds its default in AContents' record; true
    // for a name this editor does not know and without a record.
    static bool IsDefaultValue(const WideString &AItemName, TTableOfContents *AContents);
};
