// Replaces a file so that its previous content survives every failure: the
// new content goes into a temporary file beside it, which is flushed to disk
// and renamed over the old one only when every write, the flush and the close
// succeeded. Until then the old file is untouched; a writer that is not
// committed removes its temporary file.
#pragma once

#include "../vcl/streams.h"

#include <functional>
#include <memory>
#include <string>

class TSafeFileWriter {
public:
    // FileName is a model path (see hostpath::ToHost).
    explicit TSafeFileWriter(const WideString &FileName);
    ~TSafeFileWriter();
    TSafeFileWriter(const TSafeFileWriter &) = delete;
    TSafeFileWriter &operator=(const TSafeFileWriter &) = delete;

    // Creates the temporary file. False when the folder does not exist or
    // cannot be written, or when the file itself is marked read-only.
    bool Open();
    // The stream to write into; null before a successful Open.
    TStream *GetStream() const { return m_stream; }
    // Flushes the data to disk, closes the file and renames it over the
    // target. False leaves the target as it was and removes the temporary
    // file.
    bool Commit();
    // Removes the temporary file; the target stays as it was.
    void Discard();

    // For tests: every stream opened afterwards is handed to Filter, whose
    // result (which must pass everything on to the file stream it was given)
    // is what the caller writes into. An empty filter switches it off.
    using TStreamFilter = std::function<std::unique_ptr<TStream>(TStream *File)>;
    static void SetStreamFilter(TStreamFilter Filter);

private:
    std::string m_target;
    std::string m_temp;
    std::unique_ptr<TFileStream> m_file;
    std::unique_ptr<TStream> m_filtered;
    TStream *m_stream = nullptr;
};
