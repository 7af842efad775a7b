// The about box: the program's picture, its version and a credits roll that
// crawls up the picture in perspective, and a button to the product's web
// site. Modeless, made once at start-up; the main window's About button
// shows and hides it.
#pragma once

#include "productversion.h"
#include "dialogs/framelessform.h"
#include "platform/vcl/extctrls.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TCalyraManagerButton;

namespace credits {
constexpr int kWidth = 256;          // of the credits picture and the output
constexpr int kCreditsHeight = 1024;  // rows of the credits picture
constexpr int kRows = 160;           // output rows
// The source row of the credits that output row R shows at Elapsed
// milliseconds, -1 when the row shows the background only.
int SourceRow(uint32_t Elapsed, int R);
// The horizontal wobble of output row R.
int Wobble(int R);
// The output column of credits column I on output row R.
int TargetColumn(int I, int R);
// How much a credits pixel of darkness D lowers the output on row R.
int Darkening(int D, int R);
// The crawl at Elapsed milliseconds over a copy of Background (24-bit,
// 256 x 160): Credits holds 256 x 1024 grey bytes, one per pixel, row by
// row. A background or credits of another size gives the background alone.
std::unique_ptr<TBitmap> Compose(const TBitmap &Background, const std::vector<uint8_t> &Credits, uint32_t Elapsed);
} // namespace credits

class TFormAbout : public TFramelessForm {
public:
    explicit TFormAbout(TComponent *Owner);
    ~TFormAbout() override;
    AnsiString ClassName() const override { return "TFormAbout"; }

    TImage *ImageAboutJPEG;
    TImage *ImageScrolling;
    TImage *ImageCreditsBackground;
    TImage *ImageCreditsJPEG;
    TImage *ImageAbout;
    TImage *ImageCredits;
    TVersionLabel *LabelVersion;
    TCalyraManagerButton *CalyraManagerButtonCalyraOnline;
    TCalyraManagerButton *CalyraManagerButtonClose;
    TTimer *TimerScrolling;

    // The box is dragged by its picture and the credits area.
    int HitTest(int X, int Y) const override;

    // Draws the credits for Elapsed milliseconds into ImageScrolling.
    void DrawCredits(uint32_t Elapsed);
    void TimerScrollingTimer(TObject *Sender);
    void FormHide(TObject *Sender);
    void FormKeyDown(TObject *Sender, uint16_t &Key, TShiftState Shift);
    void CalyraManagerButtonCalyraOnlineClick(TObject *Sender);
    void CalyraManagerButtonCloseClick(TObject *Sender);
    // Before each showing: the credits start again at the next tick.
    void RestartCredits();

    // The credits are running since this tick.
    bool IsRunning() const { return FRunning; }
    uint32_t GetStartTick() const { return FStartTick; }
    // The credits picture as the crawl reads it (empty when it did not load).
    const std::vector<uint8_t> &GetCreditsBytes() const { return FCreditsBytes; }

private:
    std::vector<uint8_t> FCreditsBytes;
    bool FRunning = false;
    uint32_t FStartTick = 0;
};

extern TFormAbout *FormAbout;

// The millisecond tick the credits run by (32 bits, wrapping); tests install
// their own. An empty function puts back the system's.
void SetAboutTickSource(std::function<uint32_t()> Source);
// The address the web button opens.
AnsiString AboutWebAddress();
