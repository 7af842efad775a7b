// Makes the pictures of the device-screen preview:
//  - the two built-in 80 x 126 screens of the players as C++ byte arrays in
//    the page layout of the 1-bit pictures (8 rows per byte, bit 0 on top):
//    the idle screen (title band, loudspeaker with its waves and the volume
//    "12") and the start-up screen (the model's name "QUILL" in large
//    capitals, the maker's logo and name "ZERLIN ZAVIREVI");
//  - the player drawn behind the preview of the message-pack editor
//    (176 x 323, screen window at 48, 70), "Resources/BkgndWisp.png".
//
// Usage: calyra_makescreens <output .cpp file> <program folder>
#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 80;
constexpr int kHeight = 126;

// A 1-bit canvas, row by row.
struct Screen {
    std::vector<bool> px = std::vector<bool>(size_t(kWidth * kHeight), false);
    void set(int x, int y)
    {
        if (x >= 0 && y >= 0 && x < kWidth && y < kHeight)
            px[size_t(y * kWidth + x)] = true;
    }
    void fill(int x0, int y0, int x1, int y1)
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                set(x, y);
    }
    // Draws a pattern of "#" rows, each pixel Scale x Scale.
    void pattern(int x0, int y0, const std::vector<std::string> &rows, int scale)
    {
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c)
                if (rows[r][c] == '#')
                    fill(x0 + int(c) * scale, y0 + int(r) * scale, x0 + int(c + 1) * scale - 1,
                         y0 + int(r + 1) * scale - 1);
    }
    std::vector<uint8_t> pages() const
    {
        std::vector<uint8_t> out(size_t(kWidth * ((kHeight + 7) / 8)), 0);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (px[size_t(y * kWidth + x)])
                    out[size_t(x + (y / 8) * kWidth)] |= uint8_t(1u << (y % 8));
        return out;
    }
};

using Glyph = std::vector<std::string>;

// Capitals of the model's name, 5 x 6, drawn twice as large (10 x 12).
const std::map<char, Glyph> kLarge = {
    {'Q', {".###.", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'I', {"#####", "..#..", "..#..", "..#..", "..#..", "#####"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#####"}},
};

// Small letters of 7 rows for the maker's name and the volume figure.
const std::map<char, Glyph> kSmall = {
    {'Z', {"####", "...#", "..#.", ".#..", "#...", "#...", "####"}},
    {'E', {"####", "#...", "#...", "###.", "#...", "#...", "####"}},
    {'R', {"###.", "#..#", "#..#", "###.", "#.#.", "#..#", "#..#"}},
    {'L', {"#...", "#...", "#...", "#...", "#...", "#...", "####"}},
    {'I', {"###", ".#.", ".#.", ".#.", ".#.", ".#.", "###"}},
    {'N', {"#..#", "##.#", "##.#", "#.##", "#.##", "#..#", "#..#"}},
    {'A', {".##.", "#..#", "#..#", "####", "#..#", "#..#", "#..#"}},
    {'V', {"#..#", "#..#", "#..#", "#..#", "#..#", ".##.", ".##."}},
    {' ', {"..", "..", "..", "..", "..", "..", ".."}},
    {'1', {"..#..", ".##..", "#.#..", "..#..", "..#..", "..#..", "#####"}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
};

int textWidth(const std::string &text, const std::map<char, Glyph> &font, int scale, int gap)
{
    int w = 0;
    for (char ch : text)
        w += int(font.at(ch)[0].size()) * scale + gap;
    return text.empty() ? 0 : w - gap;
}

void text(Screen &s, int x, int y, const std::string &t, const std::map<char, Glyph> &font, int scale, int gap)
{
    for (char ch : t) {
        const Glyph &g = font.at(ch);
        s.pattern(x, y, g, scale);
        x += int(g[0].size()) * scale + gap;
    }
}

Screen idleScreen()
{
    Screen s;
    s.fill(0, 0, kWidth - 1, 15);  // the title band
    // Loudspeaker: a magnet and a cone widening over rows 34 to 54.
    s.fill(12, 40, 17, 48);
    for (int i = 0; i <= 8; ++i) {
        const int spread = (i * 6 + 4) / 8;
        s.fill(18 + i, 40 - spread, 18 + i, 48 + spread);
    }
    // Three sound waves to its right.
    const int cx = 24, cy = 44;
    for (int r : {7, 11, 15})
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx; x <= cx + r + 1; ++x) {
                const int dx = x - cx, dy = y - cy, d2 = dx * dx + dy * dy;
                if (4 * d2 >= (2 * r - 1) * (2 * r - 1) && 4 * d2 < (2 * r + 1) * (2 * r + 1) && 3 * dx > 2 * std::abs(dy) &&
                    std::abs(dy) <= 10)
                    s.set(x, y);
            }
    // The volume: "12" twice as large, rows 37 to 50.
    text(s, 48, 37, "12", kSmall, 2, 2);
    return s;
}

Screen startupScreen()
{
    Screen s;
    const std::string model = "QUILL";
    text(s, (kWidth - textWidth(model, kLarge, 2, 2)) / 2, 17, model, kLarge, 2, 2);
    // The maker's logo: a Z in a frame with cut corners, rows 93 to 105.
    const int lx = 33;
    s.fill(lx + 1, 93, lx + 12, 93);
    s.fill(lx + 1, 105, lx + 12, 105);
    s.fill(lx, 94, lx, 104);
    s.fill(lx + 13, 94, lx + 13, 104);
    s.fill(lx + 3, 96, lx + 10, 96);
    s.fill(lx + 3, 102, lx + 10, 102);
    const int diagonal[5] = {9, 7, 6, 4, 3};
    for (int i = 0; i < 5; ++i)
        s.fill(lx + diagonal[i], 97 + i, lx + diagonal[i] + 1, 97 + i);
    // The maker's name, rows 109 to 115.
    const std::string maker = "ZERLIN ZAVIREVI";
    text(s, (kWidth - textWidth(maker, kSmall, 1, 1)) / 2, 109, maker, kSmall, 1, 1);
    return s;
}

void writeArray(std::ofstream &out, const char *name, const Screen &s)
{
    const std::vector<uint8_t> bytes = s.pages();
    out << "const uint8_t " << name << "[ScreenPictureBytes] = {";
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i % 16 == 0)
            out << "\n   ";
        char buf[8];
        std::snprintf(buf, sizeof buf, " 0x%02X,", bytes[i]);
        out << buf;
    }
    out << "\n};\n";
}

// The player behind the message editor's preview: a rounded dark case, the
// screen's window at (48, 70) of 80 x 126, and a keypad below it.
QImage playerPicture()
{
    QImage img(176, 323, QImage::Format_ARGB32);
    // Transparent around the case, so the group box's frame and caption
    // show through.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient body(0, 0, 176, 0);
    body.setColorAt(0, QColor(70, 74, 82));
    body.setColorAt(0.5, QColor(104, 110, 120));
    body.setColorAt(1, QColor(62, 66, 74));
    QPainterPath outline;
    outline.addRoundedRect(QRectF(14.5, 18.5, 147, 298), 34, 34);
    p.setPen(QPen(QColor(40, 42, 48), 2));
    p.setBrush(body);
    p.drawPath(outline);
    // Speaker slots at the top.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(45, 48, 54));
    for (int i = 0; i < 5; ++i)
        p.drawRoundedRect(QRectF(64 + i * 10, 34, 6, 18), 3, 3);
    // The bezel around the screen.
    p.setBrush(QColor(30, 32, 36));
    p.drawRoundedRect(QRectF(40, 62, 96, 142), 6, 6);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(48, 70, 80, 126), Qt::white);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The keypad: four rows of three keys.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) {
            const QRectF key(44 + c * 32, 218 + r * 22, 24, 15);
            p.setBrush(QColor(190, 194, 200));
            p.setPen(QPen(QColor(35, 37, 42), 1));
            p.drawRoundedRect(key, 6, 6);
        }
    p.end();
    return img;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: calyra_makescreens <output .cpp file> <program folder>\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    std::ofstream out(argv[1], std::ios::trunc);
    out << "// Made by calyra_makescreens: the players' built-in screens, 80 x 126, in\n"
           "// the page layout of the 1-bit pictures.\n"
           "#include \"editors/screenpictures.h\"\n\n";
    writeArray(out, "ScreenIdlePicture", idleScreen());
    writeArray(out, "ScreenStartupPicture", startupScreen());
    if (!out.flush()) {
        std::fprintf(stderr, "makescreens: cannot write %s\n", argv[1]);
        return 1;
    }
    const QString resources = QString::fromLocal8Bit(argv[2]) + "/Resources";
    QDir().mkpath(resources);
    if (!playerPicture().save(resources + "/BkgndWisp.png")) {
        std::fprintf(stderr, "makescreens: cannot write %s/BkgndWisp.png\n", qPrintable(resources));
        return 1;
    }
    return 0;
}
