#pragma once
// Access categories for automation clients: "getadmcategoriesbyobject" answers the categories assigned directly to
// a material or a sortament instance. "selectadmcategory", which opens the categories window, is the windows'
// layer's (materials/automation/windows/WindowRequests.h).

namespace materials {

class TComRequestEvaluator;

void RequestGetAdmCategoriesByObject(TComRequestEvaluator& e);

}  // namespace materials
