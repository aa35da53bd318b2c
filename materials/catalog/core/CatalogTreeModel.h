#pragma once
// A catalog tree as a Qt item model over the object system: the root list and each node's child lists are model
// expressions (TTreeDescription) evaluated when a node is first expanded, and kept by expression handles, so that a
// change of what a list read updates that list alone (rows inserted, removed or moved), never the whole tree.

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/catalog/core/TreeDescriptions.h"

#include "platform/objectmodel/ocl/ExpressionHandle.h"

#include <QAbstractItemModel>
#include <QIcon>

#include <functional>
#include <memory>
#include <vector>

namespace materials {

class TCatalogTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    TCatalogTreeModel(TCatalogSpace& space, TTreeDescription description, QObject* parent = nullptr);
    ~TCatalogTreeModel() override;

    const TTreeDescription& Description() const { return description_; }
    // Replaces one part's expression (the category filter does so at run time); the lists it made are re-read.
    void SetPartExpression(const QString& nodeDescription, int part, const QString& expression);
    int Kind() const { return description_.Kind; }

    // Detached, the tree shows nothing and evaluates nothing; attaching builds it again from its root.
    void SetAttached(bool attached);
    bool IsAttached() const { return attached_; }

    om::Object* ObjectAt(const QModelIndex& index) const;
    QString DescriptionAt(const QModelIndex& index) const;
    QString TextAt(const QModelIndex& index) const;
    QIcon IconAt(const QModelIndex& index) const;
    // The root-level ancestor of a node (the node itself at the top).
    QModelIndex RootOf(const QModelIndex& index) const;
    // The node texts from the root down, separated by backslashes.
    QString PathOf(const QModelIndex& index) const;

    // Makes the children of a node present (what expanding it does).
    void EnsureChildren(const QModelIndex& index);
    // The child of a node showing the object (its children made present first); invalid when none does.
    QModelIndex ChildShowing(const QModelIndex& parent, const om::Object* object);
    // Finds an element of the tree, expanding along its group path (partOf); when a group of the path is not shown,
    // the first node already made that shows the element; invalid when the tree has no node of it.
    QModelIndex Locate(const om::Object* object);
    // Lists an object under its group although the group's lists leave it out (a new object that a filter of the
    // tree hides), until the tree is built again or ForgetKeptShown; answers its node (invalid when its group is not
    // shown either). Among its siblings it takes its place by class (groups first) and text.
    QModelIndex KeepShown(om::Object* object);
    // The same under another node than its group: an object the tree lists through a link (a sortament's material
    // pair under the sortament).
    QModelIndex KeepShown(om::Object* object, om::Object* parent);
    bool IsKeptShown(const om::Object* object) const;
    // The lists go back to what their expressions give.
    void ForgetKeptShown();
    // Applies pending list changes now (they are otherwise applied when control returns to the event loop).
    void ApplyPendingChanges();
    // Number of nodes whose children are present (what a test of on-demand loading counts).
    int LoadedNodeCount() const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A drag carries the saved-object reference of the node, as plain text and as the program's own type.
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    std::function<QString(const QModelIndex&)> ReferenceOf;
    // The text colour of a node's object (none: the view's); a failure leaves the node as it is.
    std::function<QVariant(om::Object*)> ForegroundOf;

private:
    struct Node;
    Node* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(Node* node) const;
    void Load(Node* node);
    std::vector<std::pair<om::Object*, const TNodeDescription*>> Evaluate(Node* node);
    void Sync(Node* node);
    void Schedule(Node* node);
    om::Object* GostTUAbove(Node* node) const;
    const TNodeDescription* DescriptionFor(om::Object* object, const QString& forced) const;
    void Rebuild();
    // A deleted object's nodes go at once, with their subtrees, before the object may be freed.
    void Forget(om::Object* object);
    void RemoveChild(Node* node, int row);
    // The kept objects that belong under the node, each at its place in the node's list.
    void AddKeptShown(Node* node, std::vector<std::pair<om::Object*, const TNodeDescription*>>& list);
    QString ObjectText(om::Object* object, const TNodeDescription* description) const;
    // Every loaded node of the object lists its children again.
    void Resync(const om::Object* parent);

    TCatalogSpace& space_;
    TTreeDescription description_;
    std::unique_ptr<Node> root_;
    std::vector<Node*> pending_;
    // What is kept shown, with the object it is listed under (none: the tree's top).
    std::vector<std::pair<om::Object*, om::Object*>> kept_;
    bool attached_ = true;
    bool syncQueued_ = false;
    int deletionListener_ = 0;
};

}  // namespace materials
