// The File and Tools menus answer the keyboard as a desktop program's
// menus do once a click on their button opened them: no item is
// highlighted until Down (the first) or Up (the last) highlights one, so a
// Return or a blank typed at once runs nothing; Down and Up move the
// highlight (round from the last item to the first), Return runs the
// highlighted item and closes the menu, Right and Left open the next and
// the previous menu with its first item highlighted, Esc closes it.
#include "components/calyramanagerbutton.h"
#include "platform/registry/registry.h"
#include "platform/vcl/actnlist.h"
#include "shell/mainform/calyramanagermainform.h"
#include "shell/mainform/calyramanagerpopup.h"
#include "shell/mainform/secondaryforms.h"
#include "tests/support/mouseclick.h"
#include "tests/support/shelldoubles.h"
#include "tests/support/tempdir.h"
#include "tests/support/windowkeys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <string>
#include <vector>

namespace {

class MenuKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        registry::SetFolder(m_config.path());
        form = new TCalyraManagerMainForm(nullptr);
        CalyraManagerMainForm = form;
        CalyraManagerFormPopup = new TCalyraManagerFormPopup(nullptr);
        // The window's own engine, which it frees itself.
        m_formEngine = TranslationEngine;
        shell.engine.EchoKey = true;
        TranslationEngine = &shell.engine;
        // Every command is recorded instead of run.
        for (int i = 0; i < form->CalyraManagerActionManager->ActionCount(); ++i) {
            TAction *a = form->CalyraManagerActionManager->GetAction(i);
            a->OnExecute = [this, a](TObject *) { ran.push_back(a->GetName().ToUtf8()); };
        }
        form->SetBounds(40, 30, 1000, 700);
        form->Show();
        form->Widget()->activateWindow();
        QApplication::setActiveWindow(form->Widget());
        ProcessMessages();
    }
    void TearDown() override
    {
        EXPECT_EQ(QGuiApplication::keyboardModifiers(), Qt::NoModifier) << "a modifier key was left held";
        delete CalyraManagerFormPopup;
        CalyraManagerFormPopup = nullptr;
        TranslationEngine = m_formEngine;
        delete form;
        registry::SetFolder(std::string());
        SecondaryForms() = TSecondaryForms();
    }

    std::vector<TCalyraManagerButton *> Items() const
    {
        std::vector<TCalyraManagerButton *> list;
        for (int i = 0; i < CalyraManagerFormPopup->ControlCount(); ++i)
            if (auto *b = dynamic_cast<TCalyraManagerButton *>(CalyraManagerFormPopup->GetControl(i)))
                list.push_back(b);
        return list;
    }
    // The caption of the highlighted item: the one with the keyboard; "" when
    // none.
    std::string Highlighted() const
    {
        for (TCalyraManagerButton *b : Items())
            if (QApplication::focusWidget() == b->Widget())
                return b->GetCaption().ToUtf8();
        return "";
    }
    bool Open() const { return CalyraManagerFormPopup->GetVisible(); }
    void Press(Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier, const QString &Text = QString())
    {
        windowkeys::Key(Key, Modifiers, Text);
        ProcessMessages();
    }

    // The menu of Button, opened as a person opens it: a click on its button.
    void OpenMenu(TCalyraManagerButton *Button)
    {
        // The main window has the keyboard again once a menu closed: the
        // window manager gives it back (and a click activates it too).
        form->Widget()->activateWindow();
        QApplication::setActiveWindow(form->Widget());
        ProcessMessages();
        QWidget *w = Button->Widget();
        testsupport::ClickAt(w, QPointF(w->width() / 2, w->height() / 2));
        ProcessMessages();
    }

    TempDir m_config;
    ShellDoubles shell;
    TCalyraManagerMainForm *form = nullptr;
    TTranslationEngine *m_formEngine = nullptr;
    std::vector<std::string> ran;
};

TEST_F(MenuKeys, TheArrowsMoveTheHighlightAndReturnRunsIt)
{
    OpenMenu(form->CalyraManagerButtonFileMenu);
    ASSERT_TRUE(Open());
    ASSERT_EQ(Items().size(), 6u);
    EXPECT_EQ(Highlighted(), "");
    Press(Qt::Key_Down);
    EXPECT_EQ(Highlighted(), "FileMenuItemNew");
    Press(Qt::Key_Down);
    EXPECT_EQ(Highlighted(), "FileMenuItemOpen");
    Press(Qt::Key_Down);
    EXPECT_EQ(Highlighted(), "FileMenuItemImport");
    Press(Qt::Key_Up);
    EXPECT_EQ(Highlighted(), "FileMenuItemOpen");
    // Round from the first item to the last and back.
    Press(Qt::Key_Up);
    Press(Qt::Key_Up);
    EXPECT_EQ(Highlighted(), "FileMenuItemQuit");
    Press(Qt::Key_Down);
    EXPECT_EQ(Highlighted(), "FileMenuItemNew");
    Press(Qt::Key_Down);
    Press(Qt::Key_Down);
    Press(Qt::Key_Down);
    EXPECT_EQ(Highlighted(), "FileMenuItemSave");
    EXPECT_TRUE(ran.empty());
    Press(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(ran, std::vector<std::string>{"ActionFileSave"});
    EXPECT_FALSE(Open());

    // The Tools menu the same way.
    ran.clear();
    OpenMenu(form->CalyraManagerButtonToolsMenu);
    ASSERT_TRUE(Open());
    EXPECT_EQ(Highlighted(), "");
    // Up starts from the last item.
    Press(Qt::Key_Up);
    EXPECT_EQ(Highlighted(), "ToolsMenuTranslation");
    Press(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(ran, std::vector<std::string>{"ActionToolTranslation"});
    EXPECT_FALSE(Open());
}

TEST_F(MenuKeys, RightAndLeftGoToTheOtherMenu)
{
    OpenMenu(form->CalyraManagerButtonFileMenu);
    ASSERT_TRUE(Open());
    Press(Qt::Key_Down);
    Press(Qt::Key_Right);
    ASSERT_TRUE(Open());
    ASSERT_EQ(Items().size(), 2u);
    EXPECT_EQ(Highlighted(), "ToolsMenuOnlineUpdate");
    // The menu stands beside its own button, its first item level with it.
    EXPECT_EQ(CalyraManagerFormPopup->GetTop() + Items()[0]->GetTop(),
              form->GetTop() + form->CalyraManagerButtonToolsMenu->GetTop());
    // After the last menu comes the first again.
    Press(Qt::Key_Right);
    ASSERT_EQ(Items().size(), 6u);
    EXPECT_EQ(Highlighted(), "FileMenuItemNew");
    Press(Qt::Key_Left);
    ASSERT_EQ(Items().size(), 2u);
    EXPECT_EQ(Highlighted(), "ToolsMenuOnlineUpdate");
    Press(Qt::Key_Left);
    ASSERT_EQ(Items().size(), 6u);
    Press(Qt::Key_Escape);
    EXPECT_FALSE(Open());
    EXPECT_TRUE(ran.empty());
}

// A menu that a click opened runs nothing on a key typed at once: Return,
// a blank or a letter runs no item, and the menu stays open until an item
// is chosen.
TEST_F(MenuKeys, AMenuOpenedByAClickRunsNoItemTheUserDidNotChoose)
{
    for (TCalyraManagerButton *menu : {form->CalyraManagerButtonFileMenu, form->CalyraManagerButtonToolsMenu}) {
        SCOPED_TRACE(menu->GetName().ToUtf8());
        OpenMenu(menu);
        ASSERT_TRUE(Open());
        if (menu == form->CalyraManagerButtonFileMenu) {
            QDir().mkpath(CALYRA_SCREENSHOT_DIR);
            EXPECT_TRUE(CalyraManagerFormPopup->Widget()->grab().save(QString(CALYRA_SCREENSHOT_DIR) +
                                                                     "/filemenu-opened-by-click.png"));
        }
        Press(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        Press(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        Press(Qt::Key_N, Qt::NoModifier, QStringLiteral("n"));
        EXPECT_TRUE(ran.empty());
        EXPECT_TRUE(Open());
        Press(Qt::Key_Escape);
        EXPECT_FALSE(Open());
    }
    // Chosen with Down, the first item runs.
    OpenMenu(form->CalyraManagerButtonFileMenu);
    Press(Qt::Key_Down);
    Press(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(ran, std::vector<std::string>{"ActionFileNew"});
}

// The open File menu in English with its third item highlighted, kept in
// the build's screenshot folder.
TEST_F(MenuKeys, TheHighlightedItemShows)
{
    TranslationEngine = m_formEngine;
    OpenMenu(form->CalyraManagerButtonFileMenu);
    ASSERT_TRUE(Open());
    Press(Qt::Key_Down);
    Press(Qt::Key_Down);
    Press(Qt::Key_Down);
    ASSERT_EQ(Highlighted(), "Import...");
    TCalyraManagerButton *item = Items()[2];
    EXPECT_GE(item->FocusBand(), 0);
    for (TCalyraManagerButton *other : Items())
        if (other != item) {
            EXPECT_LT(other->FocusBand(), 0);
        }
    QDir().mkpath(CALYRA_SCREENSHOT_DIR);
    EXPECT_TRUE(CalyraManagerFormPopup->Widget()->grab().save(QString(CALYRA_SCREENSHOT_DIR) + "/filemenu-keys.png"));
}

// Each menu, opened with a click on its button, stands beside that button
// and opens downwards from it: the Tools menu's first item is level with the
// Tools button, below the File button, not at the File menu's height.
TEST_F(MenuKeys, EachMenuOpensBesideItsOwnButton)
{
    TranslationEngine = m_formEngine;
    for (TCalyraManagerButton *button : {form->CalyraManagerButtonFileMenu, form->CalyraManagerButtonToolsMenu}) {
        SCOPED_TRACE(button->GetName().ToUtf8());
        OpenMenu(button);
        ASSERT_TRUE(Open());
        const int buttonTop = form->GetTop() + button->GetTop();
        EXPECT_EQ(CalyraManagerFormPopup->GetTop() + Items().front()->GetTop(), buttonTop);
        EXPECT_GE(CalyraManagerFormPopup->GetLeft(), form->GetLeft() + button->GetLeft() + button->GetWidth());
        Press(Qt::Key_Escape);
    }
    // The window with the Tools menu open, for a look.
    OpenMenu(form->CalyraManagerButtonToolsMenu);
    ASSERT_TRUE(Open());
    QPixmap shot = form->Widget()->grab();
    {
        QPainter painter(&shot);
        painter.drawPixmap(CalyraManagerFormPopup->GetLeft() - form->GetLeft(),
                           CalyraManagerFormPopup->GetTop() - form->GetTop(), CalyraManagerFormPopup->Widget()->grab());
    }
    QDir().mkpath(CALYRA_SCREENSHOT_DIR);
    EXPECT_TRUE(shot.save(QString(CALYRA_SCREENSHOT_DIR) + "/toolsmenu-open.png"));
    Press(Qt::Key_Escape);
}

} // namespace
