/*
 * Checks how a class name and a text key are turned into an object reference, using a small fake
 * model in place of a database. A key can be a number key ("P" and a database id, "M" and an
 * identity number), an object identifier, an outside key after "EK_", the id of a measurement
 * element, or a composite key for a coating. The fixture builds the class tree and one saved
 * material, and each test adds the objects it needs before it looks them up. A key that names
 * nothing has to give an empty reference, not an error. The last tests cover the finders for
 * external applications, database ids and class names.
 */
#include "platform/objectmodel/ocl/ObjectLookup.h"
#include "FakeModel.h"

#include <gtest/gtest.h>

namespace om::ocl {
namespace {

using testing::FakeModel;

// Object identifiers are "V" and 32 hexadecimal digits: 33 characters.
QString Vid(int n) { return QStringLiteral("V%1").arg(n, 32, 10, QLatin1Char('0')); }

// Google Test makes a new fixture for each test, so objects, identity numbers and the query
// counter start afresh and one test cannot disturb another.
class OclLookupFixture : public ::testing::Test {
protected:
    // Each class is added after its superclass and before its own members. The two branches
    // matter: classes under IDAbleObject carry objectID and extKey, while measurement elements
    // have only their own id.
    void SetUp() override {
        m.addClass("BusinessClassesRoot");
        m.addClass("IDAbleObject", "BusinessClassesRoot");
        m.addMember("IDAbleObject", "objectID", MemberKind::Attribute);
        m.addMember("IDAbleObject", "extKey", MemberKind::Attribute);
        m.addClass("Material", "IDAbleObject");
        m.addClass("MaterialGroup", "IDAbleObject");
        m.addClass("Coating", "IDAbleObject");
        m.addClass("ExtApp", "IDAbleObject");
        // Together with the links below this forms the path that coating keys are resolved over:
        // ExtApp.assembly, Assembly.members, then refPHO or enumItem.itemValue of a member.
        m.addMember("ExtApp", "assembly", MemberKind::MultiLink);
        m.addClass("Assembly", "BusinessClassesRoot");
        m.addMember("Assembly", "members", MemberKind::MultiLink);
        m.addClass("AssemblyMember", "BusinessClassesRoot");
        m.addMember("AssemblyMember", "refPHO", MemberKind::SingleLink);
        m.addMember("AssemblyMember", "enumItem", MemberKind::SingleLink);
        m.addClass("PropDefEnumItem", "BusinessClassesRoot");
        m.addMember("PropDefEnumItem", "itemValue", MemberKind::Attribute);
        m.addClass("CoatingEx", "BusinessClassesRoot");
        m.addClass("MeasurementElement", "BusinessClassesRoot");
        m.addMember("MeasurementElement", "id", MemberKind::Attribute);
        m.addClass("MeasurementUnit", "MeasurementElement");

        // Saved with database id 12, so "P12" and Vid(1) both name this object in every test.
        steel = &identified("Material", "12", Vid(1));
    }
    // Creates a saved object with both a database id and an objectID. Callers keep the address
    // while they create more objects, so the model must not move the objects it holds.
    FakeModel::Object& identified(const char* cls, const char* dbId, const QString& objectId) {
        auto& o = m.create(cls, dbId);
        m.set(o, "objectID", Value(objectId));
        return o;
    }
    // With the default services there is neither a maker of outside keys nor a coating finder, so
    // a lookup has to manage without them.
    ObjectRef find(const QString& cls, const QString& key, const LookupServices& s = {}) {
        return FindObjectByKey(m.ocl(), cls, key, s);
    }

    FakeModel m;
    FakeModel::Object* steel = nullptr;
};

// A number key names an object of the class asked for (or of a subclass) or nothing: "P12" asked for as a coating
// is not the material with id 12. Assembly members are answered as "CoatingEx" and found so.
TEST_F(OclLookupFixture, NumberKeysFindObjectsOfTheClassAskedForOnly) {
    // Reached as "P14" under "CoatingEx", although its real class is AssemblyMember.
    auto& member = m.create("AssemblyMember", "14");
    // Created without a database id, so no "P" key can name it and the test uses its identity
    // number.
    auto& fresh = m.create("Material");
    const QString identity = QStringLiteral("M%1").arg(fresh.identity);
    struct Case {
        const char* cls;
        QString key;
        FakeModel::Object* found;
    };
    // Rows with a null object expect an empty reference. They cover a sibling class, an unknown
    // class, an id that no object has (13), and a matching number under a class the object does
    // not belong to.
    for (const Case& c : {Case{"Material", "P12", steel}, Case{"IDAbleObject", "P12", steel},
                          Case{"BusinessClassesRoot", "P12", steel}, Case{"Coating", "P12", nullptr},
                          Case{"MeasurementUnit", "P12", nullptr}, Case{"NoSuchClass", "P12", nullptr},
                          Case{"coatingex", "P12", nullptr}, Case{"CoatingEx", "P14", &member},
                          Case{"Material", "P14", nullptr}, Case{"Material", "P13", nullptr},
                          Case{"Material", identity, &fresh}, Case{"MaterialGroup", identity, nullptr},
                          Case{"MeasurementElement", identity, nullptr}})
        EXPECT_EQ(find(QString::fromUtf8(c.cls), c.key), c.found ? m.ref(*c.found) : ObjectRef{})
            << c.cls << " " << c.key.toStdString();
}

// The same key text is looked up before and after the object is destroyed, so the second result
// can differ only because the object is gone.
TEST_F(OclLookupFixture, IdentityKeysFindLiveObjectsOnly) {
    auto& fresh = m.create("Material");
    // Built while the object still exists, since its identity is not to be read after destroy.
    const QString key = QStringLiteral("M%1").arg(fresh.identity);
    EXPECT_EQ(find("Material", key), m.ref(fresh));
    m.destroy(fresh);
    EXPECT_FALSE(find("Material", key));
}

// "M" or "P" not followed by a number is an identifier like any other: it finds the object it names, or
// nothing, and never fails the call.
TEST_F(OclLookupFixture, KeysThatStartWithMOrPWithoutANumberAreIdentifiers) {
    m.addClass("GOST", "IDAbleObject");
    // Starts with "P" and contains digits, but is an ordinary objectID and has to be found as one.
    auto& pn = identified("GOST", "40", QStringLiteral("PN-EN 10025-2"));
    struct Case {
        const char* cls;
        const char* key;
        FakeModel::Object* found;
    };
    // The long row of nines is a number, but too large for 64 bits. It has to end as an identifier
    // that matches nothing, not as a conversion error.
    for (const Case& c : {Case{"Material", "Mx", nullptr}, Case{"Material", "M", nullptr}, Case{"Material", "P", nullptr},
                          Case{"Material", "P12a", nullptr}, Case{"Material", "P-", nullptr},
                          Case{"Material", "M99999999999999999999999", nullptr}, Case{"GOST", "PN-EN 10025-2", &pn}}) {
        // Declared outside the macro so that the result can be compared afterwards; if the lookup
        // throws, it stays empty.
        ObjectRef found;
        EXPECT_NO_THROW(found = find(QString::fromUtf8(c.cls), QString::fromUtf8(c.key))) << c.key;
        EXPECT_EQ(found, c.found ? m.ref(*c.found) : ObjectRef{}) << c.key;
    }
}

TEST_F(OclLookupFixture, ObjectIdentifiersFirstByQueryThenInMemory) {
    EXPECT_EQ(find("Material", Vid(1)), m.ref(*steel));
    // A saved object costs exactly one attribute query. A second query for the same key would fail
    // here.
    EXPECT_EQ(m.findByAttributeCalls, 1);
    // Created in this run and not saved: the query does not see it, the pass over loaded objects does.
    auto& fresh = m.create("Material");
    m.set(fresh, "objectID", Value(Vid(2)));
    EXPECT_EQ(find("Material", Vid(2)), m.ref(fresh));
    // The pass over loaded objects accepts subclasses too: a Material answers when IDAbleObject is
    // asked for, but not when Coating is.
    EXPECT_EQ(find("IDAbleObject", Vid(2)), m.ref(fresh));
    EXPECT_FALSE(find("Coating", Vid(2)));
    // An unknown class, an empty class name and an empty key each give an empty reference.
    EXPECT_FALSE(find("NoSuchClass", Vid(1)));
    EXPECT_FALSE(find("", Vid(1)));
    EXPECT_FALSE(find("Material", ""));
}

// Each key, pasted into the text of the lookup's selection, would find an object it does not name; passed as a
// value it names nothing.
TEST_F(OclLookupFixture, KeysArePassedAsValuesNeverAsExpressionText) {
    // Measurement elements are found by id instead of objectID, so they need a row of their own
    // below.
    auto& unit = m.create("MeasurementUnit", "30");
    m.set(unit, "id", Value("003"));
    m.set(*steel, "extKey", Value("LIB1:ABC"));
    struct Case {
        const char* cls;
        const char* key;
        const char* pasted;  // the selection a lookup that pastes keys would evaluate
        FakeModel::Object* wouldFind;
    };
    // Pasting the first key gives objectID='x' or objectID<>'', which is true for every material
    // that has an identifier, so the selection returns steel.
    for (const Case& c : {Case{"Material", "x' or objectID<>'", "Material.allInstances->select(objectID='%1')->first", steel},
                          Case{"Material", "EK_x' or extKey<>'", "Material.allInstances->select(extKey='%1')->first", steel},
                          Case{"MeasurementUnit", "x' or id<>'", "MeasurementUnit.allInstances->select(id='%1')->first", &unit}}) {
        const QString key = QString::fromUtf8(c.key);
        // The "EK_" prefix only marks the kind of key and is no part of the stored value, so it is
        // cut off before pasting.
        const QString pastedKey = key.startsWith(u"EK_") ? key.mid(3) : key;
        const Value pasted = m.ocl().evaluate(QString::fromUtf8(c.pasted).arg(pastedKey), {});
        // Shows first that the key really changes the meaning of a pasted selection. Without this,
        // the empty result below would prove nothing.
        ASSERT_EQ(pasted.toObject(), m.ref(*c.wouldFind)) << c.key << ": the pasted text would not find it";
        EXPECT_FALSE(find(QString::fromUtf8(c.cls), key)) << c.key;
    }
    // Ordinary keys must still find their objects in the same model.
    EXPECT_EQ(find("Material", Vid(1)), m.ref(*steel));
    EXPECT_EQ(find("MeasurementUnit", "003"), m.ref(unit));
}

// The lookup takes off "EK_" and hands "ABC" to makeExternalKey, which returns "LIB1:ABC", the
// text stored in extKey. Without that service the same key does not match the stored form.
TEST_F(OclLookupFixture, OutsideKeysUseTheStoredForm) {
    m.set(*steel, "extKey", Value("LIB1:ABC"));
    LookupServices s;
    s.makeExternalKey = [](const QString& key) { return QStringLiteral("LIB1:") + key; };
    EXPECT_EQ(find("Material", "EK_ABC", s), m.ref(*steel));
    EXPECT_FALSE(find("Material", "EK_ABC"));
}

// The key is the id attribute "003", not the database id "30". The class name may be written in
// any case, and asking for the superclass finds the unit as well.
TEST_F(OclLookupFixture, MeasurementElementsByTheirId) {
    auto& mm = m.create("MeasurementUnit", "30");
    m.set(mm, "id", Value("003"));
    EXPECT_EQ(find("MEASUREMENTUNIT", "003"), m.ref(mm));
    EXPECT_EQ(find("MeasurementElement", "003"), m.ref(mm));
    EXPECT_FALSE(find("MeasurementUnit", "006"));
}

// The catalogue's own ids: several start with "M" or "P", and "M2" even reads as a number key.
TEST_F(OclLookupFixture, UnitIdsThatLookLikeNumberKeysFindTheirUnit) {
    // Units pile up over the loop, so each id must pick its own unit from among those made before.
    // For "M2" and "M3" the unit's id has to win over the reading as an identity number.
    for (const char* id : {"MM", "MPA", "PA", "M", "M2", "M3", "PSI", "PCS100"}) {
        auto& unit = m.create("MeasurementUnit");
        m.set(unit, "id", Value(QString::fromLatin1(id)));
        ObjectRef found;
        EXPECT_NO_THROW(found = find("MeasurementUnit", QString::fromLatin1(id))) << id;
        EXPECT_EQ(found, m.ref(unit)) << id;
    }
    EXPECT_FALSE(find("MeasurementUnit", "NOPE"));
}

// The key is the owner's identifier (33 characters), the coating's identifier (33 characters) and
// the item value, which may be empty. The object found is the assembly member that carries this
// item value.
TEST_F(OclLookupFixture, CoatingAssignmentsByTheirCompositeKey) {
    auto& coating = identified("Coating", "20", Vid(3));
    // The assembly hangs on the external application with this fixed identifier, so the lookup can
    // reach it without being told where it is.
    auto& app = identified("ExtApp", "21", QString::fromUtf16(kCoatingExtAppId));
    auto& assembly = m.create("Assembly", "22");
    m.addLink(app, "assembly", assembly);
    // A null item leaves enumItem unlinked, while an empty text links an enum item whose value is
    // empty. The test needs both, because only the second may match a key without an item value.
    auto member = [&](const char* item, FakeModel::Object* ref) -> FakeModel::Object& {
        auto& am = m.create("AssemblyMember");
        m.setLink(am, "refPHO", ref);
        if (item) {
            auto& e = m.create("PropDefEnumItem");
            m.set(e, "itemValue", Value(QString::fromUtf8(item)));
            m.setLink(am, "enumItem", &e);
        }
        m.addLink(assembly, "members", am);
        return am;
    };
    // The first two members tie the coating and the material to this assembly; the next two refer
    // to no object and stand for its item values.
    member(nullptr, &coating);
    member(nullptr, steel);
    auto& blue = member("синий", nullptr);
    auto& plain = member("", nullptr);

    EXPECT_EQ(find("CoatingEx", Vid(1) + Vid(3) + QStringLiteral("синий")), m.ref(blue));
    // A key of 66 characters has an empty item value: only a member whose item value is empty matches.
    EXPECT_EQ(find("CoatingEx", Vid(1) + Vid(3)), m.ref(plain));
    // Each of these keys changes one part of the key that worked: the item value, the owner, then
    // the coating.
    EXPECT_FALSE(find("CoatingEx", Vid(1) + Vid(3) + QStringLiteral("красный")));
    EXPECT_FALSE(find("CoatingEx", Vid(9) + Vid(3) + QStringLiteral("синий")));
    EXPECT_FALSE(find("CoatingEx", Vid(1) + Vid(9) + QStringLiteral("синий")));
    // The assembly finder can be supplied by the coatings module.
    LookupServices s;
    // Answers only if the key was split into exactly these three parts. No member has the item
    // value "x", so a match below can come only from this function.
    s.findCoatingMember = [&](ObjectRef owner, ObjectRef c, const QString& item) {
        return owner == m.ref(*steel) && c == m.ref(coating) && item == u"x" ? m.ref(plain) : ObjectRef{};
    };
    EXPECT_EQ(find("CoatingEx", Vid(1) + Vid(3) + QStringLiteral("x"), s), m.ref(plain));
}

TEST_F(OclLookupFixture, ExtAppsAreFoundOrCreatedOnce) {
    // The fixture leaves this attribute out; it is needed here because a newly created application
    // is given a name.
    m.addMember("ExtApp", "name", MemberKind::Attribute);
    const ObjectRef coating = GetCoatingExtApp(m.ocl());
    ASSERT_TRUE(coating);
    EXPECT_EQ(m.ocl().evaluate("objectID", Value(coating)).toText(), QString::fromUtf16(kCoatingExtAppId));
    EXPECT_EQ(m.ocl().evaluate("name", Value(coating)).toText(), QStringLiteral("extAppCoating"));
    // The identifier decides: the existing object comes back and keeps its first name, whatever
    // name is passed.
    EXPECT_EQ(FindOrCreateExtApp(m.ocl(), QString::fromUtf16(kCoatingExtAppId), "other name"), coating);
    EXPECT_EQ(m.ocl().evaluate("name", Value(coating)).toText(), QStringLiteral("extAppCoating"));
    const ObjectRef gluing = GetGluingExtApp(m.ocl());
    EXPECT_NE(gluing, coating);
    // Three calls have left two applications, one for coating and one for gluing.
    EXPECT_EQ(m.ocl().evaluate("ExtApp.allInstances->size", Value()), Value(2));
    EXPECT_EQ(GetObjectByBoldId(m, 12), m.ref(*steel));
    EXPECT_FALSE(GetObjectByBoldId(m, 99));
}

TEST_F(OclLookupFixture, ClassNamesAndObjectClassNames) {
    // Class names are matched without regard to case, while the name read back from an object has
    // the model's own spelling.
    EXPECT_TRUE(GetObjectClass(m, "material"));
    EXPECT_FALSE(GetObjectClass(m, "Nothing"));
    EXPECT_EQ(GetModelClassName(m, m.ref(*steel)), QStringLiteral("Material"));
}

}  // namespace
}  // namespace om::ocl
