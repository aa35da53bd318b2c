#include "materials/automation/ComRequestClassifier.h"

#include "materials/automation/RequestEvaluator.h"
#include "materials/automation/RequestHelpers.h"
#include "materials/catalog/core/CatalogSpace.h"
#include "materials/catalog/favorites/FavoritesWindow.h"
#include "materials/catalog/wizards/GroupSelect.h"
#include "materials/forms/ClientWindow.h"
#include "materials/model/ModelCast.h"
#include "materials/model/SavedObject.h"
#include "materials/services/UndoManager.h"
#include "materials/space/ObjectSpace.h"
#include "materials/space/ObjectSpaceTools.h"
#include "materials/propdefs/PropDefManager.h"

namespace materials {

namespace bo = outside::bosimple;

namespace {

void addAnswer(bo::ObjectCollection& into, om::Object* object, bo::ObjectPtr* made = nullptr) {
    bo::ObjectPtr answer = into.Add(object->get(u"classID").toString(), object->get(u"objectID").toString(),
                                    object->get(u"displayValue").toString());
    if (made) *made = answer;
}

void fillGroups(TObjectSpace* space, const om::ClassInfo& cls, om::Object* parent, bo::ObjectCollection& into, int depth) {
    std::vector<om::Object*> groups;
    TObjectSpaceTool(space).FetchChildren(cls, cls, ffGroups, false, parent, groups);
    // A tree of groups is finite; a cycle in stored data is not followed forever.
    if (depth > 256) return;
    for (om::Object* group : groups) {
        if (!group || group->isDeleted() || !group->isA(u"AbsTreeNode")) continue;
        bo::ObjectPtr answer;
        addAnswer(into, group, &answer);
        if (answer) fillGroups(space, cls, group, *answer->Objects(), depth + 1);
    }
}

// The group class of a leaf class, as the group windows name it.
QString groupClassOf(const om::ClassInfo& cls) {
    static const std::pair<const char16_t*, const char16_t*> kGroups[] = {
        {u"Material", u"MaterialGroup"}, {u"Sortament", u"SortamentGroup"}, {u"Shape", u"ShapeGroup"},
        {u"Processing", u"ProcessingGroup"}, {u"Context", u"ContextGroup"}, {u"PropDef", u"PropDefGroup"},
        {u"Coating", u"CoatingGroup"}};
    for (const auto& [leaf, group] : kGroups)
        if (cls.name == QStringView(leaf)) return QString::fromUtf16(group);
    for (const om::ClassInfo* c = &cls; c; c = c->superclass)
        if (c->name == u"GOST_Proxy") return QStringLiteral("GostGroup");
    return cls.name;
}

void answerPropDef(TComRequestEvaluator& e, om::Object* object) {
    auto* def = ModelCast<TPropDef>(object);
    if (!def) return;
    bo::AttributeCollection& a = *e.GetResponse()->Attributes();
    a.AttributeByName(QStringLiteral("ObjectID"))->SetAsString(def->get(u"objectID").toString());
    a.AttributeByName(QStringLiteral("Name"))->SetAsString(def->name());
    const bo::AttributePtr type = a.AttributeByName(QStringLiteral("PropType"));
    type->SetAsString(QString::number(def->propType()));
    if (def->propType() != 1 && def->propType() != 4) return;
    type->Attributes()->SetItemsOrdered(true);
    for (TPropDefEnumItem* item : def->itemsOrdered())
        if (item && !item->isDeleted())
            type->Attributes()->Add(item->get(u"code").toString(), bo::Variant(item->get(u"itemValue").toString()));
}

}  // namespace

void RequestClassifier(TComRequestEvaluator& e) {
    TBOParams& p = e.Params();
    p.AddClassParam(RequestClass(e, QStringLiteral("AbsTreeNode")), QStringLiteral("ClassID"));
    if (!p.ValidateAll()) return;
    const om::ClassInfo* cls = p.ClassOf(0);
    if (!cls) return;
    fillGroups(e.ObjectSpace(), *cls, nullptr, *e.GetResponse()->Objects(), 0);
}

void RequestGroupMembers(TComRequestEvaluator& e) {
    TBOParams& p = e.Params();
    TBOParamClass* cls = p.AddClassParam(RequestClass(e, QStringLiteral("AbsTreeNode")), QStringLiteral("ClassID"));
    p.AddObjectParam(cls, QStringLiteral("ObjectID"));
    if (!p.ValidateAll()) return;
    auto* group = ModelCast<TAbsTreeNode>(p.ObjectOf(1));
    if (!group) return;
    const QString leafClass = group->leafClassID();
    if (!RequestClass(e, leafClass)) return;
    for (om::Object* member :
         RequestObjects(e, QStringLiteral("parts->filterOnType(%1)->orderby(displayValue)").arg(leafClass), group))
        if (member && !member->isDeleted()) addAnswer(*e.GetResponse()->Objects(), member);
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
        const TClientWindowScope client(p.Items(1)->Value.toInt());
        chosen = SelectGroup(*catalog, nullptr, QStringLiteral("Выбор группы"), 0, nullptr, condition, groupClass);
    }
    if (!chosen) return;
    bo::AttributeCollection& a = *e.GetResponse()->Attributes();
    a.AttributeByName(QStringLiteral("ObjectID"))->SetAsString(chosen->get(u"objectID").toString());
    a.AttributeByName(QStringLiteral("ClassID"))->SetAsString(chosen->get(u"classID").toString());
    a.AttributeByName(QStringLiteral("Name"))->SetAsString(chosen->get(u"name").toString());
}

void RequestSelectProperty(TComRequestEvaluator& e) {
    TBOParams& p = e.Params();
    TBOParamObject* given = p.AddObjectParamOfClass(RequestClass(e, QStringLiteral("PropDef")), QStringLiteral("ObjectID"));
    given->SetRequired(false);
    if (!given->Validate()) return;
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
        const TClientWindowScope scope(client->Value.toInt());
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
        const qint64 handle = p.Items(0)->Value.toInt();
        const TClientWindowScope client(handle);
        location = SelectFromFavoritesForAutomation(*system, quintptr(handle));
    }
    e.GetResponse()->Attributes()->AttributeByName(QStringLiteral("Location"))->SetAsString(location);
}

void RequestAddToSelected(TComRequestEvaluator& e) {
    TBOParams& p = e.Params();
    p.AddParam(QStringLiteral("Location"), kParamRequired, ptText);
    p.AddParam(QStringLiteral("duplicates"), 0, ptInteger)->Default = bo::Variant(1);
    if (!p.ValidateAll()) return;
    om::System* system = p.System();
    if (!system) return;
    AddToSelected(TSavedObject::CreateFromText(*system, p.Items(0)->Value.toString()));
    SaveRequestChanges(e);
}

}  // namespace materials
