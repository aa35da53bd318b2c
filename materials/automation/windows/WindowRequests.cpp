/*
 * Handles client requests that let the user choose or edit something in a window, and those that
 * work with the favourites. The usual path is to declare and validate the parameters, obtain a
 * catalog space from RequestCatalogSpace, run the window inside a TCallerWindowScope and write the
 * chosen object's attributes into the response. Where ValidateAll is used, values are read back by
 * the position of their declaration, so a parameter inserted in the middle shifts the indexes
 * after it. Adding a favourite and the property dialog also save the pending changes.
 */
#include "materials/automation/windows/WindowRequests.h"

#include "materials/admin/AdminCategoryWindows.h"
#include "materials/automation/ClientWindows.h"
#include "materials/automation/ComRequestMeasurements.h"
#include "materials/automation/ObjectAnswers.h"
#include "materials/automation/RequestEvaluator.h"
#include "materials/automation/RequestHelpers.h"
#include "materials/catalog/core/CatalogSpace.h"
#include "materials/catalog/core/Extensions.h"
#include "materials/catalog/favorites/FavoritesWindow.h"
#include "materials/catalog/wizards/GroupSelect.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/SavedObject.h"
#include "materials/propdefs/PropDefManager.h"
#include "materials/space/ObjectSpace.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace materials {

namespace bo = outside::bosimple;

namespace {

// The group class of a leaf class, as the group windows name it.
QString groupClassOf(const om::ClassInfo& cls) {
    // Matched by exact class name, not by inheritance: a class derived from Material does not
    // become MaterialGroup through this table.
    static const std::pair<const char16_t*, const char16_t*> kGroups[] = {
        {u"Material", u"MaterialGroup"}, {u"Sortament", u"SortamentGroup"}, {u"Shape", u"ShapeGroup"},
        {u"Processing", u"ProcessingGroup"}, {u"Context", u"ContextGroup"}, {u"PropDef", u"PropDefGroup"},
        {u"Coating", u"CoatingGroup"}};
    for (const auto& [leaf, group] : kGroups)
        if (cls.name == QStringView(leaf)) return QString::fromUtf16(group);
    // The walk starts at the class itself and climbs its superclasses, so GOST_Proxy and its
    // descendants at any depth share the one group class.
    for (const om::ClassInfo* c = &cls; c; c = c->superclass)
        if (c->name == u"GOST_Proxy") return QStringLiteral("GostGroup");
    // A class with no known group is passed on under its own name.
    return cls.name;
}

void answerPropDef(TComRequestEvaluator& e, om::Object* object) {
    // An object of another class leaves the response untouched.
    auto* def = ModelCast<TPropDef>(object);
    if (!def) return;
    bo::AttributeCollection& a = *e.GetResponse()->Attributes();
    a.AttributeByName(QStringLiteral("ObjectID"))->SetAsString(def->get(u"objectID").toString());
    a.AttributeByName(QStringLiteral("Name"))->SetAsString(def->name());
    const bo::AttributePtr type = a.AttributeByName(QStringLiteral("PropType"));
    type->SetAsString(QString::number(def->propType()));
    // Only types 1 and 4 go on to list their items, which are nested below the PropType attribute.
    // There each item's code serves as the attribute's name and its itemValue as the value;
    // deleted items are left out.
    if (def->propType() != 1 && def->propType() != 4) return;
    type->Attributes()->SetItemsOrdered(true);
    for (TPropDefEnumItem* item : def->itemsOrdered())
        if (item && !item->isDeleted())
            type->Attributes()->Add(item->get(u"code").toString(), bo::Variant(item->get(u"itemValue").toString()));
}

}  // namespace

TCatalogSpace* RequestCatalogSpace(TComRequestEvaluator& e, std::unique_ptr<TCatalogSpace>& own) {
    TObjectSpace* space = e.ObjectSpace();
    om::System* system = space ? space->GetSystem() : nullptr;
    if (!system) return nullptr;
    // When the system already has a catalog space, `own` stays empty. Callers can therefore tell
    // from `own` whether a space was made for the request.
    if (TCatalogSpace* catalog = FindCatalogSpace(*system)) return catalog;
    // The returned pointer refers to what `own` holds, so the caller must keep `own` alive for as
    // long as it uses the space. The evaluator is optional; without one the space gets a null
    // model.
    own = std::make_unique<TCatalogSpace>(*system, space->Evaluator() ? &space->Evaluator()->model() : nullptr);
    return own.get();
}

void RequestSelectGroup(TComRequestEvaluator& e) {
    TBOParams& p = e.Params();
    p.AddClassParam(RequestClass(e, QStringLiteral("AbsTreeElement")), QStringLiteral("ClassID"));
    p.AddClientParam();
    if (!p.ValidateAll()) return;
    const om::ClassInfo* cls = p.ClassOf(0);
    const om::ClassInfo* node = RequestClass(e, QStringLiteral("AbsTreeNode"));
    if (!cls || !node) return;
    QString groupClass = cls->name;
    QString condition;
    // A node class is used as it stands, without a condition. Any other class is turned into its
    // group class, and three document classes also narrow the groups by type: Material gives
    // "MaterialGroup" with no condition, while GOST_SORT adds "groupType=2".
    if (!cls->isA(node)) {
        groupClass = groupClassOf(*cls);
        if (cls->name == u"GOST_Mat") condition = QStringLiteral("groupType=1");
        else if (cls->name == u"GOST_SORT") condition = QStringLiteral("groupType=2");
        else if (cls->name == u"GOST_TU") condition = QStringLiteral("groupType=4");
    }
    std::unique_ptr<TCatalogSpace> own;
    TCatalogSpace* catalog = RequestCatalogSpace(e, own);
    if (!catalog) return;
    om::Object* chosen = nullptr;
    {
        // The block ends the client window's scope once the selection returns, before the answer
        // is written.
        const TCallerWindowScope client(p.Items(1)->Value.toInt());
        chosen = SelectGroup(*catalog, nullptr, QStringLiteral("Выбор группы"), 0, nullptr, condition, groupClass);
    }
    // No choice means an empty answer, not an error.
    if (!chosen) return;
    bo::AttributeCollection& a = *e.GetResponse()->Attributes();
    a.AttributeByName(QStringLiteral("ObjectID"))->SetAsString(chosen->get(u"objectID").toString());
    a.AttributeByName(QStringLiteral("ClassID"))->SetAsString(chosen->get(u"classID").toString());
    a.AttributeByName(QStringLiteral("Name"))->SetAsString(chosen->get(u"name").toString());
}

void RequestSelectProperty(TComRequestEvaluator& e) {
    TBOParams& p = e.Params();
    // Parameters are validated one by one here because the later ones depend on the earlier: with
    // ShowDialog false, the client and the domain are never declared.
    TBOParamObject* given = p.AddObjectParamOfClass(RequestClass(e, QStringLiteral("PropDef")), QStringLiteral("ObjectID"));
    given->SetRequired(false);
    if (!given->Validate()) return;
    // This definition has two uses: the window starts on it, or, without the dialog, it is itself
    // the answer.
    om::Object* object = given->FoundObject;
    TBOParam* show = p.AddParam(QStringLiteral("ShowDialog"), 0, ptBoolean);
    show->Default = bo::Variant(true);
    if (!show->Validate()) return;
    if (show->Value.toBool()) {
        TBOParam* client = p.AddClientParam();
        if (!client->Validate()) return;
        TBOParam* domain = p.AddParam(QStringLiteral("propdefdomain"), 0, ptInteger);
        domain->Default = bo::Variant(0);
        if (!domain->Validate()) return;
        std::unique_ptr<TCatalogSpace> own;
        TCatalogSpace* catalog = RequestCatalogSpace(e, own);
        if (!catalog) return;
        TPropDefManagerSettings settings;
        InitPropDefManagerSettings(settings);
        // The client's number is turned into a bit mask with one bit for each domain. A number
        // outside 0 to 3, such as 7 or -1, gives 15, the four lowest bits together; leaving the
        // parameter out gives 0 and so the common domain.
        switch (domain->Value.toInt()) {
        case 0: settings.Domains = 1 << pdCommon; break;
        case 1: settings.Domains = 1 << pdSortament; break;
        case 2: settings.Domains = 1 << pdDesignation; break;
        case 3: settings.Domains = 1 << pdCoating; break;
        default: settings.Domains = 15; break;
        }
        settings.Current = object;
        settings.BringToFront = true;
        settings.SelectionMode = true;
        settings.Editable = false;
        settings.AllowCreate = false;
        const TCallerWindowScope scope(client->Value.toInt());
        // The result replaces the given definition, so a null from the window answers nothing even
        // if ObjectID named one.
        object = SelectPropDef(*catalog, settings);
    }
    if (object) answerPropDef(e, object);
}

void RequestSelected(TComRequestEvaluator& e) {
    TBOParams& p = e.Params();
    p.AddClientParam();
    if (!p.ValidateAll()) return;
    om::System* system = p.System();
    if (!system) return;
    QString location;
    {
        // The same handle serves twice: for the scope, and as the argument of the favourites
        // window.
        const qint64 handle = p.Items(0)->Value.toInt();
        const TCallerWindowScope client(handle);
        location = SelectFromFavoritesForAutomation(*system, quintptr(handle));
    }
    // The attribute is written even when the location is empty, so its presence alone does not
    // tell the client that something was chosen.
    e.GetResponse()->Attributes()->AttributeByName(QStringLiteral("Location"))->SetAsString(location);
}

void RequestAddToSelected(TComRequestEvaluator& e) {
    TBOParams& p = e.Params();
    p.AddParam(QStringLiteral("Location"), kParamRequired, ptText);
    p.AddParam(QStringLiteral("duplicates"), 0, ptInteger)->Default = bo::Variant(1);
    if (!p.ValidateAll()) return;
    om::System* system = p.System();
    if (!system) return;
    // An exception raised while the location is read leaves the handler here, before anything is
    // saved.
    AddToSelected(TSavedObject::CreateFromText(*system, p.Items(0)->Value.toString()));
    SaveRequestChanges(e);
}

void RequestSetPropertyDialog(TComRequestEvaluator& e) {
    // Without the property windows the request is answered as a name without a handler.
    std::unique_ptr<TCatalogSpace> own;
    TCatalogSpace* catalog = RequestCatalogSpace(e, own);
    IPropertyPanelProvider* windows = catalog ? PropertyPanels(*catalog) : nullptr;
    // This stands ahead of the parameter checks, so without the property windows even a call with
    // wrong parameters gets no parameter error.
    if (!windows) return;
    TBOParams& p = e.Params();
    // Positions read below: class 0, object 1, client 2, PropID 3, ContextID 4. The object
    // parameter is tied to the class parameter, so the class is declared first.
    TBOParamClass* cls = p.AddClassParam(RequestClass(e, QStringLiteral("PropHavingObject")), QStringLiteral("ClassID"));
    p.AddObjectParam(cls, QStringLiteral("ObjectID"));
    p.AddClientParam();
    p.AddObjectParamOfClass(RequestClass(e, QStringLiteral("PropDef")), QStringLiteral("PropID"));
    p.AddObjectParamOfClass(RequestClass(e, QStringLiteral("Context")), QStringLiteral("ContextID"))->SetRequired(false);
    TBOParam* options = p.AddParam(QStringLiteral("Options"), 0, ptInteger);
    options->SetAllowedValues({bo::Variant(0), bo::Variant(1)});
    options->Default = bo::Variant(0);
    if (!p.ValidateAll()) return;
    om::Object* object = p.ObjectOf(1);
    auto* def = ModelCast<TPropDef>(p.ObjectOf(3));
    auto* context = ModelCast<TContext>(p.ObjectOf(4));
    // The context may be missing and is then passed on as null; the object and the definition may
    // not.
    if (!object || !def) return;
    bool inherited = false;
    TPropValue* value = FindPropValueInContext(object, def, context, inherited);
    int mode = options->Value.toInt();
    // An inherited value is shown in mode 0 whatever the client asked: Options 1 stays 1 for the
    // object's own value but becomes 0 for an inherited one. Without a value the mode plays no
    // part, as ShowNewValue does not take it.
    if (value && inherited) mode = 0;
    {
        const TCallerWindowScope client(p.Items(2)->Value.toInt());
        if (value) windows->ShowValue(*catalog, value, object, mode);
        else windows->ShowNewValue(*catalog, object, def, context);
    }
    // Runs after either window, without looking at how the user closed it.
    SaveRequestChanges(e);
}

void RequestSelectContext(TComRequestEvaluator& e) {
    std::unique_ptr<TCatalogSpace> own;
    TCatalogSpace* catalog = RequestCatalogSpace(e, own);
    // Looks for the picker under the same id that PickRegistered uses below, before any parameter
    // is declared.
    if (!catalog || !catalog->Extensions().Find<IObjectPicker>(extid::Context)) return;
    TBOParams& p = e.Params();
    p.AddObjectParamOfClass(RequestClass(e, QStringLiteral("Context")), QStringLiteral("ObjectID"))->SetRequired(false);
    p.AddClientParam();
    if (!p.ValidateAll()) return;
    TContext* chosen = nullptr;
    {
        const TCallerWindowScope client(p.Items(1)->Value.toInt());
        TPickRequest request(*catalog);
        // ObjectID is optional; without it Current is null and no context is preselected.
        request.Current = ModelCast<TContext>(p.ObjectOf(0));
        chosen = ModelCast<TContext>(PickRegistered(extid::Context, request));
    }
    if (!chosen) return;
    bo::AttributeCollection& a = *e.GetResponse()->Attributes();
    a.AttributeByName(QStringLiteral("ObjectID"))->SetAsString(chosen->get(u"objectID").toString());
    a.AttributeByName(QStringLiteral("Name"))->SetAsString(chosen->name());
}

void RequestMeasurementUnitSelect(TComRequestEvaluator& e) {
    // Without the unit windows the request is answered as a name without a handler.
    std::unique_ptr<TCatalogSpace> own;
    TCatalogSpace* catalog = RequestCatalogSpace(e, own);
    if (!catalog || !catalog->Extensions().Find<IObjectPicker>(extid::Unit)) return;
    // A space made for the request edits under the object space's undo manager, as the program's windows do.
    if (own) own->SetUndoManager(e.ObjectSpace()->UndoManager());
    TBOParams& p = e.Params();
    p.AddParam(QStringLiteral("MUnitID"), 0, ptText);
    p.AddClientParam();
    if (!p.ValidateAll()) return;
    // An ID that names no unit preselects nothing and is no error.
    om::Object* current = FindMeasurement(e, QStringLiteral("MeasurementUnit"), p.Items(0)->Value.toString());
    om::Object* chosen = nullptr;
    {
        // The client is at position 1 because MUnitID is declared before it.
        const TCallerWindowScope client(p.Items(1)->Value.toInt());
        TPickRequest request(*catalog);
        request.Current = current;
        chosen = PickRegistered(extid::Unit, request);
    }
    if (auto* unit = ModelCast<TMeasurementUnit>(chosen))
        e.GetResponse()->Attributes()->Add(QStringLiteral("MUnitID"), unit->ID());
}

void RequestSelectAdmCategory(TComRequestEvaluator& e) {
    std::unique_ptr<TCatalogSpace> own;
    TCatalogSpace* catalog = RequestCatalogSpace(e, own);
    if (!catalog) return;
    // Remembered before the modal window opens, so that the same window can be brought back to the
    // front afterwards. The QPointer turns null if that widget is destroyed meanwhile, and it is
    // null from the start when no window of the application is active; in both cases nothing is
    // raised.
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

}  // namespace materials
