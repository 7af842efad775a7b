// The list editor of "Group", "OutOfChargerPowerStateMode", "TriggerType"
// and "SMPTE".
#pragma once

#include "../platform/vcl/ustring.h"

class TTableOfContents;

class TFrameSettingsEditorComboBox {
public:
    // Whether the named item holds its default in AContents' record; true
    // for a name this editor does not know and without a record.
    static bool IsDefaultValue(const WideString &AItemName, TTableOfContents *AContents);
};
