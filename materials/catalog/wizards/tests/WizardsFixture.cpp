/*
 * Prepares a catalog with three material groups, an undo manager and the wizard windows, and
 * supplies the runner that plays modal windows. Each wizard form that opens takes the next queued
 * script, while other dialogs go to the supplierSelect callback. Whatever is left unfinished is
 * aborted or rejected, so no window waits for a user.
 */
#include "materials/catalog/wizards/tests/WizardsFixture.h"

#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/catalog/wizards/WizardWindows.h"
#include "materials/model/ModelHelpers.h"

namespace materials::catalogtest {

CatalogWizardTest::CatalogWizardTest() {
    undo.SetSystemHandle(system.get());
    space->SetUndoManager(&undo);
    InstallWizardWindows(windows);
    steels = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"));
    others = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Прочие"));
    Group(QStringLiteral("MaterialGroup"), QStringLiteral("Углеродистые"), steels);
}

CatalogWizardTest::~CatalogWizardTest() = default;

TModalRunner CatalogWizardTest::Runner() {
    return [this](QDialog& dialog) {
        if (auto* form = dynamic_cast<TStdWizardForm*>(&dialog)) {
            form->ShowAndStart();
            if (!scripts.empty()) {
                TScript step = scripts.front();
                // The script leaves the queue before it runs, because it may open another wizard,
                // which enters this runner again and must get the next script.
                scripts.erase(scripts.begin());
                step(*form);
            }
            // A window the script left open goes without a question.
            if (!form->Logic().Closed() && form->Logic().Wizard()) form->Logic().Wizard()->Abort();
            return dialog.result();
        }
        if (supplierSelect) supplierSelect(dialog);
        if (dialog.result() != QDialog::Accepted) dialog.reject();
        return dialog.result();
    };
}

std::vector<om::Object*> CatalogWizardTest::All(const QString& cls) {
    std::vector<om::Object*> out;
    // The extent can still hold deleted objects, which are left out.
    for (om::Object* o : system->allInstances(*system->typeSystem().classInfo(cls)))
        if (!o->isDeleted()) out.push_back(o);
    return out;
}

}  // namespace materials::catalogtest
