/*
 * CalyraMediaPlayerLib: plays one audio or video file per player object.
 *
 * A player is an opaque VMPHandle made by VMPCreate and freed by VMPDestroy.
 * It opens a file, runs, pauses and stops it, seeks and reads the position
 * and duration in milliseconds, sets the volume on a scale the caller
 * chooses, shows the video in a window of the caller or full screen, and
 * sends its events and error texts to a window of the caller.
 *
 * Every function returns a one-byte boolean (true on success), raises
 * nothing, and gives false for a null handle (VMPCreate takes none). The
 * library keeps no global state: players are independent of each other.
 *
 * Thread safety: all functions of one player are called on one thread, the
 * thread that owns the notify window and runs its event loop. The player
 * streams on threads of its own and posts WM_VMP_GRAPH_NOTIFY from there.
 */
#ifndef CALYRA_MEDIA_PLAYER_LIB_H
#define CALYRA_MEDIA_PLAYER_LIB_H

#ifdef __cplusplus
#include <cstdint>
#else
#include <stdbool.h>
#include <stdint.h>
#include <uchar.h>
#endif

#if defined(CALYRA_MEDIA_PLAYER_BUILD)
#define VMP_API __attribute__((visibility("default")))
#else
#define VMP_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A window handle of the program's window layer. */
struct HWND__;
typedef struct HWND__ *HWND;

/* A player object; null when none. */
typedef struct TVmpPlayer *VMPHandle;

/* The state of a player. */
typedef enum TVmpState {
    vsClosed = 0,  /* no file open */
    vsPaused = 1,  /* open, paused by VMPPause */
    vsStopped = 2, /* open, not playing (after VMPOpen or VMPStop) */
    vsPlaying = 3  /* open and playing; stays so at the end of the stream */
} TVmpState;

/*
 * Posted to the notify window when the player's event queue holds events
 * (wParam 0, lParam 0). The window answers it with VMPHandleNotification.
 */
#define WM_VMP_GRAPH_NOTIFY 1157u

/*
 * Sent to the notify window when an operation fails with an error text:
 * wParam = length of the text in bytes without the terminating zero,
 * lParam = pointer to the zero-terminated 8-bit text, valid only while the
 * message is handled. The send gives up after 1000 ms when the window's
 * thread does not answer; the text is then lost.
 */
#define WM_VMP_ERROR_TEXT 1158u

/*
 * Makes a player that reports to NotifyWindow (null: reports go nowhere).
 * The new player is closed and has no video target.
 *
 * \param NotifyWindow  receives WM_VMP_GRAPH_NOTIFY and WM_VMP_ERROR_TEXT
 * \param Handle        receives the player; null when it cannot be made
 * \returns false only when Handle is null; true otherwise, even when no
 *          player could be made (*Handle is then null)
 */
VMP_API bool VMPCreate(HWND NotifyWindow, VMPHandle *Handle);

/*
 * Closes the player as VMPClose does and frees it. The handle is invalid
 * afterwards.
 *
 * \returns true; false for a null handle
 */
VMP_API bool VMPDestroy(VMPHandle Handle);

/*
 * Opens a file: builds the playback of it and makes the player ready, in
 * vsStopped, at the start (a video shows its first frame in the target).
 * Whatever the player held before is released first.
 *
 * \param FileName  UTF-16, zero-terminated path of the file
 * \returns true on success; false for a null or empty FileName (no error
 *          text); false with an error text naming "TCalyraMediaPlayer::Open"
 *          when the file is missing or cannot be played (the player is then
 *          closed)
 */
VMP_API bool VMPOpen(VMPHandle Handle, const char16_t *FileName);

/*
 * Stops and releases the open file; the player becomes vsClosed. The notify
 * window and the video target stay. A closed player is left alone.
 *
 * \returns true; false for a null handle
 */
VMP_API bool VMPClose(VMPHandle Handle);

/*
 * Starts or resumes playing.
 *
 * \returns true in vsPlaying (nothing done) and when playing starts; false
 *          when closed; false with an error text naming
 *          "TCalyraMediaPlayer::Play" when playing cannot start
 */
VMP_API bool VMPPlay(VMPHandle Handle);

/*
 * Pauses a playing player.
 *
 * \returns true in vsPaused (nothing done) and when pausing succeeds; false
 *          when closed or stopped; false with an error text naming
 *          "TCalyraMediaPlayer::Pause" on failure
 */
VMP_API bool VMPPause(VMPHandle Handle);

/*
 * Stops a playing or paused player and rewinds it to the start; the player
 * becomes vsStopped.
 *
 * \returns true in vsStopped (nothing done) and when stopping succeeds
 *          (whatever the rewind gives); false when closed; false with an
 *          error text naming "TCalyraMediaPlayer::Stop" on failure
 */
VMP_API bool VMPStop(VMPHandle Handle);

/*
 * \param State  receives the TVmpState as an int
 * \returns true; false for a null handle or a null State
 */
VMP_API bool VMPGetState(VMPHandle Handle, int *State);

/*
 * Moves the position of an open file; returns when the player has settled
 * there. No error text.
 *
 * \param Milliseconds  the new position from the start; a negative value is
 *                      refused
 * \returns true when the position was set
 */
VMP_API bool VMPSetPosition(VMPHandle Handle, int Milliseconds);

/*
 * \param Milliseconds  receives the current position
 * \returns true on success; false when closed; false with an error text
 *          naming "TCalyraMediaPlayer::GetPosition" when it cannot be read
 */
VMP_API bool VMPGetPosition(VMPHandle Handle, int *Milliseconds);

/*
 * \param Milliseconds  receives the duration of the open file
 * \returns true on success; false when closed; false with an error text
 *          naming "TCalyraMediaPlayer::GetDuration" when it cannot be read
 */
VMP_API bool VMPGetDuration(VMPHandle Handle, int *Milliseconds);

/*
 * Sets the volume: 0..Scale maps linearly onto -100 dB (silence) .. 0 dB
 * (full) in hundredths of a decibel (Volume * 10000 / Scale - 10000). No
 * error text.
 *
 * \param Scale   the caller's full volume; 0 or less is refused
 * \param Volume  0 (silence) .. Scale (full); a value outside is refused
 * \returns true when the volume was set; false when closed or the file has
 *          no audio
 */
VMP_API bool VMPSetVolume(VMPHandle Handle, int Scale, int Volume);

/*
 * Reads the volume back on the caller's scale: (volume + 10000) * Scale /
 * 10000. No error text.
 *
 * \returns true on success; false when closed, the file has no audio, or
 *          Volume is null
 */
VMP_API bool VMPGetVolume(VMPHandle Handle, int Scale, int *Volume);

/* \returns true while a file is open (its audio can be addressed). */
VMP_API bool VMPHasAudio(VMPHandle Handle);

/* \returns true while an open file has a video stream. */
VMP_API bool VMPHasVideo(VMPHandle Handle);

/*
 * Shows the video full screen (true) or back in its target (false).
 *
 * \returns true when the mode was set; false without an open video
 */
VMP_API bool VMPSetFullScreen(VMPHandle Handle, bool FullScreen);

/* \returns true while the video is shown full screen. */
VMP_API bool VMPGetFullScreen(VMPHandle Handle);

/*
 * Sets the window whose client area shows the video (null: none). The
 * target is kept across close and open.
 *
 * \returns true when Target is the current target (nothing done); false
 *          when no video is open (the target is used by the next open);
 *          otherwise the result of VMPUpdateVideoTargetPosition
 */
VMP_API bool VMPSetVideoTarget(VMPHandle Handle, HWND Target);

/*
 * Fits the video to the target's client area again (after the target moved
 * or changed its size).
 *
 * \returns false without a target or without an open video (no error
 *          text); false with an error text naming
 *          "TCalyraMediaPlayer::UpdateVideoTargetPosition" on failure; true
 *          otherwise
 */
VMP_API bool VMPUpdateVideoTargetPosition(VMPHandle Handle);

/*
 * Takes every queued event of the player; the answer to
 * WM_VMP_GRAPH_NOTIFY. The state is not changed by the end of the stream.
 *
 * \param EndOfStream  receives true when one of the events was the end of
 *                     the stream, false otherwise
 * \returns true; false for a null handle or a null EndOfStream
 */
VMP_API bool VMPHandleNotification(VMPHandle Handle, bool *EndOfStream);

#ifdef __cplusplus
}
#endif

#endif
