#pragma once
// An item model over a tree store, so that a window, a test or a picture shows any store in a
// QTreeView: a node's children are listed when it is first expanded, the small image is the
// decoration (the big one under BigImageRole), the comment lines the tool tip, and editing a name
// renames the node through the store (the file first, then memory).
#include <QAbstractItemModel>
#include <unordered_set>

#include "ornil2/trees/TreeStore.h"

namespace ornil2 {

class TreeStoreModel : public QAbstractItemModel {
    Q_OBJECT

public:
    enum Role { BigImageRole = Qt::UserRole + 1, SelectedImageRole, NodeTypeRole, FrozenRole };

    explicit TreeStoreModel(TreeStore& store, QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& = {}) const override { return 1; }
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    TreeNode* node(const QModelIndex& index) const;
    QModelIndex indexOf(const TreeNode* node) const;
    // After the store changed its tree: the view starts again from the root (listed).
    void Refresh();
    // The store's answer of the last rename (0 success).
    int LastRenameCode() const { return lastRename_; }

private:
    // Runs `f` with `node` current in the store, the store's own current node put back after.
    template <class F>
    auto withCurrent(TreeNode* node, F f) const;
    TreeStore& store_;
    mutable std::unordered_set<const TreeNode*> fetched_;
    int lastRename_ = 0;
};

// The image strips shipped with the library: sections, items and roots in their normal, selected
// and frozen forms (indexes 0-10), small (16) and big (32).
ImageListInit LibraryImages(bool big);

} // namespace ornil2
