/*
 * Holds six player values and turns them into text for an HTML label's dynamic tags.
 * SetInformation stores the values and pushes every tag through UpdateInformation. The label may
 * also ask for a single tag through DynamicTagInit. Both paths go through GetTagValue, so the
 * label shows the same text either way.
 */
#include "framedeviceinformation.h"

#include "model/calyrautils.h"
#include "platform/vcl/htmllabel.h"
#include "services/translationengine.h"

#include <cstdio>

// The destructor clears it only while it names the frame being destroyed.
TFrameDeviceInformation *FrameDeviceInformation = nullptr;

namespace {

// The tags in the order they are handed to the label.
const char16_t *const kTags[] = {
    u"DYN_DEVINFO_SERIALNUMBER",        u"DYN_DEVINFO_CPUID",           u"DYN_DEVINFO_VERSION",
    u"DYN_DEVINFO_TOTALMEMORYSIZE", u"DYN_DEVINFO_FREEMEMORYSIZE", u"DYN_DEVINFO_PRODUCTTYPE",
};

} // namespace

TFrameDeviceInformation::TFrameDeviceInformation(TComponent *Owner) : TFrame(Owner)
{
    SetName(u"FrameDeviceInformation");
    DoubleBuffered = true;
    SetColor(clWhite);
    SetBounds(0, 0, 749, 604);
    SetAnchors(akLeft | akTop | akRight | akBottom);

    DIHtmlLabelDeviceInfo = new TDIHtmlLabel(this);
    DIHtmlLabelDeviceInfo->SetName(u"DIHtmlLabelDeviceInfo");
    DIHtmlLabelDeviceInfo->SetParent(this);
    DIHtmlLabelDeviceInfo->GetFont()->SetName(u"MS Shell Dlg 2");
    DIHtmlLabelDeviceInfo->GetFont()->SetHeight(-19);
    DIHtmlLabelDeviceInfo->SetBounds(8, 8, 749 - 16, 30);
    DIHtmlLabelDeviceInfo->SetAnchors(akLeft | akTop | akRight);
    DIHtmlLabelDeviceInfo->OnDynamicTagInit = [this](TObject *s, const WideString &id, AnsiString &value) {
        DIHtmlLabelDeviceInfoDynamicTagInit(s, id, value);
    };
    DIHtmlLabelDeviceInfo->SetHtml("<B>Device Info</B>");

    // Puts the no-player values into the label at once, before any caller sets its own.
    ResetInformation();
}

TFrameDeviceInformation::~TFrameDeviceInformation()
{
    if (FrameDeviceInformation == this)
        FrameDeviceInformation = nullptr;
}

void TFrameDeviceInformation::ResetInformation()
{
    SetInformation(0, 0, 0, "???", -1, -1);
}

void TFrameDeviceInformation::SetInformation(int SerialNumber, int CpuId, int DeviceProductType,
                                             const AnsiString &FirmwareVersion, int64_t TotalMemorySize,
                                             int64_t FreeMemorySize)
{
    FSerialNumber = SerialNumber;
    FCpuId = CpuId;
    FDeviceProductType = DeviceProductType;
    FFirmwareVersion = FirmwareVersion;
    FTotalMemorySize = TotalMemorySize;
    FFreeMemorySize = FreeMemorySize;
    UpdateInformation(this);
}

bool TFrameDeviceInformation::GetTagValue(const WideString &ID, AnsiString &Value) const
{
    char buf[32];
    if (ID == kTags[0]) {
        // Pads to at least five digits: serial 42 gives "E00042".
        std::snprintf(buf, sizeof buf, "E%.5d", FSerialNumber);
        Value = buf;
    } else if (ID == kTags[1]) {
        // Eight upper-case hex digits: 255 gives "000000FF", and -1, read as unsigned, gives
        // "FFFFFFFF".
        std::snprintf(buf, sizeof buf, "%.8X", unsigned(FCpuId));
        Value = buf;
    } else if (ID == kTags[2]) {
        Value = FFirmwareVersion;
    } else if (ID == kTags[3]) {
        // A total of zero shows the translated bad-disk text; a free size of zero shows "-".
        Value = FTotalMemorySize != 0 ? FormatByteSize(FTotalMemorySize).ToAnsi()
                                      : TranslateText(u"Errors", u"BadDeviceDiskHTML").ToAnsi();
    } else if (ID == kTags[4]) {
        Value = FFreeMemorySize != 0 ? FormatByteSize(FFreeMemorySize).ToAnsi() : AnsiString("-");
    } else if (ID == kTags[5]) {
        // Type 3 gives "Calyra Tasko", types 4 and 5 give "Calyra Quill", and every other type
        // gives plain "Calyra".
        Value = FDeviceProductType == 3                                ? "Calyra Tasko"
                : FDeviceProductType == 4 || FDeviceProductType == 5 ? "Calyra Quill"
                                                                      : "Calyra";
    } else {
        return false;
    }
    return true;
}

void TFrameDeviceInformation::UpdateInformation(TComponent *)
{
    for (const char16_t *tag : kTags) {
        AnsiString value;
        // Each entry of kTags is one of the six identifiers, so every tag gets a value.
        GetTagValue(tag, value);
        DIHtmlLabelDeviceInfo->UpdateDynamicTag(tag, value);
    }
}

void TFrameDeviceInformation::DIHtmlLabelDeviceInfoDynamicTagInit(TObject *, const WideString &ID,
                                                                   AnsiString &Source)
{
    AnsiString value;
    // An unknown identifier leaves Source as the label passed it.
    if (GetTagValue(ID, value))
        Source = value;
}
