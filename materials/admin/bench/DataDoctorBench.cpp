// The data doctor's eleven integrity checks over the generated catalog of 100,000 sortament instances, beside the
// same eleven statements run on the same file in process through the sqlite3 library. Two forms of the file: tidied (every
// sortament and pair with its document, each instance of a pair on a typo-size of its own: the checks find nothing,
// so the figure is the checks' own cost) and as generated (1,050 rows without documents and 40,000 groups of
// duplicate instances, each examined through the model).
//
// With SUITE_PG_HOST, SUITE_PG_PORT, SUITE_PG_USER and SUITE_PG_DATABASE naming a PostgreSQL server, the tidied
// catalog is copied into a schema of its own there and the checks run on it beside the statements run through the
// server's client library;
// without them those two benchmarks are not registered (./dev bench starts no server) and a line says so.

#include "materials/admin/DataDoctorIntegrity.h"
#include "materials/space/ModelServicesBinding.h"
#include "materials/foundation/MessageService.h"
#include "materials/space/CoreObject.h"
#include "materials/space/ObjectSpace.h"
#include "materials/space/CatalogMapping.h"
#include "materials/space/bench/BenchCatalogFile.h"
#include "materials/sql/CatalogDatabase.h"
#include "materials/properties/PropertiesBinding.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

using namespace materials;

// Qt keeps references to argc and argv for the life of the application, so they are static. The
// platform has to be chosen before the application is constructed; offscreen lets the bench run
// without a display, and a platform already set in the environment wins. An existing application
// is kept, as there can be only one.
void EnsureApp() {
    static int argc = 1;
    static char name[] = "materials_admin_doctor_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!QApplication::instance()) new QApplication(argc, argv);
}

// First column of the first row. It gives -1 when there is no row, which includes a statement that
// failed, and 0 for a NULL.
qint64 Scalar(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    q.exec(sql);
    return q.next() ? q.value(0).toLongLong() : -1;
}

struct TFiles {
    QString asGenerated;  // the generated file untouched
    QString tidied;       // the same, made tidy
    // Connection string for the tidied file, for opening through an object space; the sqlite3 runs
    // take the path instead.
    QString tidiedConnection;
};

// Runs once, on the first call, and keeps its result until the process ends. The shared bench file
// is tidied in place, so from then on BenchCatalogFile() gives the tidied rows too, and only the
// copy keeps the generated ones.
TFiles& Files() {
    static TFiles* files = [] {
        EnsureApp();
        auto* f = new TFiles;
        TBenchCatalogFile& file = BenchCatalogFile();
        f->asGenerated = file.dir.filePath(QStringLiteral("as-generated.db"));
        // The copy has to come before the first UPDATE, or both forms would be tidy.
        QFile::copy(file.fileName, f->asGenerated);
        f->tidied = file.fileName;
        f->tidiedConnection = file.connectionString;
        QSqlDatabase db = file.database;
        TSqlTransaction transaction(db);
        // Any stored object stands for the documents: the checks only ask whether one is named.
        const qint64 anyObject = Scalar(db, QStringLiteral("SELECT MIN(BOLD_ID) FROM ABSTREENODE"));
        ExecuteStatement(db, QStringLiteral("UPDATE SORTAMENT SET GOST_SORT = ?"), {anyObject});
        ExecuteStatement(db, QStringLiteral("UPDATE SORTAMENTMATERIAL SET GOST_TU = ?"), {anyObject});
        // Each instance of a pair on a typo-size of its own: 100 typo-sizes a sortament.
        qint64 next = Scalar(db, QStringLiteral("SELECT BOLD_ID FROM BOLD_ID"));
        // Taken from an existing row, so the added typo-sizes carry the same type code.
        const qint64 tsvCode = Scalar(db, QStringLiteral("SELECT BOLD_TYPE FROM TYPOSIZEVALUE LIMIT 1"));
        // The typo-size ids of each sortament, in id order. Only sortaments that already have a
        // typo-size get an entry.
        std::map<qint64, std::vector<qint64>> sizes;
        {
            // In a block of its own, so the reading is over before rows are inserted into the same
            // table.
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT SORTAMENT, BOLD_ID FROM TYPOSIZEVALUE ORDER BY SORTAMENT, BOLD_ID"));
            while (q.next()) sizes[q.value(0).toLongLong()].push_back(q.value(1).toLongLong());
        }
        // Prepared once and run for thousands of rows with new values; the values must be added in
        // the order of the question marks.
        QSqlQuery object(db), size(db), move(db);
        object.prepare(QStringLiteral("INSERT INTO BOLD_OBJECT (BOLD_ID, BOLD_TYPE) VALUES (?, ?)"));
        size.prepare(QStringLiteral("INSERT INTO TYPOSIZEVALUE (BOLD_ID, BOLD_TYPE, OPTIONS, ITEMVALUE, ITEMKEY, SORTAMENT) VALUES (?, ?, 0, ?, '', ?)"));
        for (auto& [sortament, list] : sizes)
            while (list.size() < 100) {
                // The same id goes into BOLD_OBJECT and TYPOSIZEVALUE, which together make up one
                // stored object.
                const qint64 id = next++;
                object.addBindValue(id);
                object.addBindValue(tsvCode);
                object.exec();
                size.addBindValue(id);
                size.addBindValue(tsvCode);
                // The list grows with every row, so the added values of a sortament differ: with
                // one typo-size present, sortament 12 gets 1x12, then 2x12, up to 99x12.
                size.addBindValue(QStringLiteral("%1x%2").arg(list.size()).arg(sortament));
                size.addBindValue(sortament);
                size.exec();
                list.push_back(id);
            }
        // Without this a later object could be given an id already used here.
        ExecuteStatement(db, QStringLiteral("UPDATE BOLD_ID SET BOLD_ID = ?"), {next});
        move.prepare(QStringLiteral("UPDATE SORTAMENTEX SET TYPOSIZEVALUE = ? WHERE BOLD_ID = ?"));
        QSqlQuery instances(db);
        // Sorting by pair brings the instances of a pair together, which the counting below
        // depends on. The join supplies the sortament whose typo-sizes may be used.
        instances.exec(QStringLiteral("SELECT SORTAMENTEX.BOLD_ID, SORTAMENTEX.SORTAMENTMATERIAL, SORTAMENTMATERIAL.SORTAMENT "
                                      "FROM SORTAMENTEX, SORTAMENTMATERIAL WHERE SORTAMENTMATERIAL.BOLD_ID = "
                                      "SORTAMENTEX.SORTAMENTMATERIAL ORDER BY SORTAMENTEX.SORTAMENTMATERIAL, SORTAMENTEX.BOLD_ID"));
        // The moves are gathered first and run afterwards, so SORTAMENTEX is not changed while the
        // query is still walking it.
        std::vector<std::pair<qint64, qint64>> moves;
        // No stored pair is expected to have this id, so the first row starts a new pair.
        qint64 pair = -1;
        size_t index = 0;
        while (instances.next()) {
            // Every pair starts again at the first typo-size. Two pairs of one sortament may share
            // typo-sizes; only instances within a pair must differ.
            if (instances.value(1).toLongLong() != pair) {
                pair = instances.value(1).toLongLong();
                index = 0;
            }
            const auto& list = sizes[instances.value(2).toLongLong()];
            // A pair's 100 instances take entries 0 to 99 of a list of 100, each once. The
            // remainder keeps the index in range, but a larger pair would begin to repeat at its
            // 101st instance. The list must not be empty.
            moves.emplace_back(list[index++ % list.size()], instances.value(0).toLongLong());
        }
        for (const auto& [tsv, id] : moves) {
            move.addBindValue(tsv);
            move.addBindValue(id);
            move.exec();
        }
        transaction.Commit();
        return f;
    }();
    return *files;
}

// Joins the check statements into one text that sqlite3_exec can run in a single call.
QString Script(const QSqlDatabase& database, const QString& prefix = {}) {
    QString script = prefix;
    for (const QString& sql : IntegrityCheckQueries(database)) script += sql + QStringLiteral(";\n");
    return script;
}

// space is declared first because both bindings are built on it, and members are destroyed in
// reverse order. The bindings exist before the constructor's body runs, so they are in place when
// Connect is called.
struct TSession {
    explicit TSession(const QString& connection) {
        GetCoreObject().SetAutomation(false);
        space.SetConnection(ReadConnectionString(connection));
        // Fixed answers set before connecting: a constant account name and an empty units
        // catalogue.
        space.UserAccountName = [] { return QStringLiteral("host\\bench"); };
        space.UnitsCatalogue = [] { return QStringLiteral("<MNatureCol/>"); };
        // Kept rather than thrown, so that RunChecks can report the failure on the benchmark.
        connected = space.Connect();
    }
    TObjectSpace space;
    TModelServicesBinding model{space};
    TPropertiesBinding properties{space};
    bool connected = false;
};

// The checks on a fresh object space over the connection; only the checks are timed.
void RunChecks(benchmark::State& state, const QString& connection) {
    int sections = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new session for each iteration, so objects loaded by one run cannot make the next one
        // quicker.
        auto session = std::make_unique<TSession>(connection);
        if (!session->connected) {
            state.SkipWithError("the catalog does not open");
            // SkipWithError does not leave the loop by itself, so the return is needed.
            return;
        }
        pugi::xml_document document;
        // The node is only a handle into the document, which must therefore outlive the checks.
        pugi::xml_node root = document.append_child("DataDoctorInfo");
        state.ResumeTiming();
        RunIntegrityChecks(session->space, root, nullptr);
        state.PauseTiming();
        // Reset each time, so the counter shows the sections of one run and not a sum.
        sections = 0;
        for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling()) ++sections;
        // Destroyed while the clock is stopped, which keeps closing the catalog out of the figure.
        session.reset();
        state.ResumeTiming();
    }
    state.counters["sections"] = sections;
}

// The eleven statements run in process through the sqlite3 library on the file, each row of their answers read
// (as the command line reads them to print them).
void RunSqlite3(benchmark::State& state, const QString& file) {
    // The statement text comes from the open bench connection, whichever of the two files is then
    // read; both are SQLite.
    const QByteArray script = Script(BenchCatalogFile().database).toUtf8();
    const QByteArray path = QFile::encodeName(file);
    qint64 rows = 0;
    for (auto _ : state) {
        sqlite3* db = nullptr;
        char* error = nullptr;
        // It captures nothing, so it converts to the plain function pointer sqlite3_exec takes;
        // the total travels through the void pointer. Returning 0 lets the query go on, while any
        // other value would abort it.
        const auto count = [](void* total, int, char**, char**) {
            ++*static_cast<qint64*>(total);
            return 0;
        };
        // Opening and closing are timed here, as nothing pauses the clock. Read-only mode keeps
        // the file as it was for the other benchmarks.
        if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
            sqlite3_exec(db, script.constData(), count, &rows, &error) != SQLITE_OK) {
            // When the open fails there is no error text yet, so the message comes from the
            // handle. The text has to be used before it is freed; freeing a null one does nothing,
            // and a handle from a failed open still needs closing.
            state.SkipWithError(error ? error : sqlite3_errmsg(db));
            sqlite3_free(error);
            sqlite3_close(db);
            return;
        }
        sqlite3_close(db);
    }
    // The rows add up over all iterations, so they are divided back to one run; the lower bound of
    // 1 avoids dividing by zero.
    state.counters["rows"] = double(rows) / double(std::max<qint64>(1, state.iterations()));
}

// Files() is evaluated before RunChecks starts its loop, so preparing the catalog is not timed,
// even for the first benchmark to ask for it.
void BM_IntegrityChecks(benchmark::State& state) { RunChecks(state, Files().tidiedConnection); }
BENCHMARK(BM_IntegrityChecks)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_IntegrityChecks_Sqlite3(benchmark::State& state) { RunSqlite3(state, Files().tidied); }
BENCHMARK(BM_IntegrityChecks_Sqlite3)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_IntegrityChecksWithFindings(benchmark::State& state) {
    RunChecks(state, QStringLiteral("Provider=SQLite;Data Source=") + Files().asGenerated);
}
BENCHMARK(BM_IntegrityChecksWithFindings)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_IntegrityChecksWithFindings_Sqlite3(benchmark::State& state) { RunSqlite3(state, Files().asGenerated); }
BENCHMARK(BM_IntegrityChecksWithFindings_Sqlite3)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- PostgreSQL, when a server is named ----

struct TPgCatalog {
    QString host, port, user, database, schema, connection;
    // Becomes true only after the whole copy has succeeded; the server benchmarks test it first.
    bool ok = false;
};

// Tried once: a failure is remembered as well, so the second benchmark reports it without another
// attempt.
TPgCatalog& PgCatalog() {
    static TPgCatalog* pg = [] {
        auto* c = new TPgCatalog;
        c->host = qEnvironmentVariable("SUITE_PG_HOST");
        c->port = qEnvironmentVariable("SUITE_PG_PORT");
        c->user = qEnvironmentVariable("SUITE_PG_USER");
        c->database = qEnvironmentVariable("SUITE_PG_DATABASE");
        // Id128 gives bare hexadecimal digits without braces or dashes, so the result, for example
        // bench_3f2a9c01b7de, is a valid name without quotes, and separate runs do not meet in one
        // schema.
        c->schema = QStringLiteral("bench_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        const QString admin = QStringLiteral("Provider=PostgreSQL;Host=%1;Port=%2;User ID=%3;Database=%4")
                                  .arg(c->host, c->port, c->user, c->database);
        try {
            // The first connection names no schema, since the schema has to exist before the
            // second one can refer to it.
            QSqlDatabase server = OpenCatalogDatabase(admin, QStringLiteral("bench-pg-admin"));
            ExecuteStatement(server, QStringLiteral("CREATE SCHEMA %1").arg(c->schema));
            c->connection = admin + QStringLiteral(";Schema=") + c->schema;
            QSqlDatabase target = OpenCatalogDatabase(c->connection, QStringLiteral("bench-pg"));
            TBenchCatalogFile& file = BenchCatalogFile();
            // Called for its effect: it tidies the bench file before the rows are read from it.
            Files();
            CreateCatalogSchema(target, *file.mapping);
            TSqlTransaction transaction(target);
            for (const TCatalogTable& table : file.mapping->Tables()) {
                // Removes any rows that creating the schema put in, so that they cannot clash with
                // the copied ones.
                ExecuteStatement(target, QStringLiteral("DELETE FROM %1").arg(table.Name), {});
                QSqlQuery rows(file.database);
                rows.setForwardOnly(true);
                // A table that cannot be read from the file is passed over and stays empty.
                if (!rows.exec(QStringLiteral("SELECT * FROM %1").arg(table.Name))) continue;
                const QSqlRecord record = rows.record();
                QStringList names, marks;
                for (int i = 0; i < record.count(); ++i) {
                    // Naming the columns lets the two databases hold them in a different order.
                    names << record.fieldName(i);
                    marks << QStringLiteral("?");
                }
                QSqlQuery insert(target);
                insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table.Name, names.join(u','), marks.join(u',')));
                while (rows.next()) {
                    for (int i = 0; i < record.count(); ++i) insert.bindValue(i, rows.value(i));
                    insert.exec();
                }
            }
            // These are copied in a loop of their own and without column names, so here the order
            // of the columns must be the same on both sides.
            for (const char* table : {"BOLD_ID", "BOLD_TYPE", "VERSION"}) {
                ExecuteStatement(target, QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(table)), {});
                QSqlQuery rows(file.database);
                rows.exec(QStringLiteral("SELECT * FROM %1").arg(QString::fromLatin1(table)));
                const QSqlRecord record = rows.record();
                QStringList marks;
                for (int i = 0; i < record.count(); ++i) marks << QStringLiteral("?");
                QSqlQuery insert(target);
                insert.prepare(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(QString::fromLatin1(table), marks.join(u',')));
                while (rows.next()) {
                    for (int i = 0; i < record.count(); ++i) insert.bindValue(i, rows.value(i));
                    insert.exec();
                }
            }
            transaction.Commit();
            // Gathers the planner's statistics for the freshly filled tables, so the statements
            // are planned on real row counts.
            ExecuteStatement(target, QStringLiteral("ANALYZE"), {});
            c->ok = true;
        } catch (const std::exception& e) {
            // The exception ends here, so the static is still set, with ok left false.
            std::fprintf(stderr, "PostgreSQL copy of the catalog failed: %s\n", e.what());
        }
        return c;
    }();
    return *pg;
}

void BM_IntegrityChecks_Postgres(benchmark::State& state) {
    if (!PgCatalog().ok) {
        state.SkipWithError("the catalog could not be copied to the server");
        return;
    }
    RunChecks(state, PgCatalog().connection);
}

// The eleven statements run in process through the server's client library (Qt's PostgreSQL driver) on the copy,
// each row of their answers read.
void BM_IntegrityChecks_PgClient(benchmark::State& state) {
    TPgCatalog& pg = PgCatalog();
    if (!pg.ok) {
        state.SkipWithError("the catalog could not be copied to the server");
        return;
    }
    // Asks for the statements through the server connection that PgCatalog left registered under
    // this name.
    const QStringList statements = IntegrityCheckQueries(QSqlDatabase::database(QStringLiteral("bench-pg")));
    const QString name = QStringLiteral("bench-pg-client");
    for (auto _ : state) {
        // A connection of its own for each run, opened outside the time, as the checks get their catalog's session:
        // a server process's first statements read its catalogs' caches cold.
        state.PauseTiming();
        bool ran = true;
        {
            // The inner block ends the life of the database and its queries before removeDatabase,
            // which Qt requires: a connection must not be in use when it is removed.
            QSqlDatabase database = QSqlDatabase::cloneDatabase(QStringLiteral("bench-pg"), name);
            QSqlQuery path(database);
            // The search path belongs to a session, so the clone needs its own; without it the
            // unqualified table names would not be found in the bench schema.
            if (!database.open() || !path.exec(QStringLiteral("SET search_path TO %1").arg(pg.schema))) {
                state.SkipWithError("the copy on the server does not open");
                ran = false;
            }
            // Resumed after a failure too, so pauses and resumes stay paired; the loop then does
            // nothing because ran is false.
            state.ResumeTiming();
            for (int i = 0; ran && i < statements.size(); ++i) {
                QSqlQuery query(database);
                query.setForwardOnly(true);
                if (!query.exec(statements[i])) {
                    state.SkipWithError(query.lastError().text().toUtf8().constData());
                    ran = false;
                }
                while (query.next()) benchmark::DoNotOptimize(query.value(0));
            }
            state.PauseTiming();
        }
        QSqlDatabase::removeDatabase(name);
        state.ResumeTiming();
        if (!ran) return;
    }
}

// Initialized before main, so the two benchmarks are registered by the time the library runs them.
// One variable unset or empty is enough to leave out both, and the message is printed once.
const bool pgRegistered = [] {
    for (const char* name : {"SUITE_PG_HOST", "SUITE_PG_PORT", "SUITE_PG_USER", "SUITE_PG_DATABASE"})
        if (qEnvironmentVariableIsEmpty(name)) {
            std::fprintf(stderr, "BM_IntegrityChecks_Postgres and BM_IntegrityChecks_PgClient skipped: no PostgreSQL server "
                                 "given (SUITE_PG_HOST, SUITE_PG_PORT, SUITE_PG_USER, SUITE_PG_DATABASE)\n");
            return false;
        }
    benchmark::RegisterBenchmark("BM_IntegrityChecks_Postgres", BM_IntegrityChecks_Postgres)
        ->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("BM_IntegrityChecks_PgClient", BM_IntegrityChecks_PgClient)
        ->Unit(benchmark::kMillisecond)->Iterations(3);
    return true;
}();

}  // namespace
