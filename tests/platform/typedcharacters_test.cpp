// A typed character is text. Every printable ASCII character, typed as on a
// US keyboard (Shift held for the upper half of a key), reaches a control
// as that character (WM_CHAR, OnKeyPress); its key-down and key-up carry
// the virtual key of the key that was pressed, or none: the letter or digit
// key, the punctuation key's own VK_OEM_ code, nothing for a character that
// sits on a digit key. So no character stands for a command key (Delete,
// Insert, the arrows, F12, the Windows keys). The same for the controls
// drawn by the platform's own widget and for the widgets inside edits.
#include "platform/vcl/forms.h"
#include "platform/vcl/grids.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win/input.h"
#include "platform/win/messages.h"
#include "tests/support/userinput.h"
#include "tests/support/windowkeys.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The virtual key of each printable ASCII character's key, as Windows
// gives it with a US layout; characters left out have none.
std::map<char, uint16_t> ExpectedKeys()
{
    std::map<char, uint16_t> keys;
    for (char c = 'A'; c <= 'Z'; ++c) {
        keys[c] = uint16_t(c);
        keys[char(c - 'A' + 'a')] = uint16_t(c);
    }
    for (char c = '0'; c <= '9'; ++c)
        keys[c] = uint16_t(c);
    keys[' '] = 0x20;
    const std::pair<const char *, uint16_t> oem[] = {{";:", 0xBA}, {"=+", 0xBB}, {",<", 0xBC},  {"-_", 0xBD},
                                                     {".>", 0xBE}, {"/?", 0xBF}, {"`~", 0xC0},  {"[{", 0xDB},
                                                     {"\\|", 0xDC}, {"]}", 0xDD}, {"'\"", 0xDE}};
    for (const auto &[chars, vk] : oem)
        for (const char *c = chars; *c; ++c)
            keys[*c] = vk;
    return keys;
}

struct ControlCase {
    const char *name;
    std::function<TWinControl *(TForm *Form)> make;
    // An edit hears the key-down of its line only (its key-ups and the
    // Shift key's release are the line's).
    bool keyUps;
};

void PrintTo(const ControlCase &c, std::ostream *os) { *os << c.name; }

class TypedCharacters : public ::testing::TestWithParam<ControlCase> {
protected:
    void SetUp() override
    {
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 400, 300);
        control = GetParam().make(form.get());
        control->OnKeyDown = [this](TObject *, uint16_t &Key, TShiftState) { downs.push_back(Key); };
        control->OnKeyUp = [this](TObject *, uint16_t &Key, TShiftState) { ups.push_back(Key); };
        control->OnKeyPress = [this](TObject *, char16_t &Key) {
            chars.push_back(Key);
            // The edit would type it; only what reached the control counts.
            Key = 0;
        };
        form->Show();
        form->Widget()->activateWindow();
        QApplication::setActiveWindow(form->Widget());
        userinput::Click(control, QPoint(4, 4));
        ProcessMessages();
    }
    void TearDown() override
    {
        EXPECT_EQ(QGuiApplication::keyboardModifiers(), Qt::NoModifier);
        form.reset();
    }
    void Clear()
    {
        downs.clear();
        ups.clear();
        chars.clear();
    }

    std::unique_ptr<TForm> form;
    TWinControl *control = nullptr;
    std::vector<uint16_t> downs, ups;
    std::vector<char16_t> chars;
};

TEST_P(TypedCharacters, EachCharacterArrivesAsTextWithItsOwnKeyOrNone)
{
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    ASSERT_TRUE(control->Widget() == QApplication::focusWidget() ||
                control->Widget()->isAncestorOf(QApplication::focusWidget()));
    const std::map<char, uint16_t> keys = ExpectedKeys();
    for (char c = 0x20; c < 0x7F; ++c) {
        SCOPED_TRACE(std::string("typed '") + c + "'");
        Clear();
        windowkeys::Character(c);
        ProcessMessages();
        const auto it = keys.find(c);
        // The Shift key itself comes first when it is held.
        std::vector<uint16_t> expectedDowns;
        if (windowkeys::ShiftedOnUSKeyboard(c))
            expectedDowns.push_back(VK_SHIFT);
        if (it != keys.end())
            expectedDowns.push_back(it->second);
        EXPECT_EQ(downs, expectedDowns);
        std::vector<uint16_t> expectedUps;
        if (it != keys.end())
            expectedUps.push_back(it->second);
        if (windowkeys::ShiftedOnUSKeyboard(c))
            expectedUps.push_back(VK_SHIFT);
        if (GetParam().keyUps) {
            EXPECT_EQ(ups, expectedUps);
        }
        EXPECT_EQ(chars, std::vector<char16_t>{char16_t(c)});
    }
}

// The keys of the numeric keypad are keys of their own: its minus is no
// Insert, its point no Delete.
TEST_P(TypedCharacters, TheKeypadsKeysHaveTheirOwnCodes)
{
    const struct {
        Qt::Key key;
        char text;
        uint16_t vk;
    } cases[] = {{Qt::Key_Minus, '-', VK_SUBTRACT}, {Qt::Key_Plus, '+', VK_ADD},     {Qt::Key_Asterisk, '*', VK_MULTIPLY},
                 {Qt::Key_Slash, '/', VK_DIVIDE},   {Qt::Key_Period, '.', VK_DECIMAL}, {Qt::Key_0, '0', VK_NUMPAD0},
                 {Qt::Key_7, '7', uint16_t(VK_NUMPAD0 + 7)}};
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string("keypad '") + k.text + "'");
        Clear();
        windowkeys::Key(k.key, Qt::KeypadModifier, QString(QChar::fromLatin1(k.text)));
        ProcessMessages();
        EXPECT_EQ(downs, std::vector<uint16_t>{k.vk});
        if (GetParam().keyUps) {
            EXPECT_EQ(ups, std::vector<uint16_t>{k.vk});
        }
        EXPECT_EQ(chars, std::vector<char16_t>{char16_t(k.text)});
    }
    // Qt keeps the last key's keypad mark as the keyboard's state; a key of
    // the main keyboard ends it.
    windowkeys::Character(' ');
}

// Letters of other alphabets and other characters outside ASCII have no key
// that the program knows: they arrive as text alone.
TEST_P(TypedCharacters, CharactersBeyondASCIIAreTextAlone)
{
    const char16_t typed[] = {u'ä', u'ß', u'é', u'α', u'Ω', u'ж', u'€', u'\u2014', u'\u4058'};
    for (char16_t c : typed) {
        SCOPED_TRACE(int(c));
        Clear();
        // Qt names such a key by its upper-case character.
        windowkeys::Key(Qt::Key(QChar(c).toUpper().unicode()), Qt::NoModifier, QString(QChar(c)));
        ProcessMessages();
        EXPECT_TRUE(downs.empty()) << downs.front();
        EXPECT_TRUE(ups.empty());
        EXPECT_EQ(chars, std::vector<char16_t>{c});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Controls, TypedCharacters,
    ::testing::Values(
        // Drawn by the platform's own widget.
        ControlCase{"Grid",
                    [](TForm *f) -> TWinControl * {
                        auto *g = new TStringGrid(f);
                        g->SetParent(f);
                        g->SetBounds(0, 0, 300, 200);
                        g->SetRowCount(10);
                        g->SetColCount(4);
                        return g;
                    },
                    true},
        // A widget inside the control.
        ControlCase{"Edit",
                    [](TForm *f) -> TWinControl * {
                        auto *e = new TTntEdit(f);
                        e->SetParent(f);
                        return e;
                    },
                    false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
