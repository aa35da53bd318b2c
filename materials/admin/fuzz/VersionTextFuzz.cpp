// The version stamp of a catalog is read from whatever its VERSION table holds: any ID and DATA texts (the input up
// to its first line break, then the rest) give a version that is current, offered the update, or refused, never a
// crash; a version the update offers steps for is one it knows.
#include "materials/admin/UpdateDataBase.h"
#include "materials/space/CatalogMapping.h"
#include "materials/sql/CatalogDatabase.h"

#include <QCoreApplication>
#include <QSqlQuery>

#include <cstddef>
#include <cstdint>

using namespace materials;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "version_text_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QSqlDatabase database = [] {
        QSqlDatabase db = OpenCatalogDatabase(QStringLiteral("Provider=SQLite;Data Source=:memory:"),
                                              QStringLiteral("version-fuzz"));
        ExecuteStatement(db, QStringLiteral("CREATE TABLE VERSION (ID VARCHAR(255), DATA VARCHAR(255))"));
        return db;
    }();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype cut = text.indexOf(u'\n');
    ExecuteStatement(database, QStringLiteral("DELETE FROM VERSION"));
    ExecuteStatement(database, QStringLiteral("INSERT INTO VERSION (ID, DATA) VALUES (?, ?)"),
                     {cut < 0 ? text : text.left(cut), cut < 0 ? QString() : text.mid(cut + 1)});
    const int version = GetDatabaseVersion(database);
    const TOfferedSteps offered = OfferedUpdateSteps(version);
    (void)DatabaseVersionText(version);
    // Only 3.0 (with or without its classification tables) can be offered steps from a stamp of this layout.
    if (!offered.Rows.empty() && version != 300 && version != 301) __builtin_trap();
    return 0;
}
