#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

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

}  // namespace quillon::testing
