// The pair-properties module over an object space connected to a catalog database of the test's own, on SQLite
// and on PostgreSQL: the property groups, the values of a pair and of its groups' pairs, adding, deleting, the
// clipboard, the edit mode, and what survives a save and a reload.

#include "materials/catalog/MainWindow.h"
#include "materials/catalog/core/DemoCatalog.h"
#include "materials/modules/material/Composites.h"
#include "materials/controls/SearchBox.h"
#include "materials/foundation/RegistryXML.h"
#include "materials/catalog/core/tests/CatalogDatabaseFixture.h"
#include "materials/catalog/core/tests/ValueDialogStandIn.h"
#include "materials/forms/CommonUtils.h"
#include "materials/forms/FormManager.h"
#include "materials/foundation/MessageService.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/services/UndoManager.h"
#include "materials/space/CoreObject.h"
#include "materials/space/ObjectSpace.h"
#include "materials/modules/material/PairProperties.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QToolBar>
#include <QLabel>
#include <QListWidget>
#include <QTableView>
#include <QTreeView>

namespace materials::modulestest {
namespace {

// Fixture for testing the logic against a small saved catalog: a property group with two
// definitions, and a tree in which the steel lies in a subgroup of the metals while the brass lies
// directly under the metals. Tests create pairs and values straight in the model or through the
// logic, focus an element in each of the two trees, and compare the visible rows as text. Row
// counts are taken with SQL, so they speak for the database and not for the objects in memory.
class PairPropertiesTest : public catalogtest::CatalogDatabaseTest {
protected:
    void SetUp() override {
        CatalogDatabaseTest::SetUp();
        // A GoogleTest skip ends only the function that raised it. Without this return the set-up
        // would go on to connect although the base has already skipped the test.
        if (IsSkipped()) return;
        objectSpace = std::make_unique<TObjectSpace>();
        ASSERT_TRUE(Connect(*objectSpace)) << GetCoreObject().ErrorText().toStdString();
        Bind();
        om::System& s = System();
        joints = s.create<TPropDefGroup>();
        joints->setName(QStringLiteral("Склейка"));
        // The tests rely on how the two names sort: "Зазор" comes before "Прочность", so a gap
        // value stands in row 0 whenever both are shown.
        strength = Prop(QStringLiteral("Прочность"));
        gap = Prop(QStringLiteral("Зазор"));
        metals = CreateTreeElement(s, QStringLiteral("MaterialGroup"), QStringLiteral("Металлы"), nullptr);
        // This extra level makes inheritance testable: a value kept for the pair of this group and
        // the brass has to appear, marked as inherited, for the pair of the steel and the brass.
        steels = CreateTreeElement(s, QStringLiteral("MaterialGroup"), QStringLiteral("Стали"), metals);
        steel = CreateTreeElement(s, QStringLiteral("Material"), QStringLiteral("Сталь 20"), steels);
        brass = CreateTreeElement(s, QStringLiteral("Material"), QStringLiteral("Латунь Л63"), metals);
        // The catalog is saved before a test starts, so a later reload can read these elements
        // again.
        objectSpace->UpdateDatabase();
        editorCalls = 0;
        // The value dialog stands in: it makes a value of the next definition on the holder, or is cancelled.
        values = std::make_unique<TExtensionSet>(objectSpace->Extensions());
        values->Add<catalogtest::TValueDialogStandIn>([this](const TValueDialog& dialog) -> TPropValue* {
            TCatalogSpace& on = dialog.Space;
            const int mode = dialog.Mode;
            TPropValue* value = dialog.Value;
            om::Object* holder = dialog.Holder;
            // Counted before the cancel check, so a cancelled dialog counts as a call too.
            ++editorCalls;
            if (!nextDefinition) return nullptr;
            // Outside mode 0 the value passed in is kept and only its text changes; in mode 0 it
            // is replaced by a new one. The variable is captured by reference and returned after
            // RunEdit, so the edit has to have run by then.
            TPropValue* made = value;
            on.RunEdit(QStringLiteral("value"), [&] {
                if (mode == 0) {
                    made = on.System().create<TPropValue>();
                    made->setPropDef(nextDefinition);
                    made->setPropHavingObject(ModelCast<TPropHavingObject>(holder));
                    made->setFormatType(4);
                }
                made->setTextValue(nextText);
            });
            return made;
        });
    }
    // Users go before what they use: the logic was built on the catalog space, and the space on
    // the object space's system and evaluator. Resetting an empty pointer does nothing, so this
    // also holds after a skipped set-up.
    void TearDown() override {
        logic.reset();
        space.reset();
        values.reset();
        objectSpace.reset();
    }
    // Builds the catalog space and the logic anew on the current system. It serves the set-up and
    // also the time after a reload, when the earlier system is gone.
    void Bind() {
        // The old logic refers to the old space, which the next assignment destroys, so it has to
        // go first.
        logic.reset();
        space = std::make_unique<TCatalogSpace>(*objectSpace->GetSystem(), &objectSpace->Evaluator()->model());
        space->SetUndoManager(objectSpace->UndoManager());
        logic = std::make_unique<TPairPropertiesLogic>(*space);
    }
    om::System& System() { return *objectSpace->GetSystem(); }
    TPropDef* Prop(const QString& name) {
        auto* prop = System().create<TPropDef>();
        prop->setName(name);
        prop->setCode(name);
        prop->setPropType(2);
        prop->setPartOf(joints);
        return prop;
    }
    // Registers the group through a setup logic that may make changes, then reads the application
    // back from the group's own link. The result is null if the link is empty, which is why one
    // test asserts it.
    TExtApp* Register() {
        TExtAppSetupLogic setup(*space, true);
        setup.Register(joints);
        return ModelCast<TExtApp>(joints->get(u"extApp").toObject());
    }
    // Makes the value directly in the model, past the dialog and the logic. Callers save
    // afterwards and focus the pair later, so the logic meets the value as existing data.
    TPropValue* Text(TAssembly* pair, TPropDef* prop, const QString& text) {
        auto* value = System().create<TPropValue>();
        value->setPropDef(prop);
        value->setPropHavingObject(pair);
        value->setFormatType(4);
        value->setTextValue(text);
        return value;
    }
    // The sides are set one after the other, so for a moment the logic stands on the new left
    // element with the previous right one. Tests that watch for clean-up on moving away depend on
    // such steps.
    void Focus(om::Object* left, om::Object* right) {
        logic->SetNode(0, logic->Tree(0).Locate(left));
        logic->SetNode(1, logic->Tree(1).Locate(right));
    }
    // Renders each visible value as "name=text", in the order the logic gives, with "^" added when
    // the tag is 999, the mark of an inherited value. An inherited gap reads "Зазор=групп^", an
    // own strength "Прочность=свой".
    QStringList Shown() {
        QStringList rows;
        for (TPropValue* value : logic->Values().Values())
            rows << value->propDef()->name() + u'=' + value->format() + (value->tag == 999 ? QStringLiteral("^") : QString());
        return rows;
    }
    // Counts saved pairs, with or without values, so an empty pair left behind shows up here.
    int Pairs() { return Rows(QStringLiteral("SELECT COUNT(*) FROM ASSEMBLY")); }

    // Members are destroyed in reverse order of declaration, so the logic goes before the space
    // and the object space goes last. Keep that order when adding members.
    std::unique_ptr<TObjectSpace> objectSpace;
    std::unique_ptr<TCatalogSpace> space;
    std::unique_ptr<TExtensionSet> values;
    std::unique_ptr<TPairPropertiesLogic> logic;
    // These pointers are not owned here: the objects belong to the object space's system. After a
    // reload they must be looked up again before use.
    TPropDefGroup* joints = nullptr;
    TPropDef* strength = nullptr;
    TPropDef* gap = nullptr;
    om::Object* metals = nullptr;
    om::Object* steels = nullptr;
    om::Object* steel = nullptr;
    om::Object* brass = nullptr;
    TPropDef* nextDefinition = nullptr;
    QString nextText;
    int editorCalls = 0;
};

TEST_P(PairPropertiesTest, WithoutARegisteredGroupTheComboIsEmptyAndAddingDisabled) {
    logic->FormShow();
    Focus(steel, brass);
    logic->SetEditMode(true);
    EXPECT_TRUE(logic->Applications().empty());
    // Edit mode makes the action visible, but with no registered group there is nothing to add to,
    // so it stays disabled. The two states are checked apart for that reason.
    EXPECT_FALSE(logic->Action(QStringLiteral("ActionAdd"))->isEnabled());
    EXPECT_TRUE(logic->Action(QStringLiteral("ActionAdd"))->isVisible());
    // Registered, the group is chosen and adding is possible; registering it again changes nothing.
    TExtApp* app = Register();
    ASSERT_TRUE(app);
    TExtAppSetupLogic setup(*space, true);
    EXPECT_EQ(setup.Entries().size(), 1u);
    // The second registration returns 0, and the count below shows that no second row was written.
    EXPECT_EQ(setup.Register(joints), 0);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM EXTAPP WHERE OPTIONS=1")), 1);
    // The logic was shown before the group was registered. After this call it lists the group and
    // has chosen it.
    logic->Setup();
    ASSERT_EQ(logic->Applications().size(), 1u);
    EXPECT_EQ(logic->CurrentApplication(), app);
    EXPECT_EQ(logic->ApplicationText(0), u"Склейка"_qs);
    EXPECT_TRUE(logic->Action(QStringLiteral("ActionAdd"))->isEnabled());
    // A setup that may not change anything offers neither adding nor deleting.
    TExtAppSetupLogic readOnly(*space, false);
    EXPECT_FALSE(readOnly.ActionAdd()->isEnabled());
    EXPECT_FALSE(readOnly.ActionDelete()->isEnabled());
}

// Three pairs are set up so that each focus below must pick out its own values: one of two
// materials, one of a material and a group, and one of a material with itself.
TEST_P(PairPropertiesTest, OwnAndInheritedValuesAndAMaterialPairedWithItself) {
    TExtApp* app = Register();
    Text(FindOrCreateExtAppAssembly(app, ModelCast<TPropHavingObject>(steel), ModelCast<TPropHavingObject>(brass), true),
         strength, QStringLiteral("свой"));
    // Stored with the brass first and the group second, the reverse of how it is focused later. It
    // must be found all the same, so the order of the sides may not matter.
    Text(FindOrCreateExtAppAssembly(app, ModelCast<TPropHavingObject>(brass), ModelCast<TPropHavingObject>(steels), true),
         gap, QStringLiteral("групп"));
    Text(FindOrCreateExtAppAssembly(app, ModelCast<TPropHavingObject>(steel), ModelCast<TPropHavingObject>(steel), true),
         gap, QStringLiteral("сам с собой"));
    objectSpace->UpdateDatabase();
    logic->FormShow();
    Focus(steel, brass);
    // Sorted by name, not by creation: the inherited gap comes first although the own strength was
    // made before it. The value of the steel paired with itself must not appear.
    EXPECT_EQ(Shown(), (QStringList{"Зазор=групп^", "Прочность=свой"}));
    logic->Action(QStringLiteral("ActionShowInherited"))->trigger();
    EXPECT_EQ(Shown(), (QStringList{"Прочность=свой"}));
    // The second trigger switches inherited values on again, so the checks below run with them
    // allowed and the missing "^" there is no effect of the filter.
    logic->Action(QStringLiteral("ActionShowInherited"))->trigger();
    // The group focused: its pair's values are its own.
    Focus(steels, brass);
    EXPECT_EQ(Shown(), (QStringList{"Зазор=групп"}));
    Focus(steel, steel);
    EXPECT_EQ(Shown(), (QStringList{"Зазор=сам с собой"}));
    EXPECT_EQ(logic->PathText(0), TextOf(steel, u"path"));
}

TEST_P(PairPropertiesTest, AddingCancelledLeavesNoPairAddedValuesSurviveAReload) {
    Register();
    logic->FormShow();
    Focus(steel, brass);
    logic->SetEditMode(true);
    nextDefinition = nullptr;
    logic->AddProperty();
    EXPECT_EQ(editorCalls, 1);
    // Cancelling must leave no trace, either as the logic's current pair or as a row in the table.
    EXPECT_EQ(logic->CurrentPair(), nullptr);
    EXPECT_EQ(Pairs(), 0);
    nextDefinition = strength;
    // The apostrophe is the SQL string delimiter, so this text shows that a value passes through
    // saving and loading unchanged.
    nextText = QStringLiteral("O'Brien 5");
    logic->AddProperty();
    EXPECT_EQ(Shown(), (QStringList{"Прочность=O'Brien 5"}));
    EXPECT_EQ(Pairs(), 1);
    // The windows' catalog space lets go of the system before the reload frees it.
    logic.reset();
    space.reset();
    ASSERT_TRUE(objectSpace->Reload());
    Bind();
    // What the reload read again.
    const auto named = [this](const QString& name) {
        const std::vector<om::Object*> found = space->EvaluateList(
            QStringLiteral("Material.allInstances->select(name=varName)"), nullptr, {{QStringLiteral("varName"), om::ocl::Value(name)}});
        return found.empty() ? nullptr : found.front();
    };
    // The old pointers belonged to the freed system. Only these two are renewed because the rest
    // of the test uses no other element.
    steel = named(QStringLiteral("Сталь 20"));
    brass = named(QStringLiteral("Латунь Л63"));
    ASSERT_TRUE(steel && brass);
    logic->FormShow();
    Focus(steel, brass);
    EXPECT_EQ(Shown(), (QStringList{"Прочность=O'Brien 5"}));
    Focus(brass, steel);
    EXPECT_EQ(Shown(), (QStringList{"Прочность=O'Brien 5"})) << "either order";
}

TEST_P(PairPropertiesTest, DeletingTheLastOwnValueDeletesThePairInheritedValuesStay) {
    TExtApp* app = Register();
    Text(FindOrCreateExtAppAssembly(app, ModelCast<TPropHavingObject>(steel), ModelCast<TPropHavingObject>(brass), true),
         strength, QStringLiteral("свой"));
    Text(FindOrCreateExtAppAssembly(app, ModelCast<TPropHavingObject>(steels), ModelCast<TPropHavingObject>(brass), true),
         gap, QStringLiteral("групп"));
    objectSpace->UpdateDatabase();
    logic->FormShow();
    Focus(steel, brass);
    logic->SetEditMode(true);
    // Both rows selected: the inherited one (first by name) is skipped, the own one goes with its pair.
    logic->SetSelectedRows({0, 1});
    EXPECT_FALSE(logic->Action(QStringLiteral("ActionDelete"))->isEnabled()) << "the first selected row is inherited";
    // The first row of the selection decides whether deleting is offered. With the own value first
    // the action is enabled, although the inherited row is still selected as well.
    logic->SetSelectedRows({1, 0});
    ASSERT_TRUE(logic->Action(QStringLiteral("ActionDelete"))->isEnabled());
    // The answer is set beforehand because the question is asked, and has to be answered, inside
    // the next call.
    boxes.Answer(idYes);
    logic->DeleteProperties();
    EXPECT_EQ(boxes.Last().Text, u"Удалить значения выбранных свойств?"_qs);
    EXPECT_EQ(Shown(), (QStringList{"Зазор=групп^"}));
    EXPECT_EQ(logic->CurrentPair(), nullptr);
    // Two pairs and two values were made. One of each is gone, so the group's pair and its value
    // remain.
    EXPECT_EQ(Pairs(), 1);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM PROPVALUE")), 1);
}

TEST_P(PairPropertiesTest, WithoutWriteAccessTheEditModeStaysOff) {
    Register();
    logic->CheckWriteAccess = [] { return false; };
    logic->FormShow();
    Focus(steel, brass);
    logic->Action(QStringLiteral("ActionEditMode"))->trigger();
    EXPECT_FALSE(logic->IsEditMode());
    // Triggering a checkable action flips its mark by itself, so after a refusal the mark has to
    // be put back to match the mode.
    EXPECT_FALSE(logic->Action(QStringLiteral("ActionEditMode"))->isChecked());
    EXPECT_FALSE(logic->Action(QStringLiteral("ActionAdd"))->isVisible());
    EXPECT_EQ(logic->EditStateText(), u"Чтение"_qs);
    // Replaced on the same open logic: the probe is asked again at the next attempt, and the
    // earlier refusal is not remembered.
    logic->CheckWriteAccess = [] { return true; };
    logic->Action(QStringLiteral("ActionEditMode"))->trigger();
    EXPECT_TRUE(logic->IsEditMode());
    EXPECT_EQ(logic->EditStateText(), u"Редактирование"_qs);
}

TEST_P(PairPropertiesTest, BrowsingAnEmptyPairInReadModeLeavesItInTheCatalog) {
    TExtApp* app = Register();
    // A pair without any value, saved as it is. It is the kind of pair that edit mode removes and
    // read mode must leave alone.
    FindOrCreateExtAppAssembly(app, ModelCast<TPropHavingObject>(steel), ModelCast<TPropHavingObject>(brass), true);
    objectSpace->UpdateDatabase();
    ASSERT_EQ(Pairs(), 1);
    logic->CheckWriteAccess = [] { return false; };
    logic->FormShow();
    Focus(steel, brass);
    // Moving to another pair and closing are both moments at which an empty pair could be removed,
    // so both happen before the count.
    Focus(steel, steel);
    logic->FormClose();
    EXPECT_EQ(Pairs(), 1) << "a user without write rights changes nothing";
    // In edit mode the empty pair goes when the user moves on.
    logic->CheckWriteAccess = [] { return true; };
    logic->FormShow();
    Focus(steel, brass);
    // Edit mode is switched on while the empty pair is in focus, so the following move away from
    // it happens in edit mode.
    logic->SetEditMode(true);
    Focus(steel, steel);
    logic->FormClose();
    EXPECT_EQ(Pairs(), 0);
}

TEST_P(PairPropertiesTest, AfterARebuildNoRowIsCurrentAndTheRowKeysWaitForOne) {
    TExtApp* app = Register();
    Text(FindOrCreateExtAppAssembly(app, ModelCast<TPropHavingObject>(steel), ModelCast<TPropHavingObject>(brass), true),
         strength, QStringLiteral("свой"));
    objectSpace->UpdateDatabase();
    logic->FormShow();
    logic->SetEditMode(true);
    Focus(steel, brass);
    ASSERT_EQ(Shown(), (QStringList{"Прочность=свой"}));
    // The grid was reset and shows no current row: Del and Ctrl+C must not act on a hidden one.
    EXPECT_FALSE(logic->Action(QStringLiteral("ActionDelete"))->isEnabled());
    EXPECT_FALSE(logic->Action(QStringLiteral("ActionCopy"))->isEnabled());
    // Called directly, past the disabled action, so the method itself must do nothing without a
    // current row. The unchanged count shows that it did.
    logic->DeleteProperties();
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM PROPVALUE")), 1);
    logic->SetFocusedRow(0);
    EXPECT_TRUE(logic->Action(QStringLiteral("ActionDelete"))->isEnabled());
    EXPECT_TRUE(logic->Action(QStringLiteral("ActionCopy"))->isEnabled());
    // A row the logic chooses itself is made current in the grid as well.
    std::vector<int> told;
    logic->OnFocusRow = [&told](int row) { told.push_back(row); };
    // The gap sorts before the strength, so the new value lands in row 0 and pushes the existing
    // one to row 1. The grid must therefore be told 0, and told once.
    nextDefinition = gap;
    nextText = QStringLiteral("0,1");
    logic->AddProperty();
    ASSERT_EQ(Shown(), (QStringList{"Зазор=0,1", "Прочность=свой"}));
    EXPECT_EQ(told, (std::vector<int>{0}));
    EXPECT_TRUE(logic->Action(QStringLiteral("ActionEdit"))->isEnabled());
}

TEST_P(PairPropertiesTest, PastingOverwritesTheValueOfTheSameDefinitionAndRemovingAnEntryKeepsTheValue) {
    TExtApp* app = Register();
    TPropValue* source =
        Text(FindOrCreateExtAppAssembly(app, ModelCast<TPropHavingObject>(steel), ModelCast<TPropHavingObject>(brass), true),
             strength, QStringLiteral("новое"));
    // The target pair already holds the same definition. Pasting has to replace this text and
    // leave one row, not add a second.
    Text(FindOrCreateExtAppAssembly(app, ModelCast<TPropHavingObject>(steel), ModelCast<TPropHavingObject>(steel), true),
         strength, QStringLiteral("старое"));
    objectSpace->UpdateDatabase();
    logic->FormShow();
    logic->SetEditMode(true);
    Focus(steel, brass);
    logic->SetSelectedRows({0});
    logic->CopyProperties();
    EXPECT_EQ(logic->ClipboardValues().rowCount(), 1);
    Focus(steel, steel);
    logic->PasteClipboard();
    EXPECT_EQ(Shown(), (QStringList{"Прочность=новое"}));
    // Pasted into a pair that did not exist: it is made.
    Focus(brass, brass);
    EXPECT_EQ(logic->CurrentPair(), nullptr);
    logic->PasteClipboard();
    EXPECT_EQ(Shown(), (QStringList{"Прочность=новое"}));
    // Two pairs were made by the test and one by the paste into the brass paired with itself,
    // which gives three.
    EXPECT_EQ(Pairs(), 3);
    logic->RemoveFromClipboard({0});
    EXPECT_EQ(logic->ClipboardValues().rowCount(), 0);
    EXPECT_FALSE(source->isDeleted());
    // The source, the overwritten value and the newly pasted one make three; taking the entry off
    // the clipboard deleted none of them.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM PROPVALUE")), 3);
}

TEST_P(PairPropertiesTest, TheWindowShowsBothTreesTheGroupAndTheValues) {
    TExtApp* app = Register();
    Text(FindOrCreateExtAppAssembly(app, ModelCast<TPropHavingObject>(steel), ModelCast<TPropHavingObject>(brass), true),
         strength, QStringLiteral("12 МПа"));
    Text(FindOrCreateExtAppAssembly(app, ModelCast<TPropHavingObject>(steels), ModelCast<TPropHavingObject>(brass), true),
         gap, QStringLiteral("0,1 мм"));
    objectSpace->UpdateDatabase();
    TfrmMainPairProperties* window = ShowPairPropertiesAt(*space, steel, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(window->Applications()->currentText(), u"Склейка"_qs);
    // One start object is given, and both trees open on it.
    EXPECT_EQ(window->Logic().Element(0), steel);
    EXPECT_EQ(window->Logic().Element(1), steel);
    // Chosen in the tree view as a user would do it, so the path from view to logic to grid is
    // covered too.
    window->Tree(1)->setCurrentIndex(window->Logic().Tree(1).Locate(brass));
    QApplication::processEvents();
    // One own strength and one gap inherited from the steels' pair.
    EXPECT_EQ(window->Grid()->model()->rowCount(), 2);
    EXPECT_EQ(window->EditStateLabel()->text(), u"Чтение"_qs);
    EXPECT_FALSE(window->Logic().Action(QStringLiteral("ActionShowInCatalog"))->isEnabled()) << "no callback";
    window->resize(980, 640);
    QApplication::processEvents();
    // The pictures are saved for viewing only; no check depends on them.
    window->grab().save(QStringLiteral(SUITE_MODULES_SHOT_DIR "/pair-properties.png"));
    TfrmExtAppSetup setup(*space, true);
    setup.show();
    QApplication::processEvents();
    EXPECT_EQ(setup.List()->count(), 1);
    setup.grab().save(QStringLiteral(SUITE_MODULES_SHOT_DIR "/pair-properties-setup.png"));
    window->Logic().SetSelectedRows({0, 1});
    window->Logic().SetEditMode(true);
    window->Logic().CopyProperties();
    window->Clipboard()->show();
    QApplication::processEvents();
    window->Clipboard()->grab().save(QStringLiteral(SUITE_MODULES_SHOT_DIR "/pair-properties-clipboard.png"));
    window->Clipboard()->hide();
    window->close();
    QApplication::processEvents();
    // Closing leaves the window object alive here. It is deleted before the fixture resets the
    // catalog space it works on.
    delete window;
}

// The fast-search bar finds materials in the active tree by the chosen method, says so when nothing matches, and
// gives Escape back to the tree; the four view toggles are kept beside the window's placement (all on when none is
// kept).
TEST_P(PairPropertiesTest, TheSearchBarFindsInTheActiveTreeAndTheViewTogglesAreKept) {
    TfrmMainPairProperties* window = ShowPairProperties(*space, nullptr, false, nullptr);
    QApplication::processEvents();
    TlxSearchBoxBarManager* box = window->SearchBox();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(window->SearchBar()->isHidden());
    EXPECT_EQ(box->Controller().Methods.Current(), lmContain);
    window->Logic().SetActiveTree(1);
    // Typed in lower case, while the material is called "Латунь Л63": the search must ignore case.
    box->GetSearchEdit()->setText(QStringLiteral("латунь"));
    EXPECT_TRUE(box->EditKeyDown(Qt::Key_Return, Qt::NoModifier));
    EXPECT_EQ(window->Logic().Element(1), brass);
    EXPECT_EQ(window->Logic().Tree(1).ObjectAt(window->Tree(1)->currentIndex()), brass);
    EXPECT_NE(window->Logic().Element(0), brass) << "the other tree stays where it was";
    box->Controller().Methods.SetCurrent(lmBeginFrom);
    // "ь 20" occurs inside "Сталь 20" but not at its start, so the search by beginning fails where
    // a search by containing would match.
    box->GetSearchEdit()->setText(QStringLiteral("ь 20"));
    EXPECT_FALSE(window->Logic().FastFind(box->Controller(), btFirst));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    // A failed search reports once and leaves the selection where it was.
    EXPECT_EQ(window->Logic().Element(1), brass);

    const QList<QAction*> toggles = window->ViewToggles();
    ASSERT_EQ(toggles.size(), 4);
    TRegistryXML fresh;
    window->LoadSettings(fresh);
    for (QAction* toggle : toggles) EXPECT_TRUE(toggle->isChecked()) << toggle->objectName().toStdString();
    toggles[0]->trigger();  // "Панель быстрого поиска"
    toggles[2]->trigger();  // "Строка состояния"
    EXPECT_TRUE(window->SearchBar()->isHidden());
    TRegistryXML stored;
    window->SaveSettings(stored);
    // Switched on again after saving, so the toggles found off in the second window can only have
    // come from the stored settings.
    for (QAction* toggle : toggles) toggle->setChecked(true);
    window->close();
    QApplication::processEvents();
    delete window;

    TfrmMainPairProperties again(*space);
    again.show();
    QApplication::processEvents();
    again.LoadSettings(stored);
    EXPECT_FALSE(again.ViewToggles()[0]->isChecked());
    EXPECT_TRUE(again.ViewToggles()[1]->isChecked());
    EXPECT_FALSE(again.ViewToggles()[2]->isChecked());
    // The bars themselves are checked as well as the toggles, since loading has to apply the
    // settings and not just set the marks.
    EXPECT_TRUE(again.SearchBar()->isHidden());
    EXPECT_TRUE(again.findChild<QWidget*>(QStringLiteral("StatusBar"))->isHidden());
    for (QAction* toggle : again.ViewToggles()) toggle->setChecked(true);
    again.close();
}

// The applicability mark follows the user's switch set in another window; while the object space reloads the window
// holds nothing of the model (values, clipboard, trees), and afterwards it reads the new model and follows its switch.
TEST_P(PairPropertiesTest, TheApplicabilityMarkFollowsTheSwitchAndAReloadLeavesNothingBehind) {
    TExtApp* app = Register();
    Text(FindOrCreateExtAppAssembly(app, ModelCast<TPropHavingObject>(steel), ModelCast<TPropHavingObject>(brass), true),
         strength, QStringLiteral("12 МПа"));
    objectSpace->UpdateDatabase();
    TfrmMainPairProperties* window = ShowPairPropertiesAt(*space, steel, nullptr);
    QApplication::processEvents();
    QAction* ability = window->Logic().Action(QStringLiteral("ActionAbility"));
    TUserConfig* config = CurrentUserConfig(System());
    ASSERT_NE(config, nullptr);
    // The initial state is read, not assumed, so the test compares against it and its opposite.
    const bool before = config->abilityChecked();
    EXPECT_EQ(ability->isChecked(), before);
    config->setAbilityChecked(!before);  // as another window does
    QApplication::processEvents();
    EXPECT_EQ(ability->isChecked(), !before);
    config->setAbilityChecked(before);
    QApplication::processEvents();
    EXPECT_EQ(ability->isChecked(), before);

    // (Hidden by the switch, the elements left the trees.)
    window->Tree(0)->setCurrentIndex(window->Logic().Tree(0).Locate(steel));
    window->Tree(1)->setCurrentIndex(window->Logic().Tree(1).Locate(brass));
    QApplication::processEvents();
    ASSERT_EQ(window->Grid()->model()->rowCount(), 1);
    window->Logic().SetEditMode(true);
    window->Logic().SetSelectedRows({0});
    window->Logic().CopyProperties();
    ASSERT_EQ(window->Logic().ClipboardValues().rowCount(), 1);
    // The order matters: the window lets go of the model first, then the space detaches, and only
    // then does the object space reload. Coming back runs the other way, with the space bound to
    // the new system before the window is attached.
    window->SetAttached(false);
    EXPECT_EQ(window->Grid()->model()->rowCount(), 0);
    EXPECT_EQ(window->Logic().ClipboardValues().rowCount(), 0);
    EXPECT_EQ(window->Logic().Element(0), nullptr);
    EXPECT_EQ(window->Logic().Tree(0).rowCount(), 0);
    space->Detach();
    ASSERT_TRUE(objectSpace->Reload());
    space->Rebind(*objectSpace->GetSystem(), &objectSpace->Evaluator()->model());
    space->SetUndoManager(objectSpace->UndoManager());
    window->SetAttached(true);
    QApplication::processEvents();
    EXPECT_EQ(window->Applications()->count(), 1);
    const auto named = [this](const QString& name) {
        const std::vector<om::Object*> found = space->EvaluateList(
            QStringLiteral("Material.allInstances->select(name=varName)"), nullptr, {{QStringLiteral("varName"), om::ocl::Value(name)}});
        return found.empty() ? nullptr : found.front();
    };
    // The fixture's pointers belong to the model before the reload, so both materials are looked
    // up by name in the new one.
    window->Tree(0)->setCurrentIndex(window->Logic().Tree(0).Locate(named(QStringLiteral("Сталь 20"))));
    window->Tree(1)->setCurrentIndex(window->Logic().Tree(1).Locate(named(QStringLiteral("Латунь Л63"))));
    QApplication::processEvents();
    EXPECT_EQ(window->Grid()->model()->rowCount(), 1);
    // The configuration object also belonged to the old model and has to be fetched again.
    config = CurrentUserConfig(System());
    ASSERT_NE(config, nullptr);
    // Set to the opposite of the mark now shown, so the two can agree afterwards only if the
    // window follows the new object.
    config->setAbilityChecked(!ability->isChecked());
    QApplication::processEvents();
    EXPECT_EQ(ability->isChecked(), config->abilityChecked());
    window->close();
    QApplication::processEvents();
    delete window;
}

// A start object the trees do not show is told with the reasons the main window gives (here the applicability mode).
TEST_P(PairPropertiesTest, AStartObjectTheTreesDoNotShowIsToldWithItsReason) {
    TUserConfig* config = CurrentUserConfig(System());
    ASSERT_NE(config, nullptr);
    // Switched on before the window opens. The brass is not marked as applicable, so the trees
    // leave it out and the start object cannot be found.
    config->setAbilityChecked(true);
    ASSERT_FALSE(brass->get(u"abilited").toBool());
    TfrmMainPairProperties* window = ShowPairPropertiesAt(*space, brass, nullptr);
    QApplication::processEvents();
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_TRUE(boxes.Last().Text.contains(QStringLiteral("Не удается найти объект"))) << boxes.Last().Text.toStdString();
    EXPECT_TRUE(boxes.Last().Text.contains(QStringLiteral("\"Показать материалы с учетом применяемости\"")))
        << boxes.Last().Text.toStdString();
    window->close();
    QApplication::processEvents();
    delete window;
    config->setAbilityChecked(false);
}

// While the window is open the main window takes no input. "Показать в справочнике" hands the active tree's element
// to the main window; when the catalog could not show it the window stays, when it did the window closes and the
// main window takes input again.
TEST_P(PairPropertiesTest, TheMainWindowWaitsWhileTheWindowIsOpenAndShowingInTheCatalogClosesIt) {
    QWidget client;
    GetFormManager().SetClient(&client);
    // Takes the client out of the form manager even when a failed assertion leaves the test early.
    // It is declared after the widget and so runs before the widget is destroyed.
    struct Reset {
        ~Reset() { GetFormManager().SetClient(nullptr); }
    } reset;
    QStringList navigated;
    // The callback captures this by reference, so changing it between two triggers turns a refused
    // showing into a successful one.
    bool shown = false;
    TfrmMainPairProperties* window = ShowPairPropertiesAt(*space, steel, [&](const QString& location) {
        navigated << location;
        return shown;
    });
    QApplication::processEvents();
    ASSERT_TRUE(window->isVisible());
    EXPECT_FALSE(client.isEnabled());
    window->Tree(1)->setCurrentIndex(window->Logic().Tree(1).Locate(brass));
    // The left tree is on the steel and the right one on the brass, so the location handed over
    // shows which tree counted as active.
    window->Logic().SetActiveTree(1);
    QApplication::processEvents();
    QAction* show = window->Logic().Action(QStringLiteral("ActionShowInCatalog"));
    ASSERT_TRUE(show->isEnabled());
    show->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(window->isVisible()) << "not shown in the catalog";
    EXPECT_FALSE(client.isEnabled());
    shown = true;
    show->trigger();
    QApplication::processEvents();
    const QString brassAt = TextOf(brass, u"simpleLocation");
    // Both attempts pass the same location, the refused one included.
    EXPECT_EQ(navigated, (QStringList{brassAt, brassAt}));
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(client.isEnabled());
    delete window;
}

// The module windows opened from the main window in edit mode say "Редактирование", as the main window does: they
// open in its mode (after its write probe), and a window closed meanwhile opens in the mode the main window has then.
TEST_P(PairPropertiesTest, ModuleWindowsOpenInTheMainWindowsEditMode) {
    Register();
    values.reset();  // the value dialog's stand-in makes no property frame for a main window
    TdmCommonUtils commonUtils;  // the common pictures exist before the main window, as at start-up
    std::unique_ptr<TfrmClient> main(CreateCatalogMainWindow(objectSpace.get()));
    TExtensionSet modules(objectSpace->Extensions());
    InstallModuleWindows(modules);
    main->show();
    // This local name hides the fixture's member of the same name; below it means the main
    // window's logic.
    TMainWindowLogic& logic = main->Logic();
    int probes = 0;
    // Grants access each time and counts the calls, since the incremented number is above zero.
    logic.CheckWriteAccess = [&probes] { return ++probes > 0; };
    logic.SetEditMode(true);
    ASSERT_EQ(main->StatusText(1), QStringLiteral("Редактирование"));
    // The mode's panel of the status bar.
    const auto stateOf = [](QWidget* window) {
        for (const char* name : {"EditState", "lbEditState"})
            if (auto* state = window->findChild<QLabel*>(QString::fromLatin1(name))) return state->text();
        return QStringLiteral("(no state)");
    };
    for (const char* command : {"ActionPairProperties", "ActionComposites"}) {
        QAction* open = logic.Action(QString::fromLatin1(command));
        ASSERT_NE(open, nullptr) << command;
        ASSERT_TRUE(open->isEnabled()) << command;
        // Taken anew for each window because the main window's own switch to edit mode has already
        // raised the count. Only an increase is required, not an exact number.
        const int before = probes;
        open->trigger();
        QApplication::processEvents();
        QWidget* window = QString::fromLatin1(command) == QStringLiteral("ActionPairProperties")
                              ? static_cast<QWidget*>(GetPairPropertiesForm(main->Space()))
                              : static_cast<QWidget*>(GetCompositesForm(main->Space()));
        ASSERT_TRUE(window->isVisible()) << command;
        EXPECT_EQ(stateOf(window), QStringLiteral("Редактирование")) << command;
        EXPECT_GT(probes, before) << "the main window's write probe is asked: " << command;
        window->close();
        QApplication::processEvents();
    }
    // The main window left edit mode while the windows were closed: they open in read mode.
    logic.SetEditMode(false);
    logic.Action(QStringLiteral("ActionPairProperties"))->trigger();
    QApplication::processEvents();
    TfrmMainPairProperties* pairs = GetPairPropertiesForm(main->Space());
    EXPECT_EQ(stateOf(pairs), QStringLiteral("Чтение"));
    EXPECT_FALSE(pairs->Logic().IsEditMode());
    pairs->close();
    QApplication::processEvents();
    // The main window goes before the form manager is reset, and both go before the fixture
    // releases the object space.
    main.reset();
    GetFormManager().Reset();
}

// Runs each test of the suite once per database kind, with the kind in the test's name. A new
// TEST_P on this fixture is included without further registration.
INSTANTIATE_TEST_SUITE_P(Kinds, PairPropertiesTest, sqltest::SqlTestKinds(), sqltest::SqlTestKindName);

}  // namespace
}  // namespace materials::modulestest
