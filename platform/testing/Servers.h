#pragma once

// What a test stops, fills or starts under the program it tests: a small file system of the test's own (a tmpfs,
// which only root may mount: the test says so when it is not root) and a PostgreSQL server of the test's own on
// loopback, stopped and started again while a program uses it. Both go with the object.

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace suite::testing {

// A tmpfs of `kib` KiB at a folder of its own, unmounted at the end. Failure() says why there is none (not root,
// mount refused); Fill() writes a file until the file system is full, Free() takes it away again.
class SmallFileSystem {
public:
    explicit SmallFileSystem(int kib);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    const QString& Failure() const { return failure_; }
    QString Path() const { return folder_.path(); }
    // The bytes written before the file system refused more.
    qint64 Fill();
    void Free();

private:
    QTemporaryDir folder_;
    QString failure_;
    bool mounted_ = false;
};

// A PostgreSQL cluster of the test's own (initdb of the Debian package postgresql, run as the user postgres when
// the test runs as root), listening on 127.0.0.1 on a free port. Failure() says why there is none.
class OwnPostgres {
public:
    OwnPostgres();
    ~OwnPostgres();
    OwnPostgres(const OwnPostgres&) = delete;
    OwnPostgres& operator=(const OwnPostgres&) = delete;

    const QString& Failure() const { return failure_; }
    // "Host=127.0.0.1;Port=...;User ID=postgres;Database=postgres"
    QString Server() const;
    // The server stopped at once (as a crash or a pulled cable ends it) and started again; false on failure.
    bool Stop();
    bool Start();

private:
    bool Control(const QStringList& arguments, QString* output = nullptr) const;

    QTemporaryDir folder_;
    QString bin_, failure_;
    int port_ = 0;
    bool running_ = false;
};

}  // namespace suite::testing

// A test that mounts a file system: it needs root (CI runs the tests as root); run by another user it fails saying
// so, never skips.
#define SUITE_REQUIRE_SMALL_FILE_SYSTEM(variable, kib)                                                        \
    ::suite::testing::SmallFileSystem variable(kib);                                                          \
    ASSERT_TRUE(variable.Failure().isEmpty()) << variable.Failure().toStdString()
#define SUITE_REQUIRE_OWN_POSTGRES(variable)                                                                  \
    ::suite::testing::OwnPostgres variable;                                                                   \
    ASSERT_TRUE(variable.Failure().isEmpty()) << variable.Failure().toStdString()
