#include "materials/automation/windows/ComRequestCoatings.h"

#include "materials/automation/ObjectAnswers.h"
#include "materials/automation/RequestEvaluator.h"
#include "materials/automation/RequestHelpers.h"
#include "materials/automation/windows/WindowRequests.h"
#include "materials/catalog/core/CatalogSpace.h"
#include "materials/forms/ClientWindow.h"
#include "materials/model/SavedObject.h"
#include "materials/modules/material/CoatingModule.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace materials {

void RequestSelectCoating(TComRequestEvaluator& e) {
    TBOParams& p = e.Params();
    p.AddParam(QStringLiteral("Location"), 0, ptText);
    p.AddParam(QStringLiteral("ShowDialog"), 0, ptBoolean)->Default = outside::bosimple::Variant(true);
    p.AddClientParam();
    p.AddParam(QStringLiteral("Properties"), 0, ptInteger)->Default = outside::bosimple::Variant(std::int32_t(0));
    if (!p.ValidateAll()) return;
    const QString location = p.Items(0)->Value.toString();
    const bool showDialog = p.Items(1)->Value.toBool();
    const int options = p.Items(3)->Value.toInt();
    std::unique_ptr<TCatalogSpace> own;
    TCatalogSpace* catalog = RequestCatalogSpace(e, own);
    om::Object* chosen = nullptr;
    if (catalog && showDialog) {
        const TClientWindowScope client(p.Items(2)->Value.toInt());
        const QPointer<QWidget> foreground = QApplication::activeWindow();
        // A space of this request's own goes with it at the end of the request: so does the window bound to it.
        chosen = ExecuteCoatingModule(*catalog, nullptr, location, true, {});
        if (foreground) {
            foreground->raise();
            foreground->activateWindow();
        }
    } else if (catalog) {
        try {
            if (const std::unique_ptr<TSavedObject> saved = TSavedObject::CreateFromText(catalog->System(), location))
                chosen = saved->GetObject();
        } catch (...) {
            // A location that does not read gives no object.
            chosen = nullptr;
        }
    }
    if (chosen) {
        AddObjectAnswer(chosen, *e.GetResponse()->Objects(), nullptr, nullptr, nullptr, options);
        return;
    }
    // A cancelled dialog answers nothing and is no error.
    if (!showDialog) p.AddError(114, QStringLiteral("Объект не найден"));
}

}  // namespace materials
