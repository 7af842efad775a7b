// Menu items: shortcuts with their texts and their keys, radio groups and
// the default item, as kept and as the Qt menu shows them.
#include "platform/vcl/forms.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/menus_qt.h"
#include "platform/vcl/stdctrls.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>

#include <memory>

namespace {

// Builds the WideString that the menu calls take from a narrow literal.
WideString W(const char *s) { return WideString(s); }

// Makes an item owned by owner, captions it and appends it as the last child of parent, which is
// used unchecked and so must not be null.
TMenuItem *item(TComponent *owner, TMenuItem *parent, const char *caption)
{
    auto *i = new TMenuItem(owner);
    i->SetCaption(W(caption));
    parent->Add(i);
    return i;
}

} // namespace

TEST(ShortCuts, TextsAsTheClassLibraryWritesThem)
{
    struct Case {
        uint16_t key;
        unsigned shift;
        const char *text;
    };
    // Each case is checked both ways: ShortCutToText must give the text, and TextToShortCut must
    // parse it back to the same value. Modifiers are written in the order Shift, Ctrl, Alt.
    const Case cases[] = {
        {'A', ssCtrl, "Ctrl+A"},       {'X', ssCtrl, "Ctrl+X"},           {VK_DELETE, 0, "Del"},
        {VK_INSERT, 0, "Ins"},         {VK_DELETE, ssShift, "Shift+Del"}, {VK_F1 + 9, ssAlt, "Alt+F10"},
        {'7', ssShift | ssCtrl, "Shift+Ctrl+7"}, {VK_RETURN, 0, "Enter"},  {VK_ESCAPE, 0, "Esc"},
        {VK_PRIOR, ssCtrl | ssAlt, "Ctrl+Alt+PgUp"}, {VK_BACK, 0, "BkSp"},
    };
    for (const Case &c : cases) {
        const TShortCut sc = ShortCut(c.key, TShiftState(c.shift));
        EXPECT_EQ(ShortCutToText(sc).ToUtf8(), c.text);
        EXPECT_EQ(TextToShortCut(W(c.text)), sc) << c.text;
    }
    EXPECT_EQ(ShortCutToText(scNone).ToUtf8(), "");
    EXPECT_EQ(ShortCutToText(TShortCut(0xFF)).ToUtf8(), "");  // a key without a name
    // Parsing ignores the case of modifier names; a trailing plus, an unknown modifier or empty
    // text gives scNone.
    EXPECT_EQ(TextToShortCut(W("ctrl+a")), ShortCut('A', TShiftState(ssCtrl)));
    EXPECT_EQ(TextToShortCut(W("Ctrl+")), scNone);
    EXPECT_EQ(TextToShortCut(W("Hyper+A")), scNone);
    EXPECT_EQ(TextToShortCut(W("")), scNone);
}

TEST(ShortCuts, KeysOfAControlClickThePopupMenusItems)
{
    TForm form(nullptr);
    auto *panel = new TCustomControl(&form);
    panel->SetParent(&form);
    auto *edit = new TTntEdit(&form);
    edit->SetParent(panel);
    TPopupMenu menu(&form);
    panel->SetPopupMenu(&menu);
    TMenuItem *root = menu.GetItems();
    TMenuItem *edits = item(&form, root, "&Edit");
    TMenuItem *del = item(&form, edits, "&Delete");
    del->SetShortCut(ShortCut(VK_DELETE, TShiftState()));
    TMenuItem *remove = item(&form, edits, "&Remove");
    // This shortcut comes from parsed text, so the key test below also checks that the parsed
    // Shift+Del matches the one Qt delivers.
    remove->SetShortCut(TextToShortCut(W("Shift+Del")));
    int deletes = 0, removes = 0, keyDowns = 0;
    del->OnClick = [&](TObject *) { ++deletes; };
    remove->OnClick = [&](TObject *) { ++removes; };
    edit->OnKeyDown = [&](TObject *, uint16_t &, TShiftState) { ++keyDowns; };

    // Keys typed into the edit reach the menu of its parent first.
    QLineEdit *line = edit->Widget()->findChild<QLineEdit *>();
    // The event is sent to the QLineEdit inside the edit's widget, as typing would reach it; a
    // matched shortcut clicks the item, and keyDowns stays at zero.
    QKeyEvent delKey(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(line, &delKey);
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(keyDowns, 0);
    QKeyEvent shiftDel(QEvent::KeyPress, Qt::Key_Delete, Qt::ShiftModifier);
    QCoreApplication::sendEvent(line, &shiftDel);
    EXPECT_EQ(removes, 1);

    // A disabled item, or one under a disabled item, takes no key; the key
    // goes on to the control.
    del->SetEnabled(false);
    QCoreApplication::sendEvent(line, &delKey);
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(keyDowns, 1);
    // Disabling only the parent item is enough: remove itself stays enabled, yet Shift+Del now
    // reaches the edit.
    edits->SetEnabled(false);
    QCoreApplication::sendEvent(line, &shiftDel);
    EXPECT_EQ(removes, 1);
    EXPECT_EQ(keyDowns, 2);
    EXPECT_FALSE(menu.IsShortCut(scNone));
}

TEST(MenuItems, RadioItemsOfAGroupExcludeEachOther)
{
    TForm form(nullptr);
    TPopupMenu menu(&form);
    TMenuItem *root = menu.GetItems();
    TMenuItem *a = item(&form, root, "A"), *b = item(&form, root, "B"), *c = item(&form, root, "C");
    TMenuItem *plain = item(&form, root, "Plain");
    for (TMenuItem *i : {a, b, c})
        i->SetRadioItem(true);
    // Moving c to group 2 separates it from a and b, which keep the group they were made with.
    c->SetGroupIndex(2);
    plain->SetChecked(true);
    a->SetChecked(true);
    c->SetChecked(true);
    // Checking b unchecks a, the other radio item of its group, but neither c nor plain.
    b->SetChecked(true);
    EXPECT_FALSE(a->GetChecked());
    EXPECT_TRUE(b->GetChecked());
    EXPECT_TRUE(c->GetChecked());      // another group
    EXPECT_TRUE(plain->GetChecked());  // not a radio item
    // Unchecking b does not check a again, so a group can be left with nothing checked.
    b->SetChecked(false);
    EXPECT_FALSE(a->GetChecked());
}

TEST(MenuItems, TheQtMenuShowsShortcutsTheDefaultAndRadioItems)
{
    TForm form(nullptr);
    TPopupMenu menu(&form);
    TMenuItem *root = menu.GetItems();
    TMenuItem *add = item(&form, root, "&Add...");
    add->SetDefault(true);
    TMenuItem *del = item(&form, root, "&Delete");
    del->SetShortCut(ShortCut(VK_DELETE, TShiftState()));
    TMenuItem *one = item(&form, root, "One");
    TMenuItem *two = item(&form, root, "Two");
    one->SetRadioItem(true);
    two->SetRadioItem(true);
    two->SetChecked(true);

    // The actions follow the items in order, so indexes 0 to 3 are add, del, one and two.
    std::unique_ptr<QMenu> qm(BuildQMenu(root));
    const auto actions = qm->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_TRUE(actions[0]->font().bold());
    EXPECT_FALSE(actions[1]->font().bold());
    // The shortcut text follows the caption after a tab, the form Qt menus use to show a shortcut.
    EXPECT_EQ(actions[1]->text(), QStringLiteral("&Delete\tDel"));
    EXPECT_EQ(actions[0]->text(), QStringLiteral("&Add..."));  // no hot key added, no shortcut text
    // Radio items of one group share a QActionGroup, and each action takes its checked state from
    // its item.
    ASSERT_NE(actions[2]->actionGroup(), nullptr);
    EXPECT_EQ(actions[2]->actionGroup(), actions[3]->actionGroup());
    EXPECT_FALSE(actions[2]->isChecked());
    EXPECT_TRUE(actions[3]->isChecked());
    // MenuItemOfAction maps an action back to the item it was built from.
    EXPECT_EQ(MenuItemOfAction(actions[1]), del);
}
