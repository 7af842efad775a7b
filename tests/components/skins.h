// Skin pictures made by the tests: nine bands of distinct colours, with
// transparent columns where the hit test should miss.
#pragma once

#include "platform/vcl/controls.h"

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QWidget>

#include <string>

namespace skins {

// Band n is filled with BandColor(n); in every band the first `clearColumns`
// columns are fully transparent and column 5 is half transparent (alpha 100).
inline QColor BandColor(int n) { return QColor(20 + n * 25, 200 - n * 20, 40 + n * 10); }

inline std::string NineBandPng(const std::string &path, int w, int h, int clearColumns = 3)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    int band = h / 9;
    for (int y = 0; y < h; ++y) {
        int n = band > 0 ? std::min(8, y / band) : 0;
        for (int x = 0; x < w; ++x) {
            QColor c = BandColor(n);
            if (x < clearColumns)
                c.setAlpha(0);
            else if (x == 5)
                c.setAlpha(100);
            img.setPixelColor(x, y, c);
        }
    }
    img.save(QString::fromStdString(path), "PNG");
    return path;
}

inline void Mouse(TWinControl *c, QEvent::Type type, int x, int y, Qt::MouseButtons buttons = Qt::NoButton,
                  Qt::MouseButton button = Qt::NoButton, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget *w = c->Widget();
    QPointF local(x, y);
    QMouseEvent e(type, local, w->mapToGlobal(local), button, buttons, mods);
    QCoreApplication::sendEvent(w, &e);
}

inline void Key(TWinControl *c, QEvent::Type type, int key, const QString &text = {}, bool repeat = false,
                Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent e(type, key, mods, text, repeat);
    QCoreApplication::sendEvent(c->Widget(), &e);
}

inline bool SameColor(QColor a, QColor b, int tolerance = 2)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace skins
