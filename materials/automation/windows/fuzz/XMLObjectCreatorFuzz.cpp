// The XML of new objects comes from other programs: any text must be answered with a code, never crash, loop or
// leave a failed run's objects behind. The run goes against a catalog of its own (a SQLite file in a temporary
// folder) through the program's object space.

#include "materials/space/ModelServicesBinding.h"
#include "materials/automation/XMLObjectCreator.h"
#include "materials/model/BusinessModel.h"
#include "materials/services/UndoManager.h"
#include "materials/space/CatalogMapping.h"
#include "materials/space/ObjectSpace.h"
#include "materials/properties/PropertiesBinding.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

using namespace materials;

struct Catalog {
    Catalog() {
        static int argc = 1;
        static char name[] = "materials_automation_xml_fuzz";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QApplication(argc, argv);
        const QString file = dir.filePath(QStringLiteral("catalog.db"));
        {
            QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fuzz-schema"));
            database.setDatabaseName(file);
            if (!database.open()) __builtin_trap();
            CreateCatalogSchema(database, TCatalogMapping(BusinessTypeSystem()));
            database.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fuzz-schema"));
        space = std::make_unique<TObjectSpace>();
        const QString connection = QStringLiteral("Provider=SQLite;Data Source=") + file;
        space->SetConnection(ReadConnectionString(connection));
        space->UserAccountName = [] { return QStringLiteral("host\\fuzzer"); };
        model = std::make_unique<TModelServicesBinding>(*space);
        properties = std::make_unique<TPropertiesBinding>(*space);
        if (!space->Connect()) __builtin_trap();
    }
    QTemporaryDir dir;
    std::unique_ptr<TObjectSpace> space;
    std::unique_ptr<TModelServicesBinding> model;
    std::unique_ptr<TPropertiesBinding> properties;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Never destroyed: the SQL plugin's clean-up at exit must not meet a destroyed catalog connection.
    static Catalog& catalog = *new Catalog;
    const QString xml = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    TXMLObjectCreator creator(*catalog.space);
    int code = -1;
    QString message;
    creator.Execute(xml, code, message);
    // A failed run answers no objects and a message; a successful one leaves no edit open.
    if (code != 0 && (!creator.Objects().empty() || message.isEmpty())) __builtin_trap();
    if (catalog.space->UndoManager() && catalog.space->UndoManager()->InTransaction()) __builtin_trap();
    for (om::Object* object : creator.Objects())
        if (!object || object->isDeleted()) __builtin_trap();
    return 0;
}
