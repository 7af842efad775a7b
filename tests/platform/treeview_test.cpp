// The tree view: nodes added at the end of a level or under a parent,
// absolute indexes in reading order, the selection and its one OnChange per
// change, expansion asked for first (and refusable) whether the program or
// the user asks, the user's requests taken from the mouse and the keys,
// node look-up by point, pictures from an image list.
#include "platform/vcl/forms.h"
#include "platform/vcl/imglist.h"
#include "platform/vcl/treeview.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTreeWidget>

#include <string>
#include <vector>

namespace {

// findChild searches all descendants of the control's widget, so the tests can reach the
// QTreeWidget and read its items, geometry and state directly.
QTreeWidget *treeOf(TCustomTreeView &tv) { return tv.Widget()->findChild<QTreeWidget *>(); }

// A null node is logged as "null"; OnChange reports one when the selection is emptied.
std::string name(TTreeNode *n) { return n ? n->GetText().ToUtf8() : std::string("null"); }

// Each test gets a fresh form with the seven-node tree below and every change, expand and collapse
// event logged in firing order.
struct TreeFixture : ::testing::Test {
    TForm form{nullptr};
    TTntTreeView *tv = nullptr;
    // Tests compare this log whole, so both the order and the number of events count.
    std::vector<std::string> events;
    // Nodes: A (A1, A2 (A2x)), B (B1), C
    TTreeNode *a = nullptr, *a1 = nullptr, *a2 = nullptr, *a2x = nullptr, *b = nullptr, *b1 = nullptr, *c = nullptr;

    void SetUp() override
    {
        form.SetBounds(0, 0, 300, 400);
        tv = new TTntTreeView(&form);
        tv->SetParent(&form);
        // The view is far taller than its three top-level rows, leaving empty space near its
        // bottom that the node look-up test relies on.
        tv->SetBounds(0, 0, 280, 380);
        TTreeNodes *nodes = tv->GetItems();
        // Add(sibling, text) appends to the sibling's level and AddChild(parent, text) to the
        // parent's children: Add(a1, "A2") makes A2 A's second child, and Add(a, "B") puts B at
        // the top level after A.
        a = nodes->Add(nullptr, u"A");
        a1 = nodes->AddChild(a, u"A1");
        a2 = nodes->Add(a1, u"A2");
        a2x = nodes->AddChild(a2, u"A2x");
        b = nodes->Add(a, u"B");
        b1 = nodes->AddChild(b, u"B1");
        c = nodes->Add(nullptr, u"C");
        // The handlers are set after the tree is built, so whatever building fires stays out of
        // the log.
        tv->OnChange = [this](TObject *, TTreeNode *n) { events.push_back("change " + name(n)); };
        // These handlers leave the allow flag as they receive it; tests that refuse replace them.
        tv->OnExpanding = [this](TObject *, TTreeNode *n, bool &) { events.push_back("expanding " + name(n)); };
        tv->OnExpanded = [this](TObject *, TTreeNode *n) { events.push_back("expanded " + name(n)); };
        tv->OnCollapsing = [this](TObject *, TTreeNode *n, bool &) { events.push_back("collapsing " + name(n)); };
        tv->OnCollapsed = [this](TObject *, TTreeNode *n) { events.push_back("collapsed " + name(n)); };
        form.Show();
        // Processing events lays the shown view out, so visualItemRect returns real row positions
        // before any press.
        QApplication::processEvents();
    }

    // A press of the left button at a viewport point, as the user makes it.
    void Press(QPoint p, bool doubleClick = false)
    {
        // Mouse input of a QTreeWidget is taken on its viewport, so p is in viewport coordinates.
        QWidget *vp = treeOf(*tv)->viewport();
        // The double-click event is sent alone, with no press before it.
        QMouseEvent e(doubleClick ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, QPointF(p),
                      vp->mapToGlobal(QPointF(p)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &e);
    }
    void Key(int key)
    {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        // The key goes straight to the tree widget, with no need for it to have focus.
        QApplication::sendEvent(treeOf(*tv), &e);
    }
    QTreeWidgetItem *ItemOf(TTreeNode *n)
    {
        QTreeWidget *t = treeOf(*tv);
        // The iterator visits every item, including those under collapsed parents. Each item is
        // mapped back through NodeOfItem, and the result is null when no item belongs to n.
        for (QTreeWidgetItemIterator it(t); *it; ++it)
            if (tv->NodeOfItem(*it) == n)
                return *it;
        return nullptr;
    }
};

TEST_F(TreeFixture, NodesAreNumberedInReadingOrder)
{
    TTreeNodes *nodes = tv->GetItems();
    // The count covers every level: 3 top-level nodes and 4 below them.
    ASSERT_EQ(nodes->GetCount(), 7);
    const std::vector<TTreeNode *> order = {a, a1, a2, a2x, b, b1, c};
    // Indexes run depth first: A 0, A1 1, A2 2, A2x 3, B 4, B1 5, C 6.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(nodes->GetItem(i), order[size_t(i)]) << i;
        EXPECT_EQ(order[size_t(i)]->GetAbsoluteIndex(), i);
    }
    // Indexes outside 0..6 on either side give null.
    EXPECT_EQ(nodes->GetItem(7), nullptr);
    EXPECT_EQ(nodes->GetItem(-1), nullptr);
    EXPECT_EQ(a2x->GetLevel(), 2);
    EXPECT_EQ(a2x->GetParent(), a2);
    // GetIndex is the place among siblings: A2 comes after A1 under A, so 1.
    EXPECT_EQ(a2->GetIndex(), 1);
    EXPECT_EQ(a->GetCount(), 2);
    EXPECT_EQ(nodes->GetFirstNode(), a);
    // The view shows the same shape.
    QTreeWidget *t = treeOf(*tv);
    ASSERT_EQ(t->topLevelItemCount(), 3);
    // Top-level item 0, its child 1 and that child's child 0 are A, A2 and A2x.
    EXPECT_EQ(t->topLevelItem(0)->child(1)->child(0)->text(0), QString("A2x"));
    EXPECT_EQ(t->topLevelItem(1)->text(0), QString("B"));
}

TEST_F(TreeFixture, OnChangeFiresOnlyWhenTheSelectionChanges)
{
    tv->SetSelected(b1);
    // Selecting the selected node again logs nothing.
    tv->SetSelected(b1);
    a1->SetSelected(true);
    // Unselecting the selected node empties the selection, reported as "change null".
    a1->SetSelected(false);
    EXPECT_EQ(events, (std::vector<std::string>{"change B1", "change A1", "change null"}));
    EXPECT_EQ(tv->GetSelected(), nullptr);
}

TEST_F(TreeFixture, TheUsersSelectionIsReportedOnce)
{
    QTreeWidget *t = treeOf(*tv);
    // The Qt widget's selection is changed directly, as a user's click would; both the current
    // item and the selection move, yet one change is logged.
    t->setCurrentItem(t->topLevelItem(2), 0, QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(tv->GetSelected(), c);
    EXPECT_EQ(events, (std::vector<std::string>{"change C"}));
}

TEST_F(TreeFixture, ExpansionIsAskedFirstAndCanBeRefused)
{
    // Only B is refused.
    tv->OnExpanding = [this](TObject *, TTreeNode *n, bool &allow) {
        events.push_back("expanding " + name(n));
        allow = n != b;
    };
    b->Expand(false);
    EXPECT_FALSE(b->GetExpanded());
    a->Expand(false);
    EXPECT_TRUE(a->GetExpanded());
    EXPECT_TRUE(ItemOf(a)->isExpanded());
    // A non-recursive Expand leaves A2 closed.
    EXPECT_FALSE(a2->GetExpanded());
    // Again: already open, nothing asked.
    a->Expand(false);
    // A node without children neither opens nor asks.
    c->Expand(false);
    EXPECT_FALSE(c->GetExpanded());
    // B was asked and refused, so no "expanded B" follows.
    EXPECT_EQ(events, (std::vector<std::string>{"expanding B", "expanding A", "expanded A"}));
}

TEST_F(TreeFixture, RecursiveExpansionOpensEveryNodeBelow)
{
    // A recursive Expand also opens A2, the only node below A with children.
    a->Expand(true);
    EXPECT_TRUE(a->GetExpanded());
    EXPECT_TRUE(a2->GetExpanded());
    a->Collapse(true);
    EXPECT_FALSE(a->GetExpanded());
    EXPECT_FALSE(a2->GetExpanded());
}

TEST_F(TreeFixture, CollapsingCanBeRefusedAndSelectsTheNodeOfAHiddenSelection)
{
    a->Expand(false);
    tv->SetSelected(a1);
    // Only the collapse steps are logged from here.
    events.clear();
    tv->OnCollapsing = [this](TObject *, TTreeNode *n, bool &allow) {
        events.push_back("collapsing " + name(n));
        allow = false;
    };
    a->Collapse(false);
    EXPECT_TRUE(a->GetExpanded());
    tv->OnCollapsing = nullptr;
    a->Collapse(false);
    EXPECT_FALSE(a->GetExpanded());
    EXPECT_FALSE(ItemOf(a)->isExpanded());
    // A1 became hidden, so the selection moved to its collapsed ancestor A.
    EXPECT_EQ(tv->GetSelected(), a);
    // The selection change falls between the request and the report of the collapse.
    EXPECT_EQ(events, (std::vector<std::string>{"collapsing A", "change A", "collapsed A"}));
}

TEST_F(TreeFixture, TheUsersRequestsGoThroughTheEvents)
{
    // With B selected, the Right key acts on B.
    tv->SetSelected(b);
    events.clear();
    tv->OnExpanding = [this](TObject *, TTreeNode *n, bool &allow) {
        events.push_back("expanding " + name(n));
        allow = false;
    };
    // The branch button, a double click and the Right key: each asked, each refused.
    const QRect row = treeOf(*tv)->visualItemRect(ItemOf(a));
    // Half an indentation left of A's row is the branch button's place.
    Press(QPoint(row.left() - treeOf(*tv)->indentation() / 2, row.center().y()));
    Press(row.center(), true);
    Key(Qt::Key_Right);
    EXPECT_FALSE(b->GetExpanded());
    EXPECT_FALSE(a->GetExpanded());
    // Two requests for A (button, double click) and one for B (key), all refused.
    EXPECT_EQ(events, (std::vector<std::string>{"expanding A", "expanding A", "expanding B"}));
    tv->OnExpanding = nullptr;
    // With no handler, Right opens B and Left closes it.
    Key(Qt::Key_Right);
    EXPECT_TRUE(b->GetExpanded());
    Key(Qt::Key_Left);
    EXPECT_FALSE(b->GetExpanded());
}

TEST_F(TreeFixture, MouseDownComesBeforeTheSelectionAndFindsTheNode)
{
    TTreeNode *atPress = nullptr;
    // Starting non-null makes the check below prove that the handler ran and saw no selection.
    TTreeNode *selectedAtPress = a;
    tv->OnMouseDown = [&](TObject *, TMouseButton button, TShiftState shift, int x, int y) {
        EXPECT_EQ(button, mbLeft);
        EXPECT_TRUE(shift.Contains(ssLeft));
        atPress = tv->GetNodeAt(x, y);
        selectedAtPress = tv->GetSelected();
    };
    const QRect row = treeOf(*tv)->visualItemRect(ItemOf(c));
    Press(row.center());
    EXPECT_EQ(atPress, c);
    // The selection was still empty at press time, so OnMouseDown fires before the press selects
    // C.
    EXPECT_EQ(selectedAtPress, nullptr);
    EXPECT_EQ(tv->GetSelected(), c);
    const TRect r = tv->GetNodeRect(c);
    // A point 2 pixels inside C's rectangle finds C.
    EXPECT_EQ(tv->GetNodeAt(r.Left + 2, r.Top + 2), c);
    // This point lies below every visible row.
    EXPECT_EQ(tv->GetNodeAt(5, 370), nullptr);
}

TEST_F(TreeFixture, ClearEmptiesTheTreeAndTheSelection)
{
    tv->SetSelected(b);
    events.clear();
    // Clearing the tree while B is selected gives exactly one change, to null.
    tv->GetItems()->Clear();
    EXPECT_EQ(tv->GetItems()->GetCount(), 0);
    EXPECT_EQ(tv->GetSelected(), nullptr);
    EXPECT_EQ(treeOf(*tv)->topLevelItemCount(), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"change null"}));
}

TEST_F(TreeFixture, NodesShowThePicturesOfTheirIndexes)
{
    TImageList images(&form);
    images.Width = images.Height = 24;
    // Red becomes image 0 and blue image 1.
    for (TColor colour : {clRed, clBlue}) {
        TBitmap bmp;
        bmp.SetSize(24, 24);
        bmp.Canvas()->Brush()->Color = colour;
        bmp.Canvas()->FillRect(Rect(0, 0, 24, 24));
        images.Add(&bmp);
    }
    tv->SetImages(&images);
    EXPECT_EQ(treeOf(*tv)->iconSize(), QSize(24, 24));
    a->SetImageIndex(1);
    c->SetImageIndex(7);  // outside the list: nothing
    EXPECT_FALSE(ItemOf(a)->icon(0).isNull());
    // Index 1 picks the second image, so a pixel inside its fill is blue.
    EXPECT_EQ(ItemOf(a)->icon(0).pixmap(24, 24).toImage().pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_TRUE(ItemOf(c)->icon(0).isNull());
}

TEST_F(TreeFixture, TextChangesShow)
{
    // SetText updates both the node and the Qt item showing it.
    b1->SetText(u"Other");
    EXPECT_EQ(ItemOf(b1)->text(0), QString("Other"));
    EXPECT_EQ(b1->GetText(), WideString(u"Other"));
}

}  // namespace
