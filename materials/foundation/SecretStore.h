#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace materials {

// A per-user store of secrets, such as the desktop's keyring. Secrets are found by a key of the program's own
// ("ADOConnection"); a store never gives them to anyone but the user who put them there.
class TSecretStore {
public:
    virtual ~TSecretStore() = default;
    // False when the store refused (locked, gone away).
    virtual bool StoreSecret(const QString& key, const QByteArray& secret) = 0;
    // Nothing when the store holds no secret under the key or cannot be asked.
    virtual std::optional<QByteArray> LookupSecret(const QString& key) = 0;
    virtual bool RemoveSecret(const QString& key) = 0;
};

// The store that start-up found on the desktop; none when no store answers, and passwords then stay in the
// owner-only configuration file.
TSecretStore* GetSecretStore();
void SetSecretStore(std::shared_ptr<TSecretStore> store);

}  // namespace materials
