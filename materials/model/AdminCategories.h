#pragma once
// Access categories of catalog objects: assigning a category to an object (its direct holder) and the counted
// references it spreads to the objects it reaches (their reference holders), taking both back, deleting a
// category with its links, and the visibility rules that the model's derived `visible` follows.
//
//   AddAdmCategoryHaving(material, category, false);   // the material and its groups, documents, ... carry it
//   config->userCategories()[0]->setChecked(true);     // the user's filter: only objects carrying it stay visible

#include "materials/model/BusinessModel.h"

#include <vector>

namespace materials {

// Kinds of category holders: the categories assigned to the object itself, and those reaching it through others.
enum TAdmHolderKind : int { ahkHaving = 0, ahkAccess = 1 };

// The object's holder of that kind; none when it has none.
TAbsCategoryObject* AdmCategoryHolder(TSelectedAbleObject* object, int kind);

// Assigns the category to the object. Without rebuild an assignment the object already has changes nothing; with
// rebuild the references are counted again.
void AddAdmCategoryHaving(TSelectedAbleObject* object, TAdmCategory* category, bool rebuild);
// Takes a direct assignment back: the references on the objects it reached are counted down, the link goes, and an
// empty holder is deleted. Nothing happens when the object does not have the category directly.
void DelAdmCategoryHaving(TSelectedAbleObject* object, TAdmCategory* category);
// One reference up (holder and link made when missing) or down (link and holder deleted when nothing is left).
void AddAdmCategoryReference(TSelectedAbleObject* object, TAdmCategory* category);
void DelAdmCategoryReference(TSelectedAbleObject* object, TAdmCategory* category);
bool HasAdmCategoryHaving(TSelectedAbleObject* object, TAdmCategory* category);
bool HasAdmCategoryOfKind(TSelectedAbleObject* object, int kind, TAdmCategory* category);
// Directly or by reference.
bool HasAdmCategory(TSelectedAbleObject* object, TAdmCategory* category);
// The objects that have the category directly, whatever their kind.
std::vector<TSelectedAbleObject*> AdmCategoryObjects(TAdmCategory* category);
// Removes the category from every holder that lists it (empty holders go), then deletes it.
void DeleteAdmCategory(TAdmCategory* category);
// What a deleted object gave: every category it has directly is counted down on the objects it reached.
void ReleaseAdmCategories(TSelectedAbleObject* object);

// The derived `visible` of selectable objects: hidden by a denied category; else visible while the user's filter
// is off, or when a checked category of the user reaches it. With the applicability mode on, a visible object must
// also be applicable.
bool IsVisibleByCategories(TSelectedAbleObject* object);
bool IsVisibleByCategoriesAndAbility(TSelectedAbleObject* object);
// Property definitions: always visible without categories.
bool IsPropDefVisibleByCategories(TPropDef* propDef);
// Whether categories may be assigned: materials, sortament instances, property definitions and material groups
// that hold something.
bool MayAssignAdmCategories(om::Object* object);

}  // namespace materials
