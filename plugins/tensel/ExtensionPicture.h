#pragma once

// The picture of the extension spring drawing: the spring with its two hooks, the dimension lines of
// L0, L3 and S3 and the force diagram from F0 to F3 (the static picture), and the test layer of the
// test point (Lp, Sp and the marker at the force Fp).

#include <QImage>
#include <QList>
#include <QPoint>

namespace plugins::tensel {

// Positions in pixels; all but the left margin follow the form's font scale.
struct ExtensionLayout {
    int x0 = 30;
    int K90 = 90;    // outer height of the coils
    int K12 = 12;    // wire thickness
    int K225 = 225;  // body length: pL0
    int K70 = 70;    // hook size
    int K295 = 295;  // spring axis
    int K30 = 30;    // gap of the first dimension line
    int K25 = 25;    // dimension step
    int K80 = 80;    // force height of F3
    int K100 = 100;  // extension length: pS3

    static ExtensionLayout Scaled(double factor);
    int pL0() const { return K225; }
    int pS3() const { return K100; }
    int pL3() const { return K225 + K100; }
    int yA() const { return K295; }
    int yD() const { return K295 - K70 / 2 - K30; }
    int ZeroForceLevel() const { return yD() - 5 * K25; }
    int F3Level() const { return ZeroForceLevel() - K80; }
    int LpLevel() const { return yD() - 3 * K25; }
    int SpLevel() const { return yD() - 4 * K25; }
    static constexpr int Width = 382;
    static constexpr int Height = 359;
    // The band of the picture that carries the test layer.
    static constexpr int BandHeight = 176;
};

// One drawing primitive of a spring end, as the picture draws it: an arc of the ellipse in the box from
// its start to its end point (counter-clockwise on the screen), a line, or an ellipse whose section is
// then hatched from `seed`.
struct Primitive {
    enum Kind { Arc, Line, Ellipse } kind;
    QPoint a;  // box corner (arc, ellipse) or start (line)
    QPoint b;  // other box corner or end
    QPoint from;
    QPoint to;
    QPoint seed;
    bool operator==(const Primitive&) const = default;
};

// The 14 primitives of the left end, in drawing order.
QList<Primitive> LeftEndPrimitives(const ExtensionLayout& l);
// The same turned half a turn about (x0 + pL0 / 2, yA): (x, y) becomes (2 x0 + pL0 − x, 2 yA − y).
QList<Primitive> RightEndPrimitives(const ExtensionLayout& l);

// The static picture; `pF0` is the height of F0 on the force diagram, `showF0` its label.
void PaintExtensionPicture(QImage& picture, const ExtensionLayout& l, int pF0, bool showF0);
// The test layer (black where nothing is drawn) with the marker at `pM` from the left margin, its
// extension `pSp` from the body end, the force height `pFp`, and the "Fp" label when asked.
void PaintExtensionTestLayer(QImage& layer, const ExtensionLayout& l, int pM, int pSp, int pFp, bool fpLabel);

}  // namespace plugins::tensel
