// The glueability module over an object space connected to a catalog database of the test's own, on SQLite and on
// PostgreSQL: glues of a pair and of its groups' pairs, the excluded ones, duplicates, cancelled additions, the
// joint properties with the clipboard, and what survives a save and a reload.

#include "materials/catalog/core/DemoCatalog.h"
#include "materials/controls/SearchBox.h"
#include "materials/foundation/RegistryXML.h"
#include "materials/catalog/core/tests/CatalogDatabaseFixture.h"
#include "materials/foundation/MessageService.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/services/UndoManager.h"
#include "materials/space/CoreObject.h"
#include "materials/space/ObjectSpace.h"
#include "materials/forms/FormManager.h"
#include "materials/modules/material/GlueModule.h"

#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QListWidget>
#include <QTableView>
#include <QTreeView>

namespace materials::modulestest {
namespace {

// Fixture that fills a fresh catalog with a few groups and materials and stacks a TGlueLogic on a
// TCatalogSpace on a TObjectSpace. Each layer refers to the one below, so they are built bottom up
// and dropped top down. Tests write records with Record, point the two trees with Focus, and
// compare the list from Shown with the row count from Assemblies.
class GlueModuleTest : public catalogtest::CatalogDatabaseTest {
protected:
    void SetUp() override {
        CatalogDatabaseTest::SetUp();
        // A skip raised in the base SetUp returns only from that function, so it has to be checked
        // here before anything connects.
        if (IsSkipped()) return;
        objectSpace = std::make_unique<TObjectSpace>();
        ASSERT_TRUE(Connect(*objectSpace)) << GetCoreObject().ErrorText().toStdString();
        Bind();
        om::System& s = System();
        // The nesting carries the inheritance tests: steel lies under steels under metals, nylon
        // under plastics. A record between steels and plastics therefore reaches the pair steel
        // and nylon, while epoxy and cyan sit in a branch of their own.
        metals = CreateTreeElement(s, QStringLiteral("MaterialGroup"), QStringLiteral("Металлы"), nullptr);
        steels = CreateTreeElement(s, QStringLiteral("MaterialGroup"), QStringLiteral("Стали"), metals);
        plastics = CreateTreeElement(s, QStringLiteral("MaterialGroup"), QStringLiteral("Пластмассы"), nullptr);
        glues = CreateTreeElement(s, QStringLiteral("MaterialGroup"), QStringLiteral("Клеи"), nullptr);
        steel = CreateTreeElement(s, QStringLiteral("Material"), QStringLiteral("Сталь 20"), steels);
        nylon = CreateTreeElement(s, QStringLiteral("Material"), QStringLiteral("Капрон"), plastics);
        epoxy = CreateTreeElement(s, QStringLiteral("Material"), QStringLiteral("Эпоксидный клей"), glues);
        cyan = CreateTreeElement(s, QStringLiteral("Material"), QStringLiteral("Цианакрилат"), glues);
        strength = s.create<TPropDef>();
        strength->setName(QStringLiteral("Прочность"));
        strength->setPropType(2);
        // Saved now because the reload tests look the materials up by name in what comes back from
        // the database.
        objectSpace->UpdateDatabase();
    }
    void TearDown() override {
        // The logic refers to the space and the space to the object space's system, so they go in
        // this order.
        logic.reset();
        space.reset();
        objectSpace.reset();
    }
    void Bind() {
        // The old logic must go before the next line replaces the space it refers to. On the first
        // call both pointers are null and this does nothing.
        logic.reset();
        space = std::make_unique<TCatalogSpace>(*objectSpace->GetSystem(), &objectSpace->Evaluator()->model());
        space->SetUndoManager(objectSpace->UndoManager());
        logic = std::make_unique<TGlueLogic>(*space);
        // Stands in for the source dialog. The flag is read at each call, so a test can switch
        // between accepting and cancelling without installing another callback.
        logic->ShowGlueSource = [this](TAssemblyMember*, bool, bool) { return sourceAccepted; };
    }
    om::System& System() { return *objectSpace->GetSystem(); }
    // A glue record made directly: the two parts, the glue, the area.
    TAssembly* Record(om::Object* left, om::Object* right, om::Object* glue, int area = 0) {
        TAssembly* assembly = nullptr;
        // The lambda captures by reference, so the pointer it sets can be returned once the edit
        // has run. The edit also reaches the database: two calls of Record make Assemblies return
        // 2 without a separate update.
        space->RunEdit(QStringLiteral("glue"), [&] {
            assembly = System().create<TAssembly>();
            assembly->setExtApp(EnsureGluingExtApp(*space));
            for (om::Object* part : {left, right, glue}) {
                auto* member = System().create<TAssemblyMember>();
                member->setAssembly(assembly);
                member->setRefPHO(ModelCast<TPropHavingObject>(part));
                // Status 1 marks the glue and 0 a joined part. The test compares pointers, so
                // passing the same object as part and glue would give two members status 1;
                // callers pass three different objects.
                member->setStatus(part == glue ? 1 : 0);
            }
            // Area 0 gives a usable glue; a record with area 1 is listed as excluded, with "-" in
            // Shown.
            assembly->setAbilityArea(area);
        });
        return assembly;
    }
    // Each element is located in the model of its own side, because a model index is valid only
    // for the model that made it. The argument order decides which tree gets which element.
    void Focus(om::Object* left, om::Object* right) {
        logic->SetNode(0, logic->Tree(0).Locate(left));
        logic->SetNode(1, logic->Tree(1).Locate(right));
    }
    // Turns the glue list into text in its displayed order, so comparisons check sorting as well
    // as content. "^" marks an inherited glue and "-" an excluded one; a glue that is both gets
    // "^-".
    QStringList Shown() {
        QStringList rows;
        for (TAssemblyMember* member : logic->Glues().Members())
            rows << TextOf(member->refPHO(), u"name") + (member->isInherited() ? QStringLiteral("^") : QString()) +
                        (member->isDenied() ? QStringLiteral("-") : QString());
        return rows;
    }
    // Counts rows in the database, not objects in memory, so it shows what has really been stored.
    int Assemblies() { return Rows(QStringLiteral("SELECT COUNT(*) FROM ASSEMBLY")); }

    // Declared from the bottom layer up, so default member destruction also runs from the logic
    // down to the object space.
    std::unique_ptr<TObjectSpace> objectSpace;
    std::unique_ptr<TCatalogSpace> space;
    std::unique_ptr<TGlueLogic> logic;
    // Plain pointers into the object space's system, which owns the objects. A reload frees them,
    // so they must be looked up again before further use.
    om::Object* metals = nullptr;
    om::Object* steels = nullptr;
    om::Object* plastics = nullptr;
    om::Object* glues = nullptr;
    om::Object* steel = nullptr;
    om::Object* nylon = nullptr;
    om::Object* epoxy = nullptr;
    om::Object* cyan = nullptr;
    TPropDef* strength = nullptr;
    bool sourceAccepted = true;
};

// Epoxy reaches the pair from the record of its groups, cyan comes from the pair's own record with
// area 1. The two show actions are toggles, so each trigger flips the state left by the previous
// one.
TEST_P(GlueModuleTest, GroupGluesAreInheritedAndExcludedOnesHiddenUntilAsked) {
    Record(steels, plastics, epoxy);
    Record(steel, nylon, cyan, 1);
    logic->FormShow();
    Focus(steel, nylon);
    EXPECT_EQ(Shown(), (QStringList{"Эпоксидный клей^"})) << "the excluded glue is hidden";
    logic->Action(QStringLiteral("ActionShowDenied"))->trigger();
    EXPECT_EQ(Shown(), (QStringList{"Эпоксидный клей^", "Цианакрилат-"})) << "excluded ones last";
    logic->Action(QStringLiteral("ActionShowInherited"))->trigger();
    EXPECT_EQ(Shown(), (QStringList{"Цианакрилат-"}));
    // Switches inherited glues back on, so that the missing "^" in the next check means an own
    // record and not a filtered list.
    logic->Action(QStringLiteral("ActionShowInherited"))->trigger();
    // Either order of the two trees; the groups' own record is not inherited there.
    Focus(plastics, steels);
    EXPECT_EQ(Shown(), (QStringList{"Эпоксидный клей"}));
    // A pair outside the record's paths lists nothing.
    Focus(steel, epoxy);
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_P(GlueModuleTest, AddedGluesSurviveAReloadCancelledOnesAndDuplicatesLeaveNothing) {
    logic->FormShow();
    Focus(steel, nylon);
    logic->SetEditMode(true);
    // Until the source is accepted and found no duplicate, the new record stays out of the database.
    std::vector<int> whileAsked;
    // Replaces the fixture's callback to note how many records are stored at the moment the source
    // is asked for.
    logic->ShowGlueSource = [&](TAssemblyMember*, bool, bool) {
        whileAsked.push_back(Assemblies());
        return sourceAccepted;
    };
    sourceAccepted = false;
    logic->AddGlues({epoxy});
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_EQ(Assemblies(), 0);
    sourceAccepted = true;
    logic->AddGlues({epoxy});
    EXPECT_EQ(Shown(), (QStringList{"Эпоксидный клей"}));
    EXPECT_EQ(Assemblies(), 1);
    // The same glue again for the pair the other way round: refused, nothing added.
    Focus(nylon, steel);
    // The source is still accepted here, so the refusal comes from the duplicate check and not
    // from a cancelled dialog.
    logic->AddGlues({epoxy});
    EXPECT_EQ(boxes.Last().Text, u"\"Эпоксидный клей\" - ввод невозможен.\nИнформация о склеиваемости уже существует"_qs);
    EXPECT_EQ(Assemblies(), 1);
    EXPECT_EQ(Shown(), (QStringList{"Эпоксидный клей"}));
    // One entry per AddGlues call: 0 for the cancelled one, 0 for the accepted one whose record
    // was not stored yet, and 1 for the duplicate, where only the earlier record counts. The last
    // entry also shows that the source is asked for before the duplicate is refused.
    EXPECT_EQ(whileAsked, (std::vector<int>{0, 0, 1}));

    // The windows' catalog space lets go of the system before the reload frees it.
    logic.reset();
    space.reset();
    ASSERT_TRUE(objectSpace->Reload());
    // Builds a new space and logic over the reloaded system. The new logic has the fixture's
    // callback again and needs its own FormShow.
    Bind();
    const auto named = [this](const QString& name) {
        const std::vector<om::Object*> found = space->EvaluateList(
            QStringLiteral("Material.allInstances->select(name=varName)"), nullptr, {{QStringLiteral("varName"), om::ocl::Value(name)}});
        // Null when no material has the name; the assertion below stops the test before such a
        // pointer reaches Focus.
        return found.empty() ? nullptr : found.front();
    };
    steel = named(QStringLiteral("Сталь 20"));
    nylon = named(QStringLiteral("Капрон"));
    ASSERT_TRUE(steel && nylon);
    logic->FormShow();
    Focus(steel, nylon);
    EXPECT_EQ(Shown(), (QStringList{"Эпоксидный клей"}));
}

// Both records join the same parts with the same glue, but with the parts swapped and with area 0
// against area 1.
TEST_P(GlueModuleTest, ADuplicateOfTheOtherAreaOffersToReplaceTheAreaOfTheExistingRecord) {
    TAssembly* existing = Record(steel, nylon, epoxy, 0);
    TAssembly* other = Record(nylon, steel, epoxy, 1);
    logic->FormShow();
    Focus(steel, nylon);
    // The match ignores the order of the parts and the area, and does not return the record it was
    // asked about.
    EXPECT_EQ(logic->FindDuplicate(other), existing);
    // The answer has to be queued first, because CheckDuplicate puts its question during the call.
    boxes.Answer(idYes);
    // False means the new record is not to be kept. Its area moves to the existing one, from 0 to
    // 1, and the row count drops from 2 to 1.
    EXPECT_FALSE(logic->CheckDuplicate(other));
    EXPECT_EQ(boxes.Last().Text, u"Заменить информацию о склеиваемости\n\"Эпоксидный клей\" ? "_qs);
    EXPECT_EQ(existing->abilityArea(), 1);
    EXPECT_EQ(Assemblies(), 1);
}

TEST_P(GlueModuleTest, AnInheritedGlueCannotBeDeletedAnOwnOneAfterTheQuestion) {
    Record(steels, plastics, epoxy);
    Record(steel, nylon, cyan);
    logic->FormShow();
    logic->SetEditMode(true);
    Focus(steel, nylon);
    // An assertion because the indexes below rely on this order: 0 is the pair's own glue, 1 the
    // inherited one.
    ASSERT_EQ(Shown(), (QStringList{"Цианакрилат", "Эпоксидный клей^"}));
    logic->SetFocusedGlue(1);
    EXPECT_FALSE(logic->Action(QStringLiteral("ActionDeleteGlue"))->isEnabled());
    // Called directly, past the disabled action, to check that the method itself refuses an
    // inherited glue.
    logic->DeleteGlue();
    EXPECT_EQ(Assemblies(), 2);
    logic->SetFocusedGlue(0);
    EXPECT_TRUE(logic->Action(QStringLiteral("ActionDeleteGlue"))->isEnabled());
    boxes.Answer(idYes);
    logic->DeleteGlue();
    EXPECT_EQ(boxes.Last().Text, u"Удалить информацию о склеиваемости\n\"Цианакрилат\" ?"_qs);
    // Only the pair's own record is gone; the inherited line stays because its record belongs to
    // the groups.
    EXPECT_EQ(Shown(), (QStringList{"Эпоксидный клей^"}));
    EXPECT_EQ(Assemblies(), 1);
}

TEST_P(GlueModuleTest, PastedJointValuesOverwriteTheValueOfTheSameDefinition) {
    TAssembly* first = Record(steel, nylon, epoxy);
    TAssembly* second = Record(steel, nylon, cyan);
    TPropValue* source = nullptr;
    // Gives both records a value of the same definition with different text, and keeps the first
    // record's value to check later that the clipboard did not take it away.
    space->RunEdit(QStringLiteral("values"), [&] {
        for (TAssembly* assembly : {first, second}) {
            auto* value = System().create<TPropValue>();
            value->setPropDef(strength);
            value->setPropHavingObject(assembly);
            value->setFormatType(4);
            value->setTextValue(assembly == first ? QStringLiteral("новое") : QStringLiteral("старое"));
            if (assembly == first) source = value;
        }
    });
    logic->FormShow();
    Focus(steel, nylon);
    // The list is sorted by name, not by creation: cyan, recorded second, is at 0 and epoxy at 1.
    // So index 1 below copies the new text and index 0 receives it in place of the old one.
    ASSERT_EQ(Shown(), (QStringList{"Цианакрилат", "Эпоксидный клей"}));
    logic->SetFocusedGlue(1);
    logic->SetSelectedProperties({0});
    logic->CopyProperties();
    EXPECT_FALSE(logic->Action(QStringLiteral("ActionPaste"))->isEnabled()) << "outside edit mode";
    logic->SetEditMode(true);
    logic->SetFocusedGlue(0);
    logic->PasteClipboard();
    // A paste that added instead of overwriting would give two rows here and three in the table
    // below, which should still hold one value per record.
    ASSERT_EQ(logic->Properties().rowCount(), 1);
    EXPECT_EQ(logic->Properties().ValueAt(0)->format(), u"новое"_qs);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM PROPVALUE")), 2);
    logic->RemoveFromClipboard({0});
    // Taking an entry off the clipboard must not delete the value it was copied from.
    EXPECT_FALSE(source->isDeleted());
}

TEST_P(GlueModuleTest, TheWindowsShowTheTreesTheGluesAndTheSource) {
    Record(steels, plastics, epoxy);
    TAssembly* own = Record(steel, nylon, cyan);
    TfrmMainGlue* window = ShowGlueModule(*space, steel, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(window->Logic().Element(0), steel);
    window->Tree(1)->setCurrentIndex(window->Logic().Tree(1).Locate(nylon));
    QApplication::processEvents();
    // The inherited epoxy and the pair's own cyan.
    EXPECT_EQ(window->GlueGrid()->model()->rowCount(), 2);
    // Each tree's path panel follows its element through the model, also when the element is renamed.
    auto* path = window->findChild<QLabel*>(QStringLiteral("PathPanel1"));
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->text(), TextOf(nylon, u"path"));
    // Kept because the label and the model agreeing after the rename would prove nothing if
    // neither had changed.
    const QString before = path->text();
    // Renames the object directly, not through the window, so the label can only learn of it from
    // the model.
    nylon->set(u"name", om::Value(QStringLiteral("Полиамид 6")));
    QApplication::processEvents();
    EXPECT_EQ(path->text(), TextOf(nylon, u"path"));
    EXPECT_NE(path->text(), before);
    window->resize(1000, 660);
    QApplication::processEvents();
    window->grab().save(QStringLiteral(SUITE_MODULES_SHOT_DIR "/glue-module.png"));
    TAssemblyMember* glue = nullptr;
    // The dialog is opened on the glue's member, which Record marked with status 1.
    for (TAssemblyMember* member : own->members())
        if (member->status() == 1) glue = member;
    // A read-only source dialog cannot change the area.
    TfrmGlueMembers readOnly(*space, glue, false, false, nullptr);
    readOnly.show();
    QApplication::processEvents();
    // The record has three members, but the glue is not listed among the parts.
    EXPECT_EQ(readOnly.Parts()->count(), 2);
    EXPECT_FALSE(readOnly.Areas()->button(1)->isEnabled());
    readOnly.grab().save(QStringLiteral(SUITE_MODULES_SHOT_DIR "/glue-source.png"));
    window->close();
    QApplication::processEvents();
    // Closing does not free the window. It must be deleted here, before TearDown drops the space
    // its logic works on.
    delete window;
}

TEST_P(GlueModuleTest, InsAndDelBelongToThePaneThatHasTheFocus) {
    TfrmMainGlue* window = ShowGlueModule(*space, steel, nullptr);
    QApplication::processEvents();
    // No key may be held window-wide by two actions, or Qt triggers neither.
    QStringList windowKeys;
    // Shortcuts limited to a pane are left out on purpose, since the same key may serve both grids
    // without a clash.
    for (QAction* action : window->actions())
        if (!action->shortcut().isEmpty() && action->shortcutContext() == Qt::WindowShortcut)
            windowKeys << action->shortcut().toString(QKeySequence::PortableText);
    EXPECT_FALSE(windowKeys.contains(u"Ins"_qs));
    EXPECT_FALSE(windowKeys.contains(u"Del"_qs));
    // The call returns how many repeated entries it removed, so 0 means no two actions share a
    // window-wide key.
    EXPECT_EQ(windowKeys.removeDuplicates(), 0) << windowKeys.join(u' ').toStdString();
    // Both conditions are needed: the action must be added to the pane, and its context must limit
    // the key to the pane and its children. That is how Ins and Del can mean a glue in one grid
    // and a property in the other.
    const auto owns = [](QWidget* pane, const char* name, QAction* action) {
        EXPECT_TRUE(pane->actions().contains(action)) << name;
        EXPECT_EQ(action->shortcutContext(), Qt::WidgetWithChildrenShortcut) << name;
    };
    for (const char* name : {"ActionAddGlue", "ActionDeleteGlue"})
        owns(window->GlueGrid(), name, window->Logic().Action(QString::fromLatin1(name)));
    for (const char* name : {"ActionAdd", "ActionDelete", "ActionCopy", "ActionPaste"})
        owns(window->PropertyGrid(), name, window->Logic().Action(QString::fromLatin1(name)));
    window->close();
    QApplication::processEvents();
    delete window;
}

TEST_P(GlueModuleTest, TheSearchListsThePairsOfAGlueAndPositionsTheTreesOnOne) {
    Record(steels, plastics, epoxy);
    Record(steel, nylon, epoxy);
    Record(steel, nylon, cyan);
    logic->FormShow();
    TGlueSearchLogic search(*logic, epoxy);
    // Three records exist, but the one with cyan does not belong to this glue.
    ASSERT_EQ(search.Pairs().size(), 2u);
    EXPECT_EQ(TGlueSearchLogic::PartOf(search.Pairs()[0], 0), steels) << "by the first part's name";
    EXPECT_EQ(TGlueSearchLogic::PartOf(search.Pairs()[1], 1), nylon);
    logic->Action(QStringLiteral("ActionShowInherited"))->trigger();  // the groups' record of the same glue aside
    search.SetFocused(1, 1);
    // The search works on the fixture's own logic, so selecting a pair moves that logic's two
    // trees.
    search.Action(QStringLiteral("ActionSelect"))->trigger();
    EXPECT_EQ(logic->Element(0), steel);
    EXPECT_EQ(logic->Element(1), nylon);
    EXPECT_EQ(Shown(), (QStringList{"Цианакрилат", "Эпоксидный клей"}));
    // While the properties grid has the focus the pair actions wait.
    search.SetPropertiesFocused(true);
    EXPECT_FALSE(search.Action(QStringLiteral("ActionSelect"))->isEnabled());
    // A material that glues nothing.
    search.SetGlue(steel);
    EXPECT_TRUE(search.Pairs().empty());
    EXPECT_FALSE(search.Action(QStringLiteral("ActionInform"))->isEnabled());
    TfrmSearchAssembly window(*logic, epoxy);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.Pairs()->model()->rowCount(), 2);
    window.grab().save(QStringLiteral(SUITE_MODULES_SHOT_DIR "/glue-search.png"));
}

// The fast-search bar finds materials in the active tree; the four view toggles are kept beside the window's
// placement and hide their panels.
TEST_P(GlueModuleTest, TheSearchBarFindsInTheActiveTreeAndTheViewTogglesAreKept) {
    TfrmMainGlue* window = ShowGlueModule(*space, nullptr, nullptr);
    QApplication::processEvents();
    TlxSearchBoxBarManager* box = window->SearchBox();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(window->SearchBar()->isHidden());
    // The active tree decides where a search lands; the other tree must keep its element, as
    // checked after the second search.
    window->Logic().SetActiveTree(0);
    // Part of the name in lower case is enough to find the capitalised material.
    box->GetSearchEdit()->setText(QStringLiteral("эпокс"));
    EXPECT_TRUE(box->EditKeyDown(Qt::Key_Return, Qt::NoModifier));
    EXPECT_EQ(window->Logic().Element(0), epoxy);
    EXPECT_EQ(window->Logic().Tree(0).ObjectAt(window->Tree(0)->currentIndex()), epoxy);
    window->Logic().SetActiveTree(1);
    box->GetSearchEdit()->setText(QStringLiteral("капрон"));
    EXPECT_TRUE(window->Logic().FastFind(box->Controller(), btFirst));
    EXPECT_EQ(window->Logic().Element(1), nylon);
    EXPECT_EQ(window->Logic().Element(0), epoxy);

    const QList<QAction*> toggles = window->ViewToggles();
    ASSERT_EQ(toggles.size(), 4);
    // With nothing stored, loading must leave all four toggles on, which also gives the triggers
    // below a known start.
    TRegistryXML fresh;
    window->LoadSettings(fresh);
    for (QAction* toggle : toggles) EXPECT_TRUE(toggle->isChecked()) << toggle->objectName().toStdString();
    toggles[0]->trigger();  // "Панель быстрого поиска"
    toggles[3]->trigger();  // "Строки выбранных объектов"
    TRegistryXML stored;
    window->SaveSettings(stored);
    // Switched back on only after saving, so the unchecked toggles in the second window have to
    // come from the stored settings.
    for (QAction* toggle : toggles) toggle->setChecked(true);
    window->close();
    QApplication::processEvents();
    delete window;

    TfrmMainGlue again(*space);
    again.show();
    QApplication::processEvents();
    again.LoadSettings(stored);
    EXPECT_FALSE(again.ViewToggles()[0]->isChecked());
    EXPECT_TRUE(again.ViewToggles()[1]->isChecked());
    EXPECT_TRUE(again.ViewToggles()[2]->isChecked());
    EXPECT_FALSE(again.ViewToggles()[3]->isChecked());
    // Asks for the hidden flag itself, which tells a panel switched off from one that is merely
    // inside a window not on screen.
    EXPECT_TRUE(again.SearchBar()->isHidden());
    EXPECT_FALSE(again.findChild<QWidget*>(QStringLiteral("StatusBar"))->isHidden());
    for (QAction* toggle : again.ViewToggles()) toggle->setChecked(true);
    again.close();
}

// The applicability mark follows the user's switch set in another window; while the object space reloads the window
// holds nothing of the model, and afterwards it lists the pair's glues again.
TEST_P(GlueModuleTest, TheApplicabilityMarkFollowsTheSwitchAndAReloadLeavesNothingBehind) {
    Record(steel, nylon, epoxy);
    // The record must be in the database, because the reload below builds the objects anew from
    // there.
    objectSpace->UpdateDatabase();
    TfrmMainGlue* window = ShowGlueModule(*space, steel, nullptr);
    QApplication::processEvents();
    QAction* ability = window->Logic().Action(QStringLiteral("ActionAbility"));
    TUserConfig* config = CurrentUserConfig(System());
    ASSERT_NE(config, nullptr);
    const bool before = config->abilityChecked();
    // Flipped and later set back, so the mark is checked in both directions and the user's setting
    // ends as it was found.
    config->setAbilityChecked(!before);  // as another window does
    QApplication::processEvents();
    EXPECT_EQ(ability->isChecked(), !before);
    config->setAbilityChecked(before);
    QApplication::processEvents();
    EXPECT_EQ(ability->isChecked(), before);
    window->Tree(0)->setCurrentIndex(window->Logic().Tree(0).Locate(steel));
    window->Tree(1)->setCurrentIndex(window->Logic().Tree(1).Locate(nylon));
    QApplication::processEvents();
    ASSERT_EQ(window->GlueGrid()->model()->rowCount(), 1);
    // The order matters from here: the window lets go of the model, the space detaches, the reload
    // frees the old system, the space is bound to the new one and given the undo manager, and only
    // then is the window attached again. The space object stays the same throughout because the
    // window keeps using it.
    window->SetAttached(false);
    EXPECT_EQ(window->GlueGrid()->model()->rowCount(), 0);
    EXPECT_EQ(window->Logic().Element(1), nullptr);
    space->Detach();
    ASSERT_TRUE(objectSpace->Reload());
    space->Rebind(*objectSpace->GetSystem(), &objectSpace->Evaluator()->model());
    space->SetUndoManager(objectSpace->UndoManager());
    window->SetAttached(true);
    QApplication::processEvents();
    // The fixture's steel and nylon pointers belong to the freed system, so both materials are
    // looked up by name.
    const auto named = [this](const QString& name) {
        const std::vector<om::Object*> found = space->EvaluateList(
            QStringLiteral("Material.allInstances->select(name=varName)"), nullptr, {{QStringLiteral("varName"), om::ocl::Value(name)}});
        return found.empty() ? nullptr : found.front();
    };
    window->Tree(0)->setCurrentIndex(window->Logic().Tree(0).Locate(named(QStringLiteral("Сталь 20"))));
    window->Tree(1)->setCurrentIndex(window->Logic().Tree(1).Locate(named(QStringLiteral("Капрон"))));
    QApplication::processEvents();
    EXPECT_EQ(window->GlueGrid()->model()->rowCount(), 1);
    window->close();
    QApplication::processEvents();
    delete window;
}

// While the window is open the main window takes no input. "Показать в справочнике" of the active tree, of the
// focused glue and of the search of glued pairs hand their object to the main window; when the catalog showed it the
// window closes and the main window takes input again, otherwise the window stays.
TEST_P(GlueModuleTest, TheMainWindowWaitsWhileTheWindowIsOpenAndShowingInTheCatalogClosesIt) {
    Record(steel, nylon, cyan);
    QWidget client;
    GetFormManager().SetClient(&client);
    // Declared after the client widget and so destroyed before it: the form manager forgets the
    // widget while it still exists, also when an assertion leaves the test early.
    struct Reset {
        ~Reset() { GetFormManager().SetClient(nullptr); }
    } reset;
    QStringList navigated;
    bool shown = false;
    // Records each location handed over and answers with the current value of the flag, so one
    // callback plays both a catalog that shows the object and one that does not.
    const auto callback = [&](const QString& location) {
        navigated << location;
        return shown;
    };
    const auto at = [](om::Object* object) { return TextOf(object, u"simpleLocation"); };
    TfrmMainGlue* window = ShowGlueModule(*space, steel, callback);
    QApplication::processEvents();
    ASSERT_TRUE(window->isVisible());
    EXPECT_FALSE(client.isEnabled());
    window->Tree(1)->setCurrentIndex(window->Logic().Tree(1).Locate(nylon));
    window->Logic().SetActiveTree(1);
    window->Logic().SetFocusedGlue(0);
    QApplication::processEvents();
    ASSERT_NE(window->Logic().FocusedGlue(), nullptr);
    ASSERT_EQ(window->Logic().FocusedGlue()->refPHO(), ModelCast<TPropHavingObject>(cyan));
    // One way to reach the catalog: a label for failure messages, the steps to run, and the object
    // whose location must arrive.
    struct Road {
        const char* name;
        std::function<void()> run;
        om::Object* object;
    };
    // Kept outside the lambda so the search logic outlives the action it triggers. It refers to
    // the window's logic and is therefore released before the window is deleted.
    std::unique_ptr<TGlueSearchLogic> search;
    const std::vector<Road> roads = {
        {"tree", [&] { window->Logic().Action(QStringLiteral("ActionShowInCatalog"))->trigger(); }, nylon},
        {"glue", [&] { window->Logic().Action(QStringLiteral("ActionGlueShowInCatalog"))->trigger(); }, cyan},
        {"search of glued pairs",
         [&] {
             search = std::make_unique<TGlueSearchLogic>(window->Logic(), cyan);
             // Cyan glues a single pair, and its first part is steel, the object expected for this
             // road.
             search->SetFocused(0, 0);
             search->Action(QStringLiteral("ActionShowInCatalog"))->trigger();
         },
         steel},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        // Each road ends with the window closed, so from the second one on it is shown again, and
        // the right tree, the active tree and the focused glue are set anew. The same window
        // object is reused. The first road skips this.
        if (!window->isVisible()) {
            ShowGlueModule(*space, steel, callback);
            window->Tree(1)->setCurrentIndex(window->Logic().Tree(1).Locate(nylon));
            window->Logic().SetActiveTree(1);
            window->Logic().SetFocusedGlue(0);
            QApplication::processEvents();
        }
        navigated.clear();
        shown = false;
        road.run();
        QApplication::processEvents();
        // The catalog did not show the object: one location arrived, the window stays open and the
        // main window remains blocked.
        EXPECT_EQ(navigated, QStringList{at(road.object)});
        EXPECT_TRUE(window->isVisible()) << "not shown in the catalog";
        EXPECT_FALSE(client.isEnabled());
        shown = true;
        road.run();
        QApplication::processEvents();
        // Two entries, because the list is cleared once per road and not between the refused and
        // the accepted run.
        EXPECT_EQ(navigated, (QStringList{at(road.object), at(road.object)}));
        EXPECT_FALSE(window->isVisible());
        EXPECT_TRUE(client.isEnabled());
    }
    search.reset();
    delete window;
}

// Runs every test of the suite once for each database kind, with the kind in the test's name.
INSTANTIATE_TEST_SUITE_P(Kinds, GlueModuleTest, sqltest::SqlTestKinds(), sqltest::SqlTestKindName);

}  // namespace
}  // namespace materials::modulestest
