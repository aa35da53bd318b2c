#pragma once

#include "outside/partsserver/Catalog.h"
#include "outside/partsserver/Typesize.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace outside::partsserver {

// Corners of a round section in the mesh (a multiple of six, so that a hexagon's hole fits its sides). The exchange
// files draw round sections as true circles through the same extreme points.
inline constexpr int kRoundCorners = 24;

// One solid a part is made of, laid along the x axis. A prism's section is a regular polygon of `sides` corners on
// `radius` starting at `phase` (round with kRoundCorners), from x = `from` to x = `to`, with a round hole of radius
// `hole` along the axis when it is above 0. A torus is a ring in the x-y plane centred at x = `centre`: ring radius
// `radius`, tube radius `tube`.
struct PartSolid {
    enum Kind { Prism, Torus } kind = Prism;
    int sides = kRoundCorners;
    double radius = 0;
    double from = 0;
    double to = 0;
    double hole = 0;
    double phase = 0;
    double centre = 0;
    double tube = 0;
};

// The solids of a typo-size, from its values by the class's shape: its 3D model, its exchange files and its drawing
// are all made from them.
std::vector<PartSolid> PartSolids(const PartClass& part, const Typesize& typesize);

// The smallest box holding the solids.
struct Box {
    double x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
};
Box BoundingBox(const std::vector<PartSolid>& solids);

// The closed triangle mesh of the solids (one normal per point, faces wound counter-clockwise seen from outside) in
// the VRML subset the client's preview reads, and the same triangles as an ASCII STL solid named `name`.
QByteArray VrmlOf(const std::vector<PartSolid>& solids);
QByteArray StlOf(const std::vector<PartSolid>& solids, const QString& name);

}  // namespace outside::partsserver
