/*
 * Builds a one-section belt catalogue and a filled-in set of drive inputs, so that tests can run
 * the calculation without the real data tables. WriteCatalogTables turns such a catalogue into
 * four dBase files, one each for sections, diameters, lengths and groove angles, for code that has
 * to start from files. Numbers reach those files through one formatter, whose single decimal
 * matches the numeric columns declared beside it. In each table the order of the fields and the
 * order of the row values must agree, because nothing but position ties them together.
 */
#include "plugins/drivax/tests/DrivaxTestSupport.h"

#include "plugins/common/DbfWriter.h"
#include "plugins/common/tests/TestApplication.h"

namespace plugins::drivax::testing {

namespace {

// Gives fixed notation with a decimal point under any locale, so 8.7 becomes "8.7" and 90 becomes
// "90.0". A catalogue value with two decimals would be rounded on its way into the table.
QString supportNumber(double x) {
    return QString::number(x, 'f', 1);
}

}  // namespace

DriveCatalog SectionACatalog() {
    DriveCatalog c;
    BeltSection a;
    a.NAME = QStringLiteral("A");
    a.NTD = QStringLiteral("ГОСТ 1284.1-89");
    a.DMIN = 90;
    a.BP = 11;
    a.A = 81;
    a.H = 8;
    a.LMIN = 560;
    a.LMAX = 4000;
    a.TMIN = 11;
    a.TMAX = 70;
    a.PUL_H = 8.7;
    a.PUL_B = 3.3;
    a.PUL_E = 15;
    a.PUL_F = 10;
    a.PUL_R = 1;
    // One width per groove angle, in the order 34, 36, 38 and 40 degrees; the table writer relies
    // on this order for its four B1 columns.
    a.PUL_B1 = {13.0, 13.1, 13.3, 13.4};
    c.sections.push_back(a);
    c.diameters = {63,  71,  80,  90,  100, 112,  125,  140,  160,  180,  200,  224,  250,  280,  315,  355,  400,  450,  500,
                   560, 630, 710, 800, 900, 1000, 1120, 1250, 1400, 1600, 1800, 2000, 2240, 2500, 2800, 3150, 3550, 4000};
    c.lengths = {400, 450, 500, 560, 630, 710, 800, 900, 1000, 1120, 1250, 1400, 1600, 1800, 2000, 2240, 2500, 2800, 3150, 3550, 4000};
    // Name, smallest diameter, largest diameter, angle. The ranges leave gaps: 118 lies between
    // 112 and 125 and has no angle, and neither have 63, 71 and 80 below the first range. Tests of
    // refused diameters depend on these gaps.
    c.angles = {{QStringLiteral("A"), 90, 112, 34}, {QStringLiteral("A"), 125, 160, 36},
                {QStringLiteral("A"), 180, 400, 38}, {QStringLiteral("A"), 450, 4000, 40}};
    return c;
}

void WriteCatalogTables(const DriveCatalog& catalog, const QString& folder) {
    DbfTableData sections;
    // These names must stay in step with the value list in the row loop below: a field added to
    // one and not to the other shifts the following columns.
    for (const char* f : {"DMIN", "BP", "A", "H", "LMIN", "LMAX", "TMIN", "TMAX", "PUL_H", "PUL_B", "PUL_E", "PUL_F",
                          "PUL_R", "PUL_34_B1", "PUL_36_B1", "PUL_38_B1", "PUL_40_B1"}) {
        sections.fields.push_back({QString::fromLatin1(f), 'N', 9, 1});
    }
    // Prepending NTD first and NAME second leaves NAME in front, which is the order in which each
    // row starts.
    sections.fields.prepend({QStringLiteral("NTD"), 'C', 20, 0});
    sections.fields.prepend({QStringLiteral("NAME"), 'C', 20, 0});
    for (const BeltSection& s : catalog.sections) {
        QStringList row = {s.NAME, s.NTD};
        for (double v : {s.DMIN, s.BP, s.A, s.H, s.LMIN, s.LMAX, s.TMIN, s.TMAX, s.PUL_H, s.PUL_B, s.PUL_E, s.PUL_F, s.PUL_R,
                         s.PUL_B1[0], s.PUL_B1[1], s.PUL_B1[2], s.PUL_B1[3]}) {
            row.push_back(supportNumber(v));
        }
        sections.rows.push_back(row);
    }
    DbfWriteTable(folder + QStringLiteral("murtex_b11.dbf"), sections, DbfCodePage::Oem866);

    // Writes a table of a single numeric field with one row per value, keeping the order of the
    // list.
    auto column = [&](const QString& file, const QString& field, const std::vector<double>& values) {
        DbfTableData t;
        t.fields.push_back({field, 'N', 9, 1});
        for (double v : values) {
            t.rows.push_back({supportNumber(v)});
        }
        DbfWriteTable(folder + file, t, DbfCodePage::Oem866);
    };
    column(QStringLiteral("murtex_b12.dbf"), QStringLiteral("DIAM"), catalog.diameters);
    column(QStringLiteral("murtex_b13.dbf"), QStringLiteral("L"), catalog.lengths);

    DbfTableData angles;
    angles.fields = {{QStringLiteral("NAME"), 'C', 20, 0}, {QStringLiteral("DMIN"), 'N', 9, 1},
                     {QStringLiteral("DMAX"), 'N', 9, 1}, {QStringLiteral("ANGLE"), 'N', 4, 0}};
    for (const GrooveAngle& g : catalog.angles) {
        // The angle goes out without a decimal because its field is declared with none, unlike the
        // two diameters before it.
        angles.rows.push_back({g.NAME, supportNumber(g.DMIN), supportNumber(g.DMAX), QString::number(g.ANGLE)});
    }
    DbfWriteTable(folder + QStringLiteral("murtex_b14.dbf"), angles, DbfCodePage::Oem866);
}

// D2 is not set here: a test either has CalcVariant choose it from D1 and U_ or sets it itself. A
// new state is returned on each call, so tests may change theirs freely.
DriveState WorkedExampleState() {
    DriveState s;
    s.D1 = 125;
    s.U_ = 2;
    s.A_ = 500;
    s.N = 3;
    s.N1 = 1440;
    s.Kf = 1.2;
    s.TypeBelt = 1;
    s.Eps = 0.01;
    s.Zmax = 6;
    s.BeltTypeNames = {QStringLiteral("кордтканевой"), QStringLiteral("кордшнуровой")};
    return s;
}

QApplication& TestApplication() {
    // The full qualification is needed, since inside this namespace the plain name means the
    // function being defined.
    return plugins::testing::TestApplication("drivax_tests");
}

}  // namespace plugins::drivax::testing
