// The coatings module over an object space connected to a catalog database of the test's own, on SQLite and on
// PostgreSQL: the default list, own and inherited assignments, the assignment dialog's rows and its numbers, the
// coating kinds with their deletion, the lists setup, the kind wizard's pattern step, and the windows' pictures.

#include "materials/catalog/core/DemoCatalog.h"
#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/controls/SearchBox.h"
#include "materials/foundation/RegistryXML.h"
#include "materials/catalog/core/tests/CatalogDatabaseFixture.h"
#include "materials/catalog/core/tests/ValueDialogStandIn.h"
#include "materials/forms/ManagedForm.h"
#include "materials/forms/WizardForm.h"
#include "materials/foundation/MessageService.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/ModelServices.h"
#include "materials/services/UndoManager.h"
#include "materials/space/CoreObject.h"
#include "materials/space/ObjectSpace.h"
#include "materials/modules/material/CoatingModule.h"
#include "materials/modules/core/ModuleTools.h"
#include "materials/modules/material/PairPropertiesLogic.h"
#include "materials/properties/DesignationPatterns.h"
#include "materials/properties/PropertiesBinding.h"
#include "platform/testing/Waiting.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolBar>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTreeView>

namespace materials::modulestest {
namespace {

// The coatings assigned to the filter object, as the automation server's filter answers.
class TAssignedCoatings : public ConfigurationFilterServices::Forward {
public:
    using Forward::Forward;
    // Answers the filter question by handing the coating, the object's ID and the list
    // definition's ID to IsCoatingAssignedForMaterial. SetUp registers this class as the filter
    // service, so the filtered coating tree in the tests depends on real assignments instead of a
    // fixed answer.
    bool CoatingFitsFilter(om::Object& coating, const QString& objectId, const QString& propDefId) override {
        return IsCoatingAssignedForMaterial(ModelCast<TCoating>(&coating), objectId, propDefId);
    }
};

// Fixture for the tests below. SetUp connects an object space and fills it with a small material
// tree, two coating kinds and two property definitions; the catalog space and the coating logic
// sit on top of it. The tests make assignments with Assign, move the focus with Focus, and read
// results from the logic, from the assembly or straight from the SQL tables with Rows.
class CoatingModuleTest : public catalogtest::CatalogDatabaseTest {
protected:
    void SetUp() override {
        CatalogDatabaseTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be asked about
        // here; otherwise the lines below would go on without a database. TearDown still runs
        // after a skip and then resets pointers that are null.
        if (IsSkipped()) return;
        SetMessageService(&boxes);
        objectSpace = std::make_unique<TObjectSpace>();
        // The filter service goes in before the connection and before Bind makes the coating
        // logic, so the logic finds this one from its first question on.
        objectSpace->Services().Keep<ConfigurationFilterServices, TAssignedCoatings>(objectSpace->Services());
        ASSERT_TRUE(Connect(*objectSpace)) << GetCoreObject().ErrorText().toStdString();
        properties = std::make_unique<TPropertiesBinding>(*objectSpace);
        Bind();
        om::System& s = System();
        // The depth matters. Steel lies under steels, which lies under metals, while brass and
        // bronze hang directly under metals. An assignment to steels is therefore inherited by
        // steel and not by brass or bronze.
        metals = CreateTreeElement(s, QStringLiteral("MaterialGroup"), QStringLiteral("Металлы"), nullptr);
        steels = CreateTreeElement(s, QStringLiteral("MaterialGroup"), QStringLiteral("Стали"), metals);
        steel = CreateTreeElement(s, QStringLiteral("Material"), QStringLiteral("Сталь 20"), steels);
        brass = CreateTreeElement(s, QStringLiteral("Material"), QStringLiteral("Латунь"), metals);
        bronze = CreateTreeElement(s, QStringLiteral("Material"), QStringLiteral("Бронза"), metals);
        kinds = s.create<TCoatingGroup>();
        kinds->setName(QStringLiteral("Металлические"));
        zinc = NewCoating(QStringLiteral("Цинковое"));
        nickel = NewCoating(QStringLiteral("Никелевое"));
        thickness = s.create<TPropDef>();
        thickness->setName(QStringLiteral("Толщина"));
        // Property type 0 is the one the tests fill with numbers, type 1 the one whose values are
        // picked from items; the default list is checked to have type 1 as well.
        thickness->setPropType(0);
        finish = s.create<TPropDef>();
        finish->setName(QStringLiteral("Вид"));
        finish->setPropType(1);
        // The second value carries an apostrophe on purpose: the assignment test types it into a
        // cell and expects the item to be found by its text. These two items also enter the count
        // of ten in the first test.
        for (const QString& value : {QStringLiteral("блестящее"), QStringLiteral("д'Артаньян")}) {
            auto* item = s.create<TPropDefEnumItem>();
            item->setPropDef(finish);
            item->setItemValue(value);
        }
        // The order of the definitions fixes the dialog's columns. The property columns start at
        // grid column 3, so thickness is Columns()[0] at column 3 and finish is Columns()[1] at
        // column 4; the tests use those numbers directly. Nickel gets no pattern from the fixture.
        Pattern(zinc, {thickness, finish});
        objectSpace->UpdateDatabase();
        list = EnsureDefaultCoatingList(*space);
    }
    // Takes things down in the reverse order of their making: the logic refers to the catalog
    // space, and the space to the system, evaluator and undo manager of the object space. The
    // message service is cleared last, so a message shown during the teardown still reaches the
    // scripted boxes.
    void TearDown() override {
        logic.reset();
        space.reset();
        properties.reset();
        objectSpace.reset();
        SetMessageService(nullptr);
    }
    // Makes the catalog space and the logic over the connected object space. The old logic has to
    // go first, because the assignment on the next line destroys the space it refers to.
    void Bind() {
        logic.reset();
        space = std::make_unique<TCatalogSpace>(*objectSpace->GetSystem(), &objectSpace->Evaluator()->model());
        space->SetUndoManager(objectSpace->UndoManager());
        logic = std::make_unique<TCoatingLogic>(*space);
    }
    om::System& System() { return *objectSpace->GetSystem(); }
    // Makes a kind under the shared group, so kinds must exist already. The new object reaches the
    // database with the next UpdateDatabase.
    TCoating* NewCoating(const QString& name) {
        auto* coating = System().create<TCoating>();
        coating->setName(name);
        coating->setPartOf(kinds);
        return coating;
    }
    // Replaces the pattern of a coating with one property field for each definition, in the given
    // order. It works on kinds that have a pattern already as well as on new ones, and the wizard
    // test uses it for both.
    void Pattern(TCoating* coating, const std::vector<TPropDef*>& definitions) {
        TDesignationPattern* pattern = coating->designationPattern();
        // The loop runs over a copy of the list, since deleting a field takes it out of the
        // pattern's own list while that would still be walked.
        for (om::Object* old : std::vector<om::Object*>(pattern->list(u"fieldDef").items())) old->deleteObject();
        std::vector<TFieldDef*> fields;
        for (TPropDef* definition : definitions) {
            auto* field = System().create<TFieldDef>();
            field->setDesignationPattern(pattern);
            field->setFieldType(1);
            field->setPropDef(definition);
            // From the second field on a blank separates the values, so thickness 12 with a finish
            // reads as "12 блестящее". The tests also expect the blank to vanish when the
            // thickness is missing: a member with just a finish has the bare finish text as its
            // designation.
            if (!fields.empty()) field->setPrefix(QStringLiteral(" "));
            fields.push_back(field);
        }
        ApplyPatternControl(pattern, {fields, {}, {}, {}});
    }
    // Finds an item of the default list by its number: Item(2) is the one with the value "УЭ2".
    // Numbers outside 1 to 8 give nullptr, and the list must have been made before.
    TPropDefEnumItem* Item(int n) {
        for (TPropDefEnumItem* item : list->items())
            if (item->itemValue() == QStringLiteral("УЭ%1").arg(n)) return item;
        return nullptr;
    }
    // An assignment made directly: the item member of (object, coating) with a text for the thickness.
    TAssemblyMember* Assign(om::Object* object, TCoating* coating, int item, const QString& text) {
        TAssemblyMember* member = nullptr;
        // The assembly, member and value are made in one edit. The member is assigned through the
        // captured reference, so it is set by the time RunEdit returns and can be handed to the
        // caller.
        space->RunEdit(QStringLiteral("assign"), [&] {
            // An existing assembly of the pair is used again, so two calls for the same object and
            // coating, such as items 2 and 6 of steels, put two members into one assembly.
            TAssembly* assembly = FindOrCreateExtAppAssembly(EnsureCoatingExtApp(*space), ModelCast<TPropHavingObject>(object), coating, true);
            member = System().create<TAssemblyMember>();
            member->setAssembly(assembly);
            member->setEnumItem(Item(item));
            auto* value = System().create<TPropValue>();
            value->setPropHavingObject(member);
            value->setPropDef(thickness);
            // Format type 1 is a single number, and origin, minimum and maximum then hold the same
            // value. A range is written with type 2 and different limits, as the assignment test
            // checks.
            value->setFormatType(1);
            const double number = text.toDouble();
            value->setBu_Origin(number);
            value->setBu_Min(number);
            value->setBu_Max(number);
        });
        return member;
    }
    // The material has to come first. With the filter on, the coating tree holds what that
    // material has, and the coating can be located only in the tree as filtered for it. A coating
    // not assigned to the material gives an invalid index.
    void Focus(om::Object* material, om::Object* coating) {
        logic->SetMaterialNode(logic->Materials().Locate(material));
        logic->SetCoatingNode(logic->Coatings().Locate(coating));
    }
    // Lists the rows that have a member and skips the empty ones; a "^" marks an inherited member.
    // With item 2 assigned to steels alone, steel shows "УЭ2^".
    QStringList Shown() {
        QStringList rows;
        for (int row = 0; row < logic->Items().rowCount(); ++row)
            if (logic->Items().MemberAt(row))
                rows << logic->Items().RowAt(row)->itemValue() + (logic->Items().InheritedAt(row) ? QStringLiteral("^") : QString());
        return rows;
    }
    // Opens the assignment logic for a pair without its window. The assembly passed in is null
    // when the pair has none yet, which is the normal start for a first assignment.
    std::unique_ptr<TSetCoatingLogic> Dialog(om::Object* material, TCoating* coating) {
        auto dialog = std::make_unique<TSetCoatingLogic>(*space, material, coating, list, CoatingAssemblyOf(material, coating));
        EXPECT_TRUE(dialog->Open());
        return dialog;
    }
    // Gives the row of item n, so that the tests need not assume an order of rows. Callers use the
    // result as an index right away, so the item must be in the list; -1 stands for an item that
    // is not.
    int RowOf(TSetCoatingLogic& dialog, int item) {
        for (int row = 0; row < int(dialog.Rows().size()); ++row)
            if (dialog.Rows()[size_t(row)].Item == Item(item)) return row;
        return -1;
    }

    // Members are destroyed from the last to the first, so this order repeats the one in TearDown:
    // the logic before the space, the space before the object space, and the message boxes after
    // them.
    TScriptedMessageService boxes;
    std::unique_ptr<TObjectSpace> objectSpace;
    std::unique_ptr<TPropertiesBinding> properties;
    std::unique_ptr<TCatalogSpace> space;
    std::unique_ptr<TCoatingLogic> logic;
    // These plain pointers are not owned here: the objects belong to the object space's system and
    // are valid no longer than it is. A second object space has objects of its own, which must be
    // looked up by their IDs.
    om::Object* metals = nullptr;
    om::Object* steels = nullptr;
    om::Object* steel = nullptr;
    om::Object* brass = nullptr;
    om::Object* bronze = nullptr;
    TCoatingGroup* kinds = nullptr;
    TCoating* zinc = nullptr;
    TCoating* nickel = nullptr;
    TPropDef* thickness = nullptr;
    TPropDef* finish = nullptr;
    TPropDef* list = nullptr;
};

TEST_P(CoatingModuleTest, TheFirstStartMakesTheDefaultListAndARenamedListRenamesItsRegistration) {
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->objectID(), QString::fromUtf16(kDefaultCoatingListID));
    EXPECT_EQ(list->name(), u"Условия эксплуатации"_qs);
    EXPECT_EQ(list->propType(), 1);
    QStringList items;
    for (TPropDefEnumItem* item : list->items()) items << item->itemValue() + u'/' + item->code();
    EXPECT_EQ(items, (QStringList{"УЭ1/УЭ1", "УЭ2/УЭ2", "УЭ3/УЭ3", "УЭ4/УЭ4", "УЭ5/УЭ5", "УЭ6/УЭ6", "УЭ7/УЭ7", "УЭ8/УЭ8"}));
    EXPECT_EQ(TextOf(LinkOf(list, u"partOf"), u"name"), u"Свойства покрытий"_qs);
    // Two items of finish and eight of the default list make ten. No UpdateDatabase follows the
    // making of the list in SetUp, so this also expects EnsureDefaultCoatingList to save what it
    // made.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM PROPDEFENUMITEM")), 10) << "saved with the test's own items";
    EXPECT_EQ(EnsureDefaultCoatingList(*space), list) << "made once";
    EXPECT_TRUE(IsUndeletableObjectID(list->objectID()));

    // Bind is what registers the default list. Before it the setup window has no entries, as the
    // test of the lists setup shows, and after it there is one.
    logic->Bind();
    ASSERT_EQ(logic->Lists().size(), 1u);
    EXPECT_EQ(logic->CurrentList(), list);
    std::vector<TExtApp*> registrations = CoatingListRegistrations(*space);
    ASSERT_EQ(registrations.size(), 1u);
    EXPECT_EQ(registrations[0]->name(), list->name());
    // The edit touches the definition alone. The registration keeps a name of its own, which
    // FillLists brings into line with the definition's.
    space->RunEdit(QStringLiteral("rename"), [&] { list->setName(QStringLiteral("Условия работы")); });
    logic->FillLists();
    EXPECT_EQ(CoatingListRegistrations(*space)[0]->name(), u"Условия работы"_qs);
    // A registration whose definition is gone goes when the combo is filled.
    space->RunEdit(QStringLiteral("orphan"), [&] {
        auto* app = System().create<TExtApp>();
        app->setObjectID(QStringLiteral("VNOSUCHDEFINITION0000000000000000"));
        app->setName(QStringLiteral("Пропавший"));
        app->setOptions(2);
    });
    logic->FillLists();
    EXPECT_EQ(CoatingListRegistrations(*space).size(), 1u);
}

TEST_P(CoatingModuleTest, AGroupsAssignmentShowsInheritedAndEmptyAssembliesGoOnShow) {
    Assign(steels, zinc, 2, QStringLiteral("12"));
    // An assembly of the material and the coating with no item left.
    FindOrCreateExtAppAssembly(EnsureCoatingExtApp(*space), ModelCast<TPropHavingObject>(brass), zinc, true);
    // Two assemblies get saved: steels with zinc, which has an item, and brass with zinc, which
    // has none. FormShow must remove just the second one, and it must save that itself, because
    // the count after it is read without another UpdateDatabase.
    objectSpace->UpdateDatabase();
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM ASSEMBLY")), 2);
    logic->Bind();
    logic->FormShow();
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM ASSEMBLY")), 1) << "the empty assembly is deleted and saved";
    EXPECT_EQ(CoatingAssemblyOf(brass, zinc), nullptr);

    // The filter on: the coating tree holds what the material (or its groups) has under the list.
    Focus(steel, zinc);
    EXPECT_EQ(logic->Coatings().Locate(nickel), QModelIndex()) << "not assigned";
    ASSERT_EQ(logic->Coating(), zinc);
    EXPECT_EQ(Shown(), (QStringList{"УЭ2^"}));
    // The grid has a row for each of the eight list items, assigned or not, so row n holds item n
    // + 1: row 1 is "УЭ2" and row 0 is "УЭ1", with nothing assigned.
    EXPECT_EQ(logic->Items().rowCount(), 8);
    logic->SetFocusedRow(1);
    EXPECT_TRUE(logic->Action(QStringLiteral("ActionSource"))->isEnabled());
    om::Object* informed = nullptr;
    {
        // Stands in for the object window within this block. It notes the object it is asked to
        // show and answers false, so the action can be run without opening a real window.
        TExtensionSet windows(space->Extensions());
        windows.Add<TObjectWindow>(QStringLiteral("AbsTreeNode"), [&](om::Object& object, bool) {
            informed = &object;
            return false;
        });
        logic->Action(QStringLiteral("ActionSource"))->trigger();
    }
    EXPECT_EQ(informed, steels) << "the source of the assignment";
    logic->SetFocusedRow(0);
    EXPECT_FALSE(logic->Action(QStringLiteral("ActionSource"))->isEnabled()) << "a row with nothing assigned";

    // "Выбрать" exists only when choosing.
    EXPECT_FALSE(logic->Action(QStringLiteral("ActionSelect"))->isVisible());
    logic->Prepare(true, {}, QString());
    logic->SetFocusedRow(1);
    EXPECT_TRUE(logic->Action(QStringLiteral("ActionSelect"))->isVisible());
    EXPECT_TRUE(logic->Action(QStringLiteral("ActionSelect"))->isEnabled());
    logic->Choose();
    // The chosen member is the one the row shows. Here it belongs to steels, not to the focused
    // steel, so a choice may well return an inherited member.
    EXPECT_EQ(logic->Result(), logic->Items().MemberAt(1));

    // No material: with the filter on, the coating tree is empty; off (edit mode), every kind shows.
    logic->SetMaterialNode(QModelIndex());
    EXPECT_EQ(logic->Coatings().rowCount(), 0);
    logic->SetEditMode(true);
    logic->Action(QStringLiteral("ActionFilter"))->trigger();
    // One row at the top is the kind group; nickel lies inside it and is found by Locate although
    // it is assigned to nothing.
    EXPECT_EQ(logic->Coatings().rowCount(), 1);
    EXPECT_TRUE(logic->Coatings().Locate(nickel).isValid());
    logic->SetEditMode(false);
    EXPECT_TRUE(logic->Action(QStringLiteral("ActionFilter"))->isChecked()) << "read mode filters again";
}

TEST_P(CoatingModuleTest, ShowInCatalogClosesTheWindowOnlyWhenTheMaterialWasShown) {
    int closed = 0;
    bool shown = false;
    QStringList asked;
    logic->OnClose = [&] { ++closed; };
    logic->Bind();
    // The callback reads shown through its reference, so the same callback first refuses and later
    // agrees, without a second call of Prepare.
    logic->Prepare(false, [&](const QString& location) {
        asked << location;
        return shown;
    }, QString());
    logic->FormShow();
    Focus(steel, zinc);
    // The action works on the active tree. Tree 0 is the material tree, so the location asked for
    // is that of steel and not that of the coating.
    logic->SetActiveTree(0);
    logic->Action(QStringLiteral("ActionShowInCatalog"))->trigger();
    ASSERT_EQ(asked, QStringList{TextOf(steel, u"simpleLocation")});
    EXPECT_EQ(closed, 0) << "not shown: the window stays";
    shown = true;
    logic->Action(QStringLiteral("ActionShowInCatalog"))->trigger();
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(closed, 1) << "shown: the window closes over the catalog";
}

TEST_P(CoatingModuleTest, AssignmentRowsBecomeOwnWhenEditedAndFallBackWhenUnchecked) {
    TAssemblyMember* groupMember = Assign(steels, zinc, 2, QStringLiteral("12"));
    objectSpace->UpdateDatabase();
    auto dialog = Dialog(steel, zinc);
    EXPECT_EQ(dialog->StatusText(), u"Материал: Сталь 20"_qs);
    ASSERT_EQ(dialog->Columns().size(), 2u);
    EXPECT_EQ(dialog->Columns()[0].Definition, thickness);
    const int row2 = RowOf(*dialog, 2);
    const int row3 = RowOf(*dialog, 3);
    // An unassigned row, an inherited row and an own row are told apart by State. An inherited row
    // also keeps the group's member in Parent and shows its texts, and that is what lets it fall
    // back later.
    EXPECT_EQ(dialog->Rows()[size_t(row2)].State, TSetCoatingLogic::csInherited);
    EXPECT_EQ(dialog->Rows()[size_t(row2)].Parent, groupMember);
    EXPECT_EQ(dialog->Rows()[size_t(row2)].Texts[0], u"12"_qs) << "the group's value shows";
    EXPECT_EQ(dialog->Rows()[size_t(row3)].State, TSetCoatingLogic::csNone);
    // The check box of a grey row keeps it grey.
    dialog->SetChecked(row2, true);
    EXPECT_EQ(dialog->Rows()[size_t(row2)].State, TSetCoatingLogic::csInherited);

    // Editing makes the row the material's own; numbers are checked.
    ASSERT_TRUE(dialog->SetCellText(row2, 3, QStringLiteral("1,5 - 3")));
    EXPECT_EQ(dialog->Rows()[size_t(row2)].State, TSetCoatingLogic::csOwn);
    EXPECT_TRUE(dialog->SetCellText(row3, 4, QStringLiteral("д'Артаньян")));
    boxes.Clear();
    // 5 is not lower than 3, so the range is refused with a message and the cell does not take it.
    // The next text is refused for not being a number at all. Row 3 therefore keeps only the
    // finish set before, and its designation later consists of that alone.
    EXPECT_FALSE(dialog->SetCellText(row3, 3, QStringLiteral("5 - 3")));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Last().Text, u"\"5 - 3\" - Недопустимое значение свойства Толщина"_qs);
    EXPECT_FALSE(dialog->SetCellText(row3, 3, QStringLiteral("abc")));
    dialog->Accept();
    objectSpace->UpdateDatabase();

    TAssembly* assembly = CoatingAssemblyOf(steel, zinc);
    ASSERT_NE(assembly, nullptr);
    TAssemblyMember* own2 = CoatingItemMember(assembly, Item(2));
    TAssemblyMember* own3 = CoatingItemMember(assembly, Item(3));
    ASSERT_NE(own2, nullptr);
    ASSERT_NE(own3, nullptr);
    TPropValue* range = FindPropValue(own2, thickness, QString());
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->formatType(), 2);
    EXPECT_DOUBLE_EQ(range->bu_Min(), 1.5);
    EXPECT_DOUBLE_EQ(range->bu_Max(), 3);
    TPropValue* kind = FindPropValue(own3, finish, QString());
    ASSERT_NE(kind, nullptr);
    ASSERT_NE(kind->enumItem(), nullptr) << "an item value with an apostrophe is found";
    EXPECT_EQ(kind->enumItem()->itemValue(), u"д'Артаньян"_qs);
    EXPECT_EQ(own3->designation(), u"д'Артаньян"_qs.trimmed()) << "built at once";
    // The group's assembly has three members and the material's has four. One and two of them are
    // item members, which leaves two in either assembly that carry no item.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM ASSEMBLYMEMBER")), 3 + 4);

    // Unchecking the own row over the group's shows the group's values again; OK deletes the own member.
    auto again = Dialog(steel, zinc);
    EXPECT_EQ(RowOf(*again, 2), row2) << "the rows keep their order";
    EXPECT_EQ(again->Rows()[size_t(row2)].Own, own2);
    // The own member hides the group's without replacing it. Unchecking changes the dialog's row
    // only; the member itself is deleted by Accept. The assembly stays this time because item 3 is
    // still the material's own.
    again->SetChecked(row2, false);
    EXPECT_EQ(again->Rows()[size_t(row2)].State, TSetCoatingLogic::csInherited);
    EXPECT_EQ(again->Rows()[size_t(row2)].Texts[0], u"12"_qs);
    again->Accept();
    // A deleted object may be gone from memory once written: asked through the assembly.
    EXPECT_EQ(CoatingItemMember(assembly, Item(2)), nullptr);
    EXPECT_EQ(CoatingItemMember(assembly, Item(3)), own3);
    // Unassigning the last item deletes the assembly.
    auto last = Dialog(steel, zinc);
    // Nothing stands behind this row, so unchecking leaves it unassigned instead of inherited. It
    // held the last own item, and Accept then removes the whole assembly.
    last->SetChecked(row3, false);
    EXPECT_EQ(last->Rows()[size_t(row3)].State, TSetCoatingLogic::csNone);
    last->Accept();
    EXPECT_EQ(CoatingAssemblyOf(steel, zinc), nullptr);
    objectSpace->UpdateDatabase();
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM ASSEMBLY")), 1) << "the group's only";
}

// While a text is typed into a row that is not yet the material's own (grey, or unassigned), OK waits: only own
// rows are written, so the typed text would be lost. An empty text lets OK go on; posting the edit (Enter) makes the
// row own and OK goes on with it; Esc or another cell drops the typing.
TEST_P(CoatingModuleTest, OkWaitsWhileATextIsTypedIntoARowNotYetOwn) {
    Assign(steels, zinc, 2, QStringLiteral("12"));
    // Item 6 gets a thickness here and a finish below, so its inherited row can be tried with both
    // kinds of cell editor, the text line and the list.
    TAssemblyMember* group6 = Assign(steels, zinc, 6, QStringLiteral("8"));
    space->RunEdit(QStringLiteral("finish"), [&] {
        auto* value = System().create<TPropValue>();
        value->setPropHavingObject(group6);
        value->setPropDef(finish);
        value->setFormatType(5);
        // Takes the first item of finish and stops; which of them it is does not matter to the
        // test.
        for (TPropDefEnumItem* item : finish->items()) { value->setEnumItem(item); break; }
    });
    TAssemblyMember* own5 = Assign(steel, zinc, 5, QStringLiteral("9"));
    objectSpace->UpdateDatabase();
    // Kept to show later that a refused OK has written no member.
    const int membersBefore = Rows(QStringLiteral("SELECT COUNT(*) FROM ASSEMBLYMEMBER"));

    // The rule, as the logic keeps it.
    {
        auto dialog = Dialog(steel, zinc);
        const int grey = RowOf(*dialog, 2), none = RowOf(*dialog, 3), own = RowOf(*dialog, 5);
        struct Case {
            int row;
            QString text;
            bool ok;
        };
        // The logic judges only the row's state and whether the text is blank: "12" on the grey
        // row blocks OK even though it equals the group's value. Blank means trimmed, so two
        // spaces count as empty. An own row never blocks here, whatever is typed.
        for (const Case& c : {Case{grey, QStringLiteral("12"), false}, Case{grey, QStringLiteral("  "), true},
                              Case{grey, QString(), true}, Case{none, QStringLiteral("4"), false},
                              Case{own, QStringLiteral("4"), true}, Case{own, QString(), true}}) {
            dialog->SetTyping(c.row, c.text);
            EXPECT_EQ(dialog->OkEnabled(), c.ok) << "row " << c.row << " \"" << c.text.toStdString() << "\"";
        }
        dialog->SetTyping(grey, QStringLiteral("3"));
        dialog->EndTyping();
        EXPECT_TRUE(dialog->OkEnabled()) << "the editor closed";
        dialog->SetTyping(grey, QStringLiteral("3"));
        ASSERT_TRUE(dialog->SetCellText(grey, 3, QStringLiteral("3")));
        EXPECT_TRUE(dialog->OkEnabled()) << "the posted edit made the row own";
    }

    // The same through the window's cell editor and its OK button.
    TfrmSetCoating set(*space, steel, zinc, list, CoatingAssemblyOf(steel, zinc));
    set.show();
    QApplication::processEvents();
    // This local name hides the fixture's logic until the end of the test. Below, logic means the
    // assignment dialog's.
    TSetCoatingLogic& logic = set.Logic();
    QPushButton* ok = set.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isEnabled());
    const int grey = RowOf(logic, 2), none = RowOf(logic, 3);
    // Opens a cell's editor and returns it through the keyboard focus, once the events have let it
    // take the focus. The result is null when the focused widget is no line edit, so a list cell
    // has to be opened in another way, as done further down.
    const auto openEditor = [&](int row, int column) -> QLineEdit* {
        const QModelIndex cell = logic.index(row, column);
        set.Grid()->setCurrentIndex(cell);
        set.Grid()->edit(cell);
        QApplication::processEvents();
        return qobject_cast<QLineEdit*>(QApplication::focusWidget());
    };
    QLineEdit* edit = openEditor(grey, 3);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), u"12"_qs) << "the group's value to edit";
    EXPECT_TRUE(ok->isEnabled()) << "an editor only looked at holds nothing to lose";
    // End drops a selection of the whole text, so the key that follows adds to "12" and gives
    // "123" instead of replacing it.
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, QStringLiteral("3"));
    EXPECT_FALSE(ok->isEnabled()) << "\"123\" is not the group's";
    // Back at "12" OK is free again, although the logic alone would refuse that text on a grey
    // row. The comparison with the text the editor started from is thus made before anything
    // counts as typing.
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_TRUE(ok->isEnabled()) << "typed back to the group's own text";
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_TRUE(ok->isEnabled()) << "an empty text loses nothing";
    QTest::keyClicks(edit, QStringLiteral("4"));
    EXPECT_FALSE(ok->isEnabled());
    QTest::mouseClick(ok, Qt::LeftButton);
    // A click on a disabled button does nothing, so accept is also called directly: the dialog has
    // to hold back by itself and not rely on the button's state.
    set.accept();
    QApplication::processEvents();
    EXPECT_TRUE(set.isVisible()) << "OK does not go on";
    EXPECT_EQ(logic.Rows()[size_t(grey)].State, TSetCoatingLogic::csInherited) << "untouched";
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM ASSEMBLYMEMBER")), membersBefore);
    // Enter posts the edit: the row is the material's own and OK goes on.
    QTest::keyClick(edit, Qt::Key_Return);
    // The row need not be changed by the time the key press returns, so the test waits for the
    // model's signal until the state is own.
    EXPECT_TRUE(suite::testing::WaitForSignal(&logic, &QAbstractItemModel::dataChanged,
                                              [&] { return logic.Rows()[size_t(grey)].State == TSetCoatingLogic::csOwn; }));
    EXPECT_EQ(logic.Rows()[size_t(grey)].Texts[0], u"4"_qs);
    EXPECT_TRUE(ok->isEnabled());

    // Esc drops the typing; so does another cell.
    edit = openEditor(none, 3);
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, QStringLiteral("5"));
    EXPECT_FALSE(ok->isEnabled());
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_TRUE(suite::testing::WaitForEvent(ok, QEvent::EnabledChange, [&] { return ok->isEnabled(); }));
    EXPECT_EQ(logic.Rows()[size_t(none)].State, TSetCoatingLogic::csNone);
    EXPECT_TRUE(set.isVisible()) << "Esc ended the editor, not the dialog";
    // Another cell: an untouched group's value stays the group's, and OK goes on again.
    const int grey6 = RowOf(logic, 6);
    edit = openEditor(grey6, 3);
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(ok->isEnabled());
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, QStringLiteral("1"));
    EXPECT_FALSE(ok->isEnabled());
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_TRUE(ok->isEnabled());
    // Moving to another cell closes the editor. Its text is back at the group's "8", so there is
    // nothing to post and the row must stay inherited.
    set.Grid()->setCurrentIndex(logic.index(RowOf(logic, 7), 2));
    EXPECT_TRUE(suite::testing::WaitForEvent(ok, QEvent::EnabledChange, [&] { return ok->isEnabled(); }));
    EXPECT_EQ(logic.Rows()[size_t(grey6)].State, TSetCoatingLogic::csInherited);
    // A list editor: opening it chooses nothing; a user's choice of another item is typing until chosen back.
    {
        const QModelIndex cell = logic.index(grey6, 4);
        set.Grid()->setCurrentIndex(cell);
        set.Grid()->edit(cell);
        QApplication::processEvents();
        auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
        ASSERT_NE(combo, nullptr);
        const int shown = combo->currentIndex();
        EXPECT_FALSE(combo->currentText().isEmpty()) << "the group's item";
        EXPECT_TRUE(ok->isEnabled());
        // Steps to a neighbouring item that exists: down, or up when the last item is shown. The
        // opposite key below returns to the item shown first.
        QTest::keyClick(combo, shown + 1 < combo->count() ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_NE(combo->currentIndex(), shown);
        EXPECT_FALSE(ok->isEnabled());
        QTest::keyClick(combo, shown + 1 < combo->count() ? Qt::Key_Up : Qt::Key_Down);
        ASSERT_EQ(combo->currentIndex(), shown);
        EXPECT_TRUE(ok->isEnabled());
        QTest::keyClick(combo, Qt::Key_Escape);
        const QPointer<QComboBox> editor(combo);
        EXPECT_TRUE(!editor || suite::testing::WaitForSignal(editor.data(), &QObject::destroyed))
            << "Esc closed the editor";
        EXPECT_EQ(logic.Rows()[size_t(grey6)].State, TSetCoatingLogic::csInherited);
    }

    // Just row 2 became own in this window. Item 2 is therefore written with 4, item 5 keeps the
    // same member as before, and items 3 and 6 get none for steel.
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_FALSE(set.isVisible());
    objectSpace->UpdateDatabase();
    TAssemblyMember* own2 = CoatingItemMember(CoatingAssemblyOf(steel, zinc), Item(2));
    ASSERT_NE(own2, nullptr);
    TPropValue* value = FindPropValue(own2, thickness, QString());
    ASSERT_NE(value, nullptr);
    EXPECT_DOUBLE_EQ(value->bu_Origin(), 4);
    EXPECT_EQ(CoatingItemMember(CoatingAssemblyOf(steel, zinc), Item(5)), own5);
    EXPECT_EQ(CoatingItemMember(CoatingAssemblyOf(steel, zinc), Item(6)), nullptr) << "still the group's";
    EXPECT_EQ(CoatingItemMember(CoatingAssemblyOf(steel, zinc), Item(3)), nullptr);
}

TEST_P(CoatingModuleTest, CancelAfterChangesAsksAndRollsBackAndOwnValuesSurviveAReload) {
    auto dialog = Dialog(bronze, zinc);
    EXPECT_TRUE(dialog->Cancel()) << "nothing changed: no question";
    EXPECT_TRUE(boxes.Shown().empty());
    auto changed = Dialog(bronze, zinc);
    ASSERT_TRUE(changed->SetCellText(RowOf(*changed, 1), 3, QStringLiteral("0.5")));
    // The typed "0.5" is shown again in the column's own decimal separator, so the expected text
    // is built with it and not written out.
    EXPECT_EQ(changed->Rows()[size_t(RowOf(*changed, 1))].Texts[0],
              FormatCoatingNumber(TCoatingNumber{false, 0.5, 0.5}, changed->Columns()[0].DecimalSeparator));
    // Answers are given ahead of the question. No makes Cancel return false, and the same dialog
    // with its changes is used further on.
    boxes.Answer(idNo);
    EXPECT_FALSE(changed->Cancel()) << "No keeps the dialog";
    EXPECT_EQ(boxes.Last().Text, u"Отказываетесь от внесенных изменений?"_qs);
    // A value accepted in the value dialog writes the assembly, the member and the value at once: Yes takes them back.
    const int assembliesBefore = Rows(QStringLiteral("SELECT COUNT(*) FROM ASSEMBLY"));
    const int valuesBefore = Rows(QStringLiteral("SELECT COUNT(*) FROM PROPVALUE"));
    {
        TExtensionSet values(space->Extensions());
        values.Add<catalogtest::TValueDialogStandIn>([](const TValueDialog& dialog) {
            TPropValue* value = dialog.Value;
            value->setBu_Origin(3);
            value->setBu_Min(3);
            value->setBu_Max(3);
            return value;
        });
        // EditNumber needs a real value object for the value dialog, so it writes to the model
        // before Accept, unlike SetCellText, whose text stays in the row. Cancel must therefore
        // undo model objects too, and the check below first proves that the assembly was there.
        changed->EditNumber(RowOf(*changed, 2), 3);
    }
    ASSERT_NE(CoatingAssemblyOf(bronze, zinc), nullptr) << "the edit wrote the model";
    boxes.Answer(idYes);
    EXPECT_TRUE(changed->Cancel());
    EXPECT_EQ(CoatingAssemblyOf(bronze, zinc), nullptr) << "rolled back";
    // Written out before counting, so that the tables would show anything the rollback had left in
    // memory.
    objectSpace->UpdateDatabase();
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM ASSEMBLY")), assembliesBefore);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM PROPVALUE")), valuesBefore);

    // Editing through the value dialog: a cancelled dialog leaves no value, an accepted one makes the row own.
    int opened = 0;
    std::vector<TMeasurementUnit*> units;
    auto values = std::make_unique<TExtensionSet>(space->Extensions());
    values->Add<catalogtest::TValueDialogStandIn>([&](const TValueDialog& dialog) {
        TPropValue* value = dialog.Value;
        ++opened;
        EXPECT_EQ(dialog.Mode, 1);
        EXPECT_EQ(dialog.Flags, 5);
        units.push_back(dialog.DisplayUnit);
        EXPECT_EQ(dialog.HelpContext, 842);  // the assignment's help topic
        EXPECT_TRUE(ModelCast<TAssemblyMember>(dialog.Holder));
        EXPECT_EQ(value->formatType(), 1);
        // The first call plays a cancelled dialog, the second accepts 7. The cast is needed
        // because both returns of the lambda must have the same type for it to be deduced.
        if (opened == 1) return static_cast<TPropValue*>(nullptr);
        value->setBu_Origin(7);
        value->setBu_Min(7);
        value->setBu_Max(7);
        return value;
    });
    auto edited = Dialog(bronze, zinc);
    const int row = RowOf(*edited, 4);
    edited->EditNumber(row, 3);
    EXPECT_EQ(edited->Rows()[size_t(row)].Values[0], nullptr);
    edited->EditNumber(row, 3);
    values.reset();
    // The value is shown in the column's unit.
    EXPECT_EQ(units, (std::vector<TMeasurementUnit*>(2, edited->Columns()[0].Unit)));
    EXPECT_EQ(edited->Rows()[size_t(row)].State, TSetCoatingLogic::csOwn);
    EXPECT_EQ(edited->Rows()[size_t(row)].Texts[0], u"7"_qs);
    edited->Accept();
    objectSpace->UpdateDatabase();

    // Read back by a second object space, whose designations the engine builds as the first's.
    TObjectSpace second;
    InstallDesignationServices(second.Services());
    ASSERT_TRUE(Connect(second));
    TCatalogSpace other(*second.GetSystem(), &second.Evaluator()->model());
    om::Object* bronze2 = FindObjectByKey(*second.GetSystem(), QStringLiteral("Material"), TextOf(bronze, u"objectID"));
    auto* zinc2 = ModelCast<TCoating>(FindObjectByKey(*second.GetSystem(), QStringLiteral("Coating"), zinc->objectID()));
    ASSERT_NE(bronze2, nullptr);
    ASSERT_NE(zinc2, nullptr);
    TAssembly* assembly = CoatingAssemblyOf(bronze2, zinc2);
    ASSERT_NE(assembly, nullptr);
    int items = 0;
    for (TAssemblyMember* member : assembly->members())
        if (member->enumItem()) {
            ++items;
            EXPECT_EQ(member->enumItem()->itemValue(), u"УЭ4"_qs);
            TPropValue* value = FindPropValue(member, ModelCast<TPropDef>(FindObjectByKey(*second.GetSystem(), QStringLiteral("PropDef"), thickness->objectID())), QString());
            ASSERT_NE(value, nullptr);
            EXPECT_DOUBLE_EQ(value->bu_Origin(), 7);
            EXPECT_EQ(member->designation(), u"7"_qs);
        }
    // Only item 4 was accepted. Item 1 with 0.5 and item 2 with 3 belonged to the dialog that was
    // cancelled and must not have come back.
    EXPECT_EQ(items, 1);
}

TEST_P(CoatingModuleTest, NumbersOfTheCellsAreReadAsTheEditorLetsThemThrough) {
    struct Case {
        const char* text;
        bool accepted;
        bool range;
    };
    // The limits must be strictly ascending, so "3 - 3" is refused like "5 - 3". In "-2 - -1" the
    // middle hyphen separates and the other two are signs. The range flag is compared for accepted
    // texts only.
    for (const Case& c : {Case{"5", true, false}, Case{"-1,25", true, false}, Case{"2.5e3", true, false},
                          Case{"1 - 2", true, true}, Case{"5 - 3", false, true}, Case{"3 - 3", false, true},
                          Case{"-2 - -1", true, true}, Case{"abc", false, false}, Case{"1 -", false, false}}) {
        const QString text = QString::fromUtf8(c.text);
        TCoatingNumber number;
        EXPECT_EQ(ParseCoatingNumber(text, number), c.accepted) << c.text;
        if (c.accepted) { EXPECT_EQ(number.Range, c.range) << c.text; }
    }
    // The pattern looks at the form of the text and cannot compare the limits, so
    // ParseCoatingNumber has to check their order when the cell is posted.
    EXPECT_TRUE(CoatingNumberPattern().match(QStringLiteral("5 - 3")).hasMatch()) << "the editor lets it through, the check refuses";
    EXPECT_FALSE(CoatingNumberPattern().match(QStringLiteral("1 -- 2")).hasMatch());
    TCoatingNumber range{true, 1.5, 3};
    EXPECT_EQ(FormatCoatingNumber(range, QStringLiteral(".")), u"1.5 - 3"_qs);
    EXPECT_EQ(FormatCoatingNumber(range, QStringLiteral(",")), u"1,5 - 3"_qs);
}

TEST_P(CoatingModuleTest, DeletingAKindListsItsObjectsAndTakesItsAssignments) {
    Assign(steel, nickel, 1, QStringLiteral("1"));
    Assign(brass, nickel, 1, QStringLiteral("2"));
    Assign(bronze, nickel, 3, QStringLiteral("3"));
    objectSpace->UpdateDatabase();
    TCoatingManagerLogic manager(*space, true);
    std::vector<om::Object*> listed;
    // Takes the place of the list window: it notes the objects and agrees when the list is shown
    // for deleting. The lambda is reused for the second manager, which is why listed is cleared
    // there.
    manager.ShowAssigned = [&](TCoating*, const std::vector<om::Object*>& objects, bool deleteMode) {
        listed = objects;
        return deleteMode;
    };
    manager.Start();
    manager.SetNode(manager.Tree().Locate(nickel));
    ASSERT_TRUE(manager.Action(QStringLiteral("ActionDelete"))->isEnabled());
    manager.Action(QStringLiteral("ActionDelete"))->trigger();
    // The three objects come ordered by name and not by the order of assignment: bronze was
    // assigned last and is listed first.
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(TextOf(listed[0], u"name"), u"Бронза"_qs);
    EXPECT_EQ(space->EvaluateList(QStringLiteral("Coating.allInstances"), nullptr).size(), 1u) << "the nickel went";
    manager.Accept();
    objectSpace->UpdateDatabase();
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM ASSEMBLY")), 0);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM ASSEMBLYMEMBER")), 0);

    // Assigned to nothing: the plain question.
    TCoatingManagerLogic plain(*space, true);
    listed.clear();
    plain.ShowAssigned = manager.ShowAssigned;
    plain.SetNode(plain.Tree().Locate(zinc));
    boxes.Answer(idYes);
    plain.Action(QStringLiteral("ActionDelete"))->trigger();
    // An empty list means that ShowAssigned was not called; the prepared Yes answered a message
    // box instead.
    EXPECT_TRUE(listed.empty());
    EXPECT_TRUE(space->EvaluateList(QStringLiteral("Coating.allInstances"), nullptr).empty());
    // A group with parts cannot be deleted; a read-only manager shows no editing.
    // The manager's fast search finds a kind in the tree.
    TfrmCoatingManager window(*space, false);
    window.show();
    auto* box = window.findChild<TlxSearchBoxBarManager*>();
    ASSERT_NE(box, nullptr);
    // Part of the name in small letters is enough to find "Металлические".
    box->GetSearchEdit()->setText(QStringLiteral("металл"));
    EXPECT_TRUE(window.Logic().FastFind(box->Controller(), btFirst));
    EXPECT_EQ(window.Logic().Selected(), kinds);
    window.reject();
    TCoatingManagerLogic reading(*space, false);
    reading.SetNode(reading.Tree().Locate(kinds));
    EXPECT_FALSE(reading.Action(QStringLiteral("ActionNewKind"))->isVisible());
    // Both kinds of the group were deleted above. This one gives the group a part again, without
    // which there would be no reason to refuse its deletion.
    auto* other = NewCoating(QStringLiteral("Хромовое"));
    TCoatingManagerLogic groups(*space, true);
    groups.SetNode(groups.Tree().Locate(kinds));
    EXPECT_FALSE(groups.Action(QStringLiteral("ActionDelete"))->isEnabled());
    groups.SetNode(groups.Tree().Locate(other));
    EXPECT_TRUE(groups.Action(QStringLiteral("ActionDelete"))->isEnabled());
}

TEST_P(CoatingModuleTest, TheListsSetupRegistersOnceRefusesANameTwiceAndKeepsTheDefault) {
    TCoatingListsLogic setup(*space);
    ASSERT_EQ(setup.Entries().size(), 0u);
    logic->Bind();
    // The setup read its entries when it was made, before Bind registered the default list, so it
    // must read them again.
    setup.Refresh();
    ASSERT_EQ(setup.Entries().size(), 1u);
    setup.SetCurrent(0);
    EXPECT_FALSE(setup.ActionDelete()->isEnabled()) << "the default list stays";
    setup.ChooseDefinition = [&](om::Object* preselected) {
        EXPECT_EQ(preselected, list);
        return static_cast<om::Object*>(list);
    };
    setup.Add();
    EXPECT_EQ(setup.Entries().size(), 1u) << "registered already: only focused";
    auto* same = System().create<TPropDef>();
    // The name differs from the default list's in the case of its first letter only, so names are
    // compared without regard to case. It is another definition with another ID, so the refusal
    // comes from the name and not from the check for a list registered already.
    same->setName(QStringLiteral("условия эксплуатации"));
    same->setPropType(1);
    setup.Register(same);
    EXPECT_EQ(setup.Entries().size(), 1u);
    EXPECT_EQ(boxes.Last().Text, u"Свойство с именем \"условия эксплуатации\" уже присутствует в списке!"_qs);
    setup.Register(finish);
    ASSERT_EQ(setup.Entries().size(), 2u);
    // A newly registered list becomes the current one, and so the Delete below works on it without
    // another SetCurrent.
    EXPECT_EQ(setup.Entries()[size_t(setup.Current())]->objectID(), finish->objectID());
    EXPECT_TRUE(setup.ActionDelete()->isEnabled());
    boxes.Answer(idYes);
    setup.Delete();
    EXPECT_EQ(boxes.Last().Text, u"Удалить \"Вид\" из списка?"_qs);
    EXPECT_EQ(setup.Entries().size(), 1u);
    EXPECT_FALSE(finish->isDeleted()) << "the definition stays";
}

TEST_P(CoatingModuleTest, TheWizardsPatternStepWaitsForAPattern) {
    TfrmCoatingWizard host(*space, 0);
    host.SetObjectWizard(std::make_unique<TAbsTreeLeafWizard>(
        host.Wizard(), host.PartOfLabel(), host.NameEdit(), kinds, QStringLiteral("Coating"), false,
        QStringLiteral("Coating"), quint8(wpSummary | wpDescription | wpNameCombo | wpUniqueName),
        QStringLiteral("TfrmCoatingWizard"), *space));
    host.ObjectWizard()->Setup(nullptr);
    ASSERT_NE(host.Coating(), nullptr);
    EXPECT_TRUE(host.PatternNotSetUp()) << "a new kind holds the placeholder";
    Pattern(host.Coating(), {thickness});
    EXPECT_FALSE(host.PatternNotSetUp());
    host.ObjectWizard()->Cancel();

    // Changing only the pattern of an existing kind counts as a change for the close question.
    TfrmCoatingWizard update(*space, 1);
    update.SetObjectWizard(std::make_unique<TAbsTreeLeafWizard>(
        update.Wizard(), update.PartOfLabel(), update.NameEdit(), kinds, QStringLiteral("Coating"), false,
        QStringLiteral("Coating"), quint8(wpSummary | wpDescription | wpNameCombo | wpUniqueName),
        QStringLiteral("TfrmCoatingWizard"), *space));
    update.ObjectWizard()->Setup(zinc);
    // Nothing but the pattern changes between the two sums, so a difference can come only from the
    // pattern being part of the sum.
    const auto before = update.Wizard().ComputeCheckSum();
    Pattern(zinc, {finish});
    EXPECT_NE(update.Wizard().ComputeCheckSum(), before);
    update.ObjectWizard()->Cancel();
}

// The status line names the coating kind as the user typed it: a name that looks like markup shows as written, not
// in bold.
TEST_P(CoatingModuleTest, TheWizardsStatusLineShowsATypedNameAsWritten) {
    const QString name = QStringLiteral("<b>Цинковое</b>");
    QString status;
    Qt::TextFormat format = Qt::AutoText;
    // The runner is called in place of the modal loop, and its return value becomes the dialog's
    // result. Text and format are copied out inside it, since the dialog is not available after
    // ExecuteCoatingWizard has returned.
    TModalRunnerScope runner([&](QDialog& dialog) {
        auto& form = dynamic_cast<TStdWizardForm&>(dialog);
        form.ShowAndStart();
        form.findChild<QComboBox*>(QStringLiteral("edName"))->setEditText(name);
        form.show();
        (void)form.grab();
        status = form.StatusBarText()->text();
        format = form.StatusBarText()->textFormat();
        form.hide();
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(ExecuteCoatingWizard(*space, 0, nullptr, false, kinds), nullptr);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_TRUE(status.endsWith(name)) << status.toStdString();
}

TEST_P(CoatingModuleTest, TheWindowsShowTreesGridsAndLists) {
    Assign(steels, zinc, 2, QStringLiteral("12"));
    Assign(steel, zinc, 5, QStringLiteral("9"));
    objectSpace->UpdateDatabase();
    TfrmMainCoating* window = GetCoatingForm(*space);
    window->Logic().Bind();
    // The start objects are handed over before the window is shown; showing it locates them in
    // both trees, as the checks after it confirm.
    window->Logic().SetStart(steel, zinc, nullptr, nullptr);
    window->resize(1000, 640);
    window->show();
    QApplication::processEvents();
    EXPECT_EQ(window->Logic().Material(), steel);
    EXPECT_EQ(window->Logic().Coating(), zinc);
    EXPECT_EQ(window->Lists()->currentText(), u"Условия эксплуатации"_qs);
    EXPECT_EQ(window->EditStateLabel()->text(), u"Чтение"_qs);
    window->grab().save(QStringLiteral(SUITE_MODULES_SHOT_DIR "/coatings.png"));

    TfrmSetCoating set(*space, steel, zinc, list, CoatingAssemblyOf(steel, zinc));
    set.show();
    QApplication::processEvents();
    EXPECT_EQ(set.Status()->text(), u"Материал: Сталь 20"_qs);
    EXPECT_EQ(set.Grid()->model()->rowCount(), 8);
    set.grab().save(QStringLiteral(SUITE_MODULES_SHOT_DIR "/coating-assignment.png"));
    set.reject();

    TfrmCoatingManager manager(*space, true);
    manager.show();
    manager.Tree()->expandAll();
    QApplication::processEvents();
    manager.grab().save(QStringLiteral(SUITE_MODULES_SHOT_DIR "/coating-kinds.png"));
    manager.reject();
    TfrmCoatingAssignedToObjects assigned(zinc, TCoatingManagerLogic::AssignedObjects(zinc), false);
    assigned.show();
    QApplication::processEvents();
    // Steels and steel: an object is listed for its own assignment, so a material that merely
    // inherits one would not be counted.
    EXPECT_EQ(assigned.List()->count(), 2);
    EXPECT_EQ(assigned.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), nullptr) << "the list only shows";
    assigned.grab().save(QStringLiteral(SUITE_MODULES_SHOT_DIR "/coating-objects.png"));
    TfrmCoatingExtAppSetup setup(*space);
    setup.show();
    QApplication::processEvents();
    EXPECT_EQ(setup.List()->count(), 1);
    setup.grab().save(QStringLiteral(SUITE_MODULES_SHOT_DIR "/coating-lists.png"));

    // The wizard of a kind, shown in update mode, closed at once.
    TModalRunnerScope runner([](QDialog& dialog) {
        dialog.resize(520, 420);
        dialog.show();
        // The pages are enabled once the window has settled.
        auto* tabs = dialog.findChild<QTabBar*>();
        EXPECT_TRUE(tabs &&
                    suite::testing::WaitForEvent(tabs, QEvent::EnabledChange, [&] { return tabs->isEnabled(); }));
        if (tabs) tabs->setCurrentIndex(2);
        QApplication::processEvents();
        dialog.grab().save(QStringLiteral(SUITE_MODULES_SHOT_DIR "/coating-wizard.png"));
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(ExecuteCoatingWizard(*space, 1, zinc, false, kinds), nullptr);
    window->close();
    QApplication::processEvents();
}

// The search bar finds in the active tree, the view toggles are kept, the applicability mark follows the user's
// switch, and while the object space reloads the window holds nothing of the model.
TEST_P(CoatingModuleTest, TheSearchBarTheTogglesAndAReloadLeaveTheWindowInStep) {
    Assign(steel, zinc, 5, QStringLiteral("9"));
    objectSpace->UpdateDatabase();
    TfrmMainCoating* window = GetCoatingForm(*space);
    window->Logic().Bind();
    window->show();
    QApplication::processEvents();
    TCoatingLogic& l = window->Logic();
    auto* box = window->findChild<TlxSearchBoxBarManager*>();
    ASSERT_NE(box, nullptr);
    l.SetActiveTree(0);
    // "сталь 2" fits the material "Сталь 20" but not the group "Стали", so the search has to go
    // past the group to reach it.
    box->GetSearchEdit()->setText(QStringLiteral("сталь 2"));
    EXPECT_TRUE(l.FastFind(box->Controller(), btFirst));
    EXPECT_EQ(l.Material(), steel);
    l.SetActiveTree(1);
    box->GetSearchEdit()->setText(QStringLiteral("цинк"));
    EXPECT_TRUE(l.FastFind(box->Controller(), btFirst)) << "assigned to the material: found with the filter on";
    EXPECT_EQ(l.Coating(), zinc);
    box->GetSearchEdit()->setText(QStringLiteral("никел"));
    EXPECT_FALSE(l.FastFind(box->Controller(), btFirst)) << "not assigned: the filter keeps it out";
    // The search that failed leaves the focused coating alone, so the grid still has its eight
    // rows.
    EXPECT_EQ(l.Items().rowCount(), 8);

    QAction* ability = l.Action(QStringLiteral("ActionAbility"));
    TUserConfig* config = CurrentUserConfig(System());
    ASSERT_NE(config, nullptr);
    const bool before = config->abilityChecked();
    // The setting is changed directly, not through the action, to show that the action follows the
    // user's configuration. The old value is put back afterwards.
    config->setAbilityChecked(!before);  // as another window does
    QApplication::processEvents();
    EXPECT_EQ(ability->isChecked(), !before);
    config->setAbilityChecked(before);
    QApplication::processEvents();

    const QList<QAction*> toggles = window->ViewToggles();
    ASSERT_EQ(toggles.size(), 5);
    toggles[0]->trigger();  // "Панель быстрого поиска"
    toggles[4]->trigger();  // "Информация о покрытии"
    EXPECT_TRUE(window->SearchBar()->isHidden());
    EXPECT_TRUE(window->findChild<QWidget*>(QStringLiteral("pnCoatingInformation"))->isHidden());
    TRegistryXML stored;
    window->SaveSettings(stored);
    // Every toggle is switched on after saving, so LoadSettings has to turn the first and the last
    // one off itself; toggle 1 was on when saved and must stay on.
    for (QAction* toggle : toggles) toggle->setChecked(true);
    window->LoadSettings(stored);
    EXPECT_FALSE(toggles[0]->isChecked());
    EXPECT_TRUE(toggles[1]->isChecked());
    EXPECT_FALSE(toggles[4]->isChecked());
    for (QAction* toggle : toggles) toggle->setChecked(true);

    // Asks for the choosing mode while the window is already open. The call answers with no
    // choice, and SelectMode shows that the open window kept its own mode.
    EXPECT_EQ(ExecuteCoatingModule(*space, nullptr, QString(), true, {}), nullptr) << "the open module is not run again";
    EXPECT_FALSE(l.SelectMode()) << "nor changed";

    // Detached, the logic has to let go of its material, rows and lists, because those objects end
    // with the reload. Attached again it reads the lists anew.
    window->SetAttached(false);
    EXPECT_EQ(l.Items().rowCount(), 0);
    EXPECT_EQ(l.Material(), nullptr);
    EXPECT_TRUE(l.Lists().empty());
    window->SetAttached(true);
    EXPECT_EQ(l.Lists().size(), 1u);
    window->close();
    QApplication::processEvents();
}

// The window goes with the catalog space it was made for, even while it runs: the run then answers no choice
// (what was chosen belonged to the space gone) and the next run makes a new window.
TEST_P(CoatingModuleTest, ACatalogSpaceEndingWhileItsWindowRunsLeavesNoChoice) {
    Assign(steel, zinc, 5, QStringLiteral("9"));
    objectSpace->UpdateDatabase();
    // A space of its own over the same system, so it can end in the middle of the run while the
    // fixture's space and logic live on.
    auto own = std::make_unique<TCatalogSpace>(System(), &objectSpace->Evaluator()->model());
    bool chosen = false;
    TModalRunnerScope runner([&](QDialog& dialog) {
        auto& window = dynamic_cast<TfrmMainCoating&>(dialog);
        window.show();
        QApplication::processEvents();
        TCoatingLogic& l = window.Logic();
        l.SetCoatingNode(l.Coatings().Locate(zinc));
        // Focuses the row that has a member. Item 5 is the one assigned, so this is row 4.
        for (int row = 0; row < l.Items().rowCount(); ++row)
            if (l.Items().MemberAt(row)) l.SetFocusedRow(row);
        l.Choose();
        // The result has to be noted before the space ends. After the reset below, neither window
        // nor l may be touched, since the window goes with its space.
        chosen = l.Result() != nullptr;
        own.reset();
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(ExecuteCoatingModule(*own, steel, QString(), true, {}), nullptr);
    EXPECT_TRUE(chosen) << "a choice was made before the space ended";
    EXPECT_EQ(own, nullptr);
    EXPECT_TRUE(SingleWindowSlot<TfrmMainCoating>().isNull()) << "the window went with its space";
}

// Runs each test above once for every database kind that SqlTestKinds gives, with the kind's name
// in the test's name.
INSTANTIATE_TEST_SUITE_P(Kinds, CoatingModuleTest, sqltest::SqlTestKinds(), sqltest::SqlTestKindName);

}  // namespace
}  // namespace materials::modulestest
