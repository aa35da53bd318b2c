#include "materials/space/bench/BenchCatalogFile.h"

#include "materials/model/BusinessModel.h"
#include "materials/sql/CatalogDatabase.h"

#include <QSqlQuery>

#include <map>
#include <vector>

namespace materials {

namespace {

constexpr int kInstancesPerPair = 100;
constexpr int kSortaments = 50;
constexpr int kMaterialsPerSortament = 20;
constexpr int kTypoSizesPerSortament = 40;

}  // namespace

TBenchCatalogFile::TBenchCatalogFile() {
    fileName = dir.filePath(QStringLiteral("bench.db"));
    connectionString = QStringLiteral("Provider=SQLite;Data Source=") + fileName;
    database = OpenCatalogDatabase(connectionString, QStringLiteral("bench"));
    mapping = std::make_shared<TCatalogMapping>(BusinessTypeSystem());
    CreateCatalogSchema(database, *mapping);
    std::map<QString, int> code;
    for (const auto& [name, c] : mapping->DefaultClassCodes()) code[name] = c;
    TSqlTransaction transaction(database);
    qint64 next = 1;
    QSqlQuery root(database);
    root.prepare(QStringLiteral("INSERT INTO BOLD_OBJECT (BOLD_ID, BOLD_TYPE) VALUES (?, ?)"));
    auto object = [&](const char* cls) {
        root.bindValue(0, next);
        root.bindValue(1, code[QString::fromLatin1(cls)]);
        root.exec();
        return next++;
    };
    QSqlQuery node(database), material(database), sortament(database), pair(database), tsv(database), ex(database);
    node.prepare(QStringLiteral("INSERT INTO ABSTREENODE (BOLD_ID, BOLD_TYPE, OBJECTID, OPTIONS, NAME, PROPDEFDOMAIN, PARTOF) VALUES (?, ?, '', 0, ?, -1, ?)"));
    material.prepare(QStringLiteral("INSERT INTO MATERIAL (BOLD_ID, BOLD_TYPE, OBJECTID, OPTIONS, NAME, CODE, ABILITY, GOST_MAT, PARTOF) VALUES (?, ?, '', 0, ?, '', 0, -1, ?)"));
    sortament.prepare(QStringLiteral("INSERT INTO SORTAMENT (BOLD_ID, BOLD_TYPE, OBJECTID, OPTIONS, NAME, GOST_SORT, SHAPE, PROCESSING, PARTOF) VALUES (?, ?, '', 0, ?, -1, -1, -1, -1)"));
    pair.prepare(QStringLiteral("INSERT INTO SORTAMENTMATERIAL (BOLD_ID, BOLD_TYPE, OPTIONS, GOST_TU, MATERIAL, SORTAMENT) VALUES (?, ?, 0, -1, ?, ?)"));
    tsv.prepare(QStringLiteral("INSERT INTO TYPOSIZEVALUE (BOLD_ID, BOLD_TYPE, OPTIONS, ITEMVALUE, ITEMKEY, SORTAMENT) VALUES (?, ?, 0, ?, '', ?)"));
    ex.prepare(QStringLiteral("INSERT INTO SORTAMENTEX (BOLD_ID, BOLD_TYPE, OBJECTID, OPTIONS, NAME, CODE, TYPOSIZEVALUE, SORTAMENTMATERIAL) VALUES (?, ?, ?, 0, ?, '', ?, ?)"));
    auto run = [](QSqlQuery& q, const QVariantList& values) {
        for (int i = 0; i < values.size(); ++i) q.bindValue(i, values[i]);
        q.exec();
    };
    std::vector<qint64> subgroups;
    for (int g = 0; g < 4; ++g) {
        const qint64 top = object("MaterialGroup");
        run(node, {top, code["MaterialGroup"], QStringLiteral("Группа %1").arg(g), -1});
        for (int s = 0; s < 5; ++s) {
            const qint64 sub = object("MaterialGroup");
            run(node, {sub, code["MaterialGroup"], QStringLiteral("Подгруппа %1.%2").arg(g).arg(s), top});
            subgroups.push_back(sub);
        }
    }
    std::vector<qint64> materials;
    for (int m = 0; m < kSortaments * kMaterialsPerSortament; ++m) {
        const qint64 id = object("Material");
        run(material, {id, code["Material"], QStringLiteral("Сталь %1").arg(m), subgroups[size_t(m) % subgroups.size()]});
        materials.push_back(id);
    }
    for (int s = 0; s < kSortaments; ++s) {
        const qint64 sid = object("Sortament");
        if (s == 0) firstSortament = sid;
        run(sortament, {sid, code["Sortament"], QStringLiteral("Сортамент %1").arg(s)});
        std::vector<qint64> sizes;
        for (int t = 0; t < kTypoSizesPerSortament; ++t) {
            const qint64 tid = object("TypoSizeValue");
            run(tsv, {tid, code["TypoSizeValue"], QStringLiteral("%1x%2").arg(t).arg(s), sid});
            sizes.push_back(tid);
        }
        for (int m = 0; m < kMaterialsPerSortament; ++m) {
            const qint64 pid = object("SortamentMaterial");
            run(pair, {pid, code["SortamentMaterial"], materials[size_t(s * kMaterialsPerSortament + m)], sid});
            for (int i = 0; i < kInstancesPerPair; ++i) {
                const qint64 eid = object("SortamentEx");
                if (!firstInstance) firstInstance = eid;
                run(ex, {eid, code["SortamentEx"], QStringLiteral("V%1").arg(eid), QStringLiteral("Экземпляр %1").arg(eid),
                         sizes[size_t(i) % sizes.size()], pid});
            }
        }
    }
    ExecuteStatement(database, QStringLiteral("UPDATE BOLD_ID SET BOLD_ID = ?"), {next});
    transaction.Commit();
}

TBenchCatalogFile& BenchCatalogFile() {
    // Kept to the end of the process, its connection with it; its folder goes when the process ends.
    static TBenchCatalogFile* file = new TBenchCatalogFile;
    static const struct Removal {
        ~Removal() { file->dir.remove(); }
    } removal;
    return *file;
}

}  // namespace materials
