// The model's services as the running program binds them: a SQLite catalog connected through the object space,
// and model behaviour that gives the answers of the database and of the shipped units catalogue.

#include "materials/app/DesktopStartup.h"
#include "materials/space/ModelServicesBinding.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/MessageService.h"
#include "materials/model/BusinessModel.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/PropValueRec.h"
#include "materials/model/PropValueText.h"
#include "materials/model/SavedObject.h"
#include "materials/services/APIClasses.h"
#include "materials/space/CoreObject.h"
#include "materials/space/ObjectSpace.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "materials/app/tests/AppTestApplication.h"
#include "platform/testing/Waiting.h"

using namespace materials;

namespace {


// A new SQLite catalog of the test, connected through an object space with the program's binding.
class AppModelServicesTest : public ::testing::Test {
protected:
    // An application must exist before anything Qt-based is used, so it is set up first. The error
    // kept in the core object is cleared here and again in TearDown, because that object outlives
    // a single test. A failed ASSERT in SetUp makes the framework skip the test body, while
    // TearDown still runs.
    void SetUp() override {
        AppTestApplication();
        GetCoreObject().SetAutomation(false);
        GetCoreObject().SetError({}, false);
        connection = QStringLiteral("Provider=SQLite;Data Source=") + folder.filePath(QStringLiteral("catalog.db"));
        space = std::make_unique<TObjectSpace>();
        // Names the same catalog.db as the connection string above, so a change of the file name
        // has to be made in both places.
        space->Preparation = TCatalogPreparation{folder.filePath(QStringLiteral("catalog.db")), {}, {}};
        space->SetConnection(ReadConnectionString(connection));
        space->UserAccountName = [] { return QStringLiteral("host\\binder"); };
        // The binding is created before Connect so that its activation handler is already in place
        // when the first object system becomes active.
        binding = std::make_unique<TModelServicesBinding>(*space);
        ASSERT_TRUE(space->Connect()) << GetCoreObject().ErrorText().toStdString();
    }
    // The binding was built on a reference to the space, so it has to go first. Resetting it is
    // harmless when a test has already done so.
    void TearDown() override {
        binding.reset();
        space.reset();
        GetCoreObject().SetError({}, false);
    }
    // Asks the space each time, because a reload replaces the system. A reference taken from here
    // must not be kept across SaveAndReload.
    om::System& System() { return *space->GetSystem(); }
    // Nothing ties the class name to T at compile time, so the caller has to pass a matching pair.
    template <class T>
    T* Make(QStringView className) {
        return ModelCast<T>(System().create(className));
    }
    // Writes what changed and starts over on a new object system: what is read next comes from the database.
    void SaveAndReload() {
        // Pending changes must be written before the reload, since the new system knows just what
        // the database holds. Object pointers obtained earlier belong to the old system, so tests
        // carry ids or codes across this call and look the objects up again.
        space->UpdateDatabase();
        // A failed ASSERT leaves this helper but not the calling test, which then goes on to its
        // next line.
        ASSERT_TRUE(space->Reload()) << GetCoreObject().ErrorText().toStdString();
    }
    TMaterialGroup* Group() {
        auto* group = Make<TMaterialGroup>(u"MaterialGroup");
        group->set(u"name", QStringLiteral("Стали"));
        return group;
    }
    TMaterial* MaterialIn(TMaterialGroup* group, const QString& code) {
        auto* material = Make<TMaterial>(u"Material");
        material->set(u"name", QStringLiteral("Сталь ") + code);
        material->set(u"code", code);
        material->set(u"partOf", om::Value(static_cast<om::Object*>(group)));
        return material;
    }

    // Members are destroyed in reverse order, so the folder, declared first, is deleted after the
    // space that uses the catalog inside it.
    QTemporaryDir folder;
    QString connection;
    TScriptedMessageService boxes;
    // Declared after the message service it refers to, so the scope ends before that service is
    // destroyed.
    TMessageServiceScope boxScope{boxes};
    std::unique_ptr<TObjectSpace> space;
    std::unique_ptr<TModelServicesBinding> binding;
};

TEST_F(AppModelServicesTest, UnitsOfPropertyValuesComeFromTheShippedCatalogue) {
    TMeasurementManager* units = space->MeasurementManager();
    ASSERT_NE(units, nullptr);
    auto* millimetre = ModelCast<TMeasurementUnit>(units->FindUnitById(QStringLiteral("MM")));
    auto* kilometre = ModelCast<TMeasurementUnit>(units->FindUnitById(QStringLiteral("KM")));
    auto* length = ModelCast<TMeasurementEntity>(units->FindEntityByKey(QStringLiteral("LENGTH")));
    ASSERT_TRUE(millimetre && kilometre && length);
    // The basic unit of length here is the metre: 5 mm is 0.005, and 5 basic units are 5000 mm.
    // Conversion between two units agrees with this, as 0.25 km is 250 m, which is 250000 mm.
    EXPECT_DOUBLE_EQ(millimetre->ToBasicUnit(5), 0.005);
    EXPECT_DOUBLE_EQ(millimetre->FromBasicUnit(5), 5000);
    EXPECT_DOUBLE_EQ(kilometre->ToUnit(millimetre, 0.25), 250000);
    space->UpdateDatabase();

    // A record filled in millimetres reaches the basic unit, and the user's unit shows it again.
    length->setUserUnitID(QStringLiteral("MM"));
    auto* material = MaterialIn(Group(), QStringLiteral("A1"));
    auto* propDef = Make<TPropDef>(u"PropDef");
    propDef->setPropType(0);
    propDef->setMEntityReference(QStringLiteral("LENGTH"));
    auto* value = Make<TPropValue>(u"PropValue");
    value->setPropDef(propDef);
    value->setPropHavingObject(material);
    // The limits 12 and 15 are given in the record's own unit, millimetres. Loading multiplies
    // them by 0.001, so 0.012 and 0.015 are stored, and the display values divide again to give 12
    // and 15.
    TPropValueRec record;
    record.FormatType = 2;
    record.MinValue = 12;
    record.MaxValue = 15;
    record.Scale = 0;
    record.MUnit = millimetre;
    value->LoadFromRecord(record);
    EXPECT_DOUBLE_EQ(value->bu_Min(), 0.012);
    EXPECT_DOUBLE_EQ(value->bu_Max(), 0.015);
    // Compares pointers: the unit chosen on the entity by its id must resolve to the very object
    // that the measurement manager returned.
    EXPECT_EQ(PropValueUserUnit(value), millimetre);
    EXPECT_DOUBLE_EQ(value->du_Min(), 12);
    EXPECT_DOUBLE_EQ(value->du_Max(), 15);
}

TEST_F(AppModelServicesTest, KeysAndCodesFindObjectsThatAreOnlyInTheDatabase) {
    TMaterialGroup* group = Group();
    // The id is taken as text because the material object itself does not survive the reload
    // below.
    const QString materialId = MaterialIn(group, QStringLiteral("ST-45"))->get(u"objectID").toString();
    MaterialIn(group, QStringLiteral("x' OR '1'='1"));
    ASSERT_FALSE(materialId.isEmpty());
    SaveAndReload();
    const om::ClassInfo& materialClass = *System().typeSystem().classInfo(u"Material");
    // This precondition gives the test its meaning: with no material in memory, a successful
    // lookup below must have gone to the database.
    ASSERT_TRUE(System().allInstances(materialClass).empty()) << "nothing of the catalog is in memory yet";

    om::Object* byKey = FindObjectByKey(System(), QStringLiteral("Material"), materialId);
    ASSERT_NE(byKey, nullptr);
    EXPECT_EQ(byKey->get(u"code").toString(), u"ST-45");
    // The number after "P" is the database id. Finding the same pointer again shows that a second
    // lookup by another kind of key reuses the loaded object instead of making a copy.
    EXPECT_EQ(FindObjectByKey(System(), QStringLiteral("Material"), QStringLiteral("P%1").arg(byKey->dbId())), byKey);
    // The quotes belong to the key. Pasted into a query as they stand they would form a condition
    // true for each row and a material would be found, so null shows that the text is compared as
    // one value.
    EXPECT_EQ(FindObjectByKey(System(), QStringLiteral("Material"), QStringLiteral("V' OR '1'='1")), nullptr);
    // "M" and "P" keys carry a number: any other text is an identifier like any other and names nothing here.
    for (const char* key : {"Pnot-a-number", "M12x", "P", "M-1"})
        EXPECT_EQ(FindObjectByKey(System(), QStringLiteral("Material"), QString::fromLatin1(key)), nullptr) << key;

    // Empties the memory once more, so that the lookups by code also start from the database. The
    // pointer in byKey is not valid after this.
    SaveAndReload();
    struct CodeCase {
        const char16_t* code;
        const char16_t* found;  // the code of the object found, none when nothing is
    };
    for (const CodeCase& c : {CodeCase{u"ST-45", u"ST-45"}, CodeCase{u"x' OR '1'='1", u"x' OR '1'='1"},
                              CodeCase{u"ST-46", nullptr}, CodeCase{u"' OR ''='", nullptr}}) {
        // The second case has quotes in a code that really is stored and must be found exactly.
        // The last one has quotes in a code that no material has, and must find nothing.
        const QString code = QString::fromUtf16(c.code);
        om::Object* found = FindObjectByCode(System(), true, code);
        if (!c.found) {
            EXPECT_EQ(found, nullptr) << code.toStdString();
            // IsCodeFree has to be the exact opposite of the lookup: free when nothing is found,
            // taken when an object is.
            EXPECT_TRUE(IsCodeFree(System(), code)) << code.toStdString();
        } else {
            ASSERT_NE(found, nullptr) << code.toStdString();
            EXPECT_EQ(found->get(u"code").toString(), QString::fromUtf16(c.found));
            EXPECT_FALSE(IsCodeFree(System(), code));
        }
    }
}

TEST_F(AppModelServicesTest, SupplierVisibilityFollowsTheSuppliedObjectsReadFromTheDatabase) {
    TMaterialGroup* group = Group();
    auto* supplierGroup = Make<TSupplierGroup>(u"SupplierGroup");
    auto* supplier = Make<TSupplier>(u"Supplier");
    supplier->set(u"name", QStringLiteral("Поставщик"));
    supplier->material().Add(MaterialIn(group, QStringLiteral("U1")));
    supplier->material().Add(MaterialIn(group, QStringLiteral("U2")));
    supplier->set(u"partOf", om::Value(static_cast<om::Object*>(supplierGroup)));
    SaveAndReload();

    om::Object* config = space->GetUserConfig();
    // Loads the extent of a class from the database and returns its single object. None or several
    // give null, which the ASSERT below turns into a failure.
    const auto only = [this](QStringView className) {
        const std::vector<om::Object*> all = space->Persistence()->LoadExtent(*System().typeSystem().classInfo(className));
        return all.size() == 1 ? all.front() : nullptr;
    };
    om::Object* storedSupplier = only(u"Supplier");
    om::Object* storedGroup = only(u"SupplierGroup");
    ASSERT_TRUE(storedSupplier && storedGroup);
    EXPECT_TRUE(storedSupplier->get(u"visible").toBool()) << "without the applicability check every supplier shows";
    EXPECT_TRUE(storedGroup->get(u"visible").toBool());

    config->set(u"abilityChecked", true);
    const om::ClassInfo& materialClass = *System().typeSystem().classInfo(u"Material");
    bool anyMaterialVisible = false;
    // The supplier must be asked before the instances are listed, because answering is what brings
    // its materials into memory. Swapping the two steps would leave the list empty.
    const bool supplierVisible = storedSupplier->get(u"visible").toBool();
    // The supplied materials were read from the database to answer.
    const std::vector<om::Object*> loaded = System().allInstances(materialClass);
    EXPECT_EQ(loaded.size(), 2u);
    // The expected answer is worked out from the materials and not fixed: one visible and one
    // hidden material give true, two hidden ones give false. The group holds just this supplier,
    // so it must agree with it.
    for (om::Object* material : loaded) anyMaterialVisible = anyMaterialVisible || material->get(u"visible").toBool();
    EXPECT_EQ(supplierVisible, anyMaterialVisible);
    EXPECT_EQ(storedGroup->get(u"visible").toBool(), supplierVisible);
}

TEST_F(AppModelServicesTest, MessagesTextsAndClassSetsAreTheProgramsAndGoWithTheBinding) {
    ASSERT_TRUE(space->Services().HasInstalled<PresentationServices>());
    // The message scope of the fixture routes this to the scripted service, which records the box
    // instead of showing it.
    space->Services().Presentation().ShowInformation(QStringLiteral("Не сформировано обозначение типоразмера."));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Last().Text, u"Не сформировано обозначение типоразмера.");
    // The flags can hold more than the icon, so the icon bits are masked out before the
    // comparison.
    EXPECT_EQ(boxes.Last().Flags & mbIconMask, mbIconInformation);
    EXPECT_EQ(TranslateModelText(System(), QStringLiteral("(копия)")), u"(копия)") << "no translation: the text itself";
    EXPECT_EQ(GetDefaultAPIElements()->TypeInfo(), &System().typeSystem());

    // A reload makes a new system: activation binds the class sets to it again.
    SaveAndReload();
    EXPECT_EQ(GetDefaultAPIElements()->TypeInfo(), &System().typeSystem());

    // Ends the binding while the space stays alive, so the checks below see what is left behind in
    // the space.
    binding.reset();
    EXPECT_FALSE(space->Services().HasInstalled<UnitConversionServices>());
    EXPECT_FALSE(space->Services().HasInstalled<ObjectLookupServices>());
    EXPECT_FALSE(space->Services().HasInstalled<PresentationServices>());
    EXPECT_FALSE(space->Services().HasInstalled<ConfigurationFilterServices>());
    // A handler left here would be called at the next activation, after the binding it served is
    // gone.
    EXPECT_FALSE(space->OnActivate);
}

TEST_F(AppModelServicesTest, ReferencesToClassifierObjectsFindTheLibrarysObjects) {
    // The sample library in the program's classifier folder, registered with the routine "DEM".
    QFile::copy(QStringLiteral(CLASSIFIER_SAMPLE), folder.filePath(QStringLiteral("classifier.xml")));
    // QFile::copy carries the permissions of its source over, so a read-only sample would give a
    // read-only copy. The owner gets write access back.
    QFile::setPermissions(folder.filePath(QStringLiteral("classifier.xml")), QFile::ReadOwner | QFile::WriteOwner);
    // Set before the classification engine is first asked for below, and removed at the end
    // because the environment is shared by the whole process.
    qputenv("CLASSIFIER_DATA", folder.filePath(QStringLiteral("classifier.xml")).toLocal8Bit());
    auto* library = Make<TClassificationLibrary>(u"ClassificationLibrary");
    library->setFileName(QStringLiteral("Classifier"));
    library->setOptions(0x8000);
    auto* routine = Make<TClassificationRoutine>(u"ClassificationRoutine");
    routine->setCode(QStringLiteral("DEM"));
    routine->setOptions(0x4000);
    routine->set(u"classificationLibrary", om::Value(static_cast<om::Object*>(library)));
    SaveAndReload();
    ASSERT_NE(space->ClassificationEngine(), nullptr);
    om::Object* leaf = FindObjectByKey(System(), QStringLiteral("ClassificationLeaf"), QStringLiteral("EK_L2"));
    ASSERT_NE(leaf, nullptr);
    // The external key begins with the routine's code, "DEM", set above.
    EXPECT_EQ(leaf->get(u"extKey").toString(), u"DEML2");
    EXPECT_EQ(leaf->get(u"designation").toString(), u"Сталь 20");
    // The location holds the class name and the key, the same two parts that were passed to the
    // lookup.
    EXPECT_EQ(leaf->get(u"simpleLocation").toString(), u"7;ClassificationLeaf:EK_L2");
    // A saved reference (a favourite) is read back to the same object; one the library does not know finds none.
    auto saved = TSavedObject::CreateFromText(System(), leaf->get(u"simpleLocation").toString());
    EXPECT_EQ(saved->GetObject(), leaf);
    EXPECT_EQ(FindObjectByKey(System(), QStringLiteral("ClassificationLeaf"), QStringLiteral("EK_L999")), nullptr);
    EXPECT_EQ(FindObjectByKey(System(), QStringLiteral("ClassificationNode"), QStringLiteral("EK_N1"))->get(u"name").toString(),
              u"Материалы");
    qunsetenv("CLASSIFIER_DATA");
}

TEST_F(AppModelServicesTest, ObjectsOfAnotherSystemAreLookedUpInMemory) {
    // This system is created apart from the space, so the fixture's binding does not serve it and
    // its objects are in no database.
    std::unique_ptr<om::System> other = CreateBusinessSystem();
    om::Object* material = other->create(u"Material");
    material->set(u"code", QStringLiteral("MEM-1"));
    const QString id = material->get(u"objectID").toString();
    EXPECT_EQ(FindObjectByKey(*other, QStringLiteral("Material"), id), material);
    double result = 0;
    // Success is reported by the return value and the number through the last argument. For this
    // system the answer is false.
    EXPECT_FALSE(ModelServicesOf(*other).Units().ToBasicUnit(*other->create(u"MeasurementUnit"), 1, result));
    EXPECT_EQ(FindObjectByCode(*other, true, QStringLiteral("MEM-1")), material) << "the model's own: in memory";
}

// A widget that counts its paintings.
class BindingCountingWidget : public QWidget {
public:
    int paints = 0;
    // May be left empty. It runs after the count is raised, so a handler already sees the current
    // painting counted.
    std::function<void()> onPaint;

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        if (onPaint) onPaint();
    }
};

TEST(AppIdleRepaintTest, ListedWindowsAreRepaintedWhenTheLoopHasNothingToDo) {
    AppTestApplication();
    BindingCountingWidget window;
    window.resize(40, 30);
    window.show();
    // Lets the painting caused by show() happen now. The counter is reset afterwards, so what is
    // counted later comes from the idle repaint.
    QCoreApplication::processEvents();
    const QMetaObject::Connection idle = ConnectIdleRepaint();
    ASSERT_TRUE(idle);
    GetCoreObject().AddUpdateWindow(&window);
    window.paints = 0;
    QEventLoop loop;
    // The first repaint ends the loop, so the test normally takes no longer than it needs.
    window.onPaint = [&loop] { loop.quit(); };
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Bounds the wait: without a repaint the timer ends the loop, the count stays 0 and the
    // expectation fails instead of the test hanging.
    giveUp.start(suite::testing::kDeadlineMs);
    loop.exec();
    // At least one, because the number of paintings before the loop has really ended is not fixed.
    EXPECT_GE(window.paints, 1);
    // The window is a local object, so it must leave the update list before it is destroyed. The
    // idle connection is cut too, so that it does not act in later tests.
    GetCoreObject().RemoveUpdateWindow(&window);
    QObject::disconnect(idle);
}

}  // namespace
