#pragma once
// The generated catalog of the benchmarks, written straight into a SQLite file of its own, shaped as a real catalog
// (the demo catalog's shapes at scale): 100,000 sortament instances, every group, material, sortament and pair
// applicable. 1,000 materials "Сталь <n>" in 20 subgroups "Подгруппа <g>.<s>" of 4 groups "Группа <g>", each with
// its group's document and its tensile strength (Pa, the entity's basic unit); 50 sortaments "Сортамент <n>" in 5
// groups, each with its document, its defined size "Диаметр d" and 40 typo-sizes ("<mm>x<n+1>", the designation in
// the auxiliary property, the diameter in metres); 1,000 sortament-material pairs, each with one of 4 TU documents
// and 100 instances named by the TU's designation pattern ("Сортамент 3 12x4 СТ С-4/Сталь 61 ТУ 2-2000").
// Benchmarks of the object layer read it through their own sessions; their plain-SQL twins read the same file.

#include "materials/space/CatalogMapping.h"

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace materials {

struct TBenchCatalogFile {
    TBenchCatalogFile();
    QTemporaryDir dir;
    QString fileName;
    QString connectionString;
    std::shared_ptr<const TCatalogMapping> mapping;
    qint64 materialGroupType = 0;  // the stored class (BOLD_TYPE) of material groups
    qint64 firstSortament = 0;
    qint64 firstInstance = 0;
    QSqlDatabase database;
};

// The one generated file of the process, made on first use.
TBenchCatalogFile& BenchCatalogFile();

}  // namespace materials
