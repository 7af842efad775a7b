// The splash screen: the program's picture with its version, shown for about
// two seconds when the main window first shows (preference ShowSplashScreen).
// It closes itself on the first tick of its 500 ms timer at which more than
// 1500 ms have been counted; a click closes it only while the timer is off.
#pragma once

#include "productversion.h"
#include "dialogs/framelessform.h"
#include "platform/vcl/extctrls.h"

class TFormSplash : public TFramelessForm {
public:
    explicit TFormSplash(TComponent *Owner);
    ~TFormSplash() override;
    AnsiString ClassName() const override { return "TFormSplash"; }

    TImage *ImageSplashJPEG;
    // A bitmap copy of the picture, drawn when the form paints itself into
    // a device context.
    TImage *ImageSplash;
    TVersionStaticText *LabelVersion;
    TTimer *TimerSplash;

    // Where the splash goes on a work area of Width x Height (its own origin
    // not added): centred, 100 pixels above the middle.
    static TPoint Placement(int WorkWidth, int WorkHeight, int FormWidth, int FormHeight);

    void FormShow(TObject *Sender);
    void TimerSplashTimer(TObject *Sender);
    void ImageSplashJPEGMouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    // Close: the splash is only hidden; a hidden splash stays as it is.
    void FormClose();
    // The splash goes: the main window is enabled with its default cursor
    // again, and the splash fades out.
    void FormHide();

protected:
    void WndProc(TMessage &Message) override;

private:
    bool FFirstShow = true;
};

extern TFormSplash *FormSplash;
