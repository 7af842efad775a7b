// The about box: the credits crawl by its formulas, the timer that drives
// it, the web button, the hit test and Escape.
#include "appformsfixture.h"

#include "components/calyramanagerbutton.h"
#include "platform/process/launcher.h"
#include "platform/win/input.h"
#include "shell/appforms/formabout.h"
#include "tests/support/mouseclick.h"
#include "tests/support/scopedenv.h"
#include "tests/support/stubdesktop.h"

#include <QKeyEvent>

using namespace appforms_test;

namespace {

// Fill colour of the background from Ground; RowUntouched compares each pixel against it, so a row
// counts as drawn on as soon as one pixel differs.
const QColor kGround(200, 210, 220);

// Credits whose row Dark is black, every other row white.
std::vector<uint8_t> OneDarkRow(int Dark)
{
    // One byte per credits pixel, row after row, all starting white (255); the size is kWidth
    // times kCreditsHeight, the only size Compose draws from, as WrongSizesGiveTheBackgroundAlone
    // shows.
    std::vector<uint8_t> bytes(size_t(credits::kWidth) * credits::kCreditsHeight, 255);
    // Blackens exactly the kWidth bytes of row Dark, so a test can tell which credits row reached
    // a screen row.
    std::fill_n(bytes.begin() + size_t(Dark) * credits::kWidth, credits::kWidth, 0);
    return bytes;
}

// A 256 by 160 plain background, the same size as the form's credits background.
std::unique_ptr<TBitmap> Ground()
{
    auto b = std::make_unique<TBitmap>();
    QImage image(256, 160, QImage::Format_RGB888);
    image.fill(kGround);
    b->SetImage(image);
    return b;
}

bool RowUntouched(const QImage &Image, int Row)
{
    for (int x = 0; x < Image.width(); ++x)
        if (Image.pixelColor(x, Row) != kGround)
            return false;
    return true;
}

class TickScript {
public:
    // Installs this object's now as the about box's clock, so a test sets the time by assigning
    // now before each OnTimer.
    TickScript() { SetAboutTickSource([this] { return now; }); }
    // An empty source is installed on destruction, so the next test does not read a destroyed
    // TickScript.
    ~TickScript() { SetAboutTickSource({}); }
    uint32_t now = 1000;
};

// Converted to RGB888 so it compares equal with Expected, whatever format the picture is stored
// in.
QImage Shown(TFormAbout &About)
{
    return About.ImageScrolling->GetPicture()->Image().convertToFormat(QImage::Format_RGB888);
}

// What the crawl should show Elapsed milliseconds after its start, composed from the form's own
// background and credits bytes.
QImage Expected(TFormAbout &About, uint32_t Elapsed)
{
    return credits::Compose(*About.ImageCreditsBackground->GetPicture(), About.GetCreditsBytes(), Elapsed)
        ->Image()
        .convertToFormat(QImage::Format_RGB888);
}

} // namespace

// The expectations trace t / 20 - 16000 / (r + 1) + 128 taken modulo 1200, giving -1 for a
// negative remainder or a result of 1024 and over; for example t = 1172 * 20 at r = 159 gives
// (1172 - 100 + 128) % 1200 = 0.
TEST(AboutCredits, SourceRowsByTheIntegerFormula)
{
    struct Case {
        uint32_t t;
        int r, s;
    } cases[] = {
        {0, 159, 28},         // 0 - 16000 / 160 + 128
        {0, 158, 28},         // 16000 / 159 truncated to 100
        {0, 124, 0},          // 16000 / 125 = 128
        {0, 123, -1},         // -1: the remainder keeps the sign, no row
        {0, 0, -1},           // -15872 % 1200 = -272
        {19, 159, 28},        // t / 20 truncated
        {20, 159, 29},        // 50 rows a second
        {995 * 20, 159, 1023},
        {996 * 20, 159, -1},  // past the 1024 rows of the credits
        {24000, 159, 28},     // the crawl repeats every 24 s
        {24000, 0, -1},
        {1171 * 20, 159, -1},  // 1199: beyond the credits
        {1172 * 20, 159, 0},   // (1172 + 28) % 1200
    };
    for (const Case &c : cases)
        EXPECT_EQ(credits::SourceRow(c.t, c.r), c.s) << c.t << " " << c.r;
}

TEST(AboutCredits, ColumnsAndDarkeningStayInsideTheBitmap)
{
    for (int r = 0; r < credits::kRows; ++r) {
        // The per-row sideways offset never exceeds 3 pixels either way.
        EXPECT_LE(std::abs(credits::Wobble(r)), 3) << r;
        // Columns 4 to 251 are the source columns the test checks; each must land inside the
        // bitmap on every row.
        for (int i = 4; i <= 251; ++i) {
            const int x = credits::TargetColumn(i, r);
            ASSERT_GE(x, 0);
            ASSERT_LT(x, credits::kWidth);
        }
        EXPECT_GE(credits::Darkening(255, r), 0);
        EXPECT_LE(credits::Darkening(255, r), 255);
    }
    // The narrowing trapezoid: the bottom row spans almost the width, the
    // top row a third of it, starting at 87.
    EXPECT_EQ(credits::TargetColumn(4, 0), 87 + ((159 * 1) >> 5) / 5);
    // (251 * 159) >> 5 is 1247, and 1247 / 5 is 249, the right edge of the bottom row.
    EXPECT_EQ(credits::TargetColumn(251, 159), ((251 * 159) >> 5) / 5);
    // The bottom row keeps almost full brightness, and the top row is darkened to black.
    EXPECT_EQ(credits::Darkening(255, 159), 253);
    EXPECT_EQ(credits::Darkening(255, 0), 0);
}

TEST(AboutCredits, AtZeroTheBottomRowShowsCreditsRow28AndTheSameOneCycleLater)
{
    const auto ground = Ground();
    // SourceRow(0, 159) is 28, so only a dark credits row 28 can reach the bottom row at time 0.
    const auto at0 = credits::Compose(*ground, OneDarkRow(28), 0);
    const QImage image = at0->Image().convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(image.width(), 256);
    ASSERT_EQ(image.height(), 160);
    EXPECT_FALSE(RowUntouched(image, 159));
    // TargetColumn(100, 159) is (15900 >> 5) / 5 = 99, a column that source column 100 fills on
    // the bottom row.
    EXPECT_EQ(image.pixelColor(credits::TargetColumn(100, 159), 159), QColor(0, 0, 0));
    // Above row 124 SourceRow gives -1 at time 0 (16000 / 124 is 129, so 0 - 129 + 128 is -1), so
    // rows 0 to 99 keep the background.
    for (int r = 0; r < 100; ++r)
        EXPECT_TRUE(RowUntouched(image, r)) << r;
    // Any other dark row leaves the bottom row alone at 0.
    EXPECT_TRUE(RowUntouched(credits::Compose(*ground, OneDarkRow(29), 0)->Image().convertToFormat(QImage::Format_RGB888), 159));

    // 24000 ms is 1200 rows at 50 a second, one full turn of the modulo 1200, so the picture
    // repeats exactly.
    const QImage later = credits::Compose(*ground, OneDarkRow(28), 24000)->Image().convertToFormat(QImage::Format_RGB888);
    EXPECT_EQ(later, image);
}

TEST(AboutCredits, WrongSizesGiveTheBackgroundAlone)
{
    const auto ground = Ground();
    const QImage bare = ground->Image().convertToFormat(QImage::Format_RGB888);
    // Empty bytes, and 100 bytes, are not the credits size, so the background comes back with
    // nothing drawn on it.
    EXPECT_EQ(credits::Compose(*ground, {}, 0)->Image().convertToFormat(QImage::Format_RGB888), bare);
    EXPECT_EQ(credits::Compose(*ground, std::vector<uint8_t>(100, 0), 0)->Image().convertToFormat(QImage::Format_RGB888),
              bare);
    // A background smaller than 256 by 160 still comes back at its own size, 10 wide, instead of
    // being enlarged.
    TBitmap small;
    small.SetSize(10, 10);
    EXPECT_EQ(credits::Compose(small, OneDarkRow(28), 0)->GetWidth(), 10);
}

TEST(AboutBox, PicturesVersionAndPlace)
{
    // The version source has to be in place while the form is being constructed, since it is reset
    // straight after.
    SetProductVersionSource([] { return WideString(u"5.0.0.9"); });
    TFormAbout about(nullptr);
    SetProductVersionSource({});
    EXPECT_EQ(about.GetClientWidth(), 501);
    EXPECT_EQ(about.GetClientHeight(), 362);
    EXPECT_EQ(about.GetAlphaBlendValue(), 128);
    const TRect area = ScreenWorkArea();
    // The form is centred in the screen's work area, the same integer halving on both axes.
    EXPECT_EQ(about.GetLeft(), (area.Width() - 501) / 2);
    EXPECT_EQ(about.GetTop(), (area.Height() - 362) / 2);
    ASSERT_NE(about.ImageCreditsJPEG->GetPicture(), nullptr);
    EXPECT_EQ(about.ImageCreditsJPEG->GetPicture()->GetWidth(), 256);
    EXPECT_EQ(about.ImageCreditsJPEG->GetPicture()->GetHeight(), 1024);
    EXPECT_EQ(about.GetCreditsBytes().size(), size_t(256 * 1024));
    EXPECT_EQ(about.ImageCreditsBackground->GetPicture()->GetWidth(), 256);
    EXPECT_EQ(about.ImageCreditsBackground->GetPicture()->GetHeight(), 160);
    // The caption is the product version with a V in front.
    EXPECT_EQ(about.LabelVersion->GetCaption(), WideString(u"V5.0.0.9"));
    EXPECT_EQ(about.LabelVersion->GetColor(), TColor(3552952));
    // The crawl timer stays off until the form is shown; its 40 ms interval means 25 frames a
    // second.
    EXPECT_FALSE(about.TimerScrolling->GetEnabled());
    EXPECT_EQ(about.TimerScrolling->GetInterval(), 40u);
}

TEST(AboutBox, TimerDrawsFromTheStartTickAndAShowingRestartsIt)
{
    TickScript ticks;
    TFormAbout about(nullptr);
    // RestartCredits before Show, just as a later showing does below, so the first showing goes
    // through the same steps.
    about.RestartCredits();
    about.Show();
    EXPECT_TRUE(about.TimerScrolling->GetEnabled());
    // Showing only enables the timer; the start tick is taken at the first tick, not at Show.
    EXPECT_FALSE(about.IsRunning());
    about.TimerScrolling->OnTimer(about.TimerScrolling);
    EXPECT_TRUE(about.IsRunning());
    // The first tick records now (1000) as the start, so the first frame is drawn at elapsed 0.
    EXPECT_EQ(about.GetStartTick(), 1000u);
    EXPECT_TRUE(about.ImageScrolling->GetVisible());
    EXPECT_TRUE(about.TimerScrolling->GetEnabled());
    EXPECT_EQ(Shown(about), Expected(about, 0));

    ticks.now = 9000;
    about.TimerScrolling->OnTimer(about.TimerScrolling);
    // Elapsed is now minus the start tick: 9000 - 1000 = 8000.
    EXPECT_EQ(Shown(about), Expected(about, 8000));

    // Hidden: the timer stops, the crawl forgets its start.
    about.Hide();
    EXPECT_FALSE(about.TimerScrolling->GetEnabled());
    EXPECT_FALSE(about.IsRunning());
    // A tick reaching the form after Hide leaves the crawl picture hidden and restarts nothing.
    about.TimerScrolling->OnTimer(about.TimerScrolling);
    EXPECT_FALSE(about.ImageScrolling->GetVisible());

    ticks.now = 50000;
    about.RestartCredits();
    about.Show();
    about.TimerScrolling->OnTimer(about.TimerScrolling);
    // After a restart the start tick is that of the new first tick, 50000, so the crawl begins
    // again at 0.
    EXPECT_EQ(about.GetStartTick(), 50000u);
    EXPECT_EQ(Shown(about), Expected(about, 0));
}

TEST(AboutBox, ElapsedTimeRightAcrossATickWrap)
{
    TickScript ticks;
    TFormAbout about(nullptr);
    about.Show();
    // The first tick here sets the start tick close to the top of the 32-bit range.
    ticks.now = 0xFFFFFF00u;
    about.TimerScrolling->OnTimer(about.TimerScrolling);
    ticks.now = 0x100u;
    about.TimerScrolling->OnTimer(about.TimerScrolling);
    // Taken in unsigned 32-bit arithmetic, 0x100 - 0xFFFFFF00 is 0x200 (512 ms) and not a huge
    // value.
    EXPECT_EQ(Shown(about), Expected(about, 0x200));
}

TEST(AboutBox, AtAFixedTimeScreenshot)
{
    TickScript ticks;
    SetProductVersionSource([] { return WideString(u"5.0.0.9"); });
    TFormAbout about(nullptr);
    SetProductVersionSource({});
    about.Show();
    about.TimerScrolling->OnTimer(about.TimerScrolling);
    // Nine seconds into the crawl, 450 rows have scrolled by, so the picture differs from the one
    // at time 0.
    ticks.now += 9000;
    about.TimerScrolling->OnTimer(about.TimerScrolling);
    Screenshot(&about, "about.png");
    // The crawl has darkened part of the credits area.
    EXPECT_NE(Shown(about), Expected(about, 0));
}

TEST(AboutBox, DraggedByThePictureAndTheCreditsOnly)
{
    TFormAbout about(nullptr);
    about.Show();
    struct Case {
        int x, y, hit;
    } cases[] = {
        {100, 60, HTCAPTION},   // the picture
        {300, 250, HTCAPTION},  // the credits area
        {60, 200, HTCLIENT},    // the version label
    };
    // HitTest takes client coordinates; HTCAPTION lets the window be dragged from that point, and
    // HTCLIENT leaves the point to the control under it.
    for (const Case &c : cases)
        EXPECT_EQ(about.HitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
    // The credits area hidden: the picture beneath still drags.
    about.ImageScrolling->SetVisible(false);
    // Hiding the crawl still returns HTCAPTION at the same point.
    EXPECT_EQ(about.HitTest(300, 250), HTCAPTION);
}

TEST(AboutBox, EscapeAndCloseHideItForTheNextShowing)
{
    TFormAbout about(nullptr);
    about.Show();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key is sent to the form's own widget, so it is the form's key handling that hides it.
    QCoreApplication::sendEvent(about.Widget(), &down);
    EXPECT_FALSE(about.GetVisible());
    about.Show();
    // The same form can be shown again after Escape, and Close hides it the same way.
    Press(about.CalyraManagerButtonClose);
    EXPECT_FALSE(about.GetVisible());
}

TEST(AboutBox, TheWebButtonStartsTheProgramForHtmFiles)
{
    TempDir xdg;
    // A minimal XDG setup: *.htm is text/html, and the cache names browser.desktop for that type,
    // whose Exec line starts a program named browser.
    xdg.write("data/mime/globs2", "50:text/html:*.htm\n");
    xdg.write("data/applications/browser.desktop", "[Desktop Entry]\nExec=browser %u\n");
    xdg.write("data/applications/mimeinfo.cache", "[MIME Cache]\ntext/html=browser.desktop;\n");
    // All four XDG variables point into the temporary folder, so the user's own desktop settings
    // play no part; ScopedEnv puts them back when the test ends.
    ScopedEnv data("XDG_DATA_DIRS", xdg.file("data"));
    ScopedEnv home("XDG_DATA_HOME", xdg.file("home"));
    ScopedEnv config("XDG_CONFIG_HOME", xdg.file("config"));
    ScopedEnv configDirs("XDG_CONFIG_DIRS", xdg.file("etc"));
    std::vector<std::pair<std::string, std::vector<std::string>>> launches;
    // Records every start in place of really launching one, and reports success.
    SetStartProgramBackend([&](const std::string &program, const std::vector<std::string> &args) {
        launches.emplace_back(program, args);
        return true;
    });
    TFormAbout about(nullptr);
    Press(about.CalyraManagerButtonCalyraOnline);
    // The backend is reset before the assertions, so a failing ASSERT does not leave it installed
    // for later tests.
    SetStartProgramBackend({});
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_NE(launches[0].first.find("browser"), std::string::npos);
    // The single argument is the address, standing in for %u in the Exec line.
    EXPECT_EQ(launches[0].second, std::vector<std::string>{AboutWebAddress().str()});
    EXPECT_NE(AboutWebAddress().str().find("example"), std::string::npos);
}

// The web button where the desktop's program for the address cannot open
// it: a click of the mouse, and the message names the address once that
// program has ended (and a question or a message shown meanwhile has gone);
// where none can be started, at once.
TEST(AboutBox, TheWebButtonSaysSoWhenTheAddressCannotBeOpened)
{
    testsupport::StubDesktop desktop;
    desktop.AddType("text/html", "*.htm");
    ShellDoubles shell;
    TFormAbout about(nullptr);
    about.Show();
    const WideString address = AboutWebAddress().ToWide();
    struct Case {
        const char *name;
        int status;  // of the desktop's opener; -1: none
        const char16_t *message;
        const char16_t *caption;
        bool meanwhile = false;  // it ends while a modal window shown since is up
    } cases[] = {
        {"no program for web pages", -1, u"[Errors::NoProgramToOpen]", u"ResourceMissing"},
        {"a program that fails", 4, u"[Errors::ProgramCouldNotOpen]", u"ResourceError"},
        {"a program that fails while a question is up", 4, u"[Errors::ProgramCouldNotOpen]", u"ResourceError", true},
        {"a program that shows it", 0, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // With no opener set (status -1) the stub desktop has no program for text/html.
        if (c.meanwhile)
            desktop.SetHeldOpener(c.status);
        else if (c.status >= 0)
            desktop.SetOpener(c.status);
        // Forget and clearing the boxes keep each round free of what the previous one left.
        desktop.Forget();
        shell.boxes.clear();
        QWidget *button = about.CalyraManagerButtonCalyraOnline->Widget();
        // A real mouse click at the button's centre, not a call of OnClick.
        testsupport::ClickAt(button, QPointF(button->width() / 2.0, button->height() / 2.0));
        if (c.meanwhile) {
            // The held opener is let go while a modal window is up; false is expected, since the
            // predicate is that a message box has already been shown.
            EXPECT_FALSE(desktop.LetGoWhileAModalWindowIsUp([&] { return !shell.boxes.empty(); }));
        }
        ASSERT_TRUE(testsupport::OpenersEnded());
        // Whatever opener ran must have received the address followed by a newline; with none
        // "(none)" is recorded.
        EXPECT_EQ(desktop.Given(), c.status >= 0 ? AboutWebAddress().str() + "\n" : "(none)");
        if (!c.message) {
            // The streamed box text is evaluated only when the check fails, and then boxes is not
            // empty, so element 0 exists.
            EXPECT_TRUE(shell.boxes.empty()) << shell.boxes[0].Text.ToUtf8();
            continue;
        }
        ASSERT_EQ(shell.boxes.size(), 1u);
        // The message is the error key followed by the address in single quotes and a full stop.
        EXPECT_EQ(shell.boxes[0].Text, WideString(c.message) + u" '" + address + u"'.");
        EXPECT_EQ(shell.boxes[0].CaptionKey, WideString(c.caption));
    }
}
