#include "materials/catalog/core/DemoCatalog.h"
#include "materials/model/tests/ServiceStandIns.h"
#include "materials/catalog/sortament/RenameSortamentEx.h"
#include "materials/catalog/core/tests/CatalogDatabaseFixture.h"
#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/foundation/ProgressIndicator.h"
#include "materials/model/ModelServices.h"
#include "materials/space/CoreObject.h"
#include "materials/space/ObjectSpace.h"
#include "materials/sql/CatalogDatabase.h"
#include "materials/sql/tests/SqlTestDatabase.h"

#include <gtest/gtest.h>
#include <QSqlQuery>

#include <algorithm>
#include <stdexcept>

namespace materials::catalogtest {
namespace {

// A designation builder of the test's own: the material's name, then the code; an instance whose code is "fail"
// cannot be named; "long" names it with 300 characters.
// Kept by the services of the system under test.
class TTestBuilder : public DesignationServices {
public:
    bool BuildsDesignations() const override { return true; }
    QString BuildDesignation(om::Object& object, int) override {
        if (!object.isA(u"SortamentEx")) return QString();
        const QString code = TextOf(&object, u"code");
        if (code == QLatin1String("fail")) throw std::runtime_error("no designation");
        if (code == QLatin1String("long")) return QString(300, QLatin1Char('W'));
        om::Object* material = LinkOf(LinkOf(&object, u"sortamentMaterial"), u"material");
        return TextOf(material, u"name") + QLatin1Char(' ') + code;
    }
};

// The designation pattern of a TU document with one field of a model member.
om::Object* PatternOf(om::System& system, om::Object* tu, const QString& fieldExpression) {
    om::Object* pattern = system.create(u"DesignationPattern");
    pattern->set(u"owner", tu);
    tu->set(u"designationPattern", pattern);
    if (!fieldExpression.isEmpty()) {
        om::Object* field = system.create(u"FieldDef");
        field->set(u"designationPattern", pattern);
        field->set(u"fieldType", 0);
        field->set(u"expression", fieldExpression);
    }
    return pattern;
}

// Three TU documents whose patterns name the material, the material document, neither; one material with an
// instance under each.
class RenameSortamentExTest : public CatalogFixture {
protected:
    RenameSortamentExTest() {
        ModelServicesOf(*system).Keep<DesignationServices, TTestBuilder>();
        RenameSortamentExList().Clear();
        om::Object* docs = CreateDocumentGroup(*system, QStringLiteral("ТУ"), 4);
        om::Object* materialDocs = CreateDocumentGroup(*system, QStringLiteral("Стандарты"), 1);
        gostMat = CreateDocument(*system, QStringLiteral("GOST_Mat"), QStringLiteral("ГОСТ 1050"), QString(), materialDocs);
        om::Object* otherMat = CreateDocument(*system, QStringLiteral("GOST_Mat"), QStringLiteral("ГОСТ 4543"), QString(), materialDocs);
        om::Object* steels = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"));
        material = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20"), steels);
        material->set(u"gost_Mat", otherMat);
        om::Object* sortaments = Group(QStringLiteral("SortamentGroup"), QStringLiteral("Прокат"));
        const QString fields[] = {QStringLiteral("sortamentMaterial.material.name"),
                                  QStringLiteral("sortamentMaterial.material.gost_MAT.gost.name"), QString()};
        for (int i = 0; i < 3; ++i) {
            om::Object* tu = CreateDocument(*system, QStringLiteral("GOST_TU"), QStringLiteral("ТУ %1").arg(i), QString(), docs);
            PatternOf(*system, tu, fields[i]);
            om::Object* sortament = Leaf(QStringLiteral("Sortament"), QStringLiteral("Круг %1").arg(i), sortaments);
            om::Object* pair = Pair(sortament, material);
            pair->set(u"gost_TU", tu);
            instances.push_back(Instance(pair, TypoSize(sortament, QStringLiteral("10")), QStringLiteral("Круг %1").arg(i)));
            instances.back()->set(u"code", QStringLiteral("%1").arg(i));
        }
        SaveAll();
    }
    ~RenameSortamentExTest() override { RenameSortamentExList().Clear(); }

    // Every dirty object as if written to a catalog: current, with an id.
    void SaveAll() {
        for (om::Object* object : system->dirtyObjects()) system->markSaved(object, object->isDeleted() ? -1 : ++lastId);
    }
    std::vector<int> Held() const {
        std::vector<int> held;
        for (om::Object* instance : RenameSortamentExList().Items())
            held.push_back(int(std::find(instances.begin(), instances.end(), instance) - instances.begin()));
        return held;
    }

    om::Object* gostMat = nullptr;
    om::Object* material = nullptr;
    std::vector<om::Object*> instances;
    qint64 lastId = 0;
};

TEST_F(RenameSortamentExTest, AnInstanceIsHeldOnceAndNeverWhenDeleted) {
    TRenameSortamentExList& list = RenameSortamentExList();
    list.Add(instances[0]);
    list.Add(instances[1]);
    list.Add(instances[0]);
    EXPECT_EQ(Held(), (std::vector<int>{0, 1}));
    list.Remove(instances[0]);
    EXPECT_EQ(Held(), (std::vector<int>{1}));
    // Deleted while held: it leaves the list before the save frees it.
    instances[1]->deleteObject();
    EXPECT_EQ(list.Count(), 0);
    list.Add(instances[1]);
    EXPECT_EQ(list.Count(), 0);
    // Cleared, an instance may be added again.
    list.Add(instances[2]);
    list.Clear();
    list.Add(instances[2]);
    EXPECT_EQ(Held(), (std::vector<int>{2}));
}

TEST_F(RenameSortamentExTest, AMaterialSelectsThePatternsOfItsChangedMembers) {
    struct Case {
        bool name, document;
        std::vector<int> held;
    };
    const Case cases[] = {{false, false, {}}, {true, false, {0}}, {false, true, {1}}, {true, true, {0, 1}}};
    om::Object* documents[] = {gostMat, LinkOf(material, u"gost_Mat")};
    int step = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "name " << c.name << ", document " << c.document);
        ++step;
        if (c.name) material->set(u"name", QStringLiteral("Сталь %1").arg(step));
        if (c.document) material->set(u"gost_Mat", documents[(step + 1) % 2]);
        RenameSortamentExList().CollectAffected(material, false);
        EXPECT_EQ(Held(), c.held);
        RenameSortamentExList().Clear();
        SaveAll();
    }
}

TEST_F(RenameSortamentExTest, ProxiesCollectOnlyWhenForcedAndATuDocumentNever) {
    TRenameSortamentExList& list = RenameSortamentExList();
    om::Object* tu = LinkOf(LinkOf(instances[0], u"sortamentMaterial"), u"gost_TU");
    list.CollectAffected(tu, true);
    EXPECT_EQ(list.Count(), 0);
    material->set(u"gost_Mat", gostMat);
    SaveAll();
    list.CollectAffected(gostMat, false);
    EXPECT_EQ(list.Count(), 0);
    list.CollectAffected(gostMat, true);
    EXPECT_EQ(Held(), (std::vector<int>{1}));
}

TEST_F(RenameSortamentExTest, ACodeChangeCollectsOnlyWhereThePatternShowsTheCode) {
    TRenameSortamentExList& list = RenameSortamentExList();
    PatternOf(*system, LinkOf(LinkOf(instances[2], u"sortamentMaterial"), u"gost_TU"), QStringLiteral("code"));
    SaveAll();
    for (om::Object* instance : instances) instance->set(u"code", QStringLiteral("9"));
    for (om::Object* instance : instances) list.CollectAffected(instance, false);
    EXPECT_EQ(Held(), (std::vector<int>{2}));
    // Deleted objects collect only when forced.
    list.Clear();
    instances[0]->deleteObject();
    list.CollectAffected(instances[0], false);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(RenameSortamentExTest, RenamesGoThroughTheModelCutToTheStoredLength) {
    TRenameSortamentExList& list = RenameSortamentExList();
    instances[1]->set(u"code", QStringLiteral("long"));
    instances[2]->set(u"code", QStringLiteral("fail"));
    SaveAll();
    for (om::Object* instance : instances) list.Add(instance);
    TProgressIndicator indicator;
    std::vector<std::pair<int, int>> reports;
    QString status;
    indicator.SetHandler(false, [&](TProgressCode code, int value, const QString& text) {
        reports.emplace_back(int(code), value);
        if (code == pcStatusText && !text.isEmpty()) status = text;
        return true;
    });
    list.ApplyRenames(&indicator);
    EXPECT_EQ(TextOf(instances[0], u"name"), QStringLiteral("Сталь 20 0"));
    EXPECT_EQ(TextOf(instances[1], u"name"), QString(255, QLatin1Char('W')));
    // The instance that cannot be named keeps its name; the run went on past it.
    EXPECT_EQ(TextOf(instances[2], u"name"), QStringLiteral("Круг 2"));
    // Without DirectWrite the new names are part of the next save.
    EXPECT_EQ(instances[0]->persistenceState(), om::PersistenceState::Modified);
    EXPECT_EQ(instances[2]->persistenceState(), om::PersistenceState::Current);
    EXPECT_EQ(status, QStringLiteral("Синхронизация обозначений экземпляров сортаментов..."));
    EXPECT_TRUE(std::count(reports.begin(), reports.end(), std::make_pair(int(pcPosition), 3)) >= 1);
    // The list stays for its caller to clear; a second run finds the names equal in their first 255 characters.
    EXPECT_EQ(list.Count(), 3);
    SaveAll();
    list.ApplyRenames(nullptr);
    EXPECT_EQ(system->dirtyCount(), 0);
}

TEST_F(RenameSortamentExTest, ModelFollowUpsCollectForced) {
    // An enumeration item of a property (forced): its instances under a pattern of a field of its property.
    TStandInFollowUps followUps(ModelServicesOf(*system));
    followUps.lists[TFollowUpList::Rename] = ([](om::Object& object) { RenameSortamentExList().CollectAffected(&object, true); });
    om::Object* shape = Leaf(QStringLiteral("Shape"), QStringLiteral("Круг"), Group(QStringLiteral("ShapeGroup"), QStringLiteral("Формы")));
    om::Object* sortament = LinkOf(LinkOf(instances[0], u"sortamentMaterial"), u"sortament");
    sortament->set(u"shape", shape);
    PatternOf(*system, LinkOf(LinkOf(instances[0], u"sortamentMaterial"), u"gost_TU"),
              QStringLiteral("sortamentMaterial.sortament.shape.name"));
    SaveAll();
    // A shape about to be deleted names the instances of its sortaments whose pattern shows the shape.
    shape->deleteObject();
    followUps.lists.erase(TFollowUpList::Rename);
    EXPECT_EQ(Held(), (std::vector<int>{0}));
}

// The names written by SQL on the list's own connection, on each kind of database.
class RenameSortamentExDatabaseTest : public CatalogDatabaseTest {
protected:
    void SetUp() override {
        CatalogDatabaseTest::SetUp();
        if (IsSkipped()) return;
        RenameSortamentExList().Clear();
        objectSpace = std::make_unique<TObjectSpace>();
        objectSpace->Services().Keep<DesignationServices, TTestBuilder>();
        ASSERT_TRUE(Connect(*objectSpace)) << GetCoreObject().ErrorText().toStdString();
        space = std::make_unique<TCatalogSpace>(*objectSpace->GetSystem(), &objectSpace->Evaluator()->model());
        space->SetUndoManager(objectSpace->UndoManager());
        space->RunEdit(QStringLiteral("test"), [&] {
            om::System& system = space->System();
            om::Object* docs = CreateDocumentGroup(system, QStringLiteral("ТУ"), 4);
            om::Object* tu = CreateDocument(system, QStringLiteral("GOST_TU"), QStringLiteral("ТУ 1"), QString(), docs);
            om::Object* steels = CreateTreeElement(system, QStringLiteral("MaterialGroup"), QStringLiteral("Стали"), nullptr);
            om::Object* material = CreateTreeElement(system, QStringLiteral("Material"), QStringLiteral("Сталь 20"), steels);
            om::Object* group = CreateTreeElement(system, QStringLiteral("SortamentGroup"), QStringLiteral("Прокат"), nullptr);
            om::Object* sortament = CreateTreeElement(system, QStringLiteral("Sortament"), QStringLiteral("Круг"), group);
            om::Object* pair = EnsureSortamentMaterial(sortament, material);
            pair->set(u"gost_TU", tu);
            om::Object* size = CreateTypoSize(system, sortament, QStringLiteral("10"));
            for (const char* code : {"1", "long", "fail", "2"}) {
                instances.push_back(CreateSortamentEx(system, pair, size, QStringLiteral("Круг ") + QLatin1String(code)));
                instances.back()->set(u"code", QLatin1String(code));
            }
        });
    }
    // The program's rename list writing straight to the catalog's database.
    TRenameSortamentExList& DirectList() {
        TRenameSortamentExList& list = RenameSortamentExList();
        list.SetConnection(objectSpace->Connection());
        list.DirectWrite = true;
        return list;
    }
    // Every instance renamed by one direct write; the list left empty.
    void RenameAllDirectly() {
        TRenameSortamentExList& list = DirectList();
        for (om::Object* instance : instances) list.Add(instance);
        list.ApplyRenames(nullptr);
        list.Clear();
    }
    void TearDown() override {
        RenameSortamentExList().Clear();
        RenameSortamentExList().DirectWrite = false;
        RenameSortamentExList().SetConnection({});
        space.reset();
        objectSpace.reset();
        CatalogDatabaseTest::TearDown();
    }
    QString StoredName(om::Object* instance) const {
        return sqltest::SqlTestScalar(connection_, QStringLiteral("SELECT NAME FROM SORTAMENTEX WHERE BOLD_ID = %1")
                                                       .arg(instance->dbId()))
            .toString();
    }

    std::unique_ptr<TObjectSpace> objectSpace;
    std::unique_ptr<TCatalogSpace> space;
    std::vector<om::Object*> instances;
};

TEST_P(RenameSortamentExDatabaseTest, DirectWriteUpdatesTheRowsOfCleanInstances) {
    TRenameSortamentExList& list = DirectList();
    // An instance with unsaved changes is renamed through the model.
    instances[3]->set(u"options", 1);
    for (om::Object* instance : instances) list.Add(instance);
    list.ApplyRenames(nullptr);
    EXPECT_EQ(StoredName(instances[0]), QStringLiteral("Сталь 20 1"));
    EXPECT_EQ(StoredName(instances[1]), QString(255, QLatin1Char('W')));
    EXPECT_EQ(StoredName(instances[2]), QStringLiteral("Круг fail"));
    EXPECT_EQ(StoredName(instances[3]), QStringLiteral("Круг 2"));
    // The clean instances it handled left memory: their stored attributes are read again on next use; the changed
    // one and the one that failed stay loaded.
    const int code = instances[0]->memberInfo(u"code").index;
    EXPECT_EQ(instances[0]->memberState(code), om::PersistenceState::Invalid);
    EXPECT_EQ(instances[1]->memberState(code), om::PersistenceState::Invalid);
    EXPECT_EQ(instances[2]->memberState(code), om::PersistenceState::Current);
    EXPECT_EQ(instances[3]->memberState(code), om::PersistenceState::Current);
    EXPECT_EQ(instances[3]->memberState(instances[3]->memberInfo(u"options").index), om::PersistenceState::Modified);
    EXPECT_EQ(TextOf(instances[1], u"code"), QStringLiteral("long"));
    // The written instances read their names again from the catalog and stay clean.
    EXPECT_EQ(TextOf(instances[0], u"name"), QStringLiteral("Сталь 20 1"));
    EXPECT_EQ(instances[0]->persistenceState(), om::PersistenceState::Current);
    EXPECT_EQ(TextOf(instances[3], u"name"), QStringLiteral("Сталь 20 2"));
    EXPECT_EQ(instances[3]->persistenceState(), om::PersistenceState::Modified);
    // A clean instance whose name is already its designation is unloaded too, and nothing is written.
    list.Clear();
    list.Add(instances[0]);
    list.ApplyRenames(nullptr);
    EXPECT_EQ(instances[0]->memberState(code), om::PersistenceState::Invalid);
    EXPECT_EQ(TextOf(instances[0], u"name"), QStringLiteral("Сталь 20 1"));
    EXPECT_EQ(instances[0]->persistenceState(), om::PersistenceState::Current);
    list.Clear();
    space->UpdateDatabase();
    objectSpace->UpdateDatabase();
    EXPECT_EQ(StoredName(instances[3]), QStringLiteral("Сталь 20 2"));
}

// After the direct write, the instances it unloaded are read again as a list reads them, one after another: their
// rows come back a block at a time, not one statement each, with the names the run wrote.
TEST_P(RenameSortamentExDatabaseTest, InstancesUnloadedByTheDirectWriteAreReadAgainInBlocks) {
    om::Object* pair = instances[0]->get(u"sortamentMaterial").toObject();
    om::Object* size = instances[0]->get(u"typoSizeValue").toObject();
    space->RunEdit(QStringLiteral("more"), [&] {
        for (int i = 0; i < 40; ++i) {
            instances.push_back(CreateSortamentEx(space->System(), pair, size, QStringLiteral("Круг x%1").arg(i)));
            instances.back()->set(u"code", QStringLiteral("x%1").arg(i));
        }
    });
    RenameAllDirectly();
    const int name = instances[0]->memberInfo(u"name").index;
    int unloaded = 0;
    for (om::Object* instance : instances) unloaded += instance->memberState(name) == om::PersistenceState::Invalid;
    ASSERT_GE(unloaded, 40);
    TCatalogPersistence& persistence = *objectSpace->Persistence();
    QStringList statements;
    persistence.OnStatement = [&](const QString& sql) { statements << sql; };
    QStringList names;
    for (om::Object* instance : instances) names << TextOf(instance, u"name");
    persistence.OnStatement = nullptr;
    EXPECT_LE(statements.size(), 3) << statements.join(u'\n').toStdString();
    for (size_t i = 0; i < instances.size(); ++i) {
        EXPECT_EQ(names[qsizetype(i)], StoredName(instances[i]));
        EXPECT_EQ(instances[i]->memberState(name), om::PersistenceState::Current);
    }
    EXPECT_EQ(names[4], QStringLiteral("Сталь 20 x0"));
}

// An instance unloaded by the run, then deleted and brought back by undo, still holds its stored attributes.
TEST_P(RenameSortamentExDatabaseTest, AnUnloadedInstanceDeletedAndRestoredKeepsItsAttributes) {
    RenameAllDirectly();
    const int code = instances[0]->memberInfo(u"code").index;
    ASSERT_EQ(instances[0]->memberState(code), om::PersistenceState::Invalid);
    om::System& system = space->System();
    system.setRetainDeleted(true);
    instances[0]->deleteObject();
    EXPECT_EQ(instances[0]->get(u"code").toString(), QStringLiteral("1")) << "read while deleted";
    system.restoreObject(instances[0]);
    EXPECT_EQ(instances[0]->get(u"code").toString(), QStringLiteral("1"));
    EXPECT_EQ(instances[0]->get(u"name").toString(), QStringLiteral("Сталь 20 1"));
}

// A row another session deleted: before the run the instance is not renamed and keeps what memory holds; after
// its unload its attributes read null and are not taken as read.
TEST_P(RenameSortamentExDatabaseTest, AnInstanceWhoseRowIsGoneIsNeitherRenamedNorTakenAsRead) {
    TRenameSortamentExList& list = DirectList();
    const int code = instances[0]->memberInfo(u"code").index;
    ExecuteStatement(connection_, QStringLiteral("DELETE FROM SORTAMENTEX WHERE BOLD_ID = %1").arg(instances[0]->dbId()));
    list.Add(instances[0]);
    list.Add(instances[3]);
    list.ApplyRenames(nullptr);
    list.Clear();
    EXPECT_EQ(instances[0]->memberState(code), om::PersistenceState::Current) << "not unloaded";
    EXPECT_EQ(TextOf(instances[0], u"code"), QStringLiteral("1"));
    EXPECT_EQ(TextOf(instances[0], u"name"), QStringLiteral("Круг 1"));
    EXPECT_EQ(instances[3]->memberState(code), om::PersistenceState::Invalid);
    EXPECT_EQ(StoredName(instances[3]), QStringLiteral("Сталь 20 2"));
    ExecuteStatement(connection_, QStringLiteral("DELETE FROM SORTAMENTEX WHERE BOLD_ID = %1").arg(instances[3]->dbId()));
    EXPECT_TRUE(instances[3]->get(u"code").isNull());
    EXPECT_EQ(instances[3]->memberState(code), om::PersistenceState::Invalid);
}

// A subscriber that reads the name while the run goes on reads the committed one; once the run has committed,
// the name is read again.
TEST_P(RenameSortamentExDatabaseTest, ANameReadDuringTheRunIsReadAgainAfterTheCommit) {
    TRenameSortamentExList& list = DirectList();
    struct Reader : om::Subscriber {
        om::Object* instance = nullptr;
        QString seen;
        void receive(om::Object&, const om::MemberInfo&) override { seen = instance->get(u"name").toString(); }
    } reader;
    reader.instance = instances[0];
    om::System& system = space->System();
    (void)instances[0]->get(u"name");
    system.subscribe(*instances[0], instances[0]->memberInfo(u"name"), reader);
    list.Add(instances[0]);
    list.ApplyRenames(nullptr);
    list.Clear();
    EXPECT_EQ(reader.seen, QStringLiteral("Круг 1")) << "read before the commit";
    EXPECT_EQ(instances[0]->get(u"name").toString(), QStringLiteral("Сталь 20 1"));
}

// The catalog refuses the run's commit: the list's transaction is rolled back first, then the names are set
// through the model and go with the next save.
TEST_P(RenameSortamentExDatabaseTest, ACommitTheCatalogRefusesLeavesTheNamesToTheNextSave) {
    TRenameSortamentExList& list = DirectList();
    const bool sqlite = GetParam() == sqltest::SqlTestKind::SQLite;
    QSqlQuery reading(connection_);
    if (sqlite) {
        // A reader holds the file: the list's commit waits a little and fails busy, keeping its locks.
        for (const QString& name : QSqlDatabase::connectionNames())
            if (name.startsWith(QLatin1String("RenameSortamentEx")))
                ExecuteStatement(QSqlDatabase::database(name, false), QStringLiteral("PRAGMA busy_timeout = 100"));
        ASSERT_TRUE(reading.exec(QStringLiteral("BEGIN")));
        ASSERT_TRUE(reading.exec(QStringLiteral("SELECT COUNT(*) FROM SORTAMENTEX")) && reading.next());
    } else {
        // A deferred check refuses every change of an instance at the commit.
        ExecuteStatement(connection_, QStringLiteral("CREATE FUNCTION refuse_rename() RETURNS trigger LANGUAGE plpgsql "
                                                     "AS $$BEGIN RAISE EXCEPTION 'refused'; END$$"));
        ExecuteStatement(connection_, QStringLiteral("CREATE CONSTRAINT TRIGGER refuse_rename AFTER UPDATE ON SORTAMENTEX "
                                                     "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION refuse_rename()"));
    }
    list.Add(instances[0]);
    list.ApplyRenames(nullptr);
    list.Clear();
    if (sqlite) {
        reading.finish();
        ASSERT_TRUE(reading.exec(QStringLiteral("COMMIT")));
    } else {
        ExecuteStatement(connection_, QStringLiteral("DROP TRIGGER refuse_rename ON SORTAMENTEX"));
    }
    EXPECT_EQ(StoredName(instances[0]), QStringLiteral("Круг 1"));
    EXPECT_EQ(TextOf(instances[0], u"name"), QStringLiteral("Сталь 20 1"));
    EXPECT_EQ(instances[0]->persistenceState(), om::PersistenceState::Modified);
    space->UpdateDatabase();
    objectSpace->UpdateDatabase();
    EXPECT_EQ(StoredName(instances[0]), QStringLiteral("Сталь 20 1"));
}

TEST_P(RenameSortamentExDatabaseTest, WithoutAConnectionDirectWriteRenamesThroughTheModel) {
    TRenameSortamentExList& list = RenameSortamentExList();
    list.DirectWrite = true;
    list.Add(instances[0]);
    list.ApplyRenames(nullptr);
    EXPECT_EQ(StoredName(instances[0]), QStringLiteral("Круг 1"));
    EXPECT_EQ(TextOf(instances[0], u"name"), QStringLiteral("Сталь 20 1"));
    EXPECT_EQ(instances[0]->persistenceState(), om::PersistenceState::Modified);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RenameSortamentExDatabaseTest, sqltest::SqlTestKinds(), sqltest::SqlTestKindName);

}  // namespace
}  // namespace materials::catalogtest
