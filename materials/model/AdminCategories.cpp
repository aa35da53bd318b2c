/*
 * Records which categories an object carries and answers visibility questions from those records.
 * An object has up to two holders, told apart by status, and each holder lists categories through
 * link objects. A direct assignment puts a link in the ahkHaving holder and adds one to a counted
 * link in the ahkAccess holder of every native object; taking it back walks the native objects
 * again and counts down. Deleted links and holders are skipped by the lookups, and the visibility
 * functions combine these lookups with the current user's configuration.
 */
#include "materials/model/AdminCategories.h"

#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"

#include <functional>

namespace materials {

namespace {

// Accepts a null holder, so callers can pass the result of AdmCategoryHolder unchecked. A deleted
// link counts as absent, which lets a category that was dropped be added again.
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
    // The status is what AdmCategoryHolder searches by, and the root is the way back that
    // AdmCategoryObjects follows from a category to its object.
    holder->setStatus(kind);
    holder->setBusinessClassesRoot(object);
    return holder;
}

// Deletes the link of the category in the holder, and the holder once it lists nothing.
void admDropLink(TAbsCategoryObject* holder, TAccessCategory* link) {
    link->deleteObject();
    bool empty = true;
    // The link just deleted may still be listed, so emptiness means that no listed link is
    // undeleted, not that the list has no entries.
    for (TAccessCategory* other : holder->AccessCategory()) empty = empty && other->isDeleted();
    if (empty && !holder->isDeleted()) holder->deleteObject();
}

// Returns a separate list, so callers can create and delete links while walking it. The object
// itself is left out and so never holds a reference from its own assignment. Repeated entries are
// kept: an object listed twice gains two references and later loses two.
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
    // With rebuild and an existing link, this step is skipped and only the references below go out
    // again.
    if (!has) holder->admCategory().Add(category);
    for (TSelectedAbleObject* native : admNativeObjects(object)) AddAdmCategoryReference(native, category);
}

// The link check comes first so that a second call, or one for a category held only by reference,
// cannot lower counts that belong to other assignments. A null object or category also ends there.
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
        // Add takes the category and not the link, so the link is looked up again. It starts from
        // 0 so that the shared increment below makes the first reference 1.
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
    // If two materials with the same category reach one group, its count is 2. Taking the first
    // back stores 1; taking the second back gives 0, and the link is dropped. A count already at 0
    // or below ends the same way.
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

// Walks backwards from the category through link and holder to the object. Objects reached only by
// reference sit behind ahkAccess holders and are passed over.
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
    // The links are copied first because the next loop deletes them. Reference counts play no part
    // here: direct and counted links go alike, and the category itself goes last.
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

// Only the native objects' counts change; the object's own holder and links stay as they are. Call
// it while the ahkHaving holder is still undeleted, since AdmCategoryHolder skips a deleted one
// and nothing would be counted down.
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

namespace {

// The one rule of visibility by categories, for objects and definitions alike: hidden when a denied category
// reaches it; else visible while the user's filter is off, or when a checked category of the user reaches it.
// `denied` is asked only when some category is denied. Errors are swallowed and the value settled so far stands:
// false up to the denial, true while the filter is read, then what the categories gave.
bool visibleUnder(TUserConfig* config, const std::function<bool()>& denied,
                  const std::function<bool(TAdmCategory*)>& reaches) {
    if (!config) return true;
    bool visible = false;
    try {
        if (config->userDisabledCategories().Count() > 0 && denied()) return false;
        visible = true;
        if (config->filterDisabled()) return true;
        // From here the filter is on, so a user with no checked category sees nothing that gets
        // this far.
        visible = false;
        for (TAdmCategory* category : config->userCategories())
            if (category->checked() && reaches(category)) return visible = true;
    } catch (const std::exception&) {
        // The value settled so far stands.
    }
    return visible;
}

// The current user's configuration (none: no user, every object visible); false when it cannot be read.
bool readConfig(om::Object* object, TUserConfig*& config) {
    try {
        config = CurrentUserConfig(object->objectSystem());
        return true;
    } catch (const std::exception&) {
        // Callers must look at the result and not only at the pointer: null with true means
        // visible to all, null with false means hidden.
        config = nullptr;
        return false;
    }
}

bool objectVisibleUnder(TUserConfig* config, TSelectedAbleObject* object) {
    return visibleUnder(
        config, [object] { return !object->permited(); },
        [object](TAdmCategory* category) { return HasAdmCategory(object, category); });
}

}  // namespace

bool IsVisibleByCategories(TSelectedAbleObject* object) {
    TUserConfig* config = nullptr;
    return object && readConfig(object, config) && objectVisibleUnder(config, object);
}

bool IsVisibleByCategoriesAndAbility(TSelectedAbleObject* object) {
    TUserConfig* config = nullptr;
    if (!object || !readConfig(object, config) || !objectVisibleUnder(config, object)) return false;
    // Asked only for objects that already passed the category rule. An error here leaves the
    // object visible, whereas an unreadable configuration above hides it.
    try {
        if (config && config->abilityChecked()) return object->abilited();
    } catch (const std::exception&) {
    }
    return true;
}

bool IsPropDefVisibleByCategories(TPropDef* propDef) {
    if (!propDef) return false;
    TAdmCategoryList categories = propDef->havingCategories();
    // Decided before the configuration is read, so a definition without categories stays visible
    // even when that reading fails.
    if (categories.Count() == 0) return true;
    TUserConfig* config = nullptr;
    if (!readConfig(propDef, config)) return false;
    return visibleUnder(
        config,
        [&] {
            // A definition is matched against its own category list in both callbacks; holders and
            // counted references are not consulted.
            TAdmCategoryList disabled = config->userDisabledCategories();
            for (TAdmCategory* category : categories)
                if (disabled.IndexOf(category) >= 0) return true;
            return false;
        },
        [&](TAdmCategory* category) { return categories.IndexOf(category) >= 0; });
}

bool MayAssignAdmCategories(om::Object* object) {
    if (!object || object->isDeleted()) return false;
    if (object->isA(u"Material") || object->isA(u"SortamentEx") || object->isA(u"PropDef")) return true;
    if (auto* group = ModelCast<TMaterialGroup>(object)) return group->parts().Count() > 0;
    return false;
}

// ---- the model's members and operations ----

bool TSelectedAbleObject::DeriveMember(om::Derivation& d) {
    // The name is matched without regard to case; any other member goes to the ancestor.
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
