/*
 * Checks copying at three levels: the routines that append link objects and values in memory, the
 * copy window and its logic over an in-memory catalog, and the sortament copy by SQL on a real
 * database. The in-memory tests build a small tree, run a copy and read the result back from the
 * model. The database tests start from the sortament made in SetUp and compare table rows with the
 * model, since the SQL part of a copy is stored while its model part stays pending. Questions and
 * errors go to a scripted message service, which is given its answer before the step that asks.
 */
#include "materials/catalog/copy/CloneObject.h"
#include "materials/catalog/copy/CopyRoutines.h"
#include "materials/catalog/core/DemoCatalog.h"
#include "materials/catalog/core/tests/CatalogDatabaseFixture.h"
#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/foundation/Exception.h"
#include "materials/forms/FormManager.h"
#include "materials/space/ObjectCopier.h"
#include "materials/space/ObjectSpace.h"
#include "materials/sql/CatalogDatabase.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

namespace materials::catalogtest {
namespace {

// ---- the copy routines, in memory ----

class CopyRoutinesTest : public CatalogFixture {
protected:
    // The text is kept as UTF-8 bytes in `strings`, which is why the tests compare byte arrays or
    // decode them with fromUtf8.
    om::Object* Description(const QString& text) {
        om::Object* d = system->create(u"Description");
        d->set(u"strings", om::Value(text.toUtf8()));
        return d;
    }
};

// Covers both branches of the TU document in one run: the first link has one, the second has none,
// and the second must not inherit the first one's.
TEST_F(CopyRoutinesTest, MaterialLinksKeepTheirTuDocumentAndALinkWithoutOneGivesNone) {
    om::Object* docs = CreateDocumentGroup(*system, QStringLiteral("ТУ"), 4);
    om::Object* tu = Document(QStringLiteral("GOST_TU"), QStringLiteral("ГОСТ 1050-2013"), docs);
    om::Object* steels = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"));
    om::Object* st20 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20"), steels);
    om::Object* st45 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 45"), steels);
    om::Object* rolled = Group(QStringLiteral("SortamentGroup"), QStringLiteral("Прокат"));
    om::Object* source = Leaf(QStringLiteral("Sortament"), QStringLiteral("Круг"), rolled);
    // Pair answers the link object between the two, so the document is set on the link and not on
    // the material.
    Pair(source, st20)->set(u"gost_TU", om::Value(tu));
    Pair(source, st45);
    om::Object* copy = Leaf(QStringLiteral("Sortament"), QStringLiteral("Круг (копия)"), rolled);

    CopySortamentMaterials(copy, space->ListOf(source, u"sortamentMaterial"));

    const std::vector<om::Object*> links = space->ListOf(copy, u"sortamentMaterial");
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(LinkOf(links[0], u"material"), st20);
    EXPECT_EQ(LinkOf(links[0], u"gost_TU"), tu);
    EXPECT_EQ(LinkOf(links[1], u"material"), st45);
    EXPECT_EQ(LinkOf(links[1], u"gost_TU"), nullptr);
    // The source keeps its own links.
    EXPECT_EQ(space->ListOf(source, u"sortamentMaterial").size(), 2u);
}

// The order numbers 1, 3, 7 differ from the positions 1, 2, 3, so a copy that numbered the links
// afresh would fail at the second one.
TEST_F(CopyRoutinesTest, DefinedSizesKeepTheirOrderNumbersGapsIncluded) {
    om::Object* sizes = Group(QStringLiteral("PropDefGroup"), QStringLiteral("Размеры"));
    om::Object* rolled = Group(QStringLiteral("SortamentGroup"), QStringLiteral("Прокат"));
    om::Object* source = Leaf(QStringLiteral("Sortament"), QStringLiteral("Уголок"), rolled);
    const int orders[] = {1, 3, 7};
    for (int i = 0; i < 3; ++i) {
        om::Object* d = Leaf(QStringLiteral("PropDef"), QStringLiteral("Размер %1").arg(i), sizes);
        source->list(u"propDef").add(d);
        // Adding the definition creates its link object at the end of the link list, so back() is
        // the link of the definition just added.
        space->ListOf(source, u"sortamentPropDef").back()->set(u"options", orders[i]);
    }
    om::Object* copy = Leaf(QStringLiteral("Sortament"), QStringLiteral("Уголок (копия)"), rolled);

    CopySortamentPropDefs(copy, space->ListOf(source, u"sortamentPropDef"));

    const std::vector<om::Object*> links = space->ListOf(copy, u"sortamentPropDef");
    ASSERT_EQ(links.size(), 3u);
    // Position i must hold both the i-th definition and its own number, for example i = 1 gives
    // "Размер 1" with 3. This proves that neither the order nor the pairing is lost.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(IntOf(links[size_t(i)], u"options"), orders[i]);
        EXPECT_EQ(TextOf(LinkOf(links[size_t(i)], u"propDef"), u"name"), QStringLiteral("Размер %1").arg(i));
    }
}

TEST_F(CopyRoutinesTest, SubstitutesGetIndependentCopiesOfTheirDescriptions) {
    om::Object* steels = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"));
    om::Object* source = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20"), steels);
    om::Object* st25 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 25"), steels);
    om::Object* st15 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 15"), steels);
    source->list(u"substitutes").add(st25);
    source->list(u"substitutes").add(st15);
    // st25 was added first, so the front link is its link; the link of st15 stays without a
    // description and covers the empty case.
    om::Object* described = space->ListOf(source, u"substitutesSubstitution").front();
    om::Object* original = Description(QStringLiteral("только для валов"));
    described->set(u"description", om::Value(original));
    om::Object* copy = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20 (копия)"), steels);

    CopySubstitutions(copy, space->ListOf(source, u"substitutesSubstitution"));

    const std::vector<om::Object*> links = space->ListOf(copy, u"substitutesSubstitution");
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(LinkOf(links[0], u"substitutes"), st25);
    EXPECT_EQ(LinkOf(links[1], u"substitutes"), st15);
    om::Object* copied = LinkOf(links[0], u"description");
    ASSERT_NE(copied, nullptr);
    // A different object with equal bytes is what makes it a copy; passing the source's
    // description through would satisfy the byte comparison alone.
    EXPECT_NE(copied, original);
    EXPECT_EQ(copied->get(u"strings").toBytes(), original->get(u"strings").toBytes());
    EXPECT_EQ(LinkOf(links[1], u"description"), nullptr);
    // Changing the copy leaves the source's description as it was.
    copied->set(u"strings", om::Value(QByteArray("другое")));
    EXPECT_EQ(QString::fromUtf8(original->get(u"strings").toBytes()), QStringLiteral("только для валов"));
}

// Takes one member of each kind through the same call: a single link, a plain attribute and a
// multi-link. The link must point to the very same shape, since only the reference is copied.
TEST_F(CopyRoutinesTest, MemberValuesCopyAttributesAndSingleLinksButNeverMultiLinks) {
    om::Object* shapes = Group(QStringLiteral("ShapeGroup"), QStringLiteral("Формы"));
    om::Object* circle = Leaf(QStringLiteral("Shape"), QStringLiteral("Круг"), shapes);
    om::Object* steels = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"));
    om::Object* st20 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20"), steels);
    om::Object* rolled = Group(QStringLiteral("SortamentGroup"), QStringLiteral("Прокат"));
    om::Object* source = Leaf(QStringLiteral("Sortament"), QStringLiteral("Круг"), rolled);
    source->set(u"shape", om::Value(circle));
    source->set(u"options", 5);
    source->list(u"material").add(st20);
    om::Object* copy = Leaf(QStringLiteral("Sortament"), QStringLiteral("Другой"), nullptr);

    CopyMemberValue(copy, source, QStringLiteral("shape"));
    CopyMemberValue(copy, source, QStringLiteral("options"));
    // Returns at the MultiLink check before anything is set, so the copy's material list stays
    // empty although the source lists one material.
    CopyMemberValue(copy, source, QStringLiteral("material"));

    EXPECT_EQ(LinkOf(copy, u"shape"), circle);
    EXPECT_EQ(IntOf(copy, u"options"), 5);
    EXPECT_EQ(copy->list(u"material").count(), 0);
    // An unknown name raises an error instead of being skipped, so a misspelt member cannot pass
    // unnoticed as "nothing to copy".
    EXPECT_ANY_THROW(GetMemberClass(copy, QStringLiteral("noSuchMember")));
}

// The value must be made anew and not moved: the target gets a different object with the same
// definition and minimum, and the source still holds its one value afterwards.
TEST_F(CopyRoutinesTest, PropertyValuesAreNewValuesOfTheTarget) {
    om::Object* sizes = Group(QStringLiteral("PropDefGroup"), QStringLiteral("Свойства"));
    om::Object* density = Leaf(QStringLiteral("PropDef"), QStringLiteral("Плотность"), sizes);
    om::Object* steels = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"));
    om::Object* source = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20"), steels);
    om::Object* value = CreateNumberValue(*system, source, density, 7.85, 7.85);
    om::Object* copy = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20 (копия)"), steels);

    CopyPropValues(copy, space->ListOf(source, u"propValue"));

    const std::vector<om::Object*> copied = space->ListOf(copy, u"propValue");
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_NE(copied[0], value);
    EXPECT_EQ(LinkOf(copied[0], u"propDef"), density);
    EXPECT_DOUBLE_EQ(copied[0]->get(u"bu_Min").toDouble(), 7.85);
    EXPECT_EQ(space->ListOf(source, u"propValue").size(), 1u);
}


// ---- the copy window, in memory ----

class CloneWindowTest : public CatalogFixture {
protected:
    // Declared before the scope object that refers to it, so it is constructed first and destroyed
    // last; swapping the two members would break that.
    TScriptedMessageService boxes;
    TMessageServiceScope boxScope{boxes};
};

// Follows the name through the widget: a text change must reach the logic and switch the button at
// once, without a press of the button.
TEST_F(CloneWindowTest, TheProposedNameIsTheSourcesWithCopyAndBlanksKeepOkDisabled) {
    om::Object* steels = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"));
    om::Object* st20 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20"), steels);
    TfrmCloneObject window(*space, st20);
    EXPECT_EQ(window.NameEdit()->text(), QStringLiteral("Сталь 20 (копия)"));
    EXPECT_TRUE(window.OkButton()->isEnabled());
    window.NameEdit()->setText(QStringLiteral("   "));
    // Three blanks trim to an empty name, so CanConfirm is false even though the edit field is not
    // empty.
    EXPECT_FALSE(window.OkButton()->isEnabled());
    window.OkButton()->click();  // a disabled button does nothing
    EXPECT_EQ(window.Logic().Result(), nullptr);
    window.NameEdit()->setText(QStringLiteral("  Сталь 25 "));
    EXPECT_TRUE(window.OkButton()->isEnabled());
    // The name is trimmed when read: "  Сталь 25 " gives "Сталь 25", while the text in the field
    // may keep its blanks.
    EXPECT_EQ(window.Logic().GetNewName(), QStringLiteral("Сталь 25"));
    // The parts of a material, all ticked.
    ASSERT_EQ(window.AttributeList()->count(), 4);
    // Positions matter here, because other tests untick parts by index; index 2 of a material is
    // its substitutes.
    EXPECT_EQ(window.AttributeList()->item(2)->text(), QStringLiteral("Заменители"));
    EXPECT_EQ(window.AttributeList()->item(0)->checkState(), Qt::Checked);
}

// The document belongs to what makes a material a duplicate. The same proposed name is free while
// the document part is ticked and taken once it is unticked, since the copy would then have no
// document, like the material already in the group.
TEST_F(CloneWindowTest, AMaterialWithADocumentUntickedIsCheckedAmongMaterialsWithoutDocument) {
    om::Object* docs = CreateDocumentGroup(*system, QStringLiteral("Стандарты"), 1);
    om::Object* standard = Document(QStringLiteral("GOST_Mat"), QStringLiteral("ГОСТ 1050-2013"), docs);
    om::Object* steels = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"));
    om::Object* st20 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20"), steels);
    st20->set(u"gost_Mat", om::Value(standard));
    Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20 (копия)"), steels);  // no document
    // Taken after both materials exist, so that an equal count later proves the refused copy left
    // no object behind.
    const size_t materials = space->EvaluateList(QStringLiteral("Material.allInstances"), nullptr).size();

    TCloneObjectLogic logic(*space, st20);
    om::Object* shown = nullptr;
    logic.ShowObject = [&](om::Object* o) { shown = o; };
    // With the document the name is free among the document's materials.
    EXPECT_FALSE(logic.DuplicateExists());
    // Without it the material of no document is found: the question, then nothing is made.
    logic.SetChecked(0, false);
    // The answer must be queued before Confirm, which asks its question during the call.
    boxes.Answer(idNo);
    EXPECT_EQ(logic.Confirm(), nullptr);
    // Exactly one box: the duplicate question ends the attempt, with no further error message
    // about the copy that was not made.
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_TRUE(boxes.Last().Text.startsWith(QStringLiteral("Материал уже присутствует в справочнике.\n  Наименование: Сталь 20 (копия)\nДокумент: \n")));
    EXPECT_EQ(shown, nullptr);
    EXPECT_EQ(space->EvaluateList(QStringLiteral("Material.allInstances"), nullptr).size(), materials);
    // Yes shows the one found.
    boxes.Answer(idYes);
    // The result is true for either answer, because it tells whether a duplicate exists and not
    // what the user chose. The answer decides only whether ShowObject is called.
    EXPECT_TRUE(logic.DuplicateExists());
    EXPECT_EQ(TextOf(shown, u"name"), QStringLiteral("Сталь 20 (копия)"));
}

TEST_F(CloneWindowTest, AMaterialCopyTakesTheTickedPartsIntoItsGroup) {
    om::Object* docs = CreateDocumentGroup(*system, QStringLiteral("Стандарты"), 1);
    om::Object* standard = Document(QStringLiteral("GOST_Mat"), QStringLiteral("ГОСТ 1050-2013"), docs);
    om::Object* steels = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"));
    om::Object* st20 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20"), steels);
    om::Object* st25 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 25"), steels);
    st20->set(u"gost_Mat", om::Value(standard));
    st20->list(u"substitutes").add(st25);
    om::Object* props = Group(QStringLiteral("PropDefGroup"), QStringLiteral("Свойства"));
    CreateNumberValue(*system, st20, Leaf(QStringLiteral("PropDef"), QStringLiteral("Плотность"), props), 7.85, 7.85);

    TCloneObjectLogic logic(*space, st20);
    // Unticks one part of four, so the test shows both that a ticked part arrives (document,
    // property value) and that an unticked one stays empty.
    logic.SetChecked(2, false);  // no substitutes
    om::Object* copy = logic.Confirm();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(IsTypeOf(copy, u"Material"));
    EXPECT_EQ(TextOf(copy, u"name"), QStringLiteral("Сталь 20 (копия)"));
    // The group is taken from the source without being a part the user can tick.
    EXPECT_EQ(LinkOf(copy, u"partOf"), steels);
    EXPECT_EQ(LinkOf(copy, u"gost_Mat"), standard);
    EXPECT_EQ(copy->list(u"substitutes").count(), 0);
    EXPECT_EQ(space->ListOf(copy, u"propValue").size(), 1u);
    EXPECT_TRUE(boxes.Shown().empty());
}

// A class without parts to tick still gets its copy: new name and same group. The supplier's
// material list is filled on purpose, so that an empty list on the copy shows it was not carried
// over.
TEST_F(CloneWindowTest, ASuppliersCopyGetsNameAndGroupOnly) {
    om::Object* suppliers = Group(QStringLiteral("SupplierGroup"), QStringLiteral("Заводы"));
    om::Object* plant = Leaf(QStringLiteral("Supplier"), QStringLiteral("Северсталь"), suppliers);
    om::Object* steels = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"));
    plant->list(u"material").add(Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20"), steels));
    TCloneObjectLogic logic(*space, plant);
    EXPECT_TRUE(logic.Attributes().empty());
    om::Object* copy = logic.Confirm();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(IsTypeOf(copy, u"Supplier"));
    EXPECT_EQ(TextOf(copy, u"name"), QStringLiteral("Северсталь (копия)"));
    EXPECT_EQ(LinkOf(copy, u"partOf"), suppliers);
    EXPECT_EQ(copy->list(u"material").count(), 0);
}

TEST_F(CloneWindowTest, AShapeNamedLikeOneOfItsGroupIsADuplicateAndAFailedCreationShowsItsError) {
    om::Object* shapes = Group(QStringLiteral("ShapeGroup"), QStringLiteral("Формы"));
    om::Object* circle = Leaf(QStringLiteral("Shape"), QStringLiteral("Круг"), shapes);
    Leaf(QStringLiteral("Shape"), QStringLiteral("Квадрат"), shapes);
    TCloneObjectLogic logic(*space, circle);
    // The name differs from the existing "Квадрат" only in case, so the comparison must ignore
    // case. The message quotes the name as the found object has it, not as typed.
    logic.Name = QStringLiteral("квадрат");
    boxes.Answer(idNo);
    EXPECT_EQ(logic.Confirm(), nullptr);
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Объект \"Квадрат\" уже присутствует в выбранной группе.\nПоказать "
                                                "указанный объект в справочнике?"));
    // A group is no leaf: its copy cannot be made, and the window says why.
    const size_t groups = space->EvaluateList(QStringLiteral("ShapeGroup.allInstances"), nullptr).size();
    // The failure is reported in a message box and Confirm answers none; it does not throw here.
    // The equal count of groups afterwards shows that no half-made group remains.
    TCloneObjectLogic group(*space, shapes);
    EXPECT_EQ(group.Confirm(), nullptr);
    EXPECT_TRUE(boxes.Last().Text.startsWith(QStringLiteral("Ошибка при создании объекта \"Формы (копия)\".\n")));
    EXPECT_EQ(space->EvaluateList(QStringLiteral("ShapeGroup.allInstances"), nullptr).size(), groups);
}

// Both sortaments have the same defined size, and they differ only in whether the designation
// pattern shows it. That isolates the pattern as the reason the typo-sizes lose their tick.
TEST_F(CloneWindowTest, UntickingTheDefinedSizesOfASortamentWhosePatternShowsOneUntickesItsTypoSizes) {
    om::Object* sizes = Group(QStringLiteral("PropDefGroup"), QStringLiteral("Размеры"));
    om::Object* diameter = Leaf(QStringLiteral("PropDef"), QStringLiteral("Диаметр"), sizes);
    om::Object* rolled = Group(QStringLiteral("SortamentGroup"), QStringLiteral("Прокат"));
    om::Object* plain = Leaf(QStringLiteral("Sortament"), QStringLiteral("Лист"), rolled);
    om::Object* round = Leaf(QStringLiteral("Sortament"), QStringLiteral("Круг"), rolled);
    for (om::Object* s : {plain, round}) s->list(u"propDef").add(diameter);
    // The test never creates the pattern itself: it comes with the new sortament, and the
    // assertion guards the use of it below.
    om::Object* pattern = LinkOf(round, u"designationPattern");
    ASSERT_NE(pattern, nullptr);
    // A field that names the defined size and belongs to the pattern is what makes the pattern
    // show that size.
    om::Object* field = system->create(u"FieldDef");
    field->set(u"propDef", om::Value(diameter));
    field->set(u"designationPattern", om::Value(pattern));

    TCloneObjectLogic usesSize(*space, round);
    ASSERT_EQ(usesSize.Attributes().size(), 8u);
    // Index 4 of a sortament is the defined sizes; the call also has to untick the typo-sizes,
    // which are never addressed directly.
    usesSize.SetChecked(4, false);
    EXPECT_FALSE(usesSize.IsChecked(QStringLiteral("propDef")));
    EXPECT_FALSE(usesSize.IsChecked(QStringLiteral("typoSizeValue")));
    EXPECT_EQ(usesSize.WindowHeight(), 420);

    TCloneObjectLogic noSize(*space, plain);
    // The control case: same untick, same defined size, but no field in the pattern, so the
    // typo-sizes stay ticked.
    noSize.SetChecked(4, false);
    EXPECT_TRUE(noSize.IsChecked(QStringLiteral("typoSizeValue")));
}

// ---- the sortament copy by SQL, on each kind of database ----

class SortamentCopyDatabaseTest : public CatalogDatabaseTest {
protected:
    void SetUp() override {
        CatalogDatabaseTest::SetUp();
        // A skip in the base SetUp returns only from that function, so this check is needed before
        // connecting.
        if (IsSkipped()) return;
        objectSpace = std::make_unique<TObjectSpace>();
        ASSERT_TRUE(Connect(*objectSpace));
        space = std::make_unique<TCatalogSpace>(*objectSpace->GetSystem(), &objectSpace->Evaluator()->model());
        space->SetUndoManager(objectSpace->UndoManager());
        // The source is built inside RunEdit so that it is stored before a test counts rows.
        // Changes a test makes outside RunEdit stay pending, which the test of pending changes
        // depends on.
        space->RunEdit(QStringLiteral("test"), [&] {
            om::System& system = space->System();
            group = CreateTreeElement(system, QStringLiteral("SortamentGroup"), QStringLiteral("Прокат"), nullptr);
            om::Object* standards = CreateDocumentGroup(system, QStringLiteral("Стандарты"), 2);
            gost = CreateDocument(system, QStringLiteral("GOST_SORT"), QStringLiteral("ГОСТ 2590-2006"), QString(), standards);
            om::Object* shapes = CreateTreeElement(system, QStringLiteral("ShapeGroup"), QStringLiteral("Формы"), nullptr);
            circle = CreateTreeElement(system, QStringLiteral("Shape"), QStringLiteral("Круг"), shapes);
            om::Object* sizes = CreateTreeElement(system, QStringLiteral("PropDefGroup"), QStringLiteral("Размеры"), nullptr);
            diameter = CreateTreeElement(system, QStringLiteral("PropDef"), QStringLiteral("Диаметр"), sizes);
            length = CreateTreeElement(system, QStringLiteral("PropDef"), QStringLiteral("Длина"), sizes);
            // The apostrophes in the name must survive the SQL copy; a name pasted into a
            // statement without quoting would break it.
            source = CreateTreeElement(system, QStringLiteral("Sortament"), QStringLiteral("Круг 'горячекатаный'"), group);
            source->set(u"shape", om::Value(circle));
            source->set(u"gost_SORT", om::Value(gost));
            source->set(u"options", 3);
            // A new sortament starts with a placeholder typo-size. It is deleted here so that the
            // source has exactly the three sizes made below.
            for (om::Object* placeholder : space->ListOf(source, u"typoSizeValue")) placeholder->deleteObject();
            // Gives sizes "10", "11", "12" with diameters 10, 11, 12 and lengths 1000, 1001, 1002:
            // three sizes and six values. The number 11 occurs as a value only in the second
            // size's diameter, which lets tests single out that row.
            for (int i = 0; i < 3; ++i) {
                om::Object* size = CreateTypoSize(system, source, QString::number(10 + i));
                CreateNumberValue(system, size, diameter, 10 + i, 10 + i);
                CreateNumberValue(system, size, length, 1000 + i, 1000 + i);
            }
        });
    }
    void TearDown() override {
        // The catalog space refers to the system and model held by the object space, so it has to
        // go first.
        space.reset();
        objectSpace.reset();
    }
    // Rows of a table (names from the test only).
    int Count(const QString& table) const { return Rows(QStringLiteral("SELECT COUNT(*) FROM ") + table); }
    // The defaulted comparison covers all five numbers, Counter included. Two equal results
    // therefore also mean that no object id was taken in between.
    struct TableCounts {
        int Objects, Sortaments, Sizes, Values, Counter;
        bool operator==(const TableCounts&) const = default;
    };
    // Rows answers the number a query selects, so the last entry is the stored id counter itself
    // and not a count of rows.
    TableCounts Counts() const {
        return {Count(QStringLiteral("BOLD_OBJECT")), Count(QStringLiteral("SORTAMENT")),
                Count(QStringLiteral("TYPOSIZEVALUE")), Count(QStringLiteral("PROPVALUE")),
                Rows(QStringLiteral("SELECT BOLD_ID FROM BOLD_ID"))};
    }

    std::unique_ptr<TObjectSpace> objectSpace;
    std::unique_ptr<TCatalogSpace> space;
    om::Object *group = nullptr, *gost = nullptr, *circle = nullptr, *diameter = nullptr, *length = nullptr,
               *source = nullptr;
};

// The main path of the SQL copy, checked twice: first in the tables, then in the model, where the
// copy must appear as a normal loaded object.
TEST_P(SortamentCopyDatabaseTest, TypoSizesGetConsecutiveIdsAndTheirValuesAndTheCopyLoadsIntoItsGroup) {
    if (IsSkipped()) return;
    const TableCounts before = Counts();
    TBoldObjectCopier copier(*objectSpace);
    om::Object* copy = copier.CopySortament(source, true);
    ASSERT_NE(copy, nullptr);
    const int id = int(copy->dbId());
    const QString of = QStringLiteral(" WHERE SORTAMENT = %1").arg(id);

    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM TYPOSIZEVALUE") + of), 3);
    // The span equals the row count only without gaps: ids 41, 42, 43 give 43 - 41 + 1 = 3, while
    // 41, 42, 44 would give 4.
    EXPECT_EQ(Rows(QStringLiteral("SELECT MAX(BOLD_ID) - MIN(BOLD_ID) + 1 FROM TYPOSIZEVALUE") + of), 3);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM PROPVALUE v, TYPOSIZEVALUE t WHERE v.PROPHAVINGOBJECT = "
                                  "t.BOLD_ID AND t.SORTAMENT = %1").arg(id)),
              6);
    // The sizes in their order, each with its own values.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM PROPVALUE v, TYPOSIZEVALUE t WHERE v.PROPHAVINGOBJECT = "
                                  "t.BOLD_ID AND t.SORTAMENT = %1 AND v.BU_MIN = 11 AND t.ITEMVALUE = '11'").arg(id)),
              1);
    const TableCounts after = Counts();
    // One object row for the sortament, three for its sizes and six for their values, ten in all.
    EXPECT_EQ(after.Objects - before.Objects, 1 + 3 + 6);
    EXPECT_EQ(after.Values - before.Values, 6);
    // Every new row has its object row.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM PROPVALUE v WHERE NOT EXISTS (SELECT 1 FROM BOLD_OBJECT o "
                                  "WHERE o.BOLD_ID = v.BOLD_ID)")),
              0);

    // The copy in the model: the source's name, links and options, a new identity, in the source's group.
    EXPECT_EQ(TextOf(copy, u"name"), QStringLiteral("Круг 'горячекатаный'"));
    EXPECT_EQ(LinkOf(copy, u"shape"), circle);
    EXPECT_EQ(LinkOf(copy, u"gost_SORT"), gost);
    EXPECT_EQ(LinkOf(copy, u"partOf"), group);
    EXPECT_EQ(IntOf(copy, u"options"), 3);
    // The identity must not be copied with the rest of the row, or two sortaments would share one
    // objectID.
    EXPECT_NE(TextOf(copy, u"objectID"), TextOf(source, u"objectID"));
    EXPECT_EQ(space->ListOf(copy, u"typoSizeValue").size(), 3u);
    // The link from copy to group is not enough: the group's own member list, used from the other
    // end, has to contain the new object too.
    const std::vector<om::Object*> members = space->ListOf(group, u"members");
    EXPECT_NE(std::find(members.begin(), members.end(), copy), members.end());
}

TEST_P(SortamentCopyDatabaseTest, WithoutTypoSizesOnlyTheSortamentRowAndItsObjectRowAreWritten) {
    if (IsSkipped()) return;
    const TableCounts before = Counts();
    TBoldObjectCopier copier(*objectSpace);
    // With false the copier leaves the sizes and their values out, so the tables of both must keep
    // their counts while the sortament and object tables grow by one.
    om::Object* copy = copier.CopySortament(source, false);
    ASSERT_NE(copy, nullptr);
    const TableCounts after = Counts();
    EXPECT_EQ(after.Objects, before.Objects + 1);
    EXPECT_EQ(after.Sortaments, before.Sortaments + 1);
    EXPECT_EQ(after.Sizes, before.Sizes);
    EXPECT_EQ(after.Values, before.Values);
    // The new sortament is completed in the model (its placeholder typo-size), and that stays unsaved.
    EXPECT_EQ(space->ListOf(copy, u"typoSizeValue").size(), 1u);
    // Completing the copy in the model must write nothing: the placeholder exists in memory only,
    // so the tables still show the counts taken right after the copy.
    EXPECT_EQ(Counts(), after);
}

TEST_P(SortamentCopyDatabaseTest, AFailureMidwayLeavesNoRowsAtAll) {
    if (IsSkipped()) return;
    // The database refuses the second typo-size's diameter, after the sortament, the sizes and a value are written.
    if (GetParam() == sqltest::SqlTestKind::SQLite) {
        ExecuteStatement(connection_, QStringLiteral("CREATE TRIGGER REFUSE_COPY BEFORE INSERT ON PROPVALUE "
                                                     "WHEN NEW.BU_MIN = 11 BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    } else {
        ExecuteStatement(connection_, QStringLiteral("CREATE FUNCTION REFUSE_COPY() RETURNS trigger AS $$ BEGIN "
                                                     "IF NEW.BU_MIN = 11 THEN RAISE EXCEPTION 'refused'; END IF; "
                                                     "RETURN NEW; END $$ LANGUAGE plpgsql"));
        ExecuteStatement(connection_, QStringLiteral("CREATE TRIGGER REFUSE_COPY BEFORE INSERT ON PROPVALUE FOR EACH "
                                                     "ROW EXECUTE FUNCTION REFUSE_COPY()"));
    }
    // Taken after the trigger is created and before the copy, so the comparison sees only what the
    // copy itself leaves.
    const TableCounts before = Counts();
    TBoldObjectCopier copier(*objectSpace);
    EXPECT_THROW(copier.CopySortament(source, true), EMaterialsError);
    // Includes the id counter: a failure within the SQL part puts back even the ids it had taken.
    // The failure of the model part, tested further down, does not.
    EXPECT_EQ(Counts(), before);
    // The one sortament left in the model is the source; no object for the failed copy may remain
    // loaded.
    EXPECT_EQ(space->EvaluateList(QStringLiteral("Sortament.allInstances"), nullptr).size(), 1u);
}

TEST_P(SortamentCopyDatabaseTest, TheSourcesPendingChangesAreSavedFirstAndCopied) {
    if (IsSkipped()) return;
    // A typo-size added and a size renamed, not saved yet.
    om::Object* added = CreateTypoSize(space->System(), source, QStringLiteral("20"));
    CreateNumberValue(space->System(), added, diameter, 20, 20);
    space->ListOf(source, u"typoSizeValue").front()->set(u"itemValue", QStringLiteral("9"));
    TBoldObjectCopier copier(*objectSpace);
    om::Object* copy = copier.CopySortament(source, true);
    const int id = int(copy->dbId());
    // Three sizes from SetUp and the one just added.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM TYPOSIZEVALUE WHERE SORTAMENT = %1").arg(id)), 4);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM TYPOSIZEVALUE WHERE SORTAMENT = %1 AND ITEMVALUE IN ('9', '20')")
                       .arg(id)),
              2);
    // No row in the whole table keeps the old name "10": the source's own row was updated, and the
    // copy was made from the updated row.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM TYPOSIZEVALUE WHERE ITEMVALUE = '10'")), 0);
}

// Two refusals: the shape is stored but of another class, and null is no object at all. Both must
// raise the error type the window can show, not crash.
TEST_P(SortamentCopyDatabaseTest, OnlyAStoredSortamentIsCopied) {
    if (IsSkipped()) return;
    TBoldObjectCopier copier(*objectSpace);
    EXPECT_THROW(copier.CopySortament(circle, true), EMaterialsError);
    EXPECT_THROW(copier.CopySortament(nullptr, true), EMaterialsError);
}


TEST_P(SortamentCopyDatabaseTest, TheWindowCopiesASortamentAndLeavesItsModelChangesPending) {
    if (IsSkipped()) return;
    // One typo-size copied with the sizes list: the SQL copy of it gives way to a new one that has the sizes.
    space->RunEdit(QStringLiteral("test"), [&] {
        const std::vector<om::Object*> sizes = space->ListOf(source, u"typoSizeValue");
        // Starts at 1 to keep the first size. The vector is a separate copy of the list, so
        // deleting objects does not disturb the loop.
        for (size_t i = 1; i < sizes.size(); ++i) sizes[i]->deleteObject();
        source->list(u"propDef").add(diameter);
    });
    TfrmCloneObject window(*space, source);
    window.show();
    // The window while a copy runs: the progress in place of the buttons.
    window.Logic().Indicator().Start(2000, QStringLiteral("Копирование типоразмеров"));
    window.Logic().Indicator().ForceProgress(700);
    EXPECT_TRUE(window.StatusBar()->isVisible());
    // The picture is taken for one database kind only, since the other would write the same file
    // again.
    if (GetParam() == sqltest::SqlTestKind::SQLite) {
        EXPECT_TRUE(window.grab().save(QDir(QStringLiteral(SUITE_CATALOG_SHOT_DIR)).filePath(QStringLiteral("CloneObjectCopying.png"))));
    }
    window.Logic().Indicator().Finish();
    // The status bar must go once the progress ends, otherwise the buttons would stay replaced and
    // the copy could not be confirmed.
    EXPECT_FALSE(window.StatusBar()->isVisible());
    if (GetParam() == sqltest::SqlTestKind::SQLite) {
        EXPECT_TRUE(window.grab().save(QDir(QStringLiteral(SUITE_CATALOG_SHOT_DIR)).filePath(QStringLiteral("CloneObject.png"))));
    }

    window.NameEdit()->setText(QStringLiteral("Круг калиброванный"));
    const int storedBefore = Count(QStringLiteral("TYPOSIZEVALUE"));
    window.OkButton()->click();
    om::Object* copy = window.Logic().Result();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(TextOf(copy, u"name"), QStringLiteral("Круг калиброванный"));
    // The size written by SQL is deleted in the model and replaced, so deleted entries are
    // filtered out first; the one left must be new, that is, not yet stored.
    const std::vector<om::Object*> sizes = LivingOf(space->ListOf(copy, u"typoSizeValue"));
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_TRUE(sizes.front()->isNew());
    EXPECT_EQ(space->ListOf(copy, u"propDef").size(), 1u);
    // The SQL wrote the copied typo-size under the new name; the model's changes (the replacement) are not saved.
    EXPECT_EQ(Count(QStringLiteral("TYPOSIZEVALUE")), storedBefore + 1);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM SORTAMENT WHERE NAME = 'Круг калиброванный'")), 1);
    // A second press finds the copy as a duplicate of its group.
    TCloneObjectLogic again(*space, source);
    // Upper case in the first word shows that the sortament check ignores case too. No copy is
    // made, so the first one stays the only match.
    again.Name = QStringLiteral("КРУГ калиброванный");
    boxes.Answer(idNo);
    EXPECT_EQ(again.Confirm(), nullptr);
    EXPECT_TRUE(boxes.Last().Text.startsWith(QStringLiteral("Сортамент уже присутствует в справочнике.")));
}

// The name and the ticked links must already be in the row the SQL writes. If they were set only
// in the model, dropping the pending changes would leave a stored second copy of the source.
TEST_P(SortamentCopyDatabaseTest, TheStoredRowCarriesTheNewNameAndOnlyTheTickedLinksWhateverBecomesOfThePendingChanges) {
    if (IsSkipped()) return;
    TCloneObjectLogic logic(*space, source);
    logic.Name = QStringLiteral("Круг калиброванный");
    // Index 1 of a sortament is its shape.
    logic.SetChecked(1, false);  // no shape
    om::Object* copy = logic.Confirm();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(TextOf(copy, u"name"), QStringLiteral("Круг калиброванный"));
    EXPECT_EQ(LinkOf(copy, u"shape"), nullptr);
    EXPECT_EQ(LinkOf(copy, u"gost_SORT"), gost);
    // Stored as it is named and linked, not as a second row of the source.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM SORTAMENT WHERE BOLD_ID = %1 AND NAME = 'Круг калиброванный' "
                                  "AND COALESCE(SHAPE, -1) = -1 AND GOST_SORT = %2 AND PARTOF = %3")
                       .arg(copy->dbId())
                       .arg(gost->dbId())
                       .arg(group->dbId())),
              1);
    // Only the source's row may refer to the circle; a count of 2 would mean the unticked link was
    // stored.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM SORTAMENT WHERE SHAPE = %1").arg(circle->dbId())), 1);
}

// Fails the first time an object of the class is made.
class FailOnCreate : public om::SystemObserver {
public:
    explicit FailOnCreate(QString className) : className_(std::move(className)) {}
    void objectCreated(om::Object& object) override {
        if (done_ || !object.isA(className_)) return;
        // Set before the throw, so that the failure happens once and a second attempt gets through
        // with the same observer.
        done_ = true;
        throw EMaterialsError(QStringLiteral("Сбой при копировании материалов."));
    }

private:
    QString className_;
    bool done_ = false;
};

// The SQL part succeeds and the model part fails after it, so the rows already stored have to be
// removed again. The window must show the error, stay open and be usable for another try.
TEST_P(SortamentCopyDatabaseTest, AFailureOfTheModelPartTakesTheStoredCopyAwayAndTheWindowStaysOpen) {
    if (IsSkipped()) return;
    space->RunEdit(QStringLiteral("test"), [&] {
        om::Object* steels = CreateTreeElement(space->System(), QStringLiteral("MaterialGroup"), QStringLiteral("Стали"), nullptr);
        // Gives the copy a material link to make in the model, which is the creation the observer
        // interrupts.
        source->list(u"material").add(CreateTreeElement(space->System(), QStringLiteral("Material"), QStringLiteral("Сталь 20"), steels));
    });
    TableCounts before = Counts();
    const size_t sortaments = space->EvaluateList(QStringLiteral("Sortament.allInstances"), nullptr).size();
    FailOnCreate failure(QStringLiteral("SortamentMaterial"));
    space->System().addObserver(&failure);
    TfrmCloneObject window(*space, source);
    window.show();
    window.NameEdit()->setText(QStringLiteral("Круг калиброванный"));
    window.OkButton()->click();
    // The observer is a local object, so it is taken off the system before it goes out of scope.
    // The retry below therefore runs without it.
    space->System().removeObserver(&failure);
    EXPECT_EQ(window.Logic().Result(), nullptr);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Сбой при копировании материалов."));
    // Nothing of the copy stays: no rows (ids once taken stay taken), no object, nothing pending.
    TableCounts after = Counts();
    // Left out of the comparison by setting both to zero: the ids were taken by an SQL part that
    // had already completed, and removing its rows does not give them back.
    before.Counter = after.Counter = 0;
    EXPECT_EQ(after, before);
    EXPECT_EQ(space->EvaluateList(QStringLiteral("Sortament.allInstances"), nullptr).size(), sortaments);
    // Removing the rows is not enough; an unsaved remnant of the copy would be written by the next
    // save.
    EXPECT_EQ(space->System().dirtyCount(), 0);
    // The next try makes the copy.
    window.OkButton()->click();
    ASSERT_NE(window.Logic().Result(), nullptr);
    EXPECT_EQ(space->ListOf(window.Logic().Result(), u"sortamentMaterial").size(), 1u);
}

TEST_P(SortamentCopyDatabaseTest, TheHourglassStaysOnTheFormManagersStackWhileACopyIsSaved) {
    if (IsSkipped()) return;
    std::vector<int> depths;
    const int outside = GetFormManager().CursorDepth();
    // Runs whenever updates are applied and notes the cursor depth at that moment, which cannot be
    // observed from outside once Confirm has returned.
    objectSpace->OnApplyUpdates = [&] { depths.push_back(GetFormManager().CursorDepth()); };
    // A shape is copied in the model and saved at once, so the save happens inside Confirm; a
    // sortament would leave its model changes pending.
    TCloneObjectLogic logic(*space, circle);
    ASSERT_NE(logic.Confirm(), nullptr);
    // The callback refers to a local vector, so it is cleared before that vector goes out of
    // scope.
    objectSpace->OnApplyUpdates = {};
    // Guards the call of back() below, which is undefined on an empty vector, and shows that a
    // save took place.
    ASSERT_FALSE(depths.empty());
    EXPECT_EQ(depths.back(), outside + 1);
    // The depth must return to its starting value, or the hourglass would stay after the copy.
    EXPECT_EQ(GetFormManager().CursorDepth(), outside);
}

// Runs each TEST_P above once for every database kind that SqlTestKinds supplies, with the kind's
// name in the test's name.
INSTANTIATE_TEST_SUITE_P(Kinds, SortamentCopyDatabaseTest, sqltest::SqlTestKinds(), sqltest::SqlTestKindName);

}  // namespace
}  // namespace materials::catalogtest
