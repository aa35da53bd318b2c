/*
 * Keeps the objects an expression yields for a root and shows them as a flat table, computing cell
 * texts on demand. A stale notice from the handle posts one Reread, which evaluates, sorts and
 * compares with the rows held, and resets the views only if the list differs. The rows are plain
 * pointers the model does not own, so listeners on the catalog space remove them when objects are
 * deleted or the system is detached. Evaluation errors end as an empty list or cell, and only
 * database failures reach the user.
 */
#include "materials/catalog/core/ExpressionListModel.h"

#include "materials/foundation/ConnectionString.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/Tracer.h"
#include "materials/model/ModelHelpers.h"
#include "materials/space/CoreObject.h"
#include "materials/space/ObjectSpace.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSet>

namespace materials {

namespace {

// A list or a cell that cannot be read because the catalog cannot be is told, naming the catalog, once a run for
// each failure: a damaged table must not pass for one without rows, and a box for every cell drawn would stop the
// user. The box waits until the reading or painting that met the failure has ended.
void TellReadFailure(TCatalogSpace& space, const QString& failure) {
    // A connection that is gone is said once, by the core object, and the program ends: no box of a read.
    if (GetCoreObject().ConnectionLostOn(failure)) return;
    // The key holds the catalog as well as the failure, so the same failure met in another catalog
    // is told again.
    static QSet<QString> told;
    const TObjectSpace* objectSpace = GetObjectSpace(&space.System());
    const QString catalog = objectSpace ? objectSpace->Connection().Masked : QString();
    const QString text = QStringLiteral("Ошибка чтения базы данных:\n%1\n%2").arg(catalog, failure);
    if (told.contains(text)) return;
    told.insert(text);
    GetTracer().WriteFailureOrWarn(QStringLiteral("TExpressionListModel.Reread"), text);
    // Posted to the application object and not to the model, with the text copied, so the message
    // still appears if the model is destroyed first.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [text] { ShowErrorMessage(text); }, Qt::QueuedConnection);
}

}  // namespace

std::vector<TListColumnDef> PropertyValueColumns(const QString& nameCaption) {
    return {{nameCaption, QStringLiteral("propDef.name"), {}},
            {QStringLiteral("Значение"), {}, [](om::Object* v) { return TextOf(v, u"format"); }},
            {QStringLiteral("Ед.изм."), QStringLiteral("propDef.measurementEntity.userUnit.designation"), {}}};
}

TExpressionListModel::TExpressionListModel(TCatalogSpace& space, const QString& expression, QObject* parent)
    : QAbstractTableModel(parent), space_(space), handle_(space.Interpreter(), expression) {
    // Many changes before control returns to the event loop give one re-read: the first sets
    // queued_, the rest return. The call is posted to this model, so Qt drops it if the model is
    // destroyed meanwhile.
    handle_.onStale = [this] {
        if (queued_) return;
        queued_ = true;
        QMetaObject::invokeMethod(this, [this] { Reread(); }, Qt::QueuedConnection);
    };
    deletionListener_ = space_.AddDeletionListener([this](om::Object* object) { Forget(object); });
    // A reload frees every object: a list still standing (a window that outlives it, a re-read already posted) keeps
    // none of them, and its owner gives it a root of the new system.
    detachListener_ = space_.AddDetachListener([this] { ForgetAll(); });
}

// Both listeners capture this model, so they must be gone before its members are.
TExpressionListModel::~TExpressionListModel() {
    space_.RemoveDeletionListener(deletionListener_);
    space_.RemoveDetachListener(detachListener_);
}

// The root is cleared first: a re-read posted earlier then finds no root, gets an empty list equal
// to rows_ and leaves the views alone.
void TExpressionListModel::ForgetAll() {
    root_ = nullptr;
    handle_.release();
    if (rows_.empty()) return;
    beginResetModel();
    rows_.clear();
    endResetModel();
    emit ListChanged();
}

// A deleted row is taken out singly, without evaluating the expression, so views keep the
// selection and position of the other rows. An object that is neither the root nor a row is
// ignored.
void TExpressionListModel::Forget(om::Object* object) {
    if (object == root_) {
        SetRoot(nullptr);
        return;
    }
    const int row = IndexOf(object);
    if (row < 0) return;
    beginRemoveRows(QModelIndex(), row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
    emit ListChanged();
}

void TExpressionListModel::SetColumns(std::vector<TListColumnDef> columns) {
    beginResetModel();
    columns_ = std::move(columns);
    endResetModel();
}

void TExpressionListModel::SetExpression(const QString& expression) {
    handle_.setExpression(expression);
    Reread();
}

void TExpressionListModel::SetRoot(om::Object* root) {
    root_ = root;
    handle_.setRoot(root ? TCatalogSpace::ValueOf(root) : om::ocl::Value());
    Reread();
}

void TExpressionListModel::SetVariable(const QString& name, om::Object* value) {
    SetVariable(name, value ? TCatalogSpace::ValueOf(value) : om::ocl::Value());
}

// Unlike SetRoot and SetExpression, this does not call Reread itself, so several variables can be
// set in turn; a caller that needs the rows at once follows with Refresh.
void TExpressionListModel::SetVariable(const QString& name, const om::ocl::Value& value) {
    handle_.setVariable(name, value);
}

void TExpressionListModel::Refresh() {
    handle_.invalidate();
    Reread();
}

void TExpressionListModel::Reread() {
    // Cleared before the evaluation, so that a change reported while it runs can post another
    // re-read.
    queued_ = false;
    std::vector<om::Object*> rows;
    if (root_) {
        // Stands before the evaluation so that the handler can tell a database failure, which is
        // reported, from an expression that merely cannot be evaluated.
        const TDatabaseErrorWatch database;
        try {
            rows = TCatalogSpace::ObjectsOf(handle_.value());
        } catch (const std::exception&) {
            rows.clear();  // a list that cannot be evaluated is empty
            if (const QString failure = database.Raised(); !failure.isEmpty()) TellReadFailure(space_, failure);
        }
    }
    SortRows(rows);
    // Compared after sorting, because rows_ is held in the sorted order. The same objects in the
    // same order only repaint the cells, which keeps selection and scrolling, and ListChanged is
    // not emitted.
    if (rows == rows_) {
        if (!rows_.empty()) emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, columnCount() - 1));
        return;
    }
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    emit ListChanged();
}

void TExpressionListModel::SortRows(std::vector<om::Object*>& rows) const {
    // No column is chosen, or the columns were replaced by fewer: the expression's order stays.
    if (sortColumn_ < 0 || sortColumn_ >= columnCount()) return;
    // Each key is computed once here, since a cell text may cost an expression evaluation and the
    // comparison runs many times per row.
    std::vector<std::pair<QString, om::Object*>> keyed;
    keyed.reserve(rows.size());
    for (om::Object* row : rows) keyed.emplace_back(ColumnText(row, sortColumn_), row);
    // Decimal commas are read as points: "9,5" comes before "10" as 9.5 < 10, where a text
    // comparison would put "10" first. An empty text is no number, so it sorts after the numbers
    // when ascending.
    const auto less = [](const QString& a, const QString& b) {
        bool numberA = false, numberB = false;
        const double x = QString(a).replace(u',', u'.').trimmed().toDouble(&numberA);
        const double y = QString(b).replace(u',', u'.').trimmed().toDouble(&numberB);
        if (numberA && numberB) return x < y;
        if (numberA != numberB) return numberA;  // numbers before texts
        return QString::localeAwareCompare(a, b) < 0;
    };
    // Descending swaps the arguments instead of negating the result, which keeps the ordering
    // strict and leaves rows with equal keys in their previous relative order.
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
        return sortOrder_ == Qt::AscendingOrder ? less(a.first, b.first) : less(b.first, a.first);
    });
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = keyed[i].second;
}

void TExpressionListModel::sort(int column, Qt::SortOrder order) {
    sortColumn_ = column;
    sortOrder_ = order;
    // rows_ no longer holds the expression's own order once sorted, so it has to be read again.
    if (column < 0) {
        Refresh();
        return;
    }
    std::vector<om::Object*> rows = rows_;
    SortRows(rows);
    if (rows == rows_) return;
    emit layoutAboutToBeChanged();
    // Persistent indexes, such as a view's selection, must follow their objects. The objects are
    // noted by old row before rows_ is replaced, then looked up in the new order: with A, B, C
    // sorted to C, A, B, an index on row 0 moves to row 1.
    const QModelIndexList before = persistentIndexList();
    std::vector<om::Object*> objects;
    for (const QModelIndex& at : before) objects.push_back(ObjectAt(at.row()));
    rows_ = std::move(rows);
    QModelIndexList after;
    for (size_t i = 0; i < objects.size(); ++i) after << index(IndexOf(objects[i]), before[int(i)].column());
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

// Any row out of range gives null, which ColumnText turns into an empty text.
om::Object* TExpressionListModel::ObjectAt(int row) const {
    return row >= 0 && row < int(rows_.size()) ? rows_[size_t(row)] : nullptr;
}

int TExpressionListModel::IndexOf(const om::Object* object) const {
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i] == object) return int(i);
    return -1;
}

QString TExpressionListModel::CellText(int row, int column) const { return ColumnText(ObjectAt(row), column); }

// Serves both painting and the sort keys, so rows are ordered by exactly the text the user sees.
QString TExpressionListModel::ColumnText(om::Object* o, int column) const {
    if (!o || column < 0 || column >= int(columns_.size())) return QString();
    const TListColumnDef& c = columns_[size_t(column)];
    const TDatabaseErrorWatch database;
    try {
        if (c.Text) return c.Text(o);
        return space_.EvaluateText(c.Expression, o);
    } catch (const std::exception&) {
        if (const QString failure = database.Raised(); !failure.isEmpty()) TellReadFailure(space_, failure);
        return QString();  // a cell that cannot be evaluated shows nothing
    }
}

// Rows have no children: a table model must answer zero for a valid parent.
int TExpressionListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

int TExpressionListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant TExpressionListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    // The tooltip repeats the cell's text, so one cut off by a narrow column can still be read.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return CellText(index.row(), index.column());
    om::Object* o = ObjectAt(index.row());
    if (!o || index.column() >= int(columns_.size())) return {};
    const TListColumnDef& c = columns_[size_t(index.column())];
    try {
        if (role == Qt::DecorationRole && c.Image) {
            const QImage image = c.Image(o);
            if (!image.isNull()) return image;
        }
        if (role == Qt::ForegroundRole && c.Color) {
            const QColor colour = c.Color(o);
            if (colour.isValid()) return colour;
        }
    } catch (const std::exception&) {
        return {};  // a cell whose picture or colour cannot be told draws as usual
    }
    return {};
}

// Row headers and other roles go to the base class, which numbers the rows from 1.
QVariant TExpressionListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < int(columns_.size()))
        return columns_[size_t(section)].Caption;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TExpressionListModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled : Qt::NoItemFlags;
}

}  // namespace materials
