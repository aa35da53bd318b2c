/*
 * Carries late-bound calls over D-Bus for both ends: a service that turns bus messages into calls
 * on a Host, a presence that keeps that service on the bus under its name, and a client channel
 * that sends the calls. A message passes the caller and signature checks before a handler runs it
 * against the host and sends the reply. Values cross through toDBus and fromDBus, which both ends
 * share, so the two must stay mirror images. Sessions belong to the unique bus name that opened
 * them and are closed when that name leaves the bus. The presence asks the bus for an answer by
 * timer and replaces a connection that no longer delivers.
 */
#include "platform/bus/DBus.h"

#include "platform/bus/Error.h"
#include "platform/bus/Marshal.h"
#include "platform/bus/RemoteObject.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusSignature>
#include <QDBusVariant>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QEventLoop>
#include <QTimer>

#include <pthread.h>
#include <time.h>

#include <atomic>

namespace bus {

namespace {

// The members of the bus interface with the D-Bus signatures of their arguments.
struct BusMethod {
    QLatin1String name;
    QLatin1String signature;
};
// handleMessage compares a call's whole signature with this table, and answerBus then reads the
// arguments by position. "ttiyav" is session, handle, dispid, kind and the argument list. The same
// types are spelled out in introspect, so a change here needs one there and in DBusChannel.
const BusMethod kBusMethods[] = {
    {QLatin1String("Open"), QLatin1String("")},          {QLatin1String("Close"), QLatin1String("t")},
    {QLatin1String("Invoke"), QLatin1String("ttiyav")},  {QLatin1String("Release"), QLatin1String("tt")},
    {QLatin1String("DispidOfName"), QLatin1String("tts")}, {QLatin1String("Supports"), QLatin1String("tts")},
};

// Object handles travel as object paths below the service's own: with path "/org/demo" handle 7
// becomes "/org/demo/object/7". Both directions take the prefix from here, so they cannot drift
// apart.
QString objectPrefix(const QString& path) {
    return path + QStringLiteral("/object/");
}

// Chooses by the index of the alternative in WireValue, so the cases depend on the order in which
// that variant lists its types. The default takes whatever has no case; an Unchanged would arrive
// as an empty value, which is why answerBus leaves those out of its reply.
QDBusVariant toDBus(const WireValue& value, const QString& path) {
    switch (value.index()) {
    case 1: return QDBusVariant(std::get<bool>(value));
    case 2: return QDBusVariant(int(std::get<std::int32_t>(value)));
    case 3: return QDBusVariant(std::get<double>(value));
    case 4: return QDBusVariant(std::get<QString>(value));
    case 5: return QDBusVariant(std::get<QByteArray>(value));
    case 6:
        return QDBusVariant(QVariant::fromValue(
            QDBusObjectPath(objectPrefix(path) + QString::number(std::get<ObjectHandle>(value).id))));
    // Goes out as a structure of a byte and a string, signature "(ys)", which is the one structure
    // fromDBus accepts.
    case 7: {
        const auto& byValue = std::get<ByValue>(value);
        QDBusArgument structure;
        structure.beginStructure();
        structure << uchar(byValue.kind) << byValue.xml;
        structure.endStructure();
        return QDBusVariant(QVariant::fromValue(structure));
    }
    default: {
        // D-Bus has no empty value: an empty list of variants stands for it.
        QDBusArgument nothing;
        // The element type must be given even though no element follows: it makes the signature
        // "av", by which fromDBus knows the empty value.
        nothing.beginArray(QMetaType::fromType<QDBusVariant>());
        nothing.endArray();
        return QDBusVariant(QVariant::fromValue(nothing));
    }
    }
}

// The way back from toDBus. Types are compared exactly, not by whether they convert, so a 64-bit
// integer, for one, is not narrowed to an int but reaches the throw at the end.
WireValue fromDBus(const QVariant& value, const QString& path) {
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<bool>()) return value.toBool();
    if (type == QMetaType::fromType<int>()) return std::int32_t(value.toInt());
    if (type == QMetaType::fromType<double>()) return value.toDouble();
    if (type == QMetaType::fromType<QString>()) return value.toString();
    if (type == QMetaType::fromType<QByteArray>()) return value.toByteArray();
    if (type == QMetaType::fromType<QDBusObjectPath>()) {
        const QString text = value.value<QDBusObjectPath>().path();
        const QString prefix = objectPrefix(path);
        bool ok = false;
        // ok stays false both for a path outside the prefix and for a tail that is not wholly a
        // number: below the prefix "7" gives handle 7, while "7x" throws.
        const quint64 handle = text.startsWith(prefix) ? text.mid(prefix.size()).toULongLong(&ok) : 0;
        if (!ok)
            throw Error(QStringLiteral("Unknown object path %1").arg(text));
        return ObjectHandle{handle};
    }
    if (type == QMetaType::fromType<QDBusArgument>()) {
        // The const matters: QDBusArgument has const overloads of beginStructure and endStructure
        // for reading and non-const ones for writing.
        const QDBusArgument structure = value.value<QDBusArgument>();
        if (structure.currentSignature() == QLatin1String("av"))
            return std::monostate{};
        if (structure.currentSignature() == QLatin1String("(ys)")) {
            uchar kind = 0;
            QString xml;
            structure.beginStructure();
            structure >> kind >> xml;
            structure.endStructure();
            // The byte comes from the other process, so it is compared with the known kinds before
            // the cast; another value falls through to the throw below.
            if (kind == uchar(ByValue::Kind::Request) || kind == uchar(ByValue::Kind::Response))
                return ByValue{ByValue::Kind(kind), xml};
        }
    }
    throw Error(QStringLiteral("A value of a type calls cannot carry"));
}

// Each value gets a variant of its own, so one list can mix types, and the signature stays "av"
// when the list is empty.
QVariant toDBusList(const std::vector<WireValue>& values, const QString& path) {
    QDBusArgument list;
    list.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const WireValue& value : values)
        list << toDBus(value, path);
    list.endArray();
    return QVariant::fromValue(list);
}

// A value that is not an unread array gives an empty list, not an error. The argument is a cursor:
// items can only be taken in order, between beginArray and endArray, and an item fromDBus does not
// know ends the whole list with its exception.
std::vector<WireValue> fromDBusList(const QVariant& value, const QString& path) {
    std::vector<WireValue> values;
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return values;
    const QDBusArgument list = value.value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QDBusVariant item;
        list >> item;
        values.push_back(fromDBus(item.variant(), path));
    }
    list.endArray();
    return values;
}

// Takes an "ai" in either form, already converted or still unread. Another type gives an empty
// list, which the client reads as no argument written.
QList<int> fromDBusIntList(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QList<int>>())
        return value.value<QList<int>>();
    QList<int> values;
    if (value.metaType() == QMetaType::fromType<QDBusArgument>())
        value.value<QDBusArgument>() >> values;
    return values;
}

// A plain argument of an exported member, read by its one-letter type.
WireValue plainArgument(const QVariant& value, QChar type) {
    // handleMessage has matched the call's signature with the member's by now, so for these
    // letters the value already has the type asked for. Other letters are read as text.
    switch (type.toLatin1()) {
    case 'b': return value.toBool();
    case 'i': return std::int32_t(value.toInt());
    case 'd': return value.toDouble();
    default: return value.toString();
    }
}

// The reply must have the type that introspect announces for the member, so the conversion follows
// the declared letter, not the value. Objects and by-value structures lie above index 5 and have
// no plain form; they are answered as an empty Variant converted to that type.
QVariant plainResult(const WireValue& value, QChar type) {
    const Variant result = value.index() <= 5 ? PlainFromWire(value) : Variant();
    switch (type.toLatin1()) {
    case 'b': return result.toBool();
    case 'i': return int(result.toInt());
    case 'd': return result.toDouble();
    default: return result.toString();
    }
}

}  // namespace

// "org.demo.App" becomes "/org/demo/App". The string is copied first because replace works in
// place.
QString PathOfService(const QString& service) {
    return QLatin1Char('/') + QString(service).replace(QLatin1Char('.'), QLatin1Char('/'));
}

// callers_ is built from the member connection_, not from the parameter, which has been moved from
// by then; connection_ must therefore be declared before it.
DBusService::DBusService(Host& host, QDBusConnection connection, QString path, QString rootInterface,
                         QList<ExportedMember> exported)
    : host_(host),
      connection_(std::move(connection)),
      path_(std::move(path)),
      rootInterface_(std::move(rootInterface)),
      exported_(std::move(exported)),
      callers_(connection_),
      watcher_(new QDBusServiceWatcher(this)) {
    // No name is watched yet. Opening a session adds the caller's name, and dropSessionsOf takes
    // it off again.
    watcher_->setConnection(connection_);
    watcher_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this,
                     [this](const QString& peer) { dropSessionsOf(peer); });
}

DBusService::~DBusService() {
    // The object was registered together with the paths below it, so the whole tree goes; the
    // connection must not keep a pointer to a destroyed object.
    connection_.unregisterObject(path_, QDBusConnection::UnregisterTree);
}

// SubPath has Qt ask this object about paths below path_ too, though handleMessage takes calls to
// path_ alone. attach reports a false result as a path already taken.
bool DBusService::Register() {
    KeepReading(connection_);
    return connection_.registerVirtualObject(path_, this, QDBusConnection::SubPath);
}

// The text must agree with what is really sent: the inputs with kBusMethods, the outputs with the
// replies built in answerBus. A path below path_ gets an empty description.
QString DBusService::introspect(const QString& path) const {
    if (path != path_)
        return {};
    QString xml = QStringLiteral(
        "<interface name=\"com.zorvan.Norvex.Bus\">"
        "<method name=\"Open\"><arg name=\"session\" type=\"t\" direction=\"out\"/></method>"
        "<method name=\"Close\"><arg name=\"session\" type=\"t\" direction=\"in\"/></method>"
        "<method name=\"Invoke\"><arg name=\"session\" type=\"t\" direction=\"in\"/>"
        "<arg name=\"handle\" type=\"t\" direction=\"in\"/><arg name=\"dispid\" type=\"i\" direction=\"in\"/>"
        "<arg name=\"kind\" type=\"y\" direction=\"in\"/><arg name=\"args\" type=\"av\" direction=\"in\"/>"
        "<arg name=\"result\" type=\"v\" direction=\"out\"/><arg name=\"written\" type=\"ai\" direction=\"out\"/>"
        "<arg name=\"values\" type=\"av\" direction=\"out\"/></method>"
        "<method name=\"Release\"><arg name=\"session\" type=\"t\" direction=\"in\"/>"
        "<arg name=\"handle\" type=\"t\" direction=\"in\"/></method>"
        "<method name=\"DispidOfName\"><arg name=\"session\" type=\"t\" direction=\"in\"/>"
        "<arg name=\"handle\" type=\"t\" direction=\"in\"/><arg name=\"name\" type=\"s\" direction=\"in\"/>"
        "<arg name=\"dispid\" type=\"i\" direction=\"out\"/></method>"
        "<method name=\"Supports\"><arg name=\"session\" type=\"t\" direction=\"in\"/>"
        "<arg name=\"handle\" type=\"t\" direction=\"in\"/><arg name=\"iid\" type=\"s\" direction=\"in\"/>"
        "<arg name=\"supported\" type=\"b\" direction=\"out\"/></method>"
        "</interface>");
    if (!rootInterface_.isEmpty()) {
        xml += QStringLiteral("<interface name=\"%1\">").arg(rootInterface_);
        for (const ExportedMember& member : exported_) {
            xml += QStringLiteral("<method name=\"%1\">").arg(member.name);
            // One argument for each letter, so "sib" describes three. That holds for one-letter
            // types only, the same assumption plainArgument makes.
            for (const QChar type : member.inSignature)
                xml += QStringLiteral("<arg type=\"%1\" direction=\"in\"/>").arg(type);
            for (const QChar type : member.outSignature)
                xml += QStringLiteral("<arg type=\"%1\" direction=\"out\"/>").arg(type);
            xml += QStringLiteral("</method>");
        }
        xml += QStringLiteral("</interface>");
    }
    return xml;
}

bool DBusService::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    (void)connection;
    if (message.type() != QDBusMessage::MethodCallMessage || message.path() != path_)
        return false;
    // On a received call service() is the unique name of the sender, filled in by the bus and not
    // by the sender. The session maps use the same name as the mark of ownership.
    if (!callers_.Serves(message.service())) {
        sendReply(message, SameUserCallers::Refusal(message));
        return true;
    }
    // A call without an interface names a member of any interface of the object.
    const QString interface = message.interface();
    const bool bus = interface.isEmpty() || interface == QLatin1String(kBusInterface);
    const bool root = !rootInterface_.isEmpty() && (interface.isEmpty() || interface == rootInterface_);
    // Bus members are looked up first, so an exported member called "Open" can be reached only by
    // a call that names the root interface.
    if (bus)
        for (const BusMethod& method : kBusMethods)
            if (message.member() == method.name)
                return signatureIs(message, method.signature) && answerBus(message);
    if (root)
        for (const ExportedMember& member : exported_)
            if (member.name == message.member())
                return signatureIs(message, member.inSignature) && answerExported(message, member);
    // A call to some other interface, such as the standard introspection one, is left to Qt, which
    // asks introspect for the description.
    if (!bus && !root)
        return false;
    sendReply(message, message.createErrorReply(QDBusError::UnknownMethod,
                                                QStringLiteral("No member \"%1\" in interface \"%2\"")
                                                    .arg(message.member(), interface)));
    return true;
}

// A call's arguments are of exactly the member's types and number; any other call is answered with
// InvalidArgs and changes nothing (false then).
bool DBusService::signatureIs(const QDBusMessage& message, const QString& signature) {
    // This exact match is what lets the handlers take arguments by position without checking their
    // number or type again.
    if (message.signature() == signature)
        return true;
    sendReply(message, message.createErrorReply(QDBusError::InvalidArgs,
                                                QStringLiteral("Member \"%1\" takes (%2), not (%3)")
                                                    .arg(message.member(), signature, message.signature())));
    return false;
}

// No call carries more than kMaxCallSize: a larger one is refused before anything is done with it.
bool DBusService::withinLimit(const QDBusMessage& message) {
    // When this gives false the refusal has already been sent, so the handlers return true at once
    // and send nothing more.
    if (!CallTooLarge(message))
        return true;
    sendReply(message, TooLarge(message));
    return false;
}

// For a session that was never opened, or is closed, the map gives an empty name, which matches no
// sender. An unknown session and one opened by someone else thus fail alike: session 5 of ":1.20"
// is unknown to ":1.31".
std::uint64_t DBusService::ownedSession(const QDBusMessage& message, std::uint64_t session) const {
    // A session is used only by the connection that opened it.
    if (owners_.value(session) != message.service())
        throw SessionLost(QStringLiteral("Unknown session"));
    return session;
}

// Runs a bus member whose signature has been checked. Failures are thrown and turned into an error
// reply by the handlers at the end, so the paths meet in one sendReply; a call over the size limit
// is the exception, as withinLimit answers that itself.
bool DBusService::answerBus(const QDBusMessage& message) {
    const QList<QVariant> args = message.arguments();
    const QString member = message.member();
    QDBusMessage reply;
    try {
        // Open comes before the rest because it has no arguments: the other members begin with a
        // session, which ownedSession reads from the first one.
        if (member == QLatin1String("Open")) {
            const std::uint64_t session = host_.OpenSession();
            owners_.insert(session, message.service());
            // A caller that ends without sending Close is noticed through this watch, and
            // dropSessionsOf then closes what it left open.
            watcher_->addWatchedService(message.service());
            reply = message.createReply(QVariant::fromValue<qulonglong>(session));
        } else {
            const std::uint64_t session = ownedSession(message, args.at(0).toULongLong());
            if (member == QLatin1String("Close")) {
                host_.CloseSession(session);
                // The watch on the caller stays, as it may hold further sessions.
                owners_.remove(session);
                reply = message.createReply();
            } else if (member == QLatin1String("Release")) {
                host_.Release(session, args.at(1).toULongLong());
                reply = message.createReply();
            } else if (member == QLatin1String("DispidOfName")) {
                reply = message.createReply(host_.DispidOfName(session, args.at(1).toULongLong(), args.at(2).toString()));
            } else if (member == QLatin1String("Supports")) {
                reply = message.createReply(host_.Supports(session, args.at(1).toULongLong(), args.at(2).toString()));
            } else {
                // Only Invoke is left here, since handleMessage lets through no name outside
                // kBusMethods. The range check before the cast relies on Method having the highest
                // value in CallKind.
                const uint kind = args.at(3).toUInt();
                if (kind > uint(CallKind::Method))
                    throw Error(QStringLiteral("Unknown call kind %1").arg(kind));
                // What the call carries is counted before anything is built from it.
                if (!withinLimit(message))
                    return true;
                // The arguments are converted before the host is called, so one of a type that
                // cannot be carried fails the call with nothing run.
                WireCall call{args.at(1).toULongLong(), args.at(2).toInt(), CallKind(kind), fromDBusList(args.at(4), path_)};
                const WireReply answer = host_.Invoke(session, call);
                if (!answer.ok)
                    throw Error(answer.error);
                // Positions and values run in step and hold only what the call wrote: if the
                // second of three arguments was changed, written is [1] and values has one item.
                QList<int> written;
                std::vector<WireValue> values;
                for (std::size_t i = 0; i < answer.args.size(); ++i)
                    if (!std::holds_alternative<Unchanged>(answer.args[i])) {
                        written.append(int(i));
                        values.push_back(answer.args[i]);
                    }
                // Result, positions and values, in the order "v", "ai", "av"; DBusChannel::Invoke
                // rejects an answer that does not have exactly three parts.
                reply = message.createReply(QList<QVariant>{QVariant::fromValue(toDBus(answer.result, path_)),
                                                             QVariant::fromValue(written), toDBusList(values, path_)});
            }
        }
    } catch (const SessionLost& error) {
        // A lost session has an error name of its own, by which the client raises SessionLost
        // instead of treating it as a call that failed.
        reply = message.createErrorReply(QLatin1String(kUnknownSessionError), error.message());
    } catch (const outside::bosimple::Error& error) {
        reply = message.createErrorReply(QLatin1String(kCallFailedError), error.message());
    } catch (const std::exception& error) {
        reply = message.createErrorReply(QLatin1String(kCallFailedError), QString::fromUtf8(error.what()));
    }
    sendReply(message, reply);
    return true;
}

// Serves callers that know nothing of sessions or handles: the call goes to the root object in a
// session opened on the caller's first use and kept for its later ones.
bool DBusService::answerExported(const QDBusMessage& message, const ExportedMember& member) {
    if (!withinLimit(message))
        return true;
    const QList<QVariant> args = message.arguments();
    QDBusMessage reply;
    {
        // A new caller gives 0 here, so 0 must not be a real session. A remembered session may
        // have been closed in the host since then, and is replaced in that case.
        std::uint64_t session = exportedSessions_.value(message.service());
        if (session == 0 || !host_.HasSession(session)) {
            session = host_.OpenSession();
            exportedSessions_.insert(message.service(), session);
            owners_.insert(session, message.service());
            watcher_->addWatchedService(message.service());
        }
        WireCall call{kRootHandle, member.dispid, member.kind, {}};
        // Arguments and letters share one index, which works because the signatures matched and
        // each letter stands for one argument.
        for (qsizetype i = 0; i < args.size(); ++i)
            call.args.push_back(plainArgument(args.at(i), member.inSignature.at(i)));
        // Only the result goes back. Arguments the call wrote are not reported, unlike in
        // answerBus.
        const WireReply answer = host_.Invoke(session, call);
        if (!answer.ok)
            reply = message.createErrorReply(QLatin1String(kCallFailedError), answer.error);
        else if (member.outSignature.isEmpty())
            reply = message.createReply();
        else
            reply = message.createReply(plainResult(answer.result, member.outSignature.at(0)));
    }
    sendReply(message, reply);
    return true;
}

void DBusService::sendReply(const QDBusMessage& message, const QDBusMessage& reply) {
    // A reply the bus refuses (a text that is not valid UTF-8, say) must still end the caller's wait.
    if (!connection_.send(reply))
        connection_.send(message.createErrorReply(QLatin1String(kCallFailedError),
                                                  QStringLiteral("The answer cannot be sent over D-Bus")));
}

// Walks the whole map because one caller may own several sessions. The session that answerExported
// keeps is in owners_ as well, so it is closed by the same loop and only its entry is left to
// remove.
void DBusService::dropSessionsOf(const QString& peer) {
    for (auto it = owners_.begin(); it != owners_.end();) {
        if (it.value() == peer) {
            host_.CloseSession(it.key());
            // erase already gives the next position, so the iterator moves on either here or by
            // the increment, not by both.
            it = owners_.erase(it);
        } else {
            ++it;
        }
    }
    exportedSessions_.remove(peer);
    callers_.Forget(peer);
    watcher_->removeWatchedService(peer);
}

// ---- presence on a bus ----

namespace {

// The length of one turn of the watch. kStalledTurns counts these turns, so changing this value
// also changes the thirty seconds given below.
constexpr int kWatchMs = 500;
// Counted in turns of the watch, so that time the program spends in a long call of its own never counts:
// an answer still missing after thirty seconds of a running event loop, in which the connection read nothing
// either, is not coming.
constexpr int kStalledTurns = 60;
// A turn in which the thread that reads the connection worked at least this long was spent delivering. A call of
// many megabytes (libdbus takes up to 128 MiB in one message) keeps the bus's answer behind it for as long as it
// takes to read, a minute and more on a loaded machine, and reading it keeps that thread busy; the wake-ups and
// small messages of an idle process take it well under a millisecond a turn.
constexpr std::int64_t kDeliveringNs = 2'000'000;

}  // namespace

// The processor clock of the thread that reads the connection: Qt reads every D-Bus connection of the process on
// one thread of its own, where the connection's objects live. That thread tells it when it next runs (waiting for
// it could wait for ever: it may itself be waiting for this thread to take a call).
struct DBusPresence::ReadingClock {
    // Stored with release after id is written and loaded with acquire in workedNs, so the watching
    // thread does not read id before it is complete.
    std::atomic<bool> known{false};
    clockid_t id{};
};

namespace {

std::shared_ptr<DBusPresence::ReadingClock> readingClockOf(const QDBusConnection& connection) {
    // The posted function holds a share of the clock, so it may run after the presence has been
    // renewed or destroyed and still write to live memory. If the connection has no interface, the
    // clock simply stays unknown.
    auto clock = std::make_shared<DBusPresence::ReadingClock>();
    if (QObject* inBusThread = connection.interface())
        QMetaObject::invokeMethod(inBusThread, [clock] {
            if (pthread_getcpuclockid(pthread_self(), &clock->id) == 0)
                clock->known.store(true, std::memory_order_release);
        });
    return clock;
}

// The time the thread has worked so far; -1 until it is known.
std::int64_t workedNs(const DBusPresence::ReadingClock* clock) {
    timespec worked{};
    if (!clock || !clock->known.load(std::memory_order_acquire) || clock_gettime(clock->id, &worked) != 0)
        return -1;
    // The seconds are widened first because the product soon outgrows 32 bits: 3 s and 500 ns make
    // 3,000,000,500.
    return std::int64_t(worked.tv_sec) * 1'000'000'000 + worked.tv_nsec;
}

}  // namespace

DBusPresence::DBusPresence(Host& host, QString address, QString service, QString rootInterface,
                           QList<ExportedMember> exported)
    : host_(host),
      address_(std::move(address)),
      service_(std::move(service)),
      rootInterface_(std::move(rootInterface)),
      exported_(std::move(exported)) {
    // Connected once, for the life of the presence. Start alone sets the timer going, so a Start
    // that fails leaves no watch running.
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { watch(); });
}

DBusPresence::~DBusPresence() {
    detach();
}

// Looks the connection up by its current name. Renew changes that name, so a copy kept across a
// renewal still refers to the old connection.
QDBusConnection DBusPresence::Connection() const {
    return QDBusConnection(connectionName_);
}

// Does not queue for the name: if another process owns it, the start fails and error says so.
bool DBusPresence::Start(QString& error) {
    if (!attach(false, error))
        return false;
    timer_.start(kWatchMs);
    return true;
}

// Unlike Start it accepts a place in the queue for the name, since the bus may still count the
// dropped connection as the owner. The new service starts with no session owners, so callers from
// before are told that their session is unknown. Only renewals that succeed are counted.
bool DBusPresence::Renew() {
    detach();
    QString error;
    if (!attach(true, error))
        return false;
    ++renewals_;
    return true;
}

// On failure, what was set up so far stays in place until detach, which both Renew and the
// destructor call.
bool DBusPresence::attach(bool queueForName, QString& error) {
    // Qt hands back the existing connection when a name is already in use, so each attempt needs a
    // fresh one, "bus-presence-org.demo.App-2" on the second. watch uses the same number to
    // recognise answers from an earlier connection.
    connectionName_ = QStringLiteral("bus-presence-%1-%2").arg(service_).arg(++generation_);
    QDBusConnection connection = address_.isEmpty()
                                     ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_)
                                     : QDBusConnection::connectToBus(address_, connectionName_);
    if (!connection.isConnected()) {
        error = QStringLiteral("no D-Bus connection: %1").arg(connection.lastError().message());
        return false;
    }
    // The object is registered before the name is requested; otherwise a call could arrive as soon
    // as the name is owned and find nothing at the path.
    dbus_ = std::make_unique<DBusService>(host_, connection, PathOfService(service_), rootInterface_, exported_);
    if (!dbus_->Register()) {
        error = QStringLiteral("the object path of %1 is taken").arg(service_);
        return false;
    }
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> name = connection.interface()->registerService(
        service_, queueForName ? QDBusConnectionInterface::QueueService : QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    // A queued request counts as success only when queueing was asked for; the name then comes
    // once its present owner gives it up.
    const bool owned = name.isValid() && (name.value() == QDBusConnectionInterface::ServiceRegistered ||
                                          (queueForName && name.value() == QDBusConnectionInterface::ServiceQueued));
    if (!owned) {
        error = QStringLiteral("%1 is taken on the bus").arg(service_);
        return false;
    }
    // The watch starts afresh with the connection. worked_ at -1 keeps the first turn from
    // comparing the new clock with a reading of the old one.
    pingPending_ = false;
    unansweredTurns_ = 0;
    readingClock_ = readingClockOf(connection);
    worked_ = -1;
    return true;
}

// The service goes first, because its destructor still unregisters the path on the connection.
// With nothing attached the empty name skips the disconnect, so the destructor may call this after
// a Start that never ran.
void DBusPresence::detach() {
    dbus_.reset();
    if (!connectionName_.isEmpty())
        QDBusConnection::disconnectFromBus(connectionName_);
    pingPending_ = false;
}

// One turn of the timer: decides whether the connection still delivers, replaces it if not, and
// otherwise asks the bus a small question whose answer clears the count.
void DBusPresence::watch() {
    const QDBusConnection connection = Connection();
    // A connection still reading a long call is alive: its answer is on the way behind that call.
    const std::int64_t worked = workedNs(readingClock_.get());
    // Needs known readings from two turns in a row. If the thread's clock went from 10 ms to 13
    // ms, those 3 ms count as delivering; from 10 ms to 11 ms they do not.
    const bool delivering = worked >= 0 && worked_ >= 0 && worked - worked_ >= kDeliveringNs;
    worked_ = worked;
    // Counted up in advance and cleared when the bus answers, so it moves between 0 and 1 while
    // answers come promptly. Only sixty turns with neither an answer nor a busy reading thread
    // reach the limit.
    unansweredTurns_ = delivering ? 0 : unansweredTurns_ + 1;
    const bool stalled = unansweredTurns_ >= kStalledTurns;
    if (!connection.isConnected() || stalled) {
        // One failed renewal is final: the timer stops, nothing tries again from here, and onGone,
        // if set, is told.
        if (!Renew()) {
            timer_.stop();
            if (onGone)
                onGone();
        }
        return;
    }
    // One question at a time. The count above goes on growing while it is pending, so waiting for
    // the answer does not hide a stall.
    if (pingPending_)
        return;
    // The bus answers through the same socket the calls come in by: an answer that never comes means the
    // connection no longer delivers.
    const QDBusPendingCall call = connection.asyncCall(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("GetId")));
    auto* watcher = new QDBusPendingCallWatcher(call, &timer_);
    const int generation = generation_;
    // Only the bus's answer counts: a call that timed out (the bus stopped, or answers no more) is no answer,
    // and the next turn asks again.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &timer_, [this, generation](QDBusPendingCallWatcher* w) {
        // An answer to a question asked on a connection replaced since then must not clear the
        // state of the new one.
        if (generation == generation_) {
            pingPending_ = false;
            if (!w->isError())
                unansweredTurns_ = 0;
        }
        w->deleteLater();
    });
    // Setting this last is in time: the watcher reports through the event loop, so finished cannot
    // run before this function returns, even if the answer is already in.
    pingPending_ = true;
}

namespace {

// The client's end of one session, opened by the constructor and closed by the destructor. If the
// constructor throws, the destructor does not run, so no Close goes out for a session that was
// never obtained.
class DBusChannel : public Channel {
public:
    DBusChannel(QDBusConnection connection, QString service, QString path, int timeoutMs)
        : connection_(std::move(connection)), service_(std::move(service)), path_(std::move(path)), timeoutMs_(timeoutMs) {
        if (!connection_.isConnected())
            throw TransportError(QStringLiteral("No D-Bus connection: %1").arg(connection_.lastError().message()));
        // Failures are fatal here because the channel is useless without a session. owner_ is
        // still empty during this call, so ownerLeft does not judge it.
        const QDBusMessage reply = call(QStringLiteral("Open"), {}, true);
        session_ = reply.arguments().value(0).toULongLong();
        owner_ = reply.service();
    }

    // Sent without waiting for an answer, as a destructor has nobody to report to. Auto-start is
    // off because a server that has ended has lost the session anyway and must not be started just
    // to hear of it.
    ~DBusChannel() override {
        QDBusMessage message = request(QStringLiteral("Close"), {QVariant::fromValue<qulonglong>(session_)});
        message.setAutoStartService(false);
        connection_.send(message);
    }

    // A failure of the called member comes back as an answer with ok false; a lost session or
    // trouble on the bus is thrown by call.
    WireReply Invoke(const WireCall& call) override {
        std::vector<WireValue> args;
        const QDBusMessage reply = this->call(
            QStringLiteral("Invoke"),
            {QVariant::fromValue<qulonglong>(session_), QVariant::fromValue<qulonglong>(call.handle), call.dispid,
             QVariant::fromValue(uchar(call.kind)), toDBusList(call.args, path_)},
            false);
        WireReply answer;
        if (reply.type() == QDBusMessage::ErrorMessage) {
            answer.ok = false;
            answer.error = reply.errorMessage();
            return answer;
        }
        const QList<QVariant> out = reply.arguments();
        if (out.size() != 3)
            throw TransportError(QStringLiteral("Damaged answer from %1").arg(service_));
        answer.result = fromDBus(out.at(0).value<QDBusVariant>().variant(), path_);
        const QList<int> written = fromDBusIntList(out.at(1));
        const std::vector<WireValue> values = fromDBusList(out.at(2), path_);
        // Arguments count as unchanged until the server names them: with three arguments and
        // written [1], only the middle one is replaced. The positions come from another process,
        // so each is checked against the range, and surplus positions or values are ignored.
        answer.args.assign(call.args.size(), Unchanged{});
        for (qsizetype i = 0; i < written.size() && std::size_t(i) < values.size(); ++i)
            if (written[i] >= 0 && std::size_t(written[i]) < answer.args.size())
                answer.args[written[i]] = values[i];
        return answer;
    }

    // Does not wait, so dropping a reference costs no round trip; a failure to send goes
    // unnoticed. As with Close, a server that has ended is not started for it.
    void Release(std::uint64_t handle) noexcept override {
        QDBusMessage message = request(QStringLiteral("Release"),
                                       {QVariant::fromValue<qulonglong>(session_), QVariant::fromValue<qulonglong>(handle)});
        message.setAutoStartService(false);
        connection_.send(message);
    }

    // A plain int has no room for an error, so a failed call is raised as TransportError here,
    // where Invoke would return it. Supports does the same.
    int DispidOfName(std::uint64_t handle, const QString& name) override {
        const QDBusMessage reply = call(
            QStringLiteral("DispidOfName"),
            {QVariant::fromValue<qulonglong>(session_), QVariant::fromValue<qulonglong>(handle), name}, true);
        return reply.arguments().value(0).toInt();
    }

    bool Supports(std::uint64_t handle, const QString& interfaceId) override {
        const QDBusMessage reply = call(
            QStringLiteral("Supports"),
            {QVariant::fromValue<qulonglong>(session_), QVariant::fromValue<qulonglong>(handle), interfaceId}, true);
        return reply.arguments().value(0).toBool();
    }

private:
    QDBusMessage request(const QString& member, const QList<QVariant>& args) const {
        QDBusMessage message = QDBusMessage::createMethodCall(service_, path_, QLatin1String(kBusInterface), member);
        message.setArguments(args);
        return message;
    }

    // A call of the bus interface; an error of the bus itself (service unknown, no answer) raises
    // TransportError, and so does a failed call when `failuresAreFatal`.
    QDBusMessage call(const QString& member, const QList<QVariant>& args, bool failuresAreFatal) {
        const QDBusMessage reply = connection_.call(request(member, args), QDBus::Block, timeoutMs_);
        // The two tests for a lost session must come before the general one, which would raise
        // both as TransportError. What is returned in the end is a proper reply or, if failures
        // are not fatal, an error named kCallFailedError.
        if (reply.type() == QDBusMessage::ErrorMessage && reply.errorName() == QLatin1String(kUnknownSessionError))
            throw SessionLost(QStringLiteral("%1: %2").arg(service_, reply.errorMessage()));
        if (reply.type() == QDBusMessage::ErrorMessage && ownerLeft(reply))
            throw SessionLost(QStringLiteral("%1 ended without answering: %2").arg(service_, reply.errorMessage()));
        if (reply.type() == QDBusMessage::ErrorMessage &&
            (failuresAreFatal || reply.errorName() != QLatin1String(kCallFailedError)))
            throw TransportError(QStringLiteral("%1: %2").arg(service_, reply.errorMessage()));
        if (reply.type() != QDBusMessage::ReplyMessage && reply.type() != QDBusMessage::ErrorMessage)
            throw TransportError(QStringLiteral("No answer from %1").arg(service_));
        return reply;
    }

    // Whether a call went unanswered because the process that opened the session has left the bus (it ended,
    // or was restarted with the call in hand): its session went with it.
    bool ownerLeft(const QDBusMessage& reply) const {
        // NoReply alone does not tell a slow server from one that has gone, so the bus is asked
        // whether the owner is still there.
        if (owner_.isEmpty() || reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.NoReply"))
            return false;
        const QDBusConnectionInterface* bus = connection_.interface();
        if (!bus)
            return false;
        // Asks for the unique name, not the service name: a restarted server has the service name
        // again but a new unique name, and the session is lost all the same. If the bus cannot
        // tell, the owner counts as present.
        const QDBusReply<bool> present = bus->isServiceRegistered(owner_);
        return present.isValid() && !present.value();
    }

    QDBusConnection connection_;
    QString service_;
    QString path_;
    int timeoutMs_;
    std::uint64_t session_ = 0;
    QString owner_;  // the unique bus name of the process that opened the session
};

}  // namespace

// If the question itself fails, value() is false, so a bus that does not answer reads as a service
// that is not running.
bool ServiceRunning(const QString& service, const QDBusConnection& connection) {
    const QDBusConnectionInterface* bus = connection.interface();
    return bus && bus->isServiceRegistered(service).value();
}

bool ServiceAvailable(const QString& service, const QDBusConnection& connection) {
    if (ServiceRunning(service, connection))
        return true;
    // A service that is not running still counts if the bus can start it on demand; only then is
    // this second question asked.
    const QDBusMessage reply = connection.call(
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames")));
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toStringList().contains(service);
}

// Calls quitDispid on the root object in a session opened for it, then waits for the name to leave
// the bus. The result depends on the name, not on the answers, so a server that quits before it
// replies still counts as shut down. Open, the call and the final wait may each take timeoutMs:
// with 1000 that is about three seconds.
bool ShutdownService(const QString& service, const QString& path, int quitDispid, const QDBusConnection& connection,
                     int timeoutMs) {
    if (!ServiceRunning(service, connection))
        return true;
    QDBusServiceWatcher watcher(service, connection, QDBusServiceWatcher::WatchForUnregistration);
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, &loop, &QEventLoop::quit);
    QTimer timeout;
    timeout.setSingleShot(true);
    // Departure and timeout end the same loop; the last line asks the bus again to learn which of
    // them it was.
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    try {
        QDBusMessage open = QDBusMessage::createMethodCall(service, path, QLatin1String(kBusInterface), QStringLiteral("Open"));
        // Otherwise a server that ended just after the check above would be started again only to
        // be told to quit.
        open.setAutoStartService(false);
        const QDBusMessage opened = connection.call(open, QDBus::Block, timeoutMs);
        if (opened.type() == QDBusMessage::ReplyMessage) {
            QDBusMessage quit = QDBusMessage::createMethodCall(service, path, QLatin1String(kBusInterface), QStringLiteral("Invoke"));
            quit.setAutoStartService(false);
            // The arguments must match "ttiyav" exactly or the server refuses the call, hence the
            // explicit casts and an empty list that still has the type "av".
            quit.setArguments({opened.arguments().value(0), QVariant::fromValue<qulonglong>(kRootHandle), quitDispid,
                               QVariant::fromValue(uchar(CallKind::Method)), toDBusList({}, path)});
            connection.call(quit, QDBus::Block, timeoutMs);
        }
    } catch (const std::exception&) {
        return false;
    }
    // The watcher may have missed a departure that came before it listened.
    if (!ServiceRunning(service, connection))
        return true;
    timeout.start(timeoutMs);
    loop.exec();
    return !ServiceRunning(service, connection);
}

// Throws if there is no connection or the session cannot be opened. The channel is held by shared
// pointer, so its Close goes out when the last holder lets go.
Reference ConnectDBus(const QString& service, const QString& path, const QDBusConnection& connection, int timeoutMs) {
    return RootOf(std::make_shared<DBusChannel>(connection, service, path, timeoutMs));
}

}  // namespace bus
