// Picture buttons: TBitBtn over the Qt push button with an icon; the speed
// button draws itself on its parent.
#include "buttons.h"

#include "controls_qt.h"
#include "platform/win/gdi_qt.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>

namespace {

// Glyph counts outside 1..4 fall back to 1, so the whole bitmap is taken as one picture.
int clampGlyphs(int n) { return n >= 1 && n <= 4 ? n : 1; }

std::unique_ptr<TBitmap> copyOf(const TBitmap *Source)
{
    if (!Source || Source->Empty())
        return nullptr;
    auto copy = std::make_unique<TBitmap>();
    copy->SetImage(Source->Image());
    return copy;
}

} // namespace

// Cuts cell Index out of a strip of NumGlyphs equal cells side by side; a 64 by 16 strip with 4
// glyphs gives 16 by 16 cells, Index 1 starting at x = 16, and any width left over by the division
// is ignored.
QImage GlyphImage(const TBitmap *Glyph, int NumGlyphs, int Index)
{
    if (!Glyph || Glyph->Empty())
        return QImage();
    NumGlyphs = clampGlyphs(NumGlyphs);
    const int w = Glyph->GetWidth() / NumGlyphs;
    // Null when Index is outside the strip or the strip is narrower than NumGlyphs pixels.
    if (Index < 0 || Index >= NumGlyphs || w <= 0)
        return QImage();
    QImage image = Glyph->Image().copy(Index * w, 0, w, Glyph->GetHeight()).convertToFormat(QImage::Format_ARGB32);
    // A cell with no transparent pixel at all is taken as colour-keyed: every pixel equal to its
    // bottom-left one becomes fully transparent. A cell that already has alpha is returned
    // unchanged.
    bool opaque = true;
    for (int y = 0; y < image.height() && opaque; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 255) {
                opaque = false;
                break;
            }
    }
    if (opaque) {
        const QRgb key = image.pixel(0, image.height() - 1);
        for (int y = 0; y < image.height(); ++y) {
            QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if (line[x] == key)
                    line[x] = 0;
        }
    }
    return image;
}

// ---- TBitBtn ----

TBitBtn::TBitBtn(TComponent *Owner) : TTntButton(Owner) {}
TBitBtn::~TBitBtn() = default;

void TBitBtn::SetGlyph(const TBitmap *Source)
{
    m_glyph = copyOf(Source);
    ShowGlyph();
}

void TBitBtn::SetNumGlyphs(int Value)
{
    m_numGlyphs = clampGlyphs(Value);
    ShowGlyph();
}

void TBitBtn::EnabledChanged()
{
    TTntButton::EnabledChanged();
    ShowGlyph();
}

void TBitBtn::ShowGlyph()
{
    QPushButton *button = PushButton();
    const QImage normal = GlyphImage(m_glyph.get(), m_numGlyphs, 0);
    if (normal.isNull()) {
        button->setIcon(QIcon());
        return;
    }
    QIcon icon(QPixmap::fromImage(normal));
    // Cell 1, when the strip has one, becomes the disabled picture, which the icon chooses by the
    // button's state.
    const QImage disabled = GlyphImage(m_glyph.get(), m_numGlyphs, 1);
    if (!disabled.isNull())
        icon.addPixmap(QPixmap::fromImage(disabled), QIcon::Disabled);
    button->setIcon(icon);
    button->setIconSize(normal.size());
}

// ---- TSpeedButton ----

TSpeedButton::TSpeedButton(TComponent *Owner) : TGraphicControl(Owner)
{
    SetBounds(0, 0, 23, 22);
}

TSpeedButton::~TSpeedButton() = default;

void TSpeedButton::SetGlyph(const TBitmap *Source)
{
    m_glyph = copyOf(Source);
    Invalidate();
}

void TSpeedButton::SetNumGlyphs(int Value)
{
    m_numGlyphs = clampGlyphs(Value);
    Invalidate();
}

void TSpeedButton::SetFlat(bool Value)
{
    m_flat = Value;
    Invalidate();
}

void TSpeedButton::SetGroupIndex(int Value)
{
    m_groupIndex = Value;
    // Leaving a group (index 0) raises the button, since only grouped buttons stay down.
    if (Value == 0)
        m_down = false;
    Invalidate();
}

void TSpeedButton::SetAllowAllUp(bool Value)
{
    m_allowAllUp = Value;
}

void TSpeedButton::SetDown(bool Value)
{
    // An ungrouped button never goes down, and setting the state it already has does nothing.
    if (m_groupIndex == 0 || Value == m_down)
        return;
    m_down = Value;
    // Going down raises every other button of the parent with the same group index; going up
    // touches no other button.
    if (Value && m_parent) {
        for (int i = 0; i < m_parent->ControlCount(); ++i) {
            auto *other = dynamic_cast<TSpeedButton *>(m_parent->GetControl(i));
            if (other && other != this && other->m_groupIndex == m_groupIndex && other->m_down) {
                other->m_down = false;
                other->Invalidate();
            }
        }
    }
    Invalidate();
}

void TSpeedButton::Click()
{
    // A click puts a grouped button down; a button already down comes up only with AllowAllUp, so
    // otherwise one button of the group stays down.
    if (m_groupIndex != 0) {
        if (!m_down)
            SetDown(true);
        else if (m_allowAllUp)
            SetDown(false);
    }
    TGraphicControl::Click();
}

void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // m_pressed draws the button sunken only while the left button is held; a disabled button is
    // never marked pressed.
    if (Button == mbLeft && GetEnabled()) {
        m_pressed = true;
        Invalidate();
    }
    TGraphicControl::MouseDown(Button, Shift, X, Y);
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (Button == mbLeft && m_pressed) {
        m_pressed = false;
        Invalidate();
    }
    TGraphicControl::MouseUp(Button, Shift, X, Y);
}

void TSpeedButton::Paint()
{
    QPainter *p = PainterOf(GetCanvas()->GetHandle());
    if (!p)
        return;
    const int w = GetWidth(), h = GetHeight();
    const bool sunken = m_pressed || m_down;
    // A flat button draws no face or frame unless pressed or down; a button that is down but not
    // held is filled with the window colour, and a sunken frame swaps its light and shadow edges.
    if (!m_flat || sunken) {
        p->fillRect(QRect(0, 0, w, h), QColorOf(ColorToRGB(m_down && !m_pressed ? clWindow : GetColor())));
        const QColor light(255, 255, 255), shadow(160, 160, 160);
        const QColor topLeft = sunken ? shadow : light, bottomRight = sunken ? light : shadow;
        p->fillRect(QRect(0, 0, w, 1), topLeft);
        p->fillRect(QRect(0, 0, 1, h), topLeft);
        p->fillRect(QRect(0, h - 1, w, 1), bottomRight);
        p->fillRect(QRect(w - 1, 0, 1, h), bottomRight);
    }
    // Glyph and caption side by side, centred together; one pixel further
    // down and right while sunken.
    QImage glyph = GlyphImage(m_glyph.get(), m_numGlyphs, GetEnabled() ? 0 : 1);
    bool fadeGlyph = false;
    // A disabled button without a second cell draws its first one at 40% opacity.
    if (glyph.isNull() && !GetEnabled()) {
        glyph = GlyphImage(m_glyph.get(), m_numGlyphs, 0);
        fadeGlyph = true;
    }
    const QString text = QString::fromStdU16String(GetCaption().str());
    const QFont font = GetFont()->ToQFont();
    const QFontMetrics metrics(font);
    const int textWidth = text.isEmpty() ? 0 : metrics.horizontalAdvance(text);
    const int spacing = (!glyph.isNull() && textWidth > 0) ? 4 : 0;
    const int total = (glyph.isNull() ? 0 : glyph.width()) + spacing + textWidth;
    const int offset = sunken ? 1 : 0;
    // A 23-wide button with a 16-wide glyph and no caption has total 16, so x = (23 - 16) / 2 = 3,
    // or 4 while sunken.
    int x = (w - total) / 2 + offset;
    if (!glyph.isNull()) {
        p->save();
        if (fadeGlyph)
            p->setOpacity(0.4);
        p->drawImage(QPoint(x, (h - glyph.height()) / 2 + offset), glyph);
        p->restore();
        x += glyph.width() + spacing;
    }
    if (textWidth > 0) {
        p->setFont(font);
        // A disabled caption is drawn in fixed grey instead of the font's colour.
        p->setPen(GetEnabled() ? QColorOf(ColorToRGB(GetFont()->GetColor())) : QColor(160, 160, 160));
        p->drawText(QRect(x, offset, textWidth, h), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
}
