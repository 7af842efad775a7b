// Picture files. libjpeg's default error handler ends the process, so ours
// jumps back to the caller; a truncated JPEG only raises warnings (the rest
// is filled with grey), which we count and refuse. No C++ object lives in
// the frame that longjmp leaves: the pixels go into a malloc'ed buffer.
#include "imageio.h"

#include "platform/files/hostpath.h"

#include <QFile>
#include <QImageReader>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <jpeglib.h>
}

namespace imageio {
namespace {

struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    int warnings;
};

void onJpegError(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<JpegError *>(cinfo->err);
    longjmp(err->jump, 1);
}

void onJpegMessage(j_common_ptr cinfo, int level)
{
    auto *err = reinterpret_cast<JpegError *>(cinfo->err);
    if (level < 0)
        ++err->warnings;
}

struct Decoded {
    unsigned char *pixels;  // RGB, 3 bytes per pixel
    unsigned width;
    unsigned height;
};

// Returns true with d filled (caller frees d->pixels), false otherwise.
bool decodeJpeg(FILE *f, Decoded *d)
{
    jpeg_decompress_struct cinfo;
    JpegError err;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = onJpegError;
    err.mgr.emit_message = onJpegMessage;
    err.warnings = 0;
    d->pixels = nullptr;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::free(d->pixels);
        d->pixels = nullptr;
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 3 || cinfo.output_width == 0 || cinfo.output_height == 0 ||
        cinfo.output_width > 32768 || cinfo.output_height > 32768) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    d->width = cinfo.output_width;
    d->height = cinfo.output_height;
    size_t stride = size_t(d->width) * 3;
    d->pixels = static_cast<unsigned char *>(std::malloc(stride * d->height));
    if (!d->pixels) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = d->pixels + stride * cinfo.output_scanline;
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1)
            break;
    }
    bool complete = cinfo.output_scanline == cinfo.output_height;
    if (complete)
        jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    if (!complete || err.warnings > 0) {
        std::free(d->pixels);
        d->pixels = nullptr;
        return false;
    }
    return true;
}

// A picture file opened by its own bytes (Qt would decode a name that is no
// UTF-8), only when it is a regular file and without waiting: a pipe or a
// device of that name gives no picture instead of a hang.
FILE *openPicture(const std::string &hostPath)
{
    struct stat status;
    const int fd = hostpath::OpenRegularFile(hostPath, status);
    if (fd < 0)
        return nullptr;
    FILE *f = ::fdopen(fd, "rb");
    if (!f)
        ::close(fd);
    return f;
}

} // namespace

QImage LoadJpeg(const std::string &hostPath)
{
    FILE *f = openPicture(hostPath);
    if (!f)
        return {};
    Decoded d{};
    bool ok = decodeJpeg(f, &d);
    std::fclose(f);
    if (!ok)
        return {};
    QImage img(int(d.width), int(d.height), QImage::Format_ARGB32_Premultiplied);
    if (img.isNull()) {
        std::free(d.pixels);
        return {};
    }
    for (unsigned y = 0; y < d.height; ++y) {
        const unsigned char *src = d.pixels + size_t(y) * d.width * 3;
        auto *dst = reinterpret_cast<QRgb *>(img.scanLine(int(y)));
        for (unsigned x = 0; x < d.width; ++x)
            dst[x] = qRgb(src[3 * x], src[3 * x + 1], src[3 * x + 2]);
    }
    std::free(d.pixels);
    return img;
}

QImage LoadPicture(const std::string &hostPath)
{
    FILE *f = openPicture(hostPath);
    if (!f)
        return {};
    unsigned char magic[2] = {0, 0};
    const size_t n = std::fread(magic, 1, 2, f);
    if (n == 2 && magic[0] == 0xFF && magic[1] == 0xD8) {
        std::fclose(f);
        return LoadJpeg(hostPath);
    }
    std::rewind(f);
    QImage img;
    {
        QFile file;
        if (file.open(f, QIODevice::ReadOnly)) {
            QImageReader reader(&file);
            reader.setDecideFormatFromContent(true);
            img = reader.read();
        }
    }
    std::fclose(f);
    if (img.isNull())
        return {};
    return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace imageio
