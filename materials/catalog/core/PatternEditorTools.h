#pragma once
// What the designation-pattern editor gets from the catalog's windows: the field editor the space's registry holds
// (IFieldDefEditor, registered by the property definitions) and the program clipboard with its window.
//
//   ExecuteDesignationPatternEditor(1, pattern, pekDesign, true, PatternEditorTools(space));

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/properties/DesignationPatternEditor.h"

namespace materials {

// The space must outlive the editor the tools are given to.
TPatternEditorTools PatternEditorTools(TCatalogSpace& space);

}  // namespace materials
