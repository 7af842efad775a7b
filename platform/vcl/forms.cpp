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
    Widget()->setWindowFlag(Qt::FramelessWindowHint, s == bsNoneBorder);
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
