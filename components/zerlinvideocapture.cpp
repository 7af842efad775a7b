/*
 * Hands a windowed control's properties and methods on to the ZVC library functions, keeping only
 * the two video flags and capture ownership as its own state. The constructor opens the capture on
 * the control's window handle, except while the control is being designed, and paints the state
 * colour when the capture cannot be opened. Dispatch sends resizing to the preview position and
 * lets erasing paint that colour only where no running preview covers it.
 */
#include "zerlinvideocapture.h"

#include "videocapture/zerlinvideocapturelib.h"

namespace {

// State signs: being designed, and a capture that could not be opened.
constexpr TColor kDesignColor = clBlue;
constexpr TColor kFailureColor = clRed;

} // namespace

TZerlinVideoCapture::TZerlinVideoCapture(TComponent *AOwner) : TCustomControl(AOwner)
{
    if (auto *parent = dynamic_cast<TWinControl *>(AOwner))
        SetParent(parent);
    m_videoEnabled = false;
    m_videoVisible = true;
    // At design time no capture is opened, so m_ownsCapture stays false and the destructor closes
    // nothing.
    if (IsDesigning()) {
        SetColor(kDesignColor);
        return;
    }
    if (!ZVCInitialize(GetHandle())) {
        SetColor(kFailureColor);
        return;
    }
    // Only on this path does the destructor close the capture; the two setter calls then bring the
    // newly opened capture to stopped with its preview shown.
    m_ownsCapture = true;
    SetVideoEnabled(false);
    SetVideoVisible(true);
}

TZerlinVideoCapture::~TZerlinVideoCapture()
{
    // Another control's capture is not ours to close.
    if (m_ownsCapture)
        ZVCUninitialize();
}

void TZerlinVideoCapture::SetVideoEnabled(bool Value)
{
    m_videoEnabled = Value;
    // The library is called only when its state differs: with Value true and frames already
    // running, only the field changes.
    if (Value != ZVCIsEnabled()) {
        if (Value)
            ZVCEnable();
        else
            ZVCDisable();
    }
}

void TZerlinVideoCapture::SetVideoVisible(bool Value)
{
    m_videoVisible = Value;
    if (Value != ZVCIsPreviewVisible()) {
        if (Value)
            ZVCShowPreview();
        else
            ZVCHidePreview();
    }
}

int TZerlinVideoCapture::GetVideoWidth() const
{
    int width = 0, height = 0;
    return ZVCGetSnapshotDimensions(&width, &height) ? width : 0;
}

int TZerlinVideoCapture::GetVideoHeight() const
{
    int width = 0, height = 0;
    return ZVCGetSnapshotDimensions(&width, &height) ? height : 0;
}

int TZerlinVideoCapture::GetPan() const
{
    int current = 0, min, max, step, def;
    // Only current is read; the range, step and default out-values are discarded.
    return ZVCGetPan(&current, &min, &max, &step, &def) ? current : 0;
}

void TZerlinVideoCapture::SetPan(int Value)
{
    ZVCSetPan(Value);
}

int TZerlinVideoCapture::GetTilt() const
{
    int current = 0, min, max, step, def;
    return ZVCGetTilt(&current, &min, &max, &step, &def) ? current : 0;
}

void TZerlinVideoCapture::SetTilt(int Value)
{
    ZVCSetTilt(Value);
}

int TZerlinVideoCapture::GetZoom() const
{
    int current = 0, min, max, step, def;
    return ZVCGetZoom(&current, &min, &max, &step, &def) ? current : 0;
}

void TZerlinVideoCapture::SetZoom(int Value)
{
    ZVCSetZoom(Value);
}

bool TZerlinVideoCapture::TakeSnapshot(TObject *, TCanvas *Canvas)
{
    // An empty file name, and a null handle when Canvas is missing, go straight to the library.
    return ZVCTakeSnapshot("", Canvas ? Canvas->GetHandle() : nullptr);
}

bool TZerlinVideoCapture::OpenSettingsDialog(TObject *)
{
    return ZVCOpenVideoSettingsDialog(GetHandle(), false);
}

bool TZerlinVideoCapture::OpenFormatDialog(TObject *)
{
    return ZVCOpenVideoFormatDialog(GetHandle(), true);
}

bool TZerlinVideoCapture::ResetPosition()
{
    return ZVCResetPanTiltZoom();
}

void TZerlinVideoCapture::Dispatch(TMessage &Message)
{
    // WM_SIZE and WM_ERASEBKGND are handled here alone and do not reach the base class.
    switch (Message.Msg) {
    case WM_SIZE:
        OnResize(Message);
        break;
    case WM_ERASEBKGND:
        OnEraseBackground(Message);
        break;
    default:
        TCustomControl::Dispatch(Message);
    }
}

void TZerlinVideoCapture::OnResize(TMessage &Message)
{
    // Width is the low word of LParam and height the high word: LParam 0x01E00280 gives 640 by
    // 480.
    const int width = int(uint32_t(Message.LParam) & 0xFFFF);
    const int height = int((uint32_t(Message.LParam) >> 16) & 0xFFFF);
    ZVCSetPreviewPos(0, 0, width, height);
}

void TZerlinVideoCapture::OnEraseBackground(TMessage &Message)
{
    const TColor color = GetColor();
    // The fill happens for the design and failure colours, and whenever frames are stopped or the
    // preview is hidden, since then no running preview covers the client area.
    if (color == kDesignColor || color == kFailureColor || !m_videoEnabled || !m_videoVisible)
        FillSolidRect(reinterpret_cast<HDC>(Message.WParam), GetClientRect(), ColorToRGB(color));
    // Never erased by default: a running preview is not overdrawn.
    Message.Result = 1;
}
