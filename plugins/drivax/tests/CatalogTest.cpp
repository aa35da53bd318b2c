/*
 * Checks how the belt catalogue is loaded from its DBF tables. The first tests write small tables
 * into temporary folders and look at which folder each table is taken from and at the error for
 * one that is absent. The later ones load the tables of the build folder and compare them with
 * each other, with a drive whose result is known, and with the raw columns of the section table.
 */
#include "plugins/common/PluginError.h"
#include "plugins/drivax/DriveCalc.h"
#include "plugins/drivax/DriveCatalog.h"
#include "plugins/drivax/tests/DrivaxTestSupport.h"

#include "plugins/common/TrioDbf.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace plugins::drivax {
namespace {

TEST(DrivaxCatalogTest, TablesAreReadFromTheUserFolderFirst) {
    QTemporaryDir module;
    QTemporaryDir user;
    DriveCatalog small = testing::SectionACatalog();
    testing::WriteCatalogTables(small, module.path() + u'/');
    small.sections[0].NAME = QStringLiteral("B(Б)");
    small.diameters = {125, 250};
    testing::WriteCatalogTables(small, user.path() + u'/');
    // The user folder now lacks one table, so the lengths can only come from the module folder,
    // while the changed section and diameters still come from the user's. The choice is made table
    // by table, not for the folder as a whole.
    QFile::remove(user.path() + QStringLiteral("/murtex_b13.dbf"));

    const DriveCatalog c = LoadCatalog(user.path() + u'/', module.path() + u'/');
    EXPECT_EQ(c.sections.at(0).NAME, QStringLiteral("B(Б)"));  // stored in the OEM code page
    EXPECT_EQ(c.diameters, (std::vector<double>{125, 250}));
    EXPECT_EQ(c.lengths, testing::SectionACatalog().lengths);  // from the plug-in folder
    // Index 2 is the column PUL_38_B1; the four members follow the columns for 34, 36, 38 and 40.
    EXPECT_EQ(c.sections.at(0).PUL_B1[2], 13.3);
    EXPECT_EQ(c.angles.at(1).ANGLE, 36);
}

TEST(DrivaxCatalogTest, MissingTableIsNamed) {
    QTemporaryDir module;
    testing::WriteCatalogTables(testing::SectionACatalog(), module.path() + u'/');
    QFile::remove(module.path() + QStringLiteral("/murtex_b14.dbf"));
    try {
        // Reaching FAIL means that no exception came.
        LoadCatalog({}, module.path() + u'/');
        FAIL();
    } catch (const PluginError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("murtex_b14.dbf")));
    }
}

// The tables built from the shipped sources must hang together: every section has groove angles,
// the lists are ascending, and the worked drive of section A is found.
TEST(DrivaxShippedCatalogTest, TablesAgreeWithEachOther) {
    const DriveCatalog c = LoadCatalog({}, QStringLiteral(DRIVAX_BUILD_DIR "/"));
    ASSERT_EQ(c.sections.size(), 7u);
    EXPECT_TRUE(std::is_sorted(c.diameters.begin(), c.diameters.end()));
    EXPECT_TRUE(std::is_sorted(c.lengths.begin(), c.lengths.end()));
    for (const BeltSection& s : c.sections) {
        EXPECT_EQ(s.NTD, QStringLiteral("ГОСТ 1284.1-89"));
        EXPECT_LT(s.TMIN, s.TMAX) << s.NAME.toStdString();
        EXPECT_LT(s.LMIN, s.LMAX);
        // binary_search needs ascending lists, which the two is_sorted checks above establish; if
        // those fail, the results here mean nothing.
        EXPECT_TRUE(std::binary_search(c.diameters.begin(), c.diameters.end(), s.DMIN)) << s.NAME.toStdString();
        EXPECT_TRUE(std::binary_search(c.lengths.begin(), c.lengths.end(), s.LMIN));
        EXPECT_TRUE(std::binary_search(c.lengths.begin(), c.lengths.end(), s.LMAX));
        // Every standard diameter from the section's smallest one has a groove angle.
        for (double d : c.diameters) {
            if (d < s.DMIN) {
                continue;
            }
            EXPECT_TRUE(std::any_of(c.angles.begin(), c.angles.end(), [&](const GrooveAngle& g) {
                // Both ends of a groove range count as inside, and a range of another section does
                // not help.
                return g.NAME == s.NAME && g.DMIN <= d && d <= g.DMAX;
            })) << s.NAME.toStdString() << " " << d;
        }
    }
    DriveState state = testing::WorkedExampleState();
    const SearchResult found = DesignSearch(state, c);
    EXPECT_TRUE(found.unsupportedSections.isEmpty());
    EXPECT_TRUE(std::any_of(found.rows.begin(), found.rows.end(), [](const VariantRow& r) {
        // 250 / 125 is the ratio 2 that the worked state asks for.
        return r.MarkNtd == QStringLiteral("A ГОСТ 1284.1-89") && r.D1 == 125 && r.D2 == 250 && r.L == 1600;
    }));
}


// Every column of the shipped section table reads into its member of the catalogue.
TEST(DrivaxShippedCatalogTest, EverySectionColumnReadsIntoItsMember) {
    const DriveCatalog c = LoadCatalog({}, QStringLiteral(DRIVAX_BUILD_DIR "/"));
    dbffile t;
    ASSERT_TRUE(DbfOpen(t, QStringLiteral(DRIVAX_BUILD_DIR "/murtex_b11.dbf"), DbfCodePage::Oem866));
    ASSERT_EQ(c.sections.size(), std::size_t(DbfRecordCount(t)));
    // DBF records count from 1 and the vector from 0, so record r belongs to sections[r - 1]. This
    // relies on the catalogue keeping the order of the table, and the size check above keeps the
    // index in range.
    for (std::uint32_t r = 1; r <= DbfRecordCount(t); ++r) {
        DbfGoTo(t, r);
        const BeltSection& s = c.sections[r - 1];
        const auto n = [&](const char* name) { return DbfFieldNumber(t, QString::fromLatin1(name)); };
        QString name;
        DbfFieldText(t, QStringLiteral("NAME"), name);
        // DBF text fields are padded with blanks to their width.
        EXPECT_EQ(s.NAME, name.trimmed());
        // The two arrays are compared by position, so a column added to one needs its member at
        // the same place in the other. The column number in a failure message is that position: 13
        // is PUL_34_B1.
        const double expected[] = {n("DMIN"), n("BP"), n("A"), n("H"), n("LMIN"), n("LMAX"), n("TMIN"), n("TMAX"),
                                   n("PUL_H"), n("PUL_B"), n("PUL_E"), n("PUL_F"), n("PUL_R"), n("PUL_34_B1"),
                                   n("PUL_36_B1"), n("PUL_38_B1"), n("PUL_40_B1")};
        const double read[] = {s.DMIN, s.BP, s.A, s.H, s.LMIN, s.LMAX, s.TMIN, s.TMAX, s.PUL_H, s.PUL_B, s.PUL_E,
                               s.PUL_F, s.PUL_R, s.PUL_B1[0], s.PUL_B1[1], s.PUL_B1[2], s.PUL_B1[3]};
        for (std::size_t k = 0; k < std::size(read); ++k) {
            EXPECT_EQ(read[k], expected[k]) << "section " << r << " column " << k;
        }
    }
}

}  // namespace
}  // namespace plugins::drivax
