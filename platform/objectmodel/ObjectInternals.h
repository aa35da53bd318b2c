#pragma once
// Storage of the runtime shared by the object and the object system; not part of the runtime's interface.

#include "platform/objectmodel/System.h"

namespace om {

// Whether a derivation runs on this thread now.
bool derivationRunning();

enum SlotFlag : quint8 { Fetched = 1, Modified = 2, DerivedValid = 4, Deriving = 8 };

struct SubscriberToken {
    Object* object = nullptr;          // a derived member's owner
    Subscriber* subscriber = nullptr;  // or an outside subscriber
};

struct System::Entry {
    std::shared_ptr<SubscriberToken> token;
    int member = -1;
    quint32 generation = 0;
};

// A multi link keeps its objects in a list of its own (Object::listOf); its slot holds the state flags.
struct Object::Slot {
    Value value;
    quint32 generation = 0;
    quint8 flags = 0;
};

struct Object::Extra {
    std::shared_ptr<SubscriberToken> token;
    // Subscriptions by member index; an object has few subscribed members, so a short list serves.
    std::vector<std::pair<int, std::vector<System::Entry>>> subscribers;

    std::vector<System::Entry>& entriesOf(int member) {
        for (auto& p : subscribers)
            if (p.first == member) return p.second;
        subscribers.emplace_back(member, std::vector<System::Entry>{});
        return subscribers.back().second;
    }
    std::vector<System::Entry> take(int member) {
        for (auto it = subscribers.begin(); it != subscribers.end(); ++it)
            if (it->first == member) {
                std::vector<System::Entry> entries = std::move(it->second);
                subscribers.erase(it);
                return entries;
            }
        return {};
    }
};

}  // namespace om
