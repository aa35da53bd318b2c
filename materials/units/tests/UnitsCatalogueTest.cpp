/*
 * Pins how the catalogue wrappers read, search and edit an XML tree of natures, sub-natures and
 * units. The fixture parses a small catalogue anew for each test and takes the units of its first
 * nature, so edits made in one test do not reach another. Wrappers refer to the parsed document
 * instead of copying it, which is why a value set through one item shows up in later lookups.
 * Missing elements and attributes read as empty, while text that is no catalogue raises
 * EUnitsCatalogueError.
 */
#include "materials/units/UnitsCatalogue.h"

#include "materials/foundation/DecimalSeparator.h"
#include "platform/testing/CaseName.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace materials;

namespace {

// A catalogue written the way the units server writes it, with the awkward cases in it.
const char* const kSmallCatalogue = R"(<?xml version="1.0" encoding="UTF-8"?>
<MNatureCol>
  <MNature ID="L" Name="ДЛИНА" Description="протяжённость">
    <MSubNatureCol>
      <MSubNature ID="D" Name="Диаметр">
        <MSubNatureCol><MSubNature ID="D2" Name="Диаметр отверстия"/></MSubNatureCol>
      </MSubNature>
      <MSubNature ID="D" Name="Второй с тем же ID"/>
    </MSubNatureCol>
    <MUnitCol>
      <BasicUnit ID="M" Name="Метр" Designation="м" OKEICode="006"/>
      <DerivedUnit ID="MM" Name="Миллиметр" Designation="мм" OKEICode="003" FromBasicFactor="1000"/>
      <DerivedUnit ID="KM" Name=" километр " OKEICode="abc" FromBasicFactor="0.001"/>
      <DerivedUnit ID="BAD" Name="Плохой" FromBasicFactor="0,001" FromBasicFormula="PARAM*2" ToBasicFormula="PARAM/2"/>
    </MUnitCol>
  </MNature>
  <MNature ID="L" Name="Дубликат"/>
  <MNature ID="BARE" Name="Без производных">
    <MUnitCol><BasicUnit ID="ONE" Name="Единица"/></MUnitCol>
  </MNature>
</MNatureCol>
)";

class UnitsCatalogueTest : public ::testing::Test {
protected:
    TXMLMNatureColType root = MNatureColFromXML(QString::fromUtf8(kSmallCatalogue));
    // Members are initialised in the order they are declared, so root has to stay above this one.
    TXMLMUnitColType lengthUnits = root.Item(0).MUnitCol();
};

// Indexes start at 0, and one equal to the count is already out of range: with three derived
// units, Item(3) throws, just as Item(-1) does.
TEST_F(UnitsCatalogueTest, ReadsTheTreeInDocumentOrder) {
    ASSERT_EQ(root.Count(), 3);
    const TXMLMNatureType length = root.Item(0);
    EXPECT_EQ(length.Name(), QStringLiteral("ДЛИНА"));
    EXPECT_EQ(length.Description(), QStringLiteral("протяжённость"));
    ASSERT_EQ(length.MSubNatureCol().Count(), 2);
    EXPECT_EQ(length.MSubNatureCol().Item(0).MSubNatureCol().Item(0).ID(), QStringLiteral("D2"));
    EXPECT_EQ(lengthUnits.BasicUnit().ID(), QStringLiteral("M"));
    EXPECT_EQ(lengthUnits.BasicUnit().Designation(), QStringLiteral("м"));
    ASSERT_EQ(lengthUnits.DerivedUnits().Count(), 3);
    EXPECT_EQ(lengthUnits.DerivedUnits().Item(2).ToBasicFormula(), QStringLiteral("PARAM/2"));
    EXPECT_THROW(lengthUnits.DerivedUnits().Item(3), std::out_of_range);
    EXPECT_THROW(root.Item(-1), std::out_of_range);
}

// An absent element gives an empty wrapper that tests false and can still be asked for its parts,
// so callers may chain calls without checking each step.
TEST_F(UnitsCatalogueTest, MissingElementsAndAttributesReadAsEmpty) {
    const TXMLMNatureType duplicate = root.Item(1);
    EXPECT_FALSE(duplicate.MUnitCol());
    EXPECT_FALSE(duplicate.MUnitCol().BasicUnit());
    EXPECT_EQ(duplicate.MUnitCol().DerivedUnits().Count(), 0);
    EXPECT_EQ(duplicate.Description(), QString());
    EXPECT_EQ(lengthUnits.BasicUnit().LetterCode(), QString());
}

// Leading zeros do not matter: "006" reads as 6. A result of 0 does not tell a missing code from
// an unreadable one.
TEST_F(UnitsCatalogueTest, OKEICodeIsZeroWhenMissingOrNotAnInteger) {
    EXPECT_EQ(lengthUnits.BasicUnit().OKEICode(), 6);
    EXPECT_EQ(lengthUnits.DerivedUnits().Item(0).OKEICode(), 3);
    EXPECT_EQ(lengthUnits.DerivedUnits().Item(1).OKEICode(), 0);  // "abc"
    EXPECT_EQ(lengthUnits.DerivedUnits().Item(2).OKEICode(), 0);  // absent
    EXPECT_EQ(root.Item(2).MUnitCol().BasicUnit().OKEICode(), 0);
}

// The catalogue's factors use a point, so the program's separator must neither affect the reading
// nor be changed by it.
TEST_F(UnitsCatalogueTest, FactorIsReadWithAPointWhateverTheProgramSeparator) {
    for (const QChar separator : {QChar(u','), QChar(u'.')}) {
        TDecimalSeparatorScope program(separator);
        EXPECT_DOUBLE_EQ(lengthUnits.DerivedUnits().Item(1).FromBasicFactor(), 0.001);
        EXPECT_EQ(DecimalSeparator(), separator);
    }
}

// "0,001" is refused even while the program itself uses a comma. Unlike an unreadable OKEI code, a
// bad factor raises instead of reading as 0, and the exception must not leave another separator
// behind.
TEST_F(UnitsCatalogueTest, FactorThatIsNoNumberRaisesAndLeavesTheSeparatorAlone) {
    TDecimalSeparatorScope comma(u',');
    EXPECT_THROW(lengthUnits.DerivedUnits().Item(2).FromBasicFactor(), EUnitsCatalogueError);
    EXPECT_EQ(DecimalSeparator(), QChar(u','));
}

// The attribute is read raw through the node to show that a point is written although the program
// uses a comma. Exact equality is meant: the text "0.1" has to give back the same double.
TEST_F(UnitsCatalogueTest, FactorWrittenReadsBackUnderAnyProgramSeparator) {
    TDecimalSeparatorScope comma(u',');
    TXMLDerivedUnitType unit = lengthUnits.DerivedUnits().Item(2);
    unit.SetFromBasicFactor(0.1);
    EXPECT_EQ(QString::fromUtf8(unit.Node().attribute("FromBasicFactor").value()), QStringLiteral("0.1"));
    EXPECT_EQ(unit.FromBasicFactor(), 0.1);
}

// Blanks are ignored on both sides: the stored name " километр " has them, and so does the asked "
// длина ". The whole name must match, so the beginning "длин" finds nothing.
TEST_F(UnitsCatalogueTest, FindByNameIgnoresCaseAndSurroundingBlanks) {
    EXPECT_EQ(root.FindByName(QStringLiteral("  длина ")).ID(), QStringLiteral("L"));
    EXPECT_EQ(lengthUnits.FindDerivedUnitByName(QStringLiteral("КИЛОМЕТР")).ID(), QStringLiteral("KM"));
    EXPECT_FALSE(root.FindByName(QStringLiteral("длин")));
    // The basic unit is not among the derived ones.
    EXPECT_FALSE(lengthUnits.FindDerivedUnitByName(QStringLiteral("метр")));
}

// The catalogue holds two natures with ID "L" and two sub-natures with ID "D"; the first in
// document order wins.
TEST_F(UnitsCatalogueTest, FindByIDIsExactAndTakesTheFirstMatch) {
    EXPECT_FALSE(lengthUnits.FindDerivedUnitByID(QStringLiteral("mm")));
    EXPECT_EQ(lengthUnits.FindDerivedUnitByID(QStringLiteral("MM")).Name(), QStringLiteral("Миллиметр"));
    EXPECT_FALSE(lengthUnits.FindDerivedUnitByID(QStringLiteral("M")));
    EXPECT_EQ(root.FindByID(QStringLiteral("L")).Name(), QStringLiteral("ДЛИНА"));
    EXPECT_FALSE(root.FindByID(QStringLiteral("l")));
    const TXMLMSubNatureColType subNatures = root.Item(0).MSubNatureCol();
    EXPECT_EQ(subNatures.FindByID(QStringLiteral("D")).Name(), QStringLiteral("Диаметр"));
    // One level only: nested sub-natures are not searched.
    EXPECT_FALSE(subNatures.FindByID(QStringLiteral("D2")));
}

// Unlike a name, an asked ID is not trimmed.
TEST_F(UnitsCatalogueTest, FindByIDKeepsTheBlanksOfTheAskedID) {
    for (const char* id : {" MM", "MM ", " MM "}) EXPECT_FALSE(lengthUnits.FindDerivedUnitByID(QString::fromLatin1(id))) << id;
    EXPECT_FALSE(root.FindByID(QStringLiteral(" L")));
}

TEST_F(UnitsCatalogueTest, UnitColWithOnlyABasicUnitHasNoDerivedUnits) {
    const TXMLMUnitColType bare = root.FindByID(QStringLiteral("BARE")).MUnitCol();
    EXPECT_EQ(bare.DerivedUnits().Count(), 0);
    EXPECT_FALSE(bare.FindDerivedUnitByID(QStringLiteral("ONE")));
    EXPECT_FALSE(bare.FindDerivedUnitByName(QStringLiteral("Единица")));
}

// The three derived units grow to five: CM is added at the end, index 4, and UM is inserted at
// index 0. Deleting index 0 brings MM back to the front.
TEST_F(UnitsCatalogueTest, CollectionsAddInsertDeleteAndClearTheirItems) {
    TXMLDerivedUnitTypeList units = lengthUnits.DerivedUnits();
    TXMLDerivedUnitType added = units.Add();
    added.SetID(QStringLiteral("CM"));
    added.SetOKEICode(4);
    units.Insert(0).SetID(QStringLiteral("UM"));
    ASSERT_EQ(units.Count(), 5);
    EXPECT_EQ(units.Item(0).ID(), QStringLiteral("UM"));
    EXPECT_EQ(units.Item(4).OKEICode(), 4);
    units.Delete(0);
    EXPECT_EQ(units.Item(0).ID(), QStringLiteral("MM"));
    units.Clear();
    EXPECT_EQ(units.Count(), 0);
    // The basic unit is no item of the derived-unit list and stays.
    EXPECT_EQ(lengthUnits.BasicUnit().ID(), QStringLiteral("M"));

    // Inserting at 1 puts the new nature between the first one and its duplicate, and the count
    // goes from 3 to 4. It is named only after insertion, yet the search finds it, so the search
    // sees the current tree.
    TXMLMNatureType nature = root.Insert(1);
    nature.SetID(QStringLiteral("NEW"));
    nature.SetName(QStringLiteral("Новая"));
    EXPECT_EQ(root.Count(), 4);
    EXPECT_EQ(root.FindByName(QStringLiteral("НОВАЯ")).ID(), QStringLiteral("NEW"));
    EXPECT_EQ(root.Item(1).ID(), QStringLiteral("NEW"));
}

// The collection that parsed the text is gone at the end of the block, so the unit alone must keep
// the document in memory; otherwise its node would dangle when the name is read.
TEST_F(UnitsCatalogueTest, WrappersKeepTheDocumentAlive) {
    TXMLBasicUnitType unit;
    {
        const TXMLMNatureColType own = MNatureColFromXML(QString::fromUtf8(kSmallCatalogue));
        unit = own.Item(0).MUnitCol().BasicUnit();
    }
    EXPECT_EQ(unit.Name(), QStringLiteral("Метр"));
}

struct BadCatalogueCase {
    const char* text;
    const char* messagePart;
};

class UnitsCatalogueBadTextTest : public ::testing::TestWithParam<BadCatalogueCase> {};

// Only EUnitsCatalogueError is caught, so an exception of another type fails the test as well.
TEST_P(UnitsCatalogueBadTextTest, RaisesAClearError) {
    try {
        MNatureColFromXML(QString::fromUtf8(GetParam().text));
        FAIL() << "accepted";
    } catch (const EUnitsCatalogueError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().messagePart), std::string::npos) << e.what();
    }
}

// The rows cover empty text, a wrong closing tag, an unclosed quote and well-formed XML with the
// wrong root element. The unclosed quote row asks just for the word "строка", leaving open which
// line is reported.
INSTANTIATE_TEST_SUITE_P(Table, UnitsCatalogueBadTextTest, ::testing::Values(
    BadCatalogueCase{"", "справочника единиц измерения"},
    BadCatalogueCase{"<MNatureCol><MNature></MNatureCol>", "строка 1"},
    BadCatalogueCase{"<MNatureCol>\n<MNature ID=\"x>\n</MNatureCol>", "строка"},
    BadCatalogueCase{"<Units/>", "корневой элемент \"Units\""}),
    suite::testing::NameOfRow<&BadCatalogueCase::messagePart>());

TEST(UnitsCatalogueDepthTest, RefusesNestingFarDeeperThanAnyCatalogue) {
    // Opens all levels first and then closes them, so each sub-nature lies inside the one before.
    // A level adds two elements, so 20 levels with the two outer elements nest 42 deep.
    const auto nested = [](int levels) {
        QString text = QStringLiteral("<MNatureCol><MNature ID=\"N\">");
        for (int i = 0; i < levels; ++i) text += QStringLiteral("<MSubNatureCol><MSubNature ID=\"S%1\">").arg(i);
        for (int i = 0; i < levels; ++i) text += QStringLiteral("</MSubNature></MSubNatureCol>");
        return text + QStringLiteral("</MNature></MNatureCol>");
    };
    EXPECT_EQ(MNatureColFromXML(nested(20)).Item(0).MSubNatureCol().Item(0).ID(), QStringLiteral("S0"));
    // Nesting this deep has to end in an ordinary error, since code that walks sub-natures
    // recursively would use up the stack on it. The limit itself is not pinned, only that it lies
    // between the two depths tried.
    EXPECT_THROW(MNatureColFromXML(nested(50000)), EUnitsCatalogueError);
}

}  // namespace
