#pragma once
// The catalog of the automation benchmarks, in a SQLite file of its own: the group "Стали" with the material
// "Сталь 20", twelve numeric values of twelve definitions between them (six each), saved. Its object space stays
// open in the benchmark's process; the materials program started by a benchmark opens the same file.

#include "materials/app/ModelServicesBinding.h"
#include "materials/automation/AutomationBinding.h"
#include "materials/model/space/ObjectSpace.h"
#include "materials/properties/PropertiesBinding.h"

#include <QString>
#include <QTemporaryDir>

namespace materials {

struct TAutomationBenchCatalog {
    // Makes the application of the process when there is none yet (offscreen).
    explicit TAutomationBenchCatalog(const char* programName);
    QTemporaryDir dir;
    QString fileName;
    TObjectSpace space;
    TModelServicesBinding model{space};
    TPropertiesBinding properties{space};
    TAutomationBinding automation{space};
    bool ok = false;
    QString key;  // the material's
};

}  // namespace materials
