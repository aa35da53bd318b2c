#pragma once

// Two benchmark rows measured in one window: the figure's row and its baseline's. Whichever of the two runs first in
// a repetition does the work of both in turn, each iteration, and keeps the other's times; the other's repetition
// then reports them, its n-th repetition being the one measured beside the partner's n-th. So the load of the machine
// and where its processes run fall on both alike (rows measured one after the other may differ by twice, the one run
// finding the machine kinder than the other). Both rows use manual time and the same fixed iterations. Header only:
// the benchmark programs that include it link the benchmark library themselves.

#include <benchmark/benchmark.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace suite::testing {

class PairedRows {
public:
    // The times of one repetition of a row measured beside its partner: one a timed iteration, or why it failed.
    struct Times {
        std::vector<double> seconds;
        std::string failure;
    };

    // True when the partner measured this repetition of row `row` (0 or 1): its times (or its failure) are reported
    // here, and the row has nothing more to do.
    bool ReportKept(benchmark::State& state, int row) {
        std::deque<Times>& kept = kept_[row];
        if (kept.empty()) return false;
        const Times times = std::move(kept.front());
        kept.pop_front();
        if (!times.failure.empty()) {
            state.SkipWithError(times.failure.c_str());
            return true;
        }
        size_t i = 0;
        for (auto _ : state) state.SetIterationTime(times.seconds.at(i++));
        return true;
    }

    // The times measured for the partner row `row` in this repetition, for its own repetition to report.
    void Keep(int row, Times times) { kept_[row].push_back(std::move(times)); }

    // This repetition of row `row` and of its partner, when ReportKept found none kept: each iteration does the work
    // of both, `measure(which, failure)` doing row `which`'s once and giving its seconds (or setting the failure),
    // the one row first and the other first in turn. Reports row `row`'s times and keeps the partner's; a failure
    // ends the repetition of both.
    template <class Measure> void MeasureBoth(benchmark::State& state, int row, Measure&& measure) {
        Times partners;
        bool firstFirst = true;
        for (auto _ : state) {
            double seconds[2] = {0, 0};
            for (const int which : {firstFirst ? 0 : 1, firstFirst ? 1 : 0})
                if (partners.failure.empty()) seconds[which] = measure(which, partners.failure);
            firstFirst = !firstFirst;
            if (!partners.failure.empty()) {
                state.SkipWithError(partners.failure.c_str());
                break;
            }
            state.SetIterationTime(seconds[row]);
            partners.seconds.push_back(seconds[1 - row]);
        }
        Keep(1 - row, std::move(partners));
    }

private:
    std::deque<Times> kept_[2];
};

}  // namespace suite::testing
