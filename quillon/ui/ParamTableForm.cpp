/*
 * Keeps the columns, filter texts, listed rows and selection of the parameter-table window as
 * plain state and tells the view of changes by signals. AssignPT binds a table and builds both
 * column layouts; FillTableFromPT then lists the visible rows, selects one and refills the filter
 * lists. ApplyFilter writes a choice to the table, lets the table regenerate and reads the result
 * back, so the cells show what the table holds. Filter vectors and layouts share the table's
 * column index, while the selection is a place in the row model. Buttons and double clicks end in
 * Close with a result code.
 */
#include "quillon/ui/ParamTableForm.h"

#include "quillon/component/BrowserWindow.h"
#include "quillon/component/ParamTable.h"
#include "quillon/component/SessionState.h"

#include "quillon/core/Localization.h"

#include <QColor>
#include <QLocale>

#include <algorithm>

namespace quillon {

// --- Column layout -------------------------------------------------------------------------------------------

void ColumnLayout::Clear() {
    columns_.clear();
    order_.clear();
}

// The new column's index goes to the end of order_, so order_ holds every logical index once and a
// fresh layout shows the columns as they were added.
void ColumnLayout::Add(int tag, const QString& caption, bool hidden) {
    Column column;
    column.tag = tag;
    column.caption = caption;
    column.hidden = hidden;
    columns_.push_back(column);
    order_.push_back(int(columns_.size()) - 1);
}

int ColumnLayout::VisualOf(int column) const {
    const auto at = std::find(order_.begin(), order_.end(), column);
    return at == order_.end() ? -1 : int(at - order_.begin());
}

// With order {2, 0, 1} and column 0 hidden this gives {2, 1}.
std::vector<int> ColumnLayout::ShownInOrder() const {
    std::vector<int> shown;
    for (int column : order_)
        if (!columns_[std::size_t(column)].hidden)
            shown.push_back(column);
    return shown;
}

// Differs from VisualOf by skipping hidden columns: with order {2, 0, 1} and column 0 hidden,
// column 1 is at 1 here and at 2 there.
int ColumnLayout::ColumnVisibleIndex(int column) const {
    const std::vector<int> shown = ShownInOrder();
    const auto at = std::find(shown.begin(), shown.end(), column);
    return at == shown.end() ? -1 : int(at - shown.begin());
}

// The position counts hidden columns and refers to the order after the column is taken out. From
// {0, 1, 2, 3}, moving column 0 to 2 leaves {1, 2, 3} and then gives {1, 2, 0, 3}.
void ColumnLayout::MoveColumn(int column, int position) {
    const int from = VisualOf(column);
    if (from < 0)
        return;
    order_.erase(order_.begin() + from);
    // The upper limit is the shortened size, so a position past the end puts the column last.
    position = std::clamp(position, 0, int(order_.size()));
    order_.insert(order_.begin() + position, column);
}

// --- Row model -----------------------------------------------------------------------------------------------

ParamRowsModel::ParamRowsModel(QObject* parent) : QAbstractTableModel(parent) {}

// rows and cells run in parallel: cells[i] holds the texts of rows[i], and data and sort rely on
// it. The rows are only pointed to and must live as long as they are listed. The reset makes
// attached views forget their current row, so the selection has to be shown again afterwards.
void ParamRowsModel::SetRows(std::vector<PTRow*> rows, std::vector<QStringList> cells) {
    beginResetModel();
    rows_ = std::move(rows);
    cells_ = std::move(cells);
    endResetModel();
}

void ParamRowsModel::SetColumnCount(int count) {
    beginResetModel();
    columns_ = count;
    endResetModel();
}

// Compares addresses, not contents, so a row is found again wherever sorting put it.
int ParamRowsModel::IndexOf(const PTRow* row) const {
    const auto at = std::find(rows_.begin(), rows_.end(), row);
    return at == rows_.end() ? -1 : int(at - rows_.begin());
}

// Only the row needs a check, since QStringList::value gives an empty string for a column outside
// the list.
QString ParamRowsModel::Cell(int row, int column) const {
    if (row < 0 || row >= Count())
        return {};
    return cells_[std::size_t(row)].value(column);
}

// A cell has no children, so a valid parent has no rows; Qt expects this of a table model.
int ParamRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count();
}

int ParamRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns_;
}

QVariant ParamRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= Count())
        return {};
    const PTRow* row = rows_[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole: return Cell(index.row(), index.column());
    case Qt::BackgroundRole: return row && !row->Enabled ? QVariant(QColor(0xE6, 0xE6, 0xE6)) : QVariant();
    case Qt::ForegroundRole: return row && !row->Enabled ? QVariant(QColor(0xA0, 0xA0, 0xA0)) : QVariant();
    default: return {};
    }
}

// Sorts a list of row indexes and then builds both vectors from it, which keeps rows and cells
// paired. The comparison is by shown text, not by number, so "10" comes before "9". Rows with
// equal texts keep their present order in either direction.
void ParamRowsModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= columns_)
        return;
    std::vector<std::size_t> order_(rows_.size());
    for (std::size_t i = 0; i < order_.size(); ++i)
        order_[i] = i;
    std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
        const int compared = QString::localeAwareCompare(cells_[a].value(column), cells_[b].value(column));
        return order == Qt::AscendingOrder ? compared < 0 : compared > 0;
    });
    std::vector<PTRow*> rows;
    std::vector<QStringList> cells;
    for (std::size_t i : order_) {
        rows.push_back(rows_[i]);
        cells.push_back(cells_[i]);
    }
    SetRows(std::move(rows), std::move(cells));
}

// --- The window's logic --------------------------------------------------------------------------------------

ParamTableForm::ParamTableForm(SISystemState* state, BrowserWindow* mainWindow) : state_(state), mainWindow_(mainWindow) {
    const quint32 show = state ? state->ShowParams : 0;
    // Any one of the low five bits shows the whole measuring group: 4 & 31 is 4 and shows it, 32 &
    // 31 is 0 and hides it. Without a state the value is 0 and the group is hidden.
    const bool measuring = (show & 31u) != 0;
    for (const char* name : {"tbMeasureLength", "tbMeasureWidth", "tbMeasureDiameter", "tbMeasureAngle",
                             "tbMeasureThread", "tbMeasureSeparator"})
        controls_.SetVisible(QLatin1String(name), measuring);
    controls_.SetVisible(QStringLiteral("edMeasureValue"), false);
    controls_.SetEnabled(QStringLiteral("tbMeasureThread"), !state || state->DocumentID != QLatin1String("2D"));
    Localize();
}

// Fills texts and hints under the control names the window gives its widgets. The total is not
// among them: FillTableFromPT builds it and translates it anew at the next fill.
void ParamTableForm::Localize() {
    controls_.SetText(QStringLiteral("frmParamTable"), Tr(QStringLiteral("Выбор типоразмеров и параметров")));
    controls_.SetText(QStringLiteral("btnApply"), QStringLiteral("OK"));
    controls_.SetText(QStringLiteral("btnCancel"), Tr(QStringLiteral("Отмена")));
    controls_.SetText(QStringLiteral("btnHelp"), Tr(QStringLiteral("Справка")));
    const QString measure = Tr(QStringLiteral("Измерить")) + QStringLiteral(": ");
    controls_.SetHint(QStringLiteral("tbMeasureLength"), measure + Tr(QStringLiteral("Длина")));
    controls_.SetHint(QStringLiteral("tbMeasureWidth"), measure + Tr(QStringLiteral("Расстояние")));
    controls_.SetHint(QStringLiteral("tbMeasureDiameter"), measure + Tr(QStringLiteral("Диаметр")));
    controls_.SetHint(QStringLiteral("tbMeasureAngle"), measure + Tr(QStringLiteral("Угол")));
    controls_.SetHint(QStringLiteral("tbMeasureThread"), measure + Tr(QStringLiteral("Резьба")));
}

// A null state keeps the one given before. Locks are dropped and the filter lists stay empty until
// FillTableFromPT runs, so a caller locks columns after this call, not before.
void ParamTableForm::AssignPT(ParamTable* table, SISystemState* state, const std::set<int>& hideCols) {
    table_ = table;
    if (state)
        state_ = state;
    hidden_ = hideCols;
    locked_.clear();
    filterLayout_.Clear();
    tableLayout_.Clear();
    filterTexts_.clear();
    filterItems_.clear();
    filterValues_.clear();
    if (!table) {
        rows_.SetColumnCount(0);
        return;
    }
    band_ = TranslateDataString(table->OrtName());
    for (int col = 0; col < table->ColCount(); ++col) {
        const QString caption = TranslateDataString(table->GetColName(col));
        // A column index above 255 is shown even when hideCols names it.
        const bool hidden = col <= 255 && hideCols.count(col) > 0;
        // Both layouts get the same column at the same logical index; FilterColumnResized counts
        // on that.
        tableLayout_.Add(col, caption, hidden);
        filterLayout_.Add(col, caption, hidden);
        // The three filter vectors grow together to one entry per table column, which lets
        // refillFilters and ApplyFilter index them without a size check.
        filterTexts_.push_back(DisplayValueText(TranslateDataString(table->GetFilter(col))));
        filterItems_.emplace_back();
        filterValues_.emplace_back();
    }
    // The column count comes before LayoutChanged, so the row list already has the sections whose
    // place and width the view then sets.
    rows_.SetColumnCount(table->ColCount());
    emit LayoutChanged();
    emit FiltersChanged();
}

int ParamTableForm::ColCount() const {
    return table_ ? table_->ColCount() : 0;
}

QString ParamTableForm::FilterCaption(int col) const {
    return table_ && col >= 0 && col < ColCount() ? TranslateDataString(table_->GetColName(col)) : QString();
}

QString ParamTableForm::FilterHeader(int col) const {
    return ParameterDisplayName(FilterCaption(col));
}

bool ParamTableForm::IsFreeColumn(int col) const {
    return table_ && col >= 0 && col < ColCount() && table_->IsFreeColumn(col);
}

QString ParamTableForm::FilterText(int col) const {
    return col >= 0 && col < int(filterTexts_.size()) ? filterTexts_[std::size_t(col)] : QString();
}

// Returns a reference, so a bad column gets a static empty list. A reference to a real list must
// not be kept across AssignPT, which clears the vector behind it.
const QStringList& ParamTableForm::FilterItems(int col) const {
    static const QStringList none;
    return col >= 0 && col < int(filterItems_.size()) ? filterItems_[std::size_t(col)] : none;
}

const QStringList& ParamTableForm::FilterValues(int col) const {
    static const QStringList none;
    return col >= 0 && col < int(filterValues_.size()) ? filterValues_[std::size_t(col)] : none;
}

void ParamTableForm::FillTableFromPT() {
    if (!table_)
        return;
    std::vector<PTRow*> listed;
    std::vector<QStringList> cells;
    // Place of the table's selected row within the listed rows, or -1 when the filters hide it.
    // With rows 2, 5 and 7 visible and row 5 selected it becomes 1.
    int remembered = -1;
    for (int i = 0; i < table_->RowCount(); ++i) {
        if (!table_->IsRowVisible(i))
            continue;
        PTRow* row = &table_->GetRow(i);
        if (row == table_->SelectedRow())
            remembered = int(listed.size());
        QStringList texts;
        for (int col = 0; col < table_->ColCount(); ++col) {
            texts.append(DisplayValueText(TranslateDataString(row->GetInternalValue(col))));
        }
        listed.push_back(row);
        cells.push_back(std::move(texts));
    }
    // Counted before the vector is moved into the model.
    const int count = int(listed.size());
    rows_.SetRows(std::move(listed), std::move(cells));
    // The old index belongs to the previous list and would point at another row.
    selected_ = -1;
    if (count == 0) {
        emit RowsChanged();
        emit SelectionChanged(-1);
        return;
    }
    // Falling back to the first row also changes the table's own selection, because FocusRow
    // writes it there. The total is still the old one when FocusRow signals.
    FocusRow(remembered >= 0 ? remembered : 0);
    editCancelled_ = false;
    refillFilters();
    total_ = Tr(QStringLiteral("Всего")) + QStringLiteral(": ") + QString::number(count);
    controls_.SetText(QStringLiteral("lbTotal"), total_);
    // Runs once selection, filters and total are up to date, but before RowsChanged tells the
    // view.
    if (callback_)
        callback_();
    emit RowsChanged();
    // Sent again after FocusRow's own signal because the view writes the total text along with the
    // selection.
    emit SelectionChanged(selected_);
}

// The filter's text stays and goes on following the table; refillFilters just leaves the list
// empty from now on. Locking twice changes nothing.
void ParamTableForm::LockFilter(int col) {
    if (col < 0 || col >= ColCount() || locked_.count(col))
        return;
    locked_.insert(col);
    filterItems_[std::size_t(col)].clear();
    filterValues_[std::size_t(col)].clear();
    emit FiltersChanged();
}

// Needs a bound table, which FillTableFromPT has checked. Texts are refreshed for locked and free
// columns too, lists for the others. items[i] is the shown text of values[i], and filterValueOf
// looks up one by the index of the other.
void ParamTableForm::refillFilters() {
    for (int col = 0; col < ColCount(); ++col) {
        filterTexts_[std::size_t(col)] = shownFilter(col);
        if (table_->IsFreeColumn(col) || locked_.count(col))
            continue;
        QStringList items;
        QStringList values;
        for (const QString& value : table_->GetPossibleFilters(col)) {
            items.append(DisplayValueText(TranslateDataString(value)));
            values.append(value);
        }
        filterItems_[std::size_t(col)] = items;
        filterValues_[std::size_t(col)] = values;
    }
    emit FiltersChanged();
}

// Called when a cell gets the focus. prevValue_ keeps the text the cell had then, which
// FilterLeave puts back and ApplyFilter returns to when the table refuses a value. A set
// editCancelled_ means the last edit is already settled, so nothing is restored.
void ParamTableForm::FilterEditing(int col, const QString& text) {
    // Moving to another cell throws away what was typed in the one before.
    if (lastFilterIndex_ >= 0 && lastFilterIndex_ != col && lastFilterIndex_ < int(filterTexts_.size()) &&
        editCancelled_ == false && filterTexts_[std::size_t(lastFilterIndex_)] != prevValue_) {
        filterTexts_[std::size_t(lastFilterIndex_)] = prevValue_;
        emit FiltersChanged();
    }
    lastFilterIndex_ = col;
    prevValue_ = text;
    editCancelled_ = false;
}

void ParamTableForm::FilterLeave() {
    editCancelled_ = true;
    if (lastFilterIndex_ >= 0 && lastFilterIndex_ < int(filterTexts_.size())) {
        filterTexts_[std::size_t(lastFilterIndex_)] = prevValue_;
        emit FiltersChanged();
    }
}

// A refused value shows as an exception from the table; the filter is then set from prevValue_ and
// the table regenerated all the same.
void ParamTableForm::ApplyFilter(int col, const QString& text) {
    if (!table_ || col < 0 || col >= ColCount() || locked_.count(col))
        return;
    lastFilterIndex_ = col;
    // The value the cell shows already changes nothing.
    if (text == shownFilter(col))
        return;
    editCancelled_ = true;
    const QString name = table_->GetColName(col);
    try {
        table_->SetFilterByColName(name, filterValueOf(col, text));
        // Reached only when the table took the value, so a refused one does not become the text to
        // return to.
        prevValue_ = shownFilter(col);
    } catch (const std::exception&) {
        table_->SetFilterByColName(name, filterValueOf(col, prevValue_));
    }
    table_->GenerateTable();
    // Whatever the table kept is what the cell shows.
    filterTexts_[std::size_t(col)] = shownFilter(col);
    FillTableFromPT();
    // With no row visible FillTableFromPT returns before refilling the filters, and this signal is
    // then what brings the new text to the cell.
    emit FiltersChanged();
}

QString ParamTableForm::shownFilter(int col) const {
    return DisplayValueText(TranslateDataString(table_->GetFilter(col)));
}

// The list is searched first; when two items show the same text, the first one's value is taken.
// If item 2 shows "1,5" for the value "1.5", the text "1,5" gives values[2], that is "1.5".
QString ParamTableForm::filterValueOf(int col, const QString& shown) const {
    // A list's item stands for its untranslated value; a typed value is read with either separator.
    if (!table_->IsFreeColumn(col))
        if (const qsizetype at = FilterItems(col).indexOf(shown); at >= 0)
            return FilterValues(col).value(at);
    // An unchanged text yields the table's own untranslated filter, not its translation.
    if (shown == shownFilter(col))
        return table_->GetFilter(col);
    return shown;
}

// Closes with a result of its own, so the caller can tell Escape in a filter from Cancel.
void ParamTableForm::FilterEscape() {
    Close(mrFilterEscape);
}

void ParamTableForm::FilterEnter(int col, const QString& text) {
    if (IsFreeColumn(col))
        ApplyFilter(col, text);
}

// An index outside the list leaves the selection as it is. The table is updated before the signal,
// so a receiver that asks the table finds the new row.
void ParamTableForm::FocusRow(int index) {
    if (index < 0 || index >= rows_.Count())
        return;
    selected_ = index;
    if (table_)
        table_->SetSelectedRow(rows_.Row(index));
    emit SelectionChanged(index);
}

void ParamTableForm::RowDoubleClick() {
    if (selected_ >= 0)
        Close(mrDoubleClick);
}

// Five rows give index 2; four give 3 / 2 = 1, the upper of the two in the middle.
void ParamTableForm::FocusMiddleRow() {
    if (rows_.Count() > 0)
        FocusRow((rows_.Count() - 1) / 2);
}

// Counts 18 pixels a row plus 2, so the 18 must match the row height the window sets. Ten rows
// need 182: a list 181 high shows the spacer, one 182 high does not.
bool ParamTableForm::ShowChess(int listHeight) {
    spacer_ = listHeight < 18 * rows_.Count() + 2;
    controls_.SetVisible(QStringLiteral("bandSpacer"), spacer_);
    return spacer_;
}

bool ParamTableForm::RowEnabled(int index) const {
    return index >= 0 && index < rows_.Count() && rows_.Row(index)->Enabled;
}

void ParamTableForm::btnApplyClick() {
    if (selected_ >= 0)
        Close(mrOk);
}

void ParamTableForm::btnCancelClick() {
    Close(mrCancel);
}

// Replaces the low byte and keeps the rest: command 0x1203 with mtAngle becomes 0x1200 | 4 =
// 0x1204. The window closes with mrMeasure even without a main window.
void ParamTableForm::MeasureClick(MeasureType type) {
    if (mainWindow_)
        mainWindow_->Command = (mainWindow_->Command & ~0xFF) | int(type);
    Close(mrMeasure);
}

void ParamTableForm::ShowMeasureValue(const QString& value) {
    // The host measures with "."; the user reads the display separator.
    controls_.SetText(QStringLiteral("edMeasureValue"), DisplayValueText(value));
    controls_.SetVisible(QStringLiteral("edMeasureValue"), true);
}

void ParamTableForm::HideMeasureValue() {
    controls_.SetVisible(QStringLiteral("edMeasureValue"), false);
}

// Works from left to right, so a move never disturbs the places already settled. If the filters
// now stand C, A, B and the table A, B, C, the first pass moves C to 0 and gives C, A, B; the
// later passes find their columns in place.
void ParamTableForm::FilterColumnMoved() {
    // Each table column takes the place of the filter column with its caption.
    for (int visual = 0; visual < filterLayout_.ColumnCount(); ++visual) {
        const int filterColumn = filterLayout_.LogicalAt(visual);
        const QString& caption = filterLayout_.At(filterColumn).caption;
        for (int column = 0; column < tableLayout_.ColumnCount(); ++column)
            if (tableLayout_.At(column).caption == caption) {
                tableLayout_.MoveColumn(column, visual);
                break;
            }
    }
    emit LayoutChanged();
}

// The row is remembered by pointer because sorting changes its index: a row selected at 0 that
// lands at 4 makes selected_ 4. The table's selection needs no update, being the same row.
void ParamTableForm::SortByColumn(int column, Qt::SortOrder order) {
    editCancelled_ = true;
    PTRow* selected = selected_ >= 0 ? rows_.Row(selected_) : nullptr;
    rows_.sort(column, order);
    selected_ = rows_.IndexOf(selected);
    emit RowsChanged();
    emit SelectionChanged(selected_);
}

// Takes the logical index, not the visual place, so a width stays with its column when columns are
// moved.
void ParamTableForm::FilterColumnResized(int column, int width) {
    if (column < 0 || column >= filterLayout_.ColumnCount())
        return;
    filterLayout_.Edit(column).width = width;
    if (column < tableLayout_.ColumnCount())
        tableLayout_.Edit(column).width = width;
    emit LayoutChanged();
}

}  // namespace quillon
