/*
 * Keeps the one state in a function-local static, built on the first call, and restores the
 * starting inputs.
 */
#include "plugins/drivax/DriveState.h"

namespace plugins::drivax {

DriveState& State() {
    static DriveState state;
    return state;
}

void ResetInputs(DriveState& state) {
    state.A_ = 0;
    state.U_ = 1;
    state.N = 0;
    state.N1 = 0;
    state.Zmax = 6;
    state.TypeBelt = 1;
    state.Kf = 1;
    state.SubjectText.clear();
}

}  // namespace plugins::drivax
