// Location strings and coating assignments, on an object system in memory.

#include "materials/automation/AutomationBinding.h"
#include "materials/automation/Location.h"
#include "materials/automation/tests/CoatingAssignments.h"
#include "materials/model/BusinessModel.h"
#include "materials/model/ModelServices.h"
#include "materials/space/ObjectSpace.h"

#include <gtest/gtest.h>

namespace materials {
namespace {

using automationtest::AutomationCoatingTest;

// Location strings are split into kind, items and tail, coating assignments are written as such
// strings and read back, and a binding is checked to restore the space it was given. Character 3
// stands on both sides of a prefix and character 4 on both sides of a suffix, as in \3p\3key\4s\4.
// The coating tests build their objects in the fixture and use the same parser to check the text
// made from them, so a change of the format shows up on both sides.
const QChar kPre = QChar(3), kSuf = QChar(4);

// Runs each string through both readers: the parser for kind and items, and ParseLocationText for
// the object the location finally points to.
TEST(AutomationLocationTest, ParserReadsKindSectionsTailAndItems) {
    struct Case {
        QString location;
        int kind;
        QStringList items;  // name=value
        // Taken from the last item: with "7;A:1;B:2" it is B and 2. Both are empty when there is
        // no item.
        QString classId, objectId;
    };
    // The parser drops the marked prefix and suffix, so the kind reads 12 and the item value M5,
    // while ParseLocationText puts both back around the object key.
    const QString prefixed = kPre + u"П"_qs + kPre + u"12;Material:M5"_qs + kSuf + u"С"_qs + kSuf;
    const std::vector<Case> cases = {
        {u"18;Material:M5;Coating:C1;PropDef:P7^CoatingEx:K9"_qs, 18,
         {"Material=M5", "Coating=C1", "PropDef=P7", "CoatingEx=K9"}, u"CoatingEx"_qs, u"K9"_qs},
        {u"Material:M5"_qs, -1, {"Material=M5"}, u"Material"_qs, u"M5"_qs},
        // The first segment is the kind field even when it is no number.
        {u"Material:M5;Sortament:S2"_qs, -1, {"Sortament=S2"}, u"Sortament"_qs, u"S2"_qs},
        {prefixed, 12, {"Material=M5"}, u"Material"_qs, kPre + u"П"_qs + kPre + u"M5"_qs + kSuf + u"С"_qs + kSuf},
        {u"5;Material"_qs, 5, {}, QString(), QString()},
        {QString(), -1, {}, QString(), QString()},
        // A segment without ":" ends the list; the value keeps later colons; the tail is cut at character 1.
        {u"7;A:1;B;C:3"_qs, 7, {"A=1"}, u"A"_qs, u"1"_qs},
        {u"7;A:x:y"_qs, 7, {"A=x:y"}, u"A"_qs, u"x:y"_qs},
        {u"7;A:1;B:2"_qs + QChar(1) + u"tail;C:3"_qs, 7, {"A=1", "B=2"}, u"B"_qs, u"2"_qs},
        // A single mark stays in the text.
        {u"1;A:"_qs + kPre + u"x"_qs, 1, {QStringLiteral("A=") + kPre + u"x"_qs}, u"A"_qs, kPre + u"x"_qs},
    };
    for (const Case& c : cases) {
        const TBOLocationParser parser(c.location);
        EXPECT_EQ(parser.Kind(), c.kind) << c.location.toStdString();
        QStringList items;
        for (int i = 0; i < parser.Count(); ++i) items << parser.Item(i)->Name + u'=' + parser.Item(i)->Value;
        EXPECT_EQ(items, c.items) << c.location.toStdString();
        // Starting from "x" shows that both outputs are overwritten even when the location names
        // no object.
        QString classId = QStringLiteral("x"), objectId = QStringLiteral("x");
        ParseLocationText(c.location, classId, objectId);
        EXPECT_EQ(classId, c.classId) << c.location.toStdString();
        EXPECT_EQ(objectId, c.objectId) << c.location.toStdString();
    }
    // Text between two characters 2 at the front is handed out by Kept() and does not disturb the
    // kind after it. What follows character 1 goes to Tail().
    const TBOLocationParser parser(QString(QChar(2)) + u"kept"_qs + QChar(2) + u"3;A:1"_qs + QChar(1) + u"rest"_qs);
    EXPECT_EQ(parser.Kept(), u"kept"_qs);
    EXPECT_EQ(parser.Tail(), u"rest"_qs);
    // There is one item, so 1 is just past the end. An index out of range on either side gives
    // null, which callers must check before using the item.
    EXPECT_EQ(parser.Item(1), nullptr);
    EXPECT_EQ(parser.Item(-1), nullptr);
}

TEST(AutomationLocationTest, SplitLocationKeyTakesOnlyTheSections) {
    QString prefix, suffix, key;
    // The ";" and "^" inside the key are left alone, unlike in the parser, where they separate
    // items. The tail from character 1 on is dropped.
    SplitLocationKey(kPre + u"p"_qs + kPre + u"V1;x^y"_qs + kSuf + u"s"_qs + kSuf + QChar(1) + u"tail"_qs, prefix, suffix, key);
    EXPECT_EQ(prefix, u"p"_qs);
    EXPECT_EQ(suffix, u"s"_qs);
    EXPECT_EQ(key, u"V1;x^y"_qs);
    // The variables still hold "p" and "s" from the call above, so the empty results show that a
    // plain key clears them.
    SplitLocationKey(u"V2"_qs, prefix, suffix, key);
    EXPECT_TRUE(prefix.isEmpty());
    EXPECT_TRUE(suffix.isEmpty());
    EXPECT_EQ(key, u"V2"_qs);
}

// The last argument allows creation: with false a missing pair gives null, with true it is made.
TEST_F(AutomationCoatingTest, FindOrCreateAssemblyMakesOnePairAndFindsItAgain) {
    EXPECT_EQ(FindOrCreateAssembly(app, material, material, false), nullptr);
    TAssembly* made = FindOrCreateAssembly(app, material, material, true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->extApp(), app);
    ASSERT_EQ(made->members().Count(), 2);
    // A material paired with itself still gets two members, both referring to it, so code walking
    // the members meets the same object twice.
    for (TAssemblyMember* member : made->members()) EXPECT_EQ(member->refPHO(), material);
    EXPECT_EQ(FindOrCreateAssembly(app, material, material, true), made);
    EXPECT_EQ(material->assemblyMember().Count(), 2) << "found, not made again";
    // A null partner gives null even when creation is allowed.
    EXPECT_EQ(FindOrCreateAssembly(app, material, nullptr, true), nullptr);
    EXPECT_EQ(FindOrCreateAssembly(nullptr, material, material, false), nullptr) << "another application's pair";
}

// The text carries kind, material, coating, property and the assignment itself, in that order, and
// parsing it must give back the keys of the objects it was made from.
TEST_F(AutomationCoatingTest, CoatingLocationNamesTheAssignmentAndReadsBack) {
    TAssemblyMember* member = Assign(material);
    EXPECT_EQ(MaterialOfMember(member), material);
    EXPECT_EQ(CoatingOfMember(member), coating);
    const QString text = CoatingLocationText(member);
    const TBOLocationParser parser(text);
    EXPECT_EQ(parser.Kind(), kCoatingLocationKind) << text.toStdString();
    // ASSERT, because Item returns null past the end and the lines below dereference it.
    ASSERT_EQ(parser.Count(), 4);
    EXPECT_EQ(parser.Item(0)->Name, u"Material"_qs);
    EXPECT_EQ(parser.Item(0)->Value, material->derivedObjectID());
    EXPECT_EQ(parser.Item(1)->Value, coating->objectID());
    EXPECT_EQ(parser.Item(2)->Value, prop->objectID());
    EXPECT_EQ(parser.Item(3)->Name, u"CoatingEx"_qs);
    EXPECT_EQ(parser.Item(3)->Value, member->derivedObjectID());
    // Without the coatings application the member is no coating assignment.
    app->setObjectID(QStringLiteral("VOTHER"));
    // Only the application's key has changed. The member, its pair and the enumeration item are as
    // before, so the key alone decides whether this counts as a coating assignment.
    EXPECT_EQ(MaterialOfMember(member), nullptr);
    EXPECT_TRUE(CoatingLocationText(member).isEmpty());
}

TEST(AutomationBindingTest, BindingSetsTheRebindingAndGivesItBack) {
    TObjectSpace space;
    ConfigurationFilterServices& own = space.Services().Filters();
    // Remembered instead of assumed empty, so the last check holds whether or not a new space
    // comes with a handler.
    const bool rebinds = bool(space.OnRebind);
    {
        // The inner block ends the binding's life before the final check, since its destructor
        // gives the handler back.
        TAutomationBinding binding(space);
        EXPECT_TRUE(space.OnRebind);
        // Compares addresses: the space must go on using the very same filter object while the
        // binding is alive.
        EXPECT_EQ(&space.Services().Filters(), &own) << "the coatings' filter is the windows' layer's";
    }
    EXPECT_EQ(bool(space.OnRebind), rebinds);
}

}  // namespace
}  // namespace materials
