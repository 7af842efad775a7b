// Makes the pictures of the splash screen, the about box and the language
// and online-update dialogs that the program loads from beside itself:
//   Resources/Splash.jpg              501 x 362, the splash picture; the
//                                     version is written on its dark ground
//                                     at (6, 184, 187 x 175)
//   Resources/About.jpg               505 x 369, the about picture; the
//                                     version band at (10, 184, 183 x 67) is
//                                     RGB(184, 54, 54)
//   Resources/Credits.jpg             256 x 1024 greyscale, black text on
//                                     white: the free libraries and fonts the
//                                     program is made with and their licences
//   Resources/CreditsBackground.bmp   256 x 160, 24-bit, the credits' ground
//   Resources/CalyraNetworkHyperlinkV2.png  the web button, nine 185 x 25 states
//   Resources/InnerBox.png            the dialogs' inner panel (stretched)
// JPEG files are written with libjpeg.
//
// Usage: makeappforms <program folder>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <cstdio>
#include <csetjmp>
#include <tuple>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

namespace {

// pub must stay the first member: libjpeg only holds a pointer to it (Info->err), and
// jpegErrorExit casts that pointer back to the whole struct to reach jump.
struct JpegError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// Replaces libjpeg's standard error exit, which ends the process, with a jump back to the setjmp
// in saveJpeg. That makes it return false after cleaning up.
void jpegErrorExit(j_common_ptr Info)
{
    std::longjmp(reinterpret_cast<JpegError *>(Info->err)->jump, 1);
}

// Writes Image as a baseline JPEG (greyscale or RGB) with libjpeg.
bool saveJpeg(const QImage &Image, const QString &File, bool Grey)
{
    // The conversion makes each scanline exactly 1 or 3 bytes per pixel. That matches
    // input_components and in_color_space below, so rows can be handed to libjpeg straight from
    // constScanLine.
    const QImage image = Image.convertToFormat(Grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    FILE *f = std::fopen(QFile::encodeName(File).constData(), "wb");
    if (!f)
        return false;
    jpeg_compress_struct c;
    JpegError error;
    // The error manager must be set before jpeg_create_compress, because creation can already
    // report errors through it.
    c.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = jpegErrorExit;
    // setjmp returns 0 on the way in and 1 when jpegErrorExit jumps here from any later libjpeg
    // call. That path frees the compressor and closes the file.
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&c);
        std::fclose(f);
        return false;
    }
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = JDIMENSION(image.width());
    c.image_height = JDIMENSION(image.height());
    c.input_components = Grey ? 1 : 3;
    c.in_color_space = Grey ? JCS_GRAYSCALE : JCS_RGB;
    // jpeg_set_defaults chooses its settings from in_color_space, so it must come after that is
    // set. Quality 92 with force_baseline TRUE keeps the quantisation tables baseline-compatible.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 92, TRUE);
    jpeg_start_compress(&c, TRUE);
    // next_scanline advances by one for each row written. The loop therefore feeds every row top
    // to bottom, one at a time.
    while (c.next_scanline < c.image_height) {
        // JSAMPROW is a non-const pointer type, hence the const_cast on the read-only scanline.
        JSAMPROW row = const_cast<JSAMPROW>(image.constScanLine(int(c.next_scanline)));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // The result of fclose is returned, so a failure in the final flush to disk still counts as a
    // failed write.
    return std::fclose(f) == 0;
}

// The size is set in pixels, not points, so the text keeps the same size in the pictures whatever
// the screen's DPI.
QFont font(int Pixels, bool Bold = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(Pixels);
    f.setBold(Bold);
    return f;
}

// A deep blue ground with soft light circles.
void ground(QPainter &P, int W, int H)
{
    // The diagonal gradient runs from a lighter blue at the top left to a near-black blue at the
    // bottom right. The three circles then fade from alpha 70 at their centre to nothing at radius
    // r.
    QLinearGradient g(0, 0, W, H);
    g.setColorAt(0, QColor(28, 66, 126));
    g.setColorAt(1, QColor(10, 24, 54));
    P.fillRect(0, 0, W, H, g);
    for (const auto &[x, y, r] : std::vector<std::tuple<int, int, int>>{{380, 80, 150}, {120, 300, 120}, {460, 320, 90}}) {
        QRadialGradient light(x, y, r);
        light.setColorAt(0, QColor(120, 170, 240, 70));
        light.setColorAt(1, QColor(120, 170, 240, 0));
        P.setPen(Qt::NoPen);
        P.setBrush(light);
        P.drawEllipse(QPoint(x, y), r, r);
    }
}

// A hand-held player seen from the front.
void player(QPainter &P, QRectF Body)
{
    P.setRenderHint(QPainter::Antialiasing);
    QLinearGradient body(Body.topLeft(), Body.bottomLeft());
    body.setColorAt(0, QColor(220, 226, 236));
    body.setColorAt(1, QColor(150, 160, 178));
    P.setPen(QPen(QColor(40, 48, 64), 2));
    P.setBrush(body);
    P.drawRoundedRect(Body, 22, 22);
    // For the splash body (120 x 250 at 330, 40), the screen is 92 wide and 80 high. Its top is at
    // y 58 and its bottom at y 138.
    const QRectF screen(Body.left() + 14, Body.top() + 18, Body.width() - 28, Body.height() * 0.32);
    P.setBrush(QColor(170, 205, 160));
    P.drawRoundedRect(screen, 4, 4);
    P.setBrush(QColor(60, 70, 90));
    // Three keys share the width left after two 14-pixel margins and two 6-pixel gaps: (120 - 40)
    // / 3 = 26.7 wide and 21.3 high. The four rows then run from y 152 to about 255, inside the
    // body's bottom at 290.
    const double key = (Body.width() - 40) / 3;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col)
            P.drawEllipse(QRectF(Body.left() + 14 + col * (key + 6), screen.bottom() + 14 + row * (key * 0.8 + 6),
                                 key, key * 0.8));
}

// Text ends at y 158 and the player lies right of x 330. The version area named in the header
// stays plain ground for the program to write on.
QImage splash()
{
    QImage img(501, 362, QImage::Format_RGB32);
    QPainter p(&img);
    ground(p, 501, 362);
    player(p, QRectF(330, 40, 120, 250));
    p.setPen(Qt::white);
    p.setFont(font(40, true));
    p.drawText(QRect(24, 40, 300, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Calyra"));
    p.setFont(font(30));
    p.drawText(QRect(24, 90, 300, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Manager"));
    p.setFont(font(13));
    p.setPen(QColor(200, 215, 240));
    p.drawText(QRect(24, 134, 300, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Audio-guide content for Calyra players"));
    p.end();
    return img;
}

QImage about()
{
    QImage img(505, 369, QImage::Format_RGB32);
    QPainter p(&img);
    ground(p, 505, 369);
    p.setPen(Qt::white);
    p.setFont(font(34, true));
    p.drawText(QRect(20, 40, 460, 46), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Calyra Manager"));
    p.setFont(font(13));
    p.setPen(QColor(200, 215, 240));
    p.drawText(QRect(20, 90, 460, 40), Qt::AlignLeft | Qt::TextWordWrap,
               QStringLiteral("Prepares the content of Calyra audio-guide players and transfers it to their cards."));
    // The version band; the credits area shows the credits' own ground
    // until the crawl starts, framed.
    p.fillRect(QRect(10, 184, 183, 67), QColor(184, 54, 54));
    // Uses the same two colours as creditsBackground, so the framed area looks the same before and
    // after the crawl starts.
    QLinearGradient credits(0, 178, 0, 178 + 209);
    credits.setColorAt(0, QColor(214, 226, 246));
    credits.setColorAt(1, QColor(250, 252, 255));
    p.fillRect(QRect(218, 178, 334, 209), credits);
    p.setPen(QPen(QColor(200, 215, 240), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(216, 176, 290, 200));
    p.end();
    return img;
}

QImage credits()
{
    QImage img(256, 1024, QImage::Format_Grayscale8);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::black);
    struct Line {
        const char *text;
        int size;
        bool bold;
    };
    const Line lines[] = {
        {"CALYRA MANAGER", 22, true}, {"", 12, false},
        {"made with free software", 14, false}, {"", 12, false},
        {"Qt 6", 20, true}, {"GNU LGPL 3", 14, false}, {"", 10, false},
        {"GStreamer", 20, true}, {"GNU LGPL 2.1", 14, false}, {"", 10, false},
        {"libjpeg-turbo", 20, true}, {"IJG licence, BSD", 14, false},
        {"Independent JPEG Group", 12, false}, {"", 10, false},
        {"FreeType", 20, true}, {"FreeType licence", 14, false}, {"", 10, false},
        {"GLib", 20, true}, {"GNU LGPL 2.1", 14, false}, {"", 18, false},
        {"FONTS", 22, true}, {"", 10, false},
        {"DejaVu", 20, true}, {"Bitstream Vera licence", 14, false}, {"", 10, false},
        {"Liberation", 20, true}, {"SIL Open Font", 14, false}, {"Licence 1.1", 14, false}, {"", 18, false},
        {"THANK YOU", 22, true}, {"to everyone who", 14, false}, {"writes and shares", 14, false},
        {"free software", 14, false},
    };
    // Each line takes a row size + 10 pixels high; empty texts are just spacers. The 33 rows take
    // 836 pixels, so text runs from y 40 to 876 and leaves white below it in the 1024-pixel
    // picture.
    int y = 40;
    for (const Line &l : lines) {
        p.setFont(font(l.size, l.bold));
        const int h = l.size + 10;
        p.drawText(QRect(0, y, 256, h), Qt::AlignHCenter | Qt::AlignVCenter, QString::fromUtf8(l.text));
        y += h;
    }
    p.end();
    return img;
}

QImage creditsBackground()
{
    // The format is RGB888, with no alpha channel.
    QImage img(256, 160, QImage::Format_RGB888);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, 160);
    g.setColorAt(0, QColor(214, 226, 246));
    g.setColorAt(1, QColor(250, 252, 255));
    p.fillRect(0, 0, 256, 160, g);
    p.end();
    return img;
}

// Nine states stacked: normal, hover, pressed, the same three selected,
// disabled, and two focus overlays.
QImage buttonStates(int W, int H, const QColor &Face, const QColor &Text, const QString &Caption)
{
    // State n occupies rows n*H to n*H + H. For H = 25, state 3 spans y 75 to 100.
    QImage img(W, H * 9, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    for (int state = 0; state < 9; ++state) {
        // The 1.5 inset and 3-pixel shrink keep the 1-pixel outline on pixel centres and inside
        // the state's own strip.
        const QRectF r(1.5, state * H + 1.5, W - 3, H - 3);
        // States 7 and 8 are drawn identically: a dotted white outline on transparency, with no
        // face or caption.
        if (state >= 7) {
            p.setPen(QPen(QColor(255, 255, 255, 150), 1, Qt::DotLine));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(r.adjusted(3, 3, -3, -3), 4, 4);
            continue;
        }
        QColor face = Face;
        // Hover (1, 4) is 18% lighter and pressed (2, 5) is 25% darker; disabled (6) is a fixed
        // grey. States 0 and 3 keep Face unchanged, so the selected trio gets the same faces as
        // the first trio.
        if (state == 1 || state == 4)
            face = Face.lighter(118);
        else if (state == 2 || state == 5)
            face = Face.darker(125);
        else if (state == 6)
            face = QColor(170, 174, 182);
        // Each face shades from 35% lighter at the top to the face colour at the bottom. Its
        // outline is the face 70% darker.
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, face.lighter(135));
        g.setColorAt(1, face);
        p.setPen(QPen(face.darker(170), 1));
        p.setBrush(g);
        p.drawRoundedRect(r, 6, 6);
        if (!Caption.isEmpty()) {
            p.setPen(state == 6 ? QColor(230, 230, 230) : Text);
            p.setFont(font(12, true));
            p.drawText(r, Qt::AlignCenter, Caption);
        }
    }
    p.end();
    return img;
}

QImage innerBox()
{
    // Alpha 235 leaves the panel slightly see-through. The 1-pixel inset keeps the 1.5-pixel
    // outline inside the 96-pixel square when the program stretches it.
    QImage img(96, 96, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(150, 170, 196), 1.5));
    QLinearGradient g(0, 0, 0, 96);
    g.setColorAt(0, QColor(255, 255, 255, 235));
    g.setColorAt(1, QColor(236, 242, 250, 235));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(1, 1, 94, 94), 8, 8);
    p.end();
    return img;
}

} // namespace

int main(int argc, char **argv)
{
    // The application object is made before anything else because QPainter needs fonts to draw
    // text, and those need it.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: makeappforms <program folder>\n");
        return 2;
    }
    const QString resources = QString::fromLocal8Bit(argv[1]) + "/Resources";
    if (!QDir().mkpath(resources)) {
        std::fprintf(stderr, "makeappforms: cannot make %s\n", qPrintable(resources));
        return 1;
    }
    // Each later result is placed before "&& ok", so every picture is still written after an
    // earlier one fails. Only the final result reports the failure.
    bool ok = saveJpeg(splash(), resources + "/Splash.jpg", false);
    ok = saveJpeg(about(), resources + "/About.jpg", false) && ok;
    ok = saveJpeg(credits(), resources + "/Credits.jpg", true) && ok;
    ok = creditsBackground().save(resources + "/CreditsBackground.bmp", "BMP") && ok;
    // The button takes the about picture's band red, RGB(184, 54, 54), with white text. Its nine
    // 25-pixel states make one 185 x 225 picture.
    ok = buttonStates(185, 25, QColor(184, 54, 54), Qt::white, QStringLiteral("Visit the Calyra website"))
             .save(resources + "/CalyraNetworkHyperlinkV2.png") && ok;
    ok = innerBox().save(resources + "/InnerBox.png") && ok;
    if (!ok) {
        std::fprintf(stderr, "makeappforms: cannot write the pictures\n");
        return 1;
    }
    return 0;
}
