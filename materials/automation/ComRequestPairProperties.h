#pragma once
// "pairproperties": the property values an external application keeps for a pair of materials or material groups,
// the pair's own and, unless excluded, those of the pairs their parent groups form.

namespace materials {

class TComRequestEvaluator;

void RequestPairProperties(TComRequestEvaluator& e);

}  // namespace materials
