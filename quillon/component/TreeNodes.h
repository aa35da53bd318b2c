#pragma once
// The nodes of the catalog trees as the server lists them: folders, part classes, design features, fastener
// sets and favourites.

#include "quillon/component/Attribute.h"

#include <QString>

#include <memory>
#include <vector>

namespace quillon {

class DerivedData;
class InstanceHolder;
class KeyArguments;
class SISystemState;

// Node types of the catalog trees. Folder types are 2, 4, 6, 8 and 12; class types 1, 3 and 5.
enum NodeType : quint8 {
    ntPartClass = 1,
    ntPartFolder = 2,
    ntKTEClass = 3,      // a design feature the host positions
    ntKTEFolder = 4,
    ntTKR = 5,           // fastener set
    ntTKRFolder = 6,
    ntTKRLazyFolder = 8,  // fastener-set folder whose children are dropped and loaded again on demand
    ntFavorite = 11,
    ntFavoriteFolder = 12,
};
bool IsFolderType(int nodeType);

// A node of the catalog trees as the server lists it (folder or class).
class AbstractNode {
public:
    AbstractNode(const QString& oid, const QString& internalName, const QString& parentOID, quint8 nodeType);
    virtual ~AbstractNode();
    AbstractNode(const AbstractNode&) = delete;
    AbstractNode& operator=(const AbstractNode&) = delete;

    const QString& OID() const { return FOID; }
    quint8 NodeType() const { return FNodeType; }
    const QString& InternalName() const { return FInternalName; }
    void SetInternalName(const QString& name) { FInternalName = name; }
    const QString& ParentOID() const { return FParentOID; }
    void SetParentOID(const QString& parentOID) { FParentOID = parentOID; }
    // Favourites and favourite folders, and nodes without one, describe themselves as "-" (and keep it).
    const QString& Description();
    void SetDescription(const QString& description) { FDescription = description; }
    // No state image for any node.
    virtual int StateImage(bool usageEditing) const;

    int IndexID = 0;      // the server's numeric index of the node
    int NodeIndex = 0;    // position in the content model's list of loaded nodes
    bool Expanded = false;
    bool HasLoadedImage = false;  // the node's content was loaded
    bool Enabled = true;
    bool Deleted = false;
    QString ImageFile;
    int SImage = -1;
    int BImage = -1;

private:
    QString FOID;
    QString FInternalName;
    QString FDescription;
    QString FParentOID;
    quint8 FNodeType;
};

// A node of a part class: its key-argument tables, derived data and instance holder appear when the class is
// fetched and go with ClearInstances.
class AbstractPartNode : public AbstractNode {
public:
    AbstractPartNode(const QString& oid, const QString& internalName, const QString& parentOID, quint8 nodeType);
    ~AbstractPartNode() override;

    // Frees the key arguments, the derived data and the instance holder, in this order.
    void ClearInstances();
    // A scratch node with the same identity and display properties, without key arguments, derived data or
    // instance holder.
    std::unique_ptr<AbstractPartNode> CreateSimpleCopy();
    // Some attribute of the instance holder is of the attribute type.
    bool HasKeyAttrType(AttrTypeId attrType) const;

    InstanceHolder* GetInstanceHolder() const { return FInstanceHolder.get(); }
    // Replaces the holder (the old one is freed first).
    void SetInstanceHolder(std::unique_ptr<InstanceHolder> holder);
    KeyArguments* GetKeyArguments() const { return FKeyArguments.get(); }
    void SetKeyArguments(std::unique_ptr<KeyArguments> keyArguments);
    DerivedData* GetDerivedData() const { return FDerivedData.get(); }
    void SetDerivedData(std::unique_ptr<DerivedData> derivedData);
    // How often the holder / the derived data were replaced: who keeps a pointer to one keeps the count with it
    // (a new object may take the freed one's address).
    quint64 HolderGeneration() const { return FHolderGeneration; }
    quint64 DerivedGeneration() const { return FDerivedGeneration; }

    // The class's insertion method code for a document kind: 2D for "2D", 3D for any other.
    const QString& MethodCodeFor(const QString& documentID) const;

    QString MethodCode2D;
    QString MethodCode3D;
    PartTypeId PartType = 0;
    AttrTypesSet HasAttrTypes;
    QString FindLocation;
    int HasMaterial = 0;
    int HasCovering = 0;

private:
    std::unique_ptr<InstanceHolder> FInstanceHolder;
    std::unique_ptr<KeyArguments> FKeyArguments;
    std::unique_ptr<DerivedData> FDerivedData;
    quint64 FHolderGeneration = 0;
    quint64 FDerivedGeneration = 0;
};

// The identity-free properties of a scratch copy: description, positions, flags, pictures, method codes and
// part type (no key arguments, derived data or instance holder).
void CopyNodeProperties(AbstractPartNode& from, AbstractPartNode& to);

// A standard part class or folder (types 1, 2).
class PartNode : public AbstractPartNode {
public:
    using AbstractPartNode::AbstractPartNode;
    QString ClassID;
};

// A KTE class or folder and a fastener set or folder (types 3-6, 8): the placement the host positions it by.
class KTENode : public AbstractPartNode {
public:
    using AbstractPartNode::AbstractPartNode;
    int PlacementType = -1;  // -1 until the server told it
    QString PlacementParams;  // "[name][value]" CR per placement parameter
    QString PlacementName;
};

// The node lists of the content model: nodes in creation order, never removed; the list owns them.
class PartInstances {
public:
    PartNode& Add(const QString& oid, const QString& internalName, const QString& parentOID, quint8 nodeType);
    int Count() const { return int(FNodes.size()); }
    PartNode& GetNode(int index) const { return *FNodes[std::size_t(index)]; }

private:
    std::vector<std::unique_ptr<PartNode>> FNodes;
};

class KTEInstances {
public:
    virtual ~KTEInstances() = default;
    KTENode& Add(const QString& oid, const QString& internalName, const QString& parentOID, quint8 nodeType);
    int Count() const { return int(FNodes.size()); }
    KTENode& GetNode(int index) const { return *FNodes[std::size_t(index)]; }
    // This computer's name, read once.
    const QString& ComputerName();

private:
    std::vector<std::unique_ptr<KTENode>> FNodes;
    QString fComputerName;
    bool computerNameRead_ = false;
};

class TKRInstances : public KTEInstances {
public:
    QString GenerateTKRName(const QString& name) const { return name; }
};

// The folder test: the node (looked up among the loaded nodes) is the folder or lies below it. A missing node
// is in no folder; a parent chain that comes back to a node it passed answers false.
bool IsNodeInFolder(const QString& folderOID, const QString& nodeOID);
bool IsNodeInFolderNode(const QString& folderOID, AbstractNode* node);

}  // namespace quillon
