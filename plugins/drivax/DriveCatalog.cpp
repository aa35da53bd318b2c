#include "plugins/drivax/DriveCatalog.h"

#include "plugins/common/PluginError.h"
#include "plugins/common/TrioDbf.h"

#include <QFileInfo>

namespace plugins::drivax {

namespace {

QString catalogText(const dbffile& table, const QString& field) {
    QString text;
    DbfFieldText(table, field, text);
    return text.trimmed();
}

dbffile openCatalogTable(int index, const QString& userFolder, const QString& moduleFolder) {
    const QString& name = CatalogTableNames()[std::size_t(index)];
    dbffile table;
    if (!DbfOpen(table, CatalogTablePath(name, userFolder, moduleFolder), DbfCodePage::Oem866)) {
        throw PluginError(QStringLiteral("Не удалось открыть таблицу \"%1\"").arg(name));
    }
    return table;
}

std::vector<double> readColumn(dbffile& table, const QString& field) {
    std::vector<double> values;
    for (std::uint32_t r = 1; r <= DbfRecordCount(table); ++r) {
        DbfGoTo(table, r);
        values.push_back(DbfFieldNumber(table, field));
    }
    return values;
}

}  // namespace

const std::array<QString, 4>& CatalogTableNames() {
    static const std::array<QString, 4> names = {QStringLiteral("murtex_b11.dbf"), QStringLiteral("murtex_b12.dbf"),
                                                 QStringLiteral("murtex_b13.dbf"), QStringLiteral("murtex_b14.dbf")};
    return names;
}

QString CatalogTablePath(const QString& name, const QString& userFolder, const QString& moduleFolder) {
    if (!userFolder.isEmpty() && QFileInfo(userFolder + name).isFile()) {
        return userFolder + name;
    }
    return moduleFolder + name;
}

DriveCatalog LoadCatalog(const QString& userFolder, const QString& moduleFolder) {
    DriveCatalog catalog;
    dbffile sections = openCatalogTable(0, userFolder, moduleFolder);
    for (std::uint32_t r = 1; r <= DbfRecordCount(sections); ++r) {
        DbfGoTo(sections, r);
        BeltSection s;
        s.NAME = catalogText(sections, QStringLiteral("NAME"));
        s.NTD = catalogText(sections, QStringLiteral("NTD"));
        auto number = [&](const char* field) { return DbfFieldNumber(sections, QString::fromLatin1(field)); };
        s.DMIN = number("DMIN");
        s.BP = number("BP");
        s.A = number("A");
        s.H = number("H");
        s.LMIN = number("LMIN");
        s.LMAX = number("LMAX");
        s.TMIN = number("TMIN");
        s.TMAX = number("TMAX");
        s.PUL_H = number("PUL_H");
        s.PUL_B = number("PUL_B");
        s.PUL_E = number("PUL_E");
        s.PUL_F = number("PUL_F");
        s.PUL_R = number("PUL_R");
        s.PUL_B1 = {number("PUL_34_B1"), number("PUL_36_B1"), number("PUL_38_B1"), number("PUL_40_B1")};
        catalog.sections.push_back(s);
    }
    dbffile diameters = openCatalogTable(1, userFolder, moduleFolder);
    catalog.diameters = readColumn(diameters, QStringLiteral("DIAM"));
    dbffile lengths = openCatalogTable(2, userFolder, moduleFolder);
    catalog.lengths = readColumn(lengths, QStringLiteral("L"));
    dbffile angles = openCatalogTable(3, userFolder, moduleFolder);
    for (std::uint32_t r = 1; r <= DbfRecordCount(angles); ++r) {
        DbfGoTo(angles, r);
        catalog.angles.push_back(GrooveAngle{catalogText(angles, QStringLiteral("NAME")),
                                             DbfFieldNumber(angles, QStringLiteral("DMIN")),
                                             DbfFieldNumber(angles, QStringLiteral("DMAX")),
                                             DbfFieldNumber(angles, QStringLiteral("ANGLE"))});
    }
    return catalog;
}

}  // namespace plugins::drivax
