// Platform-internal: the preview window of a capture graph and the latest
// frame it paints, handed over from the streaming thread.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class TCaptureFrameStore {
public:
    void Store(QImage Frame);
    QImage Latest() const;
    uint64_t Generation() const { return m_generation.load(std::memory_order_acquire); }

private:
    mutable std::mutex m_mutex;
    QImage m_latest;
    std::atomic<uint64_t> m_generation{0};
};

// Paints the latest frame stretched over its rectangle. It looks for a new
// frame on a timer of its own thread, so the streaming thread never touches
// the widget.
class TCapturePreviewWidget : public QWidget {
public:
    explicit TCapturePreviewWidget(std::shared_ptr<TCaptureFrameStore> Frames);
    ~TCapturePreviewWidget() override;

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    std::shared_ptr<TCaptureFrameStore> m_frames;
    QTimer m_timer;
    uint64_t m_painted = 0;
};
