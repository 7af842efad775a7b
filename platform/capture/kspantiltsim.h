// A simulated pan/tilt camera for tests and machines without the camera:
// a device backend whose device records every request it gets (code, the
// exact input bytes, the data buffer as sent) and answers as scripted.
#pragma once

#include "kspantilt.h"

#include <cstdint>
#include <vector>

class TSimulatedPanTiltCamera : public TKsDeviceBackend {
public:
    struct TRequest {
        uint32_t Code = 0;
        std::vector<uint8_t> In;    // the input buffer as given
        std::vector<uint8_t> Data;  // the data buffer as given, before any answer
    };

    std::unique_ptr<TKsDevice> Open(uint16_t VendorId, uint16_t ProductId, int Interface) override;

    // Whether the camera is there at all (opens fail when not).
    bool Present = true;
    // The 4 bytes a status request receives.
    uint8_t Status[4] = {0, 0, 0, 0};
    // Requests with this property id fail (0: none fails).
    uint32_t FailId = 0;
    // After this many successful requests every further one fails (-1: never).
    int FailAfter = -1;

    // What was asked for, in order.
    std::vector<TRequest> Requests;
    uint16_t OpenedVendor = 0;
    uint16_t OpenedProduct = 0;
    int OpenedInterface = -1;
    int Opens = 0;
    int Closes = 0;
    // The camera's own position, moved by the requests it accepted.
    int32_t Pan = 0;
    int32_t Tilt = 0;

private:
    class TDevice;
    int m_succeeded = 0;
};
