#pragma once
// The catalog trees the browser shows: their items over the content model's nodes and the item model the
// tree views show.

#include "quillon/component/Attribute.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QString>

#include <map>
#include <memory>
#include <vector>

namespace quillon {

class AbstractNode;
class SISystemState;

// A node of a catalog tree shown by the browser: the content node it stands for, its text and picture.
class TreeItem {
public:
    AbstractNode* Node = nullptr;
    QString Text;
    int ImageIndex = -1;
    bool Expanded = false;
    bool Visible = true;
    // Drawn in silver: marked for a move.
    bool Cut = false;

    TreeItem* Parent() const { return parent_; }
    int ChildCount() const { return int(children_.size()); }
    TreeItem* Child(int index) const { return children_[std::size_t(index)].get(); }
    TreeItem* FirstChild() const { return children_.empty() ? nullptr : children_.front().get(); }
    // Position among the parent's children.
    int Row() const;
    bool HasChildren() const { return !children_.empty(); }
    // The number of ancestors (a top-level item has none).
    int Level() const;

private:
    friend class ContentTreeModel;
    TreeItem* parent_ = nullptr;
    std::vector<std::unique_ptr<TreeItem>> children_;
};

// From a tree item up to the parent as long as the parent is visible: the last item reached.
TreeItem* GetTopVisibleNode(TreeItem* node);

// The item model of a catalog tree (one text column with the node's small picture). Changes made between
// BeginUpdate and EndUpdate are announced as one reset; single changes outside announce themselves.
class ContentTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit ContentTreeModel(QObject* parent = nullptr);
    ~ContentTreeModel() override;

    // The invisible root whose children are the top-level items.
    TreeItem& Root() { return root_; }
    bool IsEmpty() const { return root_.children_.empty(); }
    int TopCount() const { return int(root_.children_.size()); }
    TreeItem* Top(int index) const { return root_.children_[std::size_t(index)].get(); }

    void BeginUpdate();
    void EndUpdate();
    void Clear();
    // Appends an item under the parent (null: at the top level).
    TreeItem* AddChild(TreeItem* parent, AbstractNode* node, const QString& text, int image);
    // Takes the item with its subtree out of the tree and frees it.
    void Delete(TreeItem* item);
    void DeleteChildren(TreeItem* item);
    // Moves an item (with its subtree) to the end of another parent's children (null: the top level).
    void MoveTo(TreeItem* item, TreeItem* newParent);
    // Children sorted by text (one level; the whole tree when recursive).
    void SortChildren(TreeItem* parent, bool recursive = false);
    // The item's text, picture or look changed.
    void ItemChanged(TreeItem* item);

    // Every item in absolute order (depth first, parents before children).
    std::vector<TreeItem*> AllItems() const;
    // The first item in absolute order whose content node has the OID (compared case-sensitively).
    TreeItem* FindByOID(const QString& oid) const;

    QModelIndex IndexOf(const TreeItem* item) const;
    TreeItem* ItemOf(const QModelIndex& index) const;

    // The picture of an item: the small list's picture of its index.
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void collect(const TreeItem& item, std::vector<TreeItem*>& out) const;
    TreeItem root_;
    int updating_ = 0;
};

// Node types as a set of bits (bit n: node type n).
using NodeTypeSet = quint16;
inline constexpr NodeTypeSet NodeTypeBit(int type) { return NodeTypeSet(1u << type); }
// All 256 part types.
AttrTypesSet AllPartTypes();

// Fills a catalog tree with the folders and classes of the loaded content: the folders of the node types
// under the root folder (and the favourites and user classification roots), then the classes of the node
// types and part types that have a method for the session's document kind; folders left without children go
// (favourite folders stay). Folders are expanded as their nodes were.
class TreeFiller {
public:
    void FillTree(ContentTreeModel& tree, NodeTypeSet nodeTypes, const AttrTypesSet& partTypes, const QString& rootOID,
                  SISystemState& state);
    // The folder items of the last fill by OID.
    const std::map<QString, TreeItem*>& Folders() const { return folders_; }

private:
    void FillFolders(ContentTreeModel& tree, NodeTypeSet nodeTypes, const QString& rootOID);
    void FillItems(ContentTreeModel& tree, NodeTypeSet nodeTypes, const AttrTypesSet& partTypes);

    SISystemState* state_ = nullptr;
    std::map<QString, TreeItem*> folders_;
};

// A node lies under an OID when its own OID or its parent's is that OID, or its parent node lies under it.
bool NodeLiesUnder(const AbstractNode& node, const QString& oid);

// Loads the pictures of an item's children and shows their small pictures.
void LoadChildImages(ContentTreeModel& tree, TreeItem* item);

}  // namespace quillon
