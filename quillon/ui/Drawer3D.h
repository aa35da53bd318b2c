#pragma once
// The browser's model preview: the vector arithmetic it turns and projects with, and the renderer that draws
// a part's VRML model into the preview's image.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

class QPainter;

namespace quillon {

// A homogeneous vector of single-precision floats: t = 1 for a point, 0 for a direction.
struct SingleVector {
    float x = 0, y = 0, z = 0, t = 0;
};
// An affine 3x4 transform: output x, y, z are the dot products of the rows with the whole input vector (so a
// row's t entry is its translation); the output keeps the input's t.
struct SingleMatrix {
    SingleVector Row0, Row1, Row2;
};

SingleVector MakePoint(float x, float y, float z);
SingleVector MakeVector(float x, float y, float z);
float VectorLength(const SingleVector& v);
// Rotation Rz(angleZ)·Ry(angleY)·Rx(angleX), angles in radians, with the translation (tx, ty, 0).
SingleMatrix BuildMatrix(float angleZ, float angleY, float angleX, float tx, float ty);
SingleVector Transform(const SingleMatrix& m, const SingleVector& v);

// A model file the preview cannot read: the message names the text that did not convert.
class VrmlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The 3D preview of a part: reads the parts server's VRML subset (triangles with one normal per point, and
// polylines), turns, zooms and shifts it on the user's demand and draws it into a 32-bit image with its own
// scan-line rasteriser and depth buffer (no 3D library). Orthographic: screen x = s·x + half width + shift X,
// screen y = s·y + half height + shift Y (y grows upward, row 0 is the image's bottom line), depth = s·z.
class T3DDrawer {
public:
    T3DDrawer() = default;

    // Loads a model from a file (or the file's bytes) for a picture of width × height pixels. A missing file
    // or empty input leaves an empty model; a number that does not convert raises VrmlError (the surface is
    // then black and nothing is prepared). Face entries whose indices lie outside the points or normals of
    // their shape are skipped.
    void LoadVRML(const QString& fileName, const QString& location, int picWidth, int picHeight);
    void LoadVRML(const QByteArray& bytes, const QString& location, int picWidth, int picHeight);
    // STL is not drawn.
    void LoadSTL(const QString&, const QString&) {}

    // Re-projects and renders into the image, then draws it onto the painter at (0, 0) (when given).
    void Draw(QPainter* painter = nullptr);
    void RotateX(float angle);
    void RotateY(float angle);
    void RotateZ(float angle);
    // Shifts the model in pixels (dZ is ignored); no redraw.
    void Move(int dX, int dY, int dZ);
    void Centralize();
    // 25 is the optimal scale, 50 twice it.
    void SetZoom(int amount);
    void SetOptimalZoom();
    // For models whose z axis is turned to the screen's vertical.
    void SetOptimalZoom2();
    float SetOptimalZoomHeight();
    void OnResize(int width, int height);
    void ClearSurface();

    const QString& CurrentModelLocation() const { return fCurrentModelLocation; }
    int shiftX() const { return shX; }
    int shiftY() const { return shY; }
    float Scale() const { return FScale; }
    float ZoomScale() const { return ZoomVector.x; }
    bool HasSurface() const { return !srf.isNull(); }
    // The rendered picture (null before the first load).
    const QImage& Image() const { return srf; }
    int TriangleCount() const { return int(arrIdx.size()); }
    int PointCount() const { return int(arrPts.size()); }
    int LinePointCount() const { return int(arrLnPts.size()); }
    // Renders into the image without drawing it anywhere (what Draw does first).
    void Render();

    // Colour of the polylines (red 255, green 173, blue 91).
    static constexpr std::uint32_t kLineColor = 0xFFFFAD5B;

private:
    using Points = std::vector<SingleVector>;
    void load(const QByteArray& bytes, const QString& location, int picWidth, int picHeight, const SingleMatrix& start);
    void readModel(const QByteArray& bytes);
    void createSurface(int width, int height);
    void resizeSurface(int width, int height);
    void rotateModel(float angleX, float angleY, float angleZ);
    void rasterise();
    void drawLines(QPainter& painter);

    QString fCurrentModelLocation;
    SingleVector ZoomVector{1, 1, 1, 1};
    float FScale = 1;
    std::vector<std::array<int, 3>> arrIdx;
    Points arrPts, arrNrm, arrPtsW, arrPtsG, arrNrmG;
    std::vector<int> arrLnIdx;
    Points arrLnPts, arrLnPtsW, arrLnPtsG;
    QImage srf;
    std::vector<float> zBuffer;
    int width_ = 0, height_ = 0, halfWidth_ = 0, halfHeight_ = 0;
    SingleVector startColor_{}, endColor_{};
    SingleMatrix PaintMatrix = BuildMatrix(0, 0, 0, 0, 0);
    int shX = 0, shY = 0;
    bool loaded_ = false;
};

}  // namespace quillon
