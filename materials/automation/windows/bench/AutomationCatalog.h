#pragma once
// The catalogs of the automation benchmarks: an object space with the program's bindings, connected to a new SQLite
// catalog of its own in a temporary folder (TAutomationBenchSpace), and the catalog of the requests, the group
// "Стали" with the material "Сталь 20", twelve numeric values of twelve definitions between them (six each), saved
// (TAutomationBenchCatalog). The object space stays open in the benchmark's process; the materials program started
// by a benchmark opens the same file.

#include "materials/space/ModelServicesBinding.h"
#include "materials/automation/AutomationBinding.h"
#include "materials/space/ObjectSpace.h"
#include "materials/properties/PropertiesBinding.h"

#include <QString>
#include <QTemporaryDir>

namespace materials {

struct TAutomationBenchSpace {
    // Makes the application of the process when there is none yet (offscreen); `ok` says whether the space connected.
    TAutomationBenchSpace(const char* programName, const QString& catalogName);
    QTemporaryDir dir;
    QString fileName;
    TObjectSpace space;
    TModelServicesBinding model{space};
    TPropertiesBinding properties{space};
    TAutomationBinding automation{space};
    bool ok = false;
};

struct TAutomationBenchCatalog : TAutomationBenchSpace {
    explicit TAutomationBenchCatalog(const char* programName);
    QString key;  // the material's
};

}  // namespace materials
