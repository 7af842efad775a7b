/*
 * Maps POSIX locale names to Windows language identifiers, and those identifiers to native and
 * English names, using one fixed table. LangIDFromLocaleName drops the encoding and modifier from
 * a name. It then tries an exact case-insensitive match, and after that a match on the language
 * alone. UserDefaultLangID passes it the first locale variable that is set. The name functions
 * look identifiers up with find and return an empty WideString when nothing matches. Row order
 * matters, because the fallback for a language with no country is its earliest row.
 */
#include "locale.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace locale_table {

namespace {

struct Language {
    // Compared against a uint32_t in find, so an identifier that does not fit in 16 bits never
    // matches a row.
    LANGID id;
    const char *posix;   // language_COUNTRY
    const char *native;  // UTF-8
    const char *english;
};

// The first row of a language is its main country, taken for a locale name
// without country.
const Language s_languages[] = {
    {0x0409, "en_US", "English", "English (United States)"},
    {0x0809, "en_GB", "English", "English (United Kingdom)"},
    {0x0C09, "en_AU", "English", "English (Australia)"},
    {0x1009, "en_CA", "English", "English (Canada)"},
    {0x1409, "en_NZ", "English", "English (New Zealand)"},
    {0x1809, "en_IE", "English", "English (Ireland)"},
    {0x040C, "fr_FR", "français", "French (France)"},
    {0x080C, "fr_BE", "français", "French (Belgium)"},
    {0x0C0C, "fr_CA", "français", "French (Canada)"},
    {0x100C, "fr_CH", "français", "French (Switzerland)"},
    {0x140C, "fr_LU", "français", "French (Luxembourg)"},
    {0x0407, "de_DE", "Deutsch", "German (Germany)"},
    {0x0807, "de_CH", "Deutsch", "German (Switzerland)"},
    {0x0C07, "de_AT", "Deutsch", "German (Austria)"},
    {0x1007, "de_LU", "Deutsch", "German (Luxembourg)"},
    {0x0410, "it_IT", "italiano", "Italian (Italy)"},
    {0x0810, "it_CH", "italiano", "Italian (Switzerland)"},
    {0x0C0A, "es_ES", "español", "Spanish (Spain)"},
    {0x080A, "es_MX", "español", "Spanish (Mexico)"},
    {0x2C0A, "es_AR", "español", "Spanish (Argentina)"},
    {0x0403, "ca_ES", "català", "Catalan (Catalan)"},
    {0x042D, "eu_ES", "euskara", "Basque (Basque)"},
    {0x0456, "gl_ES", "galego", "Galician (Galician)"},
    {0x0816, "pt_PT", "português", "Portuguese (Portugal)"},
    {0x0416, "pt_BR", "português", "Portuguese (Brazil)"},
    {0x0413, "nl_NL", "Nederlands", "Dutch (Netherlands)"},
    {0x0813, "nl_BE", "Nederlands", "Dutch (Belgium)"},
    {0x0406, "da_DK", "dansk", "Danish (Denmark)"},
    {0x041D, "sv_SE", "svenska", "Swedish (Sweden)"},
    {0x0414, "nb_NO", "norsk (bokmål)", "Norwegian, Bokmål (Norway)"},
    {0x040B, "fi_FI", "suomi", "Finnish (Finland)"},
    {0x040F, "is_IS", "íslenska", "Icelandic (Iceland)"},
    {0x0415, "pl_PL", "polski", "Polish (Poland)"},
    {0x0405, "cs_CZ", "čeština", "Czech (Czech Republic)"},
    {0x041B, "sk_SK", "slovenčina", "Slovak (Slovakia)"},
    {0x0424, "sl_SI", "slovenščina", "Slovenian (Slovenia)"},
    {0x041A, "hr_HR", "hrvatski", "Croatian (Croatia)"},
    {0x040E, "hu_HU", "magyar", "Hungarian (Hungary)"},
    {0x0418, "ro_RO", "română", "Romanian (Romania)"},
    {0x0402, "bg_BG", "български", "Bulgarian (Bulgaria)"},
    {0x0408, "el_GR", "Ελληνικά", "Greek (Greece)"},
    {0x0419, "ru_RU", "русский", "Russian (Russia)"},
    {0x0422, "uk_UA", "українська", "Ukrainian (Ukraine)"},
    {0x0425, "et_EE", "eesti", "Estonian (Estonia)"},
    {0x0426, "lv_LV", "latviešu", "Latvian (Latvia)"},
    {0x0427, "lt_LT", "lietuvių", "Lithuanian (Lithuania)"},
    {0x041F, "tr_TR", "Türkçe", "Turkish (Turkey)"},
    {0x0401, "ar_SA", "العربية", "Arabic (Saudi Arabia)"},
    {0x040D, "he_IL", "עברית", "Hebrew (Israel)"},
    {0x0439, "hi_IN", "हिंदी", "Hindi (India)"},
    {0x041E, "th_TH", "ไทย", "Thai (Thailand)"},
    {0x042A, "vi_VN", "Tiếng Việt", "Vietnamese (Vietnam)"},
    {0x0421, "id_ID", "Bahasa Indonesia", "Indonesian (Indonesia)"},
    {0x043E, "ms_MY", "Bahasa Melayu", "Malay (Malaysia)"},
    {0x0411, "ja_JP", "日本語", "Japanese (Japan)"},
    {0x0412, "ko_KR", "한국어", "Korean (Korea)"},
    {0x0804, "zh_CN", "中文(简体)", "Chinese (Simplified, PRC)"},
    {0x0404, "zh_TW", "中文(繁體)", "Chinese (Traditional, Taiwan)"},
    {0x0C04, "zh_HK", "中文(繁體)", "Chinese (Traditional, Hong Kong S.A.R.)"},
};

// Linear scan that returns the first row with this identifier, or nullptr when none has it.
const Language *find(uint32_t id)
{
    for (const auto &l : s_languages)
        if (l.id == id)
            return &l;
    return nullptr;
}

} // namespace

// For example, "fr_BE.UTF-8@euro" is cut at the '.' to "fr_BE". A name with neither '.' nor '@'
// gives npos, so it is kept whole. An empty name leaves base empty, matches nothing and returns 0.
LANGID LangIDFromLocaleName(const std::string &name)
{
    // "fr_BE.UTF-8@euro" -> "fr_BE"
    std::string base = name.substr(0, name.find_first_of(".@"));
    // Checked before the hyphen rewrite, and only the exact, case-sensitive spellings "C" and
    // "POSIX" count.
    if (base == "C" || base == "POSIX")
        return 0x0409;
    // Lets a tag such as "pt-BR" match the row "pt_BR".
    for (auto &c : base)
        if (c == '-')
            c = '_';
    // Case-insensitive, so "EN_gb" finds 0x0809.
    for (const auto &l : s_languages)
        if (::strcasecmp(l.posix, base.c_str()) == 0)
            return l.id;
    // "de" has no '_' and is kept whole, while "de_XX" becomes "de". A base starting with '_'
    // gives an empty lang.
    const std::string lang = base.substr(0, base.find('_'));
    if (lang.empty())
        return 0;
    // Requiring '_' right after the prefix keeps "e" from matching "en_US". The index stays in
    // bounds: when lang is longer than posix, strncasecmp already differs at posix's terminator
    // and the && stops. For "de", the earliest row wins, which is de_DE (0x0407).
    for (const auto &l : s_languages)
        if (::strncasecmp(l.posix, lang.c_str(), lang.size()) == 0 && l.posix[lang.size()] == '_')
            return l.id;
    return 0;
}

LANGID UserDefaultLangID()
{
    // Precedence runs LC_ALL, then LC_MESSAGES, then LANG. The first non-empty variable decides,
    // even when its value is unknown and yields 0, because later variables are not tried.
    for (const char *var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char *v = std::getenv(var);
        if (v && *v)
            return LangIDFromLocaleName(v);
    }
    // With no variable set, or all of them empty, the result is English (United States).
    return 0x0409;
}

bool IsKnownLanguage(uint32_t id) { return find(id) != nullptr; }

// Converts the table's UTF-8 text. An unknown identifier gives an empty string, not an error.
WideString NativeLanguageName(uint32_t id)
{
    const Language *l = find(id);
    return l ? WideString::FromUtf8(l->native) : WideString();
}

WideString LanguageName(uint32_t id)
{
    const Language *l = find(id);
    return l ? WideString::FromUtf8(l->english) : WideString();
}

} // namespace locale_table
