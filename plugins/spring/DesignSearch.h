#pragma once

#include "plugins/spring/SpringCore.h"

#include <functional>

namespace plugins::spring {

enum class SearchOutcome {
    Done,        // candidates 1..count are set, the last row a copy of the first
    RoundLimit,  // the stroke-and-length stage found no diameter within its rounds
    TableLost,   // a catalogue table could not be opened (already reported)
    // A stage stopped where its trial would take a root of a negative number or make the wire as
    // thick as the spring: the inputs allow no spring; the field named is the one to change.
    ChangeD1,
    ChangeH,
    ChangeL2,
    Impossible,  // another floating-point failure of the search
    LengthTooShort,  // the wanted length leaves no room for the wire diameter found (`lengthAllows`)
};

// What tells one spring's search from another's: the coils that give the wanted length under F2 for
// a wire diameter, whether the deflections count from the initial tension F0, and a check of the
// wanted length against the wire diameter from strength (none: any length).
struct SearchFormulas {
    double (*lengthCoils)(const SpringState& s, double d);
    bool initialTension;
    bool (*lengthAllows)(const SpringState& s, double d);
};
// Coils that give the wanted stroke between F1 and F2 (both springs).
double StrokeCoils(const SpringState& s, double d);

// Thrown by a search stage that has to stop (one of the Change outcomes); the search returns it.
struct SearchStop {
    SearchOutcome outcome;
};
// A trial wire diameter that reaches the outer diameter stops its stage with `outcome`.
void StopAtOuterDiameter(double d, double D1, SearchOutcome outcome);
// The root of a negative number stops its stage with `outcome`.
double StageRoot(double x, double e, SearchOutcome outcome);

// The stage that fits the wire diameter to the wanted stroke and length converges in a few dozen
// rounds when it converges at all; past this it is only circling.
constexpr int StrokeSearchRoundLimit = 500;

// Runs `search` between `waitWindow(true)` and `waitWindow(false)` (either may be empty); the wait window
// closes also when the search stops by an error.
SearchOutcome SearchUnderWaitWindow(const std::function<void(bool)>& waitWindow,
                                    const std::function<SearchOutcome()>& search);
// The catalogue wire diameter the search starts from (F3 from F0, F2 and the clearance, then the
// diameter from strength); 0 when the inputs allow none.
double StrengthDiameter(SpringCore& core);
// The design search from F3 on with a spring's formulas: wire diameter from strength, wire diameter from
// stroke and length, eight candidates around them and the admissible ones (by the core's `CalcSpring`)
// kept. Never raises a floating-point error.
SearchOutcome RunSpringSearch(SpringCore& core, const SearchFormulas& formulas, int roundLimit = StrokeSearchRoundLimit);

}  // namespace plugins::spring
