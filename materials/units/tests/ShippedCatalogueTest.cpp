// The catalogue shipped with the units server, read the way the measurement manager reads it.
#include "materials/units/CalcExpress.h"
#include "materials/units/UnitConversion.h"
#include "materials/units/UnitsCatalogue.h"

#include "materials/foundation/DecimalSeparator.h"
#include "outside/unitsserver/MeasurementServer.h"
#include "platform/testing/CaseName.h"

#include <gtest/gtest.h>

#include <QSet>

#include <cmath>

using namespace materials;

namespace {

// The catalogue is parsed on the first call and kept for the whole run, so the tests share one
// tree. Use it for reading only: a setter on an item taken from it would write into that shared
// tree.
const TXMLMNatureColType& ShippedCatalogue() {
    static const TXMLMNatureColType catalogue =
        MNatureColFromXML(outside::unitsserver::TMeasurementServer().XML());
    return catalogue;
}

// Builds the rule of a unit named by its nature and its ID. A name or ID that is not found throws,
// so a mistyped table row fails with its own message instead of converting with an empty unit.
TUnitConversionRule ShippedUnit(const char* natureName, const char* unitId) {
    const TXMLMNatureType nature = ShippedCatalogue().FindByName(QString::fromUtf8(natureName));
    if (!nature) throw std::runtime_error(std::string("no nature ") + natureName);
    const TXMLMUnitColType units = nature.MUnitCol();
    // The basic unit is compared separately because the search by ID covers the derived units
    // alone.
    if (units.BasicUnit().ID() == QString::fromUtf8(unitId)) return UnitConversionRule(units.BasicUnit());
    const TXMLDerivedUnitType unit = units.FindDerivedUnitByID(QString::fromUtf8(unitId));
    if (!unit) throw std::runtime_error(std::string("no unit ") + unitId);
    return UnitConversionRule(unit);
}

struct ShippedConversionCase {
    const char* nature;
    const char* from;
    const char* to;
    double value;
    double expected;
};

void PrintTo(const ShippedConversionCase& c, std::ostream* os) { *os << c.value << " " << c.from << " -> " << c.to; }

class ShippedCatalogueConversionTest : public ::testing::TestWithParam<ShippedConversionCase> {};

// Each row runs under both program separators, and the rules are built inside the scope, so
// reading the factors and formulas is covered as well as computing with them.
TEST_P(ShippedCatalogueConversionTest, ConvertsByTheExactDefinitions) {
    const ShippedConversionCase& c = GetParam();
    for (const QChar separator : {QChar(u','), QChar(u'.')}) {
        TDecimalSeparatorScope program(separator);
        const double result = ConvertUnits(ShippedUnit(c.nature, c.from), ShippedUnit(c.nature, c.to), c.value);
        // The tolerance is relative: for 25.4 it is about 2.5e-11. The added 1e-300 keeps it above
        // zero should a row expect exactly 0.
        EXPECT_NEAR(result, c.expected, std::fabs(c.expected) * 1e-12 + 1e-300) << "separator " << char(separator.unicode());
    }
}

// The temperature rows exercise offsets, which a factor alone cannot express: 212 DEGF is (212 -
// 32) / 1.8 + 273.15 = 373.15 K, and -40 is the point where DEGC and DEGF meet, since -40 * 1.8 +
// 32 = -40.
INSTANTIATE_TEST_SUITE_P(Table, ShippedCatalogueConversionTest, ::testing::Values(
    ShippedConversionCase{"Длина", "IN", "MM", 1, 25.4},
    ShippedConversionCase{"Температура", "DEGF", "K", 212, 373.15},
    ShippedConversionCase{"Длина", "MM", "M", 1500, 1.5},
    ShippedConversionCase{"Температура", "DEGC", "DEGF", -40, -40},
    ShippedConversionCase{"Температура", "K", "DEGC", 0, -273.15},
    ShippedConversionCase{"Длина", "FT", "IN", 1, 12},
    ShippedConversionCase{"Длина", "KM", "MM", 1.5, 1500000},
    ShippedConversionCase{"Масса", "LB", "G", 1, 453.59237},
    ShippedConversionCase{"Масса", "T", "KG", 2, 2000},
    ShippedConversionCase{"Давление", "KGF_MM2", "MPA", 1, 9.80665},
    ShippedConversionCase{"Давление", "AT", "BAR", 1, 0.980665},
    ShippedConversionCase{"Давление", "PSI", "KPA", 1, 6.894757293168361},
    ShippedConversionCase{"Давление", "N_MM2", "MPA", 250, 250},
    ShippedConversionCase{"Сила", "KGF", "N", 1, 9.80665},
    ShippedConversionCase{"Время", "H", "MIN", 1.5, 90},
    ShippedConversionCase{"Площадь", "IN2", "MM2", 1, 645.16},
    ShippedConversionCase{"Объём", "L", "CM3", 1, 1000},
    ShippedConversionCase{"Плотность", "G_CM3", "KG_M3", 7.85, 7850},
    ShippedConversionCase{"Плоский угол", "DEG", "ARCMIN", 1, 60},
    ShippedConversionCase{"Плоский угол", "REV", "DEG", 1, 360},
    ShippedConversionCase{"Безразмерные", "PCT", "ONE", 25, 0.25},
    ShippedConversionCase{"Количество", "PCS1000", "PCS", 2, 2000}),
    [](const auto& info) { return suite::testing::CaseName(info.index, info.param.from, "to", info.param.to); });

TEST(ShippedCatalogueTest, EveryUnitIsWellFormed) {
    TDecimalSeparatorScope comma(u',');
    // The set lives outside the loop over natures, so an ID must be unique in the whole catalogue,
    // not just within its nature.
    QSet<QString> ids;
    TCalcExpress express;
    express.Variables().append(QStringLiteral("PARAM"));
    const TXMLMNatureColType& catalogue = ShippedCatalogue();
    // Without a lower bound an empty catalogue would pass, as the loops would have nothing to
    // check.
    ASSERT_GE(catalogue.Count(), 12);
    for (int n = 0; n < catalogue.Count(); ++n) {
        const TXMLMNatureType nature = catalogue.Item(n);
        const TXMLMUnitColType units = nature.MUnitCol();
        ASSERT_TRUE(units.BasicUnit()) << nature.ID().toStdString();
        EXPECT_FALSE(ids.contains(units.BasicUnit().ID()));
        ids.insert(units.BasicUnit().ID());
        for (int u = 0; u < units.DerivedUnits().Count(); ++u) {
            const TXMLDerivedUnitType unit = units.DerivedUnits().Item(u);
            const std::string id = unit.ID().toStdString();
            EXPECT_FALSE(ids.contains(unit.ID())) << id;
            ids.insert(unit.ID());
            EXPECT_FALSE(unit.Name().isEmpty()) << id;
            // Starting from 0 makes the check for a positive factor fail too when reading the
            // factor throws.
            double factor = 0;
            EXPECT_NO_THROW(factor = unit.FromBasicFactor()) << id;
            EXPECT_GT(factor, 0) << id;
            // Both formulas or none; written with a point and PARAM, readable as written.
            EXPECT_EQ(unit.FromBasicFormula().isEmpty(), unit.ToBasicFormula().isEmpty()) << id;
            for (const QString& formula : {unit.FromBasicFormula(), unit.ToBasicFormula()}) {
                if (formula.isEmpty()) continue;
                EXPECT_TRUE(formula.contains(QLatin1String("PARAM"))) << id;
                // The interpreter is used directly here and takes only the program's separator, a
                // comma in this test, so the points are replaced in a copy of the formula first.
                EXPECT_NO_THROW(express.SetFormula(QString(formula).replace(u'.', u','))) << id;
            }
            // A formula and its factor agree: the factor is the formula's slope, also for a scale with an offset
            // (temperatures); formulas there and back return the value.
            const TUnitConversionRule rule = UnitConversionRule(unit);
            if (!unit.FromBasicFormula().isEmpty()) {
                // Subtracting the value at 0 removes the offset and leaves the slope. For
                // PARAM*1.8+32 the value at 1 gives 33.8 - 32 = 1.8, and the value at 10 gives 50
                // - 32 = 18, ten times the factor. The second point is needed because a curve can
                // match at 1: PARAM*PARAM gives 1 there but 100 at 10.
                const double offset = FromBasic(rule, 0.0);
                EXPECT_NEAR(FromBasic(rule, 1.0) - offset, factor, factor * 1e-12) << id;
                EXPECT_NEAR(FromBasic(rule, 10.0) - offset, 10 * factor, factor * 1e-11) << id << ": not linear";
            }
            // The round trip also runs for units that have a factor and no formulas.
            EXPECT_NEAR(ToBasic(rule, FromBasic(rule, 3.0)), 3.0, 3e-12) << id;
        }
    }
}

// Names are found whatever their case, so the spellings here need not match the catalogue's, while
// IDs must match exactly.
TEST(ShippedCatalogueTest, HasTheNaturesTheCatalogAsksForByName) {
    const TXMLMNatureType dimensionless = ShippedCatalogue().FindByName(QStringLiteral("Безразмерные"));
    ASSERT_TRUE(dimensionless);
    EXPECT_EQ(dimensionless.MUnitCol().FindDerivedUnitByName(QStringLiteral("процент")).OKEICode(), 744);
    const TXMLMUnitColType length = ShippedCatalogue().FindByName(QStringLiteral("ДЛИНА")).MUnitCol();
    EXPECT_EQ(length.BasicUnit().OKEICode(), 6);
    EXPECT_EQ(length.FindDerivedUnitByID(QStringLiteral("MM")).OKEICode(), 3);
    const TXMLMUnitColType mass = ShippedCatalogue().FindByName(QStringLiteral("масса")).MUnitCol();
    EXPECT_EQ(mass.BasicUnit().OKEICode(), 166);
    EXPECT_EQ(mass.FindDerivedUnitByID(QStringLiteral("G")).OKEICode(), 163);
    EXPECT_EQ(ShippedCatalogue().FindByID(QStringLiteral("QUANTITY")).MUnitCol().BasicUnit().OKEICode(), 796);
    // Stress is a kind of pressure, two levels of sub-natures deep.
    const TXMLMSubNatureType stress =
        ShippedCatalogue().FindByID(QStringLiteral("PRESSURE")).MSubNatureCol().FindByID(QStringLiteral("PRESSURE_STRESS"));
    // The search by ID looks at one level, so the stress entry has to sit directly under pressure;
    // the two counted here are its own children.
    EXPECT_EQ(stress.MSubNatureCol().Count(), 2);
}

// A default rule leaves the value as it is. A factor says how many of the unit make one basic
// unit, so going to basic divides, 5 / 1000 = 0.005, and coming back multiplies.
TEST(UnitConversionTest, BasicUnitAndFactorsAndAZeroFactor) {
    const TUnitConversionRule basic;
    EXPECT_EQ(ToBasic(basic, 5), 5.0);
    EXPECT_EQ(FromBasic(basic, 5), 5.0);
    const TUnitConversionRule thousand{1000, {}, {}};
    EXPECT_DOUBLE_EQ(ToBasic(thousand, 5), 0.005);
    EXPECT_EQ(FromBasic(thousand, 5), 5000.0);
    // Dividing by a zero factor is avoided: the value passes through unchanged.
    const TUnitConversionRule zero{0, {}, {}};
    EXPECT_EQ(ToBasic(zero, 5), 5.0);
    // A formula takes precedence over the factor, even one that cannot be read: the factor 1 would
    // have given 5, while the unreadable formula gives 0.
    const TUnitConversionRule unreadable{1, QStringLiteral("PARAM**2"), QStringLiteral("PARAM**2")};
    EXPECT_EQ(ToBasic(unreadable, 5), 0.0);
}

}  // namespace
