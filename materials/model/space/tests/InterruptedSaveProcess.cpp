// Changes the materials of a catalog and ends itself, killed, in the middle of saving them: what the
// interrupted-save test checks is that the database is as it was before this save.
//   materials_space_interrupted_save <connection string> <statements before the kill>

#include "materials/model/BusinessModel.h"
#include "materials/model/space/CatalogPersistence.h"
#include "materials/model/sql/CatalogDatabase.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) return 2;
    using namespace materials;
    QSqlDatabase database = OpenCatalogDatabase(QString::fromUtf8(argv[1]), QStringLiteral("interrupted"));
    auto mapping = std::make_shared<TCatalogMapping>(BusinessTypeSystem());
    auto system = CreateBusinessSystem();
    TCatalogPersistence persistence(*system, database, mapping);
    const auto materials = persistence.LoadExtent(*system->typeSystem().classInfo(u"Material"));
    for (om::Object* m : materials) m->set(u"name", m->get(u"name").toString() + QStringLiteral(" changed"));
    if (!materials.empty()) materials.back()->deleteObject();
    for (int i = 0; i < 5; ++i) system->create(u"Material")->set(u"name", QStringLiteral("new %1").arg(i));
    const int killAt = atoi(argv[2]);
    int statements = 0;
    persistence.OnStatement = [&](const QString&) {
        if (++statements == killAt) ::kill(::getpid(), SIGKILL);
    };
    persistence.Save();
    std::puts("saved");  // only when the kill did not come
    return 1;
}
