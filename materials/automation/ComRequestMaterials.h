#pragma once
// "groupmaterials": the contents of a material group as a tree of answer objects (subgroups, materials and, by
// the Options bits, their documents, applicable sortaments, typo-sizes and instances); "substitutes": the
// substitutes of a material or of a sortament instance.

namespace materials {

class TComRequestEvaluator;

// The Options bits of "groupmaterials" (default 255: all set).
enum TGroupMaterialsOption : int {
    gmoStopAtMaterials = 1,
    gmoOnlyApplicable = 2,
    gmoMaterialDocument = 4,
    gmoSortamentDocument = 8,
    gmoInstanceDocument = 16,
};

void RequestGroupMaterials(TComRequestEvaluator& e);
void RequestSubstitutes(TComRequestEvaluator& e);

}  // namespace materials
