// Components of composite materials never make a material contain itself, and the composite marks follow the
// components and the groups of composite materials.

#include "materials/admin/ApplyAbility.h"
#include "materials/admin/CompositeTools.h"
#include "materials/admin/tests/AdminFixture.h"

namespace materials::admintest {
namespace {

// Builds two group trees, one nested (top above sub), with four materials, and drives the
// component operations on them directly, without a window. Adding or removing a component enters
// materials and groups in the one list behind GetApplyCompositeList(); its Apply then sets or
// clears the composite marks, and Clear empties it for the next step. The tests therefore repeat
// the order change, Apply, Clear before they read the marks. The refusal of cycles is checked
// through the component counts and the message boxes recorded by the fixture.
class CompositesTest : public AdminFixture {
protected:
    CompositesTest() {
        top = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Композиты"));
        sub = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стеклопластики"), top);
        other = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Прочие"));
        glass = Material(QStringLiteral("Стекловолокно"), other, 0);
        resin = Material(QStringLiteral("Смола"), other, 0);
        plastic = Material(QStringLiteral("Стеклопластик"), sub, 0);
        laminate = Material(QStringLiteral("Слоистый пластик"), sub, 0);
        // The list is reached through a global function, so it is emptied here; entries left from
        // building the objects would spoil the count of 3 expected later.
        GetApplyCompositeList().Clear();
    }
    static int Components(om::Object* m) { return m->list(u"compositeMembers").count(); }

    om::Object *top, *sub, *other, *glass, *resin, *plastic, *laminate;
};

TEST_F(CompositesTest, AMaterialNeverBecomesItsOwnComponentAtAnyDepth) {
    ASSERT_TRUE(TryAddCompositeMember(plastic, glass, true));
    ASSERT_TRUE(TryAddCompositeMember(laminate, plastic, true));
    EXPECT_TRUE(boxes.Shown().empty());
    const QString refusal = QStringLiteral("Материал не может прямо или косвенно состоять из самого себя!");
    struct Case {
        om::Object* material;
        om::Object* component;
    };
    // At this point the laminate contains the plastic and the plastic contains the glass. The pair
    // glass and laminate closes the loop laminate, plastic, glass, laminate, so a check of the
    // direct components alone would let it through.
    for (const Case& c : {Case{plastic, plastic}, Case{plastic, laminate}, Case{glass, laminate}, Case{glass, plastic}}) {
        boxes.Clear();
        const int before = Components(c.material);
        EXPECT_FALSE(TryAddCompositeMember(c.material, c.component, true));
        EXPECT_EQ(Components(c.material), before);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Last().Text, refusal);
    }
    boxes.Clear();
    EXPECT_FALSE(TryAddCompositeMember(glass, laminate, false));
    EXPECT_TRUE(boxes.Shown().empty()) << "no box without showError";
    // A component already listed is no second one.
    EXPECT_FALSE(TryAddCompositeMember(plastic, glass, true));
    EXPECT_EQ(Components(plastic), 1);
    EXPECT_TRUE(boxes.Shown().empty());
    // The result covers every depth: the laminate lists the plastic, which lists the glass, which
    // makes two.
    const std::vector<om::Object*> all = AllCompositeMembers(laminate);
    EXPECT_EQ(all.size(), 2u);
}

TEST_F(CompositesTest, MarksFollowTheComponentsAndGroupsWithAnotherCompositeKeepTheirs) {
    TApplyCompositeVisibleList& list = GetApplyCompositeList();
    ASSERT_TRUE(AddCompositeMember(plastic, glass));
    ASSERT_TRUE(AddCompositeMember(plastic, resin));
    ASSERT_TRUE(AddCompositeMember(laminate, resin));
    // The three entries are plastic, laminate and sub; top is not among them, yet it is marked
    // below, so Apply itself goes on to the groups above.
    EXPECT_EQ(list.Count(), 3) << "the two materials and their group";
    list.Apply();
    list.Clear();
    for (om::Object* o : {plastic, laminate, sub, top}) EXPECT_TRUE(CompositeMarked(o));
    for (om::Object* o : {glass, resin, other}) EXPECT_FALSE(CompositeMarked(o));
    RemoveCompositeMember(plastic, glass);
    RemoveCompositeMember(plastic, resin);
    RemoveCompositeMember(plastic, resin);  // not listed any more: nothing
    EXPECT_EQ(Components(plastic), 0);
    list.Apply();
    list.Clear();
    EXPECT_FALSE(CompositeMarked(plastic)) << "its last component went";
    EXPECT_TRUE(CompositeMarked(sub)) << "the laminate is still a composite";
    EXPECT_TRUE(CompositeMarked(top));
    RemoveCompositeMember(laminate, resin);
    list.Apply();
    list.Clear();
    for (om::Object* o : {laminate, sub, top}) EXPECT_FALSE(CompositeMarked(o));
}

TEST_F(CompositesTest, MovingACompositeMarksTheNewGroupAndItsParentsAndClearsTheOldOnes) {
    ASSERT_TRUE(AddCompositeMember(plastic, glass));
    GetApplyCompositeList().Apply();
    GetApplyCompositeList().Clear();
    om::Object* target = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Новые"), other);
    // Creating the group may list it as well; clearing here leaves the move and the two calls
    // after it as the source of the marks.
    GetApplyCompositeList().Clear();
    plastic->set(u"partOf", target);
    // The model lists the new group; the follow-up lists the old one through the moved material's group link.
    GetApplyCompositeList().AddChanged(plastic);
    GetApplyCompositeList().AddWithParents(sub);
    GetApplyCompositeList().Apply();
    EXPECT_TRUE(CompositeMarked(target));
    EXPECT_TRUE(CompositeMarked(other));
    EXPECT_FALSE(CompositeMarked(sub));
    EXPECT_FALSE(CompositeMarked(top));
    // Marking the owners of given links marks them and every group above.
    GetApplyCompositeList().Clear();
    om::Object* link = plastic->list(u"compositeMembersComposite").at(0);
    // The mark on other is taken away by hand, so that the check below can pass only if
    // MarkCompositeOwners climbs from the plastic through target to other.
    SetOptionsBit(other, kCompositeBit, false);
    TApplyCompositeVisibleList::MarkCompositeOwners({link});
    EXPECT_TRUE(CompositeMarked(other));
}

}  // namespace
}  // namespace materials::admintest
