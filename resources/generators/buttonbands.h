// The state bands of a plain skinned-button picture, for the generators that
// make one: seven rounded boxes with a vertical gradient and a border
// (normal, hover, pressed, the same three selected, disabled) and two dotted
// focus frames just inside the edge, stacked from the top.
#pragma once

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

struct ButtonBandLook {
    QColor top, bottom, border;
};

// A picture of nine Width x Height bands. The first focus frame goes over
// the normal band, the second over the pressed one.
inline QImage ButtonBands(int Width, int Height, const ButtonBandLook (&Looks)[7], qreal Radius, QColor Focus,
                          QColor PressedFocus)
{
    QImage img(Width, Height * 9, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 7; ++i) {
        const QRectF r(0.5, i * Height + 0.5, Width - 1, Height - 1);
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, Looks[i].top);
        g.setColorAt(1, Looks[i].bottom);
        p.setPen(QPen(Looks[i].border, 1));
        p.setBrush(g);
        p.drawRoundedRect(r, Radius, Radius);
    }
    for (int i = 7; i < 9; ++i) {
        p.setPen(QPen(i == 7 ? Focus : PressedFocus, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(2.5, i * Height + 2.5, Width - 5, Height - 5), Radius - 1, Radius - 1);
    }
    p.end();
    return img;
}
