/*
 * Drives the catalog's modal wizards and selection windows against a catalog in memory and checks
 * the objects, links, message boxes and undo level they leave. A test queues window steps with
 * Script, then calls an Execute function, which returns only after its window has closed; the
 * steps run inside that call and hand their findings back through captured locals. Steps are used
 * up in the order the wizard windows open, so the Execute calls must follow the order of the
 * scripts. Replies to message boxes are queued just before the action that shows them, and the
 * selection and editor dialogs go to supplierSelect.
 */
#include "materials/catalog/core/DemoCatalog.h"
#include "materials/catalog/core/ExpressionListModel.h"
#include "materials/catalog/wizards/DocumWizard.h"
#include "materials/catalog/wizards/GroupSelect.h"
#include "materials/catalog/wizards/MaterialSelect.h"
#include "materials/catalog/wizards/MaterialWizard.h"
#include "materials/catalog/wizards/MaterialsWizard.h"
#include "materials/catalog/wizards/SupplierSelect.h"
#include "materials/catalog/wizards/SupplierWizard.h"
#include "materials/catalog/core/WindowTools.h"
#include "materials/services/UserConfig.h"
#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/catalog/wizards/tests/WizardsFixture.h"
#include "materials/forms/SummaryPage.h"
#include "materials/forms/WizardForm.h"
#include "materials/foundation/MessageService.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/services/UndoManager.h"
#include "materials/properties/DesignationPatternEditor.h"
#include "platform/testing/CaseName.h"
#include "platform/testing/DamagedPictures.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTreeView>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>

namespace materials::catalogtest {
namespace {

// Walks the whole insert path: step 0 takes the name, step 1 shows the summary, and Next on the
// summary finishes. The values seen in the window are copied to locals, because the window is gone
// when ExecuteGroupWizard returns.
TEST_F(CatalogWizardTest, NewGroupIsMadeUnderItsParentWithASummaryAndWrittenAsTyped) {
    QString summaryName, statusText, topCaption;
    int indicatorSteps = 0;
    bool header = false;
    Script({[&](TStdWizardForm& f) {
        // isHidden reads the widget's own flag, so it gives the right answer even while the window
        // itself is not on screen, where isVisible would be false for every child.
        header = !f.Header()->isHidden();
        // The spaces around the name are deliberate: the summary, the status line and the stored
        // name are all expected as "Легированные", so for groups the trimming happens before the
        // summary is filled.
        NameEdit(f)->setText(QStringLiteral("  Легированные  "));
        EXPECT_FALSE(RootBox(f)->isChecked());
        f.Logic().ActionNext();
        // An ASSERT in a step leaves only the lambda. The window then stays open, the runner
        // cancels it, and the test goes on after the Execute call, where the null result fails as
        // well.
        ASSERT_EQ(StepIndex(f), 1);
        topCaption = f.TopCaption()->text();
        indicatorSteps = f.Logic().IndicatorCount();
        const TSummaryModel& m = f.findChild<TframeSummaryPage*>()->Model();
        summaryName = m.Value(0, 0);
        statusText = f.Logic().StatusText();
        // Section 0 holds the name, section 1 the properties; a new group for which no property
        // was entered shows the single line "..." there.
        EXPECT_EQ(m.SectionName(1), QStringLiteral("Свойства"));
        EXPECT_EQ(m.Param(1, 0), QStringLiteral("..."));
        // On the last step the Next button turns into "Готово", which is why the same ActionNext
        // that changed the step above now applies the wizard.
        EXPECT_EQ(f.Logic().Button(wbNext).Caption, QStringLiteral("Готово"));
        f.Logic().ActionNext();
    }});
    // Mode 0 inserts, 1 updates and 2 only informs. The parent is the argument before the last
    // one, and the last one is the object to change or show, null when a group is being made.
    om::Object* group = ExecuteGroupWizard(*space, 0, QStringLiteral("MaterialGroup"), false, nullptr, steels, nullptr);
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(header);
    EXPECT_EQ(topCaption, QStringLiteral("Проверьте введенную информацию"));
    EXPECT_EQ(indicatorSteps, 2);
    EXPECT_EQ(summaryName, QStringLiteral("Легированные"));
    EXPECT_EQ(statusText, QStringLiteral("Группа: Легированные"));
    EXPECT_EQ(TextOf(group, u"name"), QStringLiteral("Легированные"));
    EXPECT_EQ(LinkOf(group, u"partOf"), steels);
    // Level 0 means the undo block opened for the wizard has been closed again; a block left open
    // would swallow the changes of whatever runs next.
    EXPECT_EQ(undo.Level(), 0);
}

// A wizard opens with the focus in its first field, where a typed name goes: never on a button that a typed space
// would press ("Отмена" cancelled the group wizard of a name with a space).
TEST_F(CatalogWizardTest, TheGroupAndMaterialWizardsOpenWithTheFocusInTheirName) {
    // The names are gathered in opening order, group first and material second, and compared as
    // one list, so a window that never ran its step shows up as a shorter list.
    QStringList focused;
    const TScript record = [&](TStdWizardForm& f) {
        // QWidget::focusWidget gives the child that has or would get the focus within its window,
        // so the check does not depend on the desktop making the test's window active.
        focused << (f.focusWidget() ? f.focusWidget()->objectName() : QStringLiteral("(none)"));
    };
    // The step only looks and leaves the window open, so the runner cancels each wizard and the
    // catalog keeps its groups and materials.
    Script({record});
    ExecuteGroupWizard(*space, 0, QStringLiteral("MaterialGroup"), false, nullptr, steels, nullptr);
    Script({record});
    ExecuteMaterialWizard(*space, 0, nullptr, false, steels);
    EXPECT_EQ(focused, QStringList({QStringLiteral("edName"), QStringLiteral("edName")}));
}

// The fixture already has "Углеродистые" under "Стали"; typing "углеродистые" must match it
// despite the letter case. Answering No to showing the found group leaves the wizard on step 0.
TEST_F(CatalogWizardTest, NamesDifferingInCaseUnderOneParentAreDuplicatesThatBlockNext) {
    int stepAfterNext = -1;
    Script({[&](TStdWizardForm& f) {
        NameEdit(f)->setText(QStringLiteral("углеродистые"));
        // The reply has to be queued first, since the box is shown and answered inside ActionNext,
        // before that call returns.
        boxes.Answer(idNo);
        f.Logic().ActionNext();
        stepAfterNext = StepIndex(f);
    }});
    // The null result comes from the runner cancelling the window that the blocked step left open,
    // not from the duplicate check itself.
    EXPECT_EQ(ExecuteGroupWizard(*space, 0, QStringLiteral("MaterialGroup"), false, nullptr, steels, nullptr), nullptr);
    EXPECT_EQ(stepAfterNext, 0);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Last().Text,
              QStringLiteral("Группа \"углеродистые\" уже присутствует в выбранной группе.\nПоказать указанную группу в справочнике?"));
    EXPECT_EQ(boxes.Last().Flags & mbIconMask, mbIconWarning);
    // The cancelled new group is gone.
    EXPECT_EQ(All(QStringLiteral("MaterialGroup")).size(), 3u);

    // The same name under another parent is free.
    boxes.Clear();
    // One Next goes to the summary and the second finishes. No reply is queued, because under
    // "Прочие" no box may appear; the empty list of shown boxes confirms it afterwards.
    Script({[&](TStdWizardForm& f) {
        NameEdit(f)->setText(QStringLiteral("Углеродистые"));
        f.Logic().ActionNext();
        f.Logic().ActionNext();
    }});
    EXPECT_NE(ExecuteGroupWizard(*space, 0, QStringLiteral("MaterialGroup"), false, nullptr, others, nullptr), nullptr);
    EXPECT_TRUE(boxes.Shown().empty());
}

// Follows one name through two parents: "Прочие" is free under "Стали" but taken among the root
// groups, so ticking the box between two tries turns the same Next from allowed to blocked.
TEST_F(CatalogWizardTest, TheRootBoxMovesTheGroupAtOnceComparesRootGroupsAndCountsInTheCheckSum) {
    // Starts as "Стали" rather than null, so that the null expected below can come only from the
    // step having read the moved group.
    om::Object* parentAfterTick = steels;
    bool askedOnCancel = false;
    Script({[&](TStdWizardForm& f) {
        NameEdit(f)->setText(QStringLiteral("Прочие"));
        f.Logic().ActionNext();  // under "Стали" the name is free
        EXPECT_EQ(StepIndex(f), 1);
        f.Logic().ActionPrior();
        RootBox(f)->setChecked(true);
        // Read straight after the tick and before Next: the wizard's object loses its parent at
        // once, not when the wizard is applied. The duplicate check that follows therefore
        // compares it with the root groups.
        parentAfterTick = LinkOf(f.Logic().Wizard()->WizardObject, u"partOf");
        boxes.Answer(idNo);
        f.Logic().ActionNext();  // a root group "Прочие" exists
        EXPECT_EQ(StepIndex(f), 0);
        // Cancel asks because there are changes. No keeps the window open, which lets the step
        // read the question and then cancel again with Yes, the reply that closes it.
        boxes.Answer(idNo);
        f.Logic().ActionCancel();
        askedOnCancel = boxes.Last().Text == QStringLiteral("Отказываетесь от внесенных изменений?");
        boxes.Answer(idYes);
        f.Logic().ActionCancel();
    }});
    EXPECT_EQ(ExecuteGroupWizard(*space, 0, QStringLiteral("MaterialGroup"), false, nullptr, steels, nullptr), nullptr);
    EXPECT_EQ(parentAfterTick, nullptr);
    EXPECT_EQ(boxes.Shown()[0].Text,
              QStringLiteral("Корневая группа \"Прочие\" уже присутствует в справочнике.\nПоказать указанную группу в справочнике?"));
    EXPECT_TRUE(askedOnCancel);
}

// Checks the search behind the duplicate message directly. A "SortamentGroup" is found although a
// "MaterialGroup" name is being checked, so names are shared across group classes within one
// parent, and letter case does not count.
TEST_F(CatalogWizardTest, GroupsOfAnyClassUnderOneParentShareTheirNames) {
    Group(QStringLiteral("SortamentGroup"), QStringLiteral("Прокат"), steels);
    EXPECT_NE(FindGroupByName(*space, steels, QStringLiteral("MaterialGroup"), nullptr, QStringLiteral("ПРОКАТ"), nullptr),
              nullptr);
    EXPECT_EQ(FindGroupByName(*space, others, QStringLiteral("MaterialGroup"), nullptr, QStringLiteral("Прокат"), nullptr),
              nullptr);
    // A null parent stands for the root level, not for the whole catalog: "Прокат" lies under
    // "Стали" and is not found here, while the root group "Стали" is found below.
    EXPECT_EQ(FindGroupByName(*space, nullptr, QStringLiteral("MaterialGroup"), nullptr, QStringLiteral("Прокат"), nullptr),
              nullptr);
    EXPECT_NE(FindGroupByName(*space, nullptr, QStringLiteral("MaterialGroup"), nullptr, QStringLiteral("стали"), nullptr),
              nullptr);
    // A blank name matches nothing, so a field not yet filled in is not reported as a duplicate.
    EXPECT_EQ(FindGroupByName(*space, nullptr, QStringLiteral("MaterialGroup"), nullptr, QString(), nullptr), nullptr);
}

// One row per group class: what the insert wizard of that class must offer.
struct GroupKindCase {
    const char* groupClass;
    // One step is the name page alone; two steps are the name page and the summary of the
    // properties.
    int steps;
    bool report;
    // The help topic that the Help action must open while a group of this class is being added.
    int insertHelp;
};

class CatalogGroupKindTest : public CatalogWizardTest, public ::testing::WithParamInterface<GroupKindCase> {};

// Opens the insert wizard of each class in the table without a parent, reads its steps and report
// flag, asks for help and leaves the window to be cancelled. The starting values differ from the
// expected ones wherever a step that never ran could otherwise pass unnoticed.
TEST_P(CatalogGroupKindTest, GroupsWithoutPropertiesHaveNoSummaryNoReportAndTheirOwnHelp) {
    const GroupKindCase& c = GetParam();
    int steps = 0, help = 0;
    bool report = true;
    std::vector<int> topics;
    // The file need not exist: the viewer set on the next line takes the place of the real one and
    // only records the topic number.
    SetApplicationHelpFile(QStringLiteral("/nonexistent/Materials.chm"));
    SetHelpViewer([&](const QString&, int context) { topics.push_back(context); });
    Script({[&](TStdWizardForm& f) {
        steps = f.Logic().Wizard()->Steps.Count();
        report = f.Logic().Wizard()->Additional.Visible();
        f.Logic().ActionHelp();
    }});
    ExecuteGroupWizard(*space, 0, QString::fromLatin1(c.groupClass), false, nullptr, nullptr, nullptr);
    // The help file and viewer are settings of the whole program, not of the fixture. They are put
    // back before the checks, so later tests do not call a lambda whose captured list is gone.
    SetApplicationHelpFile({});
    SetHelpViewer({});
    // With no topic recorded the result is 0, which equals no row's number, so a Help action that
    // opens nothing fails the comparison.
    help = topics.empty() ? 0 : topics.front();
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(report, c.report);
    EXPECT_EQ(help, c.insertHelp);
}

INSTANTIATE_TEST_SUITE_P(Table, CatalogGroupKindTest,
                         ::testing::Values(GroupKindCase{"ContextGroup", 1, false, 22},
                                           GroupKindCase{"CoatingGroup", 1, false, 22},
                                           GroupKindCase{"PropDefGroup", 1, false, 22},
                                           GroupKindCase{"MaterialGroup", 2, true, 22},
                                           GroupKindCase{"SupplierGroup", 2, true, 22}),
                         [](const ::testing::TestParamInfo<GroupKindCase>& info) {
                             // Test names may hold only letters, digits and underscores; the class
                             // names qualify as they stand. A new row with other characters would
                             // need converting here.
                             return std::string(info.param.groupClass);
                         });

// The parent is made with group type 2 and nobody sets a type on the new group, so the 2 read at
// the end was taken over from the parent. The root box is hidden for this class, so the user
// cannot detach the group from that parent.
TEST_F(CatalogWizardTest, ADocumentGroupUnderADocumentGroupTakesItsGroupType) {
    om::Object* sortDocs = CreateDocumentGroup(*system, QStringLiteral("Документы на сортаменты"), 2);
    bool rootBoxShown = true;
    Script({[&](TStdWizardForm& f) {
        rootBoxShown = !f.findChild<QWidget*>(QStringLiteral("pnRootGroup"))->isHidden();
        NameEdit(f)->setText(QStringLiteral("ГОСТы на прокат"));
        f.Logic().ActionNext();
        f.Logic().ActionNext();
    }});
    om::Object* group = ExecuteGroupWizard(*space, 0, QStringLiteral("GostGroup"), false, nullptr, sortDocs, nullptr);
    ASSERT_NE(group, nullptr);
    EXPECT_FALSE(rootBoxShown);
    EXPECT_EQ(IntOf(group, u"groupType"), 2);
}

// Runs the update mode twice on "Стали": first a new name that is cancelled and must be gone, then
// the same name applied through EditObjectByClass. The first half has to leave the old name behind
// for the second to prove anything.
TEST_F(CatalogWizardTest, UpdateHasNoSummaryAndCancelTakesEveryChangeBack) {
    bool tabs = true;
    int steps = 0;
    Script({[&](TStdWizardForm& f) {
        steps = f.Logic().Wizard()->Steps.Count();
        tabs = f.Logic().TabsVisible();
        NameEdit(f)->setText(QStringLiteral("Стали и сплавы"));
        // The name was changed, so Cancel asks whether to drop the changes; Yes lets it close.
        boxes.Answer(idYes);
        f.Logic().ActionCancel();
    }});
    EXPECT_EQ(ExecuteGroupWizard(*space, 1, QStringLiteral("MaterialGroup"), false, nullptr, nullptr, steels), nullptr);
    EXPECT_EQ(steps, 1);
    // A single step needs no tabs, so update mode hides them along with the summary.
    EXPECT_FALSE(tabs);
    EXPECT_EQ(TextOf(steels, u"name"), QStringLiteral("Стали"));
    EXPECT_EQ(undo.Level(), 0);

    // Applied through the registry: the object's window reports the change.
    Script({[&](TStdWizardForm& f) {
        NameEdit(f)->setText(QStringLiteral("Стали и сплавы"));
        f.Logic().ActionOK();
    }});
    EXPECT_TRUE(EditObjectByClass(steels));
    EXPECT_EQ(TextOf(steels, u"name"), QStringLiteral("Стали и сплавы"));
}

// Reads the undo level while the window is open, since after closing it would be 0 in the other
// modes too. The starting values are the opposite of what is expected, so a step that never ran
// fails.
TEST_F(CatalogWizardTest, InformOpensNoUndoBlockChangesNothingAndReturnsTheObject) {
    int level = -1;
    bool rootEnabled = true, nameReadOnly = false;
    Script({[&](TStdWizardForm& f) {
        level = undo.Level();
        rootEnabled = RootBox(f)->isEnabled();
        nameReadOnly = NameEdit(f)->isReadOnly();
        f.Logic().ActionCancel();
    }});
    // Takes the last material group as the one under "Стали"; the link check at the end of the
    // test confirms that it is, and that showing it did not move it.
    om::Object* child = All(QStringLiteral("MaterialGroup")).back();
    // Closing an inform window by Cancel still returns the object that was shown, whereas a
    // cancelled insert or update returns null.
    EXPECT_EQ(ExecuteGroupWizard(*space, 2, QStringLiteral("MaterialGroup"), false, nullptr, steels, child), child);
    EXPECT_EQ(level, 0);
    EXPECT_FALSE(rootEnabled);
    EXPECT_TRUE(nameReadOnly);
    EXPECT_EQ(LinkOf(child, u"partOf"), steels);
}

// An object wizard of a material with a code field and the suppliers page, as the material wizard builds it.
class CatalogObjectWizardTest : public CatalogWizardTest {
protected:
    // Builds the wizard without a window: the mode is set and the host's own step added before
    // TMaterialsWizard is constructed, so pages the flags ask for come after that step. Call it
    // once per test, because it overwrites the shared pointers below.
    std::unique_ptr<TMaterialsWizard> Make(TlxWizardMode mode, quint8 flags) {
        wizard.SetMode(mode);
        panel = new QWidget(&host);
        wizard.Steps.Add()->Panel = panel;
        auto w = std::make_unique<TMaterialsWizard>(wizard, false, QStringLiteral("Material"), flags,
                                                    QStringLiteral("TfrmMaterialWizard"), *space);
        // The widgets are children of the panel and the panel a child of host, so Qt deletes them
        // with the fixture; the raw pointers own nothing.
        code = new QLineEdit(panel);
        unlink = new QPushButton(panel);
        details = new QPushButton(panel);
        w->BindNameEdit(code, unlink, {}, details);
        return w;
    }
    QWidget host;
    QWidget* panel = nullptr;
    QLineEdit* code = nullptr;
    QPushButton *unlink = nullptr, *details = nullptr;
    // Declared after host, so it is destroyed first, while the panel its step points to still
    // exists. The object returned by Make is a local of the test body and goes before both.
    TlxCustomWizard wizard;
};

// CheckCodeUnique returns true when another object already has the code and false when the code is
// blank or free, so the expected values read opposite to its name.
TEST_F(CatalogObjectWizardTest, TheCodeCheckSkipsTheNewObjectAndABlankCode) {
    om::Object* st20 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20"), steels);
    // The code is stored as a number and typed as text; "1020" in the field must still find 1020
    // on the material.
    st20->set(u"code", qint32(1020));
    auto w = Make(wmInsert, 0);
    // In insert mode Setup is given no object and makes one itself, which Cancel at the end must
    // delete again.
    om::Object* fresh = w->Setup(nullptr);
    ASSERT_NE(fresh, nullptr);
    code->setText(QStringLiteral("   "));
    EXPECT_FALSE(w->CheckCodeUnique());
    code->setText(QStringLiteral("777"));
    // Guards against comparing the new object with itself: without that exception every code
    // written to it would be reported as taken.
    EXPECT_FALSE(w->CheckCodeUnique());  // the new object itself has it now
    code->setText(QStringLiteral("1020"));
    boxes.Answer(idNo);
    EXPECT_TRUE(w->CheckCodeUnique());
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Объект с кодом \"1020\" уже присутствует в справочнике.\n"
                                                 "Наименование: Сталь 20\nПоказать указанный объект в справочнике?"));
    // The codifier and the code's information window wait for the codifier: present, disabled.
    EXPECT_FALSE(w->CodifierButton()->isEnabled());
    EXPECT_FALSE(details->isEnabled());
    w->Cancel();
    EXPECT_TRUE(Deleted(fresh));
}

// Covers the suppliers page from choosing to deleting, then cancels. "ММК" is linked beforehand,
// so choosing it together with "Северсталь" must add only the second and report the first.
TEST_F(CatalogObjectWizardTest, ChoosingALinkedAndANewSupplierAddsTheNewOneAndReportsTheOther) {
    om::Object* makers = Group(QStringLiteral("SupplierGroup"), QStringLiteral("Заводы"));
    om::Object* a = Leaf(QStringLiteral("Supplier"), QStringLiteral("ММК"), makers);
    om::Object* b = Leaf(QStringLiteral("Supplier"), QStringLiteral("Северсталь"), makers);
    om::Object* material = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 45"), steels);
    material->list(u"supplier").add(a);
    // The summary is asked for by flag but shown only when adding, so the step count below is the
    // host's step plus the suppliers page, two and not three.
    auto w = Make(wmUpdate, wpSuppliers | wpSummary);
    w->Setup(material);
    EXPECT_EQ(wizard.Steps.Count(), 2);  // the host's step and the suppliers page; no summary in update mode
    TfrmCommonWizardPages* page = w->GetSuppliersPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->SupplierList().Count(), 1);
    // Set before InsertSupplier, because that call opens the dialog modally and runs this handler
    // inside it.
    supplierSelect = [&](QDialog& dialog) {
        auto& select = dynamic_cast<TfrmSupplierSelect&>(dialog);
        select.Logic().ShowObject(b);
        // The selection mixes a linked supplier, a new one and their group. The list grows from 1
        // to 2 and one box appears, so the group selected along with its suppliers adds and
        // reports nothing of its own.
        select.Logic().SetSelection({select.Logic().Tree().Locate(a), select.Logic().Tree().Locate(b),
                                     select.Logic().Tree().Locate(makers)});
        EXPECT_TRUE(select.ContinuedSelectBox()->isVisibleTo(&select));
        select.Logic().ActionSelect()->trigger();
    };
    page->InsertSupplier();
    EXPECT_TRUE(material->list(u"supplier").contains(b));
    EXPECT_EQ(page->SupplierList().Count(), 2);
    EXPECT_EQ(page->GetFocusedSupplier(), b);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Производитель/поставщик \"ММК\" уже выбран"));
    // A whole group: both already there.
    page->AddSuppliers(makers);
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("2 из производителей/поставщиков уже выбрано"));
    // Deleting asks and unlinks from the supplier's end.
    page->SetSelectedSuppliers({a, b});
    boxes.Answer(idYes);
    page->DeleteSuppliers();
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Удалить связи с выбранными производителями/поставщиками (2 шт)?"));
    EXPECT_TRUE(material->list(u"supplier").isEmpty());
    // Cancel takes back the whole session, not just the deletion: "ММК", linked before Setup,
    // returns, and "Северсталь", added and deleted in between, stays unlinked.
    w->Cancel();
    EXPECT_TRUE(material->list(u"supplier").contains(a));
    EXPECT_FALSE(material->list(u"supplier").contains(b));
}

// Supplier names are compared across the whole catalog, not within one group as group names are:
// "северсталь" typed under "Торговые дома" is blocked by the one under "Заводы".
TEST_F(CatalogWizardTest, ASameNamedSupplierInAnotherGroupIsADuplicateAndTheStoredNameIsTrimmed) {
    om::Object* plants = Group(QStringLiteral("SupplierGroup"), QStringLiteral("Заводы"));
    om::Object* traders = Group(QStringLiteral("SupplierGroup"), QStringLiteral("Торговые дома"));
    Leaf(QStringLiteral("Supplier"), QStringLiteral("Северсталь"), plants);
    QString summaryName, partOf;
    int stepAfterDuplicate = -1;
    Script({[&](TStdWizardForm& f) {
        partOf = f.findChild<QLabel*>(QStringLiteral("edPartOf"))->text();
        NameEdit(f)->setText(QStringLiteral("северсталь"));
        boxes.Answer(idNo);
        f.Logic().ActionNext();
        stepAfterDuplicate = StepIndex(f);
        NameEdit(f)->setText(QStringLiteral(" Мечел "));
        f.Logic().ActionNext();
        summaryName = f.findChild<TframeSummaryPage*>()->Model().Value(0, 0);
        f.Logic().ActionNext();
    }});
    om::Object* supplier = ExecuteSupplierWizard(*space, 0, nullptr, false, traders);
    ASSERT_NE(supplier, nullptr);
    EXPECT_EQ(stepAfterDuplicate, 0);
    // The message quotes the stored spelling "Северсталь", not the typed "северсталь"; the group
    // wizard's message quotes the name as typed.
    EXPECT_EQ(boxes.Shown().front().Text,
              QStringLiteral("Производитель/поставщик \"Северсталь\" уже присутствует в справочнике.\n"
                             "Показать указанного производителя/поставщика?"));
    EXPECT_EQ(partOf, QStringLiteral("Торговые дома"));
    // Unlike the group wizard, the summary still shows the spaces as typed; the name is trimmed
    // only by the time the supplier is stored.
    EXPECT_EQ(summaryName, QStringLiteral(" Мечел "));
    EXPECT_EQ(TextOf(supplier, u"name"), QStringLiteral("Мечел"));
    EXPECT_EQ(LinkOf(supplier, u"partOf"), traders);
}

// The heights are set per resolution rather than scaled: 345 at 96 dpi would scale by 120/96 to
// about 431, but 425 is expected. The width stays 450 throughout. No catalog is needed, so this is
// a plain TEST.
TEST(CatalogSupplierWizardSizeTest, TheInsertWizardStartsTallerAtHigherResolutions) {
    EXPECT_EQ(SupplierWizardConstraints(wmInsert, 96), QSize(450, 345));
    EXPECT_EQ(SupplierWizardConstraints(wmInsert, 120), QSize(450, 425));
    EXPECT_EQ(SupplierWizardConstraints(wmUpdate, 96), QSize(450, 330));
    EXPECT_EQ(SupplierWizardConstraints(wmInform, 120), QSize(450, 400));
}

// With the box for continued selection ticked, each press of Select hands suppliers to the
// callback and leaves the window open for the next choice; the function's result is the last
// supplier passed.
TEST_F(CatalogWizardTest, ContinuedSelectionPassesEverySupplierAtOnceKeepsTheWindowAndReturnsTheLast) {
    om::Object* plants = Group(QStringLiteral("SupplierGroup"), QStringLiteral("Заводы"));
    om::Object* a = Leaf(QStringLiteral("Supplier"), QStringLiteral("ММК"), plants);
    om::Object* b = Leaf(QStringLiteral("Supplier"), QStringLiteral("Северсталь"), plants);
    std::vector<om::Object*> passed;
    bool openAfterFirst = false, groupsOnlyDisableSelect = false;
    supplierSelect = [&](QDialog& dialog) {
        auto& select = dynamic_cast<TfrmSupplierSelect&>(dialog);
        TSupplierSelectLogic& l = select.Logic();
        select.ContinuedSelectBox()->setChecked(true);
        l.SetCurrent(l.Tree().Locate(plants));
        l.SetSelection({l.Tree().Locate(plants)});
        // A group alone cannot be chosen, so Select is disabled. With a supplier beside it, as in
        // the next selection, Select works and only the supplier reaches the callback.
        groupsOnlyDisableSelect = !l.ActionSelect()->isEnabled();
        l.SetSelection({l.Tree().Locate(a), l.Tree().Locate(plants)});
        l.ActionSelect()->trigger();
        // A dialog's result stays 0 until it is accepted, so 0 here shows that the first Select
        // did not accept the window.
        openAfterFirst = dialog.result() == 0;
        l.SetCurrent(l.Tree().Locate(b));
        l.SetSelection({l.Tree().Locate(b)});
        l.ActionSelect()->trigger();
    };
    om::Object* last = ExecuteSupplierSelect(*space, nullptr, [&](om::Object* s) { passed.push_back(s); });
    EXPECT_TRUE(groupsOnlyDisableSelect);
    EXPECT_TRUE(openAfterFirst);
    EXPECT_EQ(passed, (std::vector<om::Object*>{a, b}));
    EXPECT_EQ(last, b);
}

// The material wizard: a same-named material without document is a duplicate that blocks "Далее >", one of another
// document is not; the code ticks "Применяемость" and clearing it unticks it; the stored name is trimmed.
TEST_F(CatalogWizardTest, MaterialWizardFindsSameNamedMaterialsByDocumentAndTicksApplicabilityByCode) {
    om::Object* st45 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 45"), steels);
    om::Object* standards = CreateDocumentGroup(*system, QStringLiteral("Стандарты"), 1);
    om::Object* gost = Document(QStringLiteral("GOST_Mat"), QStringLiteral("ГОСТ 1050-88"), standards);
    // The arguments after the catalog are the document, the material to leave out and the name.
    // The three calls show the rule: found when neither has a document, not found when it is the
    // material itself, not found when the documents differ.
    EXPECT_EQ(FindMaterialByName(*space, nullptr, nullptr, QStringLiteral("Сталь 45")), st45);
    EXPECT_EQ(FindMaterialByName(*space, nullptr, st45, QStringLiteral("Сталь 45")), nullptr);
    EXPECT_EQ(FindMaterialByName(*space, gost, nullptr, QStringLiteral("Сталь 45")), nullptr);
    bool blocked = false, tickedByCode = false, untickedByClear = false;
    Script({[&](TStdWizardForm& f) {
        auto* host = f.findChild<QCheckBox*>(QStringLiteral("cbAbility"));
        // Typed with spaces around it and still reported as a duplicate, so the comparison uses
        // the trimmed name.
        NameEdit(f)->setText(QStringLiteral(" Сталь 45 "));
        boxes.Answer(idNo);
        f.Logic().ActionNext();
        blocked = StepIndex(f) == 0 && !boxes.Shown().empty() &&
                  boxes.Last().Text.startsWith(QStringLiteral("Материал уже присутствует в справочнике."));
        // The running wizard is looked up by its window's name, which is the way from the form to
        // the material being made. It is found only while the wizard is open.
        auto* mw = dynamic_cast<TMaterialWizard*>(TMaterialsWizard::FindMaterialsWizard(QStringLiteral("TfrmMaterialWizard")));
        ASSERT_NE(mw, nullptr);
        // The document is linked directly on the model, without the window's own choice of a
        // document. From here the unchanged name is no longer a duplicate, which lets ActionOK
        // below succeed.
        mw->Material()->set(u"gost_Mat", gost);  // another document: no duplicate
        f.findChild<QLineEdit*>(QStringLiteral("edCode"))->setText(QStringLiteral("123"));
        // Both the box and the stored number are checked, since the code must change the model and
        // not only what the window shows.
        tickedByCode = host->isChecked() && IntOf(mw->Material(), u"ability") == 1;
        f.findChild<QLineEdit*>(QStringLiteral("edCode"))->setText(QString());
        untickedByClear = !host->isChecked() && IntOf(mw->Material(), u"ability") == 0;
        f.Logic().ActionOK();
    }});
    om::Object* created = ExecuteMaterialWizard(*space, 0, nullptr, false, steels);
    EXPECT_TRUE(blocked);
    EXPECT_TRUE(tickedByCode);
    EXPECT_TRUE(untickedByClear);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(TextOf(created, u"name"), QStringLiteral("Сталь 45"));
    EXPECT_EQ(LinkOf(created, u"gost_Mat"), gost);
    EXPECT_EQ(LinkOf(created, u"partOf"), steels);
    EXPECT_EQ(undo.Level(), 0);
}

// With the applicability mode on, a new material without "Применяемость" would vanish from the tree: the wizard says
// so beside the box while the box is unticked (and only in that mode).
TEST_F(CatalogWizardTest, MaterialWizardSaysAMaterialNotApplicableIsHiddenInTheApplicabilityMode) {
    // The mode is read from the settings of the current user, so one has to exist and be marked
    // current before the wizard opens.
    om::Object* config = CreateUserConfig(*system, QStringLiteral("user"));
    config->set(u"isCurrent", true);
    bool shownUnticked = false, goneTicked = false, goneOutsideTheMode = false;
    QString text;
    Script({[&](TStdWizardForm& f) {
        auto* ability = f.findChild<QCheckBox*>(QStringLiteral("cbAbility"));
        auto* hidden = f.findChild<QLabel*>(QStringLiteral("lbAbilityHidden"));
        ASSERT_NE(hidden, nullptr);
        shownUnticked = !ability->isChecked() && !hidden->isHidden();
        text = hidden->text();
        ability->setChecked(true);
        goneTicked = hidden->isHidden();
        // The mode is switched off while the box is ticked and the box is unticked afterwards, so
        // the label is worked out again under the new setting; it must now stay hidden although
        // the box is clear.
        config->set(u"abilityChecked", false);
        ability->setChecked(false);
        goneOutsideTheMode = hidden->isHidden();
        f.Logic().ActionCancel();
    }});
    // This runs before the script above, which only starts inside ExecuteMaterialWizard, so the
    // wizard opens with the mode on.
    config->set(u"abilityChecked", true);
    ExecuteMaterialWizard(*space, 0, nullptr, false, steels);
    EXPECT_TRUE(shownUnticked);
    EXPECT_EQ(text, QStringLiteral("Материал без признака \"Применяемость\" скрыт в режиме \"Показать материалы с учетом "
                                   "применяемости\": новый материал будет показан в дереве только до его обновления"));
    EXPECT_TRUE(goneTicked);
    EXPECT_TRUE(goneOutsideTheMode);
}

// Substitutes: the material itself is refused with its message, one already there is not added twice; in update
// mode switching the applicability off asks, and No keeps the box ticked and the wizard open.
TEST_F(CatalogWizardTest, MaterialWizardRefusesItselfAsSubstituteAndAsksBeforeApplicabilityGoesOff) {
    om::Object* st20 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20"), steels);
    om::Object* st45 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 45"), steels);
    st45->set(u"ability", qint32(1));
    st45->list(u"substitutes").add(st20);
    int asked = 0;
    // Stands in for the window that confirms the change of applicability. Returning false is the
    // answer No, and the counter shows that it was asked exactly once.
    testWindows.Add<TOpener>(extid::ApplicabilityConfirm, [&](TOpenRequest& request) {
        ++asked;
        EXPECT_EQ(request.Start, st45);
        EXPECT_EQ(request.Mode, 0) << "going off";
        return false;
    });
    supplierSelect = [&](QDialog& dialog) {
        auto& select = dynamic_cast<TfrmMaterialSelect&>(dialog);
        EXPECT_EQ(HelpContextOf(&select), 40);
        // Fills the selection's result and calls its callback directly, without picking rows in
        // the tree. "Сталь 45" is refused as itself and "Сталь 20" is already linked, so the count
        // read after the click is still 1.
        select.Logic().Settings().Materials = {st45, st20};
        select.Logic().Settings().OnSelect(select.Logic().Settings());
        dialog.reject();
    };
    bool keptOpen = false, stillTicked = false;
    int substitutes = -1;
    Script({[&](TStdWizardForm& f) {
        auto* ability = f.findChild<QCheckBox*>(QStringLiteral("cbAbility"));
        // The click opens the selection modally and returns after the handler has rejected it, so
        // the list can be counted on the next line.
        f.findChild<QPushButton*>(QStringLiteral("btnInsertSubstitution"))->click();
        substitutes = int(st45->list(u"substitutes").count());
        ability->setChecked(false);
        f.Logic().ActionOK();
        keptOpen = !f.Logic().Closed();
        stillTicked = ability->isChecked();
    }});
    // The refused OK leaves the wizard open at the end of the step, and the runner then cancels
    // it; that is what the last two checks rely on.
    ExecuteMaterialWizard(*space, 1, st45, false, steels);
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_EQ(boxes.Shown().front().Text, QStringLiteral("Нельзя использовать в качестве заменителя заменяемый материал."));
    EXPECT_EQ(substitutes, 1);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(keptOpen);
    EXPECT_TRUE(stillTicked);
    EXPECT_EQ(IntOf(st45, u"ability"), 1);  // cancelled afterwards: everything taken back
    EXPECT_EQ(undo.Level(), 0);
}

// The document wizard: an existing designation (in any letter case) shows the duplicate message with its kinds;
// No to both questions keeps the step. The wizard's own kind box cannot be unchecked, the list steps never show
// while adding, and the document is written with its trimmed designation.
TEST_F(CatalogWizardTest, DocumentWizardReportsAnExistingDesignationAndKeepsItsOwnKind) {
    om::Object* matDocs = CreateDocumentGroup(*system, QStringLiteral("Стандарты на материалы"), 1);
    om::Object* sortDocs = CreateDocumentGroup(*system, QStringLiteral("Стандарты на сортамент"), 2);
    om::Object* existing = Document(QStringLiteral("GOST_SORT"), QStringLiteral("ГОСТ 2590-2006"), sortDocs);
    // Document returns the section object of one kind, such as "GOST_SORT"; the document itself,
    // with its title and designation, is reached through the section's "gost" link.
    LinkOf(existing, u"gost")->set(u"title", QStringLiteral("Прокат сортовой круглый"));
    QString question;
    bool keptStep = false, ownLocked = false, listsHidden = false;
    Script({[&](TStdWizardForm& f) {
        auto* name = f.findChild<QLineEdit*>(QStringLiteral("edName"));
        name->setText(QStringLiteral("гост 2590-2006"));
        // QLineEdit::setText does not emit textEdited, which Qt sends only for typing, so the
        // signal is sent by hand for the wizard to take the text as entered by the user.
        Q_EMIT name->textEdited(name->text());
        // Two replies for two questions asked one after the other: whether to show the found
        // document, and whether to add it to other sections.
        boxes.Answer(idNo);
        boxes.Answer(idNo);
        f.Logic().ActionNext();
        keptStep = StepIndex(f) == 0;
        if (!boxes.Shown().empty()) question = boxes.Shown().front().Text;
        name->setText(QStringLiteral("  ГОСТ 1050-2013 "));
        Q_EMIT name->textEdited(name->text());
        f.Logic().ActionNext();
        f.Logic().ActionNext();
        ASSERT_EQ(StepIndex(f), 2);
        // The wizard was started in a materials group, so the material kind is its own: ticked and
        // locked, while the sortament kind stays free to choose.
        ownLocked = !f.findChild<QCheckBox*>(QStringLiteral("cbMat"))->isEnabled() &&
                    f.findChild<QCheckBox*>(QStringLiteral("cbMat"))->isChecked() &&
                    f.findChild<QCheckBox*>(QStringLiteral("cbSort"))->isEnabled();
        listsHidden = true;
        // Steps 3 to 5 exist but stay invisible while adding, so step 2 is the last one shown and
        // ActionOK finishes from there.
        for (int step = 3; step < 6; ++step) listsHidden = listsHidden && !f.Logic().Wizard()->Steps.Item(step)->Visible();
        f.Logic().ActionOK();
    }});
    om::Object* proxy = ExecuteDocumWizard(*space, 0, nullptr, false, matDocs);
    EXPECT_EQ(question, QStringLiteral("Документ уже присутствует в справочнике.\nОбозначение: ГОСТ 2590-2006\n"
                                       "Наименование: Прокат сортовой круглый\nДокумент на:\n - Сортаменты\n\n"
                                       "Показать указанный документ в справочнике?"));
    EXPECT_TRUE(keptStep);
    EXPECT_TRUE(ownLocked);
    EXPECT_TRUE(listsHidden);
    ASSERT_NE(proxy, nullptr);
    EXPECT_TRUE(proxy->isA(u"GOST_Mat"));
    EXPECT_EQ(LinkOf(proxy, u"partOf"), matDocs);
    EXPECT_EQ(TextOf(LinkOf(proxy, u"gost"), u"name"), QStringLiteral("ГОСТ 1050-2013"));
    EXPECT_EQ(undo.Level(), 0);
}

// Adding a materials document whose designation exists as a sortament document, with Yes to adding it to other
// sections, reopens the found document for a change: its sortament box locked, the material box free; checking it
// asks for a group of type 1 and adds the section there.
TEST_F(CatalogWizardTest, DocumentWizardReopensTheFoundDocumentToAddItsOtherSections) {
    om::Object* matDocs = CreateDocumentGroup(*system, QStringLiteral("Стандарты на материалы"), 1);
    om::Object* sortDocs = CreateDocumentGroup(*system, QStringLiteral("Стандарты на сортамент"), 2);
    om::Object* existing = Document(QStringLiteral("GOST_SORT"), QStringLiteral("ГОСТ 2590-2006"), sortDocs);
    om::Object* found = LinkOf(existing, u"gost");
    bool sortLocked = false, matFree = false, secondOnContent = false;
    // Answers the group selection opened by ticking the material box in the second window. It must
    // be set before the wizard starts, as everything below runs inside one ExecuteDocumWizard
    // call.
    supplierSelect = [&](QDialog& dialog) {
        auto& select = dynamic_cast<TfrmGroupSelect&>(dialog);
        select.Logic().ShowObject(matDocs);
        select.Logic().ActionSelect()->trigger();
    };
    // Two steps for a single Execute call: Yes in the first window ends it and the wizard opens a
    // second one for the found document, which takes the next step of the script.
    Script({[&](TStdWizardForm& f) {
                auto* name = f.findChild<QLineEdit*>(QStringLiteral("edName"));
                name->setText(QStringLiteral("ГОСТ 2590-2006"));
                Q_EMIT name->textEdited(name->text());
                boxes.Answer(idNo);   // not shown in the catalog
                boxes.Answer(idYes);  // added to other sections
                f.Logic().ActionNext();
            },
            [&](TStdWizardForm& f) {
                // The second window opens directly on the kinds page in update mode; this is
                // checked first because the boxes below only make sense there.
                secondOnContent = StepIndex(f) == 2 && f.Logic().Wizard()->Mode() == wmUpdate;
                auto* sort = f.findChild<QCheckBox*>(QStringLiteral("cbSort"));
                auto* mat = f.findChild<QCheckBox*>(QStringLiteral("cbMat"));
                sortLocked = sort->isChecked() && !sort->isEnabled();
                matFree = !mat->isChecked() && mat->isEnabled();
                mat->setChecked(true);
                f.Logic().ActionOK();
            }});
    // The result is null although the found document was changed: the call was to add a document,
    // and the one it started was discarded. The outcome is therefore read from the found
    // document's links.
    EXPECT_EQ(ExecuteDocumWizard(*space, 0, nullptr, false, matDocs), nullptr);
    EXPECT_TRUE(secondOnContent);
    EXPECT_TRUE(sortLocked);
    EXPECT_TRUE(matFree);
    om::Object* added = LinkOf(found, u"gost_Mat");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(LinkOf(added, u"partOf"), matDocs);
    // The discarded first document is gone: one document of that designation.
    int documents = 0;
    for (om::Object* d : All(QStringLiteral("GOST")))
        if (TextOf(d, u"name") == QStringLiteral("ГОСТ 2590-2006")) ++documents;
    EXPECT_EQ(documents, 1);
    EXPECT_EQ(undo.Level(), 0);
}

// A kind box whose group choice is cancelled takes back only the section it made: a new one goes, a section the
// document had (here one kept without a group) stays.
TEST_F(CatalogWizardTest, DocumentWizardCancelledGroupChoiceTakesBackOnlyTheSectionItMade) {
    om::Object* matDocs = CreateDocumentGroup(*system, QStringLiteral("Стандарты на материалы"), 1);
    om::Object* proxy = Document(QStringLiteral("GOST_Mat"), QStringLiteral("ГОСТ 1050-2013"), matDocs);
    om::Object* document = LinkOf(proxy, u"gost");
    // Made directly in the object system, without a group and with the link to the document set by
    // hand, to get a section that the document has but that lies in no group.
    om::Object* loose = system->create(u"GOST_SORT");
    loose->set(u"name", QStringLiteral("ГОСТ 1050-2013"));
    loose->set(u"gost", document);
    int choices = 0;
    // The handler only counts and chooses nothing, so each group selection ends as cancelled. Two
    // are expected: one for the new section and one for the section without a group.
    supplierSelect = [&](QDialog& dialog) {
        if (dynamic_cast<TfrmGroupSelect*>(&dialog)) ++choices;  // closed without a choice
    };
    bool newUnchecked = false, newGone = false, looseKept = false, looseChecked = false;
    Script({[&](TStdWizardForm& f) {
        f.Logic().ActionNext();
        f.Logic().ActionNext();
        ASSERT_EQ(StepIndex(f), 2);
        auto* wizard = dynamic_cast<TDocumWizard*>(TMaterialsWizard::FindMaterialsWizard(QStringLiteral("TfrmDocumWizard")));
        ASSERT_NE(wizard, nullptr);
        auto* tu = f.findChild<QCheckBox*>(QStringLiteral("cbTU"));
        // Ticking makes the section and asks for its group within this call. When it returns, the
        // cancelled choice must have unticked the box and taken the new section away again.
        tu->setChecked(true);
        newUnchecked = !tu->isChecked();
        newGone = LinkOf(document, u"gost_TU") == nullptr || LinkOf(document, u"gost_TU")->isDeleted();
        // The box of the section without a group asks for one; cancelled, the section stays as it was.
        wizard->KindToggled(dkSortament, true);
        looseKept = !loose->isDeleted();
        looseChecked = f.findChild<QCheckBox*>(QStringLiteral("cbSort"))->isChecked();
        f.Logic().ActionOK();
    }});
    ASSERT_EQ(ExecuteDocumWizard(*space, 1, proxy, false, matDocs), proxy);
    EXPECT_EQ(choices, 2);
    EXPECT_TRUE(newUnchecked);
    EXPECT_TRUE(newGone);
    EXPECT_TRUE(looseKept);
    EXPECT_TRUE(looseChecked);
    EXPECT_FALSE(loose->isDeleted());
    EXPECT_EQ(LinkOf(loose, u"gost"), document);
    EXPECT_EQ(undo.Level(), 0);
}

// "Шаблон обозначения" follows the technical-conditions box and opens the pattern editor, for a change, on the
// pattern of the technical conditions, made when they had none.
TEST_F(CatalogWizardTest, DocumentWizardOpensThePatternOfItsTechnicalConditions) {
    // The technical conditions are a section of group type 4 here; the second document, of type 1,
    // serves as the one whose pattern button must be disabled.
    om::Object* tuDocs = CreateDocumentGroup(*system, QStringLiteral("Технические условия"), 4);
    om::Object* proxy = Document(QStringLiteral("GOST_TU"), QStringLiteral("ТУ 14-1-5228"), tuDocs);
    om::Object* matDocs = CreateDocumentGroup(*system, QStringLiteral("Стандарты на материалы"), 1);
    om::Object* plain = Document(QStringLiteral("GOST_Mat"), QStringLiteral("ГОСТ 380-2005"), matDocs);
    bool disabledWithout = false, enabledWith = false, editorOnPattern = false;
    Script({[&](TStdWizardForm& f) {
                disabledWithout = !f.findChild<QPushButton*>(QStringLiteral("btnPattern"))->isEnabled();
                f.Logic().ActionOK();
            },
            [&](TStdWizardForm& f) {
                auto* button = f.findChild<QPushButton*>(QStringLiteral("btnPattern"));
                enabledWith = button->isEnabled();
                // Set inside the step, just before the click that opens the editor, and run within
                // that click, so its references to the step's surroundings are still valid.
                supplierSelect = [&](QDialog& dialog) {
                    auto* editor = dynamic_cast<TfrmDesignationPatternEditor*>(&dialog);
                    // The pattern is read from the section at this moment, after the click has
                    // made it; comparing it with the editor's shows that both work on one object
                    // and not on a copy.
                    editorOnPattern = editor && editor->Logic().Pattern() ==
                                                    ModelCast<TPropHavingObject>(proxy)->designationPattern() &&
                                      editor->Logic().Editable() && editor->Logic().Kind() == pekDesign;
                };
                button->click();
                f.Logic().ActionOK();
            }});
    // The document without technical conditions must come first, to match the first step of the
    // script.
    ExecuteDocumWizard(*space, 1, plain, false, matDocs);
    ExecuteDocumWizard(*space, 1, proxy, false, tuDocs);
    EXPECT_TRUE(disabledWithout);
    EXPECT_TRUE(enabledWith);
    EXPECT_TRUE(editorOnPattern);
    EXPECT_EQ(undo.Level(), 0);
}

// "Шаблон обозначения" serves technical conditions only: it makes the section's designation pattern and opens it
// in the pattern editor (adding counts as changing); the pattern stays with the document when the wizard applies
// and goes with it when the wizard is cancelled. A technical-conditions section applied without a visit to the
// editor gets its pattern too; a materials document has none.
TEST_F(CatalogWizardTest, DocumentWizardGivesTechnicalConditionsTheirDesignationPattern) {
    om::Object* tuDocs = CreateDocumentGroup(*system, QStringLiteral("Технические условия"), 4);
    om::Object* matDocs = CreateDocumentGroup(*system, QStringLiteral("Стандарты на материалы"), 1);
    int editorMode = -1;
    bool editable = false;
    // Plays the user in the pattern editor: adds one field at the end and confirms. That one field
    // is the difference counted between the edited and the untouched document below.
    supplierSelect = [&](QDialog& dialog) {
        auto* editor = dynamic_cast<TfrmDesignationPatternEditor*>(&dialog);
        ASSERT_NE(editor, nullptr);
        editor->show();
        editable = editor->Logic().Editable();
        editorMode = editor->Logic().Kind();
        editor->Logic().Action(QStringLiteral("ActionAddLast"))->trigger();
        editor->OkButton()->click();
    };
    auto edit = [&](bool ok, bool visitEditor, bool* buttonEnabled) {
        // Copies the flags and the pointer, because the parameters of edit are gone by the time
        // the step runs; results go out through the pointer into the enabled array, which outlives
        // the wizards.
        return [=, this](TStdWizardForm& f) {
            auto* name = f.findChild<QLineEdit*>(QStringLiteral("edName"));
            name->setText(QStringLiteral("ТУ 14-1-1234-2020"));
            Q_EMIT name->textEdited(name->text());
            f.Logic().ActionNext();
            f.Logic().ActionNext();
            ASSERT_EQ(StepIndex(f), 2);
            auto* button = f.findChild<QPushButton*>(QStringLiteral("btnPattern"));
            *buttonEnabled = button->isEnabled();
            if (visitEditor) button->click();
            if (ok) f.Logic().ActionOK();
        };
    };
    // Counts the fields that belong to a section's pattern, or gives -1 when it has none. A result
    // of 0 or more thus proves that the pattern exists, even if it were empty.
    auto fieldsOf = [&](om::Object* proxy) {
        om::Object* pattern = LinkOf(proxy, u"designationPattern");
        int fields = 0;
        for (om::Object* field : All(QStringLiteral("FieldDef")))
            if (LinkOf(field, u"designationPattern") == pattern) ++fields;
        return pattern ? fields : -1;
    };
    bool enabled[4] = {};
    // Four runs in order: editor visited then cancelled, editor visited and applied, applied
    // without the editor, and a materials document. The entries of enabled follow the same
    // numbering.
    Script({edit(false, true, &enabled[0]), edit(true, true, &enabled[1]), edit(true, false, &enabled[2]),
            edit(true, false, &enabled[3])});
    EXPECT_EQ(ExecuteDocumWizard(*space, 0, nullptr, false, tuDocs), nullptr);
    EXPECT_TRUE(All(QStringLiteral("DesignationPattern")).empty()) << "a cancelled wizard takes its pattern back";
    EXPECT_TRUE(All(QStringLiteral("FieldDef")).empty());
    EXPECT_EQ(editorMode, pekDesign);
    EXPECT_TRUE(editable);
    om::Object* edited = ExecuteDocumWizard(*space, 0, nullptr, false, tuDocs);
    ASSERT_NE(edited, nullptr);
    // Another document of the same designation is refused: a new designation for each.
    for (om::Object* d : All(QStringLiteral("GOST"))) d->set(u"name", QStringLiteral("ТУ 14-1-1000-2019"));
    om::Object* plain = ExecuteDocumWizard(*space, 0, nullptr, false, tuDocs);
    ASSERT_NE(plain, nullptr);
    // A new pattern comes with its starting fields; the editor added one to them.
    EXPECT_GE(fieldsOf(plain), 0);
    EXPECT_EQ(fieldsOf(edited), fieldsOf(plain) + 1);
    EXPECT_TRUE(enabled[0] && enabled[1] && enabled[2]);
    // The next run types the same designation once more, so this document is renamed out of its
    // way first.
    LinkOf(plain, u"gost")->set(u"name", QStringLiteral("ТУ 14-1-1001-2019"));
    om::Object* material = ExecuteDocumWizard(*space, 0, nullptr, false, matDocs);
    ASSERT_NE(material, nullptr);
    EXPECT_FALSE(enabled[3]);
    EXPECT_EQ(LinkOf(material, u"designationPattern"), nullptr);
    EXPECT_EQ(undo.Level(), 0);
}

// Document locations open through the desktop's opener only as web addresses and existing files that are no
// programs.
TEST_F(CatalogWizardTest, DocumentLocationsOpenOnlyAsWebAddressesAndPlainFiles) {
    std::vector<QUrl> opened;
    // The opener is shared by the whole program; it is replaced by one that only records addresses
    // and put back at the end.
    auto saved = DesktopUrlOpener();
    DesktopUrlOpener() = [&](const QUrl& url) {
        opened.push_back(url);
        return true;
    };
    const QString file = QDir(QStringLiteral(SUITE_CATALOG_SHOT_DIR)).filePath(QStringLiteral("document.txt"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("text");
    out.close();
    // Leaves the file without execute permission, so that it counts as a plain document and not as
    // a program, which would be refused.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    OpenDocumentLocation(QStringLiteral("https://docs.example.org/gost-2590.pdf"));
    OpenDocumentLocation(file);
    // The same file given as a file address must open just like its path; together with the web
    // address that makes the three openings counted below.
    OpenDocumentLocation(QUrl::fromLocalFile(file).toString());
    OpenDocumentLocation(QString());
    // A program, a script address, a network share, a file that does not exist and a web address
    // without a host. Each must throw, and the count of three shows that none reached the opener
    // before throwing.
    for (const char* refused : {"/bin/sh", "javascript:alert(1)", "smb://server/share/doc.pdf", "/no/such/file.pdf",
                                "http:///nohost"})
        EXPECT_THROW(OpenDocumentLocation(QString::fromLatin1(refused)), std::exception) << refused;
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0].host(), QStringLiteral("docs.example.org"));
    EXPECT_EQ(opened[1], QUrl::fromLocalFile(file));
    DesktopUrlOpener() = saved;
}

// Pictures of the windows, saved beside the test program: the group wizard in insert mode on its summary step
// (header, step indicator, summary), the supplier wizard and the supplier selection.
TEST_F(CatalogWizardTest, PicturesOfTheGroupAndSupplierWizardsAndTheSupplierSelection) {
    const QDir folder(QStringLiteral(SUITE_CATALOG_SHOT_DIR));
    om::Object* plants = Group(QStringLiteral("SupplierGroup"), QStringLiteral("Металлургические заводы"));
    om::Object* mmk = Leaf(QStringLiteral("Supplier"), QStringLiteral("ММК"), plants);
    Leaf(QStringLiteral("Supplier"), QStringLiteral("Северсталь"), plants);
    Group(QStringLiteral("SupplierGroup"), QStringLiteral("Торговые дома"));
    // Shows the window, lets pending events finish its layout, and only then grabs the picture;
    // grabbing earlier could catch it before it is laid out. The window is hidden again so that
    // the step can go on with the wizard.
    auto shoot = [&](QWidget& window, const QString& name) {
        window.show();
        ProcessEvents();
        const QString file = folder.filePath(name);
        EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
        window.hide();
    };
    // The four steps belong to the group, supplier, material and document wizards, in the order
    // they are opened below; changing one order without the other would give a step the wrong
    // window.
    Script({[&](TStdWizardForm& f) {
                NameEdit(f)->setText(QStringLiteral("Легированные стали"));
                f.Logic().ActionNext();
                shoot(f, QStringLiteral("GroupWizard-Insert-Summary.png"));
                f.Logic().ActionPrior();
                shoot(f, QStringLiteral("GroupWizard-Insert-Name.png"));
            },
            [&](TStdWizardForm& f) {
                NameEdit(f)->setText(QStringLiteral("Мечел"));
                shoot(f, QStringLiteral("SupplierWizard-Insert.png"));
            },
            [&](TStdWizardForm& f) {
                NameEdit(f)->setText(QStringLiteral("Сталь 40Х"));
                f.findChild<QLineEdit*>(QStringLiteral("edCode"))->setText(QStringLiteral("40X"));
                shoot(f, QStringLiteral("MaterialWizard-Insert.png"));
                f.Logic().ActionNext();
                f.Logic().ActionNext();
                shoot(f, QStringLiteral("MaterialWizard-Substitutes.png"));
            },
            [&](TStdWizardForm& f) {
                auto* name = f.findChild<QLineEdit*>(QStringLiteral("edName"));
                name->setText(QStringLiteral("ГОСТ 1050-2013"));
                Q_EMIT name->textEdited(name->text());
                f.findChild<QLineEdit*>(QStringLiteral("edTitle"))->setText(QStringLiteral("Металлопродукция из нелегированных конструкционных сталей"));
                shoot(f, QStringLiteral("DocumWizard-Insert.png"));
                f.Logic().ActionNext();
                f.Logic().ActionNext();
                shoot(f, QStringLiteral("DocumWizard-Kinds.png"));
            }});
    ExecuteGroupWizard(*space, 0, QStringLiteral("MaterialGroup"), false, nullptr, steels, nullptr);
    ExecuteSupplierWizard(*space, 0, nullptr, false, plants);
    om::Object* st45 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 45"), steels);
    ExecuteMaterialWizard(*space, 0, nullptr, false, steels);
    (void)st45;
    ExecuteDocumWizard(*space, 0, nullptr, false, CreateDocumentGroup(*system, QStringLiteral("Стандарты"), 1));
    supplierSelect = [&](QDialog& dialog) {
        auto& select = dynamic_cast<TfrmSupplierSelect&>(dialog);
        // Called by hand before the picture is taken, so that the selection is prepared as for its
        // first showing.
        select.Logic().FormShow();
        shoot(select, QStringLiteral("SupplierSelect.png"));
    };
    ExecuteSupplierSelect(*space, mmk, [](om::Object*) {});
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("SupplierSelect.png"))));
}

// A material whose name names a damaged picture (an <img src="..."> stored by "createobjectbyxml"), by its bytes or
// by its file's name: F3 shows it in the material wizard in inform mode, whose window lays the name out in its
// fields, its status line and its tooltips. The window, shown and painted, takes less than 64 MiB of memory, and its
// status line shows the name as written.
class DamagedPictureNameTest : public CatalogWizardTest,
                               public ::testing::WithParamInterface<suite::testing::DamagedPicture> {};

TEST_P(DamagedPictureNameTest, TheMaterialWizardInInformModeShowsTheNameAsWritten) {
    const suite::testing::DamagedPicture& picture = GetParam();
    // Must live until the end of the test: the folder and the picture in it are deleted with this
    // object, and the second address is the path of that file.
    QTemporaryDir folder;
    const QString file = suite::testing::WriteDamagedPicture(folder.path(), picture, QStringLiteral(".mng"));
    ASSERT_FALSE(file.isEmpty());
    // The same damaged bytes in two ways: embedded in the name as base64 data, and as a path to
    // the file on disk.
    const QString addresses[] = {
        QStringLiteral("data:%1;base64,%2").arg(QLatin1String(picture.mime), QString::fromLatin1(picture.bytes.toBase64())),
        file};
    // What the first window of a program pays once (its fonts, styles and pictures).
    Script({[](TStdWizardForm& f) {
        f.show();
        (void)f.grab();
    }});
    InformObjectByClass(Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20"), steels));
    for (const QString& address : addresses) {
        const QString name = QStringLiteral("<img src=\"%1\">").arg(address);
        // Only the first 80 characters go into the failure message, as an embedded picture can
        // make the name very long.
        SCOPED_TRACE(name.left(80).toStdString());
        om::Object* material = Leaf(QStringLiteral("Material"), name, steels);
        QString status;
        Qt::TextFormat format = Qt::AutoText;
        double grown = 0;
        // Without this flag a window that never opened would pass the memory check, since grown
        // would keep its starting 0.
        bool shown = false;
        suite::testing::SoilFreeMemory();
        // Measuring starts here, after the warm-up window and the creation of the material, so the
        // growth is that of this one window. It is read in the step right after show and grab,
        // while the window is still open.
        const suite::testing::PeakMemory peak;
        Script({[&](TStdWizardForm& f) {
            f.show();
            (void)f.grab();
            shown = true;
            grown = peak.GrownMiB();
            status = f.StatusBarText()->text();
            // Plain text is what keeps the label from treating the name as markup and loading the
            // picture; the variable starts as AutoText, so the expected value must come from the
            // label.
            format = f.StatusBarText()->textFormat();
        }});
        InformObjectByClass(material);
        EXPECT_TRUE(shown);
        EXPECT_LT(grown, 64);
        EXPECT_EQ(format, Qt::PlainText);
        // The name field holds 255 characters.
        EXPECT_TRUE(status.contains(name.left(255))) << status.left(80).toStdString();
    }
}

// Runs the test once for each damaged picture in the shared list and names it after the picture,
// so a failure tells which one caused it.
INSTANTIATE_TEST_SUITE_P(Damaged, DamagedPictureNameTest, ::testing::ValuesIn(suite::testing::DamagedPictures()),
                         suite::testing::NameOf<&suite::testing::DamagedPicture::name>());

}  // namespace
}  // namespace materials::catalogtest
