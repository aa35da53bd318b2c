#pragma once
// The sortament windows' tests and the main window's tests of the sortament commands share this fixture.

#include "materials/catalog/core/Extensions.h"
#include "materials/catalog/sortament/SortamentPropDefs.h"
#include "materials/catalog/sortament/SortamentWizard.h"
#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/catalog/wizards/MaterialsWizard.h"
#include "materials/forms/ManagedForm.h"
#include "materials/forms/WizardForm.h"
#include "materials/foundation/MessageService.h"
#include "materials/model/ModelHelpers.h"
#include "materials/services/UndoManager.h"

#include <QComboBox>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

namespace materials::catalogtest {

// A catalog in memory with a sortament group, a document, materials and definitions of the sortament domain; modal
// windows are handed to the test's script in the order they open (a wizard not closed by its step is cancelled,
// any other window not closed is rejected).
class SortamentWindowsTest : public CatalogFixture {
protected:
    SortamentWindowsTest();
    ~SortamentWindowsTest() override;

    om::Object* PropDef(const QString& name, int propType = 0) {
        om::Object* d = Leaf(QStringLiteral("PropDef"), name, sizes);
        d->set(u"propType", qint32(propType));
        return d;
    }
    om::Object* Sortament(const QString& name, om::Object* processing = nullptr) {
        om::Object* s = Leaf(QStringLiteral("Sortament"), name, sortaments);
        s->set(u"gost_SORT", gost);
        if (processing) s->set(u"processing", processing);
        // A new sortament's placeholder typo-size gives way to the sizes a test makes.
        for (om::Object* placeholder : Living(space->ListOf(s, u"typoSizeValue"))) placeholder->deleteObject();
        return s;
    }
    std::vector<om::Object*> Living(const std::vector<om::Object*>& list) {
        std::vector<om::Object*> out;
        for (om::Object* o : list)
            if (o && !o->isDeleted()) out.push_back(o);
        return out;
    }
    QStringList DefinedSizeNames(om::Object* sortament) {
        QStringList out;
        for (om::Object* link : OrderedDefinedSizes(*space, sortament))
            out << QStringLiteral("%1 %2").arg(TextOf(LinkOf(link, u"propDef"), u"name")).arg(IntOf(link, u"options"));
        return out;
    }

    using TWizardStep = std::function<void(TStdWizardForm&)>;
    using TDialogStep = std::function<int(QDialog&)>;
    void Wizard(TWizardStep step) { wizards.push_back(std::move(step)); }
    void Dialog(TDialogStep step) { dialogs.push_back(std::move(step)); }
    // A window the running step opens itself comes before those queued after that step.
    void DialogNow(TDialogStep step) { dialogs.push_front(std::move(step)); }
    TModalRunner Runner();
    static QComboBox* NameEdit(QWidget& form) { return form.findChild<QComboBox*>(QStringLiteral("edName")); }
    static TSortamentWizard* RunningWizard() {
        return dynamic_cast<TSortamentWizard*>(TMaterialsWizard::FindMaterialsWizard(QStringLiteral("TfrmSortamentWizard")));
    }
    static int StepIndex(TStdWizardForm& form) { return form.Logic().Wizard()->Steps.CurrentIndex(); }

    TUndoManager undo{QStringLiteral("CustomDummy")};
    // The test's typo-size window stands for the program's, which is left out.
    TExtensionSet typoSizes{space->Extensions()};
    TExtensionSet windows{space->Extensions()};
    TScriptedMessageService boxes;
    TMessageServiceScope boxScope{boxes};
    std::deque<TWizardStep> wizards;
    std::deque<TDialogStep> dialogs;
    int dialogsShown = 0;
    TModalRunnerScope runner{Runner()};
    std::vector<om::Object*> typoSizeWindows;
    om::Object *sortaments, *standards, *gost, *tu, *tu2, *steels, *st20, *st45, *domain, *sizes, *processings, *hot,
        *cold, *shapes, *circle, *square;
};
}  // namespace materials::catalogtest
