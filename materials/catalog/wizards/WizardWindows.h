#pragma once
// The windows of the objects this folder's wizards edit, registered by class (EditObjectByClass): the group wizard
// for every tree node, the material, document and supplier wizards; and the material and document wizards the
// selection dialogs make new objects with.

#include "materials/catalog/core/Extensions.h"

namespace materials {

// The extensions, the windows by class among them, go into `into` and leave the registry with it.
void InstallWizardWindows(TExtensionSet& into);

}  // namespace materials
