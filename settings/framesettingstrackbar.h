// The slider editor of the numeric device settings ("Volume", "Contrast",
// "Scrolling speed", "Backlight", "Auto Shut Off", "Anti-Theft").
#pragma once

#include "../platform/vcl/ustring.h"

class TTableOfContents;

class TFrameSettingsEditorTrackBar {
public:
    // Whether the named item holds its default in AContents' record; true
    // for a name this editor does not know and without a record.
    static bool IsDefaultValue(const WideString &AItemName, TTableOfContents *AContents);
};
