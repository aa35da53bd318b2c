// Changes the materials of a catalog and ends itself, killed, in the middle of saving them: what the
// interrupted-save test checks is that the database is as it was before this save.
//   materials_space_interrupted_save <connection string> <statements before the kill> [space]
// With "space" the catalog is opened by an object space and the save is the one of the program's close path.

#include "materials/model/BusinessModel.h"
#include "materials/space/CatalogPersistence.h"
#include "materials/space/ObjectSpace.h"
#include "materials/sql/CatalogDatabase.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) return 2;
    using namespace materials;
    const int killAt = atoi(argv[2]);
    const auto changeMaterials = [](om::System& system, const std::vector<om::Object*>& materials) {
        for (om::Object* m : materials) m->set(u"name", m->get(u"name").toString() + QStringLiteral(" changed"));
        if (!materials.empty()) materials.back()->deleteObject();
        for (int i = 0; i < 5; ++i) system.create(u"Material")->set(u"name", QStringLiteral("new %1").arg(i));
    };
    if (argc > 3 && qstrcmp(argv[3], "space") == 0) {
        TObjectSpace space;
        const QString connection = QString::fromUtf8(argv[1]);
        space.SetConnection(ReadConnectionString(connection));
        space.UserAccountName = [] { return QStringLiteral("host\\closing"); };
        space.UnitsCatalogue = [] { return QStringLiteral("<MNatureCol/>"); };
        if (!space.Connect()) return 3;
        om::System& system = *space.GetSystem();
        changeMaterials(system, space.Persistence()->LoadWhere(*system.typeSystem().classInfo(u"Material"),
                                                               QStringLiteral("NAME LIKE 'm%'")));
        int statements = 0;
        space.Persistence()->OnStatement = [&](const QString&) {
            if (++statements == killAt) ::kill(::getpid(), SIGKILL);
        };
        if (!space.SaveBeforeClose()) return 4;
        std::puts("saved");
        return 1;
    }
    QSqlDatabase database = OpenCatalogDatabase(QString::fromUtf8(argv[1]), QStringLiteral("interrupted"));
    auto mapping = std::make_shared<TCatalogMapping>(BusinessTypeSystem());
    auto system = CreateBusinessSystem();
    TCatalogPersistence persistence(*system, database, mapping);
    changeMaterials(*system, persistence.LoadExtent(*system->typeSystem().classInfo(u"Material")));
    int statements = 0;
    persistence.OnStatement = [&](const QString&) {
        if (++statements == killAt) ::kill(::getpid(), SIGKILL);
    };
    persistence.Save();
    std::puts("saved");  // only when the kill did not come
    return 1;
}
