/*
 * Checks two loaders over a catalog database: the walk from a parent, or from the top, down
 * through groups and leaves, and the resolving of id lists to objects in blocks. Each test fills
 * the tables first and then collects the SQL text through the persistence's OnStatement hook, so
 * that the number and shape of the statements are checked along with the objects found. The
 * fixture's parameter runs each test on SQLite and on PostgreSQL.
 */
#include "materials/space/tests/SpaceFixture.h"

#include "materials/foundation/ProgressIndicator.h"
#include "materials/space/ObjectSpaceTools.h"
#include "materials/sql/CatalogDatabase.h"

namespace materials::spacetest {
namespace {

class SpaceToolsTest : public SpaceTest {
protected:
    // A top group with a subgroup, a material in each and one material of no group.
    void MakeTree() {
        top = Create(u"MaterialGroup");
        top->set(u"name", QStringLiteral("top"));
        sub = Create(u"MaterialGroup");
        sub->set(u"name", QStringLiteral("sub"));
        sub->set(u"partOf", top);
        om::Object* m1 = Create(u"Material");
        m1->set(u"name", QStringLiteral("m-top"));
        m1->set(u"partOf", top);
        om::Object* m2 = Create(u"Material");
        m2->set(u"name", QStringLiteral("m-sub"));
        m2->set(u"partOf", sub);
        // With no partOf set, this one is found only by a search for objects without a parent.
        Create(u"Material")->set(u"name", QStringLiteral("m-orphan"));
        persistence->Save();
    }
    om::Object* top = nullptr;
    om::Object* sub = nullptr;
};

QStringList Names(const std::vector<om::Object*>& objects) {
    QStringList names;
    for (om::Object* o : objects) names << o->get(u"name").toString();
    return names;
}

TEST_P(SpaceToolsTest, ChildrenWithoutParentAreTheTopLevelLevelByLevel) {
    MakeTree();
    // Drops the object system the tree was made in, so the walk has to read the database; top and
    // sub belong to the old system and must not be used from here on.
    Reopen();
    std::vector<QString> sql;
    persistence->OnStatement = [&](const QString& s) { sql.push_back(s); };
    TAbsTreeManager tree(persistence.get());
    std::vector<om::Object*> found;
    // A null parent asks for the objects stored with PARTOF -1, here top and m-orphan; the true
    // makes the walk go on into the subgroups.
    tree.FetchChildren(Class(u"MaterialGroup"), Class(u"Material"), ffGroups | ffLeaves, true, nullptr, found);
    // Groups of this level, then the deeper levels, then the leaves of this level.
    EXPECT_EQ(Names(found), (QStringList{"top", "sub", "m-sub", "m-top", "m-orphan"}));
    ASSERT_FALSE(sql.empty());
    EXPECT_TRUE(sql[0].contains(u"PARTOF=-1"_qs)) << sql[0].toStdString();
    EXPECT_TRUE(std::any_of(sql.begin(), sql.end(), [](const QString& s) { return s.contains(u"PARTOF IN ("_qs); }));
    // One statement per level and class, not one per object.
    EXPECT_LE(sql.size(), 6u);
    sql.clear();
    std::vector<om::Object*> leaves;
    om::Object* topLoaded = found[0];
    // The predicate keeps the leaves it returns true for. Below top lie m-top, which it turns
    // down, and m-sub; m-orphan is outside the subtree.
    tree.FetchLeaves(Class(u"MaterialGroup"), Class(u"Material"),
                     [](om::Object* o) { return o->get(u"name").toString() != u"m-top"; }, topLoaded, leaves);
    EXPECT_EQ(Names(leaves), QStringList{"m-sub"});
    EXPECT_EQ(&tree.GetGroupClass(Class(u"GOST_TU")), &Class(u"GostGroup"));
    EXPECT_EQ(&tree.GetGroupClass(Class(u"Material")), &Class(u"MaterialGroup"));
    // A class without a group class of its own is given back itself.
    EXPECT_EQ(&tree.GetGroupClass(Class(u"Supplier")), &Class(u"Supplier"));
}

TEST_P(SpaceToolsTest, IdListsResolveOneStatementPerBlockWithProgress) {
    {
        TSqlTransaction transaction(database);
        const int code = persistence->ClassCode(Class(u"Material"));
        // Plain SQL fixes the ids at 1 to 520, which the id list below relies on.
        for (int i = 1; i <= 520; ++i) {
            ExecuteStatement(database, QStringLiteral("INSERT INTO BOLD_OBJECT (BOLD_ID, BOLD_TYPE) VALUES (?, ?)"), {i, code});
            ExecuteStatement(database,
                             QStringLiteral("INSERT INTO MATERIAL (BOLD_ID, BOLD_TYPE, NAME, PARTOF, GOST_MAT) "
                                            "VALUES (?, ?, ?, -1, -1)"),
                             {i, code, QStringLiteral("m%1").arg(i)});
        }
        transaction.Commit();
    }
    std::vector<qint64> ids;
    for (int i = 1; i <= 520; ++i) ids.push_back(i);
    ids[7] = 999999;  // not a row of the table: left out
    TCustomProgressIndicator indicator;
    std::vector<int> positions;
    indicator.SetHandler(false, [&](TProgressCode code, int value, const QString&) {
        if (code == pcPosition) positions.push_back(value);
        return true;
    });
    std::vector<QString> sql;
    persistence->OnStatement = [&](const QString& s) { sql.push_back(s); };
    TOSFetcher fetcher(persistence.get());
    std::vector<om::Object*> result;
    EXPECT_TRUE(fetcher.FetchByIds(QStringLiteral("MATERIAL"), result, QStringLiteral("Материалы"), &indicator, ids));
    // Blocks of 250 split the 520 ids into 250, 250 and 20, hence three statements. The positions
    // count ids handled, not objects found: the last is 520 although one id has no row and the
    // result holds 519.
    EXPECT_EQ(sql.size(), 3u);
    EXPECT_EQ(result.size(), 519u);
    ASSERT_GE(positions.size(), 3u);
    EXPECT_EQ(std::vector<int>(positions.begin(), positions.begin() + 3), (std::vector<int>{250, 500, 520}));
    // The table name becomes part of the statement's text, so anything but a plain name is refused
    // with an exception.
    EXPECT_THROW(fetcher.FetchByIds(QStringLiteral("MATERIAL; DROP TABLE X"), result, {}, nullptr, ids), EMaterialsError);

    // Stopping the progress: False, the blocks done stay loaded.
    indicator.SetHandler(false, [](TProgressCode code, int value, const QString&) { return code != pcPosition || value == 0; });
    // The handler answers false at the first position above 0, which ends the fetch after its
    // first block; result[0] lies in that block, so its name is loaded.
    EXPECT_FALSE(fetcher.FetchList(result, &indicator, QStringLiteral("Загрузка")));
    EXPECT_NE(result[0]->memberState(result[0]->memberInfo(u"name").index), om::PersistenceState::Invalid);
}

INSTANTIATE_TEST_SUITE_P(Space, SpaceToolsTest, ::testing::ValuesIn(SpaceKinds()), SpaceKindName);

}  // namespace
}  // namespace materials::spacetest
