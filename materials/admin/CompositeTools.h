#pragma once
// Composite materials: adding and removing components with the check that no material consists of itself, directly
// or through other composites; and the composite mark (bit 32 of `options`) on composite materials and on every
// group above one, kept by the list of materials and groups whose marks are to be recomputed.
//
//   if (TryAddCompositeMember(alloy, copper, true)) ...   // refused with an error box when it would make a cycle
//   GetApplyCompositeList().Apply();                        // after a save: the marks follow

#include "platform/objectmodel/Object.h"

#include <unordered_set>
#include <vector>

namespace materials {

// Appends the component when it is not yet listed and lists the material for its mark; true when added.
bool AddCompositeMember(om::Object* material, om::Object* component);
// Removes a listed component and lists the material for its mark.
void RemoveCompositeMember(om::Object* material, om::Object* component);
// AddCompositeMember unless the component is the material or has it among its components at any depth; then, with
// showError, "Материал не может прямо или косвенно состоять из самого себя!". True when added.
bool TryAddCompositeMember(om::Object* material, om::Object* component, bool showError);
// Every component of a material, at any depth (each once; a cycle in stored data ends the walk).
std::vector<om::Object*> AllCompositeMembers(om::Object* material);

class TApplyCompositeVisibleList {
public:
    // Lists the object once (nothing for none or a deleted object); a material brings its group.
    void AddWithParents(om::Object* object);
    // A composite link whose owner changed lists the owner; a material or material group that moved lists the group.
    void AddChanged(om::Object* object);
    // Recomputes the marks: each listed material is marked when it has a component; each listed group and its
    // parents lose the mark, then every group above a composite gets it again. Nothing with an empty list.
    void Apply();
    // Marks the owners of the given composite links and every group above them.
    static void MarkCompositeOwners(const std::vector<om::Object*>& composites);
    void Clear();
    // Drops the object when it is listed (it is being freed).
    void Remove(om::Object* object);

    int Count() const { return int(list_.size()); }
    const std::vector<om::Object*>& Objects() const { return list_; }

private:
    std::vector<om::Object*> list_;
    std::unordered_set<om::Object*> listed_;
};

// The list of the process, made on first use; the model's "composites" list feeds it.
TApplyCompositeVisibleList& GetApplyCompositeList();

// The composites window adds and removes components through these operations (idempotent).
void InstallCompositeTools();

}  // namespace materials
