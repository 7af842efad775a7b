#include "mpegaudio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

namespace mpegaudio {

namespace {

// Sample rates in Hz by version bits (0: MPEG 2.5, 1: reserved, 2: MPEG 2,
// 3: MPEG 1) and sample-rate bits; the reserved column is 0.
const int kSampleRates[4][4] = {
    {11025, 12000, 8000, 0},
    {0, 0, 0, 0},
    {22050, 24000, 16000, 0},
    {44100, 48000, 32000, 0},
};

// Bit rates in kbit/s by column and bit-rate index; index 0 (free format)
// and 15 (bad) are 0.
enum { V1L1, V1L2, V1L3, V2L1, V2L23 };
const int kBitRates[5][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
};

// The bits of a frame header that stay the same through a stream: the sync
// word, the version, the layer and the sample rate.
constexpr uint32_t kStreamBits = 0xFFFE0C00u;
constexpr uint32_t kSync = 0xFFE00000u;

// The bit-rate column of a header; -1 for a reserved version or layer.
int Column(uint32_t h)
{
    const unsigned version = (h >> 19) & 3, layer = (h >> 17) & 3;
    if (version == 1 || layer == 0)
        return -1;
    static const int columns[2][4] = {{0, V2L23, V2L23, V2L1}, {0, V1L3, V1L2, V1L1}};
    return columns[version == 3][layer];
}

uint32_t BigEndian32(const uint8_t *b)
{
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}

uint32_t LittleEndian32(const uint8_t *b)
{
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// The 28-bit size of an ID3v2 header or footer of 10 bytes at H; -1 when
// its version or size bytes are none a tag holds.
int64_t ID3v2Size(const uint8_t *h)
{
    if (h[3] == 0xFF || h[4] == 0xFF || ((h[6] | h[7] | h[8] | h[9]) & 0x80))
        return -1;
    return (int64_t(h[6]) << 21) | (int64_t(h[7]) << 14) | (int64_t(h[8]) << 7) | int64_t(h[9]);
}

// Reads a file forward through a buffer of Chunk bytes for the frame
// searches and walks, never past End.
class FrameReader {
public:
    FrameReader(const TReadOnlyMediaFile &file, int64_t end, size_t chunk)
        : m_file(file), m_end(end), m_buffer(chunk)
    {
    }

    // The 4 bytes at Pos as a big-endian header; false when they lie past
    // the end.
    bool Header(int64_t pos, uint32_t &h)
    {
        if (pos < 0 || pos + 4 > m_end)
            return false;
        if (pos < m_start || pos + 4 > m_start + int64_t(m_length)) {
            m_start = pos;
            m_length =
                m_file.ReadAt(pos, m_buffer.data(), size_t(std::min<int64_t>(int64_t(m_buffer.size()), m_end - pos)));
            if (m_length < 4)
                return false;
        }
        h = BigEndian32(m_buffer.data() + (pos - m_start));
        return true;
    }
    int64_t End() const { return m_end; }

private:
    const TReadOnlyMediaFile &m_file;
    int64_t m_end;
    std::vector<uint8_t> m_buffer;
    int64_t m_start = 0;
    size_t m_length = 0;
};

// A frame of the stream whose fixed bits are Stream begins at Pos, and the
// next one follows it (or the stream ends right after it).
bool FrameAt(FrameReader &reader, int64_t pos, uint32_t stream, uint32_t &h)
{
    if (!reader.Header(pos, h) || (h & kStreamBits) != stream)
        return false;
    const unsigned length = FrameLength(h);
    if (length == 0 || pos + length > reader.End())
        return false;
    uint32_t next = 0;
    return pos + length == reader.End() ||
           (reader.Header(pos + length, next) && (next & kStreamBits) == stream && FrameLength(next) > 0);
}

// Whether the frame header H at Pos begins a stream: the frames of the same
// stream that follow it, one after the other, reach two more or the
// stream's end. The first frame must be whole unless it is the only one.
bool StreamFollows(FrameReader &reader, int64_t pos, uint32_t h)
{
    const uint32_t stream = h & kStreamBits;
    int64_t at = pos;
    for (int i = 0; i < 3; ++i) {
        uint32_t x = h;
        if (i > 0) {
            // A whole frame that leaves too few bytes for a header ends the
            // stream.
            if (at + 4 > reader.End())
                return true;
            if (!reader.Header(at, x))
                return false;
        }
        if ((x & kStreamBits) != stream)
            return false;
        const unsigned length = FrameLength(x);
        if (length == 0)
            return false;
        if (at + length >= reader.End())
            return i > 0 || at + length == reader.End();
        at += length;
    }
    return true;
}

// How far before the end of a stream its last frames are looked for first,
// and how much each step of the search for where they end looks at: both
// hold several frames of any rate (the longest frame has 1729 bytes).
constexpr int64_t kTailBytes = 16 * 1024;
constexpr int64_t kStepBytes = 8 * 1024;

// The first position in [From, To) where a frame begins that frames of its
// stream follow (StreamFollows), of any version, layer and rate; -1 when
// there is none.
int64_t FindFrames(FrameReader &reader, int64_t from, int64_t to, uint32_t &h)
{
    to = std::min(to, reader.End());
    for (int64_t pos = std::max<int64_t>(from, 0); pos < to; ++pos) {
        if (!reader.Header(pos, h))
            return -1;
        if ((h & kSync) == kSync && FrameLength(h) > 0 && StreamFollows(reader, pos, h))
            return pos;
    }
    return -1;
}

// Where the frames that begin with the frame H at Pos end: each frame leads
// to the next one of its stream, and past bytes that are no frame (a tag
// between two files joined) they go on from frames found within kTailBytes.
// The end of the last frame, or the reader's end where the last one is cut
// short.
int64_t FollowFrames(FrameReader &reader, int64_t pos, uint32_t h)
{
    for (;;) {
        const unsigned length = FrameLength(h);
        if (length == 0)
            return pos;
        if (pos + int64_t(length) >= reader.End())
            return reader.End();
        pos += length;
        uint32_t next = 0;
        if (reader.Header(pos, next) && (next & kStreamBits) == (h & kStreamBits) && FrameLength(next) > 0) {
            h = next;
            continue;
        }
        const int64_t found = FindFrames(reader, pos, pos + kTailBytes, next);
        if (found < 0)
            return pos;
        pos = found;
        h = next;
    }
}

// Where the frames of a stream whose first frame of sound is First, at
// Start, end: before whatever a recorder, a cut or a tool left after them
// (zeros, junk) and that decoders do not play. The frames found in the last
// kTailBytes are followed to where they stop; where none are there, points
// ever further back from there, each twice as far as the one before, are
// looked at for frames. Between the first of them that holds frames and the
// point looked at before it (or between the stream's start and the last
// point, where none does) the last stretch that holds frames is found by
// halving (bytes that are no frame only follow the frames there), and its
// frames are followed. Zeros between frames, as a download not yet whole
// leaves them, are so passed over where the frames after them are about as
// long as what follows them.
int64_t FramesEnd(FrameReader &reader, int64_t start, uint32_t first)
{
    const int64_t end = reader.End();
    if (start >= end)
        return end;
    uint32_t h = 0;
    const int64_t tail = std::max(start, end - kTailBytes);
    int64_t at = FindFrames(reader, tail, end, h);
    if (at < 0) {
        int64_t lo = start, hi = tail;
        for (int64_t back = kStepBytes; tail - back > start; back *= 2) {
            const int64_t point = tail - back;
            if (FindFrames(reader, point, point + kStepBytes, h) >= 0) {
                lo = point;
                break;
            }
            hi = point;
        }
        while (hi - lo > kStepBytes) {
            const int64_t mid = lo + (hi - lo) / 2;
            if (FindFrames(reader, mid, mid + kStepBytes, h) >= 0)
                lo = mid;
            else
                hi = mid;
        }
        at = FindFrames(reader, lo, hi + kStepBytes, h);
        if (at < 0) {
            at = start;
            h = first;
        }
    }
    return FollowFrames(reader, at, h);
}

// The frames of a stream without a header that counts them.
struct FrameCount {
    uint64_t frames = 0;
    uint64_t bytes = 0;       // the frames' own bytes, without what lies between
    bool mixedRates = false;  // not every frame has the first one's bit rate, version, layer and sample rate
    bool gaps = false;        // bytes that are no frame stand between frames
    // The samples of the frames at the first one's sample rate, and the
    // time of the others.
    uint64_t samples = 0;
    double otherSeconds = 0;
    int rate = 0;

    double Seconds() const { return (rate > 0 ? double(samples) / rate : 0) + otherSeconds; }
};

// Counts the frames from the first one, at Start, up to End, at most
// MaxBytes into the stream. Resync: after bytes that are no frame the walk
// looks for the next frame of the stream, or the next frames of another
// stream that follow one another (files of other rates joined), and goes
// on from there; without it the walk stops at the first such bytes.
FrameCount WalkFrames(FrameReader &reader, int64_t start, uint32_t first, int64_t maxBytes, bool resync)
{
    FrameCount count;
    uint32_t stream = first & kStreamBits;
    const uint32_t firstStream = stream;
    const int firstKbps = BitRateKbps(first);
    int64_t pos = start;
    count.rate = SampleRate(first);
    auto add = [&](uint32_t h, uint64_t bytes) {
        ++count.frames;
        count.bytes += bytes;
        if (SampleRate(h) == count.rate)
            count.samples += uint64_t(SamplesPerFrame(h));
        else
            count.otherSeconds += double(SamplesPerFrame(h)) / SampleRate(h);
        count.mixedRates = count.mixedRates || BitRateKbps(h) != firstKbps || (h & kStreamBits) != firstStream;
    };
    while (pos < reader.End() && pos - start < maxBytes) {
        uint32_t h = 0;
        if (reader.Header(pos, h) && (h & kStreamBits) == stream) {
            const unsigned length = FrameLength(h);
            if (length > 0 && pos + length <= reader.End()) {
                add(h, length);
                pos += length;
                continue;
            }
            // A last frame that a cut left short still plays as a frame.
            if (length > 0) {
                add(h, uint64_t(reader.End() - pos));
                break;
            }
        }
        if (!resync)
            break;
        int64_t next = pos + 1;
        for (; next < reader.End(); ++next) {
            if (FrameAt(reader, next, stream, h))
                break;
            if (reader.Header(next, h) && (h & kSync) == kSync && FrameLength(h) > 0 &&
                StreamFollows(reader, next, h)) {
                stream = h & kStreamBits;
                break;
            }
        }
        count.gaps = count.gaps || next < reader.End();
        pos = next;
    }
    return count;
}

// Whether a stream that starts with frames of one rate is more than its
// bytes at that rate: a few frames are looked at around three points of the
// stream and near its end, for frames of another rate, frames of another
// stream (files joined), and frames that do not stand where frames of one
// rate from the start would (bytes that are no frame between them), or no
// frames at all. A stream of one rate says so nowhere, and a frame walk
// over a whole file reads all of it, which a file of one rate does not need.
bool StreamChangesLater(FrameReader &reader, int64_t start, uint32_t first)
{
    const uint32_t stream = first & kStreamBits;
    const int firstKbps = BitRateKbps(first);
    const double frameBytes = double(SamplesPerFrame(first)) / 8 * firstKbps * 1000 / SampleRate(first);
    const int64_t length = reader.End() - start;
    constexpr int64_t Window = 4 * 1024;
    for (int64_t at : {start + length / 4, start + length / 2, start + 3 * length / 4, reader.End() - Window}) {
        if (at <= start)
            continue;
        uint32_t h = 0;
        int64_t pos = at;
        while (pos < at + Window && pos < reader.End() && !FrameAt(reader, pos, stream, h))
            ++pos;
        // A stretch of no frames within the stream; where the stream ends
        // within the window, its last frames may be cut short.
        if (pos >= at + Window)
            return true;
        if (pos >= reader.End())
            continue;
        // Padding keeps frames of one rate within a slot of where the
        // average frame length puts them.
        const double frames = double(pos - start) / frameBytes;
        if (std::fabs(frames - std::round(frames)) * frameBytes > 8)
            return true;
        for (int n = 0; n < 8 && pos < reader.End() && FrameAt(reader, pos, stream, h); ++n) {
            if (BitRateKbps(h) != firstKbps)
                return true;
            pos += FrameLength(h);
        }
    }
    return false;
}

// What a header in a Layer III frame says of its stream: a Xing or Info
// header right after the side information, or a VBRI header 32 bytes after
// the frame header.
struct StreamHeader {
    bool present = false;  // the frame holds one (and so no sound)
    uint32_t frames = 0;   // 0: not given
    uint32_t bytes = 0;    // 0: not given
    bool vbr = false;      // Xing and VBRI; an Info header's stream has one rate
    // What the encoder's tag after a Xing or Info header ("LAME", "Lavc",
    // "Lavf") says of the samples that are no sound: its delay at the start
    // and its padding at the end. Decoders leave them out, with the 529
    // samples a decoder itself puts before the first one.
    bool gapless = false;
    unsigned delay = 0, padding = 0;
};

// The samples a decoder puts before the first one of the stream.
constexpr unsigned kDecoderDelay = 529;

StreamHeader ReadStreamHeader(const TReadOnlyMediaFile &file, int64_t frameStart, uint32_t h)
{
    StreamHeader s;
    if (((h >> 17) & 3) != 1)
        return s;
    const bool mpeg1 = ((h >> 19) & 3) == 3, mono = ((h >> 6) & 3) == 3;
    const unsigned length = FrameLength(h);
    // Header (4), side information (up to 32), then a Xing header with
    // every field (8 + 4 + 4 + 100 + 4) and the encoder's tag up to its
    // delay and padding (24): the farthest any header reaches. Only what
    // lies in the frame counts.
    uint8_t b[4 + 32 + 120 + 24];
    const size_t got = std::min<size_t>(file.ReadAt(frameStart, b, sizeof(b)), length);
    const size_t xing = 4 + (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
    // Marker, flags (bit 0: the frame count follows, bit 1: the byte count).
    if (got >= xing + 8 && (std::memcmp(b + xing, "Xing", 4) == 0 || std::memcmp(b + xing, "Info", 4) == 0)) {
        s.present = true;
        s.vbr = b[xing] == 'X';
        const uint32_t flags = BigEndian32(b + xing + 4);
        size_t at = xing + 8;
        if (flags & 1) {
            if (got >= at + 4)
                s.frames = BigEndian32(b + at);
            at += 4;
        }
        if (flags & 2) {
            if (got >= at + 4)
                s.bytes = BigEndian32(b + at);
            at += 4;
        }
        // The table of contents, the quality, then the encoder's tag: its
        // name (9 bytes), 12 bytes of settings and levels, then the delay
        // and the padding in 12 bits each.
        at += ((flags & 4) ? 100 : 0) + ((flags & 8) ? 4 : 0);
        if (got >= at + 24 && (std::memcmp(b + at, "LAME", 4) == 0 || std::memcmp(b + at, "Lavc", 4) == 0 ||
                               std::memcmp(b + at, "Lavf", 4) == 0)) {
            s.gapless = true;
            s.delay = unsigned(b[at + 21]) << 4 | b[at + 22] >> 4;
            s.padding = unsigned(b[at + 22] & 0x0F) << 8 | b[at + 23];
        }
        return s;
    }
    // Marker, version, delay, quality, byte count, frame count.
    if (got >= 36 + 18 && std::memcmp(b + 36, "VBRI", 4) == 0) {
        s.present = true;
        s.vbr = true;
        s.bytes = BigEndian32(b + 36 + 10);
        s.frames = BigEndian32(b + 36 + 14);
    }
    return s;
}

// Whether a header's frame count agrees with the bytes the file holds: the
// average rate it gives over the frames of sound (Bytes from the first one)
// is one the stream's frames can have, an Info stream's average is its
// frames' own rate, and a byte count the header gives is what the file
// holds from the header's frame on (Held). Frame lengths are rounded, and
// some writers count the header's own frame: a few per cent are allowed.
bool CountAgrees(const StreamHeader &s, uint32_t audio, int64_t bytes, int64_t held)
{
    const double seconds = double(s.frames) * SamplesPerFrame(audio) / SampleRate(audio);
    if (seconds <= 0 || bytes <= 0)
        return false;
    const double average = double(bytes) * 8 / seconds;
    if (average < LeastKbps(audio) * 1000.0 * 0.97 || average > MostKbps(audio) * 1000.0 * 1.03)
        return false;
    if (!s.vbr && std::fabs(average - BitRateKbps(audio) * 1000.0) > BitRateKbps(audio) * 1000.0 * 0.03)
        return false;
    if (s.bytes > 0 && std::llabs(int64_t(s.bytes) - held) > held / 50 + 4096)
        return false;
    return true;
}

int64_t Milliseconds(double seconds)
{
    const double ms = seconds * 1000;
    return ms >= 9.0e18 ? int64_t(9.0e18) : ms <= 0 ? 0 : int64_t(ms);
}

} // namespace

int SampleRate(uint32_t Header)
{
    return kSampleRates[(Header >> 19) & 3][(Header >> 10) & 3];
}

int BitRateKbps(uint32_t Header)
{
    const int column = Column(Header);
    return column < 0 ? 0 : kBitRates[column][(Header >> 12) & 15];
}

int SamplesPerFrame(uint32_t Header)
{
    const unsigned version = (Header >> 19) & 3, layer = (Header >> 17) & 3;
    return layer == 3 ? 384 : (layer == 1 && version != 3 ? 576 : 1152);
}

unsigned FrameLength(uint32_t Header)
{
    if ((Header & kSync) != kSync)
        return 0;
    const int rate = SampleRate(Header), kbps = BitRateKbps(Header);
    if (rate == 0 || kbps == 0)
        return 0;
    const unsigned padding = (Header >> 9) & 1;
    const unsigned bits = unsigned(kbps) * 1000;
    switch ((Header >> 17) & 3) {
    case 3:
        return (12 * bits / unsigned(rate) + padding) * 4;
    case 1:
        if (((Header >> 19) & 3) != 3)
            return 72 * bits / unsigned(rate) + padding;
        [[fallthrough]];
    default:
        return 144 * bits / unsigned(rate) + padding;
    }
}

int LeastKbps(uint32_t Header)
{
    const int column = Column(Header);
    return column < 0 ? 0 : kBitRates[column][1];
}

int MostKbps(uint32_t Header)
{
    const int column = Column(Header);
    return column < 0 ? 0 : kBitRates[column][14];
}

std::string FormatText(uint32_t Header)
{
    static const char *const versions[4] = {"2.5", nullptr, "2", "1"};
    static const char *const layers[4] = {nullptr, "III", "II", "I"};
    const char *version = versions[(Header >> 19) & 3], *layer = layers[(Header >> 17) & 3];
    if (!version || !layer)
        return std::string();
    return std::string("MPEG ") + version + " Layer " + layer;
}

int64_t LeadingTagsEnd(const TReadOnlyMediaFile &File)
{
    int64_t pos = 0;
    // A file of more tags than this holds no sound worth the search.
    for (int tags = 0; tags < 256; ++tags) {
        uint8_t h[10];
        if (File.ReadAt(pos, h, sizeof(h)) != sizeof(h) || std::memcmp(h, "ID3", 3) != 0)
            break;
        const int64_t size = ID3v2Size(h);
        if (size < 0)
            break;
        pos += 10 + size + ((h[5] & 0x10) ? 10 : 0);
    }
    return pos;
}

int64_t TrailingTagsStart(const TReadOnlyMediaFile &File, int64_t From)
{
    int64_t end = File.Size();
    // Each tag is left out once it is whole between From and the end so far.
    for (int tags = 0; tags < 16 && end > From; ++tags) {
        const int64_t room = end - From;
        uint8_t b[32];
        // ID3v1: "TAG" and 125 bytes of fields.
        if (room >= 128 && File.ReadAt(end - 128, b, 3) == 3 && std::memcmp(b, "TAG", 3) == 0) {
            end -= 128;
            continue;
        }
        // APEv2: a footer of "APETAGEX", version, the size of the items and
        // the footer, the item count and flags (bit 31: a header of 32
        // bytes stands before the items).
        if (room >= 32 && File.ReadAt(end - 32, b, 32) == 32 && std::memcmp(b, "APETAGEX", 8) == 0) {
            const int64_t size = LittleEndian32(b + 12);
            const int64_t whole = size + ((LittleEndian32(b + 20) & 0x80000000u) ? 32 : 0);
            if (size >= 32 && whole <= room) {
                end -= whole;
                continue;
            }
        }
        // Lyrics3 v2: "LYRICSBEGIN" and the fields, their size in 6 digits,
        // and "LYRICS200".
        if (room >= 15 + 11 && File.ReadAt(end - 15, b, 15) == 15 && std::memcmp(b + 6, "LYRICS200", 9) == 0 &&
            std::all_of(b, b + 6, [](uint8_t c) { return c >= '0' && c <= '9'; })) {
            int64_t size = 0;
            for (int i = 0; i < 6; ++i)
                size = size * 10 + (b[i] - '0');
            uint8_t begin[11];
            if (size + 15 <= room && File.ReadAt(end - 15 - size, begin, 11) == 11 &&
                std::memcmp(begin, "LYRICSBEGIN", 11) == 0) {
                end -= 15 + size;
                continue;
            }
        }
        // Lyrics3 v1: "LYRICSBEGIN", at most 5100 bytes of lyrics and
        // "LYRICSEND".
        if (room >= 9 + 11 && File.ReadAt(end - 9, b, 9) == 9 && std::memcmp(b, "LYRICSEND", 9) == 0) {
            const int64_t span = std::min<int64_t>(room, 11 + 5100 + 9);
            std::vector<uint8_t> tail(size_t(span), 0);
            const size_t got = File.ReadAt(end - span, tail.data(), tail.size());
            const std::string_view text(reinterpret_cast<const char *>(tail.data()), got);
            const size_t begin = got == tail.size() ? text.rfind("LYRICSBEGIN") : std::string_view::npos;
            if (begin != std::string_view::npos) {
                end -= span - int64_t(begin);
                continue;
            }
        }
        // An ID3v2 tag at the end: its footer "3DI" repeats the header.
        if (room >= 20 && File.ReadAt(end - 10, b, 10) == 10 && std::memcmp(b, "3DI", 3) == 0) {
            const int64_t size = ID3v2Size(b);
            uint8_t head[3];
            if (size >= 0 && size + 20 <= room && File.ReadAt(end - 20 - size, head, 3) == 3 &&
                std::memcmp(head, "ID3", 3) == 0) {
                end -= 20 + size;
                continue;
            }
        }
        break;
    }
    return end;
}

TStream FindStream(const TReadOnlyMediaFile &File)
{
    TStream stream;
    const int64_t start = LeadingTagsEnd(File);
    stream.End = TrailingTagsStart(File, start);
    if (start >= stream.End)
        return stream;
    // One read holds a good part of the search and the frames after it.
    FrameReader reader(File, stream.End, 16 * 1024);
    uint32_t h = 0;
    const int64_t pos = FindFrames(reader, start, start + kSearchBytes, h);
    if (pos >= 0) {
        stream.Start = pos;
        stream.Header = h;
    }
    return stream;
}

TLength MeasureStream(const TReadOnlyMediaFile &File, const TStream &Stream)
{
    TLength length;
    if (!Stream.Found() || SampleRate(Stream.Header) == 0 || FrameLength(Stream.Header) == 0)
        return length;
    // The frame that counts the stream holds no sound: the sound begins
    // with the next one.
    StreamHeader counted = ReadStreamHeader(File, Stream.Start, Stream.Header);
    // Decoders look for the encoder's tag only in a first frame right after
    // the tags at the start; where anything else stands before it, they play
    // the delay and the padding as sound.
    counted.gapless = counted.gapless && Stream.Start == LeadingTagsEnd(File);
    int64_t start = Stream.Start;
    uint32_t first = Stream.Header;
    if (counted.present) {
        start += FrameLength(Stream.Header);
        uint8_t b[4];
        if (File.ReadAt(start, b, 4) == 4 && (BigEndian32(b) & kStreamBits) == (Stream.Header & kStreamBits) &&
            FrameLength(BigEndian32(b)) > 0)
            first = BigEndian32(b);
    }
    length.Header = first;
    const int rate = SampleRate(first);
    // The frames end before whatever follows them that decoders do not
    // play; the tags at the end are left out already.
    FrameReader reader(File, Stream.End, 8 * 1024);
    const int64_t framesEnd = FramesEnd(reader, start, first);
    const int64_t bytes = std::max<int64_t>(0, framesEnd - start);

    const int spf = SamplesPerFrame(first);
    // The time a decoder plays of Samples at the first frame's rate and
    // Other seconds of frames at other rates: without the encoder's delay
    // and the decoder's own at the start and, where the stream is whole, the
    // encoder's padding at the end.
    auto played = [&](double samples, double other, bool whole) {
        if (counted.gapless)
            samples -= double(counted.delay) + (whole ? double(counted.padding) : double(kDecoderDelay));
        return std::max(0.0, samples / rate + other);
    };

    if (counted.frames > 0 && CountAgrees(counted, first, bytes, framesEnd - Stream.Start)) {
        const double seconds = double(counted.frames) * spf / rate;
        // Frames after the bytes the header counts (a file joined after it
        // of few bytes, at a low rate, which the check of the count lets
        // pass) play after the counted ones, each at its own rate.
        double joined = 0;
        const int64_t countedEnd = Stream.Start + int64_t(counted.bytes);
        if (counted.bytes > 0 && framesEnd - countedEnd >= 4) {
            FrameReader after(File, framesEnd, 8 * 1024);
            uint32_t h = 0;
            const int64_t more = FindFrames(after, countedEnd, countedEnd + kTailBytes, h);
            if (more >= 0)
                joined = WalkFrames(after, more, h, INT64_MAX, true).Seconds();
        }
        length.Milliseconds = Milliseconds(played(double(counted.frames) * spf, joined, true));
        length.VBR = counted.vbr;
        // A variable rate's average over what the file holds of the stream,
        // the counting frame with it, as the header's own byte count has it.
        const double held = double(framesEnd - Stream.Start);
        length.BitRate = counted.vbr ? int(std::lround(held * 8 / seconds)) : BitRateKbps(first) * 1000;
        return length;
    }

    // One rate: the bytes at that rate, in frames of the average length
    // (padding bytes come and go); a last frame cut short plays as a frame
    // once its header is there.
    length.BitRate = BitRateKbps(first) * 1000;
    const double frameBytes = double(spf) / 8 * length.BitRate / rate;
    const double frames = bytes < 4 ? 0 : std::floor((double(bytes) - 4) / frameBytes + 1e-9) + 1;
    length.Milliseconds = Milliseconds(played(frames * spf, 0, false));

    // A stream whose rate changes, or that is more than frames of one rate
    // (files joined), is measured by counting its frames: the first frame's
    // rate over the whole stream can be far off (a quiet start at a low
    // rate, a loud one at a high rate). Small reads while looking, large
    // ones for a walk over the whole stream.
    FrameReader frames8k(File, framesEnd, 8 * 1024);
    constexpr int64_t Probe = 16 * 1024;
    const FrameCount probe = WalkFrames(frames8k, start, first, Probe, false);
    if (probe.mixedRates || StreamChangesLater(frames8k, start, first)) {
        FrameReader whole(File, framesEnd, 256 * 1024);
        const FrameCount all = WalkFrames(whole, start, first, INT64_MAX, true);
        const double seconds = all.Seconds();
        if ((all.mixedRates || all.gaps) && seconds > 0) {
            length.Milliseconds = Milliseconds(played(double(all.samples), all.otherSeconds, false));
            length.VBR = all.mixedRates;
            if (all.mixedRates)
                length.BitRate = int(std::lround(double(all.bytes) * 8 / seconds));
        }
    }
    return length;
}

} // namespace mpegaudio
