#pragma once

#include "plugins/pressel/SpringCalc.h"

namespace plugins::pressel {

enum class SearchOutcome {
    Done,        // candidates 1..count are set, the last row a copy of the first
    RoundLimit,  // the stroke-and-length stage found no diameter within its rounds
    TableLost,   // a catalogue table could not be opened (already reported)
};

// The stage that fits the wire diameter to the wanted stroke and length converges in a few dozen
// rounds when it converges at all; past this it is only circling.
constexpr int StrokeSearchRoundLimit = 500;

// The design search from F3 on: wire diameter from strength, wire diameter from stroke and length,
// eight candidates around them and the admissible ones kept. A floating-point error raises PluginError.
SearchOutcome RunDesignSearch(SpringCore& core, int roundLimit = StrokeSearchRoundLimit);

}  // namespace plugins::pressel
