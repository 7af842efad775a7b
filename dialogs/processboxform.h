// The progress box of long operations on the main thread: a translated
// please-wait line, the caption of the operation, a percentage and a bar.
#pragma once

#include "framelessform.h"
#include "services/processbox.h"

#include <functional>

// The text and bar width SetProgress shows: Position x 100 / Max percent
// and Position x BarWidth / Max pixels, truncated, a Max of 0 or less
// counting as 1, nothing clamped.
struct TProgressFigures {
    int Percent = 0;
    int64_t Width = 0;
    static TProgressFigures Of(int64_t Position, int64_t Max, int BarWidth);
};

// Where the box goes on a work area: centred, or below a visible splash
// screen of SplashHeight (-1: no splash).
TPoint ProcessBoxPlacement(const TRect &WorkArea, int BoxWidth, int BoxHeight, int SplashHeight);
// Asked by each new box: the height of the visible splash screen, -1 when
// none is shown. The splash screen sets it.
extern std::function<int()> ProcessBoxSplashHeight;

// The form of the box.
class TProcessBoxWindow : public TFramelessForm {
public:
    explicit TProcessBoxWindow(TComponent *Owner);
    AnsiString ClassName() const override { return "TProcessBoxForm"; }

    TImage *ImageOk;
    TTntLabel *TntLabelPleaseWait;
    TImage *ImageProgressBar;
    TTntLabel *TntLabelTextShadow;
    TTntLabel *TntLabelText;
    TTntLabel *TntLabelCaption;
};

// The progress box window: ProcessBoxForm holds one while it is shown.
class TProcessBoxDialog : public TProcessBoxForm {
public:
    explicit TProcessBoxDialog(TComponent *Owner);
    ~TProcessBoxDialog() override;

    void Show() override;
    void SetCaption(const WideString &Text) override;
    void SetProgress(int64_t Position, int64_t Max) override;

    TProcessBoxWindow *Window() const { return m_window; }
    // How often the box was repainted by SetProgress.
    int RepaintCount() const { return m_repaints; }

private:
    TProcessBoxWindow *m_window;
    int m_barWidth = 0;
    int m_repaints = 0;
};
