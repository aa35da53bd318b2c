// The fastener-set configurator's tree of available parts: its picture, and adding parts and holes to the set.
#include "quillon/ui/TKRConfig.h"

#include "quillon/ui/NodeImages.h"

#include "quillon/component/InstanceHolder.h"
#include "quillon/component/TreeNodes.h"

#include <QColor>

namespace quillon {

QVariant TKRPartsModel::data(const QModelIndex& index, int role) const {
    // Enabled is the flag that the parts filter clears and sets. Only the text colour depends on
    // it, so rows that do not fit remain in the tree, and other roles go to the base model.
    if (role == Qt::ForegroundRole)
        if (const TreeItem* item = ItemOf(index); item && item->Node && !item->Node->Enabled)
            return QColor(192, 192, 192);
    return ContentTreeModel::data(index, role);
}

int TKRConfigForm::partTypeOf(const AbstractNode* node) {
    const auto* part = dynamic_cast<const AbstractPartNode*>(node);
    // A null node or one that is not a part gives 0, which the callers treat as having no part
    // type.
    return part ? int(part->PartType) : 0;
}

bool TKRConfigForm::isPivotType(int type) {
    // A part of one of these types carries the set as its pivot. addPart uses this test to decide
    // whether the present pivot has to make room.
    return type == 1 || type == 2 || type == 3 || type == 13;
}

// --- The tree of available parts ------------------------------------------------------------------------------

void TKRConfigForm::PartsSelectionChanged(TreeItem* item) {
    selectedPart_ = item;
    const int t = item ? partTypeOf(item->Node) : 0;
    // The picture is cleared first, so a node without an image file does not keep showing the
    // picture of the previous one.
    partPicture_ = QImage();
    if (item && item->Node && !item->Node->ImageFile.isEmpty())
        partPicture_ = ReadPicture(item->Node->ImageFile);
    emit PartPictureChanged();
    const bool stud = IsStudJoint(FJoiningType);
    const bool classNode = item && item->Node && !IsFolderType(item->Node->NodeType());
    // The upper side takes any part class except the stud types 3 and 13, and nothing at all in a
    // stud joint.
    controls_.SetEnabled(QStringLiteral("tbAddElementTop"), classNode && !stud && t != 0 && t != 3 && t != 13);
    const bool bottomJoint = FJoiningType == jtBolt || FJoiningType == jtBoltAperture || stud;
    // The bound t >= 3 shuts out untyped nodes and the bolt types 1 and 2. In a jtBolt joint a
    // type 1 part therefore enables the upper button and not this one.
    controls_.SetEnabled(QStringLiteral("tbAddElementBottom"),
                         classNode && bottomJoint && t >= 3 && !IsHolePartType(t) && t != 14);
    bool classChildren = false;
    // A single class among the direct children makes the folder worth filtering. Deeper levels are
    // not examined, which matches the filter itself, as it disables direct children only.
    for (int i = 0; item && i < item->ChildCount(); ++i)
        if (const AbstractNode* child = item->Child(i)->Node; child && (child->NodeType() == ntPartClass ||
                                                                       child->NodeType() == ntKTEClass ||
                                                                       child->NodeType() == ntTKR))
            classChildren = true;
    controls_.SetEnabled(QStringLiteral("tbFilterTree"), classChildren);
}

void TKRConfigForm::addPart(TPosition position, Group group, NodeTypeSet adviceTypes) {
    TreeItem* item = selectedPart_;
    if (!item || !item->Node)
        return;
    // Holes have groups and replacement rules of their own, so they leave for addHole before any
    // of the element handling.
    if (IsHolePartType(partTypeOf(item->Node))) {
        addHole(item);
        return;
    }
    const int nodeType = item->Node->NodeType();
    // Advice is shown only for a node type in the caller's mask whose parent folder has been
    // filtered.
    if ((adviceTypes & NodeTypeBit(nodeType)) && item->Parent() && IsFiltered(item->Parent()))
        ShowAdvice();
    // The node has to be instantiated before the model can take it, and a failure here leaves the
    // set unchanged.
    if (!InstantizeTKRNode(item->Node))
        return;
    auto* node = dynamic_cast<AbstractPartNode*>(item->Node);
    // The type held by the instance is preferred, and the node's own type is the fallback while
    // there is no holder.
    const int partType = node && node->GetInstanceHolder() ? int(node->GetInstanceHolder()->PartType()) : partTypeOf(node);
    // A set has one pivot, so the row of the old one is removed before a new one is added. Only
    // the first row of each group is compared with the model's pivot.
    if (isPivotType(partType))
        for (QStandardItem* g : groups_)
            if (g && g->rowCount() > 0) {
                QStandardItem* first = g->child(0, 0);
                const auto* holder = reinterpret_cast<const InstanceHolder*>(first->data(HolderRole).value<quintptr>());
                if (holder && holder == model_.GetPivot()->GetInstanceHolder()) {
                    // The selection may be the row itself or a row inside it. Both are deleted by
                    // removeRow, so the pointer is cleared first.
                    if (selectedContent_ && (selectedContent_ == first || elementOf(selectedContent_) == first))
                        selectedContent_ = nullptr;
                    g->removeRow(0);
                }
            }
    AbstractPartNode* added = model_.AddElement(node, position);
    // Rows are created only for a part that the model has accepted, so the tree shows nothing the
    // model does not hold.
    if (added && groups_[group]) {
        MakeTLParamNodes(added, groups_[group]);
        emit ContentNodeExpanded(groups_[group], true);
    }
    FillTKRtlParamsFromPT();
    emit ContentChanged();
    UpdateWarnings();
}

void TKRConfigForm::tbAddElementTopClick() {
    addPart(pOnPacket, gTop, NodeTypeBit(1) | NodeTypeBit(3) | NodeTypeBit(5));
}

void TKRConfigForm::tbAddElementBottomClick() {
    // The lower side also gives advice for node type 11, which the upper mask leaves out.
    addPart(pUnderPacket, gBottom, NodeTypeBit(1) | NodeTypeBit(3) | NodeTypeBit(5) | NodeTypeBit(11));
}

void TKRConfigForm::bbAddApertureClick() {
    addHole(selectedPart_);
}

void TKRConfigForm::addHole(TreeItem* item) {
    if (!item || !item->Node)
        return;
    const NodeTypeSet advice = NodeTypeBit(1) | NodeTypeBit(3) | NodeTypeBit(5) | NodeTypeBit(11);
    if ((advice & NodeTypeBit(item->Node->NodeType())) && item->Parent() && IsFiltered(item->Parent()))
        ShowAdvice();
    if (!InstantizeTKRNode(item->Node))
        return;
    auto* node = dynamic_cast<AbstractPartNode*>(item->Node);
    // The type is tested after instantiation, and anything that is not a hole stops here. This
    // matters because bbAddApertureClick passes the selected part on without checking it.
    const int partType = partTypeOf(node);
    if (!IsHolePartType(partType))
        return;
    Group group;
    // The joint decides where a hole goes. Bolt joints use the first group and eye-bolt joints the
    // second, while screw and stud joints have both: types 9 and 10 go to the first, other hole
    // types to the second. Joints without holes return.
    switch (FJoiningType) {
    case jtBoltAperture: group = gFirstHole; break;
    case jtScrewAperture:
    case jtStudAperture: group = partType == 9 || partType == 10 ? gFirstHole : gSecondHole; break;
    case jtEyeBoltAperture: group = gSecondHole; break;
    default: return;
    }
    QStandardItem* groupNode = groups_[group];
    if (!groupNode)
        return;
    // A hole group keeps a single hole, so the previous row goes before the new one is added. If
    // the model then returns null, the group stays empty.
    if (groupNode->rowCount() > 0) {
        if (selectedContent_ && (selectedContent_ == groupNode->child(0, 0) || elementOf(selectedContent_) == groupNode->child(0, 0)))
            selectedContent_ = nullptr;
        groupNode->removeRow(0);
    }
    // The model numbers its holes from 0, so gFirstHole maps to 0 and gSecondHole to 1.
    AbstractPartNode* added = model_.AddAperture(node, group == gFirstHole ? 0 : 1);
    if (added) {
        MakeTLParamNodes(added, groupNode);
        emit ContentNodeExpanded(groupNode, true);
    }
    FillTKRtlParamsFromPT();
    emit ContentChanged();
    UpdateWarnings();
}

void TKRConfigForm::PartsDblClick(TreeItem* item) {
    if (!item || !item->Node || IsFolderType(item->Node->NodeType()))
        return;
    // The click handlers called below read selectedPart_, so the item must be selected before one
    // of them runs.
    PartsSelectionChanged(item);
    const int t = partTypeOf(item->Node);
    const bool stud = IsStudJoint(FJoiningType);
    // The part type chooses the side. Studs go below and bolts above, washers go above except in a
    // stud joint, and a type 4 part goes below in bolt and stud joints, while in other joints its
    // double click does nothing.
    if (t == 3 || t == 13)
        tbAddElementBottomClick();
    else if (t == 4) {
        if (FJoiningType == jtBolt || FJoiningType == jtBoltAperture || stud)
            tbAddElementBottomClick();
    } else if (IsWasherPartType(t)) {
        if (stud)
            tbAddElementBottomClick();
        else
            tbAddElementTopClick();
    } else if (t == 1 || t == 2 || t == 14)
        tbAddElementTopClick();
    else if (IsHolePartType(t))
        addHole(item);
}

}  // namespace quillon
