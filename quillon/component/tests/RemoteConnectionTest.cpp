/*
 * Checks how connection strings, key=value pairs separated by "|", are read into a
 * RemoteConnection or ConnectionSettings and written back, and what ServerConnect reports when it
 * can't connect. Bad input must leave earlier settings in force, and passwords must not show in
 * strings, logs or messages. Most tests only parse text. The login test starts a real server
 * process over HTTPS, and the failure tests use an address where nothing answers.
 */
#include "platform/testing/CaseName.h"
#include "quillon/component/RemoteConnection.h"

#include "quillon/component/ServerConnect.h"
#include "quillon/component/tests/ComponentTestEnvironment.h"

#include "quillon/core/Errors.h"

#include "outside/partsserver/tests/ServerFixture.h"
#include "platform/bus/Error.h"
#include "platform/testing/Waiting.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillon {
namespace {

using testing::SessionLogLinesWith;

TEST(ComponentRemoteConnectionTest, SocketStringGivesAddressPortAndDisplayName) {
    RemoteConnection connection{QLatin1String(kNorvexServerName), QLatin1String(kNorvexServerGuid)};
    connection.SetConnectionParams(QStringLiteral("DisplayName=srv:211|ConnectionType=1|Host=srv|Port=211"));
    EXPECT_EQ(connection.Type(), ConnectionType::ctSocket);
    EXPECT_EQ(connection.Host(), "srv");
    EXPECT_EQ(connection.Port(), 211);
    EXPECT_EQ(connection.DisplayName(), "srv:211");
}

// With nothing to parse the connection still has a usable type: the bus type is the default, with
// port 0 and no name to display.
TEST(ComponentRemoteConnectionTest, EmptyStringIsTheBusOfThisComputerWithoutName) {
    RemoteConnection connection{QLatin1String(kNorvexServerName), QLatin1String(kNorvexServerGuid)};
    connection.SetConnectionParams(QString());
    EXPECT_EQ(connection.Type(), ConnectionType::ctDCOM);
    EXPECT_TRUE(connection.DisplayName().isEmpty());
    EXPECT_EQ(connection.Port(), 0);
}

// One lookup: the connection string, the key to look for and the value expected, which is empty
// when the key is not there.
struct LookupCase {
    const char* string;
    const char* key;
    const char* value;
};

class ComponentConnectionStringLookupTest : public ::testing::TestWithParam<LookupCase> {};

// The key must match a pair's key exactly, and the value is everything after the first "=".
TEST_P(ComponentConnectionStringLookupTest, ValueOfTheExactKey) {
    EXPECT_EQ(GetConnectionStringValue(QString::fromUtf8(GetParam().string), QString::fromUtf8(GetParam().key)),
              QString::fromUtf8(GetParam().value));
}

// The rows cover a key's text inside another value, "=" inside a value, spaces around key and
// value, a key in the wrong letter case, and a string without pairs. Several rows share the key
// Host, so the index is passed on as well to keep the test names unique.
INSTANTIATE_TEST_SUITE_P(Table, ComponentConnectionStringLookupTest, ::testing::Values(
    LookupCase{"DisplayName=Host one|ConnectionType=1|Host=srv|Port=211", "Host", "srv"},
    LookupCase{"DisplayName=HostName=x|Host=real", "Host", "real"},
    LookupCase{"DisplayName=web|ConnectionType=2|Host=http://srv/bus?a=b&c=d", "Host", "http://srv/bus?a=b&c=d"},
    LookupCase{"DisplayName=a| Port = 4804 ", "Port", "4804"},
    LookupCase{"DisplayName=a|Port=1", "port", ""},
    LookupCase{"computer", "Host", ""}),
    [](const auto& info) { return suite::testing::CaseName(info.index, info.param.key); });

TEST(ComponentRemoteConnectionTest, PasswordWrittenBySettingsReadsBack) {
    // The first password contains "=" and "|", the separators of the string itself, which would
    // break the parsing if they were written as they are. The others cover letters outside ASCII
    // and no password.
    for (const QString& password : {QStringLiteral("s3cret=|x"), QStringLiteral("пароль"), QString()}) {
        ConnectionSettings settings;
        settings.type = ConnectionType::ctWeb;
        settings.url = QStringLiteral("http://srv:8080/bus");
        settings.user = QStringLiteral("ivanov");
        settings.password = password;
        const QString s = settings.ConnectionString();
        // The empty password is left out of this check, since every string contains the empty one.
        EXPECT_FALSE(password.size() > 1 && s.contains(password)) << qPrintable(s);
        RemoteConnection connection{QLatin1String(kNorvexServerName), QLatin1String(kNorvexServerGuid)};
        connection.SetConnectionParams(s);
        EXPECT_EQ(connection.Password(), password);
        EXPECT_EQ(connection.User(), "ivanov");
        // RemoteConnection and ConnectionSettings each read the string, and both have to arrive at
        // the same password.
        EXPECT_EQ(ConnectionSettings::FromConnectionString(s).password, password);
    }
}

TEST(ComponentRemoteConnectionTest, ScrambledFormOfAsciiPasswordsIsOneBytePerCharacter) {
    // Hosts keep strings written with the 8-bit form: "abc" scrambled is three bytes.
    EXPECT_EQ(QByteArray::fromBase64(EncodePasswordValue(QStringLiteral("abc")).toLatin1()).size(), 3);
    // Decoding a fixed text pins the stored form itself. A round trip alone would still pass if
    // encoding and decoding changed together, and strings kept by hosts would then no longer read
    // back.
    EXPECT_EQ(DecodePasswordValue(QString::fromLatin1(QByteArray("~}|").toBase64())), "abc");
}

TEST(ComponentRemoteConnectionTest, SettingsMakeTheStringsTheDialogWrites) {
    ConnectionSettings socket;
    socket.type = ConnectionType::ctSocket;
    socket.address = QStringLiteral("srv");
    socket.port = QStringLiteral("211");
    // The display name is made from address and port, and the pairs come in this fixed order.
    EXPECT_EQ(socket.ConnectionString(), "DisplayName=srv:211|ConnectionType=1|Host=srv|Port=211");

    ConnectionSettings web;
    web.type = ConnectionType::ctWeb;
    web.url = QStringLiteral("http://srv/bus");
    web.useProxy = true;
    web.proxy = QStringLiteral("proxy:3128");
    // User and Password are written even when they are empty, while the proxy comes last in the
    // string.
    EXPECT_TRUE(web.ConnectionString().startsWith("DisplayName=http://srv/bus|ConnectionType=2|Host=http://srv/bus|User=|Password="));
    EXPECT_TRUE(web.ConnectionString().endsWith("|Proxy=proxy:3128"));
    // No separate flag is written for the proxy: that the string names one is what switches
    // useProxy on again.
    EXPECT_TRUE(ConnectionSettings::FromConnectionString(web.ConnectionString()).useProxy);

    // A string without any pair is taken as a computer name.
    EXPECT_EQ(ConnectionSettings::FromConnectionString(QStringLiteral("machine")).computer, "machine");
}

TEST(ComponentRemoteConnectionTest, ValidDataNeedsTheFieldsOfItsTypeAndTrimsThem) {
    ConnectionSettings settings;
    // Spaces alone do not count as a name.
    settings.computer = QStringLiteral("  ");
    EXPECT_FALSE(settings.IsValidConnData());
    settings.computer = QStringLiteral(" machine ");
    EXPECT_TRUE(settings.IsValidConnData());
    // The check changes the settings it is called on: the trimmed text replaces the field.
    EXPECT_EQ(settings.computer, "machine");

    settings.type = ConnectionType::ctSocket;
    // The address is valid from here on, so only the port decides the results below.
    settings.address = QStringLiteral("srv");
    // Every TCP port: 16536 (past the old limit of the field) and 65535 are valid, 0 and 70000 are not.
    for (const char* port : {"x1", "0", "70000", "65536", "-5"}) {
        settings.port = QString::fromLatin1(port);
        EXPECT_FALSE(settings.IsValidConnData()) << port;
    }
    for (const char* port : {" 16535 ", "16536", "65535", "1"}) {
        settings.port = QString::fromLatin1(port);
        EXPECT_TRUE(settings.IsValidConnData()) << port;
    }

    settings.type = ConnectionType::ctWeb;
    settings.url = QStringLiteral("http://srv");
    // The URL is fine, but the proxy is switched on without being named, so the data is
    // incomplete.
    settings.useProxy = true;
    EXPECT_FALSE(settings.IsValidConnData());
}

TEST(ComponentRemoteConnectionTest, BadUrlOrPortIsRefusedAndKeepsTheSettings) {
    RemoteConnection connection{QLatin1String(kNorvexServerName), QLatin1String(kNorvexServerGuid)};
    // A valid string comes first, so that the end of the test can show that its port and name
    // survive three refused strings.
    connection.SetConnectionParams(QStringLiteral("DisplayName=a|ConnectionType=1|Host=srv|Port=211"));
    try {
        connection.SetConnectionParams(QStringLiteral("DisplayName=w|ConnectionType=2|Host=ftp://srv"));
        FAIL() << "a URL of another scheme was taken";
    } catch (const Error& error) {
        EXPECT_TRUE(error.message().startsWith("Уникальный указатель ресурса (URL) должен быть введен по образцу: "));
    }
    // A socket connection needs a numeric port: a word is refused, and so is a string that has no
    // port at all.
    EXPECT_THROW(connection.SetConnectionParams(QStringLiteral("ConnectionType=1|Host=srv|Port=port")), Error);
    EXPECT_THROW(connection.SetConnectionParams(QStringLiteral("ConnectionType=1|Host=srv")), Error);
    EXPECT_EQ(connection.Port(), 211);
    EXPECT_EQ(connection.DisplayName(), "a");
}

TEST(ComponentRemoteConnectionTest, PasswordNeverReachesTheLog) {
    // The mask covers everything after the first "=", including a "=" at the end of the value, as
    // Base64 text often has.
    EXPECT_EQ(RedactConnectionString(QStringLiteral("DisplayName=w|ConnectionType=2|Host=http://h|User=u|Password=abc=")),
              "DisplayName=w|ConnectionType=2|Host=http://h|User=u|Password=***");
    ServerConnect server;
    server.SetConnectionParams(QStringLiteral("DisplayName=w|ConnectionType=2|Host=http://127.0.0.1:1|User=u|Password=") +
                                   EncodePasswordValue(QStringLiteral("topsecret")),
                               false);
    QString errMes;
    // The result does not matter here. The attempt is made because it writes the log line that is
    // examined next.
    server.Connect(errMes);
    const QStringList lines = SessionLogLinesWith(QStringLiteral("CONNECTING TO"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("Password=***"));
    // The encoded form must be missing too, since it can be turned back into the password.
    EXPECT_FALSE(lines[0].contains(EncodePasswordValue(QStringLiteral("topsecret"))));
}

// The standard-parts server stand-in asking for a login over HTTPS, its test authority trusted while it runs.
class WebServerStandIn {
public:
    // The default TLS configuration is copied before anything else, so that the destructor can
    // bring back exactly this one.
    WebServerStandIn() : trusted_(QSslConfiguration::defaultConfiguration()) {
        QFile password(folder_.filePath(QStringLiteral("password")));
        EXPECT_TRUE(password.open(QIODevice::WriteOnly));
        // The file ends with a line break, but the login test sends the password without it, so
        // the server must not count it as part of the password. The file is closed before the
        // process starts, so that its content is written out by then.
        password.write("секрет:42\n");
        password.close();
        const QString tls = QStringLiteral(BUS_TLS_FIXTURES);
        // Port 0 lets the system pick a free one. The actual number is known only from what the
        // process announces, which is read next.
        process_.start(QStringLiteral(PARTSSERVER_PROGRAM),
                       {QStringLiteral("--http"), QStringLiteral("0"), QStringLiteral("--storage"), folder_.path(),
                        QStringLiteral("--http-user"), QStringLiteral("анна"), QStringLiteral("--http-password-file"),
                        password.fileName(), QStringLiteral("--tls-certificate"), tls + QStringLiteral("/server.pem"),
                        QStringLiteral("--tls-key"), tls + QStringLiteral("/server.key")});
        port_ = outside::partsserver::testing::ReadAnnouncements(process_).at(QStringLiteral("http"));
        // Extends a copy of the default configuration with the test authority and makes it the
        // default, because the connection under test offers no way here to pass a certificate.
        // This has to happen before a client connects.
        QSslConfiguration trusting = trusted_;
        QFile authority(tls + QStringLiteral("/ca.pem"));
        EXPECT_TRUE(authority.open(QIODevice::ReadOnly));
        trusting.addCaCertificates(QSslCertificate::fromData(authority.readAll()));
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    ~WebServerStandIn() {
        QSslConfiguration::setDefaultConfiguration(trusted_);
        // The process is asked to end and waited for, so it no longer uses the folder when that is
        // removed.
        process_.terminate();
        process_.waitForFinished(suite::testing::kDeadlineMs);
    }
    // A web connection string to the stand-in with that user and password.
    QString ConnectionString(const QString& scheme, const QString& user, const QString& password) const {
        ConnectionSettings settings;
        settings.type = ConnectionType::ctWeb;
        settings.url = QStringLiteral("%1://127.0.0.1:%2/bus").arg(scheme).arg(port_);
        settings.user = user;
        settings.password = password;
        return settings.ConnectionString();
    }

private:
    // Declared first and so destroyed last: the folder serves the process as storage and also
    // holds the password file.
    QTemporaryDir folder_;
    QProcess process_;
    quint16 port_ = 0;
    QSslConfiguration trusted_;
};

// The web connection gives the server its User and Password when asked, over HTTPS; a refused login says so
// without showing the password.
TEST(ComponentRemoteConnectionTest, WebConnectionLogsInWithItsUserAndPassword) {
    const WebServerStandIn server;
    RemoteConnection connection{QLatin1String(kNorvexServerName), QLatin1String(kNorvexServerGuid)};
    connection.SetConnectionParams(server.ConnectionString(QStringLiteral("https"), QStringLiteral("анна"),
                                                           QStringLiteral("секрет:42")));
    // Only this call connects and logs in; setting the parameters above just stores them.
    connection.SetConnected(true);
    EXPECT_TRUE(connection.Connected());
    connection.SetConnected(false);

    // The same user with a password that differs in its last digit, so the refusal can only come
    // from the password.
    connection.SetConnectionParams(server.ConnectionString(QStringLiteral("https"), QStringLiteral("анна"),
                                                           QStringLiteral("секрет:43")));
    try {
        connection.SetConnected(true);
        FAIL() << "a wrong password was taken";
    } catch (const bus::TransportError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("refused the login of \"анна\""))) << error.message().toStdString();
        // The part the right and the wrong password share is searched for, so neither of them can
        // appear in the message.
        EXPECT_FALSE(error.message().contains(QStringLiteral("секрет")));
    }
    EXPECT_FALSE(connection.Connected());
}

TEST(ComponentServerConnectTest, FailingConnectReturnsFourWithMessageAndQuotedHost) {
    // Listening gives a port that is free right now, and closing it again leaves nobody to answer
    // there. The connection attempt then fails without relying on a fixed port number.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    ServerConnect server;
    const QString name = QStringLiteral("127.0.0.1:%1").arg(port);
    server.SetConnectionParams(QStringLiteral("DisplayName=%1|ConnectionType=1|Host=127.0.0.1|Port=%2").arg(name).arg(port), false);
    QString errMes;
    EXPECT_EQ(server.Connect(errMes), 4);
    // The line break is LF followed by CR, in that order, and the quoted host is the display name
    // of the connection.
    const QString tail = QStringLiteral("\n\rHost: \"%1\"").arg(name);
    ASSERT_TRUE(errMes.endsWith(tail)) << qPrintable(errMes);
    // In front of the host there has to be some message that tells the reason.
    EXPECT_FALSE(errMes.chopped(tail.size()).isEmpty());
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral("ERROR IN SERVERCONNECT: ")).size(), 1);
}

TEST(ComponentServerConnectTest, AnotherComputerIsNotLookedForOnTheBus) {
    ServerConnect server;
    // The string has no pairs, so it names a computer. Connecting ends with the same code 4 and
    // quotes that name.
    server.SetConnectionParams(QStringLiteral("far-away-computer"), false);
    QString errMes;
    EXPECT_EQ(server.Connect(errMes), 4);
    EXPECT_TRUE(errMes.endsWith("Host: \"far-away-computer\""));
}

TEST(ComponentServerConnectTest, DialogChoosesTheStringAndCancelTakesTheEmptyOne) {
    ServerConnect server;
    QString shown;
    // The dialog is replaced by a function that records the string it was given and answers with
    // another one. With true as the second argument that answer is used in place of the host's
    // string.
    SetConnectionDialogFunction([&](const QString& s) -> std::optional<QString> {
        shown = s;
        return QStringLiteral("DisplayName=d|ConnectionType=1|Host=h|Port=5");
    });
    server.SetConnectionParams(QStringLiteral("host-string"), true);
    EXPECT_EQ(shown, "host-string");
    EXPECT_EQ(server.Remote().Port(), 5);

    // No value stands for a cancelled dialog. The host's string is not used as a fallback then:
    // the connection string becomes empty.
    SetConnectionDialogFunction([](const QString&) -> std::optional<QString> { return std::nullopt; });
    server.SetConnectionParams(QStringLiteral("host-string"), true);
    EXPECT_TRUE(server.Remote().ConnectionString().isEmpty());
    SetConnectionDialogFunction({});

    // Without the dialog the host's string applies.
    server.SetConnectionParams(QStringLiteral("DisplayName=x|ConnectionType=1|Host=h|Port=7"), false);
    EXPECT_EQ(server.Remote().Port(), 7);
}

}  // namespace
}  // namespace quillon
