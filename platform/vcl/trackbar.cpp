// The track bar over QSlider and the progress bar over QProgressBar, each a
// child filling its control's window. The controls keep the values; the Qt
// widgets show them.
#include "comctrls.h"

#include "controls_qt.h"

#include <QKeyEvent>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <functional>

// ---- TTrackBar ----

namespace {

// The system's track-bar keys, whatever the orientation: left, up and page
// up go towards Min; right, down and page down towards Max; Home and End to
// the ends.
class TrackBarKeys : public QObject {
public:
    // The callback returns true when it has handled the key.
    explicit TrackBarKeys(std::function<bool(int)> key) : m_key(std::move(key)) {}

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress && m_key(static_cast<QKeyEvent *>(e)->key()))
            return true;
        return QObject::eventFilter(o, e);
    }

private:
    std::function<bool(int)> m_key;
};

} // namespace

struct TTrackBar::Impl {
    QSlider *slider = nullptr;
};

TTrackBar::TTrackBar(TComponent *Owner) : TWinControl(Owner), m_impl(std::make_unique<Impl>())
{
    ParentColor = true;
    SetTabStop(true);
    QSlider *s = m_impl->slider = new QSlider(Qt::Horizontal, Widget());
    Widget()->setFocusProxy(s);
    TakeWheelOnlyWithKeyboard(s);
    QObject::connect(s, &QSlider::valueChanged, Widget(), [this](int v) {
        // Only the user's moves arrive here: the program's are made with
        // the signals blocked.
        if (v == m_position)
            return;
        // The position is stored before Changed, so OnChange reads the new value.
        m_position = v;
        Changed();
    });
    // Each key goes through SetPosition, which clamps and fires Changed itself: at position 2 with
    // Min 0 and page size 5, PageUp asks for -3 and lands on 0.
    auto *keys = new TrackBarKeys([this](int key) {
        switch (key) {
        case Qt::Key_Left:
        case Qt::Key_Up: SetPosition(m_position - m_lineSize); return true;
        case Qt::Key_Right:
        case Qt::Key_Down: SetPosition(m_position + m_lineSize); return true;
        case Qt::Key_PageUp: SetPosition(m_position - m_pageSize); return true;
        case Qt::Key_PageDown: SetPosition(m_position + m_pageSize); return true;
        case Qt::Key_Home: SetPosition(m_min); return true;
        case Qt::Key_End: SetPosition(m_max); return true;
        default: return false;
        }
    });
    // The slider owns the filter, so the filter is freed together with it.
    keys->setParent(s);
    s->installEventFilter(keys);
    // The default range, position, steps and ticks reach the new slider before it gets a size.
    ShowRange();
    ShowTicks();
    SetBounds(0, 0, 150, 45);
}

TTrackBar::~TTrackBar() = default;

void TTrackBar::ShowRange()
{
    QSlider *s = m_impl->slider;
    // The blocker silences valueChanged while setRange and setValue adjust the slider, so the
    // program's own changes never come back through the connection as a user move.
    const QSignalBlocker block(s);
    s->setRange(m_min, m_max);
    s->setValue(m_position);
    s->setSingleStep(m_lineSize);
    s->setPageStep(m_pageSize);
}

void TTrackBar::ShowTicks()
{
    QSlider *s = m_impl->slider;
    s->setOrientation(m_orientation == trVertical ? Qt::Vertical : Qt::Horizontal);
    // The system's vertical bar has its minimum at the top.
    s->setInvertedAppearance(m_orientation == trVertical);
    // Appearance and controls are inverted together, so the keys and wheel still move the value
    // the way the bar is drawn.
    s->setInvertedControls(m_orientation == trVertical);
    if (m_tickStyle == tsNone) {
        s->setTickPosition(QSlider::NoTicks);
    } else {
        switch (m_tickMarks) {
        case tmTopLeft: s->setTickPosition(QSlider::TicksAbove); break;
        case tmBoth: s->setTickPosition(QSlider::TicksBothSides); break;
        default: s->setTickPosition(QSlider::TicksBelow); break;
        }
    }
    // A frequency of 0 or below is shown as a tick on every step.
    s->setTickInterval(std::max(1, m_frequency));
}

void TTrackBar::SetParams(int APosition, int AMin, int AMax)
{
    // A reversed range is refused whole, keeping the old range and position.
    if (AMax < AMin)
        return;
    // Example: position 120 with range 0..100 becomes 100.
    APosition = std::clamp(APosition, AMin, AMax);
    const bool changed = APosition != m_position;
    m_min = AMin;
    m_max = AMax;
    m_position = APosition;
    ShowRange();
    // OnChange fires only when the clamped position differs; a range change alone stays silent.
    if (changed)
        Changed();
}

void TTrackBar::SetMin(int Value)
{
    // A Min above Max is ignored: with range 0..10, SetMin(20) changes nothing.
    if (Value <= m_max)
        SetParams(m_position, Value, m_max);
}

void TTrackBar::SetMax(int Value)
{
    // Likewise a Max below Min is ignored.
    if (Value >= m_min)
        SetParams(m_position, m_min, Value);
}

void TTrackBar::SetPosition(int Value)
{
    SetParams(Value, m_min, m_max);
}

void TTrackBar::SetFrequency(int Value)
{
    m_frequency = Value;
    ShowTicks();
}

void TTrackBar::SetLineSize(int Value)
{
    // Steps below 1 are raised to 1, so the arrow and page keys always move the position.
    m_lineSize = std::max(1, Value);
    ShowRange();
}

void TTrackBar::SetPageSize(int Value)
{
    m_pageSize = std::max(1, Value);
    ShowRange();
}

void TTrackBar::SetOrientation(TTrackBarOrientation Value)
{
    // Setting the same orientation returns early, so the width and height are not swapped a second
    // time.
    if (Value == m_orientation)
        return;
    m_orientation = Value;
    // The class library swaps width and height when the orientation turns.
    SetBounds(GetLeft(), GetTop(), GetHeight(), GetWidth());
    ShowTicks();
}

void TTrackBar::SetTickMarks(TTickMark Value)
{
    m_tickMarks = Value;
    ShowTicks();
}

void TTrackBar::SetTickStyle(TTickStyle Value)
{
    m_tickStyle = Value;
    ShowTicks();
}

void TTrackBar::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TTrackBar::BoundsChanged(bool moved, bool resized)
{
    TWinControl::BoundsChanged(moved, resized);
    // The slider is fitted after the base class has taken the new bounds, so it always covers the
    // whole control.
    m_impl->slider->setGeometry(0, 0, GetWidth(), GetHeight());
}

void TTrackBar::EnabledChanged()
{
    // Only the slider is switched, and the control's own state is read afresh on each call.
    m_impl->slider->setEnabled(GetEnabled());
}

// ---- TProgressBar ----

struct TProgressBar::Impl {
    QProgressBar *bar = nullptr;
};

TProgressBar::TProgressBar(TComponent *Owner) : TWinControl(Owner), m_impl(std::make_unique<Impl>())
{
    ParentColor = true;
    m_impl->bar = new QProgressBar(Widget());
    // The percentage text is hidden; the bar shows only its filled part.
    m_impl->bar->setTextVisible(false);
    ShowValues();
    // The default size is 150 by 16.
    SetBounds(0, 0, 150, 16);
}

TProgressBar::~TProgressBar() = default;

void TProgressBar::ShowValues()
{
    QProgressBar *b = m_impl->bar;
    b->setOrientation(m_orientation == pbVertical ? Qt::Vertical : Qt::Horizontal);
    b->setRange(m_min, m_max);
    b->setValue(m_position);
}

void TProgressBar::SetMin(int Value)
{
    m_min = Value;
    // A Min above Max pulls Max up to it: with 0..10 at 5, SetMin(20) gives 20..20 at 20.
    m_max = std::max(m_max, Value);
    m_position = std::clamp(m_position, m_min, m_max);
    ShowValues();
}

void TProgressBar::SetMax(int Value)
{
    m_max = Value;
    // A Max below Min pulls Min down in the same way, and the position is clamped into the new
    // range.
    m_min = std::min(m_min, Value);
    m_position = std::clamp(m_position, m_min, m_max);
    ShowValues();
}

void TProgressBar::SetPosition(int Value)
{
    m_position = std::clamp(Value, m_min, m_max);
    ShowValues();
}

void TProgressBar::StepIt()
{
    // The sum is taken in long long so a position near the int limit plus the step cannot
    // overflow.
    const long long next = (long long)m_position + m_step;
    // Passing Max wraps to Min, and a negative step is held at Min: with range 0..100 at 95 and
    // step 10, 105 is past 100, so the position becomes 0.
    m_position = next > m_max ? m_min : int(std::max<long long>(next, m_min));
    ShowValues();
}

void TProgressBar::StepBy(int Delta)
{
    // Unlike StepIt this clamps without wrapping: at 95 of 100, StepBy(10) stops at 100.
    SetPosition(int(std::clamp<long long>((long long)m_position + Delta, m_min, m_max)));
}

void TProgressBar::SetOrientation(TProgressBarOrientation Value)
{
    m_orientation = Value;
    ShowValues();
}

void TProgressBar::BoundsChanged(bool moved, bool resized)
{
    TWinControl::BoundsChanged(moved, resized);
    // The bar is fitted to the control's full size each time its bounds change.
    m_impl->bar->setGeometry(0, 0, GetWidth(), GetHeight());
}
