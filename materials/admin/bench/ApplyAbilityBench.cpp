// Applicability with forceAll over a generated catalog of 100,000 sortament instances (20 material groups of 10
// materials, 10 sortament groups of 10 sortaments, 1,000 pairs of 100 instances each, a TU document a material),
// beside the same bits set by plain SQL through the sqlite3 library over tables of the same rows.
#include "materials/admin/ApplyAbility.h"
#include "materials/catalog/core/DemoCatalog.h"
#include "materials/model/BusinessModel.h"

#include "platform/objectmodel/ocl/RuntimeModel.h"
#include "platform/testing/SqliteCount.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

namespace {

using namespace materials;

// The loops below multiply these: 20*10 = 200 materials, 10*10 = 100 sortaments. The ten pairs of
// a sortament are a plain literal 10 in both catalogs and in kAllMarked, so a change to that
// number has to be made in all three.
constexpr int kMaterialGroups = 20;
constexpr int kMaterialsPerGroup = 10;
constexpr int kSortamentGroups = 10;
constexpr int kSortamentsPerGroup = 10;
constexpr int kInstancesPerPair = 100;

// The constructor builds the whole model; afterwards only the ability marks change between runs.
// The evaluator is built on the system, so system is declared first and is destroyed last. The
// vectors hold plain pointers and delete nothing.
struct GeneratedCatalog {
    GeneratedCatalog() {
        system = CreateBusinessSystem();
        evaluator = std::make_unique<om::ocl::RuntimeEvaluator>(*system);
        // One group holds the documents of all the materials, hence the single document group in
        // kAllMarked.
        om::Object* docs = CreateDocumentGroup(*system, QStringLiteral("ТУ"), 4);
        for (int g = 0; g < kMaterialGroups; ++g) {
            om::Object* group = CreateTreeElement(*system, QStringLiteral("MaterialGroup"), QStringLiteral("М%1").arg(g), nullptr);
            for (int m = 0; m < kMaterialsPerGroup; ++m) {
                om::Object* material = CreateTreeElement(*system, QStringLiteral("Material"), QStringLiteral("М%1-%2").arg(g).arg(m), group);
                materials.push_back(material);
                // Pushed in step with the material, so tus[m] is the document of materials[m]; the
                // pairs below rely on the equal index.
                tus.push_back(CreateDocument(*system, QStringLiteral("GOST_TU"), QStringLiteral("ТУ %1-%2").arg(g).arg(m), {}, docs));
            }
        }
        for (int g = 0; g < kSortamentGroups; ++g) {
            om::Object* group = CreateTreeElement(*system, QStringLiteral("SortamentGroup"), QStringLiteral("С%1").arg(g), nullptr);
            for (int s = 0; s < kSortamentsPerGroup; ++s)
                sortaments.push_back(CreateTreeElement(*system, QStringLiteral("Sortament"), QStringLiteral("С%1-%2").arg(g).arg(s), group));
        }
        // Each sortament pairs with ten materials.
        for (size_t s = 0; s < sortaments.size(); ++s) {
            // One typo-size is shared by all 1,000 instances of the sortament, ten pairs of 100.
            om::Object* size = CreateTypoSize(*system, sortaments[s], QStringLiteral("1"));
            for (int k = 0; k < 10; ++k) {
                // Sortament 0 takes materials 0 to 9, sortament 19 takes 190 to 199, and sortament
                // 20 wraps round to 0 (200 % 200). The ten are distinct, so no pair repeats, and
                // each material serves five sortaments; none is left unreached.
                const size_t m = (s * 10 + size_t(k)) % materials.size();
                om::Object* pair = EnsureSortamentMaterial(sortaments[s], materials[m]);
                // The document hangs on the pair, not on the material, as in the TU column of the
                // SQL tables.
                pair->set(u"gost_TU", tus[m]);
                for (int i = 0; i < kInstancesPerPair; ++i)
                    instances.push_back(CreateSortamentEx(*system, pair, size, QStringLiteral("%1").arg(i), i % 3));
            }
        }
        // The list is shared through GetApplyAbilityList, so whatever building left in it is
        // dropped before the first timed run.
        GetApplyAbilityList().Clear();
    }
    // Clears kAbilityBit alone on the tree elements and the pairs and leaves their other option
    // bits. Without it a second pass would start from marked objects, and the final count could
    // show marks of an earlier pass.
    void ClearMarks() {
        for (const char16_t* cls : {u"AbsTreeElement", u"SortamentMaterial"})
            for (om::Object* o : system->allInstances(*system->typeSystem().classInfo(cls)))
                SetOptionsBit(o, kAbilityBit, false);
    }

    std::unique_ptr<om::System> system;
    std::unique_ptr<om::ocl::RuntimeEvaluator> evaluator;
    std::vector<om::Object*> materials, tus, sortaments, instances;
};

// Built on the first call and kept, because the library may call a benchmark function several
// times while it settles the number of iterations. The caller fetches it before its loop, which
// keeps the building out of the time.
GeneratedCatalog& Catalog() {
    static GeneratedCatalog catalog;
    return catalog;
}

// The rows marked applicable, by kind. With forceAll every pair is marked (each has instances), and with it its
// material, sortament and document, and the groups above them: both sides must mark exactly these.
struct Marked {
    int pairs = 0, materials = 0, sortaments = 0, documents = 0, materialGroups = 0, sortamentGroups = 0,
        documentGroups = 0;
    // The defaulted comparison covers every field, so a kind added to the struct is checked
    // without a change here.
    bool operator==(const Marked&) const = default;
    // The groups read as material+sortament+document: the full set ends in "20+10+1 groups".
    std::string Text() const {
        return std::to_string(pairs) + " pairs, " + std::to_string(materials) + " materials, " +
               std::to_string(sortaments) + " sortaments, " + std::to_string(documents) + " documents, " +
               std::to_string(materialGroups) + "+" + std::to_string(sortamentGroups) + "+" +
               std::to_string(documentGroups) + " groups";
    }
};

// Filled by position in the order of the fields: 1,000 pairs, 200 materials, 100 sortaments, 200
// documents, then 20, 10 and 1 groups. It holds only while the pairs reach every material, that is
// while ten times the sortaments is at least the number of materials.
const Marked kAllMarked{kSortamentGroups * kSortamentsPerGroup * 10, kMaterialGroups * kMaterialsPerGroup,
                        kSortamentGroups * kSortamentsPerGroup, kMaterialGroups * kMaterialsPerGroup, kMaterialGroups,
                        kSortamentGroups, 1};

// Checks what one side marked against kAllMarked; false, with the benchmark failed, when they differ.
bool CheckMarked(benchmark::State& state, const Marked& marked) {
    if (marked == kAllMarked) return true;
    state.SkipWithError(("marked " + marked.Text() + " instead of " + kAllMarked.Text()).c_str());
    return false;
}

// Reaches the pairs and groups through the links of the objects kept in the catalog. The sets drop
// repeats: 100,000 instances lead to 1,000 pairs, each counted once.
Marked MarkedInTheModel(GeneratedCatalog& catalog) {
    Marked m;
    std::set<om::Object*> pairs, materialGroups, sortamentGroups, documentGroups;
    for (om::Object* instance : catalog.instances) pairs.insert(instance->get(u"sortamentMaterial").toObject());
    for (om::Object* material : catalog.materials) materialGroups.insert(material->get(u"partOf").toObject());
    for (om::Object* sortament : catalog.sortaments) sortamentGroups.insert(sortament->get(u"partOf").toObject());
    for (om::Object* document : catalog.tus) documentGroups.insert(document->get(u"partOf").toObject());
    // Generic, since it counts over both the sets and the catalog's vectors.
    const auto count = [](const auto& objects) {
        return int(std::count_if(objects.begin(), objects.end(), [](om::Object* o) { return IsAbilityMarked(o); }));
    };
    m.pairs = count(pairs);
    m.materials = count(catalog.materials);
    m.sortaments = count(catalog.sortaments);
    m.documents = count(catalog.tus);
    m.materialGroups = count(materialGroups);
    m.sortamentGroups = count(sortamentGroups);
    m.documentGroups = count(documentGroups);
    return m;
}

void BM_ApplyAbilityForceAll(benchmark::State& state) {
    GeneratedCatalog& catalog = Catalog();
    for (auto _ : state) {
        state.PauseTiming();
        catalog.ClearMarks();
        state.ResumeTiming();
        TApplyAbilityList& list = GetApplyAbilityList();
        // Queueing the instances is inside the timed part, so the figure covers filling the list
        // as well as applying it.
        for (om::Object* instance : catalog.instances) list.AddMaterial(instance, false);
        list.Apply(nullptr, true, false);
    }
    // Marks are cleared only at the start of an iteration, so those of the last one are still
    // there to count.
    CheckMarked(state, MarkedInTheModel(catalog));
}
BENCHMARK(BM_ApplyAbilityForceAll)->Unit(benchmark::kMillisecond);

// The same rows in plain tables; the bits every reached object gets, set by UPDATE statements.
struct SqlCatalog {
    SqlCatalog() {
        // An in-memory database lives and dies with its connection, so everything goes through
        // this one handle.
        sqlite3_open(":memory:", &db);
        Exec("CREATE TABLE GRP (ID INTEGER PRIMARY KEY, OPTIONS INTEGER NOT NULL DEFAULT 0);"
             "CREATE TABLE MATERIAL (ID INTEGER PRIMARY KEY, PARTOF INTEGER, OPTIONS INTEGER NOT NULL DEFAULT 0);"
             "CREATE TABLE SORTAMENT (ID INTEGER PRIMARY KEY, PARTOF INTEGER, OPTIONS INTEGER NOT NULL DEFAULT 0);"
             "CREATE TABLE DOC (ID INTEGER PRIMARY KEY, PARTOF INTEGER, OPTIONS INTEGER NOT NULL DEFAULT 0);"
             "CREATE TABLE PAIR (ID INTEGER PRIMARY KEY, MATERIAL INTEGER, SORTAMENT INTEGER, TU INTEGER,"
             " OPTIONS INTEGER NOT NULL DEFAULT 0);"
             "CREATE TABLE INSTANCE (ID INTEGER PRIMARY KEY, PAIR INTEGER, OPTIONS INTEGER NOT NULL);"
             "CREATE INDEX INSTANCE_PAIR ON INSTANCE (PAIR);");
        // One transaction for all the inserts; otherwise each of the more than 100,000 statements
        // would commit by itself.
        Exec("BEGIN");
        const int materialCount = kMaterialGroups * kMaterialsPerGroup;
        // One number space for the three kinds: 0 to 19 material groups, 20 to 29 sortament
        // groups, 30 the documents' group.
        for (int g = 0; g < kMaterialGroups + kSortamentGroups + 1; ++g) Exec(QStringLiteral("INSERT INTO GRP (ID) VALUES (%1)").arg(g));
        for (int m = 0; m < materialCount; ++m) {
            // Integer division finds the group: material 57 belongs to group 5.
            Exec(QStringLiteral("INSERT INTO MATERIAL (ID, PARTOF) VALUES (%1, %2)").arg(m).arg(m / kMaterialsPerGroup));
            Exec(QStringLiteral("INSERT INTO DOC (ID, PARTOF) VALUES (%1, %2)").arg(m).arg(kMaterialGroups + kSortamentGroups));
        }
        int pair = 0, instance = 0;
        for (int s = 0; s < kSortamentGroups * kSortamentsPerGroup; ++s) {
            // Shifted past the material groups: sortament 57 belongs to group 20 + 5 = 25.
            Exec(QStringLiteral("INSERT INTO SORTAMENT (ID, PARTOF) VALUES (%1, %2)").arg(s).arg(kMaterialGroups + s / kSortamentsPerGroup));
            for (int k = 0; k < 10; ++k, ++pair) {
                const int m = (s * 10 + k) % materialCount;
                // The marker %2 stands twice and one arg call fills both, so TU gets the
                // material's number, which is also its document's ID.
                Exec(QStringLiteral("INSERT INTO PAIR (ID, MATERIAL, SORTAMENT, TU) VALUES (%1, %2, %3, %2)").arg(pair).arg(m).arg(s));
                // Instance numbers run on across the pairs, up to 99,999. OPTIONS cycles through
                // 0, 1 and 2, the values the model's instances are created with.
                for (int i = 0; i < kInstancesPerPair; ++i, ++instance)
                    Exec(QStringLiteral("INSERT INTO INSTANCE VALUES (%1, %2, %3)").arg(instance).arg(pair).arg(i % 3));
            }
        }
        Exec("COMMIT");
    }
    ~SqlCatalog() { sqlite3_close(db); }
    int Count(const char* sql) { return int(suite::testing::SqliteCount(db, sql)); }
    // The groups are numbered: material groups first, then sortament groups, then the documents' group.
    Marked MarkedRows() {
        Marked m;
        // The 8 is the bit set by the timed UPDATE statements; a row counts when the masked value
        // is not zero.
        m.pairs = Count("SELECT COUNT(*) FROM PAIR WHERE OPTIONS&8");
        m.materials = Count("SELECT COUNT(*) FROM MATERIAL WHERE OPTIONS&8");
        m.sortaments = Count("SELECT COUNT(*) FROM SORTAMENT WHERE OPTIONS&8");
        m.documents = Count("SELECT COUNT(*) FROM DOC WHERE OPTIONS&8");
        const std::string materialGroups = std::to_string(kMaterialGroups);
        const std::string documentGroup = std::to_string(kMaterialGroups + kSortamentGroups);
        // The ID ranges split one table into the three kinds: below 20, from 20 to 29, and 30.
        m.materialGroups = Count(("SELECT COUNT(*) FROM GRP WHERE OPTIONS&8 AND ID<" + materialGroups).c_str());
        m.sortamentGroups = Count(("SELECT COUNT(*) FROM GRP WHERE OPTIONS&8 AND ID>=" + materialGroups + " AND ID<" +
                                   documentGroup).c_str());
        m.documentGroups = Count(("SELECT COUNT(*) FROM GRP WHERE OPTIONS&8 AND ID=" + documentGroup).c_str());
        return m;
    }
    void Exec(const QString& sql) { sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr); }
    void Exec(const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    sqlite3* db = nullptr;
};

void BM_ApplyAbilityForceAll_Sqlite3(benchmark::State& state) {
    static SqlCatalog catalog;
    for (auto _ : state) {
        state.PauseTiming();
        // The reset is untimed, like ClearMarks. INSTANCE is left out because its rows are read
        // but not marked.
        catalog.Exec("UPDATE GRP SET OPTIONS=0; UPDATE MATERIAL SET OPTIONS=0; UPDATE SORTAMENT SET OPTIONS=0;"
                     "UPDATE DOC SET OPTIONS=0; UPDATE PAIR SET OPTIONS=0");
        state.ResumeTiming();
        // The order matters: materials, sortaments and documents are chosen by the bit on their
        // pairs, and the groups by the bit on those three, so each step needs the one before it
        // finished. OR keeps any other bits of OPTIONS.
        catalog.Exec("BEGIN;"
                     "UPDATE PAIR SET OPTIONS=OPTIONS|8 WHERE ID IN (SELECT PAIR FROM INSTANCE);"
                     "UPDATE MATERIAL SET OPTIONS=OPTIONS|8 WHERE ID IN (SELECT MATERIAL FROM PAIR WHERE OPTIONS&8);"
                     "UPDATE SORTAMENT SET OPTIONS=OPTIONS|8 WHERE ID IN (SELECT SORTAMENT FROM PAIR WHERE OPTIONS&8);"
                     "UPDATE DOC SET OPTIONS=OPTIONS|8 WHERE ID IN (SELECT TU FROM PAIR WHERE OPTIONS&8);"
                     "UPDATE GRP SET OPTIONS=OPTIONS|8 WHERE ID IN (SELECT PARTOF FROM MATERIAL WHERE OPTIONS&8"
                     " UNION SELECT PARTOF FROM SORTAMENT WHERE OPTIONS&8 UNION SELECT PARTOF FROM DOC WHERE OPTIONS&8);"
                     "COMMIT");
    }
    CheckMarked(state, catalog.MarkedRows());
}
BENCHMARK(BM_ApplyAbilityForceAll_Sqlite3)->Unit(benchmark::kMillisecond);

}  // namespace
