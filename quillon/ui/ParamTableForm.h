#pragma once
// The parameter-table window's logic: the columns as the user arranged them, the filters and the chosen row.

#include "quillon/ui/UiCommon.h"

#include "quillon/component/AttributeSequence.h"
#include "quillon/component/KeyArguments.h"

#include <QAbstractTableModel>
#include <QObject>
#include <QStringList>

#include <functional>
#include <set>
#include <vector>

namespace quillon {

class BrowserWindow;
class ParamTable;
class PTRow;
class SISystemState;

// The columns of a grid as the user arranged them: logical columns (each with the parameter table's column
// index as tag, a caption, hidden or not, a width) and their visual order.
class ColumnLayout : public SequenceColumnGrid {
public:
    struct Column {
        int tag = 0;
        QString caption;
        bool hidden = false;
        int width = 90;
    };

    void Clear();
    void Add(int tag, const QString& caption, bool hidden);
    const Column& At(int column) const { return columns_[std::size_t(column)]; }
    Column& Edit(int column) { return columns_[std::size_t(column)]; }
    // The logical column at a visual position (hidden ones included).
    int LogicalAt(int visual) const { return order_[std::size_t(visual)]; }
    int VisualOf(int column) const;
    // The logical columns that are shown, in visual order.
    std::vector<int> ShownInOrder() const;

    int ColumnCount() const override { return int(columns_.size()); }
    int ColumnTag(int column) const override { return At(column).tag; }
    // The position among the shown columns; -1 when hidden.
    int ColumnVisibleIndex(int column) const override;
    void MoveColumn(int column, int position) override;

private:
    std::vector<Column> columns_;
    std::vector<int> order_;
};

// The rows of the parameter table that the filters let through, as the row list shows them.
class ParamRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ParamRowsModel(QObject* parent = nullptr);
    void SetRows(std::vector<PTRow*> rows, std::vector<QStringList> cells);
    int Count() const { return int(rows_.size()); }
    PTRow* Row(int index) const { return rows_[std::size_t(index)]; }
    int IndexOf(const PTRow* row) const;
    QString Cell(int row, int column) const;
    void SetColumnCount(int count);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Rows ordered by a column's text.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    std::vector<PTRow*> rows_;
    std::vector<QStringList> cells_;
    int columns_ = 0;
};

// The parameter-table window: a filter row above the rows of one parameter table that pass its filters; the
// user picks a typo-size (OK or a double click), asks the host for a measurement, or cancels.
class ParamTableForm : public QObject, public ModalLogic {
    Q_OBJECT
public:
    // Modal results.
    static constexpr int mrOk = 43;
    static constexpr int mrDoubleClick = 42;
    static constexpr int mrMeasure = 17;
    static constexpr int mrCancel = 2;
    static constexpr int mrFilterEscape = -1;
    // Measure types the buttons put into the low byte of the main window's command.
    enum MeasureType { mtDistance = 1, mtLength = 2, mtDiameter = 3, mtAngle = 4, mtThread = 5 };

    ParamTableForm(SISystemState* state, BrowserWindow* mainWindow);

    // Binds the table: a row-list column and a filter column per table column (hidden when its index is
    // in hideCols); a free-value column's filter takes typed text, every other one a choice from a list.
    void AssignPT(ParamTable* table, SISystemState* state, const std::set<int>& hideCols);
    ParamTable* GetPT() const { return table_; }
    // Refills the row list from the table's visible rows (keeping the filter lists, the total and the
    // callback untouched when none is visible).
    void FillTableFromPT();
    void SetFillTableFromPTCallBack(std::function<void()> callback) { callback_ = std::move(callback); }
    void Localize();
    // A filter the caller fixes (a fastener set's thread and pitch): its list is emptied, it takes no choice and
    // no typed value until the table is assigned again.
    void LockFilter(int col);
    bool IsFilterLocked(int col) const { return locked_.count(col) != 0; }

    // --- Filter row (columns by the table's column index) ---
    int ColCount() const;
    QString BandCaption() const { return band_; }
    // A column's caption (its whole name, translated: columns are told apart by it) and its header as shown, in
    // words with its unit ("Длина, мм").
    QString FilterCaption(int col) const;
    QString FilterHeader(int col) const;
    bool IsFreeColumn(int col) const;
    // What the filter cell shows (translated, numbers with the display separator).
    QString FilterText(int col) const;
    // A list column's items: shown texts and the values they stand for.
    const QStringList& FilterItems(int col) const;
    const QStringList& FilterValues(int col) const;
    // The user edits a cell / leaves it / applies a choice or a typed value.
    void FilterEditing(int col, const QString& text);
    void FilterLeave();
    void ApplyFilter(int col, const QString& text);
    void FilterEscape();
    void FilterEnter(int col, const QString& text);
    int LastFilterIndex() const { return lastFilterIndex_; }
    QString PrevValue() const { return prevValue_; }
    bool FilterEditCancelled() const { return editCancelled_; }

    // --- Row list ---
    ParamRowsModel& Rows() { return rows_; }
    int SelectedRow() const { return selected_; }
    // Focus on a row selects it in the table at once.
    void FocusRow(int index);
    void RowDoubleClick();
    // Ctrl+B: the middle row.
    void FocusMiddleRow();
    QString TotalText() const { return total_; }
    // Whether the filter grid shows its spacer (the row list shows a scroll bar at that height).
    bool ShowChess(int listHeight);
    bool SpacerVisible() const { return spacer_; }
    // Greyed rows (too short for a fastener set).
    bool RowEnabled(int index) const;

    // --- Buttons ---
    void btnApplyClick();
    void btnCancelClick();
    void MeasureClick(MeasureType type);
    // The measured value the caller shows after a host measurement.
    void ShowMeasureValue(const QString& value);
    void HideMeasureValue();

    ColumnLayout& FilterLayout() { return filterLayout_; }
    ColumnLayout& TableLayout() { return tableLayout_; }
    // Column layout follows the filter grid.
    void FilterColumnMoved();
    void FilterColumnResized(int column, int width);
    // A click on a filter column's header: the rows in that column's text order (the selection kept).
    void SortByColumn(int column, Qt::SortOrder order);
    ControlStates& Controls() { return controls_; }

signals:
    void RowsChanged();
    void FiltersChanged();
    void LayoutChanged();
    void SelectionChanged(int row);

private:
    // What a filter cell shows of the column's filter (the display separator), and the filter value a shown or typed
    // text stands for.
    QString shownFilter(int col) const;
    QString filterValueOf(int col, const QString& shown) const;
    void refillFilters();

    SISystemState* state_;
    BrowserWindow* mainWindow_;
    ParamTable* table_ = nullptr;
    std::set<int> hidden_;
    std::set<int> locked_;
    QString band_;
    std::vector<QString> filterTexts_;
    std::vector<QStringList> filterItems_;
    std::vector<QStringList> filterValues_;
    ParamRowsModel rows_;
    int selected_ = -1;
    QString total_;
    bool spacer_ = false;
    int lastFilterIndex_ = -1;
    QString prevValue_;
    bool editCancelled_ = false;
    std::function<void()> callback_;
    ColumnLayout filterLayout_;
    ColumnLayout tableLayout_;
    ControlStates controls_;
};

}  // namespace quillon
