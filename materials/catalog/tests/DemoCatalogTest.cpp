// The demo catalog as a user reads it: the alloy steels, the dimensions of the sortaments with their units, and no
// placeholder typo-size left behind.

#include "materials/catalog/core/CatalogReference.h"
#include "materials/model/tests/ServiceStandIns.h"
#include "materials/catalog/core/DemoCatalog.h"
#include "materials/catalog/MainWindow.h"
#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/forms/CommonUtils.h"
#include "materials/forms/FormManager.h"
#include "materials/foundation/MessageService.h"
#include "materials/model/ModelServices.h"

#include <QTableView>

namespace materials::catalogtest {

class DemoCatalogTest : public CatalogFixture {
protected:
    // The units catalogue as the measurement manager gives it, for the entities a test needs.
    om::Object* Entity(const QString& id, std::initializer_list<std::tuple<const char*, const char*, double>> units) {
        om::Object* entity = system->create(u"MeasurementEntity");
        entity->set(u"ID", id);
        for (const auto& [unitId, designation, factor] : units) {
            om::Object* unit = system->create(u"MeasurementUnit");
            unit->set(u"ID", QString::fromLatin1(unitId));
            unit->set(u"designation", QString::fromUtf8(designation));
            unit->set(u"isBasic", factor == 1.0);
            unit->set(u"fromBasicFactor", factor);
            entity->list(u"unitsNative").add(unit);
        }
        return entity;
    }
    om::Object* One(const QString& expression) {
        const std::vector<om::Object*> found = space->EvaluateList(expression, nullptr);
        return found.empty() ? nullptr : found.front();
    }
};

TEST_F(DemoCatalogTest, AlloySteelsOfGost4543CarryTheirStrengthAndDensity) {
    LoadDemoCatalog(*space);
    om::Object* steel = One(QStringLiteral("Material.allInstances->select(name='40Х')"));
    ASSERT_NE(steel, nullptr);
    EXPECT_EQ(TextOf(LinkOf(LinkOf(steel, u"gost_Mat"), u"gost"), u"name"), QStringLiteral("ГОСТ 4543-2016"));
    std::map<QString, double> values;
    for (om::Object* v : steel->list(u"propValue")) values[TextOf(LinkOf(v, u"propDef"), u"name")] = v->get(u"bu_Origin").toDouble();
    EXPECT_DOUBLE_EQ(values[QStringLiteral("Плотность")], 7820.0);
    EXPECT_DOUBLE_EQ(values[QStringLiteral("Временное сопротивление σв")], 980e6);  // Pa, the basic unit
    for (const char* name : {"20Х", "30ХГСА", "12ХН3А", "38ХН3МФА"})
        EXPECT_NE(One(QStringLiteral("Material.allInstances->select(name='%1')").arg(QString::fromUtf8(name))), nullptr)
            << name;
}

// The angle 50x50x5 has its flange width, its thickness and the mass of a metre as defined sizes, in that order,
// shown in the user's units with the unit beside each value.
TEST_F(DemoCatalogTest, DefinedSizesOfAnAngleShowWithTheirUnits) {
    // The conversion the measurement manager gives the program: a unit's factor from the basic unit.
    TStandInUnits units(ModelServicesOf(*system));
    units.fromBasicUnit = [](om::Object& unit, double value, double& result) {
        result = value * unit.get(u"fromBasicFactor").toDouble();
        return true;
    };
    Entity(QStringLiteral("LENGTH"), {{"M", "м", 1.0}, {"MM", "мм", 1000.0}});
    Entity(QStringLiteral("LINEAR_DENSITY"), {{"KG_M", "кг/м", 1.0}});
    LoadDemoCatalog(*space);
    om::Object* angle = One(QStringLiteral("Sortament.allInstances->select(name='Уголок равнополочный')"));
    ASSERT_NE(angle, nullptr);
    for (om::Object* size : angle->list(u"typoSizeValue"))
        EXPECT_NE(TextOf(size, u"itemValue"), QStringLiteral("Не настроен шаблон обозначения!"));
    om::Object* size = One(QStringLiteral("TypoSizeValue.allInstances->select(itemValue='50x50x5')"));
    ASSERT_NE(size, nullptr);

    TScriptedMessageService boxes;
    TMessageServiceScope scope{boxes};
    std::unique_ptr<TfrmClient> window(CreateCatalogMainWindow(*system));
    TExpressionListModel& sizes = window->Logic().DefinedSizes();
    sizes.SetRoot(size);
    ASSERT_EQ(sizes.Count(), 3);
    EXPECT_EQ(sizes.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Ед.изм."));
    EXPECT_EQ(sizes.CellText(0, 0), QStringLiteral("Ширина полки b"));
    EXPECT_EQ(sizes.CellText(0, 1), QStringLiteral("50"));
    EXPECT_EQ(sizes.CellText(0, 2), QStringLiteral("мм"));
    EXPECT_EQ(sizes.CellText(1, 0), QStringLiteral("Толщина полки t"));
    EXPECT_EQ(sizes.CellText(2, 0), QStringLiteral("Масса 1 м"));
    EXPECT_EQ(sizes.CellText(2, 2), QStringLiteral("кг/м"));
    window.reset();
    GetFormManager().Reset();
}

}  // namespace materials::catalogtest

namespace materials::catalogtest {

// Pictures of the main window on the demo catalog, kept beside the test program for a person to look at: the
// "Размеры" tab of the angle 50x50x5 with the locator shown, and the material 40Х with its properties.
TEST_F(DemoCatalogTest, PicturesOfTheAngleSizesAndOfSteel40Kh) {
    TStandInUnits units(ModelServicesOf(*system));
    units.fromBasicUnit = [](om::Object& unit, double value, double& result) {
        result = value * unit.get(u"fromBasicFactor").toDouble();
        return true;
    };
    Entity(QStringLiteral("LENGTH"), {{"M", "м", 1.0}, {"MM", "мм", 1000.0}});
    Entity(QStringLiteral("LINEAR_DENSITY"), {{"KG_M", "кг/м", 1.0}});
    Entity(QStringLiteral("DENSITY"), {{"KG_M3", "кг/м³", 1.0}});
    Entity(QStringLiteral("PRESSURE_TENSILE_STRENGTH"), {{"PA", "Па", 1.0}, {"MPA", "МПа", 0.000001}});
    LoadDemoCatalog(*space);
    TdmCommonUtils commonUtils;
    TScriptedMessageService boxes;
    TMessageServiceScope scope{boxes};
    std::unique_ptr<TfrmClient> window(CreateCatalogMainWindow(*system));
    window->show();
    ProcessEvents();
    TMainWindowLogic& logic = window->Logic();
    om::Object* angle = One(QStringLiteral("Sortament.allInstances->select(name='Уголок равнополочный')"));
    om::Object* st3 = One(QStringLiteral("Material.allInstances->select(name='Ст3сп')"));
    om::Object* instance = One(QStringLiteral("SortamentEx.allInstances->select(typoSizeValue.itemValue='50x50x5')"));
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(logic.Navigate(nullptr, TCatalogReference::FromChain(*space, tkSortament, {angle, st3, instance}).Text()));
    ProcessEvents();
    logic.ActiveControlChanged(ackTypoSizes);
    logic.Action(QStringLiteral("ActionTSVLocator"))->setChecked(true);
    window->SortamentExPages()->setCurrentIndex(1);
    ProcessEvents();
    EXPECT_EQ(logic.DefinedSizes().CellText(0, 1), QStringLiteral("50"));
    EXPECT_EQ(logic.DefinedSizes().CellText(1, 2), QString());  // thickness: an entity this test gives no units
    const QString folder = QStringLiteral(SUITE_CATALOG_SHOT_DIR);
    EXPECT_TRUE(window->grab().save(folder + QStringLiteral("/CatalogDemo-Angle50x50x5-Sizes.png")));

    om::Object* steel = One(QStringLiteral("Material.allInstances->select(name='40Х')"));
    ASSERT_TRUE(logic.Navigate(nullptr, TCatalogReference::FromChain(*space, tkMaterial, {steel}).Text()));
    ProcessEvents();
    ASSERT_EQ(logic.PropertyValues().Count(), 3);
    QStringList rows;
    for (int row = 0; row < 3; ++row)
        rows << logic.PropertyValues().CellText(row, 0) + QLatin1Char('=') + logic.PropertyValues().CellText(row, 1) +
                    QLatin1Char(' ') + logic.PropertyValues().CellText(row, 2);
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Виды проката=[Круг] "), QStringLiteral("Временное сопротивление σв=980 МПа"),
                                 QStringLiteral("Плотность=7820 кг/м³")}));
    EXPECT_TRUE(window->grab().save(folder + QStringLiteral("/CatalogDemo-Steel40Kh.png")));
    window.reset();
    GetFormManager().Reset();
}

}  // namespace materials::catalogtest
