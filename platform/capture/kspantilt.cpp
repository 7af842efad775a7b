// The Linux backend of the camera property requests: the camera's video
// node is found through sysfs (the USB interface it hangs off carries the
// interface number, its USB device the vendor and product ids), and the
// pan/tilt property set is carried out with V4L2 camera controls: the
// status request asks whether the node offers relative pan and tilt, the
// relative move sets them, the reset presses the pan and tilt reset
// controls.
#include "kspantilt.h"
#include "v4l2ioctl.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

TKsDevice::~TKsDevice() = default;
TKsDeviceBackend::~TKsDeviceBackend() = default;

namespace {

namespace fs = std::filesystem;

// The first line of a sysfs attribute; empty when it cannot be read.
std::string ReadAttribute(const fs::path &file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == ' '))
        line.pop_back();
    return line;
}

// A hexadecimal sysfs number ("046d", "00"); -1 when it is not one.
long ReadHex(const fs::path &file)
{
    const std::string text = ReadAttribute(file);
    if (text.empty())
        return -1;
    char *end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 16);
    return end && *end == 0 ? v : -1;
}

class TV4l2KsDevice : public TKsDevice {
public:
    explicit TV4l2KsDevice(int fd) : m_fd(fd) {}
    ~TV4l2KsDevice() override { ::close(m_fd); }

    bool DeviceIoControl(uint32_t Code, const void *In, uint32_t InSize, void *Data, uint32_t DataSize,
                         uint32_t *Returned) override
    {
        if (Returned)
            *Returned = 0;
        // Property set (16), id (4), flags (4) at least; the data is 4 bytes.
        if (Code != IOCTL_KS_PROPERTY || !In || InSize < 24 || !Data || DataSize < 4)
            return Fail(EINVAL);
        const auto *in = static_cast<const uint8_t *>(In);
        if (std::memcmp(in, kPanTiltPropertySet, 16) != 0)
            return Fail(ENOTSUP);
        uint32_t id, flags;
        std::memcpy(&id, in + 16, 4);
        std::memcpy(&flags, in + 20, 4);
        auto *data = static_cast<uint8_t *>(Data);
        if (id == KSPROPERTY_PANTILT_STATUS && flags == KSPROPERTY_TYPE_GET) {
            if (!HasControl(V4L2_CID_PAN_RELATIVE) || !HasControl(V4L2_CID_TILT_RELATIVE))
                return Fail(ENOTSUP);
            std::memset(data, 0, 4);  // ready
            if (Returned)
                *Returned = 4;
            return true;
        }
        if (id == KSPROPERTY_PANTILT_RELATIVE && flags == KSPROPERTY_TYPE_SET) {
            const int16_t pan = int16_t(uint16_t(data[0] | (data[1] << 8)));
            const int16_t tilt = int16_t(uint16_t(data[2] | (data[3] << 8)));
            std::vector<v4l2_ext_control> controls;
            if (pan != 0)
                controls.push_back(Control(V4L2_CID_PAN_RELATIVE, pan));
            if (tilt != 0)
                controls.push_back(Control(V4L2_CID_TILT_RELATIVE, tilt));
            return SetControls(controls);
        }
        if (id == KSPROPERTY_PANTILT_RESET && flags == KSPROPERTY_TYPE_SET)
            return SetControls({Control(V4L2_CID_PAN_RESET, 1), Control(V4L2_CID_TILT_RESET, 1)});
        return Fail(ENOTSUP);
    }

private:
    static bool Fail(int error)
    {
        errno = error;
        return false;
    }

    static v4l2_ext_control Control(uint32_t id, int32_t value)
    {
        v4l2_ext_control c{};
        c.id = id;
        c.value = value;
        return c;
    }

    bool HasControl(uint32_t id) const
    {
        v4l2_queryctrl q{};
        q.id = id;
        return V4l2Ioctl(m_fd, VIDIOC_QUERYCTRL, &q) == 0 && !(q.flags & V4L2_CTRL_FLAG_DISABLED);
    }

    bool SetControls(std::vector<v4l2_ext_control> controls) const
    {
        if (controls.empty())
            return true;
        v4l2_ext_controls set{};
        set.which = V4L2_CTRL_WHICH_CUR_VAL;
        set.count = uint32_t(controls.size());
        set.controls = controls.data();
        return V4l2Ioctl(m_fd, VIDIOC_S_EXT_CTRLS, &set) == 0;
    }

    int m_fd;
};

class TLinuxKsBackend : public TKsDeviceBackend {
public:
    std::unique_ptr<TKsDevice> Open(uint16_t VendorId, uint16_t ProductId, int Interface) override
    {
        std::error_code ec;
        std::vector<fs::path> nodes;
        for (const auto &entry : fs::directory_iterator("/sys/class/video4linux", ec))
            nodes.push_back(entry.path());
        std::sort(nodes.begin(), nodes.end());
        for (const fs::path &node : nodes) {
            // A USB camera has a capture node and a metadata node; the
            // controls live on the first one (index 0).
            if (ReadAttribute(node / "index") != "0")
                continue;
            const fs::path usbInterface = fs::canonical(node / "device", ec);
            if (ec)
                continue;
            const fs::path usbDevice = usbInterface.parent_path();
            if (ReadHex(usbInterface / "bInterfaceNumber") != Interface ||
                ReadHex(usbDevice / "idVendor") != VendorId || ReadHex(usbDevice / "idProduct") != ProductId)
                continue;
            const std::string dev = "/dev/" + node.filename().string();
            const int fd = ::open(dev.c_str(), O_RDWR | O_CLOEXEC);
            if (fd >= 0)
                return std::make_unique<TV4l2KsDevice>(fd);
        }
        return nullptr;
    }
};

std::mutex s_mutex;
TKsDeviceBackend *s_backend = nullptr;

TKsDeviceBackend &Backend()
{
    static TLinuxKsBackend host;
    return s_backend ? *s_backend : host;
}

} // namespace

std::unique_ptr<TKsDevice> KsOpenUsbDevice(uint16_t VendorId, uint16_t ProductId, int Interface)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    return Backend().Open(VendorId, ProductId, Interface);
}

void KsSetDeviceBackend(TKsDeviceBackend *Backend)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_backend = Backend;
}
