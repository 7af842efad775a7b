/*
 * Wraps a media library handle, m_player, in a component: a hidden window receives its
 * notifications and a 50 ms timer, and WndProc turns these into the OnNotify* events. Every event
 * goes through Fire, which skips unset handlers, stays silent once destruction has begun and
 * routes exceptions to the application handler. OpenStream, Play, Pause, Stop and CloseStream call
 * each other so that stopping always ends with the stream closed and playing reopens it from the
 * file name. An optional video target window is subclassed so its moves and resizes reach the
 * library.
 */
#include "calyramediaplayer.h"

#include "platform/vcl/appexception.h"
#include "platform/vcl/controls.h"

#include <string>

namespace {

constexpr UINT kWmMove = 0x0003;
// Position events come up to twenty times a second while playing.
constexpr UINT kTimerPeriodMs = 50;
// Volume is exchanged with the library on a 0 to 10000 scale; a failed query reads as full volume.
constexpr int kVolumeScale = 10000;

} // namespace

TCalyraMediaPlayer::TCalyraMediaPlayer(TComponent *Owner) : TComponent(Owner)
{
    m_window = AllocateHWnd([this](TMessage &m) { WndProc(m); });
    // When creation fails the component has no player, window or timer.
    if (VMPCreate(m_window, &m_player) && m_player) {
        m_timer = SetTimer(m_window, MEDIA_PLAYER_TIMER_ID, kTimerPeriodMs);
    } else {
        m_player = nullptr;
        DeallocateHWnd(m_window);
        m_window = nullptr;
    }
}

TCalyraMediaPlayer::~TCalyraMediaPlayer()
{
    // Set first so no event fires during the teardown below.
    m_destroying = true;
    // The target's procedure calls into this object: it must not outlive it.
    RestoreVideoTargetProc();
    if (m_timer) {
        KillTimer(m_window, m_timer);
        m_timer = 0;
    }
    if (m_player) {
        VMPDestroy(m_player);
        m_player = nullptr;
    }
    DeallocateHWnd(m_window);
    m_window = nullptr;
}

// Events ------------------------------------------------------------------

void TCalyraMediaPlayer::Fire(const TNotifyEvent &Event)
{
    if (!Event || m_destroying)
        return;
    try {
        Event(this);
    } catch (...) {
        HandleApplicationException(this);
    }
}

// The count is computed only when a handler exists and destruction has not begun.
void TCalyraMediaPlayer::Fire(const TMediaPlayerCountEvent &Event, const std::function<int()> &Count)
{
    if (!Event || m_destroying)
        return;
    try {
        Event(this, Count());
    } catch (...) {
        HandleApplicationException(this);
    }
}

// State -------------------------------------------------------------------

int TCalyraMediaPlayer::State() const
{
    int state = vsClosed;
    // -1 when the query fails, so none of the playing, stopped or paused tests match.
    return VMPGetState(m_player, &state) ? state : -1;
}

bool TCalyraMediaPlayer::GetReady() const
{
    int state = vsClosed;
    return VMPGetState(m_player, &state) && state != vsClosed;
}

bool TCalyraMediaPlayer::GetPlaying() const { return State() == vsPlaying; }
bool TCalyraMediaPlayer::GetStopped() const { return State() == vsStopped; }
bool TCalyraMediaPlayer::GetPaused() const { return State() == vsPaused; }
bool TCalyraMediaPlayer::GetHasAudio() const { return VMPHasAudio(m_player); }
bool TCalyraMediaPlayer::GetHasVideo() const { return VMPHasVideo(m_player); }

int TCalyraMediaPlayer::GetDuration() const
{
    int ms = 0;
    return VMPGetDuration(m_player, &ms) ? ms : 0;
}

int TCalyraMediaPlayer::GetPosition() const
{
    int ms = 0;
    return VMPGetPosition(m_player, &ms) ? ms : 0;
}

void TCalyraMediaPlayer::SetPosition(int Value)
{
    VMPSetPosition(m_player, Value);
}

int TCalyraMediaPlayer::GetVolume() const
{
    int volume = 0;
    return VMPGetVolume(m_player, kVolumeScale, &volume) ? volume : kVolumeScale;
}

void TCalyraMediaPlayer::SetVolume(int Value)
{
    VMPSetVolume(m_player, kVolumeScale, Value);
}

bool TCalyraMediaPlayer::GetFullScreen() const
{
    return m_videoTarget && VMPGetFullScreen(m_player);
}

void TCalyraMediaPlayer::SetFullScreen(bool Value)
{
    if (m_videoTarget)
        VMPSetFullScreen(m_player, Value);
}

// Operations --------------------------------------------------------------

bool TCalyraMediaPlayer::OpenStream()
{
    if (GetReady() && !CloseStream())
        return false;
    if (m_fileName.IsEmpty())
        return false;
    if (!VMPOpen(m_player, m_fileName.c_bstr()))
        return false;
    // Listeners get the open, the duration and a position reset to 0 in that order.
    Fire(OnNotifyOpenStream);
    Fire(OnNotifyDuration, [this] { return GetDuration(); });
    Fire(OnNotifyPosition, [] { return 0; });
    return true;
}

bool TCalyraMediaPlayer::CloseStream()
{
    // Stop ends with a close of its own.
    if (GetPlaying() || GetPaused())
        Stop();
    if (!VMPClose(m_player))
        return false;
    Fire(OnNotifyCloseStream);
    Fire(OnNotifyPosition, [] { return 0; });
    return true;
}

bool TCalyraMediaPlayer::Play()
{
    if (GetPlaying())
        return true;
    // An unopened stream is opened from the file name before playing.
    if (!GetReady())
        OpenStream();
    if (!VMPPlay(m_player))
        return false;
    Fire(OnNotifyPlaying);
    int volume = 0;
    // The volume is read once after play starts and reported through OnNotifyVolume.
    if (OnNotifyVolume && !m_destroying && VMPGetVolume(m_player, kVolumeScale, &volume))
        Fire(OnNotifyVolume, [volume] { return volume; });
    return true;
}

bool TCalyraMediaPlayer::Pause()
{
    if (GetPaused())
        return true;
    if (!VMPPause(m_player))
        return false;
    Fire(OnNotifyPaused);
    return true;
}

bool TCalyraMediaPlayer::Stop()
{
    if (GetStopped())
        return true;
    if (!VMPStop(m_player))
        return false;
    Fire(OnNotifyStopped);
    // Stop's result is the close's result, so a stopped stream is always closed and the next Play
    // reopens it.
    return CloseStream();
}

void TCalyraMediaPlayer::SetFileName(const WideString &Value)
{
    if (Value == m_fileName)
        return;
    m_fileName = Value;
    // A new name closes the current stream so the next Play opens the new file.
    if (m_window && GetReady())
        CloseStream();
}

AnsiString TCalyraMediaPlayer::TimeToString(int Milliseconds)
{
    // Hours wrap at 24; e.g. 3725042 ms gives 1, 2, 5 and 42, written as 01:02'05"042.
    const int h = (Milliseconds / 3600000) % 24;
    const int m = (Milliseconds / 60000) % 60;
    const int s = (Milliseconds / 1000) % 60;
    const int t = Milliseconds % 1000;
    // Each digit on its own, so every field keeps its width.
    auto digit = [](int v) { return std::to_string(v); };
    std::string text;
    text += digit(h / 10) + digit(h % 10) + ":";
    text += digit(m / 10) + digit(m % 10) + "'";
    text += digit(s / 10) + digit(s % 10) + "\"";
    text += digit(t / 100) + digit((t / 10) % 10) + digit(t % 10);
    return AnsiString(text);
}

// Messages ----------------------------------------------------------------

void TCalyraMediaPlayer::WndProc(TMessage &Message)
{
    if (Message.Msg == WM_TIMER && m_timer != 0 && Message.WParam == m_timer) {
        // Position events come only while playing; the timer keeps ticking otherwise.
        if (OnNotifyPosition && !m_destroying && GetPlaying())
            Fire(OnNotifyPosition, [this] { return GetPosition(); });
    } else if (Message.Msg == WM_VMP_GRAPH_NOTIFY) {
        bool endOfStream = false;
        if (VMPHandleNotification(m_player, &endOfStream) && endOfStream && OnNotifyEndOfStream && !m_destroying) {
            bool raised = false;
            try {
                OnNotifyEndOfStream(this);
            } catch (...) {
                raised = true;
                HandleApplicationException(this);
            }
            // The stream is stopped after a normal end-of-stream handler, but not when the handler
            // threw.
            if (!raised)
                Stop();
        }
    } else if (Message.Msg == WM_VMP_ERROR_TEXT) {
        // The text crosses back into the library's call: nothing may be
        // thrown through it.
        if (OnNotifyError && Message.LParam != 0) {
            try {
                OnNotifyError(this, AnsiString(reinterpret_cast<const char *>(Message.LParam)));
            } catch (...) {
                HandleApplicationException(this);
            }
        }
    }
    Message.Result = 0;
}

// Video target ------------------------------------------------------------

void TCalyraMediaPlayer::RestoreVideoTargetProc()
{
    if (m_savedProc) {
        SetWindowProc(m_videoTargetHandle, std::move(m_savedProc));
        // Cleared so a second restore does nothing.
        m_savedProc = nullptr;
    }
}

void TCalyraMediaPlayer::SetVideoTarget(TWinControl *Value)
{
    if (Value == m_videoTarget)
        return;
    if (m_videoTarget)
        RestoreVideoTargetProc();
    m_videoTarget = Value;
    m_videoTargetHandle = Value ? Value->GetHandle() : nullptr;
    if (m_player)
        VMPSetVideoTarget(m_player, m_videoTargetHandle);
    if (Value)
        m_savedProc = SetWindowProc(m_videoTargetHandle, [this](TMessage &m) { InterceptVideoTargetMessages(m); });
}

void TCalyraMediaPlayer::InterceptVideoTargetMessages(TMessage &Message)
{
    if ((Message.Msg == kWmMove || Message.Msg == WM_SIZE) && m_videoTarget) {
        // The original runs first, so the window has its new geometry before the library
        // repositions the video.
        if (m_savedProc)
            m_savedProc(Message);
        if (m_player)
            VMPUpdateVideoTargetPosition(m_player);
    } else if (m_videoTarget && m_savedProc) {
        m_savedProc(Message);
    }
}

void TCalyraMediaPlayer::Notification(TComponent *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    // A freed target is forgotten so nothing calls into it later.
    if (Operation == opRemove && AComponent != nullptr && AComponent == m_videoTarget) {
        // The library keeps the old handle until the next SetVideoTarget; a
        // stale handle is harmless there.
        RestoreVideoTargetProc();
        m_videoTarget = nullptr;
        m_videoTargetHandle = nullptr;
    }
}
