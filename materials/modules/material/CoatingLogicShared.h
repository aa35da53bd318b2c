#pragma once
// What the coatings module's logic files share: the module window's settings section, the default coating list's
// identifier and an object's parent groups.

#include "materials/modules/material/CoatingLogic.h"

#include <QString>

#include <vector>

namespace materials::coatings {

inline const QString kCoatingSection = QStringLiteral("TfrmMainCoating");

inline QString defaultListID() { return QString::fromUtf16(kDefaultCoatingListID); }

// The object's parent groups, nearest first.
std::vector<om::Object*> parentsOf(om::Object* object);

}  // namespace materials::coatings
