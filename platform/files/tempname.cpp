/*
 * Shortens a file name for temporary names without splitting UTF-8 characters.
 */
#include "tempname.h"

#include "platform/vcl/utf8units.h"

std::string TemporaryNameStart(const std::string &Name)
{
    return Name.substr(0, Utf8CutLength(Name, kTemporaryNameStart));
}
