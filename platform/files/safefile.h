// Replaces a file so that its previous content survives every failure: the
// new content goes into a temporary file beside it, which is flushed to disk
// and renamed over the old one only when every write, the flush and the close
// succeeded. Until then the old file is untouched; a writer that is not
// committed removes its temporary file. The temporary file is named
// ".NAME.tmp-PID-N" (PID the process, N a counter; of a long NAME only its
// start, tempname.h, so that a file of any name the file system takes can be
// saved); one left behind by a process that was killed is removed by the next
// save of the same file. A
// symbolic link at the path is replaced by the new file; what it pointed to
// is not touched.
#pragma once

#include "../vcl/streams.h"
#include "hostpath.h"

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>

class TTargetRoot;

class TSafeFileWriter {
public:
    // FileName is a model path (see hostpath::ToHost).
    explicit TSafeFileWriter(const WideString &FileName);
    // A path already in the host's form.
    enum THostPath { HostPath };
    TSafeFileWriter(THostPath, const std::string &HostFileName);
    // A file below a target folder held open (targetroot.h): RelativeName is
    // reached from that folder through no symbolic link and never above it,
    // as the transfer's copies are. The root is checked when the file is
    // opened and again before it takes its name: a root that is no longer
    // the folder it was fails the write (ENOENT) and nothing is left.
    TSafeFileWriter(std::shared_ptr<const TTargetRoot> Root, const std::string &RelativeName);
    // The file Name (no folder in it) in a folder that the caller opened
    // after checking the way to it (FolderFd, which stays the caller's):
    // the write goes into that folder whatever its path leads to meanwhile.
    // A file made anew gets NewFileMode (less the umask), as a replaced file
    // keeps its own. The file is the caller's own, not one a person names:
    // its owner-write bit is no read-only attribute, and a file made
    // read-only is replaced all the same.
    enum THeldFolder { HeldFolder };
    TSafeFileWriter(THeldFolder, int FolderFd, const std::string &Name, mode_t NewFileMode = 0666);
    ~TSafeFileWriter();
    TSafeFileWriter(const TSafeFileWriter &) = delete;
    TSafeFileWriter &operator=(const TSafeFileWriter &) = delete;

    // Removes stale temporary files of the same target, then creates the
    // temporary file. False when the folder does not exist or cannot be
    // written, or when the file itself is marked read-only (a link at the
    // path counts as no file; see HeldFolder).
    bool Open();
    // The stream to write into; null before a successful Open.
    TStream *GetStream() const { return m_stream; }
    // Flushes the data to disk, closes the file and renames it over the
    // target. False leaves the target as it was and removes the temporary
    // file.
    bool Commit();
    // Removes the temporary file; the target stays as it was.
    void Discard();
    // Writes all Count bytes into the stream; false (and the error noted)
    // when the stream takes fewer.
    bool WriteAll(const void *Buffer, int64_t Count);
    // The system's error number of the first failure of Open, WriteAll or
    // Commit; 0 while none failed. A failure the system gave no reason for
    // counts as EIO.
    int GetError() const { return m_error; }
    // The system's text for GetError ("No space left on device").
    WideString GetErrorText() const;
    // The stamp (hostpath::TFileStamp) of the file as Commit gave it its
    // name: what a later look at the file finds while nobody else wrote it.
    // False before a Commit that succeeded.
    bool GetCommittedStamp(hostpath::TFileStamp &Stamp) const;

    // For tests: every stream opened afterwards is handed to Filter, whose
    // result (which must pass everything on to the file stream it was given)
    // is what the caller writes into. An empty filter switches it off.
    using TStreamFilter = std::function<std::unique_ptr<TStream>(TStream *File)>;
    static void SetStreamFilter(TStreamFilter Filter);

private:
    bool Fail(int Error);
    // Opens the folder the file goes into (m_folder); false with the error.
    bool OpenFolder();
    void CloseFolder();

    // The file as the host names it (for messages), or its path below m_root.
    std::string m_target;
    std::shared_ptr<const TTargetRoot> m_root;
    int m_heldFolder = -1;
    mode_t m_newFileMode = 0666;
    int m_error = 0;
    // The folder held open from Open to the end, and the names in it.
    int m_folder = -1;
    std::string m_name;
    std::string m_temp;
    std::unique_ptr<TFileStream> m_file;
    std::unique_ptr<TStream> m_filtered;
    TStream *m_stream = nullptr;
    hostpath::TFileStamp m_committed;
    bool m_isCommitted = false;
};
