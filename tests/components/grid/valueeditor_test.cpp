// The value editor: editor kinds, the order of its events, the veto, the
// "(...)" rule, list rows, keys, mouse and painting.
#include "components/calyravalueeditor.h"

#include "platform/vcl/forms.h"
#include "platform/win/beep.h"
#include "platform/win/msgbox.h"
#include "platform/win/input.h"
#include "tests/support/userinput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QWheelEvent>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// Joins texts and numbers into one string.
template <typename... T>
std::string S(const T &...parts)
{
    std::string out;
    auto add = [&out](const auto &p) {
        if constexpr (std::is_arithmetic_v<std::decay_t<decltype(p)>>)
            out.append(std::to_string(p));
        else
            out.append(p);
    };
    (add(parts), ...);
    return out;
}

struct Fixture {
    TForm form{nullptr};
    TCalyraValueEditor *ed;
    std::vector<eCalyraEditorType> kinds;
    std::vector<std::string> log;
    bool accept = true;

    explicit Fixture(int rows = 6, std::vector<eCalyraEditorType> k = {})
    {
        form.SetBounds(0, 0, 420, 200);
        ed = new TCalyraValueEditor(&form);
        ed->SetParent(&form);
        ed->SetBounds(0, 0, 420, 200);
        kinds = k;
        kinds.resize(size_t(rows), etEdit);
        for (int i = 0; i < rows; ++i) {
            ed->GetLabels()->Add(WideString(S("Label ", i)));
            ed->GetValues()->Add(WideString(S("v", i)));
        }
        ed->OnGetEditorType = [this](TObject *, int idx, eCalyraEditorType &et) {
            if (idx >= 0 && idx < int(kinds.size()))
                et = kinds[size_t(idx)];
        };
        ed->OnValueChanging = [this](TObject *, int idx, WideString v, bool &a) {
            log.push_back(S("changing ", idx, " ", v.ToUtf8()));
            a = accept;
        };
        ed->OnValueChanged = [this](TObject *, int idx, WideString v, int ci) {
            log.push_back(S("changed ", idx, " ", v.ToUtf8(), " ", ci));
        };
        form.Show();
    }
    std::string Value(int i) const { return ed->GetValues()->Get(i).ToUtf8(); }
    void Key(uint16_t k)
    {
        uint16_t key = k;
        ed->InternalOnKeyDown(ed->TextBox(), key, TShiftState());
    }
};

TEST(ValueEditor, NewEditorDefaults)
{
    TCalyraValueEditor ed(nullptr);
    EXPECT_EQ(ed.GetSelectedIndex(), -1);
    EXPECT_EQ(ed.GetRowHeight(), 22);
    EXPECT_EQ(ed.GetMaxLabelsWidth(), 180);
    EXPECT_TRUE(ed.RealTime);
    EXPECT_EQ(ed.GetColor(), 0xF0CAA6);
    EXPECT_EQ(ed.Button()->GetCaption().ToUtf8(), "...");
    EXPECT_FALSE(ed.TextBox()->GetVisible());
    EXPECT_FALSE(ed.ComboBox()->GetVisible());
    EXPECT_FALSE(ed.Button()->GetVisible());
}

struct KindCase {
    eCalyraEditorType kind;
    bool text, combo, button, readOnly;
};

TEST(ValueEditor, EachKindShowsItsEditor)
{
    for (const KindCase &c : {KindCase{etEdit, true, false, false, false}, KindCase{etReadOnlyEdit, true, false, false, true},
                              KindCase{etComboBox, false, true, false, false}, KindCase{etComboList, false, true, false, false},
                              KindCase{etEditButton, true, false, true, false},
                              KindCase{etDropDownList, false, true, false, false}}) {
        Fixture f(3, {etEdit, c.kind});
        f.ed->SetSelectedIndex(1);
        SCOPED_TRACE(int(c.kind));
        EXPECT_EQ(f.ed->TextBox()->GetVisible(), c.text);
        EXPECT_EQ(f.ed->ComboBox()->GetVisible(), c.combo);
        EXPECT_EQ(f.ed->Button()->GetVisible(), c.button);
        if (c.text) {
            EXPECT_EQ(f.ed->TextBox()->GetReadOnly(), c.readOnly);
            EXPECT_EQ(f.ed->TextBox()->GetText().ToUtf8(), "v1");
        } else {
            EXPECT_EQ(f.ed->ComboBox()->GetText().ToUtf8(), "v1");
        }
        // Placement over row 1: label column min(420 / 2, 180) + 1.
        const int RH = 22;
        TWinControl *shown = c.text ? static_cast<TWinControl *>(f.ed->TextBox()) : f.ed->ComboBox();
        EXPECT_EQ(shown->GetLeft(), 181);
        EXPECT_EQ(shown->GetTop(), RH + 1);
        if (c.button) {
            EXPECT_EQ(f.ed->TextBox()->GetWidth(), 420 - 181 - RH);
        }
    }
}

TEST(ValueEditor, DropDownListWithoutItemsOffersFalseAndTrue)
{
    Fixture f(2, {etDropDownList, etDropDownList});
    f.ed->GetValues()->Put(0, "true");
    f.ed->SetSelectedIndex(0);
    TTntStringList *items = f.ed->ComboBox()->GetItems();
    ASSERT_EQ(items->Count(), 2);
    EXPECT_EQ(items->Get(0).ToUtf8(), "false");
    EXPECT_EQ(items->Get(1).ToUtf8(), "true");
    EXPECT_EQ(f.ed->ComboBox()->GetItemIndex(), 1);
    f.ed->SetSelectedIndex(1);  // "v1" is no item: no item selected, the value as text
    EXPECT_EQ(f.ed->ComboBox()->GetItemIndex(), -1);
    EXPECT_EQ(f.ed->ComboBox()->GetText().ToUtf8(), "v1");
}

// An owner that shortens the typed text: the box shows the text that is
// kept, also when that equals the stored value again.
TEST(ValueEditor, TheBoxShowsTheTextAsTheOwnerLeftIt)
{
    Fixture f(2);
    f.ed->OnValueEdited = [](TObject *, int, WideString &v) { v = v.SubString(1, 3); };
    f.form.Show();
    userinput::Click(f.ed->PaintBox(), QPoint(300, f.ed->GetRowHeight() + 2));
    ASSERT_EQ(f.ed->GetSelectedIndex(), 1);
    userinput::Key(f.ed->TextBox(), Qt::Key_A, Qt::ControlModifier);
    userinput::Type(f.ed->TextBox(), QStringLiteral("abcdef"));
    EXPECT_EQ(f.Value(1), "abc");
    EXPECT_EQ(f.ed->TextBox()->GetText().ToUtf8(), "abc");
}

TEST(ValueEditor, EventsFollowEachOtherInTheirOrder)
{
    Fixture f(3, {etEdit, etComboList, etEditButton});
    std::vector<std::string> &log = f.log;
    f.ed->OnSelect = [&](TObject *, int i) { log.push_back(S("select ", i)); };
    f.ed->OnGetComboBoxItems = [&](TObject *, int i, TTntStringList *items) {
        log.push_back(S("items ", i));
        items->Add("Alpha");
        items->Add("Beta");
    };
    f.ed->OnValueEdited = [&](TObject *, int i, WideString &v) {
        log.push_back(S("edited ", i, " ", v.ToUtf8()));
        v = v.UpperCase();
    };
    f.ed->OnButtonClick = [&](TObject *, int i, WideString &v) {
        log.push_back(S("button ", i, " ", v.ToUtf8()));
        v = "picked";
    };
    f.ed->SetSelectedIndex(0);
    f.ed->TextBox()->SetText("abc");  // as typed
    EXPECT_EQ(f.ed->TextBox()->GetText().ToUtf8(), "ABC");  // the rewritten text shows
    f.ed->SetSelectedIndex(1);
    f.ed->SetSelectedIndex(2);
    f.ed->InternalOnButtonClick(f.ed->Button());
    const std::vector<std::string> want{
        "select 0",
        "edited 0 abc",  // the rewritten text shows; it is not told again as a change
        "changing 0 ABC",
        "changed 0 ABC -1",
        "items 1",
        "select 1",
        "select 2",
        "button 2 v2",
        "edited 2 picked",
        "changing 2 PICKED",
        "changed 2 PICKED -1",
    };
    EXPECT_EQ(log, want);
    EXPECT_EQ(f.Value(0), "ABC");
    EXPECT_EQ(f.Value(2), "PICKED");
}

TEST(ValueEditor, WithoutRealTimeNothingIsStoredBeforeEnter)
{
    Fixture f;
    f.ed->RealTime = false;
    f.ed->SetSelectedIndex(0);
    f.ed->TextBox()->SetText("new");
    EXPECT_EQ(f.Value(0), "v0");
    EXPECT_TRUE(f.log.empty());
    f.Key(VK_RETURN);
    EXPECT_EQ(f.Value(0), "new");
    f.ed->TextBox()->SetText("newer");
    f.Key(VK_DOWN);  // leaving the row commits too
    EXPECT_EQ(f.Value(0), "newer");
    EXPECT_EQ(f.ed->GetSelectedIndex(), 1);
}

TEST(ValueEditor, WithoutOnValueChangingNothingIsStored)
{
    Fixture f;
    f.ed->OnValueChanging = nullptr;
    f.ed->SetSelectedIndex(0);
    f.ed->TextBox()->SetText("typed");
    EXPECT_EQ(f.Value(0), "v0");
    EXPECT_TRUE(f.log.empty());
}

TEST(ValueEditor, RefusedValueComesBackAndArrowsStay)
{
    Fixture f;
    f.accept = false;
    f.ed->SetSelectedIndex(2);
    f.ed->TextBox()->SetText("bad");
    EXPECT_EQ(f.Value(2), "v2");
    EXPECT_EQ(f.ed->TextBox()->GetText().ToUtf8(), "v2");  // the stored value is shown again
    f.ed->RealTime = false;
    f.ed->TextBox()->SetText("bad");
    f.Key(VK_DOWN);
    EXPECT_EQ(f.ed->GetSelectedIndex(), 2);
    f.ed->TextBox()->SetText("bad");
    f.Key(VK_PRIOR);
    EXPECT_EQ(f.ed->GetSelectedIndex(), 2);
    // A mouse press moves anyway.
    f.ed->TextBox()->SetText("bad");
    f.ed->PaintBoxMouseDown(f.ed->PaintBox(), mbLeft, TShiftState(), 5, 4 * 22 + 3);
    EXPECT_EQ(f.ed->GetSelectedIndex(), 4);
    EXPECT_EQ(f.Value(2), "v2");
}

TEST(ValueEditor, MixedValueRowStoresNothingUntilSomethingElseIsTyped)
{
    Fixture f;
    f.ed->PutDifferingValues(1);
    f.ed->SetSelectedIndex(1);
    f.Key(VK_RETURN);
    f.Key(VK_DOWN);
    EXPECT_TRUE(f.log.empty());
    EXPECT_EQ(f.ed->GetSelectedIndex(), 2);
    f.ed->SetSelectedIndex(1);
    f.ed->TextBox()->SetText("same for all");
    EXPECT_EQ(f.Value(1), "same for all");
}

TEST(ValueEditor, ComboListTakesOnlyItsItemsInTheirOwnCase)
{
    Fixture f(2, {etComboList, etComboBox});
    f.ed->OnGetComboBoxItems = [](TObject *, int, TTntStringList *items) {
        items->Add("Loop");
        items->Add("Once");
    };
    f.ed->SetSelectedIndex(0);
    f.ed->ComboBox()->SetText("once");
    f.ed->InternalOnChange(f.ed->ComboBox());  // as typed
    EXPECT_EQ(f.Value(0), "Once");
    EXPECT_EQ(f.ed->ComboBox()->GetText().ToUtf8(), "Once");
    EXPECT_EQ(f.log.back(), "changed 0 Once 1");
    f.ed->ComboBox()->SetText("twice");
    f.ed->InternalOnChange(f.ed->ComboBox());
    EXPECT_EQ(f.Value(0), "Once");
    EXPECT_EQ(f.ed->ComboBox()->GetText().ToUtf8(), "Once");  // the stored value is back
    // A combo box row stores what is typed, with item index -1.
    f.ed->SetSelectedIndex(1);
    f.ed->ComboBox()->SetText("free text");
    f.ed->InternalOnChange(f.ed->ComboBox());
    EXPECT_EQ(f.log.back(), "changed 1 free text -1");
    // A double click walks the list, wrapping after the last item.
    f.ed->SetSelectedIndex(0);
    f.ed->InternalOnComboBoxDblClick(f.ed->ComboBox());
    EXPECT_EQ(f.Value(0), "Loop");
    f.ed->InternalOnComboBoxDblClick(f.ed->ComboBox());
    EXPECT_EQ(f.Value(0), "Once");
}

struct KeyCase {
    int rows, from;
    uint16_t key;
    int to;
};

TEST(ValueEditor, KeysMoveTheSelection)
{
    for (const KeyCase &c : {KeyCase{6, 0, VK_UP, 0}, KeyCase{6, 5, VK_DOWN, 5}, KeyCase{6, 3, VK_UP, 2},
                             KeyCase{6, 3, VK_DOWN, 4}, KeyCase{28, 5, VK_PRIOR, 0}, KeyCase{28, 12, VK_PRIOR, 4},
                             KeyCase{28, 20, VK_NEXT, 27}, KeyCase{28, 3, VK_NEXT, 11}}) {
        Fixture f(c.rows);
        f.ed->SetSelectedIndex(c.from);
        uint16_t key = c.key;
        f.ed->InternalOnKeyDown(f.ed->TextBox(), key, TShiftState());
        EXPECT_EQ(f.ed->GetSelectedIndex(), c.to) << c.rows << " " << c.from << " " << c.key;
        EXPECT_EQ(key, 0);  // swallowed
    }
}

TEST(ValueEditor, EscapeDropsTheTypedText)
{
    Fixture f;
    f.ed->RealTime = false;
    f.ed->SetSelectedIndex(3);
    f.ed->TextBox()->SetText("typed");
    f.Key(VK_ESCAPE);
    EXPECT_EQ(f.ed->TextBox()->GetText().ToUtf8(), "v3");
    f.Key(VK_RETURN);
    EXPECT_EQ(f.Value(3), "v3");
    EXPECT_TRUE(f.log.empty());
}

TEST(ValueEditor, SelectionOutsideTheRowsAndClicksWithoutSelection)
{
    Fixture f;
    std::vector<int> selected;
    f.ed->OnSelect = [&](TObject *, int i) { selected.push_back(i); };
    f.ed->SetSelectedIndex(99);
    EXPECT_EQ(f.ed->GetSelectedIndex(), -1);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], 99);
    // A click while no row is selected asks with index -1 and stores nothing.
    f.ed->PaintBoxMouseDown(f.ed->PaintBox(), mbLeft, TShiftState(), 5, 22 + 5);
    ASSERT_FALSE(f.log.empty());
    EXPECT_EQ(f.log[0].rfind("changing -1", 0), 0u);
    EXPECT_EQ(f.ed->GetSelectedIndex(), 1);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(f.Value(i), S("v", i));
    // Presses below the last row and with other buttons change nothing.
    f.ed->PaintBoxMouseDown(f.ed->PaintBox(), mbLeft, TShiftState(), 5, 6 * 22 + 5);
    f.ed->PaintBoxMouseDown(f.ed->PaintBox(), mbRight, TShiftState(), 5, 3 * 22 + 5);
    EXPECT_EQ(f.ed->GetSelectedIndex(), 1);
    // Dragging with the button held walks the rows.
    f.ed->PaintBoxMouseMove(f.ed->PaintBox(), TShiftState(ssLeft), 5, 3 * 22 + 5);
    EXPECT_EQ(f.ed->GetSelectedIndex(), 3);
}

TEST(ValueEditor, WrittenValuesShowInTheEditorAtOnce)
{
    Fixture f;
    f.ed->SetSelectedIndex(2);
    f.ed->GetValues()->Put(2, "from the model");
    EXPECT_EQ(f.ed->TextBox()->GetText().ToUtf8(), "from the model");
    EXPECT_TRUE(f.log.empty());
    f.ed->CleanUp(f.ed);
    EXPECT_EQ(f.Value(4), "");
    EXPECT_EQ(f.ed->GetLabels()->Count(), 6);
}

// A typing whose owner wants it stored when it ends (OnEditBegin) stores
// nothing while it goes on, and is stored once by what ends it: Return, a
// click on another row, the keyboard going to another control, the owner
// asking for it; Escape, or the owner putting other values in, drops it.
TEST(ValueEditor, ATypingThatWaitsForItsEndIsStoredOnceWhenItEnds)
{
    struct Case {
        const char *name;
        std::function<void(Fixture &, TTntEdit *other)> end;
        bool stored;
        int row;  // selected after the end
    };
    const Case cases[] = {
        {"Return", [](Fixture &f, TTntEdit *) { userinput::Key(f.ed->TextBox(), Qt::Key_Return); }, true, 1},
        {"another row", [](Fixture &f, TTntEdit *) { userinput::Click(f.ed->PaintBox(), QPoint(20, 3 * 22 + 5)); },
         true, 3},
        {"another control", [](Fixture &, TTntEdit *other) { userinput::Click(other); }, true, 1},
        {"the owner", [](Fixture &f, TTntEdit *) { EXPECT_TRUE(f.ed->CommitPendingEdit()); }, true, 1},
        {"Escape", [](Fixture &f, TTntEdit *) { userinput::Key(f.ed->TextBox(), Qt::Key_Escape); }, false, 1},
        {"other values", [](Fixture &f, TTntEdit *) { f.ed->GetValues()->Put(4, "x"); }, false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.ed->SetBounds(0, 0, 420, 150);
        auto *other = new TTntEdit(&f.form);
        other->SetParent(&f.form);
        other->SetBounds(0, 160, 100, 21);
        f.ed->OnEditBegin = [&](TObject *, int idx, bool &RealTime) {
            f.log.push_back(S("begin ", idx, " ", RealTime));
            RealTime = false;
        };
        f.form.Show();
        QApplication::setActiveWindow(f.form.Widget());
        userinput::Click(f.ed->PaintBox(), QPoint(20, 22 + 5));
        ASSERT_EQ(f.ed->GetSelectedIndex(), 1);
        f.log.clear();  // the click asked about the row selected before it: none
        userinput::Key(f.ed->TextBox(), Qt::Key_End);
        userinput::Type(f.ed->TextBox(), QStringLiteral("abc"));
        EXPECT_EQ(f.log, std::vector<std::string>{"begin 1 1"});
        EXPECT_EQ(f.Value(1), "v1");
        EXPECT_TRUE(f.ed->IsEditing());
        c.end(f, other);
        const std::vector<std::string> stored{"begin 1 1", "changing 1 v1abc", "changed 1 v1abc -1"};
        EXPECT_EQ(f.log, c.stored ? stored : std::vector<std::string>{"begin 1 1"});
        EXPECT_EQ(f.Value(1), c.stored ? "v1abc" : "v1");
        EXPECT_FALSE(f.ed->IsEditing());
        EXPECT_EQ(f.ed->GetSelectedIndex(), c.row);
        // Nothing is stored again afterwards.
        userinput::Key(f.ed->TextBox(), Qt::Key_Return);
        EXPECT_EQ(f.log.size(), c.stored ? 3u : 1u);
    }
}

// The "..." button of a row belongs to the row: the keyboard going to it is
// no end of a typing that waits for its end; a file chosen with it ends the
// typing at once, and the keyboard leaving the button ends it too.
TEST(ValueEditor, TheRowsButtonKeepsItsTypingAndAChoiceEndsIt)
{
    Fixture f(3, {etEdit, etEditButton});
    auto *other = new TTntEdit(&f.form);
    other->SetParent(&f.form);
    other->SetBounds(0, 160, 100, 21);
    f.ed->SetBounds(0, 0, 420, 150);
    f.ed->OnEditBegin = [](TObject *, int, bool &RealTime) { RealTime = false; };
    WideString choice;
    f.ed->OnButtonClick = [&](TObject *, int, WideString &v) {
        if (!choice.IsEmpty())
            v = choice;
    };
    f.form.Show();
    QApplication::setActiveWindow(f.form.Widget());
    userinput::Click(f.ed->PaintBox(), QPoint(20, 22 + 5));
    f.log.clear();  // the click asked about the row selected before it: none
    userinput::Key(f.ed->TextBox(), Qt::Key_End);
    userinput::Type(f.ed->TextBox(), QStringLiteral("x"));
    userinput::Click(f.ed->Button());  // cancelled
    EXPECT_TRUE(f.log.empty());
    EXPECT_TRUE(f.ed->IsEditing());
    userinput::Click(other);
    EXPECT_EQ(f.log, (std::vector<std::string>{"changing 1 v1x", "changed 1 v1x -1"}));
    f.log.clear();
    userinput::Click(f.ed->PaintBox(), QPoint(20, 22 + 5));
    userinput::Type(f.ed->TextBox(), QStringLiteral("y"));
    choice = "chosen";
    userinput::Click(f.ed->Button());
    EXPECT_EQ(f.log, (std::vector<std::string>{"changing 1 chosen", "changed 1 chosen -1"}));
    EXPECT_FALSE(f.ed->IsEditing());
}

// The sign of differing values is no text: a change typed over it replaces
// it whole; a change of which the owner keeps nothing brings it back, and
// no typing begins.
TEST(ValueEditor, TheSignOfDifferingValuesGivesWayToWhatIsTyped)
{
    for (const char *typed : {"x", "1x"}) {
        SCOPED_TRACE(typed);
        Fixture f;
        f.ed->PutDifferingValues(1);
        // The owner keeps digits only.
        f.ed->OnValueEdited = [](TObject *, int, WideString &v) {
            std::u16string digits;
            for (char16_t c : v.str())
                if (c >= u'0' && c <= u'9')
                    digits += c;
            v = WideString(digits);
        };
        f.ed->OnEditBegin = [](TObject *, int, bool &RealTime) { RealTime = false; };
        f.form.Show();
        QApplication::setActiveWindow(f.form.Widget());
        userinput::Click(f.ed->PaintBox(), QPoint(20, 22 + 5));
        f.log.clear();  // the click asked about the row selected before it: none
        userinput::Key(f.ed->TextBox(), Qt::Key_End);
        userinput::Type(f.ed->TextBox(), QString::fromLatin1(typed));
        const bool kept = std::string(typed) == "1x";
        EXPECT_EQ(f.ed->TextBox()->GetText().ToUtf8(), kept ? "1" : "(...)");
        EXPECT_EQ(f.ed->IsEditing(), kept);
        userinput::Key(f.ed->TextBox(), Qt::Key_Return);
        EXPECT_EQ(f.Value(1), kept ? "1" : "(...)");
        EXPECT_EQ(f.log.size(), kept ? 2u : 0u);
    }
}

// Only a row put as differing values shows the sign: a value that reads
// "(...)" is a text like any other, typed after and stored whole; emptying
// the values, or a value stored into the row, ends the sign.
TEST(ValueEditor, OnlyARowPutAsDifferingValuesShowsTheSign)
{
    const struct {
        const char *name;
        std::function<void(TCalyraValueEditor *)> put;
        const char *shown;  // after End and "x"
    } cases[] = {
        {"differing", [](TCalyraValueEditor *ed) { ed->PutDifferingValues(1); }, "x"},
        {"text", [](TCalyraValueEditor *ed) { ed->GetValues()->Put(1, "(...)"); }, "(...)x"},
        {"emptied", [](TCalyraValueEditor *ed) {
             ed->PutDifferingValues(1);
             ed->CleanUp(ed);
             ed->GetValues()->Put(1, "(...)");
         }, "(...)x"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        c.put(f.ed);
        f.form.Show();
        QApplication::setActiveWindow(f.form.Widget());
        userinput::Click(f.ed->PaintBox(), QPoint(20, 22 + 5));
        ASSERT_EQ(f.ed->TextBox()->GetText().ToUtf8(), "(...)");
        EXPECT_EQ(f.ed->ShowsDifferingValues(), std::string(c.name) == "differing");
        userinput::Key(f.ed->TextBox(), Qt::Key_End);
        userinput::Type(f.ed->TextBox(), QStringLiteral("x"));
        EXPECT_EQ(f.ed->TextBox()->GetText().ToUtf8(), c.shown);
        EXPECT_EQ(f.Value(1), c.shown);
        EXPECT_FALSE(f.ed->HoldsDifferingValues(1));
        // Typed back to the sign, the text is a value too.
        userinput::Key(f.ed->TextBox(), Qt::Key_A, Qt::ControlModifier);
        userinput::Type(f.ed->TextBox(), QStringLiteral("(...)"));
        EXPECT_EQ(f.Value(1), "(...)");
        EXPECT_FALSE(f.ed->HoldsDifferingValues(1));
    }
}

// The owner's word on whether a text is a value: one that is not waits
// (nothing stored, not even at every change); when the typing ends on it,
// it is refused with the error beep and the stored value comes back. The
// keys that move the selection stay; a click on another row moves anyway.
TEST(ValueEditor, ATextThatIsNoValueWaitsAndIsRefusedWhenTheTypingEnds)
{
    const struct {
        const char *end;
        int row;  // selected after it
    } ends[] = {{"Return", 1}, {"Down", 1}, {"row", 3}, {"control", 1}};
    for (bool realTime : {true, false}) {
        for (const auto &e : ends) {
            SCOPED_TRACE(std::string(e.end) + (realTime ? " real time" : " at the end"));
            Fixture f;
            f.ed->SetBounds(0, 0, 420, 150);
            auto *other = new TTntEdit(&f.form);
            other->SetParent(&f.form);
            other->SetBounds(0, 160, 100, 21);
            f.ed->RealTime = realTime;
            std::vector<std::string> asked;
            f.ed->OnGetIsValue = [&](TObject *, int idx, const WideString &v, bool &is) {
                asked.push_back(S(idx, " ", v.ToUtf8()));
                is = !v.IsEmpty() && v.ToUtf8() != "-";
            };
            std::vector<UINT> beeps;
            SetBeepBackend([&](UINT t) { beeps.push_back(t); });
            f.form.Show();
            QApplication::setActiveWindow(f.form.Widget());
            userinput::Click(f.ed->PaintBox(), QPoint(20, 22 + 5));
            f.log.clear();
            userinput::Key(f.ed->TextBox(), Qt::Key_A, Qt::ControlModifier);
            userinput::Type(f.ed->TextBox(), QStringLiteral("-"));
            EXPECT_EQ(f.ed->TextBox()->GetText().ToUtf8(), "-");
            EXPECT_TRUE(f.log.empty());
            EXPECT_TRUE(beeps.empty());
            if (realTime) {
                EXPECT_EQ(asked, std::vector<std::string>{"1 -"});
            }
            const std::string end = e.end;
            if (end == "Return")
                userinput::Key(f.ed->TextBox(), Qt::Key_Return);
            else if (end == "Down")
                userinput::Key(f.ed->TextBox(), Qt::Key_Down);
            else if (end == "row")
                userinput::Click(f.ed->PaintBox(), QPoint(20, 3 * 22 + 5));
            else
                userinput::Click(other);
            EXPECT_EQ(beeps, std::vector<UINT>{MB_ICONHAND});
            EXPECT_TRUE(f.log.empty());
            EXPECT_EQ(f.Value(1), "v1");
            EXPECT_EQ(f.ed->GetSelectedIndex(), e.row);
            EXPECT_EQ(f.ed->TextBox()->GetText().ToUtf8(), S("v", e.row));
            EXPECT_FALSE(f.ed->IsEditing());
            SetBeepBackend(nullptr);
        }
    }
}

// A list row's text that begins one item only is that item when the typing
// ends (Return, or the keyboard leaving the row); one that begins several,
// or the empty text, is refused with the error beep.
TEST(ValueEditor, AListTextIsCompletedToTheOneItemItBeginsWhenTheTypingEnds)
{
    const struct {
        const char *typed;
        const char *stored;  // nullptr: refused
        int index;
    } cases[] = {{"l", "Loop", 0}, {"ONC", "Once", 1}, {"o", nullptr, -1}, {"", nullptr, -1}};
    for (bool realTime : {true, false}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.typed) + (realTime ? " real time" : " at the end"));
            Fixture f(3, {etEdit, etComboList});
            f.ed->RealTime = realTime;
            f.ed->OnGetComboBoxItems = [](TObject *, int, TTntStringList *items) {
                items->Add("Loop");
                items->Add("Once");
                items->Add("Only");
                items->Add("");
            };
            f.ed->GetValues()->Put(1, "Only");
            std::vector<UINT> beeps;
            SetBeepBackend([&](UINT t) { beeps.push_back(t); });
            f.form.Show();
            QApplication::setActiveWindow(f.form.Widget());
            userinput::Click(f.ed->PaintBox(), QPoint(20, 22 + 5));
            ASSERT_TRUE(f.ed->ComboBox()->GetVisible());
            f.log.clear();
            userinput::Key(f.ed->ComboBox(), Qt::Key_A, Qt::ControlModifier);
            if (*c.typed)
                userinput::Type(f.ed->ComboBox(), QString::fromLatin1(c.typed));
            else
                userinput::Key(f.ed->ComboBox(), Qt::Key_Delete);
            EXPECT_EQ(f.ed->ComboBox()->GetText().ToUtf8(), c.typed);
            EXPECT_TRUE(f.log.empty());
            EXPECT_TRUE(beeps.empty());
            userinput::Key(f.ed->ComboBox(), Qt::Key_Return);
            if (c.stored) {
                EXPECT_EQ(f.log, (std::vector<std::string>{S("changing 1 ", c.stored), S("changed 1 ", c.stored, " ", c.index)}));
                EXPECT_TRUE(beeps.empty());
            } else {
                EXPECT_TRUE(f.log.empty());
                EXPECT_EQ(beeps, std::vector<UINT>{MB_ICONHAND});
            }
            EXPECT_EQ(f.Value(1), c.stored ? c.stored : "Only");
            EXPECT_EQ(f.ed->ComboBox()->GetText().ToUtf8(), c.stored ? c.stored : "Only");
            SetBeepBackend(nullptr);
        }
    }
}

// The wheel on the row's combo box while it holds the keyboard chooses as
// typing does: stored at every notch, or once when the typing ends, and
// Escape takes the choice back.
TEST(ValueEditor, TheWheelOnTheFocusedBoxChoosesAsTypingDoes)
{
    for (bool realTime : {true, false}) {
        for (bool escape : {false, true}) {
            SCOPED_TRACE(std::string(realTime ? "real time" : "at the end") + (escape ? ", Escape" : ", Return"));
            Fixture f(3, {etEdit, etDropDownList});
            f.ed->RealTime = realTime;
            f.ed->GetValues()->Put(1, "false");
            f.form.Show();
            QApplication::setActiveWindow(f.form.Widget());
            userinput::Click(f.ed->PaintBox(), QPoint(20, 22 + 5));
            ASSERT_TRUE(f.ed->ComboBox()->Focused());
            f.log.clear();
            auto *box = userinput::Inner<QComboBox>(f.ed->ComboBox());
            ASSERT_NE(box, nullptr);
            auto wheel = [&](int dy) {
                const QPointF at(box->width() / 2.0, box->height() / 2.0);
                QWheelEvent e(at, box->mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
                QApplication::sendEvent(box, &e);
            };
            wheel(-120);
            EXPECT_EQ(f.ed->ComboBox()->GetText().ToUtf8(), "true");
            EXPECT_TRUE(f.ed->IsEditing());
            const std::vector<std::string> stored{"changing 1 true", "changed 1 true 1"};
            EXPECT_EQ(f.log, realTime ? stored : std::vector<std::string>());
            wheel(-120);  // past the last item: nothing
            EXPECT_EQ(f.ed->ComboBox()->GetText().ToUtf8(), "true");
            userinput::Key(f.ed->ComboBox(), escape ? Qt::Key_Escape : Qt::Key_Return);
            EXPECT_EQ(f.Value(1), escape ? "false" : "true");
            EXPECT_EQ(f.ed->ComboBox()->GetText().ToUtf8(), escape ? "false" : "true");
            EXPECT_FALSE(f.ed->IsEditing());
        }
    }
}

// A typing stored at every change that the end refuses - a text that is no
// value, or one the owner's veto refuses - stores again the value the row
// had when the typing began, so the owner hears of it, and shows it; what
// the keys stored on the way is not left behind.
TEST(ValueEditor, ARefusedTypingStoresBackTheValueItBeganWith)
{
    for (const char *refusal : {"no value", "veto"}) {
        SCOPED_TRACE(refusal);
        Fixture f;
        const bool veto = std::string(refusal) == "veto";
        f.ed->OnGetIsValue = [](TObject *, int, const WideString &v, bool &is) { is = !v.IsEmpty(); };
        f.ed->OnValueChanging = [&](TObject *, int idx, WideString v, bool &a) {
            f.log.push_back(S("changing ", idx, " ", v.ToUtf8()));
            a = !(veto && v.ToUtf8() == "abc");
        };
        SetBeepBackend([](UINT) {});
        f.form.Show();
        QApplication::setActiveWindow(f.form.Widget());
        userinput::Click(f.ed->PaintBox(), QPoint(20, 22 + 5));
        userinput::Key(f.ed->TextBox(), Qt::Key_A, Qt::ControlModifier);
        userinput::Type(f.ed->TextBox(), QStringLiteral("ab"));
        EXPECT_EQ(f.Value(1), "ab");
        f.log.clear();
        if (veto) {
            userinput::Type(f.ed->TextBox(), QStringLiteral("c"));
        } else {
            userinput::Key(f.ed->TextBox(), Qt::Key_Backspace);
            userinput::Key(f.ed->TextBox(), Qt::Key_Backspace);
            EXPECT_EQ(f.Value(1), "a");
            userinput::Key(f.ed->TextBox(), Qt::Key_Return);
        }
        const std::vector<std::string> stored{"changing 1 v1", "changed 1 v1 -1"};
        const std::vector<std::string> after(f.log.end() - std::min<size_t>(2, f.log.size()), f.log.end());
        EXPECT_EQ(after, stored);
        EXPECT_EQ(f.Value(1), "v1");
        EXPECT_EQ(f.ed->TextBox()->GetText().ToUtf8(), "v1");
        EXPECT_FALSE(f.ed->IsEditing());
        SetBeepBackend(nullptr);
    }
}

// A notch of the wheel steps from the item the box shows, also one typed
// and not stored yet: "only" typed over "Loop", then a notch up, is "Once".
TEST(ValueEditor, TheWheelStepsFromTheItemTheBoxShows)
{
    Fixture f(3, {etEdit, etComboList});
    f.ed->RealTime = false;
    f.ed->OnGetComboBoxItems = [](TObject *, int, TTntStringList *items) {
        items->Add("Loop");
        items->Add("Once");
        items->Add("Only");
    };
    f.ed->GetValues()->Put(1, "Loop");
    f.form.Show();
    QApplication::setActiveWindow(f.form.Widget());
    userinput::Click(f.ed->PaintBox(), QPoint(20, 22 + 5));
    ASSERT_TRUE(f.ed->ComboBox()->Focused());
    userinput::Key(f.ed->ComboBox(), Qt::Key_A, Qt::ControlModifier);
    userinput::Type(f.ed->ComboBox(), QStringLiteral("only"));
    ASSERT_EQ(f.ed->ComboBox()->GetText().ToUtf8(), "only");
    auto *box = userinput::Inner<QComboBox>(f.ed->ComboBox());
    ASSERT_NE(box, nullptr);
    const QPointF at(box->width() / 2.0, box->height() / 2.0);
    QWheelEvent up(at, box->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(box, &up);
    EXPECT_EQ(f.ed->ComboBox()->GetText().ToUtf8(), "Once");
    userinput::Key(f.ed->ComboBox(), Qt::Key_Return);
    EXPECT_EQ(f.Value(1), "Once");
}

// Dark pixels in a rectangle of an image: the ink of the text drawn there.
int Ink(const QImage &img, const TRect &r)
{
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            n += qGray(img.pixel(x, y)) < 128;
    return n;
}

TEST(ValueEditor, LabelsAndValuesAreDrawnAsTypedAndNonDefaultsInBold)
{
    Fixture f(4);
    f.ed->GetLabels()->Put(0, "&&&&&&");
    f.ed->GetLabels()->Put(1, "&&&");
    f.ed->GetValues()->Put(2, "Rock & Roll.mp3");
    f.ed->GetValues()->Put(3, "Rock & Roll.mp3");
    f.ed->OnGetDefaultValue = [](TObject *, int i, WideString &v) {
        if (i == 2)
            v = "Rock & Roll.mp3";
    };
    const QImage img = f.form.Widget()->grab().toImage();
    img.save("valueeditor_screenshot.png");
    const int RH = 22;
    // Without prefix processing six ampersands are twice three.
    const int six = Ink(img, Rect(0, 0, 180, RH));
    const int three = Ink(img, Rect(0, RH, 180, 2 * RH));
    EXPECT_GT(six, three * 3 / 2);
    // The same text, in normal weight (equal to its default) and in bold.
    const int normal = Ink(img, Rect(185, 2 * RH + 2, 400, 3 * RH - 1));
    const int bold = Ink(img, Rect(185, 3 * RH + 2, 400, 4 * RH - 1));
    EXPECT_GT(normal, 0);
    EXPECT_GT(bold, normal);

    // The selected row: bold white label on blue, its editor over the value.
    f.kinds[1] = etEditButton;
    f.ed->SetSelectedIndex(1);
    const QImage selected = f.form.Widget()->grab().toImage();
    selected.save("valueeditor_selected_screenshot.png");
    EXPECT_EQ(QColor(selected.pixel(2, RH + 3)), QColor(0, 0, 255));
    EXPECT_TRUE(f.ed->Button()->GetVisible());
    EXPECT_EQ(f.ed->Button()->GetLeft(), 420 - RH);
}

}  // namespace
