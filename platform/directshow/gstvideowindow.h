// The video window of a GStreamer filter graph: a widget that paints the
// latest decoded frame stretched over its rectangle. It stands in for the
// platform renderer's window; frames come from an appsink on a streaming
// thread and are handed over through TGstVideoFrames.
#pragma once

#include <QImage>
#include <QWidget>

#include <memory>
#include <mutex>

// The latest frame, written by the streaming thread, read by painting.
class TGstVideoFrames {
public:
    void Store(QImage Frame);
    QImage Latest() const;

private:
    mutable std::mutex m_mutex;
    QImage m_latest;
};

class TGstVideoWindow : public QWidget {
public:
    explicit TGstVideoWindow(std::shared_ptr<TGstVideoFrames> Frames);
    ~TGstVideoWindow() override;

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    std::shared_ptr<TGstVideoFrames> m_frames;
};
