/*
 * Loads bitmap fonts from a folder into one shared list, measures text with them and draws it into
 * 1-bit pictures stored as 8-row pages. Loading runs LoadDeviceFonts, then LoadDeviceFont for each
 * sorted name, then readFontFile and CheckDeviceFont before a font is appended to s_fonts.
 * Measuring and drawing look glyphs up through findGlyph. DrawTextBlock splits and aligns the
 * lines, DrawText advances along each line, and DrawChar builds each glyph as a small picture and
 * copies it in through Draw and DrawRect. The list lives in s_fonts and s_users; a user acquires
 * it before loading and releases it when done.
 */
#include "pictureemu.h"

#include "model/calyrautils.h"
#include "platform/files/hostpath.h"
#include "platform/vcl/classes.h"
#include "platform/vcl/graphics.h"
#include "platform/win/dib.h"

#include <QImage>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// Eight unread bytes plus the first character, last character and font number (two bytes each)
// make 14; the end-column table starts right after.
constexpr size_t kHeaderSize = 14;

// One loaded font: the whole file, with its header taken apart once.
struct DeviceFont {
    // The whole file is kept, because DrawChar reads glyph bits straight from it at draw time.
    std::vector<uint8_t> Bytes;
    uint16_t First = 0;
    uint16_t Last = 0;
    uint16_t Number = 0;
};

// Kept in load order; findGlyph takes the first font that matches, so an earlier font wins over a
// later one of the same number and range.
std::vector<std::unique_ptr<DeviceFont>> s_fonts;
int s_users = 0;

// Reads a little-endian 16-bit value; p must have two readable bytes.
uint16_t u16At(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }

// The glyph of Ch in font Font: its font and its columns [Start, End).
struct GlyphRef {
    const DeviceFont *Font = nullptr;
    int Start = 0;
    int Width = 0;
};

// Example: First 32 and Ch 'A' (65) give k 33, so the glyph spans from table entry 32 to entry 33.
// For k 0 there is no earlier entry, so the glyph starts at column 0. CheckDeviceFont keeps the
// table non-decreasing, so the width never wraps.
GlyphRef findGlyph(char16_t Ch, int Font)
{
    GlyphRef g;
    for (const auto &f : s_fonts) {
        if (f->Number != Font || uint16_t(Ch) < f->First || uint16_t(Ch) > f->Last)
            continue;
        const int k = uint16_t(Ch) - f->First;
        const uint8_t *table = f->Bytes.data() + kHeaderSize;
        const uint16_t start = k == 0 ? 0 : u16At(table + 2 * (k - 1));
        const uint16_t end = u16At(table + 2 * k);
        g.Font = f.get();
        g.Start = start;
        g.Width = uint16_t(end - start);
        return g;
    }
    return g;
}

bool isNoCharacter(char16_t Ch) { return Ch == 0 || Ch == 0xFEFF || Ch == 0xFFFE; }

// Half of V rounded toward minus infinity.
int halfDown(int V) { return V >= 0 ? V / 2 : -((-V + 1) / 2); }

// Compares the last four UTF-16 units in upper case, so ".vrf" and ".VRF" both match; names
// shorter than four units never do.
bool hasFontExtension(const WideString &FileName)
{
    return FileName.Length() >= 4 && FileName.SubString(FileName.Length() - 3, 4).UpperCase() == u".VRF";
}

// The whole regular file at Path; false when it cannot be opened, is not a
// regular file or cannot be read. TooLarge tells a file of the size limit
// or more apart.
bool readFontFile(const std::string &Path, std::vector<uint8_t> &Bytes, bool &TooLarge)
{
    TooLarge = false;
    const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // Directories, devices and other non-regular paths fail here, before anything is allocated.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // The size is checked before Bytes is resized, so an oversized file is never read into memory.
    if (ok && st.st_size >= MaxDeviceFontFileSize) {
        TooLarge = true;
        ok = false;
    }
    if (ok) {
        Bytes.resize(size_t(st.st_size));
        size_t done = 0;
        // read may return fewer bytes than asked for. EINTR retries, while an early end (0) or an
        // error stops the loop and leaves done short, which fails the check below.
        while (done < Bytes.size()) {
            const ssize_t n = ::read(fd, Bytes.data() + done, Bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += size_t(n);
        }
        ok = done == Bytes.size();
    }
    ::close(fd);
    return ok;
}

} // namespace

// ---------------------------------------------------------------------------
// The shared font list

void AcquireDeviceFonts()
{
    // Fonts appended while no user held the list are dropped by the first acquirer.
    if (s_users == 0)
        s_fonts.clear();
    ++s_users;
}

void ReleaseDeviceFonts()
{
    if (s_users == 0)
        return;
    if (--s_users == 0)
        s_fonts.clear();
}

int GetDeviceFontCount() { return int(s_fonts.size()); }
int GetDeviceFontUsers() { return s_users; }

const char *CheckDeviceFont(const uint8_t *Bytes, size_t Size)
{
    if (!Bytes || Size < kHeaderSize)
        return "header incomplete";
    const uint16_t first = u16At(Bytes + 8), last = u16At(Bytes + 10), height = u16At(Bytes + 12);
    if (first > last)
        return "first character above the last";
    if (height < 1 || height > 64)
        return "height outside 1 to 64";
    // Computed in size_t, so a full range (0 to 65535) gives 65536 without wrapping.
    const size_t count = size_t(last - first) + 1;
    // Example: first 32 and last 126 give count 95, so the glyph bits start at 14 + 190 = 204.
    const size_t bitsOffset = kHeaderSize + 2 * count;
    if (Size < bitsOffset)
        return "end-column table incomplete";
    uint16_t previous = 0;
    for (size_t k = 0; k < count; ++k) {
        const uint16_t end = u16At(Bytes + kHeaderSize + 2 * k);
        if (end < previous)
            return "end-column table decreasing";
        previous = end;
    }
    // The last end column is the font's total column count, and each column takes height bits. For
    // example, 500 columns at height 8 need 4000 bits, i.e. 500 bytes past bitsOffset.
    if (uint64_t(Size - bitsOffset) * 8 < uint64_t(previous) * height)
        return "glyph bits incomplete";
    return nullptr;
}

void LoadDeviceFont(const WideString &FileName)
{
    if (!hasFontExtension(FileName))
        return;
    // Checked before reading, so the throw leaves the list full with its earlier fonts;
    // LoadDeviceFonts turns it into false.
    if (int(s_fonts.size()) >= MaxDeviceFonts)
        throw Exception("Too many fonts");
    auto font = std::make_unique<DeviceFont>();
    bool tooLarge = false;
    if (!readFontFile(hostpath::ToHost(FileName), font->Bytes, tooLarge)) {
        if (tooLarge)
            OutputDebugText(AnsiString("Device font '" + FileName.ToUtf8() + "' skipped: File is too large !!!"));
        return;
    }
    if (const char *fault = CheckDeviceFont(font->Bytes.data(), font->Bytes.size())) {
        OutputDebugText(AnsiString("Device font '" + FileName.ToUtf8() + "' skipped: " + fault));
        return;
    }
    // These fields are set only after CheckDeviceFont accepted the bytes.
    font->First = u16At(font->Bytes.data() + 8);
    font->Last = u16At(font->Bytes.data() + 10);
    font->Number = u16At(font->Bytes.data() + 12);
    s_fonts.push_back(std::move(font));
}

bool LoadDeviceFonts(const WideString &Folder)
{
    // If the caller was the sole user, the count drops to 0 (which frees the fonts) and returns to
    // 1, so the folder is reloaded. If others hold the list, the count returns to where it was and
    // nothing is loaded. A caller with no reference becomes a user here.
    ReleaseDeviceFonts();
    AcquireDeviceFonts();
    if (s_users != 1)
        return true;

    namespace fs = std::filesystem;
    const fs::path folder(hostpath::ToHost(Folder));
    std::error_code ec;
    if (!fs::exists(folder, ec))
        return true;
    // The directory gives its entries in no particular order: sort them by
    // name so that the load order (which decides between two fonts of one
    // number) is the same on every machine.
    std::vector<std::string> names;
    try {
        // The iterator reports errors by throwing, which the catch below turns into false; an
        // entry whose type cannot be read is simply skipped.
        for (const fs::directory_entry &entry : fs::directory_iterator(folder)) {
            std::error_code fileEc;
            if (!entry.is_regular_file(fileEc))
                continue;
            const std::string name = entry.path().filename().string();
            if (hasFontExtension(WideString::FromUtf8(name)))
                names.push_back(name);
        }
    } catch (const fs::filesystem_error &) {
        return false;
    }
    // Sorts by the bytes of the UTF-8 names.
    std::sort(names.begin(), names.end());
    try {
        for (const std::string &name : names)
            LoadDeviceFont(hostpath::FromHost(hostpath::Join(folder.string(), name)));
    } catch (const Exception &) {
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Measuring

int GetCharWidth(char16_t Ch, int Font, int Spacing)
{
    if (isNoCharacter(Ch))
        return 0;
    const GlyphRef g = findGlyph(Ch, Font);
    if (g.Font)
        return g.Width + Spacing;
    // This stops the fallback below: when font 12 has no "_", the recursive call ends here with
    // its Spacing of 1.
    if (Ch == u'_' && Font == 12)
        return Spacing;
    // The caller's Spacing is not used here. For example, if font 8 lacks a character and font
    // 12's "_" is 5 wide, the result is 6.
    return GetCharWidth(u'_', 12, 1);
}

int GetTextWidth(const WideString &Text, int Font, int Spacing)
{
    int width = 0;
    // Each UTF-16 unit is measured alone, so the two halves of a surrogate pair count separately.
    for (char16_t ch : Text.str())
        width += GetCharWidth(ch, Font, Spacing);
    return width;
}

// ---------------------------------------------------------------------------
// TCalyraPicture

TCalyraPicture::TCalyraPicture(int AWidth, int AHeight, int Fill)
    : m_width(std::max(0, AWidth)), m_height(std::max(0, AHeight)),
      m_data(size_t(m_width) * size_t((m_height + 7) / 8), Fill == 1 ? 0xFF : 0x00)
{
}

TCalyraPicture::TCalyraPicture(const uint8_t *Bits, int AWidth, int AHeight) : TCalyraPicture(AWidth, AHeight, 0)
{
    // Copies exactly Width × pages bytes, so Bits must hold at least that many.
    if (Bits)
        std::copy(Bits, Bits + m_data.size(), m_data.begin());
}

void TCalyraPicture::Clear()
{
    if (!Borrowed)
        std::fill(m_data.begin(), m_data.end(), 0);
}

bool TCalyraPicture::GetPixel(int X, int Y) const
{
    if (X < 0 || Y < 0 || X >= m_width || Y >= m_height)
        return false;
    // Example: pixel (3, 10) in a picture 128 wide is byte 3 + 1 × 128 = 131, bit 2.
    return (m_data[size_t(X) + size_t(Y / 8) * size_t(m_width)] >> (Y % 8)) & 1;
}

void TCalyraPicture::SetPixel(int X, int Y, int Mode)
{
    if (Borrowed || X < 0 || Y < 0 || X >= m_width || Y >= m_height)
        return;
    uint8_t &byte = m_data[size_t(X) + size_t(Y / 8) * size_t(m_width)];
    const uint8_t bit = uint8_t(1u << (Y % 8));
    if (Mode == 0)
        byte &= uint8_t(~bit);
    else if (Mode == 1)
        byte |= bit;
}

void TCalyraPicture::DrawLine(int X1, int Y1, int X2, int Y2, int Mode)
{
    // Only vertical lines inside the picture's columns are drawn; the Y range is clamped to the
    // picture's rows.
    if (X1 != X2 || X1 < 0 || X1 >= m_width)
        return;
    const int from = std::max(std::min(Y1, Y2), 0);
    const int to = std::min(std::max(Y1, Y2), m_height - 1);
    for (int y = from; y <= to; ++y)
        SetPixel(X1, y, Mode);
}

void TCalyraPicture::Draw(int X, int Y, const TCalyraPicture *Source, bool Xor)
{
    if (Source)
        DrawRect(X, Y, Source, TRect{0, 0, Source->m_width, Source->m_height}, Xor);
}

// Copies whole bytes, i.e. 8 rows of each column at once. Pages and Left are not range-checked
// here, so the caller must keep them inside both pictures; only the destination column is clipped.
void TCalyraPicture::CopyPageRow(int X, int DestPage, const TCalyraPicture *Source, int SourcePage, int Left,
                                 int Count, bool Xor)
{
    uint8_t *dst = m_data.data() + size_t(DestPage) * size_t(m_width);
    const uint8_t *src = Source->m_data.data() + size_t(SourcePage) * size_t(Source->m_width);
    for (int i = 0; i < Count; ++i) {
        const int dx = X + i;
        if (dx < 0 || dx >= m_width)
            continue;
        const uint8_t s = src[Left + i];
        dst[dx] = Xor ? uint8_t(dst[dx] ^ s) : s;
    }
}

void TCalyraPicture::DrawRect(int X, int Y, const TCalyraPicture *Source, TRect SourceRect, bool Xor)
{
    if (!Source)
        return;
    // Clip the source rectangle to the source picture; the destination
    // keeps every remaining pixel's place.
    if (SourceRect.Left < 0) {
        // Example: Left -3 with X 10 becomes Left 0 with X 13, so source column 0 still lands
        // where it would have.
        X -= SourceRect.Left;
        SourceRect.Left = 0;
    }
    if (SourceRect.Top < 0) {
        Y -= SourceRect.Top;
        SourceRect.Top = 0;
    }
    SourceRect.Right = std::min(SourceRect.Right, Source->m_width);
    SourceRect.Bottom = std::min(SourceRect.Bottom, Source->m_height);
    const int width = SourceRect.Right - SourceRect.Left;
    const int height = SourceRect.Bottom - SourceRect.Top;
    if (width <= 0 || height <= 0)
        return;
    // The same picture as source and destination: work from a copy.
    std::unique_ptr<TCalyraPicture> copy;
    // Without the copy, rows written earlier would be read back as source when the two rectangles
    // overlap.
    if (Source == this) {
        copy = std::make_unique<TCalyraPicture>(m_data.data(), m_width, m_height);
        Source = copy.get();
    }
    const int pages = (m_height + 7) / 8;
    int row = 0;
    while (row < height) {
        const int dy = Y + row, sy = SourceRect.Top + row;
        // Example: Y 16, Top 8 and height 20 copy page 1 to page 2, then page 2 to page 3, then
        // draw the last 4 rows pixel by pixel.
        if (dy % 8 == 0 && sy % 8 == 0 && height - row >= 8) {
            const int page = dy / 8;
            // Checked here because CopyPageRow writes bytes directly, bypassing SetPixel's own
            // Borrowed check.
            if (!Borrowed && dy >= 0 && page < pages)
                CopyPageRow(X, page, Source, sy / 8, SourceRect.Left, width, Xor);
            row += 8;
            continue;
        }
        if (dy >= 0 && dy < m_height) {
            for (int i = 0; i < width; ++i) {
                const int dx = X + i;
                if (dx < 0 || dx >= m_width)
                    continue;
                bool on = Source->GetPixel(SourceRect.Left + i, sy);
                if (Xor)
                    on = on != GetPixel(dx, dy);
                SetPixel(dx, dy, on ? 1 : 0);
            }
        }
        ++row;
    }
}

int TCalyraPicture::DrawChar(int X, int Y, char16_t Ch, int Font, int Spacing)
{
    if (isNoCharacter(Ch))
        return 0;
    if (Y > m_height || Y + Font <= 0)
        return 0;
    const GlyphRef g = findGlyph(Ch, Font);
    if (!g.Font)
        return Spacing;
    // Font doubles as the glyph height, so the temporary glyph picture is Font rows tall.
    TCalyraPicture glyph(g.Width, Font, 0);
    const uint8_t *bits = g.Font->Bytes.data() + kHeaderSize + 2 * (size_t(g.Font->Last - g.Font->First) + 1);
    // The bit stream is column by column, Font bits per column. Example: Start 10 at height 8
    // begins at bit 80, which is the top bit of byte 10.
    size_t bit = size_t(g.Start) * size_t(Font);
    for (int j = 0; j < g.Width; ++j) {
        for (int r = 0; r < Font; ++r, ++bit) {
            if ((bits[bit >> 3] >> (7 - (bit & 7))) & 1)
                glyph.SetPixel(j, r, 1);
        }
    }
    // Not XOR, so the glyph's clear pixels also overwrite what lay underneath.
    Draw(X, Y, &glyph, false);
    // The cleared column keeps a gap between this glyph and whatever was drawn to its right
    // before.
    DrawLine(X + g.Width, Y, X + g.Width, Y + Font - 1, 0);
    return g.Width + Spacing;
}

int TCalyraPicture::DrawText(int X, int Y, const WideString &Text, int Font, int Spacing)
{
    if (Y > m_height || Y + Font <= 0)
        return 0;
    int x = X, sum = 0;
    for (char16_t ch : Text.str()) {
        const int advance = DrawChar(x, Y, ch, Font, Spacing);
        x += advance;
        // The character that crosses the width has been drawn, but its advance is left out of the
        // returned sum.
        if (x >= m_width)
            return sum;
        sum += advance;
    }
    return sum;
}

void TCalyraPicture::DrawTextBlock(const WideString &Text, int Font, int CharSpacing, int LineSpacing, int HAlign,
                                   int VAlign)
{
    const std::u16string &s = Text.str();
    std::vector<std::u16string> lines;
    size_t pos = 0;
    int crs = 0;
    for (;;) {
        const size_t cr = s.find(u'\r', pos);
        if (cr == std::u16string::npos) {
            lines.push_back(s.substr(pos));
            break;
        }
        lines.push_back(s.substr(pos, cr - pos));
        // At the fourth CR the remaining text is dropped and an empty fifth line is added.
        if (++crs == 4) {
            lines.emplace_back();
            break;
        }
        // A CR LF pair is assumed; a CR at the end, or one without its LF,
        // still moves on two characters, never past the end of the text.
        pos = std::min(cr + 2, s.size());
    }
    const int count = int(lines.size());
    // Example: two lines of font 8 with line spacing 2 take 18 rows. In a 32-row picture, centring
    // puts the top at 7. A 41-row block gives halfDown(-9) = -5, so the overflow falls evenly off
    // both ends.
    const int total = count * Font + (count - 1) * LineSpacing;
    int top = 0;
    if (VAlign == 1)
        top = halfDown(m_height - total);
    else if (VAlign == 2)
        top = m_height - total;
    for (int j = 0; j < count; ++j) {
        // An empty line is skipped but still takes its row j in the layout.
        if (lines[size_t(j)].empty())
            continue;
        const WideString line(lines[size_t(j)]);
        int x = 0;
        if (HAlign == 1)
            x = halfDown(m_width - GetTextWidth(line, Font, CharSpacing));
        else if (HAlign == 2)
            x = m_width - GetTextWidth(line, Font, CharSpacing);
        DrawText(x, top + j * (Font + LineSpacing), line, Font, CharSpacing);
    }
}

void TCalyraPicture::StretchDrawTo(TCanvas *Canvas, const TRect &Rect) const
{
    if (!Canvas || m_width == 0 || m_height == 0)
        return;
    // Rebuilt on every call: each set pixel becomes black (0) and each clear one white (255).
    QImage image(m_width, m_height, QImage::Format_RGB888);
    for (int y = 0; y < m_height; ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < m_width; ++x) {
            const uchar v = GetPixel(x, y) ? 0 : 255;
            line[3 * x] = line[3 * x + 1] = line[3 * x + 2] = v;
        }
    }
    TBitmap bitmap;
    bitmap.SetImage(image);
    // COLORONCOLOR repeats or drops pixels without blending. The old mode is restored only when
    // the call returned one, since 0 means it failed.
    const int previous = SetStretchBltMode(Canvas->GetHandle(), COLORONCOLOR);
    Canvas->StretchDraw(Rect, &bitmap);
    if (previous)
        SetStretchBltMode(Canvas->GetHandle(), previous);
}
