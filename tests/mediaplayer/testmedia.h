// Media files made at test time with GStreamer, so no recording of unknown
// origin is committed. Each maker returns false when the file could not be
// written (for instance a missing encoder plugin).
#pragma once

#include <string>

namespace testmedia {

// PCM WAV, 44.1 kHz stereo, a sine tone of exactly Milliseconds (a multiple of 10).
bool MakeWav(const std::string &path, int milliseconds);
// MPEG-1 layer 3 at 44.1 kHz; the duration read back includes encoder padding.
bool MakeMp3(const std::string &path, int milliseconds);
// The same tone encoded by LAME at a quality target (variable bit rate), with
// a Xing header in its first frame that counts the stream's frames.
bool MakeVbrMp3(const std::string &path, int milliseconds);
// AVI of Motion-JPEG frames, 64x48 at 10 frames a second, every frame one
// solid colour (0xRRGGBB); no audio.
bool MakeVideo(const std::string &path, int milliseconds, unsigned rgb);

} // namespace testmedia
