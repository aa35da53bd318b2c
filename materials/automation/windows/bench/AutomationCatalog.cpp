/*
 * Builds the benchmarks' catalog in two stages. The base constructor readies the application, sets
 * up the object space and connects it; the derived one then creates the objects and saves them.
 * When connecting fails, ok stays false and key empty, so callers check ok first.
 */
#include "materials/automation/windows/bench/AutomationCatalog.h"

#include "materials/model/BusinessModel.h"

#include <QApplication>

namespace materials {

TAutomationBenchSpace::TAutomationBenchSpace(const char* programName, const QString& catalogName) {
    // QApplication keeps references to argc and argv, so they must outlive this constructor. Being
    // static, they keep the first programName given.
    static int argc = 1;
    static QByteArray name = programName;
    static char* argv[] = {name.data(), nullptr};
    // Qt reads this when the application is constructed, so it is set before; a value already
    // there wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!QApplication::instance()) new QApplication(argc, argv);
    fileName = dir.filePath(catalogName);
    const QString connection = QStringLiteral("Provider=SQLite;Data Source=") + fileName;
    space.Preparation = TCatalogPreparation{fileName, {}, {}};
    space.SetConnection(ReadConnectionString(connection));
    space.UserAccountName = [] { return QStringLiteral("host\\bench"); };
    space.UnitsCatalogue = [] { return QStringLiteral("<MNatureCol/>"); };
    ok = space.Connect();
}

TAutomationBenchCatalog::TAutomationBenchCatalog(const char* programName)
    : TAutomationBenchSpace(programName, QStringLiteral("bench.db")) {
    if (!ok) return;
    om::System& system = *space.GetSystem();
    auto* group = system.create<TMaterialGroup>();
    group->setName(QStringLiteral("Стали"));
    auto* material = system.create<TMaterial>();
    material->setName(QStringLiteral("Сталь 20"));
    material->setPartOf(group);
    for (int i = 0; i < 12; ++i) {
        auto* prop = system.create<TPropDef>();
        prop->setName(QStringLiteral("Свойство %1").arg(i));
        prop->setCode(QStringLiteral("P%1").arg(i));
        auto* value = system.create<TPropValue>();
        value->setPropDef(prop);
        // Odd i goes to the material, even to the group: i = 3 gives the material P3 with 4.5.
        value->setPropHavingObject(i % 2 ? static_cast<TPropHavingObject*>(material) : group);
        value->setFormatType(1);
        value->setBu_Origin(i * 1.5);
    }
    space.UpdateDatabase();
    key = material->objectID();
}

}  // namespace materials
