/*
 * Builds the registry of generated persistence adapters on the first call and shares it read-only
 * afterwards.
 */
#include "materials/model/PersistentObjects.h"

namespace materials {

const om::AdapterRegistry& PersistenceAdapters() {
    static const om::AdapterRegistry registry = [] {
        om::AdapterRegistry r;
        RegisterBusinessClassesPersistenceAdapters(r);
        return r;
    }();
    return registry;
}

}  // namespace materials
