// The floor of the client rows of materials_client_bench: the least a service on Qt's D-Bus layer spends answering
// the program's requests with the program's own answers. Started with the materials program's unique bus name and a
// material's key, it asks the program once for each answer the benchmark asks ("taskinfo", "properties" of the
// material), keeps the answers as the typed values the program marshals (bus::FlatObjects, bus::FlatAttributes),
// and serves the program's two methods under the program's paths:
//
//   /com/zorvan/Materials            com.zorvan.Materials.Server.CreateProvider() -> o   its one provider
//   /com/zorvan/Materials/Provider   com.zorvan.Materials.Provider.ExecuteQuery(s, a(isv)) -> the kept answer
//
// Each call is answered at once from the handler QtDBus calls on the main thread, the kept answer marshalled anew
// into the reply as the program marshals its own: what the layer costs, without anything the program does. It says
// "ready <its unique name>" on its output when it serves, or why it cannot, and ends when its input closes (the
// benchmark that started it has ended) or on SIGTERM.
#include "materials/automation/AutomationService.h"
#include "platform/bus/FlatObjects.h"
#include "platform/bus/ObjectService.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QHash>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr char kProviderPath[] = "/com/zorvan/Materials/Provider";

class Floor : public QDBusVirtualObject {
public:
    void Keep(const QString& request, const QVariantList& answer) { answers_.insert(request, answer); }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.type() != QDBusMessage::MethodCallMessage) return false;
        if (message.member() == QLatin1String("CreateProvider")) {
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(QString::fromLatin1(kProviderPath)))));
            return true;
        }
        const auto answer = answers_.constFind(message.arguments().value(0).toString());
        if (message.member() != QLatin1String("ExecuteQuery") || answer == answers_.cend()) return false;
        connection.send(message.createReply(*answer));
        return true;
    }

private:
    QHash<QString, QVariantList> answers_;
};

// The program's answer as the typed values it marshals; empty with `failure` set when it gave none.
QVariantList askProgram(QDBusConnection& bus, const QString& program, const QString& provider, const QString& request,
                        const bus::FlatAttributes& attributes, QString& failure) {
    QDBusMessage call = QDBusMessage::createMethodCall(program, provider,
                                                       QString::fromLatin1(materials::kAutomationProviderInterface),
                                                       QStringLiteral("ExecuteQuery"));
    call << request << QVariant::fromValue(attributes);
    const QDBusMessage reply = bus.call(call);
    const QVariantList a = reply.arguments();
    if (reply.type() != QDBusMessage::ReplyMessage || a.size() != 5 || a.at(0).toInt() != 0) {
        failure = QStringLiteral("the program did not answer \"%1\": %2 %3")
                      .arg(request, reply.errorMessage(), a.value(1).toString());
        return {};
    }
    return {a.at(0).toInt(), a.at(1).toString(),
            QVariant::fromValue(bus::ArgumentAs<bus::FlatObjects>(a.at(2))),
            QVariant::fromValue(bus::ArgumentAs<bus::FlatAttributes>(a.at(3))),
            QVariant::fromValue(bus::ArgumentAs<bus::FlatAttributes>(a.at(4)))};
}

int fail(const QString& why) {
    std::printf("failed: %s\n", why.toLocal8Bit().constData());
    std::fflush(stdout);
    return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() != 3) return fail(QStringLiteral("usage: materials_client_floor <program's bus name> <material key>"));
    const QString program = args.at(1);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return fail(QStringLiteral("no session bus"));
    bus::RegisterFlatTypes();

    const QDBusMessage made = bus.call(QDBusMessage::createMethodCall(
        program, QString::fromLatin1(materials::kAutomationRootPath),
        QString::fromLatin1(materials::kAutomationServerInterface), QStringLiteral("CreateProvider")));
    const QString provider = made.arguments().value(0).value<QDBusObjectPath>().path();
    if (provider.isEmpty()) return fail(QStringLiteral("no provider: ") + made.errorMessage());

    const auto text = [](const char* name, const QString& value) {
        return bus::FlatAttribute{-1, QString::fromLatin1(name), QDBusVariant(value)};
    };
    Floor floor;
    QString failure;
    floor.Keep(QStringLiteral("taskinfo"), askProgram(bus, program, provider, QStringLiteral("taskinfo"), {}, failure));
    floor.Keep(QStringLiteral("properties"),
               askProgram(bus, program, provider, QStringLiteral("properties"),
                          {text("ClassID", QStringLiteral("Material")), text("ObjectID", args.at(2)),
                           text("Action", QStringLiteral("get"))},
                          failure));
    if (!failure.isEmpty()) return fail(failure);
    if (!bus.registerVirtualObject(QString::fromLatin1(materials::kAutomationRootPath), &floor,
                                   QDBusConnection::SubPath))
        return fail(QStringLiteral("the paths are taken"));

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &application, [&] {
        char byte;
        if (read(STDIN_FILENO, &byte, 1) <= 0) application.quit();
    });
    std::printf("ready %s\n", bus.baseService().toLatin1().constData());
    std::fflush(stdout);
    return application.exec();
}
