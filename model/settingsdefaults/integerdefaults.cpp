/*
 * Auto-play and Main-stream hold their default when their code in the record is 0; other names and
 * no contents count as default.
 */
#include "settingsdefaults.h"

#include "../nativerecords.h"

bool IsIntegerItemDefault(const WideString &AItemName, TTableOfContents *AContents)
{
    if (!AContents)
        return true;
    const TTableOfContentsRecord &r = *AContents->Record;
    if (AItemName == u"Auto-play")
        return r.AutoPlayPOICode == 0;
    if (AItemName == u"Main-stream")
        return r.MainStreamCode == 0;
    return true;
}
