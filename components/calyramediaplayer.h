// TCalyraMediaPlayer: a non-visual component around one player object of the
// media player library. A hidden window of its own receives the library's
// graph notifications and error texts and a 50 ms timer that polls the
// position while playing; every change is reported through an event. Play
// opens the file when needed; Stop also closes it, so the next Play starts
// from the beginning.
//
// The state properties read the library's state each time; the component
// keeps none of its own. Main thread only.
#pragma once

#include "mediaplayer/calyramediaplayerlib.h"
#include "platform/vcl/classes.h"
#include "platform/win/messages.h"

#include <functional>

class TWinControl;

// The identifier of the position timer on the hidden window.
constexpr UINT_PTR MEDIA_PLAYER_TIMER_ID = 123;

// An event with a count: a duration, position or volume.
using TMediaPlayerCountEvent = std::function<void(TObject *Sender, int ACount)>;
// An event with the library's error text.
using TMediaPlayerErrorEvent = std::function<void(TObject *Sender, AnsiString AErrorMsg)>;

class TCalyraMediaPlayer : public TComponent {
public:
    explicit TCalyraMediaPlayer(TComponent *Owner);
    ~TCalyraMediaPlayer() override;
    AnsiString ClassName() const override { return "TCalyraMediaPlayer"; }

    // Opens the file when no stream is ready, then plays. True at once while
    // playing; false when the library refuses.
    bool Play();
    // True at once while paused; false unless playing.
    bool Pause();
    // True at once while stopped; false when closed. Stopping closes the stream.
    bool Stop();

    // "hh:mm'ss\"ttt" with fixed-width fields; hours wrap at 24.
    static AnsiString TimeToString(int Milliseconds);

    const WideString &GetFileName() const { return m_fileName; }
    // A different name closes a ready stream; the same name does nothing.
    void SetFileName(const WideString &Value);
    // A stream is open (playing, paused or stopped).
    bool GetReady() const;
    bool GetPlaying() const;
    bool GetStopped() const;
    bool GetPaused() const;
    bool GetHasAudio() const;
    bool GetHasVideo() const;
    TWinControl *GetVideoTarget() const { return m_videoTarget; }
    // The control whose client area shows the video (null: none). Its
    // window procedure is intercepted so the video follows its moves and
    // size, and given back when the target changes, is removed, or this
    // component goes.
    void SetVideoTarget(TWinControl *Value);
    // Milliseconds; 0 when unknown.
    int GetDuration() const;
    int GetPosition() const;
    void SetPosition(int Value);
    // 0..10000; 10000 when unknown.
    int GetVolume() const;
    void SetVolume(int Value);
    bool GetFullScreen() const;
    void SetFullScreen(bool Value);

    // The window that receives the library's messages; null when the
    // library could not make a player.
    HWND GetNotifyWindow() const { return m_window; }

    void Notification(TComponent *AComponent, TOperation Operation) override;

    TMediaPlayerCountEvent OnNotifyDuration;
    TMediaPlayerCountEvent OnNotifyPosition;
    TNotifyEvent OnNotifyOpenStream;
    TNotifyEvent OnNotifyCloseStream;
    TNotifyEvent OnNotifyPlaying;
    TNotifyEvent OnNotifyPaused;
    TNotifyEvent OnNotifyStopped;
    TNotifyEvent OnNotifyEndOfStream;
    TMediaPlayerCountEvent OnNotifyVolume;
    TMediaPlayerErrorEvent OnNotifyError;

protected:
    bool OpenStream();
    bool CloseStream();
    void WndProc(TMessage &Message);
    void InterceptVideoTargetMessages(TMessage &Message);

private:
    int State() const;
    // Fires a Sender-only event unless it is unassigned or we are going;
    // an exception from the handler goes to the application's handler.
    void Fire(const TNotifyEvent &Event);
    void Fire(const TMediaPlayerCountEvent &Event, const std::function<int()> &Count);
    void RestoreVideoTargetProc();

    HWND m_window = nullptr;
    VMPHandle m_player = nullptr;
    WideString m_fileName;
    bool m_destroying = false;
    TWinControl *m_videoTarget = nullptr;
    // The target's handle, kept so that the procedure can be given back
    // after the control itself has gone.
    HWND m_videoTargetHandle = nullptr;
    UINT_PTR m_timer = 0;
    TWndMethod m_savedProc;
};
