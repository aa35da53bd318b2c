// What the catalog benchmarks run in: a GUI application (offscreen without a screen) and an object space connected
// to a catalog file, with a catalog space over it.
#pragma once

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/services/UndoManager.h"
#include "materials/space/CoreObject.h"
#include "materials/model/BusinessModel.h"
#include "materials/space/CatalogMapping.h"
#include "materials/space/ObjectSpace.h"
#include "materials/sql/CatalogDatabase.h"
#include "platform/testing/SqliteCount.h"

#include <QApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QString>

#include <sqlite3.h>

#include <memory>
#include <string>

namespace materials::catalogbench {

// The program's application, made once; never destroyed: the database connections of the file outlive every static
// of the run.
inline void Application(const char* programName) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static std::string name = programName;
    static int argc = 1;
    static char* argv[] = {name.data(), nullptr};
    static QApplication* app = new QApplication(argc, argv);
    Q_UNUSED(app);
}

struct Session {
    explicit Session(const QString& connectionString) {
        GetCoreObject().SetAutomation(false);
        objectSpace.SetConnection(ReadConnectionString(connectionString));
        objectSpace.UserAccountName = [] { return QStringLiteral("host\\bench"); };
        objectSpace.UnitsCatalogue = [] {
            return QStringLiteral("<MNatureCol><MNature ID=\"LEN\" Name=\"Длина\"><MUnitCol><BasicUnit ID=\"M\" "
                                  "Name=\"метр\"/></MUnitCol></MNature></MNatureCol>");
        };
        connected = objectSpace.Connect();
        if (!connected) return;
        space = std::make_unique<TCatalogSpace>(*objectSpace.GetSystem(), &objectSpace.Evaluator()->model());
        space->SetUndoManager(objectSpace.UndoManager());
    }
    TObjectSpace objectSpace;
    std::unique_ptr<TCatalogSpace> space;
    bool connected = false;
};

// A catalog file made once with the schema (the benchmark fills it through a session) and a work file every run
// starts from afresh, with a count read straight from the work file.
struct CatalogFiles {
    CatalogFiles() {
        templateFile = dir.filePath(QStringLiteral("template.db"));
        workFile = dir.filePath(QStringLiteral("work.db"));
        {
            QSqlDatabase db = OpenCatalogDatabase(Connection(templateFile), QStringLiteral("bench-template"));
            CreateCatalogSchema(db, TCatalogMapping(BusinessTypeSystem()));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bench-template"));
    }
    static QString Connection(const QString& file) { return QStringLiteral("Provider=SQLite;Data Source=") + file; }
    bool Fresh() const { return QFile::remove(workFile), QFile::copy(templateFile, workFile); }
    qint64 Count(const char* sql) const { return suite::testing::SqliteCount(workFile, sql); }
    QTemporaryDir dir;
    QString templateFile;
    QString workFile;
};

}  // namespace materials::catalogbench
