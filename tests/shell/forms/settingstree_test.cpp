// The settings tab's category tree in the main window at its design size,
// translated with the packs the program ships: with every category open,
// each item shows its icon and its whole text, nothing of it cut off or
// elided, and no scrolling to the side is needed to read it. The tree's
// pane grows for that; a bar the user dragged elsewhere stays there.
#include "programwindows.h"

#include "components/calyrasplitter.h"
#include "platform/files/hostpath.h"
#include "platform/vcl/treeview.h"
#include "services/translationengine.h"
#include "settings/frameeditsettings.h"
#include "shell/mainform/calyramanagermainform.h"
#include "tests/support/userinput.h"

#include <QAbstractItemDelegate>
#include <QCoreApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTest>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>

using namespace programwindows;

namespace {

// The width the item's cell needs to show all of it (icon, text and the
// margins around them), as the view's own delegate measures it.
int NeededWidth(QTreeWidget *Tree, QTreeWidgetItem *Item)
{
    QStyleOptionViewItem option;
    option.initFrom(Tree->viewport());
    option.font = Tree->font();
    option.fontMetrics = QFontMetrics(Tree->font());
    option.decorationSize = Tree->iconSize();
    option.features |= QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    const QModelIndex index = Tree->indexFromItem(Item, 0);
    return Tree->itemDelegateForIndex(index)->sizeHint(option, index).width();
}

} // namespace

TEST(SettingsTree, EveryItemShowsWholeAtTheDesignSizeInEveryShippedPack)
{
    ProgramWindows windows;
    const std::string packs = hostpath::ProgramFile("Language Packs");
    std::vector<std::string> ids;
    for (const auto &e : std::filesystem::directory_iterator(packs))
        if (e.path().extension() == ".txt")
            ids.push_back(e.path().stem().string());
    ASSERT_FALSE(ids.empty());
    for (const std::string &id : ids) {
        SCOPED_TRACE("pack " + id);
        TTranslationEngine engine(u"Calyra Manager", WideString::FromUtf8(packs), WideString::FromUtf8(id));
        TTranslationEngine *previous = TranslationEngine;
        TranslationEngine = &engine;
        windows.ShowTab(975, 697, 3);
        FrameEditSettings->BuildTree();
        TTntTreeView *view = FrameEditSettings->TntTreeView;
        for (int i = 0; i < view->GetItems()->GetCount(); ++i)
            view->GetItems()->GetItem(i)->Expand(false);
        ProgramWindows::Settle();
        auto *tree = userinput::Inner<QTreeWidget>(view);
        ASSERT_NE(tree, nullptr);
        // Every category open makes the tree taller than its pane: its
        // scroll bar takes its share of the width.
        EXPECT_TRUE(tree->verticalScrollBar()->isVisible());
        EXPECT_FALSE(tree->horizontalScrollBar()->isVisible());
        const int viewWidth = tree->viewport()->width();
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            QTreeWidgetItem *item = *it;
            SCOPED_TRACE(item->text(0).toStdString());
            EXPECT_FALSE(item->text(0).isEmpty());
            const QRect cell = tree->visualItemRect(item);
            const int shown = std::min(cell.right() + 1, viewWidth) - cell.left();
            EXPECT_GE(shown, NeededWidth(tree, item)) << "cell from " << cell.left() << ", view " << viewWidth;
        }
        QDir().mkpath(QString::fromUtf8(CALYRA_SCREENSHOT_DIR));
        windows.Main()->Widget()->grab().save(
            QString::fromStdString(std::string(CALYRA_SCREENSHOT_DIR) + "/settings-tree-" + id + ".png"));
        TranslationEngine = previous;
        FrameEditSettings->BuildTree();
    }
}

TEST(SettingsTree, ABarTheUserDraggedStaysWhereItWasPut)
{
    ProgramWindows windows;
    windows.ShowTab(975, 697, 3);
    TCalyraSplitter *splitter = FrameEditSettings->CalyraSplitter;
    const int fitted = splitter->GetSplitterPosition();
    ASSERT_GT(fitted, 292);
    QWidget *bar = splitter->Widget();
    const QPoint from(splitter->Layout().Bar() + 2, 100), to(200, 100);
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), bar->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, to);
    ProgramWindows::Settle();
    const int dragged = splitter->GetSplitterPosition();
    ASSERT_LT(dragged, 292);
    // Rebuilt for another project's product, and the item shown again.
    FrameEditSettings->SetProduct(5);
    FrameEditSettings->RefreshCurrentEditor();
    EXPECT_EQ(splitter->GetSplitterPosition(), dragged);
}
