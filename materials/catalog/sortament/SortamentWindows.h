#pragma once
// The windows of this folder's objects, registered by class (EditObjectByClass): the sortament and member
// (shape, processing) wizards, the typo-size window and the instance wizard; and the sortament and member wizards
// the selection dialogs make new objects with.

#include "materials/catalog/core/Extensions.h"

namespace materials {

// The extensions, the windows by class among them, go into `into` and leave the registry with it.
void InstallSortamentWindows(TExtensionSet& into);
// The same without the typo-size window (InstallTypoSizeWindows): for a test whose own typo-size window stands for
// the program's, since the registry takes one window of an id.
void InstallSortamentWizards(TExtensionSet& into);

}  // namespace materials
