// Fuzz entry of the media readers: what a file holds (the check of every
// file given to the program), and the analysis of its sound (format and
// duration of MP3, WAV, FLAC and Ogg), on any bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What is wrong with what the program reads of the media file Path (its
// extension chooses the analysis: ".mp3", ".wav", ".flac", ".ogg"); empty
// when nothing is. The analysis gives a defined answer (a format with a
// duration, or neither) and the file's size; it finds sound only in what
// the check finds of its extension's format, and for MPEG audio wherever
// the check finds a stream; an MPEG audio stream never lasts longer than
// its bytes hold at the least rate its frames can have (its first frame's
// version and layer, or any where frames of another follow: files joined),
// give or take the rounding of frame lengths and two frames, nor WAV longer
// than its bytes at its rate.
std::string MediaFileOracle(const std::string &Path);

// Data as a file of each analysed extension in a private folder, each
// asked of the oracle; aborts at a finding.
void FuzzMediaFile(const uint8_t *Data, size_t Size);
