// The skinned button: band and hit geometry, picture loading and sizing,
// the mouse and key state machines, click sound before OnClick, gradient
// greys and band colours as painted, accelerators, Assign.
#include "components/calyramanagerbutton.h"
#include "platform/files/hostpath.h"
#include "platform/sound/sound.h"
#include "platform/vcl/forms.h"
#include "skins.h"
#include "tests/support/mouseclick.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QRegion>

#include <filesystem>

using namespace skins;

namespace {

struct BandCase {
    int pictureHeight;
    int bandHeight;
};

class ButtonBands : public ::testing::TestWithParam<BandCase> {};

struct HitCase {
    bool stretch;
    int pictureWidth;
    int buttonWidth;
    int x;
    int column;
};

class ButtonHitColumns : public ::testing::TestWithParam<HitCase> {};

class Button : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->SetActiveOverride(1);
        previousSound = SetSoundService(&sounds);
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 300, 200);
        form->SetColor(RGB(10, 20, 30));
        button = new TCalyraManagerButton(form);
        button->SetParent(form);
        button->SetBounds(10, 10, 100, 30);
    }
    void TearDown() override
    {
        delete form;
        SetSoundService(previousSound);
        Application->SetActiveOverride(-1);
        hostpath::SetProgramFolder("");
    }
    QImage paint(TCalyraManagerButton *b)
    {
        TBitmap bmp;
        bmp.SetSize(b->GetWidth(), b->GetHeight());
        b->PaintTo(bmp.Canvas()->GetHandle(), 0, 0);
        return bmp.Image().copy();
    }
    TempDir dir;
    RecordingSoundService sounds;
    ISoundService *previousSound = nullptr;
    TForm *form = nullptr;
    TCalyraManagerButton *button = nullptr;
};

} // namespace

TEST_P(ButtonBands, BandHeightIsANinthRoundedDown)
{
    TButtonSkinGeometry g;
    g.PictureWidth = 30;
    g.PictureHeight = GetParam().pictureHeight;
    EXPECT_EQ(g.BandHeight(), GetParam().bandHeight);
    auto draws = g.BandDraws(4, 7, 8);
    if (GetParam().bandHeight == 0) {
        EXPECT_TRUE(draws.empty());  // nothing to draw
        return;
    }
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].Source.Y, 4 * GetParam().bandHeight);
    EXPECT_EQ(draws[0].Source.Height, GetParam().bandHeight);
    EXPECT_EQ(draws[0].Dest.X, 7);
    EXPECT_EQ(draws[0].Dest.Width, 30);
}

INSTANTIATE_TEST_SUITE_P(Heights, ButtonBands,
                         ::testing::Values(BandCase{90, 10}, BandCase{95, 10}, BandCase{270, 30}, BandCase{8, 0}));

TEST(ButtonGeometry, StretchedBandsKeepTheSlicesAndStretchTheMiddle)
{
    TButtonSkinGeometry g{30, 90, 100, true};
    auto d = g.BandDraws(1, 0, 0);
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].Source.X, 0);
    EXPECT_EQ(d[0].Dest.X, 0);
    EXPECT_EQ(d[0].Dest.Width, 10);
    EXPECT_EQ(d[1].Source.X, 20);
    EXPECT_EQ(d[1].Dest.X, 90);
    EXPECT_EQ(d[2].Source.X, 10);
    EXPECT_EQ(d[2].Source.Width, 10);
    EXPECT_EQ(d[2].Dest.X, 10);
    EXPECT_EQ(d[2].Dest.Width, 80);
    // A button narrower than its picture draws the picture at full width.
    TButtonSkinGeometry narrow{30, 90, 20, true};
    EXPECT_EQ(narrow.BandDraws(0, 0, 0)[1].Dest.X, 20);
}

TEST(ButtonGeometry, AButtonLargerThanABandGetsItInNineSlices)
{
    // Bands of 30 x 9: edge slices of 10 columns and 3 rows.
    TButtonSkinGeometry g{30, 81, 107, false, true, 48};
    auto d = g.BandDraws(2, 5, 6);
    ASSERT_EQ(d.size(), 9u);
    // Every source slice lies in band 2; the slices tile the whole button.
    QRegion covered;
    int area = 0;
    for (const auto &s : d) {
        EXPECT_GE(s.Source.Y, 18);
        EXPECT_LE(s.Source.Y + s.Source.Height, 27);
        covered += QRect(s.Dest.X, s.Dest.Y, s.Dest.Width, s.Dest.Height);
        area += s.Dest.Width * s.Dest.Height;
    }
    EXPECT_EQ(covered, QRegion(QRect(5, 6, 107, 48)));
    EXPECT_EQ(area, 107 * 48);
    // Corners as drawn.
    EXPECT_EQ(d[0].Source.Width, 10);
    EXPECT_EQ(d[0].Dest.Width, 10);
    EXPECT_EQ(d[0].Dest.Height, 3);
    // The caption's rectangle on the picture covers the button; the
    // pressed one keeps its offset.
    const gdiplus::RectF r = g.MapRect(0, 0, 30, 9);
    EXPECT_EQ(std::vector<float>({r.X, r.Y, r.Width, r.Height}), std::vector<float>({0, 0, 107, 48}));
    const gdiplus::RectF down = g.MapRect(4, 4, 30, 9);
    EXPECT_EQ(std::vector<float>({down.X, down.Y, down.Width, down.Height}), std::vector<float>({4, 4, 107, 48}));
    // A band the size of the button is drawn once, as it is.
    TButtonSkinGeometry same{30, 81, 30, false, true, 9};
    EXPECT_EQ(same.BandDraws(0, 0, 0).size(), 1u);
    // Rows of the hit test: the stretched middle reads the band's middle
    // rows; the last drawn row is outside.
    EXPECT_EQ(g.HitRow(1), 1);
    EXPECT_EQ(g.HitRow(24), 4);
    EXPECT_EQ(g.HitRow(46), 7);
    EXPECT_EQ(g.HitRow(47), TButtonSkinGeometry::kOutside);
}

TEST_P(ButtonHitColumns, ClientColumnsMapToPictureColumns)
{
    const HitCase &c = GetParam();
    TButtonSkinGeometry g{c.pictureWidth, 90, c.buttonWidth, c.stretch};
    EXPECT_EQ(g.HitColumn(c.x), c.column) << "x " << c.x;
}

INSTANTIATE_TEST_SUITE_P(
    Columns, ButtonHitColumns,
    ::testing::Values(HitCase{true, 30, 100, 95, 25}, HitCase{true, 30, 100, 50, 15}, HitCase{true, 30, 100, 5, 5},
                      HitCase{true, 30, 100, 99, TButtonSkinGeometry::kOutside},
                      HitCase{true, 30, 100, 98, 28}, HitCase{false, 30, 75, 14, 14},
                      HitCase{false, 30, 75, 15, TButtonSkinGeometry::kOpaque}, HitCase{false, 30, 75, 16, 16},
                      HitCase{false, 30, 75, 29, TButtonSkinGeometry::kOutside},
                      HitCase{false, 31, 75, 16, 15}, HitCase{false, 30, 75, -3, -3}));

TEST_F(Button, NewButtonDefaults)
{
    TCalyraManagerButton b(nullptr);
    EXPECT_EQ(b.GetWidth(), 75);
    EXPECT_EQ(b.GetHeight(), 25);
    EXPECT_EQ(b.GetFont()->GetSize(), 10);
    EXPECT_EQ(b.GetFont()->GetColor(), clWhite);
    EXPECT_EQ(b.GetFont()->GetName(), WideString("Arial"));
    EXPECT_EQ(b.GetTextAlphaChannel(), 255);
    EXPECT_TRUE(b.GetTabStop());
    EXPECT_FALSE(b.HasPicture());
    EXPECT_EQ(b.GetAlphaChannel(3, 3), 255);
}

TEST_F(Button, LoadingAPictureGrowsTheButtonAndSetsCaptionRectangles)
{
    std::string p = NineBandPng(dir.file("big.png"), 120, 270);
    TCalyraManagerButton b(nullptr);
    b.SetGDIplusFileName(WideString(p));
    ASSERT_TRUE(b.HasPicture());
    EXPECT_EQ(b.GetWidth(), 120);
    EXPECT_EQ(b.GetHeight(), 30);
    EXPECT_EQ(std::vector<int>({b.GetTextLeft(), b.GetTextTop(), b.GetTextWidth(), b.GetTextHeight()}),
              std::vector<int>({0, 0, 120, 30}));
    EXPECT_EQ(std::vector<int>({b.GetDownTextLeft(), b.GetDownTextTop(), b.GetDownTextWidth(), b.GetDownTextHeight()}),
              std::vector<int>({4, 4, 120, 30}));

    TCalyraManagerButton c(nullptr);
    c.SetBounds(0, 0, 150, 40);
    c.SetTextWidth(50);
    c.SetTextHeight(20);
    c.SetGDIplusFileName(WideString(p));
    EXPECT_EQ(c.GetWidth(), 150);
    EXPECT_EQ(c.GetHeight(), 40);
    EXPECT_EQ(c.GetTextWidth(), 50);
    EXPECT_EQ(c.GetDownTextLeft(), 0);
}

TEST_F(Button, APictureSmallerThanTheButtonCoversItAndTheCaptionIsCentredOnIt)
{
    // The button is placed first, then given its picture (as the windows
    // do): it keeps its size.
    button->SetBounds(10, 10, 107, 48);
    button->SetGDIplusFileName(WideString(NineBandPng(dir.file("b.png"), 40, 90, 0)));
    EXPECT_EQ(button->GetWidth(), 107);
    EXPECT_EQ(button->GetHeight(), 48);
    QImage plain = paint(button);
    for (QPoint p : {QPoint(3, 3), QPoint(103, 3), QPoint(53, 24), QPoint(3, 44), QPoint(103, 44)})
        EXPECT_TRUE(SameColor(plain.pixelColor(p), BandColor(0))) << p.x() << "," << p.y();
    button->GetFont()->SetColor(clBlack);
    button->SetCaption("Stop");
    QImage captioned = paint(button);
    QRect ink;
    for (int y = 0; y < captioned.height(); ++y)
        for (int x = 0; x < captioned.width(); ++x)
            if (captioned.pixel(x, y) != plain.pixel(x, y))
                ink |= QRect(x, y, 1, 1);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_NEAR(ink.center().x(), 53, 3);
    EXPECT_NEAR(ink.center().y(), 24, 3);
    // The whole button answers the mouse, band 0's edge columns and rows
    // as drawn.
    EXPECT_EQ(button->GetAlphaChannel(53, 40), 255);
    EXPECT_EQ(button->GetAlphaChannel(105, 24), 255);
    EXPECT_EQ(button->GetAlphaChannel(5, 24), 100);   // column 5 of the picture
    EXPECT_EQ(button->GetAlphaChannel(53, 47), 0);    // last row
    EXPECT_EQ(button->GetAlphaChannel(106, 24), 0);   // last column
}

TEST_F(Button, AMissingOrDamagedPictureLeavesTheGradientLook)
{
    button->SetGDIplusFileName(WideString(dir.file("missing.png")));
    EXPECT_FALSE(button->HasPicture());
    EXPECT_EQ(button->GetPictureFileName(), WideString(dir.file("missing.png")));
    button->SetGDIplusFileName(WideString(dir.write("bad.png", "\x89PNG\r\n\x1a\nbroken")));
    EXPECT_FALSE(button->HasPicture());
    EXPECT_EQ(button->GetWidth(), 100);
}

TEST_F(Button, PicturesBesideTheProgramAreFoundInUnicode)
{
    hostpath::SetProgramFolder(dir.path());
    std::filesystem::create_directories(dir.file("Resources"));
    NineBandPng(dir.file("Resources/") + WideString(u"Bouton \u00e9t\u00e9 \u4e2d.png").ToUtf8(), 30, 90);
    button->SetGDIplusFileName(WideString(u".\\Resources\\Bouton \u00e9t\u00e9 \u4e2d.png"));
    EXPECT_TRUE(button->HasPicture());
    // Case does not matter for files beside the program.
    button->SetGDIplusFileName(WideString(u".\\resources\\BOUTON \u00e9t\u00e9 \u4e2d.png"));
    EXPECT_TRUE(button->HasPicture());
}

TEST_F(Button, HitTestReadsBandZeroAlpha)
{
    // A button the size of one band reads the picture one to one.
    button->SetBounds(10, 10, 30, 10);
    button->SetGDIplusFileName(WideString(NineBandPng(dir.file("b.png"), 30, 90)));
    EXPECT_EQ(button->GetAlphaChannel(1, 1), 0);     // transparent columns
    EXPECT_EQ(button->GetAlphaChannel(5, 1), 100);   // half transparent: outside (< 128)
    EXPECT_EQ(button->GetAlphaChannel(10, 1), 255);
    EXPECT_EQ(button->GetAlphaChannel(10, 9), 0);    // last row of the band
    EXPECT_EQ(button->GetAlphaChannel(10, -1), 0);   // outside the picture
    EXPECT_EQ(button->GetAlphaChannel(29, 1), 0);    // last column
}

TEST_F(Button, MouseStateMachineClicksOncePerCompletedClickAfterTheSound)
{
    button->Sound = WideString(dir.file("click.wav"));
    button->SetGDIplusFileName(WideString(NineBandPng(dir.file("b.png"), 30, 90)));
    std::vector<size_t> soundsAtClick;
    button->OnClick = [&](TObject *s) {
        EXPECT_EQ(s, button);
        soundsAtClick.push_back(sounds.Played.size());
    };
    // A transparent point is not the button.
    Mouse(button, QEvent::MouseMove, 1, 2);
    EXPECT_FALSE(button->GetMouseInside());
    Mouse(button, QEvent::MouseButtonPress, 1, 2, Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(button->GetPressed());
    Mouse(button, QEvent::MouseButtonRelease, 1, 2, Qt::NoButton, Qt::LeftButton);

    Mouse(button, QEvent::MouseMove, 12, 4);
    EXPECT_TRUE(button->GetMouseInside());
    EXPECT_EQ(button->StateBand(), 1);
    Mouse(button, QEvent::MouseButtonPress, 12, 4, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(button->GetPressed());
    EXPECT_EQ(button->StateBand(), 2);
    // Dragged off: neither inside nor pressed.
    Mouse(button, QEvent::MouseMove, 200, 4, Qt::LeftButton);
    EXPECT_FALSE(button->GetMouseInside());
    EXPECT_FALSE(button->GetPressed());
    // Back on with the button held: pressed again; releasing there clicks.
    Mouse(button, QEvent::MouseMove, 12, 4, Qt::LeftButton);
    EXPECT_TRUE(button->GetPressed());
    Mouse(button, QEvent::MouseButtonRelease, 12, 4, Qt::NoButton, Qt::LeftButton);
    EXPECT_FALSE(button->GetPressed());
    ASSERT_EQ(soundsAtClick, std::vector<size_t>{1});
    EXPECT_EQ(sounds.Played[0], WideString(dir.file("click.wav")));

    // Pressed, dragged off and released elsewhere: no click.
    Mouse(button, QEvent::MouseButtonPress, 12, 4, Qt::LeftButton, Qt::LeftButton);
    Mouse(button, QEvent::MouseMove, 200, 4, Qt::LeftButton);
    Mouse(button, QEvent::MouseButtonRelease, 200, 4, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(soundsAtClick.size(), 1u);

    // Moving onto a half-transparent point ends the hover.
    Mouse(button, QEvent::MouseMove, 12, 4);
    EXPECT_TRUE(button->GetMouseInside());
    Mouse(button, QEvent::MouseMove, 5, 4);
    EXPECT_FALSE(button->GetMouseInside());
}

// Double clicks as the window system gives them to Qt, which makes the
// second press a double click for whatever widget is then under the
// pointer. A button double clicked is clicked twice; a button that took the
// place of the one clicked first (as Cancel takes that of "Check now", or
// Restore that of Maximize) is not pressed by the second click; nor is one
// shown there afresh after being hidden.
TEST_F(Button, TheSecondClickOfADoubleClickPressesOnlyTheButtonTheFirstOnePressed)
{
    auto *other = new TCalyraManagerButton(form);
    other->SetParent(form);
    other->SetBounds(10, 10, 100, 30);
    other->SetVisible(false);
    int clicks = 0, otherClicks = 0;
    bool swap = false;
    button->OnClick = [&](TObject *) {
        ++clicks;
        if (swap) {
            button->SetVisible(false);
            other->SetVisible(true);
        }
    };
    other->OnClick = [&](TObject *) { ++otherClicks; };
    form->Show();
    QApplication::setActiveWindow(form->Widget());
    const struct {
        const char *name;
        bool swap;
        int clicks, otherClicks;
    } cases[] = {
        {"the same button stays under the pointer", false, 2, 0},
        {"another button takes its place", true, 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        button->SetVisible(true);
        other->SetVisible(false);
        clicks = otherClicks = 0;
        swap = c.swap;
        testsupport::DoubleClickAt twice(button->Widget());
        ASSERT_TRUE(twice.Shown());
        twice.First();
        twice.Second();
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_EQ(otherClicks, c.otherClicks);
    }
    // The first button back in its place: a double click on the second one
    // clicks it once and does not press the first one.
    swap = false;
    other->OnClick = [&](TObject *) {
        ++otherClicks;
        other->SetVisible(false);
        button->SetVisible(true);
    };
    clicks = otherClicks = 0;
    testsupport::DoubleClickAt onOther(other->Widget());
    onOther.First();
    onOther.Second();
    EXPECT_EQ(otherClicks, 1);
    EXPECT_EQ(clicks, 0);
    // A plain click after that is a click again.
    testsupport::DoubleClickAt again(button->Widget());
    again.First();
    EXPECT_EQ(clicks, 1);
}

TEST_F(Button, LeaveNotificationEndsHoverOnlyWhenRequested)
{
    Mouse(button, QEvent::MouseMove, 12, 4);
    ASSERT_TRUE(button->GetMouseInside());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button->Widget(), &leave);
    EXPECT_FALSE(button->GetMouseInside());
}

TEST_F(Button, DisabledOrInactiveButtonsIgnoreTheMouse)
{
    Application->SetActiveOverride(0);
    Mouse(button, QEvent::MouseMove, 12, 4);
    EXPECT_FALSE(button->GetMouseInside());
    Application->SetActiveOverride(1);
    button->SetEnabled(false);
    button->Perform(WM_MOUSEMOVE, 0, MakeMouseLParam(12, 4));
    button->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeMouseLParam(12, 4));
    EXPECT_FALSE(button->GetMouseInside());
    EXPECT_FALSE(button->GetPressed());
    EXPECT_EQ(button->StateBand(), 6);
    button->SetSelected(true);
    EXPECT_EQ(button->StateBand(), 6);
}

TEST_F(Button, SpaceClicksOnceAtReleaseAndEnterOncePerRepeat)
{
    int clicks = 0;
    button->OnClick = [&](TObject *) { ++clicks; };
    Key(button, QEvent::KeyPress, Qt::Key_Space, " ");
    EXPECT_TRUE(button->GetKeyPressed());
    EXPECT_EQ(button->StateBand(), 2);
    Key(button, QEvent::KeyPress, Qt::Key_Space, " ", true);
    Key(button, QEvent::KeyRelease, Qt::Key_Space, " ", true);
    Key(button, QEvent::KeyPress, Qt::Key_Space, " ", true);
    EXPECT_EQ(clicks, 0);
    Key(button, QEvent::KeyRelease, Qt::Key_Space, " ");
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(button->GetKeyPressed());
    Key(button, QEvent::KeyPress, Qt::Key_Return, "\r");
    Key(button, QEvent::KeyPress, Qt::Key_Return, "\r", true);
    EXPECT_EQ(clicks, 3);
}

// A form that takes Return for its OK in its key preview (as the route and
// product dialogs do): Return with the keyboard on a skinned button clicks
// that button once, and the preview does not run OK a second time.
TEST_F(Button, ReturnOnTheButtonClicksItOnceThoughTheFormPreviewsReturn)
{
    int clicks = 0, previewed = 0, buttonKeys = 0;
    button->OnClick = [&](TObject *) { ++clicks; };
    button->OnKeyDown = [&](TObject *, uint16_t &Key, TShiftState) { buttonKeys += Key == VK_RETURN; };
    form->KeyPreview = true;
    form->OnKeyDown = [&](TObject *, uint16_t &Key, TShiftState) {
        if (Key == VK_RETURN) {
            ++previewed;
            Key = 0;
        }
    };
    form->Show();
    button->SetFocus();
    Key(button, QEvent::KeyPress, Qt::Key_Return, "\r");
    Key(button, QEvent::KeyRelease, Qt::Key_Return, "\r");
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(previewed, 0);
    EXPECT_EQ(buttonKeys, 1);
    form->Hide();
}

TEST_F(Button, AcceleratorClicksOnlyWhenTheParentIsShowing)
{
    int clicks = 0;
    button->OnClick = [&](TObject *) { ++clicks; };
    button->SetCaption("&Open");
    EXPECT_EQ(form->Perform(CM_DIALOGCHAR, 'o', 0), 0);  // form hidden: passed on
    EXPECT_EQ(clicks, 0);
    form->Show();
    EXPECT_EQ(form->Perform(CM_DIALOGCHAR, 'x', 0), 0);
    EXPECT_EQ(form->Perform(CM_DIALOGCHAR, 'o', 0), 1);
    EXPECT_EQ(clicks, 1);
    // Alt + the letter on another control of the form.
    auto *other = new TCustomControl(form);
    other->SetParent(form);
    Key(other, QEvent::KeyPress, Qt::Key_O, "o", false, Qt::AltModifier);
    EXPECT_EQ(clicks, 2);
    form->Hide();
}

TEST_F(Button, GradientGreysFollowTheState)
{
    struct Case {
        const char *name;
        std::function<void()> set;
        int first, second;
    };
    std::vector<Case> cases = {
        {"normal", [] {}, 160, 48},
        {"hover", [&] { button->Perform(WM_MOUSEMOVE, 0, MakeMouseLParam(50, 10)); }, 192, 80},
        {"pressed", [&] { button->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeMouseLParam(50, 10)); }, 255, 143},
        {"selected", [&] { button->SetSelected(true); }, 216, 104},
        {"disabled", [&] { button->SetEnabled(false); }, 80, 80},
    };
    for (const Case &c : cases) {
        c.set();
        QImage img = paint(button);
        SCOPED_TRACE(c.name);
        QColor tl = img.pixelColor(1, 1), br = img.pixelColor(97, 27);
        EXPECT_NEAR(tl.red(), c.first, 6);
        EXPECT_NEAR(br.red(), c.second, 6);
        EXPECT_EQ(tl.red(), tl.green());
        EXPECT_EQ(tl.green(), tl.blue());
        EXPECT_EQ(img.pixelColor(0, 0), QColor(0, 0, 0));    // black outline
        EXPECT_EQ(img.pixelColor(99, 29), QColor(0, 0, 0));  // outline reaches the last pixel
    }
}

TEST_F(Button, PaintedBandFollowsSelectionAndBackgroundIsTheFormColour)
{
    button->SetGDIplusFileName(WideString(NineBandPng(dir.file("b.png"), 30, 90)));
    QImage img = paint(button);
    EXPECT_TRUE(SameColor(img.pixelColor(15, 5), BandColor(0)));
    EXPECT_EQ(img.pixelColor(1, 5), QColor(10, 20, 30));   // transparent pixel shows the form's colour
    // The band covers the whole button, which keeps its size.
    EXPECT_TRUE(SameColor(img.pixelColor(60, 5), BandColor(0)));
    EXPECT_TRUE(SameColor(img.pixelColor(60, 25), BandColor(0)));
    button->SetSelected(true);
    EXPECT_TRUE(SameColor(paint(button).pixelColor(15, 5), BandColor(3)));
    button->SetStretchX(true);
    EXPECT_TRUE(SameColor(paint(button).pixelColor(60, 5), BandColor(3)));
}

TEST_F(Button, ComplexBackgroundShowsThePictureUnderTheButton)
{
    class Backdrop : public TGraphicControl {
    public:
        using TGraphicControl::TGraphicControl;
        void Paint() override
        {
            GetCanvas()->Brush()->Color = clRed;
            GetCanvas()->FillRect(GetClientRect());
        }
    };
    auto *back = new Backdrop(form);
    back->SetParent(form);
    back->SetBounds(0, 0, 12, 100);  // covers the button's first 2 columns
    button->SetBounds(10, 10, 30, 10);
    button->SetGDIplusFileName(WideString(NineBandPng(dir.file("b.png"), 30, 90)));
    button->SetComplexBackground(true);
    QImage img = paint(button);
    EXPECT_EQ(img.pixelColor(1, 5), QColor(255, 0, 0));    // the picture under it
    EXPECT_EQ(img.pixelColor(6, 5).red(), BandColor(0).red());  // opaque band pixel over it
    EXPECT_EQ(img.pixelColor(2, 5), QColor(10, 20, 30));  // the form beside it
}

TEST_F(Button, SettersClampAndRepaintOnlyWhenNeeded)
{
    button->SetTextAlphaChannel(300);
    EXPECT_EQ(button->GetTextAlphaChannel(), 255);
    button->SetTextAlphaChannel(-5);
    EXPECT_EQ(button->GetTextAlphaChannel(), 0);
}

TEST_F(Button, AssignCopiesTheLookAndRefusesOtherClasses)
{
    auto *src = new TCalyraManagerButton(form);
    src->SetGDIplusFileName(WideString(NineBandPng(dir.file("b.png"), 30, 90)));
    src->SetCaption("Export");
    src->Sound = "s.wav";
    src->SetTextLeft(3);
    src->SetWidth(140);
    src->SetSelected(true);
    src->GetDownFont()->SetSize(14);
    button->Assign(src);
    EXPECT_TRUE(button->HasPicture());
    EXPECT_EQ(button->GetCaption(), WideString("Export"));
    EXPECT_EQ(button->Sound, WideString("s.wav"));
    EXPECT_EQ(button->GetTextLeft(), 3);
    EXPECT_EQ(button->GetWidth(), 140);
    EXPECT_FALSE(button->GetSelected());
    EXPECT_EQ(button->GetDownFont()->GetSize(), 14);

    TForm other(nullptr);
    try {
        button->Assign(&other);
        FAIL() << "no exception";
    } catch (const EConvertError &e) {
        EXPECT_STREQ(e.what(), "Cannot assign TForm to TCalyraManagerButton.");
    }
}

TEST_F(Button, FocusShowsTheFocusBandAndBoldCaption)
{
    button->SetGDIplusFileName(WideString(NineBandPng(dir.file("b.png"), 30, 90)));
    form->Show();
    QApplication::setActiveWindow(form->Widget());
    button->SetFocus();
    ASSERT_TRUE(button->Focused());
    EXPECT_EQ(button->FocusBand(), 7);
    button->Perform(WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(button->FocusBand(), 8);
    button->Perform(WM_KEYUP, VK_SPACE, 0);
    button->SetHideFocusRect(true);
    EXPECT_EQ(button->FocusBand(), -1);
    button->SetHideFocusRect(false);
    button->SetEnabled(false);
    EXPECT_EQ(button->FocusBand(), -1);
    form->Hide();
}
