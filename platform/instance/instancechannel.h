// The single-instance hand-over between two starts of the program by the
// same user: the running instance listens on a per-user local socket, and a
// second start looks for it there, hands its message (the number, wParam and
// an optional UTF-16 path) over and waits a bounded time for the answer.
//
// Who is first is decided by a lock file beside the socket, taken with
// flock(2) without waiting: exactly one process of the user holds it, the
// system lets go of it when that process ends however it ends, and only the
// holder binds the socket. Two starts close together therefore never both
// become the first.
//
// It stands in for the search of the main window by class name, the named
// file mapping that carries the path and the cross-process message with a
// time-out. The socket lives in a folder of the user's own ("calyra-manager"
// in $XDG_RUNTIME_DIR, else "/tmp/calyra-manager-<uid>") that must be owned
// by the user with mode 0700; both ends check that the peer process runs as
// the same user, so no other user can hand a path over or receive one.
#pragma once

#include "../vcl/ustring.h"
#include "../win/messages.h"

#include <functional>
#include <memory>
#include <string>

namespace instancechannel {

// The most UTF-16 units a hand-over text may hold (2048 bytes with the
// terminating zero).
constexpr int MaxTextLength = 1023;

// The folder of the channel, made (mode 0700) when missing. Empty, with the
// reason in *Error when given, when the folder is not a directory of this
// user with no access for others.
std::string ChannelFolder(std::string *Error = nullptr);
// The socket's full path inside ChannelFolder(); empty when that is empty.
std::string ChannelPath();

// True when a running instance of this user answers on the channel (the
// stand-in of finding its main window).
bool FindRunningInstance();

enum class TSendResult {
    NoInstance,  // nobody listens, or the listener is not of this user
    Answered,    // the running instance took the message and answered
    NoAnswer,    // it did not take the message within the time-out
    TooLong,     // Text is longer than MaxTextLength: nothing was sent
};
// Sends Msg with wParam and Text to the running instance and waits up to
// TimeoutMs for its answer (written to *Result when given). A connection
// that the instance cannot take now (too many at once) or closes without
// an answer is tried again within the same time-out, so only an answer
// counts: the message is then in the instance's hands. NoInstance as soon
// as nobody listens any more. Blocks the caller; needs no event loop.
// An instance that keeps the message to act on it later (it is still
// starting, see TInstanceServer::SetHeld, or its handler kept it, see
// KeepHandOver) says so: WhileHeld is called with the note it sent, and the
// answer is waited for without a time-out for as long as the instance keeps
// the connection; should it close it unanswered (it has gone, or gave the
// message back), the tries start again with TimeoutMs afresh.
TSendResult SendToRunningInstance(UINT Msg, WPARAM wParam, const WideString &Text, unsigned TimeoutMs,
                                  LRESULT *Result = nullptr,
                                  const std::function<void(LRESULT Note)> &WhileHeld = {});

// The note of a message kept by a server that is still starting.
constexpr LRESULT KeptWhileStarting = 0;

enum class TClaimResult {
    First,   // this lock now holds the first place
    Taken,   // another holder (another process, or another lock of this one) has it
    Failed,  // no safe folder or no lock file: nobody can be first
};

// The first place among the running instances of this user: the lock file
// "instance.lock" in ChannelFolder(). Released when the object goes (or the
// process ends); not passed on to programs the process starts.
class TInstanceLock {
public:
    TInstanceLock() = default;
    ~TInstanceLock();
    TInstanceLock(TInstanceLock &&Other) noexcept;
    TInstanceLock &operator=(TInstanceLock &&Other) noexcept;
    TInstanceLock(const TInstanceLock &) = delete;
    TInstanceLock &operator=(const TInstanceLock &) = delete;

    // Tries, without waiting, to take the first place; First at once when
    // this lock holds it already. The reason of Failed goes to *Error.
    TClaimResult Claim(std::string *Error = nullptr);
    bool IsHeld() const { return m_fd >= 0; }

private:
    void Release();
    int m_fd = -1;
};

// The listening end, owned by the running instance; it must live on a
// thread that runs an event loop (the GUI thread).
//
// It serves a few connections at once; further ones wait in the system's
// queue until one ends (a peer that sends nothing gives its place up soon
// when others wait, and within a few seconds anyway), so senders are served
// in the order they came and none is turned away while the instance runs.
class TInstanceServer {
public:
    // Handler receives each message of a peer of this user on the server's
    // thread, from the event loop; while it runs, ReadHandOverText gives the
    // text that came with the message. It returns true when it has taken the
    // message: only then does the peer get its answer, when Handler has
    // returned. False leaves the peer without an answer (it tries again
    // within its time-out). A message whose sender has given up waiting
    // before its turn is not handed to Handler.
    using THandler = std::function<bool(UINT Msg, WPARAM wParam)>;
    // Lock: the first place when the caller has taken it already; else
    // Listen takes it.
    explicit TInstanceServer(THandler Handler, TInstanceLock Lock = {});
    ~TInstanceServer();
    TInstanceServer(const TInstanceServer &) = delete;
    TInstanceServer &operator=(const TInstanceServer &) = delete;

    // Starts listening. False (with the reason in *Error) when the folder is
    // not safe, when another instance holds the first place or already
    // listens (a start with the left Ctrl key held runs beside it without
    // taking its channel) or when the socket cannot be made. A socket left
    // behind by a dead instance is replaced.
    bool Listen(std::string *Error = nullptr);
    bool IsListening() const;
    // While held, each message is kept, in order, and its sender told so
    // (with the note KeptWhileStarting) as soon as it has come whole; the
    // handler calls wait until the hold ends (the receiving window is still
    // being made, which may take a question to the user), and each sender
    // is answered once the handler has taken its message. A server that
    // goes while holding messages closes their connections unanswered:
    // their senders try again (and may start in its place). Not held at
    // first.
    void SetHeld(bool Held);
    // Stops listening and lets every connection it serves go unanswered, as
    // going does, but hands the first place over to the caller: later
    // starts then wait for the caller to let it go (when the instance has
    // finished ending) instead of starting beside it. Messages kept through
    // KeepHandOver are not touched.
    TInstanceLock Close();
    // Messages refused so far because the peer was another user or sent
    // something malformed.
    int RefusedCount() const;
    // Messages kept while held whose senders wait for the hold to end.
    int KeptCount() const;

    // The server's state, known only to instancechannel.cpp.
    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

// While a hand-over's handler runs: true, with the text that came with the
// message in Text (empty when none came). False outside a handler: the
// sender has gone and its text with it.
bool ReadHandOverText(WideString &Text);

// A message that its handler kept to act on later (see KeepHandOver). Its
// sender waits, without a time limit, for Answer. One that goes unanswered
// gives the message back: its sender sees the connection close and tries
// again, so it may take the first place and act on the message itself once
// this instance has ended.
class TKeptHandOver {
public:
    TKeptHandOver() = default;
    ~TKeptHandOver();
    TKeptHandOver(TKeptHandOver &&Other) noexcept;
    TKeptHandOver &operator=(TKeptHandOver &&Other) noexcept;
    TKeptHandOver(const TKeptHandOver &) = delete;
    TKeptHandOver &operator=(const TKeptHandOver &) = delete;

    // False for an empty one (nothing was kept, or it was answered).
    bool IsKept() const { return m_fd >= 0; }
    // True while the sender still waits for the answer; false once it has
    // given up (it was ended) and for an empty one.
    bool SenderWaits() const;
    // Sends Result as the answer, which ends the sender's wait; the object
    // is empty afterwards. Nothing for an empty one.
    void Answer(LRESULT Result);
    // Gives the message back unanswered (as going does).
    void GiveBack();

private:
    friend TKeptHandOver KeepHandOver(LRESULT Note);
    explicit TKeptHandOver(int Fd) : m_fd(Fd) {}
    int m_fd = -1;
};

// While a hand-over's handler runs: keeps its message, so that its sender is
// answered only through the object returned, not when the handler returns
// (which must then return true). The sender is told at once that the
// message is kept, with Note, unless it was told already while the server
// was held. Empty outside a handler, and when the message is kept already.
TKeptHandOver KeepHandOver(LRESULT Note);

} // namespace instancechannel
