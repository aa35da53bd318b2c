/*
 * Checks how TMeasurementManager turns an XML catalogue of units into model objects, converts
 * values between units and ties the units to rows of the database. The manager gets its XML from a
 * callable, so each test chooses the text, or a failure, without a file. Lookups by ID or key
 * return objects of the fixture's system, and new ones reach the database with the fixture's next
 * save.
 */
#include "materials/space/tests/SpaceFixture.h"

#include "materials/space/MeasurementManager.h"

namespace materials::spacetest {
namespace {

// FromBasicFactor is the number of derived units in one basic unit: 1 m is 1000 mm. The raw
// literal ends at the first closing bracket followed directly by a double quote, so a formula
// attribute must not end in a bracket.
const char* const kUnitsXml = R"(<MNatureCol>
 <MNature ID="LEN" Name="Длина">
  <MSubNatureCol>
   <MSubNature ID="LEN1" Name="Уровень 1"><MSubNatureCol><MSubNature ID="LEN2" Name="Уровень 2"/></MSubNatureCol></MSubNature>
  </MSubNatureCol>
  <MUnitCol>
   <BasicUnit ID="M" Name="метр" Designation="м" OKEICode="6"/>
   <DerivedUnit ID="MM" Name="миллиметр" Designation="мм" OKEICode="3" FromBasicFactor="1000"/>
   <DerivedUnit ID="ZERO" Name="ноль" FromBasicFactor="0"/>
  </MUnitCol>
 </MNature>
 <MNature ID="TEMP" Name="Температура">
  <MUnitCol>
   <BasicUnit ID="C" Name="градус Цельсия" Designation="°C"/>
   <DerivedUnit ID="F1" Name="F comma" FromBasicFactor="1" FromBasicFormula="PARAM*1,8+32" ToBasicFormula="(PARAM-32)/1,8"/>
   <DerivedUnit ID="F2" Name="F point" FromBasicFactor="1" FromBasicFormula="PARAM*1.8+32" ToBasicFormula="(PARAM-32)/1.8"/>
   <DerivedUnit ID="K" Name="кило" FromBasicFactor="1" FromBasicFormula="*1000"/>
  </MUnitCol>
 </MNature>
</MNatureCol>)";

class SpaceMeasurementTest : public SpaceTest {
protected:
    // The lambda keeps its own copy of the XML, so the source can still be called after this
    // method has returned.
    std::unique_ptr<TMeasurementManager> Manager(QString xml = QString::fromUtf8(kUnitsXml)) {
        return std::make_unique<TMeasurementManager>(*system, persistence.get(), [xml] { return xml; });
    }
};

TEST_P(SpaceMeasurementTest, ConversionsByFactorAndFormula) {
    auto units = Manager();
    ASSERT_TRUE(units->IsConnected());
    om::Object* mm = units->FindUnitById(QStringLiteral("MM"));
    ASSERT_NE(mm, nullptr);
    // 5 mm / 1000 = 0.005 m, and the other way 5 m * 1000 = 5000 mm.
    EXPECT_DOUBLE_EQ(units->ToBasic(mm, 5), 0.005);
    EXPECT_DOUBLE_EQ(units->FromBasic(mm, 5), 5000);
    om::Object* metre = units->FindUnitById(QStringLiteral("M"));
    EXPECT_DOUBLE_EQ(units->ToBasic(metre, 7.5), 7.5);
    EXPECT_DOUBLE_EQ(units->FromBasic(metre, 7.5), 7.5);
    EXPECT_DOUBLE_EQ(units->ConvertUnits(metre, mm, 1.5), 1500);
    // Either decimal separator; a formula without PARAM gets it in front.
    EXPECT_DOUBLE_EQ(units->FromBasic(units->FindUnitById(QStringLiteral("F1")), 100), 212);
    EXPECT_DOUBLE_EQ(units->FromBasic(units->FindUnitById(QStringLiteral("F2")), 100), 212);
    EXPECT_DOUBLE_EQ(units->FromBasic(units->FindUnitById(QStringLiteral("K")), 2), 2000);
    // A zero factor: division would give infinity, the value comes back unchanged.
    om::Object* zero = units->FindUnitById(QStringLiteral("ZERO"));
    EXPECT_DOUBLE_EQ(units->ToBasic(zero, 5), 5);
    // A null unit also passes the value through, so the result alone does not reveal a failed
    // lookup.
    EXPECT_DOUBLE_EQ(units->ToBasic(nullptr, 5), 5);
}

TEST_P(SpaceMeasurementTest, ObjectsOfTheCatalogueWithTheirMembers) {
    auto units = Manager();
    om::Object* mm = units->FindUnitById(QStringLiteral("MM"));
    EXPECT_EQ(mm->get(u"designation").toString(), u"мм"_qs);
    EXPECT_EQ(mm->get(u"okeiCode").toInt(), 3);
    EXPECT_FALSE(mm->get(u"isBasic").toBool());
    om::Object* length = units->FindEntityByKey(QStringLiteral("LEN"));
    EXPECT_EQ(mm->get(u"partOfNative").toObject(), length);
    EXPECT_EQ(length->get(u"caption").toString(), u"Длина"_qs);
    // M, MM and ZERO.
    EXPECT_EQ(length->list(u"unitsNative").count(), 3);
    // A sub-nature two levels deep belongs to the one directly above it.
    om::Object* deep = units->FindEntityByKey(QStringLiteral("LEN2"));
    EXPECT_EQ(deep->get(u"partOf").toObject(), units->FindEntityByKey(QStringLiteral("LEN1")));
    EXPECT_EQ(deep->get(u"caption").toString(), u"Уровень 2"_qs);
    // LEN2 lists no units itself; with an empty key the answer is the basic unit of LEN, the
    // nature two levels above it.
    EXPECT_EQ(units->FindEntityUnit(deep, QString()), units->FindUnitById(QStringLiteral("M")));
    EXPECT_EQ(units->FindEntityUnit(length, QStringLiteral("MM")), mm);
    QStringList keys;
    units->GetEntityKeys(keys);
    // Natures and sub-natures come in document order, a parent before its children; unit IDs are
    // not among them.
    EXPECT_EQ(keys, (QStringList{"LEN", "LEN1", "LEN2", "TEMP"}));
    // The units are rows of MEASUREMENTELEMENT with their ID only, written with the next save.
    persistence->Save();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM MEASUREMENTELEMENT WHERE ID = 'MM'")), 1);
}

TEST_P(SpaceMeasurementTest, StoredKeysAreFoundWithBoundValues) {
    {
        // The inner scope ends this manager before Reopen(), since it was built on the fixture's
        // current system and persistence.
        auto units = Manager();
        units->FindUnitById(QStringLiteral("M"));
        persistence->Save();
    }
    Reopen();
    EXPECT_EQ(TCatalogPersistence::KeysCondition(QStringLiteral("ID"), 3), u"ID IN (?, ?, ?)"_qs);
    std::vector<QString> sql;
    // Set before the second manager exists, so that its search for stored keys is recorded
    // whenever it runs.
    persistence->OnStatement = [&](const QString& s) { sql.push_back(s); };
    // M has a stored row and the other two have none. The quotes in the second ID would change the
    // condition if keys were pasted into the SQL text.
    auto units = Manager(QStringLiteral(R"(<MNatureCol><MNature ID="N" Name="n"><MUnitCol>
        <BasicUnit ID="M"/><DerivedUnit ID="x' OR '1'='1" FromBasicFactor="2"/><DerivedUnit ID="NEW" FromBasicFactor="3"/>
        </MUnitCol></MNature></MNatureCol>)"));
    om::Object* m = units->FindUnitById(QStringLiteral("M"));
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->isNew());  // its stored row was found
    EXPECT_TRUE(units->FindUnitById(QStringLiteral("NEW"))->isNew());
    const auto keyQuery = std::find_if(sql.begin(), sql.end(), [](const QString& s) { return s.contains(u"ID IN"_qs); });
    ASSERT_NE(keyQuery, sql.end());
    // One placeholder for each of the three units; the key of the nature is not in this list.
    EXPECT_TRUE(keyQuery->contains(u"ID IN (?, ?, ?)"_qs)) << keyQuery->toStdString();
    EXPECT_FALSE(keyQuery->contains(u"1'='1"_qs));
}

TEST_P(SpaceMeasurementTest, UnreachableCatalogueIsReportedAndTriedAgain) {
    int calls = 0;
    // The body only throws, so the return type has to be written out; it would otherwise be
    // deduced as void.
    TMeasurementManager units(*system, persistence.get(), [&calls]() -> QString {
        ++calls;
        throw std::runtime_error("нет файла");
    });
    EXPECT_FALSE(units.IsConnected());
    // The exception does not leave the manager: its message is appended to a fixed prefix.
    EXPECT_EQ(units.ErrorText(), u"Ошибка подключения к справочнику Единицы измерения. нет файла"_qs);
    EXPECT_EQ(units.FindUnitById(QStringLiteral("M")), nullptr);
    // A failure is not remembered for good: the source is asked again by a later call. The exact
    // number of attempts is left open.
    EXPECT_GE(calls, 2);
    // An empty text is no error: the manager is not connected, yet has nothing to report. No
    // persistence is needed to get this far.
    TMeasurementManager empty(*system, nullptr, [] { return QString(); });
    EXPECT_FALSE(empty.IsConnected());
    EXPECT_TRUE(empty.ErrorText().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Space, SpaceMeasurementTest, ::testing::Values(SqlTestKind::SQLite), SpaceKindName);

}  // namespace
}  // namespace materials::spacetest
