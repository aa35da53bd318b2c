/*
 * Shows catalog objects as a one-column Qt item tree whose levels are lists computed from the
 * expressions in a tree description. A node gets its children on first demand: its expressions
 * become handles, their values are merged into one list, and each entry becomes a child row. When
 * a handle reports that it is stale, the node is put in a shared pending queue, and a later pass
 * compares its rows with a fresh list and applies the differences. Objects kept on show by request
 * are merged into the same lists, and deleted objects are taken out at once through a listener on
 * the space.
 */
#include "materials/catalog/core/CatalogTreeModel.h"

#include "materials/forms/CommonImages.h"

#include <QMetaObject>
#include <QMimeData>

#include <algorithm>
#include <unordered_set>

namespace materials {

namespace {

// The group a tree element hangs under: its group, a classifier node's or leaf's node.
om::Object* TreeParentOf(const om::Object* object) {
    om::Object* self = const_cast<om::Object*>(object);
    // The first link that is set wins, so partOfG and partOfM are followed only when partOf is
    // empty.
    if (om::Object* up = LinkOf(self, u"partOf")) return up;
    if (om::Object* up = LinkOf(self, u"partOfG")) return up;
    return LinkOf(self, u"partOfM");
}

}  // namespace

// One row of the tree, or the invisible root. Model indexes carry the address of a Node, so
// children are held by pointer: moving them within the vector leaves existing indexes pointing at
// the right node.
struct TCatalogTreeModel::Node {
    // Null for the root, which is how a kept object with a null parent comes to be matched with
    // the top level.
    om::Object* object = nullptr;
    const TNodeDescription* desc = nullptr;
    Node* parent = nullptr;
    // Must equal the node's position in the parent's children, because IndexOf builds the index
    // from it without searching. Each insertion, removal or move has to renumber before it reports
    // the end of the change.
    int row = 0;
    // Set once the children have been asked for, even if there turned out to be none.
    bool loaded = false;
    std::vector<std::unique_ptr<Node>> children;
    std::vector<std::unique_ptr<om::ocl::ExpressionHandle>> handles;
    // Runs parallel to handles: entry i is the part that handle i was made from, or null for the
    // root expression.
    std::vector<const TTreePart*> handleParts;
    // Made on the first request for the text and then reused.
    std::unique_ptr<om::ocl::ExpressionHandle> text;
    // Cleared when the node goes, for notices queued while it still existed.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    ~Node() { *alive = false; }
};

TCatalogTreeModel::TCatalogTreeModel(TCatalogSpace& space, TTreeDescription description, QObject* parent)
    : QAbstractItemModel(parent), space_(space), description_(std::move(description)) {
    // The root has to exist before the listener is added, as Forget starts its walk from it.
    root_ = std::make_unique<Node>();
    deletionListener_ = space_.AddDeletionListener([this](om::Object* object) { Forget(object); });
}

// The listener holds a pointer to this model, so it must not outlive it.
TCatalogTreeModel::~TCatalogTreeModel() { space_.RemoveDeletionListener(deletionListener_); }

// Drops every trace of an object that is being deleted: the kept entries naming it as object or as
// parent, and each row showing it, since one object may appear in several places.
void TCatalogTreeModel::Forget(om::Object* object) {
    kept_.erase(std::remove_if(kept_.begin(), kept_.end(),
                               [object](const auto& k) { return k.first == object || k.second == object; }),
                kept_.end());
    std::vector<std::pair<Node*, int>> doomed;
    std::vector<Node*> stack{root_.get()};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        for (size_t i = 0; i < n->children.size(); ++i) {
            // The walk does not go below a doomed row. Its subtree goes with it, so no node noted
            // here can be freed by the removal of another.
            if (n->children[i]->object == object) doomed.emplace_back(n, int(i));
            else stack.push_back(n->children[i].get());
        }
    }
    // From the last row up, so that the rows still to remove keep their numbers.
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) RemoveChild(it->first, it->second);
}

// Removes one row with its whole subtree; the caller passes a row that exists.
void TCatalogTreeModel::RemoveChild(Node* node, int row) {
    std::vector<Node*> stack{node->children[size_t(row)].get()};
    while (!stack.empty()) {
        Node* gone = stack.back();
        stack.pop_back();
        // The pending queue holds plain pointers, so every node of the subtree must leave it
        // before being freed, or the next pass would touch a dead node.
        pending_.erase(std::remove(pending_.begin(), pending_.end(), gone), pending_.end());
        for (auto& c : gone->children) stack.push_back(c.get());
    }
    beginRemoveRows(IndexOf(node), row, row);
    node->children.erase(node->children.begin() + row);
    for (size_t i = 0; i < node->children.size(); ++i) node->children[i]->row = int(i);
    endRemoveRows();
}

// Replaces the expression of one part and updates the tree before returning. An unknown
// description, a part number out of range or an unchanged expression does nothing.
void TCatalogTreeModel::SetPartExpression(const QString& nodeDescription, int part, const QString& expression) {
    TNodeDescription* d = description_.FindMutable(nodeDescription);
    if (!d || part < 0 || part >= int(d->Parts.size()) || d->Parts[size_t(part)].Expression == expression) return;
    d->Parts[size_t(part)].Expression = expression;
    // Every loaded node of that description lists its children again through the new expression.
    std::vector<Node*> stack{root_.get()};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        for (size_t i = 0; i < n->handles.size(); ++i)
            if (n->desc == d && n->handleParts[i] == &d->Parts[size_t(part)])
                n->handles[i]->setExpression(expression);
        // Scheduled explicitly, so the refresh does not depend on the handle reporting itself
        // stale.
        if (n->desc == d && n->loaded) Schedule(n);
        for (auto& c : n->children) stack.push_back(c.get());
    }
    ApplyPendingChanges();
}

// While detached, the model loads nothing. Either switch discards all nodes, and after attaching
// the tree is filled afresh as the view asks for it.
void TCatalogTreeModel::SetAttached(bool attached) {
    if (attached_ == attached) return;
    attached_ = attached;
    Rebuild();
}

void TCatalogTreeModel::Rebuild() {
    beginResetModel();
    // The queue points into the old nodes, so it is emptied before they are freed with the old
    // root.
    pending_.clear();
    kept_.clear();
    root_ = std::make_unique<Node>();
    endResetModel();
}

// An invalid index stands for the root, following the Qt convention, so this never returns null.
TCatalogTreeModel::Node* TCatalogTreeModel::NodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : root_.get();
}

QModelIndex TCatalogTreeModel::IndexOf(Node* node) const {
    if (!node || node == root_.get()) return QModelIndex();
    return createIndex(node->row, 0, node);
}

om::Object* TCatalogTreeModel::ObjectAt(const QModelIndex& index) const {
    return index.isValid() ? NodeOf(index)->object : nullptr;
}

QString TCatalogTreeModel::DescriptionAt(const QModelIndex& index) const {
    const Node* n = index.isValid() ? NodeOf(index) : nullptr;
    return n && n->desc ? n->desc->Name : QString();
}

// Climbs to the top-level row the index belongs to; an invalid index is returned as it is.
QModelIndex TCatalogTreeModel::RootOf(const QModelIndex& index) const {
    QModelIndex i = index;
    while (i.isValid() && i.parent().isValid()) i = i.parent();
    return i;
}

// Joins the texts from the top-level row down to the index with backslashes, so a row C under B
// under A gives A\B\C.
QString TCatalogTreeModel::PathOf(const QModelIndex& index) const {
    QStringList parts;
    for (QModelIndex i = index; i.isValid(); i = i.parent()) parts.prepend(TextAt(i));
    return parts.join(QLatin1Char('\\'));
}

const TNodeDescription* TCatalogTreeModel::DescriptionFor(om::Object* object, const QString& forced) const {
    if (!forced.isEmpty()) return description_.Find(forced);
    QStringList chain;
    // The class names go from the object's own class up to its furthest base class.
    for (const om::ClassInfo* c = &object->classInfo(); c; c = c->superclass) chain << c->name;
    return description_.ForClass(chain);
}

// Finds the nearest GOST_TU object, beginning with the node itself, and gives null if there is
// none up to the root.
om::Object* TCatalogTreeModel::GostTUAbove(Node* node) const {
    for (Node* n = node; n && n != root_.get(); n = n->parent)
        if (IsKindOf(n->object, u"GOST_TU")) return n->object;
    return nullptr;
}

// Works out what a node should show now, without touching its rows. Load and Sync both take their
// lists from here, so first display and later updates follow the same rules.
std::vector<std::pair<om::Object*, const TNodeDescription*>> TCatalogTreeModel::Evaluate(Node* node) {
    std::vector<std::pair<om::Object*, const TNodeDescription*>> out;
    std::unordered_set<const om::Object*> seen;
    for (size_t i = 0; i < node->handles.size(); ++i) {
        const TTreePart* part = node->handleParts[i];
        std::vector<om::Object*> objects;
        try {
            objects = TCatalogSpace::ObjectsOf(node->handles[i]->value());
        } catch (const std::exception&) {
            continue;  // a list that cannot be evaluated shows nothing
        }
        for (om::Object* o : objects) {
            // An object listed by several parts appears once, at the place and with the
            // description of the first. Sync relies on this, as it matches rows by object alone.
            if (!seen.insert(o).second) continue;
            // A description named by the part takes precedence over the one found by class; an
            // object with neither is left out.
            if (const TNodeDescription* d = DescriptionFor(o, part ? part->NodeDescription : QString()))
                out.emplace_back(o, d);
        }
    }
    if (!kept_.empty()) AddKeptShown(node, out);
    return out;
}

QString TCatalogTreeModel::ObjectText(om::Object* object, const TNodeDescription* description) const {
    try {
        return space_.EvaluateText(description->Text, object);
    } catch (const std::exception&) {
        return QString();
    }
}

// Adds the kept objects that belong under this node and are not already in its list.
void TCatalogTreeModel::AddKeptShown(Node* node, std::vector<std::pair<om::Object*, const TNodeDescription*>>& list) {
    for (const auto& [kept, parent] : kept_) {
        if (!IsLiving(kept) || parent != node->object) continue;
        if (std::any_of(list.begin(), list.end(), [kept = kept](const auto& e) { return e.first == kept; })) continue;
        const TNodeDescription* d = DescriptionFor(kept, QString());
        if (!d) continue;
        // Groups come before leaves, and each kind is in the order of its text, as the lists sort them.
        const bool group = IsKindOf(kept, u"AbsTreeNode");
        const QString text = ObjectText(kept, d);
        auto at = std::find_if(list.begin(), list.end(), [&](const auto& e) {
            const bool otherGroup = IsKindOf(e.first, u"AbsTreeNode");
            // A group goes before the first leaf, while a leaf passes over all groups. Within a
            // kind, the first greater text marks the place: a kept group "B" among groups "A", "C"
            // and a leaf "a" lands before "C". With equal texts the kept object comes after.
            if (group != otherGroup) return group;
            return QString::compare(text, ObjectText(e.first, e.second), Qt::CaseInsensitive) < 0;
        });
        list.insert(at, {kept, d});
    }
}

QModelIndex TCatalogTreeModel::KeepShown(om::Object* object) { return KeepShown(object, TreeParentOf(object)); }

// Makes the object appear under the given parent even if the expressions do not list it, and
// returns its index, or an invalid one if it cannot be reached.
QModelIndex TCatalogTreeModel::KeepShown(om::Object* object, om::Object* parent) {
    if (!IsLiving(object)) return QModelIndex();
    if (std::find(kept_.begin(), kept_.end(), std::pair{object, parent}) == kept_.end()) kept_.emplace_back(object, parent);
    // The pair is recorded first, because both this refresh and any loading done by the search
    // below read it while building the lists. A null parent means the top level.
    Resync(parent);
    // Under its natural parent the object can be found by its own path; under another one, the
    // parent is located first and the object is sought among its children.
    if (parent == TreeParentOf(object)) return Locate(object);
    const QModelIndex above = Locate(parent);
    return above.isValid() ? ChildShowing(above, object) : QModelIndex();
}

bool TCatalogTreeModel::IsKeptShown(const om::Object* object) const {
    return std::any_of(kept_.begin(), kept_.end(), [object](const auto& k) { return k.first == object; });
}

void TCatalogTreeModel::ForgetKeptShown() {
    std::vector<std::pair<om::Object*, om::Object*>> kept;
    // The list is emptied before the refresh, so the new lists no longer include these objects.
    // Rows that the expressions list themselves remain.
    kept.swap(kept_);
    for (const auto& [object, parent] : kept)
        if (IsLiving(object)) Resync(parent);
}

// Refreshes every loaded node showing this parent, as the same object may stand in several places.
// Nodes not loaded yet need nothing, since they evaluate their list when they load.
void TCatalogTreeModel::Resync(const om::Object* parent) {
    std::vector<Node*> stack{root_.get()};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (n->loaded && n->object == parent) Schedule(n);
        for (auto& c : n->children) stack.push_back(c.get());
    }
    ApplyPendingChanges();
}

// Creates the handles of a node and fills in its children, once. While detached it leaves the node
// unloaded, so that it can still be loaded later.
void TCatalogTreeModel::Load(Node* node) {
    if (node->loaded || !attached_) return;
    // Set before any rows are announced: a view reacting to the insertion may call rowCount, which
    // would otherwise start loading the root a second time.
    node->loaded = true;
    auto addHandle = [&](const QString& expression, const TTreePart* part) {
        auto h = std::make_unique<om::ocl::ExpressionHandle>(space_.Interpreter(), expression);
        if (node->object) h->setRoot(TCatalogSpace::ValueOf(node->object));
        else if (!part && description_.RootObject) h->setRoot(TCatalogSpace::ValueOf(description_.RootObject));
        if (part && part->UsesGostTU) {
            om::Object* tu = GostTUAbove(node);
            // The variable is set even when no such object is found above, with an empty value in
            // that case.
            h->setVariable(QStringLiteral("varGost_TU"), tu ? TCatalogSpace::ValueOf(tu) : om::ocl::Value());
        }
        // The plain node pointer is enough here because the node owns the handle, and RemoveChild
        // takes the node out of the queue before freeing it.
        h->onStale = [this, node] { Schedule(node); };
        node->handles.push_back(std::move(h));
        node->handleParts.push_back(part);
    };
    if (node == root_.get()) {
        addHandle(description_.RootExpression, nullptr);
    } else if (node->desc) {
        bool visible = true;
        for (const TTreePart& part : node->desc->Parts) {
            if (!part.OnlyForClass.isEmpty() && !IsKindOf(node->object, part.OnlyForClass)) continue;
            if (part.OnlyVisibleElements) {
                try {
                    visible = space_.Evaluate(QStringLiteral("visible"), node->object).toBool();
                } catch (const std::exception&) {
                    visible = false;
                }
                // Skips only this part; later parts without the visibility condition are still
                // added. An object whose visibility cannot be evaluated counts as not visible.
                if (!visible) continue;
            }
            addHandle(part.Expression, &part);
        }
    }
    const auto list = Evaluate(node);
    // With no entries the last row would be -1, which is not a range Qt accepts. The handles stay,
    // so rows can still appear when one of them becomes stale.
    if (list.empty()) return;
    const QModelIndex parentIndex = IndexOf(node);
    beginInsertRows(parentIndex, 0, int(list.size()) - 1);
    node->children.reserve(list.size());
    for (const auto& [object, desc] : list) {
        auto child = std::make_unique<Node>();
        child->object = object;
        child->desc = desc;
        child->parent = node;
        child->row = int(node->children.size());
        node->children.push_back(std::move(child));
    }
    endInsertRows();
}

// Queues a node at most once and posts one pass for the whole batch: if three handles go stale in
// one turn of the event loop, their nodes are handled by a single call.
void TCatalogTreeModel::Schedule(Node* node) {
    if (std::find(pending_.begin(), pending_.end(), node) == pending_.end()) pending_.push_back(node);
    if (syncQueued_) return;
    syncQueued_ = true;
    QMetaObject::invokeMethod(this, [this] { ApplyPendingChanges(); }, Qt::QueuedConnection);
}

void TCatalogTreeModel::ApplyPendingChanges() {
    // Cleared first, so that a change reported from now on can post a new pass.
    syncQueued_ = false;
    while (!pending_.empty()) {
        Node* n = pending_.front();
        // The node leaves the queue before it is synced, so it can be queued again meanwhile, and
        // the loop will pick it up. The front is read anew each time because Sync may remove other
        // entries.
        pending_.erase(pending_.begin());
        Sync(n);
    }
}

// Turns the current rows into the fresh list with as few row changes as the matching allows, so
// objects that stay keep their nodes and loaded subtrees. For rows A, B, C and the list C, A, D: B
// is removed, C moves from row 1 to row 0, A already fits, and D is inserted at row 2.
void TCatalogTreeModel::Sync(Node* node) {
    if (!node->loaded) return;
    const auto list = Evaluate(node);
    const QModelIndex parentIndex = IndexOf(node);
    auto renumber = [node] {
        for (size_t i = 0; i < node->children.size(); ++i) node->children[i]->row = int(i);
    };
    std::unordered_set<const om::Object*> wanted;
    for (const auto& e : list) wanted.insert(e.first);
    // Rows whose object left the list go first, each with its own loaded subtree.
    for (int i = int(node->children.size()) - 1; i >= 0; --i)
        if (!wanted.count(node->children[size_t(i)]->object)) RemoveChild(node, i);
    // Then each position takes its object: moved up from further down, or inserted.
    for (size_t i = 0; i < list.size(); ++i) {
        if (i < node->children.size() && node->children[i]->object == list[i].first) continue;
        // Positions before i already hold their final objects, so the search begins after i.
        size_t j = i + 1;
        while (j < node->children.size() && node->children[j]->object != list[i].first) ++j;
        if (j < node->children.size()) {
            // Moves always go upwards, so the destination is simply row i. A downward move would
            // need the row after the target in Qt's numbering.
            beginMoveRows(parentIndex, int(j), int(j), parentIndex, int(i));
            auto moved = std::move(node->children[j]);
            node->children.erase(node->children.begin() + long(j));
            node->children.insert(node->children.begin() + long(i), std::move(moved));
            // Done before the end of the move is announced, since views then ask for indexes and
            // these use the stored rows.
            renumber();
            endMoveRows();
        } else {
            beginInsertRows(parentIndex, int(i), int(i));
            auto child = std::make_unique<Node>();
            child->object = list[i].first;
            child->desc = list[i].second;
            child->parent = node;
            node->children.insert(node->children.begin() + long(i), std::move(child));
            renumber();
            endInsertRows();
        }
    }
}

void TCatalogTreeModel::EnsureChildren(const QModelIndex& index) { Load(NodeOf(index)); }

// Loads the parent if necessary and returns the row of the object directly beneath it. An invalid
// parent searches the top level.
QModelIndex TCatalogTreeModel::ChildShowing(const QModelIndex& parent, const om::Object* object) {
    Node* n = NodeOf(parent);
    Load(n);
    for (auto& c : n->children)
        if (c->object == object) return IndexOf(c.get());
    return QModelIndex();
}

// Finds the row of an object by collecting its groups upwards and then descending from the root,
// loading each level on the way. For a leaf in G2 within G1 it opens G1, then G2, then looks for
// the leaf.
QModelIndex TCatalogTreeModel::Locate(const om::Object* object) {
    if (!object) return QModelIndex();
    std::vector<om::Object*> chain{const_cast<om::Object*>(object)};
    for (om::Object* o = const_cast<om::Object*>(object);;) {
        om::Object* up = TreeParentOf(o);
        // Stops at an object without a group, and also when the links lead back to one already
        // collected, which would otherwise loop forever.
        if (!up || std::find(chain.begin(), chain.end(), up) != chain.end()) break;
        chain.push_back(up);
        o = up;
    }
    QModelIndex at;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        at = ChildShowing(at, *it);
        if (!at.isValid()) break;
    }
    if (at.isValid()) return at;
    // A group of the path the tree does not show (filtered out, or a path of another tree): the object is looked
    // for among the nodes the tree has made, in their order, as the object may be shown elsewhere.
    std::vector<Node*> stack{root_.get()};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (n != root_.get() && n->object == object) return IndexOf(n);
        // Pushed in reverse so that the first child is taken from the stack first, which gives the
        // order in which the rows appear from top to bottom.
        for (auto c = n->children.rbegin(); c != n->children.rend(); ++c) stack.push_back(c->get());
    }
    return QModelIndex();
}

// Counts nodes whose children have been asked for, the root included, and not the number of rows.
int TCatalogTreeModel::LoadedNodeCount() const {
    int count = 0;
    std::vector<const Node*> stack{root_.get()};
    while (!stack.empty()) {
        const Node* n = stack.back();
        stack.pop_back();
        if (n->loaded) ++count;
        for (auto& c : n->children) stack.push_back(c.get());
    }
    return count;
}

QModelIndex TCatalogTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return QModelIndex();
    Node* n = NodeOf(parent);
    // Only the root is loaded on request here and in rowCount; deeper nodes report no rows until
    // fetchMore or a search loads them.
    if (n == root_.get() && !n->loaded && attached_) const_cast<TCatalogTreeModel*>(this)->Load(n);
    if (row >= int(n->children.size())) return QModelIndex();
    return createIndex(row, 0, n->children[size_t(row)].get());
}

QModelIndex TCatalogTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return QModelIndex();
    // For a top-level row the parent is the root, which IndexOf turns into the invalid index Qt
    // expects.
    return IndexOf(NodeOf(child)->parent);
}

int TCatalogTreeModel::rowCount(const QModelIndex& parent) const {
    Node* n = NodeOf(parent);
    if (n == root_.get() && !n->loaded && attached_) const_cast<TCatalogTreeModel*>(this)->Load(n);
    return int(n->children.size());
}

int TCatalogTreeModel::columnCount(const QModelIndex&) const { return 1; }

// Evaluates the text through a handle stored in the node. A value that is not a string, or an
// evaluation that fails, gives an empty text.
QString TCatalogTreeModel::TextAt(const QModelIndex& index) const {
    Node* n = NodeOf(index);
    if (!index.isValid() || !n->desc) return QString();
    if (!n->text) {
        n->text = std::make_unique<om::ocl::ExpressionHandle>(space_.Interpreter(), n->desc->Text);
        n->text->setRoot(TCatalogSpace::ValueOf(n->object));
        auto* self = const_cast<TCatalogTreeModel*>(this);
        std::weak_ptr<bool> alive = n->alive;
        // The repaint is queued, and the row may be gone by the time it runs. The node is
        // therefore touched only after the token shows that it still exists.
        n->text->onStale = [self, n, alive] {
            QMetaObject::invokeMethod(self, [self, n, alive] {
                const auto token = alive.lock();
                if (!token || !*token) return;
                const QModelIndex i = self->IndexOf(n);
                emit self->dataChanged(i, i, {Qt::DisplayRole});
            }, Qt::QueuedConnection);
        };
    }
    try {
        const om::ocl::Value v = n->text->value();
        return v.isString() ? v.toText() : QString();
    } catch (const std::exception&) {
        return QString();
    }
}

QVariant TCatalogTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return TextAt(index);
    if (role == Qt::DecorationRole) return IconAt(index);
    // The object's address is handed out as a plain number, to be converted back by the reader.
    if (role == kTreeNodeObjectRole) return QVariant::fromValue(quintptr(ObjectAt(index)));
    if (role == Qt::ForegroundRole && ForegroundOf) {
        om::Object* object = ObjectAt(index);
        if (!object) return {};
        try {
            return ForegroundOf(object);
        } catch (const std::exception&) {
            return {};
        }
    }
    return {};
}

// A node's picture follows the class of its object. A sortament-material pair shows its material where the tree
// lists materials under a sortament (sortaments, shapes, processings, and documents outside the material
// documents); the classifier tree has pictures of its own.
QIcon TCatalogTreeModel::IconAt(const QModelIndex& index) const {
    om::Object* object = ObjectAt(index);
    if (!object) return {};
    try {
        // The classifier tree is settled first and never reaches the rules for sortament-material
        // pairs.
        if (description_.Kind == tkLegacy) {
            const TTreeImages closed = ClassificationImagesOf(*object, false);
            const TTreeImages open = ClassificationImagesOf(*object, true);
            return LegacyTreeIconOf(closed, open);
        }
        if (IsKindOf(object, u"SortamentMaterial")) {
            bool material = description_.Kind == tkSortament || description_.Kind == tkShape ||
                            description_.Kind == tkProcessing;
            // In this tree the top-level row decides: under a root whose groupType is 1 a pair
            // keeps its own picture, and under any other it shows its material.
            if (description_.Kind == tkGostMat) material = IntOf(ObjectAt(RootOf(index)), u"groupType") != 1;
            if (material)
                if (om::Object* m = LinkOf(object, u"material")) object = m;
        }
        return TreeIconOf(TreeImagesOfClass(object->classInfo(), false), TreeImagesOfClass(object->classInfo(), true));
    } catch (const std::exception&) {
        return {};  // a node whose picture cannot be told shows none
    }
}

// Answers for an unloaded node from its description alone, without evaluating a list. A node may
// therefore offer to expand and turn out to be empty, after which the loaded rows give the answer.
bool TCatalogTreeModel::hasChildren(const QModelIndex& parent) const {
    Node* n = NodeOf(parent);
    if (n == root_.get()) return true;
    if (n->loaded) return !n->children.empty();
    if (!n->desc) return false;
    for (const TTreePart& p : n->desc->Parts)
        if (p.OnlyForClass.isEmpty() || IsKindOf(n->object, p.OnlyForClass)) return true;
    return false;
}

bool TCatalogTreeModel::canFetchMore(const QModelIndex& parent) const {
    const Node* n = NodeOf(parent);
    // Becomes false after the first load even if it brought no rows, so a view does not keep
    // asking for an empty node.
    return attached_ && !n->loaded;
}

void TCatalogTreeModel::fetchMore(const QModelIndex& parent) { Load(NodeOf(parent)); }

Qt::ItemFlags TCatalogTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

}  // namespace materials

namespace materials {

QStringList TCatalogTreeModel::mimeTypes() const {
    return {QStringLiteral("application/x-materials-reference"), QStringLiteral("text/plain")};
}

// Describes only the first of the dragged rows, as one reference given in both formats. It returns
// null when no reference provider is set or the reference is empty; otherwise the caller takes
// over the new object.
QMimeData* TCatalogTreeModel::mimeData(const QModelIndexList& indexes) const {
    if (indexes.isEmpty() || !ReferenceOf) return nullptr;
    const QString reference = ReferenceOf(indexes.front());
    if (reference.isEmpty()) return nullptr;
    auto* data = new QMimeData;
    data->setData(QStringLiteral("application/x-materials-reference"), reference.toUtf8());
    data->setText(reference);
    return data;
}

}  // namespace materials
