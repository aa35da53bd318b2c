// Derived members of the business model computed from their own derivation expressions (the data file
// lists every one of them) over a small in-memory model.
#include "platform/objectmodel/ocl/DerivedMembers.h"
#include "FakeModel.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <gtest/gtest.h>

namespace om::ocl {
namespace {

using testing::FakeModel;
using Obj = FakeModel::Object;

// The table is read once per process and keyed by "Class.member" exactly as the file spells both,
// so lookups are case-sensitive even though names inside expressions are not.
const QHash<QString, QString>& ModelDerivations() {
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        QFile f(QStringLiteral(SUITE_TEST_DATA_DIR "/tests/data/derivations.txt"));
        // A file that cannot be opened leaves the table empty for the whole process; derive() then
        // fails its assertion for each member asked for.
        if (!f.open(QIODevice::ReadOnly)) return t;
        QTextStream in(&f);
        in.setEncoding(QStringConverter::Utf8);
        while (!in.atEnd()) {
            const QStringList parts = in.readLine().split(u'\t');
            // A line is class, tab, member, tab, expression: "Material", "nameAndDocument" and its
            // text give the key "Material.nameAndDocument". A line with more or fewer than three
            // fields is skipped, so an expression must not contain a tab.
            if (parts.size() == 3) t.insert(parts[0] + u'.' + parts[1], parts[2]);
        }
        return t;
    }();
    return table;
}

// Base of the fixtures below: short helpers that declare classes and members in the fake model and
// attach the derivations from the data file. A SetUp declares its classes first and calls derive()
// last.
class OclDerivedFixture : public ::testing::Test {
protected:
    // A class that is already there is left alone, together with its superclass. A class must
    // therefore be declared here with its real parent before derive() can add it straight under
    // the root.
    void cls(const char* name, const char* super = "BusinessClassesRoot") {
        if (m.findClass(name)) return;
        // The root is added without a superclass; taking the default would make it its own parent.
        if (QByteArray(name) == "BusinessClassesRoot") m.addClass(name);
        else m.addClass(name, super);
    }
    void attr(const char* c, const char* name) { m.addMember(c, name, MemberKind::Attribute); }
    void single(const char* c, const char* name) { m.addMember(c, name, MemberKind::SingleLink); }
    void multi(const char* c, const char* name) { m.addMember(c, name, MemberKind::MultiLink); }
    // The member derived by its expression in the model; classes the expression names as types are added
    // when the fixture has not made them.
    void derive(const char* c, const char* name, MemberKind kind) {
        const QString expression = ModelDerivations().value(QString::fromLatin1(c) + u'.' + QString::fromLatin1(name));
        // A fatal assertion leaves only this helper, so SetUp goes on with its next call; the
        // recorded failure still makes gtest skip the test body.
        ASSERT_FALSE(expression.isEmpty()) << c << "." << name;
        // Two ways an expression names a class: as a type argument, where "oclIsKindOf(Material)"
        // puts Material in group 1, and as the receiver of emptyList, where "Material.emptyList"
        // puts it in group 2.
        static const QRegularExpression typeArg(QStringLiteral(R"((?:oclIsTypeOf|oclIsKindOf|oclAsType|safeCast|filterOnType)\((\w+)\)|(\w+)\.emptyList)"),
                                                QRegularExpression::CaseInsensitiveOption);
        for (auto it = typeArg.globalMatch(expression); it.hasNext();) {
            const auto match = it.next();
            // Just one alternative takes part in a match; the group of the other one comes back
            // empty.
            const QString t = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
            if (!m.findClass(t)) m.addClass(t, "BusinessClassesRoot");
        }
        m.addDerived(c, name, kind, expression);
    }
    // The object becomes self and the implicit object of the expression, so a bare member name is
    // already a complete expression.
    Value eval(const char* text, const Obj& self) { return m.ocl().evaluate(QString::fromUtf8(text), m.val(self)); }
    // An empty text and a null QString compare equal in Qt, so a check against QString() does not
    // tell nil from ''.
    QString text(const char* member, const Obj& self) { return eval(member, self).toText(); }

    FakeModel m;
};

// The document name lies two links from the material: gost_Mat leads to a GOST_Mat, whose gost
// leads to the GOST that holds the name.
class OclMaterialDerived : public OclDerivedFixture {
protected:
    void SetUp() override {
        cls("BusinessClassesRoot");
        cls("AbsTreeElement");
        attr("AbsTreeElement", "name");
        cls("Material", "AbsTreeElement");
        single("Material", "gost_Mat");
        cls("GOST");
        attr("GOST", "name");
        cls("GOST_Mat");
        single("GOST_Mat", "gost");
        derive("Material", "nameAndDocument", MemberKind::Attribute);
    }
};

TEST_F(OclMaterialDerived, NameAndDocumentInItsThreeCases) {
    auto& doc = m.create("GOST", "1");
    m.set(doc, "name", Value(u"ГОСТ 1050-88"));
    auto& placement = m.create("GOST_Mat", "2");
    m.setLink(placement, "gost", &doc);
    auto& steel = m.create("Material", "3");
    m.set(steel, "name", Value(u"Сталь 20"));
    m.setLink(steel, "gost_Mat", &placement);
    EXPECT_EQ(text("nameAndDocument", steel), QStringLiteral("Сталь 20 ГОСТ 1050-88"));
    // Second case: without a placement only the material's own name is left, with no trailing
    // space.
    m.setLink(steel, "gost_Mat", nullptr);
    EXPECT_EQ(text("nameAndDocument", steel), QStringLiteral("Сталь 20"));
    // Third case: the document is linked again, yet an empty name makes the whole text empty and
    // not just "ГОСТ 1050-88".
    m.set(steel, "name", Value(QString()));
    m.setLink(steel, "gost_Mat", &placement);
    EXPECT_EQ(text("nameAndDocument", steel), QString());
}

// Watches the evaluation counter to show that a derived value is kept between reads and dropped
// when an object it was computed from changes.
TEST_F(OclMaterialDerived, RecomputedOnlyWhenWhatItReadChanges) {
    auto& doc = m.create("GOST", "1");
    m.set(doc, "name", Value("A"));
    auto& placement = m.create("GOST_Mat", "2");
    m.setLink(placement, "gost", &doc);
    auto& steel = m.create("Material", "3");
    m.set(steel, "name", Value("S"));
    m.setLink(steel, "gost_Mat", &placement);
    // Same class and same member as the document, but not reachable from the material, so a change
    // to it must not count.
    auto& other = m.create("GOST", "4");

    EXPECT_EQ(text("nameAndDocument", steel), QStringLiteral("S A"));
    // Taken after the first read, so the later comparisons count only the evaluations that follow
    // it.
    const int first = m.derived().evaluations();
    EXPECT_EQ(text("nameAndDocument", steel), QStringLiteral("S A"));
    m.set(other, "name", Value("unrelated"));
    EXPECT_EQ(text("nameAndDocument", steel), QStringLiteral("S A"));
    // Neither the repeated read nor the change of another GOST's name caused an evaluation: what
    // was read is tracked by object, not just by member name.
    EXPECT_EQ(m.derived().evaluations(), first);
    m.set(doc, "name", Value("B"));  // two links away
    EXPECT_EQ(text("nameAndDocument", steel), QStringLiteral("S B"));
    // Exactly one evaluation more: the change dropped the kept text, and the read after it
    // computed the text once.
    EXPECT_EQ(m.derived().evaluations(), first + 1);
}

// A tree with links both ways: partOf leads up from any element, parts leads down from nodes only.
// Members derived on AbsTreeElement serve groups and materials alike, while members and allMembers
// exist on nodes only.
class OclTreeDerived : public OclDerivedFixture {
protected:
    void SetUp() override {
        cls("BusinessClassesRoot");
        cls("AbsTreeElement");
        attr("AbsTreeElement", "name");
        single("AbsTreeElement", "partOf");
        cls("AbsTreeNode", "AbsTreeElement");
        multi("AbsTreeNode", "parts");
        cls("AbsTreeLeaf", "AbsTreeElement");
        cls("MaterialGroup", "AbsTreeNode");
        cls("Material", "AbsTreeLeaf");
        for (const char* member : {"path", "level", "pathDelimited"}) derive("AbsTreeElement", member, MemberKind::Attribute);
        for (const char* member : {"parents", "allParents"}) derive("AbsTreeElement", member, MemberKind::MultiLink);
        for (const char* member : {"members", "allMembers"}) derive("AbsTreeNode", member, MemberKind::MultiLink);
    }
    // Creates an element and writes both ends of its link, so derivations that climb partOf and
    // those that descend parts see the same tree. A null parent makes a top element; any other
    // parent must be of a class that has parts.
    Obj& node(const char* c, const char* name, Obj* parent) {
        auto& o = m.create(c, QString::number(++ids));
        m.set(o, "name", Value(QString::fromUtf8(name)));
        if (parent) {
            m.setLink(o, "partOf", parent);
            m.addLink(*parent, "parts", o);
        }
        return o;
    }
    int ids = 0;
};

TEST_F(OclTreeDerived, PathLevelAndDelimitedPathOneLevelDown) {
    auto& top = node("MaterialGroup", "Металлы", nullptr);
    auto& steel = node("Material", "Сталь", &top);
    EXPECT_EQ(text("path", top), QStringLiteral("Металлы"));
    // Levels count from 0 at the top, where the path is the element's own name with no separator.
    EXPECT_EQ(eval("level", top), Value(0));
    EXPECT_EQ(text("path", steel), QStringLiteral("Металлы\\Сталь"));
    EXPECT_EQ(eval("level", steel), Value(1));
    // The doubled backslash is one character in C++, so path joins the names with a backslash and
    // pathDelimited with a backslash and a space.
    EXPECT_EQ(text("pathDelimited", steel), QStringLiteral("Металлы\\ Сталь"));
}

TEST_F(OclTreeDerived, RecursiveMembersFollowChangesAnywhereUpOrDown) {
    auto& top = node("MaterialGroup", "A", nullptr);
    auto& mid = node("MaterialGroup", "B", &top);
    auto& leaf = node("Material", "C", &mid);
    EXPECT_EQ(eval("allParents->size", leaf), Value(2));
    // The order differs between the two members: parents runs from the top down, A then B, while
    // allParents starts at the nearest parent, as the check further down with Z shows.
    EXPECT_EQ(eval("parents.name", leaf).debugText(), QStringLiteral("{'A','B'}"));
    EXPECT_EQ(eval("allMembers->size", top), Value(2));
    // members leaves out the group B and gives just the material C, whereas allMembers counted
    // both.
    EXPECT_EQ(eval("members.name", top).debugText(), QStringLiteral("{'C'}"));
    // Z is put above a tree whose derived members have already been read, so the values kept for
    // the leaf two levels below A must be dropped too. node() links only at creation, so both ends
    // are written here by hand.
    auto& above = node("MaterialGroup", "Z", nullptr);
    m.setLink(top, "partOf", &above);
    m.addLink(above, "parts", top);
    EXPECT_EQ(eval("allParents.name", leaf).debugText(), QStringLiteral("{'B','A','Z'}"));
    EXPECT_EQ(text("path", leaf), QStringLiteral("Z\\A\\B\\C"));
    EXPECT_EQ(eval("allMembers->size", above), Value(3));
    // A change at the bottom has to reach Z, three levels up: A, B and C were counted before, and
    // D makes four.
    node("Material", "D", &mid);
    EXPECT_EQ(eval("allMembers->size", above), Value(4));
}

TEST_F(OclTreeDerived, TenLevelsDeep) {
    Obj* parent = nullptr;
    // Each group becomes the parent of the next, so the pointer ends at the deepest of ten. It has
    // nine ancestors, and with levels counted from 0 its level is 9 as well.
    for (int i = 0; i < 10; ++i) parent = &node("MaterialGroup", "g", parent);
    EXPECT_EQ(eval("allParents->size", *parent), Value(9));
    EXPECT_EQ(eval("level", *parent), Value(9));
}

// Uses a deeper chain of base classes than the other fixtures: derivations placed on
// BusinessClassesRoot and SelectedAbleObject are reached through several levels of inheritance.
class OclRootDerived : public OclDerivedFixture {
protected:
    void SetUp() override {
        cls("BusinessClassesRoot");
        cls("SelectedAbleObject");
        cls("PropHavingObject", "SelectedAbleObject");
        cls("IDAbleObject", "PropHavingObject");
        attr("IDAbleObject", "objectID");
        cls("NameAbleObject", "IDAbleObject");
        attr("NameAbleObject", "name");
        cls("SortamentEx", "NameAbleObject");
        single("SortamentEx", "sortamentMaterial");
        // Branches off above IDAbleObject, so its instances have no objectID, unlike those of
        // Sortament, Material and SortamentEx.
        cls("SortamentMaterial", "PropHavingObject");
        single("SortamentMaterial", "sortament");
        single("SortamentMaterial", "material");
        cls("Sortament", "NameAbleObject");
        cls("Material", "NameAbleObject");
        cls("Dummy");
        derive("BusinessClassesRoot", "classID", MemberKind::Attribute);
        derive("BusinessClassesRoot", "displayName", MemberKind::Attribute);
        derive("SelectedAbleObject", "simpleLocationContext", MemberKind::Attribute);
        derive("SelectedAbleObject", "simpleLocation", MemberKind::Attribute);
    }
};

TEST_F(OclRootDerived, DisplayNameOfListedAndUnlistedClasses) {
    // The hook returns every text it gets unchanged, so the expected names do not come from a
    // translation. Dummy has no name of its own and answers with its class name followed by
    // ".displayName".
    m.ocl().environment().translate = [](const QString&, const QString& t) {
        return t == u"Dummy.displayName" ? QStringLiteral("Dummy.displayName") : t;
    };
    EXPECT_EQ(text("displayName", m.create("Material", "1")), QStringLiteral("Материал"));
    EXPECT_EQ(text("displayName", m.create("SortamentEx", "2")), QStringLiteral("Экземпляр сортамента"));
    EXPECT_EQ(text("displayName", m.create("Dummy")), QStringLiteral("Dummy.displayName"));
}

TEST_F(OclRootDerived, SimpleLocationOfAnInstanceAndOfAnIdentifiedObject) {
    auto& sortament = m.create("Sortament", "1");
    m.set(sortament, "objectID", Value("VS"));
    auto& material = m.create("Material", "2");
    m.set(material, "objectID", Value("VM"));
    auto& link = m.create("SortamentMaterial", "3");
    m.setLink(link, "sortament", &sortament);
    m.setLink(link, "material", &material);
    auto& instance = m.create("SortamentEx", "4");
    m.set(instance, "objectID", Value("VX"));
    m.setLink(instance, "sortamentMaterial", &link);
    EXPECT_TRUE(text("simpleLocation", instance).startsWith(QStringLiteral("6;Sortament:")));
    // The parts before the caret are the two objects reached through sortamentMaterial, the
    // sortament first; after it comes the instance itself. The number in front is the
    // simpleLocationContext, and each part is a class name and an objectID.
    EXPECT_EQ(text("simpleLocation", instance), QStringLiteral("6;Sortament:VS;Material:VM^SortamentEx:VX"));
    EXPECT_EQ(text("simpleLocation", material), QStringLiteral("0;Material:VM"));
    // The link object has no objectID to be located by and answers -1.
    EXPECT_EQ(eval("simpleLocationContext", link), Value(-1));
}

// The domain is stored in propDefDomainNative; propDefDomain is what a group answers after looking
// at its own link and its ancestors.
class OclPropDefDerived : public OclDerivedFixture {
protected:
    void SetUp() override {
        cls("BusinessClassesRoot");
        cls("PropDefDomain");
        attr("PropDefDomain", "objectID");
        cls("AbsTreeElement");
        single("AbsTreeElement", "partOf");
        cls("PropDefGroup", "AbsTreeElement");
        single("PropDefGroup", "propDefDomainNative");
        derive("PropDefGroup", "propDefDomain", MemberKind::SingleLink);
        derive("PropDefDomain", "isSortament", MemberKind::Attribute);
    }
};

TEST_F(OclPropDefDerived, GroupTwoLevelsUnderASortamentDomainRootAnswersThatDomain) {
    auto& domain = m.create("PropDefDomain", "1");
    // The only plain member the fixture gives the domain class, so of the domain's own stored data
    // isSortament has just this to go by.
    m.set(domain, "objectID", Value("V143670E2D21D50CBAF238F0684E13AC1"));
    auto& root = m.create("PropDefGroup", "2");
    m.setLink(root, "propDefDomainNative", &domain);
    auto& child = m.create("PropDefGroup", "3");
    m.setLink(child, "partOf", &root);
    auto& grandChild = m.create("PropDefGroup", "4");
    m.setLink(grandChild, "partOf", &child);
    // Neither the child nor the grandchild has a native domain, so the answer has to climb two
    // partOf links to the root group.
    EXPECT_EQ(eval("propDefDomain", grandChild), m.val(domain));
    EXPECT_EQ(eval("propDefDomain.isSortament", grandChild), Value(true));
}

// Fields hang on a pattern and on each other: fieldDef and designationPattern are the two ends of
// one link, baseTo and basedOn those of the other. Sequences and locations are derived from these
// links, the type and the alignment.
class OclFieldDerived : public OclDerivedFixture {
protected:
    void SetUp() override {
        cls("BusinessClassesRoot");
        cls("DesignationPattern");
        multi("DesignationPattern", "fieldDef");
        cls("FieldDef");
        attr("FieldDef", "fieldType");
        attr("FieldDef", "alignment");
        single("FieldDef", "basedOn");
        multi("FieldDef", "baseTo");
        single("FieldDef", "designationPattern");
        for (const char* member : {"baseFieldDef", "lineFieldDef"}) derive("DesignationPattern", member, MemberKind::SingleLink);
        for (const char* member : {"leftSequence", "topSequence", "bottomSequence", "rightSequence"})
            derive("DesignationPattern", member, MemberKind::MultiLink);
        derive("FieldDef", "next", MemberKind::SingleLink);
        derive("FieldDef", "sequence", MemberKind::MultiLink);
        derive("FieldDef", "location", MemberKind::Attribute);
    }
    // Adds a field to the pattern and writes both ends of each link. With a null base the field
    // rests on no other and has neither basedOn nor a place in a baseTo.
    Obj& field(Obj& pattern, int type, int alignment, Obj* base) {
        auto& f = m.create("FieldDef", QString::number(++ids));
        m.set(f, "fieldType", Value(type));
        m.set(f, "alignment", Value(alignment));
        m.setLink(f, "designationPattern", &pattern);
        m.addLink(pattern, "fieldDef", f);
        if (base) {
            m.setLink(f, "basedOn", base);
            m.addLink(*base, "baseTo", f);
        }
        return f;
    }
    int ids = 0;
};

TEST_F(OclFieldDerived, FieldBasedOnTheBaseFieldWithAlignmentOneIsSecondOnTheLeft) {
    // The fixed identifiers 100 and 200 stay clear of those that field() counts up from 1.
    auto& pattern = m.create("DesignationPattern", "100");
    auto& base = field(pattern, 1, 0, nullptr);
    auto& second = field(pattern, 1, 1, &base);
    auto& line = field(pattern, 4, 0, nullptr);
    // Based on the line field with alignment 2, it opens a sequence of its own: it is "Top [1]"
    // although another field lies beneath it.
    auto& top = field(pattern, 1, 2, &line);
    // Has only its own end of the link to the pattern, which does not list it, and no type or
    // alignment; its location is therefore empty.
    auto& loose = m.create("FieldDef", "200");
    m.setLink(loose, "designationPattern", &pattern);
    EXPECT_EQ(text("location", base), QStringLiteral("Left [1]"));
    EXPECT_EQ(text("location", second), QStringLiteral("Left [2]"));
    EXPECT_EQ(text("location", top), QStringLiteral("Top [1]"));
    EXPECT_EQ(text("location", loose), QString());
    // A third field joins the left sequence: the kept locations follow.
    auto& third = field(pattern, 1, 1, &second);
    // The three are base, second and third. The third is based on the second, not on the base, so
    // the sequence follows the chain of baseTo links.
    EXPECT_EQ(eval("designationPattern.leftSequence->size", base), Value(3));
    EXPECT_EQ(text("location", third), QStringLiteral("Left [3]"));
    EXPECT_EQ(text("location", line), QString());
}

}  // namespace
}  // namespace om::ocl
