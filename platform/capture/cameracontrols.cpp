/*
 * Two implementations of TCameraControls stand behind the factory functions at the end. The V4L2
 * one owns an open video-node descriptor and turns each call into a query or control ioctl. It
 * shows only controls that Usable accepts: enabled, writable, and of integer or boolean type.
 * Usable also fills in the info and makes the step at least 1. The simulated one keeps one zoom
 * control and a map of current values, and refuses values out of range. OpenV4l2CameraControls
 * returns null when the node cannot be opened.
 */
#include "cameracontrols.h"
#include "v4l2ioctl.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

// Callers pass control ids straight to the ioctls, so the header's zoom id must equal the kernel's
// id for absolute zoom.
static_assert(kCameraControlZoom == V4L2_CID_ZOOM_ABSOLUTE);

TCameraControls::~TCameraControls() = default;

namespace {

// Integer and boolean controls of a V4L2 video node.
class TV4l2CameraControls : public TCameraControls {
public:
    explicit TV4l2CameraControls(int fd) : m_fd(fd) {}
    // The descriptor comes from OpenV4l2CameraControls and belongs to this object alone, which
    // closes it once.
    ~TV4l2CameraControls() override { ::close(m_fd); }

    std::vector<TCameraControlInfo> List() override
    {
        std::vector<TCameraControlInfo> out;
        v4l2_queryctrl q{};
        // Starting at id 0 with the next-control flag asks the driver for the first control. Each
        // successful query leaves q.id at the id of the control it found, and adding the flag
        // again asks for the one after that. The loop ends at the first failed query.
        q.id = V4L2_CTRL_FLAG_NEXT_CTRL;
        while (V4l2Ioctl(m_fd, VIDIOC_QUERYCTRL, &q) == 0) {
            TCameraControlInfo info;
            // A control Usable rejects is left out but still moves the enumeration on.
            if (Usable(q, &info))
                out.push_back(info);
            q.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
        }
        return out;
    }

    bool GetRange(uint32_t Id, TCameraControlInfo *Info) override
    {
        v4l2_queryctrl q{};
        q.id = Id;
        TCameraControlInfo info;
        // An unknown id and an unusable control both answer false, so GetRange agrees with List;
        // Info may be null to test presence only.
        if (V4l2Ioctl(m_fd, VIDIOC_QUERYCTRL, &q) != 0 || !Usable(q, &info))
            return false;
        if (Info)
            *Info = info;
        return true;
    }

    bool Get(uint32_t Id, int32_t *Value) override
    {
        v4l2_control c{};
        c.id = Id;
        // Value may be null, which only checks that the control can be read.
        if (V4l2Ioctl(m_fd, VIDIOC_G_CTRL, &c) != 0)
            return false;
        if (Value)
            *Value = c.value;
        return true;
    }

    bool Set(uint32_t Id, int32_t Value) override
    {
        v4l2_control c{};
        c.id = Id;
        c.value = Value;
        // The driver judges range and step; a refused value gives false.
        return V4l2Ioctl(m_fd, VIDIOC_S_CTRL, &c) == 0;
    }

private:
    static bool Usable(const v4l2_queryctrl &q, TCameraControlInfo *info)
    {
        // Disabled and read-only controls cannot be adjusted, so they are left out.
        if (q.flags & (V4L2_CTRL_FLAG_DISABLED | V4L2_CTRL_FLAG_READ_ONLY))
            return false;
        // Only integer and boolean controls fit a slider or a check box; menus, buttons and other
        // kinds are dropped.
        if (q.type != V4L2_CTRL_TYPE_INTEGER && q.type != V4L2_CTRL_TYPE_BOOLEAN)
            return false;
        info->Id = q.id;
        // The name is a fixed byte array that need not end in NUL, so strnlen bounds it to the
        // array's size.
        info->Name.assign(reinterpret_cast<const char *>(q.name), strnlen(reinterpret_cast<const char *>(q.name),
                                                                           sizeof q.name));
        info->Min = q.minimum;
        info->Max = q.maximum;
        // A step of 0 from the driver becomes 1, so a slider step is never zero.
        info->Step = q.step > 0 ? q.step : 1;
        info->Default = q.default_value;
        info->Boolean = q.type == V4L2_CTRL_TYPE_BOOLEAN;
        return true;
    }

    int m_fd;
};

class TSimulatedCameraControls : public TCameraControls {
public:
    TSimulatedCameraControls()
    {
        TCameraControlInfo zoom;
        zoom.Id = kCameraControlZoom;
        zoom.Name = "Zoom, Absolute";
        zoom.Min = 100;
        zoom.Max = 400;
        zoom.Step = 1;
        zoom.Default = 100;
        m_controls.push_back(zoom);
        // Values start at the default, so Get answers 100 before any Set.
        m_values[zoom.Id] = zoom.Default;
    }

    std::vector<TCameraControlInfo> List() override { return m_controls; }

    bool GetRange(uint32_t Id, TCameraControlInfo *Info) override
    {
        const TCameraControlInfo *c = Find(Id);
        if (c && Info)
            *Info = *c;
        return c != nullptr;
    }

    bool Get(uint32_t Id, int32_t *Value) override
    {
        if (!Find(Id))
            return false;
        // Find has proved the id exists and the constructor seeded it, so operator[] inserts
        // nothing here.
        if (Value)
            *Value = m_values[Id];
        return true;
    }

    bool Set(uint32_t Id, int32_t Value) override
    {
        const TCameraControlInfo *c = Find(Id);
        // A V4L2 driver refuses values outside the range the same way.
        if (!c || Value < c->Min || Value > c->Max)
            return false;
        // For example, Set with 250 stores 250, while 450 is refused and the old value stays.
        m_values[Id] = Value;
        return true;
    }

private:
    const TCameraControlInfo *Find(uint32_t Id) const
    {
        for (const auto &c : m_controls)
            if (c.Id == Id)
                return &c;
        return nullptr;
    }

    std::vector<TCameraControlInfo> m_controls;
    std::map<uint32_t, int32_t> m_values;
};

} // namespace

// The node is opened read-write, since setting controls writes to it. O_CLOEXEC keeps the
// descriptor out of started programs.
std::unique_ptr<TCameraControls> OpenV4l2CameraControls(const std::string &DevicePath)
{
    const int fd = ::open(DevicePath.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    return std::make_unique<TV4l2CameraControls>(fd);
}

std::unique_ptr<TCameraControls> CreateSimulatedCameraControls()
{
    return std::make_unique<TSimulatedCameraControls>();
}
