// Text output over QPainter. Fonts are made per call, as GDI fonts made for
// one drawing; Qt caches the glyphs underneath.
#include "drawtext.h"

#include "gdi_qt.h"
#include "platform/vcl/graphics.h"

#include <QFontMetrics>
#include <QPaintEngine>

#include <algorithm>
#include <cmath>

namespace {

QFont QFontOf(const TLogFont &lf)
{
    EnsureFontSubstitutes();
    QFont f(lf.FaceName.IsEmpty() ? QStringLiteral("Arial") : QString::fromStdU16String(lf.FaceName.str()));
    // A zero height falls back to 16 pixels, and a negative one is the character height taken as
    // it is; a positive cell height of 23 becomes lround(20.0) = 20.
    int px = 16;
    if (lf.Height < 0)
        px = -lf.Height;
    else if (lf.Height > 0)
        px = std::max(1, int(std::lround(lf.Height / 1.15)));  // cell height holds the internal leading
    f.setPixelSize(std::max(1, px));
    // Weight is kept within 1..1000, so a weight of 0 becomes 1.
    f.setWeight(QFont::Weight(std::clamp(lf.Weight, 1, 1000)));
    f.setItalic(lf.Italic);
    f.setUnderline(lf.Underline);
    f.setStrikeOut(lf.StrikeOut);
    return f;
}

QRect QRectOf(const TRect &r) { return QRect(r.Left, r.Top, std::max(0, r.Width()), std::max(0, r.Height())); }

}  // namespace

int DrawTextLine(HDC dc, const WideString &Text, const TRect &R, unsigned Format, const TLogFont &Font,
                 COLORREF Color)
{
    QPainter *p = PainterOf(dc);
    if (!p)
        return 0;
    const QFont f = QFontOf(Font);
    QFontMetrics fm(f);
    int flags = Qt::TextSingleLine;
    // Each of the horizontal and vertical choices takes the first flag that applies, so DT_CENTER
    // wins over DT_RIGHT and DT_VCENTER over DT_BOTTOM.
    if (Format & DT_CENTER)
        flags |= Qt::AlignHCenter;
    else if (Format & DT_RIGHT)
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;
    if (Format & DT_VCENTER)
        flags |= Qt::AlignVCenter;
    else if (Format & DT_BOTTOM)
        flags |= Qt::AlignBottom;
    else
        flags |= Qt::AlignTop;
    // An empty rectangle draws nothing but still returns the line height.
    if (R.IsEmpty())
        return fm.height();
    p->save();
    // The clip is set within any existing clip, and restore undoes the clip, font and pen.
    p->setClipRect(QRectOf(R), Qt::IntersectClip);
    p->setFont(f);
    p->setPen(QColorOf(Color));
    p->drawText(QRectOf(R), flags, QString::fromStdU16String(Text.str()));
    p->restore();
    return fm.height();
}

void TextOutAligned(HDC dc, int x, int y, const WideString &Text, unsigned Align, const TLogFont &Font,
                    COLORREF Color, const TRect &Clip)
{
    QPainter *p = PainterOf(dc);
    if (!p || Clip.IsEmpty())
        return;
    const QFont f = QFontOf(Font);
    QFontMetrics fm(f);
    const QString s = QString::fromStdU16String(Text.str());
    const int w = fm.horizontalAdvance(s);
    // Placement in the text's own (turned) coordinates, origin at the
    // reference point.
    int left = 0;
    // TA_CENTER must match in all its bits and is checked before TA_RIGHT; for a width of 40,
    // centring starts at -20 and right alignment at -40.
    if ((Align & TA_CENTER) == TA_CENTER)
        left = -w / 2;
    else if (Align & TA_RIGHT)
        left = -w;
    // drawText takes a baseline point, so top alignment puts the baseline an ascent below the
    // reference point and bottom alignment a descent above it.
    int baseline = fm.ascent();
    if ((Align & TA_BASELINE) == TA_BASELINE)
        baseline = 0;
    else if (Align & TA_BOTTOM)
        baseline = -fm.descent();
    p->save();
    p->setClipRect(QRectOf(Clip), Qt::IntersectClip);
    p->translate(x, y);
    // Escapement is in tenths of a degree, and Qt turns clockwise, hence the minus: 900 turns the
    // text up by 90 degrees.
    if (Font.Escapement != 0)
        p->rotate(-Font.Escapement / 10.0);
    p->setFont(f);
    p->setPen(QColorOf(Color));
    p->drawText(QPoint(left, baseline), s);
    p->restore();
}

int TextWidthOf(const TLogFont &Font, const WideString &Text)
{
    return QFontMetrics(QFontOf(Font)).horizontalAdvance(QString::fromStdU16String(Text.str()));
}

TRect GetClipBox(HDC dc, const TRect &Fallback)
{
    QPainter *p = PainterOf(dc);
    if (!p)
        return Fallback;
    QRect r;
    // The painter's clip and the engine's system clip, mapped back into logical coordinates, are
    // intersected; with neither, Fallback is returned.
    if (p->hasClipping())
        r = p->clipBoundingRect().toAlignedRect();
    if (QPaintEngine *e = p->paintEngine()) {
        const QRegion sys = e->systemClip();
        if (!sys.isEmpty()) {
            const QRect s = p->deviceTransform().inverted().mapRect(sys.boundingRect());
            r = r.isNull() ? s : r.intersected(s);
        }
    }
    if (r.isNull())
        return Fallback;
    // QRect's right and bottom are inclusive and TRect's are exclusive, hence the +1; the result
    // is then cut to Fallback.
    TRect out{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    TRect clipped;
    IntersectRect(clipped, out, Fallback);
    return clipped;
}
