/*
 * Hands frames from the streaming thread to the preview widget. Store replaces the latest image
 * under a mutex and bumps a generation counter. The widget's timer compares that counter with the
 * generation it last painted and asks for a repaint only when it has changed and the widget is
 * visible. paintEvent records the generation it paints before it reads the image.
 */
#include "capturepreview_qt.h"

#include <QPainter>

void TCaptureFrameStore::Store(QImage Frame)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_latest = std::move(Frame);
    m_generation.fetch_add(1, std::memory_order_release);
}

QImage TCaptureFrameStore::Latest() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_latest;
}

TCapturePreviewWidget::TCapturePreviewWidget(std::shared_ptr<TCaptureFrameStore> Frames)
    : m_frames(std::move(Frames))
{
    // Mouse and keyboard input belong to the owner window underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    // Polling every 15 ms keeps every widget call on the widget's own thread; a new frame appears
    // at most about one tick after it was stored.
    m_timer.setInterval(15);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
        const uint64_t generation = m_frames->Generation();
        if (generation != m_painted && isVisible())
            update();
    });
    m_timer.start();
}

TCapturePreviewWidget::~TCapturePreviewWidget() = default;

void TCapturePreviewWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    m_painted = m_frames->Generation();
    const QImage frame = m_frames->Latest();
    if (frame.isNull()) {
        p.fillRect(rect(), Qt::black);
        return;
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(rect(), frame);
}
