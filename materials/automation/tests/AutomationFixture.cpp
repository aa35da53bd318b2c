/*
 * Builds a fresh catalog for each test case and takes it down again: a database with the schema,
 * an object space connected to it, and the bindings on that space. The builders create objects in
 * the space's system, and Run executes a request directly on a server object, leaving the answer
 * in `query`. The core object and the request handlers belong to the whole process, so SetUp
 * resets or records them and TearDown puts them back.
 */
#include "materials/automation/tests/AutomationFixture.h"

#include "materials/services/UndoManager.h"
#include "materials/space/CatalogMapping.h"
#include "materials/space/CoreObject.h"

#include <QApplication>

namespace materials::automationtest {

namespace bo = outside::bosimple;

namespace {

const char* const kTinyUnits = R"(<MNatureCol><MNature ID="LEN" Name="Длина"><MUnitCol><BasicUnit ID="M" Name="метр"/>
</MUnitCol></MNature></MNatureCol>)";

}  // namespace

void EnsureApplication() {
    if (QApplication::instance()) return;
    // QApplication keeps references to argc and argv for as long as it lives, so they are static,
    // and the name is a writable array.
    static int argc = 1;
    static char name[] = "materials_automation_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: the SQL plugin's clean-up at exit must not meet a destroyed application.
    new QApplication(argc, argv);
}

namespace {
// Pictures of designations want a QApplication. It is made while the program loads, before any test environment
// (the SQL test helpers' makes a plain core application when none exists) runs, whatever order they have.
[[maybe_unused]] const bool automationTestApplication = (EnsureApplication(), true);
}  // namespace

std::vector<TBindingAbove>& BindingsAbove() {
    // A local static exists from the first call on, so other source files may add bindings from
    // their own static initialisers in whatever order those run.
    static std::vector<TBindingAbove> bindings;
    return bindings;
}

std::vector<SqlTestKind> AutomationKinds() { return {SqlTestKind::SQLite, SqlTestKind::PostgreSQL}; }

std::string AutomationKindName(const ::testing::TestParamInfo<SqlTestKind>& info) {
    return info.param == SqlTestKind::SQLite ? "SQLite" : "PostgreSQL";
}

void AutomationFixture::SetUp() {
    EnsureApplication();
    // Recorded before anything can skip or fail: TearDown runs in those cases too and restores the
    // handlers from this list.
    programHandlers_.clear();
    for (const QString& name : ComRequestNames()) programHandlers_.emplace_back(name, RequestHandler(name));
    TCoreObject& core = GetCoreObject();
    // State left in the process-wide core object by an earlier case would otherwise show up as
    // this one's.
    core.SetAutomation(false);
    core.SetErrorCode(ceNone);
    core.SetError(QString(), false);
    scope = std::make_unique<TMessageServiceScope>(boxes);
    QString reason;
    db = sqltest::SqlTestDatabase::Make(GetParam(), reason);
    if (!db) GTEST_SKIP() << reason.toStdString();
    {
        // The schema has to exist before the space connects. The block ends this handle's life
        // first, so that it is not held beside the space's own connection.
        QSqlDatabase database = db->Open(QStringLiteral("schema"));
        CreateCatalogSchema(database, TCatalogMapping(BusinessTypeSystem()));
    }
    space = std::make_unique<TObjectSpace>();
    const QString connection = db->ConnectionString();
    space->SetConnection(ReadConnectionString(connection));
    space->UserAccountName = [] { return QStringLiteral("host\\tester"); };
    // The catalogue is fetched once, here, through the virtual method, so a derived fixture's
    // override is used; the callback keeps its own copy and returns that.
    space->UnitsCatalogue = [units = UnitsCatalogue()] { return units; };
    model = std::make_unique<TModelServicesBinding>(*space);
    automation = std::make_unique<TAutomationBinding>(*space);
    // The bindings of the layers above come after the server's own, and all are in place before
    // Connect.
    for (const TBindingAbove& bind : BindingsAbove()) above.push_back(bind(*space));
    ASSERT_TRUE(space->Connect()) << GetCoreObject().ErrorText().toStdString();
}

QString AutomationFixture::UnitsCatalogue() const { return QString::fromUtf8(kTinyUnits); }

// Undoes SetUp backwards: the bindings were given a reference to the space, so they go before it,
// and the space goes before its database. The bindings above are popped from the back because
// clearing a vector promises no order. After a skip the pointers are null and the resets do
// nothing.
void AutomationFixture::TearDown() {
    while (!above.empty()) above.pop_back();
    automation.reset();
    model.reset();
    space.reset();
    db.reset();
    scope.reset();
    GetCoreObject().SetErrorCode(ceNone);
    // Only the names ComRequestNames gave at SetUp are put back. The handlers are moved out, so
    // the list is of no use afterwards and is cleared.
    for (auto& [name, handler] : programHandlers_) RegisterRequestHandler(name, std::move(handler));
    programHandlers_.clear();
}

TMaterialGroup* AutomationFixture::Group(const QString& name, TMaterialGroup* parent) {
    auto* group = System().create<TMaterialGroup>();
    group->setName(name);
    if (parent) group->setPartOf(parent);
    return group;
}

TMaterial* AutomationFixture::Material(const QString& name, TMaterialGroup* group) {
    auto* material = System().create<TMaterial>();
    material->setName(name);
    material->setPartOf(group);
    return material;
}

TPropDef* AutomationFixture::NumberProp(const QString& code) {
    auto* prop = System().create<TPropDef>();
    // The code goes into the name as well: code "D" gives the name "D свойство".
    prop->setName(code + QStringLiteral(" свойство"));
    prop->setCode(code);
    prop->setPropType(0);
    return prop;
}

TPropDef* AutomationFixture::ColourProp(TPropDefGroup* group) {
    auto* colour = System().create<TPropDef>();
    colour->setName(QStringLiteral("Цвет"));
    colour->setCode(QStringLiteral("COLOR"));
    colour->setPropType(1);
    colour->setPartOf(group);
    for (const char* item : {"Синий", "Красный", "Зелёный"}) {
        auto* i = System().create<TPropDefEnumItem>();
        i->set(u"itemValue", om::Value(QString::fromUtf8(item)));
        // The item's code is its first letter, "С" for "Синий". It is cut after decoding, because
        // a Cyrillic letter takes two bytes in UTF-8.
        i->set(u"code", om::Value(QString::fromUtf8(item).left(1)));
        i->set(u"propDef", om::Value(static_cast<om::Object*>(colour)));
    }
    return colour;
}

TPropValue* AutomationFixture::Number(TPropHavingObject* owner, TPropDef* prop, double value) {
    auto* v = System().create<TPropValue>();
    v->setPropDef(prop);
    v->setPropHavingObject(owner);
    v->setFormatType(1);
    // Origin, minimum and maximum are equal, so a value of 20 is the range 20 to 20, a single
    // number.
    v->setBu_Origin(value);
    v->setBu_Min(value);
    v->setBu_Max(value);
    return v;
}

void AutomationFixture::Save() { space->UpdateDatabase(); }

int AutomationFixture::Run(TMaterialsServer& server, const QString& name,
                           std::initializer_list<std::pair<QString, bo::Variant>> attributes, QString* message) {
    query = server.NewQuery();
    query->Request()->SetName(name);
    for (const auto& [attribute, value] : attributes) query->Request()->Attributes()->Add(attribute, value);
    // Starts at -1, so a code the server did not set is not mistaken for 0, success.
    int code = -1;
    QString text;
    server.ExecuteQuery(query, code, text);
    if (message) *message = text;
    return code;
}

}  // namespace materials::automationtest
