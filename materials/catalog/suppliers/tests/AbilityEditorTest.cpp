/*
 * Checks how one applicability choice spreads from a catalog object to the materials and sortament
 * instances below it. CollectAbilityObjects gathers both lists for a tree kind and an object, and
 * ApplyAbilityChoice then writes the material flag "ability" and the instance status "options", or
 * deletes the instances. Most tests call these two directly on the small catalog of the fixture;
 * one goes through ExecuteAbilityEditor with a scripted dialog, where the undo manager decides
 * whether the writes stay. Flags start at 0 and statuses at 2, so a changed value shows what was
 * reached.
 */
#include "materials/catalog/suppliers/AbilityEditor.h"
#include "materials/catalog/core/DemoCatalog.h"
#include "materials/catalog/core/TreeDescriptions.h"
#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/services/UndoManager.h"
#include "platform/testing/WindowPicture.h"

#include <QDir>
#include <QPushButton>

namespace materials::catalogtest {
namespace {

// Two materials in a group, a sortament with a pair of each, instances of both pairs, a TU document group with two
// documents (one in a subgroup) on the pairs.
class AbilityEditorTest : public CatalogFixture {
protected:
    // The undo manager is joined to both the system and the space before any object is made; the
    // editor test later relies on it to commit or roll back. Сталь 20 sits one group deeper than
    // Сталь 45, and ТУ 14-2 one deeper than ТУ 14-1, so a collection that stops at direct children
    // loses one of each.
    AbilityEditorTest() {
        undo.SetSystemHandle(system.get());
        space->SetUndoManager(&undo);
        steels = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"));
        om::Object* carbon = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Углеродистые"), steels);
        s20 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20"), carbon);
        s45 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 45"), steels);
        other = Leaf(QStringLiteral("Material"), QStringLiteral("Латунь"), Group(QStringLiteral("MaterialGroup"), QStringLiteral("Сплавы")));
        bars = Group(QStringLiteral("SortamentGroup"), QStringLiteral("Прокат"));
        round = Leaf(QStringLiteral("Sortament"), QStringLiteral("Круг"), bars);
        om::Object* d10 = TypoSize(round, QStringLiteral("10"));
        om::Object* d12 = TypoSize(round, QStringLiteral("12"));
        p20 = Pair(round, s20);
        p45 = Pair(round, s45);
        x20a = Instance(p20, d10, QStringLiteral("Круг 10 Сталь 20"), 2);
        x20b = Instance(p20, d12, QStringLiteral("Круг 12 Сталь 20"), 2);
        x45 = Instance(p45, d10, QStringLiteral("Круг 10 Сталь 45"), 2);
        om::Object* tu = CreateDocumentGroup(*system, QStringLiteral("ТУ"), 4);
        om::Object* tuSub = CreateDocumentGroup(*system, QStringLiteral("Заводские"), 4);
        tuSub->set(u"partOf", tu);
        tuGroup = tu;
        p20->set(u"gost_TU", Document(QStringLiteral("GOST_TU"), QStringLiteral("ТУ 14-1"), tu));
        p45->set(u"gost_TU", Document(QStringLiteral("GOST_TU"), QStringLiteral("ТУ 14-2"), tuSub));
        for (om::Object* m : {s20, s45, other}) m->set(u"ability", qint32(0));
    }
    // Sorted, so the expected lists don't depend on the order in which the objects were collected.
    static QStringList Names(const std::vector<om::Object*>& list) {
        QStringList out;
        for (om::Object* o : list) out << TextOf(o, u"name");
        out.sort();
        return out;
    }

    TUndoManager undo{QStringLiteral("CustomDummy")};
    om::Object *steels, *s20, *s45, *other, *bars, *round, *p20, *p45, *x20a, *x20b, *x45, *tuGroup;
};

TEST_F(AbilityEditorTest, DeletingBelowASortamentRemovesEveryInstanceAndSwitchesTheMaterialsOff) {
    // Raised first so that the 0 expected below proves a write; Сталь 45 is already at 0.
    s20->set(u"ability", qint32(1));
    ApplyAbilityChoice(CollectAbilityObjects(*space, tkSortament, round), false, aicDelete);
    EXPECT_TRUE(Deleted(x20a));
    EXPECT_TRUE(Deleted(x20b));
    EXPECT_TRUE(Deleted(x45));
    EXPECT_EQ(IntOf(s20, u"ability"), 0);
    EXPECT_EQ(IntOf(s45, u"ability"), 0);
    // The pair's own list must be empty too, not just its instances marked as deleted.
    EXPECT_TRUE(space->EvaluateList(QStringLiteral("sortamentEx"), p20).empty());
}

TEST_F(AbilityEditorTest, EnablingOneMaterialSetsItsFlagAndTheStatusOfItsInstancesOnly) {
    // Both passes work on the same objects: the statuses of Сталь 20 go from 2 to 0, then from 0
    // to 1, while Круг 10 Сталь 45 keeps its 2 because its pair belongs to another material.
    for (const auto& [choice, status] : {std::pair{aicAllowed, 0}, std::pair{aicRestricted, 1}}) {
        ApplyAbilityChoice(CollectAbilityObjects(*space, tkMaterial, s20), true, choice);
        EXPECT_EQ(IntOf(s20, u"ability"), 1);
        EXPECT_EQ(IntOf(x20a, u"options"), status);
        EXPECT_EQ(IntOf(x20b, u"options"), status);
        EXPECT_EQ(IntOf(x45, u"options"), 2);
        EXPECT_EQ(IntOf(s45, u"ability"), 0);
    }
}

TEST_F(AbilityEditorTest, APairInTheMaterialTreeChangesOnlyItsInstancesAndLeavesTheMaterial) {
    const TAbilityObjects found = CollectAbilityObjects(*space, tkMaterial, p20);
    EXPECT_TRUE(found.Materials.empty());
    EXPECT_EQ(Names(found.Instances), (QStringList{"Круг 10 Сталь 20", "Круг 12 Сталь 20"}));
    // The materials are switched on here as well, yet Сталь 20 keeps 0, because the flag is
    // written just to the collected materials and that list is empty.
    ApplyAbilityChoice(found, true, aicAllowed);
    EXPECT_EQ(IntOf(s20, u"ability"), 0);
    EXPECT_EQ(IntOf(x20a, u"options"), 0);
    EXPECT_EQ(IntOf(x45, u"options"), 2);
}

// What each tree kind collects below its objects; other kinds collect nothing.
TEST_F(AbilityEditorTest, EachTreeKindCollectsTheMaterialsAndInstancesBelowItsObject) {
    struct Case {
        int kind;
        om::Object* object;
        QStringList materials;
        int instances;
    };
    // Steels reaches Сталь 45 directly and Сталь 20 through the subgroup: two instances plus one
    // make 3. A pair yields its material in the sortament tree, unlike in the material tree.
    // Латунь has no pair and lies in another group, so it appears in no row.
    const Case cases[] = {
        {tkMaterial, steels, {"Сталь 20", "Сталь 45"}, 3},
        {tkGostTU, tuGroup, {"Сталь 20", "Сталь 45"}, 3},
        {tkSortament, bars, {"Сталь 20", "Сталь 45"}, 3},
        {tkSortament, p45, {"Сталь 45"}, 1},
        {tkGostSort, round, {"Сталь 20", "Сталь 45"}, 3},
        {tkLegacy, steels, {}, 0},
    };
    for (const Case& c : cases) {
        const TAbilityObjects found = CollectAbilityObjects(*space, c.kind, c.object);
        EXPECT_EQ(Names(found.Materials), c.materials) << c.kind;
        EXPECT_EQ(int(found.Instances.size()), c.instances) << c.kind;
    }
    EXPECT_TRUE(CollectAbilityObjects(*space, tkMaterial, nullptr).Materials.empty());
}

// The window: "O&K" writes in the undo block the call opened and commits it, "&Закрыть" rolls everything back;
// the off choice shows the second page.
TEST_F(AbilityEditorTest, OkCommitsTheChoiceAndCloseTakesItBack) {
    TModalRunnerScope runner([&](QDialog& dialog) {
        auto& editor = dynamic_cast<TfrmAbilityEditor&>(dialog);
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("Изменение применяемости материалов для \"Стали\""));
        // Forbidden is chosen on the off page before switching back; the final status of 1 shows
        // that the choice of the page left behind isn't applied.
        editor.SetMaterialsOn(false);
        editor.SetInstanceChoice(aicForbidden);
        EXPECT_EQ(editor.InstanceChoice(), aicForbidden);
        editor.SetMaterialsOn(true);
        editor.SetInstanceChoice(aicRestricted);
        editor.Confirm();
        return dialog.result();
    });
    EXPECT_TRUE(ExecuteAbilityEditor(*space, tkMaterial, steels));
    EXPECT_FALSE(undo.InTransaction());
    EXPECT_EQ(IntOf(s45, u"ability"), 1);
    EXPECT_EQ(IntOf(x45, u"options"), 1);

    // The first runner is still in scope; this later one answers the next call.
    TModalRunnerScope cancel([&](QDialog& dialog) {
        auto& editor = dynamic_cast<TfrmAbilityEditor&>(dialog);
        editor.SetMaterialsOn(false);
        editor.SetInstanceChoice(aicDelete);
        // Written straight into the open undo block without Confirm, so that the rejection has
        // real changes to take back: a deleted Круг 10 Сталь 45 and a flag at 0.
        ApplyAbilityChoice(CollectAbilityObjects(*space, tkMaterial, steels), false, aicDelete);
        dialog.reject();
        return dialog.result();
    });
    EXPECT_FALSE(ExecuteAbilityEditor(*space, tkMaterial, steels));
    EXPECT_FALSE(undo.InTransaction());
    // The rollback revives the same object, so the pointer taken in the fixture is still the one
    // to ask.
    EXPECT_FALSE(x45->isDeleted());
    EXPECT_EQ(IntOf(s45, u"ability"), 1);
    EXPECT_FALSE(ExecuteAbilityEditor(*space, tkMaterial, nullptr));
}

// With the materials' applicability switched off, the editor offers what becomes of the instances: forbidding them or
// deleting them, never the statuses of the other page.
TEST_F(AbilityEditorTest, PictureOfTheEditor) {
    // Built directly and never confirmed, so nothing is collected into an undo block or written
    // here.
    TfrmAbilityEditor editor(*space, tkMaterial, steels);
    editor.SetMaterialsOn(false);
    editor.show();
    ProcessEvents();
    const QString file = QDir(QStringLiteral(SUITE_CATALOG_SHOT_DIR)).filePath(QStringLiteral("AbilityEditor.png"));
    EXPECT_TRUE(suite::testing::CheckWindowPicture(
        editor, file,
        {QStringLiteral("Изменение применяемости материалов"), QStringLiteral("Для материалов"),
         QStringLiteral("Включить применяемость"), QStringLiteral("Выключить применяемость"),
         QStringLiteral("Для экземпляров сортаментов"), QStringLiteral("Установить статус \"Запрещен к применению\""),
         QStringLiteral("Удалить"), QStringLiteral("OK"), QStringLiteral("Закрыть")}));
    // These statuses belong to the page for switched-on materials and must not be visible while
    // the other page is shown.
    EXPECT_FALSE(suite::testing::ShowsText(editor, QStringLiteral("Разрешен к применению")));
    EXPECT_FALSE(suite::testing::ShowsText(editor, QStringLiteral("Ограниченно разрешен")));
}

}  // namespace
}  // namespace materials::catalogtest
