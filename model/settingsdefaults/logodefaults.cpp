/*
 * The custom start-up media count as default only when the jingle, logo, video and subtitle fields
 * are all 0.
 */
#include "settingsdefaults.h"

#include "../nativerecords.h"

bool IsLogoItemDefault(const WideString &, TTableOfContents *AContents)
{
    if (!AContents)
        return true;
    const TTableOfContentsRecord &r = *AContents->Record;
    return r.CustomJingle == 0 && r.CustomLogo == 0 && r.CustomVideo == 0 && r.CustomSubtitle == 0;
}
