/*
 * Tells for each slider item whether its record field holds the fixed value tested here; a name
 * not listed, or no contents, counts as default.
 */
#include "settingsdefaults.h"

#include "../nativerecords.h"

bool IsTrackBarItemDefault(const WideString &AItemName, TTableOfContents *AContents)
{
    if (!AContents)
        return true;
    const TTableOfContentsRecord &r = *AContents->Record;
    if (AItemName == u"Volume")
        return r.DefaultVolume == 25;
    if (AItemName == u"Contrast")
        return r.ContrastLevel == 50;
    if (AItemName == u"Scrolling speed")
        return r.TitleScrollSpeed == 12;
    if (AItemName == u"Backlight")
        return r.BacklightDurationIdle == 3000;
    // Both the duration and the alarm device must be 0.
    if (AItemName == u"Anti-Theft")
        return r.Anti_Theft_Duration == 0 && r.AntitheftDevice == 0;
    if (AItemName == u"Auto Shut Off")
        return r.AutoShutOffDelay == 0;
    return true;
}
