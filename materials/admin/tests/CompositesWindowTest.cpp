// The composite materials window and the component editor over an object space connected to a catalog database of
// the test's own, on SQLite and on PostgreSQL, with the program's component operations installed: the tree of
// composites only, components added (never making a material contain itself) and removed from either grid, the
// actions while the properties have the focus, the content of a component, and what survives a save and a reload.

#include "materials/admin/AdminBinding.h"
#include "materials/admin/CompositeTools.h"
#include "materials/catalog/MainWindowLogic.h"
#include "materials/catalog/core/tests/CatalogDatabaseFixture.h"
#include "materials/controls/SearchBox.h"
#include "materials/forms/ManagedForm.h"
#include "materials/foundation/RegistryXML.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/ModelServices.h"
#include "materials/space/CoreObject.h"
#include "materials/space/ObjectSpace.h"
#include "materials/modules/material/Composites.h"
#include "materials/modules/core/ModuleTools.h"
#include "materials/modules/material/PairProperties.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

namespace materials::admintest {
namespace {

// Runs the logic of the composites window, the component editor and the real widgets against a
// stored catalog, once for each database kind. The fixture connects an object space, builds groups
// and materials, and puts a catalog space and a TCompositesLogic on top of it; the tests then act
// through actions, focus and rows and compare the grids, the model and the tables. Every test
// starts from the same state: the plastic consists of glass and resin, the laminate of nothing.
// The layers depend on each other, so they are built from the object space upwards and released in
// reverse.
const QString kCycle = QStringLiteral("Материал не может прямо или косвенно состоять из самого себя!");

// Owns the three layers as objectSpace, space and logic, each holding on to the one before. The
// raw object pointers belong to the model of objectSpace; they are set once in SetUp and are not
// renewed by a reload.
class CompositesWindowTest : public catalogtest::CatalogDatabaseTest {
protected:
    void SetUp() override {
        CatalogDatabaseTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so without this check the
        // code below would go on without a database.
        if (IsSkipped()) return;
        // The components' changes reach the composite marks through the administration's follow-up list.
        objectSpace = std::make_unique<TObjectSpace>();
        InstallAdminFollowUpLists(objectSpace->Services());
        ASSERT_TRUE(ConnectWithUnits(*objectSpace)) << GetCoreObject().ErrorText().toStdString();
        Bind();
        om::System& s = System();
        composites = CreateTreeElement(s, QStringLiteral("MaterialGroup"), QStringLiteral("Композиты"), nullptr);
        fibreglass = CreateTreeElement(s, QStringLiteral("MaterialGroup"), QStringLiteral("Стеклопластики"), composites);
        others = CreateTreeElement(s, QStringLiteral("MaterialGroup"), QStringLiteral("Прочие"), nullptr);
        plastic = CreateTreeElement(s, QStringLiteral("Material"), QStringLiteral("Стеклопластик"), fibreglass);
        laminate = CreateTreeElement(s, QStringLiteral("Material"), QStringLiteral("Слоистый пластик"), fibreglass);
        glass = CreateTreeElement(s, QStringLiteral("Material"), QStringLiteral("Стекловолокно"), others);
        resin = CreateTreeElement(s, QStringLiteral("Material"), QStringLiteral("Смола"), others);
        // Both components go in under one named edit. With these two links the counts of the later
        // tests begin at 2.
        space->RunEdit(QStringLiteral("components"), [&] {
            ASSERT_TRUE(TryAddCompositeMember(plastic, glass, false));
            ASSERT_TRUE(TryAddCompositeMember(plastic, resin, false));
        });
        // The marks are brought up to date before the save, so they reach the database together
        // with the links; the list is then emptied for the changes made by the test itself.
        GetApplyCompositeList().Apply();
        GetApplyCompositeList().Clear();
        objectSpace->UpdateDatabase();
        // Both ids come from the catalogue text in ConnectWithUnits; a changed id there leaves
        // these pointers null, which the editor tests check first.
        percent = ModelCast<TMeasurementUnit>(objectSpace->MeasurementManager()->FindUnitById(QStringLiteral("PCT")));
        kilogram = ModelCast<TMeasurementUnit>(objectSpace->MeasurementManager()->FindUnitById(QStringLiteral("KG")));
    }
    void TearDown() override {
        // objectSpace is null when the test was skipped, hence the guard. The switch lives in the
        // user's configuration and not in the logic, so it is turned off while the configuration
        // can still be reached.
        if (TUserConfig* config = objectSpace ? CurrentUserConfig(System()) : nullptr) config->setCompositesChecked(false);
        // The order matters: the logic holds a reference to the catalog space, and that one was
        // built from the system and evaluator of the object space.
        logic.reset();
        space.reset();
        objectSpace.reset();
        GetApplyCompositeList().Clear();
    }
    // Builds the two upper layers over the current state of objectSpace, in SetUp and again after
    // a reload. The old logic goes first because assigning a new space destroys the one it refers
    // to. Settings made on the logic by a test, such as edit mode, are lost here.
    void Bind() {
        logic.reset();
        space = std::make_unique<TCatalogSpace>(*objectSpace->GetSystem(), &objectSpace->Evaluator()->model());
        space->SetUndoManager(objectSpace->UndoManager());
        logic = std::make_unique<TCompositesLogic>(*space);
        // Stands in for the editor dialog: it notes which part was to be edited and hands back the
        // last unit unchanged, so no modal window opens.
        logic->EditPart = [this](TCompositePart* part, TMeasurementUnit* last) {
            edited.push_back(part);
            return last;
        };
    }
    // The catalog's own connection, with a units catalogue of a mass unit and the percent.
    bool ConnectWithUnits(TObjectSpace& target) const {
        target.SetConnection(ReadConnectionString(db_->ConnectionString()));
        target.UserAccountName = [] { return QStringLiteral("host\\tester"); };
        target.UnitsCatalogue = [] {
            return QStringLiteral(
                "<MNatureCol><MNature ID=\"MASS\" Name=\"Масса\"><MUnitCol>"
                "<BasicUnit ID=\"KG\" Name=\"Килограмм\" Designation=\"кг\"/></MUnitCol></MNature>"
                "<MNature ID=\"RATIO\" Name=\"Доля\"><MUnitCol><BasicUnit ID=\"ONE\" Name=\"Единица\" Designation=\"\"/>"
                "<DerivedUnit ID=\"PCT\" Name=\"Процент\" Designation=\"%\" FromBasicFactor=\"100\"/>"
                "</MUnitCol></MNature></MNatureCol>");
        };
        return target.Connect();
    }
    om::System& System() { return *objectSpace->GetSystem(); }
    // Reads the catalog again; the material of that name as stored.
    TMaterial* ReloadAndFind(const QString& name) {
        logic.reset();
        space.reset();
        EXPECT_TRUE(objectSpace->Reload());
        Bind();
        const std::vector<om::Object*> found = space->EvaluateList(
            QStringLiteral("Material.allInstances->select(name=varName)"), nullptr,
            {{QStringLiteral("varName"), om::ocl::Value(name)}});
        return found.empty() ? nullptr : ModelCast<TMaterial>(found.front());
    }
    // The node is set first and the focused part second, so a test states both what is shown and
    // which grid the actions work on. The default is the cpSostav grid.
    void Show(om::Object* material, int part = cpSostav) {
        logic->SetNode(logic->Tree().Locate(material));
        logic->SetFocusPart(part);
    }
    QStringList Rows(TCompositeRowsModel& model) {
        QStringList rows;
        for (int row = 0; row < model.rowCount(); ++row) rows << model.index(row, 0).data().toString();
        return rows;
    }
    // The tree collects its changes, so they are applied before the rows are read; otherwise a
    // group just hidden or shown could be missed.
    QStringList RootTexts() {
        QStringList roots;
        TCatalogTreeModel& tree = logic->Tree();
        tree.ApplyPendingChanges();
        for (int row = 0; row < tree.rowCount(); ++row) roots << tree.TextAt(tree.index(row, 0));
        return roots;
    }
    // Reads the model and not a grid, and sorts the names so that comparisons do not depend on the
    // order of the links.
    static QStringList Components(om::Object* material) {
        QStringList names;
        for (TMaterial* member : ModelCast<TMaterial>(material)->compositeMembers()) names << member->name();
        names.sort();
        return names;
    }
    // Counts rows in the database, so the number changes only once an edit has really been saved.
    int Links() { return CatalogDatabaseTest::Rows(QStringLiteral("SELECT COUNT(*) FROM COMPOSITE")); }
    // Finds the link object between a composite and one direct component; the contents partSostav
    // and partRecept hang on this link, not on either material. Returns null when member is not a
    // direct component of owner.
    TComposite* LinkOf(om::Object* owner, om::Object* member) {
        for (TComposite* link : ModelCast<TMaterial>(owner)->compositeMembersComposite())
            if (link->compositeMembers() == member) return link;
        return nullptr;
    }
    std::unique_ptr<TObjectSpace> objectSpace;
    std::unique_ptr<TCatalogSpace> space;
    std::unique_ptr<TCompositesLogic> logic;
    om::Object *composites = nullptr, *fibreglass = nullptr, *others = nullptr;
    om::Object *plastic = nullptr, *laminate = nullptr, *glass = nullptr, *resin = nullptr;
    TMeasurementUnit* percent = nullptr;
    TMeasurementUnit* kilogram = nullptr;
    std::vector<TCompositePart*> edited;
};

// "Показать материалы с учетом композитов": groups without a composite material leave the tree, and so do the
// materials that are no composites; fast find then passes over them.
TEST_P(CompositesWindowTest, CompositesOnlyHidesGroupsAndMaterialsWithoutComposites) {
    logic->FormShow();
    EXPECT_EQ(RootTexts(), (QStringList{"Композиты", "Прочие"}));
    // The selected material stays selected while it is shown, and leaves with its node.
    Show(plastic);
    logic->SetCompositesOnly(true);
    EXPECT_EQ(logic->TreeObject(), plastic);
    // The resin comes first although the glass was added first. Later tests rely on this order:
    // row 0 is the resin and row 1 the glass.
    EXPECT_EQ(Rows(logic->Sostav()), (QStringList{"Смола", "Стекловолокно"}));
    logic->SetCompositesOnly(false);
    // The laminate has no components, so the switch takes its node out of the tree, and the
    // selection and the path must go with it.
    Show(laminate);
    logic->SetCompositesOnly(true);
    EXPECT_EQ(logic->TreeObject(), nullptr);
    EXPECT_EQ(logic->PathText(), QString());
    EXPECT_TRUE(CurrentUserConfig(System())->compositesChecked());
    EXPECT_EQ(RootTexts(), (QStringList{"Композиты"}));
    TCatalogTreeModel& tree = logic->Tree();
    const QModelIndex group = tree.Locate(fibreglass);
    ASSERT_TRUE(group.isValid());
    // Children are loaded on demand, so they are requested before counting. Of the two materials
    // in this group only the plastic remains.
    tree.EnsureChildren(group);
    ASSERT_EQ(tree.rowCount(group), 1);
    EXPECT_EQ(tree.ObjectAt(tree.index(0, 0, group)), plastic);
    EXPECT_FALSE(tree.Locate(laminate).isValid());

    QWidget owner;
    TlxSearchBoxBarManager& box = *MakeModuleSearchBar(&owner, nullptr, nullptr).Box;
    // The resin exists in the catalog, but its group holds no composite and is hidden, so the
    // search must fail and show one box.
    box.GetSearchEdit()->setText(QStringLiteral("смола"));
    EXPECT_FALSE(logic->FastFind(box.Controller(), btFirst));
    EXPECT_EQ(boxes.Shown().size(), 1u) << "nothing found, and said so";
    // The name of the group above also begins with the next search text; with the full hit set,
    // the search is expected to land on the material itself. The lower-case text shows that case
    // does not matter.
    box.Controller().Methods.SetCurrent(lmFullHit);
    box.GetSearchEdit()->setText(QStringLiteral("стеклопластик"));
    EXPECT_TRUE(logic->FastFind(box.Controller(), btFirst));
    EXPECT_EQ(logic->TreeObject(), plastic);
    EXPECT_EQ(Rows(logic->Sostav()), (QStringList{"Смола", "Стекловолокно"}));

    logic->SetCompositesOnly(false);
    EXPECT_EQ(RootTexts(), (QStringList{"Композиты", "Прочие"}));
    // The applicability mark follows the switch set in another window.
    TUserConfig* config = CurrentUserConfig(System());
    // The value is taken as the opposite of the present state, so it is a real change whatever the
    // start. The action follows through the event loop, hence processEvents before the comparison.
    config->setAbilityChecked(!logic->Action(QStringLiteral("ActionAbility"))->isChecked());
    QApplication::processEvents();
    EXPECT_EQ(logic->Action(QStringLiteral("ActionAbility"))->isChecked(), config->abilityChecked());
    config->setAbilityChecked(false);
    QApplication::processEvents();
    box.GetSearchEdit()->setText(QStringLiteral("смола"));
    EXPECT_TRUE(logic->FastFind(box.Controller(), btFirst)) << "shown again";
    EXPECT_EQ(logic->TreeObject(), resin);
    // The other direction of the same link: the resin is selected and the grid lists the composite
    // it belongs to.
    EXPECT_EQ(Rows(logic->MemberOf()), (QStringList{"Стеклопластик"}));
}

// A material that would contain itself, directly or through other composites at any depth, is refused with the
// message and nothing changes; the others are added, saved and focused.
TEST_P(CompositesWindowTest, AMaterialInItsOwnComponentsAtAnyDepthIsRefused) {
    logic->FormShow();
    logic->SetEditMode(true);
    Show(laminate);
    std::vector<om::Object*> offered;
    // Replaces the selection window. It records the object the choice starts from and passes the
    // plastic to the add callback, as if the user had picked it.
    logic->ChooseComponents = [&](om::Object* start, const std::function<void(const std::vector<om::Object*>&)>& add) {
        offered.push_back(start);
        add({plastic});
    };
    ASSERT_TRUE(logic->Action(QStringLiteral("ActionNewComponent"))->isEnabled());
    logic->Action(QStringLiteral("ActionNewComponent"))->trigger();
    EXPECT_EQ(offered, (std::vector<om::Object*>{laminate}));
    EXPECT_EQ(Rows(logic->Sostav()), (QStringList{"Стеклопластик"}));
    EXPECT_EQ(Rows(logic->Recept()), (QStringList{"Стеклопластик"}));
    EXPECT_EQ(logic->ComponentRow(), 0);
    // Two links from the fixture plus laminate to plastic.
    EXPECT_EQ(Links(), 3) << "saved";
    EXPECT_TRUE(boxes.Shown().empty());

    struct TCase {
        om::Object* material;
        om::Object* component;
        const char* what;
    };
    // The laminate now contains the plastic, and the plastic contains the glass and the resin. For
    // glass and laminate the check has to follow laminate, plastic, glass to meet the material
    // again.
    const TCase refused[] = {{glass, glass, "itself"},
                             {glass, plastic, "its composite"},
                             {glass, laminate, "two levels up"},
                             {plastic, laminate, "its own composite"}};
    for (const TCase& c : refused) {
        boxes.Clear();
        Show(c.material);
        const QStringList before = Components(c.material);
        logic->AddComponents({c.component});
        ASSERT_EQ(boxes.Shown().size(), 1u) << c.what;
        EXPECT_EQ(boxes.Last().Text, kCycle) << c.what;
        EXPECT_EQ(Components(c.material), before) << c.what;
    }
    // Four refused attempts leave the table as it was, so a refusal saves nothing either.
    EXPECT_EQ(Links(), 3);
    // A component listed already is not added twice, without a message.
    boxes.Clear();
    Show(plastic);
    logic->AddComponents({glass});
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(Rows(logic->Sostav()), (QStringList{"Смола", "Стекловолокно"}));
}

// "Удалить компонент" in a component grid removes the focused component from the shown material; in the member-of
// grid it removes the shown material from the focused composite. Both ask first with the two names; the row leaves
// every grid at once and the removal survives a reload.
TEST_P(CompositesWindowTest, ARemovedComponentLeavesTheGridsFromEitherSide) {
    logic->FormShow();
    logic->SetEditMode(true);
    Show(plastic);
    logic->SetComponentRow(1);  // "Стекловолокно"
    // The answer has to be set before the action runs, because the question is asked inside
    // trigger. With idNo the row must stay.
    boxes.Answer(idNo);
    logic->Action(QStringLiteral("ActionDeleteComponent"))->trigger();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Last().Text, u"Удалить \"Стекловолокно\"\nиз состава \"Стеклопластик\"?"_qs);
    EXPECT_EQ(Rows(logic->Sostav()), (QStringList{"Смола", "Стекловолокно"}));
    boxes.Answer(idYes);
    logic->Action(QStringLiteral("ActionDeleteComponent"))->trigger();
    EXPECT_EQ(Rows(logic->Sostav()), (QStringList{"Смола"}));
    EXPECT_EQ(Rows(logic->Recept()), (QStringList{"Смола"}));

    Show(resin, cpMemberOf);
    EXPECT_EQ(Rows(logic->MemberOf()), (QStringList{"Стеклопластик"}));
    logic->SetMemberOfRow(0);
    // In the member-of grid the object shown is the composite of the focused row, while the tree
    // still stands on the resin. The question below therefore names the resin as the component and
    // the plastic as the owner.
    EXPECT_EQ(logic->ShownObject(), plastic);
    ASSERT_TRUE(logic->Action(QStringLiteral("ActionDeleteComponent"))->isEnabled());
    EXPECT_FALSE(logic->Action(QStringLiteral("ActionEditComponent"))->isEnabled()) << "no content in this grid";
    boxes.Clear();
    boxes.Answer(idYes);
    logic->Action(QStringLiteral("ActionDeleteComponent"))->trigger();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Last().Text, u"Удалить \"Смола\"\nиз состава \"Стеклопластик\"?"_qs);
    EXPECT_TRUE(Rows(logic->MemberOf()).isEmpty());
    EXPECT_TRUE(Components(plastic).isEmpty());
    // The first removal took the glass link and this one the resin link, so both tables end up
    // empty.
    EXPECT_EQ(Links(), 0);
    EXPECT_EQ(CatalogDatabaseTest::Rows(QStringLiteral("SELECT COUNT(*) FROM COMPOSITEPART")), 0) << "parts go with links";

    TMaterial* again = ReloadAndFind(QStringLiteral("Стеклопластик"));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(Components(again).isEmpty());
}

// The component actions belong to the grids: with the focus on the properties they are all disabled, and the
// properties keep showing the component; in read mode the editing ones are not shown at all.
TEST_P(CompositesWindowTest, FocusOnThePropertiesDisablesTheComponentActions) {
    const char* editing[] = {"ActionNewComponent", "ActionDeleteComponent", "ActionEditComponent"};
    logic->FormShow();
    Show(plastic);
    logic->SetComponentRow(0);
    // In read mode the actions are hidden; after the switch to edit mode below, the test asks for
    // enabled instead, since focus governs that state.
    for (const char* name : editing) EXPECT_FALSE(logic->Action(QString::fromLatin1(name))->isVisible()) << name;
    EXPECT_TRUE(logic->Action(QStringLiteral("ActionInformComponent"))->isEnabled());
    logic->SetEditMode(true);
    for (const char* name : editing) EXPECT_TRUE(logic->Action(QString::fromLatin1(name))->isEnabled()) << name;
    // Row 0 is the resin, and the shown object follows the focused row rather than the plastic
    // selected in the tree.
    EXPECT_EQ(logic->ShownObject(), resin);
    logic->SetFocusPart(cpProperties);
    for (const char* name : editing) EXPECT_FALSE(logic->Action(QString::fromLatin1(name))->isEnabled()) << name;
    for (const char* name : {"ActionInformComponent", "ActionLocateComponent", "ActionInform", "ActionShowInCatalog"})
        EXPECT_FALSE(logic->Action(QString::fromLatin1(name))->isEnabled()) << name;
    EXPECT_EQ(logic->ShownObject(), resin) << "the properties edit what they show";
    // Back in the recept grid the same row is focused; "Изменить" edits its recipe part.
    logic->SetFocusPart(cpRecept);
    logic->Action(QStringLiteral("ActionEditComponent"))->trigger();
    ASSERT_EQ(edited.size(), 1u);
    // A link has two parts, and the focused grid decides which one is edited: the recept grid
    // gives partRecept, although row and component are the same in both grids.
    EXPECT_EQ(edited[0], LinkOf(plastic, resin)->partRecept());
    // "Показать в дереве" selects the component in the tree.
    logic->Action(QStringLiteral("ActionLocateComponent"))->trigger();
    EXPECT_EQ(logic->TreeObject(), resin);
}

// The component editor: 0 and a maximum below the minimum keep OK off, equal ends are accepted, a unit is needed
// unless "Нет данных", which clears the unit and sets the basis to "Без контекста".
TEST_P(CompositesWindowTest, TheComponentEditorRefusesZeroAReversedRangeAndAMissingUnit) {
    ASSERT_NE(percent, nullptr);
    TCompositePart* part = LinkOf(plastic, glass)->partSostav();
    // The editor writes straight into the part, so the whole test runs inside an undo step that
    // RollBack ends further down.
    space->UndoManager()->Start();
    TComponentEditorLogic editor(*space, true, part, nullptr);
    EXPECT_TRUE(editor.Unknown()) << "a new part has no data";
    EXPECT_TRUE(editor.OkEnabled());
    EXPECT_EQ(editor.Caption(), u"Изменение в составе"_qs);
    // With no data OK is enabled whatever the fields hold, so the state has to be left before the
    // cases can say anything.
    editor.SetUnknown(false);
    struct TCase {
        int type;
        const char* low;
        const char* high;
        bool unit;
        bool ok;
    };
    // Type 0 is a single value and type 1 a range. For type 0 the maximum text plays no part in
    // the outcome expected; for type 1 both ends must be above 0 and the maximum not below the
    // minimum.
    const TCase cases[] = {
        {0, "60", "", false, false},   // no unit
        {0, "60", "", true, true},     // a single value
        {0, "0", "", true, false},     // 0
        {0, "0,0", "", true, false},   // 0 too
        {0, "abc", "", true, false},   // no number
        {1, "40", "60", true, true},   // a range
        {1, "40", "40", true, true},   // equal ends
        {1, "40", "30", true, false},  // the maximum below the minimum
        {1, "40", "0", true, false},   // a maximum of 0
        {1, "2.5", "7,5", true, true}, // either separator
    };
    for (const TCase& c : cases) {
        editor.SetUnit(c.unit ? percent : nullptr);
        // The type is set before the texts, because changing to a range fills the maximum from the
        // minimum and would overwrite a text entered earlier.
        editor.SetValueType(c.type);
        editor.SetMinText(QString::fromUtf8(c.low));
        editor.SetMaxText(QString::fromUtf8(c.high));
        EXPECT_EQ(editor.OkEnabled(), c.ok) << c.type << " " << c.low << " " << c.high << " " << c.unit;
    }
    // These are the values of the last case, where 2.5 with a point and 7,5 with a comma are both
    // read as decimals. A case added at the end of the table changes them.
    EXPECT_DOUBLE_EQ(part->vMin(), 2.5);
    EXPECT_DOUBLE_EQ(part->vMax(), 7.5);
    // The range takes the minimum's text into the maximum.
    editor.SetValueType(0);
    editor.SetMinText(QStringLiteral("12"));
    editor.SetValueType(1);
    EXPECT_EQ(editor.MaxText(), u"12"_qs);
    EXPECT_EQ(editor.MinLabel(), u"Мин.значение"_qs);
    editor.SetBasis(TComponentEditorLogic::bsMass);
    EXPECT_TRUE(part->isByMass());
    // A unit and a mass basis are in place at this point, so the checks below show that they are
    // really taken away and not merely absent.
    editor.SetUnknown(true);
    EXPECT_TRUE(editor.OkEnabled());
    EXPECT_EQ(part->measurementUnit(), nullptr);
    EXPECT_EQ(editor.UnitText(), QString());
    EXPECT_EQ(editor.Basis(), TComponentEditorLogic::bsNoContext);
    EXPECT_TRUE(part->isByNone());
    EXPECT_FALSE(part->isByMass());
    EXPECT_EQ(editor.ValueType(), TComponentEditorLogic::vtSingle);
    EXPECT_EQ(editor.MinText(), u"0"_qs);
    EXPECT_EQ(part->format(), u"-"_qs);
    space->UndoManager()->RollBack();
    EXPECT_TRUE(part->isUnknown());
    // Choosing no data had set this basis flag; the untouched part is unknown without it, so
    // rollback restores the earlier state and not just an empty one.
    EXPECT_FALSE(part->isByNone());

    // Viewing: the kind's text as caption, nothing changes.
    TComponentEditorLogic viewer(*space, false, LinkOf(plastic, glass)->partRecept(), nullptr);
    EXPECT_EQ(viewer.Caption(), u"Рецептура"_qs);
    EXPECT_FALSE(viewer.OkEnabled());
    // The viewer was opened with false for editing, so the setter has no effect and the part stays
    // unknown.
    viewer.SetUnknown(false);
    EXPECT_TRUE(viewer.Unknown());
}

// The dialog: OK keeps the content (it survives a reload), Cancel after changes restores the part; the model's
// edit and inform of a part open it, editing and viewing.
TEST_P(CompositesWindowTest, TheComponentEditorKeepsItsContentOnOkAndRestoresOnCancel) {
    ASSERT_NE(percent, nullptr);
    ASSERT_NE(kilogram, nullptr);
    TCompositePart* part = LinkOf(plastic, glass)->partSostav();
    int shown = 0;
    {
        // The runner takes over the modal execution: the lambda gets the dialog, acts as the user
        // and returns its result. It is limited to this block, so the next dialog gets a runner of
        // its own.
        TModalRunnerScope runner([&](QDialog& dialog) {
            auto& editor = dynamic_cast<TfrmComponentEditor&>(dialog);
            ++shown;
            EXPECT_EQ(editor.windowTitle(), u"Изменение в составе"_qs);
            // Qt reports a child widget as visible only while its window is shown, so the button
            // is tested only if the dialog itself is on screen.
            EXPECT_TRUE(editor.OkButton()->isVisible() || !editor.isVisible());
            EXPECT_TRUE(editor.UnknownBox()->isChecked());
            editor.UnknownBox()->click();
            EXPECT_FALSE(editor.OkButton()->isEnabled()) << "no unit yet";
            // Replaces the unit selection. The part has no unit yet, so the kilogram passed to
            // ExecuteComponentEditor is offered as the current one, and percent is chosen instead.
            editor.Logic().SelectUnit = [&](om::Object* current) -> om::Object* {
                EXPECT_EQ(current, kilogram) << "the last unit when the part has none";
                return percent;
            };
            editor.UnitButton()->click();
            EXPECT_EQ(editor.UnitEdit()->text(), u"%"_qs);
            editor.ValueTypes()->button(1)->click();
            editor.MinEdit()->setText(QStringLiteral("55"));
            // Text set from code does not raise the signal for text typed by a user, so the logic
            // is given the value directly.
            editor.Logic().SetMinText(editor.MinEdit()->text());
            editor.Logic().SetMaxText(QStringLiteral("65"));
            editor.Bases()->button(0)->click();
            EXPECT_TRUE(editor.OkButton()->isEnabled());
            editor.OkButton()->click();
            return dialog.result();
        });
        // The editor returns the unit in use after OK, which a caller can pass on as the last unit
        // for the next part.
        EXPECT_EQ(ExecuteComponentEditor(*space, true, part, kilogram), percent);
    }
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(part->format(), u"55 .. 65"_qs);
    EXPECT_TRUE(part->derivedMUnitDesignation().startsWith(u"%"_qs));
    {
        TModalRunnerScope runner([&](QDialog& dialog) {
            auto& editor = dynamic_cast<TfrmComponentEditor&>(dialog);
            EXPECT_EQ(editor.MinEdit()->text(), u"55"_qs);
            editor.UnknownBox()->click();
            EXPECT_EQ(editor.Logic().Unit(), nullptr);
            editor.CancelButton()->click();
            return dialog.result();
        });
        // The box clicked before Cancel had cleared the unit. Getting percent back, though null
        // was passed as the last unit, shows that it comes from the restored part.
        EXPECT_EQ(ExecuteComponentEditor(*space, true, part, nullptr), percent) << "restored";
    }
    EXPECT_EQ(part->format(), u"55 .. 65"_qs);
    EXPECT_TRUE(part->isByMass());

    TMaterial* again = ReloadAndFind(QStringLiteral("Стеклопластик"));
    ASSERT_NE(again, nullptr);
    TCompositePart* stored = nullptr;
    TCompositePart* other = nullptr;
    // The plastic has two links: the glass one gives the edited part, the resin one gives an
    // untouched recipe part for the window checks below.
    for (TComposite* link : again->compositeMembersComposite()) {
        if (link->compositeMembers()->name() == u"Стекловолокно") stored = link->partSostav();
        else other = link->partRecept();
    }
    ASSERT_NE(other, nullptr);
    ASSERT_NE(stored, nullptr);
    EXPECT_DOUBLE_EQ(stored->vMin(), 55);
    EXPECT_DOUBLE_EQ(stored->vMax(), 65);
    EXPECT_TRUE(stored->isRange());
    EXPECT_TRUE(stored->isByMass());
    EXPECT_FALSE(stored->isUnknown());
    ASSERT_NE(stored->measurementUnit(), nullptr);
    EXPECT_EQ(stored->measurementUnit()->designation(), u"%"_qs);

    // The model's windows of a part.
    TExtensionSet modules(space->Extensions());
    InstallModuleWindows(modules);
    std::vector<std::pair<QString, bool>> opened;
    {
        TModalRunnerScope runner([&](QDialog& dialog) {
            auto& editor = dynamic_cast<TfrmComponentEditor&>(dialog);
            opened.emplace_back(editor.windowTitle(), editor.Logic().IsEditMode());
            EXPECT_EQ(editor.CancelButton()->text(), editor.Logic().IsEditMode() ? u"О&тмена"_qs : u"&Закрыть"_qs);
            // Returning Rejected without a click counts as Cancel, so EditObjectByClass must
            // report false.
            return int(QDialog::Rejected);
        });
        EXPECT_FALSE(EditObjectByClass(other));
        InformObjectByClass(stored);
    }
    EXPECT_EQ(opened, (std::vector<std::pair<QString, bool>>{{u"Изменение в рецептуре"_qs, true}, {u"Состав"_qs, false}}));
    EXPECT_EQ(stored->format(), u"55 .. 65"_qs) << "viewing changes nothing";
}

// The window from the main window's hook: the start material located, the grids filled, screenshots of the window
// and of the editor; the view toggles, the two panel sizes and the composites-only mark kept in its settings.
TEST_P(CompositesWindowTest, TheWindowShowsTheStartMaterialAndKeepsItsSettings) {
    TExtensionSet modules(space->Extensions());
    InstallModuleWindows(modules);
    IWindowOpener* opener = space->Extensions().Find<IWindowOpener>(extid::Composites);
    ASSERT_NE(opener, nullptr);
    QStringList navigated;
    // The request carries what the main window would supply: the start object, the jump into the
    // catalog and the check of write access. ShowInCatalog returns true to say that the object was
    // shown, which lets the window close later.
    TOpenRequest request(*space);
    request.Start = plastic;
    request.ShowInCatalog = [&](const QString& location) {
        navigated << location;
        return true;
    };
    request.CheckWriteAccess = [] { return true; };
    opener->Open(request);
    TfrmComposites* window = GetCompositesForm(*space);
    QApplication::processEvents();
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->Logic().TreeObject(), plastic);
    EXPECT_EQ(window->Logic().Tree().ObjectAt(window->TreeView()->currentIndex()), plastic);
    EXPECT_EQ(window->PathLabel()->text(), u"Композиты\\Стеклопластики\\Стеклопластик"_qs);
    EXPECT_EQ(window->Grid(cpSostav)->model()->rowCount(), 2);
    window->Logic().Action(QStringLiteral("ActionEditMode"))->trigger();
    EXPECT_EQ(window->EditStateLabel()->text(), u"Редактирование"_qs);
    // The focus decides what the actions act on.
    window->activateWindow();
    window->Grid(cpSostav)->setFocus();
    window->Grid(cpSostav)->setCurrentIndex(window->Grid(cpSostav)->model()->index(1, 0));
    QApplication::processEvents();
    // A platform may not give the window keyboard focus. The focus checks then do not apply, and
    // the other branch sets the part and row on the logic, so the picture shows the same state
    // either way.
    if (QApplication::focusWidget() == window->Grid(cpSostav)) {
        EXPECT_EQ(window->Logic().FocusPart(), cpSostav);
        EXPECT_EQ(window->Logic().ShownObject(), glass);
        EXPECT_EQ(window->Grid(cpRecept)->currentIndex().row(), 1) << "the two grids keep one row";
        window->PropertyGrid()->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(window->Logic().FocusPart(), cpProperties);
        EXPECT_FALSE(window->Logic().Action(QStringLiteral("ActionDeleteComponent"))->isEnabled());
        window->Grid(cpSostav)->setFocus();
        QApplication::processEvents();
    } else {
        window->Logic().SetFocusPart(cpSostav);
        window->Logic().SetComponentRow(1);
    }
    window->resize(1000, 640);
    QApplication::processEvents();
    window->grab().save(QStringLiteral(SUITE_ADMIN_SHOT_DIR "/composites.png"));
    {
        // The editor's changes are rolled back after the picture.
        objectSpace->UndoManager()->Start();
        TfrmComponentEditor editor(*space, true, LinkOf(plastic, glass)->partSostav(), percent);
        editor.Logic().SetUnknown(false);
        editor.Logic().SetUnit(percent);
        editor.Logic().SetValueType(1);
        editor.Logic().SetMinText(QStringLiteral("40"));
        editor.Logic().SetMaxText(QStringLiteral("60"));
        editor.Logic().SetBasis(TComponentEditorLogic::bsMass);
        editor.show();
        QApplication::processEvents();
        EXPECT_TRUE(editor.OkButton()->isEnabled());
        editor.grab().save(QStringLiteral(SUITE_ADMIN_SHOT_DIR "/component-editor.png"));
        editor.hide();
        objectSpace->UndoManager()->RollBack();
    }

    const QList<QAction*> toggles = window->ViewToggles();
    ASSERT_EQ(toggles.size(), 5);
    // Nothing has been stored in this object, so loading it gives the defaults: all toggles on and
    // the full tree.
    TRegistryXML fresh;
    window->LoadSettings(fresh);
    for (QAction* toggle : toggles) EXPECT_TRUE(toggle->isChecked()) << toggle->objectName().toStdString();
    EXPECT_FALSE(window->Logic().CompositesOnly());
    toggles[4]->trigger();  // "Панель быстрого поиска"
    toggles[2]->trigger();  // "Панель свойств"
    window->Logic().Action(QStringLiteral("ActionCompositesOnly"))->trigger();
    EXPECT_TRUE(CurrentUserConfig(System())->compositesChecked());
    EXPECT_TRUE(window->SearchBar()->isHidden());
    EXPECT_TRUE(window->RightPanel()->isHidden());
    TRegistryXML stored;
    window->SaveSettings(stored);
    // The settings were saved just before, so turning the toggles on again does not alter what
    // stored holds.
    for (QAction* toggle : toggles) toggle->setChecked(true);

    // "Показать в справочнике" from the tree passes the material's location; shown, the window closes.
    window->Logic().SetFocusPart(cpTree);
    window->Logic().Action(QStringLiteral("ActionShowInCatalog"))->trigger();
    // The location is compared with the model's own text for the plastic, the node still selected
    // in the tree.
    EXPECT_EQ(navigated, (QStringList{TextOf(plastic, u"simpleLocation")}));
    QApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
    // Closing left the window object alive, as the visibility check just before shows; it is
    // deleted before a second window is built over the same space.
    delete window;
    window = nullptr;
    // The switch is turned off in the configuration, so that the new window can get it back only
    // from the stored settings.
    CurrentUserConfig(System())->setCompositesChecked(false);

    TfrmComposites again(*space);
    again.show();
    QApplication::processEvents();
    again.LoadSettings(stored);
    EXPECT_FALSE(again.ViewToggles()[4]->isChecked());
    EXPECT_FALSE(again.ViewToggles()[2]->isChecked());
    EXPECT_TRUE(again.ViewToggles()[0]->isChecked());
    EXPECT_TRUE(again.SearchBar()->isHidden());
    EXPECT_TRUE(again.Logic().CompositesOnly());
    EXPECT_TRUE(CurrentUserConfig(System())->compositesChecked());
    // Leaves the toggles and the switch at their defaults before the window closes.
    for (QAction* toggle : again.ViewToggles()) toggle->setChecked(true);
    again.Logic().SetCompositesOnly(false);
    again.close();
}

// Each test of the suite runs once per database kind, with the kind in its name.
INSTANTIATE_TEST_SUITE_P(Kinds, CompositesWindowTest, sqltest::SqlTestKinds(), sqltest::SqlTestKindName);

}  // namespace
}  // namespace materials::admintest
