// The raster back end beside what a user would otherwise use: the 24 system curve styles drawn 100
// times as lines of 100 mm through the raster tool, beside QPainter drawing the same lines with
// dashed pens of the same dashes (goal: within 2x); a 4000 × 3000 24-bit BMP file read as a bitmap,
// beside Qt's image reader (goal: within 1.5x).
#include <benchmark/benchmark.h>

#include <QPainter>
#include <QTemporaryDir>
#include <memory>

#include "ornil2/base/options/SystemVariables.h"
#include "ornil2/base/options/tests/ProgramWorld.h"
#include "ornil2/drawing/CurvePainters.h"
#include "ornil2/drawing/gdi/Dib.h"
#include "ornil2/drawing/styles/CurveStylesBank.h"
#include "outside/vantrel/RasterDraw.h"
#include "outside/vantrel/RecordingDraw.h"

namespace {

using namespace ornil2;
namespace qt = outside::quetra;

// At 96 dots per inch a millimetre is about 3.78 pixels, so a line of 100 mm is 377.95 pixels; cut
// to 377 and with two margins of 16 the image is 409 pixels wide, and 24 rows of 16 make it 416
// high.
constexpr double kPixelsPerMm = 96 / 25.4;
constexpr int kRow = 16, kMargin = 16, kTimes = 100;

struct World : testing::ProgramWorld {
    World() : ProgramWorld(u"bench") { SyVars::SetVars(SetScreenVars, nullptr); }
};

// Built on the first call and kept until the program ends. A benchmark calls it before it touches
// the style bank, since penOf does not do so itself.
World& world() {
    static World w;
    return w;
}

// Null when the bank's style is not a GrCurveStyle, so callers need a fallback: one leaves the
// tool's pen as it was, the other takes colour 0 and width 1.
const GrPen* penOf(unsigned short n) {
    const auto* style = dynamic_cast<const GrCurveStyle*>(
        &GetGrCurveStylesBank().GetCurveStyle(WsStyleId(n, WsStyleId::SystemStyle)));
    return style ? &style->GetPen() : nullptr;
}

void BM_SystemStylesThroughRasterTool(benchmark::State& state) {
    world();
    // Declared before the context that selects it, so that it is destroyed after it.
    std::unique_ptr<BitmapObject> bitmap(CreateColorBitmap(int(100 * kPixelsPerMm) + 2 * kMargin, 24 * kRow + 2 * kMargin));
    GDC dc(RasterDevice::CreateCompatible(nullptr), true);
    dc.SelectObject(bitmap.get());
    outside::vantrel::RasterDraw tool(kPixelsPerMm, true, kMargin, kMargin);
    tool.SetDrawDC(&dc, false, 0xFFFFFF);
    tool.InitTool();
    for (auto _ : state) {
        for (int k = 0; k < kTimes; ++k)
            for (unsigned short n = 0; n < 24; ++n) {
                // The pen lookup lies inside the timed loop, whereas the QPainter counterpart
                // prepares its pens beforehand.
                if (const GrPen* pen = penOf(n)) tool.WantObjectPen(*pen);
                // The middle of the row in negative millimetres: row 0 gives -8 / 3.78 = -2.12,
                // the counterpart of pixel row 16 + 8 = 24 in the QPainter benchmark.
                const double y = -(n * kRow + kRow / 2) / kPixelsPerMm;
                CurvePainters::PutGeoLineSeg(tool, WsStyleId(n, WsStyleId::SystemStyle), qt::QgLineSegment({0, y}, {100, y}), 0);
            }
    }
    tool.SetDrawDC(nullptr, false, 0);
}
BENCHMARK(BM_SystemStylesThroughRasterTool)->Unit(benchmark::kMillisecond);

void BM_SystemStylesThroughRasterTool_QPainter(benchmark::State& state) {
    world();
    // Each style's dashes along its line, as QPainter's custom dash pattern in pixels of a 1-pixel pen.
    struct Line {
        QPen pen;
        int y;
    };
    std::vector<Line> lines;
    outside::vantrel::RecordingDraw recorder(kPixelsPerMm, false);
    recorder.InitTool();
    for (unsigned short n = 0; n < 24; ++n) {
        // One recorder serves all the styles, so the previous style's moves must go before the
        // next is measured.
        recorder.moves.clear();
        CurvePainters::PutGeoLineSeg(recorder, WsStyleId(n, WsStyleId::SystemStyle), qt::QgLineSegment({0, 0}, {100, 0}), 0);
        const GrPen* p = penOf(n);
        QPen pen(QColor(ToQRgb(p ? p->color : 0)));
        // At least 1, because the dash lengths below are divided by this width.
        pen.setWidth(p ? std::max<int>(1, p->width) : 1);
        // QPen's default square cap would lengthen each dash by half the pen width at both ends
        // and narrow the gaps.
        pen.setCapStyle(Qt::FlatCap);
        // On and off lengths in pen widths; a line that starts with a gap starts with an empty dash.
        QList<qreal> dashes;
        const auto runs = recorder.DashesAlongX();
        if (!runs.empty() && runs.front().first > 0) dashes << 0 << runs.front().first / pen.widthF();
        for (std::size_t i = 0; i < runs.size(); ++i) {
            dashes << (runs[i].second - runs[i].first) / pen.widthF();
            // The last dash gets a gap of one pixel, as Qt expects an even number of entries. Runs
            // 0–8 and 11–12 with a pen 2 wide give 4, 1.5, 0.5, 0.5.
            dashes << (i + 1 < runs.size() ? runs[i + 1].first - runs[i].second : 1.0) / pen.widthF();
        }
        // With one run or none the pen stays solid.
        if (runs.size() > 1) pen.setDashPattern(dashes);
        lines.push_back({pen, kMargin + n * kRow + kRow / 2});
    }
    QImage image(int(100 * kPixelsPerMm) + 2 * kMargin, 24 * kRow + 2 * kMargin, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        for (int k = 0; k < kTimes; ++k)
            for (const Line& l : lines) {
                painter.setPen(l.pen);
                painter.drawLine(QPointF(kMargin, l.y), QPointF(kMargin + 100 * kPixelsPerMm, l.y));
            }
    }
}
BENCHMARK(BM_SystemStylesThroughRasterTool_QPainter)->Unit(benchmark::kMillisecond);

const QString& bigBmp() {
    static QTemporaryDir dir;
    // Written once, before either reader's timed loop starts; the static directory removes the
    // file when the program ends.
    static const QString path = [] {
        const QString p = dir.filePath("big.bmp");
        QImage image(4000, 3000, QImage::Format_RGB32);
        // The colours change from pixel to pixel: (300, 5) gets red 44, green 5 and blue 41.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF));
        ItDib(*TDib::FromImage(image)).WriteFile(p);
        return p;
    }();
    return path;
}

void BM_ReadBmp4000x3000(benchmark::State& state) {
    const QString& path = bigBmp();
    for (auto _ : state) {
        // A new object each round, so its allocation and release are timed too, as with the QImage
        // below.
        ItDib dib;
        if (!dib.ReadFile(path)) state.SkipWithError("not read");
        benchmark::DoNotOptimize(dib.GetBits());
    }
}
BENCHMARK(BM_ReadBmp4000x3000)->Unit(benchmark::kMillisecond);

void BM_ReadBmp4000x3000_QImage(benchmark::State& state) {
    const QString& path = bigBmp();
    for (auto _ : state) {
        QImage image(path);
        if (image.isNull()) state.SkipWithError("not read");
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ReadBmp4000x3000_QImage)->Unit(benchmark::kMillisecond);

} // namespace
