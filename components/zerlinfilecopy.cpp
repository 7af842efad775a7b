#include "zerlinfilecopy.h"

#include "platform/files/copyfile.h"
#include "platform/files/hostpath.h"
#include "platform/files/targetroot.h"
#include "platform/win/syserror.h"
#include "platform/win/msgbox.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <pthread.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

// The worker never shows anything itself: the system's plain box (fixed
// English text and caption) is put on the application's queue and shown by
// the user-interface thread over the active window.
void ShowWorkerExceptionBox(const WideString &Text)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app, [Text] { MessageBoxW(nullptr, Text, WideString("CALYRA MANAGER EXCEPTION"), MB_OK | MB_ICONERROR); },
        Qt::QueuedConnection);
}

} // namespace

// ---------------------------------------------------------------------------
// TKsFileCopyThread

TKsFileCopyThread::TKsFileCopyThread(HWND NotifyWindow, TSimpleEvent *StartEvent, bool CreateSuspended)
    : TThread(CreateSuspended), m_notifyWindow(NotifyWindow), m_startEvent(StartEvent)
{
    if (!CreateSuspended)
        Start();
}

TKsFileCopyThread::~TKsFileCopyThread()
{
    // Execute uses this object's members: end it while they exist.
    m_cancel = 1;
    PostCommand(WM_ZERLIN_FILE_COMMAND_QUIT);
    Terminate();
    WaitFor();
}

bool TKsFileCopyThread::PostCommand(UINT Msg, const std::string &First, const std::string &Second, bool AwaitStart,
                                    std::shared_ptr<TTargetRoot> Root, std::shared_ptr<TTargetRoot> SourceRoot,
                                    TReplaceRule Replace)
{
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        if (!m_accepting)
            return false;
        m_queue.push_back(Command{Msg, First, Second, AwaitStart, std::move(Root), std::move(SourceRoot), Replace});
        m_pending = true;
    }
    m_queueReady.notify_one();
    return true;
}

void TKsFileCopyThread::AbortCopy() { m_cancel = 1; }

void TKsFileCopyThread::ClearAbort() { m_cancel = 0; }

void TKsFileCopyThread::Detach()
{
    m_detached = true;
    m_cancel = 1;
}

AnsiString TKsFileCopyThread::GetLastErrorText()
{
    const uint32_t code = ::GetLastError();
    const std::string text = SystemErrorMessage(code);
    if (text.empty())
        return AnsiString("Cannot retrieve last error");
    return AnsiString("[GetLastError()==" + std::to_string(code) + "] - " + text);
}

void TKsFileCopyThread::SetThreadName()
{
    // Debuggers and ps show at most 15 characters of a thread's name.
    pthread_setname_np(pthread_self(), std::string("ZerlinFileCopyThread").substr(0, 15).c_str());
}

void TKsFileCopyThread::Execute()
{
    SetThreadName();
    if (m_startEvent)
        m_startEvent->SetEvent();

    for (;;) {
        Command command;
        WaitBrieflyForCommand();
        {
            std::unique_lock<std::mutex> lock(m_queueMutex);
            m_queueReady.wait(lock, [this] { return !m_queue.empty(); });
            command = std::move(m_queue.front());
            m_queue.pop_front();
            m_pending = !m_queue.empty();
        }
        if (command.Msg == WM_ZERLIN_FILE_COMMAND_QUIT)
            break;
        WideString failure;
        try {
            HandleCommand(command);
            continue;
        } catch (const Exception &e) {
            failure = e.Message();
        } catch (const std::exception &e) {
            failure = WideString(e.what());
        }
        // After an exception the worker takes no further commands.
        if (!m_detached)
            ShowWorkerExceptionBox(WideString("Exception raised in file copy thread:\r\n\r\n") + failure +
                                   WideString("\r\n") + WideString(GetLastErrorText()));
        break;
    }

    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_accepting = false;
        m_queue.clear();
    }
    WaitForTerminate();
}

void TKsFileCopyThread::WaitBrieflyForCommand()
{
    // A transfer issues its next request from the end event of the previous
    // one, a few microseconds after the worker finished: looking at the queue
    // for a moment before sleeping saves the wake-up for each of many small
    // files. An idle worker then sleeps until a command arrives.
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
    while (!m_pending.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
}

void TKsFileCopyThread::Notify(UINT Msg, WPARAM wParam, LPARAM lParam, const char *Name)
{
    if (m_detached || PostMessage(m_notifyWindow, Msg, wParam, lParam) || m_detached)
        return;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    throw Exception(WideString("Cannot post ") + WideString(Name) + WideString(" !\r\n") +
                    WideString(GetLastErrorText()));
}

void TKsFileCopyThread::HandleCommand(const Command &C)
{
    switch (C.Msg) {
    case WM_ZERLIN_FILE_COMMAND_CREATE_DIRECTORY: {
        const uint32_t code = ForceDirectories(C.First, C.Root ? C.Root->GetFd() : -1);
        SetLastError(code);
        if (code == ERROR_SUCCESS)
            Notify(WM_ZERLIN_FILE_NOTIFY_DIRECTORY_DONE, 0, 0, "WM_ZERLIN_FILE_NOTIFY_DIRECTORY_DONE");
        else
            Notify(WM_ZERLIN_FILE_NOTIFY_DIRECTORY_ERROR, WPARAM(code), 0, "WM_ZERLIN_FILE_NOTIFY_DIRECTORY_ERROR");
        break;
    }
    case WM_ZERLIN_FILE_COMMAND_COPY_FAIL_IF_EXISTS:
    case WM_ZERLIN_FILE_COMMAND_COPY_OVERWRITE: {
        // The start notice is sent: the worker waits until it is handled (a
        // window that goes meanwhile ends the wait). When nobody listens it
        // would change nothing, and it is left out: a transfer of many small
        // files saves a round trip to the user-interface thread per file.
        if (C.AwaitStart && !m_detached)
            SendMessage(m_notifyWindow, WM_ZERLIN_FILE_NOTIFY_FILE_START, 0, 0);
        bool sourceFailed = false;
        const bool copied = CopyFile(C, C.Msg == WM_ZERLIN_FILE_COMMAND_COPY_FAIL_IF_EXISTS, sourceFailed);
        FlushFinalPosition();
        if (copied) {
            Notify(WM_ZERLIN_FILE_NOTIFY_FILE_DONE, 0, 0, "WM_ZERLIN_FILE_NOTIFY_FILE_DONE");
        } else {
            const uint32_t code = ::GetLastError();
            Notify(WM_ZERLIN_FILE_NOTIFY_FILE_ERROR, WPARAM(code), LPARAM(sourceFailed ? 1 : 0),
                   "WM_ZERLIN_FILE_NOTIFY_FILE_ERROR");
        }
        break;
    }
    default:
        break;
    }
}

bool TKsFileCopyThread::CopyFile(const Command &C, bool FailIfExists, bool &SourceFailed)
{
    // A source outside its root is refused like one that is no regular file.
    std::string source = C.First;
    if (C.SourceRoot && !C.SourceRoot->Relative(C.First, source)) {
        SourceFailed = true;
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    // The cancel flag is cleared when a request is accepted, not here, so an
    // abort issued before the worker reaches the copy still counts.
    const uint32_t code =
        CopyFileWithProgress(source, C.Second, FailIfExists, &m_cancel,
                             [this](uint64_t t, uint64_t n) { CopyProgressRoutine(t, n); }, &SourceFailed,
                             C.Root ? C.Root->GetFd() : -1, C.SourceRoot ? C.SourceRoot->GetFd() : -1, C.Replace);
    SetLastError(code);
    return code == ERROR_SUCCESS || code == ERROR_REQUEST_ABORTED;
}

void TKsFileCopyThread::CopyProgressRoutine(uint64_t Transferred, uint64_t Total)
{
    // The last chunk's notice goes out together with the end notice, so the
    // user-interface thread wakes once for both (for a small file, once per
    // file); earlier chunks are reported at once.
    if (Transferred == Total) {
        m_finalPosition = Transferred;
        m_finalTotal = Total;
        m_hasFinalPosition = true;
        return;
    }
    if (!m_detached)
        PostMessage(m_notifyWindow, WM_ZERLIN_FILE_NOTIFY_FILE_POSITION, WPARAM(Transferred), LPARAM(Total));
}

void TKsFileCopyThread::FlushFinalPosition()
{
    if (!m_hasFinalPosition)
        return;
    m_hasFinalPosition = false;
    if (!m_detached)
        PostMessage(m_notifyWindow, WM_ZERLIN_FILE_NOTIFY_FILE_POSITION, WPARAM(m_finalPosition), LPARAM(m_finalTotal));
}

// ---------------------------------------------------------------------------
// TZerlinFileCopy

TZerlinFileCopy::TZerlinFileCopy(TComponent *AOwner) : TComponent(AOwner)
{
    m_handle = AllocateHWnd([this](TMessage &m) { Dispatch(m); });
    m_worker = new TKsFileCopyThread(m_handle, &m_startEvent, false);
    m_startEvent.WaitFor(10000);
    m_worker->SetPriority(m_priority);
}

TZerlinFileCopy::~TZerlinFileCopy()
{
    if (m_worker) {
        m_worker->Resume();
        m_worker->SetPriority(tpNormal);
        KsAbortFileCopy(this);
        m_worker->PostCommand(WM_ZERLIN_FILE_COMMAND_QUIT);
        ProcessMessages();
        // From here the worker's notices go nowhere; a start notice it is
        // sending gives up once the window is gone, so the wait below ends.
        m_worker->Detach();
        DeallocateHWnd(m_handle);
        m_handle = nullptr;
        m_worker->Terminate();
        // A copy looks at its cancel flag after every chunk, which takes well
        // under this; a worker still busy after it is stuck in the system.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
        while (!m_worker->GetFinished() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (m_worker->GetFinished()) {
            m_worker->WaitFor();
            delete m_worker;
        }
        // Else the worker keeps its object (it still runs in it) and ends by
        // itself once the system lets it; it reports nothing any more.
        m_worker = nullptr;
    }
    DeallocateHWnd(m_handle);
}

void TZerlinFileCopy::SetPriority(TThreadPriority Value)
{
    m_priority = Value;
    if (m_worker)
        m_worker->SetPriority(Value);
}

bool TZerlinFileCopy::Request(UINT Msg, const WideString &First, const WideString &Second)
{
    if (!m_worker)
        return false;
    // The request's target (a folder, or a copy's destination), below the
    // root when one is set.
    std::string first = hostpath::ToHost(First);
    std::string second = hostpath::ToHost(Second);
    std::string &target = Msg == WM_ZERLIN_FILE_COMMAND_CREATE_DIRECTORY ? first : second;
    if (m_root && !m_root->Relative(std::string(target), target))
        return false;
    m_busy = true;
    m_worker->ClearAbort();
    if (!m_worker->PostCommand(Msg, first, second, bool(OnFileStart), m_root, m_sourceRoot, m_replace)) {
        m_busy = false;
        return false;
    }
    return true;
}

bool TZerlinFileCopy::KsCreateDirectory(TObject *, const WideString &Path)
{
    if (m_busy || Path.IsEmpty())
        return false;
    return Request(WM_ZERLIN_FILE_COMMAND_CREATE_DIRECTORY, Path, WideString());
}

bool TZerlinFileCopy::KsCopyFile(TObject *, const WideString &Source, const WideString &Destination)
{
    if (m_busy || Source.IsEmpty() || Destination.IsEmpty() || Source == Destination)
        return false;
    return Request(m_failIfExists ? WM_ZERLIN_FILE_COMMAND_COPY_FAIL_IF_EXISTS : WM_ZERLIN_FILE_COMMAND_COPY_OVERWRITE,
                   Source, Destination);
}

bool TZerlinFileCopy::KsAbortFileCopy(TObject *)
{
    if (m_busy && !m_worker)
        return false;
    if (m_busy)
        m_worker->AbortCopy();
    return true;
}

void TZerlinFileCopy::Dispatch(TMessage &Message)
{
    switch (Message.Msg) {
    case WM_ZERLIN_FILE_NOTIFY_DIRECTORY_DONE: OnInternalNotifyDirectoryDone(Message); break;
    case WM_ZERLIN_FILE_NOTIFY_DIRECTORY_ERROR: OnInternalNotifyDirectoryError(Message); break;
    case WM_ZERLIN_FILE_NOTIFY_FILE_START: OnInternalNotifyFileStart(Message); break;
    case WM_ZERLIN_FILE_NOTIFY_FILE_POSITION: OnInternalNotifyFilePosition(Message); break;
    case WM_ZERLIN_FILE_NOTIFY_FILE_DONE: OnInternalNotifyFileDone(Message); break;
    case WM_ZERLIN_FILE_NOTIFY_FILE_ERROR: OnInternalNotifyFileError(Message); break;
    default: Message.Result = 0; break;
    }
}

// Busy is cleared before each end event runs, so a handler may issue the
// next request at once.
void TZerlinFileCopy::OnInternalNotifyDirectoryDone(TMessage &)
{
    m_busy = false;
    if (OnDirectoryDone)
        OnDirectoryDone(this);
}

void TZerlinFileCopy::OnInternalNotifyDirectoryError(TMessage &Message)
{
    m_busy = false;
    if (OnDirectoryError)
        OnDirectoryError(this, int(uint32_t(Message.WParam)));
}

void TZerlinFileCopy::OnInternalNotifyFileStart(TMessage &)
{
    if (OnFileStart)
        OnFileStart(this);
}

void TZerlinFileCopy::OnInternalNotifyFilePosition(TMessage &Message)
{
    if (OnFileProgression)
        OnFileProgression(this, int64_t(Message.WParam), int64_t(Message.LParam));
}

void TZerlinFileCopy::OnInternalNotifyFileDone(TMessage &)
{
    m_busy = false;
    if (OnFileDone)
        OnFileDone(this);
}

void TZerlinFileCopy::OnInternalNotifyFileError(TMessage &Message)
{
    m_busy = false;
    m_sourceFailed = Message.LParam != 0;
    if (OnFileError)
        OnFileError(this, int(uint32_t(Message.WParam)));
}
