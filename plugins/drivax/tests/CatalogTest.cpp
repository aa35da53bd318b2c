#include "plugins/common/PluginError.h"
#include "plugins/drivax/DriveCalc.h"
#include "plugins/drivax/DriveCatalog.h"
#include "plugins/drivax/tests/DrivaxTestSupport.h"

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
    QFile::remove(user.path() + QStringLiteral("/murtex_b13.dbf"));

    const DriveCatalog c = LoadCatalog(user.path() + u'/', module.path() + u'/');
    EXPECT_EQ(c.sections.at(0).NAME, QStringLiteral("B(Б)"));  // stored in the OEM code page
    EXPECT_EQ(c.diameters, (std::vector<double>{125, 250}));
    EXPECT_EQ(c.lengths, testing::SectionACatalog().lengths);  // from the plug-in folder
    EXPECT_EQ(c.sections.at(0).PUL_B1[2], 13.3);
    EXPECT_EQ(c.angles.at(1).ANGLE, 36);
}

TEST(DrivaxCatalogTest, MissingTableIsNamed) {
    QTemporaryDir module;
    testing::WriteCatalogTables(testing::SectionACatalog(), module.path() + u'/');
    QFile::remove(module.path() + QStringLiteral("/murtex_b14.dbf"));
    try {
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
        EXPECT_TRUE(std::binary_search(c.diameters.begin(), c.diameters.end(), s.DMIN)) << s.NAME.toStdString();
        EXPECT_TRUE(std::binary_search(c.lengths.begin(), c.lengths.end(), s.LMIN));
        EXPECT_TRUE(std::binary_search(c.lengths.begin(), c.lengths.end(), s.LMAX));
        // Every standard diameter from the section's smallest one has a groove angle.
        for (double d : c.diameters) {
            if (d < s.DMIN) {
                continue;
            }
            EXPECT_TRUE(std::any_of(c.angles.begin(), c.angles.end(), [&](const GrooveAngle& g) {
                return g.NAME == s.NAME && g.DMIN <= d && d <= g.DMAX;
            })) << s.NAME.toStdString() << " " << d;
        }
    }
    DriveState state = testing::WorkedExampleState();
    const SearchResult found = DesignSearch(state, c);
    EXPECT_TRUE(found.unsupportedSections.isEmpty());
    EXPECT_TRUE(std::any_of(found.rows.begin(), found.rows.end(), [](const VariantRow& r) {
        return r.MarkNtd == QStringLiteral("A ГОСТ 1284.1-89") && r.D1 == 125 && r.D2 == 250 && r.L == 1600;
    }));
}

}  // namespace
}  // namespace plugins::drivax
