#pragma once
// What the files of the category windows share: the categories window's texts, the kinds of element and an
// element's group.

#include "materials/foundation/Localizer.h"
#include "materials/model/AdminCategories.h"

#include <QString>

#include <vector>

namespace materials::admcategories {

inline const QString kCategoriesSection = QStringLiteral("frmAdminCategoryAll");

inline QString TrCat(const QString& text) { return Tr(text, kCategoriesSection); }

inline bool isGroup(om::Object* element) { return element && element->isA(u"AdmCategoryGroup"); }
inline bool isCategory(om::Object* element) { return element && element->isA(u"AdmCategory"); }

TAdmCategoryGroup* parentGroupOf(om::Object* element);
// The groups (or the categories) of a group, by name.
std::vector<om::Object*> partsOf(om::Object* group, bool groups);

}  // namespace materials::admcategories
