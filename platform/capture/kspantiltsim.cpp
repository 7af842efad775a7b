/*
 * The simulated camera's device interface: Open records the ids it was asked for and, while
 * Present, hands out a device that refers back to the camera, so the camera must outlive every
 * device it opened. Each request is logged first, then accepted only as a property request of the
 * pan/tilt set with a 32-byte header and a 4-byte data buffer. Scripted failures are checked next.
 * Status, relative move and reset then act on the camera's fields, and only these successes count
 * toward FailAfter.
 */
#include "kspantiltsim.h"

#include <cstring>

class TSimulatedPanTiltCamera::TDevice : public TKsDevice {
public:
    explicit TDevice(TSimulatedPanTiltCamera &Camera) : m_camera(Camera) {}
    // Destroying a device is what counts as a close.
    ~TDevice() override { ++m_camera.Closes; }

    bool DeviceIoControl(uint32_t Code, const void *In, uint32_t InSize, void *Data, uint32_t DataSize,
                         uint32_t *Returned) override
    {
        // Logged before any check, so rejected and failing requests appear in Requests too, with
        // Data as sent, before a status answer overwrites the caller's buffer.
        TRequest request;
        request.Code = Code;
        if (In)
            request.In.assign(static_cast<const uint8_t *>(In), static_cast<const uint8_t *>(In) + InSize);
        if (Data)
            request.Data.assign(static_cast<uint8_t *>(Data), static_cast<uint8_t *>(Data) + DataSize);
        m_camera.Requests.push_back(request);
        if (Returned)
            *Returned = 0;

        // The property id sits in the 4 bytes at offset 16, right after the 16-byte set, and is
        // read only when the header reaches that far.
        uint32_t id = 0;
        if (InSize >= 24 && In)
            std::memcpy(&id, static_cast<const uint8_t *>(In) + 16, 4);
        if (Code != IOCTL_KS_PROPERTY || !In || InSize != 32 || !Data || DataSize != 4 ||
            std::memcmp(In, kPanTiltPropertySet, 16) != 0)
            return false;
        // FailAfter counts successes only: with FailAfter 2 the first two valid requests succeed,
        // and every later one fails because the count stays at 2.
        if ((m_camera.FailId != 0 && id == m_camera.FailId) ||
            (m_camera.FailAfter >= 0 && m_camera.m_succeeded >= m_camera.FailAfter))
            return false;
        auto *data = static_cast<uint8_t *>(Data);
        if (id == KSPROPERTY_PANTILT_STATUS) {
            std::memcpy(data, m_camera.Status, 4);
            if (Returned)
                *Returned = 4;
        } else if (id == KSPROPERTY_PANTILT_RELATIVE) {
            // Each delta is a little-endian signed 16-bit value: data FF FF 05 00 moves pan by -1
            // and tilt by 5.
            m_camera.Pan += int16_t(uint16_t(data[0] | (data[1] << 8)));
            m_camera.Tilt += int16_t(uint16_t(data[2] | (data[3] << 8)));
        } else if (id == KSPROPERTY_PANTILT_RESET) {
            m_camera.Pan = 0;
            m_camera.Tilt = 0;
        } else {
            return false;
        }
        ++m_camera.m_succeeded;
        return true;
    }

private:
    TSimulatedPanTiltCamera &m_camera;
};

std::unique_ptr<TKsDevice> TSimulatedPanTiltCamera::Open(uint16_t VendorId, uint16_t ProductId, int Interface)
{
    OpenedVendor = VendorId;
    OpenedProduct = ProductId;
    OpenedInterface = Interface;
    if (!Present)
        return nullptr;
    ++Opens;
    return std::make_unique<TDevice>(*this);
}
