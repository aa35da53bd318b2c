#pragma once

// The engineering of the compression spring: an open-coiled spring with support and ground coils at its
// ends. It shares the state, the catalogue lookups, the rounding rules and the design search with the
// extension spring (plugins/spring).

#include "plugins/spring/DesignSearch.h"
#include "plugins/spring/SpringCore.h"

namespace plugins::pressel {

using spring::SpringState;

class CompressionCore : public spring::SpringCore {
public:
    explicit CompressionCore(spring::SpringTableAccess tables);
    // f1..f3, n1, L3 (solid length over the ground coils), L0..L2, H, Tau, rTau, the safety ratio, Lr of
    // all coils, Mass and C. A floating-point error sets H and L2 to twice their targets and keeps what
    // was computed before it.
    void CalcSpring() override;
};

// Coils that give the wanted length L2 under F2 with the clearance kept.
double CompressionLengthCoils(const spring::SpringState& s, double d);
extern const spring::SearchFormulas CompressionFormulas;

// The design search of the compression spring from F3 = F0 + (F2 − F0) / (1 − δ) on.
spring::SearchOutcome RunDesignSearch(spring::SpringCore& core, int roundLimit = spring::StrokeSearchRoundLimit);

}  // namespace plugins::pressel
