/*
 * Numeric helpers that work partly in long double and narrow the result on return. Rounding goes
 * through one half-to-even helper, which the step rounding and the line intersection share.
 * PowerOf and LineIntersection throw PluginError when their arguments allow no answer.
 */
#include "plugins/common/MathRoutines.h"

#include "plugins/common/PluginError.h"

#include <cmath>
#include <numbers>

namespace plugins {

namespace {


// The run-time library's own text of the failure stays in brackets after the user's words.
[[noreturn]] void throwDivisionByZero() {
    throw PluginError(QStringLiteral("Деление на ноль (Floating point division by zero)"));
}

// Round half to even, as the calculations were written for.
long double roundHalfEven(long double x) {
    // nearbyintl follows the current rounding mode, so halves go to even only while that mode is
    // the default: 2.5 gives 2, 3.5 gives 4.
    return std::nearbyintl(x);
}

}  // namespace

void ThrowInvalidOperation() {
    throw PluginError(QStringLiteral("Недопустимая операция с плавающей точкой (Invalid floating point operation)"));
}

double MaxFloat(double a, double b) { return b >= a ? b : a; }
double MinFloat(double a, double b) { return b > a ? a : b; }
int MinInt(int a, int b) { return a < b ? a : b; }

double IntPower(int k, double x) {
    long double result = 1;
    for (int i = 0; i < k; ++i) {
        result *= x;
    }
    for (int i = 0; i > k; --i) {
        result /= x;
    }
    return double(result);
}

double PowerOf(double e, double x) {
    // Written as a negated test so that NaN is refused along with zero and negatives.
    if (!(x > 0)) {
        ThrowInvalidOperation();
    }
    return double(std::exp2l(static_cast<long double>(e) * std::log2l(x)));
}

double RoundToStep(double step, double x) {
    const long double reciprocal = 1.0L / step;
    // With step 0.5 and x 1.25 the quotient 2.5 rounds to 2, giving 1.0.
    return double(step * roundHalfEven(x * reciprocal));
}

QPoint LineIntersection(QPoint p1, QPoint p2, QPoint p3, QPoint p4) {
    if (p2.x() == p1.x() || p4.x() == p3.x()) {
        throwDivisionByZero();
    }
    const double m1 = double(p2.y() - p1.y()) / double(p2.x() - p1.x());
    const double b1 = p1.y() - p1.x() * m1;
    const double m2 = double(p4.y() - p3.y()) / double(p4.x() - p3.x());
    const double b2 = p3.y() - p3.x() * m2;
    if (m2 == m1) {
        throwDivisionByZero();
    }
    // Lines (0,0)-(2,2) and (0,2)-(2,0) give m1 = 1, b1 = 0, m2 = -1, b2 = 2, hence the point (1,
    // 1).
    return QPoint(int(roundHalfEven((b1 - b2) / (m2 - m1))), int(roundHalfEven((m2 * b1 - m1 * b2) / (m2 - m1))));
}

double RadToDeg(double radians) {
    return radians / 0.017453292519943295769;
}

double ArcSin(double x) {
    if (x >= 1) {
        return std::numbers::pi / 2;
    }
    if (x <= -1) {
        return -std::numbers::pi / 2;
    }
    // The two returns above keep the root from being zero here.
    return std::atan(x / std::sqrt(1 - x * x));
}

}  // namespace plugins
