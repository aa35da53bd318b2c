/*
 * Builds the in-memory catalog the tests work on and the helpers that fill it. The constructor
 * makes the object system first, then the evaluator and the space on top of it, and the destructor
 * takes them down in reverse. The builders pass that one system to the shared catalog creation
 * functions, while the static helpers need no fixture instance and also serve the database tests.
 * Unit conversion is added only when a test first asks for it.
 */
#include "materials/catalog/core/tests/CatalogFixture.h"

#include "materials/catalog/core/DemoCatalog.h"
#include "materials/catalog/core/ProgramClipboard.h"
#include "materials/space/MeasurementManager.h"
#include "materials/space/ObjectSpace.h"
#include "materials/space/CatalogMapping.h"
#include "materials/model/BusinessModel.h"

#include <QApplication>
#include <QSqlDatabase>

namespace materials::catalogtest {

bool CatalogFixture::CreateCatalogFile(const QString& path) {
    const QString name = QStringLiteral("catalog-file");
    bool made = false;
    {
        // The inner block ends the life of this handle before removeDatabase: Qt warns that a
        // connection is still in use while a QSqlDatabase copy of it exists.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            CreateCatalogSchema(db, TCatalogMapping(BusinessTypeSystem()));
            made = true;
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return made;
}

bool CatalogFixture::ConnectObjectSpace(TObjectSpace& objectSpace, const QString& connectionString) {
    // Connection, user name and units catalogue are all supplied before Connect is called.
    objectSpace.SetConnection(ReadConnectionString(connectionString));
    objectSpace.UserAccountName = [] { return QStringLiteral("host\\tester"); };
    objectSpace.UnitsCatalogue = [] {
        return QStringLiteral("<MNatureCol><MNature ID=\"LEN\" Name=\"Длина\"><MUnitCol><BasicUnit ID=\"M\" Name=\"метр\"/>\n"
                              "</MUnitCol></MNature></MNatureCol>");
    };
    return objectSpace.Connect();
}

void CatalogFixture::EnsureApplication() {
    if (QCoreApplication::instance()) return;
    // QApplication keeps references to argc and argv for its whole life, so they are static. The
    // application itself is never deleted and later calls return at the check above.
    static int argc = 1;
    static char name[] = "materials_catalog_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

namespace {
// The widgets of the tests want a QApplication. It is made while the program loads, before any test environment
// (the SQL test helpers' makes a plain core application when none exists) runs, whatever order they have.
[[maybe_unused]] const bool catalogTestApplication = (CatalogFixture::EnsureApplication(), true);
}  // namespace

void CatalogFixture::ProcessEvents() {
    // Handled events may queue further work, which the later passes pick up; the fixed count keeps
    // the helper from looping for ever.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

CatalogFixture::CatalogFixture() {
    EnsureApplication();
    system = CreateBusinessSystem();
    evaluator = std::make_unique<om::ocl::RuntimeEvaluator>(*system);
    space = std::make_unique<TCatalogSpace>(*system);
    // Only the address is recorded, as a key to compare; the deleted object is not read through it
    // later.
    deletionListener_ = space->AddDeletionListener([this](om::Object* gone) { deleted_.insert(gone); });
    listened_ = space.get();
    GetClipBoard().Attach(system.get());
}

CatalogFixture::~CatalogFixture() {
    // The listener number was given out by the first space, so it is not used on a space that a
    // test put in its place.
    if (space && space.get() == listened_) space->RemoveDeletionListener(deletionListener_);
    // The conversion callbacks hold a raw pointer to the measurement manager, so they go before
    // it. The clipboard is detached, and the space and evaluator destroyed, while the system they
    // refer to still exists.
    shippedConversion_.reset();
    units_.reset();
    GetClipBoard().Detach(system.get());
    space.reset();
    evaluator.reset();
    system.reset();
}

TMeasurementManager& CatalogFixture::ShippedUnits() {
    // Later calls return the same manager and do not install the conversions again.
    if (units_) return *units_;
    units_ = std::make_unique<TMeasurementManager>(*system, nullptr);
    TMeasurementManager* units = units_.get();
    shippedConversion_ = std::make_unique<TStandInUnits>(ModelServicesOf(*system));
    TStandInUnits& conversion = *shippedConversion_;
    conversion.toBasicUnit = [units](om::Object& unit, double value, double& result) {
        result = units->ToBasic(&unit, value);
        return true;
    };
    conversion.fromBasicUnit = [units](om::Object& unit, double value, double& result) {
        result = units->FromBasic(&unit, value);
        return true;
    };
    return *units_;
}

om::Object* CatalogFixture::ShippedUnit(const QString& id) { return ShippedUnits().FindUnitById(id); }

om::Object* CatalogFixture::FactorUnit(om::Object* entity, const QString& designation, double factor) {
    om::Object* unit = system->create(u"MeasurementUnit");
    unit->set(u"designation", designation);
    // With the metre as basic unit, a millimetre has factor 1000, since 1 m is 1000 mm. A factor
    // of exactly 1 marks the unit as the basic one.
    unit->set(u"fromBasicFactor", factor);
    unit->set(u"isBasic", factor == 1);
    entity->list(u"unitsNative").add(unit);
    return unit;
}

om::Object* CatalogFixture::Group(const QString& cls, const QString& name, om::Object* parent) {
    return CreateTreeElement(*system, cls, name, parent);
}

om::Object* CatalogFixture::Leaf(const QString& cls, const QString& name, om::Object* group) {
    // The same call as for a group: the class name alone decides what kind of tree element is
    // made.
    return CreateTreeElement(*system, cls, name, group);
}

om::Object* CatalogFixture::Document(const QString& proxyClass, const QString& name, om::Object* group) {
    return CreateDocument(*system, proxyClass, name, QString(), group);
}

om::Object* CatalogFixture::Pair(om::Object* sortament, om::Object* material) {
    return EnsureSortamentMaterial(sortament, material);
}

om::Object* CatalogFixture::TypoSize(om::Object* sortament, const QString& itemValue) {
    return CreateTypoSize(*system, sortament, itemValue);
}

om::Object* CatalogFixture::Instance(om::Object* pair, om::Object* typoSize, const QString& name, int options) {
    return CreateSortamentEx(*system, pair, typoSize, name, options);
}

}  // namespace materials::catalogtest
