// Applicability follows the user's flags and the statuses of sortament instances through pairs, sortaments,
// materials, documents, shapes, processings and the groups above them.

#include "materials/admin/ApplyAbility.h"
#include "materials/admin/tests/AdminFixture.h"
#include "materials/foundation/ProgressIndicator.h"

namespace materials::admintest {
namespace {

// The catalog is lopsided on purpose of the checks: Сталь 45 is the one material with instances,
// and the shape and both documents hang on the round's side. A mark on circle, gost2590 or tu
// therefore comes through the round, while the angle gives a second, independent way to Сталь 45.
class ApplicabilityTest : public AdminFixture {
protected:
    ApplicabilityTest() {
        steels = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"));
        carbon = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Углеродистые"), steels);
        alloy = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Легированные"), steels);
        st3 = Material(QStringLiteral("Ст3сп"), carbon, 0);
        st45 = Material(QStringLiteral("Сталь 45"), carbon, 0);
        x40 = Material(QStringLiteral("40Х"), alloy, 0);
        bars = Group(QStringLiteral("SortamentGroup"), QStringLiteral("Сортовой прокат"));
        round = Leaf(QStringLiteral("Sortament"), QStringLiteral("Круг"), bars);
        angle = Leaf(QStringLiteral("Sortament"), QStringLiteral("Уголок"), bars);
        shapes = Group(QStringLiteral("ShapeGroup"), QStringLiteral("Формы"));
        circle = Leaf(QStringLiteral("Shape"), QStringLiteral("Круглый"), shapes);
        round->set(u"shape", circle);
        documents = Group(QStringLiteral("GostGroup"), QStringLiteral("Документы"));
        gost2590 = Document(QStringLiteral("GOST_SORT"), QStringLiteral("ГОСТ 2590"), documents);
        round->set(u"gost_SORT", gost2590);
        tu = Document(QStringLiteral("GOST_TU"), QStringLiteral("ГОСТ 1050"), documents);
        // Allowed here and restricted for the angle below: both statuses count as usable, so Сталь
        // 45 starts with two usable instances.
        roundSt45 = InstanceOf(round, st45, sesAllowed, QStringLiteral("10"));
        // Pair gives back the pair that InstanceOf has just used, so the document is attached to
        // the pair itself, unlike gost2590, which belongs to the sortament.
        Pair(round, st45)->set(u"gost_TU", tu);
        angleSt45 = InstanceOf(angle, st45, sesRestricted, QStringLiteral("25x3"));
        // Each test starts with an empty list, whatever the building of the catalog above may have
        // put into it.
        GetApplyAbilityList().Clear();
    }
    // Lists the objects without forcing them and applies at once. Apply empties the list, so
    // consecutive calls in one test do not add up, but the marks that earlier calls left on the
    // objects stay.
    void ApplyTo(std::initializer_list<om::Object*> objects, bool forceAll = false, bool switchOn = false) {
        for (om::Object* o : objects) GetApplyAbilityList().AddMaterial(o, false);
        GetApplyAbilityList().Apply(nullptr, forceAll, switchOn);
    }

    om::Object *steels, *carbon, *alloy, *st3, *st45, *x40, *bars, *round, *angle, *shapes, *circle, *documents,
        *gost2590, *tu, *roundSt45, *angleSt45;
};

// Everything reached through a usable instance is applicable, up to the top groups; what no usable instance and no
// flag reaches is not.
TEST_F(ApplicabilityTest, UsableInstancesMakeTheirPairsSortamentsMaterialsDocumentsAndGroupsApplicable) {
    // Two instances and two bare materials are listed; the other objects in the table below have
    // to be reached by Apply itself.
    ApplyTo({roundSt45, angleSt45, st3, x40});
    // The marks climb from an instance to its pair, then to the sortament and the material, and on
    // to the groups: roundSt45 gives Сталь 45, carbon and steels. The alloy group stays unmarked
    // because its one material, 40Х, has neither a flag nor an instance.
    const std::vector<std::pair<om::Object*, bool>> expected = {
        {Pair(round, st45), true}, {Pair(angle, st45), true}, {round, true}, {angle, true}, {st45, true},
        {carbon, true},           {steels, true},            {bars, true},  {circle, true}, {shapes, true},
        {gost2590, true},         {tu, true},                {documents, true}, {st3, false}, {x40, false},
        {alloy, false}};
    for (const auto& [object, marked] : expected)
        EXPECT_EQ(Marked(object), marked) << object->get(u"name").toString().toStdString();
    EXPECT_EQ(GetApplyAbilityList().Count(), 0) << "the list is empty after Apply";
}

// The flag is a second source of applicability beside the instances. The test follows it in both
// directions, up to the groups, and then checks that a group is judged by its remaining members
// and not by the one that changed.
TEST_F(ApplicabilityTest, AFlaggedMaterialWithoutInstancesStaysApplicableAndSwitchingItOffClearsItsGroups) {
    x40->set(u"ability", qint32(1));
    ApplyTo({x40});
    EXPECT_TRUE(Marked(x40));
    EXPECT_TRUE(Marked(alloy));
    EXPECT_TRUE(Marked(steels));
    // Changing the flag is not enough here: the material is listed again so that Apply recomputes
    // it and then its group, where no marked member is left.
    x40->set(u"ability", qint32(0));
    ApplyTo({x40});
    EXPECT_FALSE(Marked(x40));
    EXPECT_FALSE(Marked(alloy)) << "no other member of the group is applicable";
    // This marks the chain roundSt45, Сталь 45, carbon, steels, so the top group is marked
    // although alloy below it is not.
    ApplyTo({roundSt45});
    EXPECT_TRUE(Marked(steels)) << "the top group keeps its mark through another subgroup";
    // Another applicable member keeps the group applicable when the flag goes off.
    st3->set(u"ability", qint32(1));
    // Ст3сп is marked first and unmarked next, so that the second Apply really has a change to
    // carry up to carbon, where Сталь 45 still holds the mark.
    ApplyTo({st3});
    st3->set(u"ability", qint32(0));
    ApplyTo({st3});
    EXPECT_FALSE(Marked(st3));
    EXPECT_TRUE(Marked(carbon)) << "Сталь 45 is still applicable";
}

// Marks are taken away in two steps. With the round's instance forbidden, its side of the catalog
// goes dark while the material lives on through the angle; with the angle's forbidden too, the
// material and its groups lose the mark as well.
TEST_F(ApplicabilityTest, ForbiddingTheLastUsableInstanceOfAPairClearsThePairButNotTheMaterialUsedElsewhere) {
    ApplyTo({roundSt45, angleSt45});
    // A precondition: without the mark being there first, the later checks for its absence would
    // prove nothing.
    ASSERT_TRUE(Marked(Pair(round, st45)));
    // For an instance the options property holds the status, the same property in which Marked
    // looks for the mark bit of other objects.
    roundSt45->set(u"options", qint32(sesForbidden));
    GetApplyAbilityList().AddChanged(roundSt45);  // the status changed: the pair is listed, not forced
    GetApplyAbilityList().Apply(nullptr, false, false);
    EXPECT_FALSE(Marked(Pair(round, st45)));
    EXPECT_FALSE(Marked(round)) << "the sortament has no other usable instance";
    EXPECT_FALSE(Marked(circle));
    EXPECT_FALSE(Marked(gost2590));
    EXPECT_FALSE(Marked(tu));
    EXPECT_FALSE(Marked(shapes)) << "a group loses the mark when no element is left";
    EXPECT_TRUE(Marked(st45)) << "through the angle, whose instance is restricted but usable";
    // Without the other pair only the flag keeps the material applicable.
    angleSt45->set(u"options", qint32(sesForbidden));
    // Here the pair is listed directly in place of its instance; Apply looks at the pair's
    // instances again and finds no usable one.
    ApplyTo({Pair(angle, st45)});
    EXPECT_FALSE(Marked(st45));
    EXPECT_FALSE(Marked(carbon));
    EXPECT_FALSE(Marked(steels));
    // The flag alone brings the mark back, with both instances still forbidden, and the mark
    // climbs to the top group again.
    st45->set(u"ability", qint32(1));
    ApplyTo({st45});
    EXPECT_TRUE(Marked(st45));
    EXPECT_TRUE(Marked(steels));
}

// Being listed and being forced are separate facts about an object. A repeated addition leaves the
// count alone, but it can raise the object from unforced to forced.
TEST_F(ApplicabilityTest, AnObjectAddedTwiceIsListedOnceAndAForcedAdditionAfterAnUnforcedOneForces) {
    TApplyAbilityList& list = GetApplyAbilityList();
    list.AddMaterial(alloy, false);
    list.AddMaterial(alloy, false);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_FALSE(list.IsForced(alloy));
    list.AddMaterial(alloy, true);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_TRUE(list.IsForced(alloy));
    // Neither a null object nor one without the needed properties gets into the list, even with
    // forcing asked for, so the count stays at 1.
    list.AddMaterial(nullptr, true);
    list.AddMaterial(list.Objects().front()->objectSystem().create(u"Dummy"), true);  // no property-having object
    EXPECT_EQ(list.Count(), 1);
    // The alloy group has no applicable element, so its mark can come from the forcing alone, and
    // the group above it follows.
    list.Apply(nullptr, false, false);
    EXPECT_TRUE(Marked(alloy)) << "forced, though no element is applicable";
    EXPECT_TRUE(Marked(steels));
    // A material with its flag on is forced by its addition.
    x40->set(u"ability", qint32(1));
    // The argument says unforced, yet the flag set just before decides. Clear must then drop the
    // forcing together with the entry.
    list.AddMaterial(x40, false);
    EXPECT_TRUE(list.IsForced(x40));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.IsForced(x40));
}

// A list of many instances (runs of one pair, a forbidden one first) marks their pairs; the list after it starts
// empty, its objects neither listed nor forced by the one before.
TEST_F(ApplicabilityTest, AListOfManyInstancesMarksTheirPairsAndLeavesNothingToTheNextList) {
    TApplyAbilityList& list = GetApplyAbilityList();
    // A forbidden instance of the pair angle and 40Х goes first, so the pair has to be marked
    // because of a later instance and must not be settled by the first one seen.
    om::Object* forbidden = InstanceOf(angle, x40, sesForbidden, QStringLiteral("0"));
    std::vector<om::Object*> instances;
    // Odd numbers go to the round and even ones to the angle: 1, 3 to 39 and 2, 4 to 40, which
    // makes 20 allowed instances for each of the two pairs.
    for (int i = 1; i <= 40; ++i) instances.push_back(InstanceOf(i % 2 ? round : angle, x40, sesAllowed, QString::number(i)));
    // Cleared after the instances are made, so that the count below comes from the explicit
    // additions alone.
    list.Clear();
    list.AddMaterial(forbidden, false);
    for (om::Object* instance : instances) {
        list.AddMaterial(instance, false);
        list.AddMaterial(instance, false);
    }
    list.AddMaterial(st3, true);
    // One forbidden instance, 40 allowed ones and Ст3сп make 42; the second addition of each
    // instance in the loop adds nothing.
    EXPECT_EQ(list.Count(), 42);
    EXPECT_TRUE(list.IsForced(st3));
    list.Apply(nullptr, false, false);
    EXPECT_TRUE(Marked(Pair(round, x40)));
    EXPECT_TRUE(Marked(Pair(angle, x40)));
    EXPECT_TRUE(Marked(x40));
    EXPECT_TRUE(Marked(alloy));
    EXPECT_EQ(list.Count(), 0);
    // This instance was in the list just applied. It must be accepted as new, which would fail if
    // the memory of listed objects survived Apply.
    list.AddMaterial(instances.front(), false);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_FALSE(list.IsForced(st3));
    list.AddMaterial(st3, false);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_FALSE(list.IsForced(st3)) << "its flag is off; the last list's forcing is gone";
    list.Clear();
}

// The two switches of Apply are checked together and then apart: with both on, the flag is written
// and the mark follows; with forceAll alone, the mark is set and the flag is left as it was.
TEST_F(ApplicabilityTest, ForceAllWithSwitchOnMaterialsTurnsEveryListedMaterialsFlagOn) {
    TProgressIndicator indicator;
    std::vector<QString> statuses;
    int maxGrown = 0;
    // The handler keeps the status texts that are not empty and sums the growth steps, so that the
    // order of the phases and the growth can be checked after Apply.
    indicator.SetHandler(false, [&](TProgressCode code, int value, const QString& text) {
        if (code == pcStatusText && !text.isEmpty()) statuses.push_back(text);
        if (code == pcMaxGrows) maxGrown += value;
        return true;
    });
    for (om::Object* m : {st3, x40}) GetApplyAbilityList().AddMaterial(m, false);
    GetApplyAbilityList().Apply(&indicator, true, true);
    // Both materials began with the flag off and without instances, so flag and mark are here the
    // work of the two switches.
    for (om::Object* m : {st3, x40}) {
        EXPECT_EQ(m->get(u"ability").toInt(), 1);
        EXPECT_TRUE(Marked(m));
    }
    EXPECT_EQ(st45->get(u"ability").toInt(), 0) << "not listed";
    EXPECT_TRUE(Marked(alloy));
    // A lower bound is enough: the two materials reach carbon, alloy and steels, and the test does
    // not fix how the growth is split into steps.
    EXPECT_GE(maxGrown, 2) << "the groups the materials reached grew the indicator";
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.front(), QStringLiteral("Подготовка списков"));
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), QStringLiteral("Пересчет применяемости групп...")),
              statuses.end());
    // forceAll without switchOnMaterials marks, yet leaves the flag.
    om::Object* x20 = Material(QStringLiteral("20Х"), alloy, 0);
    ApplyTo({x20}, true, false);
    EXPECT_TRUE(Marked(x20));
    EXPECT_EQ(x20->get(u"ability").toInt(), 0);
}

TEST_F(ApplicabilityTest, CountsOfUsableAndForbiddenInstancesFollowThePathToThePairs) {
    // Сталь 45 now has three instances: round 10 allowed, angle 25x3 restricted and round 12
    // forbidden. That gives 2 usable and 1 forbidden for the material, but 1 usable for the pair
    // with the round.
    InstanceOf(round, st45, sesForbidden, QStringLiteral("12"));
    EXPECT_EQ(CountUsableSortamentEx(st45), 2);
    EXPECT_EQ(CountForbiddenSortamentEx(st45), 1);
    EXPECT_EQ(CountUsableSortamentEx(Pair(round, st45)), 1);
    // A shape has no pairs of its own; the path leads from it to the sortament, here the round,
    // whose instances 10 and 12 give one of each kind.
    EXPECT_EQ(CountUsableSortamentEx(circle, QStringLiteral("sortament")), 1);
    EXPECT_EQ(CountForbiddenSortamentEx(circle, QStringLiteral("sortament")), 1);
    // The document is attached to the pair of the round and Сталь 45 and so reaches instance 10.
    // Ст3сп has no instances, and null counts as having none.
    EXPECT_TRUE(HasUsableSortamentEx(tu));
    EXPECT_FALSE(HasUsableSortamentEx(st3));
    EXPECT_FALSE(HasUsableSortamentEx(nullptr));
}

// The material editor's questions keep the flag and the statuses of the instances consistent.
TEST_F(ApplicabilityTest, SwitchingOnAMaterialWithOnlyForbiddenInstancesOffersToAllowThem) {
    om::Object* first = InstanceOf(round, st3, sesForbidden, QStringLiteral("16"));
    om::Object* second = InstanceOf(angle, st3, sesForbidden, QStringLiteral("32x4"));
    boxes.Answer(idNo);
    EXPECT_FALSE(ConfirmMaterialAbilityOn(st3));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    // The text carries the number of instances found, here the two made above.
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Все экземпляры сортаментов материала Ст3сп (2 шт)\nимеют статус "
                                                 "\"Запрещен к применению\".\n\nПоменять их статус на \"Разрешен к применению\"?"));
    EXPECT_EQ(first->get(u"options").toInt(), sesForbidden);
    boxes.Answer(idYes);
    EXPECT_TRUE(ConfirmMaterialAbilityOn(st3));
    EXPECT_EQ(first->get(u"options").toInt(), sesAllowed);
    EXPECT_EQ(second->get(u"options").toInt(), sesAllowed);
    // A material with a usable instance, or none at all, is switched on without a question.
    boxes.Clear();
    EXPECT_TRUE(ConfirmMaterialAbilityOn(st45));
    EXPECT_TRUE(ConfirmMaterialAbilityOn(x40));
    EXPECT_TRUE(boxes.Shown().empty());
}

// The counterpart of switching on: usable instances cannot stay usable under a material whose flag
// goes off, so Yes forbids both, the allowed one and the restricted one.
TEST_F(ApplicabilityTest, SwitchingOffAMaterialWithUsableInstancesWarnsThatTheyWillBeForbidden) {
    boxes.Answer(idNo);
    EXPECT_FALSE(ConfirmMaterialAbilityOff(st45));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Last().Text,
              QStringLiteral("Материал Сталь 45 имеет экземпляры сортаментов со статусом\n\"Разрешен к применению\" или "
                             "\"Ограниченно разрешен\" (2 шт)\n\nВ результате отключения у материала признака "
                             "\"Применяемость\"\nих статус поменяется на \"Запрещен к применению\".\n\nПродолжить?"));
    EXPECT_EQ(roundSt45->get(u"options").toInt(), sesAllowed);
    boxes.Answer(idYes);
    EXPECT_TRUE(ConfirmMaterialAbilityOff(st45));
    EXPECT_EQ(roundSt45->get(u"options").toInt(), sesForbidden);
    EXPECT_EQ(angleSt45->get(u"options").toInt(), sesForbidden);
    boxes.Clear();
    // 40Х has no instances, so there is nothing to warn about and the answer is yes without a box.
    EXPECT_TRUE(ConfirmMaterialAbilityOff(x40));
    EXPECT_TRUE(boxes.Shown().empty());
}

// 40Х has its flag on but no usable instance, which is the mismatch looked for. No leaves the flag
// as it is, so the second call meets the same mismatch and asks again.
TEST_F(ApplicabilityTest, OneMismatchedFlaggedMaterialIsAskedAboutAndYesSwitchesItsFlagOff) {
    x40->set(u"ability", qint32(1));
    boxes.Answer(idNo);
    ReviewMaterialsAbility({x40});
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Все экземпляры сортаментов материала 40Х удалены\nлибо имеют статус "
                                                 "\"Запрещен к применению\".\n\nОтключить у материала признак \"Применяемость\"?"));
    EXPECT_EQ(x40->get(u"ability").toInt(), 1);
    boxes.Answer(idYes);
    ReviewMaterialsAbility({x40});
    EXPECT_EQ(x40->get(u"ability").toInt(), 0);
    // One material whose flag is off is not asked about; none asks nothing.
    boxes.Clear();
    // Сталь 45 has usable instances while its flag is off; this mismatch in the other direction
    // raises no question when the material is alone.
    ReviewMaterialsAbility({st45});
    ReviewMaterialsAbility({});
    EXPECT_TRUE(boxes.Shown().empty());
}

}  // namespace
}  // namespace materials::admintest
