#include "settingsdefaults.h"

#include "../nativerecords.h"

bool IsComboBoxItemDefault(const WideString &AItemName, TTableOfContents *AContents)
{
    if (!AContents)
        return true;
    const TTableOfContentsRecord &r = *AContents->Record;
    if (AItemName == u"Group")
        return r.RemoteControlChannel == 0;
    if (AItemName == u"OutOfChargerPowerStateMode")
        return r.OutOfChargerState == 0;
    if (AItemName == u"TriggerType")
        return r.RemoteControlType == 0;
    if (AItemName == u"SMPTE")
        return r.SMPTEMode == 0 && r.GlobalSMPTEOffset == 0;
    // "Anti-Theft" is edited by the slider editor in the settings table; the
    // alarm trigger test stays here for callers that ask this editor.
    if (AItemName == u"Anti-Theft")
        return r.AntitheftDevice == 0;
    return true;
}
