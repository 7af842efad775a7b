// Panels, shapes, bevels, pictures and labels as drawn; alpha blending of
// forms; the font faces the program names.
#include "platform/vcl/buttons.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/dialogctrls.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win/beep.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QTimer>
#include <QWidget>
#include <QImage>

#include <cstdlib>
#include <vector>

namespace {

WideString W(const char *s) { return WideString(s); }

// Renders the control's widget into an image for pixel checks.
QImage grab(TWinControl *c) { return c->Widget()->grab().toImage(); }

// The first and last rows holding a pixel darker than grey; -1 when none.
std::pair<int, int> inkRows(const QImage &image)
{
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
    return {first, last};
}

} // namespace

// A top-aligned spacer in the scroll box takes the box's full width and its own height of 25, and
// with no bevel every pixel is white.
TEST(Panel, AWhiteSpacerWithoutBevelIsPlainWhite)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 100);
    auto *box = new TTntScrollBox(&form);
    box->SetParent(&form);
    box->SetBounds(0, 0, 200, 100);
    auto *spacer = new TPanel(&form);
    spacer->SetParent(box);
    spacer->SetHeight(25);
    spacer->SetAlign(alTop);
    spacer->SetBevelOuter(bvNone);
    spacer->SetColor(clWhite);
    EXPECT_EQ(spacer->GetBoundsRect(), Bounds(0, 0, 200, 25));
    const QImage shot = grab(spacer);
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            ASSERT_EQ(shot.pixelColor(x, y), QColor(255, 255, 255)) << x << "," << y;
}

TEST(Panel, BevelsFrameItAndTheCaptionSitsInTheMiddle)
{
    TForm form(nullptr);
    auto *panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetBounds(0, 0, 120, 40);
    panel->GetFont()->SetColor(clBlack);
    panel->SetCaption(W("Panel"));
    // The default raised outer bevel takes one pixel from each side, so 120x40 gives an inner
    // Rect(1, 1, 119, 39).
    EXPECT_EQ(panel->GetInnerRect(), Rect(1, 1, 119, 39));
    QImage shot = grab(panel);
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(255, 255, 255));           // raised: light top-left
    EXPECT_EQ(shot.pixelColor(119, 39), QColor(160, 160, 160));        // and dark bottom-right
    // The bevel is cropped away before looking for ink; adding 2 puts the crop's rows back into
    // panel coordinates, and the ink's middle should sit near 20, half of 40.
    const auto [first, last] = inkRows(shot.copy(2, 2, 116, 36));
    ASSERT_GE(first, 0);
    EXPECT_NEAR((first + last) / 2.0 + 2, 20, 4);

    panel->SetBevelOuter(bvLowered);
    panel->SetBevelInner(bvRaised);
    panel->SetBevelWidth(2);
    // An outer and an inner bevel of width 2 take 4 pixels per side: 120x40 gives Rect(4, 4, 116,
    // 36).
    EXPECT_EQ(panel->GetInnerRect(), Rect(4, 4, 116, 36));
    shot = grab(panel);
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(160, 160, 160));
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(255, 255, 255));
}

TEST(Image, DestinationRectangles)
{
    struct Case {
        int w, h, cw, ch;
        bool stretch, proportional, center;
        TRect expected;
    };
    // Picture 400x200 in a 100x80 control, proportional: the scale of 0.25 gives 100x50, and
    // centred its top is (80-50)/2 = 15. Picture 100x300 centred: 80/300 of 100 is about 26.7
    // wide, placed from 37 to 63 after rounding. A zero-width picture gives an empty TRect.
    const Case cases[] = {
        {40, 20, 100, 80, false, false, false, Rect(0, 0, 40, 20)},
        {40, 20, 100, 80, false, false, true, Rect(30, 30, 70, 50)},
        {40, 20, 100, 80, true, false, false, Rect(0, 0, 100, 80)},
        // Proportional alone shrinks only what does not fit.
        {40, 20, 100, 80, false, true, false, Rect(0, 0, 40, 20)},
        {400, 200, 100, 80, false, true, false, Rect(0, 0, 100, 50)},
        {400, 200, 100, 80, false, true, true, Rect(0, 15, 100, 65)},
        {100, 300, 100, 80, false, true, true, Rect(37, 0, 63, 80)},
        // With Stretch it enlarges too.
        {40, 20, 100, 80, true, true, false, Rect(0, 0, 100, 50)},
        {20, 40, 100, 80, true, true, true, Rect(30, 0, 70, 80)},
        // A picture bigger than the control, centred: it overhangs evenly.
        {140, 100, 100, 80, false, false, true, Rect(-20, -10, 120, 90)},
        {0, 10, 100, 80, true, true, true, TRect{}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ImageDestRect(c.w, c.h, c.cw, c.ch, c.stretch, c.proportional, c.center), c.expected)
            << c.w << "x" << c.h << " " << c.stretch << c.proportional << c.center;
}

TEST(Image, DrawsThePictureWhereItsRectangleSays)
{
    TForm form(nullptr);
    form.SetColor(clWhite);
    form.SetBounds(0, 0, 100, 80);
    auto *image = new TImage(&form);
    image->SetParent(&form);
    image->SetBounds(0, 0, 100, 80);
    TBitmap red;
    red.SetSize(40, 20);
    red.Canvas()->Brush()->Color = clRed;
    red.Canvas()->FillRect(Rect(0, 0, 40, 20));
    image->SetPicture(&red);
    image->SetCenter(true);
    image->SetProportional(true);
    image->SetStretch(true);
    // A 40x20 picture in 100x80 with Stretch and Proportional scales by 2.5 to 100x50 and is
    // centred at y 15; pixel (99, 64) is the last column and row inside it.
    EXPECT_EQ(image->DestRect(), Rect(0, 15, 100, 65));
    const QImage shot = grab(&form);
    EXPECT_EQ(shot.pixelColor(50, 10), QColor(255, 255, 255));
    EXPECT_EQ(shot.pixelColor(50, 40), QColor(255, 0, 0));
    EXPECT_EQ(shot.pixelColor(99, 64), QColor(255, 0, 0));
    // The failed load also clears the picture set before it, so GetPicture returns null.
    EXPECT_FALSE(image->LoadPicture(W("/nonexistent/picture.png")));
    EXPECT_EQ(image->GetPicture(), nullptr);
}

TEST(Label, LayoutPlacesTheTextVertically)
{
    struct Case {
        TTextLayout layout;
        int centre;  // expected middle of the ink, +- 4
    };
    // In an 80-pixel label, tlTop and tlBottom put the ink's middle about 8 pixels from their
    // edge, half the 16-pixel font height, and tlCenter puts it at 40.
    const Case cases[] = {{tlTop, 8}, {tlCenter, 40}, {tlBottom, 72}};
    for (const Case &c : cases) {
        TForm form(nullptr);
        form.SetColor(clWhite);
        form.SetBounds(0, 0, 200, 80);
        auto *label = new TTntLabel(&form);
        label->SetParent(&form);
        label->SetBounds(0, 0, 200, 80);
        label->GetFont()->SetName(W("MS Shell Dlg 2"));
        label->GetFont()->SetHeight(-16);
        label->Layout = c.layout;
        label->SetCaption(W("Mg"));
        const auto [first, last] = inkRows(grab(&form));
        ASSERT_GE(first, 0);
        EXPECT_NEAR((first + last) / 2.0, c.centre, 4) << c.layout;
    }
}

TEST(ShapeAndBevel, DrawTheirOutlines)
{
    TForm form(nullptr);
    form.SetColor(clWhite);
    form.SetBounds(0, 0, 100, 100);
    auto *shape = new TShape(&form);
    shape->SetParent(&form);
    shape->SetBounds(0, 0, 50, 40);
    shape->Brush()->Style = bsClear;
    auto *bevel = new TBevel(&form);
    bevel->SetParent(&form);
    bevel->SetBounds(0, 60, 100, 2);
    bevel->SetShape(bsTopLine);
    QImage shot = grab(&form);
    // The shape's black outline runs along its edges, with (0, 0) and (49, 39) its corners, while
    // the clear brush leaves the form's white inside.
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(0, 0, 0));
    EXPECT_EQ(shot.pixelColor(49, 39), QColor(0, 0, 0));
    EXPECT_EQ(shot.pixelColor(25, 20), QColor(255, 255, 255));  // clear brush
    // bsTopLine draws a grey line over a white one: row 60 is grey and row 61 is white.
    EXPECT_EQ(shot.pixelColor(50, 60), QColor(160, 160, 160));
    EXPECT_EQ(shot.pixelColor(50, 61), QColor(255, 255, 255));
    shape->Brush()->Style = bsSolid;
    shape->Brush()->Color = clBlue;
    // After the brush changes, Invalidate is called before the next grab, which must then show
    // blue in the middle.
    shape->Invalidate();
    shot = grab(&form);
    EXPECT_EQ(shot.pixelColor(25, 20), QColor(0, 0, 255));
}

TEST(Forms, AlphaBlendingSetsTheWindowOpacity)
{
    struct Case {
        bool blend;
        int value;
        double opacity;
    };
    // AlphaBlendValue counts only while AlphaBlend is on: 128 gives 128/255, about 0.50, 255 gives
    // full opacity and 0 full transparency.
    const Case cases[] = {{false, 128, 1.0}, {true, 128, 128 / 255.0}, {true, 255, 1.0}, {true, 0, 0.0}};
    for (const Case &c : cases) {
        TForm form(nullptr);
        form.SetAlphaBlendValue(uint8_t(c.value));
        form.SetAlphaBlend(c.blend);
        EXPECT_NEAR(form.WindowOpacity(), c.opacity, 0.01) << c.blend << " " << c.value;
    }
    TForm form(nullptr);
    form.SetAlphaBlendValue(128);
    form.SetAlphaBlend(true);
    // Turning blending off again restores full opacity even though the value stays 128.
    form.SetAlphaBlend(false);
    EXPECT_DOUBLE_EQ(form.WindowOpacity(), 1.0);
}

TEST(Fonts, TheProgramsFacesHaveSubstitutes)
{
    // Each face name the program uses should resolve to one and the same substitute family on this
    // platform.
    for (const char *face : {"MS Shell Dlg 2", "Lucida Sans Unicode", "Lucida Sans", "Arial Unicode MS", "Tahoma"}) {
        TFont font;
        font.SetName(W(face));
        EXPECT_EQ(QFontInfo(font.ToQFont()).family(), QStringLiteral("Liberation Sans")) << face;
    }
}

// Places many controls on one form and grabs it; only the image size is asserted, and the picture
// is saved when the shot-directory variable is set.
TEST(Gallery, EveryNewControlOnOneForm)
{
    TForm form(nullptr);
    form.SetColor(clWhite);
    form.SetBounds(0, 0, 420, 300);
    auto place = [&](TControl *c, int x, int y, int w, int h) {
        c->SetParent(&form);
        c->SetBounds(x, y, w, h);
    };
    auto *group = new TTntGroupBox(&form);
    place(group, 8, 8, 200, 120);
    group->SetCaption(W("Message labels"));
    auto *check = new TTntCheckBox(&form);
    check->SetParent(group);
    check->SetBounds(10, 20, 150, 20);
    check->SetCaption(W("Auto play"));
    check->SetChecked(true);
    auto *track = new TTrackBar(&form);
    track->SetParent(group);
    track->SetBounds(10, 45, 180, 35);
    track->SetParams(30, 0, 100);
    track->SetFrequency(10);
    auto *progress = new TProgressBar(&form);
    progress->SetParent(group);
    progress->SetBounds(10, 90, 180, 16);
    progress->SetPosition(60);
    auto *panel = new TPanel(&form);
    place(panel, 220, 8, 190, 40);
    panel->SetCaption(W("Panel"));
    auto *vertical = new TTrackBar(&form);
    vertical->SetOrientation(trVertical);
    place(vertical, 220, 56, 45, 120);
    vertical->SetParams(1000, 0, 5000);
    vertical->SetFrequency(1000);
    TBitmap glyph;
    glyph.SetSize(16, 16);
    glyph.Canvas()->Brush()->Color = clWhite;
    glyph.Canvas()->FillRect(Rect(0, 0, 16, 16));
    glyph.Canvas()->Brush()->Color = clGreen;
    glyph.Canvas()->Polygon({Point(4, 2), Point(12, 8), Point(4, 14)});
    auto *play = new TBitBtn(&form);
    place(play, 280, 60, 90, 28);
    play->SetCaption(W("Play"));
    play->SetGlyph(&glyph);
    auto *speed = new TTntSpeedButton(&form);
    place(speed, 280, 96, 26, 23);
    speed->SetGlyph(&glyph);
    auto *down = new TSpeedButton(&form);
    place(down, 310, 96, 26, 23);
    down->SetGroupIndex(1);
    down->SetGlyph(&glyph);
    down->SetDown(true);
    auto *shape = new TShape(&form);
    place(shape, 280, 130, 60, 30);
    shape->Brush()->Color = clSilver;
    auto *bevel = new TBevel(&form);
    place(bevel, 8, 185, 400, 2);
    bevel->SetShape(bsTopLine);
    auto *label = new TTntLabel(&form);
    place(label, 8, 195, 200, 40);
    label->Layout = tlCenter;
    label->Alignment = taCenter;
    label->GetFont()->SetName(W("MS Shell Dlg 2"));
    label->GetFont()->SetHeight(-19);
    label->SetCaption(W("Centred label"));
    auto *image = new TImage(&form);
    place(image, 220, 195, 190, 90);
    TBitmap picture;
    picture.SetSize(60, 40);
    picture.Canvas()->Brush()->Color = clRed;
    picture.Canvas()->FillRect(Rect(0, 0, 60, 40));
    image->SetPicture(&picture);
    image->SetStretch(true);
    image->SetProportional(true);
    image->SetCenter(true);

    auto *list = new TTntListBox(&form);
    place(list, 350, 56, 62, 70);
    list->SetItemHeight(20);
    for (const char *line : {"English", "Deutsch", "Italiano"})
        list->GetItems()->Add(W(line));
    list->SetItemIndex(1);
    auto *text = new TTntStaticText(&form);
    place(text, 8, 140, 200, 18);
    text->SetBorderStyle(sbsSunken);
    text->SetCaption(W("Static &text"));
    auto *combo = new TTntComboBox(&form);
    place(combo, 8, 240, 140, 24);
    combo->SetStyle(csDropDownList);
    combo->GetItems()->Add(W("Drop-down list"));
    combo->SetItemIndex(0);
    auto *edit = new TTntEdit(&form);
    place(edit, 8, 270, 140, 21);
    edit->SetBorderStyle(bsNoneBorder);
    edit->SetText(W("Edit without border"));

    const QImage shot = grab(&form);
    EXPECT_EQ(shot.size(), QSize(420, 300));
    if (const char *dir = std::getenv("CALYRA_SHOT_DIR"))
        shot.save(QString::fromUtf8(dir) + QStringLiteral("/controls.png"));
}

TEST(Forms, ASingleBorderWithOnlyACloseBox)
{
    TTntForm form(nullptr);
    EXPECT_EQ(form.ClassName(), AnsiString("TTntForm"));
    // bsSingle with only biSystemMenu gives a framed window with a close button alone, and fixes
    // its minimum and maximum to the size set next.
    form.SetBorderStyle(bsSingle);
    form.SetBorderIcons(biSystemMenu);
    form.SetBounds(0, 0, 902, 533);
    const Qt::WindowFlags flags = form.Widget()->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::FramelessWindowHint);
    // The user cannot resize it; the program can.
    EXPECT_EQ(form.Widget()->minimumSize(), QSize(902, 533));
    EXPECT_EQ(form.Widget()->maximumSize(), QSize(902, 533));
    form.SetBounds(0, 0, 400, 300);
    EXPECT_EQ(form.Widget()->size(), QSize(400, 300));
    // bsSizeable lifts the size limits again.
    form.SetBorderStyle(bsSizeable);
    EXPECT_EQ(form.Widget()->minimumSize(), QSize(0, 0));
    form.SetBorderStyle(bsNoneBorder);
    EXPECT_TRUE(form.Widget()->windowFlags() & Qt::FramelessWindowHint);
    SetStayOnTop(&form, true);
    form.SetBorderIcons(0);
    EXPECT_TRUE(form.Widget()->windowFlags() & Qt::WindowStaysOnTopHint);  // kept

    // The close box ends a modal run with mrCancel.
    form.SetBorderStyle(bsSingle);
    form.SetBorderIcons(biSystemMenu);
    // The close message is queued, so it is handled while ShowModal's loop is running.
    QTimer::singleShot(0, [&] { form.Perform(WM_CLOSE, 0, 0); });
    EXPECT_EQ(ShowModal(&form), mrCancel);
    EXPECT_EQ(form.GetModalResult(), mrCancel);
}

TEST(Beep, GoesToTheInstalledBackend)
{
    std::vector<UINT> beeps;
    // The backend gets each MessageBeep type unchanged, 0xFFFFFFFF included, and MessageBeep
    // reports success for both.
    SetBeepBackend([&](UINT type) { beeps.push_back(type); });
    EXPECT_TRUE(MessageBeep(0x10));
    EXPECT_TRUE(MessageBeep(0xFFFFFFFF));
    // The backend is cleared before the check because the lambda holds a reference to the local
    // vector, which must not be written after this test ends.
    SetBeepBackend(nullptr);
    EXPECT_EQ(beeps, (std::vector<UINT>{0x10, 0xFFFFFFFF}));
}
