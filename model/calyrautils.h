// Free helpers shared by the model and the windows: the start-up timing
// trace, relative and absolute media paths, file sizes, the characters that
// route labels and message-pack names may not hold, the test whether a pasted
// text is a path, the display texts of byte counts and media sizes, the
// system's text for an error code and HTML character references.
#pragma once

#include "../platform/vcl/ustring.h"

#include <cstdint>
#include <functional>
#include <string>

// Writes Text to the debugger output: the first line of the process gets
// " [First]" after it, every later one " Delta=" and "   Total=" with the
// milliseconds since the previous and since the first line. Main thread only.
void DebugTrace(const AnsiString &Text);

// The millisecond clock DebugTrace reads (32 bits, wrapping like the system
// tick count). Tests install a scripted one.
class TTickSource {
public:
    virtual ~TTickSource() = default;
    virtual uint32_t GetTickCount() = 0;
};
// Installs the clock DebugTrace reads; null puts back the monotonic clock.
void SetDebugTraceClock(TTickSource *Clock);
// Where DebugTrace lines go (one call per line, no line end). An empty sink
// puts back the default: standard error when the environment variable
// CALYRA_DEBUG_TRACE is set to anything but "0", otherwise nowhere.
using DebugOutputSink = std::function<void(const AnsiString &Line)>;
void SetDebugOutputSink(DebugOutputSink Sink);
// Writes one plain line (no timing) to the same debugger output.
void OutputDebugText(const AnsiString &Line);
// Forgets the first and previous ticks, so the next line is " [First]" again.
void ResetDebugTrace();

// A path that begins with ".\" is resolved against BaseDir; any other path,
// and the empty one, is returned unchanged. The result keeps the document's
// "\" form, except below a host folder ("/home/..."), where it is spelled as
// the host spells paths.
WideString RelativeToAbsolutePath(const WideString &Path, const WideString &BaseDir);
// The ".\" form of Path relative to BaseDir (case ignored, "\" and "/" alike),
// always with "\" separators; Path itself when it is relative already; empty
// for an empty Path or one outside BaseDir.
WideString AbsoluteToRelativePath(const WideString &Path, const WideString &BaseDir);

// The size of the regular file FileName. False, with Size untouched, when it
// does not exist, is no regular file (a folder, for instance) or cannot be
// examined.
bool GetFileSize64(const WideString &FileName, int64_t &Size);

// True for the characters that route labels and message-pack names may not
// hold: " # $ % & ' ( ) * . / : < = > ? @ [ \ ] ^ ` { | } ~ (26 in all).
// Every other character, letters of any script and signs such as € included,
// may be part of a name.
bool IsForbiddenFileNameChar(char16_t Ch);
// True when some code unit of Text is forbidden; false for the empty text.
bool HasForbiddenFileNameChar(const WideString &Text);
// The forbidden characters of Text, each once in the order met, separated by
// blanks ("( )" for "English (Kids)"); empty when it holds none.
WideString ForbiddenFileNameChars(const WideString &Text);
// The label rule: Text without the characters IsForbiddenFileNameChar
// rejects and without control characters (U+0000..U+001F, U+007F..U+009F).
// Every label a route is given (project files, device configurations, old
// documents, the routes tab) passes through it, and nothing else removes
// characters from a label: the label names the route's folder on the card,
// which must never lie outside the card ("../x" keeps only "x") and which a
// card must be able to hold.
WideString RemoveForbiddenFileNameChars(const WideString &Text);

// False when Text holds half of a character of two code units: a first
// half without its second, or a second without its first.
bool HasWholeCharacters(const std::u16string &Text);

// What a field keeps of an edit (typing, a paste, a deletion) that turned
// Before, the text it showed, into Text, leaving the caret at Caret; Holds
// tells the texts the field can hold. The edit took out some characters of
// Before and put in those of Text that stand up to the caret where Before's
// stood. Of the characters it put in, each is kept in turn when the text
// with it is one Holds takes; the others are refused; a character of two
// code units is kept or refused whole. When the edit put characters in and
// none is kept, or what it left is a text Holds refuses (a deletion can
// leave one), the edit is refused whole: Before comes back, with what was
// selected or deleted in it. A Before that Holds refuses
// counts as empty: the whole of Text is then the edit. Caret (clamped to
// 0..length) becomes the caret's place in the kept text: after the kept
// characters, or where the edit began when it is refused whole. A text kept
// unchanged is one the field takes as it is.
WideString KeptEdit(const WideString &Before, const WideString &Text, int &Caret,
                    const std::function<bool(const std::u16string &)> &Holds);

// What an edit that turned Before into Text, leaving the caret at Caret
// (clamped to 0..Text's length), took out and put in: Before's characters
// from Head to its length less Tail gave way to Text's from Head to its
// length less Tail. Tail is the characters after the caret that end both
// texts, Head those up to the caret that begin both before them; neither
// ends inside a character of two code units.
struct TTextEdit {
    size_t Head = 0;
    size_t Tail = 0;
};
TTextEdit EditedSpan(const std::u16string &Before, const std::u16string &Text, int Caret);

// What a field that holds a whole number from Min to Max keeps of an edit
// (see KeptEdit) that turned Before into Text: the decimal digits, and a
// minus sign in front when Min is below 0, of a number from Min to Max
// written in no more characters than Min and Max are; the empty text and a
// lone "-" stay (nothing typed yet).
WideString KeptIntegerText(const WideString &Before, const WideString &Text, int &Caret, int64_t Min, int64_t Max);
// The number a text that KeptIntegerText keeps stands for: 0 for the empty
// text and a lone "-".
int64_t IntegerTextValue(const WideString &Text);

// What decides whether two names name the same folder or file on a card:
// names with the same key do. Letter case makes no difference there, nor do
// blanks against underscores, so the key is the name upper-cased with every
// blank as an underscore. The route labels of a project are kept unique
// under it, and the transfer refuses names that share it.
std::u16string CardNameKey(const WideString &Name);

// True when a pasted text looks like a path: at least 3 characters and a
// drive ("C:\..."), ".\", "..\", a network path ("\\...") or a host absolute
// path ("/...").
bool IsPathLike(const WideString &Text);

// A byte count for display: "1,536 Bytes" below 1024, from there
// "1.5KB (1,536 Bytes)" in kilobytes, megabytes or gigabytes with the unit
// words of section "Messages"; "???" for -1 (a missing file) or any other
// negative count.
WideString FormatByteSize(int64_t Size);
// A project media size: the missing-file wording when MissingCount is 1 or
// more, the "GenericError" text for the size -1, otherwise FormatByteSize.
WideString FormatMediaSize(int MissingCount, int64_t Size);

// The system's text for an error code, ending in CR LF. Codes are the
// system error codes of platform/win/syserror.h (ERROR_FILE_NOT_FOUND,
// ERROR_ACCESS_DENIED, ERROR_DISK_FULL, ...), which file operations derive
// from errno with ErrorCodeFromErrno; 0 stands for the calling thread's last
// error (GetLastError). A code with no text gives
// "Cannot retrieve last error".
WideString GetSystemErrorText(int Code);

// Every UTF-16 code unit from 128 up as "&#<decimal>;" (each half of a
// surrogate pair by itself); the rest copied as bytes, "&", "<" and ">"
// included.
AnsiString NonAsciiToHtmlEntities(const WideString &Text);
