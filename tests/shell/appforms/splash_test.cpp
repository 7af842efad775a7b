// The splash screen: where it goes, its version text, its timer, clicks on
// it, the cursor it gives back and the progress box below it.
#include "appformsfixture.h"

#include "shell/appforms/formabout.h"

#include "shell/appforms/formsplash.h"
#include "dialogs/processboxform.h"

#include <QPainter>
#include "platform/win/gdi_qt.h"
#include "platform/win/input.h"
#include "shell/mainform/formanimation.h"
#include "tests/support/pumpuntil.h"

using namespace appforms_test;

TEST(SplashPlacement, CentredAndHundredPixelsAboveTheMiddle)
{
    // Each case is a work area w x h and the expected top-left for the 498 x 361 splash. For 1024
    // x 768: x = (1024 - 498) / 2 = 263, y = (768 - 361) / 2 - 100 = 203 - 100 = 103. For 400 x
    // 300 the halves are -98 / 2 = -49 and -61 / 2 = -30, giving y = -130, so a too-small area
    // puts the splash above and left of it.
    struct Case {
        int w, h, x, y;
    } cases[] = {{1024, 768, 263, 103}, {1280, 1000, 391, 219}, {499, 361, 0, -100}, {400, 300, -49, -130}};
    for (const Case &c : cases) {
        // Halves rounded toward zero.
        const TPoint p = TFormSplash::Placement(c.w, c.h, 498, 361);
        EXPECT_EQ(p.x, c.x) << c.w;
        EXPECT_EQ(p.y, c.y) << c.h;
    }
    // The version source feeds the label's text; it is cleared with an empty source at the end so
    // later tests don't get this version.
    SetProductVersionSource([] { return WideString(u"5.0.0.9"); });
    TFormSplash splash(nullptr);
    const TRect area = ScreenWorkArea();
    const TPoint p = TFormSplash::Placement(area.Width(), area.Height(), 498, 361);
    EXPECT_EQ(splash.GetLeft(), p.x);
    EXPECT_EQ(splash.GetTop(), p.y);
    EXPECT_EQ(splash.GetClientWidth(), 498);
    EXPECT_EQ(splash.GetClientHeight(), 361);
    // The label shows "V" followed by the version string, with nothing between them.
    EXPECT_EQ(splash.LabelVersion->GetCaption(), WideString(u"V5.0.0.9"));
    SetProductVersionSource({});
}

TEST(SplashVersion, VAloneWithoutAVersionAndKeptByTranslation)
{
    // An empty version leaves the label with the bare "V" prefix.
    SetProductVersionSource([] { return WideString(); });
    {
        TFormSplash splash(nullptr);
        EXPECT_EQ(splash.LabelVersion->GetCaption(), WideString(u"V"));
    }
    SetProductVersionSource([] { return WideString(u"5.0.0.9"); });
    {
        // A pack without the label's key would empty it.
        ShellDoubles shell;
        // The key is present but its text is empty, so the test checks that TranslateComponent
        // keeps the built version caption.
        shell.engine.Texts[u"FormSplash::LabelVersion"] = u"";
        TFormSplash splash(nullptr);
        shell.engine.TranslateComponent(&splash);
        EXPECT_EQ(splash.LabelVersion->GetCaption(), WideString(u"V5.0.0.9"));
    }
    SetProductVersionSource({});
}

TEST(SplashProgressBox, HeightWhileVisibleClearedWhenGone)
{
    // Created on the heap so the test can check the hook before deletion and after it.
    // ProcessBoxSplashHeight gives -1 while the splash is hidden, the client height 361 while it
    // is shown, and is empty once the splash is deleted.
    auto *splash = new TFormSplash(nullptr);
    ASSERT_TRUE(ProcessBoxSplashHeight);
    EXPECT_EQ(ProcessBoxSplashHeight(), -1);
    splash->Show();
    EXPECT_EQ(ProcessBoxSplashHeight(), 361);
    // A progress box opened now goes below the splash.
    const TRect area = ScreenWorkArea();
    // The same call with 361 and with -1 must give different places, which shows that the splash
    // height moves the box.
    const TPoint below = ProcessBoxPlacement(area, 313, 129, ProcessBoxSplashHeight());
    EXPECT_EQ(below, ProcessBoxPlacement(area, 313, 129, 361));
    EXPECT_NE(below, ProcessBoxPlacement(area, 313, 129, -1));
    splash->Hide();
    EXPECT_EQ(ProcessBoxSplashHeight(), -1);
    delete splash;
    EXPECT_FALSE(ProcessBoxSplashHeight);
}

// ---- As the main window drives it ----

class SplashShown : public MainWindowTest {};

// Four timer ticks end the splash. The Tag values 2000 and 2500 after the fourth and fifth ticks
// show a step of 500 per tick.
TEST_F(SplashShown, TheFourthTickClosesItAndGivesTheCursorBack)
{
    Build([](TPersistentParameters &p) { p.ShowSplashScreen = true; });
    form->Show();
    TFormSplash *splash = FormSplash;
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->GetVisible());
    EXPECT_TRUE(splash->TimerSplash->GetEnabled());
    // Both the main window and the splash show the hourglass until the splash closes.
    EXPECT_EQ(form->GetCursor(), crHourGlass);
    EXPECT_EQ(splash->GetCursor(), crHourGlass);
    // A click while the timer runs does nothing.
    splash->ImageSplashJPEG->OnMouseDown(splash->ImageSplashJPEG, mbLeft, TShiftState(), 10, 10);
    EXPECT_TRUE(splash->GetVisible());
    // From here the test gives the ticks itself.
    splash->TimerSplash->SetEnabled(false);
    // It fades in.
    EXPECT_TRUE(IsFormAnimating(splash));
    // The test waits for the fade-in to finish, so the screenshot and the ticks see the splash
    // fully shown.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !IsFormAnimating(splash); }));
    Screenshot(splash, "splash.png");

    for (int tick = 1; tick <= 3; ++tick) {
        splash->TimerSplash->OnTimer(splash->TimerSplash);
        EXPECT_TRUE(splash->GetVisible()) << tick;
    }
    splash->TimerSplash->OnTimer(splash->TimerSplash);
    EXPECT_EQ(splash->TimerSplash->Tag, 2000);
    // It fades out.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !splash->GetVisible(); }));
    EXPECT_TRUE(form->GetEnabled());
    EXPECT_EQ(form->GetCursor(), crDefault);

    // Later ticks count on and change nothing.
    form->SetCursor(crHourGlass);
    // The cursor was set back to the hourglass just before this tick, so a late tick that reset
    // the cursor would show here.
    splash->TimerSplash->OnTimer(splash->TimerSplash);
    EXPECT_EQ(splash->TimerSplash->Tag, 2500);
    EXPECT_EQ(form->GetCursor(), crHourGlass);
    EXPECT_FALSE(splash->GetVisible());
}

// With BlendWindows off, hiding has no fade, so the click's effect can be checked without pumping
// events.
TEST_F(SplashShown, AClickClosesItOnlyWhileTheTimerIsOff)
{
    // No fading: it goes at once.
    Build([](TPersistentParameters &p) {
        p.ShowSplashScreen = true;
        p.BlendWindows = false;
    });
    form->Show();
    TFormSplash *splash = FormSplash;
    splash->TimerSplash->SetEnabled(false);
    splash->ImageSplashJPEG->OnMouseDown(splash->ImageSplashJPEG, mbLeft, TShiftState(), 10, 10);
    EXPECT_FALSE(splash->GetVisible());
}

// The splash form still exists when switched off, but it stays hidden, its timer is stopped, and
// progress boxes are placed as if there were no splash.
TEST_F(SplashShown, NeverShownWhenTheSplashIsOff)
{
    Build([](TPersistentParameters &p) { p.ShowSplashScreen = false; });
    form->Show();
    ASSERT_NE(FormSplash, nullptr);
    EXPECT_FALSE(FormSplash->GetVisible());
    EXPECT_FALSE(FormSplash->TimerSplash->GetEnabled());
    EXPECT_EQ(ProcessBoxSplashHeight(), -1);
}

// Translating the whole application must keep both version labels and must give the about box's
// buttons a hint.
TEST_F(SplashShown, TranslatedWithTheEnglishPackKeepsItsVersion)
{
    Build();
    form->Show();
    // The window's engine reads the English pack beside the program.
    EXPECT_EQ(FormSplash->LabelVersion->GetCaption(), WideString(u"V5.0.0.9"));
    EXPECT_EQ(FormAbout->LabelVersion->GetCaption(), WideString(u"V5.0.0.9"));
    TranslateApplication(form, form);
    EXPECT_EQ(FormSplash->LabelVersion->GetCaption(), WideString(u"V5.0.0.9"));
    EXPECT_EQ(FormAbout->LabelVersion->GetCaption(), WideString(u"V5.0.0.9"));
    EXPECT_FALSE(FormAbout->CalyraManagerButtonClose->GetHint().IsEmpty());
    EXPECT_FALSE(FormAbout->CalyraManagerButtonCalyraOnline->GetHint().IsEmpty());
}

// The about button shows and hides the about box together with its scrolling timer. The
// transparent button turns alpha blending on and off for both the about box and the splash at
// once.
TEST_F(SplashShown, AboutAndTransparentButtonsReachTheForms)
{
    Build([](TPersistentParameters &p) {
        p.ShowSplashScreen = false;
        p.BlendWindows = false;
        p.Transparency = false;
    });
    form->Show();
    Press(form->CalyraManagerButtonAbout);
    EXPECT_TRUE(FormAbout->GetVisible());
    EXPECT_TRUE(FormAbout->TimerScrolling->GetEnabled());
    EXPECT_FALSE(FormAbout->IsRunning());
    Press(form->CalyraManagerButtonAbout);
    EXPECT_FALSE(FormAbout->GetVisible());
    EXPECT_FALSE(FormAbout->TimerScrolling->GetEnabled());

    Press(form->CalyraManagerButtonTransparent);
    EXPECT_TRUE(FormAbout->GetAlphaBlend());
    EXPECT_TRUE(FormSplash->GetAlphaBlend());
    Press(form->CalyraManagerButtonTransparent);
    EXPECT_FALSE(FormAbout->GetAlphaBlend());
    EXPECT_FALSE(FormSplash->GetAlphaBlend());
}

TEST(SplashPrint, PaintsItselfAndItsPictureForTheFadeOnly)
{
    TFormSplash splash(nullptr);
    ASSERT_NE(splash.ImageSplash->GetPicture(), nullptr);
    // Each print starts from a black image, so a black sample pixel means the splash painted
    // nothing.
    auto print = [&](LPARAM Flags) {
        QImage image(498, 361, QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        // The device context wraps the painter and its image, and WM_PRINTCLIENT takes it as its
        // WPARAM.
        HDC__ dc{&painter, &image, 0};
        EXPECT_EQ(splash.Perform(WM_PRINTCLIENT, WPARAM(&dc), Flags), 0);
        painter.end();
        return image;
    };
    // Hidden with the visibility check, or without the client area: nothing.
    EXPECT_EQ(print(PRF_CHECKVISIBLE | PRF_CLIENT).pixel(100, 100), QColor(Qt::black).rgb());
    splash.Show();
    EXPECT_EQ(print(PRF_CHECKVISIBLE).pixel(100, 100), QColor(Qt::black).rgb());
    // Otherwise the picture's copy at 0, 0.
    const QImage printed = print(PRF_CHECKVISIBLE | PRF_CLIENT);
    const QImage picture = splash.ImageSplash->GetPicture()->Image();
    // Three sample points across the picture must match its pixels exactly, which shows the
    // picture is copied without offset or scaling.
    for (QPoint p : {QPoint(100, 100), QPoint(300, 50), QPoint(450, 300)})
        EXPECT_EQ(printed.pixel(p), picture.pixel(p)) << p.x() << "," << p.y();
}

TEST(SplashVersion, WrittenOnThePictureWithoutABox)
{
    SetProductVersionSource([] { return WideString(u"5.0.0.9"); });
    TFormSplash splash(nullptr);
    ASSERT_NE(splash.ImageSplash->GetPicture(), nullptr);
    // Both images are converted to RGB32 so that their pixel values can be compared directly.
    const QImage picture = splash.ImageSplash->GetPicture()->Image().convertToFormat(QImage::Format_RGB32);
    splash.Show();
    const QImage shown = splash.Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Inside the label's bounds only the text's pixels differ from the
    // picture, and they lie at the top right (the text is right-aligned).
    const TRect label = splash.LabelVersion->GetBoundsRect();
    // Uniting 1 x 1 rectangles grows ink into the bounding box of every pixel that the text
    // changed.
    QRect ink;
    for (int y = label.Top; y < label.Bottom; ++y)
        for (int x = label.Left; x < label.Right; ++x)
            if (shown.pixel(x, y) != picture.pixel(x, y))
                ink |= QRect(x, y, 1, 1);
    ASSERT_FALSE(ink.isEmpty());
    // The checks require text at most one line high, starting past the first third of the label's
    // width.
    EXPECT_LT(ink.height(), 30);
    EXPECT_GT(ink.left(), label.Left + label.Width() / 3);
    // The picture has no framed panel there: its edges look like the
    // ground beside them.
    auto near = [&](QPoint a, QPoint b) {
        // Two colours count as near when their red, green and blue differences sum to less than
        // 24.
        const QColor ca = picture.pixelColor(a), cb = picture.pixelColor(b);
        return std::abs(ca.red() - cb.red()) + std::abs(ca.green() - cb.green()) + std::abs(ca.blue() - cb.blue()) <
               24;
    };
    // At two heights inside the label, points 2 and 3 pixels from the left edge and 1 pixel right
    // of the right edge are compared with the ground 6 pixels outside. A drawn frame or panel
    // would break these matches.
    for (int y : {label.Top + 40, label.Top + 120}) {
        EXPECT_TRUE(near(QPoint(label.Left - 2, y), QPoint(label.Left - 6, y))) << y;
        EXPECT_TRUE(near(QPoint(label.Left + 3, y), QPoint(label.Left - 6, y))) << y;
        EXPECT_TRUE(near(QPoint(label.Right + 1, y), QPoint(label.Right + 6, y))) << y;
    }
    splash.Hide();
    SetProductVersionSource({});
}
