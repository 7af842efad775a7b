#include "mediafileproperties.h"

#include "calyrautils.h"
#include "mediacontent.h"
#include "mpegaudio.h"

#include "../platform/files/hostpath.h"
#include "../platform/vcl/stringlist.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

const char16_t kMissingMark[] = u"$MISSING$";

} // namespace

namespace {

using ReadOnlyFile = TReadOnlyMediaFile;

// The extension of a path from its last "." after the last folder
// separator, upper-cased ("" when there is none).
WideString UpperExtension(const WideString &path)
{
    const std::u16string &s = path.str();
    const size_t dot = s.rfind(u'.');
    if (dot == std::u16string::npos)
        return WideString();
    const size_t sep = s.find_last_of(u"\\/:");
    if (sep != std::u16string::npos && sep > dot)
        return WideString();
    return WideString(s.substr(dot)).UpperCase();
}


// Little- and big-endian numbers of a buffer; callers check its length.
uint16_t LE16(const uint8_t *b) { return uint16_t(b[0] | b[1] << 8); }
uint32_t LE32(const uint8_t *b) { return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24; }
uint64_t LE64(const uint8_t *b) { return uint64_t(LE32(b)) | uint64_t(LE32(b + 4)) << 32; }

// Milliseconds of Samples at Rate, clamped to the int the duration is.
int SampleMilliseconds(uint64_t samples, uint32_t rate)
{
    if (rate == 0)
        return 0;
    const uint64_t ms = samples / rate * 1000 + samples % rate * 1000 / rate;
    return ms > uint64_t(INT_MAX) ? INT_MAX : int(ms);
}

// A count that the int and byte fields of the analysis can hold.
int ClampInt(double v) { return v >= double(INT_MAX) ? INT_MAX : v <= 0 ? 0 : int(v); }
uint8_t ClampByte(unsigned v) { return uint8_t(std::min(v, 255u)); }

// The samples a block of IMA (tag 0x11) or Microsoft (tag 0x02) ADPCM of
// BlockAlign bytes holds: the "fmt " chunk's count where a block can hold
// it, else what the block holds (a header of 4 bytes a channel with one
// sample and 2 samples a byte after it; a header of 7 bytes a channel with
// two samples, and 2 samples a byte). 0 for no such ADPCM.
unsigned ADPCMBlockSamples(unsigned tag, unsigned channels, unsigned blockAlign, unsigned given)
{
    const unsigned header = tag == 0x11 ? 4 : tag == 0x02 ? 7 : 0;
    if (header == 0 || channels == 0 || blockAlign <= header * channels)
        return 0;
    const unsigned most = (blockAlign - header * channels) * 2 / channels + (tag == 0x11 ? 1 : 2);
    return given > 0 && given <= most ? given : most;
}

// How many samples ADPCM of DataSize bytes holds: whole blocks, and what a
// last block cut short holds. The "fact" chunk's count (-1: none) where it
// ends in the last block (an encoder fills the last block up; a cut leaves
// fewer). -1 for no ADPCM.
int64_t ADPCMSamples(unsigned tag, unsigned channels, unsigned blockAlign, unsigned given, int64_t dataSize,
                     int64_t factSamples)
{
    const unsigned perBlock = ADPCMBlockSamples(tag, channels, blockAlign, given);
    if (perBlock == 0)
        return -1;
    const int64_t rest = dataSize % blockAlign;
    const int64_t header = int64_t(tag == 0x11 ? 4 : 7) * channels;
    int64_t samples = dataSize / blockAlign * perBlock;
    if (rest >= header)
        samples += std::min<int64_t>(perBlock, (tag == 0x11 ? 1 : 2) + (rest - header) * 2 / channels);
    if (factSamples >= 0 && factSamples <= samples && factSamples + 2 * int64_t(perBlock) > samples)
        return factSamples;
    return samples;
}

// The fields of a FLAC STREAMINFO block (34 bytes at Info).
struct StreamInfo {
    unsigned maxBlock;     // samples
    uint32_t minFrame;     // bytes; 0: not known
    uint32_t maxFrame;     // bytes; 0: not known
    uint32_t sampleRate;
    unsigned channels;
    unsigned bitsPerSample;
    uint64_t samples;  // 0: not known
};
StreamInfo ReadStreamInfo(const uint8_t *info)
{
    StreamInfo s;
    s.maxBlock = unsigned(info[2]) << 8 | info[3];
    s.minFrame = uint32_t(info[4]) << 16 | uint32_t(info[5]) << 8 | info[6];
    s.maxFrame = uint32_t(info[7]) << 16 | uint32_t(info[8]) << 8 | info[9];
    s.sampleRate = uint32_t(info[10]) << 12 | uint32_t(info[11]) << 4 | uint32_t(info[12]) >> 4;
    s.channels = ((info[12] >> 1) & 7) + 1;
    s.bitsPerSample = (((info[12] & 1) << 4) | (info[13] >> 4)) + 1;
    s.samples = uint64_t(info[13] & 0x0F) << 32 | uint64_t(info[14]) << 24 | uint64_t(info[15]) << 16 |
                uint64_t(info[16]) << 8 | uint64_t(info[17]);
    return s;
}

// The most samples Bytes of FLAC frames can carry: a frame holds at most
// the stream's largest block and takes at least its smallest frame's bytes
// (a header of 6, a byte a channel and a footer of 2 where that is not
// known); one more frame for the last one, which may be shorter.
uint64_t MostFLACSamples(const StreamInfo &info, uint64_t bytes)
{
    const uint64_t block = info.maxBlock >= 16 ? info.maxBlock : 65535;
    const uint64_t frame = std::max<uint64_t>(info.minFrame, 6 + info.channels + 2);
    return (bytes / frame + 1) * block;
}

// The sample rates of a FLAC frame header's rate code 1 to 11.
const uint32_t kFLACRates[12] = {0, 88200, 176400, 192000, 8000, 16000, 22050, 24000, 32000, 44100, 48000, 96000};

// A FLAC frame header of the stream Info describes at B (N bytes there): the
// first sample of its block and the block's size. False for bytes that are
// no such header (sync code, reserved values, a number coded wrongly, a rate
// or channel count other than the stream's, the header's CRC-8).
bool ReadFLACFrameHeader(const uint8_t *b, size_t n, const StreamInfo &info, uint64_t &first, uint32_t &block,
                         size_t &headerLength)
{
    if (n < 6 || b[0] != 0xFF || (b[1] & 0xFE) != 0xF8 || (b[3] & 1))
        return false;
    const bool variable = b[1] & 1;
    const unsigned blockCode = b[2] >> 4, rateCode = b[2] & 0x0F, channelCode = b[3] >> 4;
    if (blockCode == 0 || rateCode == 15 || channelCode > 10 || ((b[3] >> 1) & 7) == 3)
        return false;
    if ((channelCode < 8 ? channelCode + 1 : 2) != info.channels)
        return false;
    // The frame's (or, with variable blocks, the sample's) number, coded as
    // UTF-8 is, in up to 7 bytes.
    size_t at = 4;
    unsigned extra = 0;
    uint64_t number = b[at];
    if (b[at] >= 0x80) {
        unsigned lead = b[at];
        while (lead & 0x80) {
            ++extra;
            lead = (lead << 1) & 0xFF;
        }
        if (extra < 2 || extra > 7 || (extra == 7 && !variable))
            return false;
        --extra;
        number = lead >> (extra + 1);
    }
    ++at;
    for (unsigned i = 0; i < extra; ++i, ++at) {
        if (at >= n || (b[at] & 0xC0) != 0x80)
            return false;
        number = number << 6 | (b[at] & 0x3F);
    }
    // The block size and the rate where the codes put them after the number.
    if (blockCode == 1)
        block = 192;
    else if (blockCode <= 5)
        block = 576u << (blockCode - 2);
    else if (blockCode >= 8)
        block = 256u << (blockCode - 8);
    uint32_t rate = rateCode == 0 ? info.sampleRate : kFLACRates[rateCode < 12 ? rateCode : 0];
    const size_t blockBytes = blockCode == 6 ? 1 : blockCode == 7 ? 2 : 0;
    const size_t rateBytes = rateCode == 12 ? 1 : rateCode == 13 || rateCode == 14 ? 2 : 0;
    if (at + blockBytes + rateBytes + 1 > n)
        return false;
    if (blockBytes)
        block = (blockBytes == 1 ? b[at] : uint32_t(b[at]) << 8 | b[at + 1]) + 1;
    at += blockBytes;
    if (rateBytes) {
        const uint32_t v = rateBytes == 1 ? b[at] : uint32_t(b[at]) << 8 | b[at + 1];
        rate = rateCode == 12 ? v * 1000 : rateCode == 13 ? v : v * 10;
    }
    at += rateBytes;
    if (rate != info.sampleRate || (info.maxBlock >= 16 && block > info.maxBlock))
        return false;
    uint8_t crc = 0;
    for (size_t i = 0; i < at; ++i) {
        crc ^= b[i];
        for (int k = 0; k < 8; ++k)
            crc = uint8_t(crc & 0x80 ? (crc << 1) ^ 0x07 : crc << 1);
    }
    if (crc != b[at])
        return false;
    first = variable ? number : number * (info.maxBlock >= 16 ? info.maxBlock : block);
    headerLength = at + 1;
    return true;
}

// Whether the CRC-16 at the end of the N bytes at B (polynomial 0x8005,
// from 0) is theirs: a FLAC frame that is whole.
bool FLACFrameWhole(const uint8_t *b, size_t n)
{
    if (n < 2)
        return false;
    uint16_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        crc ^= uint16_t(b[i]) << 8;
        for (int k = 0; k < 8; ++k)
            crc = uint16_t(crc & 0x8000 ? (crc << 1) ^ 0x8005 : crc << 1);
    }
    return crc == 0;
}

// Where the zero bytes that end the file's bytes up to To begin: To when
// the byte before it is no zero. -1 when zeros fill them from After on, when
// more than Most of them end them, or when they cannot be read (nothing
// before After is looked at).
int64_t ZerosAtEnd(const TReadOnlyMediaFile &file, int64_t after, int64_t to, int64_t most)
{
    std::vector<uint8_t> chunk(16 * 1024);
    for (int64_t end = to; end > after && to - end <= most;) {
        const int64_t from = std::max(after, end - int64_t(chunk.size()));
        const size_t got = file.ReadAt(from, chunk.data(), size_t(end - from));
        if (got != size_t(end - from))
            return -1;
        for (size_t i = got; i-- > 0;)
            if (chunk[i] != 0)
                return from + int64_t(i) + 1;
        end = from;
    }
    return -1;
}

// A frame of a FLAC stream whose frames begin with the bytes 0xFF, Sync: its
// place, its first sample and its block; offset -1 for none.
struct FLACFrame {
    int64_t offset = -1;
    uint64_t first = 0;
    uint32_t block = 0;
};

// The most bytes a frame of the stream Info describes takes: the largest
// frame the header gives, or 64 KB where it gives none.
int64_t MostFLACFrameBytes(const StreamInfo &info) { return info.maxFrame > 0 ? int64_t(info.maxFrame) : 64 * 1024; }

// Whether the header of a frame of the stream Info describes, whose frames
// begin with the bytes 0xFF, Sync, begins at At among the Got bytes at B:
// its first sample and block into First and Block.
bool FLACFrameAt(const uint8_t *b, size_t got, size_t at, const StreamInfo &info, uint8_t sync, uint64_t &first,
                 uint32_t &block)
{
    size_t headerLength = 0;
    return at + 1 < got && b[at] == 0xFF && b[at + 1] == sync &&
           ReadFLACFrameHeader(b + at, got - at, info, first, block, headerLength);
}

// The frame whose header begins at At among the Got bytes at B, found where
// it comes next after a frame of First and Block, at most the largest frame
// after At (ReadFLACFrameHeader alone takes a few bytes of every 64 KB of
// sound for a header; the number that comes next does not).
size_t NextFLACFrame(const uint8_t *b, size_t got, size_t at, const StreamInfo &info, uint8_t sync, int64_t most,
                     uint64_t &first, uint32_t &block)
{
    const uint64_t next = first + block;
    for (size_t i = at + 1; i + 1 < got && i <= at + size_t(most); ++i) {
        uint64_t f = 0;
        uint32_t n = 0;
        if (FLACFrameAt(b, got, i, info, sync, f, n) && f == next) {
            first = f;
            block = n;
            return i;
        }
    }
    return 0;
}

// The first frame that begins within the largest frame (Most bytes) from
// From, as one does among frames, and that the next frame follows.
FLACFrame FLACFrameFrom(const TReadOnlyMediaFile &file, const StreamInfo &info, uint8_t sync, int64_t most,
                        int64_t from)
{
    std::vector<uint8_t> b(size_t(2 * most + 16));
    const size_t got = file.ReadAt(from, b.data(), b.size());
    for (size_t at = 0; at + 1 < got && at <= size_t(most); ++at) {
        FLACFrame frame;
        if (!FLACFrameAt(b.data(), got, at, info, sync, frame.first, frame.block))
            continue;
        uint64_t first = frame.first;
        uint32_t block = frame.block;
        if (NextFLACFrame(b.data(), got, at, info, sync, most, first, block) > 0) {
            frame.offset = from + int64_t(at);
            return frame;
        }
    }
    return FLACFrame();
}

// The samples of the streams before the last one in FLAC files joined as
// `cat` joins them, whose frames begin with the bytes 0xFF, Sync: each
// file's frames count from 0 again (past the next file's own header), and
// a decoder plays them one after the other. Frames are looked at around
// points of the frames from AudioStart to the last frame, Last (at every
// eighth of them, and at the first sixteenth, where the first file may be
// short); where the count falls between two of them, the frame where it
// falls is found by halving, and the samples of the stream before it
// count. 0 for frames that count on to the end.
uint64_t FLACSamplesBeforeRestarts(const TReadOnlyMediaFile &file, const StreamInfo &info, int64_t audioStart,
                                   uint8_t sync, const FLACFrame &last)
{
    const int64_t most = MostFLACFrameBytes(info);
    const int64_t end = last.offset;
    if (end <= audioStart)
        return 0;
    std::vector<FLACFrame> points;
    for (int i : {0, 1, 2, 4, 6, 8, 10, 12, 14}) {
        const FLACFrame f = FLACFrameFrom(file, info, sync, most, audioStart + (end - audioStart) * i / 16);
        if (f.offset >= 0 && f.offset < end && (points.empty() || f.offset > points.back().offset))
            points.push_back(f);
    }
    points.push_back(last);
    uint64_t joined = 0;
    for (size_t i = 1; i < points.size(); ++i) {
        const FLACFrame &a = points[i - 1];
        if (points[i].first >= a.first)
            continue;
        // Frames of the first stream count from A on, those after the fall
        // less: the last frame of the first stream lies before Hi, found
        // where each frame leads to the next from the last one seen.
        FLACFrame before = a;
        int64_t lo = a.offset, hi = points[i].offset;
        while (hi - lo > 2 * most) {
            const int64_t mid = lo + (hi - lo) / 2;
            const FLACFrame f = FLACFrameFrom(file, info, sync, most, mid);
            if (f.offset >= 0 && f.offset < hi && f.first >= a.first) {
                lo = f.offset;
                before = f;
            } else {
                hi = mid;
            }
        }
        std::vector<uint8_t> b(size_t(hi - lo + 3 * most + 16));
        const size_t got = file.ReadAt(lo, b.data(), b.size());
        uint64_t first = before.first;
        uint32_t block = before.block;
        for (size_t at = size_t(before.offset - lo);;) {
            const size_t next = NextFLACFrame(b.data(), got, at, info, sync, most, first, block);
            if (next == 0)
                break;
            at = next;
        }
        joined += first + block;
    }
    return joined;
}

// How many samples the FLAC frames from AudioStart to the file's end give a
// decoder: the first sample of the last frame header among the file's last
// bytes (before the tags that end it and the zeros that pad it, if any), and
// that frame's block when the frame is whole up to there (a cut leaves it
// short), with the samples of the files before it where files were joined
// (FLACSamplesBeforeRestarts). -1 when no frame header lies there.
int64_t FLACSamplesHeld(const TReadOnlyMediaFile &file, const StreamInfo &info, int64_t audioStart)
{
    const int64_t size = file.Size();
    if (audioStart < 0 || audioStart >= size)
        return -1;
    // A frame is at most the largest frame; twice that finds the header of
    // a last frame cut short.
    const int64_t most = MostFLACFrameBytes(info);
    // Tags after the frames (ID3v1, APEv2, Lyrics3, as taggers append them
    // to any file) are no frame and make the last frame look cut short.
    const int64_t tagged = mpegaudio::TrailingTagsStart(file, audioStart);
    // Zeros after the frames (a file padded to a size) are no frame; a
    // frame's own last bytes may be zeros too, and a frame whose checksum
    // is right stays right with zeros after it, so the bytes looked at run
    // a frame beyond the last one that is no zero.
    const int64_t padded = ZerosAtEnd(file, audioStart, tagged, 64 * 1024 * 1024);
    if (padded < 0)
        return -1;
    const int64_t from = std::max(audioStart, padded - 2 * most - 16);
    const int64_t end = std::min(tagged, padded + most);
    // Every frame of a stream has the first one's kind of numbering (of
    // frames or of samples).
    uint8_t start[2];
    if (file.ReadAt(audioStart, start, 2) != 2 || start[0] != 0xFF || (start[1] & 0xFE) != 0xF8)
        return -1;
    const uint8_t sync = start[1];
    std::vector<uint8_t> tail(size_t(end - from));
    const size_t got = file.ReadAt(from, tail.data(), tail.size());
    for (size_t at = got; at-- > 0;) {
        FLACFrame last;
        if (!FLACFrameAt(tail.data(), got, at, info, sync, last.first, last.block))
            continue;
        last.offset = from + int64_t(at);
        const bool whole = FLACFrameWhole(tail.data() + at, got - at);
        const uint64_t ends = last.first + (whole ? last.block : 0);
        const int64_t held = ends > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(ends);
        const uint64_t joined = FLACSamplesBeforeRestarts(file, info, audioStart, sync, last);
        return joined > uint64_t(INT64_MAX - held) ? INT64_MAX : held + int64_t(joined);
    }
    return -1;
}

// The checksum of an Ogg page: CRC-32 of polynomial 0x04C11DB7, not
// reflected, from 0, over the page with its checksum field zeroed.
uint32_t OggChecksum(const uint8_t *page, size_t length)
{
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k)
                r = r & 0x80000000u ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    uint32_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        const uint8_t byte = i >= 22 && i < 26 ? 0 : page[i];
        crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xFF];
    }
    return crc;
}

// An Ogg page: "OggS", version 0, flags (0x02 a stream's first page, 0x04
// its last), granule position, serial number, page number, checksum, the
// number of lacing values, the values, and the packets' bytes.
struct OggPage {
    int64_t offset = -1;  // -1: none found
    size_t length = 0;    // header, lacing values and packets
    uint8_t flags = 0;
    uint64_t granule = 0;  // all ones: no packet ends on the page
    uint32_t serial = 0;
    uint32_t sequence = 0;
    bool Found() const { return offset >= 0; }
    bool HasGranule() const { return granule <= uint64_t(INT64_MAX); }
    bool First() const { return flags & 0x02; }
};

// Whether the Avail bytes at P begin the header of an Ogg page, its lacing
// values within them; its fields and length into Page (its offset is the
// caller's). Neither its packets nor its checksum are looked at.
bool ReadOggPageHeader(const uint8_t *p, size_t avail, OggPage &page)
{
    if (avail < 27 || std::memcmp(p, "OggS", 4) != 0 || p[4] != 0)
        return false;
    const size_t segments = p[26];
    if (avail < 27 + segments)
        return false;
    size_t length = 27 + segments;
    for (size_t i = 0; i < segments; ++i)
        length += p[27 + i];
    page.length = length;
    page.flags = p[5];
    page.granule = LE64(p + 6);
    page.serial = LE32(p + 14);
    page.sequence = LE32(p + 18);
    return true;
}

// Whether the Avail bytes at P begin an Ogg page that lies whole in them
// with its checksum right; its fields into Page (its offset is the
// caller's).
bool ReadOggPage(const uint8_t *p, size_t avail, OggPage &page)
{
    OggPage read;
    if (!ReadOggPageHeader(p, avail, read) || read.length > avail || OggChecksum(p, read.length) != LE32(p + 22))
        return false;
    read.offset = page.offset;
    page = read;
    return true;
}

// The largest page: 27 header bytes, 255 lacing values and 255 x 255 bytes.
constexpr size_t kMostOggPage = 27 + 255 + 255 * 255;

// Reads a file forward through a buffer of at least Chunk bytes for the
// page searches and walks. It checksums at most Budget bytes of pages:
// bytes made to look like the header of a long page at every few bytes
// would otherwise cost a checksum of up to 64 KB each. Once they are spent
// (Spent), it finds no page any more.
class OggReader {
public:
    OggReader(const TReadOnlyMediaFile &file, size_t chunk, uint64_t budget = UINT64_MAX)
        : m_file(file), m_chunk(chunk), m_budget(budget)
    {
    }

    bool Spent() const { return m_checked > m_budget; }

    // The page that begins at Pos; none (offset -1) when no whole page
    // with its checksum right begins there. Unchecked: only its header is
    // read, and taken as one where it looks like one.
    OggPage PageAt(int64_t pos, const uint8_t **bytes = nullptr, bool checked = true)
    {
        OggPage page;
        const uint8_t *p = nullptr;
        size_t avail = Bytes(pos, 27 + 255, p);
        OggPage header;
        if (!ReadOggPageHeader(p, avail, header))
            return page;
        if (!checked) {
            if (header.flags > 7)
                return page;
            header.offset = pos;
            return header;
        }
        if (Spent())
            return page;
        const size_t length = header.length;
        avail = Bytes(pos, length, p);
        if (avail >= length)
            m_checked += length;
        if (ReadOggPage(p, avail, page)) {
            page.offset = pos;
            if (bytes)
                *bytes = p;
        }
        return page;
    }

    // The first page that begins in [From, To) (see PageAt).
    OggPage PageFrom(int64_t from, int64_t to, bool checked = true)
    {
        to = std::min(to, m_file.Size());
        int64_t pos = std::max<int64_t>(from, 0);
        while (pos < to && !Spent()) {
            const uint8_t *p = nullptr;
            const size_t avail = std::min<size_t>(Bytes(pos, 4, p), size_t(to - pos));
            if (avail == 0)
                break;
            // Straight to the next "O" in what was read.
            const void *o = std::memchr(p, 'O', avail);
            if (!o) {
                pos += int64_t(avail);
                continue;
            }
            pos += static_cast<const uint8_t *>(o) - p;
            const OggPage page = PageAt(pos, nullptr, checked);
            if (page.Found())
                return page;
            ++pos;
        }
        return OggPage();
    }

private:
    // Up to Need bytes at Pos, read when the buffer does not hold them;
    // how many there are.
    size_t Bytes(int64_t pos, size_t need, const uint8_t *&p)
    {
        const int64_t end = m_start + int64_t(m_length);
        // A buffer that reaches the file's end holds all there is after Pos.
        const bool toTheEnd = pos >= m_start && pos <= end && end >= m_file.Size();
        if (!toTheEnd && (pos < m_start || pos + int64_t(need) > end)) {
            m_buffer.resize(std::max(m_chunk, need));
            m_start = pos;
            m_length = m_file.ReadAt(pos, m_buffer.data(), m_buffer.size());
        }
        p = m_buffer.data() + (pos - m_start);
        return pos - m_start < int64_t(m_length) ? size_t(m_start + int64_t(m_length) - pos) : 0;
    }

    const TReadOnlyMediaFile &m_file;
    size_t m_chunk;
    uint64_t m_budget;
    uint64_t m_checked = 0;
    std::vector<uint8_t> m_buffer;
    int64_t m_start = 0;
    size_t m_length = 0;
};

// The last whole page among the last TailBytes of the file: pages are
// looked for backwards, each believed only when it lies whole in what was
// read and its checksum is right.
OggPage LastPageIn(const ReadOnlyFile &file, int64_t tailBytes)
{
    const int64_t size = file.Size();
    const int64_t from = std::max<int64_t>(0, size - tailBytes);
    std::vector<uint8_t> tail(size_t(size - from));
    const size_t got = file.ReadAt(from, tail.data(), tail.size());
    if (got < 27)
        return OggPage();
    for (size_t at = got - 27 + 1; at-- > 0;) {
        const uint8_t *p = tail.data() + at;
        OggPage page;
        if (p[0] != 'O' || !ReadOggPage(p, got - at, page))
            continue;
        page.offset = from + int64_t(at);
        return page;
    }
    return OggPage();
}

OggPage LastPage(const ReadOnlyFile &file)
{
    // The last page is mostly short: a small read first, then as much as
    // the largest page can take, with room for a page that does not end
    // the file.
    const OggPage page = LastPageIn(file, 8 * 1024);
    return page.Found() ? page : LastPageIn(file, int64_t(kMostOggPage) + 8 * 1024);
}

// What the identification header of an Ogg stream (the first packet of its
// first page) tells of its sound.
struct OggSound {
    enum Codec { Vorbis, Opus, Flac } codec = Vorbis;
    uint32_t rate = 0;
    unsigned channels = 0, bits = 16;
    uint64_t skipped = 0;  // samples the stream's start leaves out (Opus)
    unsigned longBlock = 0;  // samples of Vorbis's long block
    // The most samples one byte of the stream's pages can carry: a packet
    // takes at least a byte and a lacing value.
    uint64_t mostPerByte = 0;
    StreamInfo flac{};

    // The most samples Bytes of the stream's pages can carry.
    uint64_t MostSamples(uint64_t bytes) const
    {
        if (codec == Flac)
            return MostFLACSamples(flac, bytes);
        return mostPerByte > 0 && bytes < UINT64_MAX / mostPerByte ? bytes * mostPerByte : 0;
    }
};

// The sound of the first packet of the page of Avail bytes at Page (whole:
// ReadOggPage took it): false for another codec (Speex, Theora, a
// skeleton), a header cut short or one that tells no rate or channels.
bool ReadOggSound(const uint8_t *page, size_t avail, OggSound &sound)
{
    if (avail < 27 || avail < 27 + size_t(page[26]))
        return false;
    const size_t segments = page[26];
    size_t packetLength = 0;
    for (size_t i = 0; i < segments; ++i) {
        packetLength += page[27 + i];
        if (page[27 + i] < 255)
            break;
    }
    const uint8_t *packet = page + 27 + segments;
    const size_t packetRead = std::min(packetLength, avail - 27 - segments);
    const std::string_view id(reinterpret_cast<const char *>(packet), packetRead);
    OggSound s;
    if (id.size() >= 30 && id.substr(0, 7) == std::string_view("\x01vorbis", 7) && LE32(packet + 7) == 0) {
        s.codec = OggSound::Vorbis;
        s.channels = packet[11];
        s.rate = LE32(packet + 12);
        // A packet of the long block size ends at most half a block further.
        const unsigned longBlock = packet[28] >> 4;
        s.mostPerByte = longBlock < 6 || longBlock > 13 ? 0 : (uint64_t(1) << longBlock) / 4;
        s.longBlock = longBlock < 6 || longBlock > 13 ? 0 : 1u << longBlock;
    } else if (id.size() >= 19 && id.substr(0, 8) == "OpusHead" && (packet[8] & 0xF0) == 0) {
        // Opus always decodes at 48 kHz; the header's rate is the input's.
        s.codec = OggSound::Opus;
        s.channels = packet[9];
        s.skipped = LE16(packet + 10);
        s.rate = 48000;
        // A packet holds at most 120 ms.
        s.mostPerByte = 5760 / 2;
    } else if (id.size() >= 13 + 4 + 34 && id.substr(0, 5) == "\x7F" "FLAC" && id.substr(9, 4) == "fLaC" &&
               (packet[13] & 0x7F) == 0) {
        s.codec = OggSound::Flac;
        s.flac = ReadStreamInfo(packet + 17);
        s.channels = s.flac.channels;
        s.rate = s.flac.sampleRate;
        s.bits = s.flac.bitsPerSample;
    } else {
        return false;
    }
    if (s.channels == 0 || s.rate == 0)
        return false;
    sound = s;
    return true;
}

// The samples at 48 kHz of the Opus packet of N bytes at P, from its
// table-of-contents byte: the frame size its configuration gives (SILK 10,
// 20, 40 or 60 ms, hybrid 10 or 20 ms, CELT 2.5, 5, 10 or 20 ms) times the
// frames its code gives (one, two, or a count in the next byte).
unsigned OpusPacketSamples(const uint8_t *p, size_t n)
{
    if (n == 0)
        return 0;
    const unsigned config = p[0] >> 3;
    static const unsigned silk[4] = {480, 960, 1920, 2880}, celt[4] = {120, 240, 480, 960};
    const unsigned frame = config < 12 ? silk[config % 4] : config < 16 ? 480u << (config % 2) : celt[config % 4];
    const unsigned code = p[0] & 3;
    const unsigned frames = code == 0 ? 1 : code < 3 ? 2 : n >= 2 ? p[1] & 0x3F : 0;
    return frame * frames;
}

// Where the sound of one Ogg stream begins in its granule positions: 0 for
// a stream written from its start. A recording of a broadcast begins with
// the headers the broadcast sends each listener, then pages numbered as the
// broadcast is: its first page of sound ends far later than the samples its
// packets hold, and the stream begins where they begin. For Opus and FLAC
// the packets tell how many samples they hold (Opus's table of contents, a
// FLAC frame's block); Vorbis packets hold at most half a long block each,
// and where the first page's position is more than its packets can reach,
// they are taken to hold as many as those of the next page do on average.
// Fed the stream's pages after its first, in order.
class OggStreamBegin {
public:
    explicit OggStreamBegin(const OggSound &sound) : m_sound(sound) {}

    // Whether the start is told (Begin); Page (whole, of Bytes) is the
    // stream's next page.
    bool Feed(const OggPage &page, const uint8_t *bytes)
    {
        // The header pages hold no sound: their position is 0.
        if (Done() || !page.HasGranule() || page.granule == 0)
            return Done();
        const Packets packets = Count(page, bytes);
        if (!m_first) {
            m_firstPage = packets;
            m_first = true;
            if (m_sound.codec != OggSound::Vorbis)
                return Tell(packets.known ? packets.samples : UINT64_MAX);
            if (packets.page.granule <= packets.ended * (m_sound.longBlock / 2))
                return Tell(packets.page.granule);
            return false;
        }
        // Vorbis: the next page of sound gives the samples of a packet.
        if (packets.ended == 0 || packets.page.granule <= m_firstPage.page.granule)
            return Tell(UINT64_MAX);
        return Tell((packets.page.granule - m_firstPage.page.granule) * m_firstPage.ended / packets.ended);
    }

    bool Done() const { return m_begin != kUntold; }

    // The granule position where the sound begins; 0 where the stream ended
    // before a page told, -1 where the start cannot be told.
    int64_t Begin() const { return m_begin == kUntold ? (m_first ? -1 : 0) : m_begin; }

private:
    static constexpr int64_t kUntold = INT64_MIN;

    // The packets that end on a page, and the samples of those of them that
    // begin on it too, where the codec tells.
    struct Packets {
        OggPage page;
        uint64_t ended = 0;
        uint64_t samples = 0;
        bool known = true;
    };
    Packets Count(const OggPage &page, const uint8_t *bytes) const
    {
        Packets r;
        r.page = page;
        const size_t segments = bytes[26];
        size_t at = 27 + segments, begin = at;
        bool continued = page.flags & 0x01;
        for (size_t i = 0; i < segments; ++i) {
            at += bytes[27 + i];
            if (bytes[27 + i] == 255)
                continue;
            ++r.ended;
            if (!continued && m_sound.codec == OggSound::Opus) {
                r.samples += OpusPacketSamples(bytes + begin, at - begin);
            } else if (!continued && m_sound.codec == OggSound::Flac) {
                uint64_t number = 0;
                uint32_t block = 0;
                size_t headerLength = 0;
                if (ReadFLACFrameHeader(bytes + begin, at - begin, m_sound.flac, number, block, headerLength))
                    r.samples += block;
                else
                    r.known = false;
            }
            continued = false;
            begin = at;
        }
        return r;
    }

    // The first page of sound holds Samples: the stream begins before it.
    bool Tell(uint64_t samples)
    {
        const uint64_t granule = m_firstPage.page.granule;
        m_begin = samples == UINT64_MAX ? -1 : granule > samples ? int64_t(granule - samples) : 0;
        return true;
    }

    OggSound m_sound;
    bool m_first = false;
    Packets m_firstPage;
    int64_t m_begin = kUntold;
};

// How long a stream of Sound lasts, from where its sound begins (Begin) to
// the granule position of its last page, Granule, its pages of Bytes
// bytes: -1 where the start cannot be told, or where the samples are more
// than the pages can carry (another stream's numbering, or damage).
int64_t OggStreamMilliseconds(const OggSound &sound, const OggStreamBegin &begin, uint64_t granule, uint64_t bytes)
{
    const int64_t first = begin.Begin();
    if (first < 0)
        return -1;
    const uint64_t skipped = sound.skipped + uint64_t(first);
    const uint64_t samples = granule > skipped ? granule - skipped : 0;
    if (samples > sound.MostSamples(bytes))
        return -1;
    return SampleMilliseconds(samples, sound.rate);
}

// Whether the Ogg file, whose first page (of stream Serial) is its sound's,
// is that one stream to its last page Last: a few pages looked at across
// the file are all of that stream, in order (page numbers rising, granule
// positions not falling up to Last's, and not less than half the page
// numbers their place in the file leaves room for), none of them a
// stream's first page or a last one before Last. Another stream's pages (a
// chain of files, as `cat` joins them, or pictures beside the sound), or
// the stream beginning again (a file chained to itself, or streams of one
// serial number), say it is not.
bool OneOggStream(OggReader &reader, int64_t size, uint32_t serial, const OggPage &last)
{
    // The first page: number 0, granule position 0.
    OggPage previous;
    previous.offset = 0;
    uint64_t granule = 0;
    for (int i = 1; i <= 7; ++i) {
        const int64_t at = size * i / 8;
        // A page's header is enough: bytes that only look like one make the
        // file look like more than one stream at worst, and the walk over
        // it believes only whole pages.
        const OggPage page = reader.PageFrom(at, at + int64_t(kMostOggPage) + 27, false);
        if (!page.Found() || page.offset > last.offset)
            return false;
        if (page.offset == previous.offset)
            continue;
        if (page.serial != serial || page.First() || page.sequence <= previous.sequence ||
            (page.offset != last.offset && ((page.flags & 0x04) || page.sequence >= last.sequence)))
            return false;
        if (page.HasGranule()) {
            if (page.granule > last.granule || page.granule < granule)
                return false;
            granule = page.granule;
        }
        // Pages are numbered from the start of their stream: far fewer
        // before this one than its place in the file leaves room for, and
        // the stream began again after the file's start.
        if (double(page.sequence) * 2 * double(last.offset) < double(last.sequence) * double(page.offset))
            return false;
        previous = page;
    }
    return true;
}

// How long the streams of sound of a chained Ogg file last, read page by
// page over the whole file: a chain's link begins with the first pages of
// its streams, and its sound is the first of them whose codec is known; it
// lasts to the granule position of its last page. Milliseconds, summed over
// the links at each link's rate; false when a link's sound cannot be told or
// its count is more than its pages can carry, and for a file whose pages
// cost more checksums than a few times its bytes (each page is checked at
// most twice: found, then read).
bool OggChainMilliseconds(const ReadOnlyFile &file, int64_t &milliseconds)
{
    const int64_t size = file.Size();
    OggReader reader(file, 256 * 1024, 4 * uint64_t(size) + 4 * kMostOggPage);
    struct Link {
        bool sound = false;
        bool any = false;
        OggSound head;
        uint32_t serial = 0;
        int64_t granule = -1;
        int64_t start = 0, end = 0;
        OggStreamBegin begin{OggSound()};
    } link;
    milliseconds = 0;
    auto close = [&]() {
        if (!link.any)
            return true;
        if (!link.sound)
            return false;
        const uint64_t granule = link.granule > 0 ? uint64_t(link.granule) : 0;
        const int64_t ms = OggStreamMilliseconds(link.head, link.begin, granule, uint64_t(link.end - link.start));
        if (ms < 0)
            return false;
        milliseconds += ms;
        return true;
    };
    bool previousFirst = false;
    for (int64_t pos = 0; pos < size;) {
        const uint8_t *bytes = nullptr;
        OggPage page = reader.PageAt(pos, &bytes);
        if (!page.Found()) {
            // Bytes that are no page: the walk goes on from the next page.
            page = reader.PageFrom(pos + 1, size);
            if (!page.Found())
                break;
            page = reader.PageAt(page.offset, &bytes);
            if (!page.Found())
                break;
        }
        if (page.First()) {
            if (!previousFirst) {
                if (!close())
                    return false;
                link = Link();
                link.start = page.offset;
            }
            link.any = true;
            OggSound head;
            if (!link.sound && ReadOggSound(bytes, page.length, head)) {
                link.sound = true;
                link.head = head;
                link.serial = page.serial;
                link.begin = OggStreamBegin(head);
            }
        } else if (link.sound && page.serial == link.serial && page.HasGranule()) {
            link.granule = int64_t(page.granule);
            link.begin.Feed(page, bytes);
        }
        previousFirst = page.First();
        link.end = page.offset + int64_t(page.length);
        pos = link.end;
    }
    return !reader.Spent() && close();
}

const char *const kGenres[148] = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop",
    "Jazz", "Metal", "New Age", "Oldies", "Other", "Pop", "R&B", "Rap",
    "Reggae", "Rock", "Techno", "Industrial", "Alternative", "Ska", "Death Metal", "Pranks",
    "Soundtrack", "Euro-Techno", "Ambient", "Trip-Hop", "Vocal", "Jazz+Funk", "Fusion", "Trance",
    "Classical", "Instrumental", "Acid", "House", "Game", "Sound Clip", "Gospel", "Noise",
    "Alt. Rock", "Bass", "Soul", "Punk", "Space", "Meditative", "Instrum. Pop", "Instrum. Rock",
    "Ethnic", "Gothic", "Darkwave", "Techno-Indust.", "Electronic", "Pop-Folk", "Eurodance", "Dream",
    "Southern Rock", "Comedy", "Cult", "Gangsta", "Top 40", "Christian Rap", "Pop/Funk", "Jungle",
    "Native American", "Cabaret", "New Wave", "Psychadelic", "Rave", "Showtunes", "Trailer", "Lo-Fi",
    "Tribal", "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock",
    "Folk", "Folk/Rock", "National Folk", "Swing", "Fusion", "Bebob", "Latin", "Revival",
    "Celtic", "Bluegrass", "Avantgarde", "Gothic Rock", "Progress. Rock", "Psychadel. Rock", "Symphonic Rock", "Slow Rock",
    "Big Band", "Chorus", "Easy Listening", "Acoustic", "Humour", "Speech", "Chanson", "Opera",
    "Chamber Music", "Sonata", "Symphony", "Booty Bass", "Primus", "Porn Groove", "Satire", "Slow Jam",
    "Club", "Tango", "Samba", "Folklore", "Ballad", "Power Ballad", "Rhythmic Soul", "Freestyle",
    "Duet", "Punk Rock", "Drum Solo", "A Capella", "Euro-House", "Dance Hall", "Goa", "Drum & Bass",
    "Club-House", "Hardcore", "Terror", "Indie", "BritPop", "Afro-Punk", "Polsk Punk", "Beat",
    "Christian Gangsta Rap", "Heavy Metal", "Black Metal", "Crossover", "Contemporary Christian", "Christian Rock", "Merengue", "Salsa",
    "Thrash Metal", "Anime", "Jpop", "Synthpop",
};

} // namespace

TCalyraMediaFileProperties::TCalyraMediaFileProperties() { Clear(); }

TCalyraMediaFileProperties::~TCalyraMediaFileProperties() = default;

void TCalyraMediaFileProperties::Analysis::Reset()
{
    formatText = AnsiString();
    duration = 0;
    audioFormatFound = false;
    sampleRate = 1;
    bitRate = 1;
    vbr = false;
    bitsPerSample = 16;
    channels = 2;
    hasID3v1 = false;
    hasID3v2 = false;
}

void TCalyraMediaFileProperties::Reset()
{
    const bool hasPath = !m_fileName.IsEmpty();
    m_examined = false;
    m_missing = hasPath;
    m_size = hasPath ? -1 : 0;
    if (m_analysis)
        m_analysis->Reset();
}

void TCalyraMediaFileProperties::Clear()
{
    m_fileName = WideString();
    Reset();
}

void TCalyraMediaFileProperties::SetFileName(const WideString &FileName)
{
    if (FileName == m_fileName)
        return;
    m_fileName = FileName;
    Reset();
}


void TCalyraMediaFileProperties::Examine()
{
    Reset();
    m_examined = true;
    if (m_fileName.IsEmpty())
        return;
    // One look at the file gives both its kind and its size. A folder of
    // that name is no media file: it stays missing.
    struct stat st{};
    if (!TMediaFolderScope::Stat(m_fileName, st) || !S_ISREG(st.st_mode))
        return;

    // The extension chooses the analysis; the analysis reads the file
    // through one open file and the one answer of what it holds.
    const WideString ext = UpperExtension(m_fileName);
    bool (TCalyraMediaFileProperties::*sound)(const TReadOnlyMediaFile &, const TMediaFileContent &) = nullptr;
    bool analysed = true;
    if (ext == u".MP3" || ext == u".MPA" || ext == u".MP2" || ext == u".M2A")
        sound = &TCalyraMediaFileProperties::ExamineMPEGAudio;
    else if (ext == u".WAV")
        sound = &TCalyraMediaFileProperties::ExamineWave;
    else if (ext == u".FLAC")
        sound = &TCalyraMediaFileProperties::ExamineFLAC;
    else if (ext == u".OGG")
        sound = &TCalyraMediaFileProperties::ExamineOgg;
    else if (ext == u".SRT")
        analysed = ExamineSubtitle();
    else if (ext == u".JPG" || ext == u".BMP" || ext == u".PNG")
        analysed = ExamineImage();
    if (sound) {
        const TReadOnlyMediaFile file(m_fileName);
        analysed = file.IsOpen() && (this->*sound)(file, MediaFileContent(file));
    }
    if (!analysed) {
        // No partial result of an analysis that failed.
        Reset();
        m_examined = true;
    }

    m_size = static_cast<int64_t>(st.st_size);
    m_missing = false;
}

bool TCalyraMediaFileProperties::IsMissing()
{
    if (!m_examined)
        Examine();
    return m_missing;
}

AnsiString TCalyraMediaFileProperties::GetFormatText()
{
    if (!m_examined)
        Examine();
    return m_analysis ? m_analysis->formatText : AnsiString();
}

int TCalyraMediaFileProperties::GetDuration()
{
    if (!m_examined)
        Examine();
    return m_analysis && m_analysis->audioFormatFound ? m_analysis->duration : 0;
}

bool TCalyraMediaFileProperties::HasDuration()
{
    // Every analysis that understands a file's sound tells how long it
    // lasts, or fails.
    return HasAudioFormat();
}

bool TCalyraMediaFileProperties::HasAudioFormat()
{
    if (!m_examined)
        Examine();
    return m_analysis && m_analysis->audioFormatFound;
}

bool TCalyraMediaFileProperties::GetAudioFormat(int &SampleRate, int &BitRate, bool &VBR, int &BitsPerSample,
                                                int &Channels, bool &HasID3v1, bool &HasID3v2)
{
    if (!m_examined)
        Examine();
    if (!m_analysis || !m_analysis->audioFormatFound)
        return false;
    const Analysis &a = *m_analysis;
    SampleRate = a.sampleRate;
    BitRate = a.bitRate;
    VBR = a.vbr;
    BitsPerSample = a.bitsPerSample;
    Channels = a.channels;
    HasID3v1 = a.hasID3v1;
    HasID3v2 = a.hasID3v2;
    return true;
}

namespace {

// The questions GetSize asks of a TTntStringList of counted names.
struct CountedList {
    TTntStringList &list;
    bool HasMissing(const WideString &FileName) const
    {
        return list.IndexOf(WideString(kMissingMark) + FileName) >= 0;
    }
    bool Has(const WideString &FileName) const { return list.IndexOf(FileName) >= 0; }
    void AddMissing(const WideString *FileName) { list.Add(WideString(kMissingMark) + *FileName); }
};

} // namespace

template <class Counted>
int64_t TCalyraMediaFileProperties::SizeCounted(bool Refresh, bool &Missing, Counted *List)
{
    Missing = false;
    if (Refresh || !m_examined)
        Examine();
    if (List) {
        if (List->HasMissing(m_fileName)) {
            Missing = true;
            return -1;
        }
        if (List->Has(m_fileName))
            return 0;
    }
    if (!m_missing)
        return m_size;
    Missing = true;
    if (List)
        List->AddMissing(&m_fileName);
    return -1;
}

int64_t TCalyraMediaFileProperties::GetSize(bool Refresh, bool &Missing, TTntStringList *Counted)
{
    if (!Counted)
        return SizeCounted<CountedList>(Refresh, Missing, nullptr);
    CountedList list{*Counted};
    return SizeCounted(Refresh, Missing, &list);
}

int64_t TCalyraMediaFileProperties::GetSize(bool Refresh, bool &Missing, TCountedMediaSet &Counted)
{
    return SizeCounted(Refresh, Missing, &Counted);
}

AnsiString TCalyraMediaFileProperties::TagText(int Offset, int Length) const
{
    if (!m_analysis || !m_analysis->hasID3v1)
        return AnsiString();
    // The tag's text is ISO-8859-1, one byte a character; 8-bit text here
    // is UTF-8, so each byte from 0x80 on becomes its two-byte form.
    std::string text;
    for (int i = Offset; i < Offset + Length && m_analysis->id3v1Tag[i] != 0; ++i) {
        const unsigned char c = m_analysis->id3v1Tag[i];
        if (c < 0x80) {
            text += char(c);
        } else {
            text += char(0xC0 | (c >> 6));
            text += char(0x80 | (c & 0x3F));
        }
    }
    return AnsiString(std::move(text));
}

AnsiString TCalyraMediaFileProperties::GetID3Title() const { return TagText(3, 30); }
AnsiString TCalyraMediaFileProperties::GetID3Artist() const { return TagText(33, 30); }
AnsiString TCalyraMediaFileProperties::GetID3Album() const { return TagText(63, 30); }
AnsiString TCalyraMediaFileProperties::GetID3Year() const { return TagText(93, 4); }

AnsiString TCalyraMediaFileProperties::GetID3Comment() const
{
    if (!m_analysis)
        return AnsiString();
    // In version 1.1 a zero at byte 125 ends the comment and byte 126 holds
    // the track number.
    return TagText(97, m_analysis->id3v1Tag[125] == 0 ? 28 : 30);
}

int TCalyraMediaFileProperties::GetID3Track() const
{
    if (!m_analysis || !m_analysis->hasID3v1 || m_analysis->id3v1Tag[125] != 0)
        return 0;
    return m_analysis->id3v1Tag[126];
}

AnsiString TCalyraMediaFileProperties::GetID3Genre() const
{
    if (!m_analysis || !m_analysis->hasID3v1)
        return AnsiString();
    return ID3GenreName(m_analysis->id3v1Tag[127]);
}

AnsiString TCalyraMediaFileProperties::ID3GenreName(int Genre)
{
    if (Genre < 0 || Genre >= 148)
        return AnsiString();
    return AnsiString(kGenres[Genre]);
}

bool TCalyraMediaFileProperties::ExamineImage() { return false; }

bool TCalyraMediaFileProperties::ExamineSubtitle() { return false; }

TCalyraMediaFileProperties::Analysis &TCalyraMediaFileProperties::FreshAnalysis()
{
    if (!m_analysis)
        m_analysis = std::make_unique<Analysis>();
    return *m_analysis;
}

bool TCalyraMediaFileProperties::ExamineWave(const TReadOnlyMediaFile &file, const TMediaFileContent &content)
{
    if (content.Format != TMediaFormat::Wave)
        return false;
    const int64_t size = file.Size();
    uint8_t riff[12];
    if (file.ReadAt(0, riff, sizeof(riff)) != sizeof(riff))
        return false;
    // RF64 keeps the sizes that do not fit 32 bits in its "ds64" chunk: the
    // RIFF size, the data size, the sample count; a 32-bit size of all ones
    // stands for them.
    const bool rf64 = std::memcmp(riff, "RF64", 4) == 0;
    int64_t dataSize64 = -1;
    // The chunks after the form type: an id, a 32-bit size, the data and a
    // pad byte when the size is odd. The "fmt " chunk: format tag, channels,
    // sample rate, byte rate, block align, bits per sample, the size of what
    // follows, and there the samples of a block of ADPCM or, for the
    // extensible tag, the sub-format's tag 24 bytes into it. The "fact"
    // chunk: the count of samples of compressed sound.
    bool haveFormat = false;
    unsigned tag = 0, channels = 0, bits = 0, blockAlign = 0, blockSamples = 0;
    uint32_t rate = 0, byteRate = 0;
    int64_t factSamples = -1;
    int64_t dataSize = -1;
    int64_t pos = 12;
    for (int chunks = 0; chunks < 4096 && pos <= size - 8 && !(haveFormat && dataSize >= 0); ++chunks) {
        uint8_t c[8 + 40];
        const size_t got = file.ReadAt(pos, c, sizeof(c));
        if (got < 8)
            break;
        int64_t length = LE32(c + 4);
        if (std::memcmp(c, "ds64", 4) == 0 && rf64) {
            if (length >= 16 && got >= 8 + 16)
                dataSize64 = int64_t(std::min<uint64_t>(LE64(c + 16), uint64_t(INT64_MAX / 2)));
        } else if (std::memcmp(c, "fmt ", 4) == 0) {
            if (length < 16 || got < 8 + 16)
                return false;
            tag = LE16(c + 8);
            channels = LE16(c + 10);
            rate = LE32(c + 12);
            byteRate = LE32(c + 16);
            blockAlign = LE16(c + 20);
            bits = LE16(c + 22);
            if (length >= 20 && got >= 8 + 20 && LE16(c + 24) >= 2)
                blockSamples = LE16(c + 26);
            if (tag == 0xFFFE && length >= 40 && got >= 8 + 40)
                tag = LE16(c + 8 + 24);
            haveFormat = true;
        } else if (std::memcmp(c, "fact", 4) == 0) {
            if (length >= 4 && got >= 8 + 4)
                factSamples = LE32(c + 8);
        } else if (std::memcmp(c, "data", 4) == 0) {
            if (rf64 && length == 0xFFFFFFFF && dataSize64 >= 0)
                length = dataSize64;
            // A writer that could not go back leaves the size too large, all
            // ones or 0: the data then ends with the file, as decoders take
            // it.
            dataSize = length == 0 ? size - (pos + 8) : std::min<int64_t>(length, size - (pos + 8));
        }
        pos += 8 + length + (length & 1);
    }
    if (!haveFormat || dataSize < 0 || channels == 0 || rate == 0)
        return false;
    // ADPCM lasts as many samples as its blocks hold, which the "fact" chunk
    // counts exactly (the last block is filled up); its header's byte rate
    // is no measure (ffmpeg writes another), so ADPCM whose block size
    // leaves no room for a block's header tells nothing of its length.
    const int64_t adpcmSamples = ADPCMSamples(tag, channels, blockAlign, blockSamples, dataSize, factSamples);
    // Yamaha ADPCM (tag 0x20), G.726 (0x45, 0x64) and G.722 (0x28F) code
    // each sample in the header's bits, as their decoders read them; the
    // byte rate beside is another measure (ffmpeg writes its default of 128
    // kbit/s there).
    const bool codedInBits = (tag == 0x20 || tag == 0x45 || tag == 0x64 || tag == 0x28F) && bits >= 2 && bits <= 8;
    if (codedInBits)
        byteRate = 0;
    if (adpcmSamples < 0 && !codedInBits && (byteRate == 0 || tag == 0x11 || tag == 0x02))
        return false;
    Analysis &a = FreshAnalysis();
    switch (tag) {
    case 0x0001: a.formatText = "WAV PCM"; break;
    case 0x0002: a.formatText = "WAV MS ADPCM"; break;
    case 0x0003: a.formatText = "WAV IEEE float"; break;
    case 0x0006: a.formatText = "WAV A-law"; break;
    case 0x0007: a.formatText = "WAV mu-law"; break;
    case 0x0011: a.formatText = "WAV IMA ADPCM"; break;
    case 0x0055: a.formatText = "WAV MPEG Layer III"; break;
    default: a.formatText = "WAV"; break;
    }
    a.sampleRate = ClampInt(rate);
    if (adpcmSamples >= 0) {
        a.duration = SampleMilliseconds(uint64_t(adpcmSamples), rate);
        // The rate of the data over its samples; without any, that of its
        // blocks: BlockAlign bytes every BlockSamples.
        a.bitRate = adpcmSamples > 0
                        ? ClampInt(double(dataSize) * 8 * rate / double(adpcmSamples))
                        : ClampInt(double(blockAlign) * 8 * rate / ADPCMBlockSamples(tag, channels, blockAlign, blockSamples));
    } else if (codedInBits) {
        const uint64_t bitRate = uint64_t(rate) * channels * bits;
        a.duration = bitRate > UINT32_MAX ? 0 : SampleMilliseconds(uint64_t(dataSize) * 8, uint32_t(bitRate));
        a.bitRate = ClampInt(double(bitRate));
    } else {
        a.duration = SampleMilliseconds(uint64_t(dataSize), byteRate);
        a.bitRate = ClampInt(double(byteRate) * 8);
    }
    a.vbr = false;
    if (bits > 0)
        a.bitsPerSample = ClampByte(bits);
    a.channels = ClampByte(channels);
    a.audioFormatFound = true;
    return true;
}

bool TCalyraMediaFileProperties::ExamineFLAC(const TReadOnlyMediaFile &file, const TMediaFileContent &content)
{
    if (content.Format != TMediaFormat::FLAC)
        return false;
    const int64_t size = file.Size();
    const int64_t start = content.StreamStart;
    // "fLaC", then the first metadata block, which must be STREAMINFO: a
    // header (last-block flag and type, a 24-bit length) and 34 bytes.
    uint8_t b[4 + 4 + 34];
    if (file.ReadAt(start, b, sizeof(b)) != sizeof(b) || std::memcmp(b, "fLaC", 4) != 0 || (b[4] & 0x7F) != 0)
        return false;
    const uint32_t infoLength = uint32_t(b[5]) << 16 | uint32_t(b[6]) << 8 | b[7];
    if (infoLength < 34)
        return false;
    const StreamInfo info = ReadStreamInfo(b + 8);
    if (info.sampleRate == 0)
        return false;
    // The frames begin after the last metadata block.
    int64_t audioStart = -1;
    int64_t pos = start + 4;
    for (int blocks = 0; blocks < 4096 && pos <= size - 4; ++blocks) {
        uint8_t h[4];
        if (file.ReadAt(pos, h, sizeof(h)) != sizeof(h))
            break;
        pos += 4 + int64_t(uint32_t(h[1]) << 16 | uint32_t(h[2]) << 8 | h[3]);
        if (h[0] & 0x80) {
            audioStart = pos;
            break;
        }
    }
    const int64_t audioBytes = audioStart >= 0 && audioStart <= size ? size - audioStart : 0;
    // Where frames can be read, the stream lasts as long as they reach, as a
    // decoder plays them, whatever the header counts: more (a file cut short,
    // a damaged count), nothing (0: an encoder that wrote to a pipe) or
    // fewer. A last frame whose number the file's bytes could not carry is
    // none (bytes after the stream that happen to read as a header). Without
    // a frame to tell, the header's count, unless it is none or more than
    // the file's bytes can carry (a damaged header).
    uint64_t samples = info.samples;
    const uint64_t most = MostFLACSamples(info, uint64_t(audioBytes));
    const int64_t held = FLACSamplesHeld(file, info, audioStart);
    if (held >= 0 && uint64_t(held) <= most)
        samples = uint64_t(held);
    else if (info.samples > most)
        return false;
    if (samples == 0)
        return false;
    Analysis &a = FreshAnalysis();
    a.formatText = "FLAC";
    a.duration = SampleMilliseconds(samples, info.sampleRate);
    a.sampleRate = ClampInt(info.sampleRate);
    const double seconds = double(samples) / info.sampleRate;
    a.bitRate = ClampInt(double(audioBytes) * 8 / seconds);
    a.vbr = true;
    a.bitsPerSample = ClampByte(info.bitsPerSample);
    a.channels = ClampByte(info.channels);
    a.hasID3v2 = start > 0;
    a.audioFormatFound = true;
    return true;
}

bool TCalyraMediaFileProperties::ExamineOgg(const TReadOnlyMediaFile &file, const TMediaFileContent &content)
{
    if (content.Format != TMediaFormat::Ogg)
        return false;
    const int64_t size = file.Size();
    // The first page is the first of a stream of sound: its first packet is
    // the identification header of the stream's codec.
    OggReader reader(file, 4 * 1024);
    const uint8_t *bytes = nullptr;
    const OggPage first = reader.PageAt(0, &bytes);
    OggSound sound;
    if (!first.Found() || !first.First() || !ReadOggSound(bytes, first.length, sound))
        return false;
    // One stream lasts to the granule position of its last page, which is
    // the file's last page and one on which a packet ends. A chain of
    // streams (files joined as `cat` joins them) plays each of them to its
    // end: its pages are walked.
    int64_t milliseconds = 0;
    const OggPage last = LastPage(file);
    if (last.Found() && last.serial == first.serial && last.HasGranule() &&
        OneOggStream(reader, size, first.serial, last)) {
        // A recording that began within a broadcast lasts from where its
        // sound begins.
        OggStreamBegin start(sound);
        int64_t pos = first.offset + int64_t(first.length);
        for (int pages = 0; pages < 64; ++pages) {
            const uint8_t *pageBytes = nullptr;
            const OggPage page = reader.PageAt(pos, &pageBytes);
            if (!page.Found() || (page.serial == first.serial && start.Feed(page, pageBytes)))
                break;
            pos = page.offset + int64_t(page.length);
        }
        milliseconds = OggStreamMilliseconds(sound, start, last.granule, uint64_t(size));
        if (milliseconds < 0)
            return false;
    } else if (!OggChainMilliseconds(file, milliseconds)) {
        return false;
    }
    if (milliseconds <= 0)
        return false;
    Analysis &a = FreshAnalysis();
    a.formatText = sound.codec == OggSound::Vorbis ? "Ogg Vorbis" : sound.codec == OggSound::Opus ? "Ogg Opus" : "Ogg FLAC";
    a.duration = ClampInt(double(milliseconds));
    a.sampleRate = ClampInt(sound.rate);
    a.bitRate = ClampInt(double(size) * 8000 / double(milliseconds));
    a.vbr = true;
    a.bitsPerSample = ClampByte(sound.bits);
    a.channels = ClampByte(sound.channels);
    a.audioFormatFound = true;
    return true;
}

bool TCalyraMediaFileProperties::ExamineMPEGAudio()
{
    const TReadOnlyMediaFile file(m_fileName);
    return file.IsOpen() && ExamineMPEGAudio(file, MediaFileContent(file));
}

bool TCalyraMediaFileProperties::ExamineMPEGAudio(const TReadOnlyMediaFile &file, const TMediaFileContent &content)
{
    if (!m_analysis)
        m_analysis = std::make_unique<Analysis>();
    Analysis &a = *m_analysis;
    a.bitsPerSample = 16;

    const int64_t size = file.Size();
    m_size = size;

    // The ID3v1 tag takes the last 128 bytes.
    if (size < 128 || file.ReadAt(size - 128, a.id3v1Tag, sizeof(a.id3v1Tag)) != sizeof(a.id3v1Tag))
        return false;
    a.hasID3v1 = std::memcmp(a.id3v1Tag, "TAG", 3) == 0;
    uint8_t start[3];
    a.hasID3v2 = file.ReadAt(0, start, sizeof(start)) == sizeof(start) && std::memcmp(start, "ID3", 3) == 0;

    // The stream that the check of what the file holds found: its first
    // frame after the tags at the start, its end before those at the end.
    if (content.Format != TMediaFormat::MPEGAudio)
        return false;
    mpegaudio::TStream stream;
    stream.Start = content.StreamStart;
    stream.End = content.StreamEnd;
    stream.Header = content.FirstFrame;
    const mpegaudio::TLength length = mpegaudio::MeasureStream(file, stream);
    const uint32_t h = length.Header;
    a.formatText = AnsiString(mpegaudio::FormatText(h));
    if (a.formatText.IsEmpty() || length.BitRate <= 0)
        return false;
    a.channels = ((h >> 6) & 3) == 3 ? 1 : 2;
    a.sampleRate = mpegaudio::SampleRate(h);
    a.bitRate = length.BitRate;
    a.vbr = length.VBR;
    a.duration = length.Milliseconds > INT_MAX ? INT_MAX : int(length.Milliseconds);
    a.audioFormatFound = true;
    return true;
}

// ---- TCountedMediaSet ---------------------------------------------------------

namespace {

// One code unit upper-cased as the string list does it; ASCII inline.
inline char16_t Fold(char16_t c)
{
    if (c < 128)
        return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
    return UpperCaseChar(c);
}

// Equal without regard to case, the way the string list compares.
bool FoldEqual(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && Fold(a[i]) != Fold(b[i]))
            return false;
    return true;
}

size_t FoldHash(std::u16string_view s)
{
    uint64_t h = 1469598103934665603ull;
    for (char16_t c : s) {
        h ^= Fold(c);
        h *= 1099511628211ull;
    }
    return size_t(h ^ (h >> 29));
}

} // namespace

TCountedMediaSet::TCountedMediaSet() : m_names(64, nullptr), m_hashes(64, 0) {}

TCountedMediaSet::~TCountedMediaSet() = default;

bool TCountedMediaSet::Contains(std::u16string_view Name) const
{
    return Contains(Name, uint32_t(FoldHash(Name)));
}

bool TCountedMediaSet::Contains(std::u16string_view Name, uint32_t Hash) const
{
    const size_t mask = m_names.size() - 1;
    for (size_t i = Hash & mask;; i = (i + 1) & mask) {
        const WideString *name = m_names[i];
        if (!name)
            return false;
        if (m_hashes[i] == Hash && FoldEqual(name->str(), Name))
            return true;
    }
}

bool TCountedMediaSet::HasMissing(const WideString &FileName) const
{
    return Contains(FileName.str());
}

bool TCountedMediaSet::Has(const WideString &FileName) const
{
    // Only a name that itself starts with the mark can equal a listed one.
    const std::u16string_view name = FileName.str();
    const std::u16string_view mark = kMissingMark;
    return name.size() >= mark.size() && FoldEqual(name.substr(0, mark.size()), mark) &&
           Contains(name.substr(mark.size()));
}

void TCountedMediaSet::AddMissing(const WideString *FileName)
{
    if (!FileName)
        return;
    const uint32_t hash = uint32_t(FoldHash(FileName->str()));
    if (Contains(FileName->str(), hash))
        return;
    if (size_t(m_count + 1) * 2 > m_names.size())
        Grow();
    Place(FileName, hash);
    ++m_count;
}

void TCountedMediaSet::Place(const WideString *Name, uint32_t Hash)
{
    const size_t mask = m_names.size() - 1;
    size_t i = Hash & mask;
    while (m_names[i])
        i = (i + 1) & mask;
    m_names[i] = Name;
    m_hashes[i] = Hash;
}

void TCountedMediaSet::Grow()
{
    std::vector<const WideString *> names(m_names.size() * 2, nullptr);
    std::vector<uint32_t> hashes(m_hashes.size() * 2, 0);
    names.swap(m_names);
    hashes.swap(m_hashes);
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i])
            Place(names[i], hashes[i]);
}

// ---- TMediaFolderScope --------------------------------------------------------

namespace {

thread_local TMediaFolderScope *t_scope = nullptr;

} // namespace

struct TMediaFolderScope::Folders {
    // Model folders, with "/" for every "\\" as the host spells them.
    std::unordered_set<std::u16string> absent;
};

TMediaFolderScope::TMediaFolderScope() : m_folders(std::make_unique<Folders>()), m_outer(t_scope)
{
    t_scope = this;
}

TMediaFolderScope::~TMediaFolderScope()
{
    t_scope = m_outer;
}

bool TMediaFolderScope::Stat(const WideString &FileName, struct stat &Status)
{
    TMediaFolderScope *scope = t_scope;
    const std::u16string &path = FileName.str();
    const size_t slash = path.find_last_of(u"\\/");
    if (!scope || slash == std::u16string::npos || slash == 0)
        return ::stat(hostpath::ToHost(FileName).c_str(), &Status) == 0;
    // The folder as the host spells it, still in UTF-16: a file of a folder
    // known to be absent needs no conversion and no look.
    std::u16string folder(path, 0, slash);
    for (char16_t &c : folder)
        if (c == u'\\')
            c = u'/';
    std::unordered_set<std::u16string> &absent = scope->m_folders->absent;
    if (!absent.empty() && absent.count(folder))
        return false;
    if (::stat(hostpath::ToHost(FileName).c_str(), &Status) == 0)
        return true;
    if (errno != ENOENT && errno != ENOTDIR)
        return false;
    // Is the folder itself gone (or no folder)? Then so is every file in it.
    struct stat folderStatus{};
    if (::stat(hostpath::ToHost(WideString(folder)).c_str(), &folderStatus) != 0 || !S_ISDIR(folderStatus.st_mode))
        absent.insert(std::move(folder));
    return false;
}
