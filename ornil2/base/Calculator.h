#pragma once
// The expression calculator: one line of arithmetic and logic over numbers, named values and
// functions, evaluated to a double. Named values live in one process-wide list from one call to
// the next (L = 100 makes L usable later) until CalcReset.
#include "ornil2/base/PArray.h"
#include "outside/ornil1/String.h"

namespace ornil2 {

// One named value: the name as typed (case kept) and its value.
struct Ident {
    outside::ornil1::string name;
    double value = 0;
};

// Result codes of Calc besides 0 (success); with newNames given, an evaluation error is reported
// as its code + 1000. A character of code 1000 or more that is no letter or blank ends the
// evaluation with (its code - 1000).
enum CalcError : int {
    CALC_OK = 0,
    CALC_TOO_DEEP = 1,
    CALC_SYNTAX = 2,
    CALC_TANGENT = 5,
    CALC_SQRT = 6,
    CALC_LOG = 7,
    CALC_DIVISION = 8,
    CALC_ARC = 10,
    CALC_DEFERRED = 1000,
};

// Evaluates text; 0 with the value in result, else an error code. Names met for the first time
// are added to the named values (at 0) and, when newNames is given, appended to it as new texts.
int Calc(const char16_t* text, double& result, PArray<outside::ornil1::string>* newNames = nullptr);
// Forgets every named value.
void CalcReset();
// The named values, in the order they were met.
const PArray<Ident>& CalcIdents();

// Names of 254 characters or more are refused as a syntax error.
inline constexpr int kCalcMaxName = 253;

} // namespace ornil2
