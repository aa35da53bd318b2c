#include "materials/catalog/sortament/AllowedTypoSizes.h"
#include "materials/catalog/core/DemoCatalog.h"
#include "materials/catalog/wizards/DocumSelect.h"
#include "materials/catalog/sortament/SortamentConfirm.h"
#include "materials/catalog/sortament/SortamentExAll.h"
#include "materials/catalog/sortament/SortamentMembers.h"
#include "materials/catalog/sortament/SortamentPropDefs.h"
#include "materials/catalog/sortament/SortamentWizard.h"
#include "materials/catalog/wizards/TreeSelect.h"
#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/catalog/sortament/tests/SortamentWindowsFixture.h"
#include "materials/forms/WizardForm.h"
#include "materials/foundation/CommonDefs.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/MessageService.h"
#include "materials/foundation/ProgressIndicator.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/FollowUpServices.h"
#include "materials/services/UndoManager.h"
#include "materials/space/ObjectSpace.h"
#include "platform/testing/Waiting.h"
#include "platform/testing/WindowWaiting.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>
#include <deque>
#include <functional>

namespace materials::catalogtest {
namespace {

// A window model whose reading of one member fails, as a fetch from a lost database does.
class TFailingMemberModel : public TCatalogWindowModel {
public:
    TFailingMemberModel(om::System& system, QString member) : TCatalogWindowModel(system, nullptr), member_(std::move(member)) {}
    om::ocl::ObjectRef readSingleLink(om::ocl::ObjectRef object, om::ocl::MemberRef member) override {
        Check(member);
        return TCatalogWindowModel::readSingleLink(object, member);
    }
    void readMultiLink(om::ocl::ObjectRef object, om::ocl::MemberRef member, std::vector<om::ocl::ObjectRef>& out) override {
        Check(member);
        TCatalogWindowModel::readMultiLink(object, member, out);
    }

private:
    void Check(om::ocl::MemberRef member) const {
        if (memberName(member).compare(member_, Qt::CaseInsensitive) == 0)
            throw EMaterialsError(QStringLiteral("Нет связи с базой данных"));
    }
    QString member_;
};

// ---- the sortament wizard ----

// A new sortament: the same name in another case with the same document and processing asks the duplicate question
// and keeps step 0, another processing is none; step 3 needs a material link; the typo-size column is absent; OK
// stores the trimmed name and the links and opens the typo-size window once.
TEST_F(SortamentWindowsTest, NewSortamentChecksDuplicatesNeedsAMaterialAndOpensTheTypoSizeWindow) {
    Sortament(QStringLiteral("Круг 10"), hot);
    bool duplicateAsked = false, stayed = false, noSecondQuestion = false, linkNeeded = false, columnHidden = false;
    QString question;
    Wizard([&](TStdWizardForm& f) {
        TSortamentWizard* w = RunningWizard();
        ASSERT_NE(w, nullptr);
        NameEdit(f)->setEditText(QStringLiteral("  круг 10 "));
        EXPECT_FALSE(f.Logic().Button(wbNext).Enabled);  // no document yet
        w->Sortament()->set(u"gost_SORT", gost);
        w->Sortament()->set(u"processing", hot);
        f.Logic().Wizard()->Refresh(true);
        ASSERT_TRUE(f.Logic().Button(wbNext).Enabled);
        boxes.Answer(idNo);
        f.Logic().ActionNext();
        duplicateAsked = !boxes.Shown().empty();
        if (duplicateAsked) question = boxes.Last().Text;
        stayed = StepIndex(f) == 0;
        const size_t shown = boxes.Shown().size();
        w->Sortament()->set(u"processing", cold);
        f.Logic().ActionNext();
        noSecondQuestion = boxes.Shown().size() == shown && StepIndex(f) == 1;
        f.Logic().ActionNext();
        f.Logic().ActionNext();
        ASSERT_EQ(StepIndex(f), 3);
        linkNeeded = !f.Logic().Button(wbNext).Enabled;
        columnHidden = f.findChild<QTableView*>(QStringLiteral("tvSortamentMaterial"))->isColumnHidden(smcAllowedTSV);
        w->AddChosenMaterials({st20, st45}, tu);
        EXPECT_TRUE(f.Logic().Button(wbNext).Enabled);
        f.Logic().ActionOK();
    });
    om::Object* created = ExecuteSortamentWizard(*space, 0, nullptr, sortaments);
    EXPECT_TRUE(duplicateAsked);
    EXPECT_EQ(question, QStringLiteral("Сортамент уже присутствует в справочнике.\n  Наименование: Круг 10\n"
                                       "  Документ: ГОСТ 2590-2006\n  Обработка: Горячекатаный\n  Группа: Прокат\n"
                                       "Показать указанный сортамент в справочнике?"));
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(noSecondQuestion);
    EXPECT_TRUE(linkNeeded);
    EXPECT_TRUE(columnHidden);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(TextOf(created, u"name"), QStringLiteral("круг 10"));
    EXPECT_EQ(LinkOf(created, u"partOf"), sortaments);
    const std::vector<om::Object*> links = Living(space->ListOf(created, u"sortamentMaterial"));
    ASSERT_EQ(links.size(), 2u);
    for (om::Object* link : links) EXPECT_EQ(LinkOf(link, u"gost_TU"), tu);
    EXPECT_EQ(typoSizeWindows, std::vector<om::Object*>{created});
    EXPECT_EQ(undo.Level(), 0);
}

// A disabled Next says what the step waits for, beside the button and as its hint: the name, then the sortament's
// document on the first step, a material on the materials step; nothing once the step has what it needs.
TEST_F(SortamentWindowsTest, ADisabledNextSaysWhatTheStepWaitsFor) {
    QStringList waits;
    QString hint, label;
    Wizard([&](TStdWizardForm& f) {
        TSortamentWizard* w = RunningWizard();
        ASSERT_NE(w, nullptr);
        f.Logic().Wizard()->Refresh(true);
        waits << f.Logic().WaitText();
        NameEdit(f)->setEditText(QStringLiteral("Полоса 4x20"));
        waits << f.Logic().WaitText();
        hint = f.Logic().Button(wbNext).Hint;
        label = f.WaitingText()->isVisibleTo(&f) ? f.WaitingText()->text() : QString();
        w->Sortament()->set(u"gost_SORT", gost);
        f.Logic().Wizard()->Refresh(true);
        waits << f.Logic().WaitText();
        for (int i = 0; i < 3; ++i) f.Logic().ActionNext();
        ASSERT_EQ(StepIndex(f), 3);
        waits << f.Logic().WaitText();
        EXPECT_FALSE(f.Logic().Button(wbNext).Enabled);
        w->AddChosenMaterials({st20}, tu);
        waits << f.Logic().WaitText();
        EXPECT_TRUE(f.Logic().Button(wbNext).Enabled);
        f.Logic().ActionOK();
    });
    ASSERT_NE(ExecuteSortamentWizard(*space, 0, nullptr, sortaments), nullptr);
    ASSERT_EQ(waits.size(), 5);
    EXPECT_EQ(waits[0], QStringLiteral("Введите наименование сортамента."));
    EXPECT_EQ(waits[1], QStringLiteral("Выберите документ на сортамент: кнопка \"...\" поля \"Документ на сортамент\"."));
    EXPECT_EQ(hint, waits[1]);
    EXPECT_EQ(label, waits[1]) << "the window shows it beside the button";
    EXPECT_TRUE(waits[2].isEmpty());
    EXPECT_EQ(waits[3], QStringLiteral("Добавьте материал, из которого изготавливается сортамент: кнопка \"Добавить\"."));
    EXPECT_TRUE(waits[4].isEmpty());
}

// The typo-size window after an update opens only when the defined sizes' checksum changed (the renumbering at
// setup counts); never after Cancel. Removing the last material link disables OK in update mode.
TEST_F(SortamentWindowsTest, UpdateOpensTheTypoSizeWindowOnlyWhenTheDefinedSizesChanged) {
    om::Object* s = Sortament(QStringLiteral("Круг 12"));
    Pair(s, st20);
    om::Object* d = PropDef(QStringLiteral("d"));
    s->list(u"propDef").add(d);
    for (om::Object* link : space->ListOf(s, u"sortamentPropDef")) link->set(u"options", qint32(1));
    // Unchanged: OK, no window.
    Wizard([&](TStdWizardForm& f) { f.Logic().ActionOK(); });
    EXPECT_EQ(ExecuteSortamentWizard(*space, 1, s, sortaments), s);
    EXPECT_TRUE(typoSizeWindows.empty());
    // A gap in the order numbers is renumbered at setup: the window opens.
    for (om::Object* link : space->ListOf(s, u"sortamentPropDef")) link->set(u"options", qint32(5));
    Wizard([&](TStdWizardForm& f) { f.Logic().ActionOK(); });
    ExecuteSortamentWizard(*space, 1, s, sortaments);
    EXPECT_EQ(typoSizeWindows.size(), 1u);
    EXPECT_EQ(DefinedSizeNames(s), QStringList{QStringLiteral("d 1")});
    // Cancel after a change: no window, and the change is gone.
    Wizard([&](TStdWizardForm& f) {
        RunningWizard()->Confirm = [](const QString&) { return true; };
        f.Logic().Wizard()->Steps.SetCurrentIndex(2);
        TSortamentPropDefFrameLogic& frame = f.findChild<TfrmSortamentPropDef*>()->Logic();
        frame.AddDefinedSizeWithValues(PropDef(QStringLiteral("l")));
        f.Logic().ActionCancel();
    });
    boxes.Answer(idYes);
    ExecuteSortamentWizard(*space, 1, s, sortaments);
    EXPECT_EQ(typoSizeWindows.size(), 1u);
    EXPECT_EQ(DefinedSizeNames(s), QStringList{QStringLiteral("d 1")});
    // The last material link removed: OK is disabled.
    bool okBefore = false, okAfter = true;
    Wizard([&](TStdWizardForm& f) {
        TSortamentWizard* w = RunningWizard();
        w->Confirm = [](const QString&) { return true; };
        okBefore = f.Logic().Button(wbOK).Enabled;
        f.Logic().Wizard()->Steps.SetCurrentIndex(3);
        w->FocusLink(w->Materials().ObjectAt(0));
        w->DeleteMaterials();
        okAfter = f.Logic().Button(wbOK).Enabled;
    });
    ExecuteSortamentWizard(*space, 1, s, sortaments);
    EXPECT_TRUE(okBefore);
    EXPECT_FALSE(okAfter);
    EXPECT_EQ(Living(space->ListOf(s, u"sortamentMaterial")).size(), 1u);  // cancelled: the link is back
    EXPECT_EQ(undo.Level(), 0);
}


// ---- the defined sizes ----

// Three definitions chosen at once in the selection get max+1..max+3 in the order they were selected and an empty
// value on every typo-size (numeric ones format 1); a definition the sortament has is ignored.
TEST_F(SortamentWindowsTest, DefinitionsChosenTogetherAreAppendedInSelectionOrderWithAValuePerTypoSize) {
    om::Object* s = Sortament(QStringLiteral("Круг 14"));
    om::Object* t10 = TypoSize(s, QStringLiteral("10"));
    om::Object* t12 = TypoSize(s, QStringLiteral("12"));
    om::Object* x = PropDef(QStringLiteral("x"));
    s->list(u"propDef").add(x);
    for (om::Object* link : space->ListOf(s, u"sortamentPropDef")) link->set(u"options", qint32(4));
    om::Object* a = PropDef(QStringLiteral("a"));
    om::Object* b = PropDef(QStringLiteral("b"), 2);
    om::Object* c = PropDef(QStringLiteral("c"));
    TSortamentPropDefFrameLogic frame(*space);
    frame.SetSortament(s);
    bool multi = false, continued = false;
    Dialog([&](QDialog& dialog) {
        auto& select = dynamic_cast<TfrmSortamentPropDefSelect&>(dialog);
        TSortamentPropDefSelectLogic& l = select.Logic();
        multi = select.Tree()->selectionMode() != QAbstractItemView::SingleSelection;
        continued = !select.ContinuedSelectBox()->isHidden();
        l.ShowObject(a);
        l.SetSelection({l.LocateNode(c), l.LocateNode(a), l.LocateNode(b), l.LocateNode(x)});
        l.SetCurrent(l.LocateNode(x));
        l.ActionSelect()->trigger();
        return dialog.result();
    });
    frame.AddPropDefs(sizes);
    EXPECT_TRUE(multi);
    EXPECT_TRUE(continued);
    EXPECT_EQ(DefinedSizeNames(s),
              (QStringList{QStringLiteral("x 4"), QStringLiteral("c 5"), QStringLiteral("a 6"), QStringLiteral("b 7")}));
    EXPECT_EQ(frame.FocusedDefinedSize(), OrderedDefinedSizes(*space, s).back());
    for (om::Object* t : {t10, t12}) {
        const std::vector<om::Object*> values = Living(space->ListOf(t, u"propValue"));
        int numeric = 0, text = 0;
        for (om::Object* v : values) {
            if (LinkOf(v, u"propDef") == b) ++text;
            else if (LinkOf(v, u"propDef") != x && IntOf(v, u"formatType") == 1) ++numeric;
        }
        EXPECT_EQ(numeric, 2);
        EXPECT_EQ(text, 1);
    }
    EXPECT_FALSE(frame.AddDefinedSizeWithValues(a));
    EXPECT_EQ(DefinedSizeNames(s).size(), 4);
}

// Deleting the first of four sizes renumbers the rest 1..3 and removes one value per typo-size (the last one of that
// definition); a size the designation pattern uses is refused by name while the others go.
TEST_F(SortamentWindowsTest, DeletingDefinedSizesRenumbersRemovesOneValueEachAndKeepsThoseOfThePattern) {
    om::Object* s = Sortament(QStringLiteral("Круг 16"));
    om::Object* t10 = TypoSize(s, QStringLiteral("10"));
    TSortamentPropDefFrameLogic frame(*space);
    frame.SetSortament(s);
    std::vector<om::Object*> defs;
    for (const char* name : {"a", "b", "c", "d"}) {
        defs.push_back(PropDef(QString::fromLatin1(name)));
        frame.AddDefinedSizeWithValues(defs.back());
    }
    // A second value of "a" on the typo-size: only the last one goes.
    om::Object* extra = system->create(u"PropValue");
    extra->set(u"propDef", defs[0]);
    extra->set(u"propHavingObject", t10);
    frame.Refresh();
    frame.Confirm = [](const QString&) { return true; };
    frame.FocusRow(0);
    frame.DeleteSelectedDefinedSizes();
    EXPECT_EQ(DefinedSizeNames(s), (QStringList{QStringLiteral("b 1"), QStringLiteral("c 2"), QStringLiteral("d 3")}));
    int left = 0;
    for (om::Object* v : Living(space->ListOf(t10, u"propValue")))
        if (LinkOf(v, u"propDef") == defs[0]) ++left;
    EXPECT_EQ(left, 1);
    EXPECT_TRUE(Deleted(extra));
    // "c" is a field of the sortament's designation pattern.
    om::Object* pattern = system->create(u"DesignationPattern");
    pattern->set(u"owner", s);
    om::Object* field = system->create(u"FieldDef");
    field->set(u"designationPattern", pattern);
    field->set(u"fieldType", qint32(1));
    field->set(u"propDef", defs[2]);
    frame.Refresh();
    frame.Selection().select(QItemSelection(frame.List().index(0, 0), frame.List().index(2, 0)),
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QString question;
    frame.Confirm = [&](const QString& q) {
        question = q;
        return true;
    };
    frame.DeleteSelectedDefinedSizes();
    EXPECT_EQ(question, QStringLiteral("Удалить выбранные определяемые размеры (3 шт.)?"));
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("\"c\"\n\nШаблон обозначения имеет поля данного типа!\nУдаление невозможно"));
    EXPECT_EQ(DefinedSizeNames(s), QStringList{QStringLiteral("c 1")});
}

// Alphabetical order ignores the letter case; up is disabled on the first row and down on the last; the ordering

// A failure of the designation-pattern check refuses the deletion: the error goes to the handler, the size stays.
TEST_F(SortamentWindowsTest, AFailedPatternCheckKeepsTheDefinedSize) {
    om::Object* s = Sortament(QStringLiteral("Круг 17"));
    TypoSize(s, QStringLiteral("10"));
    TSortamentPropDefFrameLogic frame(*space);
    frame.SetSortament(s);
    frame.AddDefinedSizeWithValues(PropDef(QStringLiteral("a")));
    frame.Refresh();
    frame.Confirm = [](const QString&) { return true; };
    frame.FocusRow(0);
    TFailingMemberModel failing(*system, QStringLiteral("designationPattern"));
    space->Rebind(*system, &failing);
    EXPECT_THROW(frame.DeleteSelectedDefinedSizes(), std::exception);
    space->Rebind(*system, nullptr);
    EXPECT_EQ(DefinedSizeNames(s), QStringList{QStringLiteral("a 1")});
}

// window's cancel takes its moves back and OK keeps them.
TEST_F(SortamentWindowsTest, OrderingSortsAlphabeticallyMovesWithinBoundsAndCancelRestores) {
    om::Object* s = Sortament(QStringLiteral("Круг 18"));
    TSortamentPropDefFrameLogic frame(*space);
    frame.SetSortament(s);
    for (const char* name : {"b", "A", "c"}) frame.AddDefinedSizeWithValues(PropDef(QString::fromLatin1(name)));
    frame.Refresh();
    frame.SortDefinedSizesAlphabetically();
    EXPECT_EQ(DefinedSizeNames(s), (QStringList{QStringLiteral("A 1"), QStringLiteral("b 2"), QStringLiteral("c 3")}));
    frame.FocusRow(0);
    EXPECT_FALSE(frame.CanMoveUp());
    EXPECT_TRUE(frame.CanMoveDown());
    frame.FocusRow(2);
    EXPECT_TRUE(frame.CanMoveUp());
    EXPECT_FALSE(frame.CanMoveDown());
    frame.MoveDefinedSizeUp();
    EXPECT_EQ(DefinedSizeNames(s), (QStringList{QStringLiteral("A 1"), QStringLiteral("c 2"), QStringLiteral("b 3")}));
    EXPECT_EQ(TextOf(LinkOf(frame.FocusedDefinedSize(), u"propDef"), u"name"), QStringLiteral("c"));

    bool downEnabledOnLast = true, upEnabledOnFirst = true;
    Dialog([&](QDialog& dialog) {
        auto& window = dynamic_cast<TfrmSortamentDefSizesOrdering&>(dialog);
        window.Frame().FocusRow(0);
        upEnabledOnFirst = window.ActionCtrlUp()->isEnabled();
        window.ActionCtrlDown()->trigger();
        window.ActionCtrlDown()->trigger();
        downEnabledOnLast = window.ActionCtrlDown()->isEnabled();
        boxes.Answer(idYes);
        window.CancelClick();
        return dialog.result();
    });
    EXPECT_FALSE(OrderDefinedSizes(*space, s));
    EXPECT_FALSE(upEnabledOnFirst);
    EXPECT_FALSE(downEnabledOnLast);
    EXPECT_EQ(DefinedSizeNames(s), (QStringList{QStringLiteral("A 1"), QStringLiteral("c 2"), QStringLiteral("b 3")}));
    Dialog([&](QDialog& dialog) {
        auto& window = dynamic_cast<TfrmSortamentDefSizesOrdering&>(dialog);
        window.ActionSortOrderABC()->trigger();
        window.OkButton()->click();
        return dialog.result();
    });
    EXPECT_TRUE(OrderDefinedSizes(*space, s));
    EXPECT_EQ(DefinedSizeNames(s), (QStringList{QStringLiteral("A 1"), QStringLiteral("b 2"), QStringLiteral("c 3")}));
    EXPECT_EQ(undo.Level(), 0);
}

// ---- the confirmations ----

// Typo-sizes without instances confirm at once; the count in the title is the number listed; the close button
// answers false and "O&K" true; the instance list has its own caption.
TEST_F(SortamentWindowsTest, DeleteConfirmationsListTheInstancesAndAnswerOnlyOk) {
    om::Object* s = Sortament(QStringLiteral("Круг 20"));
    om::Object* t10 = TypoSize(s, QStringLiteral("10"));
    om::Object* t12 = TypoSize(s, QStringLiteral("12"));
    om::Object* t14 = TypoSize(s, QStringLiteral("14"));
    om::Object* p20 = Pair(s, st20);
    om::Object* p45 = Pair(s, st45);
    om::Object* e1 = Instance(p20, t10, QStringLiteral("Круг 10 Сталь 20"));
    Instance(p45, t10, QStringLiteral("Круг 10 Сталь 45"));
    Instance(p20, t12, QStringLiteral("Круг 12 Сталь 20"));
    EXPECT_TRUE(ConfirmDeleteTypoSizes(*space, {t14}));
    EXPECT_EQ(dialogsShown, 0);
    EXPECT_FALSE(ConfirmDeleteSortamentMaterial(*space, nullptr));
    QString title, caption;
    int rows = 0;
    QStringList names;
    Dialog([&](QDialog& dialog) {
        auto& window = dynamic_cast<TfrmCanDeleteTSV&>(dialog);
        title = window.Title()->text();
        caption = window.windowTitle();
        rows = window.Instances().Count();
        for (int i = 0; i < rows; ++i) names << window.Instances().CellText(i, 0);
        EXPECT_TRUE(window.ActionInform()->isEnabled());
        dialog.reject();  // the system close button
        return dialog.result();
    });
    EXPECT_FALSE(ConfirmDeleteTypoSizes(*space, {t10, t12, t14}));
    EXPECT_EQ(title, QStringLiteral("Удаляемые экземпляры сортаментов (3 шт)"));
    EXPECT_EQ(caption, QStringLiteral("Удаление объекта"));
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Круг 10 Сталь 20"), QStringLiteral("Круг 10 Сталь 45"),
                                  QStringLiteral("Круг 12 Сталь 20")}));
    Dialog([&](QDialog& dialog) {
        auto& window = dynamic_cast<TfrmCanDeleteTSV&>(dialog);
        caption = window.windowTitle();
        rows = window.Instances().Count();
        window.OkButton()->click();
        return dialog.result();
    });
    EXPECT_TRUE(ConfirmDeleteSortamentInstances(*space, {e1}));
    EXPECT_EQ(caption, QStringLiteral("Удаление объектов"));
    EXPECT_EQ(rows, 1);
    Dialog([&](QDialog& dialog) {
        rows = dynamic_cast<TfrmCanDeleteTSV&>(dialog).Instances().Count();
        dynamic_cast<TfrmCanDeleteTSV&>(dialog).OkButton()->click();
        return dialog.result();
    });
    EXPECT_TRUE(ConfirmDeleteSortamentMaterial(*space, p20));
    EXPECT_EQ(rows, 2);
    EXPECT_FALSE(e1->isDeleted());  // the dialogs delete nothing
}

// ---- the material links ----

// Another TU document for a link with instances deletes them after the confirmation; declining keeps the document.
TEST_F(SortamentWindowsTest, AnotherTuDocumentForALinkWithInstancesDeletesThemOnlyAfterConfirmation) {
    om::Object* s = Sortament(QStringLiteral("Круг 22"));
    om::Object* t10 = TypoSize(s, QStringLiteral("10"));
    om::Object* p20 = Pair(s, st20);
    p20->set(u"gost_TU", tu);
    om::Object* e1 = Instance(p20, t10, QStringLiteral("Круг 10 Сталь 20"));
    auto chooseTu2 = [&](QDialog& dialog) {
        auto& select = dynamic_cast<TfrmDocumSelect&>(dialog);
        select.Logic().ShowObject(tu2);
        select.Logic().ActionSelect()->trigger();
        return dialog.result();
    };
    auto answer = [&](bool ok) {
        return [ok](QDialog& dialog) {
            if (ok) dynamic_cast<TfrmCanDeleteTSV&>(dialog).OkButton()->click();
            else dialog.reject();
            return dialog.result();
        };
    };
    Wizard([&](TStdWizardForm& f) {
        TSortamentWizard* w = RunningWizard();
        f.Logic().Wizard()->Steps.SetCurrentIndex(3);
        Dialog(chooseTu2);
        Dialog(answer(false));
        w->EditLinkDocument(p20);
        EXPECT_EQ(LinkOf(p20, u"gost_TU"), tu);
        EXPECT_FALSE(e1->isDeleted());
        Dialog(chooseTu2);
        Dialog(answer(true));
        w->EditLinkDocument(p20);
        EXPECT_EQ(LinkOf(p20, u"gost_TU"), tu2);
        EXPECT_TRUE(Deleted(e1));
        f.Logic().ActionOK();
    });
    EXPECT_EQ(ExecuteSortamentWizard(*space, 1, s, sortaments), s);
    EXPECT_EQ(LinkOf(p20, u"gost_TU"), tu2);
    EXPECT_TRUE(Deleted(e1));
}

// A double click on a link's document cell opens the document selection once (Qt also reports the double click as
// an activation).
TEST_F(SortamentWindowsTest, DoubleClickOnTheDocumentCellOpensTheSelectionOnce) {
    om::Object* s = Sortament(QStringLiteral("Круг 23"));
    om::Object* p20 = Pair(s, st20);
    p20->set(u"gost_TU", tu);
    int selections = 0;
    Wizard([&](TStdWizardForm& f) {
        TSortamentWizard* w = RunningWizard();
        f.Logic().Wizard()->Steps.SetCurrentIndex(3);
        auto* view = f.findChild<QTableView*>(QStringLiteral("tvSortamentMaterial"));
        ASSERT_NE(view, nullptr);
        f.show();
        w->FocusLink(p20);
        ASSERT_TRUE(suite::testing::WaitForExposed(f.windowHandle()));
        const QModelIndex cell = view->model()->index(view->currentIndex().row(), smcGostTU);
        ASSERT_TRUE(cell.isValid());
        Dialog([&](QDialog& dialog) {
            if (dynamic_cast<TfrmDocumSelect*>(&dialog)) ++selections;
            dialog.reject();
            return dialog.result();
        });
        Dialog([&](QDialog& dialog) {
            if (dynamic_cast<TfrmDocumSelect*>(&dialog)) ++selections;
            dialog.reject();
            return dialog.result();
        });
        const QPoint at = view->visualRect(cell).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    });
    ExecuteSortamentWizard(*space, 1, s, sortaments);
    EXPECT_EQ(selections, 1);
}

// Removing a link with instances queues its material and sortament (which stay) for the applicability update.
TEST_F(SortamentWindowsTest, RemovingALinkWithInstancesQueuesItsMaterialAndSortamentForApplicability) {
    om::Object* s = Sortament(QStringLiteral("Круг 25"));
    om::Object* t10 = TypoSize(s, QStringLiteral("10"));
    om::Object* p20 = Pair(s, st20);
    p20->set(u"gost_TU", tu);
    om::Object* e1 = Instance(p20, t10, QStringLiteral("Круг 10 Сталь 20"));
    std::vector<om::Object*> queued, living;
    RegisterFollowUpList(QStringLiteral("applicability"), [&](om::Object& o) { queued.push_back(&o); });
    Wizard([&](TStdWizardForm& f) {
        TSortamentWizard* w = RunningWizard();
        f.Logic().Wizard()->Steps.SetCurrentIndex(3);
        w->FocusLink(p20);
        boxes.Answer(idYes);
        Dialog([](QDialog& dialog) {
            dynamic_cast<TfrmCanDeleteTSV&>(dialog).OkButton()->click();
            return dialog.result();
        });
        queued.clear();
        w->DeleteMaterials();
        EXPECT_TRUE(Deleted(p20));
        EXPECT_TRUE(Deleted(e1));
        for (om::Object* o : queued)
            if (!o->isDeleted()) living.push_back(o);
    });
    ExecuteSortamentWizard(*space, 1, s, sortaments);
    UnregisterFollowUpList(QStringLiteral("applicability"));
    EXPECT_NE(std::find(living.begin(), living.end(), st20), living.end());
    EXPECT_NE(std::find(living.begin(), living.end(), s), living.end());
}

// ---- the shape ----

// A shape whose designation pattern reaches instances of this sortament: the first change asks (Yes), the second in
// the same run does not; clearing a shape nothing depends on asks nothing. The links window lists the documents and
// hides the codification header of a shape without codification links.
TEST_F(SortamentWindowsTest, ShapeChangeAsksOnceForDependentInstancesAndNotForAFreeShape) {
    om::Object* s = Sortament(QStringLiteral("Круг 24"));
    s->set(u"shape", circle);
    om::Object* t10 = TypoSize(s, QStringLiteral("10"));
    om::Object* p20 = Pair(s, st20);
    p20->set(u"gost_TU", tu);
    om::Object* e1 = Instance(p20, t10, QStringLiteral("Круг 10 Сталь 20"));
    om::Object* pattern = system->create(u"DesignationPattern");
    pattern->set(u"owner", tu);
    om::Object* field = system->create(u"FieldDef");
    field->set(u"designationPattern", pattern);
    field->set(u"fieldType", qint32(0));
    field->set(u"expression", QStringLiteral("sortamentMaterial.sortament.shape.name"));
    EXPECT_EQ(space->EvaluateList(QStringLiteral("memberOfDesignationPattern"), circle).size(), 1u);
    EXPECT_EQ(space->EvaluateList(QStringLiteral("dependedObjects"), circle).size(), 0u);
    std::vector<TShapeDependentNode> tree = ShapeDependentTree(*space, circle, {e1});
    ASSERT_EQ(tree.size(), 1u);
    EXPECT_EQ(tree[0].Text, QStringLiteral("Участвует в обозначениях экземпляров сортаментов"));
    ASSERT_EQ(tree[0].Children.size(), 1u);
    EXPECT_EQ(tree[0].Children[0].Object, tu);
    ASSERT_EQ(tree[0].Children[0].Children.size(), 1u);
    EXPECT_EQ(tree[0].Children[0].Children[0].Children.at(0).Object, e1);

    int warnings = 0;
    bool moreOpened = false;
    Wizard([&](TStdWizardForm&) {
        TSortamentWizard* w = RunningWizard();
        Dialog([&](QDialog& dialog) {
            auto& warning = dynamic_cast<TfrmSortWizardYesNoMore&>(dialog);
            ++warnings;
            DialogNow([&](QDialog& links) {
                moreOpened = dynamic_cast<TfrmShapeDependents*>(&links) != nullptr &&
                             dynamic_cast<TfrmShapeDependents&>(links).Tree()->topLevelItemCount() == 1;
                links.reject();
                return links.result();
            });
            warning.More();
            warning.YesButton()->click();
            return dialog.result();
        });
        Dialog([&](QDialog& dialog) {
            auto& select = dynamic_cast<TfrmSortamentMemberSelect&>(dialog);
            select.Logic().ShowObject(shapes);
            EXPECT_FALSE(select.Logic().ActionSelect()->isEnabled());  // a group
            select.Logic().ShowObject(square);
            select.Logic().ActionSelect()->trigger();
            return dialog.result();
        });
        w->ChooseShape();
        EXPECT_EQ(LinkOf(w->Sortament(), u"shape"), square);
        const int before = dialogsShown;
        w->ClearShape();
        EXPECT_EQ(dialogsShown, before);  // changed already: no question
        EXPECT_EQ(LinkOf(w->Sortament(), u"shape"), nullptr);
    });
    ExecuteSortamentWizard(*space, 1, s, sortaments);
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(moreOpened);
    EXPECT_EQ(LinkOf(s, u"shape"), circle);  // the run was cancelled

    om::Object* free = Sortament(QStringLiteral("Квадрат 10"));
    free->set(u"shape", square);
    Wizard([&](TStdWizardForm&) {
        TSortamentWizard* w = RunningWizard();
        const int before = dialogsShown;
        w->ClearShape();
        EXPECT_EQ(dialogsShown, before);
        EXPECT_EQ(LinkOf(w->Sortament(), u"shape"), nullptr);
    });
    ExecuteSortamentWizard(*space, 1, free, sortaments);
}

// The shape changed in update mode: a failure reading the former shape's codes reaches the error handler and keeps
// the wizard open; a failure of the shape's guard check leaves the shape as it was.
TEST_F(SortamentWindowsTest, ShapeChangeFailuresReachTheHandlerAndChangeNothing) {
    om::Object* s = Sortament(QStringLiteral("Круг 26"));
    s->set(u"shape", circle);
    om::Object* t10 = TypoSize(s, QStringLiteral("10"));
    om::Object* p20 = Pair(s, st20);
    p20->set(u"gost_TU", tu);
    om::Object* e1 = Instance(p20, t10, QStringLiteral("Круг 10 Сталь 20"));
    e1->set(u"codificationObject", system->create(u"CodificationObject"));
    bool open = false;
    Wizard([&](TStdWizardForm& f) {
        TSortamentWizard* w = RunningWizard();
        TFailingMemberModel depended(*system, QStringLiteral("dependedObjects"));
        space->Rebind(*system, &depended);
        EXPECT_THROW(w->ClearShape(), std::exception);
        space->Rebind(*system, nullptr);
        EXPECT_EQ(LinkOf(w->Sortament(), u"shape"), circle);
        w->Sortament()->set(u"shape", square);
        TFailingMemberModel codes(*system, QStringLiteral("codificationObject"));
        space->Rebind(*system, &codes);
        EXPECT_THROW(f.Logic().ActionOK(), std::exception);
        space->Rebind(*system, nullptr);
        open = !f.Logic().Closed();
    });
    ExecuteSortamentWizard(*space, 1, s, sortaments);
    EXPECT_TRUE(open);
}

// "Создать новую группу..." of the shape selection is enabled only with a node focused: without one it could do
// nothing.
TEST_F(SortamentWindowsTest, NewGroupOfTheShapeSelectionNeedsAFocusedNode) {
    TfrmSortamentMemberSelect select(*space, true);
    select.Logic().SetCurrent(QModelIndex());
    EXPECT_FALSE(select.Logic().ActionAddGroup()->isEnabled());
    EXPECT_FALSE(select.Logic().ActionAddMember()->isEnabled());
    select.Logic().ShowObject(shapes);
    EXPECT_TRUE(select.Logic().ActionAddGroup()->isEnabled());
}

// ---- the member wizard ----

// A name already in the group refuses Next and OK with its question.
TEST_F(SortamentWindowsTest, MemberWizardRefusesANameOfTheGroup) {
    Wizard([&](TStdWizardForm& f) {
        NameEdit(f)->setEditText(QStringLiteral(" круг "));
        boxes.Answer(idNo);
        f.Logic().ActionNext();
        EXPECT_EQ(StepIndex(f), 0);
        ASSERT_FALSE(boxes.Shown().empty());
        EXPECT_EQ(boxes.Last().Text,
                  QStringLiteral("Объект \"круг\" уже присутствует в выбранной группе.\nПоказать указанный объект в справочнике?"));
        boxes.Answer(idNo);
        f.Logic().ActionOK();
        EXPECT_FALSE(f.Logic().Closed());
    });
    EXPECT_EQ(ExecuteSortamentMemberWizard(*space, 0, nullptr, false, shapes), nullptr);
}

// ---- the allowed typo-sizes ----

// Without exclusions every size is marked; unmarking two and OK leaves exactly those two links ("Ограниченный
// список"); marking all again removes them ("Все"); OK without a change writes nothing; select all acts on sizes the
// filter hides; the filter is a plain substring.
// The right grid shows a typo-size's values but the hidden one, then the hidden one only while the designation
// pattern has a field of it.
TEST_F(SortamentWindowsTest, AllowedTypoSizesShowTheHiddenValueOnlyWhenTheDesignationHasIt) {
    om::Object* s = Sortament(QStringLiteral("Лист 2"));
    om::Object* t = TypoSize(s, QStringLiteral("2"));
    om::Object* hiddenDef = GetHiddenPropDef(*system);
    om::Object* hidden = system->create(u"PropValue");
    hidden->set(u"propHavingObject", t);
    hidden->set(u"propDef", hiddenDef);
    // A new sortament's pattern starts with a field of the hidden value: this one has none.
    om::Object* pattern = LinkOf(s, u"designationPattern");
    ASSERT_TRUE(pattern);
    for (om::Object* f : Living(space->ListOf(pattern, u"fieldDef")))
        if (LinkOf(f, u"propDef") == hiddenDef) f->deleteObject();
    auto names = [&] {
        QStringList out;
        for (om::Object* v : space->EvaluateList(kAllowedTypoSizeValues, t)) out << TextOf(LinkOf(v, u"propDef"), u"name");
        return out;
    };
    const QStringList plain = names();
    EXPECT_FALSE(plain.contains(TextOf(hiddenDef, u"name")));
    om::Object* field = system->create(u"FieldDef");
    field->set(u"designationPattern", pattern);
    field->set(u"fieldType", qint32(5));
    field->set(u"propDef", hiddenDef);
    const QStringList shown = names();
    ASSERT_EQ(shown.size(), plain.size() + 1);
    EXPECT_EQ(shown.last(), TextOf(hiddenDef, u"name"));
}

TEST_F(SortamentWindowsTest, AllowedTypoSizesBecomeExclusionLinksAndBack) {
    om::Object* s = Sortament(QStringLiteral("Круг 30"));
    std::vector<om::Object*> all;
    for (const char* v : {"10", "12", "14", "1.6"}) all.push_back(TypoSize(s, QString::fromLatin1(v)));
    om::Object* p20 = Pair(s, st20);
    EXPECT_EQ(AllowedTypoSizesText(p20), QStringLiteral("Все"));
    {
        TAllowedTypoSizesLogic logic(*space, p20, 1);
        EXPECT_EQ(logic.MarkedCount(), 4);
        EXPECT_EQ(logic.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Типоразмеры (4)"));
        logic.SetFilter(QStringLiteral("1."));  // a dot is a dot, not any character
        ASSERT_EQ(logic.Listed().size(), 1u);
        EXPECT_EQ(TextOf(logic.Listed()[0], u"itemValue"), QStringLiteral("1.6"));
        logic.SetFilter(QStringLiteral("1["));  // no pattern error
        EXPECT_TRUE(logic.Listed().empty());
        logic.SetFilter(QStringLiteral("12"));
        logic.UnselectAll();  // hidden sizes too
        EXPECT_EQ(logic.MarkedCount(), 0);
        logic.SetFilter(QString());
        logic.SelectAll();
        const int row = logic.ToggleRow(3);  // only the marked are listed: the focus falls back to the new last row
        EXPECT_EQ(row, 2);
        logic.ToggleRow(0);
        EXPECT_TRUE(logic.Apply());
    }
    std::vector<om::Object*> excluded = Living(space->ListOf(p20, u"typoSizeValue"));
    EXPECT_EQ(excluded.size(), 2u);
    EXPECT_EQ(AllowedTypoSizesText(p20), QStringLiteral("Ограниченный список"));
    {
        TAllowedTypoSizesLogic logic(*space, p20, 1);
        EXPECT_EQ(logic.MarkedCount(), 2);
        EXPECT_FALSE(logic.Changed());
        EXPECT_TRUE(logic.CanClose());
        logic.SelectAll();
        EXPECT_TRUE(logic.Apply());
    }
    EXPECT_TRUE(Living(space->ListOf(p20, u"typoSizeValue")).empty());
    EXPECT_EQ(AllowedTypoSizesText(p20), QStringLiteral("Все"));
    // OK without a change writes nothing.
    const int dirtyBefore = system->dirtyCount();
    const size_t linksBefore = space->ListOf(p20, u"typoSizeValue").size();
    {
        TAllowedTypoSizesLogic logic(*space, p20, 1);
        EXPECT_TRUE(logic.Apply());
    }
    EXPECT_EQ(system->dirtyCount(), dirtyBefore);
    EXPECT_EQ(space->ListOf(p20, u"typoSizeValue").size(), linksBefore);
}

// The check box of the last row, with only the allowed sizes listed: once the click is over the row goes and the new
// last row is focused.
TEST_F(SortamentWindowsTest, UnmarkingTheLastRowByItsCheckBoxFocusesTheNewLastRow) {
    om::Object* s = Sortament(QStringLiteral("Круг 38"));
    for (const char* v : {"10", "12", "14"}) TypoSize(s, QString::fromLatin1(v));
    om::Object* p20 = Pair(s, st20);
    int rowsAfter = -1, focusedAfter = -1;
    Dialog([&](QDialog& dialog) {
        auto& window = dynamic_cast<TfrmAllowedTSV&>(dialog);
        TAllowedTypoSizesLogic& l = window.Logic();
        window.FocusRow(2);
        EXPECT_TRUE(l.setData(l.index(2, 0), Qt::Unchecked, Qt::CheckStateRole));
        EXPECT_EQ(l.rowCount(), 3);  // not while the click is handled
        EXPECT_TRUE(
            suite::testing::WaitForSignal(&l, &QAbstractItemModel::modelReset, [&] { return l.rowCount() == 2; }));
        rowsAfter = l.rowCount();
        focusedAfter = window.SizesGrid()->currentIndex().row();
        dialog.reject();
        return dialog.result();
    });
    boxes.Answer(idYes);
    EditAllowedTypoSizes(*space, p20, 1);
    EXPECT_EQ(rowsAfter, 2);
    EXPECT_EQ(focusedAfter, 1);
    EXPECT_EQ(undo.Level(), 0);
}

// Unmarking a size with instances of the material asks their deletion; declining keeps the dialog open and writes
// nothing; the dialog takes its handler off the progress indicator when it closes.
TEST_F(SortamentWindowsTest, ExcludingASizeWithInstancesAsksAndDecliningKeepsTheDialog) {
    om::Object* s = Sortament(QStringLiteral("Круг 32"));
    om::Object* t10 = TypoSize(s, QStringLiteral("10"));
    TypoSize(s, QStringLiteral("12"));
    om::Object* p20 = Pair(s, st20);
    om::Object* e1 = Instance(p20, t10, QStringLiteral("Круг 10 Сталь 20"));
    bool stayedOpen = false, handlerDuring = false;
    QString caption;
    Dialog([&](QDialog& dialog) {
        auto& window = dynamic_cast<TfrmAllowedTSV&>(dialog);
        window.show();
        caption = window.windowTitle();
        handlerDuring = GetProgressIndicator().HasHandler();
        window.Logic().SetMark(t10, false);
        Dialog([](QDialog& confirm) {
            confirm.reject();
            return confirm.result();
        });
        window.OkClick();
        stayedOpen = window.isVisible() && window.result() != QDialog::Accepted;
        EXPECT_FALSE(e1->isDeleted());
        EXPECT_TRUE(Living(space->ListOf(p20, u"typoSizeValue")).empty());
        Dialog([](QDialog& confirm) {
            dynamic_cast<TfrmCanDeleteTSV&>(confirm).OkButton()->click();
            return confirm.result();
        });
        window.OkClick();
        return dialog.result();
    });
    EXPECT_TRUE(EditAllowedTypoSizes(*space, p20, 1));
    EXPECT_EQ(caption, QStringLiteral("Типоразмеры для Сталь 20 по"));
    EXPECT_TRUE(handlerDuring);
    EXPECT_TRUE(stayedOpen);
    EXPECT_FALSE(GetProgressIndicator().HasHandler());
    EXPECT_TRUE(Deleted(e1));
    EXPECT_EQ(Living(space->ListOf(p20, u"typoSizeValue")), std::vector<om::Object*>{t10});
    EXPECT_EQ(undo.Level(), 0);
}


// ---- all instances of a sortament ----

// The computed applicability mark of a sortament (`options` flag 8).
constexpr int kApplicableMark = 8;

// The window offers the applicable sortaments; the choice lists every instance of the sortament (the count beside
// it), an instance coded otherwise by the codifier shows that code in red; the next opening shows the same
// sortament unless it was deleted; outside edit mode only details and show-in-catalog are there and the exit button
// reads "&Закрыть".
TEST_F(SortamentWindowsTest, AllInstancesRemembersTheSortamentAndShowsOnlyBrowsingOutsideEditMode) {
    ForgetLastSortament();
    om::Object* s = Sortament(QStringLiteral("Круг 34"));
    s->set(u"options", qint32(kApplicableMark));
    om::Object* other = Sortament(QStringLiteral("Квадрат 34"));
    other->set(u"options", qint32(kApplicableMark));
    Sortament(QStringLiteral("Шестигранник 34"));  // not applicable: not offered
    om::Object* t10 = TypoSize(s, QStringLiteral("10"));
    om::Object* t12 = TypoSize(s, QStringLiteral("12"));
    om::Object* e1 = Instance(Pair(s, st20), t10, QStringLiteral("Круг 10 Сталь 20"));
    Instance(Pair(s, st45), t12, QStringLiteral("Круг 12 Сталь 45"));
    e1->set(u"code", QStringLiteral("A-10"));
    QStringList offered;
    QString count, exitText, shownLocation;
    bool okVisible = true;
    Dialog([&](QDialog& dialog) {
        auto& window = dynamic_cast<TfrmSortamentExAll&>(dialog);
        TSortamentExAllLogic& l = window.Logic();
        for (int i = 0; i < window.SortamentBox()->count(); ++i) offered << window.SortamentBox()->itemText(i);
        window.SortamentBox()->setCurrentIndex(1);  // "Круг 34 ГОСТ 2590-2006"
        count = window.CountLabel()->text();
        EXPECT_EQ(l.FocusedInstance(), e1);
        EXPECT_EQ(window.MaterialLabel()->text(), QStringLiteral("Сталь 20"));
        EXPECT_EQ(window.TypoSizeLabel()->text(), QStringLiteral("10"));
        EXPECT_EQ(l.Instances().data(l.Instances().index(0, 2), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
        EXPECT_TRUE(l.ActionDelete()->isEnabled());
        window.OkClick();
        return dialog.result();
    });
    ShowAllSortamentInstances(*space, true, nullptr);
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Квадрат 34 ГОСТ 2590-2006"), QStringLiteral("Круг 34 ГОСТ 2590-2006")}));
    EXPECT_EQ(count, QStringLiteral("2"));
    Dialog([&](QDialog& dialog) {
        auto& window = dynamic_cast<TfrmSortamentExAll&>(dialog);
        TSortamentExAllLogic& l = window.Logic();
        EXPECT_EQ(l.Sortament(), s);
        EXPECT_EQ(window.SortamentBox()->currentText(), QStringLiteral("Круг 34 ГОСТ 2590-2006"));
        okVisible = !window.OkButton()->isHidden();
        exitText = window.ExitButton()->text();
        for (QAction* a : l.Actions()) {
            const QString name = a->objectName();
            EXPECT_EQ(a->isVisible(), name == u"ActionInform" || name == u"ActionShowObject") << name.toStdString();
        }
        EXPECT_TRUE(l.ActionShowObject()->isEnabled());
        l.ActionShowObject()->trigger();
        dialog.reject();
        return dialog.result();
    });
    ShowAllSortamentInstances(*space, false, [&](QObject*, const QString& location) {
        shownLocation = location;
        return true;
    });
    EXPECT_FALSE(okVisible);
    EXPECT_EQ(exitText, QStringLiteral("&Закрыть"));
    EXPECT_EQ(shownLocation, TextOf(e1, u"simpleLocation"));
    s->deleteObject();
    Dialog([&](QDialog& dialog) {
        auto& window = dynamic_cast<TfrmSortamentExAll&>(dialog);
        EXPECT_EQ(window.Logic().Sortament(), nullptr);
        EXPECT_EQ(window.SortamentBox()->currentIndex(), -1);
        dialog.reject();
        return dialog.result();
    });
    ShowAllSortamentInstances(*space, false, nullptr);
    EXPECT_EQ(undo.Level(), 0);
}

// Deleting the last instance applies the choice again (an empty grid); cancelling after deletions asks and Yes
// brings the instances back.
TEST_F(SortamentWindowsTest, AllInstancesDeletesInItsBlockAndCancelBringsThemBack) {
    ForgetLastSortament();
    om::Object* s = Sortament(QStringLiteral("Круг 36"));
    s->set(u"options", qint32(kApplicableMark));
    om::Object* t10 = TypoSize(s, QStringLiteral("10"));
    om::Object* t12 = TypoSize(s, QStringLiteral("12"));
    om::Object* e1 = Instance(Pair(s, st20), t10, QStringLiteral("Круг 10 Сталь 20"));
    om::Object* e2 = Instance(Pair(s, st20), t12, QStringLiteral("Круг 12 Сталь 20"));
    QString question;
    int rowsAfter = -1;
    Dialog([&](QDialog& dialog) {
        auto& window = dynamic_cast<TfrmSortamentExAll&>(dialog);
        TSortamentExAllLogic& l = window.Logic();
        window.SortamentBox()->setCurrentIndex(0);
        l.ActionSelectAll()->trigger();
        EXPECT_EQ(l.SelectedCount(), 2);
        l.Confirm = [&](const QString& q) {
            question = q;
            return true;
        };
        l.ActionDelete()->trigger();
        rowsAfter = l.Instances().Count();
        EXPECT_EQ(l.Sortament(), s);
        EXPECT_EQ(window.CountLabel()->text(), QStringLiteral("0"));
        boxes.Answer(idYes);
        window.ExitButton()->click();
        return dialog.result();
    });
    ShowAllSortamentInstances(*space, true, nullptr);
    EXPECT_EQ(question, QStringLiteral("Удалить выделенные объекты?"));
    EXPECT_EQ(rowsAfter, 0);
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Отказываетесь от внесенных изменений?"));
    EXPECT_FALSE(e1->isDeleted());
    EXPECT_FALSE(e2->isDeleted());
    EXPECT_EQ(undo.Level(), 0);
}


// ---- pictures ----

// Pictures of the windows, saved beside the test program: each step of the sortament wizard, the shape selection and
// the shape-change warning, the ordering window, the allowed typo-sizes, all instances and a delete confirmation.
TEST_F(SortamentWindowsTest, PicturesOfTheSortamentWindows) {
    const QDir folder(QStringLiteral(SUITE_CATALOG_SHOT_DIR));
    auto shoot = [&](QWidget& window, const QString& name) {
        window.show();
        ProcessEvents();
        const QString file = folder.filePath(name);
        EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
        window.hide();
    };
    om::Object* s = Sortament(QStringLiteral("Круг 40"), hot);
    s->set(u"shape", circle);
    s->set(u"options", qint32(8));
    std::vector<om::Object*> typoSizes;
    for (const char* v : {"10", "12", "14", "16", "18", "20"}) typoSizes.push_back(TypoSize(s, QString::fromLatin1(v)));
    TSortamentPropDefFrameLogic frame(*space);
    frame.SetSortament(s);
    for (const char* name : {"Диаметр", "Длина", "Масса 1 м"}) frame.AddDefinedSizeWithValues(PropDef(QString::fromUtf8(name)));
    om::Object* p20 = Pair(s, st20);
    p20->set(u"gost_TU", tu);
    om::Object* p45 = Pair(s, st45);
    p45->set(u"gost_TU", tu2);
    std::vector<om::Object*> instances;
    for (size_t i = 0; i < 4; ++i)
        instances.push_back(Instance(p20, typoSizes[i], QStringLiteral("Круг %1 ГОСТ 2590-2006 / Сталь 20 ГОСТ 1050-2013")
                                                             .arg(TextOf(typoSizes[i], u"itemValue"))));
    instances[1]->set(u"code", QStringLiteral("0711-12"));
    om::Object* pattern = system->create(u"DesignationPattern");
    pattern->set(u"owner", tu);
    om::Object* field = system->create(u"FieldDef");
    field->set(u"designationPattern", pattern);
    field->set(u"fieldType", qint32(0));
    field->set(u"expression", QStringLiteral("sortamentMaterial.sortament.shape.name"));

    Wizard([&](TStdWizardForm& f) {
        TSortamentWizard* w = RunningWizard();
        shoot(f, QStringLiteral("SortamentWizard-Update-Main.png"));
        f.Logic().Wizard()->Steps.SetCurrentIndex(1);
        shoot(f, QStringLiteral("SortamentWizard-Update-Description.png"));
        f.Logic().Wizard()->Steps.SetCurrentIndex(2);
        shoot(f, QStringLiteral("SortamentWizard-Update-DefinedSizes.png"));
        f.Logic().Wizard()->Steps.SetCurrentIndex(3);
        shoot(f, QStringLiteral("SortamentWizard-Update-Materials.png"));
        f.Logic().Wizard()->Steps.SetCurrentIndex(0);
        Dialog([&](QDialog& dialog) {
            shoot(dialog, QStringLiteral("ShapeChangeWarning.png"));
            dynamic_cast<TfrmSortWizardYesNoMore&>(dialog).YesButton()->click();
            return dialog.result();
        });
        Dialog([&](QDialog& dialog) {
            auto& select = dynamic_cast<TfrmSortamentMemberSelect&>(dialog);
            select.Logic().FormShow();
            shoot(select, QStringLiteral("ShapeSelect.png"));
            dialog.reject();
            return dialog.result();
        });
        w->ChooseShape();
        Dialog([&](QDialog& dialog) {
            auto& window = dynamic_cast<TfrmAllowedTSV&>(dialog);
            window.Logic().SetMark(typoSizes[4], false);
            window.ActionOnlyAllowed()->setChecked(false);
            shoot(window, QStringLiteral("AllowedTypoSizes.png"));
            dialog.reject();
            return dialog.result();
        });
        w->EditLinkTypoSizes(p20);
    });
    boxes.Answer(idYes);
    ExecuteSortamentWizard(*space, 1, s, sortaments);
    // A new sortament: its steps with their requests and the summary.
    Wizard([&](TStdWizardForm& f) {
        TSortamentWizard* w = RunningWizard();
        NameEdit(f)->setEditText(QStringLiteral("Квадрат 20"));
        w->Sortament()->set(u"gost_SORT", gost);
        w->Sortament()->set(u"processing", cold);
        f.Logic().Wizard()->Refresh(true);
        shoot(f, QStringLiteral("SortamentWizard-Insert-Step1.png"));
        f.Logic().ActionNext();
        shoot(f, QStringLiteral("SortamentWizard-Insert-Step2.png"));
        f.Logic().ActionNext();
        f.findChild<TfrmSortamentPropDef*>()->Logic().AddDefinedSizeWithValues(PropDef(QStringLiteral("Сторона")));
        f.findChild<TfrmSortamentPropDef*>()->Logic().Refresh();
        shoot(f, QStringLiteral("SortamentWizard-Insert-Step3.png"));
        f.Logic().ActionNext();
        w->AddChosenMaterials({st20, st45}, tu);
        shoot(f, QStringLiteral("SortamentWizard-Insert-Step4.png"));
        f.Logic().ActionNext();
        while (w->GetCurrentPageKey() != pkSummary && f.Logic().Wizard()->Steps.HasNext()) f.Logic().ActionNext();
        shoot(f, QStringLiteral("SortamentWizard-Insert-Summary.png"));
    });
    ExecuteSortamentWizard(*space, 0, nullptr, sortaments);
    Dialog([&](QDialog& dialog) {
        auto& window = dynamic_cast<TfrmSortamentDefSizesOrdering&>(dialog);
        window.Frame().FocusRow(1);
        window.UpdateActions();
        shoot(window, QStringLiteral("DefinedSizesOrdering.png"));
        dialog.reject();
        return dialog.result();
    });
    OrderDefinedSizes(*space, s);
    ForgetLastSortament();
    Dialog([&](QDialog& dialog) {
        auto& window = dynamic_cast<TfrmSortamentExAll&>(dialog);
        window.SortamentBox()->setCurrentIndex(0);
        shoot(window, QStringLiteral("SortamentExAll.png"));
        window.OkClick();
        return dialog.result();
    });
    ShowAllSortamentInstances(*space, true, [](QObject*, const QString&) { return true; });
    Dialog([&](QDialog& dialog) {
        shoot(dialog, QStringLiteral("DeleteInstancesConfirmation.png"));
        dialog.reject();
        return dialog.result();
    });
    ConfirmDeleteTypoSizes(*space, typoSizes);
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("DeleteInstancesConfirmation.png"))));
}

}  // namespace
}  // namespace materials::catalogtest
