// Renaming every sortament instance of the generated catalog of the persistence benchmarks (100,000 instances) with
// DirectWrite, as a synchronisation of the designations after a mask change does, beside the same UPDATE statements
// run by hand through the sqlite3 library on the same file.

#include "materials/catalog/sortament/RenameSortamentEx.h"
#include "materials/model/BusinessModel.h"
#include "materials/model/ModelServices.h"
#include "materials/space/CatalogPersistence.h"
#include "materials/space/bench/BenchCatalogFile.h"

#include <QSqlQuery>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <vector>

namespace {

using namespace materials;

// Each round derives other names: "Экземпляр <id> /<round>".
int& Round() {
    static int round = 0;
    return round;
}

class TBenchBuilder : public DesignationServices {
public:
    bool BuildsDesignations() const override { return true; }
    QString BuildDesignation(om::Object& object, int) override {
        // The id and the round alone decide the name, so the check after a run can rebuild it:
        // object 1500 in round 2 gives "Экземпляр 1500 /2".
        return QStringLiteral("Экземпляр %1 /%2").arg(object.dbId()).arg(Round());
    }
};

void BM_ApplyRenamesDirectWrite(benchmark::State& state) {
    TBenchCatalogFile& file = BenchCatalogFile();
    // The list outlives this function, so the connection and DirectWrite set here are put back
    // after the loop.
    TRenameSortamentExList& list = RenameSortamentExList();
    list.SetConnection(ReadConnectionString(file.connectionString));
    list.DirectWrite = true;
    qsizetype renamed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++Round();
        auto system = CreateBusinessSystem();
        // Services are kept per system, so the builder has to be installed again in the new system
        // of each iteration, before the list gets its instances.
        ModelServicesOf(*system).Keep<DesignationServices, TBenchBuilder>();
        auto persistence = std::make_unique<TCatalogPersistence>(*system, file.database, file.mapping);
        const std::vector<om::Object*> all = persistence->LoadExtent(*system->typeSystem().classInfo(u"SortamentEx"));
        for (om::Object* instance : all) list.Add(instance);
        renamed = list.Count();
        state.ResumeTiming();
        list.ApplyRenames(nullptr);
        state.PauseTiming();
        // Reads one name back by SQL instead of from the loaded object, which shows that the new
        // name reached the table and not only memory.
        QSqlQuery check(file.database);
        check.exec(QStringLiteral("SELECT NAME FROM SORTAMENTEX WHERE BOLD_ID = %1").arg(file.firstInstance));
        if (!check.next() || check.value(0).toString() != QStringLiteral("Экземпляр %1 /%2").arg(file.firstInstance).arg(Round()))
            state.SkipWithError("the names were not written");
        // The list was given pointers to objects of this system, so it is emptied first; the
        // persistence, built on the system, goes next and the system last.
        list.Clear();
        persistence.reset();
        system.reset();
        state.ResumeTiming();
    }
    list.DirectWrite = false;
    list.SetConnection({});
    state.counters["instances"] = double(renamed);
}
BENCHMARK(BM_ApplyRenamesDirectWrite)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same statements by hand: one prepared UPDATE a row inside one transaction.
void BM_ApplyRenamesDirectWrite_Sqlite3(benchmark::State& state) {
    TBenchCatalogFile& file = BenchCatalogFile();
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.fileName.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db, 10000);
    std::vector<qint64> ids;
    sqlite3_stmt* select = nullptr;
    // The ids are collected before the timed loop, so only the updates and the building of the
    // names are measured.
    sqlite3_prepare_v2(db, "SELECT BOLD_ID FROM SORTAMENTEX ORDER BY BOLD_ID", -1, &select, nullptr);
    while (sqlite3_step(select) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(select, 0));
    sqlite3_finalize(select);
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(db, "UPDATE SORTAMENTEX SET NAME = ?1 WHERE BOLD_ID = ?2", -1, &update, nullptr);
    for (auto _ : state) {
        ++Round();
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (qint64 id : ids) {
            const QByteArray name = QStringLiteral("Экземпляр %1 /%2").arg(id).arg(Round()).toUtf8();
            // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes, as name is destroyed
            // at the end of each pass.
            sqlite3_bind_text(update, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(update, 2, id);
            sqlite3_step(update);
            // A stepped statement must be reset before new values can be bound to it.
            sqlite3_reset(update);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    // sqlite3_close refuses to close a connection that still has unfinalized statements.
    sqlite3_finalize(update);
    sqlite3_close(db);
    state.counters["instances"] = double(ids.size());
}
BENCHMARK(BM_ApplyRenamesDirectWrite_Sqlite3)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
