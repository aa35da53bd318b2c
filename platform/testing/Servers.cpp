/*
 * Gives a test a size-limited tmpfs and a PostgreSQL cluster, each in a temporary folder of its
 * object. A constructor step that fails puts its reason in failure_ and returns, so Failure() is
 * read before anything else is used. OwnPostgres finds the binaries, hands its folder to the
 * account that will run them, runs initdb and starts the server, with Control() changing user when
 * the test is root. Stop() and Start() keep the data folder and port_, so what Server() returned
 * still holds after a restart.
 */
#include "platform/testing/Servers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>

#include <pwd.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace suite::testing {

SmallFileSystem::SmallFileSystem(int kib) {
    if (::geteuid() != 0) {
        failure_ = QStringLiteral("this test mounts a small file system (a tmpfs), which only root may do: run the "
                                  "tests as root, as CI does");
        return;
    }
    // A kib of 64 gives "size=64k,mode=0777"; the open mode lets processes that are not root write
    // there too.
    const QByteArray options = QByteArray("size=") + QByteArray::number(kib) + "k,mode=0777";
    if (::mount("tmpfs", QFile::encodeName(folder_.path()).constData(), "tmpfs", 0, options.constData()) != 0) {
        failure_ = QStringLiteral("mounting a tmpfs at %1: %2").arg(folder_.path(), QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    mounted_ = true;
}

SmallFileSystem::~SmallFileSystem() {
    // MNT_DETACH works even while files on the mount are open. This runs before folder_ is
    // destroyed, so the folder is no mount point any more when it is removed.
    if (mounted_) ::umount2(QFile::encodeName(folder_.path()).constData(), MNT_DETACH);
}

qint64 SmallFileSystem::Fill() {
    QFile filler(folder_.filePath(QStringLiteral("filler")));
    // Unbuffered, so that a write's result is the file system's answer and not that of a buffer in
    // QFile; Append, so that a second call adds to the filler already there.
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) return 0;
    const QByteArray block(4096, '\0');
    qint64 written = 0;
    // Whole blocks, then single bytes, until nothing more goes in.
    for (qint64 n; (n = filler.write(block)) > 0;) written += n;
    for (qint64 n; (n = filler.write("x", 1)) > 0;) written += n;
    return written;
}

void SmallFileSystem::Free() { QFile::remove(folder_.filePath(QStringLiteral("filler"))); }

OwnPostgres::OwnPostgres() {
    const QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // The last match wins: with 15 and 16 both holding pg_ctl, bin_ ends as the folder of 16.
    for (const QString& version : versions)
        if (QFile::exists(QStringLiteral("/usr/lib/postgresql/%1/bin/pg_ctl").arg(version)))
            bin_ = QStringLiteral("/usr/lib/postgresql/%1/bin/").arg(version);
    if (bin_.isEmpty()) {
        failure_ = QStringLiteral("pg_ctl is missing: install the Debian package postgresql");
        return;
    }
    // initdb and the server refuse to run as root, so Control() runs them as postgres, who could
    // not enter this folder while root owns it.
    if (::geteuid() == 0) {
        const passwd* postgres = ::getpwnam("postgres");
        if (!postgres || ::chown(QFile::encodeName(folder_.path()).constData(), postgres->pw_uid, postgres->pw_gid) != 0) {
            failure_ = QStringLiteral("the user postgres (of the Debian package postgresql) cannot own %1").arg(folder_.path());
            return;
        }
    }
    QString output;
    if (!Control({bin_ + QStringLiteral("initdb"), QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-U"),
                  QStringLiteral("postgres"), QStringLiteral("-D"), folder_.filePath(QStringLiteral("data"))},
                 &output)) {
        failure_ = QStringLiteral("initdb failed: ") + output;
        return;
    }
    // A free port: one the system gives to a listener of the test's own, let go just before the server takes it.
    for (int attempt = 0; attempt < 5 && !running_; ++attempt) {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        port_ = probe.serverPort();
        probe.close();
        // Another process may take the port between close() and the server's bind; the start then
        // fails and the next round asks for a new port.
        running_ = Start();
    }
    if (!running_) failure_ = QStringLiteral("the test's own PostgreSQL server did not start (see %1)").arg(folder_.filePath(QStringLiteral("server.log")));
}

OwnPostgres::~OwnPostgres() {
    if (running_) Stop();
}

QString OwnPostgres::Server() const {
    return QStringLiteral("Host=127.0.0.1;Port=%1;User ID=postgres;Database=postgres").arg(port_);
}

bool OwnPostgres::Control(const QStringList& arguments, QString* output) const {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (::geteuid() == 0) process.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--")} + arguments);
    else process.start(arguments.front(), arguments.mid(1));
    const bool ended = process.waitForFinished(120000);
    if (output) *output = QString::fromLocal8Bit(process.readAll());
    return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool OwnPostgres::Stop() {
    // Immediate mode skips the shutdown checkpoint, so the next Start() goes through crash
    // recovery. A failed stop leaves running_ true, and the destructor tries again.
    running_ = !Control({bin_ + QStringLiteral("pg_ctl"), QStringLiteral("-D"), folder_.filePath(QStringLiteral("data")),
                         QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
    return !running_;
}

bool OwnPostgres::Start() {
    // -w makes pg_ctl wait until the server is ready, for 60 seconds at most, and -k puts the Unix
    // socket in the test's own folder.
    running_ = Control({bin_ + QStringLiteral("pg_ctl"), QStringLiteral("-D"), folder_.filePath(QStringLiteral("data")),
                        QStringLiteral("-l"), folder_.filePath(QStringLiteral("server.log")), QStringLiteral("-w"),
                        QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-o"),
                        QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off").arg(port_).arg(folder_.path()),
                        QStringLiteral("start")});
    return running_;
}

}  // namespace suite::testing
