// Resolving 10,000 stored names in 100 folders with the file search cache on, beside a hand-written
// loop of one stat per name. With the cache each (kind, name) is tested on disk once, so the first pass
// costs about what the loop costs and later passes are answered from memory.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "ornil2/base/Runtime.h"
#include "ornil2/documents/FileSearchCache.h"
#include "ornil2/documents/SmartFileName.h"

namespace {

struct Files {
    QTemporaryDir dir;
    std::vector<std::u16string> names;
    std::vector<QByteArray> native;
    Files() {
        for (int folder = 0; folder < 100; ++folder) {
            const QString path = dir.filePath(QStringLiteral("folder%1").arg(folder));
            QDir().mkpath(path);
            for (int file = 0; file < 100; ++file) {
                const QString name = path + QStringLiteral("/part%1.lib").arg(file);
                QFile f(name);
                f.open(QIODevice::WriteOnly);
                names.push_back(name.toStdU16String());
                native.push_back(QFile::encodeName(name));
            }
        }
    }
};

Files& files() {
    static Files f;
    return f;
}

void BM_StatLoop(benchmark::State& state) {
    for (auto _ : state) {
        int found = 0;
        struct stat st {};
        for (const QByteArray& name : files().native) found += ::stat(name.constData(), &st) == 0;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_StatLoop)->Unit(benchmark::kMillisecond);

void BM_SmartNamesWithCache(benchmark::State& state) {
    for (auto _ : state) {
        ornil2::SetMultiCache(1);
        int found = 0;
        for (const std::u16string& name : files().names) {
            ornil2::OpSmartFileName smart(u"12", false);
            smart.SetSmartFileName(name.c_str(), false);
            found += smart.CheckSmartFileName();
        }
        ornil2::SetMultiCache(0);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_SmartNamesWithCache)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ornil2::init();
    files();  // the 10,000 files are made before any timing
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    ornil2::shutdown();
    return 0;
}
