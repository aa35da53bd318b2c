#include "materials/app/SingleInstance.h"

#include <QDir>
#include <QStandardPaths>

namespace materials {

TSingleInstanceLock::TSingleInstanceLock(const QString& folder)
    : fileName_(QDir(folder.isEmpty() ? DefaultFolder() : folder).filePath(QStringLiteral("MaterialsMutexName.lock"))) {}

TSingleInstanceLock::~TSingleInstanceLock() { Release(); }

QString TSingleInstanceLock::DefaultFolder() {
    // The runtime folder belongs to the user's session; without one the temporary folder stands in, where the
    // user name keeps the lock per user.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty()) return runtime;
    return QDir::temp().filePath(QStringLiteral("materials-") + qEnvironmentVariable("USER"));
}

bool TSingleInstanceLock::Acquire() {
    if (Held()) return true;
    QDir().mkpath(QFileInfo(fileName_).absolutePath());
    lock_ = std::make_unique<QLockFile>(fileName_);
    // The lock is only tested, never waited for: a second instance gives up at once.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) return true;
    lock_.reset();
    return false;
}

void TSingleInstanceLock::Release() {
    if (lock_) lock_->unlock();
    lock_.reset();
}

}  // namespace materials
