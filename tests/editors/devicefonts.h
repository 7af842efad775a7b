// Device font files made by the tests: glyphs drawn as rows of "#" (lit)
// and "." (clear), packed as the players' fonts are, plus a scoped holder of
// the shared font list that gives back every reference it took.
#pragma once

#include "editors/pictureemu.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace devicefonts {

// One glyph: Height rows of equal length; the length is the glyph's width.
// An empty vector is a glyph of width 0.
using Glyph = std::vector<std::string>;

// The bytes of a font file holding First .. First + Glyphs.size() - 1.
inline std::string Build(char16_t First, int Height, const std::vector<Glyph> &Glyphs)
{
    std::string out = "TESTFONT";
    auto u16 = [&](unsigned v) {
        out += char(v & 0xFF);
        out += char((v >> 8) & 0xFF);
    };
    u16(First);
    u16(unsigned(First + Glyphs.size() - 1));
    u16(unsigned(Height));
    unsigned end = 0;
    for (const Glyph &g : Glyphs) {
        end += g.empty() ? 0 : unsigned(g[0].size());
        u16(end);
    }
    std::vector<bool> bits;
    for (const Glyph &g : Glyphs) {
        const size_t width = g.empty() ? 0 : g[0].size();
        for (size_t c = 0; c < width; ++c)
            for (int r = 0; r < Height; ++r)
                bits.push_back(g[size_t(r)][c] == '#');
    }
    for (size_t i = 0; i < bits.size(); i += 8) {
        unsigned byte = 0;
        for (size_t b = 0; b < 8; ++b)
            if (i + b < bits.size() && bits[i + b])
                byte |= 0x80u >> b;
        out += char(byte);
    }
    return out;
}

// A solid glyph of Width x Height.
inline Glyph Solid(int Width, int Height) { return Glyph(size_t(Height), std::string(size_t(Width), '#')); }

// The picture as rows of "#" and ".".
inline std::vector<std::string> Rows(const TCalyraPicture &P)
{
    std::vector<std::string> rows;
    for (int y = 0; y < P.GetHeight(); ++y) {
        std::string row;
        for (int x = 0; x < P.GetWidth(); ++x)
            row += P.GetPixel(x, y) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

} // namespace devicefonts

// Holds the shared font list for one test and gives back every reference.
class DeviceFontsTest : public ::testing::Test {
protected:
    TempDir dir;
    void TearDown() override
    {
        while (GetDeviceFontUsers() > 0)
            ReleaseDeviceFonts();
    }
    // Writes the fonts into the folder and loads them as the only user.
    void Load(const std::vector<std::pair<std::string, std::string>> &Files)
    {
        for (const auto &[name, bytes] : Files)
            dir.write("Fonts/" + name, bytes);
        AcquireDeviceFonts();
        ASSERT_TRUE(LoadDeviceFonts(WideString::FromUtf8(dir.file("Fonts"))));
    }
};
