#pragma once
// The generated catalog of the benchmarks, written straight into a SQLite file of its own: 100,000 sortament
// instances (1,000 materials "Сталь <n>" in 20 subgroups of 4 groups, 50 sortaments "Сортамент <n>", 1,000
// sortament-material pairs with 100 instances "Экземпляр <id>" each, 2,000 typo-size values). Benchmarks of the
// object layer read it through their own sessions; their plain-SQL twins read the same file.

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
    qint64 firstSortament = 0;
    qint64 firstInstance = 0;
    QSqlDatabase database;
};

// The one generated file of the process, made on first use.
TBenchCatalogFile& BenchCatalogFile();

}  // namespace materials
