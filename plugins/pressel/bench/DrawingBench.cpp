// One drag step of the check road's drawing (three test values, the band restored, the test layer drawn
// and combined) beside a plain copy of the 152-pixel band: the step runs on every mouse move. Goal:
// under 5 ms.
#include "plugins/pressel/PresselPlugin.h"
#include "plugins/pressel/VerifyCalcLogic.h"
#include "plugins/pressel/VisualVerifyLogic.h"
#include "plugins/spring/SpringDrawing.h"
#include "plugins/spring/SpringPlugin.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

using namespace plugins;
using namespace plugins::pressel;
using namespace plugins::spring;

QApplication& benchApplication() {
    static int argc = 1;
    static char name[] = "pressel_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static QApplication application(argc, argv);
    return application;
}

struct CheckedSpring {
    CheckedSpring()
        : plugin(PresselDefinition(), nullptr),
          core(SpringTableAccess{[](int n) { return QStringLiteral(PRESSEL_TABLES_DIR "/") + SpringTableName(n); }, {}}) {
        benchApplication();
        VerifyCalcLogic check(core, plugin);
        // Category 3 takes its stress from the class: the shipped diameter table is all the check reads.
        check.FieldChanged(ProjectField::Type, QStringLiteral("3"));
        if (check.ClickOk() != CheckClick::Checked) {
            throw std::runtime_error("the check failed");
        }
    }
    SpringPlugin plugin;
    CompressionCore core;
};

void BM_DragStep(benchmark::State& state) {
    CheckedSpring spring;
    VisualVerifyLogic drawing(spring.core, spring.plugin);
    drawing.Activate();
    const int from = drawing.Layout().x0 + drawing.L3Pixels();
    const int to = drawing.Layout().RightEnd() - 1;
    int x = from;
    for (auto _ : state) {
        x = x >= to ? from : x + 1;
        drawing.DragTo(x);
        benchmark::DoNotOptimize(drawing.Band().constBits());
    }
}

void BM_PlainBandCopy(benchmark::State& state) {
    CheckedSpring spring;
    VisualVerifyLogic drawing(spring.core, spring.plugin);
    drawing.Activate();
    QImage band = drawing.Band();
    for (auto _ : state) {
        CopyTopBand(band, drawing.StaticPicture());
        benchmark::DoNotOptimize(band.constBits());
    }
}

BENCHMARK(BM_DragStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainBandCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
