// Track bar and progress bar: positions kept within the range, OnChange on
// every position change (program, user, clamping), the Qt widgets showing
// the values.
#include "platform/vcl/comctrls.h"
#include "platform/vcl/forms.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QProgressBar>
#include <QSlider>

#include <functional>

namespace {

// Finds the QSlider inside the track bar's widget, through which the tests read what is shown and
// act as the user.
QSlider *slider(TTrackBar *t) { return t->Widget()->findChild<QSlider *>(); }

// One row holds the range and position set up before the change, the action, and the range,
// position and OnChange count expected after it.
struct TrackCase {
    const char *what;
    int min, max, position;  // before
    std::function<void(TTrackBar &)> change;
    int newMin, newMax, newPosition;
    int changes;
};

} // namespace

TEST(TrackBar, PositionStaysInRangeAndEveryChangeIsReported)
{
    // For example, in "max below position" lowering Max from 255 to 61 with the position at 100
    // pulls the position to 61 and reports once. In "range around position" 12 stays inside 0..64
    // and nothing is reported. SetParams takes position, min and max together and reports one
    // change.
    const TrackCase cases[] = {
        {"position", 0, 10, 0, [](TTrackBar &t) { t.SetPosition(5); }, 0, 10, 5, 1},
        {"same position", 0, 10, 5, [](TTrackBar &t) { t.SetPosition(5); }, 0, 10, 5, 0},
        {"above max", 0, 10, 5, [](TTrackBar &t) { t.SetPosition(15); }, 0, 10, 10, 1},
        {"below min", 0, 10, 5, [](TTrackBar &t) { t.SetPosition(-3); }, 0, 10, 0, 1},
        {"max below position", 0, 255, 100, [](TTrackBar &t) { t.SetMax(61); }, 0, 61, 61, 1},
        {"min above position", 0, 255, 0, [](TTrackBar &t) { t.SetMin(1); }, 1, 255, 1, 1},
        {"range around position", 0, 255, 12, [](TTrackBar &t) { t.SetMax(64); }, 0, 64, 12, 0},
        {"min above max ignored", 0, 10, 5, [](TTrackBar &t) { t.SetMin(20); }, 0, 10, 5, 0},
        {"max below min ignored", 5, 10, 5, [](TTrackBar &t) { t.SetMax(2); }, 5, 10, 5, 0},
        {"params", 0, 10, 5, [](TTrackBar &t) { t.SetParams(50, 0, 3000); }, 0, 3000, 50, 1},
        {"the user", 0, 10, 5, [](TTrackBar &t) { slider(&t)->setValue(7); }, 0, 10, 7, 1},
    };
    for (const TrackCase &c : cases) {
        TForm form(nullptr);
        auto *bar = new TTrackBar(&form);
        bar->SetParent(&form);
        // Max goes in before Min because a Min above the current Max is ignored, so the row with
        // range 5..10 needs its Max in place first.
        bar->SetMax(c.max);
        bar->SetMin(c.min);
        bar->SetPosition(c.position);
        int changes = 0;
        // The handler is attached only after setup, so only the change under test is counted.
        bar->OnChange = [&](TObject *Sender) {
            EXPECT_EQ(Sender, bar);
            // The new position is in place when the handler runs.
            EXPECT_EQ(bar->GetPosition(), c.newPosition);
            ++changes;
        };
        c.change(*bar);
        EXPECT_EQ(bar->GetMin(), c.newMin) << c.what;
        EXPECT_EQ(bar->GetMax(), c.newMax) << c.what;
        EXPECT_EQ(bar->GetPosition(), c.newPosition) << c.what;
        EXPECT_EQ(changes, c.changes) << c.what;
        // The Qt slider must show the same range and position as the bar, including after the user
        // moved it directly.
        EXPECT_EQ(slider(bar)->minimum(), c.newMin) << c.what;
        EXPECT_EQ(slider(bar)->maximum(), c.newMax) << c.what;
        EXPECT_EQ(slider(bar)->value(), c.newPosition) << c.what;
    }
}

TEST(TrackBar, KeysMoveByLineAndPageSizeAsTheSystemsBarDoes)
{
    TForm form(nullptr);
    auto *bar = new TTrackBar(&form);
    bar->SetParent(&form);
    bar->SetParams(0, 0, 3000);
    bar->SetLineSize(100);
    bar->SetPageSize(500);
    int changes = 0;
    bar->OnChange = [&](TObject *) { ++changes; };
    // From 0 in the range 0..3000, Right adds the line size (100), Page Down adds the page size
    // (600), Up takes one line back (500) and End goes to the maximum (3000), each reported once.
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(slider(bar), &right);
    EXPECT_EQ(bar->GetPosition(), 100);
    QKeyEvent pageDown(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QCoreApplication::sendEvent(slider(bar), &pageDown);
    EXPECT_EQ(bar->GetPosition(), 600);
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QCoreApplication::sendEvent(slider(bar), &up);
    EXPECT_EQ(bar->GetPosition(), 500);
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    QCoreApplication::sendEvent(slider(bar), &end);
    EXPECT_EQ(bar->GetPosition(), 3000);
    EXPECT_EQ(changes, 4);
}

TEST(TrackBar, OrientationAndTicks)
{
    TForm form(nullptr);
    auto *bar = new TTrackBar(&form);
    bar->SetParent(&form);
    bar->SetBounds(0, 0, 150, 45);
    QSlider *s = slider(bar);
    // A new bar puts its ticks below, tmTopLeft moves them above, and the frequency becomes the
    // slider's tick interval.
    EXPECT_EQ(s->tickPosition(), QSlider::TicksBelow);
    bar->SetTickMarks(tmTopLeft);
    bar->SetFrequency(10);
    EXPECT_EQ(s->tickPosition(), QSlider::TicksAbove);
    EXPECT_EQ(s->tickInterval(), 10);
    bar->SetTickStyle(tsNone);
    EXPECT_EQ(s->tickPosition(), QSlider::NoTicks);

    // Vertical: the size turns with it and the minimum is at the top.
    bar->SetOrientation(trVertical);
    // Bounds of 150 by 45 become 45 by 150 when the bar turns vertical.
    EXPECT_EQ(bar->GetWidth(), 45);
    EXPECT_EQ(bar->GetHeight(), 150);
    EXPECT_EQ(s->orientation(), Qt::Vertical);
    EXPECT_TRUE(s->invertedAppearance());
}

TEST(ProgressBar, PositionStaysInRange)
{
    struct Case {
        const char *what;
        std::function<void(TProgressBar &)> change;
        int min, max, position;
    };
    // A fresh bar runs 0..100. Unlike the track bar, a Min of 150 above Max drags Max and the
    // position up to 150. StepIt moves by 10 here (85 to 95), but from 95 it wraps to Min (0),
    // whereas StepBy(20) from 95 stops at 100.
    const Case cases[] = {
        {"position", [](TProgressBar &p) { p.SetPosition(40); }, 0, 100, 40},
        {"above", [](TProgressBar &p) { p.SetPosition(400); }, 0, 100, 100},
        {"below", [](TProgressBar &p) { p.SetPosition(-4); }, 0, 100, 0},
        {"big range", [](TProgressBar &p) { p.SetMax(1000000); p.SetPosition(999999); }, 0, 1000000, 999999},
        {"max below position", [](TProgressBar &p) { p.SetPosition(80); p.SetMax(50); }, 0, 50, 50},
        {"min above max", [](TProgressBar &p) { p.SetMin(150); }, 150, 150, 150},
        {"step", [](TProgressBar &p) { p.SetPosition(85); p.StepIt(); }, 0, 100, 95},
        {"step past the end", [](TProgressBar &p) { p.SetPosition(95); p.StepIt(); }, 0, 100, 0},
        {"step by", [](TProgressBar &p) { p.SetPosition(95); p.StepBy(20); }, 0, 100, 100},
    };
    for (const Case &c : cases) {
        TForm form(nullptr);
        auto *bar = new TProgressBar(&form);
        bar->SetParent(&form);
        c.change(*bar);
        EXPECT_EQ(bar->GetMin(), c.min) << c.what;
        EXPECT_EQ(bar->GetMax(), c.max) << c.what;
        EXPECT_EQ(bar->GetPosition(), c.position) << c.what;
        QProgressBar *q = bar->Widget()->findChild<QProgressBar *>();
        EXPECT_EQ(q->value(), c.position) << c.what;
        // The Qt progress bar shows no percentage text.
        EXPECT_FALSE(q->isTextVisible());
    }
}
