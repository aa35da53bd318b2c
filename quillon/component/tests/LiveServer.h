#pragma once
// The stand-in standard-parts server run as a host would reach it, on a socket or on a session bus of the
// test's own, for the component's tests and those of the client's windows.

#include "outside/partsserver/tests/ServerFixture.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace quillon {
class Norvex;
}

namespace quillon::testing {

// The stand-in server program listening on a free loopback TCP port, with a storage folder of its own.
class TcpServerProcess {
public:
    TcpServerProcess();
    ~TcpServerProcess();

    quint16 Port() const { return port_; }
    // The socket connection string that reaches it.
    QString ConnectionString() const;

private:
    QTemporaryDir storage_;
    QProcess process_;
    quint16 port_ = 0;
};

// A socket connection string to a loopback port where nothing listens.
QString UnreachableConnectionString();

// The server on a session bus of the test's own, started by the bus from its activation file, and a provider
// made for it as a host makes one.
class LiveProviderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<outside::partsserver::testing::ServerConnection> server;
    Norvex* provider = nullptr;
};

}  // namespace quillon::testing
