// The program's translation engine: user-interface texts by section and key
// from the current language pack. The global TranslationEngine is created by
// the main window before any project or frame text exists.
//
// A language pack is the text file <Folder>/<identifier>.txt, the identifier
// being "0x" and four hexadecimal digits of a Windows language identifier
// ("0x0809" is the fallback). Each entry is a line "section::key=text";
// "||" in a text stands for a line break.
#pragma once

#include "../platform/vcl/classes.h"

#include <memory>
#include <string>
#include <vector>

class TControl;
class TMenuItem;

// The lines of a language pack as the engine reads and writes them.
namespace languagepack {
// Decodes a pack file's bytes: UTF-16 of either byte order or UTF-8 after
// their byte-order mark, else 8-bit text (UTF-8, the program's code page).
// Lines end at CR LF, CR, LF or U+2028; a line end at the very end adds no
// empty line.
std::vector<WideString> Decode(const std::string &bytes);
// The engine's own form: UTF-16 little-endian with the mark, every line
// ended by CR LF.
std::string Encode(const std::vector<WideString> &lines);
// Sorts whole lines without regard to case (per UTF-16 unit).
void Sort(std::vector<WideString> &lines);
} // namespace languagepack

class TTranslationEngine : public TObject {
public:
    // An engine without packs: every text is its key (tests derive doubles).
    TTranslationEngine() = default;
    // Scans Folder for packs and selects Language; an empty Language is the
    // user's language ("0x" + four upper-case hexadecimal digits), or
    // "0x0809" when that is unknown. Ends on a language that has a pack,
    // else on "0x0809".
    TTranslationEngine(const WideString &AppName, const WideString &Folder, const WideString &Language);
    ~TTranslationEngine() override;
    AnsiString ClassName() const override { return "TTranslationEngine"; }

    // Rebuilds the list of packs from the folder and settles the current
    // language on one of them ("0x0809" when there is none).
    void ScanLanguages();
    int GetLanguageCount() const { return int(m_languages.size()); }
    // The identifier at Index, "" outside the list.
    WideString GetLanguage(int Index) const;
    // Makes Language current when it has a pack (true), and drops the loaded
    // pack so that the next request reads the file again. Otherwise the
    // current language becomes the last pack of the same primary language
    // (the last two hexadecimal digits), if any, and the result is false.
    bool SelectLanguage(const WideString &Language);
    WideString GetCurrentLanguage() const { return m_currentLanguage; }
    // The language last asked for, "0x0809" when none; names the help file.
    WideString GetHelpLanguage() const;
    // "native name - English name" of the pack at Index; the identifier
    // itself when the language is unknown; "" outside the list.
    WideString GetLanguageDisplayName(int Index) const;
    // In record-missing mode a key the pack lacks is appended to the pack
    // file as "***MISSING***" + key, and that text is returned.
    void SetRecordMissing(bool Value) { m_recordMissing = Value; }
    bool GetRecordMissing() const { return m_recordMissing; }

    // The text stored under Section + "::" + Key (Key alone for an empty
    // section), "||" turned into CR LF; "" when the pack lacks the key.
    // Without a pack file, for an empty key or after any error the key
    // itself is returned. Never throws.
    virtual WideString Translate(const WideString &Section, const WideString &Key);
    // Translates Control (null: Root) and every child control by name. A null
    // Root does nothing. The main form's own caption is left alone.
    virtual void TranslateComponent(TComponent *Root, TControl *Control = nullptr);
    // The names of the control's parents, outermost first, joined by "::";
    // "" without parent.
    static WideString GetSectionPath(TControl *Control);
    // Sets the caption of Item and of every item below it to the text of
    // Section and the item's name, whatever that text is (so without a pack
    // an item shows its name). A separator ("-") is left alone with its
    // sub-items; a null Item or an empty Section does nothing. Menus are
    // not reached by TranslateComponent: their callers translate them when
    // they open.
    void TranslateMenuItem(const WideString &Section, TMenuItem *Item);

    const WideString &GetFolder() const { return m_folder; }
    const WideString &GetAppName() const { return m_appName; }

private:
    std::string packPath() const;
    void setCurrentLanguage(const WideString &Language);
    bool loadPack(const std::string &path);
    void savePack(const std::string &path);

    WideString m_appName;
    WideString m_folder;
    WideString m_currentLanguage;
    WideString m_requestedLanguage;
    std::vector<WideString> m_languages;  // sorted without regard to case
    std::unique_ptr<std::vector<WideString>> m_pack;
    std::vector<WideString> m_packNames;  // upper-cased names of m_pack's lines
    bool m_recordMissing = false;
};

extern TTranslationEngine *TranslationEngine;

// TranslationEngine->Translate(Section, Key), or Key itself while no engine
// exists (early start-up, tools and tests without a shell).
WideString TranslateText(const WideString &Section, const WideString &Key);
// TranslateText for the few texts that speak of "||" itself (how a message
// writes its line breaks): the bars show as the pack writes them, not as a
// line break. A line of the pack holds no line end of its own, so each CR LF
// of the translation was a "||" of the pack.
WideString TranslateTextKeepingBars(const WideString &Section, const WideString &Key);

// Each character from 1 to 127 as it is, every other one as "&#" + its code
// + ";" (a surrogate pair as the one character it encodes).
AnsiString HtmlEncodeNonAscii(const WideString &Text);
