// The skinned buttons of every window: each keeps the size its window gave
// it with its picture drawn over all of it, and its caption reads against
// the picture in every state (a contrast ratio of 4.5:1 or more between the
// caption's painted pixels and the picture behind them).
#include "programwindows.h"

#include "components/calyramanagerbutton.h"
#include "platform/vcl/graphics.h"
#include "shell/mainform/calyramanagermainform.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegion>
#include <QWidget>

#include <cmath>
#include <functional>
#include <map>
#include <set>

using namespace programwindows;

namespace {

// Relative luminance of a colour (sRGB channels, WCAG 2).
double Luminance(QRgb c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double Contrast(QRgb a, QRgb b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QImage Paint(TCalyraManagerButton *Button)
{
    TBitmap bmp;
    bmp.SetSize(Button->GetWidth(), Button->GetHeight());
    Button->PaintTo(bmp.Canvas()->GetHandle(), 0, 0);
    return bmp.Image().copy();
}

struct Reading {
    bool Inked = false;
    double Ratio = 0;
    QRgb Ink = 0;
    QRgb Back = 0;
};

// The caption's pixels are those that differ from the button painted
// without it; its colour is the one standing out most from the picture
// there; the picture behind is every pixel of the caption's box painted
// without it. The ratio is that colour's against the least contrasting of
// them.
Reading ReadCaption(TCalyraManagerButton *Button)
{
    const QImage with = Paint(Button);
    const WideString caption = Button->GetCaption();
    Button->SetCaption(WideString());
    const QImage without = Paint(Button);
    Button->SetCaption(caption);
    Reading r;
    QRect box;
    double strongest = 0;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x) {
            const QRgb a = with.pixel(x, y), b = without.pixel(x, y);
            if (a == b)
                continue;
            box |= QRect(x, y, 1, 1);
            const double c = Contrast(a, b);
            if (c > strongest) {
                strongest = c;
                r.Ink = a;
            }
        }
    if (box.isEmpty())
        return r;
    r.Inked = true;
    r.Ratio = 1e9;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const double c = Contrast(r.Ink, without.pixel(x, y));
            if (c < r.Ratio) {
                r.Ratio = c;
                r.Back = without.pixel(x, y);
            }
        }
    return r;
}

void SendMouse(TCalyraManagerButton *Button, QEvent::Type Type, Qt::MouseButtons Buttons, Qt::MouseButton Which)
{
    QWidget *w = Button->Widget();
    const QPointF at(Button->GetWidth() / 2, Button->GetHeight() / 2);
    QMouseEvent e(Type, at, w->mapToGlobal(at), Which, Buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

void SendKey(TCalyraManagerButton *Button, QEvent::Type Type, int Key)
{
    QKeyEvent e(Type, Key, Qt::NoModifier, Key == Qt::Key_Space ? QStringLiteral(" ") : QString());
    QCoreApplication::sendEvent(Button->Widget(), &e);
}

// The states a button shows, each reached as the user reaches it.
const struct {
    const char *Name;
    bool Selected;
    std::function<void(TCalyraManagerButton *)> Enter;
} kStates[] = {
    {"normal", false, [](TCalyraManagerButton *) {}},
    {"hover", false, [](TCalyraManagerButton *b) { SendMouse(b, QEvent::MouseMove, Qt::NoButton, Qt::NoButton); }},
    {"pressed", false,
     [](TCalyraManagerButton *b) {
         SendMouse(b, QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
         SendMouse(b, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
     }},
    {"selected", true, [](TCalyraManagerButton *) {}},
    {"selected hover", true,
     [](TCalyraManagerButton *b) { SendMouse(b, QEvent::MouseMove, Qt::NoButton, Qt::NoButton); }},
    {"selected pressed", true,
     [](TCalyraManagerButton *b) {
         SendMouse(b, QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
         SendMouse(b, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
     }},
    {"disabled", false, [](TCalyraManagerButton *b) { b->SetEnabled(false); }},
    {"focused", false, [](TCalyraManagerButton *b) { b->SetFocus(); }},
    {"focused, Space held", false,
     [](TCalyraManagerButton *b) {
         b->SetFocus();
         SendKey(b, QEvent::KeyPress, Qt::Key_Space);
     }},
};

// A button of a window: where it is and a copy of its look.
struct Found {
    std::string Where;
    TCalyraManagerButton *Button;
};

class SkinnedButtons : public ::testing::Test {
protected:
    void SetUp() override { Application->SetActiveOverride(1); }
    void TearDown() override { Application->SetActiveOverride(-1); }

    // Every skinned button of every window; Visit sees each while its
    // window exists.
    void ForEachButton(const std::function<void(const Found &)> &Visit)
    {
        auto collect = [&](const std::string &where, TWinControl *root) {
            ForEachControl(root, [&](TControl *c, bool) {
                if (auto *b = dynamic_cast<TCalyraManagerButton *>(c))
                    Visit(Found{where + PathOf(b, root), b});
            });
        };
        windows.ShowTab(1280, 900, 0);
        collect("main window", windows.Main());
        windows.VisitDialogs([&](const std::string &name, TWinControl *w) { collect(name, w); });
    }

    ProgramWindows windows;
};

} // namespace

TEST_F(SkinnedButtons, CaptionsReadAgainstTheirPicturesInEveryState)
{
    TForm stage(nullptr);
    stage.SetBounds(0, 0, 400, 200);
    stage.Show();
    QApplication::setActiveWindow(stage.Widget());
    std::set<std::string> pictures;
    ForEachButton([&](const Found &f) {
        if (!f.Button->HasPicture() || f.Button->GetCaption().IsEmpty())
            return;
        pictures.insert(f.Button->GetPictureFileName().ToUtf8());
        for (const auto &state : kStates) {
            // A copy of the button as its window made it, on a window of
            // its own where it can take the focus.
            TCalyraManagerButton b(&stage);
            b.SetParent(&stage);
            b.SetLeft(10);
            b.SetTop(10);
            b.Assign(f.Button);
            b.SetVisible(true);
            b.SetEnabled(true);
            b.SetSelected(state.Selected);
            state.Enter(&b);
            const Reading r = ReadCaption(&b);
            SCOPED_TRACE(f.Where + ", " + state.Name);
            ASSERT_TRUE(r.Inked) << "no caption painted";
            EXPECT_GE(r.Ratio, 4.5) << "caption " << std::hex << r.Ink << " on " << r.Back << std::dec << " in "
                                    << f.Button->GetPictureFileName().ToUtf8();
            if (state.Enter && std::string(state.Name).find("pressed") != std::string::npos)
                SendMouse(&b, QEvent::MouseButtonRelease, Qt::NoButton, Qt::LeftButton);
        }
    });
    // The button pictures that carry captions.
    for (const char *name : {"CalyraManagerFlatButton.png", "CalyraManagerButton.png", "CalyraMessageBoxButtonOk.png",
                             "CalyraMessageBoxButtonQuestion.png", "CalyraMessageBoxButtonWarning.png",
                             "CalyraMessageBoxButtonError.png"}) {
        bool seen = false;
        for (const std::string &p : pictures)
            seen = seen || p.find(name) != std::string::npos;
        EXPECT_TRUE(seen) << name;
    }
}

TEST_F(SkinnedButtons, KeepTheirSizeUnderTheirPicture)
{
    // Sizes the windows give their buttons.
    const std::map<std::string, std::pair<int, int>> designed = {
        {"CalyraManagerButtonAddRoute", {107, 25}},    {"CalyraManagerButtonModifyRoute", {107, 25}},
        {"CalyraManagerButtonDeleteRoute", {107, 25}}, {"CalyraManagerButtonMoveUp", {107, 25}},
        {"CalyraManagerButtonMoveDown", {107, 25}},    {"CalyraManagerButtonAbortTransfer", {107, 48}},
        {"CalyraManagerButtonSetToDefault", {171, 25}}, {"CalyraManagerButtonSendToCalyra", {171, 25}},
        {"CalyraManagerButtonCheck", {129, 31}},
    };
    int checked = 0;
    ForEachButton([&](const Found &f) {
        SCOPED_TRACE(f.Where);
        const auto it = designed.find(f.Button->GetName().ToUtf8());
        if (it != designed.end()) {
            ++checked;
            EXPECT_EQ(f.Button->GetWidth(), it->second.first);
            EXPECT_EQ(f.Button->GetHeight(), it->second.second);
        }
        if (!f.Button->HasPicture())
            return;
        // The picture's band covers the button exactly.
        QRegion covered;
        for (const auto &d : f.Button->Geometry().BandDraws(0, 0, 0))
            covered += QRect(d.Dest.X, d.Dest.Y, d.Dest.Width, d.Dest.Height);
        EXPECT_EQ(covered, QRegion(QRect(0, 0, f.Button->GetWidth(), f.Button->GetHeight())))
            << f.Button->GetPictureFileName().ToUtf8();
    });
    EXPECT_EQ(checked, int(designed.size()));
}
