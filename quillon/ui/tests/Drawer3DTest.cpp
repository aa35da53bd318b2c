// The model preview's renderer on small VRML models: scale, back faces, shading, polylines and bad input.

#include "quillon/ui/Drawer3D.h"

#include <QImage>

#include <gtest/gtest.h>

namespace quillon {
namespace {

// One triangle in the x-z plane (the byte variant turns y away from the viewer) with the given normals.
QByteArray triangle(const char* n0, const char* n1, const char* n2, const char* pointEnd = ",") {
    return QByteArray("#VRML V2.0 utf8\nShape {\ngeometry IndexedFaceSet {\ncoord Coordinate {\npoint [\n") +
           "-1 0 -1" + pointEnd + "\n1 0 -1" + pointEnd + "\n0 0 1" + pointEnd + "\n]\n}\nnormal Normal {\nvector [\n" + n0 +
           ",\n" + n1 + ",\n" + n2 + ",\n]\n}\ncoordIndex [\n0, 1, 2, -1,\n]\n}\n}\n";
}

const QByteArray kLines =
    "Shape {\ngeometry IndexedLineSet {\ncoord Coordinate {\npoint [\n-1 0 -1,\n1 0 -1,\n1 0 1,\n-1 0 1,\n]\n}\n"
    "coordIndex [\n0,\n1,\n2,\n3,\n0,\n-1,\n]\n}\n}\n";

// The picture of a model drawn at 100 x 100.
QImage drawn(const QByteArray& model, T3DDrawer& drawer) {
    drawer.LoadVRML(model, QStringLiteral("PART:X[]"), 100, 100);
    drawer.Centralize();
    drawer.SetZoom(25);
    drawer.Draw();
    return drawer.Image();
}

QRgb centre(const QImage& image) {
    return image.pixel(50, 49) & 0xFFFFFF;
}

TEST(Drawer3D, ZoomTwentyFiveIsTheOptimalScaleAndFiftyDoublesIt) {
    T3DDrawer drawer;
    drawer.LoadVRML(triangle("0 -1 0", "0 -1 0", "0 -1 0"), QStringLiteral("L"), 100, 100);
    drawer.SetOptimalZoom();
    const float optimal = drawer.ZoomScale();
    // The farthest corner (radius √2) lies at 0.95 of the half size.
    EXPECT_NEAR(optimal, 0.95f * 50 / std::sqrt(2.0f), 1e-4);
    drawer.SetZoom(25);
    EXPECT_NEAR(drawer.ZoomScale(), optimal, 1e-4);
    drawer.SetZoom(50);
    EXPECT_NEAR(drawer.ZoomScale(), 2 * optimal, 1e-4);
    EXPECT_EQ(drawer.CurrentModelLocation(), "L");
}

TEST(Drawer3D, FacesTurnedAwayAreNotDrawnAndAFacingOneIsLitFully) {
    struct Case {
        const char* normals[3];
        QRgb centre;
    };
    // Unit normals towards the viewer: grey 48 + 178, blue an eighth more (0xE2E2FE). All away: background.
    // One normal edge-on (z = 0) and two away: drawn, unlit (grey 48).
    const Case cases[] = {
        {{"0 -1 0", "0 -1 0", "0 -1 0"}, 0xE2E2FE},
        {{"0 -3 0", "0 -3 0", "0 -3 0"}, 0xE2E2FE},
        {{"0 1 0", "0 1 0", "0 1 0"}, 0x000000},
        {{"0 1 0", "0 1 0", "1 0 0"}, 0x303036},
    };
    for (const Case& c : cases) {
        T3DDrawer drawer;
        const QImage image = drawn(triangle(c.normals[0], c.normals[1], c.normals[2]), drawer);
        ASSERT_EQ(image.size(), QSize(100, 100));
        EXPECT_EQ(centre(image), c.centre) << c.normals[0] << " / " << c.normals[2];
        EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, 0u) << "the background is black";
    }
}

TEST(Drawer3D, PolylinesAreDrawnInTheirColourAndALineOnlyModelKeepsScaleOne) {
    T3DDrawer drawer;
    const QImage image = drawn(kLines, drawer);
    EXPECT_EQ(drawer.TriangleCount(), 0);
    EXPECT_FLOAT_EQ(drawer.Scale(), 1.0f);
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == T3DDrawer::kLineColor)
                ++coloured;
    EXPECT_GT(coloured, 0);
    EXPECT_EQ(qRed(T3DDrawer::kLineColor), 255);
    EXPECT_EQ(qGreen(T3DDrawer::kLineColor), 173);
    EXPECT_EQ(qBlue(T3DDrawer::kLineColor), 91);
}

TEST(Drawer3D, ATrailingCommaChangesNoPointAndADecimalCommaFails) {
    T3DDrawer with, without;
    EXPECT_EQ(drawn(triangle("0 -1 0", "0 -1 0", "0 -1 0", ","), with),
              drawn(triangle("0 -1 0", "0 -1 0", "0 -1 0", ""), without));
    T3DDrawer bad;
    QByteArray model = triangle("0 -1 0", "0 -1 0", "0 -1 0");
    model.replace("1 0 -1,", "1,5 0 -1,");
    try {
        bad.LoadVRML(model, QStringLiteral("L"), 100, 100);
        FAIL() << "a decimal comma was read";
    } catch (const VrmlError& error) {
        EXPECT_NE(QString::fromUtf8(error.what()).indexOf(QStringLiteral("1,5")), -1) << error.what();
    }
    // The surface stays black.
    bad.Draw();
    EXPECT_EQ(centre(bad.Image()), 0u);
}

// A coordinate or normal no part has (or no number at all) refuses the model; one drawn at an extreme zoom or
// shift fills the picture or leaves it, in bounded time.
TEST(Drawer3D, HugeNumbersRefuseTheModelAndExtremeViewsStayInThePicture) {
    for (const QByteArray& huge : {QByteArray("9.3e24 0 -1,"), QByteArray("1 -1e16 -1,"), QByteArray("1 0 inf,"),
                                   QByteArray("1 nan -1,")}) {
        QByteArray model = triangle("0 -1 0", "0 -1 0", "0 -1 0");
        model.replace("1 0 -1,", huge);
        T3DDrawer drawer;
        EXPECT_THROW(drawer.LoadVRML(model, QStringLiteral("L"), 100, 100), VrmlError) << huge.constData();
    }
    QByteArray model = triangle("0 -1 0", "0 -1 0", "0 -9.3e14 0");
    model.replace("0 0 1,", "0 0 1e15,");
    T3DDrawer drawer;
    drawer.LoadVRML(model, QStringLiteral("L"), 100, 100);
    for (int zoom : {25, 100000000, 2000000000}) {
        drawer.SetZoom(zoom);
        drawer.Move(1 << 30, -(1 << 30), 0);
        drawer.Draw();
        drawer.Centralize();
        drawer.Draw();
        const QImage image = drawer.Image();
        ASSERT_EQ(image.size(), QSize(100, 100));
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                const bool grey = qRed(pixel) == qGreen(pixel) && qRed(pixel) >= 48 && qRed(pixel) <= 226;
                ASSERT_TRUE((pixel & 0xFFFFFF) == 0 || grey || pixel == T3DDrawer::kLineColor)
                    << zoom << " at " << x << "," << y << ": " << std::hex << pixel;
            }
    }
}

TEST(Drawer3D, IndicesOutsideTheModelAndMissingNormalsAreSkipped) {
    QByteArray model = triangle("0 -1 0", "0 -1 0", "0 -1 0");
    model.replace("0, 1, 2, -1,", "0, 1, 2, -1,\n0, 1, 7, -1,\n-3, 1, 2, -1,");
    // A second shape with points but no normals.
    model += "Shape {\ngeometry IndexedFaceSet {\npoint [\n5 0 5,\n6 0 5,\n5 0 6,\n]\ncoordIndex [\n0, 1, 2, -1,\n]\n}\n}\n";
    model += "Shape {\ngeometry IndexedLineSet {\npoint [\n0 0 0,\n1 0 1,\n]\ncoordIndex [\n0,\n9,\n-7,\n1,\n-1,\n]\n}\n}\n";
    T3DDrawer drawer;
    const QImage image = drawn(model, drawer);
    EXPECT_EQ(drawer.TriangleCount(), 1);
    EXPECT_EQ(drawer.PointCount(), 6);
    EXPECT_FALSE(image.isNull());
}

TEST(Drawer3D, AResizeBeforeALoadLeavesNothingToDraw) {
    T3DDrawer drawer;
    drawer.OnResize(200, 150);
    drawer.Draw();
    EXPECT_FALSE(drawer.HasSurface());
    EXPECT_TRUE(drawer.Image().isNull());
    // Missing file: an empty, black model.
    drawer.LoadVRML(QStringLiteral("/nonexistent/model.wrl"), QStringLiteral("L"), 80, 60);
    drawer.Draw();
    ASSERT_TRUE(drawer.HasSurface());
    EXPECT_EQ(drawer.Image().size(), QSize(80, 60));
    EXPECT_EQ(drawer.Image().pixel(40, 30) & 0xFFFFFF, 0u);
}

}  // namespace
}  // namespace quillon
