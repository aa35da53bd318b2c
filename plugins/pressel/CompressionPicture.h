#pragma once

// The picture of the compression spring drawing: the free spring seen from the side with its
// dimension lines and force-length diagram (the static picture), and the test layer that shows the
// test point (Lp, Sp, the force bar).

#include <QImage>
#include <QRgb>

namespace plugins::pressel {

// Positions of the picture, in pixels; all but the left edge follow the form's font scale.
struct CompressionLayout {
    int x0 = 30;          // left end of the spring (never scaled)
    int coilHeight = 90;  // the outer diameter
    int wire = 20;        // wire sections
    int length = 325;     // the free length shown
    int axis = 280;       // spring axis
    int pitch = 36;
    int halfPitch = 18;
    int firstStep = 30;   // L0 line above the spring's top
    int step = 30;        // spacing of the lower dimension lines
    int barHeight = 80;   // force bar of F3

    static CompressionLayout Scaled(double factor);
    int Top() const { return axis - coilHeight / 2; }
    int L0Level() const { return Top() - firstStep; }
    int L3Level() const { return Top() - firstStep - step; }
    int LpLevel() const { return Top() - firstStep - 2 * step; }
    int ZeroForceLevel() const { return Top() - firstStep - 3 * step; }
    int F3Level() const { return ZeroForceLevel() - barHeight; }
    int RightEnd() const { return x0 + length; }
    int Width() const { return x0 + length + 60; }
    int Height() const { return axis + coilHeight / 2 + 15; }
    // The band of the picture that carries the test layer.
    static constexpr int BandHeight = 152;
};

// The static picture with the solid length `l3Pixels` from the left end.
void PaintCompressionPicture(QImage& picture, const CompressionLayout& layout, int l3Pixels);
// The test layer (black where nothing is drawn) for the moving end at `testPixels` from the left edge,
// a force bar `barPixels` high, and the "Fp" label when asked.
void PaintCompressionTestLayer(QImage& layer, const CompressionLayout& layout, int testPixels, int barPixels, bool fpLabel);
// Centres of the wire sections the picture draws (for its tests).
QList<QPoint> CompressionWireSections(const CompressionLayout& layout);

}  // namespace plugins::pressel
