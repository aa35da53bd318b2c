#pragma once
// The windows of the objects this folder's wizards edit, registered by class (EditObjectByClass): the group wizard
// for every tree node, the material, document and supplier wizards; and the material and document wizards the
// selection dialogs make new objects with.

namespace materials {

void InstallWizardWindows();

}  // namespace materials
