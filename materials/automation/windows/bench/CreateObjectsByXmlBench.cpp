// "createobjectbyxml" of one "objects" list of 1,000 materials (name, code, applicability, a group by key) into a
// catalog file, read, checked, made and saved through the object space; beside the raw sqlite3 C API inserting the
// same rows (BOLD_OBJECT and MATERIAL, prepared statements, one transaction). Goal: within 10x.
#include "materials/space/ModelServicesBinding.h"
#include "materials/automation/XMLObjectCreator.h"
#include "materials/model/BusinessModel.h"
#include "materials/space/ObjectSpace.h"
#include "materials/properties/PropertiesBinding.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

using namespace materials;

// Rows per run in both benchmarks. The XML one also compares the creator's object count with it,
// so the two timings stay comparable when it changes.
constexpr int kMaterials = 1000;

// Members are destroyed in reverse order: the two bindings go before the space they were built on,
// and the space before the directory, whose removal deletes the database file.
struct XmlCatalog {
    XmlCatalog() {
        // QApplication keeps references to argc and argv for as long as it lives, so they are
        // static. The application is made once, never deleted, and shared by every catalog of the
        // process.
        static int argc = 1;
        static char name[] = "materials_automation_bench";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
        file = dir.filePath(QStringLiteral("xml.db"));
        const QString connection = QStringLiteral("Provider=SQLite;Data Source=") + file;
        space.Preparation = TCatalogPreparation{file, {}, {}};
        space.SetConnection(ReadConnectionString(connection));
        space.UserAccountName = [] { return QStringLiteral("host\\bench"); };
        space.UnitsCatalogue = [] { return QStringLiteral("<MNatureCol/>"); };
        model = std::make_unique<TModelServicesBinding>(space);
        properties = std::make_unique<TPropertiesBinding>(space);
        ok = space.Connect();
    }
    // A list of new materials in a new group of their own (names differ from run to run).
    QString NewList() {
        // The group is saved here, outside the timed part, and its key then goes into the partof
        // of every material in the list.
        auto* group = space.GetSystem()->create<TMaterialGroup>();
        group->setName(QStringLiteral("Группа %1").arg(++runs));
        space.UpdateDatabase();
        const QString key = group->objectID();
        QString xml = QStringLiteral("<objects>");
        // Each arg call fills every place of the lowest marker left, so the run number and the
        // index reach both name and code. The first list runs from "Сталь 1.0" with code "X1-0" to
        // "Сталь 1.999" with code "X1-999".
        for (int i = 0; i < kMaterials; ++i)
            xml += QStringLiteral("<newobject><classname>Material</classname><name>Сталь %1.%2</name><code>X%1-%2</code>"
                                  "<ability>1</ability><partof><objectid>%3</objectid></partof></newobject>")
                       .arg(runs)
                       .arg(i)
                       .arg(key);
        return xml + QStringLiteral("</objects>");
    }
    QTemporaryDir dir;
    QString file;
    TObjectSpace space;
    std::unique_ptr<TModelServicesBinding> model;
    std::unique_ptr<TPropertiesBinding> properties;
    bool ok = false;
    int runs = 0;
};

void BM_CreateObjectsByXml(benchmark::State& state) {
    // A catalog of the benchmark's own, gone when it ends: the program's object space is the only one then.
    XmlCatalog catalog;
    if (!catalog.ok) {
        state.SkipWithError("no catalog");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const QString xml = catalog.NewList();
        state.ResumeTiming();
        // A new creator for each list, so that the count checked below covers this list alone.
        TXMLObjectCreator creator(catalog.space);
        int code = 0;
        QString message;
        creator.Execute(xml, code, message);
        if (code != 0 || creator.Objects().size() != size_t(kMaterials)) {
            state.SkipWithError(message.toStdString().c_str());
            return;
        }
    }
}
// The iterations share one catalog, which grows by 1,000 materials with each; the fixed count
// bounds that at 5,000.
BENCHMARK(BM_CreateObjectsByXml)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CreateObjectsByXml_Sqlite3(benchmark::State& state) {
    // A catalog of the benchmark's own, gone when it ends: the program's object space is the only one then.
    XmlCatalog catalog;
    if (!catalog.ok) {
        state.SkipWithError("no catalog");
        return;
    }
    sqlite3* db = nullptr;
    // Without the create flag a missing file is an error instead of a new, empty database.
    sqlite3_open_v2(catalog.file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* ids = nullptr;
    sqlite3_stmt* root = nullptr;
    sqlite3_stmt* material = nullptr;
    // MAX over an empty table is NULL; COALESCE turns it into 0, so numbering then starts at 1.
    sqlite3_prepare_v2(db, "SELECT COALESCE(MAX(BOLD_ID), 0) FROM BOLD_OBJECT", -1, &ids, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO BOLD_OBJECT (BOLD_ID, BOLD_TYPE) VALUES (?, ?)", -1, &root, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO MATERIAL (BOLD_ID, BOLD_TYPE, OBJECTID, OPTIONS, NAME, CODE, ABILITY, GOST_MAT, PARTOF) "
                       "VALUES (?, ?, ?, 0, ?, ?, 1, -1, ?)",
                       -1, &material, nullptr);
    int run = 0;
    for (auto _ : state) {
        ++run;
        // Outside a transaction each insert would commit by itself, and the commits would outweigh
        // the inserts.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        // The reset makes the query run again and see the rows of the run before: if that one
        // ended at id 1000, this one starts at 1001.
        sqlite3_reset(ids);
        sqlite3_step(ids);
        sqlite3_int64 next = sqlite3_column_int64(ids, 0) + 1;
        for (int i = 0; i < kMaterials; ++i, ++next) {
            const QByteArray key = QUuid::createUuid().toString(QUuid::Id128).toUpper().prepend('V').toUtf8();
            const QByteArray name = QStringLiteral("Сталь-sql %1.%2").arg(run).arg(i).toUtf8();
            const QByteArray code = QStringLiteral("S%1-%2").arg(run).arg(i).toUtf8();
            // A statement that has been stepped must be reset before it takes new values; on the
            // first pass the reset does nothing.
            sqlite3_reset(root);
            sqlite3_bind_int64(root, 1, next);
            sqlite3_bind_int(root, 2, 40);
            sqlite3_step(root);
            sqlite3_reset(material);
            sqlite3_bind_int64(material, 1, next);
            sqlite3_bind_int(material, 2, 40);
            // SQLITE_TRANSIENT has SQLite copy the bytes, as the arrays end with this pass while
            // the statement keeps its bindings.
            sqlite3_bind_text(material, 3, key.constData(), int(key.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(material, 4, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(material, 5, code.constData(), int(code.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(material, 6, -1);
            sqlite3_step(material);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    // sqlite3_close refuses a connection that still has statements, so they are finalized first.
    sqlite3_finalize(ids);
    sqlite3_finalize(root);
    sqlite3_finalize(material);
    sqlite3_close(db);
}
BENCHMARK(BM_CreateObjectsByXml_Sqlite3)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
