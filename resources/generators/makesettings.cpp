// Makes the pictures of the settings tab that the program loads from beside
// itself:
//   Resources/CalyraManagerFlatButton.png   the flat skinned button, nine
//                                           state images stacked (107 x 25 each)
//   Resources/Parameters/small_<Name>.bmp   24 x 24 icon of each setting item
//   Resources/Parameters/large_<Name>.bmp   128 x 128 picture of each item
//   Resources/RemoteSensingRF.png           the remote-sensing editor's two
//   Resources/RemoteSensingIR.png           pictures (radio and infrared)
//
// Usage: makesettings <program folder>
#include "buttonbands.h"

#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cstdio>

namespace {

struct Item {
    const char *name;
    const char *category;  // decides the colour
    const char16_t *glyph;
};

// Every item of the settings table, with the root's fall-back "General".
const Item kItems[] = {
    {"General", "General", u"\u2699"},
    {"Audio", "Audio", u"\u266B"},
    {"Volume", "Audio", u"\u25E2"},
    {"Loud-speaker", "Audio", u"\u266A"},
    {"Headphones", "Audio", u"\u03A9"},
    {"Display", "Display", u"\u25AD"},
    {"Custom Logo", "Display", u"\u2605"},
    {"Contrast", "Display", u"\u25D0"},
    {"Monochrome", "Display", u"\u25A3"},
    {"Scrolling speed", "Display", u"\u21C6"},
    {"Energy", "Energy", u"\u26A1"},
    {"Backlight", "Energy", u"\u2600"},
    {"Auto Shut Off", "Energy", u"\u263E"},
    {"OutOfChargerPowerStateMode", "Energy", u"\u2301"},
    {"Keyboard", "Keyboard", u"\u2328"},
    {"Keys mapping", "Keyboard", u"\u2318"},
    {"Locking", "Keyboard", u"\u2297"},
    {"PreventPowerOff", "Keyboard", u"\u2611"},
    {"Playback", "Playback", u"\u25B6"},
    {"Auto-play", "Playback", u"\u25B7"},
    {"Continue", "Playback", u"\u21E5"},
    {"Repeat", "Playback", u"\u21BB"},
    {"Main-stream", "Playback", u"\u224B"},
    {"Remote Sensing", "Remote", u"\u25C9"},
    {"Remote Sensing parameters", "Remote", u"\u25CE"},
    {"Anti-Theft", "Remote", u"\u26A0"},
    {"TriggerType", "Remote", u"\u21AF"},
    {"SMPTE", "Remote", u"\u25F7"},
    {"Group", "Remote", u"\u2637"},
};

QColor categoryColour(const QString &category)
{
    if (category == "Audio")
        return QColor(52, 128, 214);
    if (category == "Display")
        return QColor(140, 84, 200);
    if (category == "Energy")
        return QColor(230, 150, 30);
    if (category == "Keyboard")
        return QColor(70, 160, 90);
    if (category == "Playback")
        return QColor(215, 70, 70);
    if (category == "Remote")
        return QColor(30, 160, 170);
    return QColor(100, 110, 125);
}

// A rounded tile in the category's colour with the item's sign, on white
// (the lists keep no mask).
QImage icon(int size, const Item &item)
{
    QImage img(size, size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QColor c = categoryColour(QString::fromLatin1(item.category));
    const qreal m = size / 16.0;
    const QRectF r(m, m, size - 2 * m, size - 2 * m);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, c.lighter(135));
    g.setColorAt(1, c.darker(115));
    p.setPen(QPen(c.darker(140), std::max(1.0, size / 48.0)));
    p.setBrush(g);
    p.drawRoundedRect(r, size / 5.0, size / 5.0);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(int(size * 0.62));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, QString::fromUtf16(item.glyph));
    p.end();
    return img;
}

// A hand-held player seen from the front, at (x, y) with height h.
void player(QPainter &p, qreal x, qreal y, qreal h)
{
    const qreal w = h * 0.48;
    QLinearGradient g(QPointF(x, y), QPointF(x + w, y));
    g.setColorAt(0, QColor(70, 74, 82));
    g.setColorAt(1, QColor(36, 38, 44));
    p.setPen(QPen(QColor(20, 20, 24), 1.5));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(x, y, w, h), w * 0.22, w * 0.22);
    // Screen and keypad.
    p.setBrush(QColor(160, 200, 230));
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(x + w * 0.15, y + h * 0.1, w * 0.7, h * 0.3));
    p.setBrush(QColor(200, 200, 205));
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col)
            p.drawEllipse(QRectF(x + w * (0.17 + col * 0.24), y + h * (0.48 + row * 0.12), w * 0.16, h * 0.07));
}

bool remoteSensing(const QString &File, int Width, bool Infrared)
{
    QImage img(Width, 128, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // A beacon on the left sends to the player on the right.
    const QRectF beacon(22, 44, 40, 40);
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    p.setBrush(Infrared ? QColor(190, 40, 40) : QColor(40, 110, 200));
    p.drawRoundedRect(beacon, 8, 8);
    p.setBrush(Qt::white);
    p.drawEllipse(beacon.center(), 6, 6);
    const QPointF from(beacon.right() + 6, beacon.center().y());
    if (Infrared) {
        // A widening red beam.
        QLinearGradient g(from, QPointF(Width - 80, from.y()));
        g.setColorAt(0, QColor(230, 40, 40, 220));
        g.setColorAt(1, QColor(230, 40, 40, 40));
        QPainterPath beam;
        beam.moveTo(from + QPointF(0, -4));
        beam.lineTo(QPointF(Width - 80, from.y() - 22));
        beam.lineTo(QPointF(Width - 80, from.y() + 22));
        beam.lineTo(from + QPointF(0, 4));
        beam.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawPath(beam);
    } else {
        // Radio waves.
        p.setBrush(Qt::NoBrush);
        for (int i = 1; i <= 4; ++i) {
            const qreal rad = 16.0 * i;
            p.setPen(QPen(QColor(40, 110, 200, 240 - i * 40), 3));
            p.drawArc(QRectF(from.x() - rad, from.y() - rad, 2 * rad, 2 * rad), -45 * 16, 90 * 16);
        }
    }
    player(p, Width - 70, 10, 108);
    p.end();
    return img.save(File, "PNG");
}

// The flat button: nine bands of 107 x 25 (normal, hover, pressed, the same
// three selected, disabled, and two focus overlays), the size of the
// smallest flat buttons; larger ones stretch it. Captions are white on the
// dark bands and black (the pressed caption's font) on the light pressed
// bands.
bool flatButton(const QString &File)
{
    const QColor slate(30, 38, 56), red(96, 20, 20);
    const ButtonBandLook looks[7] = {
        {QColor(70, 90, 124), QColor(48, 64, 94), slate},                       // normal
        {QColor(84, 106, 144), QColor(58, 76, 110), slate},                     // hover
        {QColor(228, 232, 238), QColor(200, 206, 216), QColor(140, 148, 160)},  // pressed
        {QColor(172, 50, 50), QColor(140, 36, 36), red},                        // selected
        {QColor(182, 58, 58), QColor(148, 42, 42), red},                        // selected, hover
        {QColor(248, 220, 220), QColor(228, 192, 192), QColor(176, 120, 120)},  // selected, pressed
        {QColor(112, 112, 112), QColor(104, 104, 104), QColor(90, 90, 90)},     // disabled
    };
    // The focus frames: light over the dark bands, dark over the pressed ones.
    return ButtonBands(107, 25, looks, 4, QColor(255, 255, 255, 200), QColor(30, 38, 56, 220)).save(File, "PNG");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: makesettings <program folder>\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    const QString resources = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/Resources");
    const QString parameters = resources + QStringLiteral("/Parameters");
    if (!QDir().mkpath(parameters)) {
        std::fprintf(stderr, "makesettings: cannot create %s\n", qPrintable(parameters));
        return 1;
    }
    bool ok = flatButton(resources + QStringLiteral("/CalyraManagerFlatButton.png"));
    ok = remoteSensing(resources + QStringLiteral("/RemoteSensingRF.png"), 231, false) && ok;
    ok = remoteSensing(resources + QStringLiteral("/RemoteSensingIR.png"), 233, true) && ok;
    for (const Item &item : kItems) {
        const QString name = QString::fromLatin1(item.name);
        ok = icon(24, item).save(parameters + QStringLiteral("/small_") + name + QStringLiteral(".bmp"), "BMP") && ok;
        ok = icon(128, item).save(parameters + QStringLiteral("/large_") + name + QStringLiteral(".bmp"), "BMP") && ok;
    }
    if (!ok) {
        std::fprintf(stderr, "makesettings: cannot write a picture\n");
        return 1;
    }
    return 0;
}
