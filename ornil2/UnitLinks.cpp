// What joins units that do not link each other: switching the file search caches on and off
// (SetMultiCache, of the file services) switches the style definitions cache with them.
#include "ornil2/base/Runtime.h"
#include "ornil2/documents/FileSearchCache.h"
#include "ornil2/drawing/styles/StyleContainer.h"

namespace {

void linkStyleCache() { ornil2::SetStyleDefinitionsCacheHook(&ornil2::WsMultiDefContainer::SetCache); }
void unlinkStyleCache() { ornil2::SetStyleDefinitionsCacheHook(nullptr); }

// After the file search caches (step 14) are made, before they go.
const ornil2::StartupPart styleCacheLink(ornil2::StartupStep::FileNames, 100, "style definitions cache with the file caches",
                                         linkStyleCache, unlinkStyleCache);

} // namespace
