#pragma once
// Tolerances and constants of the geometry library.
namespace outside::quetra::Geom {

// Two lengths closer than this are equal; two angles (radians) closer than AngleEps are equal.
inline constexpr double LengthEps = 1e-7;
inline constexpr double AngleEps = 1e-9;
inline constexpr double PI = 3.14159265358979323846;
// Degrees in one radian.
inline constexpr double RADDEG = 180.0 / PI;
// Half the length over which an unbounded line is approximated or measured.
inline constexpr double LineExtent = 1e7;

} // namespace outside::quetra::Geom
