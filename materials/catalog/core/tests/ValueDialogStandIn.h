#pragma once
// The value dialogs of the property values as windows of a test: a property panel provider whose value dialog
// (EditValue) and automation dialogs (Show, ShowNew) answer through the test's routines; the panel's frames are not
// asked for (none is made).
//
//   TExtensionSet values(space->Extensions());
//   values.Add<TValueDialogStandIn>([&](const TValueDialog& dialog) { ...; return dialog.Value; });

#include "materials/catalog/core/Extensions.h"

#include <functional>
#include <memory>
#include <utility>

namespace materials::catalogtest {

class TValueDialogStandIn : public IPropertyPanelProvider {
public:
    explicit TValueDialogStandIn(std::function<TPropValue*(const TValueDialog&)> edit = {}) : edit_(std::move(edit)) {}
    std::function<void(TPropValue* value, om::Object* holder, int mode)> Show;
    std::function<void(om::Object* holder, TPropDef* propDef, TContext* context)> ShowNew;
    QString Id() const override { return QStringLiteral("values.test"); }
    std::unique_ptr<IPropertiesFrame> MakeFrame(TCatalogSpace&, QTableView&, TExpressionListModel&, QComboBox&,
                                                const QList<QAction*>&, std::function<bool(const QString&)>) override {
        return nullptr;
    }
    std::unique_ptr<ISearchSetEditor> MakeSetEditor(TCatalogSpace&, QWidget*, bool, std::function<void()>) override {
        return nullptr;
    }
    TPropValue* EditValue(const TValueDialog& dialog) override { return edit_ ? edit_(dialog) : nullptr; }
    void ShowValue(TCatalogSpace&, TPropValue* value, om::Object* holder, int mode) override {
        if (Show) Show(value, holder, mode);
    }
    void ShowNewValue(TCatalogSpace&, om::Object* holder, TPropDef* propDef, TContext* context) override {
        if (ShowNew) ShowNew(holder, propDef, context);
    }
    void ShowSource(om::Object&) override {}

private:
    std::function<TPropValue*(const TValueDialog&)> edit_;
};

}  // namespace materials::catalogtest
