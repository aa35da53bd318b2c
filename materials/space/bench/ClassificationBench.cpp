// The classification engine beside the same library calls made by hand: the 10,000 leaves of one node of the
// stand-in classification library listed and read (code, designation, class id). The engine adds the object
// layer: the rows of the keys (one statement a block of 250 keys), an object a leaf, its members.

#include "materials/model/BusinessClasses.h"
#include "materials/model/BusinessModel.h"
#include "materials/space/CatalogPersistence.h"
#include "materials/space/ClassificationEngine.h"
#include "materials/space/ObjectSpace.h"
#include "materials/sql/CatalogDatabase.h"

#include "platform/testing/PairedRows.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace {

using namespace materials;

constexpr int kLeaves = 10000;

// The library's data (one node of 10,000 leaves) and a SQLite catalog that registers the library.
struct ClassifierBench {
    QTemporaryDir dir;
    QString connection;
    ClassifierBench() {
        QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<classifier name=\"bench\">\n<nodes>"
                                     "<node key=\"N1\" name=\"Листы\"/></nodes>\n<leaves>\n");
        for (int i = 0; i < kLeaves; ++i)
            xml += QStringLiteral("<leaf key=\"L%1\" parent=\"N1\" code=\"C%1\" designation=\"Лист %1\" classId=\"MATERIAL\"/>\n").arg(i);
        xml += QStringLiteral("</leaves>\n</classifier>\n");
        const QString data = dir.filePath(QStringLiteral("bench.xml"));
        QFile f(data);
        f.open(QIODevice::WriteOnly);
        f.write(xml.toUtf8());
        f.close();
        ::setenv("CLASSIFIER_DATA", data.toLocal8Bit().constData(), 1);

        const QString file = dir.filePath(QStringLiteral("catalog.db"));
        connection = QStringLiteral("Provider=SQLite;Data Source=") + file;
        {
            QSqlDatabase database = OpenCatalogDatabase(connection, QStringLiteral("classifier-bench"));
            auto mapping = std::make_shared<TCatalogMapping>(BusinessTypeSystem());
            CreateCatalogSchema(database, *mapping);
            auto system = CreateBusinessSystem();
            TCatalogPersistence persistence(*system, database, mapping);
            om::Object* library = system->create(u"ClassificationLibrary");
            library->set(u"fileName", QStringLiteral("Classifier"));
            library->set(u"options", qint32(0x8000));
            om::Object* routine = system->create(u"ClassificationRoutine");
            routine->set(u"code", QStringLiteral("BEN"));
            routine->set(u"options", qint32(0x4000));
            routine->set(u"classificationLibrary", library);
            persistence.Save();
        }
        CloseCatalogDatabase(QStringLiteral("classifier-bench"));
    }
};

ClassifierBench& Bench() {
    static ClassifierBench bench;
    return bench;
}

// The engine's listing of the node's leaves, read, over a space connected anew, untimed. Seconds, or why it failed.
double EngineListing(ClassifierBench& bench, std::string& failure) {
    auto space = std::make_unique<TObjectSpace>();
    space->SetConnection(ReadConnectionString(bench.connection));
    space->UserAccountName = [] { return QStringLiteral("host\\bench"); };
    space->UnitsCatalogue = [] { return QString(); };
    space->ClassifierLibraryFolder = QStringLiteral(CLASSIFIER_FOLDER);
    if (!space->Connect()) {
        failure = "no catalog";
        return 0;
    }
    TClassificationEngine* engine = space->ClassificationEngine();
    const om::ClassInfo& nodeClass = *space->GetSystem()->typeSystem().classInfo(u"ClassificationNode");
    const auto start = std::chrono::steady_clock::now();
    om::Object* node = engine->ObjectByExternalKey(nodeClass, QStringLiteral("BENN1"));
    qsizetype characters = 0;
    for (om::Object* object : node->list(u"partsM").items()) {
        auto* leaf = static_cast<TClassificationLeaf*>(object);
        characters += leaf->designation().size() + leaf->code().size() + leaf->extClassID().size();
    }
    benchmark::DoNotOptimize(characters);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (node->list(u"partsM").count() != kLeaves) failure = "leaves missing";
    return seconds;
}

// By hand: the library opened with dlopen, the keys collected into a list, each leaf read with the same call as
// the engine makes (its record holds code, designation, parent and class id) and its texts decoded.
QStringList g_keys;
TClassificationKeyRecord g_record;
void CollectKey() { g_keys << QStringLiteral("BEN") + QString::fromUtf8(g_record.Key, qsizetype(strnlen(g_record.Key, 256))); }

struct Library {
    void* handle = nullptr;
    TDllExecuteCommand command = nullptr;
    TDllReadMember readMember = nullptr;
    TDllReadObject readObject = nullptr;
    Library() {
        handle = ::dlopen(CLASSIFIER_FOLDER "/Classifier.so", RTLD_NOW | RTLD_LOCAL);
        if (!handle) return;
        command = reinterpret_cast<TDllExecuteCommand>(::dlsym(handle, "dllExecuteCommand"));
        readMember = reinterpret_cast<TDllReadMember>(::dlsym(handle, "dllReadMember"));
        readObject = reinterpret_cast<TDllReadObject>(::dlsym(handle, "dllReadObject"));
        command("SetCurrentRoutine", "BEN", nullptr);
    }
    ~Library() {
        if (handle) ::dlclose(handle);
    }
};

double HandWrittenListing(const Library& library) {
    const auto start = std::chrono::steady_clock::now();
    g_keys.clear();
    g_record.Deliver = &CollectKey;
    library.readMember("ClassificationNode", "N1", "partsM", &g_record);
    qsizetype characters = 0;
    for (const QString& key : g_keys) {
        const QByteArray native = key.mid(3).toUtf8();
        TClassificationLeafRecord record{};
        library.readObject("ClassificationLeaf", native.constData(), &record);
        characters += QString::fromUtf8(record.Designation, qsizetype(strnlen(record.Designation, 256))).size() +
                      QString::fromUtf8(record.Code, qsizetype(strnlen(record.Code, 256))).size() +
                      QString::fromUtf8(record.ClassId, qsizetype(strnlen(record.ClassId, 256))).size() +
                      QString::fromUtf8(record.ParentKey, qsizetype(strnlen(record.ParentKey, 256))).size();
    }
    benchmark::DoNotOptimize(characters);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The engine's row and the hand-written row are measured together, in one window (see PairedRows): each iteration
// lists the leaves both ways, the engine first or the hand-written calls first in turn.
enum Way { kEngine, kHandWritten };

// Listings timed a repetition: the engine's takes some 10 ms, connecting its space anew (untimed) about as long.
constexpr int kListings = 60;

suite::testing::PairedRows pairedRows;

void ListInPairs(benchmark::State& state, Way way) {
    ClassifierBench& bench = Bench();
    if (pairedRows.ReportKept(state, way)) return;
    const Library library;
    pairedRows.MeasureBoth(state, way, [&](int which, std::string& failure) {
        if (!library.handle) failure = "no library";
        if (!failure.empty()) return 0.0;
        return which == kEngine ? EngineListing(bench, failure) : HandWrittenListing(library);
    });
}

void BM_ClassifierListAndReadLeaves(benchmark::State& state) { ListInPairs(state, kEngine); }
BENCHMARK(BM_ClassifierListAndReadLeaves)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kListings);

void BM_ClassifierListAndReadLeaves_ByHand(benchmark::State& state) { ListInPairs(state, kHandWritten); }
BENCHMARK(BM_ClassifierListAndReadLeaves_ByHand)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kListings);

}  // namespace
