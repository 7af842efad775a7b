/*
 * Checks GetImageSize against picture bytes built in memory: files from Qt's own encoders, plus
 * hand-made JPEG, GIF and bitmap headers. Each case is written under a path with a space and a
 * non-ASCII letter, and must either give its width and height or be refused with the outputs left
 * alone. Small builders make big- and little-endian fields, JPEG segments and frame headers, and
 * bitmap headers, so single fields can be moved or cut. Further tests cover a missing path, a
 * folder, fields that cross offset 65536, and a named pipe, which must be refused without
 * blocking.
 */
#include "platform/files/imagesize.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

std::string Encode(int w, int h, const char *format, bool progressive = false)
{
    // A flat opaque picture is enough, since only its dimensions matter to the measurement.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // Only the progressive jpeg case passes true here.
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(image)) << format;
    // The size is given explicitly because encoded bytes contain zeros.
    return std::string(bytes.constData(), size_t(bytes.size()));
}

std::string Be16(int v) { return {char(v >> 8), char(v & 0xFF)}; }
std::string Le16(int v) { return {char(v & 0xFF), char((v >> 8) & 0xFF)}; }
std::string Le32(int32_t v)
{
    // Shifting the unsigned copy writes a negative height such as -128 as its two's-complement
    // bytes, which is what the top-down bitmap case needs.
    const uint32_t u = uint32_t(v);
    return {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char(u >> 24)};
}

// A JPEG skeleton: SOI, the given segments, then a baseline frame header.
std::string JpegWith(const std::string &segments, int w, int h, uint8_t sof = 0xC0)
{
    // Length 11 counts its own two bytes, the 8-bit precision, height, width, the one-component
    // count and that component's three bytes: 2+1+2+2+1+3. Height is written before width, in the
    // JPEG frame order.
    std::string frame = std::string("\xFF", 1) + char(sof) + Be16(11) + char(8) + Be16(h) + Be16(w) + char(1) +
                        std::string("\x01\x11\x00", 3);
    // A scan marker with 40 padding bytes follows the frame, so each well-formed case has data
    // past the field being measured.
    return std::string("\xFF\xD8", 2) + segments + frame + std::string("\xFF\xDA", 2) + Be16(8) + std::string(40, '\0');
}

std::string Segment(uint8_t marker, const std::string &body)
{
    // The length counts itself plus the body, so a 300-byte body is written as 302.
    return std::string("\xFF", 1) + char(marker) + Be16(int(body.size()) + 2) + body;
}

// A bitmap header with a 12-byte core header or a 40-byte one.
std::string Bitmap(int w, int h, bool core)
{
    // Fourteen bytes of file header: the signature and three zero fields.
    std::string s = "BM" + Le32(0) + Le32(0) + Le32(0);
    if (core)
        s += Le32(12) + Le16(w) + Le16(h) + Le16(1) + Le16(24);
    else
        s += Le32(40) + Le32(w) + Le32(h) + Le16(1) + Le16(24) + std::string(24, '\0');
    // The trailing zeros bring the core case to 42 bytes and the 40-byte case to 70, both above
    // the 24 bytes the short-file case falls under.
    return s + std::string(16, '\0');
}

struct SizeCase {
    const char *name;
    std::string bytes;
    bool ok;
    int width, height;
};

}  // namespace

TEST(GetImageSize, MeasuresEveryFormatOrRefuses)
{
    const std::string exif = Segment(0xE1, "Exif" + std::string(2, '\0') + std::string(300, 'x'));
    const std::string jfif = Segment(0xE0, std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14));
    const std::string table = Segment(0xDB, std::string(65, '\x01')) + Segment(0xC4, std::string(30, '\x02'));
    const std::string cut = JpegWith(exif, 96, 128);
    // The cut case keeps SOI, the Exif segment and three frame bytes (marker plus half its
    // length), so the frame marker is seen but its header is not. The 0x7FFF length claims 32767
    // bytes where 40 remain. The fill case puts an extra 0xFF and a length-less marker after SOI,
    // and drops JpegWith's own SOI with substr(2).
    const SizeCase cases[] = {
        {"png encoder", Encode(96, 128, "png"), true, 96, 128},
        {"gif header", std::string("GIF89a") + Le16(97) + Le16(128) + std::string(20, '\0'), true, 97, 128},
        {"jpeg encoder (JFIF)", Encode(96, 129, "jpeg"), true, 96, 129},
        {"jpeg encoder, progressive", Encode(97, 128, "jpeg", true), true, 97, 128},
        {"jfif then tables", JpegWith(jfif + table, 96, 128), true, 96, 128},
        {"exif first segment", JpegWith(exif, 300, 200), true, 300, 200},
        {"no application segment", JpegWith(table, 12, 34), true, 12, 34},
        {"progressive frame", JpegWith(jfif, 640, 480, 0xC2), true, 640, 480},
        {"fill bytes and restart marker", std::string("\xFF\xD8\xFF\xFF\xD0", 5) + JpegWith(jfif, 7, 9).substr(2), true, 7, 9},
        {"huffman table marker is no frame", JpegWith(Segment(0xC4, std::string(30, '\x02')), 5, 6), true, 5, 6},
        {"jpeg cut before its frame header", cut.substr(0, 2 + exif.size() + 3), false, 0, 0},
        {"jpeg with a length past its end", std::string("\xFF\xD8\xFF\xE1\x7F\xFF", 6) + std::string(40, 'x'), false, 0, 0},
        {"scan before any frame", std::string("\xFF\xD8\xFF\xDA", 4) + Be16(8) + std::string(40, '\0'), false, 0, 0},
        {"end marker before any frame", std::string("\xFF\xD8\xFF\xD9", 4) + std::string(40, '\0'), false, 0, 0},
        {"bitmap core header", Bitmap(96, 128, true), true, 96, 128},
        {"bitmap bottom-up", Bitmap(96, 128, false), true, 96, 128},
        {"bitmap top-down", Bitmap(97, -128, false), true, 97, 128},
        {"bitmap encoder", Encode(96, 129, "bmp"), true, 96, 129},
        {"file under 24 bytes", Encode(96, 128, "png").substr(0, 23), false, 0, 0},
        {"text", std::string(100, 'a'), false, 0, 0},
    };
    TempDir dir;
    for (const SizeCase &c : cases) {
        const std::string path = dir.write("pictures/a picture é.bin", c.bytes);
        // Starting at -1 lets a refused file show that it left the outputs untouched.
        int w = -1, h = -1;
        EXPECT_EQ(GetImageSize(AnsiString(path), w, h), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(w, c.width) << c.name;
            EXPECT_EQ(h, c.height) << c.name;
        } else {
            // On refusal only the width is checked, and it must still be -1.
            EXPECT_EQ(w, -1) << c.name;
        }
    }
}

TEST(GetImageSize, MissingFileIsFalse)
{
    TempDir dir;
    int w = 0, h = 0;
    EXPECT_FALSE(GetImageSize(AnsiString(dir.file("none.jpg")), w, h));
    // A folder exists but is no picture, and must be refused like a missing file.
    EXPECT_FALSE(GetImageSize(AnsiString(dir.path()), w, h));
}

// Markers, lengths and frame headers that straddle the end of what one read
// brings in are read whole.
TEST(GetImageSize, FieldsAcrossTheEndOfAReadAreReadWhole)
{
    TempDir dir;
    // The first comment ends at offset 6 + body (2 for SOI, 4 for marker and length), so 65526 to
    // 65539 over this range. With body 65526 and second 0, the second comment's marker and length
    // fill 65532 to 65535 and the frame header starts at 65536. Larger bodies push those fields
    // across that offset.
    for (int body = 65520; body <= 65533; ++body) {
        // Two comments: the second one's marker and length, and then the
        // frame header, move across the 64 KiB mark.
        for (int second : {0, 1, 5, 9}) {
            const std::string segments = Segment(0xFE, std::string(size_t(body), 'c')) + Segment(0xFE, std::string(size_t(second), 'd'));
            // The width 640 + second and the height body % 1000 (520 to 533) differ from case to
            // case, so a size read from the wrong place shows.
            const std::string path = dir.write("edge.jpg", JpegWith(segments, 640 + second, body % 1000));
            int w = 0, h = 0;
            ASSERT_TRUE(GetImageSize(AnsiString(path), w, h)) << body << " " << second;
            EXPECT_EQ(w, 640 + second);
            EXPECT_EQ(h, body % 1000);
        }
    }
}

// A named pipe given as a picture is refused at once, never waited for.
TEST(GetImageSize, ANamedPipeIsRefusedWithoutWaiting)
{
    TempDir dir;
    const std::string fifo = dir.file("picture.jpg");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<int> result{-1};
    // The call runs on a thread because opening a FIFO for reading blocks until a writer appears.
    // The result stays -1 until the call returns.
    std::thread t([&] {
        int w = 0, h = 0;
        result = GetImageSize(AnsiString(fifo), w, h) ? 1 : 0;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (result < 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(result, 0) << "waited for a writer";
    if (result < 0) {
        // Let a waiting open go on so the thread can end.
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }
    t.join();
}
