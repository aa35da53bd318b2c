/*
 * Checks that an expression handle keeps its result while nothing it read has changed, goes stale
 * on a relevant change and evaluates again on the next read. The tests on OclHandleFake run
 * against the in-memory FakeModel, whose writes and object creation notify subscribers. The last
 * test repeats the idea on an object system built from a model description read from disk, with
 * RuntimeEvaluator supplying the interpreter.
 */
#include "platform/objectmodel/ocl/ExpressionHandle.h"
#include "platform/objectmodel/ocl/RuntimeModel.h"
#include "FakeModel.h"

#include <QFile>

#include <gtest/gtest.h>

namespace om::ocl {
namespace {

using testing::FakeModel;

// GoogleTest builds a new fixture for each test, so every test starts with its own model and with
// ids at 0. Classes are added before their members because addMember throws for an unknown class.
class OclHandleFake : public ::testing::Test {
protected:
    void SetUp() override {
        m.addClass("Group");
        m.addMember("Group", "name", MemberKind::Attribute);
        m.addMember("Group", "parts", MemberKind::MultiLink);
        m.addClass("Item");
        m.addMember("Item", "name", MemberKind::Attribute);
        m.addMember("Item", "ability", MemberKind::Attribute);
    }
    FakeModel::Object& item(const char* name, int ability) {
        // The id is never empty, so the model treats these objects as saved. The first item gets
        // "1", well away from the "100" given to the group.
        auto& o = m.create("Item", QString::number(++ids));
        m.set(o, "name", Value(QString::fromUtf8(name)));
        m.set(o, "ability", Value(ability));
        return o;
    }
    FakeModel m;
    int ids = 0;
};

TEST_F(OclHandleFake, KeepsItsValueUntilWhatItReadChanges) {
    auto& g = m.create("Group", "100");
    auto& a = item("б", 1);
    auto& b = item("а", 1);
    m.addLink(g, "parts", a);
    m.addLink(g, "parts", b);
    auto& other = item("x", 1);
    // The items were linked as "б" then "а", so the expected {'а','б'} can only come from orderby,
    // not from link order.
    ExpressionHandle h(m.ocl(), "parts->select(ability = varAbility)->orderby(name).name");
    h.setRoot(m.val(g));
    h.setVariable("varAbility", Value(1));
    int stale = 0;
    h.onStale = [&] { ++stale; };
    EXPECT_EQ(h.value().debugText(), QStringLiteral("{'а','б'}"));
    // The second read has to come from the kept value: the count checked below is still 1 after
    // two reads.
    EXPECT_EQ(h.value().debugText(), QStringLiteral("{'а','б'}"));
    m.set(other, "name", Value("y"));  // not read
    EXPECT_EQ(h.evaluations(), 1);
    EXPECT_EQ(stale, 0);
    // This name was read through orderby and .name, so the handle goes stale at once, but it is
    // evaluated again only when value() is called.
    m.set(a, "name", Value("в"));
    EXPECT_EQ(stale, 1);
    EXPECT_TRUE(h.isStale());
    EXPECT_EQ(h.value().debugText(), QStringLiteral("{'а','в'}"));
    // A changed variable also makes the handle stale. Both linked items have ability 1, so 0
    // selects nothing and the third evaluation gives an empty collection.
    h.setVariable("varAbility", Value(0));
    EXPECT_EQ(h.value().debugText(), QStringLiteral("{}"));
    EXPECT_EQ(h.evaluations(), 3);
    EXPECT_EQ(stale, 2);
}

TEST_F(OclHandleFake, ExtentsMakeItStaleWhenObjectsComeAndGo) {
    ExpressionHandle h(m.ocl(), "Item.allInstances->size");
    EXPECT_EQ(h.value(), Value(0));
    // Creating an item notifies the extent of Item, which allInstances depends on, so the size
    // goes from 0 to 1 and back to 0 after destroy.
    auto& a = item("a", 0);
    EXPECT_TRUE(h.isStale());
    EXPECT_EQ(h.value(), Value(1));
    m.destroy(a);
    EXPECT_EQ(h.value(), Value(0));
}

TEST_F(OclHandleFake, BadExpressionsRaiseAndKeepThePreviousOne) {
    ExpressionHandle h(m.ocl(), "1 + 1");
    // The failed parse must leave the handle usable: it still holds "1 + 1" and still gives 2.
    EXPECT_THROW(h.setExpression("1 +"), ParseError);
    EXPECT_EQ(h.expression(), QStringLiteral("1 + 1"));
    EXPECT_EQ(h.value(), Value(2));
    // With an empty expression the handle's value is the root itself.
    h.setExpression({});
    h.setRoot(Value("root"));
    EXPECT_EQ(h.value(), Value("root"));
}

TEST(OclHandleRuntime, FollowsMembersAndExtentsOfTheRuntime) {
    QFile f(QStringLiteral(SUITE_SOURCE_DIR "/materials/model/BusinessClasses.model"));
    // ASSERT_TRUE leaves the test on failure, so no type system is built from an unopened file.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "business model description not found in " SUITE_SOURCE_DIR;
    om::System system(om::TypeSystem::build(QString::fromUtf8(f.readAll())));
    {
        // The handles below are declared after the evaluator in this scope, so they are destroyed
        // before it, and all of them before system.
        RuntimeEvaluator ocl(system);
        om::Object* top = system.create(u"MaterialGroup");
        top->set(u"name", om::Value("Металлы"));
        ExpressionHandle roots(ocl.interpreter(), "MaterialGroup.allInstances->select(partOf=nil)->orderby(name).name");
        EXPECT_EQ(roots.value().debugText(), QStringLiteral("{'Металлы'}"));
        om::Object* other = system.create(u"MaterialGroup");
        EXPECT_TRUE(roots.isStale());
        other->set(u"name", om::Value("Древесина"));
        EXPECT_EQ(roots.value().debugText(), QStringLiteral("{'Древесина','Металлы'}"));
        // The select condition read partOf, so giving the second group a parent makes the handle
        // stale and drops that group from the roots.
        other->set(u"partOf", om::Value(top));
        EXPECT_TRUE(roots.isStale());
        EXPECT_EQ(roots.value().debugText(), QStringLiteral("{'Металлы'}"));
        ExpressionHandle path(ocl.interpreter(), "path");
        path.setRoot(RuntimeModel::value(other));
        EXPECT_EQ(path.value().toText(), QStringLiteral("Металлы\\Древесина"));
        // The write goes to the parent, not to the root of the path handle, yet the path must
        // follow because it contains the parent's name.
        top->set(u"name", om::Value("Материалы"));
        EXPECT_EQ(path.value().toText(), QStringLiteral("Материалы\\Древесина"));
    }
    qint64 id = 1000000;
    // Gives each dirty object that is not deleted an id, starting at 1000001 because the counter
    // is incremented before use.
    for (om::Object* o : system.dirtyObjects())
        if (!o->isDeleted()) system.markSaved(o, ++id);
}

}  // namespace
}  // namespace om::ocl
