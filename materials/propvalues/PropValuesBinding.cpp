#include "materials/propvalues/PropValuesBinding.h"

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/propvalues/ContextWindows.h"
#include "materials/propvalues/MeasurementSelect.h"
#include "materials/propvalues/PropValueDialog.h"
#include "materials/propvalues/PropValueEditors.h"
#include "materials/propvalues/PropertiesFrameView.h"
#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/model/ModelHelpers.h"
#include "materials/propvalues/InheritedPropValueInfo.h"

#include <QPointer>

namespace materials {

namespace {

// The property values of the object a wizard edits: editable unless the wizard only informs. The values are changed
// in the wizard's own undo block, so the page has nothing of its own to save.
class TWizardPropertiesPage : public IWizardObjectPage {
public:
    TWizardPropertiesPage(TCatalogSpace& space, om::Object& object, bool editable)
        : page_(new TPropertiesPage(space, &object, editable)) {}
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

class TPropertyPanels : public IPropertyPanelProvider {
public:
    QString Id() const override { return extid::PropertyPanels.toString(); }
    // The frame of a window's panel: description marks on, inherited values shown.
    std::unique_ptr<IPropertiesFrame> MakeFrame(TCatalogSpace& space, QTableView& grid, TExpressionListModel& list,
                                                QComboBox& filters, const QList<QAction*>& actions,
                                                std::function<bool(const QString&)> locate) override {
        auto frame = std::make_unique<TPropertiesFrame>(space, grid, list);
        frame->Logic().OnLocate = std::move(locate);
        frame->Logic().BindActions(actions);
        frame->SetFilterComboBox(&filters);
        frame->Logic().SetShowDescriptionHints(true);
        frame->Logic().SetShowInherited(true);
        return frame;
    }
    std::unique_ptr<ISearchSetEditor> MakeSetEditor(TCatalogSpace& space, QWidget* site, bool editable,
                                                    std::function<void()> changed) override {
        return std::make_unique<TSearchSetEditor>(space.System(), site, editable, std::move(changed));
    }
    TPropValue* EditValue(const TValueDialog& dialog) override {
        return ExecutePropValueEditor(dialog.Space, dialog.Mode, dialog.Value, dialog.Holder, dialog.DisplayUnit, {},
                                      dialog.Flags, dialog.Caption, dialog.HelpContext, dialog.Typed);
    }
    void ShowValue(TCatalogSpace& space, TPropValue* value, om::Object* holder, int mode) override {
        ShowPropValue(space, value, holder, mode);
    }
    void ShowNewValue(TCatalogSpace& space, om::Object* holder, TPropDef* propDef, TContext* context) override {
        ShowNewPropValueEditor(space, holder, propDef, context);
    }
    // The source of an inherited value: of an external classifier's, and of the analogs window's rows.
    void ShowSource(om::Object& holder) override { ShowInheritedPropValueInfo(&holder); }
};

class TPropertiesPages : public IWizardPageProvider {
public:
    QString Id() const override { return extid::PropertiesPage.toString(); }
    TWizardPageKey PageKey() const override { return pkProperties; }
    std::unique_ptr<IWizardObjectPage> MakePage(TCatalogSpace& space, om::Object& object, bool editable) override {
        return std::make_unique<TWizardPropertiesPage>(space, object, editable);
    }
};

}  // namespace

TPropValueWindows::TPropValueWindows(TExtensionRegistry& registry) : extensions_(registry) {
    extensions_.Add<TPropertyPanels>();
    extensions_.Add<TPropertiesPages>();
    // A value's own window: the value dialog, editing or viewing it.
    extensions_.Add<TObjectWindow>(QStringLiteral("PropValue"), [](om::Object& object, bool update) {
        return RunWithCatalogSpace(object, [&](TCatalogSpace& space) {
            auto* value = static_cast<TPropValue*>(&object);
            ExecutePropValueEditor(space, update ? pvmEdit : pvmView, value, LinkOf(value, u"propHavingObject"), nullptr,
                                   {}, pvfAll, QString(), -1);
            return update;
        });
    });
    // The context manager choosing: the chosen context, the current one when cancelled.
    extensions_.Add<TPicker>(extid::Context, [](TPickRequest& request) -> om::Object* {
        return SelectContext(request.Space, ModelCast<TContext>(request.Current), request.Editable);
    });
    // "Контексты..." of the main window's "Сервис", editable with the window's edit mode.
    const TMenuPlace contexts{
        .Menu = mmService, .Order = 120, .Action = QStringLiteral("ActionContextManager"), .Image = 99};
    extensions_.Add<TOpener>(extid::Contexts, QStringLiteral("Контексты..."), contexts,
                             [](TOpenRequest& request) {
                                 ShowContextManager(request.Space, request.Editable);
                                 return true;
                             });
    extensions_.Add<TObjectWindow>(QStringLiteral("Context"), [](om::Object& object, bool update) {
        return RunWithCatalogSpace(object, [&](TCatalogSpace& space) {
            return ExecuteContextWizard(space, update ? 1 : 2, static_cast<TContext*>(&object), LinkOf(&object, u"partOf"),
                                        false) != nullptr;
        });
    });
    // The unit choice: the chosen unit, the current one when cancelled.
    extensions_.Add<TPicker>(extid::Unit, [](TPickRequest& request) {
        return SelectMeasurementUnit(request.Space, request.Current);
    });
}

}  // namespace materials
