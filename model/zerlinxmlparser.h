// Pull parser of the program's XML documents (project file, device
// configuration, older project documents), read as any XML reader reads
// them. Each Next reports one element as an item: name, parent path and
// value. People edit these files by hand and with XML tools, so every
// well-formed document gives the elements a conforming XML parser gives.
//
// Input. UTF-16LE text that starts with the byte order mark; an XML
// declaration, when present, must name UTF-16 (or UTF-16LE). Comments and
// processing instructions are skipped wherever they stand; attributes (either
// quote) are checked and ignored; "<X/>" is an empty element; any whitespace
// or none may stand between marks and inside tags; CDATA sections are text.
// Character references ("&#65;", "&#x41;", above U+FFFF as a surrogate pair)
// and the five entity references (&lt; &gt; &amp; &apos; &quot;) are decoded
// once. Literal line breaks (CR LF, CR, LF) become LF, as XML reads them.
// A few things beyond XML 1.0 are read because the program's writers
// produce them: an element name may start with a digit (the keypad's "0" to
// "9" slots); text may hold the control characters U+0001 to U+001F as they
// stand (earlier writers wrote every character of a text so); a character
// reference in text may name any character a text of the program holds,
// those XML refuses included (U+0000 to U+001F, U+FFFE, U+FFFF, lone
// surrogates), as the writer writes them so; and text may hold a lone
// surrogate from U+DC80 to U+DCFF as it stands (how the program's texts keep
// the bytes of a file name that are not UTF-8). Attribute values hold only
// what XML allows.
//
// Refused, with a result code and the line of the fault (GetErrorLine):
// anything not well-formed (mismatched or unclosed tags, "<" or a bare "&" in
// text, bad names, characters XML does not allow, text outside the root
// element, a document cut short, a declaration whose version is not "1." and
// digits), a document type declaration, and an entity reference other than
// the five. Names are judged by the current (fifth) edition of XML 1.0.
// After an error Next keeps answering it until Rewind or Open, so no item is
// handed out from past the damage.
//
// Items. For every element E with parent path P ("/CALYRA_PROJECT/Route"
// for a POI, empty for the root):
// - E is reported once, with Name = E and Path = P, when its first child
//   element starts, or at its end when it has none. Value is E's text up to
//   that point: all of a leaf's text, a container's text before its first
//   child; "<E/>" and "<E></E>" give an empty value.
// - An element other than the root that held child elements is reported a
//   second time, at its end, with the same Name and Path; its Value is the
//   text after its last child. A reader looping over a container's children
//   stops at the first item whose Path is not the container's path, which is
//   this second report. Text between two child elements (mixed content) is
//   not reported.
// - A value whose characters were all written as literal blanks (space, TAB,
//   line break) comes back empty, so a container's indentation is no value.
//   Blanks written as references ("&#32;") or in a CDATA section are text:
//   the writer writes a value of blanks alone that way, and it reads back.
// - Text is the element's character data with comments and processing
//   instructions taken out (the text on both sides joins), references
//   decoded and line breaks as LF.
//
// Bounds. No document the program writes nests elements more than a few
// levels deep or names them with more than a few dozen characters; deeper
// nesting and longer element names are refused, which keeps the work per
// element bounded so that any file is read or refused in time proportional
// to its size.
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
#include <string_view>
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
    xpeUnexpectedEnd = 16,
    xpeBadReference = 17,
    xpeUndefinedEntity = 18,
    xpeDocumentType = 19,
    xpeBadCharacter = 20,
    xpeOutsideRoot = 21,
    xpeDuplicateAttribute = 22,
};

using TXMLParserProgressEvent = std::function<void(TObject *Sender)>;

class TZerlinXMLParser : public TObject {
public:
    // The deepest nesting accepted (the root is level 1; the writer's
    // documents use at most 5) and the longest element name.
    static constexpr int MaxDepth = 8;
    static constexpr size_t MaxNameLength = 64;

    TZerlinXMLParser();
    ~TZerlinXMLParser() override;
    AnsiString ClassName() const override { return "TZerlinXMLParser"; }

    // 1 for a null stream. Otherwise attaches it, resets the reading state
    // and counters, and reads the byte order mark: 4 for fewer than 2 bytes,
    // 6 on a read error, 3 when the first character is not U+FEFF (a file
    // in another encoding).
    int Open(TStream *Stream);
    // Back to just after the byte order mark with the reading state and the
    // counters reset. 2 without a stream, 13 when the stream cannot seek.
    int Rewind();
    // One UTF-16 code unit, raw: 2 without a stream, 4 at the end of the data
    // (a trailing odd byte is never read), 6 on a read error. A character
    // taken this way is missing from the next item.
    int ReadChar(char16_t &Ch);
    // Reads until one item can be reported; 0 with the item. 4 at the end
    // of a whole document (the root closed); otherwise the error met, which
    // every later call answers again until Rewind: 16 for data that ends
    // before the document does, 3 for a declaration naming another encoding,
    // 14 for an element opened deeper than MaxDepth, 15 for an element name
    // longer than MaxNameLength, 8 to 12 and 17 to 22 for what is not
    // well-formed or not supported (see GetErrorText), 6 on a read error.
    // ItemCount is increased and OnProgress called after every item.
    int Next(WideString &Name, WideString &Path, WideString &Value);
    // Reads on (from the start when FromStart: 5 when that fails) until an
    // element whose path + "/" + name equals Path; 0 with its value, 4 when
    // none is found or reading fails.
    int Find(const WideString &Path, WideString &Value, bool FromStart);
    // Checks the whole document from just after the byte order mark (the
    // reading state and counters start afresh). 0 for a whole, well-formed
    // document, with Line the last line (line breaks read + 1); else the error
    // met, with Line its line (GetErrorLine); 2 without a stream. ItemCount
    // then holds the number of items of the whole document.
    int Validate(int &Line);
    // The line of the error Next answers, 0 while there is none: where the
    // damaged construct starts for an end tag that closes another element, an
    // attribute given a second time, and a document that ends inside a tag,
    // comment, instruction, CDATA section or reference; else the line where
    // reading stopped.
    int GetErrorLine() const { return m_errorLine; }
    // The English text of a result code; "Unknown error" for other codes.
    static AnsiString GetErrorText(int Code);
    // Decodes the character references and the five entity references of
    // Text once, through the routine that decodes them in an element's
    // text; an "&" that starts no such reference stays as it stands.
    static WideString Unescape(const WideString &Text);

    // Element paths (path + "/" + name) whose places Validate notes.
    void SetFindIndex(const std::vector<WideString> &Paths);
    // The open elements as "/" + name each, outermost first. Right after an
    // item this is longer than the item's Path exactly when the element is
    // still open, that is when it holds child elements still to be read.
    WideString GetPath() const { return WideString(m_path); }

    int LineCount = 0;  // line breaks read since the last reset (CR LF counts once)
    int ItemCount = 0;  // items reported since the last reset
    TXMLParserProgressEvent OnProgress;

private:
    friend class TZerlinXMLChildren;

    // Where reading stands between two items: enough to go on from there.
    struct State {
        int64_t ordinal = 0;
        int64_t position = 0;
        std::u16string path;
        std::u16string queued;
        bool hasQueued = false;
        bool pending = false;
        bool afterClosing = false;
        bool seenRoot = false;
        bool lastCR = false;
        int lineCount = 0;
    };

    int Fill(size_t Need);
    int Avail(size_t Need);
    int64_t Position() const { return m_bufStart + 2 * int64_t(m_bufIndex); }
    void SetPosition(int64_t Position);
    void Take();
    // Takes N code units that hold no line break.
    void Skip(size_t N)
    {
        m_bufIndex += N;
        m_lastCR = false;
    }
    int SkipSpace(bool &Skipped);
    bool TakeRun(uint8_t Class, char16_t Stop, std::u16string *Out);
    int TakeOther(std::u16string *Out);
    int ScanName(std::u16string *Out, size_t MaxLength, bool DigitStart);
    int ScanElementName();
    int ReadReference(std::u16string *Out, bool InText);
    int ReadText(bool WantValue);
    int ReadUntil(std::u16string_view End, std::u16string *Out);
    int ReadComment();
    int ReadProcessingInstruction();
    int ReadDeclaration();
    int ReadCData(bool WantValue);
    int ReadAttributes(bool &SelfClosing);
    int ReadEquals();
    int ReadQuoted(std::u16string *Out);
    template <bool WantValue>
    int NextImpl(std::u16string &Name, std::u16string &Path, std::u16string *Value);
    template <bool WantValue>
    void TakeItem(std::u16string &Name, std::u16string &Path, std::u16string *Value, size_t ParentLength,
                  const std::u16string &ItemName, bool WithText);
    void Report();
    void Capture(State &S) const;
    void Restore(const State &S);
    void ResetState();

    TStream *m_stream = nullptr;
    std::u16string m_path;
    int m_depth = 0;            // elements open
    bool m_pending = false;     // the innermost open element is not reported yet
    bool m_afterClosing = false;  // the last tag read ended an element
    bool m_seenRoot = false;
    bool m_lastCR = false;      // the last character read was a literal CR
    std::u16string m_queued;    // an empty element whose report waits behind its parent's
    bool m_hasQueued = false;
    int m_error = 0;            // the error that stopped reading, answered again
    int m_errorLine = 0;        // its line

    // A parser whose buffer holds BufferUnits code units.
    explicit TZerlinXMLParser(size_t BufferUnits);

    size_t m_bufUnits;       // code units the buffer holds
    std::vector<char16_t> m_buf;
    int64_t m_bufStart = 0;  // stream offset of m_buf[0]
    size_t m_bufLen = 0;     // code units held
    size_t m_bufIndex = 0;   // next code unit to hand out

    // The element just reported: its name and the length of its parent
    // path, which m_path still begins with.
    std::u16string m_itemName;
    size_t m_itemParentLength = 0;

    // Per-call scratch, kept to reuse its storage.
    std::u16string m_content;
    bool m_significant = false;  // the content holds more than literal blanks
    std::u16string m_name;
    std::u16string m_refName;  // the name in an entity reference
    struct TAttribute {
        std::u16string name;
        size_t order;  // place in its tag
        int line;
    };
    std::vector<TAttribute> m_attributes;

    // Where indexed elements occur in a pass from Rewind.
    std::set<std::u16string> m_indexPaths;
    std::vector<bool> m_indexLengths;  // the lengths of those paths below 256
    std::map<std::u16string, std::vector<State>> m_index;
    State m_endState;
    bool m_indexValid = false;
    bool m_passInStep = false;  // this pass follows the checked one item by item
    int64_t m_ordinal = 0;      // items reported in this pass
};

// The child elements of the element the parser reported last, one per call:
// the loop of every reader of a container. Made right after the container's
// item. A container without child elements ("<X/>", "<X></X>", blanks or
// comments alone inside) has ended with that item, so none are read and the
// parser stays where it is: reading on would take the element after it. A
// child that holds elements is read by a reader of its own made right after
// the child is handed out; whatever of it the caller leaves unread (an element
// the program does not know, or one of its own written with elements inside)
// is passed over up to the child's end. Next is false once the container's
// second report, which ends it, is consumed, or when reading fails.
class TZerlinXMLChildren {
public:
    explicit TZerlinXMLChildren(TZerlinXMLParser &Parser);
    // The next child: true with its name and value (its text, as Next gives
    // it); false at the container's end, then always.
    bool Next(WideString &Name, WideString &Value);

private:
    TZerlinXMLParser &m_parser;
    std::u16string m_path;    // the container's path, the children's parent path
    bool m_open;              // children may follow
    bool m_childOpen = false; // the child handed out last holds elements
    WideString m_itemPath;
};
