#include "framedeviceinformation.h"

TFrameDeviceInformation *FrameDeviceInformation = nullptr;

TFrameDeviceInformation::TFrameDeviceInformation(TComponent *Owner) : TFrame(Owner)
{
    SetName(u"FrameDeviceInformation");
}

TFrameDeviceInformation::~TFrameDeviceInformation() = default;

void TFrameDeviceInformation::UpdateInformation() {}
