// Check boxes, group boxes, push and picture buttons: state changes and
// their OnClick, captions shown by the Qt widgets, modal results, glyphs
// and speed-button groups.
#include "platform/vcl/buttons.h"
#include "platform/vcl/dialogctrls.h"
#include "tests/support/userinput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <string>
#include <vector>

namespace {

// Wraps a narrow C string; a shorthand for the many literal texts the tests compare against.
WideString W(const char *s) { return WideString(s); }
// Copies the QString's UTF-16 code units one for one, so a character of two units stays two; the
// length passed is QString::size(), a count of code units, not of characters.
WideString W(const QString &s) { return WideString(reinterpret_cast<const char16_t *>(s.utf16()), size_t(s.size())); }

// The QCheckBox inside the control's widget; findChild gives the first one among its descendants,
// or null when there is none.
QCheckBox *qtBox(TCheckBox *c) { return c->Widget()->findChild<QCheckBox *>(); }

// Builds a mouse event at a point local to the control's own widget and sends it there at once,
// without the event queue. The button that caused the event is always the left one; Buttons is
// what stays held afterwards, so a release passes Qt::NoButton.
void mouse(TWinControl *c, QEvent::Type type, int x, int y, Qt::MouseButtons buttons)
{
    QPointF local(x, y);
    QMouseEvent e(type, local, c->Widget()->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(c->Widget(), &e);
}

} // namespace

// Each case builds a new form and box, so no state or count carries over. Traced from the table:
// "cc" clicks once because the second SetChecked changes nothing, so OnClick follows real changes
// only; "u" on an unchecked box clicks never; "g" grays even without AllowGrayed, and a user click
// from gray gives unchecked.
TEST(CheckBox, EveryStateChangeFiresOnClickOnce)
{
    // Steps: 'c' SetChecked(true), 'u' SetChecked(false), 'g' SetState(grayed),
    // 'k' a click of the user. Expected: clicks so far and the state after.
    struct Case {
        bool allowGrayed;
        std::string steps;
        int clicks;
        TCheckBoxState state;
    };
    // With AllowGrayed the user's clicks cycle unchecked, checked, grayed, unchecked: "kk" ends
    // grayed after 2 clicks and "kkk" unchecked after 3. Without it the cycle skips gray.
    const Case cases[] = {
        {false, "c", 1, cbChecked},   {false, "cc", 1, cbChecked},  {false, "u", 0, cbUnchecked},
        {false, "cu", 2, cbUnchecked}, {false, "k", 1, cbChecked},   {false, "kk", 2, cbUnchecked},
        {false, "ck", 2, cbUnchecked}, {false, "g", 1, cbGrayed},    {false, "gk", 2, cbUnchecked},
        {true, "kk", 2, cbGrayed},     {true, "kkk", 3, cbUnchecked},
    };
    for (const Case &c : cases) {
        // The form owns the box and deletes it at the end of each pass; the box is only ever
        // reached through it.
        TForm form(nullptr);
        auto *box = new TTntCheckBox(&form);
        box->SetParent(&form);
        box->SetAllowGrayed(c.allowGrayed);
        int clicks = 0;
        box->OnClick = [&](TObject *Sender) {
            EXPECT_EQ(Sender, box);
            ++clicks;
        };
        for (char step : c.steps) {
            switch (step) {
            case 'c': box->SetChecked(true); break;
            case 'u': box->SetChecked(false); break;
            case 'g': box->SetState(cbGrayed); break;
            // Any other step letter, in practice 'k', clicks the Qt box itself the way a user
            // would, so the state change arrives from the widget side rather than through the
            // setters.
            default: qtBox(box)->click(); break;
            }
        }
        EXPECT_EQ(clicks, c.clicks) << c.steps;
        EXPECT_EQ(box->GetState(), c.state) << c.steps;
        // Grayed counts as not checked, so GetChecked is true for cbChecked alone.
        EXPECT_EQ(box->GetChecked(), c.state == cbChecked) << c.steps;
        // The box shows the state.
        const Qt::CheckState shown = qtBox(box)->checkState();
        // The Qt widget must mirror every state the control holds, gray included as
        // PartiallyChecked, whichever side made the change.
        EXPECT_EQ(shown, c.state == cbChecked ? Qt::Checked : c.state == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked)
            << c.steps;
    }
}

TEST(CheckBox, CaptionIsTheBoxTextAndTheParentsColourIsItsBackground)
{
    TForm form(nullptr);
    form.SetColor(clWhite);
    auto *box = new TCheckBox(&form);
    box->SetParent(&form);
    box->SetCaption(W("Auto play"));
    EXPECT_EQ(qtBox(box)->text(), QStringLiteral("Auto play"));
    EXPECT_EQ(box->GetCaption(), W("Auto play"));
    // The box has no colour of its own here, so its effective colour is the white taken from the
    // form.
    EXPECT_EQ(box->EffectiveColor(), clWhite);
    box->SetBounds(0, 0, 120, 20);
    const QImage shot = box->Widget()->grab().toImage();
    // The bottom-right pixel of a 120 by 20 grab is expected to be plain background, which shows
    // the white actually painted and not only reported.
    EXPECT_EQ(shot.pixelColor(shot.width() - 1, shot.height() - 1), QColor(255, 255, 255));
}

TEST(Buttons, ModalResultEndsTheFormsModalLoop)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 100);
    auto *ok = new TTntButton(&form);
    ok->SetParent(&form);
    ok->ModalResult = mrOk;
    auto *plain = new TTntButton(&form);
    plain->SetParent(&form);
    int clicks = 0;
    plain->OnClick = [&](TObject *) { ++clicks; };
    ok->OnClick = [&](TObject *) {
        // The form has its result before the handler runs.
        EXPECT_EQ(form.GetModalResult(), mrOk);
        ++clicks;
    };
    // A zero-delay timer fires only once an event loop runs, so these clicks happen inside
    // ShowModal's loop rather than before it starts.
    QTimer::singleShot(0, [&] {
        plain->Click();  // no modal result: the loop goes on
        EXPECT_TRUE(IsModal(&form));
        ok->Click();
    });
    EXPECT_EQ(ShowModal(&form), mrOk);
    EXPECT_EQ(form.GetModalResult(), mrOk);
    EXPECT_EQ(clicks, 2);
    // Ending the modal loop also hides the form.
    EXPECT_FALSE(form.GetVisible());

    // A result set while the form shows (before its loop runs) ends it too;
    // a new ShowModal starts from mrNone.
    form.OnShow = [&](TObject *) {
        EXPECT_EQ(form.GetModalResult(), mrNone);
        form.SetModalResult(mrCancel);
    };
    EXPECT_EQ(ShowModal(&form), mrCancel);
    // Outside a modal loop the value is only kept.
    form.SetModalResult(mrYes);
    EXPECT_EQ(form.GetModalResult(), mrYes);
}

TEST(Buttons, GlyphStripsGiveTheirPicturesWithTheCornerColourTransparent)
{
    // Two 8 x 6 pictures side by side on a magenta ground, a black dot in
    // each.
    TBitmap strip;
    strip.SetSize(16, 6);
    QImage image(16, 6, QImage::Format_ARGB32);
    image.fill(QColor(255, 0, 255));
    image.setPixelColor(2, 2, Qt::black);
    image.setPixelColor(10, 3, Qt::black);
    strip.SetImage(image);

    // With a count of 2 the 16-pixel strip splits into two 8-pixel pictures; index 0 covers
    // columns 0 to 7. The magenta of the corner pixel (0,0) becomes fully transparent.
    const QImage first = GlyphImage(&strip, 2, 0);
    ASSERT_EQ(first.size(), QSize(8, 6));
    EXPECT_EQ(qAlpha(first.pixel(0, 0)), 0);
    EXPECT_EQ(first.pixelColor(2, 2), QColor(Qt::black));
    // The dot drawn at (10,3) in the strip lands at (2,3) in the second picture, since that
    // picture starts at column 8.
    const QImage second = GlyphImage(&strip, 2, 1);
    EXPECT_EQ(second.pixelColor(2, 3), QColor(Qt::black));
    // An index past the last picture, or no bitmap at all, yields a null image rather than a
    // failure.
    EXPECT_TRUE(GlyphImage(&strip, 2, 2).isNull());
    EXPECT_TRUE(GlyphImage(nullptr, 1, 0).isNull());
    // A picture with transparency of its own keeps it.
    image.setPixelColor(5, 5, QColor(0, 0, 0, 0));
    strip.SetImage(image);
    EXPECT_EQ(qAlpha(GlyphImage(&strip, 1, 0).pixel(0, 0)), 255);

    TForm form(nullptr);
    auto *play = new TBitBtn(&form);
    play->SetParent(&form);
    play->SetGlyph(&strip);
    play->SetNumGlyphs(2);
    play->SetCaption(W("Play"));
    QPushButton *button = play->Widget()->findChild<QPushButton *>();
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->icon().isNull());
    // The icon is one glyph of the strip, 8 by 6, not the whole 16 by 6 bitmap.
    EXPECT_EQ(button->iconSize(), QSize(8, 6));
    EXPECT_EQ(button->text(), QStringLiteral("Play"));
    // Removing the glyph clears the button's icon.
    play->SetGlyph(nullptr);
    EXPECT_TRUE(button->icon().isNull());
}

TEST(SpeedButtons, GroupsKeepOneButtonDown)
{
    // Clicks on buttons 0..2 of group 1; expected down states after each.
    struct Case {
        bool allowAllUp;
        std::vector<int> clicks;
        std::vector<bool> down;
    };
    // Traced: with AllowAllUp false a second click on the down button keeps it down; with it true
    // that click lifts it, so clicks on 2, 0, 0 leave 2 lifted by 0 and 0 lifted by itself, all
    // up.
    const Case cases[] = {
        {false, {0}, {true, false, false}},
        {false, {0, 1}, {false, true, false}},
        {false, {1, 1}, {false, true, false}},
        {true, {1, 1}, {false, false, false}},
        {true, {2, 0, 0}, {false, false, false}},
    };
    for (const Case &c : cases) {
        TForm form(nullptr);
        TSpeedButton *buttons[3];
        int clicks = 0;
        for (int i = 0; i < 3; ++i) {
            buttons[i] = new TTntSpeedButton(&form);
            buttons[i]->SetParent(&form);
            buttons[i]->SetGroupIndex(1);
            buttons[i]->SetAllowAllUp(c.allowAllUp);
            buttons[i]->OnClick = [&](TObject *) { ++clicks; };
        }
        for (int i : c.clicks)
            buttons[i]->Click();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(buttons[i]->GetDown(), c.down[size_t(i)]) << i;
        // OnClick runs on every click, including those that leave the down states unchanged.
        EXPECT_EQ(clicks, int(c.clicks.size()));
    }
    // Without a group a button never stays down.
    TForm form(nullptr);
    auto *single = new TSpeedButton(&form);
    single->SetParent(&form);
    single->SetDown(true);
    single->Click();
    EXPECT_FALSE(single->GetDown());
}

TEST(SpeedButtons, AMouseClickThroughTheParentPressesAndClicks)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 100, 60);
    auto *button = new TSpeedButton(&form);
    button->SetParent(&form);
    button->SetBounds(10, 10, 26, 23);
    int clicks = 0;
    button->OnClick = [&](TObject *) { ++clicks; };
    // The events go to the form, not the button: (15,15) lies inside the button's bounds of 10 to
    // 36 across and 10 to 33 down, and the press alone only marks it pressed.
    mouse(&form, QEvent::MouseButtonPress, 15, 15, Qt::LeftButton);
    EXPECT_TRUE(button->GetPressed());
    EXPECT_EQ(clicks, 0);
    mouse(&form, QEvent::MouseButtonRelease, 15, 15, Qt::NoButton);
    EXPECT_FALSE(button->GetPressed());
    EXPECT_EQ(clicks, 1);
    // Released outside: no click.
    mouse(&form, QEvent::MouseButtonPress, 15, 15, Qt::LeftButton);
    // The release at (80,50) falls outside the button's bounds, so the press ends without a click.
    mouse(&form, QEvent::MouseButtonRelease, 80, 50, Qt::NoButton);
    EXPECT_EQ(clicks, 1);
}

// OnKeyPress may set Key to 0 to drop the character or replace it with another. Traced: x kept, *
// dropped, a becomes b, . dropped, y kept, giving "xby", while the handler still sees all five
// keys.
TEST(Edit, KeyPressCanDropOrReplaceATypedCharacter)
{
    TForm form(nullptr);
    auto *edit = new TTntEdit(&form);
    edit->SetParent(&form);
    QLineEdit *line = edit->Widget()->findChild<QLineEdit *>();
    ASSERT_NE(line, nullptr);
    std::vector<char16_t> seen;
    edit->OnKeyPress = [&](TObject *Sender, char16_t &Key) {
        EXPECT_EQ(Sender, edit);
        seen.push_back(Key);
        if (Key == u'*' || Key == u'.')
            Key = 0;  // refused
        else if (Key == u'a')
            Key = u'b';
    };
    for (const char *typed : {"x", "*", "a", ".", "y"}) {
        // Qt::Key_unknown with a text makes the line edit treat the event as a typed character
        // with no special key meaning.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromLatin1(typed));
        QCoreApplication::sendEvent(line, &key);
    }
    EXPECT_EQ(edit->GetText(), W("xby"));
    EXPECT_EQ(seen.size(), 5u);
}

// A character of two code units (an emoji) comes to the character handler
// as its first unit, as the system sends it first; the answer holds for the
// whole character: refused, none of it is typed; kept, all of it is.
TEST(Edit, KeyPressDecidesOnACharacterOfTwoUnitsWhole)
{
    TForm form(nullptr);
    auto *edit = new TTntEdit(&form);
    edit->SetParent(&form);
    QLineEdit *line = edit->Widget()->findChild<QLineEdit *>();
    ASSERT_NE(line, nullptr);
    std::vector<char16_t> seen;
    edit->OnKeyPress = [&](TObject *, char16_t &Key) {
        seen.push_back(Key);
        // 0xD83C is the first code unit of U+1F3B5, the second character typed; U+1F600 starts
        // with 0xD83D and is let through.
        if (Key == 0xD83C)
            Key = 0;  // refused
    };
    const QString kept = QString::fromUtf16(u"\U0001F600"), refused = QString::fromUtf16(u"\U0001F3B5");
    for (const QString &typed : {kept, refused, QStringLiteral("x")}) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
        QCoreApplication::sendEvent(line, &key);
    }
    EXPECT_EQ(edit->GetText().str(), u"\U0001F600x");
    // The handler runs once per typed character and sees only its first unit, which is why two
    // surrogates and one 'x' are recorded.
    EXPECT_EQ(seen, (std::vector<char16_t>{0xD83D, 0xD83C, u'x'}));
}

TEST(Edit, MaxLengthAndBorder)
{
    TForm form(nullptr);
    auto *edit = new TTntEdit(&form);
    edit->SetParent(&form);
    // A maximum length of 0 means no limit, as the six characters kept after SetMaxLength(0) below
    // show.
    EXPECT_EQ(edit->GetMaxLength(), 0);
    edit->SetMaxLength(4);
    EXPECT_EQ(edit->GetMaxLength(), 4);
    QLineEdit *line = edit->Widget()->findChild<QLineEdit *>();
    for (const char *typed : {"1", "2", "3", "4", "5"}) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromLatin1(typed));
        QCoreApplication::sendEvent(line, &key);
    }
    // The fifth typed character finds the box full at 4 and is dropped.
    EXPECT_EQ(edit->GetText(), W("1234"));
    edit->SetMaxLength(0);
    edit->SetText(W("123456"));
    EXPECT_EQ(edit->GetText(), W("123456"));
    EXPECT_EQ(edit->GetBorderStyle(), bsSingle);
    edit->SetBorderStyle(bsNoneBorder);
    // bsNoneBorder reaches the Qt line edit as a frameless box.
    EXPECT_FALSE(line->hasFrame());
}

// A box that holds N code units takes a character of two whole or not at
// all: half of one is no text, and a project holding it no longer opens.
TEST(Edit, AFullBoxNeverKeepsHalfACharacter)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    struct Case {
        const char *what;
        QString before;
        std::function<void(QLineEdit *, TTntEdit *)> act;
        QString after;
    } cases[] = {
        {"typed into the last place", QString(4, u'a'),
         [&](QLineEdit *line, TTntEdit *) {
             QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, emoji);
             QCoreApplication::sendEvent(line, &key);
         },
         QString(4, u'a')},
        {"pasted, cut at the limit", QString(),
         [&](QLineEdit *line, TTntEdit *) { line->insert(QStringLiteral("abcd") + emoji + QStringLiteral("e")); },
         QStringLiteral("abcd")},
        {"pasted before the end", QStringLiteral("xyz"),
         [&](QLineEdit *line, TTntEdit *) {
             line->setCursorPosition(1);
             // Inserting 3 units into "xyz" would need 6; of the 2 free units "b" takes 1 and the
             // emoji cannot fit in the other, so only "b" is inserted after the 'x'.
             line->insert(QStringLiteral("b") + emoji);
         },
         QStringLiteral("xbyz")},
        {"set longer by the program", QString(),
         [&](QLineEdit *, TTntEdit *edit) { edit->SetText(W("abcd") + W(emoji) + W("e")); },
         QStringLiteral("abcd")},
        {"a whole character that fits", QStringLiteral("abc"),
         [&](QLineEdit *line, TTntEdit *) { line->insert(emoji); }, QStringLiteral("abc") + emoji},
    };
    // Each case gives a box of at most 5 code units, in which the emoji takes 2, as the last case
    // filling it with "abc" plus one emoji shows. Four a's leave 1 unit free, so a typed emoji is
    // dropped whole; "abcd", emoji, "e" is 7 units, and cutting at 5 would split the emoji, so
    // "abcd" stays.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TForm form(nullptr);
        auto *edit = new TTntEdit(&form);
        edit->SetParent(&form);
        edit->SetMaxLength(5);
        edit->SetText(W(c.before));
        // The cursor starts at the end of the text before, so typed and pasted text goes there
        // unless a case moves it.
        edit->SetSelStart(c.before.size());
        QLineEdit *line = edit->Widget()->findChild<QLineEdit *>();
        c.act(line, edit);
        EXPECT_EQ(edit->GetText().str(), W(c.after).str());
    }
}

TEST(ComboBox, ADropDownListChoosesFromItsItemsOnly)
{
    TForm form(nullptr);
    auto *combo = new TTntComboBox(&form);
    combo->SetParent(&form);
    // csDropDownList lets the text be only an item: text that names no item clears both the index
    // and the text.
    combo->SetStyle(csDropDownList);
    for (const char *s : {"None", "Radio frequency", "Infrared", "Both"})
        combo->GetItems()->Add(W(s));
    int changes = 0;
    combo->OnChange = [&](TObject *) { ++changes; };
    EXPECT_EQ(combo->GetItemIndex(), -1);
    EXPECT_EQ(combo->GetText(), W(""));
    combo->SetItemIndex(2);
    EXPECT_EQ(combo->GetText(), W("Infrared"));
    combo->SetText(W("Both"));
    EXPECT_EQ(combo->GetItemIndex(), 3);
    combo->SetText(W("Elsewhere"));
    EXPECT_EQ(combo->GetItemIndex(), -1);
    EXPECT_EQ(combo->GetText(), W(""));
    // SetItemIndex and SetText come from the program, and OnChange stays silent for them.
    EXPECT_EQ(changes, 0);  // choices by the program fire nothing
    // The user's choice fires OnChange (no OnSelect assigned).
    QComboBox *q = combo->Widget()->findChild<QComboBox *>();
    ASSERT_NE(q, nullptr);
    EXPECT_FALSE(q->isEditable());
    // setCurrentIndex alone does not emit activated, so the test emits it itself to stand for the
    // user's choice.
    q->setCurrentIndex(1);
    emit q->activated(1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(combo->GetItemIndex(), 1);
    // Adding items keeps the choice.
    combo->GetItems()->Add(W("Other"));
    EXPECT_EQ(combo->GetItemIndex(), 1);
    combo->SelectAll();  // no text to select: nothing happens
    // Back to an editable box.
    combo->SetStyle(csDropDown);
    EXPECT_TRUE(q->isEditable());
    EXPECT_EQ(combo->GetText(), W("Radio frequency"));
}

TEST(StaticText, DrawsItsCaptionAndFitsItWhenAutoSized)
{
    TForm form(nullptr);
    form.SetColor(clWhite);
    form.SetBounds(0, 0, 200, 40);
    auto *text = new TTntStaticText(&form);
    text->SetParent(&form);
    text->SetBounds(10, 5, 150, 20);
    text->GetFont()->SetColor(clBlack);
    text->SetCaption(W("Version: 1"));
    const QImage shot = text->Widget()->grab().toImage();
    // The bottom-right pixel of the 150 by 20 control shows the form's white, the parent colour it
    // inherits.
    EXPECT_EQ(shot.pixelColor(149, 19), QColor(255, 255, 255));  // the parent's colour
    bool ink = false;
    // Searches the left 60 columns for a dark pixel (grey below 100), which the black caption text
    // must have painted.
    for (int x = 0; x < 60 && !ink; ++x)
        for (int y = 0; y < 20 && !ink; ++y)
            ink = qGray(shot.pixel(x, y)) < 100;
    EXPECT_TRUE(ink);
    EXPECT_EQ(text->GetWidth(), 150);
    // Auto-sizing keeps the left edge and shrinks the width to the caption; a longer caption
    // widens it again.
    text->SetAutoSize(true);
    EXPECT_EQ(text->GetLeft(), 10);
    EXPECT_LT(text->GetWidth(), 150);
    EXPECT_GT(text->GetWidth(), 20);
    const int oneLine = text->GetWidth();
    text->SetCaption(W("Version: 1 and more"));
    EXPECT_GT(text->GetWidth(), oneLine);
}

TEST(ListBox, TheUsersChoiceClicksTheProgramsDoesNot)
{
    TForm form(nullptr);
    auto *list = new TTntListBox(&form);
    list->SetParent(&form);
    list->SetItemHeight(23);
    int clicks = 0, doubleClicks = 0;
    list->OnClick = [&](TObject *) { ++clicks; };
    list->OnDblClick = [&](TObject *) { ++doubleClicks; };
    for (const char *s : {"English", "Français", "Deutsch"})
        list->GetItems()->Add(WideString::FromUtf8(s));
    EXPECT_EQ(list->Count(), 3);
    EXPECT_EQ(list->GetItemIndex(), -1);
    list->SetItemIndex(1);
    EXPECT_EQ(list->GetItemIndex(), 1);
    // An index past the three items leaves nothing chosen rather than clamping.
    list->SetItemIndex(7);
    EXPECT_EQ(list->GetItemIndex(), -1);
    EXPECT_EQ(clicks, 0);

    QListWidget *q = list->Widget()->findChild<QListWidget *>();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->item(1)->text(), QStringLiteral("Français"));
    // SetItemHeight reaches each Qt item as its size hint height.
    EXPECT_EQ(q->item(0)->sizeHint().height(), 23);
    // Changing the Qt current row stands for the user, so it fires OnClick once, unlike
    // SetItemIndex.
    q->setCurrentRow(2);  // as the mouse or the arrow keys do
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(list->GetItemIndex(), 2);
    emit q->itemDoubleClicked(q->item(2));
    EXPECT_EQ(doubleClicks, 1);
    // Clearing leaves nothing chosen and fires no click.
    list->Clear();
    EXPECT_EQ(list->GetItemIndex(), -1);
    EXPECT_EQ(clicks, 1);
}

TEST(ListBox, AClickReportsTheLineUnderTheMouse)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 200);
    auto *list = new TTntListBox(&form);
    list->SetParent(&form);
    list->SetBounds(10, 10, 200, 120);
    list->SetItemHeight(23);
    for (const char *s : {"English", "Français", "Deutsch"})
        list->GetItems()->Add(WideString::FromUtf8(s));
    std::vector<int> seen;
    int doubleClicks = 0;
    // Reading GetItemIndex inside OnClick checks that the index is already updated when the
    // handler runs.
    list->OnClick = [&](TObject *) { seen.push_back(list->GetItemIndex()); };
    list->OnDblClick = [&](TObject *) { ++doubleClicks; };
    form.Show();
    QListWidget *q = userinput::Inner<QListWidget>(list);
    ASSERT_NE(q, nullptr);

    // What OnClick reads after each act of the user: the line just chosen.
    const struct {
        const char *act;
        std::function<void()> run;
        std::vector<int> seen;
    } steps[] = {
        {"click line 1", [&] { userinput::ClickRow(q, 1); }, {1}},
        {"click line 2", [&] { userinput::ClickRow(q, 2); }, {2}},
        {"click line 2 again", [&] { userinput::ClickRow(q, 2); }, {2}},
        {"click line 0", [&] { userinput::ClickRow(q, 0); }, {0}},
        {"arrow down", [&] { QTest::keyClick(q, Qt::Key_Down); }, {1}},
        // A double click: each release reports the line.
        {"double click line 2",
         [&] {
             // The middle of row 2's rectangle, so every press and release of the double click
             // falls on that line.
             const QPoint p = q->visualRect(q->model()->index(2, 0)).center();
             QTest::mouseClick(q->viewport(), Qt::LeftButton, Qt::NoModifier, p);
             QTest::mouseDClick(q->viewport(), Qt::LeftButton, Qt::NoModifier, p);
             QTest::mouseRelease(q->viewport(), Qt::LeftButton, Qt::NoModifier, p);
         },
         {2, 2}},
    };
    for (const auto &s : steps) {
        seen.clear();
        s.run();
        EXPECT_EQ(seen, s.seen) << s.act;
    }
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(list->GetItemIndex(), 2);
}

// In both styles a mouse choice is reported exactly once: with OnSelect bound it goes there and
// OnChange stays silent; without it OnChange receives it.
TEST(ComboBox, AnItemChosenWithTheMouseIsReportedOnceAndReadBack)
{
    const struct {
        const char *name;
        TComboBoxStyle style;
        bool onSelect;  // OnSelect bound beside OnChange
    } cases[] = {
        {"drop-down list", csDropDownList, false},
        {"editable box", csDropDown, false},
        {"editable box with OnSelect", csDropDown, true},
    };
    for (const auto &c : cases) {
        TForm form(nullptr);
        form.SetBounds(0, 0, 300, 200);
        auto *combo = new TTntComboBox(&form);
        combo->SetParent(&form);
        combo->SetBounds(10, 10, 180, 25);
        combo->SetStyle(c.style);
        for (const char *s : {"None", "Radio frequency", "Infrared", "Both"})
            combo->GetItems()->Add(W(s));
        std::vector<std::string> changes, selects;
        combo->OnChange = [&](TObject *) { changes.push_back(combo->GetText().ToUtf8()); };
        if (c.onSelect)
            combo->OnSelect = [&](TObject *) {
                // Records index and text together, showing both already hold the new item when
                // OnSelect runs.
                selects.push_back(std::to_string(combo->GetItemIndex()) + " " + combo->GetText().ToUtf8());
            };
        form.Show();
        ASSERT_TRUE(userinput::ChooseItem(userinput::Inner<QComboBox>(combo), 2)) << c.name;
        if (c.onSelect) {
            EXPECT_EQ(selects, std::vector<std::string>{"2 Infrared"}) << c.name;
            EXPECT_TRUE(changes.empty()) << c.name;
        } else {
            EXPECT_EQ(changes, std::vector<std::string>{"Infrared"}) << c.name;
        }
        EXPECT_EQ(combo->GetItemIndex(), 2) << c.name;
        EXPECT_EQ(combo->GetText(), W("Infrared")) << c.name;
    }
}

// A box whose typed text names one of its items, its window then closed
// with the keyboard still in it: the line edit losing the keyboard as it
// goes makes the combo box choose that item, which runs no handler of the
// control that is gone.
TEST(ComboBox, ClosingItsWindowWhileATypedItemWaitsRunsNoHandler)
{
    // Declared outside the block so the handlers' reference to it outlives the deleted form and
    // can be read afterwards.
    int handled = 0;
    {
        auto *form = new TForm(nullptr);
        form->SetBounds(0, 0, 300, 200);
        auto *combo = new TTntComboBox(form);
        combo->SetParent(form);
        combo->SetBounds(10, 10, 180, 25);
        for (const char *s : {"12", "5", "7"})
            combo->GetItems()->Add(W(s));
        combo->OnChange = [&](TObject *) { ++handled; };
        combo->OnSelect = [&](TObject *) { ++handled; };
        form->Show();
        // The window is made active so the line edit can take focus; only then does deleting the
        // form make it lose focus.
        QApplication::setActiveWindow(form->Widget());
        QLineEdit *line = userinput::Inner<QComboBox>(combo)->lineEdit();
        line->setFocus();
        QTest::keyClicks(line, QStringLiteral("5"));
        ASSERT_EQ(combo->GetText(), W("5"));
        // Typing "5" may already have run handlers; the count is reset so only calls during the
        // delete count.
        handled = 0;
        delete form;
    }
    EXPECT_EQ(handled, 0);
}

// The OnEnter and OnExit of an edit box, an editable combo box and a push
// button follow the keyboard between the controls of their window; a window
// coming to the front, or the combo box's own list dropping down, does not
// take it away. A control whose window goes while it has the keyboard runs
// no OnExit then.
TEST(Edit, EnterAndExitFollowTheKeyboard)
{
    const std::pair<const char *, std::function<TWinControl *(TForm *)>> kinds[] = {
        {"edit", [](TForm *f) -> TWinControl * { return new TTntEdit(f); }},
        {"combo box", [](TForm *f) -> TWinControl * { return new TTntComboBox(f); }},
        {"button", [](TForm *f) -> TWinControl * { return new TTntButton(f); }},
    };
    for (const auto &[name, make] : kinds) {
        SCOPED_TRACE(name);
        std::vector<std::string> seen;
        auto *form = new TForm(nullptr);
        form->SetBounds(0, 0, 300, 200);
        TWinControl *controls[2];
        for (int i = 0; i < 2; ++i) {
            controls[i] = make(form);
            controls[i]->SetParent(form);
            controls[i]->SetBounds(10, 10 + 30 * i, 180, 25);
            const std::string n = std::to_string(i);
            // n is captured by value because each pass's string dies at the end of its pass; seen
            // is shared by reference and outlives the form.
            controls[i]->OnEnter = [&seen, n](TObject *) { seen.push_back("enter " + n); };
            controls[i]->OnExit = [&seen, n](TObject *) { seen.push_back("exit " + n); };
        }
        form->Show();
        QApplication::setActiveWindow(form->Widget());
        userinput::Click(controls[0]);
        userinput::Click(controls[1]);
        // Clicking control 0 enters it; moving to control 1 exits 0 before entering 1.
        EXPECT_EQ(seen, (std::vector<std::string>{"enter 0", "exit 0", "enter 1"}));
        seen.clear();
        {
            // A second window comes to the front and is destroyed at the end of this block;
            // switching windows and back must fire neither OnExit nor OnEnter.
            TForm other(nullptr);
            other.SetBounds(400, 0, 100, 100);
            other.Show();
            QApplication::setActiveWindow(other.Widget());
            QApplication::setActiveWindow(form->Widget());
        }
        // Inner gives null for the edit and the button, so only the combo box's pass drops its
        // list down and closes it.
        if (auto *combo = userinput::Inner<QComboBox>(controls[1])) {
            combo->addItem(QStringLiteral("item"));
            combo->showPopup();
            QCoreApplication::processEvents();
            combo->hidePopup();
            QCoreApplication::processEvents();
        }
        EXPECT_TRUE(seen.empty()) << ::testing::PrintToString(seen);
        // Control 1 still has the keyboard as its form is deleted, and no OnExit may run for it
        // then.
        delete form;
        EXPECT_TRUE(seen.empty()) << ::testing::PrintToString(seen);
    }
}

// Files dragged onto an edit box are not typed into it as their addresses:
// the drag goes on to the control's own window.
TEST(Edit, FilesDraggedOnItAreNotTyped)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 200);
    auto *edit = new TTntEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(10, 10, 180, 21);
    edit->SetText(W("kept"));
    form.Show();
    QLineEdit *line = userinput::Inner<QLineEdit>(edit);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.mp3"))});
    mime.setText(QStringLiteral("file:///tmp/a.mp3"));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(line, &enter);
    // Rejecting the drag of file addresses lets it pass on to the enclosing window instead of the
    // line edit taking it.
    EXPECT_FALSE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(line, &drop);
    EXPECT_EQ(edit->GetText(), W("kept"));
    // Plain text is still the box's to take.
    QMimeData text;
    text.setText(QStringLiteral("more"));
    QDragEnterEvent textEnter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(line, &textEnter);
    // A drag of text alone is still accepted by the box.
    EXPECT_TRUE(textEnter.isAccepted());
}

// While OnChange runs, an edit box and an editable combo box tell the text
// shown before the change: typed over a selection, deleted, pasted, and the
// text a handler sets in its place; a combo box's choice from its list tells
// the chosen item.
TEST(Edit, EachChangeTellsTheTextBeforeIt)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 200);
    auto *edit = new TTntEdit(&form);
    edit->SetParent(&form);
    auto *combo = new TTntComboBox(&form);
    combo->SetParent(&form);
    combo->SetBounds(10, 40, 180, 25);
    for (const char *s : {"None", "Infrared"})
        combo->GetItems()->Add(W(s));
    std::vector<std::string> seen;
    // When the text becomes "1x3" the handler sets "123", and that set runs OnChange again from
    // inside, recorded as "1x3>123".
    edit->OnChange = [&](TObject *) {
        seen.push_back(edit->GetTextBeforeChange().ToUtf8() + ">" + edit->GetText().ToUtf8());
        if (edit->GetText() == W("1x3"))
            edit->SetText(W("123"));
    };
    combo->OnChange = [&](TObject *) {
        seen.push_back(combo->GetTextBeforeChange().ToUtf8() + ">" + combo->GetText().ToUtf8());
    };
    form.Show();
    QApplication::setActiveWindow(form.Widget());
    for (auto *line : {userinput::Inner<QLineEdit>(edit), userinput::Inner<QComboBox>(combo)->lineEdit()}) {
        line->setFocus();
        QTest::keyClicks(line, QStringLiteral("123"));
        // Selects the "2"; typing x over it gives "1x3". Home then Delete removes the first
        // character, and the insert puts "ab" at the cursor left at the start.
        line->setSelection(1, 1);
        QTest::keyClicks(line, QStringLiteral("x"));
        QTest::keyClick(line, Qt::Key_Home);
        QTest::keyClick(line, Qt::Key_Delete);
        line->insert(QStringLiteral("ab"));
    }
    // The edit's run shows the nested change "1x3>123"; the combo box has no such handler, so its
    // x3 stays and the insert gives "abx3".
    EXPECT_EQ(seen, (std::vector<std::string>{">1", "1>12", "12>123", "123>1x3", "1x3>123", "123>23", "23>ab23",
                                              ">1", "1>12", "12>123", "123>1x3", "1x3>x3", "x3>abx3"}));
    seen.clear();
    ASSERT_TRUE(userinput::ChooseItem(userinput::Inner<QComboBox>(combo), 1));
    // A choice from the list reports the chosen item as the text before the change as well as
    // after it.
    EXPECT_EQ(seen, std::vector<std::string>{"Infrared>Infrared"});
}
