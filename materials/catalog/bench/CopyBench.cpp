// Copying a sortament of 2,000 typo-sizes with 5 values each through the copier (the SQL copy as the copy window
// runs it, the new sortament loaded and completed) beside hand-written INSERT ... SELECT statements writing the
// same rows into the same SQLite file through the sqlite3 library.
#include "materials/catalog/core/CatalogSpace.h"
#include "materials/catalog/bench/BenchSession.h"
#include "materials/catalog/core/DemoCatalog.h"
#include "materials/model/BusinessModel.h"
#include "materials/space/CatalogMapping.h"
#include "materials/space/CoreObject.h"
#include "materials/space/ObjectCopier.h"
#include "materials/space/ObjectSpace.h"
#include "materials/sql/CatalogDatabase.h"

#include <QApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace materials;

// Together these give 2,000 x 5 = 10,000 values, so one copy adds 1 + 2,000 + 10,000 = 12,001
// objects.
constexpr int kTypoSizes = 2000;
constexpr int kValues = 5;

using catalogbench::Session;

void Application() { catalogbench::Application("materials_copy_bench"); }

// A template file with one sortament of 2,000 typo-sizes, each with a value of five definitions, made through the
// object layer; every run works on a fresh copy.
struct CopyFiles : catalogbench::CatalogFiles {
    // The session is a local, so it is gone when the constructor returns, before a benchmark asks
    // for its first fresh copy. An early return leaves ok false, and both benchmarks then skip
    // with an error.
    CopyFiles() {
        Session session(Connection(templateFile));
        if (!session.connected) return;
        TCatalogSpace& space = *session.space;
        space.RunEdit(QStringLiteral("bench"), [&] {
            om::System& system = space.System();
            om::Object* group = CreateTreeElement(system, QStringLiteral("SortamentGroup"), QStringLiteral("Прокат"), nullptr);
            om::Object* sizes = CreateTreeElement(system, QStringLiteral("PropDefGroup"), QStringLiteral("Размеры"), nullptr);
            std::vector<om::Object*> definitions;
            for (int d = 0; d < kValues; ++d)
                definitions.push_back(CreateTreeElement(system, QStringLiteral("PropDef"), QStringLiteral("Размер %1").arg(d), sizes));
            om::Object* sortament = CreateTreeElement(system, QStringLiteral("Sortament"), QStringLiteral("Двутавр"), group);
            // Typo-sizes that the new sortament already holds are deleted, so that only those of
            // the loop below are left and the row counts stay predictable.
            for (om::Object* placeholder : space.ListOf(sortament, u"typoSizeValue")) placeholder->deleteObject();
            for (int i = 0; i < kTypoSizes; ++i) {
                om::Object* size = CreateTypoSize(system, sortament, QString::number(i + 1));
                // The value is the typo-size index plus the definition index: for i = 10 the five
                // definitions get 10, 11, 12, 13 and 14.
                for (int d = 0; d < kValues; ++d) CreateNumberValue(system, size, definitions[size_t(d)], i + d, i + d);
            }
        });
        const std::vector<om::Object*> sortaments = space.EvaluateList(QStringLiteral("Sortament.allInstances"), nullptr);
        // The template holds a single sortament, so the first of the list is the one made above;
        // an empty list gives 0 and keeps ok false.
        sortament = sortaments.empty() ? 0 : sortaments.front()->dbId();
        ok = sortament > 0;
    }
    void Counters(benchmark::State& state) const {
        state.counters["sortaments"] = double(Count("SELECT COUNT(*) FROM SORTAMENT"));
        state.counters["typosizes"] = double(Count("SELECT COUNT(*) FROM TYPOSIZEVALUE"));
        state.counters["propvalues"] = double(Count("SELECT COUNT(*) FROM PROPVALUE"));
        state.counters["objects"] = double(Count("SELECT COUNT(*) FROM BOLD_OBJECT"));
    }
    // Database id of the sortament to copy. The object benchmark fetches its source by it in every
    // new session, and the SQL benchmark puts it into its statements.
    qint64 sortament = 0;
    bool ok = false;
};

// The function-local static builds the template on the first call only, and both benchmarks share
// it. Application() stands before it so that the application is set up before the constructor
// opens a session.
CopyFiles& Files() {
    Application();
    static CopyFiles files;
    return files;
}

// The copier as the copy window runs it with "Типоразмеры (шаблон и список)" ticked.
void BM_CopySortamentOf2000TypoSizes(benchmark::State& state) {
    CopyFiles& files = Files();
    if (!files.ok) {
        state.SkipWithError("the template file was not made");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        files.Fresh();
        // Held by pointer so that reset() can destroy the session while the timer is paused; a
        // plain local would be destroyed at the end of the loop body, after timing has resumed.
        auto session = std::make_unique<Session>(CopyFiles::Connection(files.workFile));
        if (!session->connected) {
            // SkipWithError does not leave a range-for loop by itself, so the break has to follow
            // it.
            state.SkipWithError("the copied file does not open");
            break;
        }
        om::Object* source = session->objectSpace.FetchObjectById(files.sortament);
        state.ResumeTiming();
        TBoldObjectCopier copier(session->objectSpace);
        benchmark::DoNotOptimize(copier.CopySortament(source, true));
        state.PauseTiming();
        session.reset();
        state.ResumeTiming();
    }
    files.Counters(state);
}
// A fixed count keeps the library from repeating the whole function in search of its own iteration
// count, as each iteration costs a file copy and a new session outside the measured time.
BENCHMARK(BM_CopySortamentOf2000TypoSizes)->Unit(benchmark::kMillisecond)->Iterations(10);

// The same rows by hand in one transaction: the sortament row, its typo-sizes and their values with consecutive new
// ids after the counter, an object row for each, and the counter moved past them.
void BM_CopySortamentOf2000TypoSizes_InsertSelect(benchmark::State& state) {
    CopyFiles& files = Files();
    if (!files.ok) {
        state.SkipWithError("the template file was not made");
        return;
    }
    // C keeps the counter as it was, M maps old typo-size ids to new ones, and V does so for the
    // values and needs M for their owners. With a counter of 100 the sortament gets 100, the
    // typo-sizes 101 to 2100 and the values 2101 to 12100; the counter ends at 100 + 1 + 2,000 +
    // 10,000 = 12101, the next free id. The single arg() call fills in every %1.
    const QByteArray sql =
        QStringLiteral(
            "BEGIN IMMEDIATE;"
            "CREATE TEMP TABLE C AS SELECT BOLD_ID AS C FROM BOLD_ID;"
            "CREATE TEMP TABLE M AS SELECT BOLD_ID AS OLD, (SELECT C FROM C) + ROW_NUMBER() OVER (ORDER BY BOLD_ID) "
            "AS NEW FROM TYPOSIZEVALUE WHERE SORTAMENT = %1;"
            "CREATE TEMP TABLE V AS SELECT v.BOLD_ID AS OLD, m.NEW AS OWNER, (SELECT C FROM C) + (SELECT COUNT(*) "
            "FROM M) + ROW_NUMBER() OVER (ORDER BY v.PROPHAVINGOBJECT, v.BOLD_ID) AS NEW FROM PROPVALUE v JOIN M m "
            "ON v.PROPHAVINGOBJECT = m.OLD;"
            "INSERT INTO SORTAMENT (BOLD_ID,BOLD_TYPE,OBJECTID,NAME,PROCESSING,SHAPE,GOST_SORT,OPTIONS,PARTOF) "
            "SELECT C.C, s.BOLD_TYPE, 'VCOPY', s.NAME, s.PROCESSING, s.SHAPE, s.GOST_SORT, s.OPTIONS, s.PARTOF "
            "FROM SORTAMENT s, C WHERE s.BOLD_ID = %1;"
            "INSERT INTO BOLD_OBJECT (BOLD_ID,BOLD_TYPE) SELECT C.C, s.BOLD_TYPE FROM SORTAMENT s, C WHERE s.BOLD_ID = %1;"
            "INSERT INTO TYPOSIZEVALUE (BOLD_ID,BOLD_TYPE,ITEMVALUE,SORTAMENT,OPTIONS,ITEMKEY) SELECT m.NEW, "
            "t.BOLD_TYPE, t.ITEMVALUE, C.C, t.OPTIONS, t.ITEMKEY FROM TYPOSIZEVALUE t JOIN M m ON t.BOLD_ID = m.OLD, C;"
            "INSERT INTO BOLD_OBJECT (BOLD_ID,BOLD_TYPE) SELECT m.NEW, t.BOLD_TYPE FROM M m JOIN TYPOSIZEVALUE t ON "
            "t.BOLD_ID = m.OLD;"
            "INSERT INTO PROPVALUE (BOLD_ID,BOLD_TYPE,BU_ORIGIN,BU_MIN,BU_MAX,FORMATTYPE,TEXTVALUE,ENUMITEM,PROPDEF,"
            "OPTIONS,CONTEXT,PROPHAVINGOBJECT) SELECT x.NEW, v.BOLD_TYPE, v.BU_ORIGIN, v.BU_MIN, v.BU_MAX, "
            "v.FORMATTYPE, v.TEXTVALUE, v.ENUMITEM, v.PROPDEF, v.OPTIONS, v.CONTEXT, x.OWNER FROM PROPVALUE v JOIN V x "
            "ON v.BOLD_ID = x.OLD;"
            "INSERT INTO BOLD_OBJECT (BOLD_ID,BOLD_TYPE) SELECT x.NEW, v.BOLD_TYPE FROM V x JOIN PROPVALUE v ON "
            "v.BOLD_ID = x.OLD;"
            "UPDATE BOLD_ID SET BOLD_ID = BOLD_ID + 1 + (SELECT COUNT(*) FROM M) + (SELECT COUNT(*) FROM V);"
            "DROP TABLE C; DROP TABLE M; DROP TABLE V;"
            "COMMIT;")
            .arg(files.sortament)
            .toUtf8();
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration starts from an unchanged copy, so the rows to read and the ids given out
        // are the same every time.
        files.Fresh();
        sqlite3* db = nullptr;
        sqlite3_open(files.workFile.toUtf8().constData(), &db);
        state.ResumeTiming();
        // sqlite3_exec stops at the first failing statement, so COMMIT is not reached and closing
        // the connection rolls the transaction back. The message belongs to the connection and
        // must be read before the close.
        if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
    }
    files.Counters(state);
}
BENCHMARK(BM_CopySortamentOf2000TypoSizes_InsertSelect)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
