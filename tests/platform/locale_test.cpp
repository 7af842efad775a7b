/*
 * Checks the locale table against fixed cases. Locale names, with or without territory, codeset or
 * modifier and with "-" or "_", map to language identifiers: C, POSIX and C.UTF-8 give 0x0409, and
 * unknown or empty names give 0.
 */
#include "platform/locale/locale.h"

#include <gtest/gtest.h>

TEST(LocaleTableTest, LocaleNamesGiveWindowsLanguageIdentifiers)
{
    struct Case {
        const char *name;
        LANGID id;
    } cases[] = {
        {"en_GB.UTF-8", 0x0809}, {"fr_BE.UTF-8@euro", 0x080C}, {"de_AT", 0x0C07}, {"fr", 0x040C},
        {"pt-BR", 0x0416},       {"C", 0x0409},                {"POSIX", 0x0409}, {"C.UTF-8", 0x0409},
        {"xx_YY", 0},            {"", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(locale_table::LangIDFromLocaleName(c.name), c.id) << c.name;
}

TEST(LocaleTableTest, NamesOfKnownAndUnknownLanguages)
{
    EXPECT_EQ(locale_table::NativeLanguageName(0x040C).ToUtf8(), "français");
    EXPECT_EQ(locale_table::LanguageName(0x080C).ToUtf8(), "French (Belgium)");
    EXPECT_FALSE(locale_table::IsKnownLanguage(0x7777));
    // An identifier the table does not know gives an empty native name rather than raising.
    EXPECT_TRUE(locale_table::NativeLanguageName(0x7777).IsEmpty());
}
