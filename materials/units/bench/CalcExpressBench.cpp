// Every value the catalog shows in another unit goes through a conversion formula: reading a formula
// once and computing it many times must stay cheap.
#include "materials/units/CalcExpress.h"
#include "materials/units/CalcExpression.h"
#include "materials/units/UnitConversion.h"

#include "materials/foundation/DecimalSeparator.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace materials;

namespace {

// A formula of PARAM read once, then computed for a new value of PARAM each time.
void calculateReadFormula(benchmark::State& state, const QString& formula) {
    TDecimalSeparatorScope comma(u',');
    TCalcExpress express;
    express.Variables().append(QStringLiteral("PARAM"));
    express.SetFormula(formula);
    double value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(express.Calculate({value}));
        value += 1;
    }
}

void BM_CalculateParsedFormula(benchmark::State& state) {
    calculateReadFormula(state, QStringLiteral("(PARAM+459,67)*5/9"));
}
BENCHMARK(BM_CalculateParsedFormula);

// The same computation written in C++: what a read formula costs beyond the arithmetic itself.
void BM_CalculateParsedFormula_Cpp(benchmark::State& state) {
    double value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize((value + 459.67) * 5 / 9);
        value += 1;
    }
}
BENCHMARK(BM_CalculateParsedFormula_Cpp);

void BM_CalculateFunctionsAndGuards(benchmark::State& state) {
    calculateReadFormula(state, QStringLiteral("sqrt(abs(PARAM))*sin(PARAM/2)^2+(PARAM >= 0)+7 mod 3"));
}
BENCHMARK(BM_CalculateFunctionsAndGuards);

void BM_CalculateFunctionsAndGuards_Cpp(benchmark::State& state) {
    double value = 0;
    for (auto _ : state) {
        const double s = std::sin(value / 2);
        benchmark::DoNotOptimize(std::sqrt(std::abs(value)) * s * s + (value >= 0 ? 1 : 0) + 7 % 3);
        value += 1;
    }
}
BENCHMARK(BM_CalculateFunctionsAndGuards_Cpp);

// A displayed value: the unit's formula is set again before each conversion, as the manager does.
void BM_ConvertThroughUnitFormulas(benchmark::State& state) {
    TDecimalSeparatorScope comma(u',');
    const TUnitConversionRule inch{39.37007874015748, QStringLiteral("PARAM/0.0254"), QStringLiteral("PARAM*0.0254")};
    const TUnitConversionRule millimetre{1000, {}, {}};
    double value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ConvertUnits(inch, millimetre, value));
        value += 1;
    }
}
BENCHMARK(BM_ConvertThroughUnitFormulas);

void BM_ReadFormula(benchmark::State& state) {
    TDecimalSeparatorScope comma(u',');
    TCalcExpress express;
    express.Variables().append(QStringLiteral("PARAM"));
    const QString formula = QStringLiteral("(PARAM+459,67)*5/9");
    for (auto _ : state) express.SetFormula(formula);
}
BENCHMARK(BM_ReadFormula);

}  // namespace
