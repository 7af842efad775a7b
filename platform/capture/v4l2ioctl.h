// A V4L2 request on an open video node, made again when a signal interrupts it.
#pragma once

#include <sys/ioctl.h>

#include <cerrno>

inline int V4l2Ioctl(int fd, unsigned long request, void *arg)
{
    int r;
    do {
        r = ::ioctl(fd, request, arg);
    } while (r < 0 && errno == EINTR);
    return r;
}
