/*
 * Runs the sortament wizard without a user and checks what it leaves in the object space. A test
 * queues one function per expected window and then calls ExecuteSortamentWizard; when a window
 * opens, the modal runner takes the next function from the queue, so test code runs while the
 * wizard call is still on the stack. Observations made there reach the later assertions through
 * locals captured by reference. The fixture shares the scripted message boxes, the undo manager
 * and the record of opened typo-size windows. Functions and box answers must be queued before the
 * call that uses them.
 */
#include "materials/catalog/AllowedTypoSizes.h"
#include "materials/catalog/DemoCatalog.h"
#include "materials/catalog/MainWindowLogic.h"
#include "materials/catalog/SortamentConfirm.h"
#include "materials/catalog/SortamentMembers.h"
#include "materials/catalog/SortamentPropDefs.h"
#include "materials/catalog/SortamentWizard.h"
#include "materials/catalog/TreeSelect.h"
#include "materials/catalog/WizardUtils.h"
#include "materials/catalog/tests/CatalogFixture.h"
#include "materials/forms/WizardForm.h"
#include "materials/foundation/MessageService.h"
#include "materials/foundation/ProgressIndicator.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/services/UndoManager.h"
#include "materials/model/space/ObjectSpace.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>

#include <deque>
#include <functional>

namespace materials::catalogtest {
namespace {

// A catalog in memory with a sortament group, a document, materials and definitions of the sortament domain; modal
// windows are handed to the test's script in the order they open (a wizard not closed by its step is cancelled,
// any other window not closed is rejected).
class SortamentWindowsTest : public CatalogFixture {
protected:
    // The undo manager is attached to the space before the catalog objects are made. The tests
    // later read undo.Level() and expect 0 once the wizard has returned.
    SortamentWindowsTest() {
        undo.SetSystemHandle(system.get());
        space->SetUndoManager(&undo);
        InstallCatalogObjectWindows();
        SortamentTypoSizesWindow() = [this](TCatalogSpace&, om::Object* sortament, om::Object*) {
            typoSizeWindows.push_back(sortament);
        };
        sortaments = Group(QStringLiteral("SortamentGroup"), QStringLiteral("Прокат"));
        standards = CreateDocumentGroup(*system, QStringLiteral("Стандарты"), 2);
        gost = Document(QStringLiteral("GOST_SORT"), QStringLiteral("ГОСТ 2590-2006"), standards);
        tu = Document(QStringLiteral("GOST_TU"), QStringLiteral("ГОСТ 1050-2013"), standards);
        tu2 = Document(QStringLiteral("GOST_TU"), QStringLiteral("ГОСТ 4543-2016"), standards);
        steels = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"));
        st20 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20"), steels);
        st45 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 45"), steels);
        domain = EnsurePropDefDomain(*system, QString::fromLatin1(kPropDefDomains[1].Guid),
                                     QString::fromUtf8(kPropDefDomains[1].Name));
        // PropDef() creates its definitions in this group. The domain is linked to the group and
        // not to the single definitions.
        sizes = Group(QStringLiteral("PropDefGroup"), QStringLiteral("Размеры"));
        sizes->set(u"propDefDomainNative", domain);
        processings = Group(QStringLiteral("ProcessingGroup"), QStringLiteral("Обработки"));
        hot = Leaf(QStringLiteral("Processing"), QStringLiteral("Горячекатаный"), processings);
        cold = Leaf(QStringLiteral("Processing"), QStringLiteral("Холоднотянутый"), processings);
        shapes = Group(QStringLiteral("ShapeGroup"), QStringLiteral("Формы"));
        circle = Leaf(QStringLiteral("Shape"), QStringLiteral("Круг"), shapes);
        square = Leaf(QStringLiteral("Shape"), QStringLiteral("Квадрат"), shapes);
    }
    // These registrations live outside the fixture and would otherwise carry over into the next
    // test. The typo-size hook matters most: its lambda holds this fixture's pointer, which
    // dangles once the fixture is gone.
    ~SortamentWindowsTest() override {
        for (const char* row : {"AbsTreeNode", "Supplier", "Material", "GOST_Proxy", "GOST", "Sortament", "SortamentMember"})
            RegisterObjectWindow(QString::fromLatin1(row), {});
        SelectWizards() = {};
        SortamentTypoSizesWindow() = nullptr;
    }

    om::Object* PropDef(const QString& name, int propType = 0) {
        om::Object* d = Leaf(QStringLiteral("PropDef"), name, sizes);
        d->set(u"propType", qint32(propType));
        return d;
    }
    // The document is always gost and the processing is set only when given. Name, document and
    // processing are what the duplicate question reports, so a test controls a clash through the
    // name and the processing.
    om::Object* Sortament(const QString& name, om::Object* processing = nullptr) {
        om::Object* s = Leaf(QStringLiteral("Sortament"), name, sortaments);
        s->set(u"gost_SORT", gost);
        if (processing) s->set(u"processing", processing);
        return s;
    }
    // Drops null entries and deleted objects, so that a count covers just the links that outlived
    // the wizard run.
    std::vector<om::Object*> Living(const std::vector<om::Object*>& list) {
        std::vector<om::Object*> out;
        for (om::Object* o : list)
            if (o && !o->isDeleted()) out.push_back(o);
        return out;
    }
    // Gives one text per defined size, the definition's name and its order number: a link to "d"
    // with options 1 becomes "d 1". Comparing the whole list checks order and numbering together.
    QStringList DefinedSizeNames(om::Object* sortament) {
        QStringList out;
        for (om::Object* link : OrderedDefinedSizes(*space, sortament))
            out << QStringLiteral("%1 %2").arg(TextOf(LinkOf(link, u"propDef"), u"name")).arg(IntOf(link, u"options"));
        return out;
    }

    using TWizardStep = std::function<void(TStdWizardForm&)>;
    using TDialogStep = std::function<int(QDialog&)>;
    // Wizards and other dialogs wait in separate queues, so the queueing order matters within one
    // kind but not between the two.
    void Wizard(TWizardStep step) { wizards.push_back(std::move(step)); }
    void Dialog(TDialogStep step) { dialogs.push_back(std::move(step)); }
    TModalRunner Runner() {
        return [this](QDialog& dialog) {
            if (auto* form = dynamic_cast<TStdWizardForm*>(&dialog)) {
                // The form has to be shown and started before the step runs, because the step
                // presses its buttons and reads its current page.
                form->ShowAndStart();
                if (!wizards.empty()) {
                    // The step is copied and removed from the queue before it runs. A wizard
                    // opened from inside it would then take the next entry instead of the same one
                    // again.
                    TWizardStep step = wizards.front();
                    wizards.pop_front();
                    step(*form);
                }
                // Also the way out when an ASSERT fails inside a step: the macro returns from the
                // lambda alone, the form is still open, and the abort lets ExecuteSortamentWizard
                // return.
                if (!form->Logic().Closed() && form->Logic().Wizard()) form->Logic().Wizard()->Abort();
                return dialog.result();
            }
            ++dialogsShown;
            if (dialogs.empty()) {
                dialog.reject();
                return int(QDialog::Rejected);
            }
            // The value returned by the step is the modal result. The wizard branch differs, as it
            // reads the result from the form.
            TDialogStep step = dialogs.front();
            dialogs.pop_front();
            return step(dialog);
        };
    }
    static QComboBox* NameEdit(QWidget& form) { return form.findChild<QComboBox*>(QStringLiteral("edName")); }
    // Looks the wizard up by its form name, so it is meant for use inside a step, while the form
    // is open. The cast gives null if another kind of wizard is found.
    static TSortamentWizard* RunningWizard() {
        return dynamic_cast<TSortamentWizard*>(TMaterialsWizard::FindMaterialsWizard(QStringLiteral("TfrmSortamentWizard")));
    }
    static int StepIndex(TStdWizardForm& form) { return form.Logic().Wizard()->Steps.CurrentIndex(); }

    TUndoManager undo{QStringLiteral("CustomDummy")};
    TScriptedMessageService boxes;
    TMessageServiceScope boxScope{boxes};
    std::deque<TWizardStep> wizards;
    std::deque<TDialogStep> dialogs;
    int dialogsShown = 0;
    // Declared after the queues its lambda reads. Members are destroyed in reverse order, so the
    // runner scope ends while the queues still exist.
    TModalRunnerScope runner{Runner()};
    std::vector<om::Object*> typoSizeWindows;
    om::Object *sortaments, *standards, *gost, *tu, *tu2, *steels, *st20, *st45, *domain, *sizes, *processings, *hot,
        *cold, *shapes, *circle, *square;
};

// ---- the sortament wizard ----

// A new sortament: the same name in another case with the same document and processing asks the duplicate question
// and keeps step 0, another processing is none; step 3 needs a material link; the typo-size column is absent; OK
// stores the trimmed name and the links and opens the typo-size window once.
TEST_F(SortamentWindowsTest, NewSortamentChecksDuplicatesNeedsAMaterialAndOpensTheTypoSizeWindow) {
    Sortament(QStringLiteral("Круг 10"), hot);
    // The flags start at the failing value, so a step that never runs or stops early fails the
    // expectations after the call.
    bool duplicateAsked = false, stayed = false, noSecondQuestion = false, linkNeeded = false, columnHidden = false;
    QString question;
    Wizard([&](TStdWizardForm& f) {
        TSortamentWizard* w = RunningWizard();
        ASSERT_NE(w, nullptr);
        NameEdit(f)->setEditText(QStringLiteral("  круг 10 "));
        EXPECT_FALSE(f.Logic().Button(wbNext).Enabled);  // no document yet
        w->Sortament()->set(u"gost_SORT", gost);
        w->Sortament()->set(u"processing", hot);
        // The links were set on the object directly and not through the form's controls, so the
        // wizard is refreshed before the button state is read.
        f.Logic().Wizard()->Refresh(true);
        ASSERT_TRUE(f.Logic().Button(wbNext).Enabled);
        // The answer must be waiting before ActionNext, which raises the question and consumes the
        // reply within the same call. No declines to show the existing sortament.
        boxes.Answer(idNo);
        f.Logic().ActionNext();
        duplicateAsked = !boxes.Shown().empty();
        if (duplicateAsked) question = boxes.Last().Text;
        stayed = StepIndex(f) == 0;
        // Boxes accumulate over the test, so the absence of a second question is checked against
        // the count taken here.
        const size_t shown = boxes.Shown().size();
        w->Sortament()->set(u"processing", cold);
        f.Logic().ActionNext();
        noSecondQuestion = boxes.Shown().size() == shown && StepIndex(f) == 1;
        // Steps 1 and 2 can be passed without any input; two calls lead from step 1 to step 3.
        f.Logic().ActionNext();
        f.Logic().ActionNext();
        ASSERT_EQ(StepIndex(f), 3);
        linkNeeded = !f.Logic().Button(wbNext).Enabled;
        columnHidden = f.findChild<QTableView*>(QStringLiteral("tvSortamentMaterial"))->isColumnHidden(smcAllowedTSV);
        // One call makes a link for both materials, each with the document tu; the two links are
        // checked after the run.
        w->AddChosenMaterials({st20, st45}, tu);
        EXPECT_TRUE(f.Logic().Button(wbNext).Enabled);
        f.Logic().ActionOK();
    });
    // Mode 0 with no object creates a sortament in the given group. The update test passes mode 1
    // and an existing object.
    om::Object* created = ExecuteSortamentWizard(*space, 0, nullptr, sortaments);
    EXPECT_TRUE(duplicateAsked);
    // The question quotes the stored name "Круг 10", not the typed "  круг 10 ", so it describes
    // the object already in the catalog.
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

// The typo-size window after an update opens only when the defined sizes' checksum changed (the renumbering at
// setup counts); never after Cancel. Removing the last material link disables OK in update mode.
TEST_F(SortamentWindowsTest, UpdateOpensTheTypoSizeWindowOnlyWhenTheDefinedSizesChanged) {
    om::Object* s = Sortament(QStringLiteral("Круг 12"));
    Pair(s, st20);
    om::Object* d = PropDef(QStringLiteral("d"));
    s->list(u"propDef").add(d);
    // With a single link, number 1 is already the gap-free numbering, so setup has nothing to
    // change in the first run.
    for (om::Object* link : space->ListOf(s, u"sortamentPropDef")) link->set(u"options", qint32(1));
    // Unchanged: OK, no window.
    Wizard([&](TStdWizardForm& f) { f.Logic().ActionOK(); });
    EXPECT_EQ(ExecuteSortamentWizard(*space, 1, s, sortaments), s);
    EXPECT_TRUE(typoSizeWindows.empty());
    // A gap in the order numbers is renumbered at setup: the window opens.
    for (om::Object* link : space->ListOf(s, u"sortamentPropDef")) link->set(u"options", qint32(5));
    // The step presses nothing but OK. The difference in the checksum therefore comes from setup
    // alone, which turns the order number 5 into 1.
    Wizard([&](TStdWizardForm& f) { f.Logic().ActionOK(); });
    ExecuteSortamentWizard(*space, 1, s, sortaments);
    EXPECT_EQ(typoSizeWindows.size(), 1u);
    EXPECT_EQ(DefinedSizeNames(s), QStringList{QStringLiteral("d 1")});
    // Cancel after a change: no window, and the change is gone.
    Wizard([&](TStdWizardForm& f) {
        // Replaces the wizard's confirmation callback, so a question asked through it is answered
        // yes without opening a window.
        RunningWizard()->Confirm = [](const QString&) { return true; };
        f.Logic().Wizard()->Steps.SetCurrentIndex(2);
        TSortamentPropDefFrameLogic& frame = f.findChild<TfrmSortamentPropDef*>()->Logic();
        frame.AddDefinedSizeWithValues(PropDef(QStringLiteral("l")));
        f.Logic().ActionCancel();
    });
    // Queued after the step but still in time, because the step runs inside the call below.
    boxes.Answer(idYes);
    ExecuteSortamentWizard(*space, 1, s, sortaments);
    // The list is never cleared in this test, so 1 is the opening from the previous run and shows
    // that Cancel added none.
    EXPECT_EQ(typoSizeWindows.size(), 1u);
    EXPECT_EQ(DefinedSizeNames(s), QStringList{QStringLiteral("d 1")});
    // The last material link removed: OK is disabled.
    bool okBefore = false, okAfter = true;
    Wizard([&](TStdWizardForm& f) {
        TSortamentWizard* w = RunningWizard();
        w->Confirm = [](const QString&) { return true; };
        okBefore = f.Logic().Button(wbOK).Enabled;
        f.Logic().Wizard()->Steps.SetCurrentIndex(3);
        // DeleteMaterials takes no argument, so the link to remove is focused first.
        w->FocusLink(w->Materials().ObjectAt(0));
        w->DeleteMaterials();
        okAfter = f.Logic().Button(wbOK).Enabled;
    });
    // The step leaves the wizard open, so the runner aborts it and the deletion is rolled back.
    ExecuteSortamentWizard(*space, 1, s, sortaments);
    EXPECT_TRUE(okBefore);
    EXPECT_FALSE(okAfter);
    EXPECT_EQ(Living(space->ListOf(s, u"sortamentMaterial")).size(), 1u);  // cancelled: the link is back
    EXPECT_EQ(undo.Level(), 0);
}

}  // namespace
}  // namespace materials::catalogtest
