// Kernel-streaming property requests to a USB camera's device interface:
// the transport the pan/tilt camera is driven through. A request is a
// 32-byte property header (property set, id, flags, two words) and a data
// buffer that carries the value in both directions, exactly as the camera's
// property requests are laid out; the caller builds the bytes.
//
// The device is found and opened by a backend: the Linux one finds the
// camera through sysfs by its USB vendor, product and interface numbers and
// carries the requests out with the V4L2 relative pan/tilt and reset
// controls of its video node. Tests install a simulated backend
// (kspantiltsim.h) that records every request byte by byte.
#pragma once

#include <cstdint>
#include <memory>

// The property request code of kernel streaming.
constexpr uint32_t IOCTL_KS_PROPERTY = 0x2F0003;
// Property request flags.
constexpr uint32_t KSPROPERTY_TYPE_GET = 0x1;
constexpr uint32_t KSPROPERTY_TYPE_SET = 0x2;

// The 16-byte property set of the pan/tilt camera's motor control, in the
// byte order of a GUID in memory: {1EAE50C2-A8BF-49EA-8A0C-5CCA1611EFF7}.
constexpr uint8_t kPanTiltPropertySet[16] = {0xC2, 0x50, 0xAE, 0x1E, 0xBF, 0xA8, 0xEA, 0x49,
                                             0x8A, 0x0C, 0x5C, 0xCA, 0x16, 0x11, 0xEF, 0xF7};
// Property ids of that set.
constexpr uint32_t KSPROPERTY_PANTILT_STATUS = 9;
constexpr uint32_t KSPROPERTY_PANTILT_RELATIVE = 11;
constexpr uint32_t KSPROPERTY_PANTILT_RESET = 13;

// An open device interface of a camera.
class TKsDevice {
public:
    virtual ~TKsDevice();
    // Sends request Code with the InSize bytes at In and the DataSize-byte
    // data buffer Data (read for a set, filled for a get). True when the
    // device carried it out; *Returned (when given) gets the bytes returned.
    virtual bool DeviceIoControl(uint32_t Code, const void *In, uint32_t InSize, void *Data, uint32_t DataSize,
                                 uint32_t *Returned) = 0;
};

// Finds and opens camera device interfaces.
class TKsDeviceBackend {
public:
    virtual ~TKsDeviceBackend();
    // Opens interface Interface of the USB device VendorId:ProductId with
    // read and write access; null when there is none or it cannot be opened.
    virtual std::unique_ptr<TKsDevice> Open(uint16_t VendorId, uint16_t ProductId, int Interface) = 0;
};

// Opens through the installed backend (the Linux one unless replaced).
std::unique_ptr<TKsDevice> KsOpenUsbDevice(uint16_t VendorId, uint16_t ProductId, int Interface);
// Installs Backend (not owned) for every later open; null puts the Linux
// backend back.
void KsSetDeviceBackend(TKsDeviceBackend *Backend);
