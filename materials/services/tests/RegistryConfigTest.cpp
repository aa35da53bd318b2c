/*
 * Exercises the settings store that keeps backslash-separated paths as a tree of ConfigKey objects
 * below a configuration object, and the helpers that look up configurations and quote text for
 * expressions. The fixture gives each of its tests a fresh object system, so key counts start at
 * zero. A test opens a key first, because named values are read and written below the current key,
 * and then looks at the resulting objects directly. Measurement bindings use the same tree, and
 * loading them sets the units on the entities. The store behind GetRegistryConfig is shared state,
 * so its test sets a source, fetches, frees and clears in that order.
 */
#include "materials/foundation/Exception.h"
#include "materials/services/RegistryConfig.h"
#include "materials/services/UserConfig.h"
#include "ServicesTestSupport.h"

#include "platform/objectmodel/ocl/RuntimeModel.h"
#include "platform/testing/CaseName.h"

#include <gtest/gtest.h>

using namespace materials;

namespace {

// The members depend on each other in declaration order: root is created in system, and registry
// takes both. Destruction runs backwards, so registry goes before the objects it refers to.
class ServicesRegistryConfigFixture : public ::testing::Test {
protected:
    std::unique_ptr<om::System> system = CreateBusinessSystem();
    om::Object* root = CreateUserConfig(*system, QStringLiteral("user"));
    int flushes = 0;
    // The callback stands in for the object space's write, so a test can count how often Flush
    // asks for one.
    TRegistryConfig registry{*system, root, [this] { ++flushes; }};

    // Counts the keys of the whole system, whichever configuration owns them, so keys made below a
    // second configuration are counted too.
    int KeyCount() const { return int(system->allInstances(*system->typeSystem().classInfo(u"ConfigKey")).size()); }
};

TEST_F(ServicesRegistryConfigFixture, OpeningAPathReusesTheExistingPrefix) {
    registry.OpenKey(QStringLiteral("\\properties"));
    om::Object* properties = registry.CurrentKey();
    ASSERT_EQ(KeyCount(), 1);
    registry.OpenKey(QStringLiteral("\\properties\\bind"));
    // Only "bind" is new here. The count goes from 1 to 2 and not to 3, because "properties" is
    // found again and not made twice.
    EXPECT_EQ(KeyCount(), 2);
    EXPECT_EQ(registry.CurrentKey()->get(u"partOf").toObject(), properties);
    // The configKey list of the root holds top-level keys only; deeper keys hang on their parent
    // through partOf, so this stays at one.
    EXPECT_EQ(root->list(u"configKey").count(), 1);
    registry.OpenKey(QStringLiteral("steel"));  // relative: below "bind"
    EXPECT_EQ(registry.CurrentKey()->get(u"partOf").toObject()->get(u"id").toString(), QStringLiteral("bind"));
}

TEST_F(ServicesRegistryConfigFixture, RootPathLeavesNoCurrentKeyAndReadsCreateNothing) {
    registry.OpenKey(QStringLiteral("\\fonts"));
    // A lone backslash names the root itself, which is no ConfigKey, so the current key becomes
    // null although "\fonts" was open before.
    registry.OpenKey(QStringLiteral("\\"));
    EXPECT_EQ(registry.CurrentKey(), nullptr);
    const int keys = KeyCount();
    // Without a current key there is no place to store the default, so the read returns it and
    // leaves the key count as it was.
    EXPECT_EQ(registry.ReadString(QStringLiteral("size"), QStringLiteral("10")), QStringLiteral("10"));
    EXPECT_EQ(KeyCount(), keys);
    EXPECT_EQ(registry.ReadBlob(QStringLiteral("size")), QString());
    // A write can't fall back on a default as a read does, so with no key open it must fail
    // loudly.
    EXPECT_THROW(registry.WriteString(QStringLiteral("size"), QStringLiteral("12")), EMaterialsError);
}

TEST_F(ServicesRegistryConfigFixture, MissingValueIsReturnedAndStoredWithItsDefault) {
    registry.OpenKey(QStringLiteral("\\Pelvar"));
    // With a key open, a read that finds nothing also writes: the default "abc" becomes the data
    // of a new child key "login".
    EXPECT_EQ(registry.ReadString(QStringLiteral("login"), QStringLiteral("abc")), QStringLiteral("abc"));
    om::Object* value = FindChildConfigKey(registry.CurrentKey(), QStringLiteral("login"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->get(u"data").toString(), QStringLiteral("abc"));
    // The stored "abc" wins over the new default "other", which shows that the first read really
    // stored its value.
    EXPECT_EQ(registry.ReadString(QStringLiteral("login"), QStringLiteral("other")), QStringLiteral("abc"));
}

TEST_F(ServicesRegistryConfigFixture, ValueAndSubkeyOfOneNameAreOneObject) {
    registry.OpenKey(QStringLiteral("\\properties\\bind\\length"));
    registry.WriteString(QStringLiteral("unit"), QStringLiteral("mm"));
    // A value is itself a ConfigKey with its text in data, so opening "unit" as a subkey below
    // must land on this same object and not on a second key of that name.
    om::Object* value = FindChildConfigKey(registry.CurrentKey(), QStringLiteral("unit"));
    registry.OpenKey(QStringLiteral("unit"));
    EXPECT_EQ(registry.CurrentKey(), value);
    EXPECT_EQ(registry.CurrentKey()->get(u"data").toString(), QStringLiteral("mm"));
}

TEST_F(ServicesRegistryConfigFixture, EmptyBlobRemovesTheDescription) {
    registry.OpenKey(QStringLiteral("\\fonts"));
    registry.WriteBlob(QStringLiteral("tree"), QStringLiteral("Arial;10;Полужирный"));
    EXPECT_EQ(registry.ReadBlob(QStringLiteral("tree")), QStringLiteral("Arial;10;Полужирный"));
    // Writing an empty text is the way to delete a blob. The check after it counts Description
    // objects in the whole system, so an object merely unlinked from its key would still be
    // noticed.
    registry.WriteBlob(QStringLiteral("tree"), QString());
    EXPECT_EQ(registry.ReadBlob(QStringLiteral("tree")), QString());
    EXPECT_TRUE(system->allInstances(*system->typeSystem().classInfo(u"Description")).empty());
}

TEST_F(ServicesRegistryConfigFixture, ClearAndDeleteKeys) {
    registry.OpenKey(QStringLiteral("\\tools\\editor"));
    registry.WriteString(QStringLiteral("program"), QStringLiteral("/usr/bin/editor"));
    // Three keys exist at this point: "tools", "editor" and the value "program". Clearing "tools"
    // removes the two below it and keeps the key itself, which leaves one, and the current key
    // must not stay on the removed "editor".
    registry.ClearKey(QStringLiteral("\\tools"));
    EXPECT_EQ(registry.CurrentKey()->list(u"parts").count(), 0);
    EXPECT_EQ(KeyCount(), 1);
    // Deleting the key that is current also resets the current key to null, so no pointer to a
    // deleted object remains.
    registry.DeleteKey(QStringLiteral("\\tools"));
    EXPECT_EQ(registry.CurrentKey(), nullptr);
    EXPECT_EQ(KeyCount(), 0);
}

TEST_F(ServicesRegistryConfigFixture, FlushWritesThroughTheObjectSpace) {
    registry.Flush();
    EXPECT_EQ(flushes, 1);
}

TEST_F(ServicesRegistryConfigFixture, MeasurementBindingsLiveBelowPropertiesBind) {
    EXPECT_EQ(registry.ReadMeasurementBinding(QStringLiteral("LENGTH")), QString());
    registry.WriteMeasurementBinding(QStringLiteral("LENGTH"), QStringLiteral("MM"));
    EXPECT_EQ(registry.ReadMeasurementBinding(QStringLiteral("LENGTH")), QStringLiteral("MM"));
    // Shows where a binding is kept: as the value "unit" of a key named after the entity, below
    // "\properties\bind". Code that reads the path directly relies on this layout.
    registry.OpenKey(QStringLiteral("\\properties\\bind\\LENGTH"));
    EXPECT_EQ(registry.ReadString(QStringLiteral("unit"), QString()), QStringLiteral("MM"));
}

// Every entity shows its values in the user's own unit, else in the catalog's (its administrator's choice, read from
// the system configuration without writing there), else in its basic unit; a sub-entity takes its parent's units.
// Only the user's own choice is stored as his: a user who chose none follows a later choice of the catalog.
TEST_F(ServicesRegistryConfigFixture, EachEntityShowsTheUsersUnitElseTheCatalogsElseItsBasicUnit) {
    om::ocl::RuntimeEvaluator ocl(*system);
    auto entity = [this](const char* id) {
        om::Object* e = system->create(u"MeasurementEntity");
        e->set(u"ID", QString::fromUtf8(id));
        return e;
    };
    // Adds a unit to the owner's own list; the basic flag marks the one to fall back on when
    // neither the user nor the catalog has chosen.
    auto unit = [this](om::Object* owner, const char* id, bool basic) {
        om::Object* u = system->create(u"MeasurementUnit");
        u->set(u"ID", QString::fromUtf8(id));
        u->set(u"isBasic", basic);
        owner->list(u"unitsNative").add(u);
    };
    om::Object* length = entity("LENGTH");
    // The basic unit M is added second on purpose: the expected fallback to M then proves that the
    // flag decides and not the place in the list.
    unit(length, "MM", false);
    unit(length, "M", true);
    om::Object* width = entity("WIDTH");
    // WIDTH gets no units of its own, so the M expected for it can only come from LENGTH through
    // partOf.
    width->set(u"partOf", om::Value(length));
    om::Object* mass = entity("MASS");
    unit(mass, "KG", true);
    unit(mass, "T", false);
    om::Object* pressure = entity("PRESSURE");
    unit(pressure, "PA", true);
    unit(pressure, "MPA", false);
    om::Object* catalog = CreateUserConfig(*system, QStringLiteral("system"));
    registry.SetCatalogRoot(catalog);
    // Taken after the catalog root is set, so the comparison below covers the read alone.
    const int catalogKeys = KeyCount();
    EXPECT_EQ(registry.ReadCatalogBinding(QStringLiteral("PRESSURE")), QString());
    EXPECT_EQ(KeyCount(), catalogKeys) << "reading the catalog's unit made keys in the system configuration";
    // PRESSURE is chosen in the catalog only, MASS in both places with different units (KG there,
    // T by the user), and LENGTH in neither, which covers the three steps of the fallback.
    registry.WriteCatalogBinding(QStringLiteral("PRESSURE"), QStringLiteral("MPA"));
    registry.WriteCatalogBinding(QStringLiteral("MASS"), QStringLiteral("KG"));
    registry.WriteMeasurementBinding(QStringLiteral("MASS"), QStringLiteral("T"));
    // The binding's top-level key belongs to the catalog's configuration, so the write did not
    // land in the user's tree.
    EXPECT_EQ(FindUserConfigKey(catalog, QStringLiteral("properties"))->get(u"userConfig").toObject(), catalog);

    registry.LoadMeasurementBindings();
    EXPECT_EQ(length->get(u"userUnitID").toString(), QStringLiteral("M"));
    EXPECT_EQ(width->get(u"userUnitID").toString(), QStringLiteral("M"));
    EXPECT_EQ(mass->get(u"userUnitID").toString(), QStringLiteral("T")) << "the user's own unit comes first";
    EXPECT_EQ(pressure->get(u"userUnitID").toString(), QStringLiteral("MPA"));
    // Loading must not store the unit it fell back on as the user's choice. Otherwise PRESSURE
    // would stay at MPA after the catalog changes to PA below.
    EXPECT_EQ(registry.ReadMeasurementBinding(QStringLiteral("LENGTH")), QString());
    EXPECT_EQ(registry.ReadMeasurementBinding(QStringLiteral("PRESSURE")), QString());
    // The catalog's administrator changes his choice: the user who chose none follows it.
    registry.WriteCatalogBinding(QStringLiteral("PRESSURE"), QStringLiteral("PA"));
    registry.WriteMeasurementBinding(QStringLiteral("LENGTH"), QStringLiteral("MM"));
    registry.LoadMeasurementBindings();
    EXPECT_EQ(pressure->get(u"userUnitID").toString(), QStringLiteral("PA"));
    EXPECT_EQ(length->get(u"userUnit").toObject()->get(u"ID").toString(), QStringLiteral("MM"));
    EXPECT_EQ(mass->get(u"userUnitID").toString(), QStringLiteral("T"));
}

TEST(ServicesRegistryConfigStore, MadeFromTheConnectedObjectSpaceAndFreedOnDisconnect) {
    // The store and its source outlive a single test, so both are reset first; otherwise the
    // expected exception would depend on what ran before.
    FreeRegistryConfig();
    SetRegistryConfigSource({});
    EXPECT_THROW(GetRegistryConfig(), EMaterialsError);
    auto system = CreateBusinessSystem();
    om::Object* config = CreateUserConfig(*system, QStringLiteral("user"));
    // The root is supplied by a function, which is asked for the configuration object and not
    // given it in advance.
    SetRegistryConfigSource({system.get(), [config] { return config; }, {}, {}});
    TRegistryConfig* store = GetRegistryConfig();
    EXPECT_EQ(store->Root(), config);
    // A second call returns the store already made and does not build another.
    EXPECT_EQ(GetRegistryConfig(), store);
    // The store refers to objects of the local system, so it is freed and its source cleared
    // before that system goes out of scope.
    FreeRegistryConfig();
    SetRegistryConfigSource({});
}

TEST(ServicesUserConfigLookup, IdsWithQuotesAreComparedExactly) {
    auto system = CreateBusinessSystem();
    om::Object* plain = CreateUserConfig(*system, QStringLiteral("o'brien"));
    // Differs from the first ID in letter case alone, so a lookup that ignored case could return
    // the wrong configuration.
    CreateUserConfig(*system, QStringLiteral("O'Brien"));
    EXPECT_EQ(GetUserConfig(*system, QStringLiteral("o'brien")), plain);
    EXPECT_EQ(plain->get(u"Config").toBytes(), QByteArray("default"));
    // This ID contains quotes and words of the expression language. It has to be compared as plain
    // text: no configuration matches, so a new one is made that carries exactly this ID.
    om::Object* made = GetUserConfig(*system, QStringLiteral("') or true or ('"));
    EXPECT_NE(made, plain);
    EXPECT_EQ(made->get(u"ID").toString(), QStringLiteral("') or true or ('"));
    om::Object* key = GetUserConfigKey(plain, QStringLiteral("a'b"), QStringLiteral("x"));
    EXPECT_EQ(FindUserConfigKey(plain, QStringLiteral("a'b")), key);
    // Key lookup is exact in case as well, and a search that finds nothing returns null without
    // making the key.
    EXPECT_EQ(FindUserConfigKey(plain, QStringLiteral("A'B")), nullptr);
}

// One row of the quoting table: the raw text and the expression literal expected for it.
struct QuoteCase {
    const char* text;
    const char* quoted;
};
class ServicesQuoteOCLStringTable : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(ServicesQuoteOCLStringTable, QuotesAndBackslashes) {
    EXPECT_EQ(QuoteOCLString(QString::fromUtf8(GetParam().text)), QString::fromUtf8(GetParam().quoted));
}
INSTANTIATE_TEST_SUITE_P(Table, ServicesQuoteOCLStringTable, ::testing::Values(
    QuoteCase{"abc", "'abc'"},
    QuoteCase{"", "''"},
    QuoteCase{"a'b", R"('a\'b')"},
    QuoteCase{"'", R"('\'')"},
    QuoteCase{"\\", R"('\ '.subString(1,1))"},
    QuoteCase{"dir\\", R"('dir'+'\ '.subString(1,1))"},
    QuoteCase{"\\dir", R"('\ '.subString(1,1)+'dir')"},
    QuoteCase{"a\\\\b", R"('a'+'\ '.subString(1,1)+''+'\ '.subString(1,1)+'b')"}),
    suite::testing::NameOfRow<&QuoteCase::text>());

// A quoted text read back by the expression interpreter is the text itself.
TEST(ServicesQuoteOCLString, InterpreterReadsTheTextBack) {
    auto system = CreateBusinessSystem();
    om::ocl::RuntimeEvaluator ocl(*system);
    for (const QString& text : {QStringLiteral("plain"), QStringLiteral("a'b"), QStringLiteral("dir\\"),
                                QStringLiteral("\\a\\\\b'"), QStringLiteral("'")}) {
        // The quoted text is a complete expression built from literals, so it is evaluated with an
        // empty context value.
        const om::ocl::Value value = ocl.interpreter().evaluate(QuoteOCLString(text), om::ocl::Value());
        EXPECT_EQ(value.toText(), text) << QuoteOCLString(text).toStdString();
    }
}

}  // namespace
