// Makes the pictures of the main window that the program loads from beside
// itself: the status bar's ground (".\Resources\StatusBar.png"), a dark
// band with rounded ends that the window stretches in its middle third.
//
// Usage: makemainwindow <program folder>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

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

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: makemainwindow <program folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/Resources");
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "makemainwindow: cannot create %s\n", qPrintable(folder));
        return 1;
    }
    if (!statusBar(folder + QStringLiteral("/StatusBar.png"))) {
        std::fprintf(stderr, "makemainwindow: cannot write the status bar picture\n");
        return 1;
    }
    return 0;
}
