/*
 * Feeds Qt views from three kinds of rows: folder or search items, a tree of parameter rows, and
 * pairs of names and values. The models own their rows and announce a change through Qt's begin
 * and end notifications, which have to enclose the change itself. The parameter tree and the name
 * list count nested updates, so a bulk fill between BeginUpdate and EndUpdate reaches the views as
 * one reset. Indexes of the tree carry the row's pointer, from which its parent, position and
 * children are found again.
 */
#include "quillon/ui/ItemModels.h"

#include "quillon/ui/NodeImages.h"
#include "quillon/ui/UiCommon.h"

#include "quillon/component/ParamTable.h"
#include "quillon/component/TreeNodes.h"

#include <QCollator>
#include <QColor>
#include <QFont>

#include <algorithm>

namespace quillon {

// --- Content list --------------------------------------------------------------------------------------------

ContentListModel::ContentListModel(QObject* parent) : QAbstractTableModel(parent) {}

// Sorting happens here and not in SetSorted, so a changed setting takes effect with the next list.
// The sort is stable: items whose captions compare equal keep the order in which they came.
void ContentListModel::SetItems(std::vector<ListItem> items) {
    if (sorted_) {
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::stable_sort(items.begin(), items.end(),
                         [&](const ListItem& a, const ListItem& b) { return collator.compare(a.Caption, b.Caption) < 0; });
    }
    beginResetModel();
    items_ = std::move(items);
    endResetModel();
}

void ContentListModel::ItemChanged(int row) {
    if (row < 0 || row >= Count())
        return;
    emit dataChanged(index(row, 0), index(row, 1));
}

// The style decides which picture data() returns, so a reset makes the views ask for all of them
// again.
void ContentListModel::SetStyle(ViewStyle style) {
    if (style_ == style)
        return;
    beginResetModel();
    style_ = style;
    endResetModel();
}

// Items without a node are skipped, so they never match, not even an empty OID.
int ContentListModel::FindByOID(const QString& oid) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[std::size_t(i)].Node && items_[std::size_t(i)].Node->OID() == oid)
            return i;
    return -1;
}

// Cells of a table have no children: 0 for a valid parent keeps a view from looking for rows below
// a cell.
int ContentListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count();
}

int ContentListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant ContentListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= Count())
        return {};
    const ListItem& item = items_[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole: return index.column() == 0 ? item.Caption : item.Description;
    case Qt::DecorationRole:
        if (index.column() != 0)
            return {};
        return style_ == vsIcon ? TreeImages::Get().Big().Icon(item.BigImage) : TreeImages::Get().Small().Icon(item.SmallImage);
    case Qt::ToolTipRole: return item.Description;
    // An empty variant leaves the text colour to the view; a cut item is greyed.
    case Qt::ForegroundRole: return item.Cut ? QVariant(QColor(160, 160, 160)) : QVariant();
    default: return {};
    }
}

QVariant ContentListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? Tr(QStringLiteral("Название")) : Tr(QStringLiteral("Описание"));
}

// --- Parameter tree ------------------------------------------------------------------------------------------

int ParamRow::Row() const {
    // Searches the parent's children, so the cost grows with their number. The root, having no
    // parent, reports 0.
    if (!parent_)
        return 0;
    for (std::size_t i = 0; i < parent_->children_.size(); ++i)
        if (parent_->children_[i].get() == this)
            return int(i);
    return 0;
}

// The returned pointer stays valid when more rows are added, because the vector holds pointers and
// not the rows. The model is not told: call this between its BeginUpdate and EndUpdate.
ParamRow* ParamRow::AddChild() {
    auto row = std::make_unique<ParamRow>();
    row->parent_ = this;
    children_.push_back(std::move(row));
    return children_.back().get();
}

// Copies the texts and the table but not the rows below the source. With rows A, B, C, source 2
// and before 0 give C, A, B, C, so the original then stands at index 3. A value of before equal to
// ChildCount() appends.
void ParamRow::InsertCopyOfChild(int source, int before) {
    if (source < 0 || source >= ChildCount() || before < 0 || before > ChildCount())
        return;
    auto copy = std::make_unique<ParamRow>();
    const ParamRow& original = *children_[std::size_t(source)];
    for (int i = 0; i < 3; ++i)
        copy->Texts[i] = original.Texts[i];
    copy->Table = original.Table;
    copy->parent_ = this;
    children_.insert(children_.begin() + before, std::move(copy));
}

void ParamRow::DeleteChild(int index) {
    if (index >= 0 && index < ChildCount())
        children_.erase(children_.begin() + index);
}

ParamTreeModel::ParamTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

// Only the outermost call starts the reset; each call needs its EndUpdate, or the views stay in
// the reset.
void ParamTreeModel::BeginUpdate() {
    if (updating_++ == 0)
        beginResetModel();
}

// A surplus call is ignored, so the counter cannot fall below 0.
void ParamTreeModel::EndUpdate() {
    if (updating_ > 0 && --updating_ == 0)
        endResetModel();
}

void ParamTreeModel::Clear() {
    BeginUpdate();
    root_.children_.clear();
    EndUpdate();
}

void ParamTreeModel::SetBandCaption(const QString& caption) {
    if (band_ == caption)
        return;
    band_ = caption;
    emit BandCaptionChanged(caption);
}

// Nothing is sent during an update, as the reset at its end refreshes the whole tree.
void ParamTreeModel::RowChanged(ParamRow* row) {
    if (updating_ || !row)
        return;
    emit dataChanged(IndexOf(row, 0), IndexOf(row, 2));
}

// The hidden root has no index of its own and gives an invalid one, which Qt reads as the top
// level. The index points at the row itself, so it must not be used after the row is deleted.
QModelIndex ParamTreeModel::IndexOf(const ParamRow* row, int column) const {
    if (!row || row == &root_ || !row->parent_)
        return {};
    return createIndex(row->Row(), column, const_cast<ParamRow*>(row));
}

ParamRow* ParamTreeModel::RowOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<ParamRow*>(index.internalPointer()) : nullptr;
}

QModelIndex ParamTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const ParamRow* owner = parent.isValid() ? RowOf(parent) : &root_;
    if (!owner || row < 0 || row >= owner->ChildCount() || column < 0 || column > 2)
        return {};
    return createIndex(row, column, owner->ChildRow(row));
}

QModelIndex ParamTreeModel::parent(const QModelIndex& child) const {
    const ParamRow* row = RowOf(child);
    if (!row || !row->parent_ || row->parent_ == &root_)
        return {};
    // Column 0 by default: children hang under the first column, as rowCount also assumes.
    return IndexOf(row->parent_);
}

int ParamTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0)
        return 0;
    const ParamRow* owner = parent.isValid() ? RowOf(parent) : &root_;
    return owner ? owner->ChildCount() : 0;
}

int ParamTreeModel::columnCount(const QModelIndex&) const {
    return 3;
}

namespace {

// Whether the row has rows `depth` levels below it (every paint asks, for each cell: nothing is allocated).
bool reachesDepth(const ParamRow& row, int depth) {
    // Depth 0 is the row itself. A table row with only column rows below it reaches depth 1 but
    // not 2.
    if (depth <= 0)
        return true;
    for (int i = 0; i < row.ChildCount(); ++i)
        if (reachesDepth(*row.ChildRow(i), depth - 1))
            return true;
    return false;
}

}  // namespace

QVariant ParamTreeModel::data(const QModelIndex& index, int role) const {
    const ParamRow* row = RowOf(index);
    if (!row)
        return {};
    const bool children = row->ChildCount() > 0;
    const auto hasGrandChildren = [row](int depth) { return reachesDepth(*row, depth); };
    switch (role) {
    case Qt::DisplayRole:
        // A parameter (a row of a table) shows its name in words and its value with the display separator and the
        // unit its name gives, as the set tree does; the table's and the internal value's texts stay as they are.
        if (!children && row->Table && index.column() == 0)
            return ParameterWordsOf(row->Texts[0]).words;
        if (!children && row->Table && index.column() == 2)
            return DisplayValueText(row->Texts[2], ParameterWordsOf(row->Texts[0]).unit);
        return row->Texts[index.column()];
    case Qt::ToolTipRole:
        if (!children && row->Table && index.column() == 0)
            return row->Texts[0];
        return {};
    case Qt::BackgroundRole:
        // Must be tested before the plain case, since a row with three levels below it has
        // children as well.
        if (index.column() == 0 && hasGrandChildren(3))
            return QColor(128, 128, 128);
        if (index.column() == 0 && children)
            return QColor(192, 192, 192);
        return {};
    case Qt::FontRole: {
        // Bold from two levels below the row, italic as well from three; other rows keep the
        // view's font.
        if (!hasGrandChildren(2))
            return {};
        QFont font;
        font.setBold(true);
        font.setItalic(hasGrandChildren(3));
        return font;
    }
    case Qt::ForegroundRole:
        // Nothing to choose: a table of one row without free values.
        if (!children && row->Table && row->Table->RowCount() == 1 && !row->Table->HasFreeValues())
            return QColor(192, 192, 192);
        return {};
    default: return {};
    }
}

QVariant ParamTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // Columns 1 and 2 share a heading; they hold the untranslated and the shown value.
    return section == 0 ? Tr(QStringLiteral("Параметр")) : Tr(QStringLiteral("Значение"));
}

// --- Names and values -----------------------------------------------------------------------------------------

NameValueModel::NameValueModel(QString nameHeader, QString valueHeader, QObject* parent)
    : QAbstractTableModel(parent), headers_{std::move(nameHeader), std::move(valueHeader)} {}

void NameValueModel::BeginUpdate() {
    if (updating_++ == 0)
        beginResetModel();
}

void NameValueModel::EndUpdate() {
    if (updating_ > 0 && --updating_ == 0)
        endResetModel();
}

void NameValueModel::Clear() {
    BeginUpdate();
    rows_.clear();
    EndUpdate();
}

// Outside an update the row is announced as an insertion at Count(), the position just after the
// last row. Inside one the pending reset covers it, and separate insert signals must not be mixed
// in.
void NameValueModel::Add(const QString& name, const QString& value) {
    if (updating_ == 0)
        beginInsertRows({}, Count(), Count());
    rows_.emplace_back(name, value);
    if (updating_ == 0)
        endInsertRows();
}

int NameValueModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count();
}

int NameValueModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant NameValueModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= Count() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const auto& row = rows_[std::size_t(index.row())];
    // The unit a name gives goes beside the value ("Масса, кг": "Масса", "0,0094 кг").
    const ParameterWords name = ParameterWordsOf(row.first);
    return index.column() == 0 ? name.words : DisplayValueText(row.second, name.unit);
}

QVariant NameValueModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The section is checked because headers_ has just two entries.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 1)
        return {};
    return headers_[section];
}

}  // namespace quillon
