/*
 * Turns the text of a VRML model into triangles and polylines and paints them in software into a
 * QImage. Points pass through three stages: arrPts as read and centred, arrPtsW after the
 * rotations so far, and arrPtsG in screen units; line points do the same, while normals are turned
 * but not zoomed or shifted. load must run first, because it sizes the later arrays to match the
 * read ones and sets loaded_ at its end. Zoom and shift calls merely change ZoomVector and
 * PaintMatrix, and the next Render projects with them. Render then fills the background,
 * rasterises the faces against zBuffer and paints the polylines on top.
 */
#include "quillon/ui/Drawer3D.h"

#include <QFile>
#include <QList>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillon {

namespace {

constexpr float kPi = 3.1415927f;

// The fourth product adds the row's translation for a point (t = 1) and nothing for a direction (t
// = 0).
float dot(const SingleVector& row, const SingleVector& v) {
    return row.x * v.x + row.y * v.y + row.z * v.z + row.t * v.t;
}

// Does nothing when dst is shorter than src, so the caller sizes dst beforehand. src and dst may
// be the same array, since an element's result depends on that element alone and is complete
// before it is stored.
void transformArray(const SingleMatrix& m, const std::vector<SingleVector>& src, std::vector<SingleVector>& dst) {
    if (src.empty() || src.size() > dst.size())
        return;
    for (std::size_t i = 0; i < src.size(); ++i)
        dst[i] = Transform(m, src[i]);
}

// Zooms before it transforms, so the translation in the matrix stays in pixels and is not scaled.
// zoom.t has to be 1 to leave a point's t, and with it the shift, intact.
void projectArray(const SingleMatrix& m, const SingleVector& zoom, const std::vector<SingleVector>& src,
                  std::vector<SingleVector>& dst) {
    if (src.empty() || src.size() > dst.size())
        return;
    for (std::size_t i = 0; i < src.size(); ++i) {
        const SingleVector& v = src[i];
        dst[i] = Transform(m, SingleVector{v.x * zoom.x, v.y * zoom.y, v.z * zoom.z, v.t * zoom.t});
    }
}

// Distance of the farthest point from the origin, which is the model's middle once centreArrays
// has run; 0 for no points.
float maxRadius(const std::vector<SingleVector>& points) {
    float radius = 0;
    for (const SingleVector& p : points)
        radius = std::max(radius, VectorLength(p));
    return radius;
}

// Size of the bounding box along each axis: x values from -2 to 3 give an x of 5.
SingleVector arrayExtents(const std::vector<SingleVector>& points) {
    SingleVector low{1000000, 1000000, 1000000, 1000000}, high{-1000000, -1000000, -1000000, -1000000};
    for (const SingleVector& p : points) {
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z), std::min(low.t, p.t)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z), std::max(high.t, p.t)};
    }
    return {high.x - low.x, high.y - low.y, high.z - low.z, high.t - low.t};
}

// Moves the middle of the faces' bounding box to the origin, so that rotations turn the model
// about its own centre. The lines get the same offset to stay in register with the faces; they
// don't influence the box, and a model without face points is left where it is.
void centreArrays(std::vector<SingleVector>& faces, std::vector<SingleVector>& lines) {
    if (faces.empty())
        return;
    SingleVector low = faces.front(), high = faces.front();
    for (const SingleVector& p : faces) {
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z), 0};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z), 0};
    }
    const SingleVector centre{(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2, 0};
    for (auto* points : {&faces, &lines})
        for (SingleVector& p : *points)
            p = {p.x - centre.x, p.y - centre.y, p.z - centre.z, p.t};
}

// No part is larger than this in any unit; beyond it the squares the scale is found with would overflow.
constexpr float kMaxCoordinate = 1e15f;

float toFloat(const QString& text) {
    bool ok = false;
    const float value = text.toFloat(&ok);
    if (!ok)
        throw VrmlError(QStringLiteral("'%1' is not a valid floating point value").arg(text).toStdString());
    // Written as a negated comparison so that NaN, which compares false with everything, is
    // refused together with values that are too large.
    if (!(std::fabs(value) <= kMaxCoordinate))
        throw VrmlError(QStringLiteral("'%1' is out of the model's range").arg(text).toStdString());
    return value;
}

// A screen coordinate as a pixel index, held well inside int whatever the zoom and shift made of it.
int toPixel(float value) {
    // 2^24 is exact in a float, and differences of two such values still fit easily in an int, as
    // the row and column arithmetic in rasterise needs.
    constexpr float limit = 1 << 24;
    // The negation sends NaN to the lower limit too; converting it to int would be undefined.
    // In-range values are cut towards zero, so -0.5 becomes 0.
    if (!(value > -limit))
        return -int(limit);
    return value < limit ? int(value) : int(limit);
}

int toInt(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        throw VrmlError(QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
    return value;
}

// "x y z" with an optional trailing comma: x before the first blank, y up to the second, z the rest.
SingleVector readTriple(const QString& line, float t) {
    const int first = line.indexOf(QLatin1Char(' '));
    const int second = first < 0 ? -1 : line.indexOf(QLatin1Char(' '), first + 1);
    QString z = second < 0 ? QString() : line.mid(second + 1);
    if (z.endsWith(QLatin1Char(',')))
        z.chop(1);
    const float x = toFloat(first < 0 ? line : line.left(first));
    const float y = toFloat(second < 0 ? QString() : line.mid(first + 1, second - first - 1));
    return {x, y, toFloat(z), t};
}

// Integer before the n-th comma (counting from the text after the previous one), trimmed.
int fieldBeforeComma(const QString& line, int& from) {
    const int comma = line.indexOf(QLatin1Char(','), from);
    const QString text = comma < 0 ? QString() : line.mid(from, comma - from).trimmed();
    from = comma < 0 ? int(line.size()) : comma + 1;
    return toInt(text);
}

}  // namespace

SingleVector MakePoint(float x, float y, float z) {
    return {x, y, z, 1};
}

SingleVector MakeVector(float x, float y, float z) {
    return {x, y, z, 0};
}

float VectorLength(const SingleVector& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The x rotation acts first, then y, then z. With angleZ a quarter turn and the others 0, (1, 0,
// 0) goes to (0, 1, 0). Row2 has no translation, so depth is never shifted.
SingleMatrix BuildMatrix(float angleZ, float angleY, float angleX, float tx, float ty) {
    const float cz = std::cos(angleZ), sz = std::sin(angleZ);
    const float cy = std::cos(angleY), sy = std::sin(angleY);
    const float cx = std::cos(angleX), sx = std::sin(angleX);
    SingleMatrix m;
    m.Row0 = {cz * cy, cz * sy * sx - sz * cx, cz * sy * cx + sz * sx, tx};
    m.Row1 = {sz * cy, sz * sy * sx + cz * cx, sz * sy * cx - cz * sx, ty};
    m.Row2 = {-sy, cy * sx, cy * cx, 0};
    return m;
}

// Passing t through keeps points points and directions directions, so a result can be transformed
// again.
SingleVector Transform(const SingleMatrix& m, const SingleVector& v) {
    return {dot(m.Row0, v), dot(m.Row1, v), dot(m.Row2, v), v.t};
}

// --- Loading ---------------------------------------------------------------------------------------------------

void T3DDrawer::LoadVRML(const QString& fileName, const QString& location, int picWidth, int picHeight) {
    QByteArray bytes;
    QFile file(fileName);
    // A file that can't be opened is treated like an empty one: bytes stays empty and the model
    // has no points.
    if (!fileName.isEmpty() && file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    load(bytes, location, picWidth, picHeight, BuildMatrix(kPi, 5.0f, 3.0f, 0, 0));
}

void T3DDrawer::LoadVRML(const QByteArray& bytes, const QString& location, int picWidth, int picHeight) {
    // The quarter turn about x stands the model's z axis upright on the screen: (0, 0, 1) becomes
    // (0, 1, 0).
    load(bytes, location, picWidth, picHeight, BuildMatrix(0, 0, -kPi / 2, 0, 0));
}

void T3DDrawer::load(const QByteArray& bytes, const QString& location, int picWidth, int picHeight,
                     const SingleMatrix& start) {
    // Drops the old image as well as the old model, which createSurface relies on: it does nothing
    // while an image exists.
    ClearSurface();
    createSurface(picWidth, picHeight);
    // May throw VrmlError. loaded_ is still false then, so a later Render returns before it
    // paints.
    readModel(bytes);
    // The target arrays need their full size here because transformArray and projectArray skip a
    // target that is too short.
    arrPtsW.assign(arrPts.size(), {});
    arrPtsG.assign(arrPts.size(), {});
    arrNrmG.assign(arrNrm.size(), {});
    arrLnPtsW.assign(arrLnPts.size(), {});
    arrLnPtsG.assign(arrLnPts.size(), {});
    fCurrentModelLocation = location;
    // Has to come before SetOptimalZoom, which measures the radius from the origin, and before the
    // start rotation, which turns about the origin.
    centreArrays(arrPts, arrLnPts);
    SetOptimalZoom();
    transformArray(start, arrPts, arrPtsW);
    transformArray(start, arrLnPts, arrLnPtsW);
    transformArray(start, arrNrm, arrNrmG);
    PaintMatrix = BuildMatrix(0, 0, 0, float(halfWidth_), float(halfHeight_));
    // Faces whose points or normals are missing are dropped now that every shape has been read.
    const int points = int(arrPts.size()), normals = int(arrNrm.size());
    // The same index picks a point and its normal in rasterise, so it must lie within both arrays;
    // nothing is checked there again.
    std::erase_if(arrIdx, [&](const std::array<int, 3>& face) {
        return std::any_of(face.begin(), face.end(), [&](int i) { return i < 0 || i >= points || i >= normals; });
    });
    // -1 stays because it ends a polyline. Other negative entries and indices past the last line
    // point go, since drawLines uses the rest as array positions unchecked.
    std::erase_if(arrLnIdx, [&](int i) { return i >= int(arrLnPts.size()) || i < -1; });
    loaded_ = true;
}

// A line-by-line state machine. faceMode and lineMode tell which kind of shape the lines belong
// to, and reading tells which bracketed list is open. Lines are compared whole after trimming, so
// "point [" must stand alone on its line, and lists met before the first geometry line are
// ignored.
void T3DDrawer::readModel(const QByteArray& bytes) {
    enum Reading { None, FacePoints, FaceNormals, FaceIndex, LinePoints, LineIndex };
    const QList<QByteArray> lines = bytes.split('\n');
    bool faceMode = false, lineMode = false;
    Reading reading = None;
    // Indices in the file count from 0 in each shape while the arrays hold the points of all
    // shapes together. If the first shape has 4 points, base is 4 for the second and its index 0
    // is stored as 4.
    int base = 0;
    for (const QByteArray& raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (reading != None) {
            // Inside a list a lone "]" is the end mark; another line, even a blank one, is taken
            // as data and throws if its numbers don't convert.
            if (line == QLatin1String("]")) {
                reading = None;
                continue;
            }
            switch (reading) {
            case FacePoints:
                arrPts.push_back(readTriple(line, 1));
                break;
            case FaceNormals:
                arrNrm.push_back(readTriple(line, 0));
                break;
            // One triangle per line; what follows the third comma, such as a closing -1, is not
            // read.
            case FaceIndex: {
                int from = 0;
                const int i = fieldBeforeComma(line, from);
                const int j = fieldBeforeComma(line, from);
                const int k = fieldBeforeComma(line, from);
                arrIdx.push_back({base + i, base + j, base + k});
                break;
            }
            case LinePoints:
                arrLnPts.push_back(readTriple(line, 1));
                break;
            case LineIndex: {
                const int comma = line.indexOf(QLatin1Char(','));
                const int n = toInt(comma < 0 ? line : line.left(comma));
                // A negative entry is a mark and not an index, so base must not be added to it.
                arrLnIdx.push_back(n >= 0 ? base + n : n);
                break;
            }
            case None:
                break;
            }
            continue;
        }
        if (faceMode) {
            if (line == QLatin1String("point [")) {
                // Taken before the points are appended, so a shape's point list has to precede its
                // coordIndex list.
                base = int(arrPts.size());
                reading = FacePoints;
            } else if (line == QLatin1String("vector [")) {
                reading = FaceNormals;
            } else if (line == QLatin1String("coordIndex [")) {
                reading = FaceIndex;
            }
        } else if (lineMode) {
            if (line == QLatin1String("point [")) {
                base = int(arrLnPts.size());
                reading = LinePoints;
            } else if (line == QLatin1String("coordIndex [")) {
                reading = LineIndex;
            }
        }
        if (line == QLatin1String("geometry IndexedFaceSet {")) {
            faceMode = true;
            lineMode = false;
        } else if (line == QLatin1String("geometry IndexedLineSet {")) {
            lineMode = true;
            faceMode = false;
        }
    }
}

// --- Surface -----------------------------------------------------------------------------------------------------

void T3DDrawer::createSurface(int width, int height) {
    if (!srf.isNull())
        return;
    // At least one pixel each way, as a QImage without width or height would be null and count as
    // no surface.
    srf = QImage(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    srf.fill(0xFF000000u);
    // Both ends of the background blend are black, so the background is plain black.
    startColor_ = endColor_ = SingleVector{};
    resizeSurface(width, height);
}

// Without an image this does nothing and the old sizes stay. The half sizes are whole pixels: a
// width of 301 gives 150.
void T3DDrawer::resizeSurface(int width, int height) {
    if (srf.isNull())
        return;
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (srf.width() != width || srf.height() != height) {
        srf = QImage(width, height, QImage::Format_RGB32);
        srf.fill(0xFF000000u);
    }
    width_ = width;
    height_ = height;
    halfWidth_ = width / 2;
    halfHeight_ = height / 2;
    // Reallocated together with the sizes, because rasterise addresses it as row * width + column.
    // The zeros are placeholders; Render fills in the real start value.
    zBuffer.assign(std::size_t(width) * std::size_t(height), 0.0f);
}

void T3DDrawer::ClearSurface() {
    arrIdx.clear();
    arrPts.clear();
    arrNrm.clear();
    arrPtsW.clear();
    arrPtsG.clear();
    arrNrmG.clear();
    arrLnIdx.clear();
    arrLnPts.clear();
    arrLnPtsW.clear();
    arrLnPtsG.clear();
    srf = QImage();
    zBuffer.clear();
    loaded_ = false;
}

// --- View --------------------------------------------------------------------------------------------------------

void T3DDrawer::RotateX(float angle) {
    rotateModel(angle, 0, 0);
}

void T3DDrawer::RotateY(float angle) {
    rotateModel(0, angle, 0);
}

void T3DDrawer::RotateZ(float angle) {
    rotateModel(0, 0, angle);
}

// Turns the already turned points further, so rotations add up and their axes are the screen's,
// not the model's. The projection afterwards starts again from arrPtsW, so zoom and shift don't
// accumulate. With angles of 0 it is a plain re-projection, which is how Render uses it.
void T3DDrawer::rotateModel(float angleX, float angleY, float angleZ) {
    const SingleMatrix m = BuildMatrix(angleZ, angleY, angleX, 0, 0);
    transformArray(m, arrPtsW, arrPtsW);
    transformArray(m, arrNrmG, arrNrmG);
    transformArray(m, arrLnPtsW, arrLnPtsW);
    projectArray(PaintMatrix, ZoomVector, arrPtsW, arrPtsG);
    projectArray(PaintMatrix, ZoomVector, arrLnPtsW, arrLnPtsG);
}

void T3DDrawer::Move(int dX, int dY, int) {
    shX += dX;
    shY += dY;
    // Built anew from the total shift instead of adding to the old matrix, so that Move(0, 0, 0)
    // is enough to pick up a changed shift or picture size.
    PaintMatrix = BuildMatrix(0, 0, 0, float(halfWidth_ + shX), float(halfHeight_ + shY));
}

void T3DDrawer::Centralize() {
    shX = shY = 0;
    Move(0, 0, 0);
}

void T3DDrawer::SetZoom(int amount) {
    // Relative to FScale, not to the current zoom, so repeated calls don't compound. With an
    // FScale of 2, amount 50 gives 4.
    const float s = FScale * 4 / 100 * float(amount);
    ZoomVector = {s, s, s, 1};
}

void T3DDrawer::SetOptimalZoom() {
    const float radius = maxRadius(arrPts);
    // The radius must fit the shorter half side, so the centred face points stay in the picture
    // however the model is turned. A 400 × 300 picture and radius 3 give 0.95 * 150 / 3 = 47.5.
    // Radius 0 would divide by zero, hence the 1.
    FScale = radius == 0 ? 1.0f : 0.95f * float(std::min(halfWidth_, halfHeight_)) / radius;
    ZoomVector = {FScale, FScale, FScale, 1};
}

void T3DDrawer::SetOptimalZoom2() {
    const SingleVector e = arrayExtents(arrPts);
    // A model flat along one axis gets scale 1, which also avoids dividing by zero.
    if (e.x == 0 || e.y == 0 || e.z == 0)
        FScale = 1;
    else
        FScale = 0.95f * std::min(float(width_) / std::max(e.x, e.y), float(height_) / e.z);
    ZoomVector = {FScale, FScale, FScale, 1};
}

float T3DDrawer::SetOptimalZoomHeight() {
    const float radius = maxRadius(arrPts);
    // Looks at the height alone, so in a narrow picture the model may reach past the sides.
    FScale = radius == 0 ? 1.0f : 0.95f * float(halfHeight_) / radius;
    ZoomVector = {FScale, FScale, FScale, 1};
    return FScale;
}

// The order matters: Move and SetOptimalZoom use the half sizes that resizeSurface sets. The shift
// is kept, but a zoom chosen with SetZoom is replaced by the optimal one.
void T3DDrawer::OnResize(int width, int height) {
    resizeSurface(width, height);
    Move(0, 0, 0);
    SetOptimalZoom();
}

// --- Rendering ---------------------------------------------------------------------------------------------------

void T3DDrawer::Draw(QPainter* painter) {
    Render();
    if (painter && !srf.isNull())
        painter->drawImage(0, 0, srf);
}

void T3DDrawer::Render() {
    // Brings the screen points up to date with zoom and shift changes made since the last
    // projection.
    rotateModel(0, 0, 0);
    if (!loaded_ || srf.isNull())
        return;
    // Background: a vertical blend from the end colour (bottom) to the start colour (top).
    for (int r = 0; r < height_; ++r) {
        const auto channel = [&](float end, float start) { return int(end + float(r) * (start - end) / float(height_)); };
        const QRgb colour = qRgb(channel(endColor_.x, startColor_.x), channel(endColor_.y, startColor_.y),
                                 channel(endColor_.z, startColor_.z));
        // r counts from the bottom while scan lines count from the top, hence the flip.
        auto* line = reinterpret_cast<QRgb*>(srf.scanLine(height_ - 1 - r));
        std::fill(line, line + width_, colour);
    }
    // Greater depth is nearer to the viewer, so minus infinity lets the first face at a pixel win.
    std::fill(zBuffer.begin(), zBuffer.end(), -std::numeric_limits<float>::infinity());
    rasterise();
    // Lines come after the faces and take no part in the depth test, so they also show where a
    // face lies in front of them.
    QPainter painter(&srf);
    drawLines(painter);
}

namespace {

// One end of a scan line: screen x, depth and the normal's z.
struct EdgeValue {
    float x = 0, depth = 0, nz = 0;
};

struct Edge {
    EdgeValue value, step;
    // Prepares the walk from one vertex to another over the given number of rows, starting skipped
    // rows in. From x 10 to 30 in 10 rows the step is 2, and with 3 rows skipped the walk begins
    // at 16. No rows means a zero step instead of a division by zero.
    void start(const EdgeValue& from, const EdgeValue& to, int rows, int skipped) {
        step = rows == 0 ? EdgeValue{}
                         : EdgeValue{(to.x - from.x) / float(rows), (to.depth - from.depth) / float(rows),
                                     (to.nz - from.nz) / float(rows)};
        value = {from.x + step.x * float(skipped), from.depth + step.depth * float(skipped),
                 from.nz + step.nz * float(skipped)};
    }
    void advance() {
        value.x += step.x;
        value.depth += step.depth;
        value.nz += step.nz;
    }
};

}  // namespace

void T3DDrawer::rasterise() {
    const int width = width_, height = height_;
    for (const std::array<int, 3>& face : arrIdx) {
        // A face is dropped when the normals at its three corners all point away from the viewer;
        // one corner facing forward keeps it, so faces at the rim of a curved part remain.
        int facing = 0;
        for (int i : face)
            facing += arrNrmG[std::size_t(i)].z >= 0 ? 1 : 0;
        if (facing == 0)
            continue;
        struct Vertex {
            SingleVector p;
            float nz;
        };
        std::array<Vertex, 3> v;
        for (int i = 0; i < 3; ++i)
            v[std::size_t(i)] = {arrPtsG[std::size_t(face[std::size_t(i)])], arrNrmG[std::size_t(face[std::size_t(i)])].z};
        // Three compare-and-swap steps order the corners by y, lowest first; normals travel with
        // their points.
        if (v[0].p.y > v[1].p.y)
            std::swap(v[0], v[1]);
        if (v[1].p.y > v[2].p.y)
            std::swap(v[1], v[2]);
        if (v[0].p.y > v[1].p.y)
            std::swap(v[0], v[1]);
        const int y0 = toPixel(v[0].p.y), y1 = toPixel(v[1].p.y), y2 = toPixel(v[2].p.y);
        if ((y0 < 0 && y2 < 0) || (y0 >= height && y2 >= height))
            continue;
        const int first = std::max(y0, 0);
        const int end = y2 >= height ? height - 1 : y2;
        const auto at = [&](int i) { return EdgeValue{v[std::size_t(i)].p.x, v[std::size_t(i)].p.z, v[std::size_t(i)].nz}; };
        Edge longEdge, shortEdge;
        // The long edge spans the triangle's whole height and the short side changes at the middle
        // corner. With rows -5, -2 and 10, first is 0: the long edge skips 5 of 15 rows, and the
        // short one starts on the upper side with 2 of 12 skipped.
        longEdge.start(at(0), at(2), y2 - y0, first - y0);
        if (first < y1)
            shortEdge.start(at(0), at(1), y1 - y0, first - y0);
        else
            shortEdge.start(at(1), at(2), y2 - y1, first - y1);
        // Row y2 itself is left out, so a triangle lying within a single row paints nothing.
        for (int row = first; row < end; ++row) {
            // At the middle corner the short side moves to the upper edge. If the walk began at
            // this row, it is on that edge already.
            if (row == y1 && row != first)
                shortEdge.start(at(1), at(2), y2 - y1, 0);
            // Copies, because the edges advance before the skip test below; a row that paints
            // nothing must still move them on. Swapping a and b then leaves the edges untouched.
            EdgeValue a = longEdge.value, b = shortEdge.value;
            longEdge.advance();
            shortEdge.advance();
            int xa = toPixel(a.x), xb = toPixel(b.x);
            if (xa > xb) {
                std::swap(xa, xb);
                std::swap(a, b);
            }
            // Equal ends are skipped here, which also keeps span from being 0 in the division
            // below.
            if (xa == xb || xb < 0 || xa >= width)
                continue;
            const float span = float(xb - xa);
            const float depthStep = (b.depth - a.depth) / span, nzStep = (b.nz - a.nz) / span;
            float depth = a.depth, nz = a.nz;
            // Columns left of the picture are jumped over with depth and normal carried along:
            // from xa = -3 three steps are added.
            if (xa < 0) {
                depth += depthStep * float(-xa);
                nz += nzStep * float(-xa);
                xa = 0;
            }
            if (xb >= width)
                xb = width - 2;
            auto* line = reinterpret_cast<QRgb*>(srf.scanLine(height - 1 - row));
            float* z = zBuffer.data() + std::size_t(row) * std::size_t(width);
            for (int column = xa; column < xb; ++column, depth += depthStep, nz += nzStep) {
                // On equal depth the face painted first stays.
                if (depth <= z[column])
                    continue;
                z[column] = depth;
                // 48 is the floor for a surface edge-on or turned away. A normal z of 0.5 adds
                // int(178 * 0.25) = 44, giving 92 with blue at 103; a z of 1 gives 226 and 254, so
                // the channels stay below 256.
                int grey = 48;
                // A normal longer than one lights no more than a unit one.
                if (nz > 0)
                    grey += int(178.0f * std::min(nz * nz, 1.0f));
                line[column] = qRgb(grey, grey, std::min(grey + grey / 8, 255));
            }
        }
    }
}

void T3DDrawer::drawLines(QPainter& painter) {
    if (arrLnIdx.empty())
        return;
    QPen pen(QColor::fromRgb(kLineColor));
    pen.setWidth(1);
    pen.setStyle(Qt::SolidLine);
    painter.setPen(pen);
    const auto canvas = [&](const SingleVector& p) {
        return QPointF(std::nearbyint(p.x), float(height_) - std::nearbyint(p.y));
    };
    std::vector<SingleVector> collected;
    // Polylines are counted in threes over the whole model: numbers 0 and 1 of each three are
    // drawn and number 2 is passed over. An end mark counts even after an empty polyline, so
    // dropping one would change which of the following are drawn.
    int polyline = 0;      // counted from the first
    int firstEntry = -1;   // the first entry of the running polyline
    bool penDown = false;
    QPointF last;
    for (std::size_t e = 0; e < arrLnIdx.size(); ++e) {
        const int entry = arrLnIdx[e];
        const bool drawn = polyline % 3 != 2;
        if (entry < 0) {
            if (entry == -1) {
                if (drawn && firstEntry >= 0) {
                    // The outline of a round feature: where the circle crosses the view plane through its centre.
                    SingleVector c{};
                    int count = 0;
                    // The centre is the mean of the points numbered from the polyline's first
                    // index to its last, in either order, which takes for granted that its points
                    // are numbered consecutively. Entry e - 1 is a point, because firstEntry is
                    // set.
                    const int from = arrLnIdx[std::size_t(firstEntry)], to = arrLnIdx[e - 1];
                    for (int i = std::min(from, to); i <= std::max(from, to); ++i, ++count) {
                        const SingleVector& p = arrLnPtsG[std::size_t(i)];
                        c = {c.x + p.x, c.y + p.y, c.z + p.z, 0};
                    }
                    if (count > 0)
                        c = {c.x / float(count), c.y / float(count), c.z / float(count), 0};
                    for (std::size_t k = std::size_t(firstEntry) + 1; k < e && collected.size() < 4; ++k) {
                        const SingleVector& a = arrLnPtsG[std::size_t(arrLnIdx[k - 1])];
                        const SingleVector& b = arrLnPtsG[std::size_t(arrLnIdx[k])];
                        const SingleVector prev{a.x - c.x, a.y - c.y, a.z - c.z, 0};
                        const SingleVector cur{b.x - c.x, b.y - c.y, b.z - c.z, 0};
                        // Both ends lie on the same side of the centre's depth, so this segment
                        // doesn't cross it.
                        if (prev.z * cur.z > 0)
                            continue;
                        if ((prev.z == 0) != (cur.z == 0)) {
                            const SingleVector& zero = prev.z == 0 ? prev : cur;
                            collected.push_back({zero.x + c.x, zero.y + c.y, zero.z + c.z, 0});
                        } else if (prev.z != 0) {
                            const SingleVector d{cur.x - prev.x, cur.y - prev.y, cur.z - prev.z, 0};
                            const float f = std::fabs(prev.z) / VectorLength(d);
                            collected.push_back({prev.x + d.x * f + c.x, prev.y + d.y * f + c.y, c.z, 0});
                        }
                    }
                    // collected outlives a single polyline: points wait here until there are four,
                    // possibly from two outlines, and then the first is joined to the third and
                    // the second to the fourth.
                    if (collected.size() >= 4) {
                        painter.drawLine(canvas(collected[0]), canvas(collected[2]));
                        painter.drawLine(canvas(collected[1]), canvas(collected[3]));
                        collected.clear();
                    }
                }
                ++polyline;
                firstEntry = -1;
                penDown = false;
            }
            continue;
        }
        if (firstEntry < 0)
            firstEntry = int(e);
        if (!drawn)
            continue;
        const QPointF point = canvas(arrLnPtsG[std::size_t(entry)]);
        // The first point of a polyline just sets the start; without penDown a line would run over
        // from the previous polyline.
        if (penDown)
            painter.drawLine(last, point);
        last = point;
        penDown = true;
    }
}

}  // namespace quillon
