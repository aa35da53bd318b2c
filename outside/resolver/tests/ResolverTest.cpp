#include "outside/resolver/Resolver.h"

#include "platform/bus/PrivateBus.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace outside::resolver {
namespace {

QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "outside_resolver_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)instance;
    return *QCoreApplication::instance();
}

// The resolver program on a bus of the test's own, started by the bus from its activation file or by the test.
class ResolverTest : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        ASSERT_TRUE(bus.IsRunning()) << bus.ErrorText().toStdString();
    }
    void TearDown() override {
        if (program.state() != QProcess::NotRunning) {
            program.terminate();
            program.waitForFinished(5000);
        }
    }
    // Starts the program with the switches and waits for its "ready".
    void Start(const QStringList& arguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.Address());
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(RESOLVER_PROGRAM), arguments);
        ASSERT_TRUE(program.waitForReadyRead(10000)) << program.readAllStandardError().toStdString();
        ASSERT_EQ(program.readAllStandardOutput().trimmed(), "ready");
    }
    QVariantList Call(const char* method, const QVariantList& arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(QLatin1String(kServiceName), QLatin1String(kObjectPath),
                                                              QLatin1String(kInterface), QLatin1String(method));
        message.setArguments(arguments);
        const QDBusMessage reply = bus.Connection().call(message, QDBus::Block, 10000);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return reply.arguments();
    }

    bus::PrivateBus bus{{QStringLiteral(RESOLVER_SERVICE_DIR)}};
    QProcess program;
};

TEST_F(ResolverTest, TheBusStartsTheResolverWhichResolvesOnlyInASession) {
    // No session yet.
    EXPECT_EQ(Call("ResolveDocument", {QStringLiteral("ГОСТ 7798-70")}).value(1).toInt(), 2);
    const QVariantList login = Call("ResolverLogin", {QString(), QString()});
    ASSERT_EQ(login.size(), 3);
    EXPECT_FALSE(login[0].toString().isEmpty());
    EXPECT_EQ(login[1].toInt(), 0);
    struct Case {
        const char* designation;
        const char* document;
    };
    const Case cases[] = {
        {"ГОСТ 7798-70", "https://rexnal.example.org/documents/gost-7798-70"},
        {" DIN 580 ", "https://rexnal.example.org/documents/din-580"},
        {"ГОСТ 1-1", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        const QVariantList answer = Call("ResolveDocument", {QString::fromUtf8(c.designation)});
        ASSERT_EQ(answer.size(), 3);
        EXPECT_EQ(answer[0].toString(), QString::fromUtf8(c.document)) << c.designation;
        EXPECT_EQ(answer[1].toInt(), 0);
        EXPECT_EQ(answer[2].toString().isEmpty(), *c.document != 0);
    }
    EXPECT_EQ(Call("ResolverLogout"), QVariantList({0, QString()}));
    EXPECT_EQ(Call("ResolverLogout").value(0).toInt(), 2);
    EXPECT_EQ(Call("ResolveDocument", {QStringLiteral("ГОСТ 7798-70")}).value(1).toInt(), 2);
}

TEST_F(ResolverTest, SwitchesFailTheFirstLoginAndHideEveryDocument) {
    Start({QStringLiteral("--fail-first-login"), QStringLiteral("--missing-document"), QStringLiteral("--map"),
           QStringLiteral(RESOLVER_DATA_DIR "/documents.tsv")});
    const QVariantList first = Call("ResolverLogin", {QStringLiteral("user"), QStringLiteral("secret")});
    EXPECT_EQ(first.value(1).toInt(), 1);
    EXPECT_FALSE(first.value(2).toString().isEmpty());
    EXPECT_EQ(Call("ResolverLogin", {QStringLiteral("user"), QStringLiteral("secret")}).value(1).toInt(), 0);
    const QVariantList answer = Call("ResolveDocument", {QStringLiteral("ГОСТ 7798-70")});
    EXPECT_EQ(answer.value(0).toString(), QString());
    EXPECT_EQ(answer.value(1).toInt(), 0);
    // Arguments of the wrong shape are refused by the bus layer.
    QDBusMessage wrong = QDBusMessage::createMethodCall(QLatin1String(kServiceName), QLatin1String(kObjectPath),
                                                        QLatin1String(kInterface), QStringLiteral("ResolveDocument"));
    wrong.setArguments({42});
    EXPECT_EQ(bus.Connection().call(wrong, QDBus::Block, 10000).errorName(),
              QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
}

TEST_F(ResolverTest, AUserListLetsInOnlyItsLoginsWithTheirPasswords) {
    QTemporaryDir dir;
    QFile users(dir.filePath(QStringLiteral("users.tsv")));
    ASSERT_TRUE(users.open(QIODevice::WriteOnly));
    users.write("ivanov\tпароль\n");
    users.close();
    Start({QStringLiteral("--users"), users.fileName()});
    struct Case {
        const char* login;
        const char* password;
        int code;
    };
    const Case cases[] = {{"ivanov", "пароль", 0}, {"ivanov", "", 1}, {"", "", 1}, {"petrov", "пароль", 1}, {"IVANOV", "пароль", 1}};
    for (const Case& c : cases)
        EXPECT_EQ(Call("ResolverLogin", {QString::fromUtf8(c.login), QString::fromUtf8(c.password)}).value(1).toInt(), c.code)
            << c.login << " " << c.password;
}

TEST(ResolverMapTest, LinesWithoutATabAndCommentsAreSkipped) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("map.tsv")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("# comment\n\nno tab here\nA 1\thttp://a/1\n\tnothing\nB\t  http://b \n");
    file.close();
    QHash<QString, QString> documents;
    ASSERT_TRUE(ReadTabSeparated(file.fileName(), documents));
    EXPECT_EQ(documents, (QHash<QString, QString>{{"A 1", "http://a/1"}, {"B", "http://b"}}));
    EXPECT_FALSE(ReadTabSeparated(dir.filePath(QStringLiteral("missing")), documents));
}

}  // namespace
}  // namespace outside::resolver
