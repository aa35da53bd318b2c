#pragma once
// Access categories for automation clients: "selectadmcategory" lets the user choose a category in the categories
// window (read-only, select mode) and answers it; "getadmcategoriesbyobject" answers the categories assigned
// directly to a material or a sortament instance.

namespace materials {

class TComRequestEvaluator;

void RequestSelectAdmCategory(TComRequestEvaluator& e);
void RequestGetAdmCategoriesByObject(TComRequestEvaluator& e);

}  // namespace materials
