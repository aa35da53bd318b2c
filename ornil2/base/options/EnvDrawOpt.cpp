// The drawing environment's hand-written part: strict passes leave two items alone and tell the
// open windows to redraw; the undo steps stay within 0..100 after every read.
#include "ornil2/base/HostApplication.h"
#include "ornil2/base/options/HostFunctions.h"

namespace ornil2 {

bool EnvDrawOpt::ReadOptions(outside::ornil1::Catalog* catalog, bool strict, SSArray<int>* changed) {
    const bool ok = ItOptionContainer::ReadOptions(catalog, strict, changed);
    // A stored value out of range is kept out of use, not written back.
    const bool modified = undoStepsCount.IsModified();
    undoStepsCount.CheckRange(0, 100);
    undoStepsCount.SetModified(modified);
    return ok;
}

void EnvDrawOpt::ReadWriteOptionsTuning(bool after) {
    ItOptionContainer::ReadWriteOptionsTuning(after);
    if (!after) {
        holeDefectSystem.SetEnableDirectRW(false);
        dimTolerance.SetEnableDirectRW(false);
        return;
    }
    SendMessageToDescendants(GetMainWindow(), kOptionsChangedMessage, 0, 34, false);
}

} // namespace ornil2
