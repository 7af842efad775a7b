// Makes the pictures of the summary tab and of the product-model dialog:
//   Resources/SummaryBanner.png         1275 x 128, the summary's banner: a
//                                       light ground (the project name is
//                                       written over it in navy) with soft
//                                       waves, stretched across the tab
//   Resources/CalyraManagerButton.png   the dialogs' push button, nine
//                                       129 x 31 states stacked (normal,
//                                       hover, pressed, the same selected,
//                                       disabled, two focus overlays)
//   Resources/Product<Model>.png and Resources/Product<Model>Selected.png
//                                       158 x 158, one player of each model
//                                       (Vardo, Korvel, Tasko, Wisp), plain
//                                       and highlighted, on a clear ground
// Usage: calyra_makesummary <output folder>
#include "buttonbands.h"

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>

namespace {

QImage banner()
{
    QImage image(1275, 128, QImage::Format_ARGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient ground(0, 0, 0, 128);
    ground.setColorAt(0, QColor(236, 242, 252));
    ground.setColorAt(1, QColor(206, 220, 242));
    p.fillRect(image.rect(), ground);
    // Two soft waves along the bottom.
    for (int k = 0; k < 2; ++k) {
        QPainterPath wave;
        const double base = 96 + 14 * k;
        wave.moveTo(0, base);
        for (int x = 0; x <= 1275; x += 25) {
            const double phase = (x / 1275.0) * 6.283 * (1.5 + k) + k;
            wave.lineTo(x, base + 10 * std::sin(phase));
        }
        wave.lineTo(1275, 128);
        wave.lineTo(0, 128);
        wave.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(k == 0 ? QColor(150, 170, 215, 90) : QColor(83, 36, 140, 60));
        p.drawPath(wave);
    }
    // A thin line under the banner.
    p.fillRect(QRect(0, 126, 1275, 2), QColor(83, 36, 140));
    return image;
}

QImage button()
{
    // White captions on the dark bands, black (the pressed caption's font)
    // on the light pressed ones.
    const QColor purple(50, 20, 90), plum(80, 16, 56);
    const ButtonBandLook looks[7] = {
        {QColor(100, 58, 156), QColor(74, 36, 122), purple},                    // normal
        {QColor(108, 64, 166), QColor(80, 40, 132), purple},                    // hover
        {QColor(238, 232, 248), QColor(214, 202, 236), QColor(150, 130, 190)},  // pressed
        {QColor(138, 36, 102), QColor(112, 24, 82), plum},                      // selected
        {QColor(146, 40, 108), QColor(118, 28, 88), plum},                      // selected, hover
        {QColor(248, 228, 240), QColor(232, 202, 222), QColor(170, 120, 150)},  // selected, pressed
        {QColor(86, 86, 90), QColor(76, 76, 80), QColor(60, 60, 64)},           // disabled
    };
    // The focus frames: light over the dark bands, dark over the pressed ones.
    return ButtonBands(129, 31, looks, 6, QColor(255, 255, 255, 200), QColor(50, 20, 90, 200));
}

// One player of a model: Shape 0 tall with a keypad, 1 wide with a large
// screen, 2 compact round, 3 slim with a wheel.
QImage product(int Shape, bool Selected)
{
    QImage image(158, 158, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (Selected) {
        QRadialGradient glow(79, 79, 80);
        glow.setColorAt(0, QColor(196, 178, 226));
        glow.setColorAt(1, QColor(255, 255, 255, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(QRectF(0, 0, 158, 158));
    }
    const QColor bodyTop = Selected ? QColor(120, 72, 180) : QColor(104, 114, 134);
    const QColor bodyBottom = Selected ? QColor(62, 24, 110) : QColor(50, 58, 74);
    QRectF body, screen;
    switch (Shape) {
    case 0:
        body = QRectF(49, 12, 60, 134);
        screen = QRectF(57, 24, 44, 38);
        break;
    case 1:
        body = QRectF(24, 34, 110, 90);
        screen = QRectF(36, 44, 62, 50);
        break;
    case 2:
        body = QRectF(34, 34, 90, 90);
        screen = QRectF(56, 50, 46, 30);
        break;
    default:
        body = QRectF(56, 8, 46, 142);
        screen = QRectF(62, 18, 34, 56);
        break;
    }
    QLinearGradient g(0, body.top(), 0, body.bottom());
    g.setColorAt(0, bodyTop);
    g.setColorAt(1, bodyBottom);
    p.setPen(QPen(QColor(30, 30, 40), 1.5));
    p.setBrush(g);
    if (Shape == 2)
        p.drawEllipse(body);
    else
        p.drawRoundedRect(body, 14, 14);
    p.setBrush(QColor(200, 222, 190));
    p.setPen(QPen(QColor(20, 24, 30), 2));
    p.drawRoundedRect(screen, 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 232, 240));
    if (Shape == 0) {
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 3; ++col)
                p.drawEllipse(QRectF(60 + col * 14, 74 + row * 16, 10, 10));
    } else if (Shape == 1) {
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 2; ++col)
                p.drawEllipse(QRectF(104 + col * 13, 48 + row * 16, 10, 10));
    } else if (Shape == 2) {
        p.drawEllipse(QRectF(68, 88, 22, 22));
    } else {
        p.drawEllipse(QRectF(63, 92, 32, 32));
        p.setBrush(bodyBottom);
        p.drawEllipse(QRectF(72, 101, 14, 14));
    }
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    QGuiApplication app(argc, argv);
    const QString resources = QString::fromLocal8Bit(argv[1]) + "/Resources";
    if (!QDir().mkpath(resources)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(resources));
        return 1;
    }
    bool ok = banner().save(resources + "/SummaryBanner.png");
    ok = button().save(resources + "/CalyraManagerButton.png") && ok;
    const char *models[4] = {"Vardo", "Korvel", "Tasko", "Wisp"};
    for (int i = 0; i < 4; ++i) {
        const QString name = resources + "/Product" + models[i];
        ok = product(i, false).save(name + ".png") && ok;
        ok = product(i, true).save(name + "Selected.png") && ok;
    }
    if (!ok) {
        std::fprintf(stderr, "cannot write the summary pictures\n");
        return 1;
    }
    return 0;
}
