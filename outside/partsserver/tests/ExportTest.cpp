// A part's files as other programs read them: the STEP and IGES files read back by OpenCascade's own readers,
// the STL and VRML files as one closed mesh, the drawings as pictures of each part's own shape; a format nothing
// here writes is refused.

#include "outside/partsserver/tests/ServerFixture.h"

#include "outside/partsserver/Drawing.h"
#include "outside/partsserver/Geometry.h"
#include "outside/partsserver/MethodFiles.h"
#include "outside/partsserver/Requests.h"
#include "platform/bus/Error.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <IGESControl_Reader.hxx>
#include <STEPControl_Reader.hxx>
#include <TopAbs_ShapeEnum.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS_Shape.hxx>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>

namespace outside::partsserver::testing {
namespace {

namespace bo = outside::bosimple;

// Names one typo-size by its class code and key values, each value paired with its column number.
// The keys may be incomplete: the bolt below gives 1 and 3 and leaves 2 out.
struct PartCase {
    const char* oid;
    std::vector<std::pair<int, QString>> keys;
};
// A bolt, a nut and a washer.
std::vector<PartCase> ThreeParts() {
    return {{"CLS_BOLT_ISO4014", {{1, QStringLiteral("10")}, {3, QStringLiteral("50")}}},
            {"CLS_NUT_ISO4032", {{1, QStringLiteral("10")}}},
            {"CLS_WASHER_ISO7089", {{1, QStringLiteral("10")}}}};
}
const PartClass& ClassOf(const PartCase& c) { return *ShippedCatalog().findClass(QLatin1String(c.oid)); }
Typesize TypesizeOf(const PartCase& c) {
    KeyValues keys;
    for (const auto& [index, value] : c.keys) keys[index] = value;
    return FindTypesize(ClassOf(c), keys);
}
// A refused format shows as empty bytes plus a text in error. When the pointer is given, it is
// overwritten on success too.
QByteArray Bytes(const PartCase& c, const char* format, QString* error = nullptr) {
    QString refusal;
    const QByteArray bytes = MethodFileBytes(ClassOf(c), TypesizeOf(c), QLatin1String(format), &refusal);
    if (error) *error = refusal;
    return bytes;
}

struct ReadBack {
    int solids = 0;
    int shells = 0;
    std::array<double, 6> box{};  // x0 y0 z0 x1 y1 z1
};
// The bytes go through a temporary folder that disappears on return, as the readers are given a
// path. The format serves both as file extension and as choice of reader: step selects the STEP
// reader, any other text the IGES one.
ReadBack Read(const QByteArray& bytes, const char* format) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("part.") + QLatin1String(format));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing flushes what QFile still buffers; without it the reader could see a cut-off file.
    file.close();
    TopoDS_Shape shape;
    if (QLatin1String(format) == QLatin1String("step")) {
        STEPControl_Reader reader;
        EXPECT_EQ(reader.ReadFile(QFile::encodeName(path).constData()), IFSelect_RetDone);
        // ReadFile loads the file's entities, but they become shapes in TransferRoots, so OneShape
        // has to come after it.
        reader.TransferRoots();
        shape = reader.OneShape();
    } else {
        IGESControl_Reader reader;
        EXPECT_EQ(reader.ReadFile(QFile::encodeName(path).constData()), IFSelect_RetDone);
        reader.TransferRoots();
        shape = reader.OneShape();
    }
    ReadBack read;
    if (shape.IsNull()) return read;
    // The explorer descends into solids, so a solid adds its shells to the second count as well.
    // Shells are counted on their own because surfaces may come back from IGES without a solid
    // around them.
    for (TopExp_Explorer e(shape, TopAbs_SOLID); e.More(); e.Next()) ++read.solids;
    for (TopExp_Explorer e(shape, TopAbs_SHELL); e.More(); e.Next()) ++read.shells;
    Bnd_Box box;
    // The two false flags ask for a box from the exact geometry, with neither triangulation nor
    // shape tolerance widening it. The 0.01 comparison in the test depends on that.
    BRepBndLib::AddOptimal(shape, box, false, false);
    box.Get(read.box[0], read.box[1], read.box[2], read.box[3], read.box[4], read.box[5]);
    return read;
}

TEST(PartsExport, StepAndIgesReadBackAsSolidsWithThePartsBoundingBox) {
    for (const PartCase& c : ThreeParts()) {
        SCOPED_TRACE(c.oid);
        const Box expected = BoundingBox(PartSolids(ClassOf(c), TypesizeOf(c)));
        for (const char* format : {"STEP", "IGES"}) {
            SCOPED_TRACE(format);
            QString error;
            const QByteArray bytes = Bytes(c, format, &error);
            ASSERT_FALSE(bytes.isEmpty()) << error.toStdString();
            // Going through std::string compares the characters; two const char pointers would be
            // compared by address.
            const ReadBack read = Read(bytes, format == std::string("STEP") ? "step" : "igs");
            EXPECT_GE(read.solids + read.shells, 1);
            const std::array<double, 6> want{expected.x0, expected.y0, expected.z0, expected.x1, expected.y1, expected.z1};
            for (int i = 0; i < 6; ++i) EXPECT_NEAR(read.box[size_t(i)], want[size_t(i)], 0.01) << "coordinate " << i;
        }
    }
    // The header names the format's own schema: a file of the kind another program expects.
    EXPECT_TRUE(Bytes(ThreeParts()[0], "STEP").startsWith("ISO-10303-21;"));
    EXPECT_TRUE(Bytes(ThreeParts()[0], "STEP").contains("AUTOMOTIVE_DESIGN"));
}

using Triangle = std::array<std::array<QByteArray, 3>, 3>;

// Keeps each coordinate as the text the file holds, so two files compare equal only when they
// print the same digits. A multiset ignores facet order yet keeps repeated facets; the order of
// corners within a facet still counts.
std::multiset<Triangle> StlTriangles(const QByteArray& stl) {
    std::multiset<Triangle> triangles;
    Triangle t;
    int corner = 0;
    for (const QByteArray& raw : stl.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (!line.startsWith("vertex ")) continue;
        // Seven characters are the keyword and its space: "vertex 1 0 2.5" leaves 1, 0 and 2.5. A
        // missing number becomes empty text instead of an index out of range.
        const QList<QByteArray> p = line.mid(7).split(' ');
        t[size_t(corner++)] = {p.value(0), p.value(1), p.value(2)};
        if (corner == 3) {
            triangles.insert(t);
            corner = 0;
        }
    }
    return triangles;
}

// Walks the lines while remembering which list it is in. Faces refer to points by position,
// counted over the whole file, so this reader suits a model with one point list.
std::multiset<Triangle> VrmlTriangles(const QByteArray& vrml) {
    std::vector<std::array<QByteArray, 3>> points;
    std::multiset<Triangle> triangles;
    enum { None, Points, Faces } list = None;
    for (const QByteArray& raw : vrml.split('\n')) {
        const QByteArray line = raw.trimmed();
        // Normals sit in a list of their own that opens with "vector [". Leaving the current list
        // there and at a closing bracket keeps their numbers out of the points.
        if (line == "point [") list = Points;
        else if (line == "coordIndex [") list = Faces;
        else if (line.startsWith(']') || line == "vector [") list = None;
        else if (list == Points) {
            // The last character of a point line is its separator and is cut off: "1 0 2.5,"
            // becomes 1, 0 and 2.5.
            const QList<QByteArray> p = line.chopped(1).split(' ');
            points.push_back({p.value(0), p.value(1), p.value(2)});
        } else if (list == Faces) {
            // The first three indexes make the triangle and the rest of the line is ignored, such
            // as the -1 that ends a face in VRML.
            const QList<QByteArray> f = line.split(',');
            triangles.insert({points[size_t(f[0].trimmed().toInt())], points[size_t(f[1].trimmed().toInt())],
                              points[size_t(f[2].trimmed().toInt())]});
        }
    }
    return triangles;
}

// Every edge of a closed mesh is shared by two faces that run along it in opposite directions.
int OpenEdges(const std::multiset<Triangle>& triangles) {
    // Counts directed edges. A lone triangle ABC gives AB, BC and CA with no reverse, so the
    // result is 3. If AB occurs twice and BA once, both entries count as open. Points are matched
    // by text, so one corner printed in two ways would open its edges.
    std::map<std::pair<std::array<QByteArray, 3>, std::array<QByteArray, 3>>, int> edges;
    for (const Triangle& t : triangles)
        for (int i = 0; i < 3; ++i) ++edges[{t[size_t(i)], t[size_t((i + 1) % 3)]}];
    int open = 0;
    for (const auto& [edge, count] : edges)
        if (edges.count({edge.second, edge.first}) == 0 || edges.at({edge.second, edge.first}) != count) ++open;
    return open;
}

TEST(PartsExport, StlAndVrmlHoldTheSameClosedMesh) {
    for (const PartCase& c : ThreeParts()) {
        SCOPED_TRACE(c.oid);
        const QByteArray stl = Bytes(c, "STL");
        ASSERT_TRUE(stl.startsWith("solid ")) << stl.left(80).toStdString();
        EXPECT_TRUE(stl.trimmed().endsWith(stl.split('\n').front().replace("solid ", "endsolid ")));
        const std::multiset<Triangle> fromStl = StlTriangles(stl);
        // Two empty sets would be equal and have no open edges, so the size is checked before the
        // comparisons.
        EXPECT_GT(fromStl.size(), 20u);
        EXPECT_EQ(fromStl, VrmlTriangles(Bytes(c, "WRL")));
        EXPECT_EQ(OpenEdges(fromStl), 0);
        EXPECT_EQ(ReadVrmlSolid(Bytes(c, "WRL")).openEdges, 0);
    }
}

TEST(PartsExport, EachPartsDrawingIsItsOwn) {
    std::vector<QImage> pictures;
    for (const PartCase& c : ThreeParts()) {
        SCOPED_TRACE(c.oid);
        const QByteArray gif = Bytes(c, "PREVGIF");
        ASSERT_TRUE(gif.startsWith("GIF89a"));
        QImage picture;
        ASSERT_TRUE(picture.loadFromData(gif, "GIF"));
        EXPECT_EQ(picture.size(), kPreviewSize);
        // Something is drawn, and the drawing is no filled box.
        int black = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) black += qGray(picture.pixel(x, y)) < 128;
        EXPECT_GT(black, 100);
        EXPECT_LT(black, picture.width() * picture.height() / 4);
        // With one pixel format for all three, the comparisons below look at colours and do not
        // depend on the palette each GIF brought along.
        pictures.push_back(picture.convertToFormat(QImage::Format_RGB32));
        const QByteArray dxf = Bytes(c, "DXF");
        EXPECT_TRUE(dxf.contains("\nLINE\n") || dxf.contains("\nCIRCLE\n"));
        EXPECT_TRUE(dxf.trimmed().endsWith("EOF"));
        // Data that fails to decode gives a null image of size 0 by 0, so this checks decoding and
        // size together.
        for (const char* format : {"BMP", "PNG", "JPG"}) EXPECT_TRUE(QImage::fromData(Bytes(c, format)).size() == kPreviewSize) << format;
    }
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_NE(pictures[0], pictures[2]);
    EXPECT_NE(pictures[1], pictures[2]);
}

// The columns of a drawing's views, told apart by the white between them, and the rows each view reaches.
struct View {
    int left = 0, right = 0, top = 0, bottom = 0;
};
// Scans column by column, and a column without black ends the current view. Black in columns 10 to
// 40 and again in 60 to 90 gives two views; a blank column inside a view would split it.
std::vector<View> ViewsOf(const QImage& picture) {
    const auto black = [&](int x, int y) { return qGray(picture.pixel(x, y)) < 128; };
    std::vector<View> views;
    bool inView = false;
    for (int x = 0; x < picture.width(); ++x) {
        int top = -1, bottom = -1;
        for (int y = 0; y < picture.height(); ++y)
            if (black(x, y)) {
                if (top < 0) top = y;
                bottom = y;
            }
        if (top < 0) {
            inView = false;
            continue;
        }
        if (!inView) views.push_back({x, x, top, bottom});
        // Taken after the push_back above, which may move the vector's elements.
        View& view = views.back();
        view.right = x;
        view.top = std::min(view.top, top);
        view.bottom = std::max(view.bottom, bottom);
        inView = true;
    }
    return views;
}

// The drawing the client shows ("PREVGIF") is a projection: the side view and the view from the end reach equally far
// across the axis (a hexagon's corners in both, not its corners in one and its flats in the other), and each view's
// halves either side of the axis are drawn alike, a face edge solid on both sides, the hole's hidden edges dashed on
// both.
TEST(PartsExport, TheSideAndEndViewsAgreeAsAProjectionAndTheirHalvesAreDrawnAlike) {
    for (const PartCase& c : std::vector<PartCase>{{"CLS_NUT_GOST5915", {{1, QStringLiteral("6")}}},
                                                   {"CLS_NUT_ISO4032", {{1, QStringLiteral("10")}}},
                                                   {"CLS_BOLT_ISO4014", {{1, QStringLiteral("10")}, {3, QStringLiteral("50")}}},
                                                   {"CLS_WASHER_ISO7089", {{1, QStringLiteral("10")}}}}) {
        SCOPED_TRACE(c.oid);
        QImage picture;
        ASSERT_TRUE(picture.loadFromData(Bytes(c, "PREVGIF"), "GIF"));
        picture = picture.convertToFormat(QImage::Format_RGB32);
        const std::vector<View> views = ViewsOf(picture);
        ASSERT_EQ(views.size(), 2u);
        const View& side = views[0];
        const View& end = views[1];
        EXPECT_EQ(side.bottom - side.top, end.bottom - end.top) << "side " << side.top << ".." << side.bottom << ", end "
                                                                << end.top << ".." << end.bottom;
        // The sum of top and bottom is twice the middle row, which compares the axes without
        // rounding: rows 20 to 80 and 30 to 70 both give 100.
        EXPECT_EQ(side.top + side.bottom, end.top + end.bottom) << "the views share their axis";
        // Row top + i is held against row bottom - i until they meet. Rows 10 to 14 pair 10 with
        // 14 and 11 with 13, and the middle row 12 has no partner. The assertion ends the test at
        // the first difference.
        for (const View& view : views)
            for (int i = 0; view.top + i < view.bottom - i; ++i)
                for (int x = view.left; x <= view.right; ++x)
                    ASSERT_EQ(picture.pixel(x, view.top + i), picture.pixel(x, view.bottom - i))
                        << "column " << x << ", rows " << view.top + i << " and " << view.bottom - i;
    }
}

// A format no writer here makes is refused by the server with a clear message; no file is left in the cache.
TEST(PartsExport, AFormatNothingWritesIsRefusedNeverStoodIn) {
    QTemporaryDir storage;
    auto state = std::make_shared<ServerState>(DataFolder(), storage.path());
    auto server = std::make_shared<PartsServer>(state);
    for (const char* format : {"XT", "SAT", "WMF"}) {
        SCOPED_TRACE(format);
        QString error;
        EXPECT_TRUE(Bytes(ThreeParts()[0], format, &error).isEmpty());
        EXPECT_TRUE(error.contains(QStringLiteral("не поддерживается"))) << error.toStdString();
        RequestBuilder builder(server, QStringLiteral("GetMethod"));
        builder.attribute(QStringLiteral("objectCode"), QStringLiteral("CLS_BOLT_GOST7798"));
        builder.attribute(QStringLiteral("MethodCode"), QStringLiteral("M3D_CLS_BOLT_GOST7798"));
        builder.attribute(QStringLiteral("FORMAT"), QString::fromLatin1(format));
        builder.keyArguments({{QStringLiteral("1"), QStringLiteral("8")}, {QStringLiteral("3"), QStringLiteral("40")}});
        try {
            builder.execute();
            ADD_FAILURE() << "answered";
        } catch (const bus::Error& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("не поддерживается"))) << e.message().toStdString();
        }
    }
    // A missing folder lists no files either, so this holds whether or not the refused requests
    // created it.
    EXPECT_TRUE(QDir(storage.filePath(QStringLiteral("Cash_Models"))).entryList(QDir::Files).isEmpty());
}

}  // namespace
}  // namespace outside::partsserver::testing
