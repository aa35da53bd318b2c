// The catalog's object layer beside the raw sqlite3 C API doing the same reads and writes on the same SQLite file
// (what a program written without the layer would use; QtSql alone is some 2x slower): a generated catalog of
// 100,000 sortament instances (1,000 materials in 24 groups, 50 sortaments, 1,000 sortament-material pairs with
// 100 instances each, 2,000 typo-size values). The ratio of each pair is the figure to keep low.

#include "materials/model/BusinessModel.h"
#include "materials/space/CatalogPersistence.h"
#include "materials/space/ObjectSpaceTools.h"
#include "materials/space/bench/BenchCatalogFile.h"
#include "materials/sql/CatalogDatabase.h"
#include "platform/objectmodel/KeptMemory.h"
#include "platform/testing/ResidentMemory.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <map>

namespace {

using namespace materials;

using BenchCatalog = TBenchCatalogFile;

BenchCatalog& Catalog() { return BenchCatalogFile(); }

// The same file through the raw C API: statements prepared once per run, as a hand-written program would keep
// them; every column of a row is read, the texts into QString as the program needs them.
class RawCatalog {
public:
    RawCatalog() {
        const QByteArray file = Catalog().fileName.toUtf8();
        sqlite3_open_v2(file.constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~RawCatalog() {
        for (auto& [text, statement] : statements_) sqlite3_finalize(statement);
        sqlite3_close(db_);
    }
    sqlite3_stmt* Statement(const char* sql) {
        sqlite3_stmt*& statement = statements_[sql];
        if (!statement) sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr);
        sqlite3_reset(statement);
        return statement;
    }
    void Execute(const char* sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }
    // Steps through the rows, reading every column; the text of column `nameColumn` of each row is kept.
    qsizetype ReadRows(sqlite3_stmt* statement, int nameColumn, std::vector<QString>& names) {
        qsizetype rows = 0;
        const int columns = sqlite3_column_count(statement);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int i = 0; i < columns; ++i) {
                if (sqlite3_column_type(statement, i) == SQLITE_INTEGER)
                    benchmark::DoNotOptimize(sqlite3_column_int64(statement, i));
                else
                    benchmark::DoNotOptimize(sqlite3_column_text(statement, i));
            }
            names.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, nameColumn)),
                                              sqlite3_column_bytes(statement, nameColumn)));
            ++rows;
        }
        return rows;
    }

private:
    sqlite3* db_ = nullptr;
    std::map<std::string, sqlite3_stmt*> statements_;
};

struct Session {
    std::unique_ptr<om::System> system = CreateBusinessSystem();
    std::unique_ptr<TCatalogPersistence> persistence;
    Session() { persistence = std::make_unique<TCatalogPersistence>(*system, Catalog().database, Catalog().mapping); }
    const om::ClassInfo& Class(QStringView name) const { return *system->typeSystem().classInfo(name); }
};

void BM_OpenAndLoadMaterialTree(benchmark::State& state) {
    Catalog();
    for (auto _ : state) {
        Session s;
        TAbsTreeManager tree(s.persistence.get());
        std::vector<om::Object*> found;
        tree.FetchChildren(s.Class(u"MaterialGroup"), s.Class(u"Material"), ffGroups | ffLeaves, true, nullptr, found);
        qsizetype chars = 0;
        for (om::Object* o : found) chars += o->get(u"name").toString().size();
        benchmark::DoNotOptimize(chars);
        state.counters["objects"] = double(found.size());
    }
}
BENCHMARK(BM_OpenAndLoadMaterialTree)->Unit(benchmark::kMillisecond);

void BM_OpenAndLoadMaterialTree_Sqlite3(benchmark::State& state) {
    Catalog();
    RawCatalog raw;
    // The material groups among the catalog's tree nodes (which hold the groups of documents, sortaments and
    // property definitions too), and the materials.
    const std::string groups =
        "SELECT BOLD_ID, BOLD_TYPE, OBJECTID, OPTIONS, NAME, PROPDEFDOMAIN, PARTOF FROM ABSTREENODE WHERE BOLD_TYPE = " +
        std::to_string(Catalog().materialGroupType);
    for (auto _ : state) {
        std::vector<QString> names;
        for (const char* sql : {groups.c_str(),
                                "SELECT BOLD_ID, BOLD_TYPE, OBJECTID, OPTIONS, NAME, CODE, ABILITY, GOST_MAT, PARTOF FROM MATERIAL"})
            raw.ReadRows(raw.Statement(sql), 4, names);
        benchmark::DoNotOptimize(names.data());
        state.counters["objects"] = double(names.size());
    }
}
BENCHMARK(BM_OpenAndLoadMaterialTree_Sqlite3)->Unit(benchmark::kMillisecond);

void BM_LoadInstancesOfOneSortament(benchmark::State& state) {
    Catalog();
    for (auto _ : state) {
        Session s;
        om::Object* sortament = s.persistence->ObjectsByIds({Catalog().firstSortament}).front();
        benchmark::DoNotOptimize(sortament->list(u"material").count());  // with the link objects, one statement
        const std::vector<om::Object*> pairs = sortament->list(u"SortamentMaterial").items();
        s.persistence->FetchRole(pairs, *s.Class(u"SortamentMaterial").member(u"sortamentEx"));
        qsizetype count = 0;
        for (om::Object* p : pairs)
            for (om::Object* e : p->list(u"sortamentEx").items()) count += e->get(u"name").toString().size() > 0;
        state.counters["instances"] = double(count);
    }
}
BENCHMARK(BM_LoadInstancesOfOneSortament)->Unit(benchmark::kMillisecond);

void BM_LoadInstancesOfOneSortament_Sqlite3(benchmark::State& state) {
    Catalog();
    RawCatalog raw;
    for (auto _ : state) {
        sqlite3_stmt* pairs = raw.Statement(
            "SELECT BOLD_ID, BOLD_TYPE, OPTIONS, GOST_TU, MATERIAL, SORTAMENT FROM SORTAMENTMATERIAL WHERE SORTAMENT = ?");
        sqlite3_bind_int64(pairs, 1, Catalog().firstSortament);
        QStringList ids;
        while (sqlite3_step(pairs) == SQLITE_ROW) ids << QString::number(sqlite3_column_int64(pairs, 0));
        // The ids are numbers read from the file: a list of them is safe to write into the text.
        const QByteArray sql = QStringLiteral("SELECT BOLD_ID, BOLD_TYPE, OBJECTID, OPTIONS, NAME, CODE, TYPOSIZEVALUE, "
                                              "SORTAMENTMATERIAL FROM SORTAMENTEX WHERE SORTAMENTMATERIAL IN (%1) ORDER BY BOLD_ID")
                                   .arg(ids.join(u',')).toUtf8();
        std::vector<QString> names;
        raw.ReadRows(raw.Statement(sql.constData()), 4, names);
        state.counters["instances"] = double(names.size());
    }
}
BENCHMARK(BM_LoadInstancesOfOneSortament_Sqlite3)->Unit(benchmark::kMillisecond);

// What the process comes to hold while a benchmark's iteration keeps its result, per row read: its resident set (the
// heap's pages, the object system's chunks, what sqlite3 reads into its cache), from the one it had with the heap
// trimmed and the object systems' kept chunks given back, and the heap's part of it.
class HeldPerRow {
public:
    HeldPerRow() {
        om::ReleaseKeptMemory();
        suite::testing::TrimHeap();
        m_resident = suite::testing::ResidentBytes();
        m_heap = suite::testing::HeapInUseBytes();
    }
    void report(benchmark::State& state, size_t rows, const char* what) const {
        const std::string name(what);
        state.counters["held_bytes/" + name] = (suite::testing::ResidentBytes() - m_resident) / double(rows);
        state.counters["heap_bytes/" + name] = (suite::testing::HeapInUseBytes() - m_heap) / double(rows);
    }

private:
    double m_resident = 0;
    double m_heap = 0;
};

void BM_LoadAllInstances(benchmark::State& state) {
    Catalog();
    for (auto _ : state) {
        state.PauseTiming();
        const HeldPerRow held;
        state.ResumeTiming();
        Session s;
        const std::vector<om::Object*> all = s.persistence->LoadExtent(s.Class(u"SortamentEx"));
        qsizetype chars = 0;
        for (om::Object* o : all) chars += o->get(u"name").toString().size();
        benchmark::DoNotOptimize(chars);
        state.counters["instances"] = double(all.size());
        // What the loaded session holds in memory, per instance (the objects, their values, the lookups).
        state.PauseTiming();
        held.report(state, all.size(), "instance");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadAllInstances)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadAllInstances_Sqlite3(benchmark::State& state) {
    Catalog();
    RawCatalog raw;
    for (auto _ : state) {
        state.PauseTiming();
        const HeldPerRow held;
        state.ResumeTiming();
        std::vector<QString> names;
        raw.ReadRows(raw.Statement("SELECT BOLD_ID, BOLD_TYPE, OBJECTID, OPTIONS, NAME, CODE, TYPOSIZEVALUE, "
                                   "SORTAMENTMATERIAL FROM SORTAMENTEX"),
                     4, names);
        state.counters["instances"] = double(names.size());
        state.PauseTiming();
        held.report(state, names.size(), "instance");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadAllInstances_Sqlite3)->Unit(benchmark::kMillisecond);

void BM_Save10000ChangedObjects(benchmark::State& state) {
    Catalog();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Session s;
        const qint64 first = Catalog().firstInstance;
        auto objects = s.persistence->LoadWhere(s.Class(u"SortamentEx"),
                                                QStringLiteral("BOLD_ID BETWEEN %1 AND %2").arg(first).arg(first + 10600));
        objects.resize(std::min<size_t>(objects.size(), 10000));
        ++round;
        for (om::Object* o : objects) o->set(u"name", QStringLiteral("Экземпляр %1 (%2)").arg(o->dbId()).arg(round));
        state.ResumeTiming();
        s.persistence->Save();
        state.counters["objects"] = double(objects.size());
    }
}
BENCHMARK(BM_Save10000ChangedObjects)->Unit(benchmark::kMillisecond);

void BM_Save10000ChangedObjects_Sqlite3(benchmark::State& state) {
    Catalog();
    RawCatalog raw;
    int round = 0;
    for (auto _ : state) {
        ++round;
        raw.Execute("BEGIN");
        sqlite3_stmt* update = raw.Statement("UPDATE SORTAMENTEX SET NAME = ? WHERE BOLD_ID = ?");
        const qint64 first = Catalog().firstInstance;
        for (qint64 id = first; id < first + 10000; ++id) {
            const QByteArray name = QStringLiteral("Экземпляр %1 [%2]").arg(id).arg(round).toUtf8();
            sqlite3_bind_text(update, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(update, 2, id);
            sqlite3_step(update);
            sqlite3_reset(update);
        }
        raw.Execute("COMMIT");
    }
}
BENCHMARK(BM_Save10000ChangedObjects_Sqlite3)->Unit(benchmark::kMillisecond);

}  // namespace
