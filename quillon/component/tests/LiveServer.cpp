/*
 * Starts and stops the servers that the live tests talk to. The fixture opens a server connection
 * over D-Bus, makes a provider from its address, and on teardown releases the provider before the
 * connection goes. TcpServerProcess runs the server program as a child process, and its
 * constructor returns only when the port has been read and the program has reported itself ready.
 */
#include "platform/testing/Waiting.h"
#include "quillon/component/tests/LiveServer.h"

#include "quillon/component/Norvex.h"
#include "quillon/component/tests/ContentFixture.h"

#include <QTcpServer>

#include <stdexcept>

namespace quillon::testing {

void LiveProviderTest::SetUp() {
    ForgetRecentItems();
    server = std::make_unique<outside::partsserver::testing::ServerConnection>(
        outside::partsserver::testing::Transport::DBus);
    provider = Norvex::CreateNorvex(server->busAddress());
}

void LiveProviderTest::TearDown() {
    if (provider)
        provider->Release();
    server.reset();
}

TcpServerProcess::TcpServerProcess() {
    process_.setProgram(QStringLiteral(PARTSSERVER_PROGRAM));
    process_.setArguments({QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--storage"), storage_.path()});
    process_.start();
    if (!process_.waitForStarted(suite::testing::kDeadlineMs))
        throw std::runtime_error(process_.errorString().toStdString());
    // Reads whole lines until "ready". A line such as "tcp 40123" gives port 40123 from its fifth
    // character on; other lines are skipped. Silence longer than the deadline, or an early exit,
    // throws with the program's error output.
    for (;;) {
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(suite::testing::kDeadlineMs))
                throw std::runtime_error("the server program did not start: " + process_.readAllStandardError().toStdString());
        const QString line = QString::fromUtf8(process_.readLine()).trimmed();
        if (line.startsWith(QLatin1String("tcp ")))
            port_ = quint16(line.mid(4).toUInt());
        if (line == QLatin1String("ready"))
            break;
    }
}

TcpServerProcess::~TcpServerProcess() {
    process_.terminate();
    if (!process_.waitForFinished(suite::testing::kDeadlineMs)) {
        process_.kill();
        process_.waitForFinished();
    }
}

QString TcpServerProcess::ConnectionString() const {
    return QStringLiteral("DisplayName=127.0.0.1:%1|ConnectionType=1|Host=127.0.0.1|Port=%1").arg(port_);
}

QString UnreachableConnectionString() {
    // Listening without a port number makes the system pick a free one; once the socket is closed,
    // nothing answers there.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const quint16 port = closed.serverPort();
    closed.close();
    return QStringLiteral("DisplayName=nowhere|ConnectionType=1|Host=127.0.0.1|Port=%1").arg(port);
}

}  // namespace quillon::testing
