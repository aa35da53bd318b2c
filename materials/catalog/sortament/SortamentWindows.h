#pragma once
// The windows of this folder's objects, registered by class (EditObjectByClass): the sortament and member
// (shape, processing) wizards, the typo-size window and the instance wizard; and the sortament and member wizards
// the selection dialogs make new objects with.

#include "materials/catalog/core/Extensions.h"

namespace materials {

// The extensions, the windows by class among them, go into `into` and leave the registry with it.
void InstallSortamentWindows(TExtensionSet& into);

}  // namespace materials
