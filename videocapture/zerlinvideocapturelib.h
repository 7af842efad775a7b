/*
 * ZerlinVideoCapture: a live camera preview in a window of the caller,
 * single-frame snapshots to a 24-bit BMP file or onto a device context,
 * the camera's settings and format dialogs, zoom, and pan and tilt of the
 * USB pan/tilt camera (vendor 046D, product 08B5).
 *
 * There is one capture per process. ZVCInitialize opens it for an owner
 * window; ZVCUninitialize closes it. Every function returns a one-byte
 * boolean (true on success) and raises nothing. Every function except
 * ZVCInitialize and ZVCResetPanTiltZoom returns false at once when no
 * capture is open.
 *
 * Thread safety: the thread that opens the capture must make every call
 * while it is open, and must be the GUI thread when the owner is a window
 * on screen (the preview is a child window of the owner). Calls from any
 * other thread return false. Frames arrive on a streaming thread of the
 * library's own.
 *
 * The camera: the first video source the system offers. The environment
 * variable CALYRA_CAPTURE_SOURCE replaces it with a synthetic test pattern
 * ("test", or "test:WxH[@fps],..." for chosen formats) or with none ("none").
 *
 * Debug output: failed steps are written as "FAILED(0x...) LINE(n) <call>"
 * lines to standard error when CALYRA_DEBUG_TRACE is set (and not "0").
 */
#ifndef ZERLIN_VIDEO_CAPTURE_LIB_H
#define ZERLIN_VIDEO_CAPTURE_LIB_H

#ifndef __cplusplus
#include <stdbool.h>
#endif

#if defined(ZERLIN_VIDEO_CAPTURE_BUILD)
#define ZVC_API __attribute__((visibility("default")))
#else
#define ZVC_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A window handle of the program's window layer. */
struct HWND__;
typedef struct HWND__ *HWND;
/* A device context of the program's drawing layer. */
struct HDC__;
typedef struct HDC__ *HDC;

/* Pan and tilt limits, in the camera's units. */
#define ZVC_PANTILT_MIN (-36000)
#define ZVC_PANTILT_MAX 36000
#define ZVC_PANTILT_STEP 100
#define ZVC_PANTILT_DEFAULT 0

/* The longest snapshot path, in bytes without the terminating zero. */
#define ZVC_MAX_SNAPSHOT_PATH 259

/*
 * Opens the capture for Owner: the camera at its highest resolution (30
 * frames per second where offered), running, with the preview visible over
 * the whole of Owner's client area. Mouse and keyboard input over the
 * preview goes to Owner.
 *
 * \param Owner  a live window handle
 * \returns with no capture open: true when the capture was opened; false
 *          for a null or stale Owner, when there is no camera or it cannot
 *          run (nothing then stays open). With a capture open: true when
 *          Owner is its owner, false otherwise; nothing changes.
 */
ZVC_API bool ZVCInitialize(HWND Owner);

/* Closes the capture: the preview window goes, the camera stops. True. */
ZVC_API bool ZVCUninitialize(void);

/* Starts the frames. False when already running or they cannot start. */
ZVC_API bool ZVCEnable(void);
/* Stops the frames. False when not running or they cannot be stopped. */
ZVC_API bool ZVCDisable(void);
/* Whether the frames are meant to run. */
ZVC_API bool ZVCIsEnabled(void);

/* Shows the preview window. False when it is already visible or missing. */
ZVC_API bool ZVCShowPreview(void);
/*
 * Hides the preview window and has the owner repaint where it was. False
 * when it is already hidden or missing.
 */
ZVC_API bool ZVCHidePreview(void);
/* Whether the preview window is meant to be visible. */
ZVC_API bool ZVCIsPreviewVisible(void);

/*
 * Places the preview window in the owner's client area. False without a
 * preview window or for a negative size.
 */
ZVC_API bool ZVCSetPreviewPos(int Left, int Top, int Width, int Height);
/* Reads the preview window's place; null pointers are skipped. */
ZVC_API bool ZVCGetPreviewPos(int *Left, int *Top, int *Width, int *Height);

/*
 * The size of the frames a snapshot takes. False while the frames are
 * stopped or before the size is known; null pointers are skipped.
 */
ZVC_API bool ZVCGetSnapshotDimensions(int *Width, int *Height);

/*
 * Takes the next frame and writes it to BmpPath as a 24-bit BMP file
 * (54 bytes of headers, then the frame's rows bottom-up, each padded to 4
 * bytes) and/or draws it 1:1 at the top left corner of Dc. Waits up to
 * 2 seconds for the frame.
 *
 * \param BmpPath  a host path in UTF-8 of at most ZVC_MAX_SNAPSHOT_PATH
 *                 bytes; null or empty writes no file
 * \param Dc       null draws nothing
 * \returns false when the frames are stopped, another snapshot waits, the
 *          path is too long, no frame came in time, the file cannot be
 *          written or the frame cannot be drawn
 */
ZVC_API bool ZVCTakeSnapshot(const char *BmpPath, HDC Dc);

/*
 * Sends the pan/tilt camera back to its home position. Works without an
 * open capture. The tracked pan and tilt become 0 only when the camera
 * carried the request out; otherwise false and they stay.
 */
ZVC_API bool ZVCResetPanTiltZoom(void);

/*
 * Moves the camera to the absolute pan Pan, clamped to the limits. The
 * library tracks the position itself (the camera is never asked). A move
 * wider than one request can carry is sent in several. False when the
 * camera is missing, not ready or refuses a request; the tracked pan then
 * counts only the moves the camera carried out.
 */
ZVC_API bool ZVCSetPan(int Pan);
/* The tracked pan and the limits; null pointers are skipped. */
ZVC_API bool ZVCGetPan(int *Current, int *Min, int *Max, int *Step, int *Default);
/* As ZVCSetPan, for tilt. */
ZVC_API bool ZVCSetTilt(int Tilt);
/* As ZVCGetPan, for tilt. */
ZVC_API bool ZVCGetTilt(int *Current, int *Min, int *Max, int *Step, int *Default);

/* Sets the camera's zoom. False when it has no zoom or refuses Zoom. */
ZVC_API bool ZVCSetZoom(int Zoom);
/* The camera's zoom and its range; false when it has no zoom. */
ZVC_API bool ZVCGetZoom(int *Current, int *Min, int *Max, int *Step, int *Default);

/*
 * Shows the camera's settings dialog, modal, at (30, 30) in the owner;
 * changes apply at once. With Rebuild the preview is taken down first and
 * built again (running when enabled, visible) after the dialog. A camera
 * without settings shows nothing and succeeds. Parent is not used.
 */
ZVC_API bool ZVCOpenVideoSettingsDialog(HWND Parent, bool Rebuild);
/*
 * Shows the camera's stream formats; the format picked is used from the
 * next time the preview is built, that is at once with Rebuild. Otherwise
 * as ZVCOpenVideoSettingsDialog.
 */
ZVC_API bool ZVCOpenVideoFormatDialog(HWND Parent, bool Rebuild);

#ifdef __cplusplus
}
#endif

#endif
