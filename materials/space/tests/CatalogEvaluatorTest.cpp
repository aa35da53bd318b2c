#include "materials/space/tests/SpaceFixture.h"

#include "materials/model/BusinessModel.h"
#include "materials/space/CatalogEvaluator.h"
#include "materials/services/UndoHandler.h"
#include "platform/objectmodel/ocl/RuntimeModel.h"

#include <random>

namespace materials::spacetest {
namespace {

class SpaceEvaluatorTest : public SpaceTest {};

TEST_P(SpaceEvaluatorTest, SelectionOfAnExtentByAValueRunsAsABoundQuery) {
    for (const char* id : {"alpha", "beta", "it's"}) Create(u"UserConfig")->set(u"ID", QString::fromUtf8(id));
    persistence->Save();
    Reopen();
    TCatalogEvaluator ocl(*system, *persistence);
    std::vector<QString> sql;
    persistence->OnStatement = [&](const QString& s) { sql.push_back(s); };
    const om::ocl::Value found = ocl.Evaluate(QStringLiteral("UserConfig.allInstances->select(id='beta')->first"));
    ASSERT_TRUE(found.isObject());
    EXPECT_EQ(om::ocl::RuntimeModel::object(found.toObject())->get(u"ID").toString(), u"beta"_qs);
    EXPECT_EQ(ocl.QueryEvaluations(), 1);
    ASSERT_EQ(sql.size(), 1u);
    EXPECT_FALSE(sql[0].contains(u"beta"_qs));
    EXPECT_FALSE(persistence->ExtentLoaded(Class(u"UserConfig")));
    // A variable holds outside text; it is bound like a literal.
    om::ocl::Variables vars{{QStringLiteral("varKey"), om::ocl::Value(QStringLiteral("it's"))}};
    EXPECT_EQ(ocl.Evaluate(QStringLiteral("UserConfig.allInstances->select(id=varKey)"), {}, vars).count(), 1);
    // Other expressions go to the interpreter, which loads the extent.
    EXPECT_EQ(ocl.Evaluate(QStringLiteral("UserConfig.allInstances->size")).toInteger(), 3);
    EXPECT_TRUE(persistence->ExtentLoaded(Class(u"UserConfig")));
    EXPECT_EQ(ocl.QueryEvaluations(), 2);
}

TEST_P(SpaceEvaluatorTest, LinkObjectsAreReadWithTheirRole) {
    om::Object* sortament = Create(u"Sortament");
    for (int i = 0; i < 2; ++i) sortament->list(u"material").add(Create(u"Material"));
    persistence->Save();
    const qint64 id = sortament->dbId();
    Reopen();
    {
        // The evaluator goes before the system it serves.
        TCatalogEvaluator ocl(*system, *persistence);
        om::Object* loaded = persistence->ObjectsByIds({id}).at(0);
        EXPECT_EQ(ocl.Evaluate(QStringLiteral("SortamentMaterial->size"), om::ocl::RuntimeModel::value(loaded)).toInteger(),
                  2);
    }
    Reopen();
    om::Object* loaded = persistence->ObjectsByIds({id}).at(0);
    persistence->EnsureLinkObjects(*loaded, loaded->memberInfo(u"SortamentMaterial"));
    EXPECT_EQ(loaded->list(u"SortamentMaterial").count(), 2);
}

TEST_P(SpaceEvaluatorTest, LinkObjectsOfAStoredObjectAreFetchedWhenFirstRead) {
    om::Object* material = Create(u"Material");
    for (const char* name : {"first", "second"}) {
        om::Object* substitute = Create(u"Material");
        substitute->set(u"name", QString::fromUtf8(name));
        material->list(u"substitutes").add(substitute);
    }
    persistence->Save();
    const qint64 id = material->dbId();
    // A fresh system, no evaluator, no call before the read: the list comes through the persistence.
    Reopen();
    auto* loaded = static_cast<TMaterial*>(persistence->ObjectsByIds({id}).at(0));
    ASSERT_EQ(loaded->substitutesSubstitution().Count(), 2);
    EXPECT_EQ(loaded->list(u"substitutes").count(), 2);
    std::vector<QString> names;
    for (om::Object* link : loaded->list(u"substitutesSubstitution"))
        names.push_back(link->get(u"substitutes").toObject()->get(u"name").toString());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<QString>{u"first"_qs, u"second"_qs}));
    // Deleting the stored material deletes its stored link objects with it.
    Reopen();
    persistence->ObjectsByIds({id}).at(0)->deleteObject();
    persistence->Save();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BOLD_OBJECT WHERE BOLD_TYPE = %1")
                        .arg(persistence->ClassCode(Class(u"Substitution")))),
              0);
}

// The interpreter of the object system (not only the program's evaluator) reads the database: extents by
// allInstances, and selections by a stored attribute as one bound query, also inside derived members.
TEST_P(SpaceEvaluatorTest, TheRuntimeInterpreterFindsStoredObjects) {
    for (const char* name : {"Сталь 10", "it's", "Сталь 20"}) Create(u"Material")->set(u"name", QString::fromUtf8(name));
    Create(u"UserConfig")->set(u"ID", QStringLiteral("{4DBD5118-AFFD-58BC-B5C8-0015BC48A769}"));
    Create(u"ClassificationDispatcher");
    persistence->Save();
    Reopen();
    om::ocl::RuntimeEvaluator ocl(*system);
    std::vector<QString> sql;
    persistence->OnStatement = [&](const QString& s) { sql.push_back(s); };
    const om::ocl::Variables vars{{QStringLiteral("varArgument"), om::ocl::Value(QStringLiteral("it's"))}};
    const om::ocl::Value found =
        ocl.interpreter().evaluate(QStringLiteral("Material.allInstances->select(name = varArgument)"), {}, vars);
    ASSERT_EQ(found.count(), 1);
    EXPECT_EQ(om::ocl::RuntimeModel::object(found.elements().front().toObject())->get(u"name").toString(), u"it's"_qs);
    ASSERT_EQ(sql.size(), 1u);
    EXPECT_TRUE(sql[0].contains(u"?"_qs));
    EXPECT_FALSE(sql[0].contains(u"it"_qs));
    EXPECT_FALSE(persistence->ExtentLoaded(Class(u"Material")));
    // A derived member with a selection runs its query; the configuration is found without its extent.
    sql.clear();
    om::Object* material = om::ocl::RuntimeModel::object(found.elements().front().toObject());
    om::Object* config = material->get(u"sysConfig").toObject();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(sql.size(), 1u);
    EXPECT_FALSE(persistence->ExtentLoaded(Class(u"UserConfig")));
    // A derived member reading a whole extent loads it.
    om::Object* dispatcher = material->get(u"dispatcher").toObject();
    ASSERT_NE(dispatcher, nullptr);
    EXPECT_FALSE(dispatcher->isNew());
    EXPECT_TRUE(persistence->ExtentLoaded(Class(u"ClassificationDispatcher")));
    // allInstances loads the extent once; later reads are in memory.
    sql.clear();
    EXPECT_EQ(ocl.interpreter().evaluate(QStringLiteral("Material.allInstances->size"), {}).toInteger(), 3);
    EXPECT_TRUE(persistence->ExtentLoaded(Class(u"Material")));
    const size_t loads = sql.size();
    EXPECT_GE(loads, 1u);
    EXPECT_EQ(ocl.interpreter().evaluate(QStringLiteral("Material.allInstances->select(name = 'Сталь 20')->size"), {}).toInteger(), 1);
    EXPECT_EQ(sql.size(), loads);
}

// The chains of parents of stored trees (codifier groups with their full names, material groups with their paths,
// groups of the administration tree) are derived as shared chains and follow moves of subtrees: under a group whose
// own chain was never read nor its row loaded, moves above it, after a save and a reload too.
TEST_P(SpaceEvaluatorTest, ChainsOfParentsOfAStoredTreeAreSharedAndFollowMoves) {
    struct Tree {
        const char16_t* group;
        const char16_t* path;  // the member that joins the names from the top, when the class has one
    };
    for (const Tree& tree : {Tree{u"CodificationGroup", u"fullName"}, Tree{u"MaterialGroup", u"path"},
                             Tree{u"AdmCategoryGroup", nullptr}}) {
        SCOPED_TRACE(QString::fromUtf16(tree.group).toStdString());
        std::unique_ptr<TCatalogEvaluator> ocl;
        std::vector<om::Object*> g;
        std::vector<qint64> ids;
        // A fresh object system over what was stored: nothing read, no row loaded but BOLD_OBJECT's.
        auto reopen = [&] {
            ocl.reset();
            Reopen();
            ocl = std::make_unique<TCatalogEvaluator>(*system, *persistence);
            g = persistence->ObjectsByIds(ids);
        };
        reopen();
        auto make = [&](const char* name, om::Object* parent) {
            om::Object* group = Create(tree.group);
            group->set(u"name", QString::fromUtf8(name));
            if (parent) group->set(u"partOf", parent);
            return group;
        };
        om::Object* top = make("top", nullptr);
        om::Object* middle = make("middle", top);
        om::Object* leaf = make("leaf", middle);
        om::Object* below = make("below", leaf);
        const std::vector<om::Object*> made{top, middle, leaf, below, make("other", nullptr), make("far", nullptr),
                                            make("farther", nullptr)};
        persistence->Save();
        for (om::Object* group : made) ids.push_back(group->dbId());
        enum { Top, Middle, Leaf, Below, Other, Far, Farther };
        reopen();
        ASSERT_EQ(g.size(), ids.size());
        auto names = [](om::Object* o) {
            QStringList out;
            for (om::Object* p : o->list(u"allParents").items()) out << p->get(u"name").toString();
            return out.join(u'/').toStdString();
        };
        auto move = [&](int group, int under) {
            g[size_t(group)]->set(u"partOf", under < 0 ? nullptr : g[size_t(under)]);
        };
        auto check = [&](const char* chain, const char* path) {
            EXPECT_EQ(names(g[Below]), chain);
            EXPECT_NE(g[Below]->list(u"allParents").sharedChain(), nullptr) << "derived as a shared chain";
            if (tree.path) { EXPECT_EQ(g[Below]->get(tree.path).toString().replace(u'\\', u'/').toStdString(), path); }
        };
        check("leaf/middle/top", "top/middle/leaf/below");
        // Under a group whose chain was never read and whose row was never loaded.
        move(Middle, Other);
        check("leaf/middle/other", "other/middle/leaf/below");
        EXPECT_EQ(names(g[Leaf]), "middle/other");
        // The group it went under moves in turn, under another never read; then the top of the new chain.
        move(Other, Far);
        check("leaf/middle/other/far", "far/other/middle/leaf/below");
        move(Far, Farther);
        check("leaf/middle/other/far/farther", "farther/far/other/middle/leaf/below");
        // Out of the tree and back under a group read before.
        move(Leaf, -1);
        check("leaf", "leaf/below");
        move(Leaf, Top);
        check("leaf/top", "top/leaf/below");
        persistence->Save();
        // What was stored comes back, and moves right after the reload are followed.
        reopen();
        check("leaf/top", "top/leaf/below");
        EXPECT_EQ(names(g[Middle]), "other/far/farther");
        move(Top, Farther);
        check("leaf/top/farther", "farther/top/leaf/below");
        move(Top, Middle);
        check("leaf/top/middle/other/far/farther", "farther/far/other/middle/top/leaf/below");
        persistence->Save();
        // A fresh load where nothing above was read before the moves.
        reopen();
        move(Top, Far);
        check("leaf/top/far/farther", "farther/far/top/leaf/below");
        move(Far, -1);
        check("leaf/top/far", "far/top/leaf/below");
        EXPECT_EQ(names(g[Other]), "far");
        move(Far, Farther);
        check("leaf/top/far/farther", "farther/far/top/leaf/below");
        EXPECT_EQ(names(g[Middle]), "other/far/farther");
        ocl.reset();
    }
}

// Random moves, renames, new groups, deletions and their undo, cycles made and undone, saves and reloads: after
// every step some chains of parents (and paths) are read, before the walk, and compared with a walk up the links.
TEST_P(SpaceEvaluatorTest, RandomTreeEditsKeepChainsOfParentsFresh) {
    for (const char16_t* cls : {u"MaterialGroup", u"AdmCategoryGroup"}) {
        SCOPED_TRACE(QString::fromUtf16(cls).toStdString());
        const bool hasPath = QStringView(cls) == u"MaterialGroup";
        Reopen();
        std::vector<qint64> ids;
        {
            std::vector<om::Object*> made;
            for (int i = 0; i < 12; ++i) {
                made.push_back(Create(cls));
                made.back()->set(u"name", QStringLiteral("g%1").arg(i));
                if (i > 0 && i % 3 != 0) made.back()->set(u"partOf", made[size_t(i - 1)]);
            }
            persistence->Save();
            for (om::Object* g : made) ids.push_back(g->dbId());
        }
        std::unique_ptr<TCatalogEvaluator> ocl;
        std::unique_ptr<TBoldUndoHandler> undo;
        std::vector<om::Object*> g;
        auto reopen = [&] {
            undo.reset();
            ocl.reset();
            Reopen();
            ocl = std::make_unique<TCatalogEvaluator>(*system, *persistence);
            undo = std::make_unique<TBoldUndoHandler>(*system);
            undo->SetEnabled(true);
            g = persistence->ObjectsByIds(ids);
        };
        reopen();
        std::mt19937 rnd(unsigned(7 + qEnvironmentVariableIntValue("SUITE_CHAIN_TEST_SEED")));
        auto pick = [&](size_t n) { return size_t(rnd() % n); };
        auto walk = [](om::Object* o) {
            QStringList out;
            for (om::Object* p = o->get(u"partOf").toObject(); p; p = p->get(u"partOf").toObject())
                out << p->get(u"name").toString();
            return out.join(u'/').toStdString();
        };
        auto walkPath = [](om::Object* o) {
            QStringList out;
            for (om::Object* p = o; p; p = p->get(u"partOf").toObject()) out.prepend(p->get(u"name").toString());
            return out.join(u'/').toStdString();
        };
        auto chain = [](om::Object* o) {
            QStringList out;
            for (om::Object* p : o->list(u"allParents").items()) out << p->get(u"name").toString();
            return out.join(u'/').toStdString();
        };
        auto check = [&](om::Object* o, int step) {
            if (o->isDeleted()) return;
            // The chain first: the walk would load the rows above outside any derivation.
            const std::string derived = chain(o);
            const std::string path = hasPath ? o->get(u"path").toString().replace(u'\\', u'/').toStdString() : std::string();
            EXPECT_EQ(derived, walk(o)) << "step " << step << " " << o->get(u"name").toString().toStdString();
            if (hasPath) { EXPECT_EQ(path, walkPath(o)) << "step " << step; }
        };
        auto inSubtree = [](om::Object* candidate, om::Object* root) {
            for (om::Object* p = candidate; p; p = p->get(u"partOf").toObject())
                if (p == root) return true;
            return false;
        };
        int renames = 0;
        // Objects a save frees (deleted, or made and undone) leave the test's list first.
        auto prune = [&] { std::erase_if(g, [](om::Object* x) { return x->isDeleted(); }); };
        for (int step = 0; step < 300 && !HasFailure(); ++step) {
            undo->SetCheckPoint();
            const int what = int(pick(12));
            om::Object* o = g[pick(g.size())];
            if (o->isDeleted()) continue;
            if (what < 5) {
                om::Object* under = pick(4) == 0 ? nullptr : g[pick(g.size())];
                if (under && (under->isDeleted() || inSubtree(under, o))) continue;
                o->set(u"partOf", under);
            } else if (what == 5) {
                o->set(u"name", QStringLiteral("r%1").arg(++renames));
            } else if (what == 6) {
                undo->UndoLatest();
                if (undo->UndoCount() > 0) undo->UndoLatest();
            } else if (what == 7) {
                std::vector<om::Object*> alive;
                for (om::Object* x : g)
                    if (!x->isDeleted()) alive.push_back(x);
                o->deleteObject();
                undo->UndoLatest();
                for (om::Object* x : alive) ASSERT_FALSE(x->isDeleted()) << "undo of a deletion, step " << step;
            } else if (what == 8) {
                prune();
                persistence->Save();
                undo->ClearAllUndoBlocks();
            } else if (what == 9) {
                prune();
                persistence->Save();
                ids.clear();
                for (om::Object* x : g) ids.push_back(x->dbId());
                reopen();
            } else if (what == 10) {
                om::Object* made = Create(cls);
                made->set(u"name", QStringLiteral("n%1").arg(step));
                made->set(u"partOf", o);
                g.push_back(made);
                undo->SetCheckPoint();
            } else {
                // A cycle is refused when read, and the tree reads well once it is undone.
                om::Object* below = o;
                while (!below->list(u"parts").items().empty()) below = below->list(u"parts").items().front();
                if (below == o) continue;
                o->set(u"partOf", below);
                EXPECT_THROW(below->list(u"allParents").items(), om::Error) << "step " << step;
                undo->UndoLatest();
            }
            for (int k = 0; k < 3; ++k) check(g[pick(g.size())], step);
        }
        for (om::Object* o : g) check(o, -1);
        undo.reset();
        ocl.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Space, SpaceEvaluatorTest, ::testing::ValuesIn(SpaceKinds()), SpaceKindName);

}  // namespace
}  // namespace materials::spacetest
