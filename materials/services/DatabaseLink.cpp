/*
 * Connects object systems with the fetchers that read their objects from a database. A
 * process-wide map holds one fetcher per system, and the helpers look it up on each call, doing
 * nothing when there is none. Text searches let the fetcher narrow the candidates and otherwise
 * fall back to the whole extent.
 */
#include "materials/services/DatabaseLink.h"

#include "platform/objectmodel/Object.h"

#include <algorithm>
#include <unordered_map>

namespace materials {

namespace {
// Keyed by the system's address and not owning the fetchers. An entry left behind could be found
// by another system later created at the same address.
std::unordered_map<const om::System*, IObjectFetcher*>& Fetchers() {
    static std::unordered_map<const om::System*, IObjectFetcher*> fetchers;
    return fetchers;
}
}  // namespace

void SetObjectFetcher(const om::System& system, IObjectFetcher* fetcher) {
    if (fetcher) Fetchers()[&system] = fetcher;
    else Fetchers().erase(&system);
}

IObjectFetcher* GetObjectFetcher(const om::System& system) {
    auto it = Fetchers().find(&system);
    return it == Fetchers().end() ? nullptr : it->second;
}

void EnsureExtent(om::System& system, const om::ClassInfo& cls) {
    if (IObjectFetcher* fetcher = GetObjectFetcher(system)) fetcher->EnsureExtent(cls);
}

void FetchObjects(om::System& system, const std::vector<om::Object*>& objects) {
    if (objects.empty()) return;
    if (IObjectFetcher* fetcher = GetObjectFetcher(system)) fetcher->FetchObjects(objects);
}

void FetchAttribute(om::System& system, const std::vector<om::Object*>& objects, const QString& attribute) {
    if (objects.empty()) return;
    if (IObjectFetcher* fetcher = GetObjectFetcher(system)) fetcher->FetchAttribute(objects, attribute);
}

void FetchLink(om::System& system, const std::vector<om::Object*>& objects, const QString& member) {
    if (objects.empty()) return;
    if (IObjectFetcher* fetcher = GetObjectFetcher(system)) fetcher->FetchLink(objects, member);
}

std::shared_ptr<void> ReadTogether(om::System& system) {
    IObjectFetcher* fetcher = GetObjectFetcher(system);
    return fetcher ? fetcher->ReadTogether() : nullptr;
}

void SortInExtentOrder(std::vector<om::Object*>& objects) {
    const auto before = [](om::Object* a, om::Object* b) {
        // Stored objects come before new ones, then ids or serials decide: new serial 3, id 9, id
        // 4 sort to 4, 9, new 3.
        if (a->isNew() != b->isNew()) return !a->isNew();
        return a->isNew() ? a->serial() < b->serial() : a->dbId() < b->dbId();
    };
    // A list read in id order (an extent as loaded) is in order already.
    if (!std::is_sorted(objects.begin(), objects.end(), before)) std::sort(objects.begin(), objects.end(), before);
}

std::vector<om::Object*> TextCandidates(om::System& system, const om::ClassInfo& cls, QStringView attribute,
                                        TTextMatch match, const QString& text, TTextCase cases) {
    IObjectFetcher* fetcher = GetObjectFetcher(system);
    const om::MemberInfo* member = cls.member(attribute);
    // An empty list from the fetcher is a final answer; only a missing one leads to the whole
    // extent.
    if (fetcher && member)
        if (auto narrowed = fetcher->TextCandidates(cls, *member, match, text, cases)) return std::move(*narrowed);
    // The extent has to be loaded first, because allInstances is asked of the system and not of
    // the fetcher.
    if (fetcher) fetcher->EnsureExtent(cls);
    return system.allInstances(cls);
}

}  // namespace materials
