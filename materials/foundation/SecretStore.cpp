/*
 * Holds one process-wide store; the raw pointer handed out stays valid only while the slot or
 * another owner keeps it.
 */
#include "materials/foundation/SecretStore.h"

namespace materials {

namespace {

std::shared_ptr<TSecretStore>& SecretStoreSlot() {
    static std::shared_ptr<TSecretStore> store;
    return store;
}

}  // namespace

TSecretStore* GetSecretStore() {
    return SecretStoreSlot().get();
}

void SetSecretStore(std::shared_ptr<TSecretStore> store) {
    SecretStoreSlot() = std::move(store);
}

}  // namespace materials
