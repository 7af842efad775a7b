// Byte streams of the class library: the abstract TStream, a file stream over
// a POSIX descriptor and a stream in memory. Readers and writers of the
// program's files take a TStream, so tests can hand them memory or a stream
// that fails on purpose.
#pragma once

#include "classes.h"

#include <cstdint>
#include <string>

enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

// Open modes with the class library's values.
enum : uint16_t {
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmCreate = 0xFF00,
};

class TStream : public TObject {
public:
    AnsiString ClassName() const override { return "TStream"; }
    // Bytes actually read; fewer than Count at the end of the data or on an
    // error, never more.
    virtual int64_t Read(void *Buffer, int64_t Count) = 0;
    // Bytes actually written; fewer than Count when the medium refuses.
    virtual int64_t Write(const void *Buffer, int64_t Count) = 0;
    // The new position, or -1 when the stream cannot seek there.
    virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;
    virtual int64_t GetSize();
    int64_t GetPosition() { return Seek(0, soCurrent); }
    // Pushes what was written down to the medium; false when that fails.
    virtual bool FlushToDisk() { return true; }
};

// Raised when a file cannot be created or opened; the message names the file.
class EFCreateError : public Exception {
public:
    using Exception::Exception;
};
class EFOpenError : public Exception {
public:
    using Exception::Exception;
};

class TFileStream : public TStream {
public:
    // FileName is a model path (see hostpath::ToHost). fmCreate makes the file
    // anew (an existing one is truncated); the other modes open an existing
    // regular file. Raises EFCreateError / EFOpenError on failure.
    TFileStream(const WideString &FileName, uint16_t Mode);
    // Takes over a descriptor the caller opened (closed with the stream).
    struct THandle {
        int Fd;
    };
    TFileStream(THandle Handle, const WideString &FileName) : m_fileName(FileName), m_fd(Handle.Fd) {}
    ~TFileStream() override;
    AnsiString ClassName() const override { return "TFileStream"; }

    int64_t Read(void *Buffer, int64_t Count) override;
    int64_t Write(const void *Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t GetSize() override;
    bool FlushToDisk() override;
    // Closes the file now; false when the system reports an error on close
    // (a deferred write error). Later calls do nothing and answer true.
    bool Close();

    const WideString &GetFileName() const { return m_fileName; }
    // The open file's descriptor; -1 once closed. It stays the stream's.
    int GetHandle() const { return m_fd; }

private:
    WideString m_fileName;
    int m_fd = -1;
};

class TMemoryStream : public TStream {
public:
    AnsiString ClassName() const override { return "TMemoryStream"; }
    int64_t Read(void *Buffer, int64_t Count) override;
    int64_t Write(const void *Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t GetSize() override { return int64_t(m_data.size()); }

    const std::string &Data() const { return m_data; }
    std::string &Data() { return m_data; }

private:
    std::string m_data;
    int64_t m_position = 0;
};
