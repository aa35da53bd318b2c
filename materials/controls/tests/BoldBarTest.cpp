/*
 * Exercises text items that show the result of an expression over the object model, and two
 * helpers: one walks a grid's selection, the other counts a popup's visible entries. The item
 * tests share a fixture in which a TypoWorld supplies the objects and a handle supplies the
 * context; an item is given its Expression first and its handle second. A change in the model
 * reaches the text on a turn of the event loop, so DeliverPendingUpdates stands between a change
 * and its check. The selection tests use a plain Qt model whose rows carry object pointers under
 * ObjectRole.
 */
#include "materials/controls/BoldBar.h"
#include "TypoModel.h"

#include <QCoreApplication>
#include <QMenu>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>

#include <gtest/gtest.h>

namespace materials {
namespace {

// Followers render on the next turn of the event loop.
void DeliverPendingUpdates() { QCoreApplication::processEvents(); }

class ControlsBoldItems : public ::testing::Test {
protected:
    void SetUp() override {
        // A failure here ends SetUp before the handle exists. GoogleTest then skips the test body
        // but still runs TearDown, where deleting the null pointer does nothing.
        ASSERT_TRUE(world.errors.isEmpty()) << world.errors.join(u'\n').toStdString();
        handle = new TBoldReferenceHandle(*world.ocl, &owner);
    }
    void TearDown() override { delete handle; }

    testing::TypoWorld world;
    QObject owner;
    // Deleted in TearDown, before the fixture's members are destroyed, so it goes ahead of the
    // world whose ocl it was given.
    TBoldReferenceHandle* handle = nullptr;
};

TEST_F(ControlsBoldItems, StatusPanelFollowsItsObjectsMemberWithoutARefresh) {
    om::Object* typo = world.AddTypo(QStringLiteral("10"), 1);
    QStatusBar statusBar;
    TdxBoldStatusBarTextPanelStyle panel(&statusBar);
    panel.BoldProperties().Expression = QStringLiteral("'Размер: ' + itemValue");
    panel.SetBoldHandle(handle);
    handle->SetObject(typo);
    DeliverPendingUpdates();
    EXPECT_EQ(panel.text(), QStringLiteral("Размер: 10"));
    EXPECT_EQ(panel.BoldProperties().ContextType(), &typo->classInfo());
    typo->set(u"itemValue", QStringLiteral("12"));
    DeliverPendingUpdates();
    EXPECT_EQ(panel.text(), QStringLiteral("Размер: 12"));
    // A member the expression does not read changes nothing.
    const int updates = panel.Follower().Updates();
    // The update counter is compared rather than the text, because a needless render would produce
    // the same "Размер: 12" and go unnoticed.
    typo->set(u"itemOrder", 5);
    DeliverPendingUpdates();
    EXPECT_EQ(panel.Follower().Updates(), updates);
}

TEST_F(ControlsBoldItems, BarItemCountsAListAndSetsAnUnchangedTextOnlyOnce) {
    TdxBoldBarStatic item(&owner);
    item.BoldProperties().Expression = QStringLiteral("'Найдено объектов: ' + TypoSize.allInstances->size.asString");
    item.SetBoldHandle(handle);
    DeliverPendingUpdates();
    EXPECT_EQ(item.Caption(), QStringLiteral("Найдено объектов: 0"));
    EXPECT_EQ(item.CaptionSets(), 1);
    item.Follower().Apply();
    EXPECT_EQ(item.CaptionSets(), 1) << "an equal text is not set again";
    world.AddTypo(QStringLiteral("A"), 1);
    DeliverPendingUpdates();
    EXPECT_EQ(item.Caption(), QStringLiteral("Найдено объектов: 1"));
    item.Designing = true;
    // Apply has done its work when it returns, so the empty caption can be checked without a turn
    // of the event loop.
    item.Follower().Apply();
    EXPECT_EQ(item.Caption(), QString()) << "a bar being designed shows no text";
}

TEST_F(ControlsBoldItems, ExpressionHandleResultIsFollowedThroughWhatItsExpressionReads) {
    om::Object* a = world.AddTypo(QStringLiteral("A"), 1);
    world.AddTypo(QStringLiteral("B"), 2);
    TBoldExpressionHandle result(*world.ocl, &owner);
    result.SetRootHandle(handle);
    result.SetExpression(QStringLiteral("TypoSize.allInstances->select(itemOrder > 1)"));
    TdxBoldBarStatic item(&owner);
    item.BoldProperties().Expression = QStringLiteral("'Найдено объектов: ' + self->size.asString");
    item.SetBoldHandle(&result);
    DeliverPendingUpdates();
    EXPECT_EQ(item.Caption(), QStringLiteral("Найдено объектов: 1"));
    // The item reads just the size of the handle's result; itemOrder appears in the handle's own
    // expression. With orders 1 and 2 the filter > 1 keeps one object, and once a has 7 it keeps
    // both.
    a->set(u"itemOrder", 7);
    DeliverPendingUpdates();
    EXPECT_EQ(item.Caption(), QStringLiteral("Найдено объектов: 2"));
}

TEST_F(ControlsBoldItems, AnExpressionThatDoesNotFitShowsNothing) {
    TdxBoldBarStatic item(&owner);
    // A caption set beforehand gives the last check its meaning: it shows that the failed
    // expression cleared the text, not that the text was empty from the start.
    item.SetCaption(QStringLiteral("old"));
    item.BoldProperties().Expression = QStringLiteral("noSuchMember");
    item.SetBoldHandle(handle);
    handle->SetObject(world.AddTypo(QStringLiteral("A"), 1));
    DeliverPendingUpdates();
    EXPECT_EQ(item.Caption(), QString());
}

class ControlsSelectedObjects : public ::testing::Test {
protected:
    void SetUp() override {
        model.setColumnCount(1);
        // Rows 0 to 2 point to x and row 3 to y, so several rows stand for one object.
        for (int* o : {&x, &x, &x, &y}) {
            auto* item = new QStandardItem(QStringLiteral("row"));
            item->setData(QVariant::fromValue<void*>(o), ObjectRole);
            model.appendRow(item);
        }
        view.setModel(&model);
        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    QList<void*> Visited() const {
        QList<void*> visited;
        ForEachSelectedGridObject(view, [&](void* o) { visited << o; });
        return visited;
    }
    int x = 1, y = 2;
    QStandardItemModel model;
    QTableView view;
};

TEST_F(ControlsSelectedObjects, ThreeSelectedRowsOfOneObjectCallTheProcedureOnce) {
    for (int row : {0, 1, 2}) view.selectionModel()->select(model.index(row, 0), QItemSelectionModel::Select);
    EXPECT_EQ(Visited(), (QList<void*>{&x}));
    view.selectionModel()->select(model.index(3, 0), QItemSelectionModel::Select);
    EXPECT_EQ(Visited(), (QList<void*>{&x, &y}));
}

TEST_F(ControlsSelectedObjects, WithoutSelectionTheFocusedRowOrNothing) {
    // clear() drops the current index as well as the selection, so there is no focused row to fall
    // back on.
    view.selectionModel()->clear();
    EXPECT_TRUE(Visited().isEmpty());
    // NoUpdate moves the current index without selecting the row.
    view.selectionModel()->setCurrentIndex(model.index(3, 0), QItemSelectionModel::NoUpdate);
    EXPECT_EQ(Visited(), (QList<void*>{&y}));
}

TEST(ControlsBoldHelpers, APopupOfHiddenItemsCountsNothing) {
    QMenu menu;
    QAction* a = menu.addAction(QStringLiteral("a"));
    menu.addSeparator();
    QAction* b = menu.addAction(QStringLiteral("b"));
    // The separator is an action of the menu too, yet the count is 2, not 3.
    EXPECT_EQ(CountVisibleItemLinks(menu), 2);
    a->setVisible(false);
    b->setVisible(false);
    EXPECT_EQ(CountVisibleItemLinks(menu), 0);
}

}  // namespace
}  // namespace materials
