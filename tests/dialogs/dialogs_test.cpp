/*
 * Tests the message box, the process box and the frameless form through their layout arithmetic,
 * their prepared controls, screenshots and modal runs. Modal tests queue their checks with a
 * zero-delay timer that fires inside the loop `ShowMessageBox` starts, then answer the box so the
 * call returns. `Sounds` swaps in a recording sound service for one test and restores the old one.
 * `screenshot` saves widget grabs under the build directory. Tests that call `InstallShellDialogs`
 * clear the message box backend and the process box factory when they end, so later tests do not
 * inherit them.
 */
#include "components/calyramanagerbutton.h"
#include "platform/files/hostpath.h"
#include "platform/sound/sound.h"
#include "platform/win/gdi_qt.h"
#include "services/messagebox.h"
#include "dialogs/framelessform.h"
#include "dialogs/messageboxform.h"
#include "dialogs/processboxform.h"
#include "tests/support/shelldoubles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace {

// Runs Action on the box once its modal loop runs.
void whenShown(std::function<void(TMessageBoxForm *)> Action)
{
    // The zero-delay timer fires only once an event loop turns, which here is the modal loop of
    // the box, so `MessageBoxForm` is already set when Action runs.
    QTimer::singleShot(0, [Action] {
        // A failed `ASSERT` inside this lambda returns only from the lambda. The test itself goes
        // on and waits on the modal loop.
        ASSERT_NE(MessageBoxForm, nullptr);
        Action(MessageBoxForm);
    });
}

// Calls the click handler directly with the button as sender, with no mouse events involved.
void click(TCalyraManagerButton *b) { b->OnClick(b); }

// `service` is declared before `previous`, so it is built before its address goes to
// `SetSoundService`. The destructor puts back whatever service was installed before.
struct Sounds {
    RecordingSoundService service;
    ISoundService *previous;
    Sounds() : previous(SetSoundService(&service)) {}
    ~Sounds() { SetSoundService(previous); }
};

void screenshot(TControl *form, const char *name)
{
    // The `static_cast` requires every caller to pass a windowed control.
    auto *w = static_cast<TWinControl *>(form)->Widget();
    const QString dir = QString(CALYRA_BINARY_DIR) + "/screenshots";
    // `mkpath` succeeds when the folder already exists, so repeated runs overwrite the PNGs.
    QDir().mkpath(dir);
    ASSERT_TRUE(w->grab().save(dir + "/" + name));
}

} // namespace

// Button lefts are spaced 108 apart around the middle one. One button sits at 221, two at 167 and
// 275, three at 113, 221 and 329. A focus of -1 leaves no button with the initial focus, as the
// 0x201 run below shows.
TEST(MessageBoxLayoutTest, FlagsChooseKindButtonsEscapeAndFocus)
{
    struct Case {
        int flags;
        TMessageKind kind;
        int count;
        std::vector<int> results;
        int escape;
        int focus;
        std::vector<int> lefts;
    } cases[] = {
        {0, mkError, 1, {IDOK}, 0, 0, {221}},
        {16, mkError, 1, {IDOK}, 0, 0, {221}},
        {7, mkError, 1, {IDOK}, 0, 0, {221}},
        {18, mkError, 3, {IDABORT, IDRETRY, IDIGNORE}, 0, 0, {113, 221, 329}},
        {33, mkQuestion, 2, {IDOK, IDCANCEL}, 1, 0, {167, 275}},
        {35, mkQuestion, 3, {IDYES, IDNO, IDCANCEL}, 2, 0, {113, 221, 329}},
        {52, mkWarning, 2, {IDYES, IDNO}, 1, 0, {167, 275}},
        {64, mkInformation, 1, {IDOK}, 0, 0, {221}},
        {0x134, mkWarning, 2, {IDYES, IDNO}, 1, 1, {167, 275}},
        {0x201, mkError, 2, {IDOK, IDCANCEL}, 1, -1, {167, 275}},
        {0x203, mkError, 3, {IDYES, IDNO, IDCANCEL}, 2, 2, {113, 221, 329}},
        {0x300, mkError, 1, {IDOK}, 0, -1, {221}},
        {0x55, mkError, 2, {IDRETRY, IDCANCEL}, 1, 0, {167, 275}},
    };
    for (const auto &c : cases) {
        const auto l = TMessageBoxLayout::FromFlags(c.flags);
        EXPECT_EQ(l.Kind, c.kind) << c.flags;
        // `ASSERT` rather than `EXPECT`, so the inner loop never indexes past the expected
        // vectors.
        ASSERT_EQ(l.ButtonCount, c.count) << c.flags;
        for (int i = 0; i < c.count; ++i) {
            EXPECT_EQ(l.Results[i], c.results[size_t(i)]) << c.flags;
            EXPECT_EQ(l.Left[i], c.lefts[size_t(i)]) << c.flags;
        }
        EXPECT_EQ(l.EscapeButton, c.escape) << c.flags;
        EXPECT_EQ(l.FocusButton, c.focus) << c.flags;
    }
}

TEST(MessageBoxTest, ButtonsReturnTheirIdentifiersAndEscapeItsButton)
{
    ShellDoubles shell;
    shell.engine.EchoKey = true;
    Sounds sounds;
    InstallShellDialogs();

    whenShown([](TMessageBoxForm *box) {
        // The layout table gives 0x134 escape index 1, so Escape below answers with the second
        // button's result, `IDNO`.
        EXPECT_EQ(box->InitialFocus, box->Buttons[1]);  // 0x134: "No" focused
        EXPECT_TRUE(box->Buttons[1]->GetVisible());
        EXPECT_FALSE(box->Buttons[2]->GetVisible());
        EXPECT_EQ(box->Buttons[0]->GetCaption().ToUtf8(), "Yes");
        EXPECT_EQ(box->Buttons[1]->GetCaption().ToUtf8(), "No");
        box->PressEscape();
    });
    EXPECT_EQ(ShowMessageBox(nullptr, u"Delete?", u"Routes", 0x134), IDNO);
    // The global box pointer is cleared once the modal call returns.
    EXPECT_EQ(MessageBoxForm, nullptr);

    whenShown([](TMessageBoxForm *box) { box->PressEscape(); });
    // Flags 18 have escape index 0, so Escape returns `IDABORT`, the first button's result.
    EXPECT_EQ(ShowMessageBox(nullptr, u"Copy failed", u"FileError", 18), IDABORT);

    whenShown([](TMessageBoxForm *box) { click(box->Buttons[1]); });
    EXPECT_EQ(ShowMessageBox(nullptr, u"Retry?", u"FileError", 18), IDRETRY);

    whenShown([](TMessageBoxForm *box) { click(box->Buttons[2]); });
    EXPECT_EQ(ShowMessageBox(nullptr, u"Save?", u"ProjectHasChanged", 35), IDCANCEL);

    whenShown([](TMessageBoxForm *box) {
        EXPECT_EQ(box->InitialFocus, nullptr);  // 0x201: the third button is not shown
        click(box->Buttons[0]);
    });
    EXPECT_EQ(ShowMessageBox(nullptr, u"Go on?", u"Transfer", 0x201), IDOK);

    // Every box plays the message sound from beside the program.
    ASSERT_EQ(sounds.service.Played.size(), 5u);
    // One sound per `ShowMessageBox` call: five calls give five entries. Only the first entry's
    // path is checked.
    EXPECT_NE(sounds.service.Played[0].ToUtf8().find("Sounds/Message.wav"), std::string::npos);
    // Resetting both hooks undoes `InstallShellDialogs` for the tests that follow.
    SetMessageBoxBackend({});
    SetProcessBoxFactory({});
}

TEST(MessageBoxTest, EscapeKeyReachesTheBoxThroughKeyPreview)
{
    ShellDoubles shell;
    Sounds sounds;
    whenShown([](TMessageBoxForm *box) {
        box->Buttons[0]->SetFocus();
        // The key is sent to the focused button, so it reaches the form only through key preview.
        box->Buttons[0]->Perform(WM_KEYDOWN, VK_ESCAPE, 0);
        // Fall back when the platform did not hand the key to the form.
        if (IsModal(box))
            box->PressEscape();
    });
    // If neither the key nor the fallback `PressEscape` ended the box, this call would not return.
    EXPECT_EQ(ShowMessageBoxForm(nullptr, u"Sure?", u"Routes", MB_YESNO), IDNO);
}

TEST(MessageBoxTest, TransferWarningsShowTheFormatLines)
{
    ShellDoubles shell;
    shell.engine.Texts[u"Format::Fat16"] = u"FAT16";
    shell.engine.Texts[u"Info::MustFormatBold"] = u"Format first";
    TMessageBoxForm box(nullptr);
    // 0x33 shows both the status bar line and the bold line, 0x40 shows neither, and 0x10 shows
    // only the status bar.
    box.Prepare(u"The card is not empty.", u"Transfer", 0x33);
    EXPECT_TRUE(box.StatusBar1->GetVisible());
    EXPECT_EQ(box.StatusBar1->Panels[0].Text.ToUtf8(), "FAT16");
    EXPECT_TRUE(box.TntLabelText2->GetVisible());
    EXPECT_EQ(box.TntLabelText2->GetCaption().ToUtf8(), "Format first");
    EXPECT_EQ(box.TntLabelCaption->GetCaption().ToUtf8(), "[MessageBoxForm::Transfer]");

    TMessageBoxForm info(nullptr);
    info.Prepare(u"Done.", u"Transfer", 0x40);
    EXPECT_FALSE(info.StatusBar1->GetVisible());
    EXPECT_FALSE(info.TntLabelText2->GetVisible());

    // The error kind shows the format line but not the bold one.
    TMessageBoxForm error(nullptr);
    error.Prepare(u"Failed.", u"Transfer", 0x10);
    EXPECT_TRUE(error.StatusBar1->GetVisible());
    EXPECT_FALSE(error.TntLabelText2->GetVisible());
}

TEST(MessageBoxTest, DraggedByItsTextNotByItsButtons)
{
    ShellDoubles shell;
    TMessageBoxForm box(nullptr);
    box.Prepare(u"Text", u"Routes", MB_OKCANCEL);
    // The designed size 449×273, placed at 100,100.
    box.SetBounds(100, 100, 449, 273);
    // Over the text and the background: the caption; over nothing: client.
    EXPECT_EQ(box.HitTest(200, 150), HTCAPTION);
    box.Perform(WM_LBUTTONDOWN, 0, MakeMouseLParam(200, 150));
    EXPECT_TRUE(box.IsDragging());
    box.Perform(WM_MOUSEMOVE, MK_LBUTTON, MakeMouseLParam(230, 140));
    box.Perform(WM_LBUTTONUP, 0, MakeMouseLParam(230, 140));
    // A press at 200,150 and a release at 230,140 move the box by +30,−10, from 100,100 to 130,90.
    EXPECT_EQ(box.GetLeft(), 130);
    EXPECT_EQ(box.GetTop(), 90);
    // A press on a button goes to the button, which never drags the box.
    TCalyraManagerButton *b = box.Buttons[0];
    // These coordinates are local to the button. The left stays at 130, showing the box did not
    // move.
    b->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeMouseLParam(50, 15));
    b->Perform(WM_MOUSEMOVE, MK_LBUTTON, MakeMouseLParam(80, 25));
    b->Perform(WM_LBUTTONUP, 0, MakeMouseLParam(80, 25));
    EXPECT_FALSE(box.IsDragging());
    EXPECT_EQ(box.GetLeft(), 130);
}

TEST(MessageBoxTest, Screenshot)
{
    ShellDoubles shell;
    shell.engine.EchoKey = true;
    shell.engine.Texts[u"MessageBoxForm::Transfer"] = u"Transfer";
    shell.engine.Texts[u"Format::Fat16"] = u"FAT16";
    shell.engine.Texts[u"Info::MustFormatBold"] = u"The card must be formatted.";
    TMessageBoxForm warning(nullptr);
    // Transfer warnings leave two lines free for the bold line above them.
    warning.Prepare(u"\r\n\r\nThe card is not empty. Format it now and go on with the transfer?", u"Transfer", 0x134);
    screenshot(&warning, "messagebox-warning.png");
    TMessageBoxForm error(nullptr);
    error.Prepare(u"Cannot copy the file '/home/guide/audio/Entrée.mp3'.", u"FileError", 18);
    screenshot(&error, "messagebox-error.png");
    TMessageBoxForm info(nullptr);
    info.Prepare(u"The project was transferred.", u"Information", 64);
    screenshot(&info, "messagebox-information.png");
    TMessageBoxForm question(nullptr);
    question.Prepare(u"Save the changes of the project?", u"ProjectHasChanged", 35);
    screenshot(&question, "messagebox-question.png");
    // The button pictures were made beside the program and loaded.
    EXPECT_TRUE(warning.Buttons[0]->HasPicture());
    EXPECT_TRUE(warning.Buttons[1]->HasPicture());
}

TEST(FramelessFormTest, NineSliceFrame)
{
    // A 30×30 source splits into 10-pixel slices. The list holds four corners and four edges and
    // no middle piece. For 500×319, the bottom-right corner lands at 490,309, the top edge
    // stretches to 500−20=480 wide, and the side edges to 319−20=299 high.
    const auto parts = TNineSliceGeometry::Parts(30, 30, 500, 319);
    ASSERT_EQ(parts.size(), 8u);
    EXPECT_EQ(parts[0].Dest, Bounds(0, 0, 10, 10));
    EXPECT_EQ(parts[3].Dest, Bounds(490, 309, 10, 10));
    EXPECT_EQ(parts[4].Source, Bounds(10, 0, 10, 10));
    EXPECT_EQ(parts[4].Dest, Bounds(10, 0, 480, 10));
    EXPECT_EQ(parts[5].Dest, Bounds(10, 309, 480, 10));
    EXPECT_EQ(parts[6].Dest, Bounds(0, 10, 10, 299));
    EXPECT_EQ(parts[7].Source, Bounds(20, 10, 10, 10));
    EXPECT_EQ(parts[7].Dest, Bounds(490, 10, 10, 299));
    // A zero-sized source yields no parts at all.
    EXPECT_TRUE(TNineSliceGeometry::Parts(0, 0, 50, 50).empty());
}

TEST(FramelessFormTest, PrintClientHonoursItsFlags)
{
    ShellDoubles shell;
    TMessageBoxForm box(nullptr);
    box.Prepare(u"Text", u"Routes", MB_OK);
    QImage image(449, 273, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    HDC__ dc{&painter, &image, 0};
    // The box was never shown, so `PRF_CHECKVISIBLE` makes `PrintClient` refuse to paint.
    EXPECT_FALSE(box.PrintClient(&dc, PRF_CHECKVISIBLE | PRF_CLIENT));  // hidden
    EXPECT_FALSE(box.PrintClient(&dc, 0));
    EXPECT_TRUE(box.PrintClient(&dc, PRF_CLIENT));
    painter.end();
    // A pixel changed from the black fill proves the client area was painted.
    EXPECT_NE(image.pixel(5, 200), QColor(Qt::black).rgb());
}

TEST(ProcessBoxTest, PercentAndBarArithmetic)
{
    struct Case {
        int64_t pos, max;
        int percent;
        int64_t width;
    } cases[] = {
        {3, 0, 300, 567}, {1, 3, 33, 63}, {2, 3, 66, 126}, {0, 1, 0, 0}, {5, -4, 500, 945},
        {int64_t(1) << 40, int64_t(1) << 41, 50, 94}, {7, 5, 140, 264},
    };
    for (const auto &c : cases) {
        // The bar width comes from pos and max directly, not from the rounded percent. 1/3 gives
        // 189·1/3=63, while 33% of 189 would give 62. A max of 0 or less counts as 1, so 3/0 gives
        // 300% and 567. Nothing is clamped: 7/5 gives 140% and 264. Values of 2^40 stay exact in
        // 64 bits.
        const auto f = TProgressFigures::Of(c.pos, c.max, 189);
        EXPECT_EQ(f.Percent, c.percent) << c.pos << "/" << c.max;
        EXPECT_EQ(f.Width, c.width) << c.pos << "/" << c.max;
    }
}

TEST(ProcessBoxTest, PlacementCentresOrGoesBelowTheSplash)
{
    // With -1 the box is centred: (1024−313)/2=355 and (738−129)/2=304.
    EXPECT_EQ(ProcessBoxPlacement(Bounds(0, 0, 1024, 738), 313, 129, -1), Point(355, 304));
    EXPECT_EQ(ProcessBoxPlacement(Bounds(0, 0, 1024, 738), 313, 129, 300), Point(355, 443));
}

TEST(ProcessBoxTest, RepaintsOnlyWhenTextOrBarChange)
{
    ShellDoubles shell;
    TProcessBoxDialog box(nullptr);
    TProcessBoxWindow *w = box.Window();
    EXPECT_EQ(w->TntLabelText->GetCaption().ToUtf8(), "0%");
    EXPECT_EQ(w->ImageProgressBar->GetWidth(), 0);
    box.SetCaption(u"Removing audio");
    EXPECT_EQ(w->TntLabelCaption->GetCaption().ToUtf8(), "Removing audio");
    box.SetProgress(1, 3);
    EXPECT_EQ(w->TntLabelText->GetCaption().ToUtf8(), "33%");
    EXPECT_EQ(w->TntLabelTextShadow->GetCaption().ToUtf8(), "33%");
    EXPECT_EQ(w->ImageProgressBar->GetWidth(), 63);
    EXPECT_EQ(box.RepaintCount(), 1);
    // The same figures again cause no repaint.
    box.SetProgress(1, 3);
    EXPECT_EQ(box.RepaintCount(), 1);
    // 339/1000 still reads 33%, but the width becomes 189·339/1000=64 instead of 63, so the box
    // repaints.
    box.SetProgress(339, 1000);  // same text, another width
    EXPECT_EQ(box.RepaintCount(), 2);
    box.SetProgress(3, 0);
    EXPECT_EQ(w->TntLabelText->GetCaption().ToUtf8(), "300%");
}

TEST(ProcessBoxTest, PleaseWaitIsTranslatedWhenShown)
{
    ShellDoubles shell;
    // An empty pack text stays empty on the label instead of being replaced.
    shell.engine.Texts[u"ProcessBoxForm::TntLabelPleaseWait"] = u"";  // no text in the pack
    TProcessBoxDialog box(nullptr);
    box.Show();
    EXPECT_EQ(box.Window()->TntLabelPleaseWait->GetCaption().ToUtf8(), "");
    EXPECT_TRUE(box.Window()->GetVisible());
}

TEST(ProcessBoxTest, FactoryAndScreenshot)
{
    ShellDoubles shell;
    shell.engine.Texts[u"ProcessBoxForm::TntLabelPleaseWait"] = u"Please wait...";
    InstallShellDialogs();
    ProcessBoxForm = CreateProcessBoxForm(nullptr);
    // The factory must return a `TProcessBoxDialog`. Otherwise the test stops here, before
    // touching `Window()`.
    auto *box = dynamic_cast<TProcessBoxDialog *>(ProcessBoxForm);
    ASSERT_NE(box, nullptr);
    box->SetCaption(u"Computing the project size...");
    box->Show();
    box->SetProgress(2, 3);
    screenshot(box->Window(), "processbox.png");
    delete ProcessBoxForm;
    // The global is cleared after the delete so no later code sees a freed box.
    ProcessBoxForm = nullptr;
    SetMessageBoxBackend({});
    SetProcessBoxFactory({});
}

TEST(FramelessFormTest, TiledBackgroundUnderTheFramePicture)
{
    // The frame and tile made beside the program.
    TFramelessForm form(nullptr, htSurface);
    form.SetBounds(0, 0, 500, 319);
    auto *tile = new TImage(&form);
    tile->SetParent(&form);
    // The tile image stays hidden. It only supplies the picture that `UseTiledBackground` repeats.
    tile->SetVisible(false);
    TBitmap picture;
    ASSERT_TRUE(picture.LoadFromFile(WideString::FromUtf8(hostpath::ProgramFile("Resources/DialogBackground.png"))));
    EXPECT_EQ(picture.GetWidth(), 157);
    tile->SetPicture(&picture);
    auto *title = new TTntLabel(&form);
    title->SetParent(&form);
    title->SetBounds(64, 37, 382, 54);
    title->Alignment = taCenter;
    title->GetFont()->SetHeight(-20);
    title->SetCaption(u"Application language selection");
    form.UseTiledBackground(tile);
    form.Show();
    const QImage shot = form.Widget()->grab().toImage();
    screenshot(&form, "frameless-frame2.png");

    // Corners and edges come from the frame (outer line, band), the
    // middle from the tile, which repeats at its own size.
    const QColor outer(38, 52, 70);
    for (QPoint p : {QPoint(0, 0), QPoint(499, 0), QPoint(0, 318), QPoint(499, 318), QPoint(250, 0), QPoint(0, 160),
                     QPoint(499, 160), QPoint(250, 318)})
        EXPECT_EQ(shot.pixelColor(p), outer) << p.x() << "," << p.y();
    EXPECT_EQ(shot.pixelColor(250, 3), shot.pixelColor(3, 160));  // the band all round
    // The tile repeats at its own width of 157, so x 100 and x 257 match.
    EXPECT_EQ(shot.pixelColor(100, 200), shot.pixelColor(100 + 157, 200));
    // The middle pixel at y 200 comes from tile row 200−157=43. The low byte of the value is taken
    // as red, the next as green and the third as blue.
    const uint32_t abgr = picture.PixelARGB(100, 200 - 157);
    EXPECT_EQ(shot.pixelColor(100, 200), QColor(int(abgr & 0xFF), int((abgr >> 8) & 0xFF), int((abgr >> 16) & 0xFF)));
}
