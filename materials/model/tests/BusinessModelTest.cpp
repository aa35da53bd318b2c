/*
 * Checks the business classes against their textual description, in memory and without a database:
 * counts, order and names in the type system, links and their link objects seen from both ends,
 * what goes when an owner is deleted, and the captions of the classes. Tests that need objects
 * create them in a system of their own, and the deletion test builds one for each row. Two tests
 * edit the description text and build a type system from it, to show where a mismatch with the
 * generated code is caught.
 */
#include "materials/model/BusinessModel.h"
#include "platform/objectmodel/ocl/RuntimeModel.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace materials;

namespace {

class ModelBusinessClassesTest : public ::testing::Test {
protected:
    // gtest constructs a new fixture for each test, so objects made in one test are not seen by
    // the next.
    std::unique_ptr<om::System> system = CreateBusinessSystem();
    template <class T> T* make() { return system->create<T>(); }
};

// The numbers are exact on purpose: a change to the description that adds or removes a class,
// attribute, operation or role has to change them here too.
TEST_F(ModelBusinessClassesTest, DescriptionAndGeneratedCodeBelongTogether) {
    const auto types = BusinessTypeSystem();
    EXPECT_TRUE(types->errors().isEmpty()) << types->errors().join(u'\n').toStdString();
    EXPECT_EQ(types->checksum(), BusinessClassesCode().checksum);
    EXPECT_EQ(types->modelName(), u"BusinessClasses");
    int persistent = 0, attributes = 0, operations = 0, roles = 0;
    for (const auto& c : types->classes()) {
        persistent += c->persistent ? 1 : 0;
        // Fields and attribute members go into one total; the 335 below covers both.
        attributes += int(c->fields.size());
        operations += int(c->operations.size());
        for (const auto& m : c->ownMembers) {
            if (m->kind == om::MemberKind::Attribute) ++attributes;
            else if (!m->isLinkEnd && !m->isLinkObjects) ++roles;
        }
    }
    EXPECT_EQ(types->classes().size(), 103u);
    EXPECT_EQ(persistent, 100);
    EXPECT_EQ(attributes, 335);
    EXPECT_EQ(operations, 124);
    // 380 roles, of which the 89 hidden ends of derived associations are no members.
    int described = 0;
    // Counts the roles from the raw text, independently of the parsed types: lines that begin with
    // "role" and have no "linkobject" column. The loop above leaves out link ends and link object
    // members for the same reason, so that the two totals can be compared.
    for (const QString& line : BusinessClassesDescription().split(u'\n'))
        if (line.startsWith(u"role\t") && !line.contains(u"\tlinkobject\t")) ++described;
    EXPECT_EQ(described, 380);
    EXPECT_EQ(roles, 380 - 89);
    const QStringList order = BusinessClassesInstallOrder();
    ASSERT_EQ(order.size(), 103);
    EXPECT_EQ(order.mid(0, 5), (QStringList{u"BusinessClassesRoot"_qs, u"AbsCategoryObject"_qs, u"AccessCategory"_qs,
                                            u"Article"_qs, u"ClassificationDispatcher"_qs}));
    // Then the next level, each class's subclasses together.
    const qsizetype second = 1 + qsizetype(types->root()->subclasses.size());
    EXPECT_EQ(order.mid(second, 3), (QStringList{u"AccessCategoryObject"_qs, u"HavingCategoryObject"_qs,
                                                 u"CodificationAttributeItem"_qs}));
}

TEST_F(ModelBusinessClassesTest, LinkObjectMembersFollowTheNamingRule) {
    // Named after the link class, or after the role and the link class when both ends belong to one class.
    int checked = 0;
    for (const auto& c : BusinessTypeSystem()->classes())
        for (const auto& m : c->ownMembers) {
            if (!m->linkObjects) continue;
            // Both ends in one class would otherwise give that class two members of the same name.
            // Material has substitutesSubstitution and substitutedbySubstitution, while Material
            // and Sortament each have a plain SortamentMaterial. The other end can be null, hence
            // the check before its owner is read.
            const bool sameClass = m->otherEnd && m->otherEnd->owner == m->owner;
            EXPECT_EQ(m->linkObjects->name, sameClass ? m->name + m->linkClass->name : m->linkClass->name)
                << c->name.toStdString() << "." << m->name.toStdString();
            ++checked;
        }
    // Keeps the loop from passing without having compared anything.
    EXPECT_EQ(checked, 26);
}

TEST_F(ModelBusinessClassesTest, MaterialReachesItsLinkObjects) {
    auto* steel = make<TMaterial>();
    auto* iron = make<TMaterial>();
    auto* bronze = make<TMaterial>();
    steel->substitutes().Add(iron);
    // Inserted at 0 after iron was added, so the list is bronze, iron. Position and order of
    // creation differ, which lets the checks below tell them apart.
    steel->substitutes().Insert(0, bronze);
    ASSERT_EQ(steel->substitutesSubstitution().Count(), 2);
    // The link object stands at the position of its link.
    EXPECT_EQ(steel->substitutesSubstitution()[0]->substitutes(), bronze);
    EXPECT_EQ(steel->substitutesSubstitution()[1]->substitutes(), iron);
    EXPECT_EQ(steel->substitutesSubstitution()[1]->substitutedby(), steel);
    EXPECT_EQ(iron->substitutedby()[0], steel);
    // Compares pointers: both ends must reach one and the same link object, which is at index 1
    // for steel and at index 0 for iron.
    EXPECT_EQ(iron->substitutedbySubstitution()[0], steel->substitutesSubstitution()[1]);
    auto* sortament = make<TSortament>();
    steel->sortament().Add(sortament);
    ASSERT_EQ(steel->SortamentMaterial().Count(), 1);
    EXPECT_EQ(steel->SortamentMaterial()[0]->sortament(), sortament);
    EXPECT_EQ(sortament->SortamentMaterial()[0]->material(), steel);
}

TEST_F(ModelBusinessClassesTest, AddAndInsertOfNothingLeaveAListUnchanged) {
    auto* composite = make<TComposite>();
    TCompositePartList parts = composite->parts();
    // Read rather than taken as zero, so the test does not depend on what a new composite already
    // contains.
    const int before = parts.Count();
    parts.Add(nullptr);
    parts.Insert(0, nullptr);
    EXPECT_EQ(parts.Count(), before);
    TCompositePart* added = parts.AddNew();
    // The same list variable is used after AddNew, so it has to reflect the current state of the
    // composite and not a copy of its parts.
    EXPECT_EQ(parts.IndexOf(added), parts.Count() - 1);
    EXPECT_EQ(added->composite(), composite);
}

TEST_F(ModelBusinessClassesTest, SingleLinkAcceptsSubclassesAndRefusesUnrelatedClasses) {
    auto* material = make<TMaterial>();
    auto* group = make<TMaterialGroup>();
    material->setPartOf(group);
    EXPECT_EQ(material->partOf(), group);
    // Only stored data can put an unrelated object into a link; the typed read refuses it.
    system->setLoadedLink(material, material->M_gost_Mat(), make<TMaterial>());
    try {
        material->gost_Mat();
        // FAIL returns from the test, so a read that does not throw ends here as a failure and
        // never reaches the handler.
        FAIL();
    } catch (const om::AssertionFailed& e) {
        EXPECT_EQ(e.message(), u"Object of singlelink (TMaterial.gost_Mat) is of wrong type (is TMaterial, should be TGOST_Mat)");
        EXPECT_EQ(e.unit(), u"Material2Classes");
    }
}

TEST_F(ModelBusinessClassesTest, RenamedAttributeInTheDescriptionAloneRefusesActivation) {
    QString description = BusinessClassesDescription();
    description.replace(u"attr\tability\t"_qs, u"attr\tapplicability\t"_qs);
    // Building the type system does not throw; the mismatch surfaces only when a system is
    // constructed on it.
    auto types = BuildBusinessTypeSystem(description);
    try {
        om::System refused(types);
        FAIL();
    } catch (const om::Error& e) {
        // The expected value is the checksum of the edited description, the found one that of the
        // generated code.
        EXPECT_EQ(e.message(), QStringLiteral("Unable to activate system. Initialization errors in StaticSystemTypeInfo:\n"
                                              "Generated CRC differs from Model CRC (expected %1, found %2). Please regenerate code.")
                                   .arg(om::TypeSystem::descriptionChecksum(description), BusinessClassesCode().checksum));
    }
}

TEST_F(ModelBusinessClassesTest, AccessorsReportMembersOutOfStepWithTheModel) {
    // With the checksum check off, a moved or retyped member is caught by the generated accessor itself.
    QString description = BusinessClassesDescription();
    // Removing an attribute line shifts the members that come after it, and the next replacement
    // gives ability another type. Both act on the whole text, so each class with such a line is
    // changed.
    description.replace(u"attr\tcode\tString\tpersistent\t-\tlength=50,null\n"_qs, QString());
    description.replace(u"attr\tability\tInteger\t"_qs, u"attr\tability\tString\t"_qs);
    om::GeneratedCode unchecked = BusinessClassesCode();
    // Gives a copy of the generated code the checksum of the edited description. The type system
    // then reports no errors, and only the accessors are left to notice the difference.
    unchecked.checksum = om::TypeSystem::descriptionChecksum(description);
    auto types = om::TypeSystem::build(description, &unchecked);
    ASSERT_TRUE(types->errors().isEmpty());
    om::System loose(types);
    auto* material = loose.create<TMaterial>();
    EXPECT_THROW(material->code(), om::Error);
    try {
        material->ability();
        FAIL();
    } catch (const om::Error& e) {
        EXPECT_TRUE(e.message().startsWith(u"Member indexes in generated code is out of sync with model (Material.ability has"))
            << e.message().toStdString();
    }
}

// Deleting an object deletes what it owns; each row names the owner and what must go with it.
TEST_F(ModelBusinessClassesTest, DeletingAnOwnerDeletesWhatItOwns) {
    struct Row {
        const char* what;
        // Creates its objects in the given system and returns the owner first, then what must go
        // with it. Whatever else exists at that point is expected to survive, so an owned object
        // that comes into being as a side effect has to be listed too.
        std::function<std::pair<om::Object*, std::vector<om::Object*>>(om::System&)> build;
    };
    const std::vector<Row> rows = {
        {"document and its placements",
         [](om::System& s) {
             auto* gost = s.create<TGOST>();
             auto* mat = s.create<TGOST_Mat>();
             auto* tu = s.create<TGOST_TU>();
             gost->gost_Proxy().Add(mat);
             gost->gost_Proxy().Add(tu);
             // A technical-conditions reference owns the designation pattern it was created with.
             TDesignationPattern* pattern = tu->designationPattern();
             // The type arguments are spelled out because the typed pointers must become
             // om::Object* and the braces a vector, which deduction would not do.
             return std::make_pair<om::Object*, std::vector<om::Object*>>(gost, {mat, tu, pattern, pattern->fieldDef()[0]});
         }},
        {"technical conditions and their sortament materials",
         [](om::System& s) {
             auto* tu = s.create<TGOST_TU>();
             auto* material = s.create<TMaterial>();
             material->sortament().Add(s.create<TSortament>());
             TSortamentMaterial* link = material->SortamentMaterial()[0];
             // The link object gets an owner besides the material and sortament it joins. Those
             // two are not listed, so they must outlive it.
             tu->sortamentMaterial().Add(link);
             TDesignationPattern* pattern = tu->designationPattern();
             return std::make_pair<om::Object*, std::vector<om::Object*>>(tu, {link, pattern, pattern->fieldDef()[0]});
         }},
        {"sortament, its typo-sizes and their instances",
         [](om::System& s) {
             auto* sortament = s.create<TSortament>();
             // A new sortament gets its designation pattern with one field and a first typo-size with its
             // auxiliary value (no code table: the system has no codification topics).
             TDesignationPattern* pattern = sortament->designationPattern();
             TTypoSizeValue* first = sortament->typoSizeValue()[0];
             // Appended after the typo-size that the sortament was created with, so index 0 still
             // means that first one. The instance hangs below the new size, two levels under the
             // sortament.
             TTypoSizeValue* size = sortament->typoSizeValue().AddNew();
             TSortamentEx* instance = size->sortamentEx().AddNew();
             return std::make_pair<om::Object*, std::vector<om::Object*>>(
                 sortament, {pattern, pattern->fieldDef()[0], first, first->propValue()[0], size, instance});
         }},
        {"tree node and everything below",
         [](om::System& s) {
             auto* top = s.create<TMaterialGroup>();
             auto* sub = s.create<TMaterialGroup>();
             auto* leaf = s.create<TMaterial>();
             sub->setPartOf(top);
             // The leaf is two levels below the top, so deletion has to pass through the middle
             // group to reach it.
             leaf->setPartOf(sub);
             return std::make_pair<om::Object*, std::vector<om::Object*>>(top, {sub, leaf});
         }},
        {"enumeration item, its values and assembly members",
         [](om::System& s) {
             auto* item = s.create<TPropDefEnumItem>();
             TPropValue* value = item->propValue().AddNew();
             TAssemblyMember* member = item->assemblyMembers().AddNew();
             return std::make_pair<om::Object*, std::vector<om::Object*>>(item, {value, member});
         }},
    };
    for (const Row& row : rows) {
        // Hides the fixture's system: each row starts empty, and objects from one row cannot count
        // in another.
        auto system = CreateBusinessSystem();
        // Deleted objects that were never stored are kept in memory, so that each can be asked.
        system->setRetainDeleted(true);
        auto [owner, owned] = row.build(*system);
        // Collected before the deletion, while the root class's instances still include the owner
        // and what it owns.
        std::vector<om::Object*> others;
        for (om::Object* o : system->allInstances(*system->typeSystem().classInfo(u"BusinessClassesRoot")))
            if (o != owner && std::find(owned.begin(), owned.end(), o) == owned.end()) others.push_back(o);
        owner->deleteObject();
        EXPECT_TRUE(owner->isDeleted()) << row.what;
        for (size_t i = 0; i < owned.size(); ++i) {
            // ASSERT leaves the whole test, so the rows after a null entry are not run.
            ASSERT_NE(owned[i], nullptr) << row.what << ", owned object " << i;
            EXPECT_TRUE(owned[i]->isDeleted()) << row.what << ": " << owned[i]->classInfo().name.toStdString();
        }
        // Nothing but what the row names goes (the shared auxiliary property stays).
        for (om::Object* o : others)
            EXPECT_FALSE(o->isDeleted()) << row.what << ": " << o->classInfo().name.toStdString();
        // Deleted objects are retained but must not be counted: only the others remain. For the
        // tree row the top, sub and leaf are all gone from the count.
        EXPECT_EQ(system->objectCount(), int(others.size())) << row.what;
    }
}

// Windows, wizards and messages name an object's class by its "displayName": no class shows its raw key.
TEST_F(ModelBusinessClassesTest, EveryClassHasItsCaption) {
    om::ocl::RuntimeEvaluator evaluator(*system);
    QStringList raw;
    for (const auto& c : BusinessTypeSystem()->classes()) {
        // An abstract class has no instances that could be asked for a caption.
        if (c->abstract) continue;
        om::Object* object = system->create(*c);
        const QString caption = object->get(u"displayName").toString();
        // An external application is named by the path of its property group, empty while it has none.
        if (c->name == u"ExtApp") continue;
        // A caption that still ends in ".displayName" is the key itself. Offenders are gathered
        // with their class names, so that one run reports all of them.
        if (caption.isEmpty() || caption.endsWith(u".displayName")) raw << c->name + u'=' + caption;
    }
    EXPECT_TRUE(raw.isEmpty()) << raw.join(u", ").toStdString();
    // One caption is compared in full, since the loop only rules out empty texts and raw keys.
    EXPECT_EQ(system->create(u"CodificationGroup")->get(u"displayName").toString(), u"Группа кодификации");
}

}  // namespace
