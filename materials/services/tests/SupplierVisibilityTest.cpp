/*
 * Checks how the visibility of suppliers and supplier groups is worked out from what they supply
 * and contain. A small model described in text is built into a type system, and its suppliers and
 * groups derive their visible member by calling the functions under test. The fixture creates
 * objects linked to one user configuration, whose abilityChecked flag switches the check on or
 * off. Tests call the functions directly, and the group test also reads the derived member to see
 * that it follows later changes.
 */
#include "materials/services/SupplierVisibility.h"

#include "platform/objectmodel/System.h"

#include <gtest/gtest.h>

using namespace materials;

namespace {

// The part of the catalog that supplier visibility reads: the user's configuration, materials and sortament
// instances with their own visibility, suppliers and groups whose visibility is derived by the functions.
const char* kSupplierModel = R"(model	Suppliers	Root
class	Root	-	concrete,persistent	ROOT	00000000-0000-0000-0000-00000000a001
role	currentConfig	UserConfig	0..1	CurrentConfig	transient	-
end
class	UserConfig	Root	concrete,persistent	USERCONFIG	00000000-0000-0000-0000-00000000a002
attr	abilityChecked	Boolean	transient	-	-
role	users	Root	0..*	CurrentConfig	transient	hidden
end
class	Material	Root	concrete,persistent	MATERIAL	00000000-0000-0000-0000-00000000a003
attr	visible	Boolean	transient	-	-
role	supplier	Supplier	0..*	SupplierMaterial	persistent	-
end
class	SortamentEx	Root	concrete,persistent	SORTAMENTEX	00000000-0000-0000-0000-00000000a004
attr	visible	Boolean	transient	-	-
role	supplier	Supplier	0..*	SupplierSortamentEx	persistent	-
end
class	TreeElement	Root	abstract,persistent	=subclasses	00000000-0000-0000-0000-00000000a005
attr	visible	Boolean	transient	code	-
role	partOf	SupplierGroup	0..1	Parts	persistent	-
end
class	Supplier	TreeElement	concrete,persistent	SUPPLIER	00000000-0000-0000-0000-00000000a006
role	material	Material	0..*	SupplierMaterial	persistent	-
role	sortamentEx	SortamentEx	0..*	SupplierSortamentEx	persistent	-
end
class	SupplierGroup	TreeElement	concrete,persistent	SUPPLIERGROUP	00000000-0000-0000-0000-00000000a007
role	parts	TreeElement	0..*	Parts	persistent	composite
end
)";

// Suppliers and groups derive `visible` as the business classes do.
class VisibilityTreeElement : public om::Object {
public:
    using om::Object::Object;
    // Answers for visible alone and returns false for other members, which tells the caller that
    // nothing was derived here. Groups and suppliers share this class, so the object's type picks
    // the function.
    bool DeriveMember(om::Derivation& d) override {
        if (d.member.name != u"visible") return false;
        d.value = om::Value(isA(u"SupplierGroup") ? IsSupplierGroupVisible(*this) : IsSupplierVisible(*this));
        return true;
    }
};

// Only the two classes with a derived visible need the special object; the rest are plain objects
// whose visible is set by the tests.
om::Object* CreateVisibilityObject(const om::ObjectInit& init) {
    if (init.cls->name == u"Supplier" || init.cls->name == u"SupplierGroup")
        return new VisibilityTreeElement(init);
    return new om::Object(init);
}

class ServicesSupplierVisibilityFixture : public ::testing::Test {
protected:
    ServicesSupplierVisibilityFixture() {
        static const QString description = QString::fromUtf8(kSupplierModel);
        // The checksum is computed from the same description text that is built below, so the code
        // and the model agree. Both statics are made once, while each test still gets its own
        // types and system.
        static om::GeneratedCode code{QStringLiteral("Suppliers"), om::TypeSystem::descriptionChecksum(description),
                                      QStringLiteral("SupplierTest"), &CreateVisibilityObject};
        auto types = om::TypeSystem::build(description, &code);
        // Shows the model's own error messages if the description above is edited wrongly, before
        // tests fail for less clear reasons.
        EXPECT_TRUE(types->errors().isEmpty()) << types->errors().join(u'\n').toStdString();
        system = std::make_unique<om::System>(types);
        config = system->create(u"UserConfig");
    }

    // Creates an object linked to the shared configuration. The visible argument has an effect on
    // materials and sortament instances only; for suppliers and groups the member is derived, so
    // it is not set.
    om::Object* Make(QStringView cls, bool visible = false) {
        om::Object* o = system->create(cls);
        o->set(u"currentConfig", om::Value(config));
        if (o->classInfo().member(u"visible") && !o->isA(u"TreeElement")) o->set(u"visible", visible);
        return o;
    }
    // Reads the member through the object, and so through DeriveMember, where the tests otherwise
    // call the functions directly.
    bool Visible(om::Object* o) { return o->get(u"visible").toBool(); }

    std::unique_ptr<om::System> system;
    om::Object* config = nullptr;
};

// With the check off, even a supplier that supplies nothing and a group without members count as
// visible.
TEST_F(ServicesSupplierVisibilityFixture, WithoutTheApplicabilityCheckEverythingIsVisible) {
    config->set(u"abilityChecked", false);
    om::Object* supplier = Make(u"Supplier");
    om::Object* group = Make(u"SupplierGroup");
    EXPECT_TRUE(IsSupplierVisible(*supplier));
    EXPECT_TRUE(IsSupplierGroupVisible(*group));
}

TEST_F(ServicesSupplierVisibilityFixture, SupplierFollowsWhatItSupplies) {
    config->set(u"abilityChecked", true);
    // Once the check is on, a supplier with nothing to supply is hidden.
    om::Object* empty = Make(u"Supplier");
    EXPECT_FALSE(IsSupplierVisible(*empty));

    om::Object* supplier = Make(u"Supplier");
    supplier->list(u"material").add(Make(u"Material", false));
    EXPECT_FALSE(IsSupplierVisible(*supplier));
    // One visible item is enough, and it may come from either list: the hidden material stays in
    // place while the sortament instance makes the supplier visible.
    supplier->list(u"sortamentEx").add(Make(u"SortamentEx", true));
    EXPECT_TRUE(IsSupplierVisible(*supplier));
}

TEST_F(ServicesSupplierVisibilityFixture, GroupFollowsItsMembersDownTheTree) {
    config->set(u"abilityChecked", true);
    om::Object* top = Make(u"SupplierGroup");
    EXPECT_FALSE(IsSupplierGroupVisible(*top));
    om::Object* sub = Make(u"SupplierGroup");
    top->list(u"parts").add(sub);
    om::Object* hidden = Make(u"Supplier");
    top->list(u"parts").add(hidden);
    // The group now has members, an empty subgroup and a supplier of nothing, but none of them is
    // visible, so having members is not enough.
    EXPECT_FALSE(IsSupplierGroupVisible(*top));
    om::Object* supplier = Make(u"Supplier");
    // Puts the only visible material three steps below the top group: top, sub, supplier,
    // material. The top group must find it through the subgroup.
    sub->list(u"parts").add(supplier);
    om::Object* material = Make(u"Material", true);
    supplier->list(u"material").add(material);
    EXPECT_TRUE(IsSupplierGroupVisible(*top));
    EXPECT_TRUE(Visible(top));
    // Reading visible just before has computed the value, so this change must reach the top group
    // again through supplier and subgroup.
    material->set(u"visible", false);  // the derived value follows
    EXPECT_FALSE(Visible(top));
}

}  // namespace
