// Times GetImageSize on JPEG files whose frame header comes after 20 MB and
// 60 MB of empty comment segments (four bytes each), against reading the same
// bytes with plain read() calls of 64 KiB, and prints the ratios. The walk
// passes over every byte, so the plain read is the floor it can reach.
//
// Usage: bench_imagesize [folder]   (default: $TMPDIR or /tmp)
#include "bench/support/benchtools.h"
#include "platform/files/imagesize.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// SOI, Padding bytes of empty comment segments, a baseline frame header of
// 640 x 480, a scan header.
void WritePaddedJpeg(const std::string &Path, size_t Padding)
{
    std::ofstream out(Path, std::ios::binary);
    out.write("\xFF\xD8", 2);
    std::string block;
    for (int i = 0; i < 16384; ++i)
        block.append("\xFF\xFE\x00\x02", 4);
    for (size_t done = 0; done < Padding; done += block.size())
        out.write(block.data(), std::streamsize(std::min(block.size(), Padding - done)));
    const char frame[] = "\xFF\xC0\x00\x0B\x08\x01\xE0\x02\x80\x01\x01\x11\x00";
    out.write(frame, sizeof frame - 1);
    out.write("\xFF\xDA\x00\x08", 4);
    out.write(std::string(40, '\0').data(), 40);
}

size_t PlainRead(const std::string &Path)
{
    std::vector<char> buffer(64 * 1024);
    const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    size_t total = 0;
    ssize_t n;
    while ((n = ::read(fd, buffer.data(), buffer.size())) > 0)
        total += size_t(n);
    ::close(fd);
    return total;
}

} // namespace

int main(int argc, char **argv)
{
    const char *tmp = std::getenv("TMPDIR");
    const std::string folder = argc > 1 ? argv[1] : std::string(tmp && *tmp ? tmp : "/tmp");
    bool ok = true;
    for (size_t mb : {20, 60}) {
        const std::string path = folder + "/bench-imagesize-" + std::to_string(mb) + ".jpg";
        WritePaddedJpeg(path, mb << 20);
        // Once each first, so both read from the page cache.
        PlainRead(path);
        int w = 0, h = 0;
        bool measured = true;
        const double size = benchtools::Median(5, [&] { measured = GetImageSize(AnsiString(path), w, h) && measured; });
        const double plain = benchtools::Median(5, [&] { PlainRead(path); });
        measured = measured && w == 640 && h == 480;
        ok = ok && measured;
        std::printf("%zu MB of empty segments: size %s %.1f ms  plain read %.1f ms  ratio %.2f\n", mb,
                    measured ? "ok  " : "FAIL", size, plain, size / plain);
        std::filesystem::remove(path);
    }
    return ok ? 0 : 1;
}
