#include "settingsdefaults.h"

#include "../nativerecords.h"

bool IsBooleanItemDefault(const WideString &AItemName, TTableOfContents *AContents)
{
    if (!AContents)
        return true;
    const TTableOfContentsRecord &r = *AContents->Record;
    if (AItemName == u"Loud-speaker")
        return r.MuteLoudspeaker == 0;
    if (AItemName == u"Headphones")
        return r.MuteHeadphones == 0 && r.JackDetection == 19;
    if (AItemName == u"Locking")
        return r.KeyboardLock == 0;
    if (AItemName == u"Monochrome")
        return r.DisplayMonochrome == 0;
    if (AItemName == u"Continue")
        return r.ContinuePlay == 0;
    if (AItemName == u"Repeat")
        return r.RepeatPlay == 0;
    if (AItemName == u"Remote Sensing parameters")
        return r.RemoteSendingRF == 0 && r.RemoteSendingIR == 0 && r.FadeOutDuration == 1500;
    if (AItemName == u"PreventPowerOff")
        return r.PreventPowerOff == 0;
    // Anti-theft by radio and by infrared have no row of their own in the
    // settings table, but keep their tests for callers that name them.
    if (AItemName == u"Anti-Theft RF")
        return r.AntiTheftRF == 0;
    if (AItemName == u"Anti-Theft IR")
        return r.AntiTheftIR == 0;
    return true;
}
