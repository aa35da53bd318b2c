// The update of a catalog of version 2.0 with 100,000 typo-sizes (the test layout with the sizes added by sqlite3),
// through the program's window and object space, beside a script of the same changes run in process through the
// sqlite3 library on a fresh copy: the statements the update ran on the catalog's connection that change it (recorded
// by SQLite's trace with their values).
#include "materials/admin/AdminBinding.h"
#include "materials/admin/UpdateDataBase.h"
#include "materials/admin/UpdateDataBaseForm.h"
#include "materials/foundation/MessageService.h"
#include "materials/space/CoreObject.h"
#include "materials/space/ObjectSpace.h"
#include "materials/properties/PropertiesBinding.h"
#include "platform/testing/OutsideProgram.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace materials;

constexpr int kTypoSizes = 100000;

QApplication& App() {
    static int argc = 1;
    static char name[] = "materials_admin_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

struct Catalog20 {
    Catalog20() {
        App();
        prepared = dir.filePath(QStringLiteral("catalog-2.0.db"));
        const QString script = dir.filePath(QStringLiteral("sizes.sql"));
        QFile out(script);
        out.open(QIODevice::WriteOnly);
        out.write(QStringLiteral(
                      "INSERT INTO TYPOSIZEVALUE (BOLD_ID, BOLD_TYPE, ITEMVALUE, SORTAMENT, OPTIONS) "
                      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
                      "SELECT 100000 + x, 13, 'D' || x, 70, 0 FROM c;\n"
                      "INSERT INTO BOLD_OBJECT (BOLD_ID, BOLD_TYPE) SELECT BOLD_ID, 13 FROM TYPOSIZEVALUE WHERE BOLD_ID > 100000;\n"
                      "UPDATE BOLD_ID SET BOLD_ID = 300000;\n")
                      .arg(kTypoSizes)
                      .toUtf8());
        out.close();
        const auto run = suite::testing::RunProgram(
            QStringLiteral("sqlite3"),
            {QStringLiteral("-bail"), prepared,
             QStringLiteral(".read " SUITE_SOURCE_DIR "/materials/admin/tests/data/layout-2.0.sql"),
             QStringLiteral(".read ") + script});
        ok = run.finished && run.exitCode == 0;
        if (!ok) error = run.errors.toStdString();
    }
    // A fresh copy of the prepared catalog to update.
    QString Copy(const QString& name) {
        const QString file = dir.filePath(name);
        QFile::remove(file);
        QFile::copy(prepared, file);
        return file;
    }

    QTemporaryDir dir;
    QString prepared;
    bool ok = false;
    std::string error;
    std::vector<std::string> statements;  // of the last update
};

Catalog20& Prepared() {
    static Catalog20 catalog;
    return catalog;
}

int Record(unsigned type, void* context, void* statement, void*) {
    if (type != SQLITE_TRACE_STMT) return 0;
    if (char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement))) {
        static_cast<std::vector<std::string>*>(context)->emplace_back(sql);
        sqlite3_free(sql);
    }
    return 0;
}

sqlite3* HandleOf(const QSqlDatabase& database) {
    return *static_cast<sqlite3* const*>(database.driver()->handle().constData());
}

// A fresh copy of the prepared catalog for the update.
QString UpdateFile(Catalog20& catalog) { return catalog.Copy(QStringLiteral("update.db")); }

// Updates the copy through the object space as the program does, recording the statements when asked; answers
// whether the catalog opened.
bool UpdateCopy(Catalog20& catalog, const QString& file, bool record) {
    TScriptedMessageService boxes;
    TMessageServiceScope scope(boxes);
    GetCoreObject().SetAutomation(false);
    TObjectSpace space;
    space.SetConnection(ReadConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + file));
    space.UserAccountName = [] { return QStringLiteral("host\\bench"); };
    space.UnitsCatalogue = [] { return QStringLiteral("<MNatureCol/>"); };
    TPropertiesBinding properties(space);
    TAdminBinding admin(space);
    if (record) catalog.statements.clear();
    SetUpdateWindowHook([&](TfrmUpdateDataBase& window) {
        QTimer::singleShot(0, &window, [&window, &space, &catalog, record] {
            sqlite3* handle = HandleOf(space.Database());
            if (record) sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, Record, &catalog.statements);
            window.RunUpdate();
            sqlite3_trace_v2(handle, 0, nullptr, nullptr);
        });
    });
    const bool connected = space.Connect();
    SetUpdateWindowHook(nullptr);
    return connected;
}

void BM_UpdateCatalog20(benchmark::State& state) {
    Catalog20& catalog = Prepared();
    if (!catalog.ok) {
        state.SkipWithError(catalog.error.c_str());
        return;
    }
    // The statements are recorded by a run of their own, untimed: tracing each of them is no work of the update.
    if (catalog.statements.empty() && !UpdateCopy(catalog, UpdateFile(catalog), true)) {
        state.SkipWithError("the update failed");
        return;
    }
    for (auto _ : state) {
        // Copying the catalog is no work of the update (the script's copy is not timed either).
        state.PauseTiming();
        const QString file = UpdateFile(catalog);
        state.ResumeTiming();
        if (!UpdateCopy(catalog, file, false)) {
            state.SkipWithError("the update failed");
            return;
        }
    }
    state.counters["statements"] = double(catalog.statements.size());
}
BENCHMARK(BM_UpdateCatalog20)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same update as a user would script it for sqlite3, run in process through the library on a fresh copy: the
// statements of the update that change the catalog (the auxiliary values of the typo-sizes are made by two set-based
// statements per sortament, as a script would make them).
std::vector<std::string> ChangingStatements(const std::vector<std::string>& recorded) {
    // What only reads (the model's loads, the listings of tables and indexes) changes nothing: a script leaves it out.
    static const QRegularExpression reading(QStringLiteral("^\\s*(SELECT|PRAGMA\\s+\\w*\\.?(table_info|index_list|index_info|table_list))\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    std::vector<std::string> script;
    for (const std::string& sql : recorded)
        if (!reading.match(QString::fromStdString(sql)).hasMatch()) script.push_back(sql);
    return script;
}

void BM_UpdateCatalog20_Sqlite3(benchmark::State& state) {
    Catalog20& catalog = Prepared();
    if (!catalog.ok || (catalog.statements.empty() && !UpdateCopy(catalog, UpdateFile(catalog), true))) {
        state.SkipWithError("no update to replay");
        return;
    }
    const std::vector<std::string> script = ChangingStatements(catalog.statements);
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray file = QFile::encodeName(catalog.Copy(QStringLiteral("replay.db")));
        state.ResumeTiming();
        sqlite3* db = nullptr;
        char* error = nullptr;
        bool ok = sqlite3_open(file.constData(), &db) == SQLITE_OK;
        for (const std::string& sql : script) {
            if (!ok) break;
            ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK;
        }
        if (!ok) state.SkipWithError(error ? error : sqlite3_errmsg(db));
        sqlite3_free(error);
        sqlite3_close(db);
        if (!ok) return;
    }
    state.counters["statements"] = double(script.size());
}
BENCHMARK(BM_UpdateCatalog20_Sqlite3)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
