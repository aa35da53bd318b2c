// "groupmaterials" with Options 30 over the generated catalog of the persistence benchmarks (100,000 sortament
// instances below one group, every group, material, sortament and link applicable), answered in-process from a
// fresh object space; beside it the same nested lists built by hand from the same SQLite file through the sqlite3
// library. The ratio of the two is the figure to keep low (goal: within 5x).
#include "materials/space/ModelServicesBinding.h"
#include "materials/automation/AutomationBinding.h"
#include "materials/automation/MaterialsServer.h"
#include "materials/space/CoreObject.h"
#include "materials/space/ObjectSpace.h"
#include "materials/space/bench/BenchCatalogFile.h"
#include "materials/sql/CatalogDatabase.h"
#include "materials/properties/PropertiesBinding.h"

#include <QApplication>
#include <QSqlQuery>

#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

using namespace materials;
namespace bo = outside::bosimple;

const QString kRootKey = QStringLiteral("VBENCHROOT");

// The generated file (everything applicable) with one root group above the other groups of materials (made once).
TBenchCatalogFile& File() {
    static TBenchCatalogFile* file = [] {
        static int argc = 1;
        static char name[] = "materials_automation_bench";
        static char* argv[] = {name, nullptr};
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QApplication::instance()) new QApplication(argc, argv);
        TBenchCatalogFile& f = BenchCatalogFile();
        // The material groups below one root: "Группа 0" takes the other top groups of materials.
        QSqlQuery first(f.database);
        first.exec(QStringLiteral("SELECT BOLD_ID FROM ABSTREENODE WHERE NAME = 'Группа 0'"));
        first.next();
        const qint64 root = first.value(0).toLongLong();
        ExecuteStatement(f.database, QStringLiteral("UPDATE ABSTREENODE SET PARTOF = ? WHERE PARTOF = -1 AND BOLD_ID <> ? AND BOLD_TYPE = ?"),
                         {root, root, f.materialGroupType});
        ExecuteStatement(f.database, QStringLiteral("UPDATE ABSTREENODE SET OBJECTID = ? WHERE BOLD_ID = ?"), {kRootKey, root});
        return &f;
    }();
    return *file;
}

int countAnswers(const bo::ObjectCollection& objects) {
    int count = objects.Count();
    for (const bo::ObjectPtr& object : objects.items()) count += countAnswers(*object->Objects());
    return count;
}

struct Session {
    Session() {
        GetCoreObject().SetAutomation(false);
        const QString connection = File().connectionString;
        space.SetConnection(ReadConnectionString(connection));
        space.UserAccountName = [] { return QStringLiteral("host\\bench"); };
        space.UnitsCatalogue = [] { return QStringLiteral("<MNatureCol/>"); };
        connected = space.Connect();
    }
    TObjectSpace space;
    TModelServicesBinding model{space};
    TPropertiesBinding properties{space};
    TAutomationBinding automation{space};
    bool connected = false;
};

// One request on a fresh object space over the file: what it answered (the number of answer objects, all levels
// counted) or the error. Only the request itself is timed when a state is given.
struct Answered {
    int code = -1;
    QString message;
    int answers = 0;
};

Answered AnswerOnce(benchmark::State* state) {
    Answered result;
    auto session = std::make_unique<Session>();
    if (!session->connected) {
        result.message = QStringLiteral("the generated file does not open");
        return result;
    }
    TMaterialsServer server;
    bo::QueryPtr query = server.NewQuery();
    query->Request()->SetName(QStringLiteral("groupmaterials"));
    query->Request()->Attributes()->Add(QStringLiteral("ClassID"), QStringLiteral("MaterialGroup"));
    query->Request()->Attributes()->Add(QStringLiteral("ObjectID"), kRootKey);
    query->Request()->Attributes()->Add(QStringLiteral("Options"), std::int32_t(30));
    if (state) state->ResumeTiming();
    server.ExecuteQuery(query, result.code, result.message);
    if (state) state->PauseTiming();
    result.answers = countAnswers(*query->Response()->Objects());
    return result;
}

// The program answers requests for as long as it runs: one request before the timed ones makes the heap and the
// collation tables of a running program (the first request of a process takes about three times as long).
void BM_GroupMaterials30(benchmark::State& state) {
    File();
    Answered answered = AnswerOnce(nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        if (answered.code != 0) {
            state.SkipWithError(answered.message.toUtf8().constData());
            break;
        }
        answered = AnswerOnce(&state);
        state.ResumeTiming();
    }
    state.counters["answers"] = answered.answers;
}
BENCHMARK(BM_GroupMaterials30)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same tree by hand: groups, materials, sortaments (with their document), typo-sizes and instances, each list
// read in one statement and ordered by name.
struct Node {
    QString cls, key, name;
    std::vector<Node> children;
};

void sortByName(std::vector<Node>& nodes) {
    std::stable_sort(nodes.begin(), nodes.end(),
                     [](const Node& a, const Node& b) { return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0; });
}

QString textOf(sqlite3_stmt* row, int column) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(row, column)), sqlite3_column_bytes(row, column));
}

template <typename F>
void query(sqlite3* db, const char* sql, F&& row) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) return;
    while (sqlite3_step(stmt) == SQLITE_ROW) row(stmt);
    sqlite3_finalize(stmt);
}

void BM_GroupMaterials30_Sqlite3(benchmark::State& state) {
    const QByteArray fileName = File().fileName.toUtf8();
    const QByteArray groupsSql =
        "SELECT BOLD_ID, PARTOF, OBJECTID, NAME FROM ABSTREENODE WHERE OPTIONS & 8 AND BOLD_TYPE = " +
        QByteArray::number(File().materialGroupType);
    int answers = 0;
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(fileName.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        // Instances by link, then by item value.
        std::map<qint64, std::map<QString, std::vector<Node>>> instances;
        query(db, "SELECT e.SORTAMENTMATERIAL, t.ITEMVALUE, e.OBJECTID, e.NAME FROM SORTAMENTEX e "
                  "JOIN TYPOSIZEVALUE t ON t.BOLD_ID = e.TYPOSIZEVALUE", [&](sqlite3_stmt* row) {
            instances[sqlite3_column_int64(row, 0)][textOf(row, 1)].push_back({QStringLiteral("SortamentEx"), textOf(row, 2), textOf(row, 3), {}});
        });
        // Applicable links by material, with the sortament's document and the link's technical conditions (each
        // instance shows those of its link).
        std::map<qint64, std::vector<Node>> sortaments;
        query(db, "SELECT sm.MATERIAL, sm.BOLD_ID, s.OBJECTID, s.NAME, ps.OBJECTID, gs.NAME, pt.OBJECTID, gt.NAME "
                  "FROM SORTAMENTMATERIAL sm JOIN SORTAMENT s ON s.BOLD_ID = sm.SORTAMENT "
                  "LEFT JOIN GOST_PROXY ps ON ps.BOLD_ID = s.GOST_SORT LEFT JOIN GOST gs ON gs.BOLD_ID = ps.GOST "
                  "LEFT JOIN GOST_PROXY pt ON pt.BOLD_ID = sm.GOST_TU LEFT JOIN GOST gt ON gt.BOLD_ID = pt.GOST "
                  "WHERE sm.OPTIONS & 8 AND s.OPTIONS & 8", [&](sqlite3_stmt* row) {
            Node sortament{QStringLiteral("Sortament"), textOf(row, 2), textOf(row, 3), {}};
            if (sqlite3_column_type(row, 4) != SQLITE_NULL)
                sortament.children.push_back({QStringLiteral("GOST_SORT"), textOf(row, 4), textOf(row, 5), {}});
            const bool conditions = sqlite3_column_type(row, 6) != SQLITE_NULL;
            for (auto& [value, list] : instances[sqlite3_column_int64(row, 1)]) {
                if (conditions)
                    for (Node& instance : list) instance.children.push_back({QStringLiteral("GOST_TU"), textOf(row, 6), textOf(row, 7), {}});
                sortament.children.push_back({QString(), QString(), value, std::move(list)});
            }
            sortByName(sortament.children);
            sortaments[sqlite3_column_int64(row, 0)].push_back(std::move(sortament));
        });
        // Applicable materials by group, with their documents.
        std::map<qint64, std::vector<Node>> parts;
        query(db, "SELECT m.PARTOF, m.BOLD_ID, m.OBJECTID, m.NAME, pm.OBJECTID, gm.NAME FROM MATERIAL m "
                  "LEFT JOIN GOST_PROXY pm ON pm.BOLD_ID = m.GOST_MAT LEFT JOIN GOST gm ON gm.BOLD_ID = pm.GOST "
                  "WHERE m.ABILITY <> 0", [&](sqlite3_stmt* row) {
            Node material{QStringLiteral("Material"), textOf(row, 2), textOf(row, 3), std::move(sortaments[sqlite3_column_int64(row, 1)])};
            sortByName(material.children);
            if (sqlite3_column_type(row, 4) != SQLITE_NULL)
                material.children.insert(material.children.begin(), {QStringLiteral("GOST_Mat"), textOf(row, 4), textOf(row, 5), {}});
            parts[sqlite3_column_int64(row, 0)].push_back(std::move(material));
        });
        std::map<qint64, Node> groups;
        std::map<qint64, qint64> parentOf;
        query(db, groupsSql.constData(), [&](sqlite3_stmt* row) {
            groups[sqlite3_column_int64(row, 0)] = {QStringLiteral("MaterialGroup"), textOf(row, 2), textOf(row, 3), {}};
            parentOf[sqlite3_column_int64(row, 0)] = sqlite3_column_int64(row, 1);
        });
        sqlite3_close(db);
        // Groups are filled bottom-up: a group's subgroups before the group goes into its parent.
        std::function<Node(qint64)> build = [&](qint64 id) {
            Node group = groups[id];
            for (const auto& [child, parent] : parentOf)
                if (parent == id) group.children.push_back(build(child));
            for (Node& material : parts[id]) group.children.push_back(std::move(material));
            sortByName(group.children);
            return group;
        };
        qint64 root = 0;
        for (const auto& [id, parent] : parentOf)
            if (parent == -1) root = id;
        const Node tree = build(root);
        std::function<int(const Node&)> count = [&](const Node& n) {
            int c = 1;
            for (const Node& child : n.children) c += count(child);
            return c;
        };
        answers = count(tree);
        benchmark::DoNotOptimize(tree.children.data());
    }
    state.counters["answers"] = answers;
}
BENCHMARK(BM_GroupMaterials30_Sqlite3)->Unit(benchmark::kMillisecond);

}  // namespace
