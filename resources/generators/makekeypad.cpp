// Makes the two keypad pictures of the key-map editor: the player's front
// with its screen and keys, plain and with every key lit. The pictures
// differ only inside the keys' hot spots.
//
// Usage: calyra_makekeypad <program folder>
#include "../../settings/keypadlayout.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

QImage Body()
{
    QImage image(keypad::PictureWidth, keypad::PictureHeight, QImage::Format_RGB32);
    image.fill(QColor(255, 255, 255));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The case, rounded, with a darker rim.
    QPainterPath body;
    body.addRoundedRect(QRectF(24.5, 4.5, 111, 239), 26, 26);
    p.fillPath(body, QColor(70, 74, 82));
    p.setPen(QPen(QColor(40, 42, 48), 1.5));
    p.drawPath(body);
    // The screen.
    p.setPen(QPen(QColor(30, 30, 30), 1));
    p.setBrush(QColor(28, 34, 30));
    p.drawRoundedRect(QRectF(38.5, 22.5, 83, 104), 4, 4);
    p.setBrush(QColor(150, 178, 140));
    p.drawRect(QRectF(44.5, 28.5, 71, 92));
    // The keypad area.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(58, 61, 68));
    p.drawRoundedRect(QRectF(34, 137, 92, 102), 10, 10);
    return image;
}

void DrawKeys(QImage &image, bool lit)
{
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font("DejaVu Sans");
    font.setPixelSize(9);
    font.setBold(true);
    p.setFont(font);
    for (int s = 0; s < keypad::SlotCount; ++s) {
        const keypad::THotSpot &h = keypad::KeyHotSpots[s];
        if (h.Left < 0)
            continue;
        const QRect spot(h.Left, h.Top, h.Width, h.Height);
        p.setClipRect(spot);
        p.setPen(QPen(lit ? QColor(150, 70, 0) : QColor(25, 25, 28), 1));
        p.setBrush(lit ? QColor(255, 160, 40) : QColor(205, 208, 214));
        p.drawRoundedRect(QRectF(spot).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        p.setPen(lit ? QColor(60, 20, 0) : QColor(40, 42, 48));
        p.drawText(spot, Qt::AlignCenter, QString::fromLatin1(keypad::KeyLabels[s]));
    }
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <program folder>\n", argv[0]);
        return 2;
    }
    QGuiApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]) + "/Resources";
    QDir().mkpath(folder);
    QImage plain = Body();
    QImage lit = plain;
    DrawKeys(plain, false);
    DrawKeys(lit, true);
    if (!plain.save(folder + "/KeyboardMapWisp.png") || !lit.save(folder + "/KeyboardMapWispHighlight.png")) {
        std::fprintf(stderr, "cannot write the keypad pictures into %s\n", qPrintable(folder));
        return 1;
    }
    return 0;
}
