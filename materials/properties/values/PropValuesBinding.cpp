#include "materials/properties/values/PropValuesBinding.h"

#include "materials/automation/ComRequestMeasurements.h"
#include "materials/automation/ComRequestProperties.h"
#include "materials/catalog/core/CatalogSpace.h"
#include "materials/model/space/ObjectSpace.h"
#include "materials/properties/values/ContextWindows.h"
#include "materials/properties/values/MeasurementSelect.h"
#include "materials/properties/values/PropValueDialog.h"
#include "materials/properties/values/PropValueEditors.h"
#include "materials/properties/values/PropertiesFrameView.h"
#include "materials/catalog/wizards/MaterialsWizard.h"
#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/catalog/searchwindow/SearchWindow.h"
#include "materials/catalog/sortament/SortamentTypoSizes.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/ModelHelpers.h"
#include "materials/catalog/classifier/ClassifierEditors.h"
#include "materials/properties/values/InheritedPropValueInfo.h"

#include <QPointer>

namespace materials {

namespace {

// The property values of the object a wizard edits: editable unless the wizard only informs. The values are changed
// in the wizard's own undo block, so the page has nothing of its own to save.
class TWizardPropertiesPage : public IWizardObjectPage {
public:
    TWizardPropertiesPage(TMaterialsWizard& wizard, om::Object& object)
        : page_(new TPropertiesPage(wizard.Space(), &object, wizard.Mode() != wmInform)) {}
    // The page goes with the wizard: lent to the wizard's window as a step, it is given back without a parent when
    // the window closes, and a page left standing would go on listening to the object it shows.
    ~TWizardPropertiesPage() override { delete page_.data(); }
    QWidget* Page() override { return page_; }
    std::int64_t CheckSum() override { return page_->Frame().Logic().GetOwnValuesChecksum(); }
    void Save() override {}
    void Reread() override { page_->Frame().Logic().Refresh(); }

private:
    QPointer<TPropertiesPage> page_;
};

// A window on the catalog space the program's windows use, else on one made over the object space for the run.
template <class Run>
om::Object* withCatalogSpace(TObjectSpace& objectSpace, Run run) {
    om::System* system = objectSpace.GetSystem();
    if (!system) return nullptr;
    if (TCatalogSpace* space = FindCatalogSpace(*system)) return run(*space);
    if (!objectSpace.Evaluator()) return nullptr;
    TCatalogSpace space(*system, &objectSpace.Evaluator()->model());
    space.SetUndoManager(objectSpace.UndoManager());
    return run(space);
}

// The set-value editor docked on the search-condition editor's set page, without its description: the sets of the
// condition's text are made on its scratch value and read back from it.
class TSearchSetEditor : public ISearchSetEditor {
public:
    TSearchSetEditor(om::System& system, QWidget* site, bool editable, std::function<void()> changed)
        : editor_(CreateEnumSetPropValueEditor(system)) {
        Sets().DescriptionPanel()->hide();
        editor_->DockInto(site, editable, [changed = std::move(changed)](TCustomPropValueEditor*) {
            if (changed) changed();
        });
    }
    QWidget* Widget() const override { return editor_.get(); }
    void SetPropDef(om::Object* propDef) override {
        editor_->SetPropDef(dynamic_cast<TPropDef*>(propDef));
        Sets().Refresh();
    }
    void SetText(const QString& text) override {
        editor_->GetLocalPropValue()->AssignFromTemplate(text, editor_->GetPropDef());
        Sets().Refresh();
    }
    QString Text() const override { return editor_->GetLocalPropValue()->format(); }
    bool HasErrors() const override { return editor_->HasErrors(); }

private:
    TfrmEnumSetPropValueEditor& Sets() const { return static_cast<TfrmEnumSetPropValueEditor&>(*editor_); }
    std::unique_ptr<TCustomPropValueEditor> editor_;
};

}  // namespace

void InstallPropValueWindows() {
    SearchHooks().MakeSetEditor = [](TCatalogSpace& space, QWidget* site, bool editable, std::function<void()> changed)
        -> std::unique_ptr<ISearchSetEditor> {
        return std::make_unique<TSearchSetEditor>(space.System(), site, editable, std::move(changed));
    };
    // The source of an inherited value: of an external classifier's, and of the analogs window's rows.
    ClassifierHooks().ShowPropertySource = [](om::Object& source) { ShowInheritedPropValueInfo(&source); };
    MainWindowHooks().ShowPropertySource = ClassifierHooks().ShowPropertySource;
    MainWindowHooks().EditPropValue = [](TCatalogSpace& space, om::Object& value, om::Object* holder) {
        return ExecutePropValueEditor(space, pvmEdit, static_cast<TPropValue*>(&value), holder, nullptr, {}, pvfAll,
                                      QString(), -1) != nullptr;
    };
    // A value's own window: the value dialog, editing or viewing it.
    RegisterObjectWindow(QStringLiteral("PropValue"), [](om::Object& object, bool update) {
        return RunWithCatalogSpace(object, [&](TCatalogSpace& space) {
            auto* value = static_cast<TPropValue*>(&object);
            ExecutePropValueEditor(space, update ? pvmEdit : pvmView, value, LinkOf(value, u"propHavingObject"), nullptr,
                                   {}, pvfAll, QString(), -1);
            return update;
        });
    });
    SelectContextHook() = [](TCatalogSpace& space, TContext* current, bool editable) {
        return SelectContext(space, current, editable);
    };
    MainWindowHooks().ShowContextManager = [](TCatalogSpace& space, bool editable) { ShowContextManager(space, editable); };
    RegisterObjectWindow(QStringLiteral("Context"), [](om::Object& object, bool update) {
        return RunWithCatalogSpace(object, [&](TCatalogSpace& space) {
            return ExecuteContextWizard(space, update ? 1 : 2, static_cast<TContext*>(&object), LinkOf(&object, u"partOf"),
                                        false) != nullptr;
        });
    });
    // A size value of a typo-size, from the typo-size editor.
    TypoSizeHooks().EditSizeValue = [](TCatalogSpace& space, om::Object& value, om::Object& typoSize, const QString& typed) {
        return ExecutePropValueEditor(space, pvmEdit, static_cast<TPropValue*>(&value), &typoSize, nullptr, {}, pvfHelp,
                                      Tr(QStringLiteral("Значение размера"), QStringLiteral("TfrmTypoSizeEditor")), 20,
                                      typed) != nullptr;
    };
    WizardHooks().MakePropertiesPage = [](TMaterialsWizard& wizard, om::Object& object) {
        return std::unique_ptr<IWizardObjectPage>(std::make_unique<TWizardPropertiesPage>(wizard, object));
    };
    MainWindowHooks().MakePropertiesFrame = [](TCatalogSpace& space, QTableView& grid, TExpressionListModel& list,
                                               QComboBox& filters, const QList<QAction*>& actions,
                                               std::function<bool(const QString&)> locate) {
        auto frame = std::make_unique<TPropertiesFrame>(space, grid, list);
        frame->Logic().OnLocate = std::move(locate);
        frame->Logic().BindActions(actions);
        frame->SetFilterComboBox(&filters);
        // The main window's panel: description marks on, inherited values shown.
        frame->Logic().SetShowDescriptionHints(true);
        frame->Logic().SetShowInherited(true);
        return std::unique_ptr<IPropertiesFrame>(std::move(frame));
    };
    // The value dialog and the context manager for automation clients.
    InstallPropertyWindowRequests({[](TCatalogSpace& space, TPropValue* value, om::Object* holder, int mode) {
                                       ShowPropValue(space, value, holder, mode);
                                   },
                                   [](TCatalogSpace& space, om::Object* holder, TPropDef* propDef, TContext* context) {
                                       ShowNewPropValueEditor(space, holder, propDef, context);
                                   },
                                   [](TCatalogSpace& space, TContext* current, bool editable) {
                                       return SelectContext(space, current, editable);
                                   }});
    InstallMeasurementUnitSelect([](TObjectSpace& objectSpace, om::Object* current) {
        return withCatalogSpace(objectSpace, [current](TCatalogSpace& space) {
            return SelectMeasurementUnit(space, current);
        });
    });
}

void UninstallPropValueWindows() {
    SearchHooks().MakeSetEditor = nullptr;
    InstallPropertyWindowRequests({});
    InstallMeasurementUnitSelect({});
    RegisterObjectWindow(QStringLiteral("PropValue"), {});
    MainWindowHooks().MakePropertiesFrame = nullptr;
    MainWindowHooks().ShowPropertySource = nullptr;
    MainWindowHooks().EditPropValue = nullptr;
    MainWindowHooks().ShowContextManager = nullptr;
    WizardHooks().MakePropertiesPage = nullptr;
    TypoSizeHooks().EditSizeValue = nullptr;
    SelectContextHook() = nullptr;
    RegisterObjectWindow(QStringLiteral("Context"), {});
}

}  // namespace materials
