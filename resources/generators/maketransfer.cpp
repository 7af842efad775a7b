// Makes the pictures of the transfer tab and of the card dialog that the
// program loads from beside itself: the large arrow send button (nine state
// bands of 75 x 73) and a memory card and a player, each also greyed.
//
// Usage: maketransfer <program folder>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

// Makes the disabled look by replacing each pixel with a light grey while keeping its alpha, so
// the clear ground stays clear.
QImage grey(const QImage &img)
{
    // Converting to ARGB32 first lets each scan line be read as one QRgb per pixel, whatever
    // format the source had.
    QImage g = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < g.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(g.scanLine(y));
        for (int x = 0; x < g.width(); ++x) {
            // Squeezes brightness into 150..235: gray 0 gives 150 and gray 255 gives 150 + 85 =
            // 235, so the result is pale and low in contrast.
            const int v = 150 + qGray(line[x]) / 3;
            line[x] = qRgba(v, v, v, qAlpha(line[x]));
        }
    }
    return g;
}

// One band: a round button with an arrow pointing right.
void arrowBand(QPainter &p, int top, QColor from, QColor to, int shift, bool focus)
{
    // The 68 x 66 circle sits 3.5 in from each side of the 75 x 73 band (3.5 + 68 + 3.5 = 75, 3.5
    // + 66 + 3.5 = 73), so its centre is at (37.5, top + 36.5).
    const QRectF r(3.5, top + 3.5, 68, 66);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.setPen(QPen(QColor(30, 60, 110), 1.5));
    p.setBrush(g);
    p.drawEllipse(r);
    QPainterPath arrow;
    // A shift of 1 moves the arrow one pixel down and right, which makes the pressed bands look
    // pushed in.
    const double cx = 37 + shift, cy = top + 36.5 + shift;
    // The shaft runs from cx - 18 to cx + 2 and is 16 high; the head reaches cx + 20 and is 36
    // high.
    arrow.moveTo(cx - 18, cy - 8);
    arrow.lineTo(cx + 2, cy - 8);
    arrow.lineTo(cx + 2, cy - 18);
    arrow.lineTo(cx + 20, cy);
    arrow.lineTo(cx + 2, cy + 18);
    arrow.lineTo(cx + 2, cy + 8);
    arrow.lineTo(cx - 18, cy + 8);
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(arrow);
    if (focus) {
        p.setPen(QPen(QColor(255, 255, 255, 140), 2, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(r.adjusted(5, 5, -5, -5));
    }
}

// Bands sit 73 apart, so band n starts at 73 * n (band 6, disabled, at 438). Bands 0-2 are normal,
// hover and pressed, and bands 3-5 repeat them for the selected state.
QImage arrowButton()
{
    QImage img(75, 73 * 9, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor normal[2] = {QColor(90, 150, 225), QColor(30, 80, 160)};
    const QColor hover[2] = {QColor(120, 180, 245), QColor(45, 100, 185)};
    // The pressed gradient is the normal one turned upside down, with the dark colour on top.
    const QColor down[2] = {QColor(30, 80, 160), QColor(80, 140, 215)};
    arrowBand(p, 0, normal[0], normal[1], 0, false);
    arrowBand(p, 73, hover[0], hover[1], 0, false);
    arrowBand(p, 146, down[0], down[1], 1, false);
    arrowBand(p, 219, normal[0], normal[1], 0, false);
    arrowBand(p, 292, hover[0], hover[1], 0, false);
    arrowBand(p, 365, down[0], down[1], 1, false);
    arrowBand(p, 438, QColor(200, 200, 200), QColor(150, 150, 150), 0, false);
    // The focus overlays: only the dotted ring.
    QImage ring(75, 73, QImage::Format_ARGB32);
    // Both focus bands get the same dotted ring on an otherwise clear band. The ring image is
    // reused, so it is cleared before each drawing.
    for (int band : {7, 8}) {
        ring.fill(Qt::transparent);
        QPainter q(&ring);
        q.setRenderHint(QPainter::Antialiasing);
        q.setPen(QPen(QColor(255, 255, 255, 160), 2, Qt::DotLine));
        // This rectangle is the button circle inset by 5.5 on each side: 3.5 + 5.5 = 9, 68 - 11 =
        // 57 and 66 - 11 = 55.
        q.drawEllipse(QRectF(9, 9, 57, 55));
        q.end();
        p.drawImage(0, 73 * band, ring);
    }
    return img;
}

QImage card()
{
    QImage img(150, 170, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath body;
    body.moveTo(10, 8);
    body.lineTo(140, 8);
    body.lineTo(140, 162);
    body.lineTo(10, 162);
    body.closeSubpath();
    QLinearGradient g(0, 0, 150, 170);
    g.setColorAt(0, QColor(70, 70, 80));
    g.setColorAt(1, QColor(25, 25, 30));
    p.setPen(QPen(QColor(10, 10, 10), 2));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(10, 8, 130, 154), 8, 8);
    // The label and the contacts.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 60, 40));
    p.drawRoundedRect(QRectF(22, 40, 106, 70), 4, 4);
    p.setBrush(QColor(255, 255, 255));
    p.drawRect(QRectF(30, 62, 90, 6));
    p.drawRect(QRectF(30, 76, 60, 6));
    p.setBrush(QColor(200, 170, 60));
    // Ten contacts on an 11.5 pitch: the first starts at x = 20 and the last ends at 20 + 9 * 11.5
    // + 7 = 134.5, inside the body's right edge at 140.
    for (int i = 0; i < 10; ++i)
        p.drawRect(QRectF(20 + i * 11.5, 14, 7, 14));
    return img;
}

QImage player()
{
    QImage img(110, 200, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 110, 0);
    g.setColorAt(0, QColor(60, 60, 66));
    g.setColorAt(0.5, QColor(110, 110, 120));
    g.setColorAt(1, QColor(50, 50, 56));
    p.setPen(QPen(QColor(20, 20, 20), 2));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(8, 4, 94, 192), 22, 22);
    // The screen and the keypad.
    p.setBrush(QColor(150, 200, 150));
    p.drawRoundedRect(QRectF(20, 20, 70, 50), 4, 4);
    p.setBrush(QColor(230, 230, 235));
    // The keypad has 4 rows of 3 keys on a 24 x 25 pitch; the last key ends at x = 88 and y = 179,
    // inside the body.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            p.drawEllipse(QRectF(22 + c * 24, 86 + r * 25, 18, 18));
    return img;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: maketransfer <program folder>\n");
        return 2;
    }
    const QString resources = QString::fromLocal8Bit(argv[1]) + "/Resources";
    QDir().mkpath(resources);
    // The card and the player are drawn once, so each greyed copy comes from the same picture as
    // its plain one.
    const QImage c = card(), pl = player();
    const struct {
        const char *name;
        QImage image;
    } outputs[] = {
        {"CalyraManagerLargeArrowButton.png", arrowButton()},
        {"TransferCard.png", c},
        {"TransferCardDisabled.png", grey(c)},
        {"TransferPlayer.png", pl},
        {"TransferPlayerDisabled.png", grey(pl)},
    };
    // Saving stops at the first failure and returns 1, so the files after it in the list are not
    // written.
    for (const auto &o : outputs)
        if (!o.image.save(resources + "/" + o.name, "PNG")) {
            std::fprintf(stderr, "maketransfer: cannot write %s/%s\n", qPrintable(resources), o.name);
            return 1;
        }
    return 0;
}
