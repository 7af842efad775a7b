// Writer of the program's XML documents (project file, device configuration):
// UTF-16LE with a byte order mark, one element per line, one TAB of
// indentation per level, CR LF, elements only. It knows nothing of the
// elements: callers open containers, write leaves and close containers.
//
// Output goes through one buffer to the attached stream. A failed write makes
// the writer fail for good: every later writing operation returns false, so a
// caller that checks each result stops at the first failure.
#pragma once

#include "../platform/vcl/streams.h"

#include <string>
#include <vector>

class TZerlinXMLWriter : public TObject {
public:
    // BufferSize: bytes collected before they go to the stream (0 writes
    // every line at once).
    explicit TZerlinXMLWriter(size_t BufferSize = 64 * 1024);
    // Detaches (closing every open element, result ignored).
    ~TZerlinXMLWriter() override;
    AnsiString ClassName() const override { return "TZerlinXMLWriter"; }

    // False, nothing changed, for a null stream or when one is attached;
    // otherwise attaches it and writes the header (the stream stays attached
    // when that fails).
    bool Attach(TStream *Stream);
    // False without a stream, or when closing the open elements or handing
    // the buffer to the stream fails (the stream then stays attached);
    // otherwise forgets the stream (left open) and answers true.
    bool Detach();
    // Hands the buffered bytes to the stream; false when it takes fewer.
    bool Flush();
    // Writes Text's code units; an empty text writes nothing and succeeds.
    bool WriteText(const WideString &Text);
    bool WriteHeader();
    bool OpenElement(const WideString &Name);
    // False without a stream or with no open element.
    bool CloseElement();
    // True also when nothing is open; false at the first failure.
    bool CloseAllElements();
    bool WriteElement(const WideString &Name, const WideString &Value);
    // Escapes the five reserved characters, every "&" included, so that the
    // parser reads every text back as it was. Characters a document cannot
    // hold as they stand become character references ("&#10;"): control
    // characters but TAB (line breaks among them), U+FFFE, U+FFFF and lone
    // surrogates but those from U+DC80 to U+DCFF (the bytes of a file name
    // that are not UTF-8, which the parser reads as they stand); so does the
    // first character of a text made of blanks and TABs alone. IsName
    // changes nothing.
    static WideString Escape(const WideString &Text, bool IsName);

    TStream *GetStream() const { return m_stream; }
    bool HasFailed() const { return m_failed; }
    int GetDepth() const { return int(m_pending.size()); }

private:
    bool Put(const char16_t *s, size_t n);
    void AppendLineStart(std::u16string &line) const;

    std::vector<std::u16string> m_pending;  // closing lines, innermost last
    TStream *m_stream = nullptr;
    std::vector<char> m_buffer;
    size_t m_bufferSize;
    bool m_failed = false;
};
