/*
 * Reads the four catalogue tables into vectors that the searches address by record number. Each
 * table is located on its own, so a user's copy of one can be combined with the plug-in's copies
 * of the others. Records keep their file order, since the variant lists point back into the
 * vectors by position. A table that cannot be opened ends the load with an exception, so no partly
 * filled catalogue is returned.
 */
#include "plugins/drivax/DriveCatalog.h"

#include "plugins/common/PluginError.h"
#include "plugins/common/TrioDbf.h"

#include <QFileInfo>

#include <array>

namespace plugins::drivax {

namespace {

// Trimming lets the section names of two tables compare equal when pulleyDimensions looks up a
// groove angle.
QString catalogText(const dbffile& table, DbfField field) {
    QString text;
    DbfFieldText(table, field, text);
    return text.trimmed();
}

// `index` is a position in CatalogTableNames: 0 sections, 1 diameters, 2 lengths, 3 angles.
dbffile openCatalogTable(int index, const QString& userFolder, const QString& moduleFolder) {
    const QString& name = CatalogTableNames()[std::size_t(index)];
    dbffile table;
    if (!DbfOpen(table, CatalogTablePath(name, userFolder, moduleFolder), DbfCodePage::Oem866)) {
        throw PluginError(QStringLiteral("Не удалось открыть таблицу \"%1\"").arg(name));
    }
    return table;
}

// Values stay in record order and are not sorted here, while NearestStandard relies on ascending
// values; the table itself must be in order.
std::vector<double> readColumn(dbffile& table, const QString& fieldName) {
    const DbfField field = DbfFindField(table, fieldName);
    std::vector<double> values;
    values.reserve(DbfRecordCount(table));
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

// Folder and name are simply joined, so both folders must end with a separator. The plug-in path
// is returned unchecked, and a missing file shows up when the table is opened.
QString CatalogTablePath(const QString& name, const QString& userFolder, const QString& moduleFolder) {
    if (!userFolder.isEmpty() && QFileInfo(userFolder + name).isFile()) {
        return userFolder + name;
    }
    return moduleFolder + name;
}

DriveCatalog LoadCatalog(const QString& userFolder, const QString& moduleFolder) {
    DriveCatalog catalog;
    dbffile sections = openCatalogTable(0, userFolder, moduleFolder);
    // The section table's fields, found once for every record.
    enum Column {
        // The order must follow `columnNames` entry by entry. The assertion below catches a
        // missing name but not two swapped ones, which would load one quantity into another's
        // field.
        NAME, NTD, DMIN, BP, A, H, LMIN, LMAX, TMIN, TMAX, PUL_H, PUL_B, PUL_E, PUL_F, PUL_R,
        B1_34, B1_36, B1_38, B1_40, Columns
    };
    static constexpr std::array columnNames{
        "NAME", "NTD", "DMIN", "BP", "A", "H", "LMIN", "LMAX", "TMIN", "TMAX", "PUL_H", "PUL_B", "PUL_E", "PUL_F",
        "PUL_R", "PUL_34_B1", "PUL_36_B1", "PUL_38_B1", "PUL_40_B1"};
    static_assert(columnNames.size() == Columns, "a name for every column");
    DbfField column[Columns];
    for (int c = 0; c < Columns; ++c) {
        column[c] = DbfFindField(sections, QString::fromLatin1(columnNames[c]));
    }
    // Records count from 1: record 1 becomes element 0, and DriveCatalog::Section subtracts the 1
    // again.
    for (std::uint32_t r = 1; r <= DbfRecordCount(sections); ++r) {
        DbfGoTo(sections, r);
        BeltSection s;
        s.NAME = catalogText(sections, column[NAME]);
        s.NTD = catalogText(sections, column[NTD]);
        auto number = [&](Column c) { return DbfFieldNumber(sections, column[c]); };
        s.DMIN = number(DMIN);
        s.BP = number(BP);
        s.A = number(A);
        s.H = number(H);
        s.LMIN = number(LMIN);
        s.LMAX = number(LMAX);
        s.TMIN = number(TMIN);
        s.TMAX = number(TMAX);
        s.PUL_H = number(PUL_H);
        s.PUL_B = number(PUL_B);
        s.PUL_E = number(PUL_E);
        s.PUL_F = number(PUL_F);
        s.PUL_R = number(PUL_R);
        // Widths for 34, 36, 38 and 40 degrees, in the order pulleyDimensions indexes them.
        s.PUL_B1 = {number(B1_34), number(B1_36), number(B1_38), number(B1_40)};
        catalog.sections.push_back(s);
    }
    dbffile diameters = openCatalogTable(1, userFolder, moduleFolder);
    catalog.diameters = readColumn(diameters, QStringLiteral("DIAM"));
    dbffile lengths = openCatalogTable(2, userFolder, moduleFolder);
    catalog.lengths = readColumn(lengths, QStringLiteral("L"));
    dbffile angles = openCatalogTable(3, userFolder, moduleFolder);
    const DbfField angleName = DbfFindField(angles, QStringLiteral("NAME"));
    const DbfField angleMin = DbfFindField(angles, QStringLiteral("DMIN"));
    const DbfField angleMax = DbfFindField(angles, QStringLiteral("DMAX"));
    const DbfField angle = DbfFindField(angles, QStringLiteral("ANGLE"));
    // Record order matters here, because the first range that contains the diameter wins.
    for (std::uint32_t r = 1; r <= DbfRecordCount(angles); ++r) {
        DbfGoTo(angles, r);
        catalog.angles.push_back(GrooveAngle{catalogText(angles, angleName), DbfFieldNumber(angles, angleMin),
                                             DbfFieldNumber(angles, angleMax), DbfFieldNumber(angles, angle)});
    }
    return catalog;
}

}  // namespace plugins::drivax
