/*
 * Holds the nodes of the content tree with the data a part node owns, and tells whether a node
 * lies in a given folder. The folder test climbs from node to parent through one shared services
 * pointer, which must be installed before the climb can go past its starting node. A part node
 * owns its instance holder, key arguments and derived data, takes them over through setters and
 * frees them in a fixed order. The node lists own what they create and hand out references to it.
 */
#include "quillon/component/TreeNodes.h"

#include "quillon/component/ContentServices.h"
#include "quillon/component/DerivedData.h"
#include "quillon/component/InstanceHolder.h"
#include "quillon/component/KeyArguments.h"

#include <QSet>
#include <QSysInfo>

namespace quillon {

namespace {

// Returns a reference to the pointer, so the setter and the getter below work on the same
// variable. It is null until set, and nothing here deletes the services: whoever installs them
// must keep them alive while they are in use.
ContentServices*& installedServices() {
    static ContentServices* services = nullptr;
    return services;
}

}  // namespace

void SetContentServices(ContentServices* services) {
    installedServices() = services;
}

ContentServices* CurrentContentServices() {
    return installedServices();
}

bool IsFolderType(int nodeType) {
    return nodeType == ntPartFolder || nodeType == ntKTEFolder || nodeType == ntTKRFolder ||
           nodeType == ntTKRLazyFolder || nodeType == ntFavoriteFolder;
}

// --- AbstractNode --------------------------------------------------------------------------------------------

AbstractNode::AbstractNode(const QString& oid, const QString& internalName, const QString& parentOID, quint8 nodeType)
    : FOID(oid), FInternalName(internalName), FParentOID(parentOID), FNodeType(nodeType) {}

AbstractNode::~AbstractNode() = default;

// Writes the dash into the field itself, so a favourite loses a description set earlier as soon as
// it is read.
const QString& AbstractNode::Description() {
    if (FNodeType == ntFavorite || FNodeType == ntFavoriteFolder || FDescription.isEmpty())
        FDescription = QStringLiteral("-");
    return FDescription;
}

int AbstractNode::StateImage(bool usageEditing) const {
    (void)usageEditing;
    return -1;
}

// --- AbstractPartNode ----------------------------------------------------------------------------------------

AbstractPartNode::AbstractPartNode(const QString& oid, const QString& internalName, const QString& parentOID,
                                   quint8 nodeType)
    : AbstractNode(oid, internalName, parentOID, nodeType) {}

AbstractPartNode::~AbstractPartNode() {
    // Called explicitly because the members would otherwise be destroyed in reverse order of
    // declaration, whatever order ClearInstances needs.
    ClearInstances();
}

void AbstractPartNode::ClearInstances() {
    // reset() empties each field before its object goes, so nothing freed later can reach an earlier one.
    FKeyArguments.reset();
    FDerivedData.reset();
    FInstanceHolder.reset();
}

// The copy is a plain AbstractPartNode even when the source is a derived class, and it gets no
// instance holder, key arguments or derived data, so HasKeyAttrType is false on it.
std::unique_ptr<AbstractPartNode> AbstractPartNode::CreateSimpleCopy() {
    auto copy = std::make_unique<AbstractPartNode>(OID(), InternalName(), ParentOID(), NodeType());
    CopyNodeProperties(*this, *copy);
    return copy;
}

void CopyNodeProperties(AbstractPartNode& from, AbstractPartNode& to) {
    // Goes through the getter, so an empty description is passed on as a dash and the source is
    // changed too; this is why from is not const.
    to.SetDescription(from.Description());
    to.NodeIndex = from.NodeIndex;
    to.Enabled = from.Enabled;
    to.Deleted = from.Deleted;
    to.Expanded = from.Expanded;
    to.HasLoadedImage = from.HasLoadedImage;
    to.SImage = from.SImage;
    to.BImage = from.BImage;
    to.ImageFile = from.ImageFile;
    to.MethodCode2D = from.MethodCode2D;
    to.MethodCode3D = from.MethodCode3D;
    to.PartType = from.PartType;
}

bool AbstractPartNode::HasKeyAttrType(AttrTypeId attrType) const {
    if (!FInstanceHolder)
        return false;
    for (int i = 0; i < FInstanceHolder->AttrCount(); ++i)
        if (FInstanceHolder->GetAttribute(i).AttrType() == attrType)
            return true;
    return false;
}

void AbstractPartNode::SetInstanceHolder(std::unique_ptr<InstanceHolder> holder) {
    // Frees the old holder before the new one is stored; a plain move assignment would store first
    // and free afterwards. The counter rises even for null, so a reader that remembers it can
    // detect a replacement.
    FInstanceHolder.reset();
    FInstanceHolder = std::move(holder);
    ++FHolderGeneration;
}

void AbstractPartNode::SetKeyArguments(std::unique_ptr<KeyArguments> keyArguments) {
    FKeyArguments = std::move(keyArguments);
}

void AbstractPartNode::SetDerivedData(std::unique_ptr<DerivedData> derivedData) {
    FDerivedData = std::move(derivedData);
    ++FDerivedGeneration;
}

const QString& AbstractPartNode::MethodCodeFor(const QString& documentID) const {
    // The match is exact: an empty or unknown document ID gets the 3D code.
    return documentID == QLatin1String("2D") ? MethodCode2D : MethodCode3D;
}

// --- Node lists ----------------------------------------------------------------------------------------------

PartNode& PartInstances::Add(const QString& oid, const QString& internalName, const QString& parentOID,
                             quint8 nodeType) {
    // The list holds pointers, so the returned reference stays valid when the list grows. A
    // repeated oid is not checked for and adds a second node.
    FNodes.push_back(std::make_unique<PartNode>(oid, internalName, parentOID, nodeType));
    return *FNodes.back();
}

KTENode& KTEInstances::Add(const QString& oid, const QString& internalName, const QString& parentOID,
                           quint8 nodeType) {
    FNodes.push_back(std::make_unique<KTENode>(oid, internalName, parentOID, nodeType));
    return *FNodes.back();
}

const QString& KTEInstances::ComputerName() {
    // A separate flag marks the name as read, so an empty host name is not queried again.
    if (!computerNameRead_) {
        fComputerName = QSysInfo::machineHostName();
        computerNameRead_ = true;
    }
    return fComputerName;
}

// --- Folder test ---------------------------------------------------------------------------------------------

bool IsNodeInFolder(const QString& folderOID, const QString& nodeOID) {
    ContentServices* services = CurrentContentServices();
    return IsNodeInFolderNode(folderOID, services ? services->GetNodeByOID(nodeOID) : nullptr);
}

// A null node is in no folder, while a folder counts as inside itself. Without services the walk
// ends after testing the node's own OID and its parent's.
bool IsNodeInFolderNode(const QString& folderOID, AbstractNode* node) {
    ContentServices* services = CurrentContentServices();
    // The server's folders form a tree; should a chain of parents come back to a node it passed, the node is
    // in no folder of that chain rather than the walk never ending.
    QSet<const AbstractNode*> visited;
    while (node) {
        if (visited.contains(node))
            return false;
        visited.insert(node);
        // Testing the parent's OID finds the folder one step early, without having to look it up.
        // For C under B under folder F, C fails and B matches through its parent.
        if (node->OID() == folderOID || node->ParentOID() == folderOID)
            return true;
        node = services ? services->GetNodeByOID(node->ParentOID()) : nullptr;
    }
    return false;
}

}  // namespace quillon
