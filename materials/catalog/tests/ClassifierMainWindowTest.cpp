// The main window's external-classifier tab (hidden in the program, made visible here): the classifier grid bound
// to ActionList1, the prototype row, the mapped and unmapped views, the filters and the routine's limits.

#include "materials/catalog/classifier/ClassifierEditors.h"
#include "materials/model/tests/ServiceStandIns.h"
#include "materials/catalog/classifier/ClassifierEditorsView.h"
#include "materials/catalog/MainWindowLogic.h"
#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/forms/ManagedForm.h"
#include "materials/foundation/MessageService.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/ModelServices.h"
#include "materials/services/UndoManager.h"

#include <QPushButton>
#include <QTableWidget>

namespace materials::catalogtest {
namespace {

// One routine with one filter, and a root node with two leaves, of which only the first is mapped
// to a material and carries a property. The tests compare how the window treats these two leaves.
class ClassifierMainWindowTest : public CatalogFixture {
protected:
    ClassifierMainWindowTest() {
        undo.SetSystemHandle(system.get());
        space->SetUndoManager(&undo);
        InstallClassifierWindows(windows);
        om::Object* config = system->create(u"UserConfig");
        config->set(u"isCurrent", true);
        dispatcher = system->create(u"ClassificationDispatcher");
        library = system->create(u"ClassificationLibrary");
        library->set(u"dllHandle", qint32(1));
        routine = system->create(u"ClassificationRoutine");
        routine->set(u"code", QStringLiteral("DEM"));
        // The options decide what may be done with classifier objects; a later test adds a bit to
        // this same value.
        routine->set(u"options", qint32(0x4000));
        routine->set(u"classificationLibrary", library);
        filter = system->create(u"ClassificationFilter");
        filter->set(u"name", QStringLiteral("Только материалы"));
        filter->set(u"classificationRoutine", routine);
        root = system->create(u"ClassificationNode");
        root->set(u"name", QStringLiteral("Материалы"));
        leaf = system->create(u"ClassificationLeaf");
        leaf->set(u"designation", QStringLiteral("Сталь 20"));
        leaf->set(u"extClassID", QStringLiteral("MATERIAL"));
        leaf->set(u"partOfM", root);
        unmapped = system->create(u"ClassificationLeaf");
        unmapped->set(u"designation", QStringLiteral("Сталь 45"));
        unmapped->set(u"partOfM", root);
        om::Object* steels = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"));
        material = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20"), steels);
        // This link is the whole difference between the two leaves: the views, the prototype row
        // and the jump to the mapped object depend on it.
        leaf->set(u"protoType", material);
        om::Object* definition = system->create(u"ExternalPropDef");
        definition->set(u"name", QStringLiteral("Применяется"));
        definition->set(u"propType", qint32(3));
        prop = system->create(u"ExternalProp");
        prop->set(u"externalPropDef", definition);
        prop->set(u"value", QStringLiteral("1"));
        prop->set(u"classificationLeaf", leaf);
        // Created last, over the complete data; the tab is then made visible, since the
        // classifier's commands are tested on it.
        logic = std::make_unique<TMainWindowLogic>(*space);
        logic->SetTabVisible(mtLegacy, true);
    }
    ~ClassifierMainWindowTest() override {
        logic.reset();
    }
    // Tab and active control come first, so the commands refer to the classifier tree. The leaf is
    // then looked up among the children of the root's node, which works because both leaves are
    // part of root.
    void SelectLeaf(om::Object* object) {
        logic->SetActiveTab(mtLegacy);
        logic->ActiveControlChanged(ackLegacyTree);
        const QModelIndex parent = logic->Tree(mtLegacy).Locate(root);
        logic->SelectNode(mtLegacy, logic->Tree(mtLegacy).ChildShowing(parent, object));
    }
    QAction* Action(const char* name) { return logic->Action(QString::fromLatin1(name)); }

    TUndoManager undo{QStringLiteral("CustomDummy")};
    // These initialisers use the space and the system, which exist by then because the base class
    // constructor runs before the members of this class are initialised.
    TExtensionSet windows{space->Extensions()};
    TScriptedMessageService boxes;
    TMessageServiceScope boxScope{boxes};
    TStandInClassifier classifier{ModelServicesOf(*system)};
    om::Object *dispatcher, *library, *routine, *filter, *root, *leaf, *unmapped, *material, *prop;
    std::unique_ptr<TMainWindowLogic> logic;
};

TEST_F(ClassifierMainWindowTest, TheGridShowsTheSelectedLeafAndItsMappedObject) {
    SelectLeaf(leaf);
    EXPECT_EQ(logic->LegacyProperties().Leaf(), leaf);
    ASSERT_EQ(logic->LegacyProperties().Rows().size(), 1u);
    EXPECT_EQ(logic->LegacyPrototypeText(), material->get(u"displayValue").toString());
    // The list's actions are the grid's, by position: a value changes only in edit mode.
    const QList<QAction*> list = logic->ActionList(QStringLiteral("ActionList1"));
    ASSERT_EQ(list.size(), 5);
    // With the property current, edit mode is the one condition left, so the two checks around
    // SetEditMode isolate it.
    logic->LegacyProperties().SetCurrent(prop);
    EXPECT_FALSE(Action("ActionLegacyUpdate")->isEnabled());
    logic->SetEditMode(true);
    EXPECT_TRUE(Action("ActionLegacyUpdate")->isEnabled());
    Action("ActionLegacyUpdate")->trigger();
    // The property started as "1" in the constructor; the command flips it to "0" directly, with
    // no dialog to answer.
    EXPECT_EQ(prop->get(u"value").toString(), u"0");
    EXPECT_TRUE(Action("ActionLegacyViewInherited")->isChecked());
    // The mapped object is shown in its tree.
    QString shown;
    logic->LegacyProperties().OnShowObject = [&](const QString& location) { shown = location; };
    // The hook was set behind the actions' back, so their states are refreshed before the command
    // is triggered.
    logic->LegacyProperties().UpdateActions();
    Action("ActionLegacyShowProtoType")->trigger();
    EXPECT_EQ(shown, material->get(u"simpleLocation").toString());
    SelectLeaf(unmapped);
    EXPECT_EQ(logic->LegacyPrototypeText(), QString());
}

// Switching on one view must switch off the other, both in the actions and in the flags of the
// current user configuration. The leaves' visibleAsConnected follows: with the mapped view it is
// true for leaf and false for unmapped, with the unmapped view the reverse.
TEST_F(ClassifierMainWindowTest, MappedAndUnmappedViewsExcludeEachOther) {
    logic->SetActiveTab(mtLegacy);
    EXPECT_TRUE(Action("ActionWithPrototype")->isVisible());
    EXPECT_TRUE(Action("ActionWithPrototype")->isEnabled());
    Action("ActionWithPrototype")->trigger();
    EXPECT_TRUE(Action("ActionWithPrototype")->isChecked());
    // The constructor keeps no pointer to the configuration, so it is found by query; front()
    // relies on the one marked current there.
    om::Object* config = space->EvaluateList(QStringLiteral("UserConfig.allInstances->select(isCurrent)"), nullptr).front();
    EXPECT_TRUE(config->get(u"legacyConnectedChecked").toBool());
    EXPECT_TRUE(leaf->get(u"visibleAsConnected").toBool());
    EXPECT_FALSE(unmapped->get(u"visibleAsConnected").toBool());
    Action("ActionWithoutPrototype")->trigger();
    EXPECT_TRUE(Action("ActionWithoutPrototype")->isChecked());
    EXPECT_FALSE(Action("ActionWithPrototype")->isChecked());
    EXPECT_FALSE(config->get(u"legacyConnectedChecked").toBool());
    EXPECT_TRUE(config->get(u"legacyNotConnectedChecked").toBool());
    EXPECT_FALSE(leaf->get(u"visibleAsConnected").toBool());
    EXPECT_TRUE(unmapped->get(u"visibleAsConnected").toBool());
    // Elsewhere the classifier's commands are hidden.
    logic->SetActiveTab(mtMaterial);
    EXPECT_FALSE(Action("ActionWithPrototype")->isVisible());
    EXPECT_FALSE(Action("ActionApplyLegacyFilters")->isVisible());
}

TEST_F(ClassifierMainWindowTest, FiltersAppliedWithAChangeReachTheLibrary) {
    int applied = 0;
    classifier.classifierApplyFilters = [&](om::Object&) { ++applied; };
    logic->SetActiveTab(mtLegacy);
    EXPECT_TRUE(Action("ActionApplyLegacyFilters")->isEnabled());
    bool change = true;
    TModalRunnerScope runner([&](QDialog& dialog) {
        auto& window = dynamic_cast<TfrmLegacyFilters&>(dialog);
        // Row 0 is the filter made in the constructor. The flag is captured by reference, so the
        // same callback ticks it in the first run and only presses Apply in the second.
        if (change) window.Grid()->item(0, 0)->setCheckState(Qt::Checked);
        window.ApplyButton()->click();
        return dialog.result();
    });
    Action("ActionApplyLegacyFilters")->trigger();
    EXPECT_EQ(applied, 1);
    EXPECT_TRUE(filter->get(u"enabled").toBool());
    change = false;
    Action("ActionApplyLegacyFilters")->trigger();
    // Apply was pressed again but nothing differed, so the count stays at 1: a confirmed window
    // without a change does not reach the library.
    EXPECT_EQ(applied, 1);
}

TEST_F(ClassifierMainWindowTest, TheRoutineLimitsChangingClassifierObjects) {
    logic->SetEditMode(true);
    SelectLeaf(leaf);
    // Edit mode alone is not enough, as the routine's options do not yet allow changing leaves.
    EXPECT_FALSE(Action("ActionUpdate")->isEnabled());
    routine->set(u"options", qint32(0x4000 | 0x8));  // leaves may be changed
    // The option was written straight to the object, so the action states are recomputed by hand
    // before they are read.
    logic->UpdateActionStates();
    EXPECT_TRUE(Action("ActionUpdate")->isEnabled());
    // The classifier tree makes no groups and deletes nothing.
    EXPECT_FALSE(Action("ActionNewTreeNode")->isEnabled());
    EXPECT_FALSE(Action("ActionDelete")->isEnabled());
}

}  // namespace
}  // namespace materials::catalogtest
