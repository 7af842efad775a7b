#include "platform/vcl/forms.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/menus_qt.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QTimer>

#include <memory>

namespace {

WideString W(const char *s) { return WideString(s); }

TMenuItem *item(TComponent *owner, TMenuItem *parent, const char *name, const char *caption = "x")
{
    auto *i = new TMenuItem(owner);
    i->SetName(W(name));
    i->SetCaption(W(caption));
    if (parent)
        parent->Add(i);
    return i;
}

// Installs a scripted popup backend for one test.
struct ScriptedPopup {
    std::function<TMenuItem *(TPopupMenu *, int, int)> answer;
    int shown = 0;
    ScriptedPopup()
    {
        SetPopupMenuBackend([this](TPopupMenu *m, int x, int y) {
            ++shown;
            return answer ? answer(m, x, y) : nullptr;
        });
    }
    ~ScriptedPopup() { SetPopupMenuBackend(nullptr); }
};

} // namespace

TEST(Menus, ItemsFormATree)
{
    TForm form(nullptr);
    auto *menu = new TPopupMenu(&form);
    TMenuItem *root = menu->GetItems();
    TMenuItem *a = item(&form, root, "A");
    TMenuItem *b = item(&form, root, "B");
    TMenuItem *b1 = item(&form, b, "B1");
    EXPECT_EQ(root->Count(), 2);
    EXPECT_EQ(root->GetItem(1), b);
    EXPECT_EQ(root->GetItem(2), nullptr);
    EXPECT_EQ(root->GetItem(-1), nullptr);
    EXPECT_EQ(root->IndexOf(b), 1);
    EXPECT_EQ(root->IndexOf(b1), -1);
    EXPECT_EQ(b1->GetParent(), b);
    EXPECT_TRUE(menu->Holds(b1));
    TMenuItem dash(nullptr);
    dash.SetCaption(W("-"));
    EXPECT_TRUE(dash.IsLine());
    EXPECT_FALSE(a->IsLine());

    // An item in a tree, the item itself, an item above and a root are refused.
    EXPECT_THROW(a->Add(b1), Exception);
    EXPECT_THROW(b1->Add(b1), Exception);
    EXPECT_THROW(b1->Add(b), Exception);
    TMainMenu other(nullptr);
    EXPECT_THROW(a->Add(other.GetItems()), Exception);
    a->Add(nullptr);
    EXPECT_EQ(a->Count(), 0);

    // Taken out, the item lives on and can go elsewhere.
    b->Remove(b1);
    EXPECT_EQ(b->Count(), 0);
    EXPECT_EQ(b1->GetParent(), nullptr);
    EXPECT_FALSE(menu->Holds(b1));
    a->Add(b1);
    EXPECT_EQ(b1->GetParent(), a);

    // A freed item leaves its parent and its owner, with its sub-items.
    const int owned = form.GetComponentCount();
    delete a;
    EXPECT_EQ(root->Count(), 1);
    EXPECT_EQ(form.GetComponentCount(), owned - 2);
    // Clear frees every sub-item.
    item(&form, b, "B2");
    item(&form, b, "B3");
    b->Clear();
    EXPECT_EQ(b->Count(), 0);
    EXPECT_EQ(form.GetComponentCount(), owned - 2);
}

TEST(Menus, ItemsGoWithTheirOwnerOrTheirMenuWhicheverGoesFirst)
{
    // The owner first, items made before and after the menu, some owned by
    // the menu itself and by an item: nothing is freed twice (the sanitizer
    // builds see it).
    {
        TForm form(nullptr);
        TMenuItem *early = item(&form, nullptr, "Early");
        auto *menu = new TPopupMenu(&form);
        menu->GetItems()->Add(early);
        TMenuItem *late = item(&form, menu->GetItems(), "Late");
        item(menu, late, "ByMenu");
        item(late, early, "ByItem");
        item(&form, item(&form, early, "Sub"), "SubSub");
    }
    // The menu first: its items leave their owner.
    TForm form(nullptr);
    auto *menu = new TPopupMenu(&form);
    TMenuItem *sub = item(&form, menu->GetItems(), "A");
    item(&form, sub, "A1");
    item(sub, sub, "A2");
    EXPECT_EQ(form.GetComponentCount(), 3);
    delete menu;
    EXPECT_EQ(form.GetComponentCount(), 0);
}

TEST(Menus, PopupClicksTheChosenItemWithItselfAsSender)
{
    ScriptedPopup script;
    TForm form(nullptr);
    TPopupMenu menu(&form);
    TMenuItem *open = item(&form, menu.GetItems(), "Open", "designed");
    TMenuItem *sub = item(&form, menu.GetItems(), "Sub");
    TMenuItem *deep = item(&form, sub, "Deep");
    std::vector<TObject *> senders;
    open->OnClick = [&](TObject *s) { senders.push_back(s); };
    deep->OnClick = [&](TObject *s) { senders.push_back(s); };
    // OnPopup runs first: the backend sees what it set.
    menu.OnPopup = [&](TObject *s) {
        EXPECT_EQ(s, &menu);
        open->SetCaption(W("&Open"));
    };
    script.answer = [&](TPopupMenu *m, int x, int y) {
        EXPECT_EQ(m, &menu);
        EXPECT_EQ(x, 10);
        EXPECT_EQ(y, 20);
        EXPECT_EQ(open->GetCaption().ToUtf8(), "&Open");
        return open;
    };
    menu.Popup(10, 20);
    EXPECT_EQ(menu.PopupX, 10);
    EXPECT_EQ(menu.PopupY, 20);
    EXPECT_EQ(menu.PopupCount, 1);
    EXPECT_EQ(senders, (std::vector<TObject *>{open}));

    script.answer = [&](TPopupMenu *, int, int) { return deep; };
    menu.Popup(0, 0);
    EXPECT_EQ(senders.back(), deep);

    // Nothing chosen, a disabled item, the root, an item of another menu:
    // no click.
    senders.clear();
    TPopupMenu other(nullptr);
    TMenuItem *foreign = item(nullptr, other.GetItems(), "Foreign");
    bool foreignClicked = false;
    foreign->OnClick = [&](TObject *) { foreignClicked = true; };
    open->SetEnabled(false);
    for (TMenuItem *choice : {static_cast<TMenuItem *>(nullptr), open, menu.GetItems(), foreign}) {
        script.answer = [&](TPopupMenu *, int, int) { return choice; };
        menu.Popup(0, 0);
    }
    EXPECT_TRUE(senders.empty());
    EXPECT_FALSE(foreignClicked);
    EXPECT_EQ(script.shown, 6);
}

TEST(Menus, PopupSurvivesHandlersThatFreeWhatItUses)
{
    ScriptedPopup script;
    TForm form(nullptr);
    // The chosen item freed while the menu was up: no click.
    auto *menu = new TPopupMenu(&form);
    TMenuItem *gone = item(&form, menu->GetItems(), "Gone");
    bool clicked = false;
    gone->OnClick = [&](TObject *) { clicked = true; };
    script.answer = [&](TPopupMenu *, int, int) {
        delete gone;
        return gone;
    };
    menu->Popup(0, 0);
    EXPECT_FALSE(clicked);
    // The menu freed by OnPopup: no backend, no click.
    menu->OnPopup = [&](TObject *) { delete menu; };
    menu->Popup(0, 0);
    EXPECT_EQ(script.shown, 1);
    // The menu freed by the chosen item's handler.
    menu = new TPopupMenu(&form);
    TMenuItem *quit = item(&form, menu->GetItems(), "Quit");
    quit->OnClick = [&](TObject *) { delete menu; };
    script.answer = [&](TPopupMenu *, int, int) { return quit; };
    menu->Popup(0, 0);
    EXPECT_EQ(form.GetComponentCount(), 0);
}

TEST(Menus, TheQtMenuShowsTheVisibleItems)
{
    TForm form(nullptr);
    TPopupMenu menu(&form);
    TMenuItem *root = menu.GetItems();
    TMenuItem *audio = item(&form, root, "Audio", "&Audio files");
    TMenuItem *play = item(&form, audio, "Play", "&Play");
    item(&form, audio, "Locate", "&Locate in explorer")->SetEnabled(false);
    item(&form, root, "N1", "-");
    TMenuItem *cut = item(&form, root, "Cut", "Cu&t");
    cut->SetChecked(true);
    item(&form, root, "Reset", "&Reset parameters")->SetVisible(false);
    TMenuItem *paste = item(&form, root, "Paste", "&Paste");
    paste->SetEnabled(false);

    std::unique_ptr<QMenu> qm(BuildQMenu(root));
    const auto actions = qm->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("&Audio files"));
    ASSERT_NE(actions[0]->menu(), nullptr);
    EXPECT_EQ(MenuItemOfAction(actions[0]), audio);
    const auto subActions = actions[0]->menu()->actions();
    ASSERT_EQ(subActions.size(), 2);
    EXPECT_EQ(MenuItemOfAction(subActions[0]), play);
    EXPECT_FALSE(subActions[1]->isEnabled());
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(MenuItemOfAction(actions[1]), nullptr);
    EXPECT_TRUE(actions[2]->isChecked());
    EXPECT_TRUE(actions[2]->isEnabled());
    EXPECT_EQ(MenuItemOfAction(actions[3]), paste);
    EXPECT_FALSE(actions[3]->isEnabled());
    EXPECT_EQ(MenuItemOfAction(nullptr), nullptr);

    qm->popup(QPoint(0, 0));
    QCoreApplication::processEvents();
    const QPixmap shot = qm->grab();
    EXPECT_FALSE(shot.isNull());
    // Beside the test program, in the build tree.
    QDir dir(QCoreApplication::applicationDirPath());
    dir.mkpath(QStringLiteral("screenshots"));
    shot.save(dir.filePath(QStringLiteral("screenshots/popupmenu.png")));
    qm->close();

    // The default backend asks nobody without a display and returns; with
    // one, the menu is closed unchosen as soon as it waits.
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
        QTimer::singleShot(0, [] {
            if (QWidget *w = QApplication::activePopupWidget())
                w->close();
        });
    bool clicked = false;
    play->OnClick = [&](TObject *) { clicked = true; };
    menu.Popup(5, 5);
    EXPECT_EQ(menu.PopupCount, 1);
    EXPECT_FALSE(clicked);
}
