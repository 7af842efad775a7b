// The camera's own settings (zoom, brightness, focus, ...): each control has
// an id, a name and an integer range. A V4L2 camera offers the controls of
// its video node; the synthetic test source offers a simulated zoom.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Control ids are the V4L2 ones.
constexpr uint32_t kCameraControlZoom = 0x009A090D;  // absolute zoom

struct TCameraControlInfo {
    uint32_t Id = 0;
    std::string Name;
    int32_t Min = 0;
    int32_t Max = 0;
    int32_t Step = 1;
    int32_t Default = 0;
    bool Boolean = false;  // an on/off switch (Min 0, Max 1)
};

class TCameraControls {
public:
    virtual ~TCameraControls();
    // Every control a person may adjust, in the camera's order.
    virtual std::vector<TCameraControlInfo> List() = 0;
    // The range of control Id; false when the camera has no such control.
    virtual bool GetRange(uint32_t Id, TCameraControlInfo *Info) = 0;
    virtual bool Get(uint32_t Id, int32_t *Value) = 0;
    // Sets control Id; false when it is missing or refuses the value.
    virtual bool Set(uint32_t Id, int32_t Value) = 0;
};

// The controls of the V4L2 video node DevicePath; null when it cannot be opened.
std::unique_ptr<TCameraControls> OpenV4l2CameraControls(const std::string &DevicePath);
// The simulated controls of the synthetic source: zoom 100 to 400, step 1,
// default 100.
std::unique_ptr<TCameraControls> CreateSimulatedCameraControls();
