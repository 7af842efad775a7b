// Controls over widgets: Qt's input reaches the control's window procedure
// as messages, a replaced procedure sees them first, non-windowed children
// get their mouse messages and paint through the parent, alignment, owners
// and names.
#include "platform/vcl/forms.h"
#include "platform/vcl/menus.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <vector>

namespace {

// Builds a Qt mouse event at the widget-local point x, y, maps the global position from the
// widget, and sends it synchronously, so the control's message translation has run by the time the
// call returns; button is the one that changed and buttons those held after the event, which is
// why a release passes NoButton.
void sendMouse(TWinControl *c, QEvent::Type type, int x, int y, Qt::MouseButton button = Qt::LeftButton,
               Qt::MouseButtons buttons = Qt::NoButton, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget *w = c->Widget();
    QPointF local(x, y);
    QMouseEvent e(type, local, w->mapToGlobal(local), button, buttons, mods);
    QCoreApplication::sendEvent(w, &e);
}

// Sends a key event synchronously to the control's widget; text is the character that should come
// back as WM_CHAR, and autoRepeat marks a repeated key.
void sendKey(TWinControl *c, QEvent::Type type, int key, const QString &text = {}, bool autoRepeat = false,
             Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent e(type, key, mods, text, autoRepeat);
    QCoreApplication::sendEvent(c->Widget(), &e);
}

struct Recorded {
    std::vector<UINT> messages;
};

// A windowless control that counts its paints and fills its whole client rectangle with fill, so a
// grab of the parent shows exactly where it was drawn.
class Probe : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
    int paints = 0;
    TColor fill = clRed;

protected:
    void Paint() override
    {
        ++paints;
        GetCanvas()->Brush()->Color = fill;
        GetCanvas()->FillRect(GetClientRect());
    }
};

} // namespace

TEST(Controls, InputArrivesAsMessagesThroughAReplacedWindowProcedure)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 100);
    auto *panel = new TCustomControl(&form);
    panel->SetParent(&form);
    panel->SetBounds(10, 10, 80, 40);

    std::vector<TMessage> seen;
    TWndMethod previous = panel->GetWindowProc();
    // The replacement records only messages in the WM_KEYDOWN to WM_MBUTTONUP range and then calls
    // the saved procedure, so the panel's own handling, including OnClick, still runs.
    panel->SetWindowProc([&](TMessage &m) {
        if (m.Msg >= WM_KEYDOWN && m.Msg <= WM_MBUTTONUP)
            seen.push_back(m);
        previous(m);
    });
    int clicks = 0;
    panel->OnClick = [&](TObject *s) {
        EXPECT_EQ(s, panel);
        ++clicks;
    };
    sendMouse(panel, QEvent::MouseButtonPress, 5, 7, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
    sendMouse(panel, QEvent::MouseButtonRelease, 5, 7, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].Msg, UINT(WM_LBUTTONDOWN));
    // Ctrl held at the press adds MK_CONTROL to MK_LBUTTON in WParam, and LParam packs the point
    // in the panel's own coordinates.
    EXPECT_EQ(seen[0].WParam, WPARAM(MK_LBUTTON | MK_CONTROL));
    EXPECT_EQ(GET_X_LPARAM(seen[0].LParam), 5);
    EXPECT_EQ(GET_Y_LPARAM(seen[0].LParam), 7);
    EXPECT_EQ(seen[1].Msg, UINT(WM_LBUTTONUP));
    EXPECT_EQ(clicks, 1);

    // Released outside: no click.
    sendMouse(panel, QEvent::MouseButtonPress, 5, 7, Qt::LeftButton, Qt::LeftButton);
    // x = 500 is past the panel's width of 80, so the press and release do not make a click.
    sendMouse(panel, QEvent::MouseButtonRelease, 500, 7, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(clicks, 1);

    seen.clear();
    sendKey(panel, QEvent::KeyPress, Qt::Key_Space, " ");
    sendKey(panel, QEvent::KeyPress, Qt::Key_Space, " ", true);
    sendKey(panel, QEvent::KeyRelease, Qt::Key_Space, " ", true);  // repeat: no key-up
    sendKey(panel, QEvent::KeyRelease, Qt::Key_Space, " ");
    std::vector<UINT> msgs;
    for (auto &m : seen)
        msgs.push_back(m.Msg);
    // The plain press gives KEYDOWN and CHAR, the auto-repeated press gives them again, the
    // auto-repeated release gives nothing, and only the final release gives KEYUP.
    EXPECT_EQ(msgs, (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYDOWN, WM_CHAR, WM_KEYUP}));
    EXPECT_EQ(seen[0].WParam, WPARAM(VK_SPACE));
    // seen[2] is the KEYDOWN of the repeated press; bit 30 of its LParam is the previous-key-state
    // flag.
    EXPECT_EQ(seen[2].LParam & (LPARAM(1) << 30), LPARAM(1) << 30);  // repeat flag

    // The lambda refers to seen and previous, which are destroyed before form, so the saved
    // procedure goes back in first.
    panel->SetWindowProc(previous);
}

TEST(Controls, SetBoundsSendsMoveAndSizeAndAlignsChildren)
{
    TForm form(nullptr);
    auto *top = new TCustomControl(&form);
    top->SetParent(&form);
    top->SetHeight(20);
    top->SetAlign(alTop);
    auto *client = new TCustomControl(&form);
    client->SetParent(&form);
    client->SetAlign(alClient);
    std::vector<UINT> msgs;
    TWndMethod prev = client->GetWindowProc();
    client->SetWindowProc([&](TMessage &m) {
        if (m.Msg == WM_MOVE || m.Msg == WM_SIZE)
            msgs.push_back(m.Msg);
        prev(m);
    });
    // An alClient control is placed again at the next layout, and msgs is cleared afterwards so
    // that only the form's resize counts: one WM_MOVE, then one WM_SIZE.
    client->SetBounds(5, 5, 5, 5);  // aligned again at the next layout
    msgs.clear();
    form.SetBounds(0, 0, 300, 200);
    EXPECT_EQ(top->GetBoundsRect(), Rect(0, 0, 300, 20));
    // Rect takes right and bottom, so 0, 20, 300, 200 matches Qt's x, y, width, height of 0, 20,
    // 300, 180.
    EXPECT_EQ(client->GetBoundsRect(), Rect(0, 20, 300, 200));
    EXPECT_EQ(client->Widget()->geometry(), QRect(0, 20, 300, 180));
    EXPECT_EQ(msgs, (std::vector<UINT>{WM_MOVE, WM_SIZE}));
    client->SetWindowProc(prev);
}

TEST(Controls, GraphicChildrenPaintInTheirParentAndGetItsMouseMessages)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 100, 60);
    form.SetColor(clWhite);
    auto *probe = new Probe(&form);
    probe->SetParent(&form);
    probe->SetBounds(20, 10, 30, 20);
    std::vector<std::pair<int, int>> downs;
    probe->OnMouseDown = [&](TObject *, TMouseButton b, TShiftState s, int x, int y) {
        EXPECT_EQ(b, mbLeft);
        EXPECT_TRUE(s.Contains(ssLeft));
        downs.push_back({x, y});
    };
    int clicks = 0;
    probe->OnClick = [&](TObject *) { ++clicks; };
    // The press goes to the form at 25, 15; the probe starts at 20, 10, so it sees 5, 5, and the
    // release at 26, 16 is still inside it, which makes a click.
    sendMouse(&form, QEvent::MouseButtonPress, 25, 15, Qt::LeftButton, Qt::LeftButton);
    sendMouse(&form, QEvent::MouseButtonRelease, 26, 16, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0], std::make_pair(5, 5));  // the child's own coordinates
    EXPECT_EQ(clicks, 1);

    QImage shot = form.Widget()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(30, 20), QColor(255, 0, 0));
    // The probe spans x from 20 to 49 (width 30), so x = 50 shows the form's white.
    EXPECT_EQ(shot.pixelColor(50, 20), QColor(255, 255, 255));  // right edge of the child excluded
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(255, 255, 255));
    EXPECT_GE(probe->paints, 1);
}

TEST(Controls, ParentFreesChildrenAndOwnerFreesOwned)
{
    auto *form = new TForm(nullptr);
    form->SetName("MainForm");
    auto *frame = new TFrame(form);
    frame->SetName("FrameSummary");
    frame->SetParent(form);
    auto *label = new Probe(frame);
    label->SetName("LabelTitle");
    label->SetParent(frame);
    EXPECT_EQ(form->FindComponent("FrameSummary"), frame);
    EXPECT_EQ(label->GetParent(), frame);
    EXPECT_EQ(frame->GetParent(), form);
    EXPECT_EQ(GetParentForm(label), form);
    HWND h = frame->GetHandle();
    EXPECT_EQ(TWinControl::FindControl(h), frame);
    // Deleting the form frees the frame it owns, and the frame frees the label it owns; the
    // frame's handle then no longer maps to a control.
    delete form;
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(TWinControl::FindControl(h), nullptr);
}

TEST(Controls, MessagesPostedToAControlArriveInItsProcedure)
{
    TForm form(nullptr);
    std::vector<UINT> got;
    TWndMethod prev = form.GetWindowProc();
    form.SetWindowProc([&](TMessage &m) {
        if (m.Msg >= WM_USER)
            got.push_back(m.Msg);
        prev(m);
    });
    // The posted message waits in the queue while the sent one is handled at once, so after
    // ProcessMessages the order is WM_USER + 2, then WM_USER + 1.
    PostMessage(form.GetHandle(), WM_USER + 1, 0, 0);
    EXPECT_EQ(SendMessage(form.GetHandle(), WM_USER + 2, 0, 0), 0);
    ProcessMessages();
    EXPECT_EQ(got, (std::vector<UINT>{WM_USER + 2, WM_USER + 1}));
    form.SetWindowProc(prev);
}

TEST(Controls, AcceleratorsAndContextMenus)
{
    // The hotkey is the character after a single ampersand, and && stands for a literal ampersand,
    // so "Save && &close" gives 'c'; IsAccel accepts 'C' for it.
    EXPECT_EQ(GetHotkey("&Open"), u'O');
    EXPECT_EQ(GetHotkey("Save && &close"), u'c');
    EXPECT_EQ(GetHotkey("No key"), 0);
    EXPECT_TRUE(IsAccel('C', "Save && &close"));
    EXPECT_FALSE(IsAccel('S', "Save && &close"));

    TForm form(nullptr);
    TPopupMenu menu(&form);
    form.SetPopupMenu(&menu);
    // MakeMouseLParam packs 40, 50, and the context menu pops up once at that point.
    form.Perform(WM_CONTEXTMENU, 0, MakeMouseLParam(40, 50));
    EXPECT_EQ(menu.PopupCount, 1);
    EXPECT_EQ(menu.PopupX, 40);
    EXPECT_EQ(menu.PopupY, 50);
}

TEST(Controls, WindowsGetTheFocusWhenShown)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 100, 100);
    auto *a = new TCustomControl(&form);
    a->SetParent(&form);
    a->SetBounds(0, 0, 10, 10);
    a->SetTabStop(true);
    std::vector<UINT> msgs;
    TWndMethod prev = a->GetWindowProc();
    a->SetWindowProc([&](TMessage &m) {
        if (m.Msg == WM_SETFOCUS || m.Msg == WM_KILLFOCUS)
            msgs.push_back(m.Msg);
        prev(m);
    });
    form.Show();
    // The form is shown and made active before SetFocus, and ProcessMessages delivers the queued
    // focus messages, so the first one recorded is WM_SETFOCUS.
    form.Widget()->activateWindow();
    QApplication::setActiveWindow(form.Widget());
    a->SetFocus();
    ProcessMessages();
    EXPECT_TRUE(a->Focused());
    EXPECT_EQ(GetFocus(), a->GetHandle());
    EXPECT_EQ(form.GetActiveControl(), a);
    ASSERT_FALSE(msgs.empty());
    EXPECT_EQ(msgs.front(), UINT(WM_SETFOCUS));
    a->SetWindowProc(prev);
}
