#include "materials/space/tests/SpaceFixture.h"

#include "materials/foundation/Exception.h"
#include "materials/model/BusinessModel.h"
#include "materials/sql/CatalogDatabase.h"
#include "materials/space/ObjectSpaceTools.h"

#include <QSqlError>
#include <QSqlQuery>

#include <functional>
#include <map>

namespace materials::spacetest {
namespace {

class SpacePersistenceTest : public SpaceTest {
protected:
    // `count` materials named M000, M001, ... saved and read back in a new session, in the order of their ids.
    std::vector<om::Object*> StoredMaterials(int count) {
        for (int i = 0; i < count; ++i)
            Create(u"Material")->set(u"name", QStringLiteral("M%1").arg(i, 3, 10, QLatin1Char('0')));
        persistence->Save();
        Reopen();
        return persistence->LoadExtent(Class(u"Material"));
    }
};

TEST_P(SpacePersistenceTest, NewMaterialGivesOneRootRowAndOneClassRow) {
    om::Object* group = Create(u"MaterialGroup");
    group->set(u"name", QStringLiteral("Стали"));
    om::Object* material = Create(u"Material");
    material->set(u"name", QStringLiteral("Сталь 20"));
    material->set(u"partOf", group);
    persistence->Save();
    const qint64 id = material->dbId();
    ASSERT_GE(id, 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BOLD_OBJECT WHERE BOLD_ID = %1 AND BOLD_TYPE = %2")
                        .arg(id).arg(persistence->ClassCode(Class(u"Material")))), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM MATERIAL WHERE BOLD_ID = %1").arg(id)), 1);
    // No document: -1; an empty code is an empty string, not null.
    EXPECT_EQ(Count(QStringLiteral("SELECT GOST_MAT FROM MATERIAL WHERE BOLD_ID = %1").arg(id)), -1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM MATERIAL WHERE CODE = '' AND BOLD_ID = %1").arg(id)), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT PARTOF FROM MATERIAL WHERE BOLD_ID = %1").arg(id)), group->dbId());
    EXPECT_EQ(Count(QStringLiteral("SELECT PARTOF FROM ABSTREENODE WHERE BOLD_ID = %1").arg(group->dbId())), -1);
    EXPECT_EQ(system->dirtyCount(), 0);
}

TEST_P(SpacePersistenceTest, AllNineGroupClassesAreRowsOfOneTable) {
    const QStringList groups{"CoatingGroup",    "GostGroup",   "MaterialGroup",  "PropDefGroup", "ContextGroup",
                             "ProcessingGroup", "ShapeGroup",  "SortamentGroup", "SupplierGroup"};
    for (const QString& g : groups) Create(g)->set(u"name", g);
    persistence->Save();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ABSTREENODE")), 9);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(DISTINCT BOLD_TYPE) FROM ABSTREENODE")), 9);
    Reopen();
    std::vector<om::Object*> nodes = persistence->LoadExtent(Class(u"AbsTreeNode"));
    ASSERT_EQ(nodes.size(), 9u);
    for (om::Object* n : nodes) EXPECT_EQ(n->classInfo().name, n->get(u"name").toString());
}

TEST_P(SpacePersistenceTest, ObjectsComeBackLazilyWithTheirValuesAndLinks) {
    om::Object* group = Create(u"MaterialGroup");
    group->set(u"name", QStringLiteral("Группа"));
    om::Object* gost = Create(u"GOST_Mat");
    gost->set(u"name", QStringLiteral("ГОСТ 1050-88"));
    for (int i = 0; i < 3; ++i) {
        om::Object* m = Create(u"Material");
        m->set(u"name", QStringLiteral("M%1").arg(i));
        m->set(u"ability", qint32(i));
        m->set(u"partOf", group);
        if (i == 1) m->set(u"gost_Mat", gost);
    }
    persistence->Save();
    const qint64 groupId = group->dbId();
    Reopen();
    const int before = persistence->StatementCount();
    std::vector<om::Object*> groups = persistence->LoadExtent(Class(u"MaterialGroup"));
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0]->dbId(), groupId);
    EXPECT_EQ(persistence->StatementCount() - before, 1);
    // The list is read by the column at its other end, once.
    om::ObjectList& parts = groups[0]->list(u"parts");
    ASSERT_EQ(parts.count(), 3);
    const int afterList = persistence->StatementCount();
    EXPECT_EQ(parts[1]->get(u"name").toString(), u"M1"_qs);
    EXPECT_EQ(parts[2]->get(u"ability").toInt(), 2);
    EXPECT_EQ(parts[1]->get(u"gost_Mat").toObject()->get(u"name").toString(), u"ГОСТ 1050-88"_qs);
    EXPECT_EQ(parts[0]->get(u"gost_Mat").toObject(), nullptr);
    EXPECT_EQ(parts[0]->get(u"partOf").toObject(), groups[0]);
    // The values came with the rows of the list; only the document's row was read on its own.
    EXPECT_LE(persistence->StatementCount() - afterList, 2);
}

TEST_P(SpacePersistenceTest, ChangesAndDeletionsReachTheDatabase) {
    om::Object* a = Create(u"Material");
    a->set(u"name", QStringLiteral("A"));
    om::Object* b = Create(u"Material");
    b->set(u"name", QStringLiteral("B"));
    persistence->Save();
    const qint64 aId = a->dbId();
    const qint64 bId = b->dbId();
    Reopen();
    auto all = persistence->LoadExtent(Class(u"Material"));
    ASSERT_EQ(all.size(), 2u);
    all[0]->set(u"name", QStringLiteral("A2"));
    all[1]->deleteObject();
    persistence->Save();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT NAME FROM MATERIAL WHERE BOLD_ID = %1").arg(aId)).toString(), u"A2"_qs);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM MATERIAL WHERE BOLD_ID = %1").arg(bId)), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BOLD_OBJECT WHERE BOLD_ID = %1").arg(bId)), 0);
}

// Another program deleted rows this one had read (here the test's own statements): a change of one of them, or its
// deletion, finds no row, and the save refuses whole with EObjectsGone naming it, storing nothing of the other
// changes either.
TEST_P(SpacePersistenceTest, AChangeOrDeletionOfRowsAnotherProgramDeletedRefusesTheSave) {
    for (const bool deleteIt : {false, true}) {
        SCOPED_TRACE(deleteIt ? "deletion" : "change");
        Reopen();
        om::Object* gone = Create(u"Material");
        gone->set(u"name", QStringLiteral("gone"));
        gone->set(u"objectID", QStringLiteral("VGONE%1").arg(int(deleteIt)));
        om::Object* kept = Create(u"Material");
        kept->set(u"name", QStringLiteral("kept"));
        persistence->Save();
        const qint64 goneId = gone->dbId(), keptId = kept->dbId();
        for (const char* table : {"MATERIAL", "BOLD_OBJECT"})
            ExecuteStatement(database, QStringLiteral("DELETE FROM %1 WHERE BOLD_ID = ?").arg(QLatin1String(table)), {goneId});
        kept->set(u"name", QStringLiteral("kept changed"));
        if (deleteIt) gone->deleteObject();
        else gone->set(u"code", QStringLiteral("K-1"));
        try {
            persistence->Save();
            ADD_FAILURE() << "the save answered success";
        } catch (const EObjectsGone& error) {
            EXPECT_EQ(error.Ids(), std::vector<qint64>{goneId});
            EXPECT_EQ(error.Message(), QStringLiteral("Объект класса \"Material\" с идентификатором \"VGONE%1\" не "
                                                      "существует").arg(int(deleteIt)));
        }
        EXPECT_EQ(Scalar(QStringLiteral("SELECT NAME FROM MATERIAL WHERE BOLD_ID = %1").arg(keptId)).toString(), u"kept"_qs);
    }
}

// Another program on the same catalog: a system and a persistence of its own on a connection of its own.
struct OtherProgram {
    OtherProgram(sqltest::SqlTestDatabase& db, const std::shared_ptr<const TCatalogMapping>& mapping)
        : system(CreateBusinessSystem()), persistence(*system, db.Open(QStringLiteral("other")), mapping) {}
    // The stored object with that id as the other program reads it.
    om::Object* Read(qint64 id) { return persistence.ObjectsByIds({id}).at(0); }
    std::unique_ptr<om::System> system;
    TCatalogPersistence persistence;
};

// This program read a group, a document, a property definition and a typo-size; another program deleted one of
// them (here the test's own statements). A row written here that links to it (a material made in the group or moved into it, a value of the
// definition, an instance of the typo-size) refuses the save whole, as a change of a deleted row does: EObjectsGone
// names it for a client and for the user, and nothing of the save is stored. A change that writes no link to it
// (the name of a material whose group is gone) is stored: catalogs that hold such links already keep working.
TEST_P(SpacePersistenceTest, ALinkWrittenToAnObjectAnotherProgramDeletedRefusesTheSave) {
    struct Case {
        const char* what;
        const char* gone;   // the object the other program deletes
        const char* goneClass;
        std::function<void(std::map<QString, om::Object*>&)> write;  // this program's change
        bool refused;
    };
    const Case cases[] = {
        {"a material made in the group", "group", "MaterialGroup",
         [&](auto& o) {
             om::Object* m = Create(u"Material");
             m->set(u"name", QStringLiteral("Сталь новая"));
             m->set(u"partOf", o["group"]);
         },
         true},
        {"a material moved into the group", "group", "MaterialGroup",
         [](auto& o) { o["material"]->set(u"partOf", o["group"]); }, true},
        {"a material given the document", "document", "GOST_Mat",
         [](auto& o) { o["material"]->set(u"gost_Mat", o["document"]); }, true},
        {"a value of the definition", "definition", "PropDef",
         [&](auto& o) {
             om::Object* v = Create(u"PropValue");
             v->set(u"propHavingObject", o["material"]);
             v->set(u"propDef", o["definition"]);
         },
         true},
        {"an instance of the typo-size", "size", "TypoSizeValue",
         [&](auto& o) {
             om::Object* x = Create(u"SortamentEx");
             x->set(u"name", QStringLiteral("Круг 10"));
             x->set(u"sortamentMaterial", o["pair"]);
             x->set(u"typoSizeValue", o["size"]);
         },
         true},
        {"the name of a material whose group is gone", "home", "MaterialGroup",
         [](auto& o) { o["material"]->set(u"name", QStringLiteral("Сталь 20 (изм.)")); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reopen();
        ExecuteStatement(database, QStringLiteral("DELETE FROM BOLD_OBJECT"));
        for (const char* table : {"MATERIAL", "ABSTREENODE", "GOST_PROXY", "PROPDEF", "PROPVALUE", "SORTAMENT",
                                  "SORTAMENTMATERIAL", "TYPOSIZEVALUE", "SORTAMENTEX"})
            ExecuteStatement(database, QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        std::map<QString, om::Object*> o;
        const auto named = [&](const char* key, QStringView cls, const QString& name) {
            om::Object* x = Create(cls);
            x->set(u"name", name);
            x->set(u"objectID", QStringLiteral("V%1").arg(QString::fromLatin1(key).toUpper()));
            o[QString::fromLatin1(key)] = x;
            return x;
        };
        named("group", u"MaterialGroup", QStringLiteral("Общая группа"));
        named("home", u"MaterialGroup", QStringLiteral("Стали"));
        named("document", u"GOST_Mat", QStringLiteral("ГОСТ 1050-88"));
        named("definition", u"PropDef", QStringLiteral("Плотность"));
        named("material", u"Material", QStringLiteral("Сталь 20"))->set(u"partOf", o["home"]);
        om::Object* round = named("sortament", u"Sortament", QStringLiteral("Круг"));
        o["pair"] = Create(u"SortamentMaterial");
        o["pair"]->set(u"sortament", round);
        o["pair"]->set(u"material", o["material"]);
        o["size"] = Create(u"TypoSizeValue");
        o["size"]->set(u"sortament", round);
        o["size"]->set(u"itemValue", QStringLiteral("10"));
        persistence->Save();
        // The other program's deletion: the object's rows go (for the group of the material, the catalog keeps a
        // material whose group is gone, as catalogs may).
        om::Object* gone = o[QString::fromLatin1(c.gone)];
        const qint64 goneId = gone->dbId();
        for (int table : mapping->Storage(gone->classInfo()).Tables)
            ExecuteStatement(database, QStringLiteral("DELETE FROM %1 WHERE BOLD_ID = ?").arg(mapping->Table(table).Name),
                             {goneId});
        const auto rows = [&] {
            return QStringList{Scalar(QStringLiteral("SELECT COUNT(*) FROM MATERIAL")).toString(),
                               Scalar(QStringLiteral("SELECT COUNT(*) FROM PROPVALUE")).toString(),
                               Scalar(QStringLiteral("SELECT COUNT(*) FROM SORTAMENTEX")).toString(),
                               Scalar(QStringLiteral("SELECT PARTOF FROM MATERIAL WHERE NAME = 'Сталь 20'")).toString(),
                               Scalar(QStringLiteral("SELECT GOST_MAT FROM MATERIAL WHERE NAME = 'Сталь 20'")).toString()};
        };
        const QStringList before = rows();
        c.write(o);
        if (!c.refused) {
            EXPECT_NO_THROW(persistence->Save());
            EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM MATERIAL WHERE NAME = 'Сталь 20 (изм.)'")), 1);
            continue;
        }
        try {
            persistence->Save();
            ADD_FAILURE() << "the save answered success";
        } catch (const EObjectsGone& error) {
            EXPECT_EQ(error.Ids(), std::vector<qint64>{goneId});
            // Named by its identifier, or by its database id where it has none.
            const QString key = gone->classInfo().member(u"objectID") ? u'V' + QString::fromLatin1(c.gone).toUpper()
                                                                     : QStringLiteral("P%1").arg(goneId);
            EXPECT_EQ(error.Message().toStdString(),
                      QStringLiteral("Объект класса \"%1\" с идентификатором \"%2\" не существует")
                          .arg(QLatin1String(c.goneClass), key)
                          .toStdString());
            EXPECT_TRUE(error.UserText().startsWith(u"Изменения не записаны: другая программа удалила из справочника "
                                                    u"объекты:\n"_qs))
                << error.UserText().toStdString();
            const QString name = gone->classInfo().member(u"name") ? gone->get(u"name").toString() : QString();
            if (!name.isEmpty()) { EXPECT_TRUE(error.UserText().endsWith(u'"' + name + u'"')) << error.UserText().toStdString(); }
        }
        EXPECT_EQ(rows(), before) << "nothing of the save is stored";
    }
}

// Another program made a material in a group and a value of a material that this program had read with their
// lists; this program's deletion of the group (or the material) would leave that row naming a row that is gone: the
// save refuses whole with EObjectsLinked naming what it deletes, and every row stays. A deletion whose rows are all
// known here is stored.
TEST_P(SpacePersistenceTest, ADeletionOfAnObjectAnotherProgramAddedToRefusesTheSave) {
    om::Object* group = Create(u"MaterialGroup");
    group->set(u"name", QStringLiteral("Общая группа"));
    om::Object* steel = Create(u"Material");
    steel->set(u"name", QStringLiteral("Сталь 20"));
    om::Object* density = Create(u"PropDef");
    density->set(u"name", QStringLiteral("Плотность"));
    persistence->Save();
    ASSERT_EQ(group->list(u"parts").count(), 0);
    ASSERT_EQ(steel->list(u"propValue").count(), 0);
    {
        OtherProgram other(*db, mapping);
        om::Object* made = other.system->create(u"Material");
        made->set(u"name", QStringLiteral("Сталь другой программы"));
        made->set(u"partOf", other.Read(group->dbId()));
        om::Object* value = other.system->create(u"PropValue");
        value->set(u"propHavingObject", other.Read(steel->dbId()));
        value->set(u"propDef", other.Read(density->dbId()));
        other.persistence.Save();
    }
    struct Case {
        om::Object* deleted;
        const char* role;
        const char* shown;
    };
    for (const Case& c : {Case{group, "parts", "Общая группа"}, Case{steel, "propValue", "Сталь 20"}}) {
        SCOPED_TRACE(c.shown);
        const qint64 id = c.deleted->dbId();
        c.deleted->deleteObject();
        try {
            persistence->Save();
            ADD_FAILURE() << "the save answered success";
        } catch (const EObjectsLinked& error) {
            ASSERT_EQ(error.Links().size(), 1u);
            EXPECT_EQ(error.Links()[0], (std::pair<qint64, QString>{id, QString::fromLatin1(c.role)}));
            EXPECT_TRUE(error.Message().startsWith(u"Удаление не записано: другая программа добавила данные к "
                                                   u"объектам:\n"_qs))
                << error.Message().toStdString();
            EXPECT_TRUE(error.Message().endsWith(QStringLiteral("\"%1\"").arg(QString::fromUtf8(c.shown))))
                << error.Message().toStdString();
        }
        system->discardChanges(c.deleted);
    }
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM MATERIAL")), 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ABSTREENODE")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM PROPVALUE")), 1);
    // Read again, the lists hold what the other program made: the deletion takes it along and is stored.
    const qint64 groupId = group->dbId();
    Reopen();
    om::Object* read = persistence->ObjectsByIds({groupId}).at(0);
    ASSERT_EQ(read->list(u"parts").count(), 1);
    read->deleteObject();
    EXPECT_NO_THROW(persistence->Save());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ABSTREENODE")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM MATERIAL")), 1);
}

// This program read two materials and a group (not its parts); another program wrote since: a material's name, or a
// new material in the group (which stamps the group). What this program then writes over rows the other wrote, or
// deletes along with them (the group with the parts its deletion reads now), refuses the save whole with
// EObjectsChanged naming them and stores nothing; the same write once they are read again goes through. Writes that
// overwrite nothing the other wrote go through at once: a material of each program in one group, a change of another
// material.
TEST_P(SpacePersistenceTest, AWriteOverRowsAnotherProgramWroteSinceTheyWereReadRefusesTheSave) {
    om::Object* group = Create(u"MaterialGroup");
    group->set(u"name", QStringLiteral("Общая группа"));
    om::Object* steel = Create(u"Material");
    steel->set(u"name", QStringLiteral("Сталь 20"));
    steel->set(u"partOf", group);
    om::Object* other20 = Create(u"Material");
    other20->set(u"name", QStringLiteral("Сталь 30"));
    persistence->Save();
    ASSERT_TRUE(persistence->ChangeStamps());
    const qint64 groupId = group->dbId(), steelId = steel->dbId(), otherId = other20->dbId();
    struct Case {
        const char* what;
        std::function<void(OtherProgram&)> theirs;  // the other program's write
        std::function<void(om::System&)> ours;       // this program's, over what it read before
        const char* refused;                         // the message's first line; null: stored
    };
    const auto byId = [](om::System& s, qint64 id) { return s.objectByDbId(id); };
    const Case cases[] = {
        {"the same material renamed, then its code changed",
         [&](OtherProgram& o) { o.Read(steelId)->set(u"name", QStringLiteral("Сталь 20 другой программы")); },
         [&](om::System& s) { byId(s, steelId)->set(u"code", QStringLiteral("K-1")); },
         "Изменения не записаны: другая программа изменила объекты:"},
        {"a material made in the group, then another made here in it",
         [&](OtherProgram& o) {
             om::Object* made = o.system->create(u"Material");
             made->set(u"name", QStringLiteral("Ещё сталь другой программы"));
             made->set(u"partOf", o.Read(groupId));
         },
         [&](om::System& s) {
             om::Object* made = s.create(u"Material");
             made->set(u"name", QStringLiteral("Сталь этой программы"));
             made->set(u"partOf", byId(s, groupId));
         },
         nullptr},
        {"one material renamed, another changed here",
         [&](OtherProgram& o) { o.Read(steelId)->set(u"name", QStringLiteral("Сталь 20 снова")); },
         [&](om::System& s) { byId(s, otherId)->set(u"code", QStringLiteral("K-2")); },
         nullptr},
        {"a material made in the group, then the group deleted with its parts read now",
         [&](OtherProgram& o) {
             om::Object* made = o.system->create(u"Material");
             made->set(u"name", QStringLiteral("Сталь другой программы"));
             made->set(u"partOf", o.Read(groupId));
         },
         [&](om::System& s) { byId(s, groupId)->deleteObject(); },
         "Удаление не записано: другая программа изменила объекты или добавила к ним данные:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reopen();
        // Read here: the material and the group, not the group's parts.
        for (om::Object* o : persistence->ObjectsByIds({groupId, steelId, otherId})) o->get(u"name");
        {
            OtherProgram other(*db, mapping);
            c.theirs(other);
            other.persistence.Save();
        }
        const int rows = Count(QStringLiteral("SELECT COUNT(*) FROM BOLD_OBJECT"));
        const QString steelName = Scalar(QStringLiteral("SELECT NAME FROM MATERIAL WHERE BOLD_ID = %1").arg(steelId)).toString();
        c.ours(*system);
        if (!c.refused) {
            EXPECT_NO_THROW(persistence->Save());
            continue;
        }
        try {
            persistence->Save();
            ADD_FAILURE() << "the save answered success";
        } catch (const EObjectsChanged& error) {
            EXPECT_TRUE(error.Message().startsWith(QString::fromUtf8(c.refused) + u'\n')) << error.Message().toStdString();
        }
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BOLD_OBJECT")), rows) << "nothing of the save is stored";
        EXPECT_EQ(Scalar(QStringLiteral("SELECT NAME FROM MATERIAL WHERE BOLD_ID = %1").arg(steelId)).toString(), steelName);
        // Read again, the same write goes through.
        Reopen();
        persistence->ObjectsByIds({groupId, steelId, otherId});
        c.ours(*system);
        EXPECT_NO_THROW(persistence->Save());
    }
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ABSTREENODE")), 0) << "the group went at last";
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CODE FROM MATERIAL WHERE BOLD_ID = %1").arg(otherId)).toString(), u"K-2"_qs);
}

// A catalog of 3.1 made before the change stamps gets them when it is opened for writing, and its rows count as
// older than any read; one open for reading only opens and reads without them.
TEST_P(SpacePersistenceTest, ACatalogWithoutChangeStampsGetsThemAndOneOpenForReadingOpensWithout) {
    Create(u"Material")->set(u"name", QStringLiteral("Сталь 20"));
    persistence->Save();
    persistence.reset();
    for (const char* sql : {"DROP TABLE BOLD_TIMESTAMP", "ALTER TABLE BOLD_OBJECT DROP COLUMN BOLD_TIME_STAMP"})
        ExecuteStatement(database, QString::fromLatin1(sql));
    Reopen();
    EXPECT_TRUE(persistence->ChangeStamps());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BOLD_OBJECT WHERE BOLD_TIME_STAMP IS NULL")), 1);
    std::vector<om::Object*> read = persistence->LoadExtent(Class(u"Material"));
    ASSERT_EQ(read.size(), 1u);
    read[0]->set(u"code", QStringLiteral("K-1"));
    EXPECT_NO_THROW(persistence->Save());
    if (GetParam() != SqlTestKind::SQLite) return;
    persistence.reset();
    for (const char* sql : {"DROP TABLE BOLD_TIMESTAMP", "ALTER TABLE BOLD_OBJECT DROP COLUMN BOLD_TIME_STAMP"})
        ExecuteStatement(database, QString::fromLatin1(sql));
    const QString file = database.databaseName();
    QSqlDatabase reading = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reading"));
    {
        reading.setDatabaseName(file);
        reading.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        ASSERT_TRUE(reading.open());
        const std::unique_ptr<om::System> readingSystem = CreateBusinessSystem();
        TCatalogPersistence readOnly(*readingSystem, reading, mapping);
        EXPECT_FALSE(readOnly.ChangeStamps());
        const std::vector<om::Object*> found = readOnly.LoadExtent(*readingSystem->typeSystem().classInfo(u"Material"));
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0]->get(u"code").toString(), u"K-1"_qs);
        reading.close();
    }
    reading = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("reading"));
}

// An object another program stored after this one read the whole class is found by its identifier: the database
// is asked when memory holds none.
TEST_P(SpacePersistenceTest, AnObjectStoredAfterTheClassWasReadIsFoundByItsIdentifier) {
    persistence->LoadExtent(Class(u"Material"));
    {
        std::unique_ptr<om::System> other = CreateBusinessSystem();
        TCatalogPersistence writer(*other, database, mapping);
        om::Object* made = other->create(u"Material");
        made->set(u"name", QStringLiteral("made by another program"));
        made->set(u"objectID", QStringLiteral("VMADEELSEWHERE"));
        writer.Save();
    }
    const auto found = persistence->FindByAttribute(Class(u"Material"), *Class(u"Material").member(u"objectID"),
                                                    om::Value(QStringLiteral("VMADEELSEWHERE")));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->get(u"name").toString(), u"made by another program"_qs);
    EXPECT_EQ(persistence->LoadExtent(Class(u"Material")).size(), 1u) << "it joins the class read before";
}

TEST_P(SpacePersistenceTest, LinkObjectsComeBackWithBothEnds) {
    om::Object* steel = Create(u"Material");
    steel->set(u"name", QStringLiteral("Сталь"));
    om::Object* other = Create(u"Material");
    other->set(u"name", QStringLiteral("Замена"));
    steel->list(u"substitutes").add(other);
    persistence->Save();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM SUBSTITUTION")), 1);
    const qint64 steelId = steel->dbId();
    Reopen();
    om::Object* loaded = persistence->ObjectsByIds({steelId}).at(0);
    om::ObjectList& subs = loaded->list(u"substitutes");
    ASSERT_EQ(subs.count(), 1);
    EXPECT_EQ(subs[0]->get(u"name").toString(), u"Замена"_qs);
    EXPECT_EQ(subs[0]->list(u"substitutedby").count(), 1);
}

TEST_P(SpacePersistenceTest, LinkObjectsOfAListComeWithTheList) {
    om::Object* sortament = Create(u"Sortament");
    for (int i = 0; i < 3; ++i) {
        om::Object* m = Create(u"Material");
        m->set(u"name", QStringLiteral("m%1").arg(i));
        sortament->list(u"material").add(m);
    }
    persistence->Save();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM SORTAMENTMATERIAL WHERE SORTAMENT = %1").arg(sortament->dbId())), 3);
    const qint64 id = sortament->dbId();
    Reopen();
    om::Object* loaded = persistence->ObjectsByIds({id}).at(0);
    EXPECT_EQ(loaded->list(u"material").count(), 3);
    const std::vector<om::Object*> pairs = loaded->list(u"SortamentMaterial").items();
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[1]->get(u"material").toObject()->get(u"name").toString(), u"m1"_qs);
    persistence->FetchRole(pairs, *Class(u"SortamentMaterial").member(u"sortamentEx"));
    EXPECT_EQ(pairs[0]->list(u"sortamentEx").count(), 0);
}

// The lists of many owners made together are asked of the table once over the span of their ids, and then read by
// keys only for the owners that have rows: the first and the last of the span keep theirs, the rest are empty.
TEST_P(SpacePersistenceTest, ListsOfManyNeighbouringOwnersReadOnlyTheOwnersWithRows) {
    constexpr int kValues = 600;
    std::vector<om::Object*> values;
    for (int i = 0; i < kValues; ++i) values.push_back(Create(u"PropValue"));
    for (int i : {0, 300, kValues - 1})
        for (int k = 0; k < 2; ++k) Create(u"PropSubValue")->set(u"ownerPropValue", values[size_t(i)]);
    persistence->Save();
    std::vector<qint64> ids;
    for (om::Object* v : values) ids.push_back(v->dbId());
    Reopen();
    const std::vector<om::Object*> loaded = persistence->ObjectsByIds(ids);
    ASSERT_EQ(loaded.size(), size_t(kValues));
    std::vector<QString> sql;
    persistence->OnStatement = [&](const QString& s) { sql.push_back(s); };
    persistence->FetchRole(loaded, *Class(u"PropValue").member(u"propSubValue"));
    persistence->OnStatement = nullptr;
    // One look over the span, one block of the three owners' keys.
    ASSERT_EQ(sql.size(), 2u);
    EXPECT_TRUE(sql[0].contains(u"BETWEEN"_qs)) << sql[0].toStdString();
    for (int i = 0; i < kValues; ++i) {
        const om::MemberInfo& role = *Class(u"PropValue").member(u"propSubValue");
        ASSERT_EQ(loaded[size_t(i)]->memberState(role.index), om::PersistenceState::Current) << i;
        const int expected = i == 0 || i == 300 || i == kValues - 1 ? 2 : 0;
        EXPECT_EQ(loaded[size_t(i)]->list(u"propSubValue").count(), expected) << i;
    }
    EXPECT_EQ(sql.size(), 2u);
}

TEST_P(SpacePersistenceTest, SelectionByAttributeBindsTheValue) {
    for (const char* name : {"O'Brien", "plain", "x' OR '1'='1"}) Create(u"Material")->set(u"name", QString::fromLatin1(name));
    persistence->Save();
    Reopen();
    std::vector<QString> sql;
    persistence->OnStatement = [&](const QString& s) { sql.push_back(s); };
    auto found = persistence->FindByAttribute(Class(u"Material"), *Class(u"Material").member(u"name"),
                                              om::Value(QStringLiteral("O'Brien")));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->get(u"name").toString(), u"O'Brien"_qs);
    ASSERT_EQ(sql.size(), 1u);
    EXPECT_FALSE(sql[0].contains(u"Brien"_qs)) << sql[0].toStdString();
    EXPECT_TRUE(persistence->FindByAttribute(Class(u"Material"), *Class(u"Material").member(u"name"),
                                             om::Value(QStringLiteral("x' OR '1'='1"))).size() == 1);
    // Memory wins over the database: a new object and a changed value.
    found[0]->set(u"name", QStringLiteral("renamed"));
    Create(u"Material")->set(u"name", QStringLiteral("O'Brien"));
    auto again = persistence->FindByAttribute(Class(u"Material"), *Class(u"Material").member(u"name"),
                                              om::Value(QStringLiteral("O'Brien")));
    ASSERT_EQ(again.size(), 1u);
    EXPECT_TRUE(again[0]->isNew());
}

// The groups of a tree all keep their rows in one table: the group a loaded row names is read from there with
// its class and values, and so on up the tree, a statement a level and no look-up of classes.
TEST_P(SpacePersistenceTest, GroupsAboveALoadedObjectAreReadWithTheirRowsALevelAStatement) {
    om::Object* top = Create(u"MaterialGroup");
    top->set(u"name", QStringLiteral("top"));
    om::Object* middle = Create(u"MaterialGroup");
    middle->set(u"name", QStringLiteral("middle"));
    middle->set(u"partOf", om::Value(top));
    om::Object* material = Create(u"Material");
    material->set(u"name", QStringLiteral("steel"));
    material->set(u"partOf", om::Value(middle));
    persistence->Save();
    const qint64 id = material->dbId();
    Reopen();
    om::Object* loaded = persistence->ObjectsByIds({id}).at(0);
    std::vector<QString> sql;
    persistence->OnStatement = [&](const QString& s) { sql.push_back(s); };
    persistence->FetchObjects({loaded});
    const size_t before = sql.size();
    om::Object* parent = loaded->get(u"partOf").toObject();
    ASSERT_NE(parent, nullptr);
    om::Object* grandparent = parent->get(u"partOf").toObject();
    ASSERT_NE(grandparent, nullptr);
    EXPECT_EQ(parent->get(u"name").toString(), u"middle"_qs);
    EXPECT_EQ(grandparent->get(u"name").toString(), u"top"_qs);
    EXPECT_EQ(grandparent->get(u"partOf").toObject(), nullptr);
    EXPECT_EQ(sql.size(), before) << "the path was read with the object";
    for (const QString& s : sql) EXPECT_FALSE(s.contains(u"FROM BOLD_OBJECT"_qs)) << s.toStdString();
    EXPECT_EQ(sql.size(), 3u);
}

TEST_P(SpacePersistenceTest, IdsResolveInBlocksOf250) {
    TSqlTransaction transaction(database);
    for (int i = 1; i <= 530; ++i) {
        ExecuteStatement(database, QStringLiteral("INSERT INTO BOLD_OBJECT (BOLD_ID, BOLD_TYPE) VALUES (?, ?)"),
                         {i, persistence->ClassCode(Class(u"Material"))});
    }
    transaction.Commit();
    std::vector<qint64> ids;
    for (int i = 1; i <= 520; ++i) ids.push_back(i);
    ids.push_back(100000);  // no such object
    std::vector<QString> sql;
    persistence->OnStatement = [&](const QString& s) { sql.push_back(s); };
    EXPECT_EQ(persistence->ObjectsByIds(ids).size(), 520u);
    ASSERT_EQ(sql.size(), 3u);
    auto idsIn = [](const QString& s) { return s.mid(s.indexOf(u'(')).count(u',') + 1; };
    EXPECT_EQ(idsIn(sql[0]), 250);
    EXPECT_EQ(idsIn(sql[1]), 250);
    EXPECT_EQ(idsIn(sql[2]), 21);  // 20 ids and the one that is not there
}

TEST_P(SpacePersistenceTest, FailedSaveWritesNothingAndKeepsObjectsDirty) {
    om::Object* a = Create(u"Material");
    a->set(u"name", QStringLiteral("A"));
    persistence->Save();
    a->set(u"name", QStringLiteral("A changed"));
    om::Object* b = Create(u"Material");
    b->set(u"name", QStringLiteral("B"));
    // The second statement of the save fails.
    int n = 0;
    persistence->OnStatement = [&](const QString&) {
        if (++n == 3) throw EMaterialsError(QStringLiteral("interrupted"));
    };
    EXPECT_THROW(persistence->Save(), EMaterialsError);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT NAME FROM MATERIAL WHERE BOLD_ID = %1").arg(a->dbId())).toString(), u"A"_qs);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM MATERIAL")), 1);
    EXPECT_EQ(system->dirtyCount(), 2);
    persistence->OnStatement = nullptr;
    persistence->Save();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM MATERIAL")), 2);
}

// A box tells a refusal of the system's own in its words alone; a broken rule of the object model (a fault of the
// program, told in English with the model's names: "Material.displayName is derived...") says that it is one, its
// text in brackets after it.
TEST_P(SpacePersistenceTest, ABoxTellsAFaultOfTheProgramAsOneAndARefusalAsItIs) {
    om::Object* material = Create(u"Material");
    try {
        material->set(u"displayName", QStringLiteral("x"));
        FAIL() << "a derived member was assigned";
    } catch (const std::exception& e) {
        EXPECT_EQ(UserErrorText(e), u"Внутренняя ошибка программы ("_qs + QString::fromUtf8(e.what()) + u')');
    }
    material->set(u"name", QString(300, u'я'));
    try {
        persistence->Save();
        FAIL() << "a 300-character name was saved";
    } catch (const EMaterialsError& e) {
        EXPECT_EQ(UserErrorText(e), e.Message());
    }
}

// Declared lengths hold on both databases alike (SQLite would store any length, PostgreSQL refuses the whole
// save with no word of the object): a longer value refuses the save before it starts and names the object as the
// user knows it, what of it is too long, the length and the limit. Characters are counted, not UTF-16 units;
// values read are not refused.
TEST_P(SpacePersistenceTest, ValuesLongerThanTheirColumnRefuseTheSaveByName) {
    om::Object* kept = Create(u"Material");
    kept->set(u"name", QStringLiteral("kept"));
    persistence->Save();
    om::Object* material = Create(u"Material");
    material->set(u"name", QString(300, u'я'));
    kept->set(u"code", QStringLiteral("c"));
    try {
        persistence->Save();
        FAIL() << "a 300-character name was saved";
    } catch (const EMaterialsError& e) {
        EXPECT_TRUE(e.Message().endsWith(u"\": наименование длиной 300 символов длиннее допустимых 255."_qs))
            << e.Message().toStdString();
        EXPECT_FALSE(e.Message().contains(u"Material.name"_qs));
    }
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM MATERIAL")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM MATERIAL WHERE CODE = 'c'")), 0);
    EXPECT_EQ(system->dirtyCount(), 2);
    kept->set(u"code", QString(51, u'x'));
    material->set(u"name", QString(255, u'я'));
    try {
        persistence->Save();
        FAIL() << "a 51-character code was saved";
    } catch (const EMaterialsError& e) {
        EXPECT_TRUE(e.Message().endsWith(u"\"kept\": код длиной 51 символов длиннее допустимых 50."_qs))
            << e.Message().toStdString();
    }
    // 50 characters outside the basic plane are 100 UTF-16 units and fit.
    QString wide;
    for (int i = 0; i < 50; ++i) wide += QString::fromUcs4(U"\U0001F600", 1);
    kept->set(u"code", wide);
    persistence->Save();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM MATERIAL")), 2);
    Reopen();
    const auto all = persistence->LoadExtent(Class(u"Material"));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->get(u"code").toString(), wide);
    EXPECT_EQ(all[1]->get(u"name").toString(), QString(255, u'я'));
}

// A value longer than its column that an older program left in an SQLite catalog reads back whole and does not
// refuse a save that leaves it unchanged.
TEST_P(SpacePersistenceTest, LongValuesReadFromTheCatalogAreNotRefused) {
    if (GetParam() != SqlTestKind::SQLite) GTEST_SKIP() << "only SQLite keeps a value longer than its column";
    om::Object* material = Create(u"Material");
    material->set(u"name", QStringLiteral("short"));
    persistence->Save();
    ExecuteStatement(database, QStringLiteral("UPDATE MATERIAL SET NAME = ?"), {QString(300, u'n')});
    Reopen();
    om::Object* stored = persistence->LoadExtent(Class(u"Material")).front();
    EXPECT_EQ(stored->get(u"name").toString().size(), 300);
    stored->set(u"code", QStringLiteral("c1"));
    persistence->Save();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM MATERIAL WHERE CODE = 'c1'")), 1);
}

TEST_P(SpacePersistenceTest, TwoSessionsShareTheCatalog) {
    QSqlDatabase second = db->Open(QStringLiteral("second"));
    auto otherSystem = CreateBusinessSystem();
    TCatalogPersistence other(*otherSystem, second, mapping);
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 10; ++i) {
            Create(u"Material")->set(u"name", QStringLiteral("a%1").arg(i));
            otherSystem->create(u"Material")->set(u"name", QStringLiteral("b%1").arg(i));
        }
        persistence->Save();
        other.Save();
    }
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM MATERIAL")), 60);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(DISTINCT BOLD_ID) FROM BOLD_OBJECT")), 60);
    // What one session wrote, the other reads.
    EXPECT_EQ(other.LoadExtent(Class(u"Material")).size(), 60u);
}

// Stored objects in a row given the same change (one status for many) are written by one statement for each block
// of 250; an object changed otherwise in the middle keeps a statement of its own and its place in the order. Every
// other material is changed: no two of their ids follow each other.
TEST_P(SpacePersistenceTest, ARunOfObjectsGivenTheSameChangeIsWrittenABlockAStatement) {
    std::vector<om::Object*> materials = StoredMaterials(1200);
    ASSERT_EQ(materials.size(), 1200u);
    for (size_t i = 0; i < materials.size(); i += 2) {
        materials[i]->set(u"ability", qint32(1));
        if (i == 600) materials[i]->set(u"name", QStringLiteral("другое"));
    }
    std::vector<QString> sql;
    persistence->OnStatement = [&](const QString& s) {
        if (s.startsWith(u"UPDATE"_qs)) sql.push_back(s);
    };
    persistence->Save();
    persistence->OnStatement = nullptr;
    // 300 alike (two blocks), the renamed one, 299 alike (two blocks).
    ASSERT_EQ(sql.size(), 5u);
    auto idsIn = [](const QString& s) { return s.contains(u" IN ("_qs) ? s.mid(s.indexOf(u" IN ("_qs)).count(u',') + 1 : 1; };
    EXPECT_EQ(idsIn(sql[0]), 250);
    EXPECT_EQ(idsIn(sql[1]), 50);
    EXPECT_TRUE(sql[2].contains(u"NAME"_qs) && sql[2].endsWith(u"BOLD_ID = ?"_qs)) << sql[2].toStdString();
    EXPECT_EQ(idsIn(sql[3]), 250);
    EXPECT_EQ(idsIn(sql[4]), 49);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM MATERIAL WHERE ABILITY = 1")), 600);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM MATERIAL WHERE NAME = 'другое' AND ABILITY = 1")), 1);
    EXPECT_EQ(system->dirtyCount(), 0);
    // Read back, every value is what was saved, on the changed materials only.
    Reopen();
    const std::vector<om::Object*> read = persistence->LoadExtent(Class(u"Material"));
    ASSERT_EQ(read.size(), 1200u);
    for (size_t i = 0; i < read.size(); ++i) EXPECT_EQ(read[i]->get(u"ability").toInt(), i % 2 == 0 ? 1 : 0) << i;
}

// Objects given the same change in any order are written in the order of their ids, a block after the other: each
// block holds the lowest ids not written yet, so the writes walk the table's rows once from start to end.
TEST_P(SpacePersistenceTest, ARunOfObjectsGivenTheSameChangeIsWrittenInTheOrderOfTheirIds) {
    std::vector<om::Object*> materials = StoredMaterials(1200);
    ASSERT_EQ(materials.size(), 1200u);
    // Every other material (no two ids in a row), each once: 7 and 600 share no divisor, so the order is far from
    // that of the ids.
    std::vector<qint64> changed;
    for (size_t i = 0; i < 600; ++i) {
        om::Object* m = materials[2 * (i * 7 % 600)];
        m->set(u"ability", qint32(1));
        changed.push_back(m->dbId());
    }
    std::sort(changed.begin(), changed.end());
    const QString written = QStringLiteral("SELECT BOLD_ID FROM MATERIAL WHERE ABILITY = 1 ORDER BY BOLD_ID");
    std::vector<size_t> before;  // at each UPDATE: how many rows are written, all of them the lowest changed ids
    persistence->OnStatement = [&](const QString& s) {
        if (!s.startsWith(u"UPDATE"_qs)) return;
        std::vector<qint64> ids;
        QSqlQuery query(database);
        EXPECT_TRUE(query.exec(written)) << query.lastError().text().toStdString();
        while (query.next()) ids.push_back(query.value(0).toLongLong());
        EXPECT_TRUE(std::equal(ids.begin(), ids.end(), changed.begin())) << "written past a row not written yet";
        before.push_back(ids.size());
    };
    persistence->Save();
    persistence->OnStatement = nullptr;
    EXPECT_EQ(before, (std::vector<size_t>{0, 250, 500}));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM MATERIAL WHERE ABILITY = 1")), 600);
    EXPECT_EQ(system->dirtyCount(), 0);
}

// Objects of consecutive ids given the same change, or deleted together, are written by one statement over their
// range of ids; a run too short for it and ids apart go in a block of bound ids. Exactly those rows change: the ids
// just outside each range keep theirs.
TEST_P(SpacePersistenceTest, ConsecutiveIdsAreWrittenAndDeletedAsRanges) {
    std::vector<om::Object*> materials = StoredMaterials(600);
    ASSERT_EQ(materials.size(), 600u);
    for (size_t i = 1; i < materials.size(); ++i) ASSERT_EQ(materials[i]->dbId(), materials[i - 1]->dbId() + 1);
    std::vector<size_t> picked;
    for (size_t i = 0; i < 300; ++i) picked.push_back(i);     // a run of 300
    for (size_t i : {301, 303, 305}) picked.push_back(i);     // apart
    for (size_t i = 400; i < 410; ++i) picked.push_back(i);   // a run of 10
    for (size_t i : {500, 501, 502}) picked.push_back(i);     // a run too short
    // Given the change from the last to the first, as a loop from the end of a list does.
    for (auto it = picked.rbegin(); it != picked.rend(); ++it) materials[*it]->set(u"ability", qint32(1));
    std::vector<QString> sql;
    persistence->OnStatement = [&](const QString& s) {
        if (s.startsWith(u"UPDATE"_qs) || s.startsWith(u"DELETE"_qs)) sql.push_back(s);
    };
    persistence->Save();
    ASSERT_EQ(sql.size(), 3u);
    EXPECT_TRUE(sql[0].endsWith(u"BOLD_ID BETWEEN ? AND ?"_qs)) << sql[0].toStdString();
    EXPECT_TRUE(sql[1].endsWith(u"BOLD_ID BETWEEN ? AND ?"_qs)) << sql[1].toStdString();
    EXPECT_TRUE(sql[2].contains(u"BOLD_ID IN (?, ?, ?, ?, ?, ?)"_qs)) << sql[2].toStdString();
    auto abilityOf = [this](om::Object* m) {
        return Count(QStringLiteral("SELECT COALESCE(ABILITY, 0) FROM MATERIAL WHERE BOLD_ID = %1").arg(m->dbId()));
    };
    std::vector<bool> isPicked(materials.size(), false);
    for (size_t i : picked) isPicked[i] = true;
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM MATERIAL WHERE ABILITY = 1")), int(picked.size()));
    for (size_t i : {0, 299, 300, 301, 302, 305, 306, 399, 400, 409, 410, 499, 500, 502, 503})
        EXPECT_EQ(abilityOf(materials[i]), isPicked[i] ? 1 : 0) << i;

    // The same picks deleted.
    const qint64 firstId = materials.front()->dbId();
    for (size_t i : picked) materials[i]->deleteObject();
    sql.clear();
    persistence->Save();
    persistence->OnStatement = nullptr;
    // Each table of the class: two ranges and a block.
    ASSERT_FALSE(sql.empty());
    EXPECT_EQ(sql.size() % 3, 0u);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM MATERIAL")), int(materials.size() - picked.size()));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BOLD_OBJECT WHERE BOLD_ID >= %1 AND BOLD_ID < %2")
                        .arg(firstId)
                        .arg(firstId + qint64(materials.size()))),
              int(materials.size() - picked.size()));
    for (size_t i : {300, 302, 304, 306, 399, 410, 499, 503})
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM MATERIAL WHERE BOLD_ID = %1").arg(firstId + qint64(i))), 1)
            << i;
    EXPECT_EQ(system->dirtyCount(), 0);
}

// Only objects of one class given the same values share a statement: the same member changed to different values,
// to no value, or on objects of another class between them, is written object by object as it was set.
TEST_P(SpacePersistenceTest, ObjectsGivenTheSameMemberWithOtherValuesKeepTheirOwnValues) {
    for (int i = 0; i < 60; ++i) {
        Create(u"Material")->set(u"name", QStringLiteral("M%1").arg(i, 2, 10, QLatin1Char('0')));
        Create(u"MaterialGroup")->set(u"name", QStringLiteral("G%1").arg(i, 2, 10, QLatin1Char('0')));
    }
    persistence->Save();
    Reopen();
    std::vector<om::Object*> materials = persistence->LoadExtent(Class(u"Material"));
    std::vector<om::Object*> groups = persistence->LoadExtent(Class(u"MaterialGroup"));
    ASSERT_EQ(materials.size(), 60u);
    ASSERT_EQ(groups.size(), 60u);
    auto codeOf = [](int i) { return i % 4 == 3 ? QVariant() : QVariant(QStringLiteral("c%1").arg(i % 3)); };
    for (size_t i = 0; i < materials.size(); ++i) {
        const int n = materials[i]->get(u"name").toString().mid(1).toInt();
        materials[i]->set(u"ability", qint32(n % 2));
        const QVariant code = codeOf(n);
        materials[i]->set(u"code", code.isNull() ? om::Value() : om::Value(code.toString()));
        // after every ten materials, ten groups of another class
        if (i % 10 == 9)
            for (size_t k = i - 9; k <= i; ++k)
                groups[k]->set(u"name", QStringLiteral("H") + groups[k]->get(u"name").toString().mid(1));
    }
    persistence->Save();
    Reopen();
    for (om::Object* m : persistence->LoadExtent(Class(u"Material"))) {
        const int n = m->get(u"name").toString().mid(1).toInt();
        EXPECT_EQ(m->get(u"ability").toInt(), n % 2) << n;
        const QVariant code = codeOf(n);
        EXPECT_EQ(m->get(u"code").toString(), code.isNull() ? QString() : code.toString()) << n;
    }
    QStringList names;
    for (om::Object* g : persistence->LoadExtent(Class(u"MaterialGroup"))) names << g->get(u"name").toString();
    names.sort();
    ASSERT_EQ(names.size(), 60);
    for (int i = 0; i < 60; ++i) EXPECT_EQ(names[i], QStringLiteral("H%1").arg(i, 2, 10, QLatin1Char('0')));
}

// A change of one attribute over many objects reads only that column, in blocks; the other members are read on
// first use.
TEST_P(SpacePersistenceTest, OneAttributeOfManyObjectsIsReadByItsColumnAlone) {
    for (int i = 0; i < 300; ++i) {
        om::Object* m = Create(u"Material");
        m->set(u"name", QStringLiteral("M%1").arg(i));
        m->set(u"ability", qint32(i % 2));
    }
    persistence->Save();
    std::vector<qint64> ids;
    for (om::Object* m : system->allInstances(Class(u"Material"))) ids.push_back(m->dbId());
    Reopen();
    std::vector<om::Object*> materials = persistence->ObjectsByIds(ids);
    ASSERT_EQ(materials.size(), 300u);
    const om::MemberInfo& ability = *Class(u"Material").member(u"ability");
    const om::MemberInfo& name = *Class(u"Material").member(u"name");
    std::vector<QString> sql;
    persistence->OnStatement = [&](const QString& s) { sql.push_back(s); };
    persistence->FetchAttribute(materials, u"ability");
    ASSERT_EQ(sql.size(), 2u);
    EXPECT_TRUE(sql[0].startsWith(u"SELECT BOLD_ID, ABILITY FROM MATERIAL WHERE"_qs)) << sql[0].toStdString();
    int odd = 0;
    for (om::Object* m : materials) {
        EXPECT_EQ(m->memberState(ability.index), om::PersistenceState::Current);
        EXPECT_EQ(m->memberState(name.index), om::PersistenceState::Invalid);
        odd += m->get(u"ability").toInt();
    }
    EXPECT_EQ(odd, 150);
    EXPECT_EQ(sql.size(), 2u);
    // Loaded already: nothing more is read; the name comes on first use.
    persistence->FetchAttribute(materials, u"ability");
    EXPECT_EQ(sql.size(), 2u);
    EXPECT_TRUE(materials[0]->get(u"name").toString().startsWith(u"M"_qs));
    persistence->OnStatement = nullptr;

    // Objects made from ids read the column with their rows; a name that is no column of the table reads nothing
    // more.
    Reopen();
    persistence->OnStatement = [&](const QString& s) { sql.push_back(s); };
    sql.clear();
    std::vector<om::Object*> found;
    ASSERT_TRUE(TOSFetcher(persistence.get()).FetchByIds(QStringLiteral("MATERIAL"), found, {}, nullptr, ids,
                                                         QStringLiteral("ABILITY")));
    ASSERT_EQ(found.size(), 300u);
    ASSERT_EQ(sql.size(), 2u);
    EXPECT_TRUE(sql[0].startsWith(u"SELECT BOLD_ID, BOLD_TYPE, ABILITY FROM MATERIAL"_qs)) << sql[0].toStdString();
    odd = 0;
    for (om::Object* m : found) {
        EXPECT_EQ(m->memberState(name.index), om::PersistenceState::Invalid);
        odd += m->get(u"ability").toInt();
    }
    EXPECT_EQ(odd, 150);
    EXPECT_EQ(sql.size(), 2u);
    found.clear();
    ASSERT_TRUE(TOSFetcher(persistence.get()).FetchByIds(QStringLiteral("MATERIAL"), found, {}, nullptr, ids,
                                                         QStringLiteral("NAME; DROP TABLE MATERIAL")));
    EXPECT_TRUE(sql.back().startsWith(u"SELECT BOLD_ID, BOLD_TYPE FROM MATERIAL"_qs)) << sql.back().toStdString();
    persistence->OnStatement = nullptr;
}

// Objects of a loaded extent unloaded after a write past the model (their attributes read again on use) are read
// again a block a statement, whether a selection by an attribute looks through them or a list reads them one by one.
TEST_P(SpacePersistenceTest, UnloadedObjectsOfALoadedExtentAreReadAgainInBlocks) {
    const om::ClassInfo& material = Class(u"Material");
    const int count = 300;
    for (int i = 0; i < count; ++i) Create(u"Material")->set(u"name", QStringLiteral("M%1").arg(i));
    persistence->Save();
    Reopen();
    const std::vector<om::Object*> all = persistence->LoadExtent(Class(u"Material"));
    ASSERT_EQ(int(all.size()), count);
    const int name = all[0]->memberInfo(u"name").index;
    auto unloadAll = [&] {
        for (om::Object* o : all) ASSERT_TRUE(system->unloadObject(o));
        ExecuteStatement(database, QStringLiteral("UPDATE MATERIAL SET NAME = NAME || '*'"));
    };
    unloadAll();
    int before = persistence->StatementCount();
    const std::vector<om::Object*> found =
        persistence->FindByAttribute(material, *material.member(u"name"), om::Value(QStringLiteral("M7*")));
    EXPECT_LE(persistence->StatementCount() - before, 2);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->get(u"name").toString(), u"M7*"_qs);
    for (om::Object* o : all) EXPECT_EQ(o->memberState(name), om::PersistenceState::Current);
    unloadAll();
    before = persistence->StatementCount();
    QStringList names;
    for (om::Object* o : all) names << o->get(u"name").toString();
    EXPECT_LE(persistence->StatementCount() - before, 3) << "a block of 250 a statement";
    QStringList expected;
    for (int i = 0; i < count; ++i) expected << QStringLiteral("M%1**").arg(i);
    names.sort();
    expected.sort();
    EXPECT_EQ(names, expected);
}

// Every kind of stored value comes back as it was saved, nulls as nulls and empty texts as empty texts, however the
// rows are read (a whole extent, objects by id, one column); a value the database holds in another type than its
// column's reads as it always did.
TEST_P(SpacePersistenceTest, StoredValuesOfEveryKindComeBackWithTheirNulls) {
    om::Object* owner = Create(u"Material");
    owner->set(u"name", QStringLiteral("Сталь 20"));
    const QByteArray lines("\x00\x01\xff\xd0\x9f line", 11);
    om::Object* article = Create(u"Article");
    article->set(u"Lines", lines);
    article->set(u"Status", qint32(-7));
    article->set(u"Theme", QStringLiteral("Тема «кавычки» и 'апостроф'"));
    article->set(u"owner", owner);
    om::Object* empty = Create(u"Article");  // what a new article holds, no owner
    const om::Value emptyLines = empty->get(u"Lines");
    const om::Value emptyTheme = empty->get(u"Theme");
    om::Object* value = Create(u"PropValue");
    value->set(u"bu_Origin", 2.5);
    value->set(u"bu_Min", om::Value());
    value->set(u"bu_Max", -1e300);
    value->set(u"textValue", om::Value());  // an empty text is stored as one, never as null
    value->set(u"formatType", qint32(2147483647));
    om::Object* field = Create(u"FieldDef");
    field->set(u"expression", QStringLiteral(""));
    field->set(u"alignment", om::Value());
    field->set(u"numb", qint32(0));
    persistence->Save();
    const std::vector<qint64> ids{owner->dbId(), article->dbId(), empty->dbId(), value->dbId(), field->dbId()};
    // Null where the program never writes one (an older catalog, another program).
    ExecuteStatement(database, QStringLiteral("UPDATE FIELDDEF SET PREFIX = NULL, EXPRESSION = NULL WHERE BOLD_ID = ?"),
                     {ids[4]});

    auto check = [&](const std::vector<om::Object*>& found) {
        ASSERT_EQ(found.size(), 5u);
        EXPECT_EQ(found[0]->get(u"name").toString(), u"Сталь 20"_qs);
        EXPECT_EQ(found[1]->get(u"Lines").toBytes(), lines);
        EXPECT_EQ(found[1]->get(u"Status"), om::Value(qint32(-7)));
        EXPECT_EQ(found[1]->get(u"Theme").toString(), u"Тема «кавычки» и 'апостроф'"_qs);
        EXPECT_EQ(found[1]->get(u"owner").toObject(), found[0]);
        EXPECT_EQ(found[2]->get(u"Lines"), emptyLines);
        EXPECT_EQ(found[2]->get(u"Theme"), emptyTheme);
        EXPECT_EQ(found[2]->get(u"owner").toObject(), nullptr);
        EXPECT_EQ(found[3]->get(u"bu_Origin"), om::Value(2.5));
        EXPECT_TRUE(found[3]->get(u"bu_Min").isNull());
        EXPECT_EQ(found[3]->get(u"bu_Max"), om::Value(-1e300));
        EXPECT_TRUE(found[3]->get(u"textValue").toString().isEmpty());
        EXPECT_FALSE(found[3]->get(u"textValue").toString().isNull());
        EXPECT_EQ(found[3]->get(u"formatType"), om::Value(qint32(2147483647)));
        EXPECT_TRUE(found[4]->get(u"expression").toString().isNull());
        EXPECT_TRUE(found[4]->get(u"prefix").toString().isNull());
        EXPECT_TRUE(found[4]->get(u"alignment").isNull());
        EXPECT_EQ(found[4]->get(u"numb"), om::Value(qint32(0)));
        for (om::Object* o : found) EXPECT_EQ(o->persistenceState(), om::PersistenceState::Current);
    };
    Reopen();
    std::vector<om::Object*> byExtent;
    for (QStringView cls : {u"Material", u"Article", u"PropValue", u"FieldDef"})
        for (om::Object* o : persistence->LoadExtent(Class(cls))) byExtent.push_back(o);
    check(byExtent);
    Reopen();
    check(persistence->ObjectsByIds(ids));  // members read on first use
    Reopen();
    std::vector<om::Object*> byColumn = persistence->ObjectsByIds(ids);
    persistence->FetchAttribute(byColumn, u"Status");
    persistence->FetchAttribute(byColumn, u"bu_Max");
    check(byColumn);

    // A null text or blob given as a value is NULL on both databases, as QtSql binds it: compared with "=" it finds
    // neither the empty text nor the null, and where the condition asks for nulls it finds the null rows only.
    const QVariant nullText{QString()};
    const QVariant emptyText{QStringLiteral("")};
    EXPECT_TRUE(persistence->LoadWhere(Class(u"PropValue"), QStringLiteral("TEXTVALUE = ?"), {nullText}).empty());
    EXPECT_EQ(persistence->LoadWhere(Class(u"PropValue"), QStringLiteral("TEXTVALUE = ?"), {emptyText}).size(), 1u);
    EXPECT_TRUE(persistence->LoadWhere(Class(u"Article"), QStringLiteral("LINES = ?"), {QVariant(QByteArray())}).empty());
    const QString sameOrBothNull = QStringLiteral("COALESCE(EXPRESSION, '<null>') = COALESCE(?, '<null>')");
    const std::vector<om::Object*> nullRows = persistence->LoadWhere(Class(u"FieldDef"), sameOrBothNull, {nullText});
    ASSERT_EQ(nullRows.size(), 1u);
    EXPECT_EQ(nullRows.front()->dbId(), ids[4]);
    ExecuteStatement(database, QStringLiteral("UPDATE FIELDDEF SET EXPRESSION = '' WHERE BOLD_ID = ?"), {ids[4]});
    Reopen();
    EXPECT_TRUE(persistence->LoadWhere(Class(u"FieldDef"), sameOrBothNull, {nullText}).empty());

    if (GetParam() != SqlTestKind::SQLite) return;
    // SQLite keeps what it is given: a text in a number column reads as the number that text converts to.
    ExecuteStatement(database, QStringLiteral("UPDATE ARTICLE SET STATUS = 'x', THEME = 12 WHERE BOLD_ID = ?"), {ids[1]});
    ExecuteStatement(database, QStringLiteral("UPDATE PROPVALUE SET BU_ORIGIN = '3.25', FORMATTYPE = 4.0 WHERE BOLD_ID = ?"),
                     {ids[3]});
    Reopen();
    std::vector<om::Object*> odd = persistence->ObjectsByIds({ids[1], ids[3]});
    ASSERT_EQ(odd.size(), 2u);
    EXPECT_EQ(odd[0]->get(u"Status"), om::Value(qint32(0)));
    EXPECT_EQ(odd[0]->get(u"Theme").toString(), u"12"_qs);
    EXPECT_EQ(odd[1]->get(u"bu_Origin"), om::Value(3.25));
    EXPECT_EQ(odd[1]->get(u"formatType"), om::Value(qint32(4)));
}

// Read statements are kept per text, so that running one again prepares nothing, but the cache holds no more than its
// bound however many texts a session runs; statements of a connection closed and opened again are not used again.
TEST_P(SpacePersistenceTest, ReadStatementsAreKeptPerTextUpToABound) {
    for (int i = 0; i < 20; ++i) Create(u"Material")->set(u"name", QStringLiteral("M%1").arg(i, 2, 10, QLatin1Char('0')));
    persistence->Save();
    Reopen();
    const om::ClassInfo& material = Class(u"Material");
    const TStatementCache& cache = persistence->Statements();
    const int first = cache.PreparedCount();
    EXPECT_EQ(persistence->LoadWhere(material, QStringLiteral("NAME = ?"), {QStringLiteral("M03")}).size(), 1u);
    const int once = cache.PreparedCount();
    EXPECT_GT(once, first);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(persistence->LoadWhere(material, QStringLiteral("NAME = ?"), {QStringLiteral("M%1").arg(i, 2, 10, QLatin1Char('0'))}).size(), 1u);
    EXPECT_EQ(cache.PreparedCount(), once) << "the same text with other values is prepared once";

    // Texts that differ (the conditions a program writes with numbers in them) come and go.
    for (int i = 0; i < 3 * int(cache.Capacity()); ++i) {
        const auto found = persistence->LoadWhere(material, QStringLiteral("NAME <> 'x%1'").arg(i));
        ASSERT_EQ(found.size(), 20u);
        EXPECT_LE(cache.Size(), cache.Capacity());
    }
    EXPECT_EQ(cache.Size(), cache.Capacity());

    // A save of changed rows in blocks keeps its statements in the same cache.
    std::vector<om::Object*> all = persistence->LoadExtent(material);
    for (om::Object* m : all) m->set(u"ability", qint32(1));
    persistence->Save();
    EXPECT_LE(cache.Size(), cache.Capacity());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM MATERIAL WHERE ABILITY = 1")), 20);

    // The connection closed and opened again under the session: its statements are made anew, and the SQLite
    // connection the kept statements held open is closed with them (no descriptor of the file is left behind).
    const int files = OpenCatalogFiles();
    if (GetParam() == SqlTestKind::SQLite) { EXPECT_EQ(files, 1); }
    CloseAndOpenConnection();
    std::vector<om::Object*> again = persistence->LoadWhere(material, QStringLiteral("NAME = ?"), {QStringLiteral("M02")});
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again.front()->get(u"name").toString(), u"M02"_qs);
    EXPECT_EQ(cache.Size(), 1u);
    EXPECT_EQ(OpenCatalogFiles(), files);
    again.front()->set(u"ability", qint32(2));
    persistence->Save();
    Reopen();
    again = persistence->LoadWhere(material, QStringLiteral("ABILITY = ?"), {2});
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again.front()->get(u"name").toString(), u"M02"_qs);
}

// A session whose cache holds only statements written through QtSql (a save) goes on working after its connection
// is closed and opened again (which gives the new one the old one's address): the old statements are not used on
// the new connection.
TEST_P(SpacePersistenceTest, AConnectionOpenedAgainGetsStatementsOfItsOwn) {
    om::Object* m = Create(u"Material");
    m->set(u"name", QStringLiteral("A"));
    persistence->Save();
    m->set(u"name", QStringLiteral("B"));
    persistence->Save();
    CloseAndOpenConnection();
    m->set(u"name", QStringLiteral("C"));
    persistence->Save();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM MATERIAL WHERE NAME = 'C'")), 1);
    const std::vector<om::Object*> found =
        persistence->LoadWhere(Class(u"Material"), QStringLiteral("NAME = ?"), {QStringLiteral("C")});
    EXPECT_EQ(found.size(), 1u);
}

// A block read for one unloaded object leaves alone a changed neighbour (its link changed, its
// name unread), a deleted one and a new one, and reads the others' new stored values.
TEST_P(SpacePersistenceTest, ABlockReadLeavesChangedNewAndDeletedObjectsAlone) {
    om::Object* group = Create(u"MaterialGroup");
    group->set(u"name", QStringLiteral("G"));
    for (int i = 0; i < 20; ++i) Create(u"Material")->set(u"name", QStringLiteral("M%1").arg(i));
    persistence->Save();
    Reopen();
    std::vector<om::Object*> all = persistence->LoadExtent(Class(u"Material"));
    ASSERT_EQ(all.size(), 20u);
    om::Object* g = persistence->LoadExtent(Class(u"MaterialGroup")).front();
    const int name = all[0]->memberInfo(u"name").index;
    for (om::Object* o : all) ASSERT_TRUE(system->unloadObject(o));
    ExecuteStatement(database, QStringLiteral("UPDATE MATERIAL SET NAME = NAME || '*'"));
    om::Object* changed = all[3];
    changed->set(u"partOf", g);
    ASSERT_EQ(changed->memberState(name), om::PersistenceState::Invalid);
    om::Object* made = Create(u"Material");
    made->set(u"name", QStringLiteral("new"));
    const int before = persistence->StatementCount();
    EXPECT_EQ(all[0]->get(u"name").toString(), u"M0*"_qs);
    EXPECT_LE(persistence->StatementCount() - before, 1);
    for (size_t i = 1; i < all.size(); ++i)
        if (all[i] != changed) { EXPECT_EQ(all[i]->memberState(name), om::PersistenceState::Current) << i; }
    EXPECT_EQ(changed->memberState(name), om::PersistenceState::Invalid) << "present choice: a changed object is left to its own read";
    EXPECT_EQ(changed->get(u"partOf").toObject(), g);
    EXPECT_EQ(changed->get(u"name").toString(), u"M3*"_qs);
    EXPECT_EQ(made->get(u"name").toString(), u"new"_qs);
    EXPECT_TRUE(made->isNew());
    // A deleted neighbour: deleted after the others were unloaded again.
    for (om::Object* o : all)
        if (o != changed) system->unloadObject(o);
    ExecuteStatement(database, QStringLiteral("UPDATE MATERIAL SET NAME = NAME || '#'"));
    all[7]->deleteObject();
    EXPECT_TRUE(all[7]->isDeleted());
    EXPECT_EQ(all[8]->get(u"name").toString(), u"M8*#"_qs);
    EXPECT_TRUE(all[7]->isDeleted());
    EXPECT_EQ(system->heldValue(all[7], all[7]->memberInfo(u"name")).toString(), u"M7*#"_qs);
    persistence->Save();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM MATERIAL WHERE BOLD_ID = %1").arg(all[0]->dbId())), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT NAME FROM MATERIAL WHERE BOLD_ID = %1").arg(made->dbId())).toString(), u"new"_qs);
}

INSTANTIATE_TEST_SUITE_P(Space, SpacePersistenceTest, ::testing::ValuesIn(SpaceKinds()), SpaceKindName);

}  // namespace
}  // namespace materials::spacetest
