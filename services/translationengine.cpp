/*
 * Implements the language-pack engine and its free helpers. A pack file is decoded into lines,
 * found by case-insensitive name and, when lines are purged or missing keys recorded, sorted,
 * encoded and rewritten whole. The engine keeps the folder's pack list and the current language.
 * That language's pack is read lazily by the first Translate and kept, with a parallel list of
 * upper-cased names, until SelectLanguage or a change through setCurrentLanguage drops it. Each
 * Translate first checks that the pack file still exists, and an exception from reading or writing
 * ends in the key being returned.
 */
#include "translationengine.h"

#include "../platform/files/hostpath.h"
#include "../platform/files/safefile.h"
#include "../platform/locale/locale.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

// Null until an engine is installed; TranslateText checks it on every call.
TTranslationEngine *TranslationEngine = nullptr;

WideString TranslateText(const WideString &Section, const WideString &Key)
{
    return TranslationEngine ? TranslationEngine->Translate(Section, Key) : Key;
}

WideString TranslateTextKeepingBars(const WideString &Section, const WideString &Key)
{
    std::u16string text = TranslateText(Section, Key).str();
    // "||" has the same length as CR LF, so the next search can start just past the replacement;
    // "a\r\nb\r\n" becomes "a||b||".
    for (size_t at = text.find(u"\r\n"); at != std::u16string::npos; at = text.find(u"\r\n", at + 2))
        text.replace(at, 2, u"||");
    return WideString(std::move(text));
}

namespace {

// Used when the user's language is unknown, when no pack matches and as the help language when
// none was asked for.
const char16_t *const kFallbackLanguage = u"0x0809";
// loadPack drops hint lines holding "->Hint=***MISS", a prefix of this marker, so recorded missing
// hints do not survive a reload.
const char16_t *const kMissing = u"***MISSING***";

// Whole strings are upper-cased and compared, so "0x0c09" and "0x0C09" are the same identifier.
bool sameNoCase(const WideString &a, const WideString &b) { return a.UpperCase() == b.UpperCase(); }

// The name part of a pack line (before its first "="), upper-cased; a line
// without "=" gets a name that no request can have.
WideString upperName(const WideString &line)
{
    // Pos is 1-based and gives 0 when absent: "Main::Ok=OK" has "=" at 9, so the name is the first
    // 8 units, "MAIN::OK".
    const int eq = line.Pos(u"=");
    // Translate never searches for a name holding "=", so this marker matches no request.
    if (eq == 0)
        return WideString(u"=");
    return line.SubString(1, eq - 1).UpperCase();
}

std::string readFile(const std::string &path)
{
    struct stat st;
    // A folder or device at the path is refused before opening; Translate catches the exception
    // and returns the key.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        throw std::runtime_error("not a file: " + path);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open: " + path);
    std::string bytes;
    bytes.resize(size_t(st.st_size));
    in.read(bytes.data(), std::streamsize(bytes.size()));
    // Shrinks to what was actually read in case the file got shorter after stat.
    bytes.resize(size_t(in.gcount()));
    return bytes;
}

// Through the safe writer: a failed save leaves the old pack, and a link at
// the pack's path or beside it is never written through.
void writeFile(const std::string &path, const std::string &bytes)
{
    TSafeFileWriter file(TSafeFileWriter::HostPath, path);
    if (!(file.Open() && file.WriteAll(bytes.data(), int64_t(bytes.size())) && file.Commit()))
        throw std::runtime_error("cannot write " + path + ": " + file.GetErrorText().ToUtf8());
}

bool endsWith(const std::u16string &s, std::u16string_view tail)
{
    return s.size() >= tail.size() && std::u16string_view(s).substr(s.size() - tail.size()) == tail;
}

} // namespace

// --- pack files --------------------------------------------------------------

namespace languagepack {

std::vector<WideString> Decode(const std::string &bytes)
{
    std::u16string text;
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.data());
    const size_t n = bytes.size();
    // The byte-order mark alone chooses UTF-16 and its order; its two bytes are skipped.
    if (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
        const bool little = b[0] == 0xFF;
        text.reserve((n - 2) / 2);
        // An odd byte at the end is no character and is dropped.
        for (size_t i = 2; i + 1 < n; i += 2)
            text += little ? char16_t(b[i] | (b[i + 1] << 8)) : char16_t((b[i] << 8) | b[i + 1]);
    } else if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        text = Utf8ToUtf16(std::string_view(bytes).substr(3));
    } else {
        text = Utf8ToUtf16(bytes);
    }

    std::vector<WideString> lines;
    const std::u16string_view view(text);
    size_t start = 0;
    const size_t len = text.size();
    for (size_t i = 0; i < len; ++i) {
        const char16_t c = text[i];
        // CR, LF and U+2028 all end a line; "a\n\nb" gives "a", "" and "b".
        if (c != u'\r' && c != u'\n' && c != u'\x2028')
            continue;
        lines.push_back(WideString(view.substr(start, i - start)));
        // CR LF counts as one line end, so "a\r\nb" gives two lines, not three.
        if (c == u'\r' && i + 1 < len && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // Text after the last line end is a line of its own; a trailing line end leaves start at len
    // and adds nothing.
    if (start < len)
        lines.push_back(WideString(view.substr(start)));
    return lines;
}

std::string Encode(const std::vector<WideString> &lines)
{
    // The mark first, then each unit low byte before high byte; Decode reads this back as the same
    // lines as long as no line holds a line end.
    std::string out("\xFF\xFE", 2);
    auto put = [&out](char16_t c) {
        out += char(c & 0xFF);
        out += char(c >> 8);
    };
    for (const auto &line : lines) {
        for (char16_t c : line.str())
            put(c);
        put(u'\r');
        put(u'\n');
    }
    return out;
}

void Sort(std::vector<WideString> &lines)
{
    std::vector<std::pair<WideString, WideString>> keyed;
    keyed.reserve(lines.size());
    // Each line is paired with its upper-cased copy, which is the sort key; the line itself is
    // moved into the pair and moved back after sorting.
    for (auto &l : lines)
        keyed.emplace_back(l.UpperCase(), std::move(l));
    // Stable, so lines equal without regard to case keep their previous order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    lines.clear();
    for (auto &k : keyed)
        lines.push_back(std::move(k.second));
}

} // namespace languagepack

// --- the engine --------------------------------------------------------------

TTranslationEngine::TTranslationEngine(const WideString &AppName, const WideString &Folder, const WideString &Language)
    : m_appName(AppName), m_folder(Folder), m_currentLanguage(Language)
{
    if (m_currentLanguage.IsEmpty()) {
        // A zero identifier means the user's language is unknown.
        const LANGID id = locale_table::UserDefaultLangID();
        if (id == 0) {
            m_currentLanguage = kFallbackLanguage;
        } else {
            char buf[8];
            // LANGID is 16 bits, so the text is always "0x" plus four digits and fits the buffer,
            // e.g. 0x0407 gives "0x0407".
            std::snprintf(buf, sizeof buf, "0x%04X", unsigned(id));
            m_currentLanguage = WideString(buf);
        }
    }
    ScanLanguages();
    SelectLanguage(m_currentLanguage);
    // SelectLanguage may have moved to another pack of the same primary language; that still
    // counts as known, but any current language without a pack falls back.
    const bool known = std::any_of(m_languages.begin(), m_languages.end(),
                                   [this](const WideString &l) { return sameNoCase(l, m_currentLanguage); });
    if (!known)
        setCurrentLanguage(kFallbackLanguage);
}

TTranslationEngine::~TTranslationEngine() = default;

void TTranslationEngine::setCurrentLanguage(const WideString &Language)
{
    // A pack loaded for another language must not answer for this one.
    if (!(Language == m_currentLanguage)) {
        m_pack.reset();
        m_packNames.clear();
    }
    m_currentLanguage = Language;
}

void TTranslationEngine::ScanLanguages()
{
    m_languages.clear();
    const std::string folder = m_folder.ToUtf8();
    // An empty folder means the working directory.
    if (DIR *d = ::opendir(folder.empty() ? "." : folder.c_str())) {
        while (dirent *e = ::readdir(d)) {
            const std::string name = e->d_name;
            // Only names ending in ".txt" in any case are packs.
            if (name.size() < 4 || !sameNoCase(WideString(name.substr(name.size() - 4)), WideString(u".txt")))
                continue;
            if (!hostpath::IsRegularFile(hostpath::Join(folder, name)))
                continue;
            // The identifier is the name before its last dot, as spelled on disk; a second file
            // differing only in case is skipped, so the first one read names the language.
            const WideString id = WideString::FromUtf8(name.substr(0, name.rfind('.')));
            const bool present = std::any_of(m_languages.begin(), m_languages.end(),
                                             [&id](const WideString &l) { return sameNoCase(l, id); });
            if (!present)
                m_languages.push_back(id);
        }
        ::closedir(d);
    }
    // Kept sorted without regard to case; the primary-language match of
    // SelectLanguage relies on this order.
    std::stable_sort(m_languages.begin(), m_languages.end(),
                     [](const WideString &a, const WideString &b) { return a.UpperCase() < b.UpperCase(); });
    if (m_languages.empty()) {
        setCurrentLanguage(kFallbackLanguage);
        return;
    }
    // When the first call finds no exact pack but moves to one of the same primary language, the
    // second call finds that one exactly and succeeds; only when both fail is the fallback taken.
    if (!SelectLanguage(m_currentLanguage) && !SelectLanguage(m_currentLanguage))
        setCurrentLanguage(kFallbackLanguage);
}

WideString TTranslationEngine::GetLanguage(int Index) const
{
    if (Index < 0 || Index >= GetLanguageCount())
        return WideString();
    return m_languages[size_t(Index)];
}

bool TTranslationEngine::SelectLanguage(const WideString &Language)
{
    // Recorded even when no pack matches, so the help language follows the request rather than the
    // substitute.
    m_requestedLanguage = Language;
    for (const auto &l : m_languages) {
        if (sameNoCase(l, Language)) {
            // Keeps the caller's spelling; Translate then finds a file spelled differently through
            // packPath.
            m_currentLanguage = Language;
            m_pack.reset();
            m_packNames.clear();
            return true;
        }
    }
    // SubString is 1-based: units 5 and 6 of "0x0407" are "07", the primary part the header
    // describes.
    auto isId = [](const WideString &s) { return s.Length() == 6 && s.SubString(1, 2) == WideString(u"0x"); };
    if (isId(Language)) {
        const WideString primary = Language.SubString(5, 2).UpperCase();
        // Every match replaces the previous one, so in the sorted list the last match wins: asking
        // for "0x0407" with packs "0x0807" and "0x0C07" ends on "0x0C07".
        for (const auto &l : m_languages)
            if (isId(l) && l.SubString(5, 2).UpperCase() == primary)
                setCurrentLanguage(l);
    }
    return false;
}

WideString TTranslationEngine::GetHelpLanguage() const
{
    return m_requestedLanguage.IsEmpty() ? WideString(kFallbackLanguage) : m_requestedLanguage;
}

WideString TTranslationEngine::GetLanguageDisplayName(int Index) const
{
    if (Index < 0 || Index >= GetLanguageCount())
        return WideString();
    const WideString id = m_languages[size_t(Index)];
    uint32_t lcid = 0;
    const std::string text = id.ToUtf8();
    // A "0x" identifier is read as hexadecimal and must be consumed whole, so "0x04G7" gives lcid
    // 0 and the identifier is shown as it is.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        char *end = nullptr;
        const unsigned long v = std::strtoul(text.c_str() + 2, &end, 16);
        if (end && *end == '\0' && v <= 0xFFFFFFFFul)
            lcid = uint32_t(v);
    } else {
        // Other identifiers are read as decimal; unreadable or negative ones become 0.
        lcid = uint32_t(std::max<int64_t>(0, StrToInt64Def(id, 0)));
    }
    if (!locale_table::IsKnownLanguage(lcid))
        return id;
    return locale_table::NativeLanguageName(lcid) + u" - " + locale_table::LanguageName(lcid);
}

std::string TTranslationEngine::packPath() const
{
    // Used when the pack does not exist under the current language's exact spelling.
    return hostpath::FindNoCase(m_folder.ToUtf8(), m_currentLanguage.ToUtf8() + ".txt");
}

bool TTranslationEngine::loadPack(const std::string &path)
{
    // A read failure throws before m_pack is assigned, so the next Translate tries again.
    m_pack = std::make_unique<std::vector<WideString>>(languagepack::Decode(readFile(path)));
    m_packNames.clear();
    // Empty hints and recorded missing hints are dropped: a hint without
    // text would otherwise blank the designed one.
    bool purged = false;
    auto &pack = *m_pack;
    // Walks backwards so erasing a line does not shift the lines still to be visited.
    for (size_t i = pack.size(); i-- > 0;) {
        const std::u16string &s = pack[i].str();
        if (s.find(u"->Hint=***MISS") != std::u16string::npos || endsWith(s, u"->Hint=")) {
            pack.erase(pack.begin() + std::ptrdiff_t(i));
            purged = true;
        }
    }
    if (purged)
        languagepack::Sort(pack);
    // m_packNames[i] is always the name of pack[i]; it is rebuilt whenever the pack changes order
    // or size.
    for (const auto &l : pack)
        m_packNames.push_back(upperName(l));
    // Writes the purged pack back; if this throws, the purged pack stays loaded and the file keeps
    // its old lines.
    if (purged)
        savePack(path);
    return purged;
}

void TTranslationEngine::savePack(const std::string &path) { writeFile(path, languagepack::Encode(*m_pack)); }

WideString TTranslationEngine::Translate(const WideString &Section, const WideString &Key)
{
    if (Key.IsEmpty())
        return Key;
    // Section "Main" and key "Ok" give "Main::Ok"; the name is matched without regard to case.
    const WideString name = Section.IsEmpty() ? Key : Section + u"::" + Key;
    // The pack is looked at on every call (a pack removed meanwhile gives
    // the key); its usual spelling answers with one look.
    std::string path = hostpath::Join(m_folder.ToUtf8(), m_currentLanguage.ToUtf8() + ".txt");
    struct stat st;
    // The exact spelling is tried first; only when it is absent does packPath search again.
    if (::stat(path.c_str(), &st) != 0) {
        path = packPath();
        if (!hostpath::IsRegularFile(path))
            return Key;
    } else if (!S_ISREG(st.st_mode)) {
        return Key;
    }
    try {
        if (!m_pack)
            loadPack(path);
        const WideString wanted = name.UpperCase();
        const std::vector<WideString> &pack = *m_pack;
        size_t found = pack.size();
        // A line's name ends at its first "=", so a name holding "=" is in
        // no line (nor in the marker of lines without "=").
        const bool matchable = wanted.Pos(u"=") == 0;
        // A linear search; the first line with the name wins, which after sorting is the first in
        // the earlier order among equal names.
        for (size_t i = 0; matchable && i < m_packNames.size() && i < pack.size(); ++i) {
            if (m_packNames[i] == wanted) {
                found = i;
                break;
            }
        }
        if (found == pack.size()) {
            // Outside record-missing mode a missing key gives "", not the key.
            if (!m_recordMissing)
                return WideString();
            const WideString text = WideString(kMissing) + Key;
            // For "Main::Ok" the line "Main::Ok=***MISSING***Ok" is added, the pack re-sorted and
            // its names rebuilt before the file is rewritten.
            m_pack->push_back(name + u"=" + text);
            languagepack::Sort(*m_pack);
            m_packNames.clear();
            for (const auto &l : *m_pack)
                m_packNames.push_back(upperName(l));
            savePack(path);
            return text;
        }
        const std::u16string &line = pack[found].str();
        // The text starts after the first "=", so further "=" belong to the text.
        const std::u16string text = line.substr(line.find(u'=') + 1);
        std::u16string out;
        out.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            // Pairs are taken from the left: "a|||b" becomes "a", CR LF, "|b"; a single "|" stays.
            if (text[i] == u'|' && i + 1 < text.size() && text[i + 1] == u'|') {
                out += u"\r\n";
                ++i;
            } else {
                out += text[i];
            }
        }
        return WideString(std::move(out));
    } catch (...) {
        return Key;
    }
}

AnsiString HtmlEncodeNonAscii(const WideString &Text)
{
    const std::u16string &s = Text.str();
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // The NUL character is outside this range and is written as "&#0;".
        if (c >= 1 && c <= 127) {
            out += char(c);
            continue;
        }
        // A high surrogate followed by a low one is combined: D83D DE00 gives 0x1F600, written
        // "&#128512;"; a lone surrogate is written as its own unit.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        out += "&#" + std::to_string(uint32_t(c)) + ";";
    }
    return AnsiString(std::move(out));
}
