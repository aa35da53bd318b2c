// The model preview's renderer on a 20,000-triangle model redrawn at 400 x 400 (a turn and a draw a frame, as a
// drag does), and beside it the same model drawn through Qt OpenGL into an offscreen framebuffer (Mesa's
// llvmpipe on a machine without a graphics card; run under Xvfb). Goal: 16 ms a frame.

#include "quillon/ui/Drawer3D.h"

#include <QGuiApplication>
#include <QMatrix4x4>
#include <QOffscreenSurface>
#include <QOpenGLBuffer>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

constexpr int kSize = 400;
constexpr int kRings = 100;
constexpr int kSegments = 100;  // 100 x 100 quads: 20,000 triangles

// Six floats without gaps, 24 bytes: the OpenGL benchmark uploads the array as it is and finds the
// normal after the first three floats.
struct Vertex {
    float x, y, z, nx, ny, nz;
};

// A sphere of 20,000 triangles, every corner with its own point and normal (as the parts server writes it).
std::vector<Vertex> sphere() {
    std::vector<Vertex> corners;
    // Ring 0 is the pole at z = 20 and ring 100 the opposite one. The normal is the unit direction
    // from the centre, and the point is that direction times the radius of 20. Segment 100 lands
    // on the angle of segment 0 again, which closes the seam without a wrap of the index.
    const auto at = [](int ring, int segment) {
        const double theta = std::numbers::pi * ring / kRings, phi = 2 * std::numbers::pi * segment / kSegments;
        const float nx = float(std::sin(theta) * std::cos(phi)), ny = float(std::sin(theta) * std::sin(phi)),
                    nz = float(std::cos(theta));
        return Vertex{nx * 20, ny * 20, nz * 20, nx, ny, nz};
    };
    for (int r = 0; r < kRings; ++r)
        for (int s = 0; s < kSegments; ++s) {
            const Vertex a = at(r, s), b = at(r + 1, s), c = at(r + 1, s + 1), d = at(r, s + 1);
            // Each quad is split along its diagonal a-c, which makes 100 x 100 x 6 = 60,000
            // corners. At the poles two corners of a quad coincide, so 200 of the 20,000 triangles
            // have no area but still count.
            for (const Vertex& v : {a, b, c, a, c, d})
                corners.push_back(v);
        }
    return corners;
}

// Points and normals are written in the same order, one pair for each corner, so a single index
// serves both.
QByteArray vrmlOf(const std::vector<Vertex>& corners) {
    QByteArray out = "#VRML V2.0 utf8\nShape {\ngeometry IndexedFaceSet {\ncoord Coordinate {\npoint [\n";
    for (const Vertex& v : corners)
        out += QByteArray::number(v.x) + ' ' + QByteArray::number(v.y) + ' ' + QByteArray::number(v.z) + ",\n";
    out += "]\n}\nnormal Normal {\nvector [\n";
    for (const Vertex& v : corners)
        out += QByteArray::number(v.nx) + ' ' + QByteArray::number(v.ny) + ' ' + QByteArray::number(v.nz) + ",\n";
    out += "]\n}\ncoordIndex [\n";
    // No corner is shared, so the indexes simply count up: 0, 1, 2, then 3, 4, 5, with -1 ending
    // each face.
    for (std::size_t i = 0; i < corners.size(); i += 3)
        out += QByteArray::number(qulonglong(i)) + ", " + QByteArray::number(qulonglong(i + 1)) + ", " +
               QByteArray::number(qulonglong(i + 2)) + ", -1,\n";
    out += "]\n}\n}\n";
    return out;
}

// Generating, parsing and placing the model happen before the loop, so the measured time holds
// only the turn and the draw.
void BM_PreviewRedraw20000Triangles(benchmark::State& state) {
    quillon::T3DDrawer drawer;
    drawer.LoadVRML(vrmlOf(sphere()), QStringLiteral("PART:SPHERE[]"), kSize, kSize);
    drawer.Centralize();
    drawer.SetZoom(25);
    for (auto _ : state) {
        drawer.RotateY(0.02f);
        drawer.Draw();
        // Using the pixels' address keeps the compiler from dropping the drawing as unused work.
        benchmark::DoNotOptimize(drawer.Image().constBits());
    }
    state.counters["triangles"] = drawer.TriangleCount();
}
BENCHMARK(BM_PreviewRedraw20000Triangles)->Unit(benchmark::kMillisecond);

// The argument count and array are static because QGuiApplication keeps referring to them for its
// whole life. Repeated calls return the one application, since a process may have only one.
QGuiApplication& application() {
    static int argc = 1;
    static char name[] = "quillon_preview_bench";
    static char* argv[] = {name, nullptr};
    // Kept to the end of the process: the platform plug-in outlives the benchmarks' static objects.
    static auto* app = new QGuiApplication(argc, argv);
    return *app;
}

void BM_PreviewRedraw20000Triangles_OpenGL(benchmark::State& state) {
    // The application must exist before the surface and the context are created.
    application();
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!context.create() || !context.makeCurrent(&surface)) {
        state.SkipWithError("no OpenGL context (run under Xvfb with Mesa)");
        return;
    }
    // The depth attachment is what the depth test works on; without it triangles of the far side
    // could cover the near ones.
    QOpenGLFramebufferObject frame(kSize, kSize, QOpenGLFramebufferObject::Depth);
    frame.bind();
    QOpenGLFunctions* gl = context.functions();
    QOpenGLShaderProgram program;
    // The normal is given a w of 0, so a translation in the matrix could not shift it, while the
    // point has 1.
    program.addShaderFromSourceCode(QOpenGLShader::Vertex,
                                    "attribute vec3 position; attribute vec3 normal; uniform mat4 matrix;"
                                    "varying float light; void main() { vec4 n = matrix * vec4(normal, 0.0);"
                                    "light = max(n.z, 0.0); gl_Position = matrix * vec4(position, 1.0); }");
    program.addShaderFromSourceCode(QOpenGLShader::Fragment,
                                    "varying float light; void main() { float g = (48.0 + 178.0 * light * light) / 255.0;"
                                    "gl_FragColor = vec4(g, g, g * 1.125, 1.0); }");
    if (!program.link()) {
        state.SkipWithError("the shaders did not link");
        return;
    }
    const std::vector<Vertex> corners = sphere();
    QOpenGLBuffer buffer;
    buffer.create();
    buffer.bind();
    // 60,000 corners of 24 bytes, 1,440,000 bytes in all, are uploaded once, so the loop does not
    // time the transfer.
    buffer.allocate(corners.data(), int(corners.size() * sizeof(Vertex)));
    program.bind();
    program.enableAttributeArray("position");
    program.enableAttributeArray("normal");
    // The attribute pointers refer to the buffer bound at this moment, so the buffer has to be
    // bound before these calls.
    program.setAttributeBuffer("position", GL_FLOAT, 0, 3, sizeof(Vertex));
    program.setAttributeBuffer("normal", GL_FLOAT, 3 * sizeof(float), 3, sizeof(Vertex));
    gl->glViewport(0, 0, kSize, kSize);
    gl->glEnable(GL_DEPTH_TEST);
    float angle = 0;
    for (auto _ : state) {
        // 1.15 degrees is about 0.02 radians, the figure the other benchmark passes to RotateY.
        angle += 1.15f;
        QMatrix4x4 matrix;
        // The view is 42 units wide, so the sphere of 40 covers about 381 of the 400 pixels. The
        // rotation is multiplied in after the projection and therefore acts on the points first.
        matrix.ortho(-21, 21, -21, 21, -50, 50);
        matrix.rotate(angle, 0, 1, 0);
        program.setUniformValue("matrix", matrix);
        gl->glClearColor(0, 0, 0, 1);
        // The depths go too: those left from the last frame would reject parts of the new one.
        gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl->glDrawArrays(GL_TRIANGLES, 0, GLsizei(corners.size()));
        // Waits until the frame is really drawn; without it the loop could time little more than
        // the queueing of commands.
        gl->glFinish();
    }
    // The renderer's name in the report tells a software run from one on a graphics card.
    state.SetLabel(reinterpret_cast<const char*>(gl->glGetString(GL_RENDERER)));
    frame.release();
    context.doneCurrent();
}
BENCHMARK(BM_PreviewRedraw20000Triangles_OpenGL)->Unit(benchmark::kMillisecond);

}  // namespace
