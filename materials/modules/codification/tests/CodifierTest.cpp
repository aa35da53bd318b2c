// The codifier's windows through their logic: the codifier, the code assignment with its pages, the table codes
// and the typo-size codes; and their pictures.

#include "materials/catalog/core/Extensions.h"
#include "materials/forms/ManagedForm.h"
#include "materials/forms/WizardForm.h"
#include "materials/foundation/MessageService.h"
#include "materials/model/ModelCast.h"
#include "materials/services/UndoManager.h"
#include "materials/modules/codification/CodeAssignment.h"
#include "materials/modules/codification/CodeClassifier.h"
#include "materials/modules/codification/Codification.h"
#include "materials/modules/codification/CodificationBinding.h"
#include "materials/modules/codification/CodificationWindows.h"
#include "materials/modules/codification/CodificationDialogs.h"
#include "materials/modules/codification/CodificationGroupWizard.h"
#include "materials/modules/codification/Codifier.h"
#include "materials/modules/core/ModuleTools.h"
#include "materials/modules/codification/TableCodes.h"
#include "materials/modules/codification/TypoSizeCodes.h"
#include "materials/modules/codification/tests/CodificationFixture.h"
#include "platform/testing/WindowPicture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTreeView>

namespace materials::modulestest {
namespace {

// Sets up two root groups on one table: M1 with a material item, P1 with a material item and a
// typo-size item. The material has the code "01" in that table, so a bare material can be
// completed in M1, while an instance needs P1 for its typo-size.
class CodifierTest : public CodificationFixture {
protected:
    CodifierTest() {
        undo.SetSystemHandle(system.get());
        space->SetUndoManager(&undo);
        // Built on the space's extensions, so the windows installed in the set are found through
        // the space while the set lives.
        codification = std::make_unique<TExtensionSet>(space->Extensions());
        InstallCodificationWindows(*codification);
        // The windows the codification's windows open, as registered; tests replace some of them.
        registered = space->Extensions().First<TCodificationWindows>();
        markTable = Table(Attribute(ctMaterial, QStringLiteral("Марка")), QStringLiteral("Марки"), 2);
        materials = CodeGroup(QStringLiteral("M1"), QStringLiteral("Марки"), nullptr,
                              Template(QStringLiteral("Марка"), {markTable}, false));
        // This template uses the same table as the one of M1, so one code of the material serves
        // in both groups.
        rolled = CodeGroup(QStringLiteral("P1"), QStringLiteral("Прокат"), nullptr,
                           Template(QStringLiteral("Прокат"), {markTable}, true));
        // No value is given, so the code belongs to the attribute's own empty value. Tests that
        // count codes or rows have to reckon with it.
        Code(markTable, material, QStringLiteral("01"));
    }
    // The space belongs to the base fixture and outlives the members of this class, so nothing of
    // theirs may stay attached to it.
    ~CodifierTest() override {
        // The codifier window goes first, while the extensions and the undo manager are still in
        // place. Deleting a null pointer does nothing.
        delete GetCodifierForm(*space);
        codification.reset();
        space->SetUndoManager(nullptr);
    }
    // Runs modal windows with the steps given for each window class name; a window without steps is cancelled.
    std::unique_ptr<TModalRunnerScope> Windows(std::map<QString, std::function<int(QDialog&)>> steps) {
        // The steps are captured by copy because the runner goes on using them after this function
        // has returned. The caller has to keep the returned scope in a variable, as the
        // replacement lasts as long as it does.
        return std::make_unique<TModalRunnerScope>([steps](QDialog& dialog) {
            const auto it = steps.find(dialog.objectName());
            // Answered before the dialog is shown, so an unexpected window neither appears nor
            // holds up the test.
            if (it == steps.end()) return int(QDialog::Rejected);
            dialog.show();
            ProcessEvents();
            // The step's own return value becomes the modal result; a step that clicks a button
            // therefore returns the dialog's result.
            return it->second(dialog);
        });
    }

    TUndoManager undo{QStringLiteral("Dummy")};
    std::unique_ptr<TExtensionSet> codification;
    // Borrowed from the extensions, not owned. Tests replace its hooks to count calls or to answer
    // in place of a window.
    TCodificationWindows* registered = nullptr;
    TCodificationTable* markTable = nullptr;
    TCodificationGroup* materials = nullptr;
    TCodificationGroup* rolled = nullptr;
};

// ---- group wizard ----

// The wizard's status bar names the group's class in words.
TEST_F(CodifierTest, TheGroupWizardNamesItsClassInItsStatusBar) {
    // Filled while the wizard runs and checked after the editor has returned.
    QString status;
    TModalRunnerScope runner([&status](QDialog& dialog) {
        auto* form = dynamic_cast<TStdWizardForm*>(&dialog);
        // A dialog of another class is cancelled, which leaves the status empty and fails the last
        // check.
        if (!form) return int(QDialog::Rejected);
        form->ShowAndStart();
        form->findChild<QLineEdit*>(QStringLiteral("edName"))->setText(QStringLiteral("Трубы"));
        // The edit's change has to be handled before the status text is read.
        ProcessEvents();
        status = form->Logic().StatusText();
        form->grab().save(QStringLiteral(SUITE_MODULES_SHOT_DIR "/codification-group-wizard.png"));
        // Abort leaves the wizard without making a group, so the editor answers null.
        form->Logic().Wizard()->Abort();
        return dialog.result();
    });
    EXPECT_EQ(ExecuteCodificationGroupEditor(*space, 0, nullptr, materials), nullptr);
    EXPECT_TRUE(status.startsWith(QStringLiteral("Группа кодификации:"))) << status.toStdString();
}

// ---- code assignment ----

TEST_F(CodifierTest, AnAssignmentInTheSameGroupKeepsThePiecesInAnotherStartsEmpty) {
    {
        TCodeAssignmentLogic assignment(*space, material, materials, QString());
        // The template of M1 has one item, hence one page, and a single page needs no tabs.
        ASSERT_EQ(assignment.Pages().size(), 1u);
        EXPECT_FALSE(assignment.TabsVisible());
        // The table does hold a code for the material, but the page waits for it to be chosen.
        EXPECT_FALSE(assignment.CanConfirm());
        // Attaches the "01" entered by the fixture, the material's one code in this table. It
        // fills the last open segment, so the assignment can be confirmed.
        assignment.Pages()[0]->Attach(SubObjectEntry(markTable, material, false)->CodificationCode()[0]);
        ASSERT_TRUE(assignment.CanConfirm());
        assignment.Confirm();
    }
    EXPECT_EQ(material->code(), QStringLiteral("M101"));
    {
        TCodeAssignmentLogic again(*space, material, materials, QString());
        // Reopened in the same group, the assignment starts with the piece chosen before and is
        // complete at once.
        EXPECT_TRUE(again.CanConfirm());
        EXPECT_EQ(again.CodifierCode(), QStringLiteral("M101"));
        again.Cancel();
    }
    EXPECT_EQ(material->codificationObject()->fullCode(), QStringLiteral("M101"));
    {
        // Neither Confirm nor Cancel is called on this one. Leaving the block has to put the
        // object back, which the checks after it prove.
        TCodeAssignmentLogic elsewhere(*space, material, rolled, QString());
        EXPECT_FALSE(elsewhere.CanConfirm());
        // The piece chosen in M1 is not carried over even though P1 uses the same table. The
        // material has no typo-size, so the second item adds no placeholder.
        EXPECT_EQ(elsewhere.CodifierCode(), QStringLiteral("P1??"));
    }
    // Cancelled: the object is back in its group with its code.
    EXPECT_EQ(material->codificationObject()->codificationGroup(), materials);
    EXPECT_EQ(material->code(), QStringLiteral("M101"));
}

TEST_F(CodifierTest, AnInstancePageShowsItsTypoSizeAndTakesItsCodeAtOnce) {
    TSortamentEx* instance = InstanceOf(SortamentOf(QStringLiteral("Круг"), false), QStringLiteral("10"));
    SetTypoSizeCode(instance->typoSizeValue(), QStringLiteral("33"));
    TCodeAssignmentLogic assignment(*space, instance, rolled, QStringLiteral("Круг 10"));
    // One page for the material and one for the typo-size, in the order of the template's items,
    // so index 1 below is the typo-size page.
    ASSERT_EQ(assignment.Pages().size(), 2u);
    EXPECT_TRUE(assignment.TabsVisible());
    EXPECT_EQ(assignment.ObjectName(), QStringLiteral("Круг 10"));
    const std::vector<TCodeAssignmentRow> rows = assignment.Pages()[1]->Rows();
    // Stops the test here if there are fewer rows, since rows up to index 3 are read next.
    ASSERT_GE(rows.size(), 4u);
    // The first row holds the typo-size's code, the fourth its text.
    EXPECT_EQ(rows[0].Value, QStringLiteral("33"));
    EXPECT_EQ(rows[3].Value, QStringLiteral("10"));
    EXPECT_EQ(assignment.CodifierCode(), QStringLiteral("P1??33"));
}

// ---- table codes ----

TEST_F(CodifierTest, ASubObjectsCodesAreCheckedForWidthAndDuplicates) {
    TCodificationAttribute* marks = markTable->attribute();
    TCodificationAttributeItem* hot = Value(marks, QStringLiteral("Горячекатаная"));
    TCodificationAttributeItem* cold = Value(marks, QStringLiteral("Холоднокатаная"));
    auto* other = ModelCast<TMaterial>(Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 45"), material->partOf()));
    TTableCodesLogic codes(markTable, material);
    // SetCode answers with the text of the refusal, or with an empty string when the code was
    // accepted. The table is 2 wide, so "0" is too short.
    EXPECT_EQ(codes.SetCode(hot, QStringLiteral("0")), QStringLiteral("Недопустимая размерность кода!"));
    EXPECT_EQ(codes.CodeOf(hot), nullptr);
    EXPECT_EQ(codes.SetCode(hot, QStringLiteral("05")), QString());
    // The code is taken by another value of the same material, which is enough to refuse it.
    EXPECT_EQ(codes.SetCode(cold, QStringLiteral("05")), QStringLiteral("Дубликаты кода недопустимы!"));
    // The refused code left no empty code behind.
    EXPECT_EQ(codes.CodeOf(cold), nullptr);
    // The fixture's "01" for the empty value and the "05" just accepted; the two refusals added
    // nothing.
    EXPECT_EQ(SubObjectEntry(markTable, material, false)->CodificationCode().Count(), 2);
    // Clearing the text is refused on a sub-object's page. The list of the whole table, in a later
    // test, takes it as a request to delete.
    EXPECT_EQ(codes.SetCode(hot, QString()), QStringLiteral("Удаление кода недопустимо!"));
    // Another sub-object may have the same code.
    TTableCodesLogic otherCodes(markTable, other);
    EXPECT_EQ(otherCodes.SetCode(hot, QStringLiteral("05")), QString());
    // Empty values are not listed on the setup's grid, but a sub-object's page offers every value.
    EXPECT_EQ(codes.Rows().size(), 3u);
    codes.SetOnlyAssigned(true);
    // "Холоднокатаная" has no code and drops out; the empty value stays because the fixture gave
    // it "01".
    EXPECT_EQ(codes.Rows().size(), 2u);
}

TEST_F(CodifierTest, AttributeValuesMustBeNonEmptyAndDistinct) {
    TCodificationAttribute* marks = markTable->attribute();
    TCodificationAttributeItem* hot = Value(marks, QStringLiteral("Горячекатаная"));
    // Blanks alone count as empty, so the length of the text is not what decides.
    EXPECT_EQ(CheckAttributeValue(marks, nullptr, QStringLiteral("  ")), QStringLiteral("Пустые значения недопустимы!"));
    // A null value stands for one still to be added, so each existing text counts as taken.
    EXPECT_EQ(CheckAttributeValue(marks, nullptr, QStringLiteral("Горячекатаная")),
              QStringLiteral("Дубликаты значений атрибутов недопустимы!"));
    // The value under edit is left out of the comparison; otherwise it could not be saved with its
    // text unchanged.
    EXPECT_EQ(CheckAttributeValue(marks, hot, QStringLiteral("Горячекатаная")), QString());
}

TEST_F(CodifierTest, AClearedCodeWhoseDeletionIsDeclinedComesBackAndTheLastCodeTakesItsEntry) {
    // With no sub-object given, the rows are the codes of the whole table and not the values of
    // one material.
    TTableCodesLogic all(markTable, nullptr);
    bool asked = false;
    // Stands in for the question and declines it, noting that it was asked.
    all.Delete = [&](om::Object*) {
        asked = true;
        return false;
    };
    ASSERT_EQ(all.Rows().size(), 1u);
    om::Object* row = all.Rows()[0];
    // Declining is not an error: the answer is empty, as for an accepted code, and the next check
    // shows the old text back in place.
    EXPECT_EQ(all.SetCode(row, QString()), QString());
    EXPECT_TRUE(asked);
    EXPECT_EQ(all.CodeOf(row)->code(), QStringLiteral("01"));
    // Without the hook the deletion goes ahead unasked.
    all.Delete = nullptr;
    EXPECT_TRUE(all.DeleteCode(row));
    // "01" was the material's last code in the table, so its entry is removed with it and none is
    // left behind empty.
    EXPECT_EQ(SubObjectEntry(markTable, material, false), nullptr);
}

TEST_F(CodifierTest, AnUnusedValueIsDeletedAfterOneQuestionWithoutWindow) {
    TCodificationAttributeItem* unused = Value(markTable->attribute(), QStringLiteral("Никакая"));
    TScriptedMessageService boxes;
    boxes.Answer(idYes);
    TMessageServiceScope scope(boxes);
    // An empty map cancels whatever window opens, so a deletion that needed one would not go
    // through.
    auto runner = Windows({});
    // A value never saved is freed when deleted: it is looked for by its key, not read.
    const QString key = unused->locatorKey();
    EXPECT_TRUE(ExecuteCodificationDelete(*space, unused));
    // The scripted service keeps what it was asked to show: one question, and no further message
    // after the deletion.
    EXPECT_EQ(boxes.Shown().size(), 1u);
    const om::Object* still = system->objectByKey(key);
    EXPECT_TRUE(!still || still->isDeleted());
}

// ---- typo-size codes ----

TEST_F(CodifierTest, TypoSizeCodesOfACodedInstanceKeepItsSortamentAndReachItsCode) {
    TSortament* round = SortamentOf(QStringLiteral("Круг"), false);
    TSortamentEx* instance = InstanceOf(round, QStringLiteral("10"));
    // A second typo-size without a code, there so that the filter at the end has something to
    // leave out.
    InstanceOf(round, QStringLiteral("12"));
    TCodificationObject* coded = Coded(instance, rolled);
    TTypoSizeCodesLogic frame;
    // A coded object settles both choices: the sortament is that of its instance and can't be
    // changed, and the instance's typo-size gets the focus.
    frame.SetCodificationObject(coded);
    EXPECT_TRUE(frame.SortamentFixed());
    EXPECT_EQ(frame.Sortament(), round);
    EXPECT_EQ(frame.FocusedValue(), instance->typoSizeValue());
    // The first code of a catalog without the typo-size attribute.
    EXPECT_EQ(frame.SetCode(instance->typoSizeValue(), QStringLiteral("4")), QStringLiteral("Недопустимая размерность кода!"));
    EXPECT_EQ(frame.SetCode(instance->typoSizeValue(), QStringLiteral("44")), QString());
    // "01" was picked up when the instance was coded; "44" arrives through the frame, without
    // coding the object again.
    EXPECT_EQ(coded->delimitedCode(), QStringLiteral("01.44"));
    // Narrowing the table leaves the stored "44" as it is and marks it as having the wrong width.
    frame.SetWidth(1);
    EXPECT_TRUE(frame.WrongWidth(instance->typoSizeValue()));
    EXPECT_EQ(frame.CodeOf(instance->typoSizeValue()), QStringLiteral("44"));
    frame.SetOnlyAssigned(true);
    // Of the two typo-sizes "10" and "12", the first alone has a code.
    EXPECT_EQ(frame.Rows().size(), 1u);
}

// ---- codifier ----

// The window goes with the catalog space it was made for, even while it runs: the run then codes nothing.
TEST_F(CodifierTest, ACatalogSpaceEndingWhileItsWindowRunsCodesNothing) {
    // A space of its own on the same system can be ended in the middle of the run, while the
    // fixture's space stays for the clean-up.
    auto own = std::make_unique<TCatalogSpace>(*system);
    own->SetUndoManager(&undo);
    // Agrees at once, so that triggering the action below codes the object without opening the
    // assignment window.
    registered->Codifier.AssignCode = [](TCatalogSpace&, om::Object*, om::Object*, const QString&) { return true; };
    bool coded = false;
    auto runner = Windows({{QStringLiteral("frmCodification"), [&](QDialog& d) {
                                auto& window = dynamic_cast<TfrmCodification&>(d);
                                // The object is coded in the current group, so the group is set
                                // before the action is triggered.
                                window.Logic().SetCurrentGroup(materials);
                                window.Logic().Action(QStringLiteral("ActionEditCodeSingleObject"))->trigger();
                                // Read before the space ends: it shows that the run did have a
                                // result, which makes the `false` from ExecuteCodifier meaningful.
                                coded = window.Logic().Result();
                                // The window goes with the space while this step is still running,
                                // so neither `window` nor `d` may be touched after this line.
                                own.reset();
                                return int(QDialog::Rejected);
                            }}});
    // The result of the run is dropped with the space, although the assignment itself had agreed.
    EXPECT_FALSE(ExecuteCodifier(*own, material, QString()));
    EXPECT_TRUE(coded) << "the object was coded before the space ended";
    EXPECT_EQ(own, nullptr);
    EXPECT_TRUE(SingleWindowSlot<TfrmCodification>().isNull()) << "the window went with its space";
}

TEST_F(CodifierTest, ACodedObjectGoesToItsAssignmentAndACancelOpensTheCodifier) {
    // Being coded already is what sends the object to its assignment first.
    Coded(material, materials);
    int assignments = 0;
    bool confirm = true;
    // `confirm` is captured by reference, so the test can change the answer between the two runs.
    registered->Codifier.AssignCode = [&](TCatalogSpace&, om::Object*, om::Object*, const QString&) {
        ++assignments;
        return confirm;
    };
    bool codifierShown = false;
    auto runner = Windows({{QStringLiteral("frmCodification"), [&](QDialog& d) {
                                codifierShown = true;
                                auto& window = dynamic_cast<TfrmCodification&>(d);
                                // After the cancel the codifier opens at the group the object is
                                // coded in, and not at the top of the tree.
                                EXPECT_EQ(window.Logic().CurrentGroup(), materials);
                                EXPECT_TRUE(window.Logic().Action(QStringLiteral("ActionEditCodeSingleObject"))->isVisible());
                                // Run for one object, the codifier offers to edit its code and
                                // hides the command for new elements.
                                EXPECT_FALSE(window.Logic().Action(QStringLiteral("ActionNew"))->isVisible());
                                return int(QDialog::Rejected);
                            }}});
    // A confirmed assignment finishes the job, so the codifier does not open.
    EXPECT_TRUE(ExecuteCodifier(*space, material, QString()));
    EXPECT_FALSE(codifierShown);
    confirm = false;
    EXPECT_FALSE(ExecuteCodifier(*space, material, QString()));
    EXPECT_TRUE(codifierShown);
    // One assignment for each run; the codifier opened by the cancel did not start another.
    EXPECT_EQ(assignments, 2);
}

// Each showing brings the objects' list in line with its toggle, whatever the toggle went through while hidden.
TEST_F(CodifierTest, EveryShowingShowsTheObjectsListAsItsToggleSays) {
    TCodifierLogic codifier(*space);
    std::vector<bool> shown;
    codifier.OnShowObjects = [&shown](bool on) { shown.push_back(on); };
    codifier.FormShow();
    codifier.Prepare(material, QString());  // one object's codes: the list is off
    codifier.FormShow();
    // The first showing reports true, Prepare switches the list off, and the second showing
    // reports false again. Without that repeat, a window hidden during the switch could come back
    // with the list still visible.
    EXPECT_EQ(shown, (std::vector<bool>{true, false, false}));
}

TEST_F(CodifierTest, TheTreeHidesRootsWithoutCodeAndAGroupCannotGoBelowItself) {
    // A third root, with an empty code, which the tree has to leave out.
    CodeGroup(QString(), QStringLiteral("Без кода"));
    TCodificationGroup* child = CodeGroup(QStringLiteral("01"), QStringLiteral("Стали"), materials);
    TCodifierLogic codifier(*space);
    // Counts the roots: M1 and P1. The child sits below M1 and does not add to the number.
    EXPECT_EQ(codifier.Tree().rowCount(), 2);
    codifier.SetCurrentGroup(materials);
    // Cutting marks the group without moving it; whether it can be pasted depends on the group
    // that is current afterwards.
    codifier.Action(QStringLiteral("ActionCut"))->trigger();
    EXPECT_FALSE(codifier.CanPaste());
    codifier.SetCurrentGroup(child);
    // Pasting into its own child would cut the branch off from the tree and close it into a ring.
    EXPECT_FALSE(codifier.CanPaste());
    codifier.SetCurrentGroup(rolled);
    EXPECT_TRUE(codifier.CanPaste());
    codifier.Action(QStringLiteral("ActionPaste"))->trigger();
    EXPECT_EQ(materials->partOf(), rolled);
    // Moved, the group keeps its own template.
    EXPECT_NE(materials->template_(), nullptr);
}

TEST_F(CodifierTest, SiblingCodesOfAnotherWidthWarn) {
    QStringList warnings;
    registered->Codifier.Warn = [&](const QString& text) { warnings << text; };
    TCodifierLogic codifier(*space);
    // M1 and P1 are both two characters wide, so there is nothing to warn about.
    codifier.CheckSiblingCodeWidths(materials);
    EXPECT_TRUE(warnings.isEmpty());
    // Three characters beside the two of M1 and P1. The level gets one warning, not one for each
    // sibling that differs.
    TCodificationGroup* wide = CodeGroup(QStringLiteral("ABC"), QStringLiteral("Широкий"));
    codifier.CheckSiblingCodeWidths(wide);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings[0], QStringLiteral("Внимание !\nКоды групп одного уровня должны иметь одинаковую размерность!"));
}

TEST_F(CodifierTest, RemovingATemplateTheParentAlsoHasKeepsTheCodes) {
    // Given the very template its parent has, so taking it away leaves the child with the same
    // template through the parent.
    TCodificationGroup* child = CodeGroup(QStringLiteral("01"), QStringLiteral("Стали"), materials,
                                          materials->template_());
    TCodificationObject* coded = Coded(material, child);
    // "M1" and "01" are the path of the groups; the last "01" is the material's segment.
    EXPECT_EQ(coded->fullCode(), QStringLiteral("M10101"));
    // Agrees and runs the callback on each object it is given. Were the coded material handed over
    // as a dependent, it would lose its code here.
    registered->Codifier.ConfirmDependents = [](const std::vector<om::Object*>& objects,
                                                   const std::function<void(om::Object*)>& each) {
        for (om::Object* o : objects) each(o);
        return true;
    };
    TCodifierLogic codifier(*space);
    codifier.SetCurrentGroup(child);
    codifier.Action(QStringLiteral("ActionUnSelectTemplate"))->trigger();
    EXPECT_EQ(child->template_(), nullptr);
    // Stops the test if the object was deleted, before its code is read below.
    ASSERT_FALSE(coded->isDeleted());
    EXPECT_EQ(coded->fullCode(), QStringLiteral("M10101"));
}

TEST_F(CodifierTest, DecliningTheDependentsKeepsTheTemplateAndTheCodesAgreeingUncodesThem) {
    TCodificationObject* coded = Coded(material, materials);
    TCodificationTemplate* own = materials->template_();
    std::vector<om::Object*> shown;
    bool agree = false;
    registered->Codifier.ConfirmDependents = [&](const std::vector<om::Object*>& objects,
                                                    const std::function<void(om::Object*)>& each) {
        // Kept for the check that the list names the coded material itself and not its
        // codification object.
        shown = objects;
        // Declining leaves the callback unused, so no object has been changed when the answer goes
        // back.
        if (agree)
            for (om::Object* o : objects) each(o);
        return agree;
    };
    TCodifierLogic codifier(*space);
    codifier.SetCurrentGroup(materials);
    codifier.Action(QStringLiteral("ActionUnSelectTemplate"))->trigger();
    EXPECT_EQ(shown, std::vector<om::Object*>{material});
    EXPECT_EQ(materials->template_(), own);
    EXPECT_FALSE(coded->isDeleted());
    // A declined command must also end its transaction; one left open would take in whatever is
    // changed next.
    EXPECT_FALSE(undo.InTransaction());
    agree = true;
    codifier.Action(QStringLiteral("ActionUnSelectTemplate"))->trigger();
    EXPECT_EQ(materials->template_(), nullptr);
    // Once agreed, the callback has removed the material's codification object along with the
    // template.
    EXPECT_TRUE(Deleted(coded));
}

TEST_F(CodifierTest, TheDependentsWindowRunsItsCallbackLastToFirstOnlyWhenItHasOne) {
    TMaterial* second = system->create<TMaterial>();
    second->setName(QStringLiteral("Сталь 45"));
    const std::vector<om::Object*> objects{material, second};
    bool okEnabled = true;
    auto runner = Windows({{QStringLiteral("frmCodificationDependentObjects"), [&](QDialog& d) {
                                auto* ok = d.findChild<QPushButton*>(QStringLiteral("btnOk"));
                                okEnabled = ok->isEnabled();
                                // With OK disabled nothing is clicked, and the step returns the
                                // result of a dialog that was not accepted.
                                if (okEnabled) ok->click();
                                return d.result();
                            }}});
    // An empty callback turns the window into a list for reading: OK is disabled, so the answer
    // can't be yes.
    EXPECT_FALSE(ConfirmDependentObjects(objects, {}));
    EXPECT_FALSE(okEnabled);
    std::vector<om::Object*> order;
    EXPECT_TRUE(ConfirmDependentObjects(objects, [&](om::Object* o) { order.push_back(o); }));
    // Listed by name ("Сталь 20", "Сталь 45"), called from the last.
    EXPECT_EQ(order, (std::vector<om::Object*>{second, material}));
    order.clear();
    // With no dependents there is nothing to object to: the answer is yes and the callback is not
    // called.
    EXPECT_TRUE(ConfirmDependentObjects({}, [&](om::Object* o) { order.push_back(o); }));
    EXPECT_TRUE(order.empty());
}

TEST_F(CodifierTest, TheValueInputTellsItsCheckTheModeAndKeepsTheTextOnARefusal) {
    TCodificationAttribute* marks = markTable->attribute();
    TCodificationAttributeItem* hot = Value(marks, QStringLiteral("Горячекатаная"));
    TScriptedMessageService boxes;
    TMessageServiceScope messages(boxes);
    // The step presses OK without typing, so the dialog is tested with the text it was opened
    // with.
    auto runner = Windows({{QStringLiteral("frmStrInput2"), [](QDialog& d) {
                                d.findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
                                return d.result();
                            }}});
    std::vector<int> modes;
    QString text = QStringLiteral("  Холоднокатаная ");
    EXPECT_TRUE(ShowValueInputDialog(1, QStringLiteral("Марка"), text, false, [&](int mode, const QString&) {
        modes.push_back(mode);
        return QString();
    }));
    EXPECT_EQ(modes, std::vector<int>{1});
    // The text comes back to the caller without the blanks around it.
    EXPECT_EQ(text, QStringLiteral("Холоднокатаная"));
    // Changing a value to its own text passes the check of the update mode; a new value of that text does not.
    EXPECT_EQ(ExecuteAttributeItemEditor(*space, true, marks, hot, false), hot);
    EXPECT_TRUE(boxes.Shown().empty());
    QString repeated = QStringLiteral("Горячекатаная");
    // Under mode 0 the check gets no value to leave out, so the text of `hot` counts as a
    // duplicate; under mode 1 it would pass.
    EXPECT_FALSE(ShowValueInputDialog(0, QStringLiteral("Марка"), repeated, false, [&](int mode, const QString& value) {
        return CheckAttributeValue(marks, mode == 1 ? hot : nullptr, value);
    }));
    // The refused dialog was not accepted, so the caller's text is left as it was passed in.
    EXPECT_EQ(repeated, QStringLiteral("Горячекатаная"));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Дубликаты значений атрибутов недопустимы!"));
}

TEST_F(CodifierTest, TheSettingsWindowsMaskCommandsTypeTheirTextsInTheValueDialog) {
    TScriptedMessageService boxes;
    TMessageServiceScope messages(boxes);
    // Looked up by its interface, so the settings window can ask for a value without knowing the
    // codification windows.
    IValueInput* input = space->Extensions().First<IValueInput>();
    ASSERT_TRUE(input) << "the codification windows give the settings window its value input";
    int shown = 0;
    auto runner = Windows({{QStringLiteral("frmStrInput2"), [&shown](QDialog& d) {
                                ++shown;
                                auto* edit = d.findChild<QLineEdit*>(QStringLiteral("edValue"));
                                // The first text is refused by the check and the dialog stays; the second is taken.
                                edit->setText(QStringLiteral("М1"));
                                d.findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
                                EXPECT_FALSE(d.result() == QDialog::Accepted);
                                edit->setText(QStringLiteral(" М2 "));
                                d.findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
                                return d.result();
                            }}});
    QString text;
    // The check refuses "М1" and nothing else. The first OK therefore leaves the dialog open with
    // a message, and the second, with other text, closes it.
    EXPECT_TRUE(input->Input(0, QStringLiteral("Маска"), text, true, [](int mode, const QString& value) {
        return mode == 0 && value == u"М1" ? QStringLiteral("Маска с таким наименованием уже присутствует в списке!")
                                            : QString();
    }));
    // Both attempts took place in one dialog; a refusal does not open a new one.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(text, QStringLiteral("М2"));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Маска с таким наименованием уже присутствует в списке!"));
}

TEST_F(CodifierTest, ATemplateChoiceClosedWithCancelAnswersNothing) {
    auto runner = Windows({{QStringLiteral("frmCodificationSelectTemplate"), [](QDialog&) { return int(QDialog::Rejected); }}});
    // The template passed in is not handed back on a cancel, so a caller can tell it from a choice
    // of the same template.
    EXPECT_EQ(SelectCodificationTemplate(*space, materials->template_()), nullptr);
}

// Each codification window, as the user opens it, shows what it is about; its picture is kept for a person to look
// at.
TEST_F(CodifierTest, PicturesOfTheCodificationWindows) {
    TSortamentEx* instance = InstanceOf(SortamentOf(QStringLiteral("Круг"), false), QStringLiteral("10"));
    SetTypoSizeCode(instance->typoSizeValue(), QStringLiteral("33"));
    // The window with the object's information, opened near the end, needs the material to be
    // coded.
    Coded(material, materials);
    QStringList pictured;
    const auto shot = [&](QWidget& w, const char* name, const QStringList& shown) {
        // Small windows are enlarged to at least 640 by 420; larger ones keep their size.
        w.resize(std::max(w.width(), 640), std::max(w.height(), 420));
        ProcessEvents();
        // Noted before the picture is checked, so a failed picture does not also look like a
        // window that did not open.
        pictured << QString::fromLatin1(name);
        EXPECT_TRUE(suite::testing::CheckWindowPicture(
            w, QStringLiteral(SUITE_MODULES_SHOT_DIR "/%1.png").arg(QString::fromLatin1(name)), shown))
            << name;
    };
    // Each step takes its picture and cancels, so the windows leave the catalog as it was for the
    // next one.
    auto runner = Windows({
        {QStringLiteral("frmCodification"), [&](QDialog& d) {
             auto& window = dynamic_cast<TfrmCodification&>(d);
             window.Logic().SetCurrentGroup(materials);
             ProcessEvents();
             shot(d, "codifier", {QStringLiteral("Марки"), QStringLiteral("Прокат")});
             return int(QDialog::Rejected);
         }},
        {QStringLiteral("frmCodificationObjectForm"), [&](QDialog& d) {
             shot(d, "code-assignment", {QStringLiteral("Объект кодификации"), QStringLiteral("Сталь 20"),
                                         QStringLiteral("Марки"), QStringLiteral("P1")});
             return int(QDialog::Rejected);
         }},
        {QStringLiteral("frmCodificationTSV"), [&](QDialog& d) {
             shot(d, "typo-size-codes", {QStringLiteral("Типоразмер"), QStringLiteral("Код"),
                                         QStringLiteral("Показать только типоразмеры с назначенными кодами")});
             return int(QDialog::Rejected);
         }},
        {QStringLiteral("frmCodificationObjectAll"), [&](QDialog& d) {
             shot(d, "table-codes", {QStringLiteral("Марки"), QStringLiteral("01")});
             return int(QDialog::Rejected);
         }},
        {QStringLiteral("frmCodificationObjectInfo"), [&](QDialog& d) {
             shot(d, "object-info", {QStringLiteral("Информация о кодифицированном объекте"), QStringLiteral("Сталь 20")});
             return int(QDialog::Rejected);
         }},
        {QStringLiteral("frmCodificationSelectTemplate"), [&](QDialog& d) {
             shot(d, "template-choice", {QStringLiteral("Выбор шаблона"), QStringLiteral("Марка"), QStringLiteral("Прокат")});
             return int(QDialog::Rejected);
         }},
    });
    // Opened without an object, which shows the codifier for the whole catalog and not for a
    // single code.
    ExecuteCodifier(*space, nullptr, QString());
    ExecuteCodeAssignment(*space, instance, rolled, QString());
    ShowTypoSizeCodes(*space, nullptr);
    ShowCodificationTableCodes(*space, markTable, nullptr, nullptr);
    ShowCodificationObjectInfo(*space, material->codificationObject(), true, QString());
    SelectCodificationTemplate(*space, nullptr);
    // Compares names and order. A window that failed to open would run no check of its own, and
    // this list is where it would be missed.
    EXPECT_EQ(pictured, (QStringList{QStringLiteral("codifier"), QStringLiteral("code-assignment"),
                                     QStringLiteral("typo-size-codes"), QStringLiteral("table-codes"),
                                     QStringLiteral("object-info"), QStringLiteral("template-choice")}));
}

}  // namespace
}  // namespace materials::modulestest
