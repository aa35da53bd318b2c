#pragma once
// The wizards' tests and the main window's tests of the commands that make objects through them: a catalog in
// memory with an undo manager, two material groups ("Стали" with "Углеродистые" under it, and "Прочие"), the
// wizards' windows registered, message boxes answered by the test and modal windows driven by its script.

#include "materials/catalog/core/Extensions.h"
#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/forms/ManagedForm.h"
#include "materials/forms/WizardForm.h"
#include "materials/foundation/MessageService.h"
#include "materials/services/UndoManager.h"

#include <QCheckBox>
#include <QLineEdit>

#include <functional>
#include <initializer_list>
#include <vector>

namespace materials::catalogtest {

class CatalogWizardTest : public CatalogFixture {
protected:
    CatalogWizardTest();
    ~CatalogWizardTest() override;

    // The wizard windows opened while Run runs are handed to the script in turn; a window the script leaves open
    // is cancelled.
    using TScript = std::function<void(TStdWizardForm& form)>;
    void Script(std::initializer_list<TScript> steps) { scripts.insert(scripts.end(), steps.begin(), steps.end()); }
    TModalRunner Runner();
    static QLineEdit* NameEdit(QWidget& form) { return form.findChild<QLineEdit*>(QStringLiteral("edName")); }
    static QCheckBox* RootBox(QWidget& form) { return form.findChild<QCheckBox*>(QStringLiteral("cbRootGroup")); }
    int StepIndex(TStdWizardForm& form) { return form.Logic().Wizard()->Steps.CurrentIndex(); }
    std::vector<om::Object*> All(const QString& cls);

    TUndoManager undo{QStringLiteral("CustomDummy")};
    // The windows of tests, then the wizards' windows.
    TExtensionSet testWindows{space->Extensions()};
    TExtensionSet windows{space->Extensions()};
    TScriptedMessageService boxes;
    TMessageServiceScope boxScope{boxes};
    std::vector<TScript> scripts;
    std::function<void(QDialog&)> supplierSelect;
    TModalRunnerScope runner{Runner()};
    om::Object *steels, *others;
};

}  // namespace materials::catalogtest
