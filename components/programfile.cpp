/*
 * Resolves picture and sound names to host paths, expanding a leading ".\" to the program's
 * folder, and plays click sounds from such names.
 */
#include "programfile.h"

#include "platform/files/hostpath.h"
#include "platform/sound/sound.h"

std::string ResolveProgramRelativeName(const WideString &Name)
{
    if (Name.IsEmpty())
        return {};
    // WideString indexes from 1: for ".\a.wav" (length 7), SubString(3, 5) gives "a.wav".
    if (Name[1] == u'.' && Name[2] == u'\\')
        return hostpath::ProgramFile(hostpath::ToHost(Name.SubString(3, Name.Length() - 2)));
    return hostpath::ToHost(Name);
}

void PlayClickSound(const WideString &Name)
{
    if (Name.IsEmpty())
        return;
    sndPlaySound(hostpath::FromHost(ResolveProgramRelativeName(Name)), SND_ASYNC | SND_NODEFAULT);
}
