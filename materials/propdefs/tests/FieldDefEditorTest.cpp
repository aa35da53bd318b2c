// The field editor of designation patterns (its types by the pattern's owner, the drafts kept per type, the prefix,
// the unit, the special symbol, its undo block), opened from the pattern editor; and the pattern editor's program
// clipboard commands.

#include "materials/catalog/core/ClipBoardWindow.h"
#include "materials/catalog/core/ProgramClipboard.h"
#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/forms/ManagedForm.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/services/UndoManager.h"
#include "materials/properties/DesignationPatternEditor.h"
#include "materials/properties/DesignationPatterns.h"
#include "materials/properties/Designations.h"
#include "materials/catalog/core/PatternEditorTools.h"
#include "materials/properties/PropertiesBinding.h"
#include "materials/propdefs/FieldDefEditor.h"
#include "materials/propdefs/PropDefManager.h"
#include "materials/propdefs/PropDefsBinding.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>

namespace materials::catalogtest {
namespace {

// Checks the field editor from two sides: most tests drive its logic object directly, the last
// ones open real windows and answer them from a modal runner. A logic test builds the editor over
// a field, a wizard mode, the environment list of the pattern's owner and the undo manager, then
// calls Start, makes its choices and ends with Finish, after which the field itself is inspected.
// The fixture supplies one measured and one unmeasured property and two pattern owners, a document
// and a sortament, because the owner decides what the editor offers. The undo manager and the
// program clipboard are shared state, so blocks must be closed and the clipboard emptied between
// tests.
class FieldDefEditorTest : public CatalogFixture {
protected:
    FieldDefEditorTest() {
        undo.SetSystemHandle(system.get());
        space->SetUndoManager(&undo);
        // Registers the extensions, among them the field editor that the pattern editor's update
        // and inform actions open in the window tests.
        windows = std::make_unique<TPropDefWindows>(space->Extensions());
        InstallDesignationServices();
        length = system->create(u"MeasurementEntity");
        length->set(u"caption", om::Value(QStringLiteral("Длина")));
        // Set before Prop is called for the diameter: Prop copies this id into the property's
        // entity reference at that moment, so an id given later would not reach it.
        length->set(u"id", om::Value(QStringLiteral("LENGTH")));
        millimetre = Unit(QStringLiteral("мм"), true);
        metre = Unit(QStringLiteral("м"), false);
        diameter = Prop(QStringLiteral("Диаметр"), length);
        mark = Prop(QStringLiteral("Марка"), nullptr);
        tu = system->create<TGOST_TU>();
        tu->setName(QStringLiteral("ТУ 14-1"));
        tuPattern = PatternOf(tu);
        sortament = system->create<TSortament>();
        sortament->setName(QStringLiteral("Круг"));
        // The order matters: mark becomes row 0 of the sortament's property grid and diameter row
        // 1. Tests rely on it both for the default choice (mark) and for picking diameter by its
        // row.
        sortament->list(u"propDef").add(mark);
        sortament->list(u"propDef").add(diameter);
        sortamentPattern = PatternOf(sortament);
    }
    // The clipboard is cleared because it outlives the test and would otherwise keep objects of
    // this one. The windows are unregistered and the undo manager detached by hand because both
    // are members of this class, destroyed before the base fixture that holds the space.
    ~FieldDefEditorTest() override {
        GetClipBoard().Clear();
        windows.reset();
        space->SetUndoManager(nullptr);
    }

    // Makes a unit of the length entity, so length must exist before the first call. The basic
    // flag marks the unit a property field falls back on when nothing else decides.
    TMeasurementUnit* Unit(const QString& designation, bool basic) {
        auto* unit = system->create<TMeasurementUnit>();
        unit->setDesignation(designation);
        unit->setIsBasic(basic);
        unit->set(u"partOfNative", om::Value(length));
        return unit;
    }
    // Makes a definition whose objectID is "ID_" plus its name, which is also the expression a
    // property field stores. With a null entity no reference is set, and the editor then treats
    // the property as having no unit.
    TPropDef* Prop(const QString& name, om::Object* entity) {
        auto* prop = system->create<TPropDef>();
        prop->setName(name);
        prop->set(u"objectID", om::Value(QStringLiteral("ID_") + name));
        if (entity) prop->set(u"mEntityReference", om::Value(entity->get(u"id")));
        return prop;
    }
    // The owner's pattern without fields.
    TDesignationPattern* PatternOf(TPropHavingObject* owner) {
        TDesignationPattern* pattern = owner->designationPattern();
        // An owner may already have a pattern, which is then reused; a new one is made only when
        // there is none.
        if (!pattern) {
            pattern = system->create<TDesignationPattern>();
            pattern->setOwner(owner);
        }
        // Walks a copy of the list, since deleting a field can change the pattern's own list
        // during the loop.
        for (om::Object* field : std::vector<om::Object*>(pattern->list(u"fieldDef").items())) field->deleteObject();
        return pattern;
    }
    // Writes a field straight into the pattern, past the editor, to set up a starting state. The
    // pattern owns the field but no sequence places it yet; the window tests do that with
    // ApplyPatternControl.
    TFieldDef* Field(TDesignationPattern* pattern, int type, const QString& expression = {}, TPropDef* prop = nullptr) {
        auto* field = system->create<TFieldDef>();
        field->setDesignationPattern(pattern);
        field->setFieldType(type);
        field->setExpression(expression);
        field->setPropDef(prop);
        return field;
    }

    TUndoManager undo{QStringLiteral("Dummy")};
    std::unique_ptr<TPropDefWindows> windows;
    // Plain pointers to objects created in the system; the fixture never deletes them itself.
    om::Object* length = nullptr;
    TMeasurementUnit* millimetre = nullptr;
    TMeasurementUnit* metre = nullptr;
    TPropDef* diameter = nullptr;
    TPropDef* mark = nullptr;
    TGOST_TU* tu = nullptr;
    TDesignationPattern* tuPattern = nullptr;
    TSortament* sortament = nullptr;
    TDesignationPattern* sortamentPattern = nullptr;
};

TEST_F(FieldDefEditorTest, TheOwnerOfThePatternDecidesTheTypesOffered) {
    auto* coating = system->create<TCoating>();
    struct Case {
        TDesignationPattern* Pattern;
        // Indexed by the editor's items: attribute, property, special symbol, text, auxiliary.
        // Property and text are on for all three owners, the auxiliary field only for the
        // sortament, attribute and special symbol only for the document.
        std::array<bool, 5> Items;
    } const cases[] = {
        {sortamentPattern, {false, true, false, true, true}},
        {PatternOf(coating), {false, true, false, true, false}},
        {tuPattern, {true, true, true, true, false}},
    };
    for (const Case& c : cases) {
        const auto environment = TEnvironmentList::CreateFor(c.Pattern->owner());
        // Start is not called: which items are enabled is already known once the editor has been
        // constructed with the owner's environment.
        TFieldDefEditorLogic editor(Field(c.Pattern, 3, QStringLiteral("x")), 1, *environment, &undo);
        for (int item = 0; item < 5; ++item) EXPECT_EQ(editor.ItemEnabled(item), c.Items[size_t(item)]) << item;
    }
}

// Each type keeps its own draft while the editor is open, but only the chosen one is written. The
// field begins as diameter in metres and ends as text, so its property and unit must be cleared,
// not left over from the old type.
TEST_F(FieldDefEditorTest, SwitchingTypesKeepsWhatWasEnteredAndOkWritesTheChosenType) {
    TFieldDef* field = Field(sortamentPattern, 1, diameter->objectID(), diameter);
    field->setMeasurementUnit(metre);
    const auto environment = TEnvironmentList::CreateFor(sortament);
    {
        TFieldDefEditorLogic editor(field, 1, *environment, &undo);
        editor.Start();
        // Start opens the undo block and Finish closes it, whether it confirms or cancels. A path
        // that skipped Finish would leave the block open for whatever edits next.
        EXPECT_TRUE(undo.InTransaction());
        editor.SetItem(1);
        EXPECT_EQ(editor.Property(), diameter);
        EXPECT_TRUE(editor.UnitVisible());
        EXPECT_EQ(editor.Unit(), metre);
        editor.SetItem(3);
        editor.Text = QStringLiteral("ГОСТ");
        EXPECT_FALSE(editor.UnitVisible());
        editor.SetItem(1);
        EXPECT_EQ(editor.Property(), diameter);
        // The text is not entered again: "ГОСТ" has to come back from the draft left two switches
        // earlier, and that is what Finish writes.
        editor.SetItem(3);
        editor.Finish(true);
    }
    EXPECT_FALSE(undo.InTransaction());
    EXPECT_EQ(field->fieldType(), 3);
    EXPECT_EQ(field->expression(), QStringLiteral("ГОСТ"));
    EXPECT_EQ(field->propDef(), nullptr);
    EXPECT_EQ(field->measurementUnit(), nullptr);
}

TEST_F(FieldDefEditorTest, APropertyFieldTakesItsUnitOnlyWithAMeasuredEntity) {
    const auto environment = TEnvironmentList::CreateFor(sortament);
    // A text field carries no property, so switching it to the property type has to pick a
    // default.
    TFieldDef* field = Field(sortamentPattern, 3, QStringLiteral("x"));
    {
        TFieldDefEditorLogic editor(field, 1, *environment, &undo);
        editor.Start();
        editor.SetItem(1);
        // Not the sortament's property: the grid's first row.
        EXPECT_EQ(editor.Property(), mark);
        EXPECT_FALSE(editor.UnitVisible());
        editor.ChooseProperty(diameter);
        // No unit of the field in the list: the basic one.
        EXPECT_EQ(editor.Unit(), millimetre);
        // The units come in order of designation, not of creation: "м" precedes "мм" although the
        // millimetre was made first.
        EXPECT_EQ(editor.Units(), (std::vector<TMeasurementUnit*>{metre, millimetre}));
        editor.ChooseUnit(metre);
        editor.DecimalPoint = true;
        editor.Finish(true);
    }
    EXPECT_EQ(field->fieldType(), 1);
    EXPECT_EQ(field->propDef(), diameter);
    // A property field holds its property twice, as a link and as the objectID in the expression;
    // the two must agree.
    EXPECT_EQ(field->expression(), diameter->objectID());
    EXPECT_EQ(field->measurementUnit(), metre);
    EXPECT_TRUE(field->decimalSeparatorPoint());
    {
        // The field now holds diameter in metres. Changing it to mark, which has no entity, must
        // also drop the metre, or an unmeasured property would be left with a unit.
        TFieldDefEditorLogic editor(field, 1, *environment, &undo);
        editor.Start();
        editor.SetItem(1);
        editor.ChooseProperty(mark);
        editor.Finish(true);
    }
    EXPECT_EQ(field->propDef(), mark);
    EXPECT_EQ(field->measurementUnit(), nullptr);
}

// A new property field takes the unit the sizes are shown in (the user's unit of the entity), not the basic one:
// diameters shown in millimetres are designated in millimetres.
TEST_F(FieldDefEditorTest, APropertyFieldTakesTheUnitTheSizesAreShownIn) {
    // The basic flag moves to the metre so that the basic and the user's unit differ. With the
    // millimetre as both, the test could not tell which rule chose it.
    millimetre->setIsBasic(false);
    metre->setIsBasic(true);
    millimetre->setID(QStringLiteral("mm"));
    length->set(u"userUnitID", om::Value(QStringLiteral("mm")));
    // Confirms the setup before the editor is involved: userUnitID "mm" has to match the ID just
    // given to the millimetre, while the metre is the basic unit.
    ASSERT_EQ(ModelCast<TMeasurementEntity>(length)->basicUnit(), metre);
    ASSERT_EQ(ModelCast<TMeasurementEntity>(length)->userUnit(), millimetre);
    const auto environment = TEnvironmentList::CreateFor(sortament);
    TFieldDef* field = Field(sortamentPattern, 3, QStringLiteral("x"));
    TFieldDefEditorLogic editor(field, 1, *environment, &undo);
    editor.Start();
    editor.SetItem(1);
    editor.ChooseProperty(diameter);
    EXPECT_EQ(editor.Unit(), millimetre);
    editor.Finish(true);
    EXPECT_EQ(field->measurementUnit(), millimetre);
}

TEST_F(FieldDefEditorTest, AnAuxiliaryFieldGetsTheHiddenPropertyWhateverWasChosen) {
    const auto environment = TEnvironmentList::CreateFor(sortament);
    TFieldDef* field = Field(sortamentPattern, 1, diameter->objectID(), diameter);
    TFieldDefEditorLogic editor(field, 1, *environment, &undo);
    editor.Start();
    editor.SetItem(4);
    // Nothing has to be chosen for an auxiliary field, so OK is available at once.
    EXPECT_TRUE(editor.OkEnabled());
    editor.Finish(true);
    // Item and stored type differ here: the fifth item, index 4, is written as type 5. The items
    // for attribute, property and text are written under their own index.
    EXPECT_EQ(field->fieldType(), 5);
    // The diameter the field started with is replaced by the system's hidden definition, so the
    // link is not left empty.
    EXPECT_EQ(field->propDef(), GetHiddenPropDef(*system));
    EXPECT_EQ(field->measurementUnit(), nullptr);
}

TEST_F(FieldDefEditorTest, AOneBlankPrefixSurvivesAndUncheckingTheBlankEmptiesIt) {
    const auto environment = TEnvironmentList::CreateFor(tu);
    TFieldDef* field = Field(tuPattern, 3, QStringLiteral("Круг"));
    // A prefix of exactly one blank is shown as the checked blank box. Trimming it anywhere
    // between reading and writing would lose the space before the field.
    field->setPrefix(QStringLiteral(" "));
    {
        TFieldDefEditorLogic editor(field, 1, *environment, &undo);
        editor.Start();
        EXPECT_TRUE(editor.Blank());
        EXPECT_EQ(editor.Text, QStringLiteral("Круг"));
        editor.Finish(true);
    }
    EXPECT_EQ(field->prefix(), QStringLiteral(" "));
    TFieldDefEditorLogic editor(field, 1, *environment, &undo);
    editor.Start();
    // Unchecking empties the prefix only while it is the blank itself. Below, "-" is entered with
    // the box checked, and unchecking then leaves "-" alone.
    editor.SetBlank(false);
    EXPECT_EQ(editor.Prefix, QString());
    editor.SetBlank(true);
    editor.Prefix = QStringLiteral("-");
    editor.SetBlank(false);
    EXPECT_EQ(editor.Prefix, QStringLiteral("-"));
    editor.Finish(true);
    EXPECT_EQ(field->prefix(), QStringLiteral("-"));
}

TEST_F(FieldDefEditorTest, AnAttributeNeedsAListItemAndKeepsItsMask) {
    const auto environment = TEnvironmentList::CreateFor(tu);
    // An empty expression matches no entry of the attribute list, so nothing is selected and OK
    // stays off until an entry is chosen.
    TFieldDef* field = Field(tuPattern, 0, QString());
    TFieldDefEditorLogic editor(field, 1, *environment, &undo);
    editor.Start();
    EXPECT_EQ(editor.Item(), 0);
    EXPECT_TRUE(editor.MaskVisible());
    EXPECT_FALSE(editor.OkEnabled());
    editor.ChooseEnvironment(0);
    EXPECT_TRUE(editor.OkEnabled());
    editor.Masked = true;
    editor.SetItem(1);
    EXPECT_FALSE(editor.MaskVisible());
    // A property field without a property cannot be confirmed; another element of the manager neither.
    EXPECT_FALSE(editor.OkEnabled());
    editor.ChooseElement(diameter);
    EXPECT_TRUE(editor.OkEnabled());
    // The manager can also select elements that are not property definitions, such as a
    // measurement entity. That counts as no property, even though diameter was chosen just before.
    editor.ChooseElement(length);
    EXPECT_FALSE(editor.OkEnabled());
    // Returning to the attribute brings back both its list entry and the mask set earlier, though
    // the mask is hidden for the property type.
    editor.SetItem(0);
    editor.Finish(true);
    EXPECT_EQ(field->fieldType(), 0);
    EXPECT_EQ(field->expression(), QStringLiteral("typoSizeValue.itemValue"));
    EXPECT_TRUE(field->masked());
}

TEST_F(FieldDefEditorTest, ASpecialSymbolShowsAOnABadExpressionAndTakesTheChosenCell) {
    const auto environment = TEnvironmentList::CreateFor(tu);
    // The expression is a font name and a character code joined by a colon. The code 300 is not
    // accepted, and the sample falls back on the letter A.
    TFieldDef* field = Field(tuPattern, 2, QStringLiteral("Symbol:300"));
    TFieldDefEditorLogic editor(field, 1, *environment, &undo);
    editor.Start();
    editor.ChooseFont(QStringLiteral("DejaVu Sans"));
    editor.SetItem(2);
    EXPECT_EQ(editor.SampleFont(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(editor.SampleCode(), int('A'));
    // Cell 0, 0 would stand for code 0, which is not taken: the sample stays on A.
    editor.ChooseCell(0, 0);
    EXPECT_EQ(editor.SampleCode(), int('A'));
    // The first number counts within a row of sixteen cells and the second counts rows: 8 + 13 *
    // 16 = 216.
    editor.ChooseCell(8, 13);
    EXPECT_EQ(editor.SampleCode(), 216);
    editor.Finish(true);
    EXPECT_EQ(field->expression(), QStringLiteral("DejaVu Sans:216"));
    // A second editor on the same field reads code 216 back out of the stored expression, which
    // shows that the written form can be parsed again.
    TFieldDefEditorLogic again(field, 1, *environment, &undo);
    again.SetItem(2);
    EXPECT_EQ(again.SampleCode(), 216);
}

TEST_F(FieldDefEditorTest, ViewingOnlyChangesNothingAndCancelTakesEverythingBack) {
    const auto environment = TEnvironmentList::CreateFor(tu);
    TFieldDef* field = Field(tuPattern, 3, QStringLiteral("Круг"));
    {
        // Mode 2 only views, mode 1 edits. A viewer opens no undo block, and even a changed text
        // followed by Finish(true) must not reach the field.
        TFieldDefEditorLogic viewer(field, 2, *environment, &undo);
        viewer.Start();
        EXPECT_FALSE(undo.InTransaction());
        EXPECT_FALSE(viewer.OkEnabled());
        EXPECT_TRUE(viewer.CloseQuery(false));
        viewer.Text = QStringLiteral("Квадрат");
        viewer.Finish(true);
    }
    EXPECT_EQ(field->expression(), QStringLiteral("Круг"));
    {
        TFieldDefEditorLogic editor(field, 1, *environment, &undo);
        editor.Start();
        editor.Text = QStringLiteral("Квадрат");
        // Cancelling in edit mode closes the block that Start opened and leaves the field with its
        // old text.
        editor.Finish(false);
    }
    EXPECT_FALSE(undo.InTransaction());
    EXPECT_EQ(field->expression(), QStringLiteral("Круг"));
}

// ---- through the windows ----

TEST_F(FieldDefEditorTest, SetupOfThePatternEditorOpensTheFieldEditorAndItsChangeReachesTheField) {
    TFieldDef* field = Field(sortamentPattern, 3, QStringLiteral("Круг"));
    // Puts the field into the first of the four lists, the one LeftSequence returns, so that the
    // pattern editor has a field to show and update.
    ApplyPatternControl(sortamentPattern, {{field}, {}, {}, {}});
    // Set inside the runner and checked at the end: if the field window never opened, the
    // expectations in its branch would be skipped without a failure.
    bool fieldEditorShown = false;
    // Called for each modal dialog in place of a user. Triggering the update action opens the
    // field window, so this function is entered a second time before trigger returns; OK of the
    // pattern editor is clicked only after that.
    TModalRunnerScope runner([&](QDialog& dialog) {
        dialog.show();
        ProcessEvents();
        if (auto* editor = dynamic_cast<TfrmDesignationPatternEditor*>(&dialog)) {
            QAction* update = editor->Logic().Action(QStringLiteral("ActionUpdate"));
            EXPECT_TRUE(update->isEnabled());
            update->trigger();
            editor->OkButton()->click();
            return dialog.result();
        }
        // A cast to a reference throws on any other kind of dialog, so an unexpected window fails
        // the test here.
        auto& window = dynamic_cast<TfrmFieldDef&>(dialog);
        fieldEditorShown = true;
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Поле шаблона обозначения"));
        EXPECT_FALSE(window.TypeItem(0)->isEnabled());
        EXPECT_TRUE(window.TypeItem(3)->isChecked());
        // A sortament's properties are chosen in the grid; the embedded definition manager exists
        // for a document's pattern.
        EXPECT_EQ(window.Manager(), nullptr);
        window.TypeItem(1)->click();
        EXPECT_EQ(window.Pages()->currentIndex(), 1);
        EXPECT_EQ(window.SortamentGrid()->rowCount(), 2);
        window.SortamentGrid()->setCurrentCell(1, 0);
        EXPECT_EQ(window.Logic().Property(), diameter);
        EXPECT_TRUE(window.UnitCombo()->isVisible());
        EXPECT_EQ(window.UnitCombo()->currentText(), QStringLiteral("мм"));
        window.resize(680, 440);
        ProcessEvents();
        window.grab().save(QStringLiteral(SUITE_PROPDEFS_SHOT_DIR "/field-def-sortament.png"));
        EXPECT_TRUE(window.OkButton()->isEnabled());
        window.OkButton()->click();
        // The field is already written when its own window closes, before the pattern editor is
        // confirmed.
        EXPECT_EQ(field->fieldType(), 1);
        return dialog.result();
    });
    EXPECT_TRUE(ExecuteDesignationPatternEditor(1, sortamentPattern, pekDesign, false, PatternEditorTools(*space)));
    EXPECT_TRUE(fieldEditorShown);
    EXPECT_EQ(field->fieldType(), 1);
    EXPECT_EQ(field->propDef(), diameter);
    EXPECT_EQ(field->measurementUnit(), millimetre);
}

TEST_F(FieldDefEditorTest, ADocumentFieldChoosesItsPropertyInTheEmbeddedManager) {
    // "code" is an entry of the document's attribute list, so the window opens with that entry,
    // "Код", selected.
    TFieldDef* field = Field(tuPattern, 0, QStringLiteral("code"));
    TModalRunnerScope runner([&](QDialog& dialog) {
        dialog.show();
        ProcessEvents();
        auto& window = dynamic_cast<TfrmFieldDef&>(dialog);
        EXPECT_EQ(window.EnvironmentList()->count(), 8);
        EXPECT_EQ(window.EnvironmentList()->currentItem()->text(), QStringLiteral("Код"));
        EXPECT_FALSE(window.TypeItem(4)->isEnabled());
        EXPECT_NE(window.Manager(), nullptr);
        window.resize(720, 480);
        ProcessEvents();
        window.grab().save(QStringLiteral(SUITE_PROPDEFS_SHOT_DIR "/field-def-document.png"));
        // The property type starts without a chosen property in the manager, so OK goes off. The
        // window is then rejected, and the field must keep type 0 despite the switch.
        window.TypeItem(1)->click();
        EXPECT_FALSE(window.OkButton()->isEnabled());
        ProcessEvents();
        window.grab().save(QStringLiteral(SUITE_PROPDEFS_SHOT_DIR "/field-def-document-property.png"));
        window.reject();
        return dialog.result();
    });
    // The environment list is a temporary that lasts to the end of this statement, hence through
    // the whole modal run.
    ExecuteFieldDefEditor(1, *TEnvironmentList::CreateFor(tu), field);
    EXPECT_EQ(field->fieldType(), 0);
    EXPECT_FALSE(undo.InTransaction());
}

TEST_F(FieldDefEditorTest, ThePatternGoesToTheClipboardAndIsPastedOnlyOntoAPatternOfItsKind) {
    TFieldDef* text = Field(sortamentPattern, 3, QStringLiteral("Круг"));
    ApplyPatternControl(sortamentPattern, {{text}, {}, {}, {}});
    // Differs from the target's flag on purpose, so the paste can be seen to bring flags as well
    // as fields.
    sortamentPattern->setHideEmptySizes(true);
    auto* other = system->create<TSortament>();
    other->setName(QStringLiteral("Квадрат"));
    TDesignationPattern* target = PatternOf(other);
    ApplyPatternControl(target, {{Field(target, 3, QStringLiteral("Квадрат"))}, {}, {}, {}});
    {
        // The source is open for viewing only: copying is still allowed there. The clipboard
        // action stays off until the copy has put something into the clipboard.
        TDesignationPatternEditorLogic source(sortamentPattern, 2, pekDesign, &undo, PatternEditorTools(*space));
        source.Start();
        EXPECT_TRUE(source.Action(QStringLiteral("ActionCopy"))->isEnabled());
        EXPECT_FALSE(source.Action(QStringLiteral("ActionClipBoard"))->isEnabled());
        source.Action(QStringLiteral("ActionCopy"))->trigger();
        EXPECT_TRUE(source.Action(QStringLiteral("ActionClipBoard"))->isEnabled());
    }
    ASSERT_EQ(GetClipBoard().CountOfClass(u"DesignationPattern"), 1);
    // Onto a document's pattern: refused with the clipboard's message.
    {
        // Paste is offered but disabled for a pattern of another kind, with the reason in the
        // status bar. Since nothing can be pasted, the dialog is simply rejected and the editor
        // cancelled.
        TModalRunnerScope runner([&](QDialog& dialog) {
            auto& window = dynamic_cast<TfrmClipBoard&>(dialog);
            window.show();
            ProcessEvents();
            EXPECT_TRUE(window.PasteAction()->isVisible());
            EXPECT_FALSE(window.PasteAction()->isEnabled());
            EXPECT_EQ(window.StatusBar()->text(), QStringLiteral("Несовместимые типы шаблонов обозначений!"));
            return int(QDialog::Rejected);
        });
        TDesignationPatternEditorLogic editor(tuPattern, 1, pekDesign, &undo, PatternEditorTools(*space));
        editor.Start();
        editor.Action(QStringLiteral("ActionClipBoard"))->trigger();
        editor.Finish(false);
    }
    // Onto another sortament's pattern: the fields and the flags come over and the control shows them.
    TDesignationPatternEditorLogic editor(target, 1, pekDesign, &undo, PatternEditorTools(*space));
    editor.Start();
    {
        TModalRunnerScope runner([&](QDialog& dialog) {
            auto& window = dynamic_cast<TfrmClipBoard&>(dialog);
            window.show();
            ProcessEvents();
            EXPECT_TRUE(window.PasteAction()->isEnabled());
            EXPECT_FALSE(window.StatusBar()->isVisible());
            window.PasteAction()->trigger();
            return dialog.result();
        });
        editor.Action(QStringLiteral("ActionClipBoard"))->trigger();
    }
    // One field, not two: the pasted "Круг" replaces the target's "Квадрат" instead of joining it.
    // The check is an assertion because the next line indexes the sequence.
    ASSERT_EQ(LeftSequence(target).size(), 1u);
    EXPECT_EQ(LeftSequence(target)[0]->expression(), QStringLiteral("Круг"));
    EXPECT_TRUE(target->hideEmptySizes());
    ASSERT_NE(editor.Control().FirstField(), nullptr);
    // The control must be rebuilt after a paste so that it points to the target's new definition
    // and not to the one just replaced.
    EXPECT_EQ(editor.Control().FirstField()->Definition(), LeftSequence(target)[0]);
    EXPECT_TRUE(editor.Changed());
    editor.Finish(true);
    // Confirming the changed pattern marks its designations for recalculation.
    EXPECT_TRUE(target->NeedRecalculateDesignations);
}

TEST_F(FieldDefEditorTest, TheClipboardShowsAPatternOnlyToLookAtAndItsFieldsTheSame) {
    TFieldDef* field = Field(tuPattern, 3, QStringLiteral("Круг"));
    ApplyPatternControl(tuPattern, {{field}, {}, {}, {}});
    GetClipBoard().AddObject(tuPattern);
    std::vector<QString> shown;
    // Entered three times, each inside the previous: the clipboard opens the pattern editor, which
    // opens the field window. The name is recorded before the next trigger, so the list runs from
    // outermost to innermost, while the windows are rejected in the opposite order.
    TModalRunnerScope runner([&](QDialog& dialog) {
        dialog.show();
        ProcessEvents();
        shown.push_back(dialog.objectName());
        if (auto* clipboard = dynamic_cast<TfrmClipBoard*>(&dialog)) {
            // The clipboard is opened on its own here, not from a pattern editor, so there is no
            // pattern to paste onto and the action is hidden rather than disabled.
            EXPECT_FALSE(clipboard->PasteAction()->isVisible());
            EXPECT_TRUE(clipboard->InformAction()->isEnabled());
            clipboard->InformAction()->trigger();
        } else if (auto* editor = dynamic_cast<TfrmDesignationPatternEditor*>(&dialog)) {
            EXPECT_FALSE(editor->OkButton()->isVisible());
            EXPECT_FALSE(editor->Logic().Action(QStringLiteral("ActionUpdate"))->isVisible());
            QAction* inform = editor->Logic().Action(QStringLiteral("ActionFieldDefInform"));
            EXPECT_TRUE(inform->isEnabled());
            inform->trigger();
        } else if (auto* window = dynamic_cast<TfrmFieldDef*>(&dialog)) {
            // Viewing carries through the chain: the field window has no OK, its types cannot be
            // switched, the text is read-only and the cancel button reads as close.
            EXPECT_FALSE(window->OkButton()->isVisible());
            EXPECT_FALSE(window->TypeItem(3)->isEnabled());
            EXPECT_TRUE(window->TextEdit()->isReadOnly());
            EXPECT_EQ(window->TextEdit()->text(), QStringLiteral("Круг"));
            EXPECT_EQ(window->findChild<QPushButton*>(QStringLiteral("btnCancel"))->text(), QStringLiteral("&Закрыть"));
        }
        dialog.reject();
        return int(QDialog::Rejected);
    });
    TfrmClipBoard window(GetClipBoard());
    ExecModal(window);
    EXPECT_EQ(shown, (std::vector<QString>{QStringLiteral("frmClipBoard"), QStringLiteral("frmDesignationPatternEditor"),
                                           QStringLiteral("frmFieldDef")}));
    EXPECT_FALSE(undo.InTransaction());
}

}  // namespace
}  // namespace materials::catalogtest
