// Streams and helpers for the tests of the XML writer, parser and project
// files: UTF-16LE bytes from text, a stream that fails from its k-th write on,
// and a read-only stream over an exact-size allocation so that the address
// sanitizer sees any read past the data.
#pragma once

#include "platform/vcl/streams.h"
#include "tests/support/exactstream.h"

#include <algorithm>
#include <string>

namespace xmltest {

inline std::string Utf16Bytes(std::u16string_view s, bool bom = true)
{
    std::string out;
    if (bom) {
        out += char(0xFF);
        out += char(0xFE);
    }
    for (char16_t c : s) {
        out += char(c & 0xFF);
        out += char(c >> 8);
    }
    return out;
}

inline std::u16string FromUtf16Bytes(const std::string &b)
{
    std::u16string s;
    for (size_t i = 0; i + 1 < b.size(); i += 2)
        s += char16_t(uint8_t(b[i]) | (uint8_t(b[i + 1]) << 8));
    return s;
}

// A document body as the writer lays it out, from lines given without CR LF.
inline std::u16string Lines(std::initializer_list<std::u16string_view> lines)
{
    std::u16string s = u"<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\"?>\r\n";
    for (auto l : lines) {
        s += l;
        s += u"\r\n";
    }
    return s;
}

// Writes into memory; from write number FailAt on (1-based, 0 never) it takes
// only Accept bytes of each write and reports that.
class FailingStream : public TMemoryStream {
public:
    explicit FailingStream(int failAt = 0, int64_t accept = 0) : m_failAt(failAt), m_accept(accept) {}
    int64_t Write(const void *Buffer, int64_t Count) override
    {
        ++writes;
        if (m_failAt > 0 && writes >= m_failAt)
            return TMemoryStream::Write(Buffer, std::min(Count, m_accept));
        return TMemoryStream::Write(Buffer, Count);
    }
    bool FlushToDisk() override
    {
        ++flushes;
        return !failFlush;
    }
    int writes = 0;
    int flushes = 0;
    bool failFlush = false;

private:
    int m_failAt;
    int64_t m_accept;
};

using ExactStream = TExactStream;

} // namespace xmltest
