// The device-information panel: one HTML label with the serial number,
// processor identifier, firmware version, memory sizes and model of a
// connected player. No tab leads to it and no player is ever connected
// here, so it keeps its reset values; the language packs word its text and
// place the values through dynamic tags.
#pragma once

#include "platform/vcl/forms.h"

#include <cstdint>

class TDIHtmlLabel;

class TFrameDeviceInformation : public TFrame {
public:
    explicit TFrameDeviceInformation(TComponent *Owner);
    ~TFrameDeviceInformation() override;
    AnsiString ClassName() const override { return "TFrameDeviceInformation"; }

    // Back to the values of no player (serial 0, processor 0, product 0,
    // firmware "???", both sizes unknown), then UpdateInformation.
    void ResetInformation();
    // Hands the six values to the label, in the order of the tag table.
    void UpdateInformation(TComponent *Sender = nullptr);
    // The label asks for a tag's value while it lays out a caption: the six
    // identifiers get their values, any other keeps Source untouched.
    void DIHtmlLabelDeviceInfoDynamicTagInit(TObject *Sender, const WideString &ID, AnsiString &Source);

    // The values of a player, as its reading would bring them; then
    // UpdateInformation.
    void SetInformation(int SerialNumber, int CpuId, int DeviceProductType, const AnsiString &FirmwareVersion,
                        int64_t TotalMemorySize, int64_t FreeMemorySize);

    // The value of one tag as the label shows it; false for an identifier
    // that is not one of the six.
    bool GetTagValue(const WideString &ID, AnsiString &Value) const;

    TDIHtmlLabel *DIHtmlLabelDeviceInfo;

private:
    int FSerialNumber = 0;
    int FCpuId = 0;
    int FDeviceProductType = 0;
    AnsiString FFirmwareVersion;
    int64_t FTotalMemorySize = -1;
    int64_t FFreeMemorySize = -1;
};

// The main window's frame; null while none exists.
extern TFrameDeviceInformation *FrameDeviceInformation;
