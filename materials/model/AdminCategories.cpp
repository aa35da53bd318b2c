#include "materials/model/AdminCategories.h"

#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"

namespace materials {

namespace {

TAccessCategory* admLinkOf(TAbsCategoryObject* holder, TAdmCategory* category) {
    if (!holder || !category) return nullptr;
    for (TAccessCategory* link : holder->AccessCategory())
        if (!link->isDeleted() && link->admCategory() == category) return link;
    return nullptr;
}

TAbsCategoryObject* admMakeHolder(TSelectedAbleObject* object, int kind) {
    if (TAbsCategoryObject* holder = AdmCategoryHolder(object, kind)) return holder;
    TAbsCategoryObject* holder = kind == ahkHaving ? static_cast<TAbsCategoryObject*>(object->objectSystem().create<THavingCategoryObject>())
                                                   : static_cast<TAbsCategoryObject*>(object->objectSystem().create<TAccessCategoryObject>());
    holder->setStatus(kind);
    holder->setBusinessClassesRoot(object);
    return holder;
}

// Deletes the link of the category in the holder, and the holder once it lists nothing.
void admDropLink(TAbsCategoryObject* holder, TAccessCategory* link) {
    link->deleteObject();
    bool empty = true;
    for (TAccessCategory* other : holder->AccessCategory()) empty = empty && other->isDeleted();
    if (empty && !holder->isDeleted()) holder->deleteObject();
}

std::vector<TSelectedAbleObject*> admNativeObjects(TSelectedAbleObject* object) {
    std::vector<TSelectedAbleObject*> objects;
    for (TSelectedAbleObject* native : object->nativeAccessObjects())
        if (native && native != object && !native->isDeleted()) objects.push_back(native);
    return objects;
}

}  // namespace

TAbsCategoryObject* AdmCategoryHolder(TSelectedAbleObject* object, int kind) {
    if (!object) return nullptr;
    for (TAbsCategoryObject* holder : object->categoryAccessObject())
        if (!holder->isDeleted() && holder->status() == kind) return holder;
    return nullptr;
}

void AddAdmCategoryHaving(TSelectedAbleObject* object, TAdmCategory* category, bool rebuild) {
    if (!object || !category) return;
    TAbsCategoryObject* holder = admMakeHolder(object, ahkHaving);
    const bool has = admLinkOf(holder, category) != nullptr;
    if (has && !rebuild) return;
    if (!has) holder->admCategory().Add(category);
    for (TSelectedAbleObject* native : admNativeObjects(object)) AddAdmCategoryReference(native, category);
}

void DelAdmCategoryHaving(TSelectedAbleObject* object, TAdmCategory* category) {
    TAbsCategoryObject* holder = AdmCategoryHolder(object, ahkHaving);
    TAccessCategory* link = admLinkOf(holder, category);
    if (!link) return;
    for (TSelectedAbleObject* native : admNativeObjects(object)) DelAdmCategoryReference(native, category);
    admDropLink(holder, link);
}

void AddAdmCategoryReference(TSelectedAbleObject* object, TAdmCategory* category) {
    if (!object || !category) return;
    TAbsCategoryObject* holder = admMakeHolder(object, ahkAccess);
    TAccessCategory* link = admLinkOf(holder, category);
    if (!link) {
        holder->admCategory().Add(category);
        link = admLinkOf(holder, category);
        if (!link) return;
        link->setRefCount(0);
    }
    link->setRefCount(link->refCount() + 1);
}

void DelAdmCategoryReference(TSelectedAbleObject* object, TAdmCategory* category) {
    TAbsCategoryObject* holder = AdmCategoryHolder(object, ahkAccess);
    TAccessCategory* link = admLinkOf(holder, category);
    if (!link) return;
    const qint32 count = link->refCount() - 1;
    if (count > 0) link->setRefCount(count);
    else admDropLink(holder, link);
}

bool HasAdmCategoryOfKind(TSelectedAbleObject* object, int kind, TAdmCategory* category) {
    return admLinkOf(AdmCategoryHolder(object, kind), category) != nullptr;
}

bool HasAdmCategoryHaving(TSelectedAbleObject* object, TAdmCategory* category) {
    return HasAdmCategoryOfKind(object, ahkHaving, category);
}

bool HasAdmCategory(TSelectedAbleObject* object, TAdmCategory* category) {
    return HasAdmCategoryOfKind(object, ahkHaving, category) || HasAdmCategoryOfKind(object, ahkAccess, category);
}

std::vector<TSelectedAbleObject*> AdmCategoryObjects(TAdmCategory* category) {
    std::vector<TSelectedAbleObject*> objects;
    if (!category || category->isDeleted()) return objects;
    for (TAccessCategory* link : category->AccessCategory()) {
        TAbsCategoryObject* holder = link->isDeleted() ? nullptr : link->accessObject();
        if (!holder || holder->isDeleted() || holder->status() != ahkHaving) continue;
        TSelectedAbleObject* object = holder->businessClassesRoot();
        if (object && !object->isDeleted()) objects.push_back(object);
    }
    return objects;
}

void DeleteAdmCategory(TAdmCategory* category) {
    if (!category || category->isDeleted()) return;
    std::vector<TAccessCategory*> links;
    for (TAccessCategory* link : category->AccessCategory()) links.push_back(link);
    for (TAccessCategory* link : links) {
        if (link->isDeleted()) continue;
        TAbsCategoryObject* holder = link->accessObject();
        if (holder) admDropLink(holder, link);
        else link->deleteObject();
    }
    category->deleteObject();
}

void ReleaseAdmCategories(TSelectedAbleObject* object) {
    TAbsCategoryObject* holder = AdmCategoryHolder(object, ahkHaving);
    if (!holder) return;
    std::vector<TAdmCategory*> categories;
    for (TAccessCategory* link : holder->AccessCategory())
        if (!link->isDeleted() && link->admCategory()) categories.push_back(link->admCategory());
    const std::vector<TSelectedAbleObject*> natives = admNativeObjects(object);
    for (TAdmCategory* category : categories)
        for (TSelectedAbleObject* native : natives) DelAdmCategoryReference(native, category);
}

bool IsVisibleByCategories(TSelectedAbleObject* object) {
    if (!object) return false;
    bool visible = false;
    try {
        TUserConfig* config = CurrentUserConfig(object->objectSystem());
        if (!config) return true;
        // Denied categories are read first: while none is denied (every category is enabled) the object's own
        // holders need not be read at all.
        if (config->userDisabledCategories().Count() > 0 && !object->permited()) return false;
        visible = true;
        if (config->filterDisabled()) return true;
        visible = false;
        for (TAdmCategory* category : config->userCategories())
            if (category->checked() && HasAdmCategory(object, category)) return visible = true;
    } catch (const std::exception&) {
        // The value settled so far stands.
    }
    return visible;
}

bool IsVisibleByCategoriesAndAbility(TSelectedAbleObject* object) {
    const bool visible = IsVisibleByCategories(object);
    if (!visible) return false;
    try {
        TUserConfig* config = CurrentUserConfig(object->objectSystem());
        if (config && config->abilityChecked()) return object->abilited();
    } catch (const std::exception&) {
    }
    return visible;
}

bool IsPropDefVisibleByCategories(TPropDef* propDef) {
    if (!propDef) return false;
    TAdmCategoryList categories = propDef->havingCategories();
    if (categories.Count() == 0) return true;
    TUserConfig* config = CurrentUserConfig(propDef->objectSystem());
    if (!config) return true;
    TAdmCategoryList disabled = config->userDisabledCategories();
    for (TAdmCategory* category : categories)
        if (disabled.IndexOf(category) >= 0) return false;
    if (config->filterDisabled()) return true;
    for (TAdmCategory* category : categories)
        if (category->checked()) return true;
    return false;
}

bool MayAssignAdmCategories(om::Object* object) {
    if (!object || object->isDeleted()) return false;
    if (object->isA(u"Material") || object->isA(u"SortamentEx") || object->isA(u"PropDef")) return true;
    if (auto* group = ModelCast<TMaterialGroup>(object)) return group->parts().Count() > 0;
    return false;
}

// ---- the model's members and operations ----

bool TSelectedAbleObject::DeriveMember(om::Derivation& d) {
    if (d.member.name.compare(u"visible", Qt::CaseInsensitive) == 0) {
        d.value = om::Value(IsVisibleByCategoriesAndAbility(this));
        return true;
    }
    return TBusinessClassesRoot::DeriveMember(d);
}

void TSelectedAbleObject::AddCategoryHaving(TAdmCategory* category) { AddAdmCategoryHaving(this, category, false); }
void TSelectedAbleObject::DelCategoryHaving(TAdmCategory* category) { DelAdmCategoryHaving(this, category); }
void TSelectedAbleObject::AddCategoryReference(TAdmCategory* category) { AddAdmCategoryReference(this, category); }
void TSelectedAbleObject::DelCategoryReference(TAdmCategory* category) { DelAdmCategoryReference(this, category); }

}  // namespace materials
