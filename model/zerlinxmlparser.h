// Pull parser of the program's XML documents (project file, device
// configuration, older project documents). Each Next reports one element as
// name, parent path and unescaped text; containers are reported when their
// first child starts and again at their closing mark (the outermost one only
// when text stands before it), whatever the layout. It accepts the
// small grammar the writer produces, not general XML: element names such as
// "0" are fine, attributes are dropped, self-closing marks are not supported.
//
// No document the program writes nests elements more than a few levels deep
// or names them with more than a few dozen characters; deeper nesting and
// longer names are refused, which keeps the work per element bounded so that
// any file is read or refused in time proportional to its size.
//
// The stream is read through a buffer. A successful Validate right after Open
// also notes where the elements named by SetFindIndex occur, so that later
// searches for them jump there instead of reading every item in between; the
// results are the same as reading on item by item.
#pragma once

#include "../platform/vcl/streams.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

enum TXMLParserError : int {
    xpeSuccess = 0,
    xpeInvalidArgument = 1,
    xpeNoStream = 2,
    xpeBadFileFormat = 3,
    xpeEndOfStream = 4,
    xpeSeekError = 5,
    xpeReadError = 6,
    xpeWriteError = 7,
    xpeSyntaxError = 8,
    xpeUnexpectedEndOfMark = 9,
    xpeEmptyMark = 10,
    xpeMismatchedMark = 11,
    xpeForbiddenCharacter = 12,
    xpeRewindError = 13,
    xpeTooDeep = 14,
    xpeNameTooLong = 15,
};

using TXMLParserProgressEvent = std::function<void(TObject *Sender)>;

class TZerlinXMLParser : public TObject {
public:
    // The deepest nesting accepted ("/" in the path of open elements; the
    // writer's documents use at most 5) and the longest element name.
    static constexpr int MaxDepth = 8;
    static constexpr size_t MaxNameLength = 64;

    TZerlinXMLParser();
    ~TZerlinXMLParser() override;
    AnsiString ClassName() const override { return "TZerlinXMLParser"; }

    // 1 for a null stream. Otherwise attaches it, resets path, push-back and
    // counters, and reads the byte order mark: 4 for fewer than 2 bytes, 6 on
    // a read error, 3 when the first character is not U+FEFF.
    int Open(TStream *Stream);
    // Back to just after the byte order mark with path, push-back and
    // counters reset (the in-quotes state stays). 2 without a stream, 13 when
    // the stream cannot seek.
    int Rewind();
    // One UTF-16 code unit: 2 without a stream, 4 at the end of the data (a
    // trailing odd byte is never read), 6 on a read error.
    int ReadChar(char16_t &Ch);
    // Reads until one element can be reported; 0 with the element, else the
    // first error met (14 for an element opened deeper than MaxDepth, 15 for
    // a name longer than MaxNameLength). ItemCount is increased and OnProgress called after
    // every element.
    int Next(WideString &Name, WideString &Path, WideString &Value);
    // Reads on (from the start when FromStart: 5 when that fails) until an
    // element whose path + "/" + name equals Path; 0 with its value, 4 when
    // none is found or reading fails.
    int Find(const WideString &Path, WideString &Value, bool FromStart);
    // Checks the whole document from just after the byte order mark. Line is
    // the line where checking stopped. 0 when the data ended with every
    // element closed; 4 when it ended with elements still open (a cut
    // document); else the error met. 2 without a stream.
    int Validate(int &Line);
    // The English text of a result code; "Unknown error" for other codes.
    static AnsiString GetErrorText(int Code);
    // Replaces "&gt;", "&lt;", "&quot;", "&apos;", the character references
    // "&#1;" to "&#32;" that the writer gives control characters and blanks,
    // and then "&amp;" (so "&amp;amp;" becomes "&" and "&amp;#10;" "&#10;").
    static WideString Unescape(const WideString &Text);

    // Element paths (path + "/" + name) whose places Validate notes.
    void SetFindIndex(const std::vector<WideString> &Paths);
    // The open elements as "/" + name each, outermost first.
    WideString GetPath() const { return WideString(m_path); }

    int LineCount = 0;  // CR characters read outside marks since the last reset
    int ItemCount = 0;  // elements reported since the last reset
    TXMLParserProgressEvent OnProgress;

private:
    struct State {
        int64_t ordinal = 0;
        int64_t position = 0;
        std::u16string path;
        std::u16string pushBack;
        bool inQuotes = false;
        bool afterClosing = false;
        int lineCount = 0;
    };

    int GetChar(char16_t &Ch);
    int Refill();
    int64_t Position() const { return m_bufStart + 2 * int64_t(m_bufIndex); }
    void SetPosition(int64_t Position);
    template <bool WantValue>
    int NextImpl(std::u16string &Name, std::u16string &Path, std::u16string *Value);
    void Report();
    State Capture() const;
    void Restore(const State &S);
    void ResetState();

    TStream *m_stream = nullptr;
    std::u16string m_path;
    int m_depth = 0;  // "/" characters in m_path
    std::u16string m_pushBack;
    bool m_inQuotes = false;
    bool m_afterClosing = false;  // the last mark read was a closing mark

    std::vector<char16_t> m_buf;
    int64_t m_bufStart = 0;  // stream offset of m_buf[0]
    size_t m_bufLen = 0;     // code units held
    size_t m_bufIndex = 0;   // next code unit to hand out

    // How the checking pass finds the full path of the element just read:
    // the open path, the open path and the closing mark, or the name and path
    // handed out.
    enum class Reported { PathOnly, PathAndMark, NameAndPath };
    Reported m_reported = Reported::NameAndPath;

    // Per-call scratch of Next, kept to reuse its storage.
    std::u16string m_mark;
    std::u16string m_content;
    std::u16string m_pending;

    // Where indexed elements occur in a pass from Rewind.
    std::set<std::u16string> m_indexPaths;
    std::vector<bool> m_indexLengths;  // the lengths of those paths below 256
    std::map<std::u16string, std::vector<State>> m_index;
    State m_endState;
    bool m_indexValid = false;
    bool m_indexStartQuotes = false;
    bool m_passInStep = false;  // this pass follows the checked one item by item
    int64_t m_ordinal = 0;      // items reported in this pass
};
