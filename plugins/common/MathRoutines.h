#pragma once

#include <QPoint>

namespace plugins {

// A calculation that cannot go on (a root of a negative number, an overflow): PluginError in the user's words
// with the run-time library's text in brackets.
[[noreturn]] void ThrowInvalidOperation();

double MaxFloat(double a, double b);
double MinFloat(double a, double b);
int MinInt(int a, int b);
// x to the power k by repeated multiplication (k > 0) or division (k < 0); 1 for k = 0.
double IntPower(int k, double x);
// x to the power e as 2^(e·log2 x); x must be greater than 0 (PluginError otherwise).
double PowerOf(double e, double x);
// step · round(x / step), halves to the even multiple, computed through the step's reciprocal.
double RoundToStep(double step, double x);
// Intersection of line P1P2 with line P3P4, rounded half to even; PluginError for vertical or
// parallel lines.
QPoint LineIntersection(QPoint p1, QPoint p2, QPoint p3, QPoint p4);
double RadToDeg(double radians);
// arcsin with arguments outside -1..1 held at ±π/2.
double ArcSin(double x);

}  // namespace plugins
