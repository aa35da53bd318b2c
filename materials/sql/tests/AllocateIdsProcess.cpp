// A second catalog session for the tests: reads a connection string from the first line of its input, opens
// the database, says "ready", waits for a line "go" and then allocates Blocks blocks of Count ids, writing the
// first id of each block on a line of its own. The connection string comes on the input so that no password
// would ever show in the process list.
#include "materials/foundation/Exception.h"
#include "materials/sql/BoldADOSQL.h"
#include "materials/sql/CatalogDatabase.h"

#include <QCoreApplication>

#include <iostream>
#include <string>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::cerr << "usage: materials_sql_allocate_process <blocks> <ids per block>\n";
        return 2;
    }
    const int blocks = std::stoi(argv[1]);
    const int count = std::stoi(argv[2]);
    std::string connectionString;
    std::getline(std::cin, connectionString);
    try {
        const QSqlDatabase database =
            materials::OpenCatalogDatabase(QString::fromStdString(connectionString), QStringLiteral("allocate"));
        materials::TBoldADOSQL sql(database);
        std::cout << "ready" << std::endl;
        std::string go;
        if (!std::getline(std::cin, go) || go != "go") {
            return 3;
        }
        for (int i = 0; i < blocks; ++i) {
            std::cout << sql.AllocateIds(1, false, count, QString()) << '\n';
        }
        std::cout.flush();
    } catch (const materials::EMaterialsError& error) {
        std::cerr << error.Message().toStdString() << std::endl;
        return 1;
    }
    return 0;
}
