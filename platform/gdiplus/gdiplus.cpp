// The drawing library over QPainter; bitmaps are QImages decoded by the
// platform's picture readers.
#include "gdiplus.h"

#include "platform/files/hostpath.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/imageio.h"
#include "platform/win/gdi_qt.h"

#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <atomic>
#include <cmath>

namespace gdiplus {

namespace {
// When set through SetStartupFailsForTesting, each Startup fails with GenericError and a zero
// token.
std::atomic<bool> s_startupFails{false};
// The counter starts at 1 and is incremented atomically, so concurrent Startup calls get different
// tokens.
std::atomic<uintptr_t> s_nextToken{1};

// ARGB holds alpha in the top byte, then red, green and blue; for example 0x80FF0000 gives red 255
// at alpha 128.
QColor qcolor(ARGB c)
{
    return QColor(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF), int(c >> 24));
}
} // namespace

Status Startup(uintptr_t *token)
{
    if (!token)
        return InvalidParameter;
    if (s_startupFails) {
        *token = 0;
        return GenericError;
    }
    *token = s_nextToken++;
    return Ok;
}

// The token is ignored, since Startup holds no resource to release.
void Shutdown(uintptr_t) {}

void SetStartupFailsForTesting(bool fails)
{
    s_startupFails = fails;
}

Bitmap::Bitmap() : m_image(std::make_unique<QImage>()) {}
Bitmap::~Bitmap() = default;

// An empty converted path or a non-regular file gives FileNotFound before any read, and a file the
// picture readers cannot decode gives UnknownImageFormat. status may be null.
std::unique_ptr<Bitmap> Bitmap::FromFile(const WideString &fileName, Status *status)
{
    std::string host = hostpath::ToHost(fileName);
    if (host.empty() || !hostpath::IsRegularFile(host)) {
        if (status)
            *status = FileNotFound;
        return nullptr;
    }
    QImage img = imageio::LoadPicture(host);
    if (img.isNull()) {
        if (status)
            *status = UnknownImageFormat;
        return nullptr;
    }
    std::unique_ptr<Bitmap> b(new Bitmap());
    *b->m_image = std::move(img);
    if (status)
        *status = Ok;
    return b;
}

// pixels holds width*height straight (not premultiplied) ARGB values row by row, indexed in size_t
// so the product does not overflow int. The image is stored premultiplied, which GetPixel's
// qUnpremultiply reverses.
std::unique_ptr<Bitmap> Bitmap::FromPixels(int width, int height, const ARGB *pixels)
{
    if (width <= 0 || height <= 0 || !pixels)
        return nullptr;
    QImage img(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            img.setPixel(x, y, pixels[size_t(y) * size_t(width) + size_t(x)]);
    std::unique_ptr<Bitmap> b(new Bitmap());
    *b->m_image = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return b;
}

int Bitmap::GetWidth() const { return m_image->width(); }
int Bitmap::GetHeight() const { return m_image->height(); }

// Out-of-range coordinates zero the colour and return InvalidParameter, so a non-null color is set
// on every path.
Status Bitmap::GetPixel(int x, int y, ARGB *color) const
{
    if (!color)
        return InvalidParameter;
    if (x < 0 || y < 0 || x >= m_image->width() || y >= m_image->height()) {
        *color = 0;
        return InvalidParameter;
    }
    *color = qUnpremultiply(m_image->pixel(x, y));
    return Ok;
}

const QImage &Bitmap::Image() const
{
    return *m_image;
}

// The painter's state is saved here and restored in the destructor, so the pens, clips, fonts and
// hints set by the drawing calls do not outlive this object. A DC without a painter makes each
// drawing call return InvalidParameter.
Graphics::Graphics(HDC dc) : m_dc(dc)
{
    if (QPainter *p = PainterOf(m_dc))
        p->save();
}

Graphics::~Graphics()
{
    if (QPainter *p = PainterOf(m_dc))
        p->restore();
}

Status Graphics::DrawImage(const Bitmap &bitmap, const RectI &dest, int srcX, int srcY, int srcWidth, int srcHeight)
{
    QPainter *p = PainterOf(m_dc);
    if (!p)
        return InvalidParameter;
    // An empty destination or source rectangle draws nothing but still returns Ok.
    if (dest.Width <= 0 || dest.Height <= 0 || srcWidth <= 0 || srcHeight <= 0)
        return Ok;
    // Smoothing is on only when the size changes, so an unscaled copy keeps its pixels exact.
    bool scaled = dest.Width != srcWidth || dest.Height != srcHeight;
    p->setRenderHint(QPainter::SmoothPixmapTransform, scaled);
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->drawImage(QRectF(dest.X, dest.Y, dest.Width, dest.Height), bitmap.Image(),
                 QRectF(srcX, srcY, srcWidth, srcHeight));
    return Ok;
}

Status Graphics::FillLinearGradient(const RectF &rect, ARGB color1, ARGB color2, float angle)
{
    QPainter *p = PainterOf(m_dc);
    if (!p)
        return InvalidParameter;
    if (rect.Width <= 0 || rect.Height <= 0)
        return Ok;
    // The gradient runs along the angle's direction; its two ends are the
    // lines through the rectangle's corners perpendicular to it.
    double a = double(angle) * M_PI / 180.0;
    double dx = std::cos(a), dy = std::sin(a);
    double corners[4][2] = {{rect.X, rect.Y},
                            {rect.X + rect.Width, rect.Y},
                            {rect.X, rect.Y + rect.Height},
                            {rect.X + rect.Width, rect.Y + rect.Height}};
    double lo = 1e300, hi = -1e300;
    for (auto &c : corners) {
        // t is the corner's projection on the direction; the smallest and largest give the ends on
        // the line through the origin. For example, angle 0 gives t equal to each corner's x, so
        // the gradient runs from (X,0) to (X+Width,0) and is the same at every y.
        double t = c[0] * dx + c[1] * dy;
        lo = std::min(lo, t);
        hi = std::max(hi, t);
    }
    QLinearGradient g(QPointF(lo * dx, lo * dy), QPointF(hi * dx, hi * dy));
    g.setColorAt(0, qcolor(color1));
    g.setColorAt(1, qcolor(color2));
    p->setRenderHint(QPainter::Antialiasing, false);
    p->fillRect(QRectF(rect.X, rect.Y, rect.Width, rect.Height), QBrush(g));
    return Ok;
}

Status Graphics::FillRectangle(const RectF &rect, ARGB color)
{
    QPainter *p = PainterOf(m_dc);
    if (!p)
        return InvalidParameter;
    p->fillRect(QRectF(rect.X, rect.Y, rect.Width, rect.Height), qcolor(color));
    return Ok;
}

Status Graphics::DrawRectangle(const RectF &rect, ARGB color, float penWidth)
{
    QPainter *p = PainterOf(m_dc);
    if (!p)
        return InvalidParameter;
    p->setRenderHint(QPainter::Antialiasing, false);
    QPen pen(qcolor(color));
    // Widths up to 1 become a cosmetic pen, drawn one device pixel wide whatever the transform.
    pen.setWidthF(penWidth <= 1.0f ? 0.0 : double(penWidth));
    pen.setJoinStyle(Qt::MiterJoin);
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    p->drawRect(QRectF(rect.X, rect.Y, rect.Width, rect.Height));
    return Ok;
}

// style is a mask of FontStyle bits, each applied on its own; layout both wraps and clips the
// text.
Status Graphics::DrawString(const WideString &text, const WideString &family, float sizeInPoints, int style,
                            const RectF &layout, const StringFormat &format, ARGB color)
{
    QPainter *p = PainterOf(m_dc);
    if (!p)
        return InvalidParameter;
    // Drawn up to the first zero character, as a zero-terminated string is.
    std::u16string s = text.str();
    size_t zero = s.find(u'\0');
    if (zero != std::u16string::npos)
        s.resize(zero);
    // Text that is empty after the cut, or a layout with no area, draws nothing yet returns Ok.
    if (s.empty() || layout.Width <= 0 || layout.Height <= 0)
        return Ok;
    EnsureFontSubstitutes();
    QFont f(QString::fromStdU16String(family.str()));
    // Points become pixels at 96 per inch, at least 1. For example, 9 points give lround(12.0) =
    // 12 pixels, and 10 points give 13.33, rounded to 13.
    f.setPixelSize(std::max(1, int(std::lround(double(sizeInPoints) * 96.0 / 72.0))));
    f.setBold(style & FontStyleBold);
    f.setItalic(style & FontStyleItalic);
    f.setUnderline(style & FontStyleUnderline);
    f.setStrikeOut(style & FontStyleStrikeout);
    int flags = Qt::TextWordWrap;
    // Alignments other than Center and Far fall back to left and top.
    flags |= format.Alignment == StringAlignmentCenter ? Qt::AlignHCenter
           : format.Alignment == StringAlignmentFar    ? Qt::AlignRight
                                                       : Qt::AlignLeft;
    flags |= format.LineAlignment == StringAlignmentCenter ? Qt::AlignVCenter
           : format.LineAlignment == StringAlignmentFar    ? Qt::AlignBottom
                                                           : Qt::AlignTop;
    // Other hotkey modes add neither mnemonic flag.
    if (format.Hotkey == HotkeyPrefixShow)
        flags |= Qt::TextShowMnemonic;
    else if (format.Hotkey == HotkeyPrefixHide)
        flags |= Qt::TextHideMnemonic;
    QRectF r(layout.X, layout.Y, layout.Width, layout.Height);
    // The clip is intersected with any existing one, so the text stays inside layout; the
    // destructor's restore removes the clip again.
    p->setClipRect(r, Qt::IntersectClip);
    p->setFont(f);
    p->setPen(qcolor(color));
    p->setRenderHint(QPainter::TextAntialiasing, true);
    p->drawText(r, flags, QString::fromStdU16String(s));
    return Ok;
}

} // namespace gdiplus
