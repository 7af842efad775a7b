// A read-only stream over a heap block of exactly the data's size, so that
// the address sanitizer sees any read past the data.
#pragma once

#include "platform/vcl/streams.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

// Copies the given bytes into its own block; reads stop exactly at m_size, and writes always
// return 0.
class TExactStream : public TStream {
public:
    // Empty data still gets a one-byte block, which is never read because m_size is 0.
    TExactStream(const void *Data, size_t Size) : m_size(Size), m_data(new char[Size ? Size : 1])
    {
        if (Size)
            std::memcpy(m_data.get(), Data, Size);
    }
    explicit TExactStream(std::string_view Bytes) : TExactStream(Bytes.data(), Bytes.size()) {}
    int64_t Read(void *Buffer, int64_t Count) override
    {
        if (Count <= 0 || m_pos >= int64_t(m_size))
            return 0;
        // With 10 bytes, position 8 and Count 5, n is 2 and the position ends at 10.
        const int64_t n = std::min<int64_t>(Count, int64_t(m_size) - m_pos);
        std::memcpy(Buffer, m_data.get() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    int64_t Write(const void *, int64_t) override { return 0; }
    // Positions past the end are accepted, and Read there returns 0; a negative target returns -1
    // and leaves the position unchanged.
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override
    {
        const int64_t base = Origin == soBeginning ? 0 : Origin == soCurrent ? m_pos : int64_t(m_size);
        if (base + Offset < 0)
            return -1;
        m_pos = base + Offset;
        return m_pos;
    }
    int64_t GetSize() override { return int64_t(m_size); }

private:
    size_t m_size;
    std::unique_ptr<char[]> m_data;
    int64_t m_pos = 0;
};
