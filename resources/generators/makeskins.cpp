// Makes the pictures and sounds of the message box that the program loads
// from beside itself: the skinned button pictures (nine 105 x 30 state
// bands stacked: normal, hover, pressed, the same three selected, disabled,
// focus mark, focus mark pressed) in the colour of each kind of message,
// and the message and click sounds (short tones, 16-bit mono PCM).
//
// Usage: makeskins <program folder>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

const int kWidth = 105, kBand = 30;

// Band index of a button of colour base. The caption is white (the
// button's font) on the normal, hover, selected and disabled bands, and
// black (the pressed caption's font) on the light pressed bands.
void band(QPainter &p, int index, QColor base)
{
    const QRectF r(1.5, index * kBand + 1.5, kWidth - 3, kBand - 3);
    QPainterPath path;
    path.addRoundedRect(r, 7, 7);
    if (index >= 7) {
        // Focus marks: a dotted outline just inside the edge, light over
        // the normal band, dark over the pressed one.
        p.setPen(QPen(index == 7 ? QColor(255, 255, 255, 200) : base.darker(200), 1.2, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(1.5, 1.5, -1.5, -1.5), 6, 6);
        return;
    }
    const int state = index % 3;
    const bool selected = index >= 3 && index < 6;
    QColor c = index == 6 ? QColor(96, 96, 96) : base;
    if (index < 6 && state == 1)
        c = c.lighter(108);
    if (selected)
        c = c.darker(118);
    QColor top = c.lighter(110), bottom = c.darker(115), edge = c.darker(170);
    if (index < 6 && state == 2) {
        // Pressed: the colour washed out nearly to white.
        const auto wash = [](QColor k, double keep) {
            return QColor(int(255 - (255 - k.red()) * keep), int(255 - (255 - k.green()) * keep),
                          int(255 - (255 - k.blue()) * keep));
        };
        top = wash(c, selected ? 0.24 : 0.14);
        bottom = wash(c, selected ? 0.34 : 0.24);
        edge = wash(c, 0.7);
    }
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(QPen(edge, 1.2));
    p.setBrush(g);
    p.drawPath(path);
}

bool button(const QString &file, QColor base)
{
    QImage img(kWidth, kBand * 9, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 9; ++i)
        band(p, i, base);
    p.end();
    return img.save(file, "PNG");
}

void put16(std::string &s, uint16_t v)
{
    s += char(v & 0xFF);
    s += char(v >> 8);
}
void put32(std::string &s, uint32_t v)
{
    put16(s, uint16_t(v & 0xFFFF));
    put16(s, uint16_t(v >> 16));
}

// Tones one after the other, each with a short fade in and out.
bool wave(const std::string &file, const std::vector<std::pair<double, double>> &tones, double volume)
{
    const int rate = 22050;
    std::vector<int16_t> samples;
    for (const auto &[freq, seconds] : tones) {
        const int n = int(rate * seconds);
        for (int i = 0; i < n; ++i) {
            const double env = std::min({1.0, i / (rate * 0.005), (n - i) / (rate * 0.03)});
            samples.push_back(int16_t(32767 * volume * env * std::sin(2 * M_PI * freq * i / rate)));
        }
    }
    std::string s = "RIFF";
    put32(s, uint32_t(36 + samples.size() * 2));
    s += "WAVEfmt ";
    put32(s, 16);
    put16(s, 1);
    put16(s, 1);
    put32(s, rate);
    put32(s, rate * 2);
    put16(s, 2);
    put16(s, 16);
    s += "data";
    put32(s, uint32_t(samples.size() * 2));
    for (int16_t v : samples)
        put16(s, uint16_t(v));
    std::ofstream out(file, std::ios::binary);
    out.write(s.data(), std::streamsize(s.size()));
    return bool(out);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: makeskins <program folder>\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(root + "/Resources");
    QDir().mkpath(root + "/Sounds");
    bool ok = button(root + "/Resources/CalyraMessageBoxButtonOk.png", QColor(34, 112, 40)) &&
              button(root + "/Resources/CalyraMessageBoxButtonQuestion.png", QColor(30, 90, 160)) &&
              button(root + "/Resources/CalyraMessageBoxButtonWarning.png", QColor(164, 78, 0)) &&
              button(root + "/Resources/CalyraMessageBoxButtonError.png", QColor(172, 32, 32));
    const std::string sounds = std::string(argv[1]) + "/Sounds/";
    ok = ok && wave(sounds + "Message.wav", {{660, 0.09}, {880, 0.16}}, 0.35) &&
         wave(sounds + "Click.wav", {{1800, 0.025}}, 0.25);
    if (!ok)
        std::fprintf(stderr, "makeskins: cannot write into %s\n", argv[1]);
    return ok ? 0 : 1;
}
