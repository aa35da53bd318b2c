#include "ornil2/base/Runtime.h"

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "outside/ornil1/Hash.h"
#include "outside/ornil1/Spool.h"

namespace ornil2 {

unsigned FOB_REGISTER_FILE_MESSAGE = 0;

namespace {

struct Part {
    int step;
    int order;
    const char* name;
    StartupConstruct construct;
    StartupDestroy destroy;
};

struct RuntimeState {
    std::deque<Part> parts;  // a deque keeps the parts in place as more are added
    std::vector<const Part*> made;  // in order of construction
    std::vector<const char*> madeNames;
    bool running = false;
};

RuntimeState& state() {
    static RuntimeState s;
    return s;
}

const char kModuleAnchor = 0;

void makeFileMessage() { FOB_REGISTER_FILE_MESSAGE = RegisterWindowMessage(u"FOB_REGISTER_FILE_MESSAGE"); }
void dropFileMessage() { FOB_REGISTER_FILE_MESSAGE = 0; }

// Streams from before the class names carried their kind name the class without "struct ".
void addTreePathAlias() { outside::ornil1::spool::Reg::AddAlias(kTreePathOldClassName, kTreePathClassName); }
void removeTreePathAlias() { outside::ornil1::spool::Reg::RemoveAlias(kTreePathOldClassName); }

void emptyHookLists() {
    AppInitInstanceHandlers().HardFlush();
    AppExitInstanceHandlers().HardFlush();
    AppFrameActivateHandlers().HardFlush();
    AppOnIdleHandlers().HardFlush();
}

void addOwnParts() {
    static bool added = false;
    if (added) return;
    added = true;
    // Before every class of step 4, so the older name resolves whenever the class is there.
    AddStartupPart(StartupStep::PersistentClasses, -1000, "TreePath alias", addTreePathAlias, removeTreePathAlias);
    AddStartupPart(StartupStep::FileMessage, 0, "FOB_REGISTER_FILE_MESSAGE", makeFileMessage, dropFileMessage);
}

void construct(const Part& part) {
    if (part.construct) part.construct();
    state().made.push_back(&part);
    state().madeNames.push_back(part.name);
}

} // namespace

ModuleHandle LibraryModule() { return &kModuleAnchor; }

void AddStartupPart(StartupStep step, int order, const char* name, StartupConstruct construct,
                    StartupDestroy destroy) {
    RuntimeState& s = state();
    s.parts.push_back({int(step), order, name, construct, destroy});
    if (s.running) ornil2::construct(s.parts.back());
}

bool init() {
    addOwnParts();
    RuntimeState& s = state();
    if (s.running) return true;
    std::vector<const Part*> order;
    for (const Part& p : s.parts) order.push_back(&p);
    std::stable_sort(order.begin(), order.end(), [](const Part* x, const Part* y) {
        return x->step != y->step ? x->step < y->step : x->order < y->order;
    });
    s.running = true;
    s.made.clear();
    s.madeNames.clear();
    for (const Part* p : order) construct(*p);
    return true;
}

void shutdown() {
    RuntimeState& s = state();
    if (!s.running) return;
    outside::ornil1::GetReleaseFunctionArray().Release(LibraryModule());
    s.running = false;
    for (auto it = s.made.rbegin(); it != s.made.rend(); ++it)
        if ((*it)->destroy) (*it)->destroy();
    s.made.clear();
    emptyHookLists();
    // Objects of this library may be gone: no later stream may refer to them.
    outside::ornil1::spool::Reg::FlushRegistered();
}

bool IsInitialized() { return state().running; }

std::vector<const char*> ConstructedParts() { return state().madeNames; }

SArray<AppInitInstanceHandler>& AppInitInstanceHandlers() {
    static SArray<AppInitInstanceHandler> list;
    return list;
}
SArray<AppExitInstanceHandler>& AppExitInstanceHandlers() {
    static SArray<AppExitInstanceHandler> list;
    return list;
}
SArray<AppFrameActivateHandler>& AppFrameActivateHandlers() {
    static SArray<AppFrameActivateHandler> list;
    return list;
}
SArray<AppOnIdleHandler>& AppOnIdleHandlers() {
    static SArray<AppOnIdleHandler> list;
    return list;
}

unsigned RegisterWindowMessage(const char16_t* name) {
    if (!name || !*name) return 0;
    return 0xC000u + outside::ornil1::HashStr(name) % 0x4000u;
}

} // namespace ornil2
