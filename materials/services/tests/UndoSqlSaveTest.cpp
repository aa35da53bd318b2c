// The undo manager saving through a writer over the catalog database: a save lands whole or not at all.
#include "materials/foundation/Exception.h"
#include "materials/services/UndoManager.h"
#include "materials/sql/CatalogDatabase.h"
#include "ServicesTestSupport.h"

#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace materials;
using services_test::NewMaterial;

namespace {

// Writes materials to one table inside one transaction and marks them saved only after the commit.
class SqlMaterialWriter : public IDatabaseWriter {
public:
    // The connection is read at every save: the fixture opens it after the writer is made.
    explicit SqlMaterialWriter(const QSqlDatabase& database) : m_database(database) {}

    void WriteDirtyObjects(om::System& system) override {
        std::vector<std::pair<om::Object*, qint64>> saved;
        {
            TSqlTransaction transaction(m_database);
            for (om::Object* o : system.dirtyObjects()) {
                if (!o->isA(u"Material")) continue;
                if (o->isDeleted()) {
                    ExecuteStatement(m_database, QStringLiteral("DELETE FROM MATERIAL WHERE BOLD_ID = ?"), {o->dbId()});
                    saved.emplace_back(o, o->dbId());
                    continue;
                }
                const qint64 id = o->isNew() ? m_nextId++ : o->dbId();
                ExecuteStatement(m_database,
                                 o->isNew() ? QStringLiteral("INSERT INTO MATERIAL (NAME, BOLD_ID) VALUES (?, ?)")
                                            : QStringLiteral("UPDATE MATERIAL SET NAME = ? WHERE BOLD_ID = ?"),
                                 {o->get(u"name").toString(), id});
                saved.emplace_back(o, id);
            }
            transaction.Commit();
        }
        for (const auto& [object, id] : saved) system.markSaved(object, id);
    }

private:
    const QSqlDatabase& m_database;
    qint64 m_nextId = 1;
};

class ServicesUndoSqlFixture : public ::testing::Test {
protected:
    ServicesUndoSqlFixture() {
        database = OpenCatalogDatabase(QStringLiteral("Provider=SQLite;Data Source=") +
                                           folder.filePath(QStringLiteral("catalog.db")),
                                       QStringLiteral("undo-sql"));
        ExecuteStatement(database, QStringLiteral("CREATE TABLE MATERIAL (BOLD_ID INTEGER PRIMARY KEY, "
                                                  "NAME TEXT NOT NULL CHECK (NAME <> 'refused'))"));
        undo.SetSystemHandle(system.get(), &writer);
    }
    ~ServicesUndoSqlFixture() override {
        database = QSqlDatabase();
        CloseCatalogDatabase(QStringLiteral("undo-sql"));
    }

    QStringList Names() {
        QSqlQuery q(database);
        q.exec(QStringLiteral("SELECT NAME FROM MATERIAL ORDER BY BOLD_ID"));
        QStringList names;
        while (q.next()) names << q.value(0).toString();
        return names;
    }

    QTemporaryDir folder;
    QSqlDatabase database;
    std::unique_ptr<om::System> system = CreateBusinessSystem();
    SqlMaterialWriter writer{database};
    TUndoManager undo{QStringLiteral("CustomDummy")};
};

TEST_F(ServicesUndoSqlFixture, OuterCommitWritesTheEdit) {
    undo.Start();
    om::Object* steel = NewMaterial(*system, QStringLiteral("Сталь"));
    NewMaterial(*system, QStringLiteral("Медь"));
    undo.Commit();
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("Сталь"), QStringLiteral("Медь")}));
    EXPECT_EQ(system->dirtyCount(), 0);

    undo.Start();
    steel->set(u"name", QStringLiteral("Сталь 45"));
    undo.RollBack();
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("Сталь"), QStringLiteral("Медь")}));
    EXPECT_EQ(steel->get(u"name").toString(), QStringLiteral("Сталь"));
}

// A save the database refuses writes nothing and takes its changes back from memory: the object holds the name the
// catalog holds, the new one is gone, and the next save stores only what was changed after.
TEST_F(ServicesUndoSqlFixture, ARefusedSaveWritesNothingAndLeavesMemoryAsTheCatalog) {
    undo.Start();
    om::Object* steel = NewMaterial(*system, QStringLiteral("Сталь"));
    undo.Commit();

    undo.Start();
    steel->set(u"name", QStringLiteral("refused"));
    NewMaterial(*system, QStringLiteral("Медь"));
    EXPECT_THROW(undo.Commit(), EMaterialsError);
    EXPECT_EQ(Names(), QStringList{QStringLiteral("Сталь")});
    EXPECT_EQ(undo.Level(), 0);
    EXPECT_EQ(system->dirtyCount(), 0);
    EXPECT_EQ(steel->get(u"name").toString(), QStringLiteral("Сталь"));
    EXPECT_EQ(system->allInstances(*system->typeSystem().classInfo(u"Material")).size(), 1u);

    steel->set(u"name", QStringLiteral("Сталь 45"));
    undo.UpdateDatabase();
    EXPECT_EQ(Names(), QStringList{QStringLiteral("Сталь 45")});
    EXPECT_EQ(system->dirtyCount(), 0);
}

}  // namespace
