/*
 * Draws the copy-files animation with no picture resources: the constructor sets up a 60 ms timer
 * that stays off until SetActive enables it, each tick runs Step, which advances the frame (31
 * wraps to 0) and asks for a repaint, and Paint draws two folders and a sheet placed by the frame.
 */
#include "animate.h"

#include "extctrls.h"
#include "graphics.h"
#include "platform/win/gdi_qt.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

TAnimate::TAnimate(TComponent *Owner) : TGraphicControl(Owner), m_timer(new TTimer(this))
{
    m_timer->SetEnabled(false);
    m_timer->SetInterval(60);
    m_timer->OnTimer = [this](TObject *) { Step(); };
    SetBounds(0, 0, 272, 60);
}

TAnimate::~TAnimate() = default;

void TAnimate::SetActive(bool Value)
{
    m_active = Value;
    m_timer->SetEnabled(Value);
}

void TAnimate::Step()
{
    m_frame = (m_frame + 1) % FrameCount;
    Invalidate();
}

void TAnimate::Paint()
{
    QPainter *p = PainterOf(GetCanvas()->GetHandle());
    if (!p)
        return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const double w = GetWidth(), h = GetHeight();
    // Each folder is a fifth of the width but at most 90% of the height, three quarters as high as
    // wide; at the default 272 by 60, fw = min(54.4, 54) = 54 and fh = 40.5.
    const double fw = std::min(w / 5, h * 0.9), fh = fw * 0.75;
    auto folder = [&](double x) {
        const double y = h - fh - 2;
        QPainterPath tab;
        tab.addRoundedRect(QRectF(x, y - fh * 0.15, fw * 0.4, fh * 0.3), 2, 2);
        p->setPen(QPen(QColor(150, 110, 20), 1));
        p->setBrush(QColor(240, 200, 80));
        p->drawPath(tab);
        p->drawRoundedRect(QRectF(x, y, fw, fh), 3, 3);
    };
    folder(4);
    folder(w - fw - 4);
    // The sheet flies on an arc from the left folder to the right one.
    const double t = double(m_frame) / (FrameCount - 1);
    // t runs from 0 at frame 0 to 1 at frame 31; x moves linearly between the folders while y
    // follows 4t(1 - t), which is 0 at both ends and 1 at t = 0.5, where the sheet stands h - 1.7
    // fh above its start.
    const double sx = 4 + fw * 0.2 + t * (w - fw * 1.4 - 8);
    const double sy = h - fh - (h - fh * 1.7) * 4 * t * (1 - t);
    p->setPen(QPen(QColor(90, 90, 90), 1));
    p->setBrush(Qt::white);
    p->drawRect(QRectF(sx, sy - fh * 0.6, fw * 0.45, fh * 0.6));
    p->restore();
}
