#include "materials/automation/ComRequestCategories.h"

#include "materials/admin/AdminCategoryWindows.h"
#include "materials/automation/ObjectAnswers.h"
#include "materials/automation/RequestEvaluator.h"
#include "materials/automation/RequestHelpers.h"
#include "materials/catalog/core/CatalogSpace.h"
#include "materials/model/ModelCast.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace materials {

namespace bo = outside::bosimple;

void RequestSelectAdmCategory(TComRequestEvaluator& e) {
    std::unique_ptr<TCatalogSpace> own;
    TCatalogSpace* catalog = RequestCatalogSpace(e, own);
    if (!catalog) return;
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
