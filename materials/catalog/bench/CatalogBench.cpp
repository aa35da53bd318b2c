// The catalog's windows on generated catalogs of 100,000 sortament instances: opening the main window's model and
// expanding a sortament whose material holds 1,000 of them (in memory); fast find, a condition search and the
// applicability editor on the generated SQLite file of the persistence benchmarks, each beside hand-written SQL run
// through the sqlite3 library on the same file. The ratio of each pair is the figure to keep low (goal: within 3x).
#include "materials/catalog/bench/BenchSession.h"
#include "materials/catalog/suppliers/AbilityEditor.h"
#include "materials/catalog/search/AnalogSearch.h"
#include "materials/catalog/core/DemoCatalog.h"
#include "materials/catalog/search/FastFind.h"
#include "materials/catalog/search/SearchDefs.h"
#include "materials/catalog/search/SearchEngine.h"
#include "materials/catalog/MainWindowLogic.h"
#include "materials/catalog/core/ProgramClipboard.h"
#include "materials/forms/ManagedForm.h"
#include "materials/model/BusinessModel.h"
#include "materials/services/UndoManager.h"
#include "materials/space/CoreObject.h"
#include "materials/space/ObjectSpace.h"
#include "materials/space/bench/BenchCatalogFile.h"

#include "platform/objectmodel/ocl/RuntimeModel.h"
#include "platform/testing/SqliteCount.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>

namespace {

using namespace materials;

// 100 sortaments of 1,000 typo-sizes each, every one with one material and an instance on each typo-size.
struct GeneratedCatalog {
    GeneratedCatalog() {
        system = CreateBusinessSystem();
        evaluator = std::make_unique<om::ocl::RuntimeEvaluator>(*system);
        space = std::make_unique<TCatalogSpace>(*system);
        om::Object* materials = CreateTreeElement(*system, QStringLiteral("MaterialGroup"), QStringLiteral("Стали"), nullptr);
        om::Object* sortaments =
            CreateTreeElement(*system, QStringLiteral("SortamentGroup"), QStringLiteral("Прокат"), nullptr);
        for (int s = 0; s < 100; ++s) {
            om::Object* material = CreateTreeElement(*system, QStringLiteral("Material"),
                                                     QStringLiteral("Сталь %1").arg(s), materials);
            om::Object* sortament = CreateTreeElement(*system, QStringLiteral("Sortament"),
                                                      QStringLiteral("Сортамент %1").arg(s, 3, 10, QLatin1Char('0')),
                                                      sortaments);
            om::Object* pair = EnsureSortamentMaterial(sortament, material);
            for (int t = 0; t < 1000; ++t) {
                om::Object* size = CreateTypoSize(*system, sortament, QString::number(t + 1));
                CreateSortamentEx(*system, pair, size, QStringLiteral("%1 / %2").arg(t + 1).arg(s));
            }
            if (s == 0) {
                first = sortament;
                firstPair = pair;
            }
        }
    }
    std::unique_ptr<om::System> system;
    std::unique_ptr<om::ocl::RuntimeEvaluator> evaluator;
    std::unique_ptr<TCatalogSpace> space;
    om::Object* first = nullptr;
    om::Object* firstPair = nullptr;
};

// The actions of the window need a GUI application.
void Application() { catalogbench::Application("materials_catalog_bench"); }

GeneratedCatalog& Catalog() {
    Application();
    static GeneratedCatalog catalog;
    return catalog;
}

void BM_OpenMainWindowModelAndExpandSortament(benchmark::State& state) {
    GeneratedCatalog& c = Catalog();
    for (auto _ : state) {
        TMainWindowLogic logic(*c.space);
        logic.SetActiveTab(mtSortament);
        TCatalogTreeModel& tree = logic.Tree(mtSortament);
        const QModelIndex sortament = tree.Locate(c.first);
        const QModelIndex pair = tree.ChildShowing(sortament, c.firstPair);
        logic.SelectNode(mtSortament, pair);
        benchmark::DoNotOptimize(logic.TypoSizes().List().Count());
        if (logic.TypoSizes().List().Count() != 1000) state.SkipWithError("the sortament does not list its typo-sizes");
    }
}
BENCHMARK(BM_OpenMainWindowModelAndExpandSortament)->Unit(benchmark::kMillisecond);

// ---- the generated catalog file: the object layer beside hand-written SQL on the same SQLite file ----

// A session of the object layer on the generated file: a fresh object space, so that every run reads from the
// database what it needs. Its connection is made outside the timing.
struct FileSession : catalogbench::Session {
    explicit FileSession(const QString& connectionString = BenchCatalogFile().connectionString)
        : Session(connectionString) {}
};

// The file read through the sqlite3 library itself, without any layer of ours or of Qt.
struct RawFile {
    explicit RawFile(const QString& fileName = BenchCatalogFile().fileName) {
        sqlite3_open_v2(fileName.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    }
    ~RawFile() { sqlite3_close(db); }
    // Runs the statement with one text bound to ?1, calling Row for each row.
    template <typename F>
    void Query(const char* sql, const QByteArray& text, F&& row) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) return;
        if (!text.isNull()) sqlite3_bind_text(stmt, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(stmt) == SQLITE_ROW) row(stmt);
        sqlite3_finalize(stmt);
    }
    static QString Text(sqlite3_stmt* stmt, int column) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                                 sqlite3_column_bytes(stmt, column));
    }
    sqlite3* db = nullptr;
};

// The materials whose name holds the text: 11 materials (Сталь 99, Сталь 990-999) below their two groups.
const QString kFastFindText = QStringLiteral("Сталь 99");

// Fast find "contains" in the materials tree, from the database: the hit list built and the first entry chosen.
void BM_FastFindContainsInTheMaterialsTree(benchmark::State& state) {
    Application();
    size_t entries = 0;
    // The first search of a process also builds what every later one reuses (the case tables of the narrowing
    // patterns, the statements' first reading of the file): one search on a session of its own, untimed.
    {
        FileSession warmUp;
        if (warmUp.connected) GetFastFind().Find(*warmUp.space, 0, lmContain, kFastFindText, btFirst, QString(), ffVisible);
        GetFastFind().Reset();
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto session = std::make_unique<FileSession>();
        if (!session->connected) {
            state.SkipWithError("the generated file does not open");
            break;
        }
        GetFastFind().Reset();
        state.ResumeTiming();
        const QList<qint64> ids =
            GetFastFind().Find(*session->space, 0, lmContain, kFastFindText, btFirst, QString(), ffVisible);
        entries = GetFastFind().Entries().size();
        benchmark::DoNotOptimize(ids);
        state.PauseTiming();
        GetFastFind().Reset();
        session.reset();
        state.ResumeTiming();
    }
    state.counters["entries"] = double(entries);
}
BENCHMARK(BM_FastFindContainsInTheMaterialsTree)->Unit(benchmark::kMillisecond)->Iterations(5);

// The entries of the fast find by hand through sqlite3: the matching materials with their two groups, and the
// sortament-materials found through their sortament's name, as display and identifier paths sorted by the display path.
std::vector<std::pair<QString, QString>> FastFindBySql(RawFile& file, const QByteArray& pattern) {
    std::vector<std::pair<QString, QString>> found;  // display path, identifier path
    file.Query("SELECT m.BOLD_ID, m.NAME, g.BOLD_ID, g.NAME, t.BOLD_ID, t.NAME FROM MATERIAL m "
               "LEFT JOIN ABSTREENODE g ON g.BOLD_ID = m.PARTOF LEFT JOIN ABSTREENODE t ON t.BOLD_ID = g.PARTOF "
               "WHERE m.NAME LIKE ?1",
               pattern, [&](sqlite3_stmt* row) {
                   found.push_back({RawFile::Text(row, 5).toUpper() + u'\x03' + RawFile::Text(row, 3).toUpper() +
                                        u'\x03' + RawFile::Text(row, 1).toUpper(),
                                    QStringLiteral("%1 %2 %3").arg(sqlite3_column_int64(row, 4))
                                        .arg(sqlite3_column_int64(row, 2)).arg(sqlite3_column_int64(row, 0))});
               });
    file.Query("SELECT sm.BOLD_ID, m.BOLD_ID, m.NAME, s.NAME FROM SORTAMENTMATERIAL sm "
               "JOIN SORTAMENT s ON s.BOLD_ID = sm.SORTAMENT JOIN MATERIAL m ON m.BOLD_ID = sm.MATERIAL "
               "WHERE s.NAME LIKE ?1",
               pattern, [&](sqlite3_stmt* row) {
                   found.push_back({RawFile::Text(row, 2).toUpper() + u'\x03' + RawFile::Text(row, 3).toUpper(),
                                    QString::number(sqlite3_column_int64(row, 0))});
               });
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
    return found;
}

// The same entries by hand: the matching materials with their two groups, and the sortament-materials found
// through their sortament's name (none here), as identifier and display paths sorted by the display path.
void BM_FastFindContainsInTheMaterialsTree_PlainSql(benchmark::State& state) {
    const QByteArray pattern = (QStringLiteral("%") + kFastFindText + QStringLiteral("%")).toUtf8();
    size_t entries = 0;
    for (auto _ : state) {
        // A connection of its own for each search, opened untimed, as the search gets its catalog's session: the
        // first statements of a connection read the file's pages into its cache.
        state.PauseTiming();
        auto opened = std::make_unique<RawFile>();
        RawFile& file = *opened;
        state.ResumeTiming();
        const std::vector<std::pair<QString, QString>> found = FastFindBySql(file, pattern);
        entries = found.size();
        benchmark::DoNotOptimize(found.data());
        state.PauseTiming();
        opened.reset();
        state.ResumeTiming();
    }
    state.counters["entries"] = double(entries);
}
BENCHMARK(BM_FastFindContainsInTheMaterialsTree_PlainSql)->Unit(benchmark::kMillisecond);

// ---- the first search of a program ----
//
// What a user waits for after starting the program: its first fast find, in a process that has searched nothing
// yet, on a connection opened for it. Each iteration starts this program again with the kind of search and the
// catalog file in its environment; the new process registers only the benchmark below, opens its connection,
// times its one search and prints the seconds; the parent takes them as the iteration's time. The baseline is the
// same statements run by hand the same way: the first run of the query in a new process on a new connection, whose
// schema has been read before the timing, as the program's session has read it.

constexpr char kFirstSearchKind[] = "MATERIALS_BENCH_FIRST_SEARCH";
constexpr char kFirstSearchFile[] = "MATERIALS_BENCH_FIRST_SEARCH_FILE";
constexpr char kFirstSearchSaid[] = "first search seconds: ";

// The one search of a started process: the fast find ("find") or the statements by hand ("sql"), connection made
// first and untimed.
void FirstSearchOfThisProcess(benchmark::State& state) {
    const QString file = QString::fromLocal8Bit(qgetenv(kFirstSearchFile));
    const bool bySql = qgetenv(kFirstSearchKind) == "sql";
    for (auto _ : state) {
        double seconds = -1;
        if (bySql) {
            RawFile raw(file);
            // The program's session has read the catalog's schema when it connected (its tables checked, its fixed
            // objects read): the connection here reads it too, untimed, so that both time the search alone.
            if (sqlite3_exec(raw.db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK) {
                QElapsedTimer timer;
                timer.start();
                const auto found =
                    FastFindBySql(raw, (QStringLiteral("%") + kFastFindText + QStringLiteral("%")).toUtf8());
                seconds = double(timer.nsecsElapsed()) * 1e-9;
                if (found.empty()) seconds = -1;
            }
        } else {
            Application();
            FileSession session(QStringLiteral("Provider=SQLite;Data Source=") + file);
            if (session.connected) {
                QElapsedTimer timer;
                timer.start();
                const QList<qint64> ids =
                    GetFastFind().Find(*session.space, 0, lmContain, kFastFindText, btFirst, QString(), ffVisible);
                seconds = double(timer.nsecsElapsed()) * 1e-9;
                if (ids.isEmpty()) seconds = -1;
                GetFastFind().Reset();
            }
        }
        std::printf("%s%.9f\n", kFirstSearchSaid, seconds);
        std::fflush(stdout);
    }
}

// Registered only in a process started for one first search, which runs nothing else.
const bool firstSearchRegistered = [] {
    if (std::getenv(kFirstSearchKind)) benchmark::RegisterBenchmark("FirstSearchOfThisProcess", FirstSearchOfThisProcess)->Iterations(1);
    return true;
}();

void firstSearchInANewProcess(benchmark::State& state, const char* kind) {
    Application();
    const QString file = BenchCatalogFile().fileName;
    for (auto _ : state) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kFirstSearchKind), QString::fromLatin1(kind));
        environment.insert(QString::fromLatin1(kFirstSearchFile), file);
        process.setProcessEnvironment(environment);
        process.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--benchmark_filter=^FirstSearchOfThisProcess/"),
                       QStringLiteral("--benchmark_format=console")});
        process.waitForFinished(120000);
        const QByteArray output = process.readAllStandardOutput();
        const qsizetype at = output.indexOf(kFirstSearchSaid);
        const double seconds = at < 0 ? -1 : output.mid(at + qsizetype(std::strlen(kFirstSearchSaid))).split('\n').value(0).toDouble();
        if (process.exitCode() != 0 || seconds <= 0) {
            state.SkipWithError(("the first search of a new process failed: " + process.readAllStandardError().right(400)).constData());
            break;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_FastFindFirstSearchOfAProgram(benchmark::State& state) { firstSearchInANewProcess(state, "find"); }
BENCHMARK(BM_FastFindFirstSearchOfAProgram)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_FastFindFirstSearchOfAProgram_PlainSql(benchmark::State& state) { firstSearchInANewProcess(state, "sql"); }
BENCHMARK(BM_FastFindFirstSearchOfAProgram_PlainSql)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The instances whose name holds the text: the 100 of the material "Сталь 123" (its designation is in their names).
const QString kInstanceText = QStringLiteral("Сталь 123");

// A condition search of sortament instances by name ("contains", no context node) over the 100,000 instances
// of the file, with the tree list of their materials and groups.
void BM_ConditionSearchOfInstancesByName(benchmark::State& state) {
    Application();
    size_t found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto session = std::make_unique<FileSession>();
        if (!session->connected) {
            state.SkipWithError("the generated file does not open");
            break;
        }
        TSearchContext context(*session->space);
        context.ObjectType = sotSortamentEx;
        TSearchCondition* condition = context.AddCondition();
        condition->SearchType = stName;
        condition->Operation = toContain;
        condition->Text = kInstanceText;
        condition->Enabled = true;
        state.ResumeTiming();
        TSearchObjectListLoader loader(*session->space, 250, {}, &context);
        TSearchList results, tree;
        RunSearch(loader, results, tree);
        found = results.size();
        benchmark::DoNotOptimize(tree.data());
        state.PauseTiming();
        session.reset();
        state.ResumeTiming();
    }
    state.counters["instances"] = double(found);
}
BENCHMARK(BM_ConditionSearchOfInstancesByName)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same by hand: the instances with their materials, then the groups above the materials.
void BM_ConditionSearchOfInstancesByName_PlainSql(benchmark::State& state) {
    RawFile file;
    const QByteArray pattern = (QStringLiteral("%") + kInstanceText + QStringLiteral("%")).toUtf8();
    // The parents of the material groups (the catalog's tree nodes hold other groups too).
    const QByteArray groupsSql =
        "SELECT BOLD_ID, PARTOF FROM ABSTREENODE WHERE BOLD_TYPE = " + QByteArray::number(BenchCatalogFile().materialGroupType);
    size_t found = 0;
    for (auto _ : state) {
        std::vector<qint64> results;
        std::set<qint64> tree, groups;
        file.Query("SELECT e.BOLD_ID, e.NAME, m.BOLD_ID, m.PARTOF FROM SORTAMENTEX e "
                   "JOIN SORTAMENTMATERIAL sm ON sm.BOLD_ID = e.SORTAMENTMATERIAL JOIN MATERIAL m ON m.BOLD_ID = sm.MATERIAL "
                   "WHERE e.NAME LIKE ?1",
                   pattern, [&](sqlite3_stmt* row) {
                       results.push_back(sqlite3_column_int64(row, 0));
                       benchmark::DoNotOptimize(RawFile::Text(row, 1));
                       tree.insert(sqlite3_column_int64(row, 2));
                       groups.insert(sqlite3_column_int64(row, 3));
                   });
        std::map<qint64, qint64> parentOf;
        file.Query(groupsSql.constData(), QByteArray(), [&](sqlite3_stmt* row) {
            parentOf[sqlite3_column_int64(row, 0)] = sqlite3_column_int64(row, 1);
        });
        for (qint64 g : groups)
            for (qint64 at = g; at > 0 && tree.insert(at).second;) at = parentOf.count(at) ? parentOf[at] : -1;
        found = results.size();
        benchmark::DoNotOptimize(tree.size());
    }
    state.counters["instances"] = double(found);
}
BENCHMARK(BM_ConditionSearchOfInstancesByName_PlainSql)->Unit(benchmark::kMillisecond);

// ---- the analog search: sortament instances carrying one numeric value, themselves or by inheritance ----

// The values the analog benchmark looks for, written once into the generated file through the object layer: the
// density 7850 held by the material subgroup "Подгруппа 0.0" (50 materials, 5,000 instances) and by the sortament
// "Сортамент 49" (2,000 instances, 100 of them shared), 8500 by "Подгруппа 1.0".
struct AnalogValues {
    AnalogValues() {
        FileSession session;
        if (!session.connected) return;
        TCatalogSpace& space = *session.space;
        om::System& system = space.System();
        auto first = [&](const QString& expression) {
            const std::vector<om::Object*> found = space.EvaluateList(expression, nullptr);
            return found.empty() ? nullptr : found.front();
        };
        om::Object* group = CreateTreeElement(system, QStringLiteral("PropDefGroup"), QStringLiteral("Общие"), nullptr);
        om::Object* density = CreateTreeElement(system, QStringLiteral("PropDef"), QStringLiteral("Плотность"), group);
        density->set(u"propType", qint32(0));
        CreateNumberValue(system, first(QStringLiteral("MaterialGroup.allInstances->select(name='Подгруппа 0.0')")),
                          density, 7850, 7850);
        CreateNumberValue(system, first(QStringLiteral("Sortament.allInstances->select(name='Сортамент 49')")), density,
                          7850, 7850);
        CreateNumberValue(system, first(QStringLiteral("MaterialGroup.allInstances->select(name='Подгруппа 1.0')")),
                          density, 8500, 8500);
        session.objectSpace.UpdateDatabase();
        propDef = density->dbId();
    }
    qint64 propDef = 0;
};

const AnalogValues& PreparedAnalogValues() {
    Application();
    static AnalogValues values;
    return values;
}

// The object layer: the sortament-instance collector of the analog search for "Плотность = 7850" (the values
// matched in memory, their holders fetched, the instances below them found by SQL and loaded block-wise).
void BM_AnalogSearchOfInstancesByOneValue(benchmark::State& state) {
    const AnalogValues& values = PreparedAnalogValues();
    size_t found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto session = std::make_unique<FileSession>();
        if (!session->connected || !values.propDef) {
            state.SkipWithError("the generated file does not open");
            break;
        }
        TSearchContext context(*session->space);
        TSearchCondition* condition = context.AddCondition();
        condition->SearchType = stPropValue;
        condition->Operation = 0;
        condition->NumberValue = condition->CompareValue = 7850;
        condition->RangeStrong = true;
        condition->Enabled = true;
        const std::vector<om::Object*> definitions =
            session->space->EvaluateList(QStringLiteral("PropDef.allInstances->select(name='Плотность')"), nullptr);
        condition->PropDef = definitions.empty() ? nullptr : definitions.front();
        state.ResumeTiming();
        auto collector = MakeInheritedCollector(QStringLiteral("SortamentEx"), *session->space);
        TSearchList holders, instances;
        collector->CollectByCondition(*condition, holders);
        instances = holders;
        collector->AddInheritors(holders, instances);
        // The holders (a group and a sortament) are dropped by class, as the analogs window does.
        found = size_t(std::count_if(instances.begin(), instances.end(),
                                     [](om::Object* o) { return IsKindOf(o, u"SortamentEx"); }));
        benchmark::DoNotOptimize(instances.data());
        state.PauseTiming();
        session.reset();
        state.ResumeTiming();
    }
    state.counters["instances"] = double(found);
}
BENCHMARK(BM_AnalogSearchOfInstancesByOneValue)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same instances by hand: the holders of the value, the groups below holder groups, their materials and
// sortaments, and the instances of those with their names.
void BM_AnalogSearchOfInstancesByOneValue_PlainSql(benchmark::State& state) {
    const AnalogValues& values = PreparedAnalogValues();
    RawFile file;
    size_t found = 0;
    for (auto _ : state) {
        std::vector<std::pair<qint64, QString>> instances;
        sqlite3_stmt* stmt = nullptr;
        const char* sql =
            "WITH RECURSIVE holders(H) AS (SELECT PROPHAVINGOBJECT FROM PROPVALUE WHERE PROPDEF = ?1 AND BU_MIN = ?2 "
            "AND BU_MAX = ?2), "
            "groups(G) AS (SELECT BOLD_ID FROM ABSTREENODE WHERE BOLD_ID IN (SELECT H FROM holders) "
            "UNION SELECT n.BOLD_ID FROM ABSTREENODE n JOIN groups ON n.PARTOF = groups.G), "
            "mats(M) AS (SELECT BOLD_ID FROM MATERIAL WHERE BOLD_ID IN (SELECT H FROM holders) OR PARTOF IN "
            "(SELECT G FROM groups)), "
            "sorts(S) AS (SELECT BOLD_ID FROM SORTAMENT WHERE BOLD_ID IN (SELECT H FROM holders) OR PARTOF IN "
            "(SELECT G FROM groups)) "
            "SELECT e.BOLD_ID, e.NAME FROM SORTAMENTEX e JOIN SORTAMENTMATERIAL sm ON sm.BOLD_ID = e.SORTAMENTMATERIAL "
            "WHERE sm.MATERIAL IN (SELECT M FROM mats) OR sm.SORTAMENT IN (SELECT S FROM sorts) OR e.BOLD_ID IN "
            "(SELECT H FROM holders)";
        if (sqlite3_prepare_v2(file.db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(file.db));
            break;
        }
        sqlite3_bind_int64(stmt, 1, values.propDef);
        sqlite3_bind_double(stmt, 2, 7850);
        while (sqlite3_step(stmt) == SQLITE_ROW) instances.push_back({sqlite3_column_int64(stmt, 0), RawFile::Text(stmt, 1)});
        sqlite3_finalize(stmt);
        found = instances.size();
        benchmark::DoNotOptimize(instances.data());
    }
    state.counters["instances"] = double(found);
}
BENCHMARK(BM_AnalogSearchOfInstancesByOneValue_PlainSql)->Unit(benchmark::kMillisecond);

// "Включить применяемость" on the one root group of all 1,000 materials (the generated file's four groups moved
// below it) with every material switched off and every instance forbidden before: 1,000 materials switched on and
// 100,000 instances allowed. Each run works on a fresh copy of that file.
struct AbilityFiles {
    AbilityFiles() {
        templateFile = BenchCatalogFile().dir.filePath(QStringLiteral("ability-template.db"));
        workFile = BenchCatalogFile().dir.filePath(QStringLiteral("ability-work.db"));
        QFile::remove(templateFile);
        QFile::copy(BenchCatalogFile().fileName, templateFile);
        sqlite3* db = nullptr;
        sqlite3_open(templateFile.toUtf8().constData(), &db);
        auto single = [db](const char* sql) {
            sqlite3_stmt* stmt = nullptr;
            qint64 value = 0;
            if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
                value = sqlite3_column_int64(stmt, 0);
            sqlite3_finalize(stmt);
            return value;
        };
        const qint64 groupType = single("SELECT BOLD_TYPE FROM ABSTREENODE WHERE NAME = 'Группа 0'");
        root = single("SELECT BOLD_ID FROM BOLD_ID");
        const QByteArray sql =
            QStringLiteral("BEGIN;"
                           "INSERT INTO BOLD_OBJECT (BOLD_ID, BOLD_TYPE) VALUES (%1, %2);"
                           "INSERT INTO ABSTREENODE (BOLD_ID, BOLD_TYPE, OBJECTID, OPTIONS, NAME, PROPDEFDOMAIN, PARTOF) "
                           "VALUES (%1, %2, '', 8, 'Материалы', -1, -1);"
                           "UPDATE ABSTREENODE SET PARTOF = %1 WHERE PARTOF = -1 AND BOLD_TYPE = %2 AND BOLD_ID <> %1;"
                           "UPDATE BOLD_ID SET BOLD_ID = %3;"
                           "UPDATE SORTAMENTEX SET OPTIONS = 2;"
                           "UPDATE MATERIAL SET ABILITY = 0;"
                           "COMMIT;")
                .arg(root)
                .arg(groupType)
                .arg(root + 1)
                .toUtf8();
        ok = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK && groupType != 0;
        sqlite3_close(db);
    }
    // A fresh copy of the template as the work file.
    bool Fresh() const { return QFile::remove(workFile), QFile::copy(templateFile, workFile); }
    QString ConnectionString() const { return QStringLiteral("Provider=SQLite;Data Source=") + workFile; }
    // How many instances of the work file are allowed, how many materials applicable.
    std::pair<qint64, qint64> Count() const {
        return {suite::testing::SqliteCount(workFile, "SELECT COUNT(*) FROM SORTAMENTEX WHERE OPTIONS = 0"),
                suite::testing::SqliteCount(workFile, "SELECT COUNT(*) FROM MATERIAL WHERE ABILITY = 1")};
    }
    QString templateFile;
    QString workFile;
    qint64 root = 0;
    bool ok = false;
};

AbilityFiles& Ability() {
    static AbilityFiles files;
    return files;
}

// The applicability editor as the user runs it: chosen on the root group, "O&K" with the materials switched on and
// the instances allowed; it collects from the database, changes the objects in its undo block and saves them.
void BM_SwitchAbilityOnTheRootMaterialGroup(benchmark::State& state) {
    Application();
    AbilityFiles& files = Ability();
    if (!files.ok) {
        state.SkipWithError("the template file was not made");
        return;
    }
    std::pair<qint64, qint64> counts;
    // "O&K" as the window does it (collect, then change), each step timed for the counters; the save follows.
    std::unique_ptr<FileSession> session;
    om::Object* root = nullptr;
    double collectMs = 0, changeMs = 0, totalMs = 0;
    TModalRunnerScope runner([&](QDialog& dialog) {
        if (dynamic_cast<TfrmAbilityEditor*>(&dialog)) {
            QElapsedTimer clock;
            clock.start();
            const TAbilityObjects objects = CollectAbilityObjects(*session->space, 0, root);
            collectMs += double(clock.nsecsElapsed()) / 1e6;
            clock.restart();
            ApplyAbilityChoice(objects, true, aicAllowed);
            changeMs += double(clock.nsecsElapsed()) / 1e6;
            dialog.accept();
        }
        return dialog.result();
    });
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        files.Fresh();
        session = std::make_unique<FileSession>(files.ConnectionString());
        if (!session->connected) {
            state.SkipWithError("the copied file does not open");
            break;
        }
        session->space->SetUndoManager(session->objectSpace.UndoManager());
        root = session->objectSpace.FetchObjectById(files.root);
        if (!root) {
            state.SkipWithError("the root group is not found");
            break;
        }
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        const bool done = ExecuteAbilityEditor(*session->space, 0, root);
        totalMs += double(clock.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        ++runs;
        if (!done) state.SkipWithError("the editor did not confirm");
        session.reset();
        counts = files.Count();
        state.ResumeTiming();
    }
    state.counters["instances"] = double(counts.first);
    state.counters["materials"] = double(counts.second);
    if (runs > 0) {
        state.counters["collect_ms"] = collectMs / runs;
        state.counters["change_ms"] = changeMs / runs;
        state.counters["save_ms"] = (totalMs - collectMs - changeMs) / runs;
    }
}
BENCHMARK(BM_SwitchAbilityOnTheRootMaterialGroup)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same change by hand: the groups below the root by a recursive query, then one UPDATE of their materials and
// one of the instances of those materials' pairs, in one transaction.
void BM_SwitchAbilityOnTheRootMaterialGroup_PlainSql(benchmark::State& state) {
    AbilityFiles& files = Ability();
    if (!files.ok) {
        state.SkipWithError("the template file was not made");
        return;
    }
    const QByteArray sql =
        QStringLiteral("BEGIN;"
                       "CREATE TEMP TABLE TREE AS WITH RECURSIVE T(ID) AS (SELECT %1 UNION ALL "
                       "SELECT n.BOLD_ID FROM ABSTREENODE n JOIN T ON n.PARTOF = T.ID) SELECT ID FROM T;"
                       "UPDATE MATERIAL SET ABILITY = 1 WHERE PARTOF IN (SELECT ID FROM TREE);"
                       "UPDATE SORTAMENTEX SET OPTIONS = 0 WHERE SORTAMENTMATERIAL IN (SELECT sm.BOLD_ID FROM "
                       "SORTAMENTMATERIAL sm JOIN MATERIAL m ON m.BOLD_ID = sm.MATERIAL WHERE m.PARTOF IN (SELECT ID FROM TREE));"
                       "DROP TABLE TREE;"
                       "COMMIT;")
            .arg(files.root)
            .toUtf8();
    std::pair<qint64, qint64> counts;
    for (auto _ : state) {
        state.PauseTiming();
        files.Fresh();
        sqlite3* db = nullptr;
        sqlite3_open(files.workFile.toUtf8().constData(), &db);
        state.ResumeTiming();
        if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        state.PauseTiming();
        counts = files.Count();
        state.ResumeTiming();
    }
    state.counters["instances"] = double(counts.first);
    state.counters["materials"] = double(counts.second);
}
BENCHMARK(BM_SwitchAbilityOnTheRootMaterialGroup_PlainSql)->Unit(benchmark::kMillisecond);

}  // namespace
