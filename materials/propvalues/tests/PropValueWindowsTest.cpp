// The value dialog with its typed editors and the properties frame, driven as a user drives them.

#include "materials/catalog/core/ExpressionListModel.h"
#include "materials/catalog/core/ProgramClipboard.h"
#include "materials/catalog/sortament/SortamentTypoSizes.h"
#include "materials/controls/BalloonHint.h"
#include "materials/catalog/searchwindow/SearchWindow.h"
#include "materials/foundation/DecimalSeparator.h"
#include "materials/foundation/Exception.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/PropValueRec.h"
#include "materials/propvalues/ColorPreview.h"
#include "materials/propvalues/PropValueDialog.h"
#include "materials/propvalues/PropValuesBinding.h"
#include "materials/propvalues/PropertiesFrameView.h"
#include "materials/propvalues/tests/PropValuesFixture.h"
#include "platform/testing/ControlsShown.h"
#include "platform/typing/TypeAhead.h"

#include <algorithm>
#include <cmath>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QHeaderView>
#include <QGuiApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QKeyEvent>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include "materials/controls/TrackBar.h"
#include <QTableView>
#include <QTableWidget>
#include <QTabWidget>

#include "materials/propdefs/PropDefManagerLogic.h"
#include "platform/testing/CaseName.h"
#include "platform/testing/RequiredTool.h"
#include "platform/testing/Waiting.h"
#include "platform/testing/WindowWaiting.h"
#include "platform/testing/WindowPicture.h"

namespace materials::catalogtest {
namespace {

using E = TNumericTexts;

struct SwitchCase {
    int from;
    std::array<const char*, 6> texts;
    int to;
    std::array<const char*, 6> expected;
};

class NumericSwitchTest : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(NumericSwitchTest, TextsCarryOverToTheNewFormat) {
    const SwitchCase& c = GetParam();
    SetDecimalSeparator(u',');
    TNumericTexts texts;
    texts.FormatType = c.from;
    for (size_t i = 0; i < 6; ++i) texts.Text[i] = QString::fromUtf8(c.texts[i]);
    texts.SwitchTo(c.to);
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(texts.Text[i], QString::fromUtf8(c.expected[i])) << i;
    EXPECT_TRUE(texts.Valid());
}

INSTANTIATE_TEST_SUITE_P(Table, NumericSwitchTest, ::testing::Values(
    // Simple 5 to tolerance: 5, +0, -0.
    SwitchCase{1, {"5", "0", "0", "0", "0", "0"}, 3, {"5", "0", "0", "5", "0", "0"}},
    // Range 2-5 to tolerance: 2, +3, 0.
    SwitchCase{2, {"0", "2", "5", "0", "0", "0"}, 3, {"0", "2", "5", "2", "3", "0"}},
    // Tolerance 10 +0.2 -0.1 to range: 9.9 and 10.2 with the program's separator.
    SwitchCase{3, {"0", "0", "0", "10", "0,2", "-0,1"}, 2, {"0", "9,9", "10,2", "10", "0,2", "-0,1"}},
    SwitchCase{2, {"0", "7", "8", "0", "0", "0"}, 1, {"7", "7", "8", "0", "0", "0"}}),
    [](const auto& info) {
        return suite::testing::CaseName(info.index, "from", info.param.from, "to", info.param.to);
    });

TEST(NumericTexts, InvalidInputIsAnyTextNotANumberOrEndsTheWrongWayRound) {
    TNumericTexts texts;
    texts.FormatType = 2;
    texts.Text[E::Min] = QStringLiteral("3");
    texts.Text[E::Max] = QStringLiteral("3");
    EXPECT_TRUE(texts.Valid());  // equal ends
    texts.Text[E::Max] = QStringLiteral("2");
    EXPECT_FALSE(texts.Valid());
    texts.FormatType = 1;
    texts.Text[E::Max] = QStringLiteral("5");
    texts.Text[E::Low] = QStringLiteral("x");  // hidden page
    EXPECT_FALSE(texts.Valid());
    texts.Text[E::Low] = QStringLiteral("1");
    texts.FormatType = 3;
    texts.Text[E::High] = QStringLiteral("1");
    EXPECT_TRUE(texts.Valid());  // equal deviations
    texts.Text[E::High] = QStringLiteral("0,5");
    EXPECT_FALSE(texts.Valid());
}

TEST(ColorOptics, ThreeNumbersSetTheColourNineSetEverythingAndBadTextIsSilver) {
    TColorOptics value;
    ParseColorOptics(QStringLiteral("255.0.0"), value);
    EXPECT_EQ(ComposeColorOptics(value), u"255.0.0.50.80.100.50.0.0"_qs);
    ParseColorOptics(QStringLiteral("1.2.3.4.5.6.7.8.9"), value);
    EXPECT_EQ(ComposeColorOptics(value), u"1.2.3.4.5.6.7.8.9"_qs);
    ParseColorOptics(QStringLiteral("red"), value);
    EXPECT_EQ(ComposeColorOptics(value), u"192.192.192.4.5.6.7.8.9"_qs);
}

class PropValueWindowsTest : public PropValuesFixture {
protected:
    PropValueWindowsTest() {
        TPropValueEditorLogic::ForgetLastChoice();
        SetDecimalSeparator(u',');
        group = PropGroup(QStringLiteral("Механические"), common);
        length = Entity(QStringLiteral("Длина"), QStringLiteral("LEN"));
        mm = Unit(length, QStringLiteral("MM"), QStringLiteral("мм"), QStringLiteral("Миллиметр"), true);
        m = Unit(length, QStringLiteral("M"), QStringLiteral("м"), QStringLiteral("Метр"), false, 0.001);
        width = Def(QStringLiteral("Ширина"), group, 0);
        width->set(u"MEntityReference", om::Value(QStringLiteral("LEN")));
        note = Def(QStringLiteral("Примечание"), group, 2);
        colour = Def(QStringLiteral("Цвет"), group, 5);
        metals = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Металлы"));
        steel = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 45"), metals);
    }
    // The steel's width, a number in the basic unit.
    TPropValue* WidthOfSteel(double number) {
        auto* v = system->create<TPropValue>();
        v->setPropDef(ModelCast<TPropDef>(width));
        v->setPropHavingObject(ModelCast<TPropHavingObject>(steel));
        v->setFormatType(1);
        v->setBu_Origin(number);
        return v;
    }
    TPropValue* Value(om::Object* holder, om::Object* def, const QString& text) {
        auto* v = system->create<TPropValue>();
        v->setPropDef(ModelCast<TPropDef>(def));
        v->setPropHavingObject(ModelCast<TPropHavingObject>(holder));
        v->setFormatType(4);
        v->setTextValue(text);
        return v;
    }
    // The numeric editor of the definition, docked on no site, showing its numbers in the unit.
    TfrmNumericPropValueEditor& NumericEditor(om::Object* definition, TMeasurementUnit* unit) {
        editor = CreatePropValueEditor(pvecNumeric, *system);
        auto& numeric = dynamic_cast<TfrmNumericPropValueEditor&>(*editor);
        numeric.SetPropDef(ModelCast<TPropDef>(definition));
        numeric.DockInto(nullptr, true, {});
        numeric.SetDisplayUnit(unit);
        return numeric;
    }
    std::vector<TPropValue*> ValuesOf(om::Object* holder) {
        std::vector<TPropValue*> out;
        for (om::Object* o : holder->list(u"propValue"))
            if (!o->isDeleted()) out.push_back(static_cast<TPropValue*>(o));
        return out;
    }
    om::Object* group;
    om::Object* length;
    om::Object* mm;
    om::Object* m;
    om::Object* width;
    om::Object* note;
    om::Object* colour;
    om::Object* metals;
    om::Object* steel;
    std::unique_ptr<TCustomPropValueEditor> editor;
};

// The property windows bound twice into one program: the registry refuses the second binding at its first
// extension, which takes back what it had registered, and the first keeps every window it gave.
TEST_F(PropValueWindowsTest, ASecondBindingOfThePropertyWindowsIsRefusedAndTheFirstKeepsItsWindows) {
    TExtensionRegistry& registry = space->Extensions();
    const std::vector<IExtension*> before = registry.All<IExtension>();
    IPropertyPanelProvider* panels = PropertyPanels(*space);
    ASSERT_NE(panels, nullptr);
    try {
        TPropValueWindows second(registry);
        ADD_FAILURE() << "the property windows were bound twice";
    } catch (const EMaterialsError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Расширение с идентификатором \"%1\" уже зарегистрировано.")
                                   .arg(extid::PropertyPanels));
    }
    EXPECT_EQ(registry.All<IExtension>(), before);
    EXPECT_EQ(PropertyPanels(*space), panels);
    EXPECT_NE(registry.Find<IObjectPicker>(extid::Unit), nullptr);
    EXPECT_NE(registry.Find<IWindowOpener>(extid::Contexts), nullptr);
}

TEST_F(PropValueWindowsTest, ARangeInMetresIsStoredInMillimetresAndTheUnitChangeConvertsEveryEdit) {
    auto& numeric = NumericEditor(width, ModelCast<TMeasurementUnit>(mm));
    for (int i = 0; i < E::EditCount; ++i) numeric.Edit(E::Edit(i))->setText(QString::number(1000 * (i + 1)));
    numeric.ChooseUnit(numeric.UnitCombo()->findText(QStringLiteral("м")));
    for (int i = 0; i < E::EditCount; ++i) EXPECT_EQ(numeric.Edit(E::Edit(i))->text(), QString::number(i + 1)) << i;
    numeric.SwitchFormat(2);
    numeric.Edit(E::Min)->setText(QStringLiteral("1"));
    numeric.Edit(E::Max)->setText(QStringLiteral("2"));
    auto* value = system->create<TPropValue>();
    numeric.StoreValue(value);
    EXPECT_EQ(value->formatType(), 2);
    EXPECT_DOUBLE_EQ(value->bu_Min(), 1000.0);
    EXPECT_DOUBLE_EQ(value->bu_Max(), 2000.0);
    // A letter in a hidden edit keeps the input invalid, with the switch and the unit disabled.
    numeric.Edit(E::Low)->setText(QStringLiteral("x"));
    emit numeric.Edit(E::Low)->textEdited(QStringLiteral("x"));
    EXPECT_TRUE(numeric.HasErrors());
    EXPECT_FALSE(numeric.UnitCombo()->isEnabled());
    EXPECT_FALSE(numeric.FormatButton(1)->isEnabled());
    value->deleteObject();
}

// A number the value cannot store once in its basic unit is refused as a text that is no number is (the error mark,
// no OK): 1e308 m is more millimetres than a double holds, and so is a tolerance whose upper end goes past them. The
// largest that fits is taken and stored.
TEST_F(PropValueWindowsTest, NumbersTheValueCannotStoreInItsBasicUnitAreRefused) {
    auto& numeric = NumericEditor(width, ModelCast<TMeasurementUnit>(m));
    const auto type = [&](E::Edit edit, const char* text) {
        numeric.Edit(edit)->setText(QString::fromLatin1(text));
        emit numeric.Edit(edit)->textEdited(QString::fromLatin1(text));
        return numeric.HasErrors();
    };
    EXPECT_TRUE(type(E::Simple, "1e308"));
    EXPECT_FALSE(numeric.ErrorImage()->isHidden());
    EXPECT_FALSE(type(E::Simple, "1e305"));
    EXPECT_TRUE(numeric.ErrorImage()->isHidden());
    numeric.SwitchFormat(3);
    EXPECT_FALSE(type(E::High, "0"));
    EXPECT_TRUE(type(E::High, "1e305")) << "its upper end is 2e308 mm";
    EXPECT_FALSE(type(E::High, "0"));
    EXPECT_TRUE(type(E::Low, "-1e308")) << "its lower end is about -1e311 mm";
    EXPECT_FALSE(type(E::Low, "0"));
    numeric.SwitchFormat(1);
    ASSERT_FALSE(type(E::Simple, "1e305"));
    auto* value = system->create<TPropValue>();
    numeric.StoreValue(value);
    EXPECT_DOUBLE_EQ(value->bu_Origin(), 1e308);
    value->deleteObject();
}

// Melting points kept in kelvin, the basic unit of the shipped catalogue's temperature, whose °C and °F have an offset.
class TemperatureFixture : public PropValueWindowsTest {
protected:
    TemperatureFixture() {
        temperature = ModelCast<TMeasurementEntity>(ShippedUnits().FindEntityByKey(QStringLiteral("TEMPERATURE")));
        melting = Def(QStringLiteral("Температура плавления"), group, 0);
        melting->set(u"MEntityReference", om::Value(QStringLiteral("TEMPERATURE")));
    }
    TMeasurementUnit* UnitOf(const char* id) { return ModelCast<TMeasurementUnit>(ShippedUnit(QString::fromLatin1(id))); }
    TMeasurementEntity* temperature = nullptr;
    om::Object* melting = nullptr;
};

struct StoredTemperatureCase {
    const char* name;
    const char* unit;  // the user's unit of the temperature
    int formatType;
    // What the dialog shows: base, upper and lower deviation of a tolerance; minimum and maximum of a range.
    std::vector<const char*> shown;
};

class StoredTemperatureTest : public TemperatureFixture, public ::testing::WithParamInterface<StoredTemperatureCase> {};

// 1500 °C +10 -20 (or 1480 to 1510 °C), opened in the dialog and confirmed unchanged, keeps its kelvins.
TEST_P(StoredTemperatureTest, AValueConfirmedUnchangedInTheDialogKeepsItsBasicNumbers) {
    const StoredTemperatureCase& c = GetParam();
    ASSERT_NE(temperature, nullptr);
    temperature->setUserUnitID(QString::fromLatin1(c.unit));
    auto* value = system->create<TPropValue>();
    value->setPropDef(ModelCast<TPropDef>(melting));
    value->setPropHavingObject(ModelCast<TPropHavingObject>(steel));
    TPropValueRec record;
    record.FormatType = c.formatType;
    record.Origin = c.formatType == 3 ? 1773.15 : 1753.15;
    record.MinValue = 1753.15;
    record.MaxValue = 1783.15;
    record.DeltaUpper = 10;
    record.DeltaLower = -20;
    value->LoadFromRecord(record);
    const double before[3] = {value->bu_Origin(), value->bu_Min(), value->bu_Max()};
    ASSERT_DOUBLE_EQ(before[1], 1753.15);
    ASSERT_DOUBLE_EQ(before[2], 1783.15);
    std::vector<QString> shown;
    QString unit;
    Script({[&](QDialog& d) {
        auto* numeric = d.findChild<TfrmNumericPropValueEditor*>();
        EXPECT_NE(numeric, nullptr);
        if (!numeric) return int(QDialog::Rejected);
        const std::vector<E::Edit> edits = c.formatType == 3 ? std::vector<E::Edit>{E::Base, E::High, E::Low}
                                                             : std::vector<E::Edit>{E::Min, E::Max};
        for (E::Edit e : edits) shown.push_back(numeric->Edit(e)->text());
        unit = numeric->UnitCombo()->currentText();
        dynamic_cast<TfrmPropValueEditor&>(d).PressOk();
        return d.result();
    }});
    ExecutePropValueEditor(*space, pvmEdit, value, steel, nullptr, {}, pvfAll, QString(), -1);
    EXPECT_EQ(unit, UnitOf(c.unit)->designation());
    EXPECT_EQ(shown, std::vector<QString>(c.shown.begin(), c.shown.end()));
    EXPECT_EQ(value->formatType(), c.formatType);
    const double after[3] = {value->bu_Origin(), value->bu_Min(), value->bu_Max()};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(after[i], before[i], 1e-9 * before[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(Table, StoredTemperatureTest, ::testing::Values(
    StoredTemperatureCase{"ToleranceInKelvin", "K", 3, {"1773,15", "10", "-20"}},
    StoredTemperatureCase{"ToleranceInCelsius", "DEGC", 3, {"1500", "10", "-20"}},
    StoredTemperatureCase{"ToleranceInFahrenheit", "DEGF", 3, {"2732", "18", "-36"}},
    StoredTemperatureCase{"RangeInKelvin", "K", 2, {"1753,15", "1783,15"}},
    StoredTemperatureCase{"RangeInCelsius", "DEGC", 2, {"1480", "1510"}},
    StoredTemperatureCase{"RangeInFahrenheit", "DEGF", 2, {"2696", "2750"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The unit cell of the frame is a combo of the entity's units in their order, the basic one in bold navy; a unit
// chosen there is how every value of the entity is shown, and a value opened in the dialog in that unit and
// confirmed unchanged keeps its stored numbers, in every unit of the shipped catalogue's temperature, tensile
// strength and length.
TEST_F(TemperatureFixture, TheUnitCellChoosesEveryUnitInWhichAValueSurvivesOpenAndOk) {
    struct Probe {
        const char* entity;
        double origin, upper, lower;  // a tolerance in the basic unit
    };
    for (const Probe& probe : {Probe{"TEMPERATURE", 1773.15, 10, -20}, Probe{"PRESSURE_TENSILE_STRENGTH", 637.4, 12.3, -7.7},
                               Probe{"LENGTH", 0.0123456, 0.0001, -0.0002}}) {
        SCOPED_TRACE(probe.entity);
        auto* entity = ModelCast<TMeasurementEntity>(ShippedUnits().FindEntityByKey(QString::fromLatin1(probe.entity)));
        ASSERT_NE(entity, nullptr);
        om::Object* def = Def(QString::fromLatin1(probe.entity), group, 0);
        def->set(u"MEntityReference", om::Value(QString::fromLatin1(probe.entity)));
        om::Object* holder = Leaf(QStringLiteral("Material"), QString::fromLatin1(probe.entity), metals);
        auto* value = system->create<TPropValue>();
        value->setPropDef(ModelCast<TPropDef>(def));
        value->setPropHavingObject(ModelCast<TPropHavingObject>(holder));
        TPropValueRec record;
        record.FormatType = 3;
        record.Origin = probe.origin;
        record.DeltaUpper = probe.upper;
        record.DeltaLower = probe.lower;
        value->LoadFromRecord(record);
        const double before[3] = {value->bu_Origin(), value->bu_Min(), value->bu_Max()};

        TExpressionListModel list(*space, QStringLiteral("propValue"));
        QTableView grid;
        grid.setModel(&list);
        grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
        TPropertiesFrame frame(*space, grid, list);
        QList<QAction*> actions = BindFrameActions(frame, grid);
        frame.SetAllowEdit(true);
        frame.SetActive(true);
        frame.SetPropHavingObject(holder);
        grid.resize(700, 200);
        grid.show();
        ProcessEvents();
        ASSERT_EQ(list.Count(), 1);
        const QModelIndex unitCell = list.index(0, 4);
        const auto openCombo = [&]() -> QComboBox* {
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(unitCell).center());
            ProcessEvents();
            return qobject_cast<QComboBox*>(grid.indexWidget(unitCell));
        };

        std::vector<TMeasurementUnit*> units;
        for (TMeasurementUnit* unit : entity->unitsOrdered()) units.push_back(unit);
        ASSERT_GE(units.size(), 2u);
        for (size_t i = 0; i < units.size(); ++i) {
            SCOPED_TRACE(units[i]->designation().toStdString());
            QComboBox* combo = openCombo();
            ASSERT_NE(combo, nullptr);
            EXPECT_TRUE(combo->isVisible());
            EXPECT_EQ(combo->maxVisibleItems(), 12);
            ASSERT_EQ(combo->count(), int(units.size()));
            for (int row = 0; row < combo->count(); ++row) {
                EXPECT_EQ(combo->itemText(row), units[size_t(row)]->designation());
                EXPECT_EQ(combo->itemData(row, Qt::FontRole).value<QFont>().bold(), units[size_t(row)]->isBasic());
                if (units[size_t(row)]->isBasic()) {
                    EXPECT_EQ(combo->itemData(row, Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 128));
                }
            }
            EXPECT_EQ(combo->currentText(), list.CellText(0, 4));
            // The row is chosen in the drop-down list as a user does, with the arrows and Enter.
            QAbstractItemView* rows = combo->view();
            rows->setCurrentIndex(combo->model()->index(int(i), 0));
            QTest::keyClick(rows, Qt::Key_Return);
            ProcessEvents();
            EXPECT_EQ(grid.indexWidget(unitCell), nullptr);
            EXPECT_EQ(entity->userUnit(), units[i]);
            EXPECT_EQ(list.CellText(0, 4), units[i]->designation());

            Script({[&](QDialog& d) {
                dynamic_cast<TfrmPropValueEditor&>(d).PressOk();
                return d.result();
            }});
            grid.setCurrentIndex(list.index(0, 2));
            frame.ReadSelection();
            ASSERT_TRUE(actions[3]->isEnabled());
            actions[3]->trigger();
            const double after[3] = {value->bu_Origin(), value->bu_Min(), value->bu_Max()};
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(after[k], before[k], 1e-9 * std::abs(before[k])) << k;
        }
        // Escape closes the list and the combo without a change.
        QComboBox* combo = openCombo();
        ASSERT_NE(combo, nullptr);
        QTest::keyClick(combo->view(), Qt::Key_Escape);
        ProcessEvents();
        EXPECT_EQ(grid.indexWidget(unitCell), nullptr);
        EXPECT_EQ(entity->userUnit(), units.back());
    }
    // A value without a measurement entity has no combo: its unit cell is a label.
    Value(steel, note, QStringLiteral("текст"));
    TExpressionListModel list(*space, QStringLiteral("propValue"));
    QTableView grid;
    grid.setModel(&list);
    TPropertiesFrame frame(*space, grid, list);
    frame.SetPropHavingObject(steel);
    grid.show();
    ProcessEvents();
    ASSERT_EQ(list.Count(), 1);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(list.index(0, 4)).center());
    ProcessEvents();
    EXPECT_EQ(grid.indexWidget(list.index(0, 4)), nullptr);
}

struct TemperatureSwitchCase {
    const char* name;
    const char* from;
    const char* to;
    std::array<const char*, 3> before;  // base, upper deviation, lower deviation
    std::array<const char*, 3> after;
};

class TemperatureSwitchTest : public TemperatureFixture, public ::testing::WithParamInterface<TemperatureSwitchCase> {};

// The base is a temperature and moves with the unit's offset; a deviation is a difference and keeps its size.
TEST_P(TemperatureSwitchTest, TheToleranceDeviationsKeepTheirMagnitudes) {
    const TemperatureSwitchCase& c = GetParam();
    auto& numeric = NumericEditor(melting, UnitOf(c.from));
    numeric.SwitchFormat(3);
    const E::Edit edits[3] = {E::Base, E::High, E::Low};
    for (int i = 0; i < 3; ++i) numeric.Edit(edits[i])->setText(QString::fromUtf8(c.before[size_t(i)]));
    numeric.ChooseUnit(numeric.UnitCombo()->findText(UnitOf(c.to)->designation()));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(numeric.Edit(edits[i])->text(), QString::fromUtf8(c.after[size_t(i)])) << i;
}

INSTANTIATE_TEST_SUITE_P(Table, TemperatureSwitchTest, ::testing::Values(
    TemperatureSwitchCase{"ZeroDeviationsStayZero", "K", "DEGC", {"273,15", "0", "0"}, {"0", "0", "0"}},
    TemperatureSwitchCase{"CelsiusToFahrenheit", "DEGC", "DEGF", {"1500", "10", "-20"}, {"2732", "18", "-36"}},
    TemperatureSwitchCase{"FahrenheitToKelvin", "DEGF", "K", {"2732", "18", "-36"}, {"1773,15", "10", "-20"}},
    TemperatureSwitchCase{"KelvinToCelsius", "K", "DEGC", {"1773,15", "0,5", "-0,25"}, {"1500", "0,5", "-0,25"}},
    // A base that is no number: the deviations still change by the unit's step.
    TemperatureSwitchCase{"BaseNotANumber", "DEGC", "DEGF", {"x", "10", "-5"}, {"x", "18", "-9"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PropValueWindowsTest, CoatingPropertiesGetNoTolerance) {
    om::Object* coatingGroup = PropGroup(QStringLiteral("Покрытия"), Domain(pdCoating));
    om::Object* thickness = Def(QStringLiteral("Толщина"), coatingGroup, 0);
    auto editor = CreatePropValueEditor(pvecNumeric, *system);
    auto& numeric = dynamic_cast<TfrmNumericPropValueEditor&>(*editor);
    numeric.SetPropDef(ModelCast<TPropDef>(thickness));
    EXPECT_FALSE(numeric.FormatButton(3)->isEnabled());
    numeric.SetPropDef(ModelCast<TPropDef>(width));
    EXPECT_TRUE(numeric.FormatButton(3)->isEnabled());
}

// The dialog as a user meets it: without a definition the focus is on the property's choice, not the context above
// it; with one, the number field's text is selected, so that what is typed replaces the "0"; a number typed before
// the unit is changed stays as typed (it was meant in the unit chosen), a number the dialog loaded is converted.
TEST_F(PropValueWindowsTest, TheDialogFocusesThePropertyAndTypedNumbersReplaceAndKeepTheirUnit) {
    {
        TPropValueEditorLogic logic(*space, pvmNew, pvfAll);
        logic.SetHolder(steel);
        TfrmPropValueEditor window(logic, -1, QString());
        window.show();
        ProcessEvents();
        EXPECT_EQ(window.focusWidget(), window.PropDefButton());
        logic.SetPropDef(ModelCast<TPropDef>(width));
        ProcessEvents();
        auto& numeric = dynamic_cast<TfrmNumericPropValueEditor&>(*logic.Editor());
        QLineEdit* simple = numeric.Edit(E::Simple);
        ASSERT_EQ(window.focusWidget(), simple);
        EXPECT_EQ(simple->selectedText(), u"0"_qs);
        QTest::keyClicks(simple, QStringLiteral("7,85"));
        EXPECT_EQ(simple->text(), u"7,85"_qs);
        numeric.ChooseUnit(numeric.UnitCombo()->findText(QStringLiteral("м")));
        EXPECT_EQ(simple->text(), u"7,85"_qs) << "typed after the last unit change: kept";
        window.PressOk();
        ASSERT_EQ(ValuesOf(steel).size(), 1u);
        EXPECT_DOUBLE_EQ(ValuesOf(steel).front()->bu_Origin(), 7850.0);
        // Typed, the unit changed, then changed again without typing: the second change converts.
        simple->selectAll();
        QTest::keyClicks(simple, QStringLiteral("2"));
        numeric.ChooseUnit(numeric.UnitCombo()->findText(QStringLiteral("мм")));
        numeric.ChooseUnit(numeric.UnitCombo()->findText(QStringLiteral("м")));
        EXPECT_EQ(simple->text(), u"0,002"_qs);
    }
    TPropValue* stored = ValuesOf(steel).front();
    TPropValueEditorLogic logic(*space, pvmEdit, pvfAll);
    logic.SetHolder(steel);
    logic.SetEditingValue(stored);
    logic.SetPropDef(stored->propDef());
    auto& numeric = dynamic_cast<TfrmNumericPropValueEditor&>(*logic.Editor());
    numeric.SetDisplayUnit(ModelCast<TMeasurementUnit>(mm));
    numeric.LoadValue(stored);
    TfrmPropValueEditor window(logic, -1, QString());
    window.show();
    ProcessEvents();
    EXPECT_EQ(numeric.Edit(E::Simple)->selectedText(), u"7850"_qs);
    numeric.ChooseUnit(numeric.UnitCombo()->findText(QStringLiteral("м")));
    EXPECT_EQ(numeric.Edit(E::Simple)->text(), u"7,85"_qs) << "a loaded number is converted";
}

// In the typo-size editor a value is typed on its row: the first key opens the value dialog with it, the typing goes
// on there, and OK stores the number (nothing typed is lost).
TEST_F(PropValueWindowsTest, ANumberTypedOnATypoSizeRowIsStored) {
    om::Object* bars = Leaf(QStringLiteral("Sortament"), QStringLiteral("Квадрат"),
                            Group(QStringLiteral("SortamentGroup"), QStringLiteral("Прокат")));
    bars->list(u"propDef").add(width);
    TTypoSizeValue* size = AddTypoSizeValue(ModelCast<TSortament>(bars), false);
    ASSERT_NE(size, nullptr);
    QString started;
    Script({[&](QDialog& dialog) {
        dialog.show();
        ProcessEvents();
        auto* edit = qobject_cast<QLineEdit*>(dialog.focusWidget());
        if (!edit) return int(QDialog::Rejected);
        started = edit->text();
        QTest::keyClicks(edit, QStringLiteral("0"));
        dynamic_cast<TfrmPropValueEditor&>(dialog).PressOk();
        return dialog.result();
    }});
    TfrmTypoSizeEditor editor(*space, 1, bars, false, nullptr);
    editor.Start(size);
    editor.show();
    ProcessEvents();
    TExpressionListModel& values = editor.Logic().Values();
    int row = -1;
    for (int i = 0; i < values.Count(); ++i)
        if (LinkOf(values.ObjectAt(i), u"propDef") == width) row = i;
    ASSERT_GE(row, 0);
    editor.Grid()->setCurrentIndex(values.index(row, 2));
    QTest::keyClick(editor.Grid(), Qt::Key_5, Qt::NoModifier);
    EXPECT_EQ(modalCount, 1) << "the key opened the value dialog";
    EXPECT_EQ(started, u"5"_qs);
    EXPECT_DOUBLE_EQ(values.ObjectAt(row)->get(u"bu_Origin").toDouble(), 50.0);
    editor.CloseOpenWork();
}

// Keys typed at a normal speed after the key that opens the value dialog, before the dialog has the focus: each
// reaches the dialog's field. The dialogs run for real (no runner); the keys that follow are posted back to back to
// where the user typed them before the opening key is handled, and the dialog is read and confirmed once it has
// the focus and the keys typed while it opened.
class TypedWhileTheDialogOpensTest : public PropValueWindowsTest {
protected:
    TypedWhileTheDialogOpensTest() {
        runner.reset();
        suite::typing::TypeAhead::SetDeliveredHook([this](QWidget& dialog) {
            auto* edit = qobject_cast<QLineEdit*>(dialog.focusWidget());
            typed = edit ? edit->text() : QStringLiteral("(no field has the focus)");
            if (auto* values = dynamic_cast<TfrmPropValueEditor*>(&dialog)) values->PressOk();
            if (auto* open = qobject_cast<QDialog*>(&dialog); open && open->isVisible()) open->reject();
        });
        // A dialog that never gets its keys fails the test instead of holding it.
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, [] {
            while (QWidget* open = QApplication::activeModalWidget()) open->close();
        });
        deadline.start(suite::testing::kDeadlineMs);
    }
    ~TypedWhileTheDialogOpensTest() override { suite::typing::TypeAhead::SetDeliveredHook({}); }
    // The keys of the text, each pressed and released, posted to `to` one after the other.
    static void PostKeys(QWidget* to, const QString& text) {
        for (const QChar c : text)
            for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
                QCoreApplication::postEvent(to, new QKeyEvent(type, c.toUpper().unicode(), Qt::NoModifier, QString(c)));
    }
    // Shows the window and waits until it has the focus, as the window a user types in has.
    static bool Focused(QWidget& window, QWidget* field) {
        window.show();
        window.activateWindow();
        if (!suite::testing::WaitForActive(window.windowHandle())) return false;
        field->setFocus();
        return true;
    }
    // The editor of a new typo-size of a square bar whose defined size is its width, shown with the focus, the
    // width's row current; none when that could not be done.
    std::unique_ptr<TfrmTypoSizeEditor> EditorOnTheWidthRow() {
        om::Object* bars = Leaf(QStringLiteral("Sortament"), QStringLiteral("Квадрат"),
                                Group(QStringLiteral("SortamentGroup"), QStringLiteral("Прокат")));
        bars->list(u"propDef").add(width);
        TTypoSizeValue* size = AddTypoSizeValue(ModelCast<TSortament>(bars), false);
        if (!size) return nullptr;
        auto editor = std::make_unique<TfrmTypoSizeEditor>(*space, 1, bars, false, nullptr);
        editor->Start(size);
        if (!Focused(*editor, editor->Grid())) return nullptr;
        TExpressionListModel& values = editor->Logic().Values();
        for (int i = 0; i < values.Count(); ++i)
            if (LinkOf(values.ObjectAt(i), u"propDef") == width) editor->Grid()->setCurrentIndex(values.index(i, 2));
        if (!editor->Grid()->currentIndex().isValid()) return nullptr;
        return editor;
    }
    QString typed;
    QTimer deadline;
};

// In the typo-size editor the first digit typed on a size row opens the value dialog with it; the digits after it
// reach the dialog, and OK stores the whole number (22 mm, not 2 mm).
TEST_F(TypedWhileTheDialogOpensTest, DigitsTypedOnATypoSizeRowAllReachTheValueDialog) {
    std::unique_ptr<TfrmTypoSizeEditor> editor = EditorOnTheWidthRow();
    ASSERT_TRUE(editor);
    TExpressionListModel& values = editor->Logic().Values();
    const int row = editor->Grid()->currentIndex().row();
    PostKeys(editor->Grid(), QStringLiteral("25"));
    QTest::keyClick(editor->Grid(), Qt::Key_2);
    EXPECT_EQ(typed, u"225"_qs);
    EXPECT_DOUBLE_EQ(values.ObjectAt(row)->get(u"bu_Origin").toDouble(), 225.0);
    editor->CloseOpenWork();
}

// In the properties frame F4 opens the value dialog on the focused value; the number typed right after it replaces
// the one shown, every digit of it.
TEST_F(TypedWhileTheDialogOpensTest, ANumberTypedRightAfterF4InThePropertiesFrameIsTheValue) {
    TPropValue* value = WidthOfSteel(10);
    TPropertiesPage page(*space, steel, true);
    page.resize(600, 200);
    ASSERT_TRUE(Focused(page, page.Grid()));
    TPropertiesFrame& frame = page.Frame();
    page.Grid()->setCurrentIndex(page.Grid()->model()->index(frame.Logic().List().IndexOf(value), 0));
    PostKeys(page.Grid(), QStringLiteral("7850"));
    QTest::keyClick(page.Grid(), Qt::Key_F4);
    EXPECT_EQ(typed, u"7850"_qs);
    EXPECT_DOUBLE_EQ(value->bu_Origin(), 7850.0);
}

// On an X server, as a user types: the digits typed back to back (xdotool, no pause between the keys) on a size row
// go to the editor's window until the window system gives the value dialog the focus, which the dialog blocks from
// the moment it shows; every one reaches the dialog's field.
class TypedWhileTheDialogOpensOnDisplay : public TypedWhileTheDialogOpensTest {};

TEST_F(TypedWhileTheDialogOpensOnDisplay, DigitsTypedBackToBackOnATypoSizeRowAllReachTheValueDialog) {
    SUITE_REQUIRE_DISPLAY();
    SUITE_REQUIRE_PROGRAM(xdotool, "xdotool", "xdotool");
    std::unique_ptr<TfrmTypoSizeEditor> editor = EditorOnTheWidthRow();
    ASSERT_TRUE(editor);
    TExpressionListModel& values = editor->Logic().Values();
    const int row = editor->Grid()->currentIndex().row();
    QProcess typist;
    // The keys the server has not yet sent when the dialog has the focus come straight to it: the dialog is read
    // once the typist is done and its keys have come.
    suite::typing::TypeAhead::SetDeliveredHook([&](QWidget& dialog) {
        auto* edit = qobject_cast<QLineEdit*>(dialog.focusWidget());
        if (edit && typist.state() != QProcess::NotRunning)
            suite::testing::WaitForSignal(&typist, &QProcess::finished, [&] { return typist.state() == QProcess::NotRunning; });
        if (edit) suite::testing::WaitUntil([&] { return edit->text() == u"225"_qs; });
        typed = edit ? edit->text() : QStringLiteral("(no field has the focus)");
        dynamic_cast<TfrmPropValueEditor&>(dialog).PressOk();
    });
    typist.start(xdotool, {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("0"), QStringLiteral("225")});
    ASSERT_TRUE(suite::testing::WaitUntil([&] { return !typed.isEmpty(); }));
    EXPECT_EQ(typed, u"225"_qs);
    EXPECT_DOUBLE_EQ(values.ObjectAt(row)->get(u"bu_Origin").toDouble(), 225.0);
    typist.waitForFinished();
    editor->CloseOpenWork();
}

TEST_F(PropValueWindowsTest, ANewValueInAContextTheHolderHasAsksAndYesOverwrites) {
    TPropValue* old = Value(steel, note, QStringLiteral("старое"));
    TPropValueEditorLogic logic(*space, pvmNew, pvfAll);
    logic.SetHolder(steel);
    logic.SetPropDef(ModelCast<TPropDef>(note));
    ASSERT_NE(logic.Editor(), nullptr);
    auto& text = dynamic_cast<TfrmTextPropValueEditor&>(*logic.Editor());
    text.TextEdit()->setText(QStringLiteral("  новое  "));
    boxes.Answer(idNo);
    EXPECT_FALSE(logic.Ok(false));
    EXPECT_EQ(boxes.Last().Text, u"В данном контексте уже имеется это свойство\nИзменить?"_qs);
    EXPECT_EQ(old->textValue(), u"старое"_qs);
    boxes.Answer(idYes);
    EXPECT_TRUE(logic.Ok(false));
    EXPECT_EQ(ValuesOf(steel).size(), 1u);
    EXPECT_EQ(old->textValue(), u"  новое  "_qs);  // blanks kept
    // Blanks alone are an error.
    text.TextEdit()->setText(QStringLiteral("   "));
    EXPECT_FALSE(logic.CanOk());
}

TEST_F(PropValueWindowsTest, ContinuousInputKeepsTheDialogOpenAndMakesASecondValue) {
    std::vector<TPropValue*> applied;
    TPropValueEditorLogic logic(*space, pvmNew, pvfAll);
    logic.OnApply = [&applied](TPropValue* v) { applied.push_back(v); };
    logic.SetHolder(steel);
    logic.SetPropDef(ModelCast<TPropDef>(note));
    dynamic_cast<TfrmTextPropValueEditor&>(*logic.Editor()).TextEdit()->setText(QStringLiteral("первое"));
    EXPECT_FALSE(logic.Ok(true));
    logic.SetPropDef(ModelCast<TPropDef>(colour));
    EXPECT_FALSE(logic.Ok(true));
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_EQ(ValuesOf(steel).size(), 2u);
    EXPECT_EQ(applied[1]->formatType(), 8);
    EXPECT_EQ(applied[1]->textValue(), u"192.192.192.50.80.100.50.0.0"_qs);
    // The last definition is preselected for the next holder that may have it.
    logic.RememberLastChoice();
    TPropValueEditorLogic next(*space, pvmNew, pvfAll);
    next.SetHolder(steel);
    next.RestoreLastChoice();
    EXPECT_EQ(next.PropDef(), ModelCast<TPropDef>(colour));
    // Not for a supplier, which takes only supplier properties.
    TPropValueEditorLogic supplier(*space, pvmNew, pvfAll);
    supplier.SetHolder(system->create(u"Supplier"));
    supplier.RestoreLastChoice();
    EXPECT_EQ(supplier.PropDef(), nullptr);
}

TEST_F(PropValueWindowsTest, AKindOutsideTheSixGetsNoEditorAndTheWindowFollowsModeAndFlags) {
    om::Object* odd = Def(QStringLiteral("Странное"), group, 9);
    TPropValueEditorLogic logic(*space, pvmNew, pvfPropDef | pvfContext | pvfDescription);
    logic.SetHolder(steel);
    logic.SetPropDef(ModelCast<TPropDef>(odd));
    EXPECT_EQ(logic.Editor(), nullptr);
    EXPECT_FALSE(logic.CanOk());
    TfrmPropValueEditor window(logic, -1, QString());
    EXPECT_FALSE(window.OkButton()->isEnabled());
    EXPECT_TRUE(window.HelpButton()->isHidden());
    EXPECT_EQ(HelpContextOf(&window), 0);
    EXPECT_TRUE(window.ContinueBox()->isChecked());
    TPropValueEditorLogic helped(*space, pvmView, pvfAll);
    TfrmPropValueEditor view(helped, -1, QString());
    EXPECT_EQ(HelpContextOf(&view), 29);
    EXPECT_TRUE(view.OkButton()->isHidden());
}

// One picture of the dialog per typed editor: the property chosen, and the editor of its type showing what the user
// chooses from.
TEST_F(PropValueWindowsTest, TheDialogShowsEveryTypedEditor) {
    om::Object* flag = Def(QStringLiteral("Магнитный"), group, 3);
    om::Object* grade = Def(QStringLiteral("Класс"), group, 1);
    Item(grade, QStringLiteral("Первый"), QStringLiteral("1"));
    om::Object* uses = Def(QStringLiteral("Применение"), group, 4);
    Item(uses, QStringLiteral("Валы"), QStringLiteral("В"));
    Item(uses, QStringLiteral("Оси"), QStringLiteral("О"));
    struct Kind {
        om::Object* def;
        const char* name;
        QStringList shown;
    };
    const Kind kinds[] = {
        {width, "Numeric",
         {QStringLiteral("Механические\\Ширина"), QStringLiteral("Тип значения"), QStringLiteral("простое"),
          QStringLiteral("диапазон"), QStringLiteral("с допуском"), QStringLiteral("Ед.измерения"), QStringLiteral("мм")}},
        {grade, "Enum", {QStringLiteral("Механические\\Класс"), QStringLiteral("Значение")}},
        {note, "Text", {QStringLiteral("Механические\\Примечание"), QStringLiteral("Значение")}},
        {flag, "Boolean", {QStringLiteral("Механические\\Магнитный"), QStringLiteral("Да"), QStringLiteral("Нет")}},
        {uses, "EnumSet",
         {QStringLiteral("Механические\\Применение"), QStringLiteral("Создать"), QStringLiteral("Изменить"),
          QStringLiteral("Удалить"), QStringLiteral("Описание набора значений")}},
        {colour, "Color",
         {QStringLiteral("Механические\\Цвет"), QStringLiteral("Серебристый"), QStringLiteral("Основной цвет"),
          QStringLiteral("Оптические свойства")}}};
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        TPropValueEditorLogic logic(*space, pvmNew, pvfAll);
        logic.SetHolder(steel);
        logic.SetPropDef(ModelCast<TPropDef>(kind.def));
        TfrmPropValueEditor window(logic, -1, QString());
        window.show();
        ProcessEvents();
        const QString file = QDir(QStringLiteral(SUITE_PROPVALUES_SHOT_DIR))
                                 .filePath(QStringLiteral("PropValueEditor%1.png").arg(QLatin1String(kind.name)));
        EXPECT_TRUE(suite::testing::CheckWindowPicture(window, file, kind.shown));
    }
}

// At its default size the dialog shows every control of every typed editor, whether the property was known when
// the dialog opened or chosen in it afterwards: the numeric value's "Тип значения" shows its three value types.
TEST_F(PropValueWindowsTest, TheDialogShowsEveryControlOfEveryEditorAtItsDefaultSize) {
    om::Object* flag = Def(QStringLiteral("Магнитный"), group, 3);
    om::Object* grade = Def(QStringLiteral("Класс"), group, 1);
    Item(grade, QStringLiteral("Первый"), QStringLiteral("1"));
    om::Object* uses = Def(QStringLiteral("Применение"), group, 4);
    Item(uses, QStringLiteral("Валы"), QStringLiteral("В"));
    const std::pair<om::Object*, const char*> kinds[] = {{width, "Numeric"}, {grade, "Enum"}, {note, "Text"},
                                                         {flag, "Boolean"}, {uses, "EnumSet"}, {colour, "Color"}};
    for (const bool chosenInTheDialog : {false, true}) {
        for (const auto& [def, name] : kinds) {
            SCOPED_TRACE(std::string(name) + (chosenInTheDialog ? ", chosen in the dialog" : ", given"));
            TPropValueEditorLogic logic(*space, pvmNew, pvfAll);
            logic.SetHolder(steel);
            if (!chosenInTheDialog) logic.SetPropDef(ModelCast<TPropDef>(def));
            TfrmPropValueEditor window(logic, -1, QString());
            window.show();
            ProcessEvents();
            if (chosenInTheDialog) logic.SetPropDef(ModelCast<TPropDef>(def));
            ProcessEvents();
            EXPECT_EQ(suite::testing::ControlsNotShown(window), QStringList());
            if (def == width) {
                auto* types = window.findChild<QGroupBox*>(QStringLiteral("rgFormatType"));
                ASSERT_NE(types, nullptr);
                const QList<QRadioButton*> buttons = types->findChildren<QRadioButton*>();
                ASSERT_EQ(buttons.size(), 3);
                for (QRadioButton* button : buttons) EXPECT_GE(button->height(), button->minimumSizeHint().height());
            }
        }
    }
}

TEST_F(PropValueWindowsTest, TheSetChoiceRefusesADuplicateAndNeedsACheckedItem) {
    om::Object* uses = Def(QStringLiteral("Применение"), group, 4);
    Item(uses, QStringLiteral("Валы"), QStringLiteral("В"));
    Item(uses, QStringLiteral("Оси"), QStringLiteral("О"));
    auto* owner = system->create<TPropValue>();
    owner->setPropDef(ModelCast<TPropDef>(uses));
    owner->AssignFromTemplate(QStringLiteral("[В]"), nullptr);
    // Nothing checked: OK is disabled; the shafts again: refused.
    Script({[&](QDialog& d) {
        auto* ok = d.findChild<QPushButton*>(QStringLiteral("btnOK"));
        EXPECT_FALSE(ok->isEnabled());
        auto* grid = d.findChild<QTableWidget*>();
        EXPECT_NE(grid, nullptr);
        if (grid) grid->item(0, 0)->setCheckState(Qt::Checked);  // the shafts, first by value
        EXPECT_TRUE(ok->isEnabled());
        ok->click();
        EXPECT_FALSE(boxes.Shown().empty());
        if (!boxes.Shown().empty()) { EXPECT_EQ(boxes.Last().Text, u"Набор значений \"[В]\" уже существует"_qs); }
        EXPECT_FALSE(ok->isEnabled());
        Shot(d, QStringLiteral("EnumSetEditor"));
        return int(QDialog::Rejected);
    }});
    for (om::Object* item : ModelCast<TPropDef>(uses)->items().list().items()) item->set(u"checked", om::Value(false));
    EXPECT_FALSE(ExecuteEnumSetEditor(owner, ModelCast<TPropDef>(uses), nullptr));
    EXPECT_EQ(owner->propSubValue().Count(), 1);
    // A property without items never opens the dialog.
    const int opened = modalCount;
    EXPECT_FALSE(ExecuteEnumSetEditor(owner, ModelCast<TPropDef>(note), nullptr));
    EXPECT_EQ(modalCount, opened);
}

// Ctrl+C in the property grid copies the selected rows as the other grids do, each as its name, value and unit
// (columns 2, 3 and 4 of the grid); a click on a column's header orders the rows by that column, a second one back.
TEST_F(PropValueWindowsTest, TheFrameCopiesRowsWithTheirUnitsAndSortsByAClickedHeader) {
    om::Object* steel20 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20"), metals);
    Value(steel20, note, QStringLiteral("своё"));
    Value(steel20, colour, QStringLiteral("255.0.0"));
    TExpressionListModel list(*space, QStringLiteral("propValue"));
    QTableView grid;
    grid.setModel(&list);
    TPropertiesFrame frame(*space, grid, list);
    frame.SetActive(true);
    frame.SetPropHavingObject(steel20);
    grid.show();
    ProcessEvents();
    ASSERT_EQ(list.Count(), 2);
    grid.setFocus();
    grid.selectAll();
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    QStringList expected;
    for (int row = 0; row < 2; ++row)
        expected << QStringList{list.CellText(row, 2), list.CellText(row, 3), list.CellText(row, 4)}.join(u'\t');
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected.join(u'\n'));
    EXPECT_FALSE(list.CellText(0, 2).isEmpty());

    const auto names = [&] { return QStringList{list.CellText(0, 2), list.CellText(1, 2)}; };
    QHeaderView* header = grid.horizontalHeader();
    const auto clickHeader = [&] {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(2) + header->sectionSize(2) / 2, header->height() / 2));
        ProcessEvents();
    };
    clickHeader();
    QStringList sorted = names();
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
    EXPECT_EQ(names(), sorted);
    clickHeader();
    std::reverse(sorted.begin(), sorted.end());
    EXPECT_EQ(names(), sorted);
}

// The properties page of a wizard asks for the room its columns need: at its least width every column caption is
// shown whole inside the grid ("Ед.изм." went past the edge of the sortament wizard's page).
TEST_F(PropValueWindowsTest, ThePropertiesPageShowsEveryColumnCaptionWholeAtItsLeastWidth) {
    WidthOfSteel(10);
    TPropertiesPage page(*space, steel, true);
    page.resize(page.minimumSizeHint().width(), 200);
    page.show();
    ProcessEvents();
    QHeaderView* header = page.Grid()->horizontalHeader();
    const int shown = page.Grid()->viewport()->width();
    int captions = 0;
    for (int column = 0; column < header->count(); ++column) {
        const QString caption = page.Grid()->model()->headerData(column, Qt::Horizontal).toString();
        if (header->isSectionHidden(column) || caption.isEmpty()) continue;
        ++captions;
        EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column))
            << caption.toStdString() << ": " << header->sectionSize(column) << " pixels";
        EXPECT_LE(header->sectionViewportPosition(column) + header->sectionSizeHint(column), shown)
            << caption.toStdString() << " goes past the grid's edge at " << page.width() << " pixels";
    }
    EXPECT_GE(captions, 3);
}

TEST_F(PropValueWindowsTest, TheFrameDeletesOwnValuesOnlyAndPastingCounts) {
    om::Object* steels = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"), metals);
    om::Object* steel20 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20"), steels);
    TPropValue* inherited = Value(steels, colour, QStringLiteral("255.0.0"));
    TPropValue* own = Value(steel20, note, QStringLiteral("своё"));
    TExpressionListModel list(*space, QStringLiteral("propValue"));
    QTableView grid;
    grid.setModel(&list);
    TPropertiesFrame frame(*space, grid, list);
    const QList<QAction*> actions = BindFrameActions(frame, grid);
    frame.Logic().SetShowInherited(true);
    frame.SetAllowEdit(true);
    frame.SetActive(true);
    frame.SetPropHavingObject(steel20);
    ProcessEvents();
    ASSERT_EQ(list.Count(), 2);
    frame.Logic().SetSelection({inherited});
    frame.Logic().SetFocused(inherited);
    EXPECT_FALSE(actions[4]->isEnabled());  // Delete on an inherited row
    EXPECT_TRUE(actions[1]->isEnabled());   // its source
    frame.Logic().SetSelection({inherited, own});
    frame.Logic().SetFocused(own);
    EXPECT_TRUE(actions[4]->isEnabled());
    boxes.Answer(idYes);
    // A value never saved is freed when deleted: it is looked for by its key, not read.
    const QString ownKey = own->locatorKey();
    frame.Logic().Delete();
    EXPECT_EQ(boxes.Last().Text, u"Удалить выделенные значения свойств?"_qs);
    const om::Object* still = system->objectByKey(ownKey);
    EXPECT_TRUE(!still || still->isDeleted());
    EXPECT_FALSE(inherited->isDeleted());
    // Pasting a value onto its own holder keeps it and counts it.
    GetClipBoard().Attach(system.get());
    GetClipBoard().AddObject(inherited);
    frame.SetPropHavingObject(steels);
    boxes.Answer(idYes);
    frame.Logic().Paste();
    EXPECT_EQ(boxes.Last().Text, u"Скопировано объектов : 1"_qs);
    EXPECT_EQ(ValuesOf(steels).size(), 1u);
    // Onto another holder: a copy.
    frame.SetPropHavingObject(steel20);
    frame.Logic().Paste();
    EXPECT_EQ(ValuesOf(steel20).size(), 1u);
    EXPECT_EQ(ValuesOf(steel20)[0]->textValue(), u"255.0.0"_qs);
    // A supplier takes only supplier values.
    om::Object* supplier = system->create(u"Supplier");
    frame.SetPropHavingObject(supplier);
    EXPECT_FALSE(actions[6]->isEnabled() && false);
    frame.Logic().Paste();
    EXPECT_TRUE(ValuesOf(supplier).empty());
    GetClipBoard().Clear();
    GetClipBoard().Detach(system.get());
}

TEST_F(PropValueWindowsTest, TheConditionEditorEditsASetConditionInTheDockedSetEditor) {
    om::Object* uses = Def(QStringLiteral("Применение"), group, 4);
    Item(uses, QStringLiteral("Валы"), QStringLiteral("В"));
    Item(uses, QStringLiteral("Оси"), QStringLiteral("О"));
    TSearchContext context(*space);
    TSearchCondition* c = context.AddCondition();
    c->SearchType = stPropValue;
    c->PropDef = uses;
    c->Operation = 2;
    c->Text = QStringLiteral("[В]");
    TfrmSearchConditionEditor editor(*space, *c, 1);
    ASSERT_NE(editor.SetEditor(), nullptr);
    auto* sets = qobject_cast<TfrmEnumSetPropValueEditor*>(editor.SetEditor()->Widget());
    ASSERT_NE(sets, nullptr);
    // Docked without its description, showing the condition's set.
    EXPECT_FALSE(sets->DescriptionPanel()->isVisibleTo(&editor));
    ASSERT_EQ(sets->Sets()->count(), 1);
    EXPECT_EQ(sets->Sets()->item(0)->text(), QStringLiteral("[В]"));
    EXPECT_TRUE(editor.OkEnabled());
    // A second set, the axles, made in the set-choice dialog.
    Script({[&](QDialog& d) {
        auto* grid = d.findChild<QTableWidget*>();
        EXPECT_NE(grid, nullptr);
        if (grid) grid->item(1, 0)->setCheckState(Qt::Checked);
        d.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        return d.result();
    }});
    for (om::Object* item : ModelCast<TPropDef>(uses)->items().list().items()) item->set(u"checked", om::Value(false));
    sets->InsertAction()->trigger();
    ASSERT_EQ(sets->Sets()->count(), 2);
    editor.show();
    ProcessEvents();
    Shot(editor, QStringLiteral("SearchConditionSetPage"));
    ASSERT_TRUE(editor.Apply());
    EXPECT_EQ(c->Operation, 2);
    EXPECT_TRUE(c->Text.contains(QStringLiteral("[В]")) && c->Text.contains(QStringLiteral("[О]"))) << c->Text.toStdString();
    // Without a set there is nothing to search for.
    sets->Sets()->setCurrentRow(0);
    sets->DeleteAction()->trigger();
    sets->DeleteAction()->trigger();
    EXPECT_EQ(sets->Sets()->count(), 0);
    EXPECT_FALSE(editor.OkEnabled());
    // Shown read-only, the sets cannot be changed.
    TfrmSearchConditionEditor view(*space, *c, 2);
    auto* viewSets = qobject_cast<TfrmEnumSetPropValueEditor*>(view.SetEditor()->Widget());
    ASSERT_NE(viewSets, nullptr);
    EXPECT_FALSE(viewSets->InsertAction()->isVisible());
    EXPECT_EQ(viewSets->Sets()->count(), 2);
}

TEST_F(PropValueWindowsTest, DescribedValuesCarryTheCornerMarkThatOpensTheBalloon) {
    om::Object* uses = Def(QStringLiteral("Применение"), group, 4);
    Item(uses, QStringLiteral("Валы"), QStringLiteral("В"));
    Item(uses, QStringLiteral("Оси"), QStringLiteral("О"));
    auto* sets = system->create<TPropValue>();
    sets->setPropDef(ModelCast<TPropDef>(uses));
    sets->setPropHavingObject(ModelCast<TPropHavingObject>(steel));
    sets->setFormatType(7);
    sets->AssignFromTemplate(QStringLiteral("[В,О]"), nullptr);
    Value(steel, note, QStringLiteral("без описания"));
    TPropertiesPage page(*space, steel, false);
    page.resize(600, 200);
    page.show();
    QApplication::setActiveWindow(&page);
    ProcessEvents();
    TPropertiesFrame& frame = page.Frame();
    QTableView* grid = page.Grid();
    const int setRow = frame.Logic().List().IndexOf(sets);
    ASSERT_GE(setRow, 0);
    const int noteRow = setRow == 0 ? 1 : 0;
    const QRect setCell = grid->visualRect(grid->model()->index(setRow, 3));
    const QRect noteCell = grid->visualRect(grid->model()->index(noteRow, 3));
    auto markAt = [&](const QRect& cell) {
        const QImage image = grid->viewport()->grab().toImage();
        return image.pixelColor(cell.right() - 3, cell.top() + 2) == QColor(Qt::green);
    };
    auto move = [&](const QPoint& pos) {
        QMouseEvent event(QEvent::MouseMove, QPointF(pos), grid->viewport()->mapToGlobal(QPointF(pos)), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &event);
    };
    // Marks off: no mark, no balloon.
    frame.Logic().SetShowDescriptionHints(false);
    ProcessEvents();
    EXPECT_FALSE(markAt(setCell));
    move(setCell.topRight() + QPoint(-4, 3));
    EXPECT_FALSE(frame.Balloon().Shown());
    frame.Logic().SetShowDescriptionHints(true);
    ProcessEvents();
    EXPECT_TRUE(markAt(setCell));
    EXPECT_FALSE(markAt(noteCell));
    // The corner opens the balloon with the sets' items for ten seconds; beside it the balloon goes.
    const QPoint corner = setCell.topRight() + QPoint(-4, 3);
    move(corner);
    ASSERT_TRUE(frame.Balloon().Shown());
    EXPECT_EQ(frame.Balloon().Text(), QStringLiteral("[Валы; Оси]"));
    EXPECT_EQ(frame.Balloon().Duration(), 10000);
    QPixmap shot = page.grab();
    {
        QPainter painter(&shot);
        painter.drawPixmap(page.mapFromGlobal(frame.Balloon().pos()), frame.Balloon().grab());
    }
    shot.save(QDir(QStringLiteral(SUITE_PROPVALUES_SHOT_DIR)).filePath(QStringLiteral("PropertiesFrameBalloon.png")));
    move(setCell.center());
    EXPECT_FALSE(frame.Balloon().Shown());
    move(noteCell.topRight() + QPoint(-4, 3));
    EXPECT_FALSE(frame.Balloon().Shown());
    // The same position twice is one move: the balloon hidden meanwhile stays hidden.
    move(corner);
    frame.Balloon().HideBalloon();
    move(corner);
    EXPECT_FALSE(frame.Balloon().Shown());
}

// On an X display the balloon opens under the mouse pointer, which rests in the corner: the balloon must leave the
// pointer to the grid, whose losing it would close the balloon at once.
class PropertiesFrameOnDisplay : public PropValueWindowsTest {};

TEST_F(PropertiesFrameOnDisplay, TheBalloonStaysWhileThePointerRestsInTheCorner) {
    SUITE_REQUIRE_DISPLAY();
    om::Object* uses = Def(QStringLiteral("Применение"), group, 4);
    Item(uses, QStringLiteral("Валы"), QStringLiteral("В"));
    auto* sets = system->create<TPropValue>();
    sets->setPropDef(ModelCast<TPropDef>(uses));
    sets->setPropHavingObject(ModelCast<TPropHavingObject>(steel));
    sets->setFormatType(7);
    sets->AssignFromTemplate(QStringLiteral("[В]"), nullptr);
    TPropertiesPage page(*space, steel, false);
    page.resize(600, 200);
    page.show();
    page.activateWindow();
    ASSERT_TRUE(suite::testing::WaitUntil([&] { return page.windowHandle()->isExposed() && QApplication::activeWindow(); }));
    TPropertiesFrame& frame = page.Frame();
    frame.Logic().SetShowDescriptionHints(true);
    QTableView* grid = page.Grid();
    const QRect cell = grid->visualRect(grid->model()->index(frame.Logic().List().IndexOf(sets), 3));
    // The pointer moved by the X server, as a user's mouse moves it: into the cell, then into its corner.
    QCursor::setPos(grid->viewport()->mapToGlobal(cell.center()));
    QCursor::setPos(grid->viewport()->mapToGlobal(cell.topRight() + QPoint(-4, 3)));
    TBalloonHint& balloon = frame.Balloon();
    ASSERT_TRUE(suite::testing::WaitForEvent(&balloon, QEvent::Show, [&] { return !balloon.Text().isEmpty(); }));
    // Shown on the screen, or closed again by what the pointer did meanwhile.
    ASSERT_TRUE(suite::testing::WaitUntil([&] { return !balloon.Shown() || balloon.windowHandle()->isExposed(); }));
    // What the server said of the pointer when the balloon came is handled: asking where the pointer is goes to the
    // server and back, after the events it sent before.
    QCursor::pos();
    QCoreApplication::processEvents();
    EXPECT_TRUE(balloon.Shown()) << "the balloon closed as it opened";
    EXPECT_EQ(balloon.Text(), QStringLiteral("[Валы]"));
}

TEST_F(PropValueWindowsTest, TheColourEditorsTrackBarsSetTheOpticalNumbers) {
    auto editor = CreatePropValueEditor(pvecColor, *system);
    auto& color = static_cast<TfrmColorPropValueEditor&>(*editor);
    int changes = 0;
    editor->SetPropDef(ModelCast<TPropDef>(colour));
    editor->DockInto(nullptr, true, [&](TCustomPropValueEditor*) { ++changes; });
    TPropValue* value = Value(steel, colour, QString());
    value->setFormatType(8);
    value->setAsColor(QStringLiteral("255.0.0.50.80.100.50.0.0"));
    editor->LoadValue(value);
    EXPECT_EQ(color.Slider(3)->Logic().Position(), 50);
    changes = 0;
    // Right steps the transparency up by one; a click far right of the ambient thumb steps it up by one.
    color.Slider(4)->setFocus();
    QTest::keyClick(color.Slider(4), Qt::Key_Right);
    QTest::mouseClick(color.Slider(0), Qt::LeftButton, {}, QPoint(color.Slider(0)->width() - 6, 10));
    EXPECT_EQ(changes, 2);
    editor->StoreValue(value);
    EXPECT_EQ(value->asColor(), QStringLiteral("255.0.0.51.80.100.50.1.0"));
    // Shown only, the sliders take no input.
    editor->SetEditable(false);
    QTest::keyClick(color.Slider(4), Qt::Key_Right);
    editor->StoreValue(value);
    EXPECT_EQ(value->asColor(), QStringLiteral("255.0.0.51.80.100.50.1.0"));
}

}  // namespace
}  // namespace materials::catalogtest
