// Threaded file copy: a hidden component that creates folders and copies
// files on a worker thread, one request at a time, and raises the start,
// progress and end of each request as events on the thread that made it
// (the user-interface thread).
//
// Callers issue one request (KsCreateDirectory or KsCopyFile) and the next
// only after the previous one's done or error event. Names are host paths of
// any length. An aborted copy ends with OnFileDone, as a finished one does.
// Only regular files are copied, and a copy takes its name only when whole
// (see platform/files/copyfile.h); with a target root set, folders and
// copies are made below that root only.
#pragma once

#include "platform/files/copyfile.h"
#include "platform/vcl/classes.h"
#include "platform/vcl/thread.h"
#include "platform/win/messages.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class TTargetRoot;

// Commands go to the worker's queue; notices go to the component's window.
enum : UINT {
    WM_ZERLIN_FILE_COMMAND_CREATE_DIRECTORY = WM_USER + 1501,
    WM_ZERLIN_FILE_COMMAND_COPY_FAIL_IF_EXISTS = WM_USER + 1502,
    WM_ZERLIN_FILE_COMMAND_COPY_OVERWRITE = WM_USER + 1503,
    WM_ZERLIN_FILE_COMMAND_QUIT = WM_USER + 1508,
    WM_ZERLIN_FILE_NOTIFY_DIRECTORY_DONE = WM_USER + 1510,
    WM_ZERLIN_FILE_NOTIFY_DIRECTORY_ERROR = WM_USER + 1511,
    WM_ZERLIN_FILE_NOTIFY_FILE_START = WM_USER + 1520,
    WM_ZERLIN_FILE_NOTIFY_FILE_POSITION = WM_USER + 1521,
    WM_ZERLIN_FILE_NOTIFY_FILE_DONE = WM_USER + 1522,
    WM_ZERLIN_FILE_NOTIFY_FILE_ERROR = WM_USER + 1523,
};

// (Sender, bytes copied of the current file, its size), in full 64 bits.
using TFileProgressionEvent = std::function<void(TObject *Sender, int64_t Position, int64_t Range)>;
// (Sender, system error code).
using TFileErrorEvent = std::function<void(TObject *Sender, int ACount)>;

// The worker. It takes one command at a time from its own queue, in the
// order they were posted, and sleeps until one arrives.
class TKsFileCopyThread : public TThread {
public:
    // NotifyWindow receives every notice; StartEvent (may be null) is
    // signalled once the worker takes commands.
    TKsFileCopyThread(HWND NotifyWindow, TSimpleEvent *StartEvent, bool CreateSuspended);
    ~TKsFileCopyThread() override;
    AnsiString ClassName() const override { return "TKsFileCopyThread"; }

    // Queues a command with its host paths (kept by the command itself).
    // False once the worker takes no more commands (after a quit or an
    // exception). AwaitStart: the copy's start notice is sent and the worker
    // waits until it has been handled; false when nobody listens (no notice
    // then). Root: the target's path (the folder, or the copy's destination)
    // is relative to that folder and confined to it. SourceRoot: a copy's
    // source must lie below that folder and is reached from it through no
    // link. Replace: what a copy may do with the file it replaces.
    bool PostCommand(UINT Msg, const std::string &First = std::string(), const std::string &Second = std::string(),
                     bool AwaitStart = true, std::shared_ptr<TTargetRoot> Root = nullptr,
                     std::shared_ptr<TTargetRoot> SourceRoot = nullptr,
                     TReplaceRule Replace = TReplaceRule::KeepOld);
    // Cancels the running copy, or the next one when none has started yet.
    void AbortCopy();
    // Called for every accepted request before it is posted: a stale abort of
    // an earlier request must not cancel it.
    void ClearAbort();
    // The component is going: notices that can no longer be delivered are
    // dropped without complaint and a running copy stops.
    void Detach();

    // "[GetLastError()==N] - " and the system's text for the calling thread's
    // last error, or "Cannot retrieve last error".
    static AnsiString GetLastErrorText();

protected:
    void Execute() override;

private:
    struct Command {
        UINT Msg;
        std::string First;
        std::string Second;
        bool AwaitStart;
        std::shared_ptr<TTargetRoot> Root;
        std::shared_ptr<TTargetRoot> SourceRoot;
        TReplaceRule Replace = TReplaceRule::KeepOld;
    };

    void HandleCommand(const Command &C);
    bool CopyFile(const Command &C, bool FailIfExists, bool &SourceFailed);
    void CopyProgressRoutine(uint64_t Transferred, uint64_t Total);
    void FlushFinalPosition();
    void Notify(UINT Msg, WPARAM wParam, LPARAM lParam, const char *Name);
    void SetThreadName();
    void WaitBrieflyForCommand();

    HWND m_notifyWindow;
    TSimpleEvent *m_startEvent;
    std::atomic<uint32_t> m_cancel{0};
    std::atomic<bool> m_detached{false};
    // Worker only: the last chunk's progress, held back until the copy ends.
    bool m_hasFinalPosition = false;
    uint64_t m_finalPosition = 0;
    uint64_t m_finalTotal = 0;

    std::mutex m_queueMutex;
    std::condition_variable m_queueReady;
    std::deque<Command> m_queue;
    std::atomic<bool> m_pending{false};
    bool m_accepting = true;
};

class TZerlinFileCopy : public TComponent {
public:
    // Makes the hidden window and starts the worker.
    explicit TZerlinFileCopy(TComponent *AOwner);
    // Cancels a running copy, stops the worker and waits for it: for a
    // second and a half at most, since a worker held up by a medium that no
    // longer answers must not keep the program from ending; such a worker is
    // left to end by itself and reports nothing more.
    ~TZerlinFileCopy() override;
    AnsiString ClassName() const override { return "TZerlinFileCopy"; }

    // Queues the creation of Path and its missing parents. False (and no
    // event) when busy, when Path is empty or when the worker takes no
    // commands; else the outcome comes as OnDirectoryDone or OnDirectoryError.
    bool KsCreateDirectory(TObject *Sender, const WideString &Path);
    // Queues the copy of Source to Destination (replaced unless FailIfExists).
    // False (and no event) when busy, when a name is empty, when both names
    // are the same text or when the worker takes no commands; else
    // OnFileStart, any number of OnFileProgression, then OnFileDone or
    // OnFileError follow.
    bool KsCopyFile(TObject *Sender, const WideString &Source, const WideString &Destination);
    // Asks the running request's copy to stop; true unless busy without a worker.
    bool KsAbortFileCopy(TObject *Sender);
    // Confines the requests that follow to Root: their folder or destination
    // must lie below it (a request naming anything else is refused), is
    // reached relative to it and through no link, and Root itself is never
    // created. Null lifts the confinement. A request already made keeps the
    // root it was made with.
    void KsSetTargetRoot(std::shared_ptr<TTargetRoot> Root) { m_root = std::move(Root); }
    // Confines the sources of the copies that follow to Root (a card being
    // read): a source outside it, or reached through a link, is not read and
    // the copy fails on its source (OnFileError, access denied). Null lifts
    // it; a request already made keeps the root it was made with.
    void KsSetSourceRoot(std::shared_ptr<TTargetRoot> Root) { m_sourceRoot = std::move(Root); }
    // What the copies that follow may do with a file they replace where the
    // target has no room for both (see TReplaceRule); KeepOld until set. A
    // request already made keeps the rule it was made with.
    void KsSetReplaceRule(TReplaceRule Rule) { m_replace = Rule; }
    TReplaceRule GetReplaceRule() const { return m_replace; }
    // During OnFileError: true when the copy failed on its source (missing,
    // unreadable, not a regular file), false when it failed on its
    // destination.
    bool GetSourceFailed() const { return m_sourceFailed; }

    TThreadPriority GetPriority() const { return m_priority; }
    void SetPriority(TThreadPriority Value);
    // True from an accepted request until its done or error event.
    bool GetBusy() const { return m_busy; }
    bool GetFailIfExists() const { return m_failIfExists; }
    void SetFailIfExists(bool Value) { m_failIfExists = Value; }
    // The hidden window that receives the worker's notices.
    HWND GetHandle() const { return m_handle; }

    TNotifyEvent OnFileStart;
    TFileProgressionEvent OnFileProgression;
    TNotifyEvent OnDirectoryDone;
    TNotifyEvent OnFileDone;
    TFileErrorEvent OnDirectoryError;
    TFileErrorEvent OnFileError;

    // The window's message handling: the six notices go to their handlers.
    virtual void Dispatch(TMessage &Message);

protected:
    void OnInternalNotifyDirectoryDone(TMessage &Message);
    void OnInternalNotifyDirectoryError(TMessage &Message);
    void OnInternalNotifyFileStart(TMessage &Message);
    void OnInternalNotifyFilePosition(TMessage &Message);
    void OnInternalNotifyFileDone(TMessage &Message);
    void OnInternalNotifyFileError(TMessage &Message);

private:
    bool Request(UINT Msg, const WideString &First, const WideString &Second);

    TSimpleEvent m_startEvent;
    TThreadPriority m_priority = tpNormal;
    bool m_busy = false;
    bool m_failIfExists = true;
    bool m_sourceFailed = false;
    std::shared_ptr<TTargetRoot> m_root;
    std::shared_ptr<TTargetRoot> m_sourceRoot;
    TReplaceRule m_replace = TReplaceRule::KeepOld;
    HWND m_handle = nullptr;
    TKsFileCopyThread *m_worker = nullptr;
};
