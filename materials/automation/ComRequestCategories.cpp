#include "materials/automation/ComRequestCategories.h"

#include "materials/admin/AdminCategoryWindows.h"
#include "materials/automation/ObjectAnswers.h"
#include "materials/automation/RequestEvaluator.h"
#include "materials/automation/RequestHelpers.h"
#include "materials/catalog/CatalogSpace.h"
#include "materials/model/ModelCast.h"
#include "materials/model/space/ObjectSpace.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace materials {

namespace bo = outside::bosimple;

void RequestSelectAdmCategory(TComRequestEvaluator& e) {
    TObjectSpace* space = e.ObjectSpace();
    om::System* system = space ? space->GetSystem() : nullptr;
    if (!system) return;
    // The window runs on the catalog space of the main window, or on one of its own over the object space's model.
    TCatalogSpace* catalog = FindCatalogSpace(*system);
    std::unique_ptr<TCatalogSpace> own;
    if (!catalog) {
        own = std::make_unique<TCatalogSpace>(*system, space->Evaluator() ? &space->Evaluator()->model() : nullptr);
        catalog = own.get();
    }
    const QPointer<QWidget> foreground = QApplication::activeWindow();
    om::Object* chosen = ExecuteAdmCategories(*catalog, false, true, {});
    if (foreground) {
        foreground->raise();
        foreground->activateWindow();
    }
    // A cancelled choice answers nothing.
    if (auto* category = ModelCast<TAdmCategory>(chosen))
        e.GetResponse()->Objects()->Add(category->classID(), category->objectID(), category->name());
}

void RequestGetAdmCategoriesByObject(TComRequestEvaluator& e) {
    TBOParams& p = e.Params();
    TBOParamClass* cls = p.AddClassParam(RequestClass(e, QStringLiteral("Material")), QStringLiteral("ClassID"));
    cls->AddAllowedClass(RequestClass(e, QStringLiteral("SortamentEx")));
    p.AddObjectParam(cls, QStringLiteral("ObjectID"));
    if (!p.ValidateAll()) return;
    auto* object = ModelCast<TSelectedAbleObject>(p.ObjectOf(1));
    if (!object) return;
    for (TAdmCategory* category : object->havingCategories())
        AddObjectAnswer(category, *e.GetResponse()->Objects(), nullptr, nullptr, nullptr, 0);
}

}  // namespace materials
