#include "gstvideowindow.h"

#include <QPainter>

void TGstVideoFrames::Store(QImage Frame)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_latest = std::move(Frame);
}

QImage TGstVideoFrames::Latest() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_latest;
}

TGstVideoWindow::TGstVideoWindow(std::shared_ptr<TGstVideoFrames> Frames) : m_frames(std::move(Frames))
{
    // The whole rectangle is painted each time; input is never taken here
    // (it belongs to the owner window or the message drain).
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

TGstVideoWindow::~TGstVideoWindow() = default;

void TGstVideoWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QImage frame = m_frames->Latest();
    if (frame.isNull()) {
        p.fillRect(rect(), Qt::black);
        return;
    }
    // The renderer stretches the frame over the destination rectangle.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(rect(), frame);
}
