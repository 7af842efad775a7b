// MPEG audio streams (Layers I, II and III of MPEG 1, 2 and 2.5) as decoders
// find them in a file: the frames begin after the ID3v2 tags at its start
// (any number of them in a row) and whatever a tagger, a recorder or a cut
// left before the first frame, and end before the tags at its end (ID3v1,
// APEv2, Lyrics3, an appended ID3v2 tag). One finder serves both the check
// of what a file holds and the reading of how long it lasts, so the two
// always see the same stream.
#pragma once

#include "readonlymediafile.h"

#include <cstdint>
#include <string>

namespace mpegaudio {

// How far past the tags at the start the first frame is looked for: as far
// as decoders look (a tagger's padding, what a cut or a recorder left).
constexpr int64_t kSearchBytes = 64 * 1024;

// The fields of a 32-bit frame header.
int SampleRate(uint32_t Header);       // Hz; 0 for a reserved version or rate
int BitRateKbps(uint32_t Header);      // 0 for a reserved version or layer, the free format and the bad index
int SamplesPerFrame(uint32_t Header);  // 384, 576 or 1152
unsigned FrameLength(uint32_t Header); // bytes, padding included; 0 for no usable frame header
int LeastKbps(uint32_t Header);        // the least rate a frame of its version and layer can have
int MostKbps(uint32_t Header);         // the greatest
// "MPEG 1 Layer III"; empty for a reserved version or layer.
std::string FormatText(uint32_t Header);

// Where the ID3v2 tags at the start of the file end; 0 without one. Each
// tag of a row is left out (10 header bytes, its syncsafe size and, with
// flag 0x10, a 10-byte footer); a header whose version or size bytes no tag
// holds ends the row.
int64_t LeadingTagsEnd(const TReadOnlyMediaFile &File);

// Where the tags at the end of the file begin, never before From (the
// file's size without one): ID3v1 ("TAG", 128 bytes), APEv2 (its footer
// "APETAGEX", and its header when it has one), Lyrics3 v1 and v2, and an
// ID3v2 tag with a footer ("3DI"), in any order.
int64_t TrailingTagsStart(const TReadOnlyMediaFile &File, int64_t From);

// Where a file's stream lies.
struct TStream {
    int64_t Start = -1;   // its first frame; -1 when there is none
    int64_t End = 0;      // where its frames end, the tags at the end left out
    uint32_t Header = 0;  // the first frame's header
    bool Found() const { return Start >= 0; }
};

// The stream between the file's leading and trailing tags: the first frame
// header within kSearchBytes of the leading tags' end that frames of the
// same stream follow (two more, or fewer when the stream ends with them,
// the last one maybe cut). A lone header, or one whose frame does not lead
// to the next, is no stream's.
TStream FindStream(const TReadOnlyMediaFile &File);

// How long a stream lasts and at what rate.
struct TLength {
    int64_t Milliseconds = 0;
    int BitRate = 0;      // bits per second: the frames' own, or a variable rate's average
    bool VBR = false;
    uint32_t Header = 0;  // the header of the first frame of sound
};

// The length of Stream (found by FindStream in File). The frames end before
// what decoders do not play after them (zeros, junk): the frames found in
// the stream's last 16 KB are followed to where they stop, and where there
// are none, the last stretch that holds frames is found at points ever
// further back from there and by halving. A first frame that counts the
// stream's frames (a Xing, Info or VBRI header) holds no sound; its count
// is believed only where it agrees with the bytes of the frames (the
// average rate it gives is one the stream's frames can have, an Info
// stream's own rate, and the stream's byte count when the header gives
// one). Otherwise a stream of one rate is measured by
// its bytes at that rate; one whose rate changes, or that holds frames of
// another version, layer or sample rate or bytes that are no frame between
// frames (files joined), by counting its frames, each at its own sample
// rate (a few frames across the stream are looked at to tell). A last
// frame cut short counts as a frame, as a decoder plays it. The length is
// what a decoder plays: where the encoder's tag after a Xing or Info header
// gives its delay and padding, they are left out (the padding only where
// the count is believed, i.e. the stream is whole), as long as that first
// frame stands right after the tags at the start, where decoders look for
// the tag. The length is never longer than the stream's bytes at the least
// rate its frames can have (give or take the rounding of frame lengths and
// a count off by a frame or two).
TLength MeasureStream(const TReadOnlyMediaFile &File, const TStream &Stream);

} // namespace mpegaudio
