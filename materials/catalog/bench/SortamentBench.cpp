// Deleting one defined size of a sortament with 2,000 typo-sizes: the defined-sizes frame as the user runs it (the
// question answered, one value removed from every typo-size, the link deleted, the rest renumbered, everything
// saved), beside hand-written SQL deleting the same rows of the same SQLite file through the sqlite3 library.
#include "materials/catalog/core/CatalogSpace.h"
#include "materials/catalog/bench/BenchSession.h"
#include "materials/catalog/core/DemoCatalog.h"
#include "materials/catalog/sortament/SortamentPropDefs.h"
#include "materials/model/BusinessModel.h"
#include "materials/services/UndoManager.h"
#include "materials/space/CatalogMapping.h"
#include "materials/space/CoreObject.h"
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

constexpr int kTypoSizes = 2000;

using catalogbench::Session;

void Application() { catalogbench::Application("materials_sortament_bench"); }

// A template file with one sortament of 2,000 typo-sizes and two defined sizes ("Диаметр" and "Длина", a value of
// each on every typo-size), made through the object layer; every run works on a fresh copy.
struct SizesFiles : catalogbench::CatalogFiles {
    SizesFiles() {
        Session session(Connection(templateFile));
        if (!session.connected) return;
        TCatalogSpace& space = *session.space;
        space.RunEdit(QStringLiteral("bench"), [&] {
            om::System& system = space.System();
            om::Object* group = CreateTreeElement(system, QStringLiteral("SortamentGroup"), QStringLiteral("Прокат"), nullptr);
            om::Object* sizes = CreateTreeElement(system, QStringLiteral("PropDefGroup"), QStringLiteral("Размеры"), nullptr);
            sizes->set(u"propDefDomainNative", SortamentPropDefDomain(space));
            om::Object* diameter = CreateTreeElement(system, QStringLiteral("PropDef"), QStringLiteral("Диаметр"), sizes);
            om::Object* length = CreateTreeElement(system, QStringLiteral("PropDef"), QStringLiteral("Длина"), sizes);
            om::Object* sortament = CreateTreeElement(system, QStringLiteral("Sortament"), QStringLiteral("Круг"), group);
            for (om::Object* placeholder : space.ListOf(sortament, u"typoSizeValue")) placeholder->deleteObject();
            for (int i = 0; i < kTypoSizes; ++i) CreateTypoSize(system, sortament, QString::number(i + 1));
            TSortamentPropDefFrameLogic frame(space);
            frame.SetSortament(sortament);
            frame.AddDefinedSizeWithValues(diameter);
            frame.AddDefinedSizeWithValues(length);
        });
        auto ids = [&](const char* sql) {
            return session.space->EvaluateList(QString::fromLatin1(sql), nullptr);
        };
        sortament = ids("Sortament.allInstances").at(0)->dbId();
        for (om::Object* d : ids("PropDef.allInstances"))
            if (d->get(u"name").toString() == u"Диаметр") diameter = d->dbId();
        ok = sortament > 0 && diameter > 0;
    }
    void Counters(benchmark::State& state) const {
        state.counters["propvalues"] = double(Count("SELECT COUNT(*) FROM PROPVALUE"));
        state.counters["objects"] = double(Count("SELECT COUNT(*) FROM BOLD_OBJECT"));
        state.counters["definedsizes"] = double(Count("SELECT COUNT(*) FROM SORTAMENTPROPDEF"));
        state.counters["first_order"] = double(Count("SELECT MIN(OPTIONS) FROM SORTAMENTPROPDEF"));
    }
    qint64 sortament = 0;
    qint64 diameter = 0;
    bool ok = false;
};

SizesFiles& Files() {
    Application();
    static SizesFiles files;
    return files;
}

// The frame's delete of "Диаметр" on the stored sortament, in one undo block that saves at its end.
void BM_DeleteDefinedSizeOf2000TypoSizes(benchmark::State& state) {
    SizesFiles& files = Files();
    if (!files.ok) {
        state.SkipWithError("the template file was not made");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        files.Fresh();
        auto session = std::make_unique<Session>(SizesFiles::Connection(files.workFile));
        if (!session->connected) {
            state.SkipWithError("the copied file does not open");
            break;
        }
        om::Object* sortament = session->objectSpace.FetchObjectById(files.sortament);
        state.ResumeTiming();
        session->space->RunEdit(QStringLiteral("bench"), [&] {
            TSortamentPropDefFrameLogic frame(*session->space);
            frame.Confirm = [](const QString&) { return true; };
            frame.SetSortament(sortament);
            frame.FocusRow(0);
            frame.DeleteSelectedDefinedSizes();
        });
        state.PauseTiming();
        session.reset();
        state.ResumeTiming();
    }
    files.Counters(state);
}
BENCHMARK(BM_DeleteDefinedSizeOf2000TypoSizes)->Unit(benchmark::kMillisecond)->Iterations(10);

// The same rows by hand: the values of the definition on the sortament's typo-sizes (and their object rows), the
// link, and the remaining link renumbered, in one transaction.
void BM_DeleteDefinedSizeOf2000TypoSizes_PlainSql(benchmark::State& state) {
    SizesFiles& files = Files();
    if (!files.ok) {
        state.SkipWithError("the template file was not made");
        return;
    }
    const QByteArray sql =
        QStringLiteral(
            "BEGIN;"
            "CREATE TEMP TABLE GONE AS SELECT v.BOLD_ID AS ID FROM PROPVALUE v JOIN TYPOSIZEVALUE t ON "
            "t.BOLD_ID = v.PROPHAVINGOBJECT WHERE t.SORTAMENT = %1 AND v.PROPDEF = %2;"
            "INSERT INTO GONE SELECT BOLD_ID FROM SORTAMENTPROPDEF WHERE SORTAMENT = %1 AND PROPDEF = %2;"
            "DELETE FROM PROPVALUE WHERE BOLD_ID IN (SELECT ID FROM GONE);"
            "DELETE FROM SORTAMENTPROPDEF WHERE BOLD_ID IN (SELECT ID FROM GONE);"
            "DELETE FROM BOLD_OBJECT WHERE BOLD_ID IN (SELECT ID FROM GONE);"
            "UPDATE SORTAMENTPROPDEF SET OPTIONS = 1 WHERE SORTAMENT = %1;"
            "DROP TABLE GONE;"
            "COMMIT;")
            .arg(files.sortament)
            .arg(files.diameter)
            .toUtf8();
    for (auto _ : state) {
        state.PauseTiming();
        files.Fresh();
        sqlite3* db = nullptr;
        sqlite3_open(files.workFile.toUtf8().constData(), &db);
        state.ResumeTiming();
        if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
    }
    files.Counters(state);
}
BENCHMARK(BM_DeleteDefinedSizeOf2000TypoSizes_PlainSql)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
