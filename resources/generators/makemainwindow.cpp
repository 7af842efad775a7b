// Makes the pictures of the main window that the program loads from beside
// itself: the status bar's ground (".\Resources\StatusBar.png"), a dark
// band with rounded ends that the window stretches in its middle third; the
// material of the painted frame in its design sizes (title 485 x 80, the top
// bar's three parts 127, 55 and 205 x 23 in an active and a disabled look),
// the four product watermarks (149 x 120), the tray icon, the six caption
// buttons as strips of nine stacked states, and the menu popup's tile.
//
// Usage: makemainwindow <program folder>
#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QPolygonF>
#include <QRadialGradient>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>
#include <string>

namespace {

bool statusBar(const QString &File)
{
    const int width = 48, height = 28;
    QImage img(width, height, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0.5, 0.5, width - 1, height - 1);
    QPainterPath path;
    path.addRoundedRect(r, 5, 5);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(96, 96, 96));
    g.setColorAt(0.45, QColor(66, 66, 66));
    g.setColorAt(1, QColor(40, 40, 40));
    p.setPen(QPen(QColor(24, 24, 24), 1));
    p.setBrush(g);
    p.drawPath(path);
    // A thin light line under the top edge.
    p.setPen(QPen(QColor(255, 255, 255, 60), 1));
    p.drawLine(QPointF(5, 1.5), QPointF(width - 5, 1.5));
    p.end();
    return img.save(File, "PNG");
}

// Pictures are drawn with antialiasing on an ARGB image and saved as PNG.
struct Picture {
    QImage img;
    QPainter p;
    Picture(int w, int h) : img(w, h, QImage::Format_ARGB32)
    {
        img.fill(Qt::transparent);
        p.begin(&img);
        p.setRenderHint(QPainter::Antialiasing);
    }
    bool save(const QString &File)
    {
        p.end();
        return img.save(File, "PNG");
    }
};

// The red of the active frame and the grey of the inactive one.
QColor frameColour(bool Active)
{
    return Active ? QColor(184, 54, 54) : QColor(119, 119, 119);
}

bool title(const QString &File)
{
    Picture pic(485, 80);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(34);
    f.setBold(true);
    pic.p.setFont(f);
    pic.p.setPen(QColor(184, 54, 54));
    pic.p.drawText(QRect(0, 0, 485, 80), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Calyra Manager"));
    return pic.save(File);
}

// One part of the top bar: a band whose lower edge meets the work area.
bool topBarPart(const QString &File, int Width, bool Active, int Kind)
{
    Picture pic(Width, 23);
    const QColor base = frameColour(Active);
    QLinearGradient g(0, 0, 0, 23);
    g.setColorAt(0, base.lighter(135));
    g.setColorAt(1, base.darker(115));
    QPainterPath path;
    if (Kind == 0) {
        // The start: a slanted left end.
        path.moveTo(0, 23);
        path.cubicTo(10, 23, 12, 2, 24, 2);
        path.lineTo(Width, 2);
        path.lineTo(Width, 23);
    } else if (Kind == 1) {
        path.addRect(0, 2, Width, 21);
    } else {
        // The end: a rounded right end with a light line.
        path.moveTo(0, 2);
        path.lineTo(Width - 12, 2);
        path.quadTo(Width, 2, Width, 14);
        path.lineTo(Width, 23);
        path.lineTo(0, 23);
    }
    pic.p.fillPath(path, g);
    pic.p.setPen(QPen(QColor(255, 255, 255, 90), 1));
    pic.p.drawLine(QPointF(Kind == 0 ? 24 : 0, 3.5), QPointF(Kind == 2 ? Width - 12 : Width, 3.5));
    return pic.save(File);
}

// A product's watermark: a soft emblem, different for each product.
bool watermark(const QString &File, int Product)
{
    Picture pic(149, 120);
    QRadialGradient g(40, 40, 90);
    g.setColorAt(0, QColor(184, 54, 54, 70));
    g.setColorAt(1, QColor(184, 54, 54, 0));
    pic.p.setBrush(g);
    pic.p.setPen(Qt::NoPen);
    pic.p.drawEllipse(QPointF(40, 40), 90, 90);
    pic.p.setPen(QPen(QColor(184, 54, 54, 120), 3));
    pic.p.setBrush(Qt::NoBrush);
    // One to four arcs: the product's own mark.
    const int arcs = Product == 1 ? 1 : Product == 3 ? 3 : Product == 5 ? 4 : 2;
    for (int i = 0; i < arcs; ++i) {
        const int r = 14 + i * 10;
        pic.p.drawArc(QRectF(40 - r, 40 - r, 2 * r, 2 * r), 30 * 16, 210 * 16);
    }
    pic.p.setBrush(QColor(184, 54, 54, 150));
    pic.p.setPen(Qt::NoPen);
    pic.p.drawEllipse(QPointF(40, 40), 6, 6);
    return pic.save(File);
}

bool trayIcon(const QString &File)
{
    Picture pic(32, 32);
    pic.p.setBrush(QColor(184, 54, 54));
    pic.p.setPen(QPen(QColor(120, 30, 30), 1.5));
    pic.p.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
    pic.p.setPen(QPen(Qt::white, 3));
    pic.p.setBrush(Qt::NoBrush);
    pic.p.drawArc(QRectF(8, 8, 16, 16), 40 * 16, 280 * 16);
    return pic.save(File);
}

// A caption button as nine stacked W x H states (24 x 24 unless told):
// normal, hover, pressed, the same three selected, disabled and two (empty)
// focus overlays. Symbol draws the button's sign into one cell.
bool captionStrip(const QString &File, const std::function<void(QPainter &)> &Symbol, int W = 24, int H = 24)
{
    Picture pic(W, H * 9);
    for (int band = 0; band < 7; ++band) {
        pic.p.save();
        pic.p.translate(0, band * H);
        const bool disabled = band == 6;
        const bool hover = band == 1 || band == 4;
        const bool pressed = band == 2 || band == 5;
        QColor face = disabled ? QColor(150, 150, 150) : QColor(184, 54, 54);
        if (hover)
            face = face.lighter(125);
        if (pressed)
            face = face.darker(125);
        QLinearGradient g(0, 0, 0, H);
        g.setColorAt(0, face.lighter(130));
        g.setColorAt(1, face.darker(110));
        pic.p.setBrush(g);
        pic.p.setPen(QPen(face.darker(160), 1));
        pic.p.drawRoundedRect(QRectF(0.5, 0.5, W - 1, H - 1), 5, 5);
        pic.p.setPen(QPen(disabled ? QColor(225, 225, 225) : Qt::white, 2, Qt::SolidLine, Qt::RoundCap,
                          Qt::RoundJoin));
        pic.p.setBrush(Qt::NoBrush);
        Symbol(pic.p);
        pic.p.restore();
    }
    return pic.save(File);
}

// The menu popup's background tile: a pale ground with faint diagonal lines.
bool popupTile(const QString &File)
{
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(QColor(248, 248, 255));
    QPainter p(&img);
    p.setPen(QColor(236, 236, 246));
    for (int i = -32; i < 32; i += 8)
        p.drawLine(i, 32, i + 32, 0);
    p.end();
    return img.save(File, "PNG");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: makemainwindow <program folder>\n");
        return 2;
    }
    // Text needs the fonts of a GUI application (offscreen is enough).
    QGuiApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/Resources");
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "makemainwindow: cannot create %s\n", qPrintable(folder));
        return 1;
    }
    const auto at = [&folder](const char *Name) { return folder + QStringLiteral("/") + QString::fromLatin1(Name); };
    bool ok = statusBar(at("StatusBar.png")) && title(at("MainTitle.png"));
    for (bool active : {true, false}) {
        const char *suffix = active ? "" : "Disabled";
        ok = ok && topBarPart(at((std::string("MainTopBar") + suffix + ".png").c_str()), 127, active, 0);
        ok = ok && topBarPart(at((std::string("MainTopBarPadding") + suffix + ".png").c_str()), 55, active, 1);
        ok = ok && topBarPart(at((std::string("MainTopBarRight") + suffix + ".png").c_str()), 205, active, 2);
    }
    ok = ok && watermark(at("WatermarkVardo.png"), 1) && watermark(at("WatermarkKorvel.png"), 2) &&
         watermark(at("WatermarkTasko.png"), 3) && watermark(at("WatermarkWisp.png"), 5) &&
         trayIcon(at("MainTrayIcon.png")) && popupTile(at("PopupBackground.png"));
    ok = ok && captionStrip(at("CaptionClose.png"), [](QPainter &p) {
        p.drawLine(QPointF(8, 8), QPointF(16, 16));
        p.drawLine(QPointF(16, 8), QPointF(8, 16));
    });
    ok = ok && captionStrip(at("CaptionMaximize.png"), [](QPainter &p) { p.drawRect(QRectF(7, 7, 10, 10)); });
    ok = ok && captionStrip(at("CaptionRestore.png"), [](QPainter &p) {
        p.drawRect(QRectF(6, 10, 8, 8));
        p.drawPolyline(QPolygonF({QPointF(10, 10), QPointF(10, 6), QPointF(18, 6), QPointF(18, 14), QPointF(14, 14)}));
    });
    ok = ok && captionStrip(at("CaptionMinimize.png"), [](QPainter &p) { p.drawLine(QPointF(7, 16), QPointF(17, 16)); });
    ok = ok && captionStrip(at("CaptionSendToTray.png"), [](QPainter &p) {
        p.drawLine(QPointF(12, 6), QPointF(12, 14));
        p.drawPolyline(QPolygonF({QPointF(8, 11), QPointF(12, 15), QPointF(16, 11)}));
        p.drawLine(QPointF(7, 18), QPointF(17, 18));
    });
    ok = ok && captionStrip(at("CaptionTransparent.png"), [](QPainter &p) {
        p.drawEllipse(QPointF(12, 12), 5.5, 5.5);
        p.setBrush(Qt::white);
        p.drawPie(QRectF(6.5, 6.5, 11, 11), 90 * 16, 180 * 16);
    });
    // The tab strip's scroll buttons (20 x 22): a filled arrow each way.
    auto arrow = [](bool Left) {
        return [Left](QPainter &p) {
            p.setBrush(p.pen().color());
            p.setPen(Qt::NoPen);
            const qreal tip = Left ? 6 : 14, back = Left ? 13 : 7;
            p.drawPolygon(QPolygonF({QPointF(tip, 11), QPointF(back, 5), QPointF(back, 17)}));
        };
    };
    ok = ok && captionStrip(at("TabScrollLeft.png"), arrow(true), 20, 22);
    ok = ok && captionStrip(at("TabScrollRight.png"), arrow(false), 20, 22);
    if (!ok) {
        std::fprintf(stderr, "makemainwindow: cannot write the main window's pictures\n");
        return 1;
    }
    return 0;
}
