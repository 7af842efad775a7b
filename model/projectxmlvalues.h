// Value rules shared by the readers and writers of the project document:
// flags, numbers, button codes and the pieces of media paths.
#pragma once

#include "../platform/vcl/ustring.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TZerlinXMLParser;

namespace projectxml {

// A keyword, number or button-number value without the blanks (space, TAB,
// line breaks) around it that a person or an XML tool adds when laying values
// out on lines of their own. Texts (titles, labels, names, paths, messages)
// are taken as they stand: their blanks are their own.
WideString Keyword(const WideString &Value);
// "Enabled" for true.
inline WideString FlagText(bool Value) { return Value ? WideString(u"Enabled") : WideString(u"Disabled"); }
// Upper-cased and compared with "ENABLED".
inline bool IsEnabled(const WideString &Value) { return Keyword(Value).UpperCase() == WideString(u"ENABLED"); }
// The decimal text of a number.
inline WideString Dec(int64_t Value) { return IntToStr(Value); }
// Reads Value as every number of the document is read: a whole decimal
// number, a sign and leading zeros allowed, the blanks and every other
// control character around it ignored (more than Keyword drops). True,
// with Out set, when it lies within Min..Max; false, Out
// untouched, for any other text ("", "abc", "0x10", "1.5", "1e3", or a
// number outside Min..Max however many digits it has).
bool ReadNumber(const WideString &Value, int64_t Min, int64_t Max, int64_t &Out);
// The value as a whole number of the int range, Default when it is not one
// (ReadNumber). For values whose element passes over what it cannot take.
int Number(const WideString &Value, int Default);

// What became of a value of the document that was not taken as written.
enum TValueFate {
    vfIgnored,         // left out: what it was to set keeps what it held
    vfDefaultUsed,     // the element's default (Result) stands in its place
    vfTakenAs,         // read as another value (Result), as the format reads it
    vfWithoutIndex,    // a button number left out, as its item has no index
    vfUnknownProduct,  // a product the program does not know: its keypad map is kept
};

// One value of the document that was not taken as written.
struct TValueNote {
    int Line = 0;
    WideString Text;     // as the document holds it, without the layout around it; a long one by its beginning
    WideString Element;  // the element that holds it
    TValueFate Fate = vfIgnored;
    WideString Result;   // the value used in its place (vfDefaultUsed, vfTakenAs)
};

// The values of one reading of a document that were not taken as written,
// in the order met: the first MaxKept of them, and how many there were.
struct TValueNotes {
    static constexpr size_t MaxKept = 200;
    std::vector<TValueNote> Kept;
    size_t Count = 0;
    bool Empty() const { return Count == 0; }
    void Clear()
    {
        Kept.clear();
        Count = 0;
    }
    void Add(int Line, const WideString &Value, const WideString &Element, TValueFate Fate,
             const WideString &Result = WideString());
};

// Notes (when given) that the value Value of Element at Line was not taken
// as written.
void NoteValue(TValueNotes *Notes, int Line, const WideString &Value, const WideString &Element, TValueFate Fate,
               const WideString &Result = WideString());

// What a reader does with a number it cannot take as written.
enum TBadNumber {
    bnRefuse,   // the document is refused (the caller says so, naming the text)
    bnIgnore,   // the value is left out
    bnDefault,  // the element's default stands in its place
};

// Reads the number Value that Element holds at Line, as every number of the
// document is read (ReadNumber within Min..Max). True, with Out set, when it
// is taken as written. Otherwise as Policy says: bnIgnore leaves Out and
// gives false; bnDefault sets Out to Default and gives true; both note the
// value in Notes (when given). bnRefuse gives false and notes nothing: the
// caller refuses the document, naming the text.
bool ReadNumberAt(const WideString &Value, int64_t Min, int64_t Max, TBadNumber Policy, int64_t Default, int Line,
                  const WideString &Element, TValueNotes *Notes, int64_t &Out);

// The text of a value as a message shows it: without the layout around it
// (Keyword), a long one by its beginning and an ellipsis; a control
// character, a line or paragraph separator and a character that sets the
// writing direction each shown as U+FFFD, so that no value rearranges the
// lines of the message around it.
WideString ShownValue(const WideString &Value);

// The lines of a message that tell each noted value: its line, the text as
// the document holds it, its element and what became of it; those beyond the
// first MaxShown are counted. Empty without notes.
WideString ValueNotesLines(const TValueNotes &Notes, size_t MaxShown = 20);
// A button code as its button-number text, and back (0 for no number).
WideString CodeText(uint32_t Code);
uint32_t CodeOf(const WideString &Text);
// Reads the button code Value that Element holds at Line (CodeOf). A text
// that names no button (one not empty once its layout is dropped) gives 0,
// no code, as the format reads it, and is noted in Notes (when given) with
// Fate and Result.
uint32_t ReadCodeAt(const WideString &Value, int Line, const WideString &Element, TValueNotes *Notes,
                    TValueFate Fate = vfIgnored, const WideString &Result = WideString());

// Folder text with a trailing separator: "\" is added when it ends with
// neither "\" nor "/" (so an empty text gives "\").
WideString WithTrailingBackslash(const WideString &Folder);
// True when the model path names an existing regular file.
bool FileExists(const WideString &Path);
// True when a relative path written with "/" or "\" has a ".." component.
bool ClimbsOut(const WideString &RelativePath);
// The folder of a file path with its trailing separator; empty for a bare name.
WideString FolderOf(const WideString &FileName);
// The folder part, with its trailing separator, of a form of a medium's path
// (its relative or absolute form) whose name is Name (MediaFileName of the
// path the model holds): the form without Name at its end. The relative form
// spells every separator "\", so a name that ends in "\" could not be told
// from its folder there.
WideString FolderBeforeName(const WideString &Path, const WideString &Name);
// The document's Name value: the project's file name (a path of this
// system, hostpath::Local) without folder, less its last 4
// characters when its extension is ".xml" (any case), else less its last 7.
WideString DocumentName(const WideString &FileName);

// The line of the document (from 1) of the element the parser reported
// last.
int LineOf(const TZerlinXMLParser &Parser);

// Compares two version texts part by part ("." separated) as numbers, so
// that "5.0.0.10" is newer than "5.0.0.8"; a missing part counts as 0 and a
// part that is not a number is compared as text. <0, 0 or >0.
int CompareVersions(const AnsiString &A, const AnsiString &B);

} // namespace projectxml
