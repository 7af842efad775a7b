/*
 * Helpers shared by the project readers and writers. They turn element texts into numbers, button
 * codes and keywords, and record values not taken as written in a bounded list of notes. They also
 * format those notes for a warning message, work out media folders and file checks, and compare
 * dotted version strings. ReadNumberAt and ReadCodeAt combine a parse with a note, under a policy
 * chosen by the caller.
 */
#include "projectxmlvalues.h"

#include "../platform/files/hostpath.h"
#include "../platform/vcl/utf16units.h"
#include "../services/translationengine.h"
#include "filenameparts.h"
#include "nativerecords.h"
#include "zerlinxmlparser.h"

#include <algorithm>
#include <string>
#include <vector>

namespace projectxml {

// The inverse of CodeOf: turns a packed button code back into its text.
WideString CodeText(uint32_t Code)
{
    return UnpackButtonNumber(Code).ToWide();
}

// Trims only spaces, tabs and line breaks at both ends, and returns Value itself when there is
// nothing to trim.
WideString Keyword(const WideString &Value)
{
    const std::u16string &s = Value.str();
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
    size_t b = 0, e = s.size();
    while (b < e && blank(s[b]))
        ++b;
    while (e > b && blank(s[e - 1]))
        --e;
    return b == 0 && e == s.size() ? Value : WideString(s.substr(b, e - b));
}

// Reads an optional sign followed by decimal digits only; any other character, a lone sign or an
// empty text fails. Out is written only on success, so callers keep their earlier value on
// failure.
bool ReadNumber(const WideString &Value, int64_t Min, int64_t Max, int64_t &Out)
{
    // Every control character around a number is a blank, as the format
    // has always read numbers (Trim): a reference such as &#11; beside one.
    const WideString text = Value.Trim();
    const std::u16string &s = text.str();
    size_t i = 0;
    bool negative = false;
    if (!s.empty() && (s[0] == u'+' || s[0] == u'-')) {
        negative = s[0] == u'-';
        i = 1;
    }
    if (i == s.size())
        return false;
    // The magnitude, saturated: any number of digits is read to its end.
    const uint64_t cap = uint64_t(1) << 63;
    uint64_t magnitude = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < u'0' || s[i] > u'9')
            return false;
        const uint64_t digit = uint64_t(s[i] - u'0');
        // Once a step would pass 2^63, magnitude sticks at cap + 1 for the remaining digits and
        // fails below. Example: "-9223372036854775808" reaches exactly cap and gives INT64_MIN,
        // while the same digits without "-" fail.
        magnitude = magnitude > (cap - digit) / 10 ? cap + 1 : magnitude * 10 + digit;
    }
    if (magnitude > cap || (!negative && magnitude == cap))
        return false;
    // The negation is done in unsigned arithmetic, so a magnitude of cap turns into INT64_MIN
    // without signed overflow.
    const int64_t value = negative ? int64_t(0 - magnitude) : int64_t(magnitude);
    if (value < Min || value > Max)
        return false;
    Out = value;
    return true;
}

// Returns Default for any text ReadNumber refuses, including one outside the int range.
int Number(const WideString &Value, int Default)
{
    int64_t value = 0;
    return ReadNumber(Value, INT32_MIN, INT32_MAX, value) ? int(value) : Default;
}

WideString ShownValue(const WideString &Value)
{
    // A value can be as long as the file: the message shows its beginning.
    const size_t shown = 40;
    // The value is trimmed first, then cut to 40 UTF-16 units by Utf16Cut, and the ellipsis is
    // appended after the cleaning.
    std::u16string text = Keyword(Value).str();
    const bool cut = text.size() > shown;
    if (cut)
        text = Utf16Cut(text, shown);
    // Nothing of it rearranges the message it stands in: a character that
    // turns the direction of what follows (an override never ended turns
    // every later line), a line break (a line of its own, looking like one
    // of the message's), another control character.
    for (char16_t &c : text) {
        // Covers the C0 controls, DEL and the C1 controls. The direction list holds the Arabic
        // letter mark, the left-to-right and right-to-left marks, the embeddings and overrides,
        // and the isolates.
        const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
        const bool direction = c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
                               (c >= 0x2066 && c <= 0x2069);
        if (control || direction || c == 0x2028 || c == 0x2029)
            c = 0xFFFD;
    }
    if (cut)
        text += u"\u2026";
    return WideString(std::move(text));
}

void TValueNotes::Add(int Line, const WideString &Value, const WideString &Element, TValueFate Fate,
                      const WideString &Result)
{
    // Count counts every note but Kept holds only the first MaxKept, so ValueNotesLines can report
    // how many were left out.
    ++Count;
    if (Kept.size() < MaxKept)
        Kept.push_back(TValueNote{Line, ShownValue(Value), Element, Fate, Result});
}

void NoteValue(TValueNotes *Notes, int Line, const WideString &Value, const WideString &Element, TValueFate Fate,
               const WideString &Result)
{
    // With no notes list, the value passes unrecorded.
    if (Notes)
        Notes->Add(Line, Value, Element, Fate, Result);
}

// Reads Value like ReadNumber, and on failure the Policy decides. bnRefuse and bnIgnore return
// false with Out unchanged, and only bnIgnore adds a note. bnDefault stores Default, notes it and
// returns true: "12x" with Default 0 gives 0 and a default-used note with result 0.
bool ReadNumberAt(const WideString &Value, int64_t Min, int64_t Max, TBadNumber Policy, int64_t Default, int Line,
                  const WideString &Element, TValueNotes *Notes, int64_t &Out)
{
    if (ReadNumber(Value, Min, Max, Out))
        return true;
    switch (Policy) {
    case bnRefuse:
        return false;
    case bnIgnore:
        NoteValue(Notes, Line, Value, Element, vfIgnored);
        return false;
    case bnDefault:
        Out = Default;
        NoteValue(Notes, Line, Value, Element, vfDefaultUsed, Dec(Default));
        return true;
    }
    return false;
}

WideString ValueNotesLines(const TValueNotes &Notes, size_t MaxShown)
{
    // Each line starts with CRLF, so the result is appended to an existing message. Example: Count
    // 12 with 5 lines shown gives five lines and a last line reporting 7 more.
    WideString lines;
    size_t shown = 0;
    for (const TValueNote &note : Notes.Kept) {
        if (shown == MaxShown)
            break;
        ++shown;
        WideString fate;
        switch (note.Fate) {
        case vfIgnored: fate = TranslateText(u"Warnings", u"ValueIgnored"); break;
        case vfDefaultUsed: fate = TranslateText(u"Warnings", u"ValueDefaultUsed") + u" " + note.Result; break;
        case vfTakenAs: fate = TranslateText(u"Warnings", u"ValueTakenAs") + u" " + note.Result; break;
        case vfWithoutIndex: fate = TranslateText(u"Warnings", u"ValueWithoutIndex"); break;
        case vfUnknownProduct: fate = TranslateText(u"Warnings", u"UnknownProduct"); break;
        }
        lines += u"\r\n" + TranslateText(u"Warnings", u"ValueAtLine") + u" " + Dec(note.Line) + u": \"" + note.Text +
                 u"\" (" + note.Element + u"): " + fate;
    }
    if (Notes.Count > shown)
        lines += u"\r\n" + TranslateText(u"Warnings", u"MoreValuesNotTaken") + u" " + Dec(int64_t(Notes.Count - shown));
    return lines;
}

uint32_t CodeOf(const WideString &Text)
{
    return PackButtonNumber(Keyword(Text).ToAnsi());
}

uint32_t ReadCodeAt(const WideString &Value, int Line, const WideString &Element, TValueNotes *Notes,
                    TValueFate Fate, const WideString &Result)
{
    // An empty text is no code and passes silently. Only a non-empty text that packs to 0 is
    // noted, with the caller's fate and result.
    const uint32_t code = CodeOf(Value);
    if (code == 0 && !Keyword(Value).IsEmpty())
        NoteValue(Notes, Line, Value, Element, Fate, Result);
    return code;
}

WideString WithTrailingBackslash(const WideString &Folder)
{
    // Either separator counts as trailing, and an empty folder gives "\".
    const std::u16string &s = Folder.str();
    if (!s.empty() && (s.back() == u'\\' || s.back() == u'/'))
        return Folder;
    return Folder + u"\\";
}

bool FileExists(const WideString &Path)
{
    // The path is converted to the host's form before asking, and an empty path is no file.
    return !Path.IsEmpty() && hostpath::IsRegularFile(hostpath::ToHost(Path));
}

bool ClimbsOut(const WideString &RelativePath)
{
    // True when any segment between "\" or "/" is exactly "..". Example: "Tour/../a.mp3" is true,
    // while "a..b/c" and an empty text are false.
    const std::u16string &s = RelativePath.str();
    size_t start = 0;
    while (start <= s.size()) {
        size_t end = s.find_first_of(u"\\/", start);
        if (end == std::u16string::npos)
            end = s.size();
        if (s.compare(start, end - start, u"..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

WideString FolderOf(const WideString &FileName)
{
    return MediaFileFolder(FileName);
}

WideString FolderBeforeName(const WideString &Path, const WideString &Name)
{
    // When Path ends with Name, the folder is what precedes it, separator included: "C:\M\a.mp3"
    // with "a.mp3" gives "C:\M\". Otherwise MediaFileFolder decides, including when the case
    // differs or Path equals Name.
    const std::u16string &p = Path.str(), &n = Name.str();
    if (!n.empty() && p.size() > n.size() && p.compare(p.size() - n.size(), n.size(), n) == 0)
        return WideString(p.substr(0, p.size() - n.size()));
    return MediaFileFolder(Path);
}

WideString DocumentName(const WideString &FileName)
{
    const WideString name = hostpath::LocalName(FileName);
    // A ".xml" extension in any case is cut as four characters, and any other name loses its last
    // seven. A name no longer than the cut gives an empty text. Example: "tour.XML" gives "tour".
    const int cut = MediaFileExt(name).UpperCase() == WideString(u".XML") ? 4 : 7;
    if (name.Length() <= cut)
        return WideString();
    return name.SubString(1, name.Length() - cut);
}

int LineOf(const TZerlinXMLParser &Parser)
{
    // The parser counts the line breaks it has passed.
    return Parser.LineCount + 1;
}

int CompareVersions(const AnsiString &A, const AnsiString &B)
{
    auto split = [](const std::string &s) {
        std::vector<std::string> parts;
        size_t start = 0;
        for (;;) {
            const size_t dot = s.find('.', start);
            parts.push_back(s.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
            if (dot == std::string::npos)
                return parts;
            start = dot + 1;
        }
    };
    auto isNumber = [](const std::string &s) {
        return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
    };
    const std::vector<std::string> a = split(A.str()), b = split(B.str());
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        std::string x = i < a.size() ? a[i] : "0";
        std::string y = i < b.size() ? b[i] : "0";
        if (isNumber(x) && isNumber(y)) {
            x.erase(0, std::min(x.find_first_not_of('0'), x.size()));
            y.erase(0, std::min(y.find_first_not_of('0'), y.size()));
            if (x.size() != y.size())
                return x.size() < y.size() ? -1 : 1;
        }
        if (const int c = x.compare(y); c != 0)
            return c < 0 ? -1 : 1;
    }
    return 0;
}

} // namespace projectxml
