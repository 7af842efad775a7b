// The main window's painted frame: hit tests by a table of points, sizing
// and moving from every zone (none while maximised), double clicks on the
// top band, maximising on the monitor under the cursor and restoring (also
// after a restart), the frame's pixels in both colour sets, the product
// watermark, the caption buttons, and the tray icon with its menu.
#include "components/zerlingdiplusimage.h"
#include "model/projectfile.h"
#include "platform/registry/registry.h"
#include "platform/vcl/dialogctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/menus.h"
#include "platform/win/monitors.h"
#include "platform/win/trayicon.h"
#include "services/persistentparameters.h"
#include "shell/mainform/calyramanagermainform.h"
#include "shell/mainform/calyramanagerpopup.h"
#include "services/mainmessages.h"
#include "tests/support/mouseclick.h"
#include "tests/support/shelldoubles.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// One notify-icon call as the backend saw it: the message, the data's flags, id and callback
// message, whether a non-empty icon came with it, and the tip.
struct TrayCall {
    UINT message;
    UINT flags;
    UINT id;
    UINT callback;
    bool icon;
    WideString tip;
};

class MainFrame : public ::testing::Test {
protected:
    // The screen and tray doubles are installed before build, so the form is constructed against
    // the fake monitors and tray.
    void SetUp() override
    {
        registry::SetFolder(m_config.path());
        // Two monitors side by side; the cursor on the second.
        SetScreenBackend({[this](TPoint &p) {
                              // The cursor query reports the fixture's cursor and returns
                              // cursorKnown, so a test can move the cursor or make it unreadable.
                              p = cursor;
                              return cursorKnown;
                          },
                          [] {
                              // Each monitor is given as bounds, then work area. The first work
                              // area is 40 px shorter at the bottom; the second starts 24 px down.
                              // Maximising uses the work area, as Bounds(1920, 24, 1280, 1000)
                              // later shows.
                              return std::vector<TMonitorInfo> {
                                  {Bounds(0, 0, 1920, 1080), Bounds(0, 0, 1920, 1040)},
                                  {Bounds(1920, 0, 1280, 1024), Bounds(1920, 24, 1280, 1000)}};
                          }});
        SetNotifyIconBackend([this](UINT m, const TNotifyIconData &d) {
            // Every call is appended to tray. The return of trayAvailable lets a test simulate a
            // desktop with no tray.
            tray.push_back({m, d.Flags, d.ID, d.CallbackMessage, d.Icon != nullptr && !d.Icon->Empty(), d.Tip});
            return trayAvailable;
        });
        build();
    }
    void TearDown() override
    {
        // The form goes first, while its backends still exist, then the backends are cleared.
        destroy();
        SetScreenBackend({});
        SetNotifyIconBackend({});
        SetPopupMenuBackend({});
        Application->SetActiveOverride(-1);
        registry::SetFolder(std::string());
    }
    void build()
    {
        // The popup is built as well, because transparency must reach it.
        form = new TCalyraManagerMainForm(nullptr);
        CalyraManagerMainForm = form;
        CalyraManagerFormPopup = new TCalyraManagerFormPopup(nullptr);
        m_formEngine = TranslationEngine;
        shell.engine.EchoKey = true;
        TranslationEngine = &shell.engine;
        // A maximised state carried by preferences is undone first, so SetBounds sets the normal
        // bounds every test starts from: left 100, top 50, 1000 by 700.
        if (form->IsMaximized())
            form->RestoreWindow();
        form->SetBounds(100, 50, 1000, 700);
    }
    void destroy()
    {
        // destroy can run twice (the restart test calls it, then TearDown does); nulling both
        // pointers makes the second call delete nullptr.
        delete CalyraManagerFormPopup;
        CalyraManagerFormPopup = nullptr;
        if (form)
            TranslationEngine = m_formEngine;
        delete form;
        form = nullptr;
    }

    // A mouse event at a desktop point, delivered to the window as the
    // window system does.
    void mouse(QEvent::Type Type, TPoint Screen, Qt::MouseButtons Buttons)
    {
        QWidget *w = form->Widget();
        // Local position is the desktop point minus the form's left and top. Press, release and
        // double click carry the left button; a move carries none, with Buttons giving what is
        // held.
        const QPointF local(Screen.x - form->GetLeft(), Screen.y - form->GetTop());
        QMouseEvent e(Type, local, QPointF(Screen.x, Screen.y), Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      Buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }
    // Press, a move to the midpoint, a move to the end, then release. From (102, 350) to (132,
    // 370), for example, the drag passes through (117, 360).
    void drag(TPoint From, TPoint To)
    {
        mouse(QEvent::MouseButtonPress, From, Qt::LeftButton);
        mouse(QEvent::MouseMove, TPoint{(From.x + To.x) / 2, (From.y + To.y) / 2}, Qt::LeftButton);
        mouse(QEvent::MouseMove, To, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, To, Qt::NoButton);
    }
    // Converts a client point to a desktop point through the form's current left and top.
    TPoint screen(int X, int Y) const { return TPoint{form->GetLeft() + X, form->GetTop() + Y}; }

    TempDir m_config;
    ShellDoubles shell;
    TCalyraManagerMainForm *form = nullptr;
    TTranslationEngine *m_formEngine = nullptr;
    // x 2500 lies on the second monitor, which spans x 1920 to 3200.
    TPoint cursor {2500, 300};
    bool cursorKnown = true;
    bool trayAvailable = true;
    std::vector<TrayCall> tray;
};

QColor Pixel(const QImage &Image, int X, int Y)
{
    return QColor(Image.pixel(X, Y));
}

} // namespace

TEST_F(MainFrame, HitTestsByZone)
{
    const int cw = form->GetClientWidth(), ch = form->GetClientHeight();
    TZerlinGDIplusImage *bar = form->ZerlinGDIplusImageStatusBar;
    struct Case {
        int x, y, hit;
    } cases[] = {
        {2, 2, HTTOPLEFT},           {500, 2, HTTOP},           {cw - 3, 2, HTTOPRIGHT},
        {2, 300, HTLEFT},            {cw - 1, 300, HTRIGHT},    {0, ch - 1, HTBOTTOMLEFT},
        {500, ch - 2, HTBOTTOM},     {cw - 1, ch - 1, HTBOTTOMRIGHT},
        // The grip triangle, inside the borders.
        {cw - 12, ch - 12, HTBOTTOMRIGHT}, {cw - 20, ch - 20, HTCLIENT},
        // The top band drags where no label, picture or shape lies.
        {300, 40, HTCAPTION},        {300, 87, HTCAPTION},      {300, 88, HTCLIENT},
        {60, 300, HTCLIENT},
        // The status bar's picture is a picture: no drag, no size.
        {bar->GetLeft() + 20, bar->GetTop() + 2, HTCLIENT},
    };
    // Each point is checked both by a direct call and through WM_NCHITTEST, so message routing
    // must give the same zone.
    for (const Case &c : cases) {
        const TPoint p = screen(c.x, c.y);
        EXPECT_EQ(form->WMNCHitTest(p.x, p.y), c.hit) << c.x << "," << c.y;
        EXPECT_EQ(SendMessage(form->GetHandle(), WM_NCHITTEST, 0, MakeMouseLParam(p.x, p.y)), c.hit);
    }
    form->MaximizeWindow();
    for (const Case &c : cases) {
        // Maximised, the client area is larger; points are clamped into it, and every one must hit
        // HTCLIENT.
        const TPoint p = screen(std::min(c.x, form->GetClientWidth() - 1), std::min(c.y, form->GetClientHeight() - 1));
        EXPECT_EQ(form->WMNCHitTest(p.x, p.y), HTCLIENT) << c.x << "," << c.y;
    }
}

TEST_F(MainFrame, DragsSizeFromEveryZoneAndMoveByTheBand)
{
    // These match the bounds that build sets.
    const int cw = 1000, ch = 700;
    struct Case {
        TPoint from;  // client point
        TRect expected;
    } cases[] = {
        {{2, 300}, Rect(130, 50, 1100, 750)},         {{cw - 2, 300}, Rect(100, 50, 1130, 750)},
        {{500, 2}, Rect(100, 70, 1100, 750)},         {{500, ch - 2}, Rect(100, 50, 1100, 770)},
        {{2, 2}, Rect(130, 70, 1100, 750)},           {{cw - 2, 2}, Rect(100, 70, 1130, 750)},
        {{2, ch - 2}, Rect(130, 50, 1100, 770)},      {{cw - 2, ch - 2}, Rect(100, 50, 1130, 770)},
        {{cw - 10, ch - 12}, Rect(100, 50, 1130, 770)}, {{300, 40}, Rect(130, 70, 1130, 770)},
    };
    for (const Case &c : cases) {
        form->SetBounds(100, 50, cw, ch);
        const TPoint start = screen(c.from.x, c.from.y);
        drag(start, TPoint{start.x + 30, start.y + 20});
        EXPECT_EQ(form->GetBoundsRect(), c.expected) << c.from.x << "," << c.from.y;
        // No tracking zone may remain once the button is released.
        EXPECT_EQ(form->GetTrackingHit(), 0);
    }
    // Never below the smallest size.
    form->SetBounds(100, 50, cw, ch);
    // A 598 px drag of the left edge would leave width 402; the edge stops at 300, keeping the 800
    // px least width against the right edge at 1100.
    drag(screen(2, 300), screen(600, 300));
    EXPECT_EQ(form->GetBoundsRect(), Rect(300, 50, 1100, 750));
    // Maximised: neither sizing nor dragging.
    form->MaximizeWindow();
    const TRect maximised = form->GetBoundsRect();
    // The left border, the band and the grip are all tried while maximised.
    for (TPoint p : {TPoint{2, 300}, TPoint{300, 40}, TPoint{form->GetClientWidth() - 3, form->GetClientHeight() - 3}}) {
        drag(screen(p.x, p.y), screen(p.x + 50, p.y + 40));
        EXPECT_EQ(form->GetBoundsRect(), maximised);
    }
}

TEST_F(MainFrame, DoubleClicksToggleOnlyOnTheBand)
{
    auto doubleClick = [&](TPoint Client) {
        // The cursor moves with each click, because maximising picks the monitor under it.
        cursor = screen(Client.x, Client.y);
        mouse(QEvent::MouseButtonDblClick, cursor, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, cursor, Qt::NoButton);
    };
    // A double click on the left border leaves the window as it was.
    doubleClick({2, 300});
    EXPECT_FALSE(form->IsMaximized());
    doubleClick({300, 40});
    EXPECT_TRUE(form->IsMaximized());
    // Maximised, the band is client area: the form's own double click.
    doubleClick({300, 120});
    EXPECT_TRUE(form->IsMaximized());
    doubleClick({300, 40});
    EXPECT_FALSE(form->IsMaximized());
    // Restoring returns exactly the bounds set by build.
    EXPECT_EQ(form->GetBoundsRect(), Rect(100, 50, 1100, 750));
}

TEST_F(MainFrame, MaximisesOnTheMonitorUnderTheCursorAndRestoresAlsoAfterARestart)
{
    cursor = {2500, 300};
    // The cursor is on the second monitor, so the window fills that monitor's work area.
    form->CalyraManagerButtonMaximizeClick(nullptr);
    EXPECT_TRUE(PersistentParameters->Maximized);
    EXPECT_EQ(form->GetBoundsRect(), Bounds(1920, 24, 1280, 1000));
    EXPECT_TRUE(form->CalyraManagerButtonRestore->GetVisible());
    EXPECT_FALSE(form->CalyraManagerButtonMaximize->GetVisible());

    // A new start comes back maximised on the monitor under the cursor, and
    // restores the bounds of the run before.
    destroy();
    // The new form reads the stored Maximized preference and maximises on the first monitor, where
    // the cursor now is, into its 1920 by 1040 work area.
    cursor = {100, 100};
    form = new TCalyraManagerMainForm(nullptr);
    CalyraManagerMainForm = form;
    // shell.engine keeps EchoKey from build, so only the pointer needs swapping.
    m_formEngine = TranslationEngine;
    TranslationEngine = &shell.engine;
    EXPECT_TRUE(form->IsMaximized());
    EXPECT_EQ(form->GetBoundsRect(), Bounds(0, 0, 1920, 1040));
    form->CalyraManagerButtonRestoreClick(nullptr);
    EXPECT_FALSE(PersistentParameters->Maximized);
    // Restore gives the normal bounds that the previous form stored.
    EXPECT_EQ(form->GetBoundsRect(), Rect(100, 50, 1100, 750));
    EXPECT_TRUE(form->CalyraManagerButtonMaximize->GetVisible());

    // A cursor that cannot be read: the window stays, the preference says
    // maximised.
    cursorKnown = false;
    form->MaximizeWindow();
    EXPECT_EQ(form->GetBoundsRect(), Rect(100, 50, 1100, 750));
    EXPECT_TRUE(PersistentParameters->Maximized);
    EXPECT_FALSE(form->IsMaximized());
}

TEST_F(MainFrame, AStoredSizeBelowTheLeastSizeGivesTheLeastSize)
{
    // The least size is the widget's minimum size, at least 800 px wide.
    const QSize least = form->Widget()->minimumSize();
    ASSERT_GE(least.width(), 800);
    auto expectLeast = [&] {
        EXPECT_EQ(form->Widget()->size(), least);
        EXPECT_EQ(QSize(form->GetWidth(), form->GetHeight()), least);
        // The status bar keeps to the bottom edge of the window it got.
        TZerlinGDIplusImage *bar = form->ZerlinGDIplusImageStatusBar;
        // The status bar's bottom stays 6 px above the client area's bottom edge.
        EXPECT_EQ(bar->GetTop() + bar->GetHeight(), form->GetClientHeight() - 6);
    };
    // The normal bounds as a damaged or hand-edited setting leaves them.
    PersistentParameters->NormalSizeWidth = 0;
    PersistentParameters->NormalSizeHeight = 0;
    {
        SCOPED_TRACE("first shown while at its least size");
        form->SetBounds(100, 50, least.width(), least.height());
        form->Show();
        expectLeast();
    }
    {
        SCOPED_TRACE("restored from maximised");
        // The form is made active first, because the caption buttons are disabled while it is
        // inactive.
        Application->SetActiveOverride(1);
        SendMessage(form->GetHandle(), WM_ACTIVATE, WA_CLICKACTIVE, 0);
        cursor = {300, 300};
        testsupport::ClickAt(form->CalyraManagerButtonMaximize->Widget(), QPointF(12, 12));
        ASSERT_TRUE(form->IsMaximized());
        // A normal size below the least size, stored while maximised, must be clamped when the
        // window is restored.
        PersistentParameters->NormalSizeWidth = 300;
        PersistentParameters->NormalSizeHeight = 200;
        testsupport::ClickAt(form->CalyraManagerButtonRestore->Widget(), QPointF(12, 12));
        ASSERT_FALSE(form->IsMaximized());
        expectLeast();
    }
}

TEST_F(MainFrame, FramePixelsInBothColourSets)
{
    const int cw = form->GetClientWidth(), ch = form->GetClientHeight();
    // active selects the colour set through the override; each set gives the border, middle and
    // light colours.
    struct Set {
        int active;
        QColor border, middle, light;
    } sets[] = {{1, QColor(184, 54, 54), QColor(208, 86, 86), QColor(239, 108, 108)},
                {0, QColor(119, 119, 119), QColor(147, 147, 147), QColor(173, 173, 173)}};
    for (const Set &s : sets) {
        Application->SetActiveOverride(s.active);
        const QImage img = form->Widget()->grab().toImage();
        ASSERT_EQ(img.width(), cw);
        // The border lies a few pixels in from the left, right and top. The outer column and row
        // are light on the left and top, black on the right and bottom.
        EXPECT_EQ(Pixel(img, 3, 300), s.border) << s.active;
        EXPECT_EQ(Pixel(img, cw - 4, 300), s.border);
        EXPECT_EQ(Pixel(img, 500, 4), s.border);
        EXPECT_EQ(Pixel(img, 0, 300), s.light);
        EXPECT_EQ(Pixel(img, 500, 0), s.light);
        EXPECT_EQ(Pixel(img, cw - 1, 300), QColor(Qt::black));
        EXPECT_EQ(Pixel(img, 500, ch - 1), QColor(Qt::black));
        // The grip's diagonals x + y = CW + CH - n.
        EXPECT_EQ(Pixel(img, cw - 19, ch - 5), QColor(Qt::black));  // n = 24
        EXPECT_EQ(Pixel(img, cw - 18, ch - 5), s.middle);          // n = 23
        EXPECT_EQ(Pixel(img, cw - 17, ch - 5), s.light);           // n = 22
        EXPECT_EQ(Pixel(img, cw - 15, ch - 5), s.border);          // n = 20
        // The separator's shadow lines.
        EXPECT_EQ(Pixel(img, 136, 400), QColor(0, 0, 0));
        EXPECT_EQ(Pixel(img, 139, 400), QColor(192, 192, 192));
    }
    // Maximised: the grip takes the border colour.
    Application->SetActiveOverride(1);
    form->MaximizeWindow();
    const QImage img = form->Widget()->grab().toImage();
    const int mw = form->GetClientWidth(), mh = form->GetClientHeight();
    // All three grip diagonals, black, middle and light before, must take the active border
    // colour.
    for (int dx : {19, 18, 17})
        EXPECT_EQ(Pixel(img, mw - dx, mh - 5), sets[0].border) << dx;
}

TEST_F(MainFrame, WatermarkPerProduct)
{
    struct Case {
        int product;
        TImage *picture;
    } cases[] = {{1, form->ImageWatermarkVardo}, {3, form->ImageWatermarkTasko}, {5, form->ImageWatermarkWisp},
                 {2, form->ImageWatermarkKorvel}, {4, form->ImageWatermarkKorvel}, {0, form->ImageWatermarkKorvel}};
    for (const Case &c : cases) {
        form->SetProductWatermark(c.product);
        ASSERT_NE(form->ImageWatermark->GetPicture(), nullptr);
        ASSERT_FALSE(c.picture->GetPicture()->Empty());
        EXPECT_EQ(form->ImageWatermark->GetPicture()->Image(), c.picture->GetPicture()->Image()) << c.product;
        EXPECT_EQ(form->GetProductType(), c.product);
    }
    // The pictures themselves differ, so the equality checks above really tell them apart.
    EXPECT_NE(form->ImageWatermarkWisp->GetPicture()->Image(), form->ImageWatermarkKorvel->GetPicture()->Image());
}

TEST_F(MainFrame, ActivationRecoloursAndCaptionButtonsFollow)
{
    // Deactivation disables the caption buttons, and reactivation enables them again.
    SendMessage(form->GetHandle(), WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_FALSE(form->CalyraManagerButtonClose->GetEnabled());
    EXPECT_FALSE(form->CalyraManagerButtonTransparent->GetEnabled());
    SendMessage(form->GetHandle(), WM_ACTIVATE, WA_CLICKACTIVE, 0);
    EXPECT_TRUE(form->CalyraManagerButtonClose->GetEnabled());
    EXPECT_TRUE(form->CalyraManagerButtonSendToTray->GetEnabled());
}

TEST_F(MainFrame, TransparencyReachesThePopupAndThePreference)
{
    EXPECT_FALSE(form->GetAlphaBlend());
    form->CalyraManagerButtonTransparentClick(nullptr);
    EXPECT_TRUE(form->GetAlphaBlend());
    // Half transparency; the popup and the preference follow the form.
    EXPECT_EQ(form->GetAlphaBlendValue(), 128);
    EXPECT_TRUE(CalyraManagerFormPopup->GetAlphaBlend());
    EXPECT_TRUE(PersistentParameters->Transparency);
    form->CalyraManagerButtonTransparentClick(nullptr);
    EXPECT_FALSE(form->GetAlphaBlend());
    EXPECT_FALSE(CalyraManagerFormPopup->GetAlphaBlend());
    EXPECT_FALSE(PersistentParameters->Transparency);
}

TEST_F(MainFrame, TrayShowHideMenuAndBalloon)
{
    HWND h = form->GetHandle();
    form->Show();
    // Sending to the tray hides the window and makes two calls: add, then modify, carrying the
    // icon and the tip.
    form->CalyraManagerButtonSendToTrayClick(nullptr);
    EXPECT_FALSE(form->GetVisible());
    ASSERT_EQ(tray.size(), 2u);
    EXPECT_EQ(tray[0].message, UINT(NIM_ADD));
    EXPECT_EQ(tray[0].flags, 7u);
    EXPECT_EQ(tray[0].id, 1006u);
    EXPECT_EQ(tray[0].callback, UINT(WM_TRAY_ICON_NOTIFY));
    EXPECT_EQ(tray[1].message, UINT(NIM_MODIFY));
    EXPECT_TRUE(tray[1].icon);
    EXPECT_EQ(tray[1].tip, WideString(u"Calyra Manager"));

    // A left click on the icon of a hidden window shows it and removes the icon.
    tray.clear();
    // The id matches tray[0].id; lParam carries the mouse message.
    SendMessage(h, WM_TRAY_ICON_NOTIFY, 1006, WM_LBUTTONDOWN);
    EXPECT_TRUE(form->GetVisible());
    ASSERT_EQ(tray.size(), 1u);
    EXPECT_EQ(tray[0].message, UINT(NIM_DELETE));
    // On a visible window it hides it.
    tray.clear();
    SendMessage(h, WM_TRAY_ICON_NOTIFY, 1006, WM_LBUTTONDOWN);
    EXPECT_FALSE(form->GetVisible());
    ASSERT_FALSE(tray.empty());
    EXPECT_EQ(tray[0].message, UINT(NIM_ADD));

    // A right click: the translated menu at the cursor, Show enabled, Hide not.
    struct Shown {
        int x, y;
        std::vector<std::pair<std::u16string, bool>> items;
    };
    std::vector<Shown> shown;
    // The backend records the menu's position and items, then returns TrayPopupShow as if the user
    // had chosen it.
    SetPopupMenuBackend([&](TPopupMenu *Menu, int X, int Y) -> TMenuItem * {
        Shown s {X, Y, {}};
        for (int i = 0; i < Menu->GetItems()->Count(); ++i)
            s.items.push_back({Menu->GetItems()->GetItem(i)->GetCaption().str(), Menu->GetItems()->GetItem(i)->GetEnabled()});
        shown.push_back(s);
        return form->TrayPopupShow;
    });
    // The menu must open exactly at the cursor's desktop position.
    cursor = {1500, 1030};
    SendMessage(h, WM_TRAY_ICON_NOTIFY, 1006, WM_RBUTTONUP);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].x, 1500);
    EXPECT_EQ(shown[0].y, 1030);
    // Six items; only the first four are checked.
    ASSERT_EQ(shown[0].items.size(), 6u);
    EXPECT_EQ(shown[0].items[0].first, u"TrayPopupTitle");
    EXPECT_EQ(shown[0].items[1].first, u"-");
    EXPECT_EQ(shown[0].items[2], (std::pair<std::u16string, bool> {u"TrayPopupShow", true}));
    EXPECT_EQ(shown[0].items[3], (std::pair<std::u16string, bool> {u"TrayPopupHide", false}));
    EXPECT_TRUE(form->TrayPopupShow->GetDefault());
    EXPECT_FALSE(form->TrayPopupHide->GetDefault());
    // The chosen Show brought the window back.
    EXPECT_TRUE(form->GetVisible());
    EXPECT_EQ(form->PopupMenuTray->PopupComponent, form);

    // A right click whose cursor cannot be read shows the window.
    form->SendToTray();
    cursorKnown = false;
    SendMessage(h, WM_TRAY_ICON_NOTIFY, 1006, WM_RBUTTONUP);
    EXPECT_TRUE(form->GetVisible());
    cursorKnown = true;

    // A click on the balloon shows the window.
    form->SendToTray();
    tray.clear();
    SendMessage(h, WM_TRAY_ICON_NOTIFY, 1006, NIN_BALLOONUSERCLICK);
    EXPECT_TRUE(form->GetVisible());
    ASSERT_EQ(tray.size(), 1u);
    EXPECT_EQ(tray[0].message, UINT(NIM_DELETE));
    form->Hide();
}

TEST_F(MainFrame, WithoutATrayTheWindowGoesToTheTaskBar)
{
    trayAvailable = false;
    form->Show();
    form->SendToTray();
    // Without a tray the add call fails, so the window stays visible but minimised, and no modify
    // call follows.
    EXPECT_TRUE(form->GetVisible());
    EXPECT_TRUE(form->Widget()->isMinimized());
    ASSERT_EQ(tray.size(), 1u);
    EXPECT_EQ(tray[0].message, UINT(NIM_ADD));
    form->Hide();
}

TEST_F(MainFrame, ReduceLeavesNoIconAndTheDesktopsMinimiseGoesToTheTray)
{
    form->Show();
    form->CalyraManagerButtonMinimizeClick(nullptr);
    // Minimising may arrive through posted events, so the loop gives up to five more passes.
    QCoreApplication::sendPostedEvents();
    for (int i = 0; i < 5 && !form->Widget()->isMinimized(); ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(form->Widget()->isMinimized());
    // The minimise button leaves no tray calls, and the window stays visible on the task bar.
    EXPECT_TRUE(tray.empty());
    EXPECT_TRUE(form->GetVisible());

    // The window system's own minimising arrives as SC_MINIMIZE: the tray.
    form->Widget()->setWindowState(Qt::WindowNoState);
    form->Widget()->setWindowState(Qt::WindowMinimized);
    EXPECT_FALSE(form->GetVisible());
    ASSERT_EQ(tray.size(), 2u);
    EXPECT_EQ(tray[0].message, UINT(NIM_ADD));

    // A second start brings the window back from the tray.
    tray.clear();
    // With zero arguments, a second start's message only brings the window back, which removes the
    // icon.
    SendMessage(form->GetHandle(), WM_INSTANCE_OPEN_FILE, 0, 0);
    EXPECT_TRUE(form->GetVisible());
    ASSERT_EQ(tray.size(), 1u);
    EXPECT_EQ(tray[0].message, UINT(NIM_DELETE));
    // Closing deletes the icon too.
    tray.clear();
    form->FormClose(form);
    EXPECT_FALSE(form->GetVisible());
    ASSERT_EQ(tray.size(), 1u);
    EXPECT_EQ(tray[0].message, UINT(NIM_DELETE));
    // After closing, the handle still answers the watchdog ping with 1.
    EXPECT_EQ(SendMessage(form->GetHandle(), WM_WATCHDOG_PING, 0, 0), 1);
}

// Not a check: pictures of the frame, active and inactive, and of the File
// menu open over it, for looking at them. Run by hand under a display:
// CALYRA_SHOTS=<folder> xvfb-run -a tests_mainform --gtest_also_run_disabled_tests
// --gtest_filter=MainFrame.DISABLED_Screenshots
TEST_F(MainFrame, DISABLED_Screenshots)
{
    const char *folder = std::getenv("CALYRA_SHOTS");
    ASSERT_NE(folder, nullptr);
    const QString dir = QString::fromLocal8Bit(folder);
    // Clearing the screen backend lets the real display be used for the pictures.
    SetScreenBackend({});
    form->SetBounds(20, 20, 1000, 700);
    form->SetProductWatermark(5);
    form->Show();
    // Twenty event passes let the window finish painting before the grabs.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    Application->SetActiveOverride(1);
    SendMessage(form->GetHandle(), WM_ACTIVATE, WA_ACTIVE, 0);
    form->Widget()->grab().save(dir + QStringLiteral("/frame-active.png"));
    Application->SetActiveOverride(0);
    SendMessage(form->GetHandle(), WM_ACTIVATE, WA_INACTIVE, 0);
    form->Widget()->grab().save(dir + QStringLiteral("/frame-inactive.png"));
    Application->SetActiveOverride(1);
    SendMessage(form->GetHandle(), WM_ACTIVATE, WA_ACTIVE, 0);
    form->CalyraManagerButtonFileMenuClick(form->CalyraManagerButtonFileMenu);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    // The desktop's picture, so that the popup shows over the window.
    QImage shot(1100, 800, QImage::Format_ARGB32);
    shot.fill(Qt::darkGray);
    {
        QPainter p(&shot);
        p.drawPixmap(form->GetLeft(), form->GetTop(), form->Widget()->grab());
        p.drawPixmap(CalyraManagerFormPopup->GetLeft(), CalyraManagerFormPopup->GetTop(),
                     CalyraManagerFormPopup->Widget()->grab());
    }
    shot.save(dir + QStringLiteral("/file-menu-open.png"));
    form->Hide();
}
