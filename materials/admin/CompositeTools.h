#pragma once
// Composite materials: the composite mark (bit 32 of `options`) on composite materials and on every group above
// one, kept by the list of materials and groups whose marks are to be recomputed (the follow-up list "composites",
// which the components' changes feed: TryAddCompositeMember and the others of materials/modules/CompositesLogic.h).
//
//   if (TryAddCompositeMember(alloy, copper, true)) ...   // refused with an error box when it would make a cycle
//   GetApplyCompositeList().Apply();                        // after a save: the marks follow

#include "materials/modules/material/CompositesLogic.h"
#include "platform/objectmodel/Object.h"

#include <unordered_set>
#include <vector>

namespace materials {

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

}  // namespace materials
