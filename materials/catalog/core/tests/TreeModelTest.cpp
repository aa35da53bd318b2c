/*
 * Checks how the catalog tree loads its lists on demand, orders and locates its nodes, and follows
 * changes of the objects. The tests put objects into the fixture's space first and then construct
 * a TCatalogTreeModel over it with one tree description, so the root list can be read at once. A
 * deeper list has no rows until EnsureChildren or Locate has loaded it. When objects change under
 * a living model, ApplyPendingChanges is called before the rows are read again.
 */
#include "materials/catalog/core/CatalogTreeModel.h"
#include "materials/catalog/core/DemoCatalog.h"
#include "materials/catalog/core/tests/CatalogFixture.h"

#include <QCoreApplication>

namespace materials::catalogtest {

class CatalogTreeModelTest : public CatalogFixture {};

TEST_F(CatalogTreeModelTest, GroupsListSubgroupsThenLeavesByName) {
    om::Object* steels = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"));
    Group(QStringLiteral("MaterialGroup"), QStringLiteral("Алюминий"));
    om::Object* sub = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Качественные"), steels);
    Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 45"), steels);
    Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20"), steels);
    Q_UNUSED(sub);
    TCatalogTreeModel tree(*space, MaterialTreeDescription());
    ASSERT_EQ(tree.rowCount(), 2);
    // Made second but listed first: the order comes from the names, not from the creation.
    EXPECT_EQ(tree.TextAt(tree.index(0, 0)), QStringLiteral("Алюминий"));
    const QModelIndex s = tree.index(1, 0);
    // hasChildren has to be true while rowCount is still 0: a view draws the expander from it, and
    // the list behind it is loaded later.
    EXPECT_TRUE(tree.hasChildren(s));
    EXPECT_EQ(tree.rowCount(s), 0);  // not expanded yet
    tree.EnsureChildren(s);
    ASSERT_EQ(tree.rowCount(s), 3);
    EXPECT_EQ(tree.TextAt(tree.index(0, 0, s)), QStringLiteral("Качественные"));
    // Сталь 20 was made after Сталь 45 and still precedes it; both come after the subgroup.
    EXPECT_EQ(tree.TextAt(tree.index(1, 0, s)), QStringLiteral("Сталь 20"));
    EXPECT_EQ(tree.PathOf(tree.index(2, 0, s)), QStringLiteral("Стали\\Сталь 45"));
}

TEST_F(CatalogTreeModelTest, ChangesUpdateOnlyTheListThatReadThem) {
    om::Object* steels = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"));
    om::Object* a = Leaf(QStringLiteral("Material"), QStringLiteral("Б"), steels);
    TCatalogTreeModel tree(*space, MaterialTreeDescription());
    const QModelIndex s = tree.index(0, 0);
    tree.EnsureChildren(s);
    int inserted = 0, removed = 0, resets = 0;
    QObject::connect(&tree, &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
    QObject::connect(&tree, &QAbstractItemModel::rowsRemoved, [&] { ++removed; });
    QObject::connect(&tree, &QAbstractItemModel::modelReset, [&] { ++resets; });
    // А sorts before the existing Б, so the new row goes in at 0 rather than at the end.
    Leaf(QStringLiteral("Material"), QStringLiteral("А"), steels);
    tree.ApplyPendingChanges();
    ASSERT_EQ(tree.rowCount(s), 2);
    EXPECT_EQ(tree.TextAt(tree.index(0, 0, s)), QStringLiteral("А"));
    a->deleteObject();
    tree.ApplyPendingChanges();
    EXPECT_EQ(tree.rowCount(s), 1);
    // The counters count signals: one insertion and one removal. A reset would invalidate the
    // indexes a view holds, and with them its expanded nodes and selection.
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(resets, 0);
}

TEST_F(CatalogTreeModelTest, LocateExpandsAlongTheGroupPath) {
    om::Object* g = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"));
    om::Object* sub = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Качественные"), g);
    om::Object* m = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20"), sub);
    TCatalogTreeModel tree(*space, MaterialTreeDescription());
    // Nothing was expanded beforehand, so Locate itself has to load the lists of Стали and
    // Качественные to reach the leaf.
    const QModelIndex at = tree.Locate(m);
    ASSERT_TRUE(at.isValid());
    EXPECT_EQ(tree.ObjectAt(at), m);
    EXPECT_EQ(tree.ObjectAt(tree.RootOf(at)), g);
}

// An element whose group path the tree does not show (a sortament's material link has no group) is found where the
// tree shows it.
TEST_F(CatalogTreeModelTest, LocateFindsAnElementOffItsPathAmongTheShownNodes) {
    om::Object* bars = Group(QStringLiteral("SortamentGroup"), QStringLiteral("Прокат"));
    om::Object* round = Leaf(QStringLiteral("Sortament"), QStringLiteral("Круг"), bars);
    om::Object* steels = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"));
    om::Object* link = Pair(round, Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20"), steels));
    TCatalogTreeModel tree(*space, SortamentTreeDescription());
    EXPECT_FALSE(tree.Locate(link).isValid()) << "not shown until its sortament is";
    const QModelIndex sortament = tree.Locate(round);
    ASSERT_TRUE(sortament.isValid());
    // Loading this list makes the link a shown node, which the next Locate can then find.
    tree.EnsureChildren(sortament);
    const QModelIndex at = tree.Locate(link);
    ASSERT_TRUE(at.isValid());
    EXPECT_EQ(tree.ObjectAt(at), link);
    EXPECT_EQ(at.parent(), sortament);
}

TEST_F(CatalogTreeModelTest, DemoCatalogFillsEveryTree) {
    const TDemoCatalogCounts counts = LoadDemoCatalog(*space);
    EXPECT_EQ(counts.Materials, 16);
    EXPECT_GT(counts.Instances, 30);
    for (const TTreeDescription& d : {MaterialTreeDescription(), SortamentTreeDescription(), ShapeTreeDescription(),
                                      ProcessingTreeDescription(), GostTreeDescription()}) {
        TCatalogTreeModel tree(*space, d);
        // The name in the message tells which tree came out empty.
        EXPECT_GT(tree.rowCount(), 0) << d.Name.toStdString();
    }
}

}  // namespace materials::catalogtest

namespace materials::catalogtest {

TEST_F(CatalogTreeModelTest, OnlyExpandedNodesEvaluateTheirChildren) {
    for (int g = 0; g < 20; ++g) {
        // The number is padded to two digits (3 gives "Группа 03"), so the order by text is also
        // the order by number.
        om::Object* group = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Группа %1").arg(g, 2, 10, QLatin1Char('0')));
        for (int m = 0; m < 10; ++m) Leaf(QStringLiteral("Material"), QStringLiteral("Материал %1").arg(m), group);
    }
    TCatalogTreeModel tree(*space, MaterialTreeDescription());
    ASSERT_EQ(tree.rowCount(), 20);
    EXPECT_EQ(tree.LoadedNodeCount(), 1);  // the root list only
    // One of the 20 groups is expanded: 10 of the 200 leaves get rows, and the count of loaded
    // nodes goes from 1 to 2.
    tree.EnsureChildren(tree.index(3, 0));
    EXPECT_EQ(tree.rowCount(tree.index(3, 0)), 10);
    EXPECT_EQ(tree.LoadedNodeCount(), 2);
}

}  // namespace materials::catalogtest
