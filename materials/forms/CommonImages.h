#pragma once
// The pictures of the common image lists (TdmCommonUtils) and icons made from them.

#include "materials/forms/TreeViewManager.h"

#include <QIcon>

namespace materials {

class TdmCommonUtils;

// Fills the lists of the data module: the commands, the tree pictures, the classifier tree, the instance statuses
// and the search box's buttons.
void FillCommonImages(TdmCommonUtils& utils);
// The command picture at Index of the common image list; an empty icon outside it or before start-up made it.
QIcon CommonIcon(int index);
// A tree node's icon: the collapsed pictures while the node is closed, the expanded ones while it is open, each
// with its picture for the selected node.
QIcon TreeIconOf(const TTreeImages& collapsed, const TTreeImages& expanded);
// The same from the external-classifier tree's pictures.
QIcon LegacyTreeIconOf(const TTreeImages& collapsed, const TTreeImages& expanded);

}  // namespace materials
