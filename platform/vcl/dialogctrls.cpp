/*
 * Paints labels, pictures and status bars through the QPainter behind each control's canvas, and
 * runs modal forms on nested Qt event loops. A label's painting and its measuring share one layout
 * (labelText), so the extent TextExtentAt reports matches what Paint draws. ImageDestRect holds
 * the picture placement rules, so DestRect and Paint always agree. ShowModal keeps an entry per
 * running form in a map keyed by the form; EndModal, IsModal and IsModalEnding read or change that
 * entry, and it is erased before ShowModal returns, so they act only while the loop runs.
 */
#include "dialogctrls.h"

#include "controls_qt.h"
#include "platform/win/gdi_qt.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QImage>
#include <QPointer>
#include <QTextOption>

#include <cmath>
#include <map>

// A label takes its parent's colour unless the program sets one.
TLabel::TLabel(TComponent *Owner) : TGraphicControl(Owner) { ParentColor = true; }

void TLabel::SetCaption(const WideString &c)
{
    TGraphicControl::SetCaption(c);
    // The caption is drawn in Paint, so a new caption needs a repaint.
    Invalidate();
}

namespace {
// taLeftJustify and any other value map to left alignment.
Qt::Alignment alignmentOf(TAlignment a)
{
    switch (a) {
    case taRightJustify: return Qt::AlignRight;
    case taCenter: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
    }
}

// How a label lays out its caption, shared by painting and measuring.
struct LabelText {
    QString text;
    QTextOption option;
};

LabelText labelText(const TLabel &label)
{
    const Qt::Alignment vertical = label.Layout == tlCenter   ? Qt::AlignVCenter
                                   : label.Layout == tlBottom ? Qt::AlignBottom
                                                              : Qt::AlignTop;
    LabelText t{QString::fromStdU16String(label.GetCaption().str()), QTextOption(alignmentOf(label.Alignment) | vertical)};
    t.option.setWrapMode(!label.WordWrap        ? QTextOption::NoWrap
                         : label.BreakLongWords ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                                : QTextOption::WordWrap);
    // Each CR LF pair becomes a single LF, the line break Qt's text layout uses.
    t.text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}
} // namespace

TPoint TLabel::TextExtentAt(int Width) const
{
    const LabelText t = labelText(*this);
    // An empty caption measures 0 x 0 without making a painter.
    if (t.text.isEmpty())
        return TPoint{0, 0};
    // Laid out by a painter as Paint lays it out; the font is sized in
    // pixels, so the device's resolution does not matter.
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&device);
    p.setFont(GetFont()->ToQFont());
    // A width below 1 is treated as 1, and the 1e6 height means the box never limits how many
    // lines are laid out; the fractional extents are rounded up so the caption fits.
    const QRectF r = p.boundingRect(QRectF(0, 0, std::max(1, Width), 1e6), t.text, t.option);
    return TPoint{int(std::ceil(r.width())), int(std::ceil(r.height()))};
}

void TLabel::Paint()
{
    QPainter *p = PainterOf(GetCanvas()->GetHandle());
    // Without a painter behind the canvas nothing is drawn.
    if (!p)
        return;
    const QRectF r(0, 0, GetWidth(), GetHeight());
    // A transparent label skips the fill, leaving the parent's surface under the text.
    if (!Transparent)
        p->fillRect(r, QColorOf(ColorToRGB(GetColor())));
    p->setFont(GetFont()->ToQFont());
    p->setPen(QColorOf(ColorToRGB(GetFont()->GetColor())));
    const LabelText t = labelText(*this);
    p->drawText(r, t.text, t.option);
}

TImage::TImage(TComponent *Owner) : TGraphicControl(Owner) {}
TImage::~TImage() = default;

void TImage::SetPicture(const TBitmap *Source)
{
    // A null or empty source clears the picture; otherwise the image keeps its own copy, so Source
    // may be freed afterwards.
    if (!Source || Source->Empty()) {
        m_picture.reset();
    } else {
        m_picture = std::make_unique<TBitmap>();
        m_picture->SetImage(Source->Image());
    }
    Invalidate();
}

bool TImage::LoadPicture(const WideString &FileName)
{
    auto picture = std::make_unique<TBitmap>();
    // A file that loads but gives an empty bitmap counts as a failure, and any previous picture is
    // dropped either way.
    const bool ok = picture->LoadFromFile(FileName) && !picture->Empty();
    m_picture = ok ? std::move(picture) : nullptr;
    Invalidate();
    return ok;
}

void TImage::SetStretch(bool Value)
{
    m_stretch = Value;
    Invalidate();
}

void TImage::SetProportional(bool Value)
{
    m_proportional = Value;
    Invalidate();
}

void TImage::SetCenter(bool Value)
{
    m_center = Value;
    Invalidate();
}

TRect ImageDestRect(int w, int h, int cw, int ch, bool Stretch, bool Proportional, bool Center)
{
    if (w <= 0 || h <= 0)
        return TRect{};
    // Without Stretch, a proportional picture changes size only when it is wider or taller than
    // the client area. The products are taken in 64 bits so large sizes do not overflow. Example:
    // 200 x 100 in 100 x 100 gives 100*100 <= 100*200, so h = 100*100/200 = 50 and w = 100; with
    // Center, dy = (100-50)/2 = 25, giving the rectangle 0,25 to 100,75.
    if (Stretch || (Proportional && (w > cw || h > ch))) {
        if (Proportional) {
            // The largest size of the picture's shape that fits, in whole
            // pixels (rounded down).
            if (int64_t(cw) * h <= int64_t(ch) * w) {
                h = int(int64_t(cw) * h / w);
                w = cw;
            } else {
                w = int(int64_t(ch) * w / h);
                h = ch;
            }
        } else {
            w = cw;
            h = ch;
        }
    }
    TRect r = Rect(0, 0, w, h);
    if (Center) {
        // A picture larger than the client area gives negative offsets, so centring crops it
        // evenly on both sides.
        const int dx = (cw - w) / 2, dy = (ch - h) / 2;
        r = Rect(dx, dy, dx + w, dy + h);
    }
    return r;
}

TRect TImage::DestRect() const
{
    if (!m_picture)
        return TRect{};
    return ImageDestRect(m_picture->GetWidth(), m_picture->GetHeight(), GetWidth(), GetHeight(), m_stretch,
                         m_proportional, m_center);
}

void TImage::Paint()
{
    if (!m_picture)
        return;
    const TRect r = DestRect();
    // At its own size the picture is copied straight through the canvas; any other size is scaled
    // with smoothing, and save/restore keeps that render hint from reaching later painting on the
    // same painter.
    if (r.Width() == m_picture->GetWidth() && r.Height() == m_picture->GetHeight()) {
        GetCanvas()->Draw(r.Left, r.Top, m_picture.get());
        return;
    }
    if (QPainter *p = PainterOf(GetCanvas()->GetHandle())) {
        p->save();
        p->setRenderHint(QPainter::SmoothPixmapTransform, true);
        p->drawImage(QRect(r.Left, r.Top, r.Width(), r.Height()), m_picture->Image());
        p->restore();
    }
}

TStatusBar::TStatusBar(TComponent *Owner) : TCustomControl(Owner) {}

void TStatusBar::SetPanelText(int Index, const WideString &Text)
{
    // An index outside the panels is ignored.
    if (Index < 0 || Index >= int(Panels.size()))
        return;
    Panels[size_t(Index)].Text = Text;
    Invalidate();
}

void TStatusBar::Paint()
{
    QPainter *p = PainterOf(GetCanvas()->GetHandle());
    if (!p)
        return;
    p->fillRect(QRect(0, 0, GetWidth(), GetHeight()), QColorOf(ColorToRGB(GetColor())));
    p->setFont(GetFont()->ToQFont());
    p->setPen(QColorOf(ColorToRGB(GetFont()->GetColor())));
    int x = 0;
    for (const auto &panel : Panels) {
        // The last panel takes the rest of the bar.
        const int w = &panel == &Panels.back() ? std::max(panel.Width, GetWidth() - x) : panel.Width;
        p->drawText(QRect(x + 2, 0, w - 4, GetHeight()), int(alignmentOf(panel.Alignment) | Qt::AlignVCenter),
                    QString::fromStdU16String(panel.Text.str()));
        x += w;
    }
}

void SetStayOnTop(TForm *Form, bool Value)
{
    if (Form)
        Form->Widget()->setWindowFlag(Qt::WindowStaysOnTopHint, Value);
}

TRect ScreenWorkArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen a 1024 x 768 area at the origin is assumed.
    if (!screen)
        return Rect(0, 0, 1024, 768);
    const QRect r = screen->availableGeometry();
    return Bounds(r.x(), r.y(), r.width(), r.height());
}

// ---- modal forms ----

namespace {
// loop points at ShowModal's local event loop and is valid only while the form's entry exists.
struct ModalState {
    QEventLoop *loop = nullptr;
    int result = mrCancel;
    bool ended = false;
};
std::map<const TForm *, ModalState> s_modal;
} // namespace

int ShowModal(TForm *Form)
{
    // A null form or one already running a modal loop returns mrCancel without being shown.
    if (!Form || s_modal.count(Form))
        return mrCancel;
    QEventLoop loop;
    s_modal[Form] = ModalState{&loop, mrCancel, false};
    QWidget *w = Form->Widget();
    w->setWindowModality(Qt::ApplicationModal);
    auto previousHide = Form->OnHide;
    // Hiding the form by any means ends the loop; the result then stays mrCancel unless EndModal
    // set another. The previous handler still runs first and is restored afterwards.
    Form->OnHide = [&loop, previousHide](TObject *Sender) {
        if (previousHide)
            previousHide(Sender);
        loop.quit();
    };
    Form->SetModalResult(mrNone);
    Form->Show();
    // OnShow may have ended the loop already.
    if (Form->GetVisible() && !s_modal[Form].ended)
        loop.exec();
    Form->OnHide = previousHide;
    const int result = s_modal[Form].result;
    // The entry is erased before Hide, so IsModal is already false during the hide.
    s_modal.erase(Form);
    Form->SetModalResult(result);
    Form->Hide();
    w->setWindowModality(Qt::NonModal);
    return result;
}

void EndModal(TForm *Form, int Result)
{
    auto it = s_modal.find(Form);
    if (it == s_modal.end())
        return;
    it->second.result = Result;
    // ended lets ShowModal skip exec when EndModal runs from OnShow, before the loop starts.
    it->second.ended = true;
    it->second.loop->quit();
}

bool IsModal(const TForm *Form) { return s_modal.count(Form) != 0; }

bool IsModalEnding(const TForm *Form)
{
    const auto it = s_modal.find(Form);
    return it != s_modal.end() && it->second.ended;
}
