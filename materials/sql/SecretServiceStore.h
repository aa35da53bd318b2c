#pragma once

#include "materials/foundation/SecretStore.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QString>

#include <memory>

namespace materials {

// The desktop's keyring, reached through the freedesktop Secret Service on the session bus. Secrets are items
// of the default collection with the attributes application "materials" and key <key>; they travel over the
// user's own bus in the "plain" session form. A locked collection counts as a store that refuses: the program
// shows no keyring prompts of its own.
class TSecretServiceStore : public TSecretStore {
public:
    // A store when a Secret Service answers on the bus, else null.
    static std::shared_ptr<TSecretServiceStore> Connect(const QDBusConnection& bus);

    bool StoreSecret(const QString& key, const QByteArray& secret) override;
    std::optional<QByteArray> LookupSecret(const QString& key) override;
    bool RemoveSecret(const QString& key) override;

private:
    TSecretServiceStore(const QDBusConnection& bus, const QDBusObjectPath& session);
    QList<QDBusObjectPath> FindItems(const QString& key) const;

    QDBusConnection bus_;
    QDBusObjectPath session_;
};

// The desktop's keyring as the program's store, asked for its session when the program first stores, looks up or
// removes a secret, not when the program starts: a start whose catalog needs no password neither waits for the
// keyring nor wakes one the bus would start for it. When no keyring answers that first time, every secret is
// refused, as by a locked keyring, and passwords stay in the owner-only configuration file.
class TDesktopSecretStore : public TSecretStore {
public:
    explicit TDesktopSecretStore(const QDBusConnection& bus);

    bool StoreSecret(const QString& key, const QByteArray& secret) override;
    std::optional<QByteArray> LookupSecret(const QString& key) override;
    // True without a keyring: it holds nothing under the key.
    bool RemoveSecret(const QString& key) override;

private:
    TSecretServiceStore* Keyring();

    QDBusConnection bus_;
    bool asked_ = false;
    std::shared_ptr<TSecretServiceStore> keyring_;
};

// Makes the desktop's keyring on the session bus the program's secret store (TDesktopSecretStore).
void InstallDesktopSecretStore();

}  // namespace materials
