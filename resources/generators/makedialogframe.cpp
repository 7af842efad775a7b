// Makes the pictures of the frameless dialogs that the program loads from
// beside itself:
//   ".\Resources\Frame2.png"           the nine-slice frame: 48 x 48, cut
//                                      in thirds; corners copied, edges
//                                      stretched, the centre never drawn;
//   ".\Resources\DialogBackground.png" a 157 x 157 tile repeated under it.
//
// Usage: makedialogframe <program folder>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The frame: a dark outer line, a blue band with a light top, a dark inner
// line and a soft shadow falling inwards. Every ring has the same width on
// each side, so the thirds line up when the edges stretch.
bool frame(const QString &File)
{
    const int size = 48;  // thirds of 16
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    auto ring = [&](int inset, const QColor &color) {
        p.setPen(QPen(color, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(inset, inset, size - 1 - 2 * inset, size - 1 - 2 * inset));
    };
    ring(0, QColor(38, 52, 70));
    ring(1, QColor(176, 200, 226));
    // The band: lighter towards the outside.
    const QColor band[] = {QColor(120, 152, 190), QColor(96, 130, 172), QColor(78, 112, 156), QColor(66, 98, 140)};
    for (int i = 0; i < 4; ++i)
        ring(2 + i, band[i]);
    ring(6, QColor(34, 50, 72));
    // The shadow inside the frame, fading out.
    for (int i = 0; i < 6; ++i)
        ring(7 + i, QColor(0, 0, 0, 56 - i * 9));
    p.end();
    return img.save(File, "PNG");
}

// The tile: a pale blue-grey ground with a faint diagonal weave and a
// little grain; its pattern repeats at its own size, so tiles join without
// seams.
bool tile(const QString &File)
{
    const int size = 157;
    QImage img(size, size, QImage::Format_RGB32);
    QRandomGenerator random(157);  // fixed seed: the same picture each build
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Two diagonal waves, a whole number of them across the tile.
            const double k = 2 * M_PI * 13 / size;
            const double weave = 2.5 * std::cos(k * (x + y)) + 2.5 * std::cos(k * (x - y));
            const int v = 238 + int(random.bounded(5)) - 2 + int(std::lround(weave));
            img.setPixelColor(x, y, QColor(v - 8, v - 3, std::min(v + 2, 255)));
        }
    }
    return img.save(File, "PNG");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: makedialogframe <program folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/Resources");
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "makedialogframe: cannot create %s\n", qPrintable(folder));
        return 1;
    }
    if (!frame(folder + QStringLiteral("/Frame2.png"))) {
        std::fprintf(stderr, "makedialogframe: cannot write the frame picture\n");
        return 1;
    }
    if (!tile(folder + QStringLiteral("/DialogBackground.png"))) {
        std::fprintf(stderr, "makedialogframe: cannot write the background tile\n");
        return 1;
    }
    return 0;
}
