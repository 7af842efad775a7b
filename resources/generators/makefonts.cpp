// Makes the players' bitmap fonts (".vrf") from a packaged outline font
// through FreeType: font 16 rendered at 12 pixels and font 12 at 9 pixels,
// monochrome, one file per character block. The same font file and the same
// FreeType give the same bytes at every build.
//
// Usage: calyra_makefonts <outline font file> <output folder>
//
// File layout (little-endian): an 8-byte tag of ours, the first and the last
// character, the font number (= glyph height), one exclusive end column per
// character, then every column of the font from the top row down as one bit
// stream, most significant bit first. A glyph's width is its advance; the
// players add the character spacing when drawing.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct FontSpec {
    int Number;     // glyph height in pixels, the number the program asks for
    int PixelSize;  // the outline font's size
};

struct Block {
    unsigned First;
    unsigned Last;
};

const FontSpec kFonts[] = {{16, 12}, {12, 9}};
const Block kBlocks[] = {{0x20, 0x7E}, {0xA0, 0x17F}, {0x20AC, 0x20AC}};

struct Glyph {
    int Advance = 0;
    int Left = 0;  // bitmap's first column relative to the pen
    int Top = 0;   // bitmap's top row above the baseline
    int Rows = 0;
    int Width = 0;
    std::vector<uint8_t> Bits;  // Rows x Width, 1 = lit
    bool lit(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < Width && y < Rows && Bits[size_t(y) * size_t(Width) + size_t(x)];
    }
};

bool fail(const std::string &text)
{
    std::fprintf(stderr, "makefonts: %s\n", text.c_str());
    return false;
}

bool renderGlyph(FT_Face face, unsigned ch, Glyph &g)
{
    if (FT_Get_Char_Index(face, ch) == 0) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "character U+%04X is missing from the font", ch);
        return fail(buf);
    }
    if (FT_Load_Char(face, ch, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0)
        return fail("FreeType cannot render a character");
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap &bm = slot->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_MONO && bm.rows != 0)
        return fail("FreeType gave no monochrome bitmap");
    g.Advance = int((slot->advance.x + 32) >> 6);
    g.Left = slot->bitmap_left;
    g.Top = slot->bitmap_top;
    g.Rows = int(bm.rows);
    g.Width = int(bm.width);
    g.Bits.assign(size_t(g.Rows) * size_t(g.Width), 0);
    for (int y = 0; y < g.Rows; ++y) {
        const unsigned char *row = bm.buffer + y * bm.pitch;
        for (int x = 0; x < g.Width; ++x)
            g.Bits[size_t(y) * size_t(g.Width) + size_t(x)] = (row[x >> 3] >> (7 - (x & 7))) & 1;
    }
    return true;
}

void put16(std::string &out, unsigned v)
{
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

// The bytes of one block of one font; Baseline is the row of the baseline.
std::string buildFile(const FontSpec &spec, const Block &block, const std::vector<Glyph> &glyphs, int baseline)
{
    std::string out = "CLYRVRF1";
    put16(out, block.First);
    put16(out, block.Last);
    put16(out, unsigned(spec.Number));
    unsigned end = 0;
    for (const Glyph &g : glyphs) {
        end += unsigned(g.Advance);
        put16(out, end);
    }
    std::vector<bool> bits;
    for (const Glyph &g : glyphs)
        for (int c = 0; c < g.Advance; ++c)
            for (int r = 0; r < spec.Number; ++r)
                bits.push_back(g.lit(c - g.Left, r - (baseline - g.Top)));
    for (size_t i = 0; i < bits.size(); i += 8) {
        unsigned byte = 0;
        for (size_t b = 0; b < 8 && i + b < bits.size(); ++b)
            if (bits[i + b])
                byte |= 0x80u >> b;
        out += char(byte);
    }
    return out;
}

bool makeFont(FT_Face face, const FontSpec &spec, const std::string &folder)
{
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(spec.PixelSize)) != 0)
        return fail("FreeType cannot size the font");
    // The baseline leaves room below it for the deepest descender of the
    // ordinary letters; the rows above it hold ascenders and capitals.
    int descent = 0, ascent = 0;
    for (unsigned ch : {u'g', u'j', u'p', u'q', u'y'}) {
        Glyph g;
        if (!renderGlyph(face, ch, g))
            return false;
        descent = std::max(descent, g.Rows - g.Top);
    }
    for (unsigned ch : {u'b', u'd', u'f', u'h', u'k', u'l', u'A', u'H', u'0'}) {
        Glyph g;
        if (!renderGlyph(face, ch, g))
            return false;
        ascent = std::max(ascent, g.Top);
    }
    if (ascent + descent > spec.Number)
        return fail("ascenders and descenders do not fit the font's height");
    const int baseline = spec.Number - descent;

    for (const Block &block : kBlocks) {
        std::vector<Glyph> glyphs;
        for (unsigned ch = block.First; ch <= block.Last; ++ch) {
            Glyph g;
            if (!renderGlyph(face, ch, g))
                return false;
            glyphs.push_back(std::move(g));
        }
        char name[64];
        std::snprintf(name, sizeof name, "/DejaVuSans%d-%04X.vrf", spec.Number, block.First);
        const std::string path = folder + name;
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        const std::string bytes = buildFile(spec, block, glyphs, baseline);
        file.write(bytes.data(), std::streamsize(bytes.size()));
        if (!file.flush())
            return fail("cannot write " + path);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: calyra_makefonts <outline font file> <output folder>\n");
        return 2;
    }
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        fail("FreeType cannot start");
        return 1;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(library, argv[1], 0, &face) != 0) {
        fail(std::string("cannot open the font ") + argv[1]);
        FT_Done_FreeType(library);
        return 1;
    }
    bool ok = true;
    for (const FontSpec &spec : kFonts)
        ok = ok && makeFont(face, spec, argv[2]);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ok ? 0 : 1;
}
