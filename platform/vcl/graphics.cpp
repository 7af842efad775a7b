// Fonts, canvas and bitmaps over QPainter and QImage.
#include "graphics.h"

#include "imageio.h"
#include "platform/files/hostpath.h"
#include "platform/win/gdi_qt.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <mutex>

namespace {
// The dots per inch used to convert between point sizes and pixel heights.
constexpr int kDpi = 96;
}

void EnsureFontSubstitutes()
{
    // call_once registers the substitutions a single time even when several threads make the first
    // call together; ToQFont calls this before it builds any QFont from a name.
    static std::once_flag once;
    std::call_once(once, [] {
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"));
        // The dialog font and the wide-coverage faces the program names.
        QFont::insertSubstitution(QStringLiteral("MS Shell Dlg 2"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("MS Shell Dlg"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Lucida Sans Unicode"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Lucida Sans"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Arial Unicode MS"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Arial Black"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans"));
        QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
        QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
    });
}

COLORREF ColorToRGB(TColor c)
{
    // A colour whose top byte is not 0xFF is plain RGB and loses its top byte; with 0xFF on top
    // the low byte selects a system colour, and an index not listed gives black.
    if ((uint32_t(c) & 0xFF000000u) != 0xFF000000u)
        return COLORREF(uint32_t(c) & 0x00FFFFFFu);
    switch (uint32_t(c) & 0xFF) {
    case 0x05: return RGB(255, 255, 255);  // window
    case 0x08: return RGB(0, 0, 0);        // window text
    case 0x0D: return RGB(0, 120, 215);    // highlight
    case 0x0E: return RGB(255, 255, 255);  // highlight text
    case 0x0F: return RGB(240, 240, 240);  // button face
    case 0x10: return RGB(160, 160, 160);  // button shadow
    case 0x11: return RGB(109, 109, 109);  // grey text
    case 0x12: return RGB(0, 0, 0);        // button text
    default: return RGB(0, 0, 0);
    }
}

// ---- TFont ----

TFont::TFont() : m_name("Tahoma"), m_size(8), m_color(clWindowText) {}

void TFont::Assign(const TFont *Source)
{
    // A null source or the font itself returns without firing OnChange.
    if (!Source || Source == this)
        return;
    m_name = Source->m_name;
    m_size = Source->m_size;
    m_color = Source->m_color;
    m_style = Source->m_style;
    m_charset = Source->m_charset;
    Changed();
}

void TFont::SetName(const WideString &v)
{
    // Each setter fires Changed only when the value really changes.
    if (v == m_name)
        return;
    m_name = v;
    Changed();
}

void TFont::SetSize(int v)
{
    if (v == m_size)
        return;
    m_size = v;
    Changed();
}

int TFont::GetHeight() const
{
    // Height is a negative pixel count. Example: size 8 gives 8 * 96 / 72 = 10.67, rounded to 11,
    // so -11.
    return -int(std::lround(double(m_size) * kDpi / 72.0));
}

void TFont::SetHeight(int v)
{
    // The sign is dropped and the size rounded, so the round trip is not exact: -14 gives 10.5,
    // which lround takes to 11, and GetHeight then reports -15.
    SetSize(int(std::lround(double(std::abs(v)) * 72.0 / kDpi)));
}

void TFont::SetColor(TColor v)
{
    if (v == m_color)
        return;
    m_color = v;
    Changed();
}

void TFont::SetStyle(TFontStyles v)
{
    if (v == m_style)
        return;
    m_style = v;
    Changed();
}

void TFont::Changed()
{
    if (OnChange)
        OnChange(this);
}

QFont TFont::ToQFont() const
{
    EnsureFontSubstitutes();
    QFont f(QString::fromStdU16String(m_name.str()));
    // A size of 0 would give pixel size 0, so at least 1 is used.
    f.setPixelSize(std::max(1, -GetHeight()));
    f.setBold(m_style & fsBold);
    f.setItalic(m_style & fsItalic);
    f.setUnderline(m_style & fsUnderline);
    f.setStrikeOut(m_style & fsStrikeOut);
    return f;
}

// ---- TCanvas ----

TCanvas::TCanvas() = default;
TCanvas::~TCanvas() = default;

namespace {

QColor colorOf(TColor c) { return QColorOf(ColorToRGB(c)); }

void plainPainter(QPainter *p)
{
    p->setRenderHint(QPainter::Antialiasing, false);
}

} // namespace

void TCanvas::FillRect(const TRect &r)
{
    // A clear brush fills nothing.
    if (m_brush.Style == bsClear)
        return;
    FillSolidRect(m_dc, r, ColorToRGB(m_brush.Color));
}

void TCanvas::Rectangle(int left, int top, int right, int bottom)
{
    QPainter *p = PainterOf(m_dc);
    // Right and bottom are exclusive; an empty or inverted rectangle draws nothing.
    if (!p || right <= left || bottom <= top)
        return;
    p->save();
    plainPainter(p);
    if (m_brush.Style != bsClear)
        p->fillRect(QRect(left, top, right - left, bottom - top), colorOf(m_brush.Color));
    if (m_pen.Width > 0) {
        // The border is four filled strips of the pen width, each limited to the rectangle's size,
        // so a pen wider than the rectangle fills it instead of drawing outside it.
        int w = std::max(1, m_pen.Width);
        QColor c = colorOf(m_pen.Color);
        int iw = right - left, ih = bottom - top;
        p->fillRect(QRect(left, top, iw, std::min(w, ih)), c);
        p->fillRect(QRect(left, bottom - std::min(w, ih), iw, std::min(w, ih)), c);
        p->fillRect(QRect(left, top, std::min(w, iw), ih), c);
        p->fillRect(QRect(right - std::min(w, iw), top, std::min(w, iw), ih), c);
    }
    p->restore();
}

void TCanvas::FrameRect(const TRect &r)
{
    // The frame is drawn in the brush colour, not the pen colour.
    FrameSolidRect(m_dc, r, ColorToRGB(m_brush.Color));
}

void TCanvas::MoveTo(int x, int y)
{
    m_pos = TPoint{x, y};
}

void TCanvas::LineTo(int x, int y)
{
    QPainter *p = PainterOf(m_dc);
    TPoint from = m_pos;
    // The pen position moves even when there is no painter, so the next LineTo starts from here.
    m_pos = TPoint{x, y};
    if (!p)
        return;
    p->save();
    plainPainter(p);
    QColor c = colorOf(m_pen.Color);
    // Bresenham without the end point, as GDI draws lines.
    int dx = std::abs(x - from.x), sx = from.x < x ? 1 : -1;
    int dy = -std::abs(y - from.y), sy = from.y < y ? 1 : -1;
    int err = dx + dy;
    int cx = from.x, cy = from.y;
    while (!(cx == x && cy == y)) {
        p->fillRect(QRect(cx, cy, 1, 1), c);
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            cx += sx;
        }
        if (e2 <= dx) {
            err += dx;
            cy += sy;
        }
    }
    p->restore();
}

void TCanvas::Polygon(const std::vector<TPoint> &points)
{
    QPainter *p = PainterOf(m_dc);
    // Fewer than two points draw nothing.
    if (!p || points.size() < 2)
        return;
    QPolygon poly;
    for (const TPoint &pt : points)
        poly << QPoint(pt.x, pt.y);
    p->save();
    plainPainter(p);
    // The fill is drawn without a pen first, then the outline with no brush, so the outline lies
    // over the fill.
    if (m_brush.Style != bsClear) {
        p->setPen(Qt::NoPen);
        p->setBrush(colorOf(m_brush.Color));
        p->drawPolygon(poly);
    }
    QPen pen(colorOf(m_pen.Color));
    pen.setWidth(0);  // cosmetic 1-pixel pen
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    p->drawPolygon(poly);
    p->restore();
}

void TCanvas::DrawFocusRect(const TRect &r)
{
    ::DrawFocusRect(m_dc, r);
}

void TCanvas::TextOut(int x, int y, const WideString &text)
{
    QPainter *p = PainterOf(m_dc);
    if (!p)
        return;
    // y is the top of the text: the baseline is placed at y plus the ascent, and the background
    // box is the text's advance by the font's line height.
    QFont f = m_font.ToQFont();
    QFontMetrics fm(f);
    QString s = QString::fromStdU16String(text.str());
    p->save();
    if (m_brush.Style != bsClear)
        p->fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), colorOf(m_brush.Color));
    p->setFont(f);
    p->setPen(colorOf(m_font.GetColor()));
    p->drawText(QPoint(x, y + fm.ascent()), s);
    p->restore();
}

void TCanvas::TextRect(const TRect &r, const WideString &text, unsigned format)
{
    QPainter *p = PainterOf(m_dc);
    if (!p || r.IsEmpty())
        return;
    QRect qr(r.Left, r.Top, r.Width(), r.Height());
    p->save();
    // Drawing is clipped to r intersected with any clip already set.
    p->setClipRect(qr, Qt::IntersectClip);
    if (m_brush.Style != bsClear)
        p->fillRect(qr, colorOf(m_brush.Color));
    // DT_CENTER wins over DT_RIGHT. Vertical centring or bottom alignment applies only with
    // DT_SINGLELINE; otherwise the text starts at the top.
    int flags = (format & DT_CENTER) ? Qt::AlignHCenter : (format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    if (format & DT_SINGLELINE)
        flags |= (format & DT_VCENTER) ? Qt::AlignVCenter : (format & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
    else
        flags |= Qt::AlignTop;
    // Without DT_NOPREFIX an ampersand marks the next character as a mnemonic and is not drawn.
    if (!(format & DT_NOPREFIX))
        flags |= Qt::TextShowMnemonic;
    p->setFont(m_font.ToQFont());
    p->setPen(colorOf(m_font.GetColor()));
    p->drawText(qr, flags, QString::fromStdU16String(text.str()));
    p->restore();
}

int TCanvas::TextWidth(const WideString &text)
{
    return TextExtent(text).x;
}

int TCanvas::TextHeight(const WideString &text)
{
    return TextExtent(text).y;
}

TPoint TCanvas::TextExtent(const WideString &text)
{
    QFontMetrics fm(m_font.ToQFont());
    // Width is the text's horizontal advance; height is the font's line height, whatever the text.
    return TPoint{fm.horizontalAdvance(QString::fromStdU16String(text.str())), fm.height()};
}

void TCanvas::Draw(int x, int y, const TBitmap *bitmap)
{
    QPainter *p = PainterOf(m_dc);
    if (!p || !bitmap || bitmap->Empty())
        return;
    // Drawn at its own size; StretchDraw scales the bitmap into r instead.
    p->drawImage(QPoint(x, y), bitmap->Image());
}

void TCanvas::StretchDraw(const TRect &r, const TBitmap *bitmap)
{
    QPainter *p = PainterOf(m_dc);
    if (!p || !bitmap || bitmap->Empty() || r.IsEmpty())
        return;
    p->drawImage(QRect(r.Left, r.Top, r.Width(), r.Height()), bitmap->Image());
}

void TCanvas::CopyRect(const TRect &Dest, TCanvas *Source, const TRect &Src)
{
    QPainter *p = PainterOf(m_dc);
    // Only a canvas whose handle has an image, such as a bitmap's, can be a source.
    if (!p || !Source || !Source->m_dc || !Source->m_dc->image || Dest.IsEmpty() || Src.IsEmpty())
        return;
    const QImage part = Source->m_dc->image->copy(QRect(Src.Left, Src.Top, Src.Width(), Src.Height()));
    p->save();
    // Source mode replaces the destination pixels, alpha included, instead of blending; Src is
    // scaled to fit Dest.
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->drawImage(QRect(Dest.Left, Dest.Top, Dest.Width(), Dest.Height()), part);
    p->restore();
}

TColor TCanvas::GetPixel(int x, int y) const
{
    if (!m_dc || !m_dc->image)
        return clNone;
    // x and y are logical coordinates, mapped through the painter's transform to image pixels; a
    // point outside the image gives clNone, and alpha is dropped.
    QPointF mapped = m_dc->painter ? m_dc->painter->transform().map(QPointF(x, y)) : QPointF(x, y);
    int px = int(mapped.x()), py = int(mapped.y());
    if (!m_dc->image->rect().contains(px, py))
        return clNone;
    QRgb c = m_dc->image->pixel(px, py);
    return TColor(RGB(qRed(c), qGreen(c), qBlue(c)));
}

// ---- TBitmap ----

TBitmap::TBitmap() : m_image(std::make_unique<QImage>()) {}

TBitmap::~TBitmap()
{
    ReleaseCanvas();
}

// Declared const, so the members it resets must be mutable. The painter is ended and the canvas
// loses its handle, but the canvas object is kept so pointers to it stay valid; the next Canvas
// call makes a new painter.
void TBitmap::ReleaseCanvas() const
{
    if (m_painter) {
        m_painter->end();
        m_painter.reset();
    }
    if (m_canvas)
        m_canvas->SetHandle(nullptr);
    m_dc.reset();
}

int TBitmap::GetWidth() const { return m_image->width(); }
int TBitmap::GetHeight() const { return m_image->height(); }
bool TBitmap::Empty() const { return m_image->isNull(); }

void TBitmap::SetSize(int w, int h)
{
    // The painter is ended before the image is replaced. A non-positive size leaves a null image;
    // otherwise the new image is white and the old contents are lost.
    ReleaseCanvas();
    if (w <= 0 || h <= 0) {
        *m_image = QImage();
        return;
    }
    *m_image = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    m_image->fill(Qt::white);
}

bool TBitmap::LoadFromFile(const WideString &fileName)
{
    ReleaseCanvas();
    // A failed load leaves a null image and returns false.
    QImage img = imageio::LoadPicture(hostpath::ToHost(fileName));
    *m_image = img;
    return !img.isNull();
}

TCanvas *TBitmap::Canvas()
{
    if (!m_canvas)
        m_canvas = std::make_unique<TCanvas>();
    // Painter and handle are made on first use. For a null image the canvas has no handle, so its
    // drawing calls find no painter and return.
    if (!m_dc && !m_image->isNull()) {
        m_painter = std::make_unique<QPainter>(m_image.get());
        m_painter->setRenderHint(QPainter::Antialiasing, false);
        m_dc = std::make_unique<HDC__>();
        m_dc->painter = m_painter.get();
        m_dc->image = m_image.get();
        m_canvas->SetHandle(m_dc.get());
    }
    return m_canvas.get();
}

uint32_t TBitmap::PixelARGB(int x, int y) const
{
    // A point outside the image gives 0.
    if (!m_image->rect().contains(x, y))
        return 0;
    // Let pending painting land first.
    QRgb c = m_image->pixel(x, y);
    // The stored pixel is premultiplied, so it is unpremultiplied first; alpha goes in the top
    // byte and the colour in the low 24 bits, in RGB macro order.
    QColor u = QColor::fromRgba(qUnpremultiply(c));
    return (uint32_t(u.alpha()) << 24) | RGB(u.red(), u.green(), u.blue());
}

const QImage &TBitmap::Image() const
{
    return *m_image;
}

void TBitmap::SetImage(const QImage &image)
{
    // The image is converted to the premultiplied ARGB format that SetSize and PixelARGB use.
    ReleaseCanvas();
    *m_image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
