/*
 * Builds the catalog the sortament window tests start from and plays the user in the modal windows
 * they open. The constructor makes each group before its leaves, since the leaves take it as
 * parent. A test queues steps before the call that opens a window; the runner then takes the front
 * step of the wizard or dialog queue and runs it on that window.
 */
#include "materials/catalog/sortament/tests/SortamentWindowsFixture.h"

#include "materials/catalog/core/DemoCatalog.h"
#include "materials/catalog/sortament/SortamentTypoSizes.h"
#include "materials/catalog/sortament/SortamentWindows.h"
#include "materials/catalog/wizards/WizardWindows.h"
#include "materials/foundation/CommonDefs.h"
#include "materials/space/ObjectSpace.h"

namespace materials::catalogtest {

SortamentWindowsTest::SortamentWindowsTest() {
    undo.SetSystemHandle(system.get());
    space->SetUndoManager(&undo);
    // Records the start object and opens no window, so tests can check how often, and for which
    // sortament, it was requested.
    typoSizes.Add<TOpener>(extid::TypoSizes, [this](TOpenRequest& request) {
        typoSizeWindows.push_back(request.Start);
        return true;
    });
    InstallWizardWindows(windows);
    InstallSortamentWizards(windows);
    sortaments = Group(QStringLiteral("SortamentGroup"), QStringLiteral("Прокат"));
    standards = CreateDocumentGroup(*system, QStringLiteral("Стандарты"), 2);
    gost = Document(QStringLiteral("GOST_SORT"), QStringLiteral("ГОСТ 2590-2006"), standards);
    om::Object* conditions = CreateDocumentGroup(*system, QStringLiteral("Технические условия"), 4);
    tu = Document(QStringLiteral("GOST_TU"), QStringLiteral("ГОСТ 1050-2013"), conditions);
    tu2 = Document(QStringLiteral("GOST_TU"), QStringLiteral("ГОСТ 4543-2016"), conditions);
    steels = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"));
    st20 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20"), steels);
    st45 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 45"), steels);
    domain = EnsurePropDefDomain(*system, GuidToIdentifier(QString::fromLatin1(kPropDefDomains[1].Guid)),
                                 QString::fromUtf8(kPropDefDomains[1].Name));
    sizes = Group(QStringLiteral("PropDefGroup"), QStringLiteral("Размеры"));
    sizes->set(u"propDefDomainNative", domain);
    processings = Group(QStringLiteral("ProcessingGroup"), QStringLiteral("Обработки"));
    hot = Leaf(QStringLiteral("Processing"), QStringLiteral("Горячекатаный"), processings);
    // With two processings a repeated name can be a duplicate or not: "круг 10" with hot matches
    // an existing "Круг 10", with cold it doesn't.
    cold = Leaf(QStringLiteral("Processing"), QStringLiteral("Холоднотянутый"), processings);
    shapes = Group(QStringLiteral("ShapeGroup"), QStringLiteral("Формы"));
    circle = Leaf(QStringLiteral("Shape"), QStringLiteral("Круг"), shapes);
    square = Leaf(QStringLiteral("Shape"), QStringLiteral("Квадрат"), shapes);
}

SortamentWindowsTest::~SortamentWindowsTest() = default;

// Called from a member initializer, before the constructor body; the lambda reads the queues only
// when a window opens, so later steps count.
TModalRunner SortamentWindowsTest::Runner() {
    return [this](QDialog& dialog) {
        if (auto* form = dynamic_cast<TStdWizardForm*>(&dialog)) {
            form->ShowAndStart();
            if (!wizards.empty()) {
                TWizardStep step = wizards.front();
                // Popped before the step runs, because the step may itself open windows that use
                // these queues.
                wizards.pop_front();
                step(*form);
            }
            // Also reached when a failed ASSERT leaves the step early.
            if (!form->Logic().Closed() && form->Logic().Wizard()) form->Logic().Wizard()->Abort();
            return dialog.result();
        }
        // Wizards are not counted here.
        ++dialogsShown;
        if (dialogs.empty()) {
            dialog.reject();
            return int(QDialog::Rejected);
        }
        TDialogStep step = dialogs.front();
        dialogs.pop_front();
        return step(dialog);
    };
}

}  // namespace materials::catalogtest
