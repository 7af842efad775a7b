// Keys as the window system delivers them: to the window that has the
// keyboard, whose focus widget gets them after Qt's shortcut handling; the
// test never chooses the widget. The modifier keys are pressed before the
// key and released after it, each release carrying the modifiers still held
// (Qt keeps the last event's modifiers as the keyboard state).
#pragma once

#include <QApplication>
#include <QPointer>
#include <QString>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <cstring>
#include <functional>
#include <utility>

namespace windowkeys {

// The window with the keyboard: the window of the application's focus
// widget, else the focus window. Null when none of ours has it.
inline QWindow *KeyboardWindow()
{
    if (QWidget *f = QApplication::focusWidget())
        if (QWindow *w = f->window()->windowHandle())
            return w;
    return QGuiApplication::focusWindow();
}

// Presses and releases Key (typing Text, if any) with Modifiers held.
inline void Key(Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier, const QString &Text = QString())
{
    QPointer<QWindow> window = KeyboardWindow();
    if (!window)
        return;
    const std::pair<Qt::KeyboardModifier, Qt::Key> modifiers[] = {{Qt::ShiftModifier, Qt::Key_Shift},
                                                                   {Qt::ControlModifier, Qt::Key_Control},
                                                                   {Qt::AltModifier, Qt::Key_Alt},
                                                                   {Qt::MetaModifier, Qt::Key_Meta}};
    Qt::KeyboardModifiers held;
    for (const auto &[flag, key] : modifiers)
        if ((Modifiers & flag) && window) {
            held |= flag;
            QTest::simulateEvent(window, true, key, held, QString(), false);
        }
    if (window)
        QTest::simulateEvent(window, true, Key, Modifiers, Text, false);
    if (window)
        QTest::simulateEvent(window, false, Key, Modifiers, Text, false);
    for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it)
        if ((held & it->first) && window) {
            held &= ~it->first;
            QTest::simulateEvent(window, false, it->second, held, QString(), false);
        }
}

// Types Text character by character (Latin-1 letters, digits, spaces).
inline void Type(const QString &Text)
{
    for (const QChar c : Text) {
        const char a = c.toLatin1();
        Key(QTest::asciiToKey(a), c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, QString(c));
    }
}

// Whether a printable ASCII character is typed with Shift on a US keyboard:
// the capitals and the characters on the upper half of a key.
inline bool ShiftedOnUSKeyboard(char c)
{
    return (c >= 'A' && c <= 'Z') || (c != 0 && std::strchr("~!@#$%^&*()_+{}|:\"<>?", c));
}

// Types one printable ASCII character as a person does on a US keyboard:
// the character's key, with Shift held for the upper half of a key ("(" is
// Shift with the key Qt names Key_ParenLeft).
inline void Character(char c)
{
    Key(QTest::asciiToKey(c), ShiftedOnUSKeyboard(c) ? Qt::ShiftModifier : Qt::NoModifier, QString(QChar::fromLatin1(c)));
}

// The key that a character of a typing script stands for, in the tests
// that type as a person edits: "<" Home and ">" Right move the caret; "{"
// Shift+Right and "}" Shift+End select; "~" is Delete and "^" Backspace.
// False for any other character, which is typed as it is.
inline bool CaretKey(char c, Qt::Key &Key, Qt::KeyboardModifiers &Modifiers)
{
    static const struct {
        char c;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{'<', Qt::Key_Home, Qt::NoModifier},      {'>', Qt::Key_Right, Qt::NoModifier},
                {'{', Qt::Key_Right, Qt::ShiftModifier},  {'}', Qt::Key_End, Qt::ShiftModifier},
                {'~', Qt::Key_Delete, Qt::NoModifier},    {'^', Qt::Key_Backspace, Qt::NoModifier}};
    for (const auto &k : keys)
        if (k.c == c) {
            Key = k.key;
            Modifiers = k.modifiers;
            return true;
        }
    return false;
}

// Types Typed as Character does, but the characters CaretKey names press
// their keys. After (when given) runs after every key.
inline void TypeWithCaretKeys(const char *Typed, const std::function<void()> &After = {})
{
    for (const char *c = Typed; *c; ++c) {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        if (CaretKey(*c, key, modifiers))
            Key(key, modifiers);
        else
            Character(*c);
        if (After)
            After();
    }
}

} // namespace windowkeys
