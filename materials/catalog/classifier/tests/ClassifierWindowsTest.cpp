// The external classifier's windows over classifier objects held in memory: the value editor, the properties frame,
// the object and group windows and the filters window, through their logic and their widgets.

#include "materials/catalog/classifier/ClassifierEditors.h"
#include "materials/model/tests/ServiceStandIns.h"
#include "materials/catalog/classifier/ClassifierEditorsView.h"
#include "materials/catalog/core/Extensions.h"
#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/forms/ManagedForm.h"
#include "materials/foundation/DecimalSeparator.h"
#include "materials/foundation/MessageService.h"
#include "materials/model/BusinessClasses.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/ModelServices.h"
#include "materials/services/DatabaseLink.h"
#include "materials/services/UndoManager.h"
#include "materials/foundation/Exception.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

namespace materials::catalogtest {
namespace {

// Runs the classifier's editor logics and windows over one leaf "Сталь 20" and one group held in
// memory, with the unit conversion, the classifier library and the message boxes replaced by
// scripted ones. A test builds definitions and properties on the shared leaf through the helpers,
// drives a logic or window as a user would, and reads the outcome back from the objects and the
// recorded boxes. Modal windows are answered by a runner scope that clicks and returns the
// dialog's result. The undo manager must be attached to the system and the space before an editor
// confirms, which the constructor does.
class ClassifierWindowsTest : public CatalogFixture {
protected:
    ClassifierWindowsTest() {
        undo.SetSystemHandle(system.get());
        space->SetUndoManager(&undo);
        dispatcher = system->create(u"ClassificationDispatcher");
        // Units: a number of a unit is `fromBasicFactor` times the basic unit's.
        units.toBasicUnit = [](om::Object& unit, double value, double& result) {
            // To the basic unit divides and back multiplies, so 1500 мм becomes 1500 / 1000 = 1.5
            // м and 2 м becomes 2 * 1000 = 2000 мм. Both report success for whatever unit they
            // get, and a unit with a zero factor must not be used with them.
            result = value / unit.get(u"fromBasicFactor").toDouble();
            return true;
        };
        units.fromBasicUnit = [](om::Object& unit, double value, double& result) {
            result = value * unit.get(u"fromBasicFactor").toDouble();
            return true;
        };
        length = system->create(u"MeasurementEntity");
        // The metre is the basic unit by its factor 1; tests rely on "м" and "мм" as the two units
        // of this one measurement entity.
        metre = FactorUnit(length, QStringLiteral("м"), 1);
        millimetre = FactorUnit(length, QStringLiteral("мм"), 1000);
        leaf = system->create(u"ClassificationLeaf");
        leaf->set(u"designation", QStringLiteral("Сталь 20"));
        leaf->set(u"code", QStringLiteral("M1050-20"));
        // The class id decides which catalogue objects the leaf may be linked to: with "MATERIAL"
        // a material is kept and a sortament instance is dropped. Tests of other kinds overwrite
        // it.
        leaf->set(u"extClassID", QStringLiteral("MATERIAL"));
        node = system->create(u"ClassificationNode");
        node->set(u"name", QStringLiteral("Материалы"));
    }
    ~ClassifierWindowsTest() override {
    }
    // The type picks the editor page: 0 a number, 1 an enumeration, 2 a text; 3 is a yes/no value
    // that the properties frame toggles. Option 2 makes the editor ask the library about a typed
    // value. Without a unit the measurementUnit link stays unset, and that turns the editor's unit
    // list off.
    om::Object* Definition(const QString& name, int type, int options = 0, om::Object* unit = nullptr) {
        om::Object* d = system->create(u"ExternalPropDef");
        d->set(u"name", name);
        d->set(u"propType", qint32(type));
        d->set(u"options", qint32(options));
        if (unit) d->set(u"measurementUnit", unit);
        return d;
    }
    // The property hangs on the fixture's leaf, so each call adds a row to the frame of that leaf.
    // Only the text value is filled: a test that needs the number or the enumeration link sets
    // numberOriginal or enumValue itself. A given inheritedFrom makes the row count as inherited.
    om::Object* Prop(om::Object* definition, const QString& value, om::Object* inheritedFrom = nullptr) {
        om::Object* p = system->create(u"ExternalProp");
        p->set(u"externalPropDef", definition);
        p->set(u"value", value);
        p->set(u"classificationLeaf", leaf);
        if (inheritedFrom) p->set(u"inhFrom", inheritedFrom);
        return p;
    }
    // The five frame actions as a host gives them.
    QList<QAction*> FrameActions() {
        QList<QAction*> actions;
        // The order is the contract with the frame: position 0 shows inherited values, 1 opens the
        // source window, 2 is available for a changeable value. The actions belong to the
        // fixture's owner object, which deletes them after the test body, so they outlive a frame
        // declared there.
        for (int i = 0; i < 5; ++i) actions << new QAction(&owner);
        actions[0]->setCheckable(true);
        actions[0]->setChecked(true);
        actions[3]->setCheckable(true);
        return actions;
    }

    TUndoManager undo{QStringLiteral("CustomDummy")};
    TScriptedMessageService boxes;
    // Declared after the boxes it refers to, so the scope ends first when members are destroyed in
    // reverse order.
    TMessageServiceScope boxScope{boxes};
    // A comma as decimal separator keeps the expected texts "1,5" and "4,25" independent of the
    // machine's locale.
    TDecimalSeparatorScope separator{u','};
    // The system comes from the base fixture and is therefore complete before these members are
    // built on its services.
    TStandInUnits units{ModelServicesOf(*system)};
    TStandInClassifier classifier{ModelServicesOf(*system)};
    QObject owner;
    om::Object* dispatcher = nullptr;
    om::Object* length = nullptr;
    om::Object* metre = nullptr;
    om::Object* millimetre = nullptr;
    om::Object* leaf = nullptr;
    om::Object* node = nullptr;
};

TEST_F(ClassifierWindowsTest, ValueEditorConvertsUnitsAndStoresTheDefinitionsUnit) {
    om::Object* diameter = Definition(QStringLiteral("Диаметр"), 0, 0, millimetre);
    om::Object* prop = Prop(diameter, QStringLiteral("1500"));
    // The number is kept beside its text and is expressed in the definition's unit, here
    // millimetres.
    prop->set(u"numberOriginal", 1500.0);
    TExternalPropEditorLogic editor(*space, *prop);
    EXPECT_EQ(editor.Page(), TExternalPropEditorLogic::pgNumber);
    EXPECT_EQ(editor.PropertyName(), u"Диаметр");
    EXPECT_TRUE(editor.UnitEnabled());
    EXPECT_EQ(editor.Units(), (QStringList{QStringLiteral("м"), QStringLiteral("мм")}));
    editor.Show();
    // Showing the window preselects the definition's own unit, millimetres at position 1, so the
    // stored 1500 appears unconverted.
    EXPECT_EQ(editor.UnitIndex(), 1);
    EXPECT_EQ(editor.NumberText(), u"1500");
    // Choosing another unit recomputes the shown number: 1500 мм / 1000 * 1 = 1.5 м.
    editor.ChooseUnit(0);
    EXPECT_EQ(editor.NumberText(), u"1,5");
    // The typed 2 is taken in the unit chosen at that moment, metres. Confirming turns it back
    // into the definition's unit, 2 / 1 * 1000 = 2000, so the choice of unit affects only the
    // entry and not what is stored.
    editor.EditNumber(QStringLiteral("2"));
    ASSERT_TRUE(editor.Confirm());
    EXPECT_DOUBLE_EQ(prop->get(u"numberOriginal").toDouble(), 2000.0);

    // A definition without a unit: the unit list is off and the number stored as typed.
    om::Object* count = Definition(QStringLiteral("Количество"), 0);
    om::Object* plain = Prop(count, QStringLiteral("3"));
    TExternalPropEditorLogic second(*space, *plain);
    EXPECT_FALSE(second.UnitEnabled());
    second.Show();
    second.EditNumber(QStringLiteral("4,25"));
    ASSERT_TRUE(second.Confirm());
    EXPECT_DOUBLE_EQ(plain->get(u"numberOriginal").toDouble(), 4.25);
}

TEST_F(ClassifierWindowsTest, ValueEditorPagesEnumerationsAndTheLibrarysRefusal) {
    om::Object* kind = Definition(QStringLiteral("Вид материала"), 1);
    om::Object* steel = system->create(u"ExternalEnum");
    steel->set(u"value", QStringLiteral("Сталь"));
    steel->set(u"externalPropDef", kind);
    om::Object* alloy = system->create(u"ExternalEnum");
    alloy->set(u"value", QStringLiteral("Алюминиевый сплав"));
    alloy->set(u"externalPropDef", kind);
    om::Object* prop = Prop(kind, QStringLiteral("Сталь"));
    prop->set(u"enumValue", steel);
    TExternalPropEditorLogic enumeration(*space, *prop);
    EXPECT_EQ(enumeration.Page(), TExternalPropEditorLogic::pgEnum);
    // The items come in alphabetical order, not in order of creation: steel was made first but
    // stands at position 1. ChooseEnum takes a position in this sorted list.
    EXPECT_EQ(enumeration.EnumItems(), (QStringList{QStringLiteral("Алюминиевый сплав"), QStringLiteral("Сталь")}));
    EXPECT_EQ(enumeration.EnumIndex(), 1);
    enumeration.ChooseEnum(0);
    ASSERT_TRUE(enumeration.Confirm());
    // An enumeration value is stored twice, as a link and as its text. Confirming has to write
    // both, and clearing has to empty both, or the frame would show a text that no longer matches
    // the link.
    EXPECT_EQ(prop->get(u"enumValue").toObject(), alloy);
    EXPECT_EQ(prop->get(u"value").toString(), u"Алюминиевый сплав");
    TExternalPropEditorLogic cleared(*space, *prop);
    cleared.ClearEnum();
    ASSERT_TRUE(cleared.Confirm());
    EXPECT_EQ(prop->get(u"enumValue").toObject(), nullptr);
    EXPECT_EQ(prop->get(u"value").toString(), QString());

    // A definition that asks the library: a refused value keeps O&K off and О&шибка shows the library's text.
    classifier.classifierValidate = [](om::Object&, const QString&, const QString&, const QString& data, QString& constraints) {
        // The constraint text is filled in on accepted values too; only the returned flag decides.
        // The limit is inclusive, so 20 characters pass and 21 are refused.
        constraints = QStringLiteral("Не более 20 символов");
        return data.size() <= 20;
    };
    om::Object* note = Definition(QStringLiteral("Примечание"), 2, 2);
    om::Object* text = Prop(note, QStringLiteral("кратко"));
    TfrmExternalPropEditor window(*space, *text);
    EXPECT_EQ(window.Logic().Page(), TExternalPropEditorLogic::pgText);
    EXPECT_EQ(window.TextEdit()->text(), u"кратко");
    // The signal is emitted by hand, since setText does not raise textEdited. The box itself still
    // holds "кратко", so the logic works from the text the signal carries: 21 characters, one
    // above the limit.
    window.TextEdit()->textEdited(QString(21, u'x'));
    EXPECT_FALSE(window.OkButton()->isEnabled());
    // The window is never shown, so isVisible would be false for every child; isHidden tells
    // whether the button itself was hidden.
    EXPECT_FALSE(window.ErrorButton()->isHidden());
    EXPECT_FALSE(window.Logic().Confirm());
    window.ErrorButton()->click();
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_EQ(boxes.Last().Text, u"Не более 20 символов");
    window.TextEdit()->textEdited(QStringLiteral("подробнее"));
    EXPECT_TRUE(window.OkButton()->isEnabled());
    EXPECT_TRUE(window.ErrorButton()->isHidden());
    // A click on a disabled button does nothing, so storing the value also depends on the valid
    // text having switched the button on again.
    window.OkButton()->click();
    EXPECT_EQ(text->get(u"value").toString(), u"подробнее");
}

TEST_F(ClassifierWindowsTest, AFailedSaveOfAValueIsShownAndKeepsTheWindowOpen) {
    om::Object* note = Definition(QStringLiteral("Примечание"), 2);
    om::Object* prop = Prop(note, QStringLiteral("было"));
    // A save that fails: the object refuses to be written.
    class TRefusingWriter : public IDatabaseWriter {
    public:
        void WriteDirtyObjects(om::System&) override { throw EMaterialsError(QStringLiteral("Нет связи с библиотекой")); }
        bool InDatabaseTransaction() const override { return false; }
    } writer;
    // Replaces the plain handle from the constructor with one that saves through the throwing
    // writer. The editor has to catch the exception, show its text and answer false.
    undo.SetSystemHandle(system.get(), &writer);
    TExternalPropEditorLogic editor(*space, *prop);
    editor.EditText(QStringLiteral("стало"));
    EXPECT_FALSE(editor.Confirm());
    ASSERT_FALSE(boxes.Shown().empty());
    // Only a part of the text is compared, leaving room for words the message puts around the
    // exception's own.
    EXPECT_TRUE(boxes.Last().Text.contains(u"Нет связи с библиотекой"_qs)) << boxes.Last().Text.toStdString();
    // The writer is local to this test while the undo manager lives as long as the fixture, so the
    // writer is taken away before it goes out of scope.
    undo.SetSystemHandle(system.get());
}

TEST_F(ClassifierWindowsTest, AChangedValueDropsALinkOfTheWrongKind) {
    om::Object* group = Group(QStringLiteral("SortamentGroup"), QStringLiteral("Прокат"));
    om::Object* sortament = Leaf(QStringLiteral("Sortament"), QStringLiteral("Круг"), group);
    om::Object* materials = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"));
    om::Object* steel = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20"), materials);
    // An instance needs a sortament-material pair and a typo-size of the same sortament, hence
    // both groups and both leaves come first.
    om::Object* instance = Instance(Pair(sortament, steel), TypoSize(sortament, QStringLiteral("20")), QStringLiteral("Круг 20"));
    // Set directly on the leaf, past the editors, to get a link that does not fit its "MATERIAL"
    // class id. Confirming a changed value of any property of the leaf then meets it.
    leaf->set(u"protoType", instance);
    om::Object* prop = Prop(Definition(QStringLiteral("Примечание"), 2), QStringLiteral("x"));
    TExternalPropEditorLogic editor(*space, *prop);
    editor.EditText(QStringLiteral("y"));
    ASSERT_TRUE(editor.Confirm());
    EXPECT_EQ(leaf->get(u"protoType").toObject(), nullptr);
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_EQ(boxes.Last().Text, u"Смена типа объекта.\nСвязь с объектом справочника удалена.");
    // A material linked to a "MATERIAL" leaf keeps its link.
    leaf->set(u"protoType", steel);
    // The first confirm left its message behind; without clearing, the final check for no boxes
    // could not hold.
    boxes.Clear();
    TExternalPropEditorLogic again(*space, *prop);
    ASSERT_TRUE(again.Confirm());
    EXPECT_EQ(leaf->get(u"protoType").toObject(), steel);
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(ClassifierWindowsTest, FrameTogglesYesNoValuesAndHidesInheritedOnes) {
    om::Object* used = Definition(QStringLiteral("Применяется"), 3);
    om::Object* one = Prop(used, QStringLiteral("1"));
    om::Object* zero = Prop(Definition(QStringLiteral("Годен"), 3), QStringLiteral("0"));
    om::Object* other = Prop(Definition(QStringLiteral("Проверен"), 3), QStringLiteral("да"));
    om::Object* inherited = Prop(Definition(QStringLiteral("Вид"), 2), QStringLiteral("Сталь"), node);
    TLegacyPropertiesLogic frame(*space);
    const QList<QAction*> actions = FrameActions();
    frame.BindActions(actions);
    frame.SetLeaf(leaf);
    // Stops the test on a wrong count, since the next lines index the rows. The rows are sorted by
    // name, so the inherited "Вид", created last, comes first.
    ASSERT_EQ(frame.Rows().size(), 4u);
    EXPECT_EQ(frame.Rows()[0].Name, u"Вид");
    EXPECT_TRUE(frame.Rows()[0].Inherited);
    int changes = 0;
    // Counts the notifications; each of the three double clicks below has to raise exactly one.
    frame.OnValueChanged = [&](om::Object*) { ++changes; };
    frame.SetCurrent(one);
    EXPECT_TRUE(actions[2]->isEnabled());
    frame.DoubleClick(one);
    EXPECT_EQ(one->get(u"value").toString(), u"0");
    frame.DoubleClick(zero);
    EXPECT_EQ(zero->get(u"value").toString(), u"1");
    // Only "0" turns into "1"; the other values tried, "1" and the odd "да", both become "0".
    frame.DoubleClick(other);
    EXPECT_EQ(other->get(u"value").toString(), u"0");
    EXPECT_EQ(changes, 3);
    // Without "Унаследованные свойства" the inherited value goes.
    actions[0]->trigger();  // unchecks it and shows the rows again
    EXPECT_FALSE(actions[0]->isChecked());
    ASSERT_EQ(frame.Rows().size(), 3u);
    for (const auto& row : frame.Rows()) EXPECT_NE(row.Prop, inherited);
    // The source window waits for its subsystem.
    frame.SetCurrent(inherited);
    EXPECT_FALSE(actions[1]->isEnabled());
    // In information mode no value changes.
    frame.SetEditAllowed(false);
    frame.DoubleClick(one);
    // The value is "0" from the first double click; a toggle let through here would have made it
    // "1".
    EXPECT_EQ(one->get(u"value").toString(), u"0");
}

TEST_F(ClassifierWindowsTest, LeafWindowLinksAndSynchronisesTheCode) {
    om::Object* materials = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"));
    om::Object* steel = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20"), materials);
    // Mode 2 only informs, so neither linking nor unlinking is offered; mode 1 changes the same
    // leaf.
    TClassLeafEditorLogic info(*space, *leaf, 2);
    EXPECT_EQ(info.Caption(), u"Информация");
    EXPECT_FALSE(info.SelectEnabled());
    EXPECT_FALSE(info.DeleteLinkEnabled());
    TClassLeafEditorLogic change(*space, *leaf, 1);
    EXPECT_EQ(change.Caption(), u"Изменение");
    EXPECT_TRUE(change.SelectEnabled());
    EXPECT_EQ(change.LinkImage(), 0);
    // Synchronising is switched on before the choice because the code is copied while the link is
    // made: the material takes the leaf's "M1050-20".
    change.SetSyncCode(true);
    change.Choose(steel);
    EXPECT_EQ(leaf->get(u"protoType").toObject(), steel);
    EXPECT_EQ(change.LinkImage(), 1);
    EXPECT_EQ(steel->get(u"code").toString(), u"M1050-20");
    EXPECT_EQ(steel->get(u"ability").toInt(), 1);
    EXPECT_TRUE(change.DeleteLinkEnabled());
    // The path runs from the material's group down to the material itself, under its
    // nameAndDocument.
    EXPECT_EQ(change.Properties().MaterialPath(), (QStringList{QStringLiteral("Стали"), steel->get(u"nameAndDocument").toString()}));
    change.DeleteLink();
    EXPECT_EQ(leaf->get(u"protoType").toObject(), nullptr);
    // Without a code the linked object keeps its own, with a warning.
    leaf->set(u"code", QString());
    change.Choose(steel);
    // The code is still the one copied by the first link. An empty leaf code must not wipe it,
    // even with synchronising on.
    EXPECT_EQ(steel->get(u"code").toString(), u"M1050-20");
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_EQ(boxes.Last().Text, u"Отсутствует код материала");
    // A leaf of another kind cannot be linked from here.
    leaf->set(u"extClassID", QStringLiteral("OTHER"));
    // The same editor answers differently after the class id changes, so it looks at the leaf on
    // each call and does not remember its kind from construction.
    EXPECT_FALSE(change.SelectEnabled());
    EXPECT_FALSE(change.SyncEnabled());
}

TEST_F(ClassifierWindowsTest, GroupWindowModesNamesAndRoot) {
    // The tag 999 marks the group as new and overrides the mode passed in: the editor asked for
    // mode 2 opens in mode 0 as "Добавление". It is a plain C++ member and not a property, hence
    // the cast.
    static_cast<TBusinessClassesRoot*>(node)->tag = 999;
    TClassNodeEditorLogic info(*space, *node, 2);
    EXPECT_EQ(info.Mode(), 0);
    EXPECT_EQ(info.HelpContext(), 22);
    EXPECT_EQ(info.Caption(), u"Добавление");
    static_cast<TBusinessClassesRoot*>(node)->tag = 0;
    TClassNodeEditorLogic inform(*space, *node, 2);
    EXPECT_EQ(inform.HelpContext(), 711);
    EXPECT_FALSE(inform.OkVisible());
    EXPECT_EQ(inform.CancelCaption(), u"В&ыход");
    EXPECT_FALSE(inform.OkEnabled());
    // The root box follows the library's answer.
    classifier.classifierCanCreate = [](om::Object&, const QString& expression, const QString& key) {
        // Putting a group at the root is allowed when the library agrees to create a
        // "ClassificationNode" under an empty key.
        return expression == u"ClassificationNode" && key.isEmpty();
    };
    om::Object* parent = system->create(u"ClassificationNode");
    // With a parent set, the root box starts unchecked, so ticking it later has a link to remove.
    node->set(u"partOfG", parent);
    TClassNodeEditorLogic add(*space, *node, 0);
    EXPECT_TRUE(add.RootEnabled());
    EXPECT_FALSE(add.RootChecked());
    // The refused edges: an empty name, one of blanks only, and 256 characters. The accepted limit
    // of 255 follows.
    for (const QString& name : {QString(), QStringLiteral("   "), QString(256, u'я')}) {
        add.SetName(name);
        EXPECT_FALSE(add.OkEnabled()) << name.size();
        EXPECT_FALSE(add.Confirm({}));
    }
    add.SetName(QString(255, u'я'));
    EXPECT_TRUE(add.OkEnabled());
    // Confirming trims the blanks around the name, and with the root box ticked it also clears
    // partOfG, which makes the node a top group.
    add.SetName(QStringLiteral("  Прокат  "));
    add.SetRoot(true);
    EXPECT_TRUE(add.Confirm([] { return true; }));
    EXPECT_EQ(node->get(u"name").toString(), u"Прокат");
    EXPECT_EQ(node->get(u"partOfG").toObject(), nullptr);
    TClassNodeEditorLogic change(*space, *node, 1);
    EXPECT_FALSE(change.RootEnabled());
    // A description that cannot be saved keeps the window.
    EXPECT_FALSE(change.Confirm([] { return false; }));
}

TEST_F(ClassifierWindowsTest, FiltersWindowAppliesOrRollsBack) {
    om::Object* library = system->create(u"ClassificationLibrary");
    library->set(u"dllHandle", qint32(1));
    om::Object* routine = system->create(u"ClassificationRoutine");
    routine->set(u"code", QStringLiteral("DEM"));
    routine->set(u"options", qint32(0x4000));
    routine->set(u"classificationLibrary", library);
    for (const char* name : {"Только экземпляры", "Только материалы"}) {
        om::Object* filter = system->create(u"ClassificationFilter");
        filter->set(u"name", QString::fromUtf8(name));
        filter->set(u"classificationRoutine", routine);
    }
    {
        TModalRunnerScope runner([](QDialog& dialog) {
            auto& window = dynamic_cast<TfrmLegacyFilters&>(dialog);
            EXPECT_EQ(window.windowTitle(), u"Внешний классификатор. Фильтры");
            // Column 0 holds the check box and column 1 the name. Rows are sorted by name, so
            // "Только материалы", created second, is row 0.
            EXPECT_EQ(window.Grid()->item(0, 1)->text(), u"Только материалы");
            window.Grid()->item(0, 0)->setCheckState(Qt::Checked);
            window.ApplyButton()->click();
            // The click has already closed the dialog; its result is handed back as if the modal
            // loop had run, and the Execute function builds its answer on it.
            return dialog.result();
        });
        EXPECT_TRUE(ExecuteLegacyFilters(*space));
    }
    // A fresh logic reads the filters anew, which shows that the tick reached the objects and not
    // just the closed window.
    TLegacyFiltersLogic after(*space);
    EXPECT_TRUE(after.Enabled(0));
    EXPECT_FALSE(after.Enabled(1));
    {
        TModalRunnerScope runner([](QDialog& dialog) {
            auto& window = dynamic_cast<TfrmLegacyFilters&>(dialog);
            window.Grid()->item(1, 0)->setCheckState(Qt::Checked);
            window.CancelButton()->click();
            return dialog.result();
        });
        EXPECT_FALSE(ExecuteLegacyFilters(*space));
    }
    EXPECT_FALSE(after.Enabled(1));
    // Applied without a change: nothing to apply.
    {
        TModalRunnerScope runner([](QDialog& dialog) {
            dynamic_cast<TfrmLegacyFilters&>(dialog).ApplyButton()->click();
            return dialog.result();
        });
        // False therefore means either cancelled or applied without a difference, and a caller can
        // skip refreshing in both cases.
        EXPECT_FALSE(ExecuteLegacyFilters(*space));
    }
    // All three ways out, applied, cancelled and unchanged, have to close the transaction they may
    // have opened.
    EXPECT_FALSE(undo.InTransaction());
}

TEST_F(ClassifierWindowsTest, WindowsOpenByClass) {
    TExtensionSet windows(space->Extensions());
    // The by-class calls below find their windows through the space's extensions, so the
    // registration must come before them.
    InstallClassifierWindows(windows);
    EXPECT_TRUE(HasObjectWindow(leaf, false));
    EXPECT_TRUE(HasObjectWindow(node, true));
    int opened = 0;
    TModalRunnerScope runner([&](QDialog& dialog) {
        ++opened;
        // One runner serves both windows. The pointer cast gives null for the other kind, so each
        // branch runs for its own window only.
        if (auto* window = dynamic_cast<TfrmClassLeafEditor*>(&dialog)) {
            EXPECT_EQ(window->windowTitle(), u"Информация");
            EXPECT_FALSE(window->SelectButton()->isEnabled());
            // No property was added to the leaf in this test, so the frame is empty.
            EXPECT_EQ(window->Frame()->Grid()->topLevelItemCount(), 0);
        }
        if (auto* window = dynamic_cast<TfrmClassNodeEditor*>(&dialog)) {
            EXPECT_EQ(window->NameEdit()->text(), u"Материалы");
            // The new name goes through the edit box and the OK button, so the last check covers
            // the way from widget to stored object.
            window->NameEdit()->setText(QStringLiteral("Материалы и сплавы"));
            window->OkButton()->click();
        }
        return dialog.result();
    });
    InformObjectByClass(leaf);
    EXPECT_TRUE(EditObjectByClass(node));
    // One window for the information call and one for the edit; a call that found no window would
    // leave the count short.
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(node->get(u"name").toString(), u"Материалы и сплавы");
}


TEST_F(ClassifierWindowsTest, PicturesOfTheWindows) {
    // The folder is fixed at build time and must exist, because saving a picture does not create
    // directories and would return false.
    const QDir folder(QStringLiteral(SUITE_CATALOG_SHOT_DIR));
    om::Object* density = Definition(QStringLiteral("Плотность"), 0, 2, millimetre);
    om::Object* prop = Prop(density, QStringLiteral("7859"));
    prop->set(u"numberOriginal", 7859.0);
    Prop(Definition(QStringLiteral("Применяется"), 3), QStringLiteral("1"), node);
    Prop(Definition(QStringLiteral("Временное сопротивление σв, МПа"), 2), QStringLiteral("410"));
    om::Object* materials = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"));
    // Linked before the leaf window is built, so that its picture shows a leaf with a material.
    leaf->set(u"protoType", Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20"), materials));
    {
        TfrmExternalPropEditor window(*space, *prop);
        window.show();
        EXPECT_TRUE(window.grab().save(folder.filePath(QStringLiteral("ClassifierValueEditor.png"))));
    }
    {
        TfrmClassLeafEditor window(*space, *leaf, 1);
        window.show();
        // The three properties created above, the inherited one included, as inherited values are
        // shown at the start.
        EXPECT_EQ(window.Frame()->Grid()->topLevelItemCount(), 3);
        EXPECT_TRUE(window.grab().save(folder.filePath(QStringLiteral("ClassifierLeafWindow.png"))));
    }
    {
        TfrmClassNodeEditor window(*space, *node, 1);
        window.show();
        EXPECT_TRUE(window.grab().save(folder.filePath(QStringLiteral("ClassifierGroupWindow.png"))));
    }
    {
        om::Object* library = system->create(u"ClassificationLibrary");
        library->set(u"dllHandle", qint32(1));
        om::Object* routine = system->create(u"ClassificationRoutine");
        routine->set(u"options", qint32(0x4000));
        routine->set(u"classificationLibrary", library);
        for (const char* name : {"Только экземпляры сортамента", "Только материалы"}) {
            om::Object* filter = system->create(u"ClassificationFilter");
            filter->set(u"name", QString::fromUtf8(name));
            filter->set(u"classificationRoutine", routine);
        }
        TfrmLegacyFilters window(*space);
        window.show();
        EXPECT_EQ(window.Grid()->rowCount(), 2);
        EXPECT_TRUE(window.grab().save(folder.filePath(QStringLiteral("ClassifierFilters.png"))));
    }
}

}  // namespace
}  // namespace materials::catalogtest
