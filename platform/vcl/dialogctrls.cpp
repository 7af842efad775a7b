#include "dialogctrls.h"

#include "controls_qt.h"
#include "platform/win/gdi_qt.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QImage>
#include <QPointer>
#include <QTextOption>

#include <map>

TLabel::TLabel(TComponent *Owner) : TGraphicControl(Owner) { ParentColor = true; }

void TLabel::SetCaption(const WideString &c)
{
    TGraphicControl::SetCaption(c);
    Invalidate();
}

namespace {
Qt::Alignment alignmentOf(TAlignment a)
{
    switch (a) {
    case taRightJustify: return Qt::AlignRight;
    case taCenter: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
    }
}
} // namespace

void TLabel::Paint()
{
    QPainter *p = PainterOf(GetCanvas()->GetHandle());
    if (!p)
        return;
    const QRectF r(0, 0, GetWidth(), GetHeight());
    if (!Transparent)
        p->fillRect(r, QColorOf(ColorToRGB(GetColor())));
    p->setFont(GetFont()->ToQFont());
    p->setPen(QColorOf(ColorToRGB(GetFont()->GetColor())));
    QTextOption option(alignmentOf(Alignment) | Qt::AlignTop);
    option.setWrapMode(WordWrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    QString text = QString::fromStdU16String(GetCaption().str());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    p->drawText(r, text, option);
}

TImage::TImage(TComponent *Owner) : TGraphicControl(Owner) {}
TImage::~TImage() = default;

void TImage::SetPicture(const TBitmap *Source)
{
    if (!Source || Source->Empty()) {
        m_picture.reset();
    } else {
        m_picture = std::make_unique<TBitmap>();
        m_picture->SetImage(Source->Image());
    }
    Invalidate();
}

void TImage::Paint()
{
    if (m_picture)
        GetCanvas()->Draw(0, 0, m_picture.get());
}

TStatusBar::TStatusBar(TComponent *Owner) : TCustomControl(Owner) {}

void TStatusBar::SetPanelText(int Index, const WideString &Text)
{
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
    if (!screen)
        return Rect(0, 0, 1024, 768);
    const QRect r = screen->availableGeometry();
    return Bounds(r.x(), r.y(), r.width(), r.height());
}

// ---- modal forms ----

namespace {
struct ModalState {
    QEventLoop *loop = nullptr;
    int result = mrCancel;
};
std::map<const TForm *, ModalState> s_modal;
} // namespace

int ShowModal(TForm *Form)
{
    if (!Form || s_modal.count(Form))
        return mrCancel;
    QEventLoop loop;
    s_modal[Form] = ModalState{&loop, mrCancel};
    QWidget *w = Form->Widget();
    w->setWindowModality(Qt::ApplicationModal);
    auto previousHide = Form->OnHide;
    Form->OnHide = [&loop, previousHide](TObject *Sender) {
        if (previousHide)
            previousHide(Sender);
        loop.quit();
    };
    Form->Show();
    if (Form->GetVisible())
        loop.exec();
    Form->OnHide = previousHide;
    const int result = s_modal[Form].result;
    s_modal.erase(Form);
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
    it->second.loop->quit();
}

bool IsModal(const TForm *Form) { return s_modal.count(Form) != 0; }
