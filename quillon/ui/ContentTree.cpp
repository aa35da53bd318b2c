/*
 * Keeps a tree of items over content nodes, offers it to Qt views as a one-column model and fills
 * it from the content list. Each item owns its children and points back to its parent; a hidden
 * root, which has no parent, stands for the invalid index. Filling goes in a fixed order: folders
 * are built and remembered by OID, items are hung under them, and folders left empty are dropped.
 * It runs between BeginUpdate and EndUpdate, so views see one reset instead of a signal per row.
 */
#include "quillon/ui/ContentTree.h"

#include "quillon/ui/NodeImages.h"

#include "quillon/component/Content.h"
#include "quillon/component/TKRConsts.h"
#include "quillon/component/SessionState.h"
#include "quillon/component/TreeNodes.h"

#include "quillon/core/Localization.h"

#include <QCollator>
#include <QColor>
#include <QSet>

#include <algorithm>
#include <unordered_map>

namespace quillon {

// Searches the siblings from the start, so the cost grows with their number, and IndexOf pays it
// on each call. The hidden root gives 0.
int TreeItem::Row() const {
    if (!parent_)
        return 0;
    const auto& siblings = parent_->children_;
    for (std::size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this)
            return int(i);
    return 0;
}

// The hidden root isn't counted: a top-level item has level 0, its child 1, its grandchild 2.
int TreeItem::Level() const {
    int level = 0;
    for (const TreeItem* p = parent_; p && p->parent_; p = p->parent_)
        ++level;
    return level;
}

TreeItem* GetTopVisibleNode(TreeItem* node) {
    if (!node)
        return nullptr;
    // A parent that has a parent itself isn't the hidden root, so the climb ends at a top-level
    // item at the latest. It also ends below the first invisible parent: in A > B > C with A
    // invisible and B visible, C gives B. The starting node's own visibility isn't tested.
    while (node->Parent() && node->Parent()->Parent() && node->Parent()->Visible)
        node = node->Parent();
    return node;
}

// --- Model ---------------------------------------------------------------------------------------------------

ContentTreeModel::ContentTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

ContentTreeModel::~ContentTreeModel() = default;

// Calls nest, and the outermost pair alone resets the model. In FillTree the counter goes to 1,
// Clear raises it to 2 and back to 1, and the views hear of the end when it reaches 0.
void ContentTreeModel::BeginUpdate() {
    if (updating_++ == 0)
        beginResetModel();
}

void ContentTreeModel::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate does nothing, so the counter can't become
    // negative.
    if (updating_ > 0 && --updating_ == 0)
        endResetModel();
}

void ContentTreeModel::Clear() {
    BeginUpdate();
    // Frees every item, so pointers kept elsewhere, such as the filler's folder map, have to be
    // dropped as well.
    root_.children_.clear();
    EndUpdate();
}

TreeItem* ContentTreeModel::AddChild(TreeItem* parent, AbstractNode* node, const QString& text, int image) {
    TreeItem* owner = parent ? parent : &root_;
    auto item = std::make_unique<TreeItem>();
    item->Node = node;
    item->Text = text;
    item->ImageIndex = image;
    item->parent_ = owner;
    // Taken before the move, which empties the unique pointer. The item's address stays the same
    // when the vector grows, so callers may keep the pointer until the item is deleted.
    TreeItem* added = item.get();
    // Qt wants rows announced before they change, but not inside a model reset, so the signals are
    // left out while an update runs.
    if (updating_ == 0) {
        const int row = owner->ChildCount();
        beginInsertRows(owner == &root_ ? QModelIndex() : IndexOf(owner), row, row);
        owner->children_.push_back(std::move(item));
        endInsertRows();
    } else {
        owner->children_.push_back(std::move(item));
    }
    return added;
}

void ContentTreeModel::Delete(TreeItem* item) {
    if (!item || item == &root_ || !item->parent_)
        return;
    TreeItem* owner = item->parent_;
    // Found while the item is still among its siblings. The erase below frees it with its whole
    // subtree.
    const int row = item->Row();
    if (updating_ == 0)
        beginRemoveRows(owner == &root_ ? QModelIndex() : IndexOf(owner), row, row);
    owner->children_.erase(owner->children_.begin() + row);
    if (updating_ == 0)
        endRemoveRows();
}

void ContentTreeModel::DeleteChildren(TreeItem* item) {
    // Without children the range announced below would be 0 to -1, which Qt doesn't accept.
    if (!item || item->children_.empty())
        return;
    if (updating_ == 0)
        beginRemoveRows(item == &root_ ? QModelIndex() : IndexOf(item), 0, item->ChildCount() - 1);
    item->children_.clear();
    if (updating_ == 0)
        endRemoveRows();
}

void ContentTreeModel::MoveTo(TreeItem* item, TreeItem* newParent) {
    TreeItem* target = newParent ? newParent : &root_;
    if (!item || !item->parent_ || item == target)
        return;
    for (const TreeItem* p = target; p; p = p->parent_)
        if (p == item)
            return;  // not into its own subtree
    // The move is announced as a full reset rather than a row move, so views drop their selection
    // and expansion.
    BeginUpdate();
    TreeItem* owner = item->parent_;
    const int row = item->Row();
    // Moved out first, so that the erase destroys an empty pointer while the item and its subtree
    // live on at the same address. It becomes the target's last child, even if it was already one
    // of its children.
    std::unique_ptr<TreeItem> moved = std::move(owner->children_[std::size_t(row)]);
    owner->children_.erase(owner->children_.begin() + row);
    moved->parent_ = target;
    target->children_.push_back(std::move(moved));
    EndUpdate();
}

void ContentTreeModel::SortChildren(TreeItem* parent, bool recursive) {
    TreeItem* owner = parent ? parent : &root_;
    // Built once and shared by all calls. Numeric mode is off, so digits compare one by one and
    // "M10" comes before "M2"; texts differing just in case count as equal and keep their order
    // through the stable sort.
    static const QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(false);
        return c;
    }();
    const bool announce = updating_ == 0;
    if (announce)
        emit layoutAboutToBeChanged();
    std::vector<TreeItem*> work{owner};
    // A work list replaces recursion. It grows during the loop, so it is walked by index; the
    // children reference points into the item, not into the list, and stays valid.
    for (std::size_t i = 0; i < work.size(); ++i) {
        auto& children = work[i]->children_;
        std::stable_sort(children.begin(), children.end(),
                         [](const auto& a, const auto& b) { return collator.compare(a->Text, b->Text) < 0; });
        if (recursive)
            for (const auto& child : children)
                if (!child->children_.empty())
                    work.push_back(child.get());
    }
    if (announce) {
        // Persistent indexes follow their items.
        const QModelIndexList old = persistentIndexList();
        QModelIndexList now;
        for (const QModelIndex& index : old) {
            auto* item = static_cast<TreeItem*>(index.internalPointer());
            // The item pointer inside an index survives sorting but its row doesn't, so the row is
            // looked up again.
            now.append(item ? createIndex(item->Row(), index.column(), item) : QModelIndex());
        }
        changePersistentIndexList(old, now);
        emit layoutChanged();
    }
}

void ContentTreeModel::ItemChanged(TreeItem* item) {
    // During an update the closing reset makes views read everything anew.
    if (updating_ != 0 || !item)
        return;
    const QModelIndex index = IndexOf(item);
    emit dataChanged(index, index);
}

// Depth first, with a parent before its children and without the starting item, so AllItems
// doesn't contain the hidden root.
void ContentTreeModel::collect(const TreeItem& item, std::vector<TreeItem*>& out) const {
    for (const auto& child : item.children_) {
        out.push_back(child.get());
        collect(*child, out);
    }
}

std::vector<TreeItem*> ContentTreeModel::AllItems() const {
    std::vector<TreeItem*> items;
    collect(root_, items);
    return items;
}

// Collects the whole tree on each call and returns the first match in tree order; items without a
// node are passed over.
TreeItem* ContentTreeModel::FindByOID(const QString& oid) const {
    for (TreeItem* item : AllItems())
        if (item->Node && item->Node->OID() == oid)
            return item;
    return nullptr;
}

QModelIndex ContentTreeModel::IndexOf(const TreeItem* item) const {
    if (!item || item == &root_ || !item->parent_)
        return {};
    return createIndex(item->Row(), 0, const_cast<TreeItem*>(item));
}

// The pointer stored in the index is trusted as it is, so an index mustn't be used after its item
// was deleted. An invalid index gives null here, while index() and rowCount() take it as the
// hidden root.
TreeItem* ContentTreeModel::ItemOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<TreeItem*>(index.internalPointer()) : nullptr;
}

QModelIndex ContentTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const TreeItem* owner = parent.isValid() ? ItemOf(parent) : &root_;
    if (!owner || row < 0 || row >= owner->ChildCount() || column != 0)
        return {};
    return createIndex(row, column, owner->Child(row));
}

QModelIndex ContentTreeModel::parent(const QModelIndex& child) const {
    const TreeItem* item = ItemOf(child);
    // Top-level items report no parent, since the hidden root has no index of its own.
    if (!item || !item->parent_ || item->parent_ == &root_)
        return {};
    return IndexOf(item->parent_);
}

int ContentTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0)
        return 0;
    const TreeItem* owner = parent.isValid() ? ItemOf(parent) : &root_;
    return owner ? owner->ChildCount() : 0;
}

int ContentTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant ContentTreeModel::data(const QModelIndex& index, int role) const {
    const TreeItem* item = ItemOf(index);
    if (!item)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return item->Text;
    case Qt::DecorationRole: return TreeImages::Get().Small().Icon(item->ImageIndex);
    // Cut items are drawn grey; an empty value leaves the colour to the view.
    case Qt::ForegroundRole: return item->Cut ? QVariant(QColor(192, 192, 192)) : QVariant();
    default: return {};
    }
}

Qt::ItemFlags ContentTreeModel::flags(const QModelIndex& index) const {
    // The invalid index stands for the space outside the items, so a drop there is allowed.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

// --- Filling -------------------------------------------------------------------------------------------------

AttrTypesSet AllPartTypes() {
    AttrTypesSet all;
    all.set();
    return all;
}

namespace {

const QString kRoot = QLatin1String(kRootFolderOID);
const QString kKTERoot = QLatin1String(kKTERootOID);
const QString kTKRRoot = QLatin1String(kTKRRootOID);
const QString kFavRoot = QLatin1String(kFavoriteRootOID);
const QString kUserRoot = QLatin1String(kUserClassificationOID);

// These containers get no item of their own; folders directly in them become top-level.
bool isSpecialOID(const QString& oid) {
    return oid == kRoot || oid == kKTERoot || oid == kTKRRoot;
}

bool inSet(NodeTypeSet set, int type) {
    // The range check keeps the bit within the 16 of the set, so any other type counts as not
    // contained.
    return type >= 0 && type < 16 && (set & NodeTypeBit(type)) != 0;
}

// FillTree removes one mask for each pass: of a set with types 1 and 2, the folder pass gets 2 and
// the item pass 1. A type in neither mask, such as 7, would reach both passes.
constexpr NodeTypeSet kItemTypes = NodeTypeBit(1) | NodeTypeBit(3) | NodeTypeBit(5) | NodeTypeBit(11);
constexpr NodeTypeSet kFolderTypes = NodeTypeBit(2) | NodeTypeBit(4) | NodeTypeBit(6) | NodeTypeBit(12);

QString treeText(const AbstractNode& node) {
    return TranslateDataString(node.InternalName());
}

}  // namespace

bool NodeLiesUnder(const AbstractNode& start, const QString& oid) {
    // Ends the walk if the parents form a loop. The parent's OID is compared before the parent is
    // looked up, so a match needs no node for it in the content.
    QSet<const AbstractNode*> passed;
    for (const AbstractNode* node = &start; node && !passed.contains(node);) {
        if (node->OID() == oid || node->ParentOID() == oid)
            return true;
        passed.insert(node);
        node = Content::GetNodeByOID(node->ParentOID());
    }
    return false;
}

void TreeFiller::FillTree(ContentTreeModel& tree, NodeTypeSet nodeTypes, const AttrTypesSet& partTypes,
                          const QString& rootOID, SISystemState& state) {
    // FillItems reads the document from here, so the state has to be set before it runs.
    state_ = &state;
    tree.BeginUpdate();
    FillFolders(tree, NodeTypeSet(nodeTypes & ~kItemTypes), rootOID);
    FillItems(tree, NodeTypeSet(nodeTypes & ~kFolderTypes), partTypes);
    tree.SortChildren(nullptr, true);
    tree.EndUpdate();
}

namespace {

// Whether nodes lie under a node of one OID, as NodeLiesUnder says, each chain of parents walked once: a node lies
// under it when its parent does (thousands of nested favourite folders were walked up again for every one of them).
class LiesUnder {
public:
    explicit LiesUnder(const QString& oid) : oid_(oid) {}
    bool operator()(const AbstractNode& start) {
        std::vector<const AbstractNode*> path;
        QSet<const AbstractNode*> passed;
        bool answer = false;
        for (const AbstractNode* node = &start; node && !passed.contains(node);
             node = Content::GetNodeByOID(node->ParentOID())) {
            // A node answered earlier settles the rest of the chain. If A > B > C was walked up
            // from C, a later D in B stops at B and takes its answer.
            if (const auto known = known_.constFind(node); known != known_.cend()) {
                answer = *known;
                break;
            }
            path.push_back(node);
            if (node->OID() == oid_ || node->ParentOID() == oid_) {
                answer = true;
                break;
            }
            passed.insert(node);
        }
        // The answer holds for the whole path: on a match every node walked lies under the OID,
        // and at the end of the chain or in a loop none does. The stored answers hold as long as
        // the parents don't change, here for one FillFolders run.
        for (const AbstractNode* node : path)
            known_.insert(node, answer);
        return answer;
    }

private:
    QString oid_;
    QHash<const AbstractNode*, bool> known_;
};

}  // namespace

void TreeFiller::FillFolders(ContentTreeModel& tree, NodeTypeSet nodeTypes, const QString& rootOID) {
    tree.Clear();
    // The map points to items that Clear has just freed.
    folders_.clear();
    // The folders of the set under the root (or the favourites or user roots), in content order.
    std::vector<AbstractNode*> folders;
    std::unordered_map<QString, std::vector<AbstractNode*>> byParent;
    LiesUnder underRoot(rootOID), underFavourites(kFavRoot), underUser(kUserRoot);
    for (int i = 0; i < Content::GetNodesCount(); ++i) {
        AbstractNode* node = Content::GetNode(i);
        if (!inSet(nodeTypes, node->NodeType()) || node->Deleted || isSpecialOID(node->OID()))
            continue;
        if (!underRoot(*node) && !underFavourites(*node) && !underUser(*node))
            continue;
        folders.push_back(node);
        byParent[node->ParentOID()].push_back(node);
    }
    // Top-level folders and, depth first, what lies in them.
    QSet<const AbstractNode*> added;
    // A std::function because the lambda calls itself. It descends through byParent, so a folder
    // whose parent was filtered out is never reached and gets no item.
    const std::function<void(TreeItem*, AbstractNode*)> add = [&](TreeItem* parent, AbstractNode* node) {
        if (added.contains(node))
            return;  // a folder listed under itself
        added.insert(node);
        TreeItem* item = tree.AddChild(parent, node, treeText(*node), node->SImage);
        folders_.insert_or_assign(node->OID(), item);
        const auto children = byParent.find(node->OID());
        if (children == byParent.end())
            return;
        for (AbstractNode* child : children->second)
            add(item, child);
    };
    for (AbstractNode* node : folders)
        if (node->ParentOID() == QLatin1String("NULL") || isSpecialOID(node->ParentOID()))
            add(nullptr, node);
    // Top-level folders that are neither the root, the favourites nor under a container root go.
    std::vector<TreeItem*> removed;
    for (TreeItem* item : tree.AllItems()) {
        const AbstractNode& node = *item->Node;
        const TreeItem* parent = item->Parent() == &tree.Root() ? nullptr : item->Parent();
        // A nested item was found through its parent's OID, so the last condition fails for it and
        // just top-level items are collected. None therefore lies in another, and deleting one
        // can't free the next. A folder with parent "NULL" goes unless it is the root or the
        // favourites.
        if (node.OID() != kFavRoot && node.OID() != rootOID && !isSpecialOID(node.ParentOID()) &&
            (!parent || node.ParentOID() != parent->Node->OID()))
            removed.push_back(item);
    }
    for (TreeItem* item : removed) {
        // Items below a removed one go with it: forget every folder of the subtree.
        std::vector<TreeItem*> subtree{item};
        for (std::size_t i = 0; i < subtree.size(); ++i)
            for (int c = 0; c < subtree[i]->ChildCount(); ++c)
                subtree.push_back(subtree[i]->Child(c));
        // Done before Delete, which frees the items these OIDs are read through.
        for (TreeItem* gone : subtree)
            folders_.erase(gone->Node->OID());
        tree.Delete(item);
    }
}

// Needs the folder map of FillFolders and the state set by FillTree; an item whose parent folder
// isn't in the map is skipped.
void TreeFiller::FillItems(ContentTreeModel& tree, NodeTypeSet nodeTypes, const AttrTypesSet& partTypes) {
    const QString& docID = state_->DocumentID;
    for (int i = 0; i < Content::GetNodesCount(); ++i) {
        AbstractNode* node = Content::GetNode(i);
        const int type = node->NodeType();
        if (!inSet(nodeTypes, type) || node->Deleted)
            continue;
        if (type == ntPartClass || type == ntKTEClass) {
            const auto* part = dynamic_cast<const AbstractPartNode*>(node);
            // Parts are left out if their type isn't wanted or their method code for the current
            // document is "-".
            if (!part || !partTypes.test(part->PartType) || part->MethodCodeFor(docID) == QLatin1String("-"))
                continue;
        }
        const auto parent = folders_.find(node->ParentOID());
        if (parent == folders_.end())
            continue;
        tree.AddChild(parent->second, node, treeText(*node), node->SImage);
    }
    // Folders left without children go, again and again (favourite folders stay, and so do the joint-type
    // folders of the fastener sets, where a new set is started).
    const auto stays = [](const AbstractNode& node) {
        return node.NodeType() == ntFavoriteFolder ||
               (node.NodeType() == ntTKRFolder && JoiningTypeByOID(node.OID()) != jtUnknown);
    };
    // Removing a folder can empty its parent, which may have been visited already. If A holds just
    // an empty B and comes first in the map, pass one removes B, pass two A, and pass three finds
    // nothing and ends the loop.
    for (bool changed = true; changed;) {
        changed = false;
        for (auto at = folders_.begin(); at != folders_.end();) {
            TreeItem* item = at->second;
            if (!item->HasChildren() && !stays(*item->Node)) {
                tree.Delete(item);
                at = folders_.erase(at);
                changed = true;
            } else {
                ++at;
            }
        }
    }
    // Done last, so that no entry still points to a deleted folder.
    for (const auto& [oid, item] : folders_)
        item->Expanded = item->Node->Expanded;
}

// Treats the direct children alone, so deeper levels need a call of their own.
void LoadChildImages(ContentTreeModel& tree, TreeItem* item) {
    if (!item)
        return;
    for (int i = 0; i < item->ChildCount(); ++i) {
        TreeItem* child = item->Child(i);
        if (!child->Node)
            continue;
        LoadNodeImages(*child->Node);
        child->Node->HasLoadedImage = true;
        // Read after LoadNodeImages, so the item gets the index the node has after loading;
        // ItemChanged then makes the views repaint it.
        child->ImageIndex = child->Node->SImage;
        tree.ItemChanged(child);
    }
}

}  // namespace quillon
