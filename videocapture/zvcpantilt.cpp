// Pan and tilt of the USB pan/tilt camera through its property requests,
// and zoom through the camera's own controls.
#include "zerlinvideocapturelib.h"
#include "zvcstate.h"

#include "platform/capture/kspantilt.h"

#include <algorithm>
#include <cstring>

namespace zvc {

namespace {

constexpr uint16_t kCameraVendor = 0x046D;
constexpr uint16_t kCameraProduct = 0x08B5;
constexpr int kCameraInterface = 0;
// The difference that asks for the reset request instead of a move.
constexpr int32_t kResetCommand = 0x7FFFFFFF;
// The status request's second word.
constexpr uint32_t kStatusWord = 108;

// The 32-byte request: property set, id, flags, two words.
void BuildRequest(uint8_t (&In)[32], uint32_t Id, uint32_t Flags, uint32_t Word1, uint32_t Word2)
{
    std::memcpy(In, kPanTiltPropertySet, 16);
    const uint32_t fields[4] = {Id, Flags, Word1, Word2};
    for (int f = 0; f < 4; ++f)
        for (int b = 0; b < 4; ++b)
            In[16 + 4 * f + b] = uint8_t(fields[f] >> (8 * b));
}

bool Request(TKsDevice &Device, uint32_t Id, uint32_t Flags, uint32_t Word2, uint8_t (&Data)[4])
{
    uint8_t in[32];
    BuildRequest(in, Id, Flags, 0, Word2);
    uint32_t returned = 0;
    const bool ok = Device.DeviceIoControl(IOCTL_KS_PROPERTY, in, sizeof in, Data, sizeof Data, &returned);
    TraceText(ok ? "call to DeviceIoControl success !\r\n" : "call to DeviceIoControl failed !\r\n");
    return ok;
}

// One command to the camera: the status request, then the move (or the
// reset). True only when the camera is ready and carried the command out.
bool SendPanTiltCommand(int32_t PanDifference, int32_t TiltDifference)
{
    std::unique_ptr<TKsDevice> device = KsOpenUsbDevice(kCameraVendor, kCameraProduct, kCameraInterface);
    if (!device) {
        TraceText("call to CreateFile failed !\r\n");
        return false;
    }
    uint8_t status[4] = {0, 0, 0, 0};
    // A status request that fails leaves nothing to look at: not ready.
    if (!Request(*device, KSPROPERTY_PANTILT_STATUS, KSPROPERTY_TYPE_GET, kStatusWord, status) || status[2] != 0 ||
        status[3] != 0)
        return false;
    uint8_t data[4] = {0, 0, 0, 0};
    if (PanDifference == kResetCommand)
        return Request(*device, KSPROPERTY_PANTILT_RESET, KSPROPERTY_TYPE_SET, 0, data);
    const uint16_t pan = uint16_t(PanDifference);
    const uint16_t tilt = uint16_t(TiltDifference);
    data[0] = uint8_t(pan);
    data[1] = uint8_t(pan >> 8);
    data[2] = uint8_t(tilt);
    data[3] = uint8_t(tilt >> 8);
    return Request(*device, KSPROPERTY_PANTILT_RELATIVE, KSPROPERTY_TYPE_SET, 0, data);
}

// Moves one axis to Target (clamped), in as many requests as its 16-bit
// field needs; Tracked counts every step the camera carried out.
bool MoveAxis(int32_t &Tracked, int Target, bool Pan)
{
    const int32_t clamped = std::clamp(Target, ZVC_PANTILT_MIN, ZVC_PANTILT_MAX);
    int32_t remaining = clamped - Tracked;
    do {
        const int32_t step = std::clamp(remaining, int32_t(-32768), int32_t(32767));
        if (!SendPanTiltCommand(Pan ? step : 0, Pan ? 0 : step))
            return false;
        Tracked += step;
        remaining -= step;
    } while (remaining != 0);
    return true;
}

void GiveRange(int32_t Current, int *Value, int *Min, int *Max, int *Step, int *Default)
{
    if (Value)
        *Value = Current;
    if (Min)
        *Min = ZVC_PANTILT_MIN;
    if (Max)
        *Max = ZVC_PANTILT_MAX;
    if (Step)
        *Step = ZVC_PANTILT_STEP;
    if (Default)
        *Default = ZVC_PANTILT_DEFAULT;
}

TCameraControls *Controls()
{
    TCameraControls *c = State().graph->CameraControls();
    if (!c)
        TraceFailure(0x80004002u, __LINE__,
                     "m_pCaptureDevice->QueryInterface(IID_IAMCameraControl, (void **)&pCameraControl)");
    return c;
}

} // namespace

} // namespace zvc

using namespace zvc;

bool ZVCResetPanTiltZoom()
{
    if (!SendPanTiltCommand(kResetCommand, kResetCommand))
        return false;
    State().trackedPan = 0;
    State().trackedTilt = 0;
    return true;
}

bool ZVCSetPan(int Pan)
{
    return IsOpen() && MoveAxis(State().trackedPan, Pan, true);
}

bool ZVCGetPan(int *Current, int *Min, int *Max, int *Step, int *Default)
{
    if (!IsOpen())
        return false;
    GiveRange(State().trackedPan, Current, Min, Max, Step, Default);
    return true;
}

bool ZVCSetTilt(int Tilt)
{
    return IsOpen() && MoveAxis(State().trackedTilt, Tilt, false);
}

bool ZVCGetTilt(int *Current, int *Min, int *Max, int *Step, int *Default)
{
    if (!IsOpen())
        return false;
    GiveRange(State().trackedTilt, Current, Min, Max, Step, Default);
    return true;
}

bool ZVCSetZoom(int Zoom)
{
    if (!IsOpen())
        return false;
    TCameraControls *c = Controls();
    if (!c)
        return false;
    if (!c->Set(kCameraControlZoom, Zoom)) {
        TraceFailure(0x80004005u, __LINE__, "pCameraControl->Set(CameraControl_Zoom, zoom, CameraControl_Flags_Manual)");
        return false;
    }
    return true;
}

bool ZVCGetZoom(int *Current, int *Min, int *Max, int *Step, int *Default)
{
    if (!IsOpen())
        return false;
    TCameraControls *c = Controls();
    if (!c)
        return false;
    TCameraControlInfo range;
    if (!c->GetRange(kCameraControlZoom, &range)) {
        TraceFailure(0x80004005u, __LINE__, "pCameraControl->GetRange(CameraControl_Zoom, min, max, step, def, &caps)");
        return false;
    }
    if (Min)
        *Min = range.Min;
    if (Max)
        *Max = range.Max;
    if (Step)
        *Step = range.Step;
    if (Default)
        *Default = range.Default;
    int32_t value = 0;
    if (!c->Get(kCameraControlZoom, &value)) {
        TraceFailure(0x80004005u, __LINE__, "pCameraControl->Get(CameraControl_Zoom, zoom, &caps)");
        return false;
    }
    if (Current)
        *Current = value;
    return true;
}
