#pragma once
// A table model over a list of model objects, one a row: the modules' grids derive from it and draw their cells.
#include <QAbstractTableModel>

#include <algorithm>
#include <utility>
#include <vector>

namespace materials {

template <class T>
class TObjectRowsModel : public QAbstractTableModel {
public:
    explicit TObjectRowsModel(int columns, QObject* parent = nullptr) : QAbstractTableModel(parent), columns_(columns) {}

    void SetRows(std::vector<T*> rows) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    const std::vector<T*>& Rows() const { return rows_; }
    T* RowAt(int row) const { return row >= 0 && row < int(rows_.size()) ? rows_[size_t(row)] : nullptr; }
    // The row of an object, -1 when it is not listed.
    int RowOf(const T* object) const {
        const auto it = std::find(rows_.begin(), rows_.end(), object);
        return it == rows_.end() ? -1 : int(it - rows_.begin());
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : columns_; }

private:
    std::vector<T*> rows_;
    int columns_;
};

}  // namespace materials
