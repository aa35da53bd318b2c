// The visual pattern control (sizes, fraction, drops, focus, captions) and the pattern editor (its modes, its undo
// block, the sort order and the question on leaving), with a picture of the editor.

#include "materials/forms/ManagedForm.h"
#include "materials/foundation/MessageService.h"
#include "materials/services/UndoManager.h"
#include "materials/properties/DesignationPatternEditor.h"
#include "materials/properties/Designations.h"
#include "materials/properties/tests/DesignationFixture.h"

#include <QTableWidget>

namespace materials::propertiestest {
namespace {

// ---- the control ----

class PatternControlTest : public ::testing::Test {
protected:
    // GoogleTest constructs the fixture anew for each test, so every test starts from an empty
    // control with its initial sizes.
    TlxDesignationPattern control;
    // Distinct definitions only serve as keys; the control never reads them.
    TFieldDef* Def(int n) { return reinterpret_cast<TFieldDef*>(std::uintptr_t(0x1000 + 16 * n)); }
};

TEST_F(PatternControlTest, SizesOutsideTheirLimitsAreIgnored) {
    // 21 lies below the lower limit of 22. The setter drops such a value instead of clamping it,
    // so the initial height of 24 stays, while 22 itself is accepted.
    control.SetFieldHeight(21);
    EXPECT_EQ(control.FieldHeight(), 24);
    control.SetFieldHeight(22);
    EXPECT_EQ(control.FieldHeight(), 22);
    // One value below and one above the allowed range: both are dropped and the margin keeps its
    // initial 4.
    control.SetFieldMargin(2);
    control.SetFieldMargin(11);
    EXPECT_EQ(control.FieldMargin(), 4);
    control.SetFieldWidth(29);
    EXPECT_EQ(control.FieldWidth(), 60);
}

TEST_F(PatternControlTest, TheOnlyTopFieldGoneWithAnEmptyBottomDissolvesTheFraction) {
    control.AddField(bkLeft, Def(1));
    TlxFieldDef* top = control.AddField(bkTop, Def(2));
    control.AddField(bkRight, Def(3));
    control.SetPanel({400, 100}, 0);
    EXPECT_TRUE(control.LineVisible());
    // With the top gone and the bottom empty there is no fraction left, so the right block moves
    // to the end of the left one: Def(1), Def(3). The returned field is the one to go on with,
    // here the moved Def(3).
    TlxFieldDef* next = control.DeleteField(top);
    EXPECT_TRUE(control.Block(bkRight).empty());
    ASSERT_EQ(control.Block(bkLeft).size(), 2u);
    EXPECT_EQ(control.Block(bkLeft)[1]->Definition(), Def(3));
    EXPECT_FALSE(control.LineVisible());
    EXPECT_EQ(next->Definition(), Def(3));
}

TEST_F(PatternControlTest, ADropOnTheMiddleColumnIsRefusedElseItGoesBeforeOrAfter) {
    TlxFieldDef* a = control.AddField(bkLeft, Def(1));
    TlxFieldDef* b = control.AddField(bkLeft, Def(2));
    TlxFieldDef* c = control.AddField(bkLeft, Def(3));
    // The last argument is the horizontal position inside the target field. At a width of 60, 30
    // falls in the refused middle, 1 means before the target and 59 after it. A field is also
    // refused as its own target.
    EXPECT_FALSE(control.AcceptsDrop(c, a, control.FieldWidth() / 2));
    EXPECT_FALSE(control.AcceptsDrop(c, c, 1));
    EXPECT_TRUE(control.AcceptsDrop(c, a, 1));
    // The order a, b, c becomes c, a, b. The second drop, at the right edge of b, gives a, b, c
    // again, so c ends at index 2.
    control.Drop(c, a, 1);
    EXPECT_EQ(control.Block(bkLeft)[0], c);
    control.Drop(c, b, control.FieldWidth() - 1);
    EXPECT_EQ(control.Block(bkLeft)[2], c);
}

TEST_F(PatternControlTest, AddingAboveBeyondTheTopRowAppendsToIt) {
    control.AddField(bkTop, Def(1));
    control.AddField(bkTop, Def(2));
    for (int i = 3; i <= 6; ++i) control.AddField(bkBottom, Def(i));
    // The focused field stands at index 3 of the bottom row while the top row has only indexes 0
    // and 1. The new field cannot stand directly above it and takes the next free index, 2.
    control.Block(bkBottom)[3]->SetFocused(true);
    ASSERT_TRUE(control.CanAddAbove());
    TlxFieldDef* added = control.AddAbove(Def(7));
    EXPECT_EQ(added->BlockKind(), bkTop);
    EXPECT_EQ(added->Index(), 2);
}

TEST_F(PatternControlTest, FocusMovesAcrossTheBlocks) {
    TlxFieldDef* left = control.AddField(bkLeft, Def(1));
    TlxFieldDef* top = control.AddField(bkTop, Def(2));
    TlxFieldDef* bottom = control.AddField(bkBottom, Def(3));
    TlxFieldDef* right = control.AddField(bkRight, Def(4));
    left->SetFocused(true);
    control.FocusRight();
    EXPECT_EQ(control.FocusedField(), top);
    control.FocusDown();
    EXPECT_EQ(control.FocusedField(), bottom);
    control.FocusRight();
    EXPECT_EQ(control.FocusedField(), right);
    // Going left from the right block leads to the top row, although the focus came from the
    // bottom one. From the top, FocusUp changes nothing.
    control.FocusLeft();
    EXPECT_EQ(control.FocusedField(), top);
    control.FocusUp();
    EXPECT_EQ(control.FocusedField(), top);
}

TEST_F(PatternControlTest, CaptionsWithoutTheirSourceKeepTheWidth) {
    control.AddField(bkLeft, Def(1));
    // No caption source is set yet, so there is no text to measure and the width stays 60.
    control.SetShowCaptions(true, [](const QString& text) { return int(text.size()) * 10; });
    EXPECT_EQ(control.FieldWidth(), 60);
    control.OnGetCaption = [](TlxFieldDef*) { return QStringLiteral("Наружный диаметр"); };
    // The captions are measured when they are switched on, hence the second call after the source
    // is set. The measure gives 16 characters times 10, that is 160, but the field becomes 200
    // wide, so the width is not the bare text measure.
    control.SetShowCaptions(true, [](const QString& text) { return int(text.size()) * 10; });
    EXPECT_EQ(control.FieldWidth(), 200);
    control.SetShowCaptions(false);
    EXPECT_EQ(control.FieldWidth(), 60);
}

// ---- the editor ----

class PatternEditorTest : public DesignationFixture {
protected:
    PatternEditorTest() {
        undo.SetSystemHandle(system.get());
        TSortament* sortament = Sortament(QStringLiteral("Круг"));
        tu = Document(QStringLiteral("ТУ 1"));
        pattern = tu->designationPattern();
        // Three fields in the left block; the row count in the window test depends on this number.
        Layout(pattern, {Text(QStringLiteral("Круг")), Attribute(QStringLiteral("typoSizeValue.itemValue")),
                         Text(QStringLiteral("ТУ"))});
        Instance(tu, sortament, TypoSize(sortament, QStringLiteral("10")));
    }
    // As a member of the derived class this manager is destroyed before the object system held by
    // the base fixture, whose pointer it was given.
    TUndoManager undo{QStringLiteral("Dummy")};
    TGOST_TU* tu = nullptr;
    TDesignationPattern* pattern = nullptr;
};

TEST_F(PatternEditorTest, SortOrderWithoutCustomOrderingKeepsUpAndDownDisabled) {
    TDesignationPatternEditorLogic editor(pattern, 1, pekSortOrder, &undo);
    editor.Start();
    EXPECT_FALSE(editor.Action(QStringLiteral("ActionCtrlUp"))->isEnabled());
    EXPECT_FALSE(editor.Action(QStringLiteral("ActionCtrlDown"))->isEnabled());
    EXPECT_FALSE(editor.Action(QStringLiteral("ActionAddFirst"))->isVisible());
    editor.Action(QStringLiteral("ActionOrderByCustom"))->trigger();
    EXPECT_TRUE(pattern->orderingCustom());
    // A copy, so that before[0] still names the field that was first after the command has changed
    // the order.
    const std::vector<TFieldDef*> before = editor.Fields();
    editor.SetCurrent(before[0]);
    EXPECT_TRUE(editor.Action(QStringLiteral("ActionCtrlDown"))->isEnabled());
    editor.Action(QStringLiteral("ActionCtrlDown"))->trigger();
    EXPECT_EQ(editor.Fields()[1], before[0]);
    // Finishing ends the undo block that the editor opened at Start.
    editor.Finish(true);
    EXPECT_FALSE(undo.InTransaction());
}

TEST_F(PatternEditorTest, ViewingOnlyOpensNoUndoBlockAndNeverAsks) {
    // With 2 in place of 1 the editor only shows the pattern: Start opens no undo block, and the
    // commands that change or delete fields are hidden while the information command remains.
    TDesignationPatternEditorLogic editor(pattern, 2, pekDesign, &undo);
    editor.Start();
    EXPECT_FALSE(undo.InTransaction());
    EXPECT_FALSE(editor.Action(QStringLiteral("ActionUpdate"))->isVisible());
    EXPECT_TRUE(editor.Action(QStringLiteral("ActionFieldDefInform"))->isVisible());
    EXPECT_FALSE(editor.Action(QStringLiteral("ActionDelete"))->isVisible());
    bool asked = false;
    // The callback records that it was called. Since asked stays false, the true result comes from
    // CloseQuery itself and not from the answer.
    EXPECT_TRUE(editor.CloseQuery(false, [&](const QString&) { return asked = true; }));
    EXPECT_FALSE(asked);
}

TEST_F(PatternEditorTest, LeavingAChangedDesignAsksAndNoKeepsTheWindowOpen) {
    TDesignationPatternEditorLogic editor(pattern, 1, pekDesign, &undo);
    editor.Start();
    EXPECT_TRUE(undo.InTransaction());
    const size_t fields = editor.Fields().size();
    editor.Control().FirstField()->SetFocused(true);
    editor.Action(QStringLiteral("ActionAddLast"))->trigger();
    EXPECT_EQ(editor.Fields().size(), fields + 1);
    EXPECT_TRUE(editor.Changed());
    QString question;
    // Returning false plays the user's No to giving up the changes. CloseQuery passes it on as
    // false, and the window has to stay open.
    EXPECT_FALSE(editor.CloseQuery(false, [&](const QString& q) {
        question = q;
        return false;
    }));
    EXPECT_EQ(question, QStringLiteral("Отказываетесь от внесенных изменений?"));
    // Finishing with false takes the added field back: the pattern has its former number of fields
    // and is not marked for recalculation.
    editor.Finish(false);
    EXPECT_FALSE(pattern->NeedRecalculateDesignations);
    EXPECT_EQ(LeftSequence(pattern).size(), fields);
}

TEST_F(PatternEditorTest, ACoatingPatternHidesTheFractionCommands) {
    // The fixture has no builder for coatings, so the pattern is created bare and attached through
    // its owner, which must be set before the editor is started on it.
    auto* coating = system->create<TCoating>();
    auto* coatingPattern = system->create<TDesignationPattern>();
    coatingPattern->setOwner(coating);
    TDesignationPatternEditorLogic editor(coatingPattern, 1, pekDesign, &undo);
    editor.Start();
    EXPECT_FALSE(editor.Action(QStringLiteral("ActionAddLine"))->isVisible());
    EXPECT_FALSE(editor.Action(QStringLiteral("ActionAddUp"))->isVisible());
    EXPECT_TRUE(editor.Action(QStringLiteral("ActionAddLast"))->isVisible());
    editor.Finish(false);
}

TEST_F(PatternEditorTest, TheSortOrderWindowShowsThePatternAndItsFields) {
    // While the scope lives, the lambda gets the dialog in place of a modal loop that would wait
    // for a user. Its return value stands for the result of the dialog.
    TModalRunnerScope runner([](QDialog& dialog) {
        dialog.show();
        QCoreApplication::processEvents();
        // A cast to a reference throws when another kind of dialog was opened, so the checks below
        // cannot run on the wrong window.
        auto& window = dynamic_cast<TfrmDesignationPatternEditor&>(dialog);
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Сортировка экземпляров сортамента"));
        EXPECT_EQ(window.Grid()->rowCount(), 3);
        window.grab().save(QStringLiteral(SUITE_PROPERTIES_SHOT_DIR "/pattern-sort-order.png"));
        window.reject();
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(ExecuteDesignationPatternEditor(1, pattern, pekSortOrder, true));
}

}  // namespace
}  // namespace materials::propertiestest
