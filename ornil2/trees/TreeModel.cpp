/*
 * Presents a TreeStore to Qt views as a one-column item model. An index carries its TreeNode
 * pointer, so it is usable just as long as that node lives. Children are announced lazily:
 * fetched_ holds the nodes whose children the view already knows, and rowCount, canFetchMore and
 * fetchMore agree with each other through it. Questions the store answers for its current node
 * alone borrow that position and put it back. A change of the tree made outside the model has to
 * be followed by Refresh, which makes the view drop its old indexes.
 */
#include "ornil2/trees/TreeModel.h"

#include <QIcon>
#include <QPixmap>

namespace ornil2 {

namespace o1 = outside::ornil1;

ImageListInit LibraryImages(bool big) {
    return big ? ImageListInit(QStringLiteral(":/ornil2/trees/library-big.png"), QSize(32, 32), 0xFFFFFFu)
               : ImageListInit(QStringLiteral(":/ornil2/trees/library-small.png"), QSize(16, 16), 0xFFFFFFu);
}

TreeStoreModel::TreeStoreModel(TreeStore& store, QObject* parent) : QAbstractItemModel(parent), store_(store) {
    // The model holds a reference on the store for its whole life. The matching Release hangs on
    // destroyed, which QObject emits late in destruction, so the lambda captures the store and not
    // the model.
    store_.AddRef();
    connect(this, &QObject::destroyed, [&store] { store.Release(); });
    Refresh();
}

template <class F>
auto TreeStoreModel::withCurrent(TreeNode* node, F f) const {
    // The node is swapped in and out without any notice to the view, so f must not change the
    // tree: keep would then point to a node that may be gone.
    TreeNode* keep = store_.Current();
    store_.SetCurrent(node);
    auto result = f();
    store_.SetCurrent(keep);
    return result;
}

TreeNode* TreeStoreModel::node(const QModelIndex& index) const {
    return index.isValid() ? static_cast<TreeNode*>(index.internalPointer()) : nullptr;
}

QModelIndex TreeStoreModel::indexOf(const TreeNode* n) const {
    if (!n) return {};
    if (!n->parent) return createIndex(0, 0, const_cast<TreeNode*>(n));
    // The row is searched by pointer in the children's present order, which costs time linear in
    // the number of siblings.
    const int row = n->parent->IndexOf(n, false);
    return row < 0 ? QModelIndex() : createIndex(row, 0, const_cast<TreeNode*>(n));
}

QModelIndex TreeStoreModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    if (!parent.isValid()) return row == 0 && store_.Root() ? createIndex(0, 0, store_.Root()) : QModelIndex();
    TreeNode* p = node(parent);
    if (!p || std::size_t(row) >= p->children.size()) return {};
    return createIndex(row, 0, p->children[std::size_t(row)].get());
}

QModelIndex TreeStoreModel::parent(const QModelIndex& child) const {
    TreeNode* n = node(child);
    return n ? indexOf(n->parent) : QModelIndex();
}

int TreeStoreModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return store_.Root() ? 1 : 0;
    TreeNode* p = node(parent);
    // Children not yet fetched count as 0 rows while hasChildren already says true; that pair
    // makes the view offer to expand the node and call fetchMore.
    return p && fetched_.count(p) ? int(p->children.size()) : 0;
}

bool TreeStoreModel::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid()) return store_.Root() != nullptr;
    TreeNode* p = node(parent);
    return p && !p->children.empty();
}

bool TreeStoreModel::canFetchMore(const QModelIndex& parent) const {
    TreeNode* p = node(parent);
    return p && !p->children.empty() && !fetched_.count(p);
}

void TreeStoreModel::fetchMore(const QModelIndex& parent) {
    TreeNode* p = node(parent);
    if (!p || fetched_.count(p) || p->children.empty()) return;
    // Qt wants the row count to change between begin and end, and entering the node in fetched_ is
    // what raises it from 0 to the number of children.
    beginInsertRows(parent, 0, int(p->children.size()) - 1);
    fetched_.insert(p);
    endInsertRows();
}

QVariant TreeStoreModel::data(const QModelIndex& index, int role) const {
    TreeNode* n = node(index);
    if (!n) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return QString::fromStdU16String(n->data.name.u16());
    case Qt::ToolTipRole: {
        QStringList lines;
        for (const o1::string* line : n->data.comments) lines << QString::fromStdU16String(line ? line->u16() : u"");
        return lines.isEmpty() ? QVariant() : QVariant(lines.join(QLatin1Char('\n')));
    }
    case Qt::DecorationRole: {
        // The normal image, and the selected one for the view's selected rows.
        ImageList* list = store_.GetSmallImageList();
        if (!list) return {};
        // Both indexes are asked for in one visit, because finding an index may first draw the
        // picture and add it to the list.
        const auto [normal, selected] = withCurrent(
            n, [&] { return std::pair(store_.GetCurSmallImageIndex(), store_.GetCurSmallSelImageIndex()); });
        if (list->Image(normal).isNull()) return {};
        QIcon icon;
        icon.addPixmap(QPixmap::fromImage(list->Image(normal)), QIcon::Normal);
        if (!list->Image(selected).isNull()) icon.addPixmap(QPixmap::fromImage(list->Image(selected)), QIcon::Selected);
        return icon;
    }
    case BigImageRole:
    case SelectedImageRole: {
        const bool big = role == BigImageRole;
        ImageList* list = big ? store_.GetBigImageList() : store_.GetSmallImageList();
        if (!list) return {};
        const int i = withCurrent(n, [&] { return big ? store_.GetCurBigImageIndex() : store_.GetCurSmallSelImageIndex(); });
        const QImage& image = list->Image(i);
        return image.isNull() ? QVariant() : QVariant(QPixmap::fromImage(image));
    }
    case NodeTypeRole:
        return n->data.type;
    case FrozenRole:
        return n->data.freezeCount != 0;
    default:
        return {};
    }
}

bool TreeStoreModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    TreeNode* n = node(index);
    if (!n || role != Qt::EditRole) return false;
    const o1::string name(value.toString().toStdU16String());
    // The current node is put back before the result is looked at, so a refused rename leaves the
    // store's position as it was.
    TreeNode* keep = store_.Current();
    store_.SetCurrent(n);
    lastRename_ = store_.SetCurrentName(name, false);
    store_.SetCurrent(keep);
    if (lastRename_ != 0) return false;
    // The node may have moved among its siblings.
    Refresh();
    return true;
}

Qt::ItemFlags TreeStoreModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

void TreeStoreModel::Refresh() {
    beginResetModel();
    fetched_.clear();
    // The root counts as fetched from the start, so its children are listed without an expansion.
    if (store_.Root()) fetched_.insert(store_.Root());
    endResetModel();
}

} // namespace ornil2
