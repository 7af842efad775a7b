// Makes the pictures of the route dialog and the system message pack:
//   Resources/EditRouteBkgnd.png   681 x 458, a player whose screen window
//                                  (80 x 126) lies at (94, 116) so that the
//                                  preview at (96, 118) of the dialog covers it
//   Resources/ButtonWispYellow.png, ButtonWispGreen.png, ButtonWispRed.png
//                                  the coloured keys, 24 x 24
//   Resources/SmallButtonClose.png the close button, nine 24 x 24 states
//   Messages/English (System).lng  the eight default visitor messages,
//                                  written read-only
// Usage: calyra_makeroutedialog <output folder>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

QImage background()
{
    QImage image(681, 458, QImage::Format_ARGB32);
    image.fill(QColor(255, 255, 255));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The player: a rounded body with the screen near its top.
    QLinearGradient body(0, 60, 0, 440);
    body.setColorAt(0, QColor(92, 104, 124));
    body.setColorAt(1, QColor(44, 52, 66));
    p.setPen(QPen(QColor(30, 34, 44), 2));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(44, 62, 180, 380), 40, 40);
    p.setBrush(QColor(20, 24, 30));
    p.drawRoundedRect(QRectF(86, 108, 96, 142), 6, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 220, 190));
    p.drawRect(QRect(94, 116, 84, 130));
    // The keypad under the screen.
    p.setBrush(QColor(70, 78, 96));
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            p.drawEllipse(QRectF(92 + col * 30, 278 + row * 30, 22, 22));
    // A soft band behind the controls of the dialog.
    QLinearGradient band(260, 0, 681, 0);
    band.setColorAt(0, QColor(232, 238, 248));
    band.setColorAt(1, QColor(250, 252, 255));
    p.setBrush(band);
    p.drawRoundedRect(QRectF(262, 50, 404, 340), 12, 12);
    p.end();
    return image;
}

QImage key(QColor colour)
{
    QImage image(24, 24, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour.darker(160), 1.5));
    p.setBrush(colour);
    p.drawEllipse(QRectF(2, 2, 20, 20));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 110));
    p.drawEllipse(QRectF(6, 5, 9, 6));
    p.end();
    return image;
}

// The skinned buttons take nine states stacked from top to bottom; the
// close button looks the same in each but darker when pressed or disabled.
QImage closeButton()
{
    QImage image(24, 24 * 9, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int state = 0; state < 9; ++state) {
        const double y = state * 24;
        const QColor face = state == 2 ? QColor(170, 60, 52) : state == 3 ? QColor(170, 170, 170) : QColor(214, 84, 72);
        p.setPen(QPen(face.darker(170), 1));
        p.setBrush(face);
        p.drawRoundedRect(QRectF(1.5, y + 1.5, 21, 21), 4, 4);
        p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, y + 8), QPointF(16, y + 16));
        p.drawLine(QPointF(16, y + 8), QPointF(8, y + 16));
    }
    p.end();
    return image;
}

// Eight messages of at most 32 UTF-16 units, a line break as CR LF. Each
// line fits the player's 80-pixel screen in the device font, and the lines
// fit the height of the message's place on the screen; message 4 stands
// on the start-up screen, between the model's name and the logo.
bool writePack(const QString &path)
{
    const char16_t *messages[8] = {u"Welcome!",   u"Battery low",
                                   u"Nothing\r\nto play", u"Please\r\nwait...",
                                   u"Press a\r\nnumber\r\nto listen", u"Goodbye!",
                                   u"Card error", u"Paused"};
    QByteArray data(512, '\0');
    for (int k = 0; k < 8; ++k) {
        const std::u16string text(messages[k]);
        for (size_t i = 0; i < text.size() && i < 32; ++i) {
            data[int(k * 64 + i * 2)] = char(text[i] & 0xFF);
            data[int(k * 64 + i * 2 + 1)] = char(text[i] >> 8);
        }
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        return false;
    file.close();
    // The system pack is read-only.
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
}

}  // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: calyra_makeroutedialog <output folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString resources = out + "/Resources";
    const QString messages = out + "/Messages";
    if (!QDir().mkpath(resources) || !QDir().mkpath(messages)) {
        std::fprintf(stderr, "makeroutedialog: cannot make the output folders\n");
        return 1;
    }
    bool ok = background().save(resources + "/EditRouteBkgnd.png");
    ok = key(QColor(236, 200, 40)).save(resources + "/ButtonWispYellow.png") && ok;
    ok = key(QColor(60, 170, 70)).save(resources + "/ButtonWispGreen.png") && ok;
    ok = key(QColor(210, 50, 50)).save(resources + "/ButtonWispRed.png") && ok;
    ok = closeButton().save(resources + "/SmallButtonClose.png") && ok;
    ok = writePack(messages + "/English (System).lng") && ok;
    if (!ok) {
        std::fprintf(stderr, "makeroutedialog: cannot write the pictures or the pack\n");
        return 1;
    }
    return 0;
}
