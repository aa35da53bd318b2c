/*
 * Tests the password store that speaks the Secret Service protocol over D-Bus, without touching a
 * desktop keyring. The fixture starts a private dbus-daemon, reads its address from the daemon's
 * output and connects a client to it. Where a test wants a keyring, a second thread connects to
 * the same bus and answers the client's calls from a map in memory. The tests then go through the
 * store and look into that map, or into the registry XML, to see where a password ended up. The
 * map and the session count are shared by both threads and guarded by a mutex.
 */
#include "platform/testing/RequiredTool.h"
#include "materials/foundation/ConnectionString.h"
#include "materials/foundation/RegistryXML.h"
#include "materials/sql/SecretServiceStore.h"
#include "platform/testing/Waiting.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QProcess>
#include <QSemaphore>
#include <QStandardPaths>
#include <QThread>

namespace materials {

// The wire form of a secret, (oayays), as the fake keyring speaks it.
struct FakeKeyringSecret {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

QDBusArgument& operator<<(QDBusArgument& argument, const FakeKeyringSecret& secret) {
    // The structure markers make the four fields one D-Bus struct instead of four separate
    // arguments. The order of the fields gives the signature, so it must stay the same here and in
    // the reading operator.
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, FakeKeyringSecret& secret) {
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

}  // namespace materials

// The macro specializes a Qt template and so has to stand in the global namespace, before the type
// is first put into a QVariant. That is why the namespace is closed and opened again around it.
Q_DECLARE_METATYPE(materials::FakeKeyringSecret)

namespace materials {
namespace {

using FakeKeyringAttributes = QMap<QString, QString>;

// A keyring of the test on a bus of its own: the items of one collection, which may be locked.
class FakeKeyring : public QDBusVirtualObject {
public:
    struct Item {
        FakeKeyringAttributes attributes;
        QByteArray value;
    };

    // Set before the object is registered on the bus and not changed afterwards, so it can be read
    // without a race.
    bool locked = false;

    // Returns a copy taken under the mutex, so a test can look at it while the keyring thread goes
    // on serving calls.
    QMap<QString, Item> Items() const {
        QMutexLocker lock(&mutex_);
        return items_;
    }
    int Sessions() const {
        QMutexLocker lock(&mutex_);
        return sessions_;
    }

    QString introspect(const QString&) const override { return QString(); }

    // Picks the answer by the method name alone; interface and path are not checked. The values
    // put into out must have exactly the D-Bus types of the protocol's reply, as the client reads
    // them by signature.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        QMutexLocker lock(&mutex_);
        const QString member = message.member();
        const QVariantList in = message.arguments();
        QVariantList out;
        if (member == QLatin1String("OpenSession")) {
            ++sessions_;
            // The reply is a variant with the output of the key exchange, then the session path.
            // The plain exchange has no output, so the variant holds an empty string.
            out = {QVariant::fromValue(QDBusVariant(QString())),
                   QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/session/s1")))};
        } else if (member == QLatin1String("SearchItems")) {
            const auto wanted = qdbus_cast<FakeKeyringAttributes>(in.at(0));
            QList<QDBusObjectPath> found;
            for (auto it = items_.cbegin(); it != items_.cend(); ++it) {
                // Attributes must match as a whole. A search with only some of an item's
                // attributes finds nothing here.
                if (it->attributes == wanted) {
                    found.append(QDBusObjectPath(it.key()));
                }
            }
            // The reply has two lists, unlocked items first and locked ones second. A locked
            // keyring still reports what it found, but in the second list.
            out = {QVariant::fromValue(locked ? QList<QDBusObjectPath>() : found),
                   QVariant::fromValue(locked ? found : QList<QDBusObjectPath>())};
        } else if (member == QLatin1String("CreateItem")) {
            if (locked) {
                // The path "/" stands for "no object". Here no item was made and a prompt is named
                // that would have to be answered first; in the branch below it is the other way
                // round.
                out = {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/"))),
                       QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/prompt/p1")))};
            } else {
                const QVariantMap properties = qdbus_cast<QVariantMap>(in.at(0));
                const auto attributes = qdbus_cast<FakeKeyringAttributes>(
                    properties.value(QStringLiteral("org.freedesktop.Secret.Item.Attributes")));
                const auto secret = qdbus_cast<FakeKeyringSecret>(in.at(1));
                QString path;
                // An item with the same attributes keeps its path and gets the new value, so
                // storing a secret twice leaves one item. The replace flag of the call is not
                // looked at.
                for (auto it = items_.cbegin(); it != items_.cend(); ++it) {
                    if (it->attributes == attributes) {
                        path = it.key();
                    }
                }
                if (path.isEmpty()) {
                    path = QStringLiteral("/org/freedesktop/secrets/collection/login/%1").arg(++counter_);
                }
                items_[path] = Item{attributes, secret.value};
                out = {QVariant::fromValue(QDBusObjectPath(path)),
                       QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")))};
            }
        } else if (member == QLatin1String("GetSecret")) {
            // The session is taken from the call's argument and sent back in the secret. The item
            // is the object the call was addressed to; for an unknown path the map gives an empty
            // item, so the answer is an empty value and no error.
            const FakeKeyringSecret secret{qdbus_cast<QDBusObjectPath>(in.at(0)), QByteArray(),
                                           items_.value(message.path()).value, QStringLiteral("text/plain")};
            out = {QVariant::fromValue(secret)};
        } else if (member == QLatin1String("Delete")) {
            items_.remove(message.path());
            out = {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")))};
        } else {
            // The message counts as unhandled, and Qt answers the caller with an error.
            return false;
        }
        connection.send(message.createReply(out));
        return true;
    }

private:
    // Mutable so that the const readers can lock it too.
    mutable QMutex mutex_;
    QMap<QString, Item> items_;
    int counter_ = 0;
    int sessions_ = 0;
};

// Serves a keyring from a thread of its own, so that the test's blocking calls get their answers. The keyring
// lives in that thread and goes with it.
class FakeKeyringThread : public QThread {
public:
    FakeKeyringThread(QString address, bool locked) : address_(std::move(address)), locked_(locked) {}
    void WaitReady() { ready_.acquire(); }
    // The pointer leads to a local variable of run(), so this may be called only after WaitReady()
    // and before the thread is told to quit.
    const FakeKeyring& Keyring() const { return *keyring_; }

protected:
    void run() override {
        {
            FakeKeyring keyring;
            keyring.locked = locked_;
            keyring_ = &keyring;
            QDBusConnection bus = QDBusConnection::connectToBus(address_, QStringLiteral("fake-keyring"));
            // Session and item paths lie below this one, and SubPath brings their calls to the
            // same object. It is registered before the service name, so a client that sees the
            // name also finds the object.
            bus.registerVirtualObject(QStringLiteral("/org/freedesktop/secrets"), &keyring,
                                      QDBusConnection::SubPath);
            bus.registerService(QStringLiteral("org.freedesktop.secrets"));
            // Released only when the name has been requested, so the test cannot look for the
            // keyring too early. It also makes keyring_ visible to the test's thread.
            ready_.release();
            exec();
            // The object must leave the bus before the keyring goes out of scope, or a late call
            // could reach a destroyed object.
            bus.unregisterService(QStringLiteral("org.freedesktop.secrets"));
            bus.unregisterObject(QStringLiteral("/org/freedesktop/secrets"), QDBusConnection::UnregisterTree);
        }
        // Stands outside the block so that the local copy of the connection is gone before it is
        // closed by name.
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-keyring"));
    }

private:
    QString address_;
    bool locked_;
    FakeKeyring* keyring_ = nullptr;
    QSemaphore ready_;
};

// A message bus of the test's own, so that no desktop keyring and no other test is ever reached.
class SqlSecretServiceStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt can marshal these types only once they are registered, so this comes before the first
        // call that carries them.
        qDBusRegisterMetaType<FakeKeyringSecret>();
        qDBusRegisterMetaType<FakeKeyringAttributes>();
        SUITE_REQUIRE_PROGRAM(daemon, "dbus-daemon", "dbus");
        // With --nofork the daemon stays the process that QProcess started, so TearDown can kill
        // it. --print-address=1 writes the bus address to standard output, where the loop below
        // reads it.
        daemon_.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                               QStringLiteral("--print-address=1")});
        ASSERT_TRUE(daemon_.waitForStarted());
        while (!daemon_.canReadLine()) {
            ASSERT_TRUE(daemon_.waitForReadyRead(suite::testing::kDeadlineMs));
        }
        address_ = QString::fromUtf8(daemon_.readLine().trimmed());
        client_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address_, QStringLiteral("keyring-client")));
        ASSERT_TRUE(client_->isConnected());
    }
    void TearDown() override {
        // The keyring thread ends first, while the bus still runs, so that it can unregister
        // properly. The client follows, its handle before its name, and the daemon goes last.
        if (thread_) {
            thread_->quit();
            thread_->wait();
        }
        client_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("keyring-client"));
        if (daemon_.state() != QProcess::NotRunning) {
            daemon_.kill();
            daemon_.waitForFinished();
        }
    }
    // Called by the tests that want a keyring; SetUp leaves the bus without one. On return the
    // keyring is ready to answer.
    void StartKeyring(bool locked = false) {
        thread_ = std::make_unique<FakeKeyringThread>(address_, locked);
        thread_->start();
        thread_->WaitReady();
    }

    QProcess daemon_;
    QString address_;
    std::unique_ptr<QDBusConnection> client_;
    std::unique_ptr<FakeKeyringThread> thread_;
};

TEST_F(SqlSecretServiceStoreTest, NoStoreWhenNoKeyringAnswers) {
    EXPECT_EQ(TSecretServiceStore::Connect(*client_), nullptr);
}

TEST_F(SqlSecretServiceStoreTest, SecretsAreStoredFoundReplacedAndRemoved) {
    StartKeyring();
    const std::shared_ptr<TSecretServiceStore> store = TSecretServiceStore::Connect(*client_);
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(store->LookupSecret(QStringLiteral("ADOConnection")).has_value());
    ASSERT_TRUE(store->StoreSecret(QStringLiteral("ADOConnection"), "first"));
    // The same key again: the value is replaced and one item remains. The non-ASCII text shows
    // that the bytes come back unchanged.
    ASSERT_TRUE(store->StoreSecret(QStringLiteral("ADOConnection"), "пароль"));
    EXPECT_EQ(thread_->Keyring().Items().size(), 1);
    EXPECT_EQ(thread_->Keyring().Items().first().attributes.value(QStringLiteral("application")), QStringLiteral("materials"));
    EXPECT_EQ(store->LookupSecret(QStringLiteral("ADOConnection")), std::optional<QByteArray>("пароль"));
    EXPECT_TRUE(store->RemoveSecret(QStringLiteral("ADOConnection")));
    EXPECT_FALSE(store->LookupSecret(QStringLiteral("ADOConnection")).has_value());
}

TEST_F(SqlSecretServiceStoreTest, ConnectionPasswordLivesInTheKeyringAndTheFileHoldsNone) {
    StartKeyring();
    const std::shared_ptr<TSecretServiceStore> store = TSecretServiceStore::Connect(*client_);
    ASSERT_NE(store, nullptr);
    TRegistryXML registry;
    StoreConnectionString(registry, QStringLiteral("Provider=PostgreSQL;Host=h;Password=abc;User ID=u"), store.get());
    EXPECT_FALSE(registry.ToXML().contains("abc"));
    // This is how abc appears in the file when the keyring does not take it, as the locked test
    // below shows. Neither form may be written here.
    EXPECT_FALSE(registry.ToXML().contains("162636"));
    // The string is rebuilt from both places: the registry gives the settings and the store the
    // password.
    EXPECT_EQ(ParseConnectionString(GetConnectionString(registry, QString(), store.get())).Password,
              QStringLiteral("abc"));
}

TEST_F(SqlSecretServiceStoreTest, ALockedKeyringRefusesAndThePasswordStaysInTheFile) {
    StartKeyring(true);
    const std::shared_ptr<TSecretServiceStore> store = TSecretServiceStore::Connect(*client_);
    ASSERT_NE(store, nullptr);
    // The keyring answers with a prompt instead of an item, and the store reports this as a
    // refusal. Storing the connection string below then falls back to the file.
    EXPECT_FALSE(store->StoreSecret(QStringLiteral("ADOConnection"), "abc"));
    TRegistryXML registry;
    StoreConnectionString(registry, QStringLiteral("Provider=PostgreSQL;Host=h;Password=abc"), store.get());
    EXPECT_TRUE(registry.ToXML().contains("Password=162636"));
    EXPECT_EQ(ParseConnectionString(GetConnectionString(registry, QString(), store.get())).Password,
              QStringLiteral("abc"));
}

// The program's store asks the keyring for its session at the first secret it handles, once, and not before.
TEST_F(SqlSecretServiceStoreTest, TheDesktopStoreOpensItsSessionAtItsFirstSecret) {
    StartKeyring();
    TDesktopSecretStore store(*client_);
    EXPECT_EQ(thread_->Keyring().Sessions(), 0);
    ASSERT_TRUE(store.StoreSecret(QStringLiteral("ADOConnection"), "abc"));
    EXPECT_EQ(store.LookupSecret(QStringLiteral("ADOConnection")), std::optional<QByteArray>("abc"));
    EXPECT_TRUE(store.RemoveSecret(QStringLiteral("ADOConnection")));
    EXPECT_TRUE(thread_->Keyring().Items().isEmpty());
    // Three operations on secrets, yet one session: the store keeps the one it opened for the
    // first.
    EXPECT_EQ(thread_->Keyring().Sessions(), 1);
}

// Without a keyring on the bus the program's store refuses every secret, and the password stays in the file.
TEST_F(SqlSecretServiceStoreTest, WithoutAKeyringTheDesktopStoreRefusesAndThePasswordStaysInTheFile) {
    TDesktopSecretStore store(*client_);
    EXPECT_FALSE(store.StoreSecret(QStringLiteral("ADOConnection"), "abc"));
    EXPECT_FALSE(store.LookupSecret(QStringLiteral("ADOConnection")).has_value());
    // Removing succeeds even without a keyring, unlike storing, because no secret remains there
    // afterwards.
    EXPECT_TRUE(store.RemoveSecret(QStringLiteral("ADOConnection")));
    TRegistryXML registry;
    StoreConnectionString(registry, QStringLiteral("Provider=PostgreSQL;Host=h;Password=abc"), &store);
    EXPECT_TRUE(registry.ToXML().contains("Password=162636"));
    EXPECT_EQ(ParseConnectionString(GetConnectionString(registry, QString(), &store)).Password, QStringLiteral("abc"));
}

}  // namespace
}  // namespace materials
