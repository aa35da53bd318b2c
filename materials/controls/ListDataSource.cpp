/*
 * Shows a caller's list in a table view through callbacks. For a cell, the data source finds the
 * row's object with GetObject and the controller's OnGetValueEvent supplies the value; edits go
 * back through OnSetValueEvent, so the model stores no cell values. The columns live in the
 * controller, which view and source share. DataChanged has to be called after the list changes,
 * since recordCount_ is a snapshot.
 */
#include "materials/controls/ListDataSource.h"

#include <QHeaderView>

namespace materials {

int TCustomListDataController::GetFocusedIndex() const {
    if (!view_ || !view_->currentIndex().isValid()) return -1;
    return view_->currentIndex().row();
}

bool TCustomListDataController::SetFocusedIndex(int index) {
    if (!view_ || !source_ || index < 0 || index >= source_->rowCount()) return false;
    view_->setCurrentIndex(source_->index(index, 0));
    // Reads the row back, so true means that the view really moved there.
    return GetFocusedIndex() == index;
}

bool TCustomListDataController::FocusObject(void* object) {
    // An object not in the list gives -1, which SetFocusedIndex turns down.
    return SetFocusedIndex(source_ ? source_->GetRecordIndex(object) : -1);
}

void TCustomListDataSource::DataChanged() {
    beginResetModel();
    // Changed between the begin and end calls, so that views take the new count as part of the
    // reset. A reset drops their current cell.
    recordCount_ = ListCount();
    endResetModel();
}

int TCustomListDataSource::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(controller_.Columns().size());
}

bool TCustomListDataSource::IsCheckColumn(int column) const {
    // value() gives a default column for a number out of range, such as the -1 of an invalid
    // index, which setData passes before its validity test.
    return controller_.Columns().value(column).ValueType.id() == QMetaType::Bool;
}

QVariant TCustomListDataSource::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    // A Boolean column shows a check box and no text.
    const bool check = IsCheckColumn(index.column());
    if (check ? role != Qt::CheckStateRole : role != Qt::DisplayRole && role != Qt::EditRole) return {};
    if (!controller_.OnGetValueEvent) return check ? QVariant(Qt::Unchecked) : QVariant(QString());
    // Handlers get the column's BindingIndex, which is -1 until the column is bound, and not its
    // position.
    const int binding = controller_.Columns().value(index.column()).BindingIndex;
    const QVariant value = controller_.OnGetValueEvent(const_cast<TCustomListDataSource*>(this), GetObject(index.row()),
                                                       index.row(), binding);
    return check ? QVariant(value.toBool() ? Qt::Checked : Qt::Unchecked) : value;
}

bool TCustomListDataSource::setData(const QModelIndex& index, const QVariant& value, int role) {
    const bool check = IsCheckColumn(index.column());
    if (!index.isValid() || role != (check ? Qt::CheckStateRole : Qt::EditRole) || !controller_.OnSetValueEvent)
        return false;
    const int binding = controller_.Columns().value(index.column()).BindingIndex;
    // A check box posts its new state at once, as a Boolean.
    controller_.OnSetValueEvent(this, GetObject(index.row()), index.row(), binding,
                                check ? QVariant(value.toInt() == Qt::Checked) : value);
    // Makes the views ask OnGetValueEvent again, so they show what the handler kept and not what
    // was typed.
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags TCustomListDataSource::flags(const QModelIndex& index) const {
    const Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // A check column is not made editable: its box is toggled in place and no editor opens.
    return IsCheckColumn(index.column()) ? flags | Qt::ItemIsUserCheckable : flags | Qt::ItemIsEditable;
}

QVariant TCustomListDataSource::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return controller_.Columns().value(section).Caption;
    return QAbstractTableModel::headerData(section, orientation, role);
}

void TListDataSource::SetList(const TList* list) {
    Rebind(list_, list);
}

void* TListDataSource::GetObject(int recordIndex) const {
    // Null also covers a row still shown after the list shrank: with 5 rows counted and 3 left,
    // row 4 gives null, which goes on to the value handlers.
    return list_ && recordIndex >= 0 && recordIndex < list_->size() ? (*list_)[recordIndex] : nullptr;
}

int TListDataSource::GetRecordIndex(void* object) const {
    return list_ ? static_cast<int>(list_->indexOf(object)) : -1;
}

void TStringListDataSource::SetStrings(const TStringList* strings) {
    Rebind(strings_, strings);
}

void* TStringListDataSource::GetObject(int recordIndex) const {
    return strings_ && recordIndex >= 0 && recordIndex < strings_->size() ? (*strings_)[recordIndex].Object : nullptr;
}

int TStringListDataSource::GetRecordIndex(void* object) const {
    if (!strings_) return -1;
    // The first match wins, so of several strings with the same object only the first can be
    // found.
    for (int i = 0; i < strings_->size(); ++i)
        if ((*strings_)[i].Object == object) return i;
    return -1;
}

void TListViewBase::Install(TCustomListDataSource* source) {
    source_ = source;
    controller_.view_ = this;
    controller_.source_ = source;
    setModel(source);
    // Rows have to stay in list order, as row numbers serve as record indexes.
    setSortingEnabled(false);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The header sets row heights even while hidden, so rows grow with wrapped text.
    verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    verticalHeader()->hide();
    setWordWrap(true);
}

void TListViewBase::DataChanged() { source_->DataChanged(); }

int TListViewBase::AddColumn(const QString& caption) {
    // Text by default and unbound: -1 stays until BindColumn or Loaded.
    controller_.Columns().append(TListColumn{caption, -1, QMetaType(QMetaType::QString)});
    source_->ColumnsChanged();
    return static_cast<int>(controller_.Columns().size()) - 1;
}

void TListViewBase::BindColumn(int column, QMetaType valueType) {
    if (column < 0 || column >= controller_.Columns().size()) return;
    controller_.Columns()[column].ValueType = valueType;
    controller_.Columns()[column].BindingIndex = column;
}

TListTableView::TListTableView(QWidget* parent) : TListViewBase(parent) {
    Install(new TListDataSource(controller_, this));
}

void TListTableView::Loaded() {
    for (int i = 0; i < controller_.Columns().size(); ++i) {
        TListColumn& column = controller_.Columns()[i];
        // Overwrites what BindColumn set; OnPrepareColumn runs last and so finds these defaults
        // filled in.
        column.BindingIndex = i;
        column.ValueType = QMetaType(QMetaType::QString);
        if (controller_.OnPrepareColumn) controller_.OnPrepareColumn(column);
    }
}

TListBandedTableView::TListBandedTableView(QWidget* parent) : TListViewBase(parent) {
    Install(new TListDataSource(controller_, this));
}

TStringListTableView::TStringListTableView(QWidget* parent) : TListViewBase(parent) {
    Install(new TStringListDataSource(controller_, this));
}

}  // namespace materials
