// GetObject (options 3) of a material with its properties and document: answered in-process, and the same answers
// over the session bus (one client connection, the server in this process). The difference is the bus's cost
// per call; the goal is under 1 ms. Apart, "taskinfo" and "properties" of that material by ExecuteQuery in-process:
// the server's own part of the rows of materials_client_bench, without the bus and the other process.
#include "materials/automation/AutomationService.h"
#include "materials/automation/MaterialsServer.h"
#include "materials/automation/windows/bench/AutomationCatalog.h"
#include "platform/bus/FlatObjects.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusObjectPath>

#include <benchmark/benchmark.h>

namespace {

using namespace materials;

struct Catalog : TAutomationBenchCatalog {
    Catalog() : TAutomationBenchCatalog("materials_automation_bench") {}
};

// A thousand answers an iteration from a server in this process; `answer` gives one, with the server's message
// when it failed (empty when answered).
template <class Answer> void thousandInProcess(benchmark::State& state, Answer answer) {
    // A catalog of the benchmark's own, gone when it ends: the program's object space is the only one then.
    Catalog c;
    if (!c.ok) {
        state.SkipWithError("no catalog");
        return;
    }
    TMaterialsServer server;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            if (const QString failure = answer(server, c.key); !failure.isEmpty()) {
                state.SkipWithError(failure.toStdString().c_str());
                return;
            }
        }
    }
}

void BM_GetObjectInProcess(benchmark::State& state) {
    thousandInProcess(state, [](TMaterialsServer& server, const QString& key) {
        outside::bosimple::ObjectPtr object = server.GetObject(QStringLiteral("Material"), key, 3);
        benchmark::DoNotOptimize(bus::FlattenObject(*object));
        return QString();
    });
}
BENCHMARK(BM_GetObjectInProcess)->Unit(benchmark::kMillisecond);

// ExecuteQuery of one request, each on a query of its own as a bus call makes it.
void executeQueries(benchmark::State& state, const QString& name, bool ofTheMaterial) {
    thousandInProcess(state, [&](TMaterialsServer& server, const QString& key) {
        const outside::bosimple::QueryPtr query = server.NewQuery();
        query->Request()->SetName(name);
        if (ofTheMaterial) {
            outside::bosimple::AttributeCollection& a = *query->Request()->Attributes();
            a.Add(QStringLiteral("ClassID"), QStringLiteral("Material"));
            a.Add(QStringLiteral("ObjectID"), key);
            a.Add(QStringLiteral("Action"), QStringLiteral("get"));
        }
        int code = 0;
        QString message;
        server.ExecuteQuery(query, code, message);
        benchmark::DoNotOptimize(bus::FlattenObjects(*query->Response()->Objects()));
        return code == 0 ? QString() : QStringLiteral("%1: %2").arg(code).arg(message);
    });
}

void BM_TaskInfoInProcess(benchmark::State& state) { executeQueries(state, QStringLiteral("taskinfo"), false); }
BENCHMARK(BM_TaskInfoInProcess)->Unit(benchmark::kMillisecond);

void BM_PropertiesInProcess(benchmark::State& state) { executeQueries(state, QStringLiteral("properties"), true); }
BENCHMARK(BM_PropertiesInProcess)->Unit(benchmark::kMillisecond);

void BM_GetObjectOverTheBus(benchmark::State& state) {
    // A catalog of the benchmark's own, gone when it ends: the program's object space is the only one then.
    Catalog c;
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!c.ok || !session.isConnected()) {
        state.SkipWithError("no catalog or no session bus");
        return;
    }
    TAutomationService service(session);
    service.Register();
    QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("bench-client"));
    const auto call = [&](const QString& path, const char* interface, const char* method, const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(session.baseService(), path, QLatin1String(interface),
                                                              QLatin1String(method));
        message.setArguments(arguments);
        QDBusPendingCall pending = client.asyncCall(message);
        while (!pending.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents);
        return pending.reply();
    };
    const QString path = call(QLatin1String(kAutomationRootPath), kAutomationServerInterface, "CreateProvider", {})
                             .arguments()
                             .value(0)
                             .value<QDBusObjectPath>()
                             .path();
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i)
            benchmark::DoNotOptimize(call(path, kAutomationProviderInterface, "GetObject", {QStringLiteral("Material"), c.key, 3}));
    }
    QDBusConnection::disconnectFromBus(client.name());
}
BENCHMARK(BM_GetObjectOverTheBus)->Unit(benchmark::kMillisecond);

}  // namespace
