// The about box rebuilds its credits picture from scratch at every 40 ms
// tick: 160 rows of 248 credits pixels over a copy of the 256 x 160
// background. One frame is timed against one copy of the background (the
// least a frame does) and against the tick itself. Target: a frame takes at
// most a tenth of the tick.
#include "shell/appforms/formabout.h"

#include <QApplication>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double Ms(const std::function<void()> &f, int Times)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < Times; ++i)
        f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / Times;
}

double Median(const std::function<void()> &f, int Times)
{
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i)
        runs.push_back(Ms(f, Times));
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TBitmap background;
    QImage ground(256, 160, QImage::Format_RGB888);
    ground.fill(QColor(214, 226, 246));
    background.SetImage(ground);
    // Credits with text-like stripes on every fourth row.
    std::vector<uint8_t> creditsBytes(size_t(credits::kWidth) * credits::kCreditsHeight, 255);
    for (int y = 0; y < credits::kCreditsHeight; y += 4)
        for (int x = 0; x < credits::kWidth; x += 3)
            creditsBytes[size_t(y) * credits::kWidth + x] = 0;

    uint32_t t = 0;
    volatile int sink = 0;
    const double copy = Median([&] {
        TBitmap b;
        b.SetImage(background.Image().convertToFormat(QImage::Format_RGB888));
        sink = sink + b.GetWidth();
    }, 200);
    const double frame = Median([&] {
        t += 40;
        auto b = credits::Compose(background, creditsBytes, t);
        sink = sink + b->GetWidth();
    }, 200);
    std::printf("background copy: %.4f ms\n", copy);
    std::printf("credits frame:   %.4f ms (%.1f copies, %.3f of the 40 ms tick; target at most 0.100)\n", frame,
                frame / copy, frame / 40.0);
    return frame / 40.0 <= 0.1 ? 0 : 1;
}
