// Keys pressed in the Qt widget inside a control (the view of a list or
// tree view, the line of an edit or combo box) go through the class
// library's key handling once, as the control's own window's keys do: the
// form's key preview first, then its actions' shortcuts, then the control's
// OnKeyDown; a key taken there goes no further, and a key left there is the
// widget's alone.
#include "platform/vcl/actnlist.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/treeview.h"
#include "platform/win/messages.h"
#include "tests/support/userinput.h"
#include "tests/support/windowkeys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

struct InnerCase {
    const char *name;
    // Makes the control on Form, with a line or two to move in.
    std::function<TWinControl *(TForm *Form)> make;
    // A key the widget uses itself, and what it changes there.
    Qt::Key own;
    std::function<std::string(TWinControl *)> state;
};

void PrintTo(const InnerCase &c, std::ostream *os) { *os << c.name; }

std::string CurrentRow(TWinControl *c)
{
    auto *tree = c->Widget()->findChild<QTreeWidget *>();
    return tree ? std::to_string(tree->currentIndex().row()) : std::string("no tree");
}

std::string LineText(TWinControl *c)
{
    auto *line = c->Widget()->findChild<QLineEdit *>();
    return line ? std::to_string(line->cursorPosition()) : std::string("no line");
}

class InnerKeys : public ::testing::TestWithParam<InnerCase> {
protected:
    void SetUp() override
    {
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 400, 300);
        form->KeyPreview = true;
        // The preview takes F3 and sees everything.
        form->OnKeyDown = [this](TObject *, uint16_t &Key, TShiftState) {
            log.push_back("preview " + std::to_string(Key));
            if (Key == VK_F1 + 2)
                Key = 0;
        };
        auto *actions = new TActionList(form.get());
        auto *action = new TAction(form.get());
        action->SetShortCut(VK_F1);
        action->SetActionList(actions);
        action->OnExecute = [this](TObject *) { log.push_back("action"); };
        control = GetParam().make(form.get());
        control->OnKeyDown = [this](TObject *, uint16_t &Key, TShiftState) {
            log.push_back("control " + std::to_string(Key));
        };
        form->Show();
        form->Widget()->activateWindow();
        QApplication::setActiveWindow(form->Widget());
        // The user's click gives it the keyboard: on the first line of a view.
        if (auto *tree = control->Widget()->findChild<QTreeWidget *>())
            userinput::ClickRow(tree, 0);
        else
            userinput::Click(control, QPoint(4, control->GetHeight() / 2));
        ProcessMessages();
    }
    void TearDown() override
    {
        EXPECT_EQ(QGuiApplication::keyboardModifiers(), Qt::NoModifier);
        form.reset();
    }

    std::unique_ptr<TForm> form;
    TWinControl *control = nullptr;
    std::vector<std::string> log;
};

TEST_P(InnerKeys, EachKeyPassesTheFormAndTheControlOnce)
{
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    ASSERT_TRUE(control->Widget()->isAncestorOf(QApplication::focusWidget()));
    const std::string f1 = std::to_string(VK_F1), f3 = std::to_string(VK_F1 + 2);

    // A shortcut: the preview, then the action; the control does not see it.
    windowkeys::Key(Qt::Key_F1);
    EXPECT_EQ(log, (std::vector<std::string>{"preview " + f1, "action"}));

    // A key the preview takes goes nowhere else.
    log.clear();
    windowkeys::Key(Qt::Key_F3);
    EXPECT_EQ(log, std::vector<std::string>{"preview " + f3});

    // A key of the widget's own: the form and the control once, then the
    // widget acts on it.
    log.clear();
    const std::string before = GetParam().state(control);
    windowkeys::Key(GetParam().own);
    const std::string vk = std::to_string(GetParam().own == Qt::Key_Down ? VK_DOWN : VK_END);
    EXPECT_EQ(log, (std::vector<std::string>{"preview " + vk, "control " + vk}));
    EXPECT_NE(GetParam().state(control), before);
}

// A control with a hot key in its caption, as a button with an underlined
// letter: it counts the presses of its key.
class HotKeyControl : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    int presses = 0;

protected:
    void Dispatch(TMessage &Message) override
    {
        if (Message.Msg == CM_DIALOGCHAR && IsAccel(uint16_t(Message.WParam), GetCaption())) {
            ++presses;
            Message.Result = 1;
            return;
        }
        TCustomControl::Dispatch(Message);
    }
};

// Alt with a letter in the widget is the form's hot key, as in the control's
// own window: the control with that letter in its caption takes it, and
// the widget does not act on it as well; a letter that no caption has is
// left to the widget.
TEST_P(InnerKeys, AltWithALetterReachesTheFormsHotKeys)
{
    auto *hot = new HotKeyControl(form.get());
    hot->SetParent(form.get());
    hot->SetBounds(310, 10, 80, 24);
    hot->SetCaption(u"&Set to default");
    ASSERT_TRUE(control->Widget()->isAncestorOf(QApplication::focusWidget()));
    const std::string before = GetParam().state(control);
    windowkeys::Key(Qt::Key_S, Qt::AltModifier, QStringLiteral("s"));
    EXPECT_EQ(hot->presses, 1);
    EXPECT_EQ(GetParam().state(control), before);
    ASSERT_TRUE(control->Widget()->isAncestorOf(QApplication::focusWidget()));
    windowkeys::Key(Qt::Key_Q, Qt::AltModifier, QStringLiteral("q"));
    EXPECT_EQ(hot->presses, 1);
    // Without Alt the letter is typed, never a hot key.
    windowkeys::Key(Qt::Key_S, Qt::NoModifier, QStringLiteral("s"));
    EXPECT_EQ(hot->presses, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, InnerKeys,
    ::testing::Values(
        InnerCase{"ListView",
                  [](TForm *f) -> TWinControl * {
                      auto *lv = new TTntListView(f);
                      lv->SetParent(f);
                      lv->SetBounds(0, 0, 300, 200);
                      lv->SetViewStyle(vsReport);
                      lv->GetColumns()->Add()->SetWidth(200);
                      lv->GetItems()->Add()->SetCaption(u"one");
                      lv->GetItems()->Add()->SetCaption(u"two");
                      return lv;
                  },
                  Qt::Key_Down, CurrentRow},
        InnerCase{"TreeView",
                  [](TForm *f) -> TWinControl * {
                      auto *tv = new TTntTreeView(f);
                      tv->SetParent(f);
                      tv->SetBounds(0, 0, 300, 200);
                      tv->GetItems()->Add(nullptr, u"one");
                      tv->GetItems()->Add(nullptr, u"two");
                      return tv;
                  },
                  Qt::Key_Down, CurrentRow},
        InnerCase{"Edit",
                  [](TForm *f) -> TWinControl * {
                      auto *e = new TTntEdit(f);
                      e->SetParent(f);
                      e->SetText(u"some text");
                      return e;
                  },
                  Qt::Key_End, LineText},
        InnerCase{"ComboBox",
                  [](TForm *f) -> TWinControl * {
                      auto *c = new TTntComboBox(f);
                      c->SetParent(f);
                      c->SetText(u"some text");
                      return c;
                  },
                  Qt::Key_End, LineText}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
