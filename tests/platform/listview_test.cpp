// The report-style list view: items and sub-items shown in their columns,
// insertion and deletion at any place with their events, selection by the
// program and by the user, the items' update bracket, captions edited in
// place through OnEditing and OnEdited, keys and double clicks reaching the
// control.
#include "platform/vcl/comctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/imglist.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <string>
#include <vector>

namespace {

// The list view's Qt widget holds a QTreeWidget child. findChild returns null if there is none.
QTreeWidget *treeOf(TCustomListView &lv) { return lv.Widget()->findChild<QTreeWidget *>(); }

// The row must exist; the text comes back as UTF-16 for comparison with char16_t literals.
std::u16string text(QTreeWidget *t, int row, int col) { return t->topLevelItem(row)->text(col).toStdU16String(); }

struct ListFixture : ::testing::Test {
    TForm form{nullptr};
    TTntListView *lv = nullptr;
    std::vector<std::string> events;

    void SetUp() override
    {
        form.SetBounds(0, 0, 500, 300);
        lv = new TTntListView(&form);
        lv->SetParent(&form);
        lv->SetBounds(0, 0, 480, 280);
        lv->SetViewStyle(vsReport);
        // Multiple selection is on for the fixture; the selection test turns it off partway.
        lv->SetMultiSelect(true);
        lv->SetRowSelect(true);
        for (const char16_t *c : {u"Caption", u"System messages", u"Commentaries", u"Memory size"}) {
            TListColumn *col = lv->GetColumns()->Add();
            col->SetCaption(c);
            col->SetWidth(100);
        }
        // OnInsert fires inside Add, before add() sets the caption, so the index is logged rather
        // than the caption.
        lv->OnInsert = [this](TObject *, TListItem *i) { events.push_back("insert " + std::to_string(i->GetIndex())); };
        lv->OnDeletion = [this](TObject *, TListItem *i) { events.push_back("delete " + i->GetCaption().ToUtf8()); };
        lv->OnSelectItem = [this](TObject *, TListItem *i, bool s) {
            events.push_back((s ? "select " : "unselect ") + i->GetCaption().ToUtf8());
        };
    }

    TListItem *add(const char16_t *caption, std::initializer_list<const char16_t *> subs)
    {
        // Add appends at the end; the caption and sub-items are set after OnInsert has already
        // fired.
        TListItem *item = lv->GetItems()->Add();
        item->SetCaption(caption);
        for (const char16_t *s : subs)
            item->GetSubItems()->Add(s);
        return item;
    }
};

}  // namespace

TEST_F(ListFixture, ItemsAndSubItemsAreShownInTheirColumns)
{
    // Four columns show the caption and three sub-items. The last two of the five sub-items have
    // no column.
    add(u"English", {u"English (System)", u"12", u"1 KB", u" ", u""});
    QTreeWidget *t = treeOf(*lv);
    ASSERT_EQ(t->topLevelItemCount(), 1);
    ASSERT_EQ(t->columnCount(), 4);
    EXPECT_EQ(text(t, 0, 0), u"English");
    EXPECT_EQ(text(t, 0, 1), u"English (System)");
    EXPECT_EQ(text(t, 0, 3), u"1 KB");
    EXPECT_EQ(t->headerItem()->text(1).toStdU16String(), u"System messages");
    EXPECT_EQ(t->header()->sectionSize(2), 100);
    // Sub-items beyond the columns are kept, not shown.
    TListItem *item = lv->GetItems()->GetItem(0);
    EXPECT_EQ(item->GetSubItems()->Count(), 5);
    EXPECT_EQ(item->GetSubItems()->Get(3), WideString(u" "));
    // An index past the sub-item count returns an empty string instead of failing.
    EXPECT_EQ(item->GetSubItems()->Get(9), WideString());
    // Sub-item 1 is shown in column 2, one to the right of its index.
    item->GetSubItems()->Put(1, u"7");
    EXPECT_EQ(text(t, 0, 2), u"7");
    item->SetImageIndex(3);
    EXPECT_EQ(item->GetImageIndex(), 3);
}

TEST_F(ListFixture, InsertAndDeleteAtAnyPlaceKeepTheViewInStep)
{
    add(u"A", {});
    add(u"C", {});
    TListItem *b = lv->GetItems()->Insert(1);
    b->SetCaption(u"B");
    // Out-of-range positions are clamped: -5 becomes 0 and 99 becomes the count. That gives the
    // logged sequence 0, 1, 1, 0, 4: A and C appended, B at 1, then the front, then the end.
    TListItem *first = lv->GetItems()->Insert(-5);  // clamped to the front
    first->SetCaption(u"0");
    lv->GetItems()->Insert(99)->SetCaption(u"D");
    QTreeWidget *t = treeOf(*lv);
    ASSERT_EQ(lv->GetItems()->Count(), 5);
    const char16_t *expected[] = {u"0", u"A", u"B", u"C", u"D"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(lv->GetItems()->GetItem(i)->GetCaption(), WideString(expected[i]));
        EXPECT_EQ(text(t, i, 0), expected[i]);
        EXPECT_EQ(lv->GetItems()->GetItem(i)->GetIndex(), i);
    }
    EXPECT_EQ(events, (std::vector<std::string>{"insert 0", "insert 1", "insert 1", "insert 0", "insert 4"}));
    events.clear();
    // In 0, A, B, C, D, index 2 is B. Then "0" deletes itself, and index 7 is beyond the list.
    lv->GetItems()->Delete(2);
    lv->GetItems()->GetItem(0)->Delete();
    lv->GetItems()->Delete(7);  // outside: nothing
    EXPECT_EQ(events, (std::vector<std::string>{"delete B", "delete 0"}));
    ASSERT_EQ(t->topLevelItemCount(), 3);
    EXPECT_EQ(text(t, 1, 0), u"C");
    EXPECT_EQ(lv->GetItems()->GetItem(3), nullptr);
    events.clear();
    lv->GetItems()->Clear();
    // Clear deletes from the last item to the first, firing OnDeletion for each.
    EXPECT_EQ(events, (std::vector<std::string>{"delete D", "delete C", "delete A"}));
    EXPECT_EQ(t->topLevelItemCount(), 0);
}

TEST_F(ListFixture, SelectionByTheProgramAndByTheUser)
{
    TListItem *a = add(u"A", {});
    TListItem *b = add(u"B", {});
    TListItem *c = add(u"C", {});
    events.clear();
    QTreeWidget *t = treeOf(*lv);
    b->SetSelected(true);
    c->SetSelected(true);
    EXPECT_TRUE(t->topLevelItem(1)->isSelected());
    EXPECT_EQ(lv->GetSelCount(), 2);
    // GetSelected gives the first selected item in list order, and ItemIndex is its index.
    EXPECT_EQ(lv->GetSelected(), b);
    EXPECT_EQ(lv->GetItemIndex(), 1);
    EXPECT_EQ(events, (std::vector<std::string>{"select B", "select C"}));
    events.clear();
    // The user clicks A alone: the view's selection becomes the record's.
    t->setCurrentItem(t->topLevelItem(0), 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_TRUE(a->GetSelected());
    EXPECT_FALSE(b->GetSelected());
    EXPECT_FALSE(c->GetSelected());
    EXPECT_EQ(lv->GetItemFocused(), a);
    // Three events: A selected, B and C unselected. Their order is not checked.
    EXPECT_EQ(events.size(), 3u);
    events.clear();
    // Without multiple selection one item at a time.
    lv->SetMultiSelect(false);
    c->SetSelected(true);
    // With single selection, selecting C first unselects A, the item left selected by the click.
    EXPECT_EQ(events, (std::vector<std::string>{"unselect A", "select C"}));
    b->SetFocused(true);
    EXPECT_TRUE(b->GetFocused());
    EXPECT_EQ(t->currentItem(), t->topLevelItem(1));
    lv->ClearSelection();
    EXPECT_EQ(lv->GetSelected(), nullptr);
    EXPECT_EQ(lv->GetItemIndex(), -1);
    // A deleted focused item leaves no focus behind.
    b->Delete();
    EXPECT_EQ(lv->GetItemFocused(), nullptr);
}

// Each BeginUpdate raises the count, and painting stays off until the count returns to 0. An
// EndUpdate with none open leaves the count at 0.
TEST_F(ListFixture, TheItemsUpdateBracketNestsAndHoldsPainting)
{
    QTreeWidget *t = treeOf(*lv);
    lv->GetItems()->BeginUpdate();
    lv->GetItems()->BeginUpdate();
    add(u"A", {});
    EXPECT_FALSE(t->updatesEnabled());
    lv->GetItems()->EndUpdate();
    EXPECT_FALSE(t->updatesEnabled());
    EXPECT_EQ(lv->GetItems()->GetUpdateCount(), 1);
    lv->GetItems()->EndUpdate();
    EXPECT_TRUE(t->updatesEnabled());
    lv->GetItems()->EndUpdate();  // unopened: nothing
    EXPECT_EQ(lv->GetItems()->GetUpdateCount(), 0);
    // The items changed inside are shown.
    EXPECT_EQ(text(t, 0, 0), u"A");
}

TEST_F(ListFixture, CaptionsAreEditedInPlace)
{
    TListItem *a = add(u"Lyon", {u"pack"});
    events.clear();
    form.Show();
    QTreeWidget *t = treeOf(*lv);
    bool allow = true;
    lv->OnEditing = [&](TObject *, TListItem *, bool &Allow) { Allow = allow; };
    lv->OnEdited = [&](TObject *, TListItem *item, WideString &S) {
        events.push_back("edited " + item->GetCaption().ToUtf8() + " -> " + S.ToUtf8());
        // Putting the old caption back into S refuses the new text, so both the item and the view
        // keep it.
        if (S == WideString(u"bad/name"))
            S = item->GetCaption();
    };
    // Starts editing, then finds the visible QLineEdit among the tree's children, since hidden
    // line edits may also exist. Return commits the editor, and processEvents lets the commit
    // complete.
    auto edit = [&](const QString &value) {
        EXPECT_TRUE(a->EditCaption());
        EXPECT_TRUE(lv->IsEditing());
        QLineEdit *line = nullptr;
        for (QLineEdit *l : t->findChildren<QLineEdit *>())
            if (l->isVisible())
                line = l;
        ASSERT_NE(line, nullptr);
        line->setText(value);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(line, &enter);
        QCoreApplication::processEvents();
    };
    edit(QStringLiteral("Paris"));
    EXPECT_EQ(a->GetCaption(), WideString(u"Paris"));
    EXPECT_EQ(text(t, 0, 0), u"Paris");
    edit(QStringLiteral("bad/name"));
    EXPECT_EQ(a->GetCaption(), WideString(u"Paris"));
    EXPECT_EQ(text(t, 0, 0), u"Paris");
    EXPECT_EQ(events, (std::vector<std::string>{"edited Lyon -> Paris", "edited Paris -> bad/name"}));
    // EditCaption returns false when OnEditing denies it and when the view is read-only.
    allow = false;
    EXPECT_FALSE(a->EditCaption());
    allow = true;
    lv->SetReadOnly(true);
    EXPECT_FALSE(a->EditCaption());
}

// EndEditing ends an editing of a caption as Return does: the text typed
// goes through OnEdited, once, to the caption, and the editor closes; a
// text the handler refuses leaves the caption. Nothing while none is edited.
TEST_F(ListFixture, EndEditingTakesTheCaptionAsReturnDoes)
{
    add(u"Lyon", {});
    TListItem *b = add(u"Nice", {});
    form.Show();
    QApplication::setActiveWindow(form.Widget());
    std::vector<std::string> edited;
    lv->OnEdited = [&](TObject *, TListItem *item, WideString &S) {
        edited.push_back(item->GetCaption().ToUtf8() + " -> " + S.ToUtf8());
        if (S == WideString(u"bad/name"))
            S = item->GetCaption();
    };
    QTreeWidget *t = treeOf(*lv);
    for (const char *typed : {"Paris", "bad/name"}) {
        SCOPED_TRACE(typed);
        edited.clear();
        const std::string was = b->GetCaption().ToUtf8();
        ASSERT_TRUE(b->EditCaption());
        QLineEdit *line = t->findChild<QLineEdit *>();
        ASSERT_NE(line, nullptr);
        // Ctrl+A selects the whole caption, so the typed text replaces it.
        QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(line, QString::fromLatin1(typed));
        lv->EndEditing();
        // Running deferred deletes removes the closed editor, so the next round's findChild cannot
        // return it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(lv->IsEditing());
        EXPECT_EQ(edited, std::vector<std::string>{was + " -> " + typed});
        EXPECT_EQ(b->GetCaption().ToUtf8(), std::string(typed) == "Paris" ? "Paris" : was);
        EXPECT_EQ(text(t, 1, 0), QString::fromStdString(b->GetCaption().ToUtf8()).toStdU16String());
    }
    edited.clear();
    lv->EndEditing();
    EXPECT_TRUE(edited.empty());
    // The last round's text was refused, so the caption is still Paris from the first round.
    EXPECT_EQ(b->GetCaption(), WideString(u"Paris"));
}

// While a caption is edited in place, each change the person makes tells
// the text shown before it: typed, typed over a selection, deleted, pasted,
// and after a change the handler rewrote, the text the editor then shows.
TEST_F(ListFixture, EachChangeInTheCaptionEditorTellsTheTextBeforeIt)
{
    TListItem *a = add(u"Lyon", {u"pack"});
    form.Show();
    QApplication::setActiveWindow(form.Widget());
    std::vector<std::string> seen;
    lv->OnEditChange = [&](TObject *, TListItem *, const WideString &Before, WideString &Text, int &) {
        seen.push_back(Before.ToUtf8() + ">" + Text.ToUtf8());
        if (Text == WideString(u"Lx"))
            Text = u"L";
    };
    ASSERT_TRUE(a->EditCaption());
    QLineEdit *line = treeOf(*lv)->findChild<QLineEdit *>();
    ASSERT_NE(line, nullptr);
    QTest::keyClick(line, Qt::Key_End);
    QTest::keyClicks(line, QStringLiteral("s"));
    QTest::keyClick(line, Qt::Key_Home);
    QTest::keyClick(line, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClicks(line, QStringLiteral("L"));
    QTest::keyClicks(line, QStringLiteral("x"));
    QTest::keyClick(line, Qt::Key_Backspace);
    line->insert(QStringLiteral("ab"));
    // Traced: End and "s" turn Lyon into Lyons. Shift+End selects all and "L" replaces it. "x"
    // gives Lx, which the handler rewrites to L. Backspace then starts from that L, not from Lx,
    // and empties it. Pasting ab starts from empty.
    EXPECT_EQ(seen, (std::vector<std::string>{"Lyon>Lyons", "Lyons>L", "L>Lx", "L>", ">ab"}));
    EXPECT_EQ(line->text().toStdString(), "ab");
}

TEST_F(ListFixture, KeysAndDoubleClicksReachTheControl)
{
    add(u"A", {});
    std::vector<uint16_t> keys;
    int doubles = 0;
    lv->OnKeyDown = [&](TObject *, uint16_t &Key, TShiftState) {
        keys.push_back(Key);
        // Setting Key to 0 marks the key as taken by the handler.
        if (Key == VK_DELETE)
            Key = 0;
    };
    lv->OnDblClick = [&](TObject *) { ++doubles; };
    QTreeWidget *t = treeOf(*lv);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(t, &del);
    QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    QCoreApplication::sendEvent(t, &f2);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0], VK_DELETE);
    // 0x71 is the Windows virtual-key code for F2.
    EXPECT_EQ(keys[1], 0x71);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), t->viewport()->mapToGlobal(QPointF(5, 5)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The double click goes to the viewport, which receives the tree's mouse input, with local and
    // global positions given.
    QCoreApplication::sendEvent(t->viewport(), &dbl);
    EXPECT_EQ(doubles, 1);
}

TEST_F(ListFixture, ItemPicturesComeFromTheSmallImages)
{
    auto *images = new TImageList(&form);
    images->Width = 32;
    images->Height = 20;
    TBitmap pic;
    QImage img(32, 20, QImage::Format_ARGB32);
    img.fill(QColor(0, 160, 0));
    pic.SetImage(img);
    images->Add(&pic);
    TListItem *a = add(u"A", {});
    TListItem *b = add(u"B", {});
    a->SetImageIndex(0);
    // Index 5 is beyond the single picture, so B shows none.
    b->SetImageIndex(5);  // outside the list: no picture
    QTreeWidget *t = treeOf(*lv);
    EXPECT_TRUE(t->topLevelItem(0)->icon(0).isNull());
    lv->SetSmallImages(images);
    EXPECT_FALSE(t->topLevelItem(0)->icon(0).isNull());
    EXPECT_TRUE(t->topLevelItem(1)->icon(0).isNull());
    // The view's icon size follows the image list's 32 by 20.
    EXPECT_EQ(t->iconSize(), QSize(32, 20));
    // The list goes: the pictures go with it.
    delete images;
    EXPECT_EQ(lv->GetSmallImages(), nullptr);
    EXPECT_TRUE(t->topLevelItem(0)->icon(0).isNull());
}

TEST_F(ListFixture, Screenshot)
{
    lv->SetGridLines(true);
    lv->SetHideSelection(false);
    auto *images = new TImageList(&form);
    images->Width = 32;
    images->Height = 20;
    TBitmap pic;
    QImage img(32, 20, QImage::Format_ARGB32);
    img.fill(QColor(0, 160, 0));
    pic.SetImage(img);
    images->Add(&pic);
    lv->SetSmallImages(images);
    add(u"English", {u"English (System)", u"12", u"1.2 MB (1,234,567 bytes)"})->SetImageIndex(0);
    add(u"Français", {u"Français (System)", u"0", u"0 bytes"})->SetSelected(true);
    form.Show();
    QCoreApplication::processEvents();
    const QPixmap shot = form.Widget()->grab();
    EXPECT_FALSE(shot.isNull());
    const char *dir = std::getenv("CALYRA_SCREENSHOT_DIR");
    // Saved in the folder named by the environment variable read above, else the current
    // directory.
    shot.save(QDir(dir ? dir : ".").filePath(QStringLiteral("listview.png")));
}
