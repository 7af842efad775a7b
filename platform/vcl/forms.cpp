// Forms are top-level widgets; frames are child windows.
#include "forms.h"

#include "controls_qt.h"
#include "dialogctrls.h"

#include <QApplication>
#include <QGuiApplication>

namespace {
TApplication s_application;
}

TApplication *Application = &s_application;

bool TApplication::GetActive() const
{
    if (m_activeOverride >= 0)
        return m_activeOverride != 0;
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void TApplication::ProcessMessages()
{
    ::ProcessMessages();
}

TForm::TForm(TComponent *Owner) : TCustomControl(Owner)
{
    m_visible = false;
    Widget()->setWindowFlag(Qt::Window, true);
    Widget()->hide();
}

TForm::~TForm() = default;

void TForm::SetCaption(const WideString &c)
{
    m_caption = c;
    Widget()->setWindowTitle(QString::fromStdU16String(c.str()));
}

void TForm::SetVisible(bool v)
{
    if (v == m_visible && Widget()->isVisible() == v)
        return;
    m_visible = v;
    Widget()->setVisible(v);
    if (v && OnShow)
        OnShow(this);
    if (!v && OnHide)
        OnHide(this);
}

TWinControl *TForm::GetActiveControl() const
{
    QWidget *f = Widget()->focusWidget();
    auto *cw = dynamic_cast<CalyraWidget *>(f);
    if (!cw || !cw->control() || cw->control() == this)
        return nullptr;
    return cw->control();
}

void TForm::SetActiveControl(TWinControl *c)
{
    if (c)
        c->SetFocus();
}

void TForm::SetBorderStyle(TFormBorderStyle s)
{
    m_borderStyle = s;
    ApplyWindowFlags();
    ApplySizeLimits();
}

void TForm::SetBorderIcons(TBorderIcons Value)
{
    m_borderIcons = Value;
    ApplyWindowFlags();
}

void TForm::ApplyWindowFlags()
{
    QWidget *w = Widget();
    const Qt::WindowFlags old = w->windowFlags();
    // Other flags (stays on top, tool window...) are kept.
    const Qt::WindowFlags ours = Qt::FramelessWindowHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                                 Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                                 Qt::WindowContextHelpButtonHint;
    Qt::WindowFlags flags = (old & ~ours) | Qt::Window;
    if (m_borderStyle == bsNoneBorder) {
        flags |= Qt::FramelessWindowHint;
    } else {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        const TBorderIcons icons = m_borderStyle == bsDialog ? (m_borderIcons & biSystemMenu) : m_borderIcons;
        if (icons & biSystemMenu)
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (icons & biMinimize)
            flags |= Qt::WindowMinimizeButtonHint;
        if ((icons & biMaximize) && m_borderStyle == bsSizeable)
            flags |= Qt::WindowMaximizeButtonHint;
        if (icons & biHelp)
            flags |= Qt::WindowContextHelpButtonHint;
    }
    if (flags == old)
        return;
    const bool shown = w->isVisible();
    w->setWindowFlags(flags);
    if (shown)
        w->show();
}

void TForm::ApplySizeLimits()
{
    const bool fixed = m_borderStyle == bsSingle || m_borderStyle == bsDialog;
    if (fixed)
        Widget()->setFixedSize(GetWidth(), GetHeight());
    else if (m_sizeFixed) {
        Widget()->setMinimumSize(0, 0);
        Widget()->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    m_sizeFixed = fixed;
}

void TForm::BoundsChanged(bool moved, bool resized)
{
    if (resized && m_sizeFixed)
        Widget()->setFixedSize(GetWidth(), GetHeight());
    TCustomControl::BoundsChanged(moved, resized);
}

void TForm::SetModalResult(int Value)
{
    m_modalResult = Value;
    if (Value != mrNone && IsModal(this))
        EndModal(this, Value);
}

void TForm::SetAlphaBlend(bool Value)
{
    m_alphaBlend = Value;
    ApplyOpacity();
}

void TForm::SetAlphaBlendValue(uint8_t Value)
{
    m_alphaBlendValue = Value;
    ApplyOpacity();
}

void TForm::ApplyOpacity()
{
    Widget()->setWindowOpacity(m_alphaBlend ? m_alphaBlendValue / 255.0 : 1.0);
}

double TForm::WindowOpacity() const
{
    return Widget()->windowOpacity();
}

void TForm::Dispatch(TMessage &Message)
{
    if (Message.Msg == WM_CLOSE) {
        Close();
        return;
    }
    TCustomControl::Dispatch(Message);
}

void TForm::Close()
{
    SetVisible(false);
}

TFrame::TFrame(TComponent *Owner) : TCustomControl(Owner)
{
    ControlStyle |= csAcceptsControls;
}

TForm *GetParentForm(const TControl *Control)
{
    const TControl *c = Control;
    while (c && c->GetParent())
        c = c->GetParent();
    return dynamic_cast<TForm *>(const_cast<TControl *>(c));
}
