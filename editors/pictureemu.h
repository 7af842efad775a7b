// The players' bitmap fonts and the 1-bit pictures the device-screen preview
// draws into.
//
// A device font file (".vrf") holds, little-endian: 8 bytes we do not read,
// the first and the last character (UTF-16 units), the font number (which is
// also the glyph height in pixels), one end column per character (exclusive,
// counted over the whole font) and then the glyph bits: every column of the
// font from the top row down, all columns one bit stream, most significant
// bit first. The fonts of the "Fonts" folder form one list shared by every
// preview and counted by its users.
#pragma once

#include "platform/vcl/ustring.h"
#include "platform/win/gdi.h"

#include <cstdint>
#include <vector>

class TCanvas;

// The most fonts the list holds, and the size every font file stays below.
constexpr int MaxDeviceFonts = 128;
constexpr int64_t MaxDeviceFontFileSize = 0x80000;

// One more user of the shared font list; the first user starts with an
// empty list.
void AcquireDeviceFonts();
// One user less (never below 0); the last user's release frees every font.
void ReleaseDeviceFonts();
// Releases and re-acquires the list (the caller keeps its one reference);
// then, only when the caller is the list's sole user, loads every regular
// file of Folder whose extension is ".vrf" in any case, in the order of
// their names. False when the scan failed: more than MaxDeviceFonts files
// (the first ones stay loaded) or a folder that cannot be listed. A missing
// or empty folder, or a list other users hold, gives true.
bool LoadDeviceFonts(const WideString &Folder);
// Appends the font of FileName when its extension is ".vrf" in any case.
// Throws Exception("Too many fonts") when the list is full. A file that
// cannot be read is skipped; so is a file of MaxDeviceFontFileSize bytes or
// more, or one whose header, table or bits do not hold together, each with
// one debug-output line naming the file and the failed check.
void LoadDeviceFont(const WideString &FileName);
// How many fonts are loaded and how many users hold the list.
int GetDeviceFontCount();
int GetDeviceFontUsers();

// Why a font file's bytes cannot be a font; nullptr when they can. The
// header and the whole end-column table must be there, the first character
// not above the last, the end columns never decreasing, the bits enough for
// every column, and the height 1 to 64.
const char *CheckDeviceFont(const uint8_t *Bytes, size_t Size);

// The advance of Ch in font Font: its glyph width + Spacing, from the first
// loaded font of that number whose range holds Ch. 0 for U+0000, U+FEFF and
// U+FFFE. A character no such font holds measures as "_" of font 12 with
// spacing 1 (and that one, when missing too, as Spacing).
int GetCharWidth(char16_t Ch, int Font, int Spacing);
// The sum of GetCharWidth over the characters of Text.
int GetTextWidth(const WideString &Text, int Font, int Spacing);

// A 1-bit picture in 8-row pages: pixel (x, y) is bit (y mod 8) of byte
// x + (y / 8) x Width, bit 0 the top row of its page; a set bit is a lit
// (black) pixel. Everything drawn outside the picture is clipped.
class TCalyraPicture {
public:
    // Width x Height pixels (a negative size counts as 0), every pixel set
    // when Fill is 1, else clear.
    TCalyraPicture(int AWidth, int AHeight, int Fill);
    // A copy of a built-in picture in the page layout: Width x
    // ((Height + 7) / 8) bytes of Bits.
    TCalyraPicture(const uint8_t *Bits, int AWidth, int AHeight);
    TCalyraPicture(const TCalyraPicture &) = delete;
    TCalyraPicture &operator=(const TCalyraPicture &) = delete;

    // Marks a buffer this picture must not change: Clear, SetPixel and the
    // copies onto it leave it alone. Nothing in the program sets it.
    bool Borrowed = false;

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // The pages: Width x ((Height + 7) / 8) bytes.
    const std::vector<uint8_t> &GetData() const { return m_data; }

    // Every pixel clear.
    void Clear();
    // The pixel is set; false outside the picture.
    bool GetPixel(int X, int Y) const;
    // Mode 0 clears the pixel, 1 sets it, 2 leaves it; nothing outside.
    void SetPixel(int X, int Y, int Mode);
    // A vertical line (X1 = X2): every pixel from the smaller to the larger
    // Y in Mode. Other lines draw nothing.
    void DrawLine(int X1, int Y1, int X2, int Y2, int Mode);
    // DrawRect of the whole Source.
    void Draw(int X, int Y, const TCalyraPicture *Source, bool Xor);
    // Copies SourceRect (right and bottom exclusive) of Source to (X, Y), or
    // XORs it onto this picture. The rectangle is first clipped to Source,
    // the destination keeping each pixel's place; rows whose destination
    // and source rows are page-aligned move 8 rows at a time.
    void DrawRect(int X, int Y, const TCalyraPicture *Source, TRect SourceRect, bool Xor);
    // Draws Ch of font Font with its top-left corner at (X, Y) and clears
    // the column after it. Returns the advance: glyph width + Spacing;
    // Spacing alone when no font holds Ch; 0 for U+0000, U+FEFF, U+FFFE or
    // when the glyph's band lies below the picture (Y > Height) or wholly
    // above it.
    int DrawChar(int X, int Y, char16_t Ch, int Font, int Spacing);
    // Draws the characters from X on and stops after the one whose advance
    // reaches the picture's width. Returns the advances of the characters
    // before that one (all of them when the text ended first); 0 when the
    // text's band lies below or wholly above the picture.
    int DrawText(int X, int Y, const WideString &Text, int Font, int Spacing);
    // Lays out up to five lines split at CR (the next line beginning two
    // characters later, as after CR LF; the text after a fourth CR is
    // dropped, leaving an empty fifth line). VAlign 1 centres the block, 2
    // puts it at the bottom, else at the top; HAlign 1 centres each line, 2
    // puts it at the right, else at the left. Empty lines keep their place.
    void DrawTextBlock(const WideString &Text, int Font, int CharSpacing, int LineSpacing, int HAlign, int VAlign);
    // Shows the picture stretched into Rect of Canvas, black for set pixels
    // and white for clear ones, every pixel repeated without smoothing.
    void StretchDrawTo(TCanvas *Canvas, const TRect &Rect) const;

private:
    void CopyPageRow(int X, int DestPage, const TCalyraPicture *Source, int SourcePage, int Left, int Count, bool Xor);

    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> m_data;
};
