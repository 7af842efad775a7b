// Makes the pictures of the points-of-interest tab that the program loads
// from beside itself (".\Resources\"):
// - LogoAudio.png, LogoImage.png, LogoSubtitle.png, LogoVideo.png: the
//   media-kind icons of the tracks grid (32 x 32, drawn scaled to 23 x 23);
// - RouteNumbers.png: a strip of 32 tiles of 28 x 24, the numbers 1 to 32
//   on a red tile, the headers of the first route columns;
// - ParentFolder.png: a strip of four 21 x 20 pictures of the parent-folder
//   button (normal, hot, down, disabled);
// - MediaPlayerButtons.png: a strip of 20 x 20 glyphs: play, pause, stop.
//
// Usage: makepoitab <program folder>
#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

// Fills a rounded rectangle with a vertical gradient from top to bottom and outlines it in a
// darker shade of bottom. It leaves that pen and the gradient brush set on the painter, so each
// caller sets its own pen and brush before drawing anything else.
void roundedTile(QPainter &p, const QRectF &r, const QColor &top, const QColor &bottom, qreal radius)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    p.setPen(QPen(bottom.darker(140), 1));
    p.setBrush(g);
    p.drawPath(path);
}

// Draws one 32 x 32 media icon. Kind 0 is a note, 1 a landscape and 2 lines of text; any other
// value falls to the framed play triangle.
bool logo(const QString &file, const QColor &colour, int kind)
{
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The tile spans 1.5 to 30.5, so its 1-pixel outline lands on whole pixels 1 to 31 and leaves
    // one transparent pixel at each edge.
    roundedTile(p, QRectF(1.5, 1.5, 29, 29), colour.lighter(130), colour, 6);
    p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    switch (kind) {
    case 0: {  // a note
        p.drawEllipse(QPointF(11, 22), 4, 3);
        p.drawLine(QPointF(14.5, 22), QPointF(14.5, 8));
        p.drawLine(QPointF(14.5, 8), QPointF(22, 11));
        break;
    }
    case 1: {  // a landscape
        // The brush is still white from above, so it is cleared to keep the frame hollow and then
        // set back to white for the filled hill.
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(7, 8, 18, 16));
        p.setBrush(Qt::white);
        QPolygonF hill;
        hill << QPointF(8, 23) << QPointF(14, 15) << QPointF(18, 19) << QPointF(20, 17) << QPointF(24, 23);
        p.drawPolygon(hill);
        break;
    }
    case 2: {  // lines of text
        // y takes 11, 17 and 23, giving three lines. The last line ends at x 18 instead of 24, so
        // it is shorter like the end of a paragraph.
        for (int y = 11; y <= 23; y += 6)
            p.drawLine(QPointF(8, y), QPointF(y == 23 ? 18 : 24, y));
        break;
    }
    default: {  // a play triangle in a frame
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(6, 8, 20, 16), 2, 2);
        p.setBrush(Qt::white);
        QPolygonF play;
        play << QPointF(13, 12) << QPointF(20, 16) << QPointF(13, 20);
        p.drawPolygon(play);
        break;
    }
    }
    // Painting is ended before the save so that every stroke is in the image.
    p.end();
    return img.save(file, "PNG");
}

// Tile i starts at x = i * 28 + 1.5 and is 25 x 19. For example, i = 2 covers 57.5 to 82.5 and
// shows "3", because the label is i + 1.
bool routeNumbers(const QString &file)
{
    const int w = 28, h = 24;
    QImage img(32 * w, h, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    font.setBold(true);
    p.setFont(font);
    for (int i = 0; i < 32; ++i) {
        const QRectF r(i * w + 1.5, 2.5, w - 3, h - 5);
        roundedTile(p, r, QColor(236, 72, 64), QColor(176, 24, 24), 4);
        // The pen is set back to white here because roundedTile left its dark outline pen active.
        p.setPen(Qt::white);
        p.drawText(r, Qt::AlignCenter, QString::number(i + 1));
    }
    p.end();
    return img.save(file, "PNG");
}

// The four cells run left to right in the order of the colours array. Index 3 is the grey disabled
// look, and the arrow for it is grey too.
bool parentFolder(const QString &file)
{
    const int w = 21, h = 20;
    QImage img(4 * w, h, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colours[4] = {QColor(232, 184, 72), QColor(248, 208, 96), QColor(208, 156, 48), QColor(176, 176, 176)};
    for (int i = 0; i < 4; ++i) {
        // Each cell is offset by i * 21. The folder's corners sit on half pixels so its 1-pixel
        // outline is crisp.
        const qreal x = i * w;
        const QColor c = colours[i];
        p.setPen(QPen(c.darker(150), 1));
        p.setBrush(c);
        QPainterPath folder;
        folder.moveTo(x + 2.5, 5.5);
        folder.lineTo(x + 8.5, 5.5);
        folder.lineTo(x + 10.5, 7.5);
        folder.lineTo(x + 18.5, 7.5);
        folder.lineTo(x + 18.5, 17.5);
        folder.lineTo(x + 2.5, 17.5);
        folder.closeSubpath();
        p.drawPath(folder);
        // An arrow up and to the left: one level up.
        p.setPen(QPen(i == 3 ? QColor(112, 112, 112) : QColor(32, 96, 32), 2, Qt::SolidLine, Qt::RoundCap));
        // The arrow's shaft rises from y 15 to 10 and turns left to x 9. The two strokes that
        // follow form the head, going back to (11, 8) and (11, 12).
        p.drawLine(QPointF(x + 14, 15), QPointF(x + 14, 10));
        p.drawLine(QPointF(x + 14, 10), QPointF(x + 9, 10));
        p.drawLine(QPointF(x + 9, 10), QPointF(x + 11, 8));
        p.drawLine(QPointF(x + 9, 10), QPointF(x + 11, 12));
    }
    p.end();
    return img.save(file, "PNG");
}

// The image holds three 20-pixel cells with no outline pen. Play sits at 0, the two pause bars at
// x 24 and 32 of the second cell, and the 12 x 12 stop square at x 44.
bool playerButtons(const QString &file)
{
    const int s = 20;
    QImage img(3 * s, s, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 120, 40));
    QPolygonF play;
    play << QPointF(5, 3) << QPointF(17, 10) << QPointF(5, 17);
    p.drawPolygon(play);
    p.setBrush(QColor(40, 64, 140));
    p.drawRect(QRectF(s + 4, 3, 4, 14));
    p.drawRect(QRectF(s + 12, 3, 4, 14));
    p.setBrush(QColor(150, 32, 32));
    p.drawRect(QRectF(2 * s + 4, 4, 12, 12));
    p.end();
    return img.save(file, "PNG");
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: makepoitab <program folder>\n");
        return 2;
    }
    // Text needs the font database of an application object.
    QGuiApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/Resources");
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "makepoitab: cannot create %s\n", qPrintable(folder));
        return 1;
    }
    // The && chain stops at the first save that fails, so the files after it are not written. The
    // kind numbers 0 to 3 match the cases of logo's switch.
    const bool ok = logo(folder + QStringLiteral("/LogoAudio.png"), QColor(40, 150, 60), 0) &&
                    logo(folder + QStringLiteral("/LogoImage.png"), QColor(200, 120, 30), 1) &&
                    logo(folder + QStringLiteral("/LogoSubtitle.png"), QColor(90, 90, 180), 2) &&
                    logo(folder + QStringLiteral("/LogoVideo.png"), QColor(180, 40, 60), 3) &&
                    routeNumbers(folder + QStringLiteral("/RouteNumbers.png")) &&
                    parentFolder(folder + QStringLiteral("/ParentFolder.png")) &&
                    playerButtons(folder + QStringLiteral("/MediaPlayerButtons.png"));
    if (!ok) {
        std::fprintf(stderr, "makepoitab: cannot write the pictures\n");
        return 1;
    }
    return 0;
}
