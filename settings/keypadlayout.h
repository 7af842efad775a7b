// The keypad of the player as the key-map editor shows it: which key-map
// slot each key is, its name, its default function and where it lies on the
// 160 x 248 keypad picture. Shared by the editor and the picture generator.
#pragma once

namespace keypad {

constexpr int PictureWidth = 160;
constexpr int PictureHeight = 248;
constexpr int SlotCount = 27;
// Grid rows 1 to 15 (index 0 unused) and the key-map slot each shows.
constexpr int RowCount = 15;
constexpr int KeyRows[RowCount + 1] = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 17, 18};

// The name of each slot's key; empty for a slot without a key.
constexpr const char *KeyNames[SlotCount] = {
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "Cancel", "Asterisk", "", "", "",
    "PlayPause", "", "Plus", "Minus", "", "", "", "", "", "", "", ""};

// Where each slot's key lies on the picture: left, top, width, height; -1
// for a slot without a key.
struct THotSpot {
    int Left, Top, Width, Height;
};
constexpr THotSpot KeyHotSpots[SlotCount] = {
    {70, 217, 21, 15}, {39, 162, 23, 16}, {69, 166, 23, 15}, {96, 165, 23, 16}, {41, 184, 21, 16},
    {69, 187, 23, 15}, {96, 184, 22, 16}, {41, 201, 21, 16}, {67, 204, 23, 15}, {96, 201, 22, 16},
    {52, 220, 10, 11}, {98, 220, 10, 11}, {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1},
    {69, 146, 23, 15}, {-1, -1, -1, -1}, {96, 145, 23, 16}, {39, 142, 23, 16}, {-1, -1, -1, -1},
    {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1},
    {-1, -1, -1, -1}, {-1, -1, -1, -1}};

// The label drawn on each key of the picture.
constexpr const char *KeyLabels[SlotCount] = {
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "C", "*", "", "", "", ">", "", "+", "-",
    "", "", "", "", "", "", "", ""};

}  // namespace keypad
