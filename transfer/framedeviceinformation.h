// The device-information panel. No tab leads to it.
#pragma once

#include "platform/vcl/forms.h"

#include <cstdint>

class TFrameDeviceInformation : public TFrame {
public:
    explicit TFrameDeviceInformation(TComponent *Owner);
    ~TFrameDeviceInformation() override;
    AnsiString ClassName() const override { return "TFrameDeviceInformation"; }

    // Fills the panel's texts again in the current language.
    void UpdateInformation();
};

// The main window's frame; null while none exists.
extern TFrameDeviceInformation *FrameDeviceInformation;
