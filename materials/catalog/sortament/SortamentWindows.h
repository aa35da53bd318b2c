#pragma once
// The windows of this folder's objects, registered by class (EditObjectByClass): the sortament and member
// (shape, processing) wizards, the typo-size window and the instance wizard; and the sortament and member wizards
// the selection dialogs make new objects with.

namespace materials {

void InstallSortamentWindows();

}  // namespace materials
