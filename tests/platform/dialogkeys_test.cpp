// Escape in a dialog: a form shown modally whose key handler takes Escape
// for Cancel gets the key from whichever of its controls has the keyboard,
// as a Cancel button would; a control that uses the key itself keeps it, and
// a form that is not modal sees only its own keys.
#include "platform/vcl/comctrls.h"
#include "platform/vcl/dialogctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

namespace {

// A dialog as the program's are made: a list view, a list box and an edit,
// key preview off, and Escape in its own key handler ending it with Cancel.
struct Dialog {
    TForm form{nullptr};
    TTntListView *list = new TTntListView(&form);
    TTntListBox *box = new TTntListBox(&form);
    TTntEdit *edit = new TTntEdit(&form);
    int escapes = 0;

    Dialog()
    {
        form.SetBorderStyle(bsNoneBorder);
        form.SetBounds(0, 0, 400, 300);
        list->SetParent(&form);
        list->SetBounds(10, 10, 380, 100);
        list->SetViewStyle(vsReport);
        list->GetColumns()->Add()->SetWidth(200);
        list->GetItems()->Add()->SetCaption(u"GUIDE");
        box->SetParent(&form);
        box->SetBounds(10, 120, 380, 100);
        box->GetItems()->Add(u"English");
        edit->SetParent(&form);
        edit->SetBounds(10, 230, 380, 24);
        form.OnKeyDown = [this](TObject *, uint16_t &Key, TShiftState) {
            if (Key == VK_ESCAPE) {
                ++escapes;
                form.SetModalResult(mrCancel);
            }
        };
    }
};

// A key as the window system delivers it: to the window that has the
// keyboard, which hands it to its focus widget.
void TypeKey(Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
{
    if (QWindow *keyboard = QGuiApplication::focusWindow())
        QTest::keyClick(keyboard, Key, Modifiers);
}

// The result of a dialog that the keys left open.
constexpr int kStillOpen = mrAbort;

// Runs Form modally: once it is the active window, Act gives a control the
// keyboard and types. A dialog still open OpenMs later ends with
// kStillOpen.
int RunActing(TForm &Form, const std::function<void()> &Act, int OpenMs = 500)
{
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QApplication::activeWindow() != Form.Widget())
            return;
        poll.stop();
        Act();
        QTimer::singleShot(OpenMs, Form.Widget(), [&] {
            if (IsModal(&Form))
                EndModal(&Form, kStillOpen);
        });
    });
    poll.start();
    return ShowModal(&Form);
}

} // namespace

TEST(DialogKeys, EscapeInAnyControlOfAModalDialogCancelsIt)
{
    const struct {
        const char *name;
        std::function<void(Dialog &)> focus;
    } cases[] = {
        {"list view", [](Dialog &d) { d.list->SetFocus(); }},
        {"list box", [](Dialog &d) { d.box->SetFocus(); }},
        {"edit", [](Dialog &d) { d.edit->SetFocus(); }},
        {"the form itself", [](Dialog &d) { d.form.SetFocus(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Dialog d;
        EXPECT_EQ(RunActing(d.form,
                            [&] {
                                c.focus(d);
                                TypeKey(Qt::Key_Escape);
                            }),
                  mrCancel);
        EXPECT_EQ(d.escapes, 1);
    }
}

TEST(DialogKeys, AControlThatUsesEscapeKeepsIt)
{
    // Escape ends the editing of a list item's caption, not the dialog.
    Dialog d;
    d.list->SetReadOnly(false);
    bool editing = false;
    EXPECT_EQ(RunActing(d.form,
                        [&] {
                            d.list->SetFocus();
                            editing = d.list->GetItems()->GetItem(0)->EditCaption();
                            TypeKey(Qt::Key_Escape);
                        },
                        300),
              kStillOpen);
    EXPECT_TRUE(editing);
    EXPECT_FALSE(d.list->IsEditing());
    EXPECT_EQ(d.escapes, 0);
}

TEST(DialogKeys, AFormThatIsNotModalSeesOnlyItsOwnEscape)
{
    Dialog d;
    d.form.Show();
    for (int i = 0; i < 20 && QApplication::activeWindow() != d.form.Widget(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    for (TWinControl *c : {static_cast<TWinControl *>(d.list), static_cast<TWinControl *>(d.box),
                           static_cast<TWinControl *>(d.edit)}) {
        c->SetFocus();
        TypeKey(Qt::Key_Escape);
    }
    EXPECT_EQ(d.escapes, 0);
    d.form.SetFocus();
    TypeKey(Qt::Key_Escape);
    EXPECT_EQ(d.escapes, 1);
}

TEST(DialogKeys, AFormThatPreviewsItsKeysSeesEscapeOnce)
{
    Dialog d;
    d.form.KeyPreview = true;
    EXPECT_EQ(RunActing(d.form,
                        [&] {
                            d.list->SetFocus();
                            TypeKey(Qt::Key_Escape);
                        }),
              mrCancel);
    EXPECT_EQ(d.escapes, 1);
}

namespace {

// A dialog of standard buttons: OK the Default button, Cancel the Cancel
// button, no key handler of its own.
struct ButtonDialog {
    TForm form{nullptr};
    TTntEdit *edit = new TTntEdit(&form);
    TTntListView *list = new TTntListView(&form);
    TTntButton *ok = new TTntButton(&form);
    TTntButton *cancel = new TTntButton(&form);
    TTntButton *other = new TTntButton(&form);

    ButtonDialog()
    {
        form.SetBorderStyle(bsNoneBorder);
        form.SetBounds(0, 0, 400, 300);
        edit->SetParent(&form);
        edit->SetBounds(10, 10, 380, 24);
        list->SetParent(&form);
        list->SetBounds(10, 40, 380, 100);
        list->SetViewStyle(vsReport);
        list->GetColumns()->Add()->SetWidth(200);
        list->GetItems()->Add()->SetCaption(u"GUIDE");
        for (TTntButton *b : {ok, cancel, other})
            b->SetParent(&form);
        ok->SetBounds(10, 260, 75, 25);
        ok->ModalResult = mrOk;
        ok->Default = true;
        cancel->SetBounds(100, 260, 75, 25);
        cancel->ModalResult = mrCancel;
        cancel->Cancel = true;
        other->SetBounds(190, 260, 75, 25);
        other->ModalResult = mrRetry;
    }
};

} // namespace

TEST(DialogKeys, EscapePressesTheCancelButtonAndReturnTheFocusedOrDefaultButton)
{
    const struct {
        const char *name;
        std::function<TWinControl *(ButtonDialog &)> focus;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool okEnabled;
        int result;
    } cases[] = {
        {"edit, Escape", [](ButtonDialog &d) { return d.edit; }, Qt::Key_Escape, {}, true, mrCancel},
        {"edit, Return", [](ButtonDialog &d) { return d.edit; }, Qt::Key_Return, {}, true, mrOk},
        {"edit, Enter", [](ButtonDialog &d) { return d.edit; }, Qt::Key_Enter, {}, true, mrOk},
        {"list, Return", [](ButtonDialog &d) { return d.list; }, Qt::Key_Return, {}, true, mrOk},
        {"form, Return", [](ButtonDialog &d) { return &d.form; }, Qt::Key_Return, {}, true, mrOk},
        {"OK, Escape", [](ButtonDialog &d) { return d.ok; }, Qt::Key_Escape, {}, true, mrCancel},
        {"OK, Return", [](ButtonDialog &d) { return d.ok; }, Qt::Key_Return, {}, true, mrOk},
        {"Cancel, Return", [](ButtonDialog &d) { return d.cancel; }, Qt::Key_Return, {}, true, mrCancel},
        // Return presses the button with the keyboard, not the Default one.
        {"other button, Return", [](ButtonDialog &d) { return d.other; }, Qt::Key_Return, {}, true, mrRetry},
        // A disabled Default button is not pressed.
        {"edit, Return, OK disabled", [](ButtonDialog &d) { return d.edit; }, Qt::Key_Return, {}, false, kStillOpen},
        // Ctrl+Return is no dialog key.
        {"edit, Ctrl+Return", [](ButtonDialog &d) { return d.edit; }, Qt::Key_Return, Qt::ControlModifier, true,
         kStillOpen},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ButtonDialog d;
        d.ok->SetEnabled(c.okEnabled);
        EXPECT_EQ(RunActing(d.form,
                            [&] {
                                c.focus(d)->SetFocus();
                                TypeKey(c.key, c.modifiers);
                            }),
                  c.result);
    }
}

TEST(DialogKeys, AListItemBeingEditedKeepsReturn)
{
    // Return ends the editing of a caption, not the dialog.
    ButtonDialog d;
    d.list->SetReadOnly(false);
    WideString edited;
    d.list->OnEdited = [&](TObject *, TListItem *, WideString &S) { edited = S; };
    EXPECT_EQ(RunActing(d.form,
                        [&] {
                            d.list->SetFocus();
                            ASSERT_TRUE(d.list->GetItems()->GetItem(0)->EditCaption());
                            TypeKey(Qt::Key_X);
                            TypeKey(Qt::Key_Return);
                        }),
              kStillOpen);
    EXPECT_FALSE(d.list->IsEditing());
    EXPECT_EQ(edited, WideString(u"x"));
}

// A dialog that previews its keys and takes Return for its OK: Return with
// the keyboard on another button presses that button alone, whose own key
// handler still sees the key; from an edit it is the dialog's OK.
TEST(DialogKeys, ReturnOnAButtonIsTheButtonsBeforeTheFormsPreview)
{
    const struct {
        const char *name;
        std::function<TWinControl *(ButtonDialog &)> focus;
        int result;
        int previewed;
        int buttonKeys;
    } cases[] = {
        {"other button", [](ButtonDialog &d) { return d.other; }, mrRetry, 0, 1},
        {"Cancel", [](ButtonDialog &d) { return d.cancel; }, mrCancel, 0, 0},
        {"edit", [](ButtonDialog &d) { return d.edit; }, mrOk, 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ButtonDialog d;
        d.ok->Default = false;
        d.ok->ModalResult = mrNone;
        d.form.KeyPreview = true;
        int previewed = 0, buttonKeys = 0;
        d.form.OnKeyDown = [&](TObject *, uint16_t &Key, TShiftState) {
            if (Key == VK_RETURN) {
                ++previewed;
                Key = 0;
                d.form.SetModalResult(mrOk);
            }
        };
        d.other->OnKeyDown = [&](TObject *, uint16_t &Key, TShiftState) { buttonKeys += Key == VK_RETURN; };
        EXPECT_EQ(RunActing(d.form,
                            [&] {
                                c.focus(d)->SetFocus();
                                TypeKey(Qt::Key_Return);
                            }),
                  c.result);
        EXPECT_EQ(previewed, c.previewed);
        EXPECT_EQ(buttonKeys, c.buttonKeys);
    }
}
