// Calls from other programs of the user's session are untrusted: whatever arguments a call carries, of any type
// and nesting, for any path and method, the object service answers it (the handler's answer, or an error such as
// InvalidArgs or LimitsExceeded) and goes on answering; a flat request is rebuilt or refused, never crashes.
//
// Input: byte 0 picks the path and method, the rest is read as the call's arguments (see `Reader::Value`). The
// calls travel through a D-Bus daemon of the target's own, so that the service reads what the bus delivers.
#include "outside/bosimple/RequestResponse.h"
#include "platform/bus/FlatObjects.h"
#include "platform/bus/ObjectService.h"
#include "platform/bus/PrivateBus.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <QVariantMap>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

namespace bo = outside::bosimple;

constexpr char kRoot[] = "/org/example/Fuzz";
constexpr char kInterface[] = "org.example.Fuzz";

// Reads values from the fuzzer's bytes; past the end every read is zero.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    int Byte() { return at_ < size_ ? data_[at_++] : 0; }
    QByteArray Bytes() {
        const size_t length = std::min<size_t>(size_t(Byte() % 32), size_ - std::min(at_, size_));
        const QByteArray bytes(reinterpret_cast<const char*>(data_ + at_), qsizetype(length));
        at_ += length;
        return bytes;
    }
    QString Text() { return QString::fromUtf8(Bytes()); }
    bool AtEnd() const { return at_ >= size_; }

    // One value: a type byte, then its content. Containers hold up to 7 values; nesting stops at `depth` 40,
    // past what the bus carries, so that the marshaller's refusal is reached too.
    QVariant Value(int depth) {
        const int type = Byte() % 14;
        const bool deeper = depth < 40;
        switch (type) {
        case 0: return Text();
        case 1: return int(int8_t(Byte())) * 1000;
        case 2: return qlonglong(int8_t(Byte())) << 40;
        case 3: return double(int8_t(Byte())) / 7.0;
        case 4: return Byte() % 2 == 0;
        case 5: return Bytes();
        case 6: return deeper ? QVariant::fromValue(QDBusVariant(Value(depth + 1))) : QVariant(Text());
        case 7: {
            QVariantList list;
            for (int n = Byte() % 8; deeper && n > 0; --n) list << Value(depth + 1);
            return list;
        }
        case 8: return QVariant::fromValue(Attributes(depth));
        case 9: return QVariant::fromValue(Objects(depth));
        case 10: return QStringList{Text(), Text()};
        case 11: {
            QVariantMap map;
            for (int n = Byte() % 8; deeper && n > 0; --n) map.insert(Text(), Value(depth + 1));
            return map;
        }
        case 12: return QVariant::fromValue(QDBusObjectPath(QStringLiteral("/p%1").arg(Byte())));
        default: return uint(Byte()) << 24;
        }
    }
    // A flat list: parents from the bytes (any index, also out of range), values of any type; a parent byte of
    // 0x80 makes a chain below the last entry, long enough to pass the depth limit of flat lists.
    bus::FlatAttributes Attributes(int depth) {
        bus::FlatAttributes list;
        for (int n = Byte() % 8; n > 0; --n) {
            const int parent = int(int8_t(Byte()));
            if (parent == -128) {
                for (int link = 0; link <= bus::kMaxFlatDepth; ++link)
                    list.append({int(list.size()) - 1, QStringLiteral("Звено"), QDBusVariant(link)});
                continue;
            }
            list.append({parent, Text(), QDBusVariant(depth < 40 ? Value(depth + 1) : QVariant(Text()))});
        }
        return list;
    }
    bus::FlatObjects Objects(int depth) {
        bus::FlatObjects list;
        for (int n = Byte() % 4; n > 0; --n)
            list.append({int(int8_t(Byte())), Text(), Text(), Text(), Attributes(depth + 1)});
        return list;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// The service under test on one connection of a private bus, and a client on another.
struct World {
    bus::PrivateBus bus;
    QDBusConnection server = bus.Connection();
    QDBusConnection client = QDBusConnection::connectToBus(bus.Address(), QStringLiteral("fuzz-client"));
    bus::ObjectService service{server, QString::fromLatin1(kRoot), QStringLiteral("org.example.Fuzz.Error.Failed")};

    World() {
        bus::RegisterFlatTypes();
        const auto count = [](qsizetype n) { return QVariantList{int(n)}; };
        const QList<bus::MethodSpec> methods = {
            {QStringLiteral("Request"), QStringLiteral("sa(isv)"), QStringLiteral("i"), {}, {},
             [count](const bus::Call& call) {
                 bo::AttributeCollection attributes;
                 bus::UnflattenAttributes(bus::ArgumentAs<bus::FlatAttributes>(call.arguments().at(1)), attributes);
                 return count(attributes.Count());
             }},
            {QStringLiteral("Objects"), QStringLiteral("a(isssa(isv))"), QStringLiteral("i"), {}, {},
             [count](const bus::Call& call) {
                 bo::ObjectCollection objects;
                 bus::UnflattenObjects(bus::ArgumentAs<bus::FlatObjects>(call.arguments().at(0)), objects);
                 return count(objects.Count());
             }},
            {QStringLiteral("Text"), QStringLiteral("s"), QStringLiteral("i"), {}, {},
             [count](const bus::Call& call) { return count(call.arguments().at(0).toString().size()); }},
            {QStringLiteral("Values"), QStringLiteral("av"), QStringLiteral("i"), {}, {},
             [count](const bus::Call& call) { return count(bus::ArgumentAs<QVariantList>(call.arguments().at(0)).size()); }},
        };
        service.AddObject(QString::fromLatin1(kRoot), {}, {{QString::fromLatin1(kInterface), methods}});
        if (!bus.IsRunning() || !client.isConnected() || !service.Register()) std::abort();
    }
};

int argc = 1;
char name[] = "bus_object_service_fuzz";
char* argv[] = {name, nullptr};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QCoreApplication* application = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    static World world;
    (void)application;
    Reader in(data, size);
    const int pick = in.Byte();
    static const char* const members[] = {"Request", "Objects", "Text", "Values", "Missing", "Introspect"};
    const char* member = members[pick % 6];
    const QString path = pick & 0x40 ? QString::fromLatin1(kRoot) + QStringLiteral("/below") : QString::fromLatin1(kRoot);
    const QString interface = pick % 6 == 5 ? QStringLiteral("org.freedesktop.DBus.Introspectable")
                              : pick & 0x80 ? QString() : QString::fromLatin1(kInterface);
    QDBusMessage call = QDBusMessage::createMethodCall(world.server.baseService(), path, interface, QString::fromLatin1(member));
    QVariantList arguments;
    // The methods' own signatures come first, so that most calls reach a handler.
    switch (pick % 4) {
    case 0: arguments << in.Text() << QVariant::fromValue(in.Attributes(0)); break;
    case 1: arguments << QVariant::fromValue(in.Objects(0)); break;
    case 2: arguments << in.Text(); break;
    default: break;
    }
    while (!in.AtEnd() && arguments.size() < 8) arguments << in.Value(0);
    call.setArguments(arguments);
    // Every call is answered, whatever it carried; a call the client could not send is answered by its own
    // library at once.
    QDBusPendingCallWatcher watcher(world.client.asyncCall(call, 20000));
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    if (!watcher.isFinished()) loop.exec();
    if (watcher.isError() && watcher.error().type() == QDBusError::NoReply) std::abort();
    return 0;
}
