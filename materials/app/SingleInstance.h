#pragma once
// The lock that lets one instance of the program work with the catalog per user: a lock file in the user's runtime
// folder. A lock left by a process that died is taken over.

#include <QLockFile>
#include <QString>

#include <memory>

namespace materials {

class TSingleInstanceLock {
public:
    // The lock file "MaterialsMutexName.lock" in Folder; an empty folder means the user's runtime folder.
    explicit TSingleInstanceLock(const QString& folder = {});
    ~TSingleInstanceLock();
    TSingleInstanceLock(const TSingleInstanceLock&) = delete;
    TSingleInstanceLock& operator=(const TSingleInstanceLock&) = delete;

    // True when this process now holds the lock; false when another living process holds it.
    bool Acquire();
    void Release();
    bool Held() const { return lock_ && lock_->isLocked(); }
    const QString& FileName() const { return fileName_; }

    static QString DefaultFolder();

private:
    QString fileName_;
    std::unique_ptr<QLockFile> lock_;
};

}  // namespace materials
