// The catalog's object layer beside plain SQL doing the same reads and writes on the same SQLite file: a generated
// catalog of 100,000 sortament instances (1,000 materials in 24 groups, 50 sortaments, 1,000 sortament-material
// pairs with 100 instances each, 2,000 typo-size values). The ratio of each pair is the figure to keep low.

#include "materials/model/BusinessModel.h"
#include "materials/model/space/CatalogPersistence.h"
#include "materials/model/space/ObjectSpaceTools.h"
#include "materials/model/space/bench/BenchCatalogFile.h"
#include "materials/model/sql/CatalogDatabase.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>

namespace {

using namespace materials;

using BenchCatalog = TBenchCatalogFile;

BenchCatalog& Catalog() { return BenchCatalogFile(); }

// A fresh object system over the shared database, so each session starts with no objects loaded.
// The persistence refers to the system and is declared after it, so it is destroyed first.
struct Session {
    std::unique_ptr<om::System> system = CreateBusinessSystem();
    std::unique_ptr<TCatalogPersistence> persistence;
    Session() { persistence = std::make_unique<TCatalogPersistence>(*system, Catalog().database, Catalog().mapping); }
    const om::ClassInfo& Class(QStringView name) const { return *system->typeSystem().classInfo(name); }
};

void BM_OpenAndLoadMaterialTree(benchmark::State& state) {
    // Called ahead of the loop so that whatever the first call has to prepare stays out of the
    // measured time.
    Catalog();
    for (auto _ : state) {
        // Creating the session and destroying it at the end of the iteration are both timed, as
        // part of opening the catalog.
        Session s;
        TAbsTreeManager tree(s.persistence.get());
        std::vector<om::Object*> found;
        tree.FetchChildren(s.Class(u"MaterialGroup"), s.Class(u"Material"), ffGroups | ffLeaves, true, nullptr, found);
        qsizetype chars = 0;
        // The names are read through the objects, so a member that were loaded only on demand
        // would still be paid for here.
        for (om::Object* o : found) chars += o->get(u"name").toString().size();
        benchmark::DoNotOptimize(chars);
        state.counters["objects"] = double(found.size());
    }
}
BENCHMARK(BM_OpenAndLoadMaterialTree)->Unit(benchmark::kMillisecond);

void BM_OpenAndLoadMaterialTree_PlainSql(benchmark::State& state) {
    QSqlDatabase db = Catalog().database;
    for (auto _ : state) {
        std::vector<QString> names;
        for (const char* sql : {"SELECT BOLD_ID, BOLD_TYPE, OBJECTID, OPTIONS, NAME, PROPDEFDOMAIN, PARTOF FROM ABSTREENODE",
                                "SELECT BOLD_ID, BOLD_TYPE, OBJECTID, OPTIONS, NAME, CODE, ABILITY, GOST_MAT, PARTOF FROM MATERIAL"}) {
            QSqlQuery q(db);
            // Rows are read once and in order, so the driver need not keep them for going back.
            q.setForwardOnly(true);
            q.exec(QString::fromLatin1(sql));
            const int columns = q.record().count();
            while (q.next()) {
                // Every column is fetched, not just the name, to match the cost of filling whole
                // objects.
                for (int i = 0; i < columns; ++i) benchmark::DoNotOptimize(q.value(i));
                // Column 4 is NAME in both statements; a change to either column list has to keep
                // it there.
                names.push_back(q.value(4).toString());
            }
        }
        benchmark::DoNotOptimize(names.data());
    }
}
BENCHMARK(BM_OpenAndLoadMaterialTree_PlainSql)->Unit(benchmark::kMillisecond);

// Goes from the sortament to its pairs and then to the instances of all pairs. With 1,000 pairs
// over 50 sortaments that is 20 pairs on average, about 2,000 instances.
void BM_LoadInstancesOfOneSortament(benchmark::State& state) {
    Catalog();
    for (auto _ : state) {
        Session s;
        om::Object* sortament = s.persistence->ObjectsByIds({Catalog().firstSortament}).front();
        benchmark::DoNotOptimize(sortament->list(u"material").count());  // with the link objects, one statement
        const std::vector<om::Object*> pairs = sortament->list(u"SortamentMaterial").items();
        // Fetches the role for all pairs in one call, so the loops below need not load the
        // instances pair by pair.
        s.persistence->FetchRole(pairs, *s.Class(u"SortamentMaterial").member(u"sortamentEx"));
        // The comparison binds tighter than +=, so each instance with a non-empty name adds 1.
        qsizetype count = 0;
        for (om::Object* p : pairs)
            for (om::Object* e : p->list(u"sortamentEx").items()) count += e->get(u"name").toString().size() > 0;
        state.counters["instances"] = double(count);
    }
}
BENCHMARK(BM_LoadInstancesOfOneSortament)->Unit(benchmark::kMillisecond);

void BM_LoadInstancesOfOneSortament_PlainSql(benchmark::State& state) {
    QSqlDatabase db = Catalog().database;
    for (auto _ : state) {
        QSqlQuery pairs(db);
        pairs.prepare(QStringLiteral("SELECT BOLD_ID, BOLD_TYPE, OPTIONS, GOST_TU, MATERIAL, SORTAMENT FROM SORTAMENTMATERIAL WHERE SORTAMENT = ?"));
        pairs.addBindValue(Catalog().firstSortament);
        pairs.exec();
        // The ids go into the text of the second statement because the length of the IN list
        // varies. A sortament without pairs gives "IN ()", which SQLite accepts as matching
        // nothing but other databases may refuse.
        QStringList ids;
        while (pairs.next()) ids << pairs.value(0).toString();
        QSqlQuery ex(db);
        ex.setForwardOnly(true);
        ex.exec(QStringLiteral("SELECT BOLD_ID, BOLD_TYPE, OBJECTID, OPTIONS, NAME, CODE, TYPOSIZEVALUE, SORTAMENTMATERIAL "
                               "FROM SORTAMENTEX WHERE SORTAMENTMATERIAL IN (%1) ORDER BY BOLD_ID").arg(ids.join(u',')));
        qsizetype count = 0;
        while (ex.next()) {
            // The 8 is the number of columns selected above and column 4 is NAME; both change with
            // the column list.
            for (int i = 0; i < 8; ++i) benchmark::DoNotOptimize(ex.value(i));
            count += ex.value(4).toString().size() > 0;
        }
        state.counters["instances"] = double(count);
    }
}
BENCHMARK(BM_LoadInstancesOfOneSortament_PlainSql)->Unit(benchmark::kMillisecond);

// Loading and renaming happen with the timer paused; Save and the release of the session at the
// end of the iteration are timed. The round number in the name makes each iteration write another
// text than the one before, so there is a change to save.
void BM_Save10000ChangedObjects(benchmark::State& state) {
    Catalog();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Session s;
        // The range covers 10,601 ids, so up to 601 of them may be missing and there are still
        // 10,000 objects to save.
        const qint64 first = Catalog().firstInstance;
        auto objects = s.persistence->LoadWhere(s.Class(u"SortamentEx"),
                                                QStringLiteral("BOLD_ID BETWEEN %1 AND %2").arg(first).arg(first + 10600));
        // Only ever shortens the list: growing it would add null pointers, which the loop below
        // would dereference.
        objects.resize(std::min<size_t>(objects.size(), 10000));
        ++round;
        for (om::Object* o : objects) o->set(u"name", QStringLiteral("Экземпляр %1 (%2)").arg(o->dbId()).arg(round));
        state.ResumeTiming();
        s.persistence->Save();
        state.counters["objects"] = double(objects.size());
    }
}
BENCHMARK(BM_Save10000ChangedObjects)->Unit(benchmark::kMillisecond);

void BM_Save10000ChangedObjects_PlainSql(benchmark::State& state) {
    QSqlDatabase db = Catalog().database;
    int round = 0;
    for (auto _ : state) {
        ++round;
        // One transaction around all the updates; outside one, SQLite would commit each UPDATE by
        // itself and the commits would dominate the time.
        TSqlTransaction transaction(db);
        QSqlQuery update(db);
        // Prepared once per iteration and bound by position, so each id replaces the values of the
        // one before.
        update.prepare(QStringLiteral("UPDATE SORTAMENTEX SET NAME = ? WHERE BOLD_ID = ?"));
        const qint64 first = Catalog().firstInstance;
        for (qint64 id = first; id < first + 10000; ++id) {
            // Square brackets here and round ones in the object benchmark keep the two from
            // writing the same name for the same id and round.
            update.bindValue(0, QStringLiteral("Экземпляр %1 [%2]").arg(id).arg(round));
            update.bindValue(1, id);
            update.exec();
        }
        transaction.Commit();
    }
}
BENCHMARK(BM_Save10000ChangedObjects_PlainSql)->Unit(benchmark::kMillisecond);

}  // namespace
