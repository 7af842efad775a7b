// Language identifiers of the user and their names.
//
// Stands in for the system's locale table: Windows language identifiers
// (LANGID, e.g. 0x0809 for English (United Kingdom)) with their native and
// English names, from a table of our own. The user's language comes from the
// POSIX locale settings (LC_ALL, LC_MESSAGES, LANG).
#pragma once

#include "../vcl/ustring.h"

#include <cstdint>

using LANGID = uint16_t;

namespace locale_table {

// The user's default language identifier; 0 when the locale names a
// language the table does not know. The "C" and "POSIX" locales count as
// English (United States).
LANGID UserDefaultLangID();
// The identifier for a POSIX locale name such as "fr_BE.UTF-8" or "de";
// 0 when unknown. A language without a country takes its main country.
LANGID LangIDFromLocaleName(const std::string &name);

// True when the table knows the identifier.
bool IsKnownLanguage(uint32_t id);
// The language's name in itself ("français"); "" when unknown.
WideString NativeLanguageName(uint32_t id);
// The language and country in English ("French (Belgium)"); "" when unknown.
WideString LanguageName(uint32_t id);

} // namespace locale_table
