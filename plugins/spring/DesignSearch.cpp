/*
 * Sizes a spring in two iterative stages, first on strength and then on stroke and length, and
 * screens eight variants around the results. The steps share the core's SpringState and
 * CandidateLists: F3 has to be in the state before the strength stage, and the correction factor
 * that stage leaves in k feeds the stress check of the next. A lost table is noticed by asking
 * TableLost after lookups, while a trial that cannot go on throws SearchStop. The public entry
 * points turn that and PluginError into a return value.
 */
#include "plugins/spring/DesignSearch.h"

#include "plugins/common/MathRoutines.h"
#include "plugins/common/PluginError.h"

#include <cmath>

namespace plugins::spring {

namespace {

// The destructor also runs when an exception unwinds a stage, so each BeginLookupBatch gets its
// EndLookupBatch.
struct BatchScope {
    explicit BatchScope(SpringCore& c) : core(c) { core.BeginLookupBatch(); }
    ~BatchScope() { core.EndLookupBatch(); }
    SpringCore& core;
};

// IntPower takes the exponent first, so the divisor is Pi times d cubed. With k = 1, F3 = 100, D =
// 20 and d = 2 the stress is 16000 / 25.13, about 637.
double stressFor(double k, double F3, double D, double d) {
    return Checked(double(k * 8 * F3 * D / Pi / IntPower(3, d)));
}

// Wire diameter at which the stress under F3 meets 0.95 of the allowable stress; also leaves the
// Wahl factor of that diameter in `k`.
double diameterFromStrength(SpringCore& core, double& k) {
    const SpringState& s = core.state;
    double tauPrime = core.AllowableStress(2);
    if (core.TableLost()) {
        return 0;
    }
    double D = s.D1;
    double d = 0;
    double tau = 0;
    k = 1.1;
    int rounds = 0;
    // Fixed-point iteration: the allowable stress of the last diameter gives the next one by a
    // cube root, which in turn gives a new Wahl factor, stress and allowable stress. D starts as
    // the outer diameter and becomes D1 - d once there is a trial d.
    do {
        tau = tauPrime;
        d = StageRoot(Checked(double(k * 8 * s.F3 * D / Pi / tau)), 1.0 / 3.0, SearchOutcome::ChangeD1);
        StopAtOuterDiameter(d, s.D1, SearchOutcome::ChangeD1);
        D = s.D1 - d;
        const double c = Checked(D / d);
        // For c = 4 this is 1.25 + 0.154 = 1.404. Below c = 1 the formula can drop under 1 (c =
        // 0.5 gives -0.5 + 1.23 = 0.73), and the max holds the factor at 1.
        k = std::max(Checked((4 * c - 1) / (4 * c - 4) + 0.615 / c), 1.0);
        tau = stressFor(k, s.F3, D, d);
        // The way out for a trial that shrinks away or does not settle: with tau equal to tauPrime
        // the loop condition sees no difference, so the stage ends with a wire of 0.1.
        if (rounds > 100 || d < 0.01 || tau < 10) {
            d = 0.1;
            tau = 0.95 * core.AllowableStress(0.1);
            tauPrime = tau;
        } else {
            tauPrime = 0.95 * core.AllowableStress(d);
        }
        ++rounds;
        if (core.TableLost()) {
            return d;
        }
    } while (Checked(std::fabs(tauPrime - tau) / tauPrime) >= 0.0005);
    return core.NearestWireDiameter(d);
}

// Wire diameter whose coil numbers for the wanted length and for the wanted stroke agree; -1 when the
// rounds run out.
double diameterFromStrokeAndLength(SpringCore& core, const SearchFormulas& formulas, double d, double k, int roundLimit) {
    SpringState& s = core.state;
    double t = 1.5 * d;
    double g = 1.1;
    double p = t;
    double u = 0;
    int rounds = 0;
    do {
        if (++rounds > roundLimit) {
            return -1;
        }
        StopAtOuterDiameter(t, s.D1, SearchOutcome::ChangeH);
        double D = s.D1 - t;
        const double m = formulas.lengthCoils(s, t);
        // No coil fits into a length the ends (or the hooks) take up.
        if (!(m > 0)) {
            throw SearchStop{SearchOutcome::ChangeL2};
        }
        // StrokeCoils solved for the wire: the diameter at which the m coils that fit the length
        // also give the wanted stroke, with D still taken from the previous trial.
        u = StageRoot(Checked(8 * m * IntPower(3, D) * (s.F2 - s.F1) / (s.targetH * s.G)), 0.25, SearchOutcome::ChangeL2);
        StopAtOuterDiameter(u, s.D1, SearchOutcome::ChangeH);
        t = u;
        D = s.D1 - t;
        bool retry = false;
        const double tau = stressFor(k, s.F3, D, t);
        // Reaching the allowable stress is no error here. The stage ends with this trial, and the
        // candidates built from it are still screened through CalcSpring.
        if (tau >= core.AllowableStress(t)) {
            break;
        }
        if (core.TableLost()) {
            return t;
        }
        const double mL = RoundCoils(formulas.lengthCoils(s, t));
        const double mH = RoundCoils(StrokeCoils(s, t));
        // Equal rounded coil numbers are not enough, because rounding shifts the stroke. For a
        // wanted stroke of 20, an f2 - f1 of 19.2 passes (0.04) and 18.5 (0.075) goes another
        // round.
        if (mL != mH) {
            retry = true;
        } else {
            // Below the initial tension of an extension spring the coils do not part.
            const double F0 = formulas.initialTension ? s.F0 : 0;
            s.f1 = Checked(8 * IntPower(3, D) * mL * (s.F1 - F0) / IntPower(4, t) / s.G);
            s.f2 = Checked(8 * IntPower(3, D) * mL * (s.F2 - F0) / IntPower(4, t) / s.G);
            retry = Checked(std::fabs(s.targetH - s.f2 + s.f1) / s.targetH) > 0.05;
        }
        // Without a retry t still equals u and the loop ends. A retry multiplies t by at least
        // 1.1, which moves it a tenth of u or more, so the loop goes on for any wire above 0.05.
        if (retry) {
            // A trial that stands still gets a larger step.
            if (std::fabs(t - p) < 0.005) {
                g += 0.1;
            }
            p = t;
            t = t * g;
        }
    } while (std::fabs(t - u) >= 0.005);
    return core.NearestWireDiameter(t);
}

SearchOutcome runDesignSearch(SpringCore& core, const SearchFormulas& formulas, int roundLimit);

}  // namespace

// With D1 = 22, d = 2, a stroke of 20, G = 80000 and F2 - F1 = 40, D is 20 and the result is
// 25600000 / 8 / 8000 / 40 = 10 coils. Equal forces or d = D1 would divide by zero.
double StrokeCoils(const SpringState& s, double d) {
    const double D = s.D1 - d;
    return Checked(IntPower(4, d) * s.targetH * s.G / 8 / IntPower(3, D) / (s.F2 - s.F1));
}

void StopAtOuterDiameter(double d, double D1, SearchOutcome outcome) {
    // The negated comparison also catches d equal to D1, which would make D zero, and a NaN.
    if (!(d < D1)) {
        throw SearchStop{outcome};
    }
}

double StageRoot(double x, double e, SearchOutcome outcome) {
    // A NaN fails this comparison too, so it stops the stage instead of reaching FloatPower.
    if (!(x >= 0)) {
        throw SearchStop{outcome};
    }
    return FloatPower(x, e);
}

// Leaves F3 in the shared state as a side effect and drops the correction factor. The reason for a
// stop is lost, since SearchStop and PluginError both come back as 0.
double StrengthDiameter(SpringCore& core) {
    BatchScope batch(core);
    SpringState& s = core.state;
    try {
        // F3 lies above F2 by the clearance: with F0 = 0, F2 = 90 and a clearance of 0.1 it is 90
        // / 0.9 = 100.
        s.F3 = Checked(s.F0 + (s.F2 - s.F0) / (1 - s.Clearance));
        double k = 1.1;
        return diameterFromStrength(core, k);
    } catch (const SearchStop&) {
        return 0;
    } catch (const PluginError&) {
        return 0;
    }
}

SearchOutcome SearchUnderWaitWindow(const std::function<void(bool)>& waitWindow,
                                    const std::function<SearchOutcome()>& search) {
    struct WaitScope {
        const std::function<void(bool)>& window;
        explicit WaitScope(const std::function<void(bool)>& w) : window(w) {
            if (window) {
                window(true);
            }
        }
        ~WaitScope() {
            if (window) {
                window(false);
            }
        }
    } wait(waitWindow);
    // The scope object is destroyed only after the search has produced its result, so the window
    // stays up for the whole run.
    return search();
}

// A search that stops early leaves the state and the candidate rows as far as it got. The search
// itself sets candidates.count only on the way to Done, so the rows are meant to be read after
// that outcome alone.
SearchOutcome RunSpringSearch(SpringCore& core, const SearchFormulas& formulas, int roundLimit) {
    try {
        return runDesignSearch(core, formulas, roundLimit);
    } catch (const SearchStop& stop) {
        return stop.outcome;
    } catch (const PluginError&) {
        return SearchOutcome::Impossible;
    }
}

namespace {

SearchOutcome runDesignSearch(SpringCore& core, const SearchFormulas& formulas, int roundLimit) {
    BatchScope batch(core);
    SpringState& s = core.state;
    CandidateLists& c = core.candidates;
    s.F3 = Checked(s.F0 + (s.F2 - s.F0) / (1 - s.Clearance));

    double k = 1.1;
    const double d = diameterFromStrength(core, k);
    // Has to come before d is used: after a lost table d may be 0 or an unfinished trial.
    if (core.TableLost()) {
        return SearchOutcome::TableLost;
    }
    if (formulas.lengthAllows && !formulas.lengthAllows(s, d)) {
        return SearchOutcome::LengthTooShort;
    }
    const double t = diameterFromStrokeAndLength(core, formulas, d, k, roundLimit);
    if (core.TableLost()) {
        return SearchOutcome::TableLost;
    }
    if (t < 0) {
        return SearchOutcome::RoundLimit;
    }

    const DbfNeighbourValues around = core.WireDiameterNeighbours(t);
    const double diameters[8] = {d, d, around.smaller, around.smaller, around.nearest, around.nearest, around.larger,
                                 around.larger};
    // Fills positions 1 to 8; position 0 is left alone because the pickers exchange their value
    // through it.
    for (int i = 0; i < 8; ++i) {
        c.d[i + 1] = diameters[i];
        // Odd positions fit the wanted length, even positions the wanted stroke.
        c.n[i + 1] = RoundCoils(i % 2 == 0 ? formulas.lengthCoils(s, diameters[i]) : StrokeCoils(s, diameters[i]));
    }

    int count = 0;
    // The admitted rows are packed to the front of the same lists. count stays below i until row i
    // is admitted, so a write never overwrites a row still to be read.
    for (int i = 1; i <= 8; ++i) {
        s.d = c.d[i];
        s.n = c.n[i];
        // Only a variant with more than one coil and a wire of at most D1 / 2.5 is calculated: for
        // D1 = 20 the thickest is 8. CalcSpring works on s.d and s.n, which is why they are set
        // first.
        if (s.n > 1 && 2.5 * s.d <= s.D1) {
            // A calculation that fails half-way must not pass on the ratio of the candidate before it.
            s.safety = 0;
            core.CalcSpring();
            // A variant already kept (the nearest standard diameter is often the one of positions 1 and 2, with
            // the same coil numbers) is listed once.
            bool kept = false;
            for (int k = 1; k <= count && !kept; ++k) kept = c.d[k] == c.d[i] && c.n[k] == c.n[i];
            if (s.safety >= 1 && !kept) {
                ++count;
                c.d[count] = c.d[i];
                c.n[count] = c.n[i];
            }
        }
    }
    if (core.TableLost()) {
        return SearchOutcome::TableLost;
    }
    // Three admitted rows give a count of 4, with row 4 repeating row 1. A count of 1 therefore
    // means that no candidate was admitted.
    ++count;
    c.d[count] = c.d[1];
    c.n[count] = c.n[1];
    c.count = count;
    s.D = s.D1 - s.d;
    return SearchOutcome::Done;
}

}  // namespace

}  // namespace plugins::spring
