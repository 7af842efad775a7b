// The players' built-in 80 x 126 screens in the page layout of
// TCalyraPicture, made by a generator at build time.
#pragma once

#include <cstdint>

constexpr int ScreenPictureWidth = 80;
constexpr int ScreenPictureHeight = 126;
constexpr int ScreenPictureBytes = ScreenPictureWidth * ((ScreenPictureHeight + 7) / 8);

// The idle screen: the title band in rows 0 to 15, a loudspeaker with its
// waves and the volume "12" in rows 34 to 54.
extern const uint8_t ScreenIdlePicture[ScreenPictureBytes];
// The start-up screen: the model's name in rows 17 to 28, the maker's logo
// and name in rows 93 to 115.
extern const uint8_t ScreenStartupPicture[ScreenPictureBytes];
