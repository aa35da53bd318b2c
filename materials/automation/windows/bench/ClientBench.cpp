// Requests as a host program sends them, in loops, by a client that is not our code: the C library of D-Bus
// (libdbus) asking the materials program of this build, which the benchmark starts in automation mode on the session
// bus over the catalog of TAutomationBenchCatalog. Beside each, the same request of a minimal service of the same
// layer (materials_client_floor, ClientFloor.cpp: Qt's D-Bus layer answering the same method with the program's own
// answer, kept and marshalled anew for each call), the least the program's layer lets a request cost; and
// org.freedesktop.DBus.Peer.Ping of the same program from the same client: the round trip through the bus daemon
// that the program's bus library answers by itself on its bus thread. Then the same from eight client processes at
// once (this program started again as a client), timed from the moment all eight are connected until the last has
// its last answer. Each row counts its requests a second ("requests/s"). A row of the program and its row of the
// minimal service are measured together, their requests (or rounds of eight clients) in turn within one window, and
// long enough that the preemptions of a loaded machine even out (see MeasureInPairs).
#include "materials/automation/windows/bench/AutomationCatalog.h"
#include "platform/testing/PairedRows.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <dbus/dbus.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr char kBusName[] = "com.zorvan.Materials";
constexpr char kRootPath[] = "/com/zorvan/Materials";
constexpr char kServerInterface[] = "com.zorvan.Materials.Server";
constexpr char kProviderInterface[] = "com.zorvan.Materials.Provider";
constexpr int kCallTimeoutMs = 60000;

// One connection of libdbus to the session bus, of its own (not shared with anything else in the process).
class Client {
public:
    Client() {
        DBusError error;
        dbus_error_init(&error);
        connection_ = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
        if (!connection_) {
            error_ = error.message ? error.message : "no session bus";
            dbus_error_free(&error);
            return;
        }
        dbus_connection_set_exit_on_disconnect(connection_, false);
    }
    ~Client() {
        if (!connection_) return;
        dbus_connection_close(connection_);
        dbus_connection_unref(connection_);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool Connected() const { return connection_ != nullptr; }
    const std::string& Error() const { return error_; }
    DBusConnection* Connection() const { return connection_; }

    // Sends the message (taken) and waits for its answer; null, with the error, when none came.
    DBusMessage* Call(DBusMessage* message) {
        DBusError error;
        dbus_error_init(&error);
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection_, message, kCallTimeoutMs, &error);
        dbus_message_unref(message);
        if (!reply) {
            error_ = std::string(error.name ? error.name : "") + ": " + (error.message ? error.message : "no answer");
            dbus_error_free(&error);
        }
        return reply;
    }

    // The first string of the answer to a call (CreateProvider's path, GetNameOwner's name); empty on failure.
    std::string CallForText(DBusMessage* message) {
        DBusMessage* reply = Call(message);
        if (!reply) return {};
        std::string text;
        DBusMessageIter it;
        if (dbus_message_iter_init(reply, &it) &&
            (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_STRING ||
             dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_OBJECT_PATH)) {
            const char* value = nullptr;
            dbus_message_iter_get_basic(&it, &value);
            text = value;
        }
        dbus_message_unref(reply);
        return text;
    }

private:
    DBusConnection* connection_ = nullptr;
    std::string error_;
};

DBusMessage* NameOwnerRequest() {
    DBusMessage* m = dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "GetNameOwner");
    const char* name = kBusName;
    dbus_message_append_args(m, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
    return m;
}

DBusMessage* CreateProviderRequest(const std::string& program) {
    return dbus_message_new_method_call(program.c_str(), kRootPath, kServerInterface, "CreateProvider");
}

DBusMessage* PingRequest(const std::string& program) {
    return dbus_message_new_method_call(program.c_str(), "/", "org.freedesktop.DBus.Peer", "Ping");
}

// ExecuteQuery(s name, a(isv) attributes): top-level text attributes.
DBusMessage* QueryRequest(const std::string& program, const std::string& provider, const char* name,
                          const std::vector<std::pair<const char*, std::string>>& attributes) {
    DBusMessage* m = dbus_message_new_method_call(program.c_str(), provider.c_str(), kProviderInterface, "ExecuteQuery");
    DBusMessageIter it, list;
    dbus_message_iter_init_append(m, &it);
    dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &name);
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "(isv)", &list);
    for (const auto& [attribute, value] : attributes) {
        DBusMessageIter entry, variant;
        const dbus_int32_t parent = -1;
        const char* text = value.c_str();
        dbus_message_iter_open_container(&list, DBUS_TYPE_STRUCT, nullptr, &entry);
        dbus_message_iter_append_basic(&entry, DBUS_TYPE_INT32, &parent);
        dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &attribute);
        dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "s", &variant);
        dbus_message_iter_append_basic(&variant, DBUS_TYPE_STRING, &text);
        dbus_message_iter_close_container(&entry, &variant);
        dbus_message_iter_close_container(&list, &entry);
    }
    dbus_message_iter_close_container(&it, &list);
    return m;
}

// What a client asks, by the name the client processes are given.
struct Request {
    std::string kind;  // "taskinfo", "properties", "ping"
    std::string program;
    std::string provider;
    std::string key;

    DBusMessage* Make() const {
        if (kind == "ping") return PingRequest(program);
        if (kind == "properties")
            return QueryRequest(program, provider, "properties", {{"ClassID", "Material"}, {"ObjectID", key}, {"Action", "get"}});
        return QueryRequest(program, provider, "taskinfo", {});
    }
};

// Sends the request and reads the answer as the client would: an error code of ExecuteQuery other than 0, or an
// answer of another kind, is a failure. Empty when answered.
std::string Ask(Client& client, const Request& request) {
    DBusMessage* reply = client.Call(request.Make());
    if (!reply) return client.Error();
    std::string failure;
    if (dbus_message_get_type(reply) != DBUS_MESSAGE_TYPE_METHOD_RETURN) {
        failure = "not a method return";
    } else if (request.kind != "ping") {
        DBusMessageIter it;
        dbus_int32_t code = -1;
        if (!dbus_message_iter_init(reply, &it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_INT32) {
            failure = "ExecuteQuery answered no code";
        } else {
            dbus_message_iter_get_basic(&it, &code);
            const char* message = "";
            if (dbus_message_iter_next(&it) && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_STRING)
                dbus_message_iter_get_basic(&it, &message);
            if (code != 0) failure = request.kind + " answered " + std::to_string(code) + ": " + message;
        }
    }
    dbus_message_unref(reply);
    return failure;
}

// This program started again as one of the clients of the eight-process rows: it connects, makes its own provider,
// says "ready", waits for a line on its input, asks its requests one after another and says "done" (or why not).
struct ClientProcess {
    ClientProcess() {
        const char* kind = std::getenv("MATERIALS_BENCH_CLIENT");
        if (!kind) return;
        const auto given = [](const char* name) {
            const char* value = std::getenv(name);
            return std::string(value ? value : "");
        };
        Request request{kind, given("MATERIALS_BENCH_PROGRAM"), {}, given("MATERIALS_BENCH_KEY")};
        const long count = std::atol(given("MATERIALS_BENCH_COUNT").c_str());
        Client client;
        std::string failure = client.Connected() ? std::string() : client.Error();
        if (failure.empty() && request.kind != "ping") {
            request.provider = client.CallForText(CreateProviderRequest(request.program));
            if (request.provider.empty()) failure = "no provider: " + client.Error();
        }
        std::printf("ready\n");
        std::fflush(stdout);
        int go = std::getchar();
        for (long i = 0; i < count && failure.empty() && go != EOF; ++i) failure = Ask(client, request);
        std::printf("%s\n", failure.empty() ? "done" : ("failed: " + failure).c_str());
        std::fflush(stdout);
        std::_Exit(failure.empty() ? 0 : 1);
    }
} clientProcess;

// Asks a started process to end, and kills it when it has not ended within ten seconds.
void EndProcess(QProcess& process, void (QProcess::*ask)()) {
    if (process.state() == QProcess::NotRunning) return;
    (process.*ask)();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
}

// The materials program in automation mode on the session bus, over the benchmark catalog, with configuration
// folders of its own; started at the first use and ended with this process.
class Program {
public:
    Program() : catalog_("materials_client_bench") {
        if (!catalog_.ok) {
            error_ = "no catalog";
            return;
        }
        if (!client_.Connected()) {
            error_ = "no session bus (./dev bench runs each benchmark program on one of its own): " + client_.Error();
            return;
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "HOME"})
            environment.insert(QString::fromLatin1(folder), home_.filePath(QString::fromLatin1(folder)));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.remove(QStringLiteral("DBUS_STARTER_BUS_TYPE"));
        environment.remove(QStringLiteral("DBUS_STARTER_ADDRESS"));
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        if (!WatchName()) return;
        process_.start(QStringLiteral(MATERIALS_PROGRAM),
                       {QStringLiteral("--automation"), QStringLiteral("--database"),
                        QStringLiteral("Provider=SQLite;Data Source=") + catalog_.fileName});
        if (!process_.waitForStarted()) {
            error_ = "the program did not start";
            return;
        }
        program_ = WaitForName();
        if (program_.empty()) return;
        provider_ = client_.CallForText(CreateProviderRequest(program_));
        if (provider_.empty()) {
            error_ = "no provider: " + client_.Error();
            if (process_.waitForFinished(1000)) {
                error_ += "; the program ended with " + std::to_string(process_.exitCode()) +
                          (process_.exitStatus() == QProcess::CrashExit ? " (crashed)" : "");
                // Why, as its trace log says.
                QFile log(home_.filePath(QStringLiteral("XDG_DATA_HOME/Zorvan/materials/Tracer/Log.txt")));
                if (log.open(QIODevice::ReadOnly)) error_ += ": " + log.readAll().simplified().toStdString();
            }
        }
    }
    ~Program() { EndProcess(process_, &QProcess::terminate); }

    const std::string& Error() const { return error_; }
    Client& ClientConnection() { return client_; }
    Request RequestOf(const std::string& kind) const { return {kind, program_, provider_, catalog_.key.toStdString()}; }

private:
    // Told of the name's owner changing before the program starts, so that its taking the name is not missed.
    bool WatchName() {
        DBusError error;
        dbus_error_init(&error);
        dbus_bus_add_match(client_.Connection(),
                           "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                           "member='NameOwnerChanged',arg0='com.zorvan.Materials'",
                           &error);
        if (dbus_error_is_set(&error)) {
            error_ = error.message;
            dbus_error_free(&error);
            return false;
        }
        const std::string owner = client_.CallForText(NameOwnerRequest());
        if (!owner.empty()) {
            error_ = "another program holds com.zorvan.Materials on this bus";
            return false;
        }
        return true;
    }

    // The unique name of the program once it has taken its bus name (the bus says so), or empty when it ended first.
    std::string WaitForName() {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 60000) {
            if (process_.state() == QProcess::NotRunning) {
                error_ = "the program ended before it took its bus name";
                return {};
            }
            dbus_connection_read_write(client_.Connection(), 100);
            while (DBusMessage* message = dbus_connection_pop_message(client_.Connection())) {
                const char *name = nullptr, *before = nullptr, *after = nullptr;
                std::string owner;
                if (dbus_message_is_signal(message, "org.freedesktop.DBus", "NameOwnerChanged") &&
                    dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &before,
                                          DBUS_TYPE_STRING, &after, DBUS_TYPE_INVALID) &&
                    std::string(name) == kBusName)
                    owner = after;
                dbus_message_unref(message);
                if (!owner.empty()) return owner;
            }
        }
        error_ = "the program did not take its bus name within a minute";
        return {};
    }

    materials::TAutomationBenchCatalog catalog_;
    QTemporaryDir home_;
    Client client_;
    QProcess process_;
    std::string program_;
    std::string provider_;
    std::string error_;
};

// The program, started at the first use; none, with the benchmark failed, when it did not start.
Program* TheProgram(benchmark::State& state) {
    static Program program;
    if (program.Error().empty()) return &program;
    state.SkipWithError(program.Error().c_str());
    return nullptr;
}

// The minimal service of Qt's D-Bus layer holding the program's answers (materials_client_floor), started at the
// first use after the program, whose answers it asks for; it ends when this process closes its input.
class MinimalService {
public:
    explicit MinimalService(Program& program) {
        const Request asked = program.RequestOf("taskinfo");
        // What it says on its error output goes to the benchmark's.
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.setReadChannel(QProcess::StandardOutput);
        process_.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        process_.start(QStringLiteral(MATERIALS_CLIENT_FLOOR),
                       {QString::fromStdString(asked.program), QString::fromStdString(asked.key)});
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(kCallTimeoutMs)) {
                error_ = "the minimal service did not start (its errors above)";
                return;
            }
        }
        const QByteArray said = process_.readLine().trimmed();
        if (!said.startsWith("ready ")) {
            error_ = "the minimal service: " + said.toStdString();
            return;
        }
        name_ = said.mid(6).toStdString();
        // Its provider, asked of it as the program's is.
        provider_ = program.ClientConnection().CallForText(CreateProviderRequest(name_));
        if (provider_.empty()) error_ = "the minimal service made no provider: " + program.ClientConnection().Error();
        key_ = asked.key;
    }
    ~MinimalService() { EndProcess(process_, &QProcess::closeWriteChannel); }

    const std::string& Error() const { return error_; }
    Request RequestOf(const std::string& kind) const { return {kind, name_, provider_, key_}; }

private:
    QProcess process_;
    std::string name_;
    std::string provider_;
    std::string key_;
    std::string error_;
};

MinimalService* TheMinimalService(benchmark::State& state) {
    Program* program = TheProgram(state);
    if (!program) return nullptr;
    static MinimalService service(*program);
    if (service.Error().empty()) return &service;
    state.SkipWithError(service.Error().c_str());
    return nullptr;
}

// What a row asks: the program, or the minimal service in its place.
enum class Asked { Program, MinimalService };

// The request of that kind to the one asked; none, with the benchmark failed, when it is not there.
std::optional<Request> RequestTo(benchmark::State& state, Asked asked, const std::string& kind) {
    if (asked == Asked::Program) {
        Program* program = TheProgram(state);
        if (program) return program->RequestOf(kind);
    } else if (MinimalService* service = TheMinimalService(state)) {
        return service->RequestOf(kind);
    }
    return std::nullopt;
}

// The requests a second of the row's iterations: each iteration's time is that of one request.
void CountRequests(benchmark::State& state) {
    state.counters["requests/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// A request's row of the program and its row of the minimal service are measured together, in one window (see
// PairedRows): each iteration asks both, the program first or the service first in turn, and times each. `measure`
// asks the one asked (the program or the service) once and gives its time in seconds, or the failure.
struct Measured {
    double seconds = 0;
    std::string failure;
};
using Measure = std::function<Measured(Asked)>;

// Per kind of request ("taskinfo", "properties", ...), its program's row and its service's.
std::map<std::string, suite::testing::PairedRows> pairedRows;

void MeasureInPairs(benchmark::State& state, const std::string& kind, Asked asked, const Measure& measure) {
    suite::testing::PairedRows& rows = pairedRows[kind];
    if (rows.ReportKept(state, int(asked))) return;
    // Both are there before the first is timed.
    if (!RequestTo(state, Asked::Program, kind) || !RequestTo(state, Asked::MinimalService, kind)) return;
    rows.MeasureBoth(state, int(asked), [&](int which, std::string& failure) {
        Measured m = measure(Asked(which));
        failure = std::move(m.failure);
        return m.seconds;
    });
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One request after another from the one client: an iteration is one request.
void askInTurn(benchmark::State& state, const std::string& kind, Asked asked = Asked::Program) {
    const std::optional<Request> request = RequestTo(state, asked, kind);
    if (!request) return;
    Client& client = TheProgram(state)->ClientConnection();
    for (auto _ : state) {
        const std::string failure = Ask(client, *request);
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            break;
        }
    }
    CountRequests(state);
}

// The same, the program's requests in turn with the minimal service's (see MeasureInPairs).
void askInTurnPaired(benchmark::State& state, const std::string& kind, Asked asked) {
    Client* client = nullptr;
    std::optional<Request> requests[2];
    MeasureInPairs(state, kind, asked, [&](Asked one) {
        if (!client) {
            client = &TheProgram(state)->ClientConnection();
            requests[int(Asked::Program)] = RequestTo(state, Asked::Program, kind);
            requests[int(Asked::MinimalService)] = RequestTo(state, Asked::MinimalService, kind);
        }
        const auto start = std::chrono::steady_clock::now();
        Measured measured;
        measured.failure = Ask(*client, *requests[int(one)]);
        measured.seconds = SecondsSince(start);
        return measured;
    });
    CountRequests(state);
}

// Requests in turn over windows long enough that the preemptions of a loaded machine even out in each repetition.
constexpr int kTaskInfoRequests = 4000;
constexpr int kPropertiesRequests = 2500;

void BM_TaskInfoRequest(benchmark::State& state) { askInTurnPaired(state, "taskinfo", Asked::Program); }
BENCHMARK(BM_TaskInfoRequest)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(kTaskInfoRequests);

void BM_TaskInfoRequest_MinimalService(benchmark::State& state) {
    askInTurnPaired(state, "taskinfo", Asked::MinimalService);
}
BENCHMARK(BM_TaskInfoRequest_MinimalService)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(kTaskInfoRequests);

void BM_PropertiesOfOneMaterialRequest(benchmark::State& state) {
    askInTurnPaired(state, "properties", Asked::Program);
}
BENCHMARK(BM_PropertiesOfOneMaterialRequest)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(kPropertiesRequests);

void BM_PropertiesOfOneMaterialRequest_MinimalService(benchmark::State& state) {
    askInTurnPaired(state, "properties", Asked::MinimalService);
}
BENCHMARK(BM_PropertiesOfOneMaterialRequest_MinimalService)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(kPropertiesRequests);

void BM_PingTheProgram(benchmark::State& state) { askInTurn(state, "ping"); }
BENCHMARK(BM_PingTheProgram)->Unit(benchmark::kMicrosecond)->UseRealTime();

constexpr int kClients = 8;
constexpr int kCallsPerClient = 500;

// Eight client processes each asking kCallsPerClient requests of the one asked, the time from the moment all are
// connected (each with its provider) until the last has its last answer, given per request: the inverse of the
// throughput of the eight; or the failure.
Measured AskFromEightClients(const Request& request) {
    Measured measured;
    std::vector<std::unique_ptr<QProcess>> clients;
    for (int i = 0; i < kClients; ++i) {
        auto client = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("MATERIALS_BENCH_CLIENT"), QString::fromStdString(request.kind));
        environment.insert(QStringLiteral("MATERIALS_BENCH_PROGRAM"), QString::fromStdString(request.program));
        environment.insert(QStringLiteral("MATERIALS_BENCH_KEY"), QString::fromStdString(request.key));
        environment.insert(QStringLiteral("MATERIALS_BENCH_COUNT"), QString::number(kCallsPerClient));
        client->setProcessEnvironment(environment);
        client->start(QCoreApplication::applicationFilePath(), {});
        clients.push_back(std::move(client));
    }
    std::string& failure = measured.failure;
    for (auto& client : clients) {
        while (failure.empty() && !client->canReadLine())
            if (!client->waitForReadyRead(kCallTimeoutMs)) failure = "a client did not connect";
        if (failure.empty()) client->readLine();
    }
    QElapsedTimer timer;
    timer.start();
    for (auto& client : clients) {
        client->write("g\n");
        client->closeWriteChannel();
    }
    for (auto& client : clients) {
        if (!client->waitForFinished(10 * kCallTimeoutMs) && failure.empty()) failure = "a client did not end";
        const QByteArray said = client->readAll().trimmed();
        if (client->exitCode() != 0 && failure.empty()) failure = said.toStdString();
    }
    measured.seconds = double(timer.nsecsElapsed()) * 1e-9 / (kClients * kCallsPerClient);
    return measured;
}

// Eight clients at once: an iteration is one round of their requests, its time that of one request (see above).
void askFromEightClients(benchmark::State& state, const std::string& kind, Asked asked = Asked::Program) {
    const std::optional<Request> request = RequestTo(state, asked, kind);
    if (!request) return;
    for (auto _ : state) {
        const Measured measured = AskFromEightClients(*request);
        if (!measured.failure.empty()) {
            state.SkipWithError(measured.failure.c_str());
            break;
        }
        state.SetIterationTime(measured.seconds);
    }
    CountRequests(state);
}

// The same, the program's rounds in turn with the minimal service's (see MeasureInPairs).
void askFromEightClientsPaired(benchmark::State& state, const std::string& kind, Asked asked) {
    MeasureInPairs(state, kind + " from eight clients", asked, [&](Asked one) {
        const std::optional<Request> request = RequestTo(state, one, kind);
        return request ? AskFromEightClients(*request) : Measured{0, "not there"};
    });
    CountRequests(state);
}

// Each of the paired rows over three rounds of the eight clients.
constexpr int kRoundsOfEightClients = 3;

void BM_TaskInfoFromEightClients(benchmark::State& state) {
    askFromEightClientsPaired(state, "taskinfo", Asked::Program);
}
BENCHMARK(BM_TaskInfoFromEightClients)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(kRoundsOfEightClients);

void BM_TaskInfoFromEightClients_MinimalService(benchmark::State& state) {
    askFromEightClientsPaired(state, "taskinfo", Asked::MinimalService);
}
BENCHMARK(BM_TaskInfoFromEightClients_MinimalService)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(kRoundsOfEightClients);

void BM_PropertiesFromEightClients(benchmark::State& state) {
    askFromEightClientsPaired(state, "properties", Asked::Program);
}
BENCHMARK(BM_PropertiesFromEightClients)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(kRoundsOfEightClients);

void BM_PropertiesFromEightClients_MinimalService(benchmark::State& state) {
    askFromEightClientsPaired(state, "properties", Asked::MinimalService);
}
BENCHMARK(BM_PropertiesFromEightClients_MinimalService)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(kRoundsOfEightClients);

void BM_PingFromEightClients(benchmark::State& state) { askFromEightClients(state, "ping"); }
BENCHMARK(BM_PingFromEightClients)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(3);

}  // namespace
