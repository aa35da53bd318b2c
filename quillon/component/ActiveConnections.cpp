/*
 * Keeps two process-wide lists: the addresses of the live objects, and the stores with their
 * functions for setting up and freeing. The two are not joined here, so the caller watches the
 * count and sets up or frees the stores itself. No lock is taken.
 */
#include "quillon/component/ActiveConnections.h"

#include <algorithm>
#include <vector>

namespace quillon {

namespace {

struct LiveObjects {
    std::vector<const void*> list;
    bool wasAny = false;
};

// Built on first use, so a call made during another file's static initialisation finds it ready.
LiveObjects& liveObjects() {
    static LiveObjects objects;
    return objects;
}

struct Stores {
    std::vector<ProcessStore> list;
    bool setUp = false;
};

Stores& stores() {
    static Stores s;
    return s;
}

}  // namespace

// The address is only compared, and an object added twice counts twice.
void ActiveNXConnections::AddClientConnection(const void* connection) {
    liveObjects().wasAny = true;
    liveObjects().list.push_back(connection);
}

void ActiveNXConnections::DelClientConnection(const void* connection) {
    auto& list = liveObjects().list;
    const auto found = std::find(list.begin(), list.end(), connection);
    if (found != list.end())
        list.erase(found);
}

bool ActiveNXConnections::IsListed(const void* connection) {
    const auto& list = liveObjects().list;
    return std::find(list.begin(), list.end(), connection) != list.end();
}

int ActiveNXConnections::getConnectionCount() {
    return int(liveObjects().list.size());
}

bool ActiveNXConnections::WasAnyConnections() {
    return liveObjects().wasAny;
}

void RegisterProcessStore(ProcessStore store) {
    UnregisterProcessStore(store.name);
    auto& list = stores().list;
    // A store goes behind those of equal order: with orders 1, 2, 2, 3 a new 2 is inserted at
    // index 3.
    const auto place = std::upper_bound(list.begin(), list.end(), store.order,
                                        [](int order, const ProcessStore& s) { return order < s.order; });
    const auto added = list.insert(place, std::move(store));
    if (stores().setUp && added->setUp)
        added->setUp();
}

void UnregisterProcessStore(const QString& name) {
    auto& list = stores().list;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const ProcessStore& s) { return s.name == name; }), list.end());
}

void SetUpProcessStores() {
    stores().setUp = true;
    for (const ProcessStore& store : stores().list)
        if (store.setUp)
            store.setUp();
}

void FreeProcessStores() {
    stores().setUp = false;
    for (const ProcessStore& store : stores().list)
        if (store.free)
            store.free();
}

bool ProcessStoresSetUp() {
    return stores().setUp;
}

}  // namespace quillon
