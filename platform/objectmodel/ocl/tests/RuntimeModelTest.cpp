// The interpreter over the object-model runtime, with the business model's own description: every
// expression-derived member parses and evaluates, and the derived values follow changes.
#include "platform/objectmodel/ocl/ObjectLookup.h"
#include "platform/objectmodel/ocl/RuntimeModel.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <stdexcept>

#include <gtest/gtest.h>

namespace om::ocl {
namespace {

QString BusinessModelDescription() {
    QFile f(QStringLiteral(SUITE_SOURCE_DIR "/materials/model/BusinessClasses.model"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class OclRuntimeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The description is part of the source tree: without it these tests cannot pass.
        const QString description = BusinessModelDescription();
        ASSERT_FALSE(description.isEmpty()) << "business model description not found in " SUITE_SOURCE_DIR;
        auto types = om::TypeSystem::build(description);
        ASSERT_TRUE(types->errors().isEmpty()) << types->errors().join(u'\n').toStdString();
        system = std::make_unique<om::System>(types);
        ocl = std::make_unique<RuntimeEvaluator>(*system);
    }
    void TearDown() override {
        if (!system) return;
        // Unsaved objects are marked saved before the system goes, so that its teardown frees each object
        // once (it also frees unsaved objects from its list of changed ones).
        qint64 id = 1000000;
        for (om::Object* o : system->dirtyObjects())
            if (!o->isDeleted()) system->markSaved(o, ++id);
        ocl.reset();
        system.reset();
    }
    om::Object* create(const char* cls) { return system->create(QString::fromLatin1(cls)); }
    Value eval(const char* text, om::Object* self, const Variables& vars = {}) {
        return ocl->interpreter().evaluate(QString::fromUtf8(text), RuntimeModel::value(self), vars);
    }

    std::unique_ptr<om::System> system;
    std::unique_ptr<RuntimeEvaluator> ocl;
};

TEST_F(OclRuntimeFixture, EveryDerivationOfTheModelParses) {
    EXPECT_TRUE(ocl->checkExpressions().isEmpty()) << ocl->checkExpressions().join(u'\n').toStdString();
    int expressions = 0;
    for (const auto& cls : system->typeSystem().classes())
        for (const auto& m : cls->ownMembers) expressions += m->derivation == om::DerivationKind::Expression;
    // 234 derivations, less the derived roles that are not navigable and so are no members.
    EXPECT_GE(expressions, 230);
}

TEST_F(OclRuntimeFixture, EveryDerivedMemberEvaluatesOnANewObjectOfEveryClass) {
    QStringList failures;
    int evaluated = 0;
    for (const auto& cls : system->typeSystem().classes()) {
        if (cls->abstract) continue;
        om::Object* o = system->create(*cls);
        for (const om::MemberInfo* m : cls->members) {
            if (m->derivation != om::DerivationKind::Expression) continue;
            try {
                if (m->isMulti()) o->list(m->index).items();
                else o->get(m->index);
                ++evaluated;
            } catch (const std::exception& e) {
                failures << QStringLiteral("%1.%2: %3").arg(cls->name, m->name, QString::fromUtf8(e.what()));
            }
        }
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
    EXPECT_GT(evaluated, 234);
}

// The expressions of the windows, requests and services (placeholders filled with samples) each evaluate
// on a new object of some class of the model, with their variables nil: every name they use resolves.
TEST_F(OclRuntimeFixture, EveryExpressionOfWindowsAndRequestsEvaluatesOnSomeClass) {
    std::vector<om::Object*> objects;
    for (const auto& cls : system->typeSystem().classes())
        if (!cls->abstract) objects.push_back(system->create(*cls));
    QFile f(QStringLiteral(SUITE_TEST_DATA_DIR "/tests/data/quoted.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    static const QRegularExpression variable(QStringLiteral(R"(\b(var\w+|currentAdmCategory)\b)"));
    int evaluated = 0;
    while (!in.atEnd()) {
        QString text = in.readLine();
        if (text.isEmpty() || text.startsWith(u'#')) continue;
        text.replace(QStringLiteral("\\r"), QStringLiteral("\n"));
        Variables vars;
        for (auto it = variable.globalMatch(text); it.hasNext();) vars.set(it.next().captured(1), Value());
        QString lastError;
        bool done = false;
        for (om::Object* o : objects) {
            try {
                ocl->interpreter().evaluate(text, RuntimeModel::value(o), vars);
                done = true;
                break;
            } catch (const Error& e) {
                lastError = e.message();
            }
        }
        EXPECT_TRUE(done) << lastError.toStdString();
        evaluated += done;
    }
    EXPECT_GT(evaluated, 400);
}

TEST_F(OclRuntimeFixture, NameAndDocumentFollowsTheDocument) {
    om::Object* doc = create("GOST");
    doc->set(u"name", om::Value("ГОСТ 1050-88"));
    om::Object* placement = create("GOST_Mat");
    placement->set(u"gost", om::Value(doc));
    om::Object* steel = create("Material");
    steel->set(u"name", om::Value("Сталь 20"));
    steel->set(u"gost_Mat", om::Value(placement));
    EXPECT_EQ(steel->get(u"nameAndDocument").toString(), QStringLiteral("Сталь 20 ГОСТ 1050-88"));
    const int evaluations = ocl->evaluations();
    EXPECT_EQ(steel->get(u"nameAndDocument").toString(), QStringLiteral("Сталь 20 ГОСТ 1050-88"));
    create("GOST")->set(u"name", om::Value("ГОСТ 380-2005"));
    steel->set(u"code", om::Value("20"));
    EXPECT_EQ(steel->get(u"nameAndDocument").toString(), QStringLiteral("Сталь 20 ГОСТ 1050-88"));
    EXPECT_EQ(ocl->evaluations(), evaluations);
    doc->set(u"name", om::Value("ГОСТ 1050-2013"));
    EXPECT_EQ(steel->get(u"nameAndDocument").toString(), QStringLiteral("Сталь 20 ГОСТ 1050-2013"));
    steel->set(u"gost_Mat", om::Value(static_cast<om::Object*>(nullptr)));
    EXPECT_EQ(steel->get(u"nameAndDocument").toString(), QStringLiteral("Сталь 20"));
    steel->set(u"name", om::Value(QString()));
    EXPECT_EQ(steel->get(u"nameAndDocument").toString(), QString());
}

TEST_F(OclRuntimeFixture, TreePathsAndDisplayNames) {
    om::Object* top = create("MaterialGroup");
    top->set(u"name", om::Value("Металлы"));
    om::Object* steel = create("Material");
    steel->set(u"name", om::Value("Сталь"));
    steel->set(u"partOf", om::Value(top));
    EXPECT_EQ(steel->get(u"path").toString(), QStringLiteral("Металлы\\Сталь"));
    EXPECT_EQ(steel->get(u"level").toInt(), 1);
    EXPECT_EQ(steel->get(u"pathDelimited").toString(), QStringLiteral("Металлы\\ Сталь"));
    EXPECT_EQ(eval("parts->size", top), Value(1));
    EXPECT_EQ(steel->get(u"displayName").toString(), QStringLiteral("Материал"));
    EXPECT_EQ(create("UserConfig")->get(u"displayName").toString(), QStringLiteral("UserConfig.displayName"));
}

TEST_F(OclRuntimeFixture, SimpleLocationOfASortamentInstance) {
    om::Object* sortament = create("Sortament");
    sortament->set(u"objectID", om::Value("VS"));
    om::Object* material = create("Material");
    material->set(u"objectID", om::Value("VM"));
    om::Object* link = create("SortamentMaterial");
    link->set(u"sortament", om::Value(sortament));
    link->set(u"material", om::Value(material));
    om::Object* instance = create("SortamentEx");
    instance->set(u"objectID", om::Value("VX"));
    instance->set(u"sortamentMaterial", om::Value(link));
    EXPECT_EQ(instance->get(u"simpleLocation").toString(), QStringLiteral("6;Sortament:VS;Material:VM^SortamentEx:VX"));
}

TEST_F(OclRuntimeFixture, NewObjectsStatesAndLookups) {
    om::Object* fresh = create("Material");
    EXPECT_EQ(eval("persistenceState", fresh).toText(), QStringLiteral("bvpsModified"));
    EXPECT_EQ(eval("boldObjectIsNew", fresh), Value(true));
    EXPECT_EQ(eval("selfObj", fresh), Value(qint64(fresh->serial())));
    fresh->set(u"objectID", om::Value("V00000000000000000000000000000042"));
    EXPECT_EQ(FindObjectByKey(ocl->interpreter(), "Material", "V00000000000000000000000000000042"), RuntimeModel::ref(fresh));
    EXPECT_EQ(FindObjectByKey(ocl->interpreter(), "Material", fresh->locatorKey()), RuntimeModel::ref(fresh));
    EXPECT_FALSE(FindObjectByKey(ocl->interpreter(), "Nothing", fresh->locatorKey()));
    om::Object* stored = system->loadObject(*system->typeSystem().classInfo(u"Material"), 12);
    EXPECT_EQ(FindObjectByKey(ocl->interpreter(), "Material", "P12"), RuntimeModel::ref(stored));
    EXPECT_FALSE(FindObjectByKey(ocl->interpreter(), "AnyClass", "P12"));
    EXPECT_EQ(eval("persistenceState", stored).toText(), QStringLiteral("bvpsCurrent"));
    EXPECT_EQ(eval("innerBoldID", stored), Value(12));
    EXPECT_FALSE(FindObjectByKey(ocl->interpreter(), "Material", "Mx"));
    EXPECT_FALSE(FindObjectByKey(ocl->interpreter(), "Material", "P12x"));
    EXPECT_FALSE(FindObjectByKey(ocl->interpreter(), "Material", "V0000000000000000000000000000004'"));
    const ObjectRef app = GetCoatingExtApp(ocl->interpreter());
    EXPECT_EQ(RuntimeModel::object(app)->get(u"name").toString(), QStringLiteral("extAppCoating"));
    EXPECT_EQ(GetCoatingExtApp(ocl->interpreter()), app);
}

// A database stand-in holding three user configurations: it counts extent loads and attribute queries, and
// answers a query by the stored rows that match, corrected by what memory holds.
struct StoredConfigurations : om::PersistenceController {
    om::System* system = nullptr;
    std::vector<std::pair<qint64, QString>> rows{{1, "a"}, {2, "b"}, {3, "c"}};
    int extentLoads = 0;
    std::vector<QString> queries;

    const om::ClassInfo& configClass() const { return *system->typeSystem().classInfo(u"UserConfig"); }
    void load(const std::pair<qint64, QString>& row) {
        om::Object* o = system->loadObject(configClass(), row.first);
        const om::MemberInfo& id = o->memberInfo(u"ID");
        if (o->memberState(id.index) == om::PersistenceState::Invalid) system->setLoadedValue(o, id, om::Value(row.second));
    }
    void fetchMember(om::Object& o, const om::MemberInfo& m) override {
        if (m.isMulti()) system->setLoadedLinks(&o, m, {});
        else system->setLoadedValue(&o, m, om::Value());
    }
    void loadExtent(const om::ClassInfo& cls) override {
        if (!configClass().isA(&cls) && !cls.isA(&configClass())) return;
        ++extentLoads;
        for (const auto& row : rows) load(row);
    }
    bool queriesAttribute(const om::ClassInfo&, const om::MemberInfo& m) const override { return m.name == u"ID"; }
    std::vector<om::Object*> findByAttribute(const om::ClassInfo& cls, const om::MemberInfo& m,
                                             const om::Value& value) override {
        queries.push_back(value.toString());
        for (const auto& row : rows)
            if (row.second == value.toString()) load(row);
        std::vector<om::Object*> found;
        for (om::Object* o : system->allInstances(cls))
            if (system->heldValue(o, m).toString() == value.toString()) found.push_back(o);
        return found;
    }
};

TEST_F(OclRuntimeFixture, SelectionsByAStoredAttributeRunAsQueriesOfThePersistence) {
    StoredConfigurations store;
    store.system = system.get();
    system->setPersistence(&store);
    const QString sysId = QStringLiteral("{4DBD5118-AFFD-58BC-B5C8-0015BC48A769}");
    // A variable, a literal inside a larger expression: each one query with the value, no extent loaded.
    Value found = eval("UserConfig.allInstances->select(id = varArgument)", nullptr, {{"varArgument", Value("b")}});
    ASSERT_EQ(found.count(), 1);
    EXPECT_EQ(RuntimeModel::object(found.elements().front().toObject())->dbId(), 2);
    EXPECT_EQ(eval("if true then UserConfig.allInstances->select(c | c.ID = 'zz')->size else 0 endif", nullptr), Value(0));
    EXPECT_EQ(store.queries, (std::vector<QString>{"b", "zz"}));
    // A derived member: the query finds nothing stored; the configuration changed in memory to match makes the
    // member stale, and it derives again.
    om::Object* root = create("Material");
    EXPECT_TRUE(root->get(u"sysConfig").isNull());
    EXPECT_EQ(store.queries.back(), sysId);
    om::Object* b = system->objectByDbId(2);
    b->set(u"ID", om::Value(sysId));
    EXPECT_EQ(root->get(u"sysConfig").toObject(), b);
    EXPECT_EQ(store.extentLoads, 0);
    EXPECT_EQ(store.queries.size(), 4u);
    // A value of another kind than the attribute's, or a comparison of another form, is evaluated as written:
    // the extent comes from the persistence.
    EXPECT_EQ(eval("UserConfig.allInstances->select(id = 1)->size", nullptr), Value(0));
    EXPECT_EQ(store.extentLoads, 1);
    EXPECT_EQ(eval("UserConfig.allInstances->select(id <> 'a')->size", nullptr), Value(2));
    EXPECT_EQ(store.queries.size(), 4u);
    system->setPersistence(nullptr);
}

// A database another program holds: every read fails, as a locked file fails after its wait.
struct UnreadableCatalog : om::PersistenceController {
    om::System* system = nullptr;
    int reads = 0;
    [[noreturn]] void fail() {
        ++reads;
        throw std::runtime_error("database is locked");
    }
    void fetchMember(om::Object&, const om::MemberInfo&) override { fail(); }
    void loadExtent(const om::ClassInfo&) override { fail(); }
    bool queriesAttribute(const om::ClassInfo&, const om::MemberInfo& m) const override { return m.name == u"objectID"; }
    std::vector<om::Object*> findByAttribute(const om::ClassInfo&, const om::MemberInfo&, const om::Value&) override {
        fail();
    }
};

// A lookup whose query failed looks among the objects in memory only: it reads the database once, not again for
// the whole extent (each read of a locked file waits for it anew).
TEST_F(OclRuntimeFixture, ALookupWhoseQueryFailedSearchesMemoryWithoutReadingAgain) {
    om::Object* known = create("Material");
    known->set(u"objectID", om::Value("VKNOWN"));
    UnreadableCatalog catalog;
    catalog.system = system.get();
    system->setPersistence(&catalog);
    EXPECT_FALSE(FindObjectByKey(ocl->interpreter(), "Material", "VSTORED"));
    EXPECT_EQ(catalog.reads, 1);
    EXPECT_EQ(FindObjectByKey(ocl->interpreter(), "Material", "VKNOWN"), RuntimeModel::ref(known));
    EXPECT_EQ(catalog.reads, 2);
    EXPECT_EQ(eval("Material.allLoadedObjects->size", nullptr), Value(1));
    EXPECT_EQ(catalog.reads, 2);
    system->setPersistence(nullptr);
}

TEST_F(OclRuntimeFixture, EvaluationErrorsReachRuntimeCallersAsRuntimeErrors) {
    om::Object* top = create("MaterialGroup");
    om::Object* child = create("MaterialGroup");
    child->set(u"partOf", om::Value(top));
    EXPECT_THROW(eval("partOf.nosuchmember", child), EvalError);
    EXPECT_EQ(eval("allParents->size", child), Value(1));
}

// The chain of parents below a tree node shares the node's own chain: every read after a move of a subtree, a group
// taken out of it, a rename or a deletion gives what the links say now, each stale level is derived once, and a
// member that did not change keeps no more subscriptions than its live readers.
TEST_F(OclRuntimeFixture, ChainsOfParentsFollowMovesOfSubtrees) {
    auto group = [&](const char* name, om::Object* parent) {
        om::Object* g = create("MaterialGroup");
        g->set(u"name", om::Value(QString::fromUtf8(name)));
        if (parent) g->set(u"partOf", om::Value(parent));
        return g;
    };
    auto names = [&](om::Object* o) {
        QStringList out;
        for (om::Object* p : o->list(u"allParents").items()) out << p->get(u"name").toString();
        return out.join(u'/');
    };
    om::Object* metals = group("Металлы", nullptr);
    om::Object* other = group("Прочие", nullptr);
    om::Object* steels = group("Стали", metals);
    om::Object* carbon = group("Углеродистые", steels);
    om::Object* alloy = group("Легированные", steels);
    om::Object* tool = group("Инструментальные", alloy);
    om::Object* steel = create("Material");
    steel->set(u"name", om::Value("Сталь 20"));
    steel->set(u"partOf", om::Value(carbon));
    EXPECT_EQ(names(tool), u"Легированные/Стали/Металлы"_qs);
    EXPECT_EQ(names(carbon), u"Стали/Металлы"_qs);
    EXPECT_EQ(names(metals), QString());
    EXPECT_EQ(steel->get(u"path").toString(), u"Металлы\\Стали\\Углеродистые\\Сталь 20"_qs);
    // The same list through the interpreter, and its size, as the expression gives them.
    EXPECT_EQ(eval("allParents->size", tool), Value(3));
    EXPECT_EQ(eval("allParents->includes(self.partOf.partOf)", tool), Value(true));

    // The subtree moves: every list below reads the new chain; each stale level is derived once.
    EXPECT_EQ(names(other), QString());
    steels->set(u"partOf", om::Value(other));
    int before = ocl->evaluations();
    EXPECT_EQ(names(tool), u"Легированные/Стали/Прочие"_qs);
    EXPECT_EQ(ocl->evaluations() - before, 3);
    EXPECT_EQ(names(carbon), u"Стали/Прочие"_qs);
    EXPECT_EQ(names(alloy), u"Стали/Прочие"_qs);
    EXPECT_EQ(steel->get(u"path").toString(), u"Прочие\\Стали\\Углеродистые\\Сталь 20"_qs);
    before = ocl->evaluations();
    EXPECT_EQ(names(tool), u"Легированные/Стали/Прочие"_qs);
    EXPECT_EQ(ocl->evaluations(), before) << "nothing changed since";

    // A group taken out of the tree, then put below a node of its own former subtree's sibling.
    alloy->set(u"partOf", om::Value(static_cast<om::Object*>(nullptr)));
    EXPECT_EQ(names(tool), u"Легированные"_qs);
    EXPECT_EQ(names(carbon), u"Стали/Прочие"_qs);
    alloy->set(u"partOf", om::Value(carbon));
    EXPECT_EQ(names(tool), u"Легированные/Углеродистые/Стали/Прочие"_qs);
    // A rename above changes the names read, not the objects; the lists are not derived again.
    before = ocl->evaluations();
    other->set(u"name", om::Value("Другие"));
    EXPECT_EQ(names(tool), u"Легированные/Углеродистые/Стали/Другие"_qs);
    EXPECT_EQ(steel->get(u"path").toString(), u"Другие\\Стали\\Углеродистые\\Сталь 20"_qs);
    EXPECT_EQ(ocl->evaluations() - before, 4) << "the paths from the renamed group down, no chain of parents";
    // Every way of reading a list follows a move, a list read before included (it is laid out again from the chain
    // on its next read), and the list below shares the chain of the group above rather than a copy.
    const om::ObjectList& toolParents = tool->list(u"allParents");
    const std::vector<om::Object*>& laidOut = toolParents.items();
    ASSERT_EQ(laidOut.size(), 4u);
    carbon->set(u"partOf", om::Value(other));
    EXPECT_EQ(toolParents.count(), 3);
    EXPECT_EQ(toolParents.at(2), other);
    EXPECT_FALSE(toolParents.contains(steels));
    EXPECT_EQ(toolParents.indexOf(other), 2);
    EXPECT_EQ(std::vector<om::Object*>(toolParents.begin(), toolParents.end()),
              (std::vector<om::Object*>{alloy, carbon, other}));
    EXPECT_EQ(laidOut, (std::vector<om::Object*>{alloy, carbon, other})) << "the storage read before follows";
    ASSERT_NE(toolParents.sharedChain(), nullptr);
    EXPECT_EQ(toolParents.sharedChain()->tail.get(), alloy->list(u"allParents").sharedChain().get());
    EXPECT_EQ(toolParents.sharedChain()->tail->tail.get(), carbon->list(u"allParents").sharedChain().get());
    // A chain taken from a list is the caller's: it stays as it was when the list derives again.
    const om::ChainRef& kept = toolParents.sharedChain();
    auto heads = [](const om::ObjectChain* c) {
        std::vector<om::Object*> out;
        for (; c; c = c->tail.get()) out.push_back(c->head);
        return out;
    };
    EXPECT_EQ(steel->get(u"path").toString(), u"Другие\\Углеродистые\\Сталь 20"_qs);
    carbon->set(u"partOf", om::Value(steels));
    EXPECT_EQ(names(tool), u"Легированные/Углеродистые/Стали/Другие"_qs);
    EXPECT_EQ(heads(kept.get()), (std::vector<om::Object*>{alloy, carbon, other})) << "the chain taken before the move";
    EXPECT_EQ(heads(toolParents.sharedChain().get()), (std::vector<om::Object*>{alloy, carbon, steels, other}));
    // An outside subscriber to a list far below hears of a move above once; one that subscribes again while it hears
    // of it hears of the next move too, and the subscriptions of the lists stay right through both.
    struct Listener : om::Subscriber {
        om::System* system = nullptr;
        int heard = 0;
        bool again = false;
        void receive(om::Object& object, const om::MemberInfo& member) override {
            ++heard;
            if (again) system->subscribe(object, member, *this);
        }
    } listener;
    listener.system = system.get();
    listener.again = true;
    const om::MemberInfo& allParents = tool->memberInfo(u"allParents");
    system->subscribe(*tool, allParents, listener);
    other->set(u"partOf", om::Value(metals));
    EXPECT_EQ(listener.heard, 1);
    EXPECT_EQ(names(tool), u"Легированные/Углеродистые/Стали/Другие/Металлы"_qs);
    listener.again = false;
    other->set(u"partOf", om::Value(static_cast<om::Object*>(nullptr)));
    EXPECT_EQ(listener.heard, 2);
    EXPECT_EQ(names(tool), u"Легированные/Углеродистые/Стали/Другие"_qs);
    other->set(u"partOf", om::Value(metals));
    EXPECT_EQ(listener.heard, 2) << "a spent subscription hears nothing";
    EXPECT_EQ(names(tool), u"Легированные/Углеродистые/Стали/Другие/Металлы"_qs);
    other->set(u"partOf", om::Value(static_cast<om::Object*>(nullptr)));
    EXPECT_EQ(names(tool), u"Легированные/Углеродистые/Стали/Другие"_qs);

    // A group in the middle deleted: its parts go with it; what was above stays as it was.
    const QString toolKey = tool->locatorKey();
    steels->deleteObject();
    EXPECT_EQ(system->objectByKey(toolKey), nullptr);
    EXPECT_EQ(names(other), QString());
    om::Object* fresh = group("Новая", other);
    EXPECT_EQ(names(group("Ещё", fresh)), u"Новая/Другие"_qs);

    // A cycle is refused as before.
    om::Object* a = group("A", nullptr);
    om::Object* b = group("B", a);
    a->set(u"partOf", om::Value(b));
    EXPECT_THROW(a->list(u"allParents").items(), om::Error);
    a->set(u"partOf", om::Value(static_cast<om::Object*>(nullptr)));
    EXPECT_EQ(names(b), u"A"_qs);

    // Many moves of the top: the links below, which never change, keep a bounded number of subscriptions (the
    // memory of a long session stays flat), and every read is right.
    om::Object* deep = b;
    for (int i = 0; i < 20; ++i) deep = group("x", deep);
    for (int i = 0; i < 500; ++i) {
        a->set(u"partOf", om::Value(i % 2 ? other : static_cast<om::Object*>(nullptr)));
        ASSERT_EQ(deep->list(u"allParents").count(), i % 2 ? 22 : 21) << i;
    }
}

// A cycle of groups above a long chain, of every length up to eight, the group itself in it or not: reading the chain
// below it ends in an error rather than a walk without end, and once the cycle is broken the chain is right again.
TEST_F(OclRuntimeFixture, ACycleAboveAChainOfParentsEndsInAnError) {
    auto group = [&](om::Object* parent) {
        om::Object* g = create("MaterialGroup");
        if (parent) g->set(u"partOf", om::Value(parent));
        return g;
    };
    for (int length = 1; length <= 8; ++length) {
        std::vector<om::Object*> cycle{group(nullptr)};
        for (int i = 1; i < length; ++i) cycle.insert(cycle.begin(), group(cycle.front()));
        om::Object* bottom = cycle.front();
        for (int i = 0; i < 30; ++i) bottom = group(bottom);
        ASSERT_EQ(bottom->list(u"allParents").count(), 29 + length) << length;
        // The top of the cycle closes it: every level below goes stale and is walked again when read.
        cycle.back()->set(u"partOf", om::Value(cycle.front()));
        EXPECT_THROW(bottom->list(u"allParents").items(), om::Error) << length;
        EXPECT_THROW(cycle.back()->list(u"allParents").items(), om::Error) << length;
        cycle.back()->set(u"partOf", om::Value(static_cast<om::Object*>(nullptr)));
        EXPECT_EQ(bottom->list(u"allParents").count(), 29 + length) << length;
        EXPECT_EQ(bottom->list(u"allParents").at(29 + length - 1), cycle.back()) << length;
    }
}

// A chain derivation that ends stale (what it read changed while it ran) is laid out when read; the next
// derivation, at the same generation, must be laid out again rather than the list read before kept.
TEST_F(OclRuntimeFixture, AChainThatEndedStaleIsLaidOutAgainWhenDerivedAgain) {
    struct Store : om::PersistenceController {
        om::System* system = nullptr;
        om::Object *a = nullptr, *b = nullptr, *c = nullptr;
        void fetchMember(om::Object& o, const om::MemberInfo& m) override {
            if (m.name == u"partOf" && &o == b) {
                system->setLoadedLink(b, m, a);
                c->set(u"partOf", om::Value(a));  // a change of what c's running derivation read
                return;
            }
            if (m.isMulti()) system->setLoadedLinks(&o, m, {});
            else system->setLoadedValue(&o, m, om::Value());
        }
    } store;
    store.system = system.get();
    system->setPersistence(&store);
    auto names = [&](om::Object* o) {
        QStringList out;
        for (om::Object* p : o->list(u"allParents").items()) out << p->get(u"name").toString();
        return out.join(u'/');
    };
    store.a = create("MaterialGroup");
    store.a->set(u"name", om::Value("A"));
    store.b = system->loadObject(*system->typeSystem().classInfo(u"MaterialGroup"), 7);
    store.c = create("MaterialGroup");
    store.c->set(u"partOf", om::Value(store.b));
    const QString first = names(store.c);  // what the stale run computed
    EXPECT_EQ(store.c->get(u"partOf").toObject(), store.a);
    EXPECT_EQ(names(store.c), u"A"_qs) << "first read gave " << first.toStdString();
}

}  // namespace
}  // namespace om::ocl
