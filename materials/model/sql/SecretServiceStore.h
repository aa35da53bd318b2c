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

// Makes the desktop's keyring the program's secret store when one answers on the session bus; false (and the
// store left as it was) when none does.
bool InstallDesktopSecretStore();

}  // namespace materials
