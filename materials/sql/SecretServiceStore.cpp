/*
 * Talks to the desktop keyring with blocking D-Bus calls. Connect opens a session, and the
 * resulting store passes that session's path whenever a secret value is written or read, while
 * searches and deletions go without it. TDesktopSecretStore wraps such a store, puts Connect off
 * until a secret is first needed and remembers the outcome. Failed calls surface as false, null or
 * an empty result rather than as exceptions.
 */
#include "materials/sql/SecretServiceStore.h"

#include <QDBusArgument>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusVariant>
#include <QMap>

namespace materials {

// The Secret Service's "Secret" structure (oayays): session, parameters, value, content type.
struct SecretServiceSecret {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

// The order of streaming is the wire format: Qt derives the D-Bus signature (oayays) from this
// operator when the type is registered. The reading operator must take the fields in the same
// order, or values land in the wrong members.
QDBusArgument& operator<<(QDBusArgument& argument, const SecretServiceSecret& secret) {
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SecretServiceSecret& secret) {
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

}  // namespace materials

// Has to stand outside the namespace and ahead of the first QVariant::fromValue or qdbus_cast that
// uses the type.
Q_DECLARE_METATYPE(materials::SecretServiceSecret)

namespace materials {

namespace {

using SecretAttributes = QMap<QString, QString>;

const QString kSecretService = QStringLiteral("org.freedesktop.secrets");
const QString kSecretServicePath = QStringLiteral("/org/freedesktop/secrets");
const QString kDefaultCollection = QStringLiteral("/org/freedesktop/secrets/aliases/default");
const QString kServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString kCollectionInterface = QStringLiteral("org.freedesktop.Secret.Collection");
const QString kItemInterface = QStringLiteral("org.freedesktop.Secret.Item");
// A keyring that does not answer within this time is taken as absent.
constexpr int kSecretServiceTimeoutMs = 5000;

void RegisterSecretServiceTypes() {
    // The static's initializer runs once per process, however many stores connect. Connect calls
    // this before its first message, because QtDBus cannot marshal either type until it is
    // registered.
    static const bool registered = [] {
        qDBusRegisterMetaType<SecretServiceSecret>();
        qDBusRegisterMetaType<SecretAttributes>();
        return true;
    }();
    Q_UNUSED(registered);
}

// StoreSecret writes these attributes and FindItems searches by them, so changing either pair
// leaves items already in a keyring unfindable.
SecretAttributes SecretAttributesOf(const QString& key) {
    return SecretAttributes{{QStringLiteral("application"), QStringLiteral("materials")},
                            {QStringLiteral("key"), key}};
}

QDBusMessage CallSecretService(const QDBusConnection& bus, const QString& path, const QString& interface,
                               const QString& method, const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(kSecretService, path, interface, method);
    message.setArguments(arguments);
    // Holds up the calling thread for at most 5000 ms. A timeout comes back as an error message,
    // which is why callers test for ReplyMessage before they read arguments.
    return bus.call(message, QDBus::Block, kSecretServiceTimeoutMs);
}

// The service answers with the path "/" when no prompt is needed. A variant holding no object path
// yields an empty path and so counts as a prompt.
bool NoPrompt(const QVariant& prompt) {
    return prompt.value<QDBusObjectPath>().path() == QStringLiteral("/");
}

}  // namespace

TSecretServiceStore::TSecretServiceStore(const QDBusConnection& bus, const QDBusObjectPath& session)
    : bus_(bus), session_(session) {}

std::shared_ptr<TSecretServiceStore> TSecretServiceStore::Connect(const QDBusConnection& bus) {
    if (!bus.isConnected()) {
        return nullptr;
    }
    RegisterSecretServiceTypes();
    const QDBusMessage reply =
        CallSecretService(bus, kSecretServicePath, kServiceInterface, QStringLiteral("OpenSession"),
                          {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) {
        return nullptr;
    }
    // The reply is the negotiation output, then the session path. The plain form negotiates
    // nothing, so only the second is read.
    const QDBusObjectPath session = reply.arguments().at(1).value<QDBusObjectPath>();
    // The constructor is private, so std::make_shared could not reach it.
    return std::shared_ptr<TSecretServiceStore>(new TSecretServiceStore(bus, session));
}

QList<QDBusObjectPath> TSecretServiceStore::FindItems(const QString& key) const {
    const QDBusMessage reply = CallSecretService(bus_, kSecretServicePath, kServiceInterface,
                                                 QStringLiteral("SearchItems"),
                                                 {QVariant::fromValue(SecretAttributesOf(key))});
    // A failed search gives the same empty list as one without a match.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    // Only unlocked items can be read without a prompt.
    return qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(0));
}

bool TSecretServiceStore::StoreSecret(const QString& key, const QByteArray& secret) {
    QVariantMap properties;
    properties.insert(QStringLiteral("org.freedesktop.Secret.Item.Label"),
                      QStringLiteral("Materials catalog: %1").arg(key));
    properties.insert(QStringLiteral("org.freedesktop.Secret.Item.Attributes"),
                      QVariant::fromValue(SecretAttributesOf(key)));
    const SecretServiceSecret value{session_, QByteArray(), secret, QStringLiteral("text/plain; charset=utf8")};
    // The final true asks the service to replace an item with the same attributes, so storing a
    // key again updates its secret instead of adding a second item.
    const QDBusMessage reply =
        CallSecretService(bus_, kDefaultCollection, kCollectionInterface, QStringLiteral("CreateItem"),
                          {properties, QVariant::fromValue(value), true});
    // CreateItem answers with the item and a prompt. A locked collection gives "/" as the item and
    // a real prompt path; since the prompt is never run, nothing was stored and the result is
    // false.
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 2 &&
           NoPrompt(reply.arguments().at(1)) &&
           reply.arguments().at(0).value<QDBusObjectPath>().path() != QStringLiteral("/");
}

std::optional<QByteArray> TSecretServiceStore::LookupSecret(const QString& key) {
    for (const QDBusObjectPath& item : FindItems(key)) {
        const QDBusMessage reply = CallSecretService(bus_, item.path(), kItemInterface, QStringLiteral("GetSecret"),
                                                     {QVariant::fromValue(session_)});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            // One unreadable item does not end the lookup: the first that answers supplies the
            // value.
            continue;
        }
        const SecretServiceSecret secret = qdbus_cast<SecretServiceSecret>(reply.arguments().at(0));
        return secret.value;
    }
    return std::nullopt;
}

bool TSecretServiceStore::RemoveSecret(const QString& key) {
    bool removed = true;
    for (const QDBusObjectPath& item : FindItems(key)) {
        const QDBusMessage reply = CallSecretService(bus_, item.path(), kItemInterface, QStringLiteral("Delete"), {});
        // Delete is called before this test, so a refusal does not spare later items. With three
        // items of which the second wants a prompt, removed goes true, false, false, yet the third
        // is still deleted.
        removed = removed && reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                  NoPrompt(reply.arguments().at(0));
    }
    return removed;
}

TDesktopSecretStore::TDesktopSecretStore(const QDBusConnection& bus) : bus_(bus) {}

TSecretServiceStore* TDesktopSecretStore::Keyring() {
    if (!asked_) {
        // Set whatever Connect returns, so a missing keyring costs one attempt and not a possible
        // 5 s wait per secret. A keyring that appears later is not noticed by this object.
        asked_ = true;
        keyring_ = TSecretServiceStore::Connect(bus_);
    }
    return keyring_.get();
}

bool TDesktopSecretStore::StoreSecret(const QString& key, const QByteArray& secret) {
    TSecretServiceStore* keyring = Keyring();
    return keyring && keyring->StoreSecret(key, secret);
}

std::optional<QByteArray> TDesktopSecretStore::LookupSecret(const QString& key) {
    TSecretServiceStore* keyring = Keyring();
    return keyring ? keyring->LookupSecret(key) : std::nullopt;
}

bool TDesktopSecretStore::RemoveSecret(const QString& key) {
    TSecretServiceStore* keyring = Keyring();
    return !keyring || keyring->RemoveSecret(key);
}

// Only the bus connection is obtained here; OpenSession is sent at the first use of a secret.
void InstallDesktopSecretStore() { SetSecretStore(std::make_shared<TDesktopSecretStore>(QDBusConnection::sessionBus())); }

}  // namespace materials
