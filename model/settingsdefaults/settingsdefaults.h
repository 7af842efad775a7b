// Whether an item of the device settings holds its default, one test per
// kind of editor that edits such items (TSettingsEditorKind in
// calyrasettings.h). Each reads only the record of AContents, compares the
// item name exactly as it stands in SettingsItems, and answers true without
// a record. The settings editors' static IsDefaultValue members answer
// through these.
#pragma once

#include "../../platform/vcl/ustring.h"

class TTableOfContents;

// The slider items ("Volume", "Contrast", "Scrolling speed", "Backlight",
// "Anti-Theft", "Auto Shut Off"); true for any other name.
bool IsTrackBarItemDefault(const WideString &AItemName, TTableOfContents *AContents);
// The check-box items, and "Anti-Theft RF" and "Anti-Theft IR", which have no
// row of their own; true for any other name.
bool IsBooleanItemDefault(const WideString &AItemName, TTableOfContents *AContents);
// True when no custom start-up medium is flagged; the name is not looked at.
bool IsLogoItemDefault(const WideString &AItemName, TTableOfContents *AContents);
// "Auto-play" and "Main-stream"; true for any other name.
bool IsIntegerItemDefault(const WideString &AItemName, TTableOfContents *AContents);
// The list items, and the alarm trigger of "Anti-Theft"; true for any other
// name.
bool IsComboBoxItemDefault(const WideString &AItemName, TTableOfContents *AContents);
// A product-5 record whose keys with a default function hold it; the name is
// not looked at.
bool IsKeyboardItemDefault(const WideString &AItemName, TTableOfContents *AContents);
