// The units-of-measurement requests as another program asks them over the session bus: the entity tree, one entity
// with its units (typed Code and Basic), one unit, the user's units and the interactive unit choice.

#include "materials/automation/tests/AutomationBusFixture.h"
#include "materials/forms/ManagedForm.h"
#include "materials/model/ModelCast.h"
#include "materials/services/RegistryConfig.h"
#include "materials/propvalues/MeasurementSelect.h"
#include "materials/propvalues/PropValuesBinding.h"
#include "platform/testing/RequiredTool.h"

#include <QPushButton>
#include <QTreeView>

namespace materials::automationtest {
namespace {

namespace bo = outside::bosimple;

// Lengths in millimetres with two sub-entities, a mass, and captions that sort otherwise than the file's order.
const char* const kUnits = R"(<MNatureCol>
<MNature ID="MASS" Name="Масса"><MUnitCol><BasicUnit ID="KG" Name="Килограмм" Designation="кг" OKEICode="166"/>
<DerivedUnit ID="T" Name="Тонна" Designation="т" OKEICode="168" FromBasicFactor="0.001"/></MUnitCol></MNature>
<MNature ID="LEN" Name="Длина"><MSubNatureCol><MSubNature ID="THICK" Name="Толщина"/><MSubNature ID="DIAM" Name="Диаметр"/>
</MSubNatureCol><MUnitCol><BasicUnit ID="MM" Name="Миллиметр" Designation="мм" OKEICode="003"/>
<DerivedUnit ID="M" Name="Метр" Designation="м" OKEICode="006" FromBasicFactor="0.001"/></MUnitCol></MNature>
</MNatureCol>)";

// Walks the answer depth first and writes each object as class, key and name, indented by two
// spaces per level: DIAM under LEN becomes "  MeasurementEntity:DIAM:Диаметр". The indentation
// shows the nesting and the line order shows the order of siblings, so comparing one list checks
// both. An empty collection adds no line and ends the recursion.
void describeUnits(const bo::ObjectCollection& objects, int depth, QStringList& lines) {
    for (const bo::ObjectPtr& object : objects.items()) {
        lines << QString(depth * 2, u' ') + object->ClassID() + u':' + object->ObjectID() + u':' + object->Name();
        describeUnits(*object->Objects(), depth + 1, lines);
    }
}
QStringList unitTreeOf(const bo::ObjectCollection& objects) {
    QStringList lines;
    describeUnits(objects, 0, lines);
    return lines;
}

// Runs the requests against a catalogue of two entities with two units each. The property windows
// are registered after the base fixture has made the object space and are taken out before it is
// torn down. Request leaves its answer in the query, from which the tests read objects or
// attributes.
class MeasurementRequestsTest : public AutomationBusFixture {
protected:
    // The literal holds Cyrillic names in UTF-8, so fromLatin1 would garble the captions that the
    // tests compare.
    QString UnitsCatalogue() const override { return QString::fromUtf8(kUnits); }
    void SetUp() override {
        AutomationBusFixture::SetUp();
        // A skip or a fatal assertion in the base SetUp returns from that method only. It has to
        // be checked here before the space is used; the windows then stay null.
        if (IsSkipped() || HasFatalFailure()) return;
        windows = std::make_unique<TPropValueWindows>(space->Extensions());
    }
    // The property windows in the object space's registry while the test runs.
    std::unique_ptr<TPropValueWindows> windows;
    void TearDown() override {
        // The reverse of SetUp: the windows leave the registry while the space that holds it still
        // exists. Resetting is harmless when SetUp returned early and made none.
        windows.reset();
        AutomationBusFixture::TearDown();
    }
    // Searches the units by their key and returns null when none has it, so callers that need the
    // unit must check.
    om::Object* Unit(const QString& id) {
        for (om::Object* o : System().allInstances(*System().typeSystem().classInfo(u"MeasurementUnit")))
            if (o->get(u"ID").toString() == id) return o;
        return nullptr;
    }
};

TEST_P(MeasurementRequestsTest, EntitiesNestOnceUnderTheirParentSiblingsByCaption) {
    QString message;
    ASSERT_EQ(Request(QStringLiteral("measuremententities"), {}, &message), 0) << message.toStdString();
    // The file has MASS before LEN and THICK before DIAM; the answer has both pairs the other way
    // round, by caption. Sub-entities appear only below LEN, not again as roots, and units are not
    // part of this answer.
    EXPECT_EQ(unitTreeOf(*query->Response()->Objects()),
              (QStringList{"MeasurementEntity:LEN:Длина", "  MeasurementEntity:DIAM:Диаметр", "  MeasurementEntity:THICK:Толщина",
                           "MeasurementEntity:MASS:Масса"}));
}

TEST_P(MeasurementRequestsTest, AnEntityAnswersItsUnitsWithAnIntegerCodeAndABooleanBasic) {
    QString message;
    ASSERT_EQ(Request(QStringLiteral("measuremententity"), {Text("ObjectID", "LEN")}, &message), 0) << message.toStdString();
    // The name of a unit is its designation, and м comes before мм although the file lists the
    // millimetre first. The sub-entities of LEN are left out here.
    EXPECT_EQ(unitTreeOf(*query->Response()->Objects()),
              (QStringList{"MeasurementEntity:LEN:Длина", "  MeasurementUnit:M:м", "  MeasurementUnit:MM:мм"}));
    // Item 1 is the millimetre, as the metre comes first. The references lead into the current
    // response, so they are read before the next request is made.
    const bo::Object& millimetre = *query->Response()->Object(0)->Objects()->Item(1);
    const bo::AttributeCollection& a = *millimetre.Attributes();
    EXPECT_EQ(a.Find(QStringLiteral("Designation"))->AsString(), u"мм"_qs);
    EXPECT_EQ(a.Find(QStringLiteral("Description"))->AsString(), u"Миллиметр"_qs);
    // Typed over the bus: an int32 3 and a Boolean true, not texts.
    EXPECT_EQ(a.Find(QStringLiteral("Code"))->Value().type(), bo::Variant::Type::Int);
    // The catalogue writes the code as "003"; as an integer it loses its leading zeros.
    EXPECT_EQ(a.Find(QStringLiteral("Code"))->AsInteger(), 3);
    EXPECT_EQ(a.Find(QStringLiteral("Basic"))->Value().type(), bo::Variant::Type::Bool);
    EXPECT_TRUE(a.Find(QStringLiteral("Basic"))->AsBoolean());

    ASSERT_EQ(Request(QStringLiteral("measurementunit"), {Text("ObjectID", "M")}, &message), 0) << message.toStdString();
    EXPECT_EQ(unitTreeOf(*query->Response()->Objects()), QStringList{"MeasurementUnit:M:м"});
    // The metre is a DerivedUnit in the catalogue, so its Basic is false, but the attribute is
    // still present.
    EXPECT_FALSE(query->Response()->Object(0)->Attributes()->Find(QStringLiteral("Basic"))->AsBoolean());

    // An unknown key is the validation's error 2.
    EXPECT_EQ(Request(QStringLiteral("measuremententity"), {Text("ObjectID", "NOSUCH")}), 2);
    // LEN exists, but as an entity: the key is looked up among the units only and is refused like
    // an unknown one.
    EXPECT_EQ(Request(QStringLiteral("measurementunit"), {Text("ObjectID", "LEN")}), 2);
}

TEST_P(MeasurementRequestsTest, UserUnitsShowABindingStoredAfterTheStart) {
    QString message;
    ASSERT_EQ(Request(QStringLiteral("measurementuserunits"), {}, &message), 0) << message.toStdString();
    const bo::AttributeCollection& first = *query->Response()->Attributes();
    // The answer is a flat list of attributes, named by the entity's key and holding the unit's
    // key. With no binding stored, each entity answers its basic unit.
    EXPECT_EQ(first.Find(QStringLiteral("LEN"))->AsString(), u"MM"_qs);
    EXPECT_EQ(first.Find(QStringLiteral("MASS"))->AsString(), u"KG"_qs);
    // Written straight to the configuration, not through a request. If the next answer were still
    // MM, the bindings would not have been read again.
    GetRegistryConfig()->WriteMeasurementBinding(QStringLiteral("LEN"), QStringLiteral("M"));
    ASSERT_EQ(Request(QStringLiteral("measurementuserunits"), {}, &message), 0) << message.toStdString();
    EXPECT_EQ(query->Response()->Attributes()->Find(QStringLiteral("LEN"))->AsString(), u"M"_qs);
}

// The window as the user answers it: the unit it preselected, and the choice (none: cancel).
struct UnitChoice {
    om::Object* preselected = nullptr;
    // Tells a window that opened with nothing preselected from one that never opened, since
    // preselected is null in both cases.
    bool opened = false;
};

TEST_P(MeasurementRequestsTest, APythonClientPicksAUnitAndCancelAnswersWhatItPassed) {
    SUITE_REQUIRE_PROGRAM(pythonTool, "python3", "python3");
    SUITE_REQUIRE_PYTHON_MODULE("dbus", "python3-dbus");
    service->SetGraceTime(60000);
    const QString path = NewProvider();
    UnitChoice seen;
    om::Object* pick = nullptr;
    // Stands in for the user in every run of this test. It captures pick and seen by reference, so
    // setting pick between two runs changes how the next window is answered: null cancels, a unit
    // is chosen.
    const TModalRunnerScope runner([&](QDialog& dialog) {
        auto& window = dynamic_cast<TfrmMeasurementSelect&>(dialog);
        seen.opened = true;
        const QModelIndex current = window.TreeView()->currentIndex();
        seen.preselected = current.isValid() ? static_cast<TCatalogTreeModel*>(window.TreeView()->model())->ObjectAt(current) : nullptr;
        if (!pick) return int(QDialog::Rejected);
        auto* tree = static_cast<TCatalogTreeModel*>(window.TreeView()->model());
        // When Locate does not find the unit, the current index is cleared. The preselected unit
        // therefore cannot be taken by mistake if the loop below finds nothing either.
        window.TreeView()->setCurrentIndex(tree->Locate(pick).isValid() ? tree->Locate(pick) : QModelIndex());
        // Locate follows groups; a unit is found under its entity's node.
        for (int row = 0; row < tree->rowCount(); ++row) {
            const QModelIndex entity = tree->index(row, 0);
            const QModelIndex unit = tree->ChildShowing(entity, pick);
            if (unit.isValid()) window.TreeView()->setCurrentIndex(unit);
        }
        window.SelectButton()->click();
        // The click has already set the result, so the runner returns what the window itself
        // decided.
        return dialog.result();
    });
    // With -c, sys.argv[0] is "-c", so the service name is argument 1, the provider's path 2 and
    // the optional unit 3; the length exceeds 3 only when a unit was passed. The script prints the
    // code, then the answered attributes as name=value.
    const QString script = PythonClient() + QStringLiteral(
        "attributes = [(-1, 'Client', 0)]\n"
        "if len(sys.argv) > 3: attributes.append((-1, 'MUnitID', sys.argv[3]))\n"
        "code, message, objects, answer, request = provider.ExecuteQuery('measurementunitselect', dbus.Array(attributes, signature='(isv)'), timeout=120)\n"
        "print(int(code), ';'.join(str(name) + '=' + str(value) for parent, name, value in answer))\n");
    int code = -1;
    // Without a unit, cancelled: nothing is answered and nothing was preselected.
    QString out = RunTool(pythonTool, {"-c", script, dest, path}, &code);
    EXPECT_EQ(code, 0) << out.toStdString();
    // An empty answer is printed as "0" and a trailing blank, which trimmed() removes.
    EXPECT_EQ(out.trimmed(), u"0"_qs);
    EXPECT_TRUE(seen.opened);
    EXPECT_EQ(seen.preselected, nullptr);
    // With the millimetre, cancelled: the millimetre comes back, and it was preselected.
    out = RunTool(pythonTool, {"-c", script, dest, path, "MM"}, &code);
    EXPECT_EQ(out.trimmed(), u"0 MUnitID=MM"_qs) << out.toStdString();
    EXPECT_EQ(seen.preselected, Unit(QStringLiteral("MM")));
    // The metre chosen.
    pick = Unit(QStringLiteral("M"));
    // A null pick would make the runner cancel, and the run below would then fail for a misleading
    // reason.
    ASSERT_NE(pick, nullptr);
    out = RunTool(pythonTool, {"-c", script, dest, path, "MM"}, &code);
    EXPECT_EQ(out.trimmed(), u"0 MUnitID=M"_qs);
    // A key that names no unit is no error and preselects nothing.
    pick = nullptr;
    // Cleared because the expected state, opened with nothing preselected, must come from this run
    // and not be left over from an earlier one.
    seen = {};
    // The apostrophe in the key has to pass as ordinary text. Unlike MM, an unknown key is not
    // handed back on cancel: only the code 0 is printed.
    out = RunTool(pythonTool, {"-c", script, dest, path, "NO'SUCH"}, &code);
    EXPECT_EQ(out.trimmed(), u"0"_qs);
    EXPECT_TRUE(seen.opened);
    EXPECT_EQ(seen.preselected, nullptr);
}

// Runs each test above once for every kind that AutomationKinds returns, with the kind in the
// test's name.
INSTANTIATE_TEST_SUITE_P(Kinds, MeasurementRequestsTest, ::testing::ValuesIn(AutomationKinds()), AutomationKindName);

}  // namespace
}  // namespace materials::automationtest
