// The mouse wheel over a box that holds a value (a combo box, a track bar,
// the explorer's folder box): while the box does not hold the keyboard the
// wheel leaves its value alone, does not give it the keyboard, and scrolls
// what holds the box; once the box holds the keyboard the wheel chooses in
// it. A control that takes no wheel (a text box) passes it to its parent
// either way. The wheel is turned as the window system delivers it.
#include "platform/shellviews/shellviews.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "tests/support/tempdir.h"
#include "tests/support/wheelnotch.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>

#include <functional>
#include <memory>
#include <string>

namespace {

// A box of one kind in a scroll box, what it shows and how many changes it
// reported.
struct Box {
    TWinControl *control = nullptr;
    std::function<std::string()> value;
    int changes = 0;
};

struct BoxCase {
    const char *name;
    std::function<void(Box &, TWinControl *Parent, const std::string &Folder)> make;
    int notches;     // the turn that would change the value
    bool takesWheel; // the box chooses with the wheel while it holds the keyboard
};

TTntComboBox *combo(TWinControl *Parent, TComboBoxStyle Style, Box &B)
{
    auto *c = new TTntComboBox(Parent);
    c->SetParent(Parent);
    c->SetStyle(Style);
    for (const char *s : {"None", "30 %", "50 %", "70 %"})
        c->GetItems()->Add(WideString(s));
    c->SetItemIndex(1);
    c->OnChange = [&B](TObject *) { ++B.changes; };
    B.control = c;
    B.value = [c] { return c->GetText().ToUtf8(); };
    return c;
}

const BoxCase kBoxes[] = {
    {"editable combo box", [](Box &b, TWinControl *p, const std::string &) { combo(p, csDropDown, b); }, -1, true},
    {"drop-down list", [](Box &b, TWinControl *p, const std::string &) { combo(p, csDropDownList, b); }, -1, true},
    {"combo box with OnSelect",
     [](Box &b, TWinControl *p, const std::string &) {
         TTntComboBox *c = combo(p, csDropDown, b);
         c->OnSelect = [&b](TObject *) { ++b.changes; };
     },
     1, true},
    {"track bar",
     [](Box &b, TWinControl *p, const std::string &) {
         auto *t = new TTrackBar(p);
         t->SetParent(p);
         t->SetParams(5, 0, 10);
         t->OnChange = [&b](TObject *) { ++b.changes; };
         b.control = t;
         b.value = [t] { return std::to_string(t->GetPosition()); };
     },
     -1, true},
    {"folder box",
     [](Box &b, TWinControl *p, const std::string &folder) {
         auto *f = new TShellFolderComboBox(p);
         f->SetParent(p);
         f->SetPath(WideString::FromUtf8(folder));
         f->SetActive(true);
         b.control = f;
         b.value = [f] { return f->GetPath().ToUtf8(); };
     },
     1, true},
    {"text box",
     [](Box &b, TWinControl *p, const std::string &) {
         auto *e = new TTntEdit(p);
         e->SetParent(p);
         e->SetText(WideString("30"));
         e->OnChange = [&b](TObject *) { ++b.changes; };
         b.control = e;
         b.value = [e] { return e->GetText().ToUtf8(); };
     },
     -1, false},
};

constexpr int kNotch = 3 * 8;  // what a notch scrolls a scroll box by

} // namespace

TEST(WheelOverABox, ScrollsItsParentUntilTheBoxHoldsTheKeyboardThenChoosesInIt)
{
    TempDir dir;
    dir.write("sub/inner/a.mp3", "a");
    const std::string folder = dir.file("sub/inner");
    for (const BoxCase &c : kBoxes) {
        SCOPED_TRACE(c.name);
        TForm form(nullptr);
        form.SetBounds(0, 0, 320, 240);
        auto *other = new TTntEdit(&form);
        other->SetParent(&form);
        other->SetBounds(10, 10, 120, 22);
        auto *scroller = new TTntScrollBox(&form);
        scroller->SetParent(&form);
        scroller->SetBounds(10, 40, 300, 190);
        // Far more than the scroll box shows.
        auto *tall = new TPanel(&form);
        tall->SetParent(scroller);
        tall->SetBounds(0, 0, 200, 1000);
        Box box;
        c.make(box, scroller, folder);
        box.control->SetBounds(10, 150, 200, 25);
        scroller->UpdateScrollBars();
        ASSERT_TRUE(scroller->VertScrollBar()->IsScrollBarVisible());
        scroller->VertScrollBar()->SetPosition(100);
        form.Show();
        form.Widget()->activateWindow();
        QApplication::setActiveWindow(form.Widget());
        other->SetFocus();
        ASSERT_TRUE(other->Focused());
        const std::string before = box.value();
        if (auto *qbox = box.control->Widget()->findChild<QComboBox *>()) {
            ASSERT_GT(qbox->count(), 1);
        }

        // The keyboard elsewhere: the list scrolls, the box keeps its value
        // and does not take the keyboard.
        testsupport::WheelOver(box.control->Widget(), c.notches);
        EXPECT_EQ(box.value(), before);
        EXPECT_EQ(box.changes, 0);
        EXPECT_TRUE(other->Focused());
        EXPECT_FALSE(box.control->Focused());
        EXPECT_EQ(scroller->VertScrollBar()->GetPosition(), 100 - c.notches * kNotch);

        // The keyboard in the box: the wheel chooses there and scrolls nothing.
        box.control->SetFocus();
        ASSERT_TRUE(box.control->Focused());
        const int position = scroller->VertScrollBar()->GetPosition();
        testsupport::WheelOver(box.control->Widget(), c.notches);
        if (c.takesWheel) {
            EXPECT_NE(box.value(), before);
            EXPECT_EQ(box.changes, box.control->ClassName() == "TShellFolderComboBox" ? 0 : 1);
            EXPECT_EQ(scroller->VertScrollBar()->GetPosition(), position);
        } else {
            EXPECT_EQ(box.value(), before);
            EXPECT_EQ(box.changes, 0);
            EXPECT_EQ(scroller->VertScrollBar()->GetPosition(), position - c.notches * kNotch);
        }
    }
}
