// The editor of the custom start-up media ("Custom Logo"): logo, video,
// subtitle and jingle.
#pragma once

#include "../platform/vcl/ustring.h"

class TTableOfContents;

class TFrameSettingsEditorLogo {
public:
    // True when no custom medium is flagged in AContents' record (the item
    // name is not looked at); true without a record.
    static bool IsDefaultValue(const WideString &AItemName, TTableOfContents *AContents);
};
